#include "testing/UiDriver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <sstream>

#include "platform/foundation/RunLoop.h"
#include "platform/uikit/TextUnits.h"
#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UISwipeGestureRecognizer.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UITextView.h"
#include "platform/uikit/UIWindow.h"

using namespace platform::ui;

namespace testing {

namespace {

std::vector<std::shared_ptr<UIWindow>> windowsBackToFront() {
    auto front = UIApplication::sharedApplication().visibleWindowsFrontToBack();
    std::reverse(front.begin(), front.end());
    return front;
}

std::vector<std::string> utf8Characters(const std::string& text) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t len = 1;
        auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0xF0) {
            len = 4;
        } else if (c >= 0xE0) {
            len = 3;
        } else if (c >= 0xC0) {
            len = 2;
        }
        len = std::min(len, text.size() - i);
        out.push_back(text.substr(i, len));
        i += len;
    }
    return out;
}

std::string number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

}  // namespace

void UiDriver::layout() const {
    for (auto& w : windowsBackToFront()) w->layoutIfNeeded();
}

void UiDriver::settle(double seconds) {
    platform::RunLoop::main().runUntilIdle();
    platform::RunLoop::main().advance(seconds);
    platform::RunLoop::main().runUntilIdle();
}

Rect UiDriver::visibleRect(const UIView& view) const {
    auto window = view.window();
    if (!window || window->isHidden()) return Rect();
    Rect visible = view.convertRectToView(view.bounds(), window.get());
    for (auto v = view.superview(); v; v = v->superview()) {
        if (v->isHidden() || v->alpha() < 0.01) return Rect();
        if (v->clipsToBounds() || v == window) {
            visible = visible.intersection(v->convertRectToView(v->bounds(), window.get()));
            if (visible.isNull()) return Rect();
        }
    }
    if (view.isHidden() || view.alpha() < 0.01) return Rect();
    return visible;
}

bool UiDriver::isOnScreen(const UIView& view) const {
    Rect r = visibleRect(view);
    return !r.isNull() && (r.size.width > 0 || r.size.height > 0);
}

std::vector<UiDriver::ViewPtr> UiDriver::onScreen(const ViewPtr& root) const {
    layout();
    std::vector<ViewPtr> out;
    auto collect = [&](const ViewPtr& start) {
        std::function<void(const ViewPtr&)> visit = [&](const ViewPtr& v) {
            if (v->isHidden() || v->alpha() < 0.01) return;
            Rect r = visibleRect(*v);
            if (!r.isNull() && (r.size.width > 0 || r.size.height > 0)) out.push_back(v);
            auto subs = v->subviews();
            for (auto& s : subs) visit(s);
        };
        visit(start);
    };
    if (root) {
        collect(root);
    } else {
        for (auto& w : windowsBackToFront()) collect(w);
    }
    return out;
}

UiDriver::ViewPtr UiDriver::findByText(const std::string& text, const ViewPtr& root) const {
    for (auto& v : onScreen(root)) {
        if (v->displayedText() == text) return v;
    }
    return nullptr;
}

std::vector<UiDriver::ViewPtr> UiDriver::findAllByText(const std::string& text,
                                                       const ViewPtr& root) const {
    std::vector<ViewPtr> out;
    for (auto& v : onScreen(root)) {
        if (v->displayedText() == text) out.push_back(v);
    }
    return out;
}

UiDriver::ViewPtr UiDriver::findContainingText(const std::string& part, const ViewPtr& root) const {
    for (auto& v : onScreen(root)) {
        if (v->displayedText().find(part) != std::string::npos) return v;
    }
    return nullptr;
}

UiDriver::ViewPtr UiDriver::findByTag(std::int64_t tag, const ViewPtr& root) const {
    for (auto& v : onScreen(root)) {
        if (v->tag() == tag) return v;
    }
    return nullptr;
}

