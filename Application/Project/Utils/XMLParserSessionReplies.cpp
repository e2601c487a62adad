// The reply parser's session and member readers of the older XML services. They keep what they
// read in the app's session holder and use the app's pinyin reader, so they live with the app
// rather than with the data store.

#include <string_view>

#include "Application/Project/Utils/DataProvider.h"
#include "Application/Project/Utils/PYMethod.h"
#include "DataStore/Entity/Alumni.h"
#include "DataStore/Entity/EntityObject.h"
#include "DataStore/Parser/XMLParser.h"
#include "platform/coredata/FetchRequest.h"
#include "platform/coredata/ManagedObjectContext.h"
#include "platform/foundation/Strings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/xml/XmlDocument.h"
#include "platform/xml/XmlNode.h"
#include "tpvlib/Utilities/CoreData/TpvCoreDataUtils.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"

namespace datastore {

using application::DataProvider;
using platform::XmlDocument;
using platform::XmlNode;

namespace {

constexpr std::int32_t kSuccess = 200;
constexpr std::int32_t kUserMessageType = 1;
constexpr const char* kUserIdDefaultsKey = "USER_ID_LOCAL_KEY";
constexpr const char* kUserNameDefaultsKey = "USER_NAME_LOCAL_KEY";
constexpr const char* kPersonIdKey = "personId";

std::int32_t int32Of(const std::optional<std::string>& text) {
    return text ? platform::strings::leadingInt32(*text) : 0;
}

std::optional<std::string> child(const XmlNode& element, std::string_view name) {
    if (auto node = element.lastChild(name)) return node->text();
    return std::nullopt;
}

std::optional<std::string> lowered(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return platform::strings::toLower(*text);
}

void keepInDefaults(const char* key, const std::optional<std::string>& text) {
    auto& defaults = platform::UserDefaults::standard();
    if (text)
        defaults.setObject(key, platform::Value(*text));
    else
        defaults.removeObjectForKey(key);
}

}  // namespace

bool XMLParser::handleUserVerify(const XmlDocument& doc, const Context&) {
    if (int32Of(doc.lastText("//response/code")) != kSuccess) return false;
    const auto userId = doc.lastText("//response/user_id");
    const auto userName = doc.lastText("//response/user_name");
    const auto& session = DataProvider::instance();
    session->setUserId(userId);
    session->setUsername(userName);
    session->setSessionId(doc.lastText("//response/session_value"));
    keepInDefaults(kUserIdDefaultsKey, userId);
    keepInDefaults(kUserNameDefaultsKey, userName);
    return true;
}

bool XMLParser::parserSyncResponseXml(const platform::Bytes& data, std::int32_t type,
                                      const Context& moc) {
    std::optional<XmlDocument> doc;
    if (!parserResponseNode(data, doc, nullptr, "", type)) return false;
    if (type == kUserMessageType) return handleUserMsg(*doc, moc);
    return true;
}

bool XMLParser::handleUserMsg(const XmlDocument& doc, const Context&) {
    if (int32Of(doc.lastText("//contents/code")) != kSuccess) return false;
    const auto& session = DataProvider::instance();
    for (const XmlNode& content : doc.evaluate("//content").value_or(std::vector<XmlNode>{})) {
        const auto sessionId = child(content, "sessionId");
        session->setSessionId(sessionId ? platform::strings::percentDecode(*sessionId)
                                        : std::nullopt);
        session->setPersonId(child(content, "personId"));
        session->setUserId(lowered(child(content, "userId")));
        session->setUsername(lowered(child(content, "name")));
    }
    return true;
}

std::shared_ptr<EntityObject> XMLParser::prepareForAlumniParserWithElement(
    const XmlNode& element, const Context& moc, const std::string& alumniTypeName) {
    if (!moc) return nullptr;
    const auto personId = child(element, "personId");
    if (!personId) return nullptr;
    // The person id is the key of a member across replies; userId is only where it starts, as
    // parserAlumniInfo() gives the member the element's own userId.
    auto object =
        std::dynamic_pointer_cast<EntityObject>(tpvlib::TpvCoreDataUtils::fetchObjectFromMOC(
            moc, alumniTypeName, platform::FetchRequest::equals(kPersonIdKey, *personId)));
    if (!object) {
        object = std::dynamic_pointer_cast<EntityObject>(moc->insert(alumniTypeName));
        if (!object) return nullptr;
        object->setTextAttribute(kPersonIdKey, *personId);
    }
    object->setTextAttribute("userId", *personId);
    return object;
}

void XMLParser::parserAlumniInfo(const XmlNode& element, const std::string& personId,
                                 Alumni& alumni, const Context&, std::int32_t itemType,
                                 std::int32_t index) {
    auto text = [&](std::string_view name) { return child(element, name); };
    auto number = [&](std::string_view name) { return int32Of(child(element, name)); };

    alumni.setUserId(personId);
    if (auto userId = text("userId")) alumni.setUserId(*userId);
    alumni.setUserType(text("user_type").value_or("1"));
    alumni.setContainerType(itemType);
    alumni.setTableInfo(tpvlib::TpvCommonUtils::decodeForText(text("table_info")));
    if (auto times = text("times")) {
        alumni.setTime(tpvlib::TpvCommonUtils::getElapsedTime(
            tpvlib::TpvCommonUtils::convertDateTimeFromUnixTS(
                static_cast<double>(platform::strings::leadingInteger(*times)))));
    } else {
        alumni.setTime(std::nullopt);
    }
    alumni.setDistance(text("distance"));
    const auto order = text("orders");
    alumni.setOrderId(order ? int32Of(order) : index);
    alumni.setCompanyCountryC(text("companyCountryC"));
    alumni.setCompanyCountryE(text("companyCountryE"));
    alumni.setCompanyProvince(text("companyProvince"));
    alumni.setCompanyCity(text("companyCity"));
    alumni.setJobTitle(text("jobTitle"));
    alumni.setCompanyAddressC(text("companyAddressC"));
    alumni.setCompanyAddressE(text("companyAddressE"));
    alumni.setCompanyFax(text("companyFax"));
    alumni.setIsApprove(text("is_approve"));
    const auto name = text("name");
    alumni.setUserName(name);
    alumni.setFirstNamePinyinChar(name && !name->empty()
                                      ? application::PYMethod::firstCharOfNamePinyin(*name)
                                      : std::optional<std::string>("#"));
    alumni.setCompanyName(text("companyName"));
    alumni.setImageUrl(text("imageUrl"));
    alumni.setClassGroupName(text("class"));
    alumni.setIsCheckIn(number("is_check") == 1 ? 1 : 0);
    alumni.setNotReadMsgCount(number("not_read_count"));
    alumni.setIsLastMessageFromSelf(number("is_last_message_from_self"));
    alumni.setHasApplied(text("has_applied").value_or("0"));

    // Texts the member lists show as they are: never left without a value.
    struct Field {
        const char* attribute;
        const char* element;
    };
    static constexpr Field kAlwaysText[] = {
        {"companyPhone", "companyPhone"}, {"email", "email"},
        {"mobile", "mobile"},             {"plat", "plat"},
        {"version", "version"},           {"shakePlace", "shake_where"},
        {"shakeThing", "shake_what"},     {"lastMsg", "last_message"},
        {"latitude", "latitude"},         {"longitude", "longitude"},
        {"memberLevel", "member_level"},  {"feeToPay", "fee_to_pay"},
        {"feePaid", "fee_paid"},
    };
    for (const Field& field : kAlwaysText)
        alumni.setTextAttribute(field.attribute, text(field.element).value_or(""));
}

}  // namespace datastore
