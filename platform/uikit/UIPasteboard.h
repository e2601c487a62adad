#pragma once
// UIPasteboard: the general pasteboard. Headless it lives in the process's memory. A desktop
// window installs the desktop's clipboard as the store of its text (setTextStore): what the app
// copies can then be pasted in other programs, and what they copied is what the app pastes.
// Pictures and addresses stay in memory either way.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/UIImage.h"

namespace platform::ui {

class UIPasteboard {
  public:
    static UIPasteboard& generalPasteboard();

    // Where the pasteboard's text is kept outside the process: `read` answers the text there
    // now (none when it holds no text), `write` puts a text there (none: clears what this
    // process put there). Both empty: the text is kept in memory again.
    struct TextStore {
        std::function<std::optional<std::string>()> read;
        std::function<void(const std::optional<std::string>&)> write;
    };
    void setTextStore(TextStore store);

    std::optional<std::string> string() const;
    void setString(std::string s);
    // The texts on the pasteboard: the desktop's clipboard holds one text, the first.
    const std::vector<std::string>& strings() const;
    void setStrings(std::vector<std::string> s);
    const UIImagePtr& image() const { return image_; }
    void setImage(UIImagePtr image) { image_ = std::move(image); }
    const std::optional<std::string>& url() const { return url_; }
    void setURL(std::optional<std::string> url) { url_ = std::move(url); }
    void clear();

  private:
    mutable std::vector<std::string> strings_;
    UIImagePtr image_;
    std::optional<std::string> url_;
    TextStore store_;
};

}  // namespace platform::ui
