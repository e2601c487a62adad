// The shell's file, URL, cipher and picture helpers: file operations on a real app home, form
// encoding and query splitting (odd queries included), Triple DES against a fixed vector that
// the peer computes with the same key (bytes in, bytes out) and its failures, and the centred
// picture.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "AppTestEnvironment.h"
#include "Application/Project/Utils/EncryptUtil.h"
#include "Application/Project/Utils/FileUtils.h"
#include "Application/Project/Utils/GlobalInfo.h"
#include "Application/Project/Utils/URLHelper.h"
#include "platform/foundation/AppHome.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageIO.h"
#include "platform/uikit/UIImageNamed.h"

using namespace application;
using platform::Value;
namespace fs = std::filesystem;

namespace {

class AppFileUrlCipherHelpers : public AppTest {
  protected:
    std::string doc(const std::string& name) { return FileUtils::pathForDocumentFiles(name); }
};

TEST_F(AppFileUrlCipherHelpers, FileOperationsReportEachOutcome) {
    EXPECT_EQ(FileUtils::pathOfDocumentDir(), platform::AppHome::documents().string());
    const std::string dir = doc("pkg");
    EXPECT_TRUE(FileUtils::mkdir(dir));
    EXPECT_FALSE(FileUtils::mkdir(dir));  // exists
    EXPECT_FALSE(FileUtils::mkdir(doc("missing/child")));
    EXPECT_FALSE(FileUtils::fileExistsAtPath(doc("missing")));

    const std::string file = doc("a.txt");
    EXPECT_TRUE(FileUtils::createFileAt(file, platform::Bytes{'h', 'e', 'l', 'l', 'o'}));
    EXPECT_TRUE(FileUtils::createFileAt(file, platform::Bytes{'h', 'i'}));  // replaced
    EXPECT_EQ(FileUtils::sizeOfFileAtPath(file), 2);
    EXPECT_TRUE(FileUtils::createFileAt(doc("empty"), {}));
    EXPECT_EQ(FileUtils::sizeOfFileAtPath(doc("empty")), 0);
    EXPECT_EQ(FileUtils::sizeOfFileAtPath(doc("nothing here")), -1);
    EXPECT_FALSE(FileUtils::createFileAt(doc("missing/b.txt"), {}));

    EXPECT_TRUE(FileUtils::copyFileAt(file, dir));
    EXPECT_FALSE(FileUtils::copyFileAt(file, dir));  // the target exists
    EXPECT_EQ(FileUtils::sizeOfFileAtPath(dir + "/a.txt"), 2);

    const std::string links = doc("links");
    ASSERT_TRUE(FileUtils::mkdir(links));
    EXPECT_TRUE(FileUtils::createLinkToFileAt(file, links));
    EXPECT_TRUE(fs::is_symlink(links + "/a.txt"));
    EXPECT_EQ(fs::read_symlink(links + "/a.txt"), fs::path(file));
    EXPECT_FALSE(FileUtils::createLinkToFileAt(file, links));

    EXPECT_TRUE(FileUtils::rm(dir));
    EXPECT_FALSE(FileUtils::fileExistsAtPath(dir));
    EXPECT_FALSE(FileUtils::rm(dir));
    EXPECT_TRUE(FileUtils::fileExistsAtPath(file));
}

TEST_F(AppFileUrlCipherHelpers, FormEncodingAndDecoding) {
    EXPECT_EQ(URLHelper::StringEncode(std::string("a b~c+d-_.")), "a+b~c%2Bd-_.");
    EXPECT_EQ(URLHelper::StringEncode(std::string("会")), "%E4%BC%9A");
    EXPECT_EQ(URLHelper::StringEncode(std::string("&=/?%")), "%26%3D%2F%3F%25");
    EXPECT_EQ(URLHelper::StringEncode(std::nullopt), "");

    EXPECT_EQ(URLHelper::StringDecode("a+b%2Bc"), "a b+c");
    EXPECT_EQ(URLHelper::StringDecode("%e4%bc%9a"), "会");
    EXPECT_EQ(URLHelper::StringDecode("100%"), std::nullopt);
    EXPECT_EQ(URLHelper::StringDecode("%G1"), std::nullopt);
    EXPECT_EQ(URLHelper::StringDecode("%FF"), std::nullopt);  // not UTF-8

    Value pairs = Value::dictionary({{"q", Value("a b")}, {"n", Value(3)}});
    EXPECT_EQ(URLHelper::URLEncode("", Value::dictionary({{"k y", Value("v&")}})), "k+y=v%26");
    EXPECT_EQ(URLHelper::URLEncode("http://h/p", Value::dictionary()), "http://h/p?");
    EXPECT_EQ(URLHelper::URLEncode("http://h/p", pairs), "http://h/p?q=a+b&n=3");
}

TEST_F(AppFileUrlCipherHelpers, QueriesSplitIntoADictionaryOddOnesToo) {
    auto [plain, none] = URLHelper::URLDecode(std::string("http://h/p"));
    EXPECT_EQ(plain, "http://h/p");
    EXPECT_TRUE(none.isNull());
    EXPECT_TRUE(URLHelper::URLDecode(std::nullopt).second.isNull());

    struct Case {
        const char* url;
        const char* base;
        const char* query;  // as JSON
    } cases[] = {
        {"http://h:8/p/x.php?a=1&b=%E4%BC%9A", "http://h:8/p/x.php", R"({"a":"1","b":"会"})"},
        {"x?flag&b=2", "x", R"({"flag":"","b":"2"})"},  // no "=": an empty value
        {"x?a=1&a=2", "x", R"({"a":"2"})"},             // the later pair wins
        {"x?a=1=2", "x", R"({"a":"1"})"},               // further "=" parts ignored
        {"x?a=1&a=%ZZ", "x", R"({})"},                  // an undecodable value removes it
        {"x?%ZZ=1&b=2", "x", R"({"b":"2"})"},           // an undecodable key is skipped
        {"x?&&a=+&", "x", R"({"a":" "})"},              // empty pieces are nothing
        {"?", "", R"({})"},
        {"x?a=1?b=2", "x", R"({"a":"1?b"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        auto [base, query] = URLHelper::URLDecode(std::string(c.url));
        EXPECT_EQ(base, c.base);
        EXPECT_EQ(query.toJSON(), Value::fromJSON(c.query)->toJSON());
    }
}

// The peer's values for the default key "PelmarTripleDESKey24Char" and vector "PelmarIV", as
// `openssl enc -des-ede3-cbc` computes them.
TEST_F(AppFileUrlCipherHelpers, TripleDesMatchesThePeersVectors) {
    struct Case {
        const char* plain;
        const char* sealed;
    } cases[] = {
        {"", "O5ybm1kH1h0="},  // one block of padding
        {"hello", "5DhbIlzxhUY="},
        {"会员 member=1&x", "msFQwHOSHn2jlsqc7ZsUq8linpZPd72I"},
        {"userId=1001", "2QX//Koax%2BUikHQq8/5P1A=="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plain);
        EXPECT_EQ(EncryptUtil::TripleDES(c.plain, EncryptUtil::kEncrypt), c.sealed);
        std::string base64 = c.sealed;
        if (auto at = base64.find("%2B"); at != std::string::npos) base64.replace(at, 3, "+");
        EXPECT_EQ(EncryptUtil::TripleDES(base64, EncryptUtil::kDecrypt), c.plain);
    }
    auto data = EncryptUtil::TripleDESforNSData(platform::Bytes{'h', 'e', 'l', 'l', 'o'},
                                                EncryptUtil::kEncrypt);
    ASSERT_TRUE(data);
    EXPECT_EQ(std::string(data->begin(), data->end()), "5DhbIlzxhUY=");

    // A deployment's own key changes every byte.
    platform::Settings::instance().set("tripleDESKey", Value("AnotherKeyOf24Characters"));
    EXPECT_NE(EncryptUtil::TripleDES("hello", EncryptUtil::kEncrypt), "5DhbIlzxhUY=");
}

TEST_F(AppFileUrlCipherHelpers, TripleDesFailuresAreFailuresNotEmptyTexts) {
    struct Case {
        const char* name;
        const char* input;
        int operation;
    } cases[] = {
        {"not Base64", "@@@", EncryptUtil::kDecrypt},
        {"the URL form is not read back", "2QX//Koax%2BUikHQq8/5P1A==", EncryptUtil::kDecrypt},
        {"not whole blocks", "aGVsbG8=", EncryptUtil::kDecrypt},
        {"sealed with another key", "msFQwHOSHn2jlsqc7ZsUq8linpZPd72I", EncryptUtil::kDecrypt},
        {"unknown operation", "hello", 7},
    };
    platform::Settings::instance().set("tripleDESKey", Value("AnotherKeyOf24Characters"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EncryptUtil::TripleDES(c.input, c.operation), std::nullopt);
    }
    platform::Settings::instance().set("tripleDESKey", Value("short"));
    EXPECT_EQ(EncryptUtil::TripleDES("hello", EncryptUtil::kEncrypt), std::nullopt);
    platform::Settings::instance().set("tripleDESKey", Value());
    platform::Settings::instance().set("tripleDESIV", Value("toolongvector"));
    EXPECT_EQ(EncryptUtil::TripleDES("hello", EncryptUtil::kEncrypt), std::nullopt);
    EXPECT_EQ(EncryptUtil::TripleDESforNSData(platform::Bytes{0xFF}, EncryptUtil::kEncrypt),
              std::nullopt);
}

TEST_F(AppFileUrlCipherHelpers, CentredPictureAndPlainColourPicture) {
    const fs::path bundle = home_.root() / "bundle";
    fs::create_directories(bundle);
    auto red = platform::graphics::Image::filled(platform::graphics::Color(1, 0, 0), 40, 60);
    ASSERT_TRUE(platform::graphics::ImageIO::writePNG(*red, (bundle / "dot.png").string()));
    platform::Bundle::setMainBundlePath(bundle.string());
    platform::ui::clearNamedImages();

    auto centred = GlobalInfo::getCenterImage(platform::graphics::Rect(0, 0, 100, 100), "dot");
    ASSERT_TRUE(centred);
    EXPECT_EQ(centred->pixelWidth(), 100);
    EXPECT_EQ(centred->pixelHeight(), 100);
    EXPECT_EQ(centred->pixel(30, 20).r, 255);
    EXPECT_EQ(centred->pixel(69, 79).a, 255);
    EXPECT_EQ(centred->pixel(29, 20).a, 0);
    EXPECT_EQ(centred->pixel(70, 79).a, 0);
    EXPECT_EQ(centred->pixel(30, 80).a, 0);

    // Narrower than the picture: drawn over the whole width.
    auto squeezed = GlobalInfo::getCenterImage(platform::graphics::Rect(0, 0, 30, 100), "dot");
    ASSERT_TRUE(squeezed);
    EXPECT_EQ(squeezed->pixel(0, 50).a, 255);
    EXPECT_EQ(squeezed->pixel(29, 50).a, 255);
    EXPECT_EQ(squeezed->pixel(0, 10).a, 0);

    auto nothing = GlobalInfo::getCenterImage(platform::graphics::Rect(0, 0, 10, 10), "none");
    ASSERT_TRUE(nothing);
    EXPECT_EQ(nothing->pixel(5, 5).a, 0);
    platform::ui::clearNamedImages();

    auto plain = GlobalInfo::createImageWithColor(platform::graphics::Color::fromRGB8(0, 128, 255),
                                                  platform::graphics::Rect(0, 0, 4, 3));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->pixelWidth(), 4);
    EXPECT_EQ(plain->pixel(3, 2).b, 255);
    EXPECT_EQ(&GlobalInfo::getInstance(), &GlobalInfo::getInstance());
}

}  // namespace
