#include "Application/Block/FrameworkElements/List/ECImageConsumerCell.h"

namespace application {

ECImageConsumerCell::ECImageConsumerCell(platform::ui::UITableViewCellStyle style,
                                         std::string reuseIdentifier,
                                         std::weak_ptr<tpvlib::TpvImageDisplayerDelegate> displayer,
                                         std::weak_ptr<platform::ManagedObjectContext> moc)
    : BaseTextBoardCell(style, std::move(reuseIdentifier)),
      TpvConnectorConsumer(std::move(displayer)),
      MOC(std::move(moc)) {}

void ECImageConsumerCell::fetchImage(const std::vector<std::string>& urls, bool forceNew) {
    if (urls.empty()) return;
    requestImages(urls, forceNew, sharedAs<ECImageConsumerCell>());
}

}  // namespace application
