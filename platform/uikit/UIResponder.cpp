#include "platform/uikit/UIResponder.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

namespace platform::ui {

namespace {
// The first responder: the raw pointer identifies it, the weak pointer keeps it safe to use.
const UIResponder* g_firstRaw = nullptr;
std::weak_ptr<UIResponder> g_first;
int g_changing = 0;
}  // namespace

UIResponder::~UIResponder() {
    if (g_firstRaw == this) {
        g_firstRaw = nullptr;
        g_first.reset();
    }
}

std::shared_ptr<UIResponder> UIResponder::currentFirstResponder() {
    auto r = g_first.lock();
    if (!r) g_firstRaw = nullptr;
    return r;
}

bool UIResponder::isChangingFirstResponder() { return g_changing > 0; }

bool UIResponder::isFirstResponder() const { return g_firstRaw == this && !g_first.expired(); }

bool UIResponder::becomeFirstResponder() {
    if (isFirstResponder()) return true;
    if (!canBecomeFirstResponder()) return false;
    auto self = weak_from_this().lock();
    if (!self) return false;
    if (auto current = currentFirstResponder()) {
        ++g_changing;
        bool resigned = current->resignFirstResponder();
        --g_changing;
        if (!resigned) return false;
        // The old responder may have handed the role on while resigning.
        if (currentFirstResponder()) return false;
    }
    g_firstRaw = this;
    g_first = self;
    didBecomeFirstResponder();
    return true;
}

bool UIResponder::resignFirstResponder() {
    if (!isFirstResponder()) return true;
    if (!canResignFirstResponder()) return false;
    g_firstRaw = nullptr;
    g_first.reset();
    didResignFirstResponder();
    return true;
}

void UIResponder::touchesBegan(const UITouchList& touches, const UIEvent& event) {
    if (auto next = nextResponder()) next->touchesBegan(touches, event);
}
void UIResponder::touchesMoved(const UITouchList& touches, const UIEvent& event) {
    if (auto next = nextResponder()) next->touchesMoved(touches, event);
}
void UIResponder::touchesEnded(const UITouchList& touches, const UIEvent& event) {
    if (auto next = nextResponder()) next->touchesEnded(touches, event);
}
void UIResponder::touchesCancelled(const UITouchList& touches, const UIEvent& event) {
    if (auto next = nextResponder()) next->touchesCancelled(touches, event);
}

std::string UIResponder::className() const {
    const char* mangled = typeid(*this).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : mangled;
    std::free(demangled);
    // Drop namespaces (and template arguments, which screens do not use).
    auto angle = name.find('<');
    if (angle != std::string::npos) name.erase(angle);
    auto colon = name.rfind("::");
    if (colon != std::string::npos) name.erase(0, colon + 2);
    return name;
}

}  // namespace platform::ui
