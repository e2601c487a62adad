#include "platform/xml/XmlNode.h"

#include <libxml/tree.h>
#include <libxml/xpath.h>

namespace platform {

namespace {

xmlNodePtr asNode(void* p) { return static_cast<xmlNodePtr>(p); }

std::string fromXml(const xmlChar* s) { return s ? reinterpret_cast<const char*>(s) : ""; }

bool nameIs(xmlNodePtr node, std::string_view name) {
    return node->name && std::string_view(reinterpret_cast<const char*>(node->name)) == name;
}

// Text and CDATA of the subtree; entity references are left out rather than expanded.
void appendText(xmlNodePtr node, std::string& out) {
    for (xmlNodePtr child = node->children; child; child = child->next) {
        switch (child->type) {
            case XML_TEXT_NODE:
            case XML_CDATA_SECTION_NODE:
                if (child->content) out += reinterpret_cast<const char*>(child->content);
                break;
            case XML_ELEMENT_NODE:
                appendText(child, out);
                break;
            default:
                break;
        }
    }
}

void collectError(void* userData, xmlErrorPtr error) {
    auto* message = static_cast<std::string*>(userData);
    if (message && error && error->message && message->empty()) {
        *message = error->message;
        while (!message->empty() && message->back() == '\n') message->pop_back();
    }
}

}  // namespace

XmlNode::Kind XmlNode::kind() const {
    switch (asNode(node_)->type) {
        case XML_ELEMENT_NODE:
            return Kind::Element;
        case XML_ATTRIBUTE_NODE:
            return Kind::Attribute;
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
            return Kind::Text;
        default:
            return Kind::Other;
    }
}

std::string XmlNode::name() const {
    xmlNodePtr node = asNode(node_);
    if (node->type != XML_ELEMENT_NODE && node->type != XML_ATTRIBUTE_NODE) return {};
    return fromXml(node->name);
}

std::string XmlNode::text() const {
    xmlNodePtr node = asNode(node_);
    std::string out;
    switch (node->type) {
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
            return fromXml(node->content);
        case XML_ELEMENT_NODE:
        case XML_ATTRIBUTE_NODE:
        case XML_DOCUMENT_NODE:
            appendText(node, out);
            return out;
        default:
            return out;
    }
}

std::optional<std::string> XmlNode::attribute(std::string_view name) const {
    xmlNodePtr node = asNode(node_);
    if (node->type != XML_ELEMENT_NODE) return std::nullopt;
    for (xmlAttrPtr attr = node->properties; attr; attr = attr->next) {
        if (attr->name && std::string_view(reinterpret_cast<const char*>(attr->name)) == name) {
            std::string value;
            appendText(reinterpret_cast<xmlNodePtr>(attr), value);
            return value;
        }
    }
    return std::nullopt;
}

std::vector<std::pair<std::string, std::string>> XmlNode::attributes() const {
    std::vector<std::pair<std::string, std::string>> out;
    xmlNodePtr node = asNode(node_);
    if (node->type != XML_ELEMENT_NODE) return out;
    for (xmlAttrPtr attr = node->properties; attr; attr = attr->next) {
        std::string value;
        appendText(reinterpret_cast<xmlNodePtr>(attr), value);
        out.emplace_back(fromXml(attr->name), std::move(value));
    }
    return out;
}

std::vector<XmlNode> XmlNode::children() const {
    std::vector<XmlNode> out;
    for (xmlNodePtr child = asNode(node_)->children; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE) out.push_back(XmlNode(document_, child));
    }
    return out;
}

std::vector<XmlNode> XmlNode::children(std::string_view name) const {
    std::vector<XmlNode> out;
    for (xmlNodePtr child = asNode(node_)->children; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE && nameIs(child, name)) {
            out.push_back(XmlNode(document_, child));
        }
    }
    return out;
}

std::optional<XmlNode> XmlNode::firstChild(std::string_view name) const {
    for (xmlNodePtr child = asNode(node_)->children; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE && nameIs(child, name)) {
            return XmlNode(document_, child);
        }
    }
    return std::nullopt;
}

std::optional<XmlNode> XmlNode::lastChild(std::string_view name) const {
    for (xmlNodePtr child = asNode(node_)->last; child; child = child->prev) {
        if (child->type == XML_ELEMENT_NODE && nameIs(child, name)) {
            return XmlNode(document_, child);
        }
    }
    return std::nullopt;
}

std::optional<XmlNode> XmlNode::parent() const {
    xmlNodePtr parent = asNode(node_)->parent;
    if (!parent || parent->type == XML_DOCUMENT_NODE) return std::nullopt;
    return XmlNode(document_, parent);
}

std::optional<std::vector<XmlNode>> XmlNode::evaluate(std::string_view xpath,
                                                      std::string* error) const {
    xmlNodePtr node = asNode(node_);
    std::string message;
    xmlXPathContextPtr context = xmlXPathNewContext(node->doc);
    if (!context) {
        if (error) *error = "out of memory";
        return std::nullopt;
    }
    context->node = node;
    context->error = collectError;
    context->userData = &message;
    std::string expression(xpath);
    xmlXPathObjectPtr result =
        xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(expression.c_str()), context);
    xmlXPathFreeContext(context);
    if (!result) {
        if (error) *error = "invalid XPath " + expression + (message.empty() ? "" : ": " + message);
        return std::nullopt;
    }
    if (result->type != XPATH_NODESET) {
        xmlXPathFreeObject(result);
        if (error) *error = "XPath " + expression + " does not select nodes";
        return std::nullopt;
    }
    std::vector<XmlNode> nodes;
    if (xmlNodeSetPtr set = result->nodesetval) {
        nodes.reserve(static_cast<std::size_t>(set->nodeNr));
        for (int i = 0; i < set->nodeNr; ++i) {
            // Namespace nodes in a node set are copies that libxml2 frees with the set; they
            // are not part of the document, so no node of ours may point at one.
            if (set->nodeTab[i]->type == XML_NAMESPACE_DECL) continue;
            nodes.push_back(XmlNode(document_, set->nodeTab[i]));
        }
    }
    xmlXPathFreeObject(result);
    return nodes;
}

std::vector<std::string> XmlNode::texts(std::string_view xpath) const {
    std::vector<std::string> out;
    if (auto nodes = evaluate(xpath)) {
        for (const XmlNode& node : *nodes) out.push_back(node.text());
    }
    return out;
}

}  // namespace platform
