#include "DataStore/Parser/XMLParser.h"

#include <string_view>

#include "DataStore/Entity/Tag.h"
#include "DataStore/Parser/ContentType.h"
#include "platform/coredata/FetchRequest.h"
#include "platform/coredata/ManagedObjectContext.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Strings.h"
#include "platform/xml/XmlDocument.h"
#include "tpvlib/Network/TpvConnectorDelegate.h"
#include "tpvlib/Network/TpvLogRedactor.h"
#include "tpvlib/Utilities/CoreData/TpvCoreDataUtils.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"
#include "tpvlib/Utilities/TpvDebugLogOutput.h"
#include "tpvlib/Utilities/TpvTextPool.h"
#include "tpvlib/Utilities/TpvUIUtils.h"

namespace datastore {

using platform::XmlDocument;
using platform::XmlNode;
using tpvlib::TpvCoreDataUtils;

namespace {

constexpr std::int32_t kSuccess = 200;
constexpr int kErrorMessageType = 3;

// Types of the old XML services, which no screen sends here any more.
constexpr std::int32_t kEventListType = 4;
constexpr std::int32_t kKnownAlumniType = 5;

std::int32_t int32Of(const std::optional<std::string>& text) {
    return text ? platform::strings::leadingInt32(*text) : 0;
}

std::int64_t int64Of(const std::optional<std::string>& text) {
    return text ? platform::strings::leadingInteger(*text) : 0;
}

std::optional<std::string> lastChildText(const XmlNode& element, std::string_view name) {
    if (auto child = element.lastChild(name)) return child->text();
    return std::nullopt;
}

std::int32_t replyCode(const XmlDocument& doc) { return int32Of(doc.lastText("//response/code")); }

}  // namespace

bool XMLParser::converStringToXML(std::optional<XmlDocument>& doc, const std::string& contentStr) {
    std::string error;
    doc = XmlDocument::parse(contentStr, &error);
    if (doc) return true;
    TPV_LOG("Parser xml failed: %s", error.c_str());
    tpvlib::TpvUIUtils::alert(std::nullopt,
                              tpvlib::TpvTextPool::localizedStringForKey("parserXmlErrMsg"));
    return false;
}

std::int32_t XMLParser::parserResponseCode(const XmlDocument& doc) {
    auto code = doc.lastText("//response/code");
    return code ? platform::strings::leadingInt32(*code) : kSuccess;
}

void XMLParser::traceErrorMessageForConnectorDelegate(Delegate connectorDelegate,
                                                      const std::string& url, std::int32_t code,
                                                      const XmlDocument& doc) {
    if (!connectorDelegate || code == kSuccess) return;
    std::string decoded =
        tpvlib::TpvCommonUtils::decodeAndReplacePlusForText(doc.lastText("//response/desc"))
            .value_or("");
    TPV_LOG("%s", tpvlib::TpvLogRedactor::redactSecrets("error response description: " + decoded +
                                                        " for url " + url)
                      .c_str());
    connectorDelegate->traceParserXMLErrorMessage(decoded, url);
}

bool XMLParser::parserResponseNode(const platform::Bytes& data, std::optional<XmlDocument>& doc,
                                   Delegate connectorDelegate, const std::string& url,
                                   std::int32_t type) {
    (void)type;
    doc.reset();
    if (data.empty()) {
        tpvlib::TpvUIUtils::showNotificationOnTopWithMsg(
            tpvlib::TpvTextPool::localizedStringForKey("parserXmlNullMsg"), kErrorMessageType,
            true);
        return false;
    }
    std::string text(reinterpret_cast<const char*>(data.data()), data.size());
    std::int32_t status = kSuccess;
    if (auto start = text.find("<response>"); start != std::string::npos) {
        if (!converStringToXML(doc, text.substr(start))) return false;
        status = replyCode(*doc);
    } else if (!converStringToXML(doc, text)) {
        return false;
    }
    if (connectorDelegate && !url.empty()) {
        traceErrorMessageForConnectorDelegate(connectorDelegate, url, status, *doc);
    }
    return true;
}

bool XMLParser::parserResponseXml(const platform::Bytes& data, std::int32_t type,
                                  const Context& moc, Delegate connectorDelegate,
                                  const std::string& url) {
    std::optional<XmlDocument> doc;
    if (!parserResponseNode(data, doc, connectorDelegate, url, type)) return false;
    switch (type) {
        case LOAD_POST_TAG_TY:
            return handlePostTag(*doc, moc);
        case FAVORITE_POST_TY:
        case UNFAVORITE_POST_TY:
            return handleFavoriteItem(*doc);
        case kEventListType:
            return handleFetchEventList(*doc, moc);
        case kKnownAlumniType:
            // No known-alumni reader exists; such a reply is not taken in.
            TPV_LOG("No handler for xml reply of type %d", type);
            return false;
        default:
            return true;
    }
}

bool XMLParser::handlePostTag(const XmlDocument& doc, const Context& moc) {
    if (replyCode(doc) != kSuccess) return false;
    auto elements = doc.evaluate("//content/tags/tag");
    for (const XmlNode& element : elements.value_or(std::vector<XmlNode>{})) {
        std::int32_t id = int32Of(lastChildText(element, "id"));
        std::optional<std::string> name = lastChildText(element, "name");
        std::int32_t sort = int32Of(lastChildText(element, "sort"));
        std::int32_t typeId = int32Of(lastChildText(element, "type_id"));
        std::int32_t part = int32Of(lastChildText(element, "part"));
        std::int64_t itemId = int64Of(lastChildText(element, "item_id"));

        auto tag = std::dynamic_pointer_cast<Tag>(TpvCoreDataUtils::fetchObjectFromMOC(
            moc, Tag::kEntityName, platform::FetchRequest::equals("tagId", id)));
        if (!tag) {
            if (!moc) return false;
            tag = moc->insert<Tag>(Tag::kEntityName);
            if (!tag) return false;
            tag->setTagId(id);
            tag->setSelected(0);
        }
        tag->setTagName(name.value_or(""));
        tag->setOrder(sort);
        tag->setPart(part);
        tag->setTypeId(typeId);
        tag->setGroupId(itemId);
    }
    return TpvCoreDataUtils::saveMOCChange(moc);
}

bool XMLParser::handleFavoriteItem(const XmlDocument& doc) {
    return parserResponseCode(doc) == kSuccess;
}

bool XMLParser::handleFetchEventList(const XmlDocument& doc, const Context& moc) {
    if (replyCode(doc) != kSuccess) return false;
    parserEvent(doc.evaluate("//event").value_or(std::vector<XmlNode>{}), moc);
    return TpvCoreDataUtils::saveMOCChange(moc);
}

void XMLParser::parserEvent(const std::vector<XmlNode>&, const Context&) {
    // The JSON service carries the events the screens show; this older list is not taken in.
}

std::int32_t XMLParser::getEventDateCategoryByDatetime(double datetime) {
    const platform::Calendar calendar;
    const platform::Date now{platform::Clock::now()};
    const platform::Date today = calendar.startOfDay(now);
    const platform::Date tomorrow = calendar.addingDays(today, 1);
    if (datetime > today.secondsSince1970 && datetime <= tomorrow.secondsSince1970) return 1;
    platform::DateComponents first = calendar.components(now);
    first.day = 1;
    first.hour = first.minute = first.second = 0;
    auto monthStart = calendar.date(first);
    ++first.month;
    auto nextMonthStart = calendar.date(first);
    if (monthStart && nextMonthStart && datetime > monthStart->secondsSince1970 &&
        datetime <= nextMonthStart->secondsSince1970) {
        return 2;
    }
    return 0;
}

}  // namespace datastore
