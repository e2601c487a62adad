#pragma once
// XMLParser: the few post-service replies that come as XML (the post and comment submissions
// of the post composer, the business composer's tag list). A composer calls
// parserResponseXml() from its connectDone report and treats true as success.
//
// A reply is a document with a "response" element carrying "code" (decimal text, 200 success),
// "desc" (percent-encoded, "+" for blanks) and the payload; for the tag list, "tag" elements
// under content/tags. Where a query matches several nodes the last one counts. Whatever stands
// before "<response>" is dropped; a body without it is read whole and counts as status 200.
//
// Documents are parsed by the platform's XML layer: no network access, no DTD, a document that
// declares entities is refused, and the size is capped. An empty body shows the error banner
// "parserXmlNullMsg"; text that does not parse writes the reason to the debug log and shows
// the alert "parserXmlErrMsg"; both give false. A readable document with a status other than
// 200 is reported to the delegate (traceParserXMLErrorMessage) with the decoded description;
// the result is still true for types without a handler.
//
// Stateless; main thread only, with the main-thread context.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/xml/XmlDocument.h"

namespace platform {
class ManagedObjectContext;
class XmlNode;
}  // namespace platform
namespace tpvlib {
class TpvConnectorDelegate;
}

namespace datastore {

class Alumni;
class EntityObject;

class XMLParser {
  public:
    using Context = std::shared_ptr<platform::ManagedObjectContext>;
    using Delegate = tpvlib::TpvConnectorDelegate*;

    // The dispatcher: reads the reply, then runs the handler of the content type (see the
    // implementation's table); types without a handler answer true.
    static bool parserResponseXml(const platform::Bytes& data, std::int32_t type,
                                  const Context& moc, Delegate connectorDelegate,
                                  const std::string& url);
    // Reads and checks a reply; the document goes to doc. Reports a status other than 200 when
    // a delegate and a URL are given.
    static bool parserResponseNode(const platform::Bytes& data,
                                   std::optional<platform::XmlDocument>& doc,
                                   Delegate connectorDelegate, const std::string& url,
                                   std::int32_t type);
    // Parses the text into doc; false (logged, alert shown) when it does not parse.
    static bool converStringToXML(std::optional<platform::XmlDocument>& doc,
                                  const std::string& contentStr);
    // The last response/code as an integer; 200 when the document has none.
    static std::int32_t parserResponseCode(const platform::XmlDocument& doc);
    // Nothing without a delegate or for status 200; otherwise the decoded description is logged
    // and handed to the delegate.
    static void traceErrorMessageForConnectorDelegate(Delegate connectorDelegate,
                                                      const std::string& url, std::int32_t code,
                                                      const platform::XmlDocument& doc);

    // The tag list into Tag objects of the context (found by tagId; a known tag keeps its
    // selection); true when the reply's code is 200 and the context saved.
    static bool handlePostTag(const platform::XmlDocument& doc, const Context& moc);
    // Favourite and unfavourite: true when the status is 200.
    static bool handleFavoriteItem(const platform::XmlDocument& doc);
    // The event list of the old XML service: status 200 required; its events are not taken in
    // (the JSON service carries them); true when the context saves.
    static bool handleFetchEventList(const platform::XmlDocument& doc, const Context& moc);
    // The event elements of that list: nothing is taken from them.
    static void parserEvent(const std::vector<platform::XmlNode>& events, const Context& moc);

    // ---- Session and member replies of the older services (no screen sends these now) ----
    // These keep what they read in the app's session holder (DataProvider) and use the app's
    // pinyin reader, so they are defined with the app (Project/Utils/XMLParserSessionReplies.cpp).
    //
    // A sign-in check: with status 200 the last response/user_id, user_name and session_value
    // become the session's user id, user name and session id; the first two are also kept in
    // the user defaults ("USER_ID_LOCAL_KEY", "USER_NAME_LOCAL_KEY"). False otherwise.
    static bool handleUserVerify(const platform::XmlDocument& doc, const Context& moc);
    // Reads a reply without reporting to anyone; type 1 is a user message (handleUserMsg), any
    // other type answers true once the reply reads.
    static bool parserSyncResponseXml(const platform::Bytes& data, std::int32_t type,
                                      const Context& moc);
    // contents/code 200 required; each content element sets the session id (percent-decoded),
    // person id, user id and user name (both lower-cased) from its sessionId, personId, userId
    // and name children.
    static bool handleUserMsg(const platform::XmlDocument& doc, const Context& moc);
    // The member object of the named entity for the element's personId: found by the person id
    // it was made for (kept as its "personId"; its userId does not serve, as the member's own
    // userId replaces it when the element is read) or inserted, and given the person id as its
    // userId. Null without a context or for an unknown entity.
    static std::shared_ptr<EntityObject> prepareForAlumniParserWithElement(
        const platform::XmlNode& element, const Context& moc, const std::string& alumniTypeName);
    // Fills the member from the element's children (see the definition for the names).
    static void parserAlumniInfo(const platform::XmlNode& element, const std::string& personId,
                                 Alumni& alumni, const Context& moc, std::int32_t itemType,
                                 std::int32_t index);

    // An event time (Unix seconds) by the local calendar: 1 when it lies after today's midnight
    // and not after tomorrow's, else 2 when after the start of this month's first day and not
    // after the next month's, else 0.
    static std::int32_t getEventDateCategoryByDatetime(double datetime);
};

}  // namespace datastore
