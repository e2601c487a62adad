#include "Application/Project/Controller/Me/ContactUsViewController.h"

#include "platform/foundation/Settings.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

namespace application {

using namespace platform::ui;

namespace {

double bottom(const UIView& v) { return v.frame().origin.y + v.frame().size.height; }
double right(const UIView& v) { return v.frame().origin.x + v.frame().size.width; }

}  // namespace

ContactUsViewController::ContactUsViewController() : TpvRootViewController(nullptr) {}

void ContactUsViewController::viewDidLoad() {
    TpvRootViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::fromRGB8(225, 229, 231));
    initViews();
    setTitle("联系我们");
}

std::shared_ptr<UILabel> ContactUsViewController::addContent(
    const std::string& text, const Rect& rect, const std::shared_ptr<UIView>& parent) {
    auto label = std::make_shared<UILabel>(rect);
    label->setBackgroundColor(UIColor::clear());
    label->setFont(UIFont::systemFont(15));
    label->setTextColor(UIColor::fromHex("0x7d7871"));
    label->setNumberOfLines(20);
    label->setText(text);
    label->sizeToFit();
    parent->addSubview(label);
    return label;
}

void ContactUsViewController::initViews() {
    const auto& settings = platform::Settings::instance();
    background = std::make_shared<UIImageView>(Rect(6, 10, view()->frame().size.width - 12, 382));
    background->setImage(imageNamed("bg_1.png"));
    view()->addSubview(background);
    const double bw = background->frame().size.width;
    const double bh = background->frame().size.height;

    auto name = std::make_shared<UILabel>(Rect(25, 30, bw - 50, bh));
    name->setBackgroundColor(UIColor::clear());
    name->setFont(UIFont::systemFont(21));
    name->setTextColor(UIColor::fromHex("0x37332f"));
    name->setNumberOfLines(1);
    name->setText(settings.string("contactName"));
    name->sizeToFit();
    background->addSubview(name);

    const double x = name->frame().origin.x;
    auto phone = addContent(settings.string("contactPhone"),
                            Rect(x, bottom(*name) + 5, bw - 50, bh), background);
    auto addressTitle = addContent("地址:", Rect(x, bottom(*phone) + 5, bw - 50, bh), background);
    auto address = addContent(
        settings.string("contactAddress"),
        Rect(right(*addressTitle), bottom(*phone) + 5, bw - 20 - right(*addressTitle), bh),
        background);
    auto postcode = addContent(settings.string("contactPostcode"),
                               Rect(x, bottom(*address) + 5, bw - 50, bh), background);
    addContent(settings.string("contactSupport"), Rect(x, bottom(*postcode) + 25, bw - 50, bh),
               background);
}

}  // namespace application
