#pragma once
// TempAppHome: gives a test its own fresh app home in a new temporary folder, and points
// UserDefaults::standard() at it; the photo album is its Pictures folder, so no test writes to
// the desktop's own. On destruction the folder is removed, the app home goes back
// to what it was before, and the standard defaults are dropped again, so no test sees another's
// files or values.
//
//   TEST(Foo, Bar) {
//       testing::TempAppHome home;
//       platform::UserDefaults::standard().setObject("k", 1);  // lands in home.root()
//   }

#include <filesystem>

namespace testing {

class TempAppHome {
public:
    TempAppHome();
    ~TempAppHome();
    TempAppHome(const TempAppHome&) = delete;
    TempAppHome& operator=(const TempAppHome&) = delete;

    const std::filesystem::path& root() const { return root_; }

private:
    std::filesystem::path root_;
    std::filesystem::path previousRoot_;
    std::filesystem::path previousAlbum_;
    bool hadExplicitRoot_ = false;
};

}  // namespace testing
