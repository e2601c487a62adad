// The photo album: which folder it is, pictures saved there as files that outlive the album's
// own state, and the outcomes a save reports.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageIO.h"
#include "platform/services/PhotoAlbum.h"
#include "testing/TemporaryFolder.h"

namespace fs = std::filesystem;
using platform::PhotoAlbum;
using platform::graphics::Color;
using platform::graphics::Image;
using platform::graphics::ImageIO;
using testing_support::TemporaryFolder;
using R = PhotoAlbum::SaveResult;

namespace {

// Sets an environment variable for the life of the object and puts back what was there.
class ScopedAlbumEnv {
  public:
    // The old value is read before the variable is changed, and copied into a string because
    // setenv or unsetenv may invalidate the pointer getenv returned. A value of nullopt removes
    // the variable for the object's life, which differs from setting it to an empty string.
    ScopedAlbumEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name)) previous_ = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    // An empty previous_ means the variable did not exist, so it is removed again rather than left
    // behind as an empty one.
    ~ScopedAlbumEnv() {
        if (previous_)
            ::setenv(name_, previous_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

  private:
    // Held as a bare pointer and read again in the destructor, so the name must outlive the
    // object; the tests here pass string literals.
    const char* name_;
    std::optional<std::string> previous_;
};

// Starts each test with neither a folder override nor a folder setting, since either would take
// the place of the desktop folder, and puts the earlier override back afterwards.
class PhotoAlbumTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Must come before the next line, which clears the override that TearDown has to put back.
        previousOverride_ = PhotoAlbum::folderOverride();
        PhotoAlbum::setFolderOverride({});
        platform::Settings::instance().set(PhotoAlbum::kFolderSetting, platform::Value());
        PhotoAlbum::reset();
        platform::RunLoop::main().reset();
    }
    void TearDown() override {
        PhotoAlbum::reset();
        platform::Settings::instance().set(PhotoAlbum::kFolderSetting, platform::Value());
        PhotoAlbum::setFolderOverride(previousOverride_);
        platform::RunLoop::main().reset();
    }
    fs::path previousOverride_;
    // googletest builds a new fixture object for each test, so each one gets its own folder, and
    // it lasts until after TearDown.
    TemporaryFolder folder_;
};

// Each row writes one user-dirs.dirs and compares the folder found. In the escaped row the file
// holds $HOME/My \"Pics\" \$x: the leading $HOME is expanded, while the backslashes go and leave
// plain quotes and a plain dollar sign.
TEST_F(PhotoAlbumTest, TheDesktopPicturesFolderFollowsTheUserDirsFile) {
    const std::string home = folder_ / "home";
    const std::string config = folder_ / "config";
    ScopedAlbumEnv homeEnv("HOME", home);
    struct Case {
        const char* what;
        std::optional<std::string> configHome;  // XDG_CONFIG_HOME
        // Kept apart from configHome because the two differ in the last rows: there the file lies
        // in home/.config, which must be found when XDG_CONFIG_HOME is unset or relative.
        std::string fileIn;                      // where user-dirs.dirs is written
        std::string content;                     // empty: no file
        std::string expected;
    } cases[] = {
        {"no file", config, config, "", home + "/Pictures"},
        {"relative to home", config, config,
         "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
         "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
         home + "/Bilder"},
        {"absolute", config, config, "XDG_PICTURES_DIR=\"/srv/photos/me\"\n", "/srv/photos/me"},
        {"escaped characters", config, config,
         "  XDG_PICTURES_DIR = \"$HOME/My \\\"Pics\\\" \\$x\"\n", home + "/My \"Pics\" $x"},
        {"the last setting wins", config, config,
         "XDG_PICTURES_DIR=\"$HOME/One\"\nXDG_PICTURES_DIR=\"$HOME/Two\"\n", home + "/Two"},
        {"a commented line", config, config, "#XDG_PICTURES_DIR=\"$HOME/Old\"\n",
         home + "/Pictures"},
        {"a relative path is not used", config, config, "XDG_PICTURES_DIR=\"Photos\"\n",
         home + "/Pictures"},
        {"another variable's name", config, config, "XDG_PICTURES_DIRS=\"$HOME/Else\"\n",
         home + "/Pictures"},
        {"$HOME alone turns the folder off", config, config, "XDG_PICTURES_DIR=\"$HOME/\"\n",
         home + "/Pictures"},
        {"an unclosed quote", config, config, "XDG_PICTURES_DIR=\"$HOME/Half\n",
         home + "/Pictures"},
        {"no XDG_CONFIG_HOME: ~/.config", std::nullopt, home + "/.config",
         "XDG_PICTURES_DIR=\"$HOME/Fotos\"\n", home + "/Fotos"},
        {"a relative XDG_CONFIG_HOME is ignored", std::string("relative/config"),
         home + "/.config", "XDG_PICTURES_DIR=\"$HOME/Fotos\"\n", home + "/Fotos"},
    };
    for (const Case& c : cases) {
        // Both trees go, as a file left in config or in home/.config by an earlier row could
        // answer for this one. Home is made again but stays empty, so the expected folders need
        // not exist to be named.
        fs::remove_all(config);
        fs::remove_all(home);
        fs::create_directories(home);
        // Declared inside the loop, so the variable is put back before the next row sets its own.
        ScopedAlbumEnv configEnv("XDG_CONFIG_HOME", c.configHome);
        if (!c.content.empty()) {
            ASSERT_TRUE(TemporaryFolder::writeFile(c.fileIn + "/user-dirs.dirs", c.content));
        }
        EXPECT_EQ(PhotoAlbum::desktopPicturesFolder(), fs::path(c.expected)) << c.what;
        // With no override and no setting, the album is the desktop folder itself.
        EXPECT_EQ(PhotoAlbum::folder(), fs::path(c.expected)) << c.what;
    }
}

