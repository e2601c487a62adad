#pragma once
// XmlDocument: XML from servers and files, parsed by libxml2 in a way that outside input cannot
// turn against us: no network access, no DTD loading, no entity expansion (a document that
// declares entities is refused outright), and a size limit. Queries are XPath 1.0.
//
// Documents are immutable once parsed and may be read from several threads.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xml/XmlNode.h"

namespace platform {

class XmlDocument {
  public:
    static constexpr std::size_t kDefaultMaxBytes = 16 * 1024 * 1024;

    // nullopt and a reason (with the line number) for text that is not well-formed, too large,
    // or declares entities.
    static std::optional<XmlDocument> parse(std::string_view text, std::string* error = nullptr,
                                            std::size_t maxBytes = kDefaultMaxBytes);

    XmlNode root() const;

    // XPath over the whole document; see XmlNode::evaluate.
    std::optional<std::vector<XmlNode>> evaluate(std::string_view xpath,
                                                 std::string* error = nullptr) const;
    std::vector<std::string> texts(std::string_view xpath) const;
    // The text of the first or last node selected; nullopt when none is.
    std::optional<std::string> firstText(std::string_view xpath) const;
    std::optional<std::string> lastText(std::string_view xpath) const;
    // Any XPath result as text: a node set as its first node's text, numbers and booleans as
    // XPath's string() gives them ("count(//tag)" gives "3").
    std::optional<std::string> evaluateString(std::string_view xpath,
                                              std::string* error = nullptr) const;

  private:
    explicit XmlDocument(std::shared_ptr<void> document) : document_(std::move(document)) {}
    std::shared_ptr<void> document_;
};

}  // namespace platform
