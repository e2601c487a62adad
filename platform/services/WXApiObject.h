#pragma once
// The records of the chat-sharing SDK's link share, as the app fills them: an application
// extension object (the shared link), the media message that carries it with a title, a
// description and a thumbnail, and the send request. Plain data; WXApi checks and records them.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::graphics {
class Image;
}

namespace platform {

using ShareBytes = std::vector<std::uint8_t>;

struct WXAppExtendObject {
    std::string url;
    std::string extInfo;
    ShareBytes fileData;
};

struct WXMediaMessage {
    std::string title;
    std::string description;
    // Encoded thumbnail bytes (JPEG or PNG); setThumbImage fills them from a picture.
    ShareBytes thumbData;
    std::optional<WXAppExtendObject> mediaObject;

    // The picture as a JPEG thumbnail, as the SDK encodes one; false when it cannot be encoded.
    bool setThumbImage(const std::shared_ptr<const graphics::Image>& image);
};

// Scenes of the SDK: the chat (0), the moments timeline (1), favourites (2).
enum WXScene : int { WXSceneSession = 0, WXSceneTimeline = 1, WXSceneFavorite = 2 };

struct SendMessageToWXReq {
    bool bText = false;
    std::string text;
    WXMediaMessage message;
    int scene = WXSceneSession;
};

// The chat app's answer to a request, as the SDK hands it to the app's response delegate.
struct BaseResp {
    enum class Kind { SendMessageToWX, Other };
    Kind kind = Kind::Other;
    // 0 success, -2 the member cancelled, other values failures.
    int errCode = 0;
    std::string errStr;
};

class WXApiDelegate {
  public:
    virtual ~WXApiDelegate() = default;
    virtual void onResp(const BaseResp& resp) = 0;
};

}  // namespace platform