UiDriver::ViewPtr UiDriver::findByAccessibilityLabel(const std::string& label,
                                                     const ViewPtr& root) const {
    for (auto& v : onScreen(root)) {
        if (v->accessibilityLabel() == label) return v;
    }
    return nullptr;
}

UiDriver::ViewPtr UiDriver::findByClass(const std::string& className, const ViewPtr& root) const {
    auto all = findAllByClass(className, root);
    return all.empty() ? nullptr : all.front();
}

std::vector<UiDriver::ViewPtr> UiDriver::findAllByClass(const std::string& className,
                                                        const ViewPtr& root) const {
    std::vector<ViewPtr> out;
    for (auto& v : onScreen(root)) {
        if (v->className() == className) out.push_back(v);
    }
    return out;
}

Point UiDriver::centerOf(const UIView& view) const {
    Rect r = visibleRect(view);
    auto window = view.window();
    Point c = r.center();
    if (window) c = {c.x + window->frame().origin.x, c.y + window->frame().origin.y};
    return c;
}

std::shared_ptr<UIWindow> UiDriver::windowAt(Point p) const {
    for (auto& w : UIApplication::sharedApplication().visibleWindowsFrontToBack()) {
        Point local{p.x - w->frame().origin.x, p.y - w->frame().origin.y};
        if (w->hitTest(local, nullptr)) return w;
    }
    return nullptr;
}

UiDriver::ViewPtr UiDriver::tapAt(Point p) {
    layout();
    auto w = windowAt(p);
    if (!w) return nullptr;
    Point local{p.x - w->frame().origin.x, p.y - w->frame().origin.y};
    w->touchesBeganAt({local}, 1);
    w->touchesEndedAt({local});
    return w->lastTouchedView();
}

UiDriver::ViewPtr UiDriver::tap(const ViewPtr& view) {
    if (!view) return nullptr;
    layout();
    if (!isOnScreen(*view)) return nullptr;
    return tapAt(centerOf(*view));
}

UiDriver::ViewPtr UiDriver::tapText(const std::string& text) { return tap(findByText(text)); }

UiDriver::ViewPtr UiDriver::doubleTap(const ViewPtr& view) {
    if (!view || !isOnScreen(*view)) return nullptr;
    Point p = centerOf(*view);
    auto w = windowAt(p);
    if (!w) return nullptr;
    for (int count = 1; count <= 2; ++count) {
        w->touchesBeganAt({p}, count);
        w->touchesEndedAt({p});
    }
    return w->lastTouchedView();
}

UiDriver::ViewPtr UiDriver::longPress(const ViewPtr& view, double seconds) {
    if (!view || !isOnScreen(*view)) return nullptr;
    Point p = centerOf(*view);
    auto w = windowAt(p);
    if (!w) return nullptr;
    w->touchesBeganAt({p}, 1);
    platform::RunLoop::main().advance(seconds);
    w->touchesEndedAt({p});
    return w->lastTouchedView();
}

UiDriver::ViewPtr UiDriver::swipe(const ViewPtr& view, unsigned direction, double distance) {
    double dx = 0, dy = 0;
    if (direction & UISwipeGestureRecognizerDirectionRight) dx = distance;
    if (direction & UISwipeGestureRecognizerDirectionLeft) dx = -distance;
    if (direction & UISwipeGestureRecognizerDirectionDown) dy = distance;
    if (direction & UISwipeGestureRecognizerDirectionUp) dy = -distance;
    return pan(view, Point{dx, dy}, 10);
}

UiDriver::ViewPtr UiDriver::pan(const ViewPtr& view, Point translation, int steps) {
    if (!view || !isOnScreen(*view) || steps < 1) return nullptr;
    Point p = centerOf(*view);
    auto w = windowAt(p);
    if (!w) return nullptr;
    w->touchesBeganAt({p}, 1);
    for (int i = 1; i <= steps; ++i) {
        double f = double(i) / steps;
        platform::RunLoop::main().advance(0.01);
        w->touchesMovedTo({Point{p.x + translation.x * f, p.y + translation.y * f}});
    }
    w->touchesEndedAt({});
    return w->lastTouchedView();
}