TEST_F(PhotoAlbumTest, TheSettingNamesTheAlbumInPlaceOfTheDesktopFolder) {
    // The setting's name as the README gives it to the user.
    EXPECT_STREQ(PhotoAlbum::kFolderSetting, "photoAlbumFolder");
    ScopedAlbumEnv homeEnv("HOME", folder_ / "home");
    // Unset, so the lookup goes to .config under the temporary home, where there is no file, and
    // not to the configuration of whoever runs the tests.
    ScopedAlbumEnv configEnv("XDG_CONFIG_HOME", std::nullopt);
    EXPECT_EQ(PhotoAlbum::folder(), fs::path(folder_ / "home/Pictures"));
    platform::Settings::instance().set(PhotoAlbum::kFolderSetting,
                                       platform::Value(folder_ / "album"));
    // No reset lies between the two lookups, so a changed setting must take effect at once.
    EXPECT_EQ(PhotoAlbum::folder(), fs::path(folder_ / "album"));

    auto picture = Image::filled(Color(0.2, 0.6, 0.4, 1), 6, 4);
    fs::path saved;
    ASSERT_EQ(PhotoAlbum::saveImage(picture, &saved), R::Saved);
    EXPECT_EQ(saved.parent_path(), fs::path(folder_ / "album"));
    // The earlier lookup only named this folder; neither it nor the save may create it.
    EXPECT_FALSE(fs::exists(folder_ / "home/Pictures"));
}

