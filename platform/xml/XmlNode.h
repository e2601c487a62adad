#pragma once
// XmlNode: one node of an XmlDocument: an element, or an attribute or text node that an XPath
// expression selected. A node keeps its document alive, so nodes may outlive the XmlDocument
// object they came from.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

class XmlNode {
  public:
    enum class Kind { Element, Attribute, Text, Other };

    Kind kind() const;
    bool isElement() const { return kind() == Kind::Element; }
    // Element or attribute name, without namespace prefix; empty for text.
    std::string name() const;
    // The text inside: for an element, the text and CDATA of all its descendants in document
    // order; for an attribute, its value; for a text node, itself. Entity references are never
    // expanded.
    std::string text() const;

    std::optional<std::string> attribute(std::string_view name) const;
    std::vector<std::pair<std::string, std::string>> attributes() const;

    // Child elements, all or those of one name, in document order.
    std::vector<XmlNode> children() const;
    std::vector<XmlNode> children(std::string_view name) const;
    std::optional<XmlNode> firstChild(std::string_view name) const;
    // Replies that repeat a field are read by their last occurrence.
    std::optional<XmlNode> lastChild(std::string_view name) const;
    std::optional<XmlNode> parent() const;

    // XPath relative to this node. nullopt (and a reason) for an invalid expression or one
    // whose result is not a node set. Namespace nodes (namespace::*) are left out: they are
    // not part of the document.
    std::optional<std::vector<XmlNode>> evaluate(std::string_view xpath,
                                                 std::string* error = nullptr) const;
    // The text() of every node the expression selects; empty when it selects none or is
    // invalid.
    std::vector<std::string> texts(std::string_view xpath) const;

    friend bool operator==(const XmlNode& a, const XmlNode& b) { return a.node_ == b.node_; }

  private:
    friend class XmlDocument;
    XmlNode(std::shared_ptr<void> document, void* node)
        : document_(std::move(document)), node_(node) {}

    std::shared_ptr<void> document_;
    void* node_;
};

}  // namespace platform