UiDriver::ViewPtr UiDriver::pinch(const ViewPtr& view, double scale, int steps) {
    if (!view || !isOnScreen(*view) || steps < 1) return nullptr;
    Point c = centerOf(*view);
    auto w = windowAt(c);
    if (!w) return nullptr;
    const double half = 40;
    w->touchesBeganAt({Point{c.x - half, c.y}, Point{c.x + half, c.y}}, 1);
    for (int i = 1; i <= steps; ++i) {
        double s = 1 + (scale - 1) * double(i) / steps;
        w->touchesMovedTo({Point{c.x - half * s, c.y}, Point{c.x + half * s, c.y}});
    }
    w->touchesEndedAt({});
    return w->lastTouchedView();
}

bool UiDriver::typeText(const std::shared_ptr<UITextField>& field, const std::string& text) {
    if (!field) return false;
    if (!field->isFirstResponder()) {
        if (isOnScreen(*field)) tap(field);
        if (!field->isFirstResponder() && !field->becomeFirstResponder()) return false;
    }
    for (auto& ch : utf8Characters(text)) {
        if (ch == "\n") {
            field->pressReturnKey();
        } else {
            field->insertText(ch);
        }
    }
    return true;
}

bool UiDriver::typeText(const std::shared_ptr<UITextView>& view, const std::string& text) {
    if (!view) return false;
    if (!view->isFirstResponder()) {
        if (isOnScreen(*view)) tap(view);
        if (!view->isFirstResponder() && !view->becomeFirstResponder()) return false;
    }
    for (auto& ch : utf8Characters(text)) view->insertText(ch);
    return true;
}

bool UiDriver::clearText(const std::shared_ptr<UITextField>& field) {
    if (!field) return false;
    if (!field->isFirstResponder() && !field->becomeFirstResponder()) return false;
    while (!field->text().empty()) {
        if (!field->deleteBackward()) return false;
    }
    return true;
}

bool UiDriver::pressReturn() {
    auto responder = UIResponder::currentFirstResponder();
    if (auto field = std::dynamic_pointer_cast<UITextField>(responder)) {
        field->pressReturnKey();
        return true;
    }
    if (auto view = std::dynamic_pointer_cast<UITextView>(responder)) {
        view->insertText("\n");
        return true;
    }
    return false;
}

void UiDriver::dismissKeyboard() {
    if (auto r = UIResponder::currentFirstResponder()) r->resignFirstResponder();
}

bool UiDriver::selectRow(const std::shared_ptr<UITableView>& table, NSIndexPath indexPath) {
    if (!table) return false;
    layout();
    table->scrollToRowAtIndexPath(indexPath, UITableViewScrollPosition::None, false);
    auto cell = table->cellForRowAtIndexPath(indexPath);
    if (!cell || !isOnScreen(*cell)) return false;
    auto hit = tap(cell);
    return hit && (hit == cell || hit->isDescendantOfView(cell.get()));
}

void UiDriver::scrollTo(const std::shared_ptr<UIScrollView>& view, Point offset,
                        Point releaseVelocity) {
    if (!view) return;
    layout();
    view->beginDragging();
    Point now = view->contentOffset();
    const int steps = 5;
    for (int i = 1; i <= steps; ++i) {
        Point at = view->contentOffset();
        Point want{now.x + (offset.x - now.x) * i / steps, now.y + (offset.y - now.y) * i / steps};
        view->dragBy(Point{at.x - want.x, at.y - want.y});
    }
    view->endDragging(releaseVelocity);
}

void UiDriver::pullDown(const std::shared_ptr<UIScrollView>& view, double distance) {
    if (!view) return;
    Point top{view->contentOffset().x, view->minimumContentOffset().y - distance};
    scrollTo(view, top);
}

