#include "Application/Project/Controller/Business/SupplyDemandTextEditorView.h"

#include "Application/Project/Controller/Media/ECGradientButton.h"
#include "Application/Project/Controller/Media/ECTextView.h"
#include "Application/Project/Utils/CommonUtils.h"
#include "Application/Project/Utils/UIUtils.h"
#include "DataStore/Entity/Tag.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "tpvlib/UIElements/TpvLabel.h"
#include "tpvlib/Utilities/CoreData/TpvCoreDataUtils.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"
#include "tpvlib/Utilities/TpvTextPool.h"

namespace application {

using namespace platform::ui;
using tpvlib::TpvTextPool;

namespace {
constexpr double kTopBarHeight = 45;
const UIColor kKindTitleColour = UIColor::fromRGB8(98, 87, 87);
}  // namespace

SupplyDemandTextEditorView::SupplyDemandTextEditorView(const Rect& frame) : UIView(frame) {}

std::shared_ptr<SupplyDemandTextEditorView> SupplyDemandTextEditorView::create(
    const Rect& frame, std::shared_ptr<platform::ManagedObjectContext> moc,
    std::weak_ptr<SupplyDemandTextEditorProtocal> editorDelegate) {
    auto editor = std::make_shared<SupplyDemandTextEditorView>(frame);
    editor->editorDelegate = std::move(editorDelegate);
    editor->MOC = std::move(moc);
    editor->originalHeight = frame.size.height;
    editor->itemType = -1;
    editor->resetTags();
    editor->arrangeOutline();
    editor->arrangeTopButtons();
    editor->initTextView();
    editor->initHideKeyboardButton();
    return editor;
}

void SupplyDemandTextEditorView::resetTags() {
    for (const auto& object : tpvlib::TpvCoreDataUtils::fetchObjectsFromMOC(
             MOC, datastore::Tag::kEntityName, std::nullopt)) {
        if (auto tag = std::dynamic_pointer_cast<datastore::Tag>(object)) {
            tag->setSelected(0);
            tag->setChanged(0);
        }
    }
    tpvlib::TpvCoreDataUtils::saveMOCChange(MOC);
}

void SupplyDemandTextEditorView::arrangeOutline() {
    setClipsToBounds(true);
    layer().setBorderWidth(0.5);
    layer().setBorderColor(UIColor::fromRGB8(189, 199, 195));
    layer().setCornerRadius(6);
    setBackgroundColor(UIColor::whiteColor());
}

void SupplyDemandTextEditorView::arrangeTopButtons() {
    const double w = frame().size.width;
    const bool wired = !editorDelegate.expired();
    std::weak_ptr<SupplyDemandTextEditorView> weak = sharedAs<SupplyDemandTextEditorView>();
    auto kind = [&](std::int32_t type, double x, const char* key) {
        auto b = UIButton::buttonWithType(UIButtonType::Custom);
        b->setTag(type);
        b->setFrame(Rect(x, 0, 100, kTopBarHeight));
        b->setBackgroundColor(UIColor::clear());
        b->setTitle(TpvTextPool::textForKey(key), UIControlStateNormal);
        b->setTitleColor(kKindTitleColour, UIControlStateNormal);
        b->titleLabel()->setFont(tpvlib::TpvCommonUtils::boldFontWithSize(14));
        b->setImage(imageNamed("unselected.png"), UIControlStateNormal);
        b->setImageEdgeInsets(EdgeInsets{0, -30, 0, 0});
        b->setTitleEdgeInsets(EdgeInsets{0, -20, 0, 0});
        if (wired)
            b->addTarget(
                weak,
                [weak](UIControl& c) {
                    auto self = weak.lock();
                    if (auto* button = dynamic_cast<UIButton*>(&c); self && button)
                        self->changeItemType(*button);
                },
                UIControlEventTouchUpInside);
        addSubview(b);
        return b;
    };
    supplyItemButton = kind(kSupply, 0, "supplyLongTitle");
    demandItemButton = kind(kDemand, 100, "demandLongTitle");

    tagButton = UIButton::buttonWithType(UIButtonType::Custom);
    tagButton->setFrame(Rect(w - 80, 8.5, 70, 28));
    tagButton->setTitle(TpvTextPool::textForKey("addTagTitle"), UIControlStateNormal);
    tagButton->titleLabel()->setFont(tpvlib::TpvCommonUtils::boldFontWithSize(12));
    tagButton->layer().setCornerRadius(4);
    tagButton->setClipsToBounds(true);
    tagButton->setBackgroundColor(UIColor::fromRGB8(77, 82, 86));
    if (wired)
        tagButton->addTarget(
            weak,
            [weak](UIControl& c) {
                auto self = weak.lock();
                if (auto* button = dynamic_cast<UIButton*>(&c); self && button)
                    self->openTags(*button);
            },
            UIControlEventTouchUpInside);
    addSubview(tagButton);
}

void SupplyDemandTextEditorView::drawRect(const Rect& rect) {
    UIView::drawRect(rect);
    UIUtils::draw1PxStroke(platform::graphics::GraphicsContext::current(), Point(0, kTopBarHeight),
                           Point(frame().size.width, kTopBarHeight),
                           UIColor::fromRGB8(236, 236, 236), Size(0, 0), UIColor::clear());
}

void SupplyDemandTextEditorView::initTextView() {
    const double w = frame().size.width;
    const double h = frame().size.height;
    textView = std::make_shared<ECTextView>(Rect(0, 75, w, h - 105));
    textView->setDelegate(sharedAs<SupplyDemandTextEditorView>());
    textView->setEditable(true);
    textView->setBackgroundColor(UIColor::clear());
    textView->setFont(tpvlib::TpvCommonUtils::fontWithSize(17));
    textView->setPlaceholder(TpvTextPool::textForKey("supplyDemandContentTitle"));
    textView->setContentSize(Size(w, textView->frame().size.height - 24));
    addSubview(textView);
}

void SupplyDemandTextEditorView::initTakePhotoButton() {
    const double w = frame().size.width;
    const double h = frame().size.height;
    takePhotoButton = UIButton::buttonWithType(UIButtonType::Custom);
    takePhotoButton->setFrame(Rect(0, h - 30, w, 30));
    std::weak_ptr<SupplyDemandTextEditorView> weak = sharedAs<SupplyDemandTextEditorView>();
    takePhotoButton->addTarget(
        weak,
        [weak](UIControl& sender) {
            if (auto self = weak.lock()) self->editPhoto(static_cast<UIButton&>(sender));
        },
        UIControlEventTouchUpInside);
    addSubview(takePhotoButton);
}

void SupplyDemandTextEditorView::initHideKeyboardButton() {
    const double w = frame().size.width;
    const double h = frame().size.height;
    std::weak_ptr<SupplyDemandTextEditorView> weak = sharedAs<SupplyDemandTextEditorView>();
    hideKeyboardButton = ECGradientButton::create(
        Rect(w - 50, h, 45, 24), weak,
        [weak](UIControl&) {
            if (auto self = weak.lock()) self->hideShowKeyboard();
        },
        10, "", nullptr, std::nullopt, std::nullopt, platform::graphics::Font(), 1,
        platform::graphics::EdgeInsets{}, platform::graphics::EdgeInsets{});
    auto keyboard = std::make_shared<UIImageView>(imageNamed("keyboard.png"));
    keyboard->setFrame(Rect(5, 5, 22, 14));
    hideKeyboardButton->addSubview(keyboard);
    auto arrow = std::make_shared<UIImageView>(imageNamed("upArrow.png"));
    arrow->setFrame(Rect(31, 5, 10, 14));
    hideKeyboardButton->addSubview(arrow);
    hideKeyboardButton->setTransform(platform::graphics::AffineTransform::rotation(M_PI));
    hideKeyboardButton->setEnabled(false);
    addSubview(hideKeyboardButton);
}

void SupplyDemandTextEditorView::changeItemType(UIButton& button) {
    itemType = static_cast<std::int32_t>(button.tag());
    const bool demand = itemType == kDemand;
    supplyItemButton->setImage(imageNamed(demand ? "unselected.png" : "radioButton.png"),
                               UIControlStateNormal);
    demandItemButton->setImage(imageNamed(demand ? "radioButton.png" : "unselected.png"),
                               UIControlStateNormal);
}

void SupplyDemandTextEditorView::openTags(UIButton& button) {
    auto d = editorDelegate.lock();
    if (!d) return;
    hideShowKeyboard();
    d->openTags(button);
}

void SupplyDemandTextEditorView::editPhoto(UIButton& button) {
    if (auto d = editorDelegate.lock()) d->editPhoto(button);
}

void SupplyDemandTextEditorView::hideShowKeyboard() { textView->resignFirstResponder(); }

void SupplyDemandTextEditorView::hideKeyboard() {
    if (textView->isFirstResponder()) textView->resignFirstResponder();
}

bool SupplyDemandTextEditorView::textViewShouldBeginEditing(UITextView&) {
    std::weak_ptr<SupplyDemandTextEditorView> weak = sharedAs<SupplyDemandTextEditorView>();
    UIView::animateWithDuration(
        0.2,
        [weak] {
            auto self = weak.lock();
            if (!self || CommonUtils::screenHeightIs4Inch()) return;
            Rect f = self->frame();
            f.origin.y = -80;
            self->setFrame(f);
        },
        [weak](bool) {
            auto self = weak.lock();
            if (!self) return;
            Rect b = self->hideKeyboardButton->frame();
            self->hideKeyboardButton->setFrame(Rect(b.origin.x, self->originalHeight - 29, 45, 24));
            self->hideKeyboardButton->setEnabled(true);
        });
    return true;
}

void SupplyDemandTextEditorView::textViewDidEndEditing(UITextView&) {
    std::weak_ptr<SupplyDemandTextEditorView> weak = sharedAs<SupplyDemandTextEditorView>();
    UIView::animateWithDuration(
        0.1,
        [weak] {
            auto self = weak.lock();
            if (!self || CommonUtils::screenHeightIs4Inch()) return;
            Rect f = self->frame();
            f.origin.y = 15;
            self->setFrame(f);
        },
        [weak](bool) {
            auto self = weak.lock();
            if (!self) return;
            Rect b = self->hideKeyboardButton->frame();
            b.origin.y = self->originalHeight;
            self->hideKeyboardButton->setFrame(b);
            self->hideKeyboardButton->setEnabled(false);
        });
}

void SupplyDemandTextEditorView::textViewDidChange(UITextView& view) {
    content = view.text();
}

void SupplyDemandTextEditorView::arrangeLayoutForKeyboardChange(double height) {
    std::weak_ptr<SupplyDemandTextEditorView> weak = sharedAs<SupplyDemandTextEditorView>();
    UIView::animateWithDuration(0.1, [weak, height] {
        auto self = weak.lock();
        if (!self) return;
        Rect f = self->textView->frame();
        f.size.height = height - self->frame().origin.y - 74;
        self->textView->setFrame(f);
    });
}

void SupplyDemandTextEditorView::arrangeSelectedTags(
    const std::vector<std::shared_ptr<datastore::Tag>>& tags) {
    if (tags.empty()) return;
    const double w = frame().size.width;
    if (!selectedTagBoard) {
        selectedTagBoard = UIView::create(Rect(0, 46, w, 30));
        selectedTagBoard->setBackgroundColor(UIColor::clear());
        auto image = imageNamed("tag.png");
        const Size s = image ? image->size() : Size(16, 16);
        auto icon = std::make_shared<UIImageView>(image);
        icon->setFrame(Rect(15, (30 - s.height) / 2, s.width, s.height));
        selectedTagBoard->addSubview(icon);
        tagsLabel = tpvlib::TpvLabel::create(Rect(icon->frame().maxX() + 10, 0, 0, 0),
                                             kKindTitleColour, UIColor::clear());
        tagsLabel->setFont(tpvlib::TpvCommonUtils::boldFontWithSize(11));
        tagsLabel->setNumberOfLines(1);
        selectedTagBoard->addSubview(tagsLabel);
        addSubview(selectedTagBoard);
    }
    std::string text;
    for (const auto& tag : tags) {
        const std::string name = tag->tagName().value_or("");
        text += text.empty() ? name : " | " + name;
    }
    tagsLabel->setText(text);
    const Size size =
        tpvlib::TpvCommonUtils::sizeForText(text, tagsLabel->font(), Size(w - 30 - 10, 20),
                                            platform::graphics::LineBreakMode::TailTruncation);
    tagsLabel->setFrame(
        Rect(tagsLabel->frame().origin.x, (30 - size.height) / 2, size.width, size.height));
}

void SupplyDemandTextEditorView::startSpin() {
    if (!spin) {
        spin = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::White);
        spin->setFrame(Rect(0, 0, 20, 20));
        spin->setCenter(Point(35, 14));
        tagButton->addSubview(spin);
    }
    spin->setHidden(false);
    spin->startAnimating();
    tagButton->setTitle(std::string(), UIControlStateNormal);
}

void SupplyDemandTextEditorView::stopSpin() {
    if (spin && spin->isAnimating()) {
        spin->stopAnimating();
        spin->setHidden(true);
    }
    tagButton->setTitle(TpvTextPool::textForKey("addTagTitle"), UIControlStateNormal);
}

}  // namespace application
