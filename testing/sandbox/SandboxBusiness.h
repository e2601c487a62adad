#pragma once
// The sandbox's business sample data: three industry information items (their packages on the
// sandbox's FTP server), the information home's picture wall (an item, the sample project and
// the sample event), one business project with two pictures and its sections (an overview
// package on the FTP server, a contacts web page and a folder of plans), the event list with
// the sample event, three supply/demand posts (new ones are kept and listed while the sandbox
// runs) and the post tags, which the tag service gives only to its fixed account.
// addBusinessSamples() writes the packages into the FTP folder and routes the replies; the picture
// wall and information list keep answering the training screens' kinds of request with the training
// samples.

#include <cstdint>
#include <filesystem>
#include <string>

namespace platform {
class Value;
}

namespace testing {

class HttpStandInServer;

struct BusinessSamples {
    static constexpr std::int32_t kProjectID = 31;
    static constexpr const char* kProjectTitle = "临港物流园招商项目";
    static constexpr std::int32_t kEventID = 501;
    // The information items, newest first.
    static constexpr std::int32_t kFirstItemID = 1001;
    static constexpr const char* kItemTitles[] = {"2027 年会员服务升级说明", "长三角港口吞吐量再创新高",
                                                  "一季度钢材价格走势分析"};
    static constexpr int kItemCount = 3;
    // The fixed account the tag service answers (its session and user); tagListAccount() is
    // the whole account in the form of the app's setting "tagListAccount".
    static constexpr const char* kTagAccountSession = "tag-7c41e0";
    static constexpr const char* kTagAccountUserID = "10001";
    static platform::Value tagListAccount();
};

// ftpBase: the FTP server's address for anonymous logins ("ftp://127.0.0.1:<port>"). False
// when a package could not be written.
bool addBusinessSamples(HttpStandInServer& http, const std::filesystem::path& ftpFolder,
                        const std::string& ftpBase);

}  // namespace testing