std::shared_ptr<UIAlertView> UiDriver::topAlert() const {
    auto alerts = UIAlertView::visibleAlerts();
    return alerts.empty() ? nullptr : alerts.back();
}

std::shared_ptr<UIActionSheet> UiDriver::topSheet() const {
    auto sheets = UIActionSheet::visibleSheets();
    return sheets.empty() ? nullptr : sheets.back();
}

bool UiDriver::pressAlertButton(int index) {
    auto alert = topAlert();
    if (!alert || index < 0 || index >= alert->numberOfButtons()) return false;
    alert->pressButtonAtIndex(index);
    return true;
}

bool UiDriver::pressAlertButton(const std::string& title) {
    auto alert = topAlert();
    if (!alert) return false;
    for (int i = 0; i < alert->numberOfButtons(); ++i) {
        if (alert->buttonTitleAtIndex(i) == title) return pressAlertButton(i);
    }
    return false;
}

bool UiDriver::pressSheetButton(int index) {
    auto sheet = topSheet();
    if (!sheet || index < 0 || index >= sheet->numberOfButtons()) return false;
    sheet->pressButtonAtIndex(index);
    return true;
}

bool UiDriver::pressSheetButton(const std::string& title) {
    auto sheet = topSheet();
    if (!sheet) return false;
    for (int i = 0; i < sheet->numberOfButtons(); ++i) {
        if (sheet->buttonTitleAtIndex(i) == title) return pressSheetButton(i);
    }
    return false;
}

bool UiDriver::tapBack() {
    for (auto& bar : findAll<UINavigationBar>()) {
        if (auto back = bar->backButton(); back && isOnScreen(*back)) {
            return tap(back) != nullptr;
        }
    }
    return false;
}

std::vector<std::string> UiDriver::visibleTexts() const {
    std::vector<std::string> out;
    for (auto& v : onScreen(nullptr)) {
        std::string t = v->displayedText();
        if (!t.empty()) out.push_back(t);
    }
    for (auto& alert : UIAlertView::visibleAlerts()) {
        if (alert->title() && !alert->title()->empty()) out.push_back(*alert->title());
        if (alert->message() && !alert->message()->empty()) out.push_back(*alert->message());
        for (int i = 0; i < alert->numberOfButtons(); ++i)
            out.push_back(alert->buttonTitleAtIndex(i));
    }
    for (auto& sheet : UIActionSheet::visibleSheets()) {
        if (sheet->title() && !sheet->title()->empty()) out.push_back(*sheet->title());
        for (int i = 0; i < sheet->numberOfButtons(); ++i)
            out.push_back(sheet->buttonTitleAtIndex(i));
    }
    return out;
}

bool UiDriver::isTextVisible(const std::string& text) const {
    auto texts = visibleTexts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

std::string UiDriver::dumpTree(const ViewPtr& root) const {
    std::ostringstream out;
    std::function<void(const ViewPtr&, int)> visit = [&](const ViewPtr& v, int depth) {
        Rect f = v->frame();
        out << std::string(std::size_t(depth) * 2, ' ') << v->className() << " ("
            << number(f.origin.x) << ", " << number(f.origin.y) << ", " << number(f.size.width)
            << ", " << number(f.size.height) << ")";
        std::string text = v->displayedText();
        if (!text.empty()) out << " \"" << text << "\"";
        if (v->tag() != 0) out << " tag=" << v->tag();
        if (v->isHidden()) out << " hidden";
        if (v->alpha() < 1) out << " alpha=" << number(v->alpha());
        out << "\n";
        for (auto& s : v->subviews()) visit(s, depth + 1);
    };
    if (root) {
        visit(root, 0);
    } else {
        for (auto& w : UIApplication::sharedApplication().windows()) visit(w, 0);
    }
    return out.str();
}

}  // namespace testing
