#include "platform/xml/XmlDocument.h"

#include <libxml/hash.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <climits>
#include <mutex>

namespace platform {

namespace {

void initialiseOnce() {
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
}

bool declaresEntities(xmlDocPtr doc) {
    for (xmlDtdPtr dtd : {doc->intSubset, doc->extSubset}) {
        if (!dtd) continue;
        auto* general = static_cast<xmlHashTablePtr>(dtd->entities);
        auto* parameter = static_cast<xmlHashTablePtr>(dtd->pentities);
        if ((general && xmlHashSize(general) > 0) || (parameter && xmlHashSize(parameter) > 0)) {
            return true;
        }
    }
    return false;
}

void freeDocument(void* doc) { xmlFreeDoc(static_cast<xmlDocPtr>(doc)); }

}  // namespace

std::optional<XmlDocument> XmlDocument::parse(std::string_view text, std::string* error,
                                              std::size_t maxBytes) {
    initialiseOnce();
    if (text.size() > maxBytes || text.size() > static_cast<std::size_t>(INT_MAX)) {
        if (error) *error = "XML document larger than " + std::to_string(maxBytes) + " bytes";
        return std::nullopt;
    }
    xmlParserCtxtPtr context = xmlNewParserCtxt();
    if (!context) {
        if (error) *error = "out of memory";
        return std::nullopt;
    }
    // No XML_PARSE_NOENT (substitution), XML_PARSE_DTDLOAD, XML_PARSE_DTDATTR or
    // XML_PARSE_HUGE: nothing outside the text is read and libxml2's own limits stay on.
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    xmlDocPtr doc = xmlCtxtReadMemory(context, text.data(), static_cast<int>(text.size()), nullptr,
                                      nullptr, options);
    if (!doc || !xmlDocGetRootElement(doc)) {
        if (error) {
            xmlErrorPtr last = xmlCtxtGetLastError(context);
            std::string message = last && last->message ? last->message : "no document element";
            while (!message.empty() && message.back() == '\n') message.pop_back();
            *error = "XML not well-formed";
            if (last && last->line > 0) *error += " at line " + std::to_string(last->line);
            *error += ": " + message;
        }
        if (doc) xmlFreeDoc(doc);
        xmlFreeParserCtxt(context);
        return std::nullopt;
    }
    xmlFreeParserCtxt(context);
    if (declaresEntities(doc)) {
        xmlFreeDoc(doc);
        if (error) *error = "XML documents that declare entities are not accepted";
        return std::nullopt;
    }
    if (error) error->clear();
    return XmlDocument(std::shared_ptr<void>(doc, freeDocument));
}

XmlNode XmlDocument::root() const {
    return XmlNode(document_, xmlDocGetRootElement(static_cast<xmlDocPtr>(document_.get())));
}

std::optional<std::vector<XmlNode>> XmlDocument::evaluate(std::string_view xpath,
                                                          std::string* error) const {
    return XmlNode(document_, document_.get()).evaluate(xpath, error);
}

std::vector<std::string> XmlDocument::texts(std::string_view xpath) const {
    return XmlNode(document_, document_.get()).texts(xpath);
}

std::optional<std::string> XmlDocument::firstText(std::string_view xpath) const {
    auto nodes = evaluate(xpath);
    if (!nodes || nodes->empty()) return std::nullopt;
    return nodes->front().text();
}

std::optional<std::string> XmlDocument::lastText(std::string_view xpath) const {
    auto nodes = evaluate(xpath);
    if (!nodes || nodes->empty()) return std::nullopt;
    return nodes->back().text();
}

std::optional<std::string> XmlDocument::evaluateString(std::string_view xpath,
                                                       std::string* error) const {
    auto doc = static_cast<xmlDocPtr>(document_.get());
    xmlXPathContextPtr context = xmlXPathNewContext(doc);
    if (!context) return std::nullopt;
    std::string message;
    context->error = [](void* userData, xmlErrorPtr e) {
        auto* m = static_cast<std::string*>(userData);
        if (m->empty() && e && e->message) *m = e->message;
    };
    context->userData = &message;
    std::string expression(xpath);
    xmlXPathObjectPtr result =
        xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(expression.c_str()), context);
    xmlXPathFreeContext(context);
    if (!result) {
        if (error) *error = "invalid XPath " + expression;
        return std::nullopt;
    }
    std::string out;
    if (result->type == XPATH_NODESET) {
        // Node text is taken our way so that entity references stay unexpanded.
        if (result->nodesetval && result->nodesetval->nodeNr > 0) {
            xmlNodePtr first = result->nodesetval->nodeTab[0];
            if (first->type == XML_NAMESPACE_DECL) {
                // A copy owned by the result (read before it is freed): its text is its URI.
                const xmlChar* href = reinterpret_cast<xmlNsPtr>(first)->href;
                if (href) out = reinterpret_cast<const char*>(href);
            } else {
                out = XmlNode(document_, first).text();
            }
        }
    } else {
        xmlChar* s = xmlXPathCastToString(result);
        if (s) out = reinterpret_cast<const char*>(s);
        xmlFree(s);
    }
    xmlXPathFreeObject(result);
    if (error) error->clear();
    return out;
}

}  // namespace platform
