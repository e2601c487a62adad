#include "testing/TempAppHome.h"

#include <stdlib.h>

#include <stdexcept>
#include <string>
#include <system_error>

#include "platform/foundation/AppHome.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/PhotoAlbum.h"

namespace testing {

TempAppHome::TempAppHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pelmar-home-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary app home in " + pattern);
    root_ = pattern;
    hadExplicitRoot_ = platform::AppHome::hasExplicitRoot();
    if (hadExplicitRoot_) previousRoot_ = platform::AppHome::root();
    std::string error;
    if (!platform::AppHome::setRoot(root_, &error)) throw std::runtime_error(error);
    platform::UserDefaults::resetStandard();
    previousAlbum_ = platform::PhotoAlbum::folderOverride();
    platform::PhotoAlbum::setFolderOverride(root_ / "Pictures");
}

TempAppHome::~TempAppHome() {
    platform::PhotoAlbum::setFolderOverride(previousAlbum_);
    platform::UserDefaults::resetStandard();
    if (hadExplicitRoot_)
        platform::AppHome::setRoot(previousRoot_);
    else
        platform::AppHome::resetRoot();
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
}

}  // namespace testing