TEST_F(PhotoAlbumTest, ASavedPictureIsAFileThatReadsBackWhole) {
    const fs::path album = fs::path(folder_.path()) / "Pictures";
    PhotoAlbum::setFolderOverride(album);
    // The album must be missing here, so that the first save has to create it.
    ASSERT_FALSE(fs::exists(album));

    struct Case {
        const char* what;
        Color colour;
        const char* extension;
    } cases[] = {{"an opaque picture is a JPEG", Color(1, 0.5, 0, 1), ".jpg"},
                 {"a translucent picture is a PNG", Color(0, 0, 1, 0.5), ".png"}};
    std::vector<fs::path> files;
    for (const Case& c : cases) {
        auto picture = Image::filled(c.colour, 24, 16);
        fs::path saved;
        ASSERT_EQ(PhotoAlbum::saveImage(picture, &saved), R::Saved) << c.what;
        EXPECT_EQ(saved.parent_path(), album) << c.what;
        EXPECT_EQ(saved.extension(), c.extension) << c.what;
        // Read from the disk, not from anything the album keeps.
        std::string error;
        auto back = ImageIO::decodeFile(saved.string(), 1, &error);
        ASSERT_TRUE(back) << c.what << ": " << error;
        EXPECT_EQ(back->pixelWidth(), 24);
        EXPECT_EQ(back->pixelHeight(), 16);
        // JPEG is lossy, so the colours may be off by 3 steps; alpha may be off by only 1, which
        // would expose a translucent picture saved as opaque.
        const auto expected = picture->pixel(5, 5);
        const auto got = back->pixel(5, 5);
        EXPECT_NEAR(got.r, expected.r, 3) << c.what;
        EXPECT_NEAR(got.g, expected.g, 3) << c.what;
        EXPECT_NEAR(got.b, expected.b, 3) << c.what;
        EXPECT_NEAR(got.a, expected.a, 1) << c.what;
        files.push_back(saved);
    }
    // A save never replaces a picture already there, even within the same second.
    auto third = Image::filled(Color(0, 1, 0, 1), 3, 3);
    fs::path saved;
    ASSERT_EQ(PhotoAlbum::saveImage(third, &saved), R::Saved);
    files.push_back(saved);
    // The third picture is opaque and so a JPEG like the first, which makes files[0] the one whose
    // name it could take. The width of 24 read next shows that the first file still holds its own
    // picture, not the 3 pixel wide one.
    EXPECT_NE(files[2], files[0]);
    EXPECT_EQ(ImageIO::decodeFile(files[0].string(), 1)->pixelWidth(), 24);

    // The album lists the files oldest first, and nothing half-written is left beside them.
    EXPECT_EQ(PhotoAlbum::pictureFiles(), files);
    std::size_t entries = 0;
    // Counts whatever lies in the folder, including files that pictureFiles() might pass over.
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(album)) ++entries;
    EXPECT_EQ(entries, 3u);
    const auto images = PhotoAlbum::savedImages();
    ASSERT_EQ(images.size(), 3u);
    EXPECT_EQ(images[2]->pixelWidth(), 3);
    // The pictures are the user's own.
    struct stat st {};
    ASSERT_EQ(::stat(files[0].c_str(), &st), 0);
    // The mask 077 keeps the permission bits of group and others: mode 0600 gives 0 and passes,
    // 0644 gives 044 and fails.
    EXPECT_EQ(st.st_mode & 077, 0u);
}

TEST_F(PhotoAlbumTest, EachSaveReportsWhatReallyHappened) {
    auto picture = Image::filled(Color(1, 1, 0, 1), 2, 2);
    // A plain file used as an obstacle: it can neither serve as the album folder nor have a folder
    // made inside it.
    const std::string blocked = folder_ / "a-file";
    ASSERT_TRUE(TemporaryFolder::writeFile(blocked, std::string("not a folder")));
    struct Case {
        const char* what;
        platform::graphics::ImagePtr image;
        bool denied;
        std::string folder;
        R result;
        std::size_t files;
    } cases[] = {
        {"saved", picture, false, folder_ / "ok", R::Saved, 1},
        {"no picture", nullptr, false, folder_ / "none", R::NoPicture, 0},
        {"access refused", picture, true, folder_ / "denied", R::AccessDenied, 0},
        {"a file where the folder should be", picture, false, blocked, R::WriteFailed, 0},
        {"a folder that cannot be made", picture, false, blocked + "/inside", R::WriteFailed, 0},
    };
    for (const Case& c : cases) {
        // Comes before the two setters, so that nothing it clears can undo this row's values.
        PhotoAlbum::reset();
        PhotoAlbum::setAccessDenied(c.denied);
        PhotoAlbum::setFolderOverride(c.folder);
        std::vector<R> told;
        // The callback holds told by reference, so the run loop has to be drained within this
        // iteration, while the vector still exists.
        PhotoAlbum::writeToSavedPhotosAlbum(c.image, [&](R r) { told.push_back(r); });
        // Holds for failures too: even a null picture, which could be refused at once, is reported
        // later.
        EXPECT_TRUE(told.empty()) << c.what << ": told on the run loop, as the platform's album";
        platform::RunLoop::main().runUntilIdle();
        // Exactly one report per save; stopping here also keeps told[0] from reading an empty
        // vector.
        ASSERT_EQ(told.size(), 1u) << c.what;
        EXPECT_EQ(told[0], c.result) << c.what;
        // Listing must also cope with a folder that is missing or is really a file, and give an
        // empty list.
        EXPECT_EQ(PhotoAlbum::pictureFiles().size(), c.files) << c.what;
    }
    // The two failed saves aimed at this file must leave it as it was, neither replaced by a
    // folder nor written over.
    EXPECT_EQ(TemporaryFolder::readFile(blocked), "not a folder");
}

}  // namespace
