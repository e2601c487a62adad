#include "Application/Project/Utils/ProjectUserDefaults.h"

#include "Application/Project/Utils/AppManager.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/xml/PropertyList.h"
#include "tpvlib/Utilities/TpvDebugLogOutput.h"

using platform::UserDefaults;
using platform::Value;

namespace application {
namespace {

bool present(const std::optional<std::string>& text) { return text && !text->empty(); }

Value valueOf(const std::optional<std::string>& text) { return text ? Value(*text) : Value(); }

bool fail(std::string* error, std::string reason) {
    TPV_LOG("The application properties cannot be read: %s", reason.c_str());
    if (error) *error = std::move(reason);
    return false;
}

}  // namespace

std::shared_ptr<ProjectUserDefaults> ProjectUserDefaults::create(std::string* error) {
    std::shared_ptr<platform::Bundle> bundle = platform::Bundle::mainBundle();
    if (!bundle) {
        fail(error, "no application bundle");
        return nullptr;
    }
    std::optional<std::string> path = bundle->pathForResource(kPropertyListName, kPropertyListType);
    if (!path) {
        fail(error, "Pelmar.plist is missing from the bundle");
        return nullptr;
    }
    std::string reason;
    std::optional<Value> props = platform::PropertyList::readFile(*path, &reason);
    if (!props) {
        fail(error, "Pelmar.plist: " + reason);
        return nullptr;
    }
    if (!props->isDictionary()) {
        fail(error, "Pelmar.plist does not hold a dictionary");
        return nullptr;
    }
    return std::shared_ptr<ProjectUserDefaults>(new ProjectUserDefaults(std::move(*props)));
}

const Value& ProjectUserDefaults::valueForAppProperty(std::string_view key) const {
    return appProps_[key];
}

std::optional<std::string> ProjectUserDefaults::usernameRemembered() const {
    return UserDefaults::standard().stringForKey(kUsernameKey);
}

std::optional<std::string> ProjectUserDefaults::passwordRemembered() const {
    return AppManager::instance().rememberedSecret(kPasswordKey);
}

std::optional<std::string> ProjectUserDefaults::customerNameRemembered() const {
    return UserDefaults::standard().stringForKey(kCustomerNameKey);
}

bool ProjectUserDefaults::rememberUsername(const std::optional<std::string>& username,
                                           const std::optional<std::string>& password) {
    UserDefaults& defaults = UserDefaults::standard();
    bool kept;
    if (present(username)) {
        defaults.setObject(kUsernameKey, Value(*username));
        kept = AppManager::instance().rememberSecret(kPasswordKey, password);
    } else {
        defaults.removeObjectForKey(kUsernameKey);
        kept = AppManager::instance().rememberSecret(kPasswordKey, std::nullopt);
    }
    defaults.synchronize();
    return kept;
}

bool ProjectUserDefaults::rememberCustomerName(const std::optional<std::string>& customerName,
                                               const std::optional<std::string>& username,
                                               const std::optional<std::string>& password) {
    bool complete = present(customerName) && present(username);
    return keep(complete ? username : std::nullopt, complete ? password : std::nullopt,
                complete ? customerName : std::nullopt);
}

bool ProjectUserDefaults::keep(const std::optional<std::string>& username,
                               const std::optional<std::string>& password,
                               const std::optional<std::string>& customerName) {
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setObject(kUsernameKey, valueOf(username));
    defaults.setObject(kCustomerNameKey, valueOf(customerName));
    bool kept = AppManager::instance().rememberSecret(kPasswordKey, password);
    defaults.synchronize();
    return kept;
}

}  // namespace application
