#pragma once
// UIPasteboard: the general pasteboard (copy and paste inside the process).

#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/UIImage.h"

namespace platform::ui {

class UIPasteboard {
  public:
    static UIPasteboard& generalPasteboard();

    std::optional<std::string> string() const {
        return strings_.empty() ? std::nullopt : std::optional<std::string>(strings_.front());
    }
    void setString(std::string s) { strings_ = {std::move(s)}; }
    const std::vector<std::string>& strings() const { return strings_; }
    void setStrings(std::vector<std::string> s) { strings_ = std::move(s); }
    const UIImagePtr& image() const { return image_; }
    void setImage(UIImagePtr image) { image_ = std::move(image); }
    const std::optional<std::string>& url() const { return url_; }
    void setURL(std::optional<std::string> url) { url_ = std::move(url); }
    void clear() {
        strings_.clear();
        image_.reset();
        url_.reset();
    }

  private:
    std::vector<std::string> strings_;
    UIImagePtr image_;
    std::optional<std::string> url_;
};

}  // namespace platform::ui
