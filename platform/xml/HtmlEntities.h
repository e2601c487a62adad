#pragma once
// HtmlEntities: turns the character references of HTML text into their characters: the named
// entities of HTML 4 ("&amp;", "&nbsp;", "&eacute;", ... and "&apos;") and numeric ones
// ("&#20013;", "&#x4E2D;"). A reference that names nothing, lacks its ";", or gives a code point
// that is not a character is left as it stands.

#include <string>
#include <string_view>

namespace platform {

class HtmlEntities {
  public:
    static std::string decode(std::string_view text);
};

}  // namespace platform
