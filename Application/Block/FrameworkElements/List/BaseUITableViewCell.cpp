#include "Application/Block/FrameworkElements/List/BaseUITableViewCell.h"

#include "platform/uikit/CALayer.h"
#include "platform/uikit/UILabel.h"
#include "tpvlib/Network/TpvConnector.h"

namespace application {

using namespace platform::ui;

BaseUITableViewCell::BaseUITableViewCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : UITableViewCell(style, std::move(reuseIdentifier)), TpvConnectorConsumer({}) {}

BaseUITableViewCell::BaseUITableViewCell(UITableViewCellStyle style, std::string reuseIdentifier,
                                         std::weak_ptr<tpvlib::TpvImageDisplayerDelegate> displayer,
                                         std::weak_ptr<platform::ManagedObjectContext> moc)
    : UITableViewCell(style, std::move(reuseIdentifier)),
      TpvConnectorConsumer(std::move(displayer)),
      MOC(std::move(moc)) {}

BaseUITableViewCell::BaseUITableViewCell(
    UITableViewCellStyle style, std::string reuseIdentifier,
    std::weak_ptr<tpvlib::TpvImageDisplayerDelegate> displayer,
    std::weak_ptr<tpvlib::TpvConnectionTriggerHolderDelegate> holder,
    std::weak_ptr<platform::ManagedObjectContext> moc)
    : BaseUITableViewCell(style, std::move(reuseIdentifier), std::move(displayer), std::move(moc)) {
    connectionTriggerHolderDelegate = std::move(holder);
}

void BaseUITableViewCell::fetchImage(const std::vector<std::string>& urls, bool forceNew) {
    requestImages(urls, forceNew, sharedAs<BaseUITableViewCell>());
}

bool BaseUITableViewCell::currentUrlMatchCell(const std::string& url) const {
    return !url.empty() && currentUrlMatch(url);
}

void BaseUITableViewCell::requestConnection(const std::string& url,
                                            const std::shared_ptr<tpvlib::TpvConnector>& connFacade,
                                            const ConnectionAction& connectionAction) {
    holdConnector(connectionTriggerHolderDelegate, url, connFacade);
    if (connFacade && connectionAction) connectionAction(*connFacade, url);
}

void BaseUITableViewCell::removeLabelShadowForHighlight(UILabel& label) {
    label.setShadowOffset(Size{0, 0});
    label.setShadowColor(UIColor::clear());
}

void BaseUITableViewCell::addLabelShadowForHighlight(UILabel& label) {
    label.setShadowOffset(Size{0, 1});
    label.setShadowColor(UIColor::whiteColor());
}

void BaseUITableViewCell::setCellStyle(double h) {
    auto background = std::make_shared<UIView>();
    background->setBackgroundColor(UIColor::fromRGB8(239, 239, 239));
    setBackgroundView(background);

    auto top = std::make_shared<UIView>(Rect(0, 0, 320, 0.8));
    top->setBackgroundColor(UIColor::fromRGB8(240, 240, 240));
    contentView()->addSubview(top);
    auto bottom = std::make_shared<UIView>(Rect(0, h - 0.8, 320, 0.8));
    bottom->setBackgroundColor(UIColor::fromRGB8(232, 233, 232));
    contentView()->addSubview(bottom);

    auto selected = std::make_shared<UIView>(Rect(0, 0, 320, h));
    selected->setBackgroundColor(UIColor::fromRGB8(102, 102, 102));
    setSelectedBackgroundView(selected);

    setAccessoryType(UITableViewCellAccessoryType::DisclosureIndicator);

    CALayer& layer = contentView()->layer();
    layer.setShadowColor(UIColor::white(0.5));
    layer.setShadowOffset(Size{0, 1});
    layer.setShadowPath(contentView()->bounds());
}

}  // namespace application
