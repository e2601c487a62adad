// XML replies: parsing never crashes, expands no entity and reaches nothing outside; every
// node of a parsed document can be walked and queried the ways the reply readers do.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "platform/xml/XmlDocument.h"

using platform::XmlDocument;
using platform::XmlNode;

namespace {

void walk(const XmlNode& node, int depth) {
    (void)node.name();
    (void)node.text();
    for (const auto& [name, value] : node.attributes()) {
        FUZZ_CHECK(node.attribute(name).has_value());
        (void)value;
    }
    if (depth > 64) return;
    auto children = node.children();
    for (const auto& child : children) {
        auto parent = child.parent();
        FUZZ_CHECK(parent && *parent == node);
        walk(child, depth + 1);
    }
    if (!children.empty()) {
        std::string first = children.front().name();
        FUZZ_CHECK(node.firstChild(first).has_value());
        FUZZ_CHECK(node.lastChild(first).has_value());
        (void)node.texts("./" + (first.empty() ? std::string("*") : first));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto document = XmlDocument::parse(text);
    if (!document) return 0;
    walk(document->root(), 0);
    for (const char* xpath : {"//*", "//@*", "//text()", "/*/*[last()]", "//*[@id]"}) {
        auto nodes = document->evaluate(xpath);
        FUZZ_CHECK(nodes.has_value());
        for (const auto& node : *nodes) (void)node.text();
    }
    (void)document->firstText("/*");
    (void)document->lastText("//*");
    (void)document->evaluateString("count(//*)");
    (void)document->evaluateString("string(/*)");
    return 0;
}
