#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Settings.h"
#include "platform/foundation/Value.h"
#include "testing/TempAppHome.h"

namespace fs = std::filesystem;
using platform::Settings;
using platform::Value;

namespace {

class FoundationSettings : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const char* v = std::getenv(Settings::kEnvironmentVariable)) savedEnv_ = v;
        ::unsetenv(Settings::kEnvironmentVariable);
        settings_.registerDefaults(Value::dictionary({{"appServerBaseURL", "http://127.0.0.1:8080"},
                                                      {"messagingLoginPort", 8888},
                                                      {"customerId", "default-customer"}}));
    }
    void TearDown() override {
        if (savedEnv_)
            ::setenv(Settings::kEnvironmentVariable, savedEnv_->c_str(), 1);
        else
            ::unsetenv(Settings::kEnvironmentVariable);
    }

    fs::path writeFile(const std::string& name, const std::string& content) {
        fs::path path = home_.root() / name;
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    bool load(std::vector<std::string> args, std::string* error) {
        args.insert(args.begin(), "pelmar");
        std::vector<const char*> argv;
        for (const auto& a : args) argv.push_back(a.c_str());
        argv.push_back(nullptr);
        return settings_.loadFromArguments(static_cast<int>(args.size()), argv.data(), error);
    }

    testing::TempAppHome home_;
    Settings settings_;
    std::optional<std::string> savedEnv_;
};

TEST_F(FoundationSettings, NoFileNamedMeansDefaultsOnly) {
    std::string error;
    EXPECT_TRUE(load({}, &error)) << error;
    EXPECT_TRUE(load({"--verbose", "other"}, &error)) << error;
    EXPECT_TRUE(settings_.loadedFile().empty());
    EXPECT_EQ(settings_.string("appServerBaseURL"), "http://127.0.0.1:8080");
    EXPECT_EQ(settings_.integer("messagingLoginPort"), 8888);
    EXPECT_TRUE(settings_.value("unknown").isAbsent());
    EXPECT_EQ(settings_.string("unknown"), "");
}

TEST_F(FoundationSettings, FileValuesOverrideDefaultsInEveryWayOfNamingIt) {
    fs::path path = writeFile("s.json", R"({"appServerBaseURL":"https://example.org/app",
        "extra":{"nested":[1,2]}, "messagingLoginPort": 9000})");
    fs::path other = writeFile("other.json", R"({"customerId":"from-env"})");

    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::optional<std::string> env;
        fs::path expectedFile;
    };
    const Case cases[] = {
        {"separate argument", {"--settings", path.string()}, std::nullopt, path},
        {"joined argument", {"--settings=" + path.string()}, std::nullopt, path},
        {"among other arguments", {"-x", "--settings", path.string(), "y"}, std::nullopt, path},
        {"environment", {}, path.string(), path},
        {"argument wins over environment", {"--settings", path.string()}, other.string(), path},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Settings s;
        s.registerDefaults(Value::dictionary({{"customerId", "default-customer"}, {"keep", 1}}));
        if (c.env)
            ::setenv(Settings::kEnvironmentVariable, c.env->c_str(), 1);
        else
            ::unsetenv(Settings::kEnvironmentVariable);
        std::vector<const char*> argv{"pelmar"};
        for (const auto& a : c.args) argv.push_back(a.c_str());
        std::string error;
        ASSERT_TRUE(s.loadFromArguments(static_cast<int>(argv.size()), argv.data(), &error))
            << error;
        EXPECT_EQ(s.loadedFile(), c.expectedFile);
        EXPECT_EQ(s.string("appServerBaseURL"), "https://example.org/app");
        EXPECT_EQ(s.integer("messagingLoginPort"), 9000);
        EXPECT_EQ(s.value("extra")["nested"][1].intValue(), 2);
        EXPECT_EQ(s.string("customerId"), "default-customer");  // not in the file
        EXPECT_EQ(s.integer("keep"), 1);
    }
}

TEST_F(FoundationSettings, BadFilesAreClearErrorsNamingFileAndProblem) {
    fs::path missing = home_.root() / "missing.json";
    fs::path malformed = writeFile("malformed.json", R"({"a": 1,})");
    fs::path notObject = writeFile("array.json", R"([1, 2])");
    fs::path empty = writeFile("empty.json", "");
    fs::path badUtf8 = writeFile("utf8.json", "{\"a\":\"\xFF\"}");
    fs::path folder = home_.root() / "Documents";

    struct Case {
        std::vector<std::string> args;
        fs::path file;  // must be named in the message
        const char* problem;
    };
    const Case cases[] = {
        {{"--settings", missing.string()}, missing, "No such file"},
        {{"--settings", malformed.string()}, malformed, "not valid JSON"},
        {{"--settings", notObject.string()}, notObject, "JSON object"},
        {{"--settings", empty.string()}, empty, "not valid JSON"},
        {{"--settings", badUtf8.string()}, badUtf8, "not valid JSON"},
        {{"--settings", folder.string()}, folder, "not a regular file"},
        {{"--settings"}, "", "needs a file path"},
        {{"--settings="}, "", "needs a file path"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        std::string error;
        EXPECT_FALSE(load(c.args, &error));
        EXPECT_NE(error.find(c.file.string()), std::string::npos) << error;
        EXPECT_NE(error.find(c.problem), std::string::npos) << error;
    }
    ::setenv(Settings::kEnvironmentVariable, missing.c_str(), 1);
    std::string error;
    EXPECT_FALSE(load({}, &error));
    EXPECT_NE(error.find(missing.string()), std::string::npos) << error;
}

TEST_F(FoundationSettings, FailedLoadKeepsWhatWasLoadedBefore) {
    fs::path good = writeFile("good.json", R"({"customerId":"abc"})");
    fs::path bad = writeFile("bad.json", R"({"customerId":)");
    ASSERT_TRUE(settings_.loadFile(good));
    std::string error;
    EXPECT_FALSE(settings_.loadFile(bad, &error));
    EXPECT_EQ(settings_.string("customerId"), "abc");
    EXPECT_EQ(settings_.loadedFile(), good);

    // A second good file replaces the first one's values entirely.
    fs::path second = writeFile("second.json", R"({"other":1})");
    ASSERT_TRUE(settings_.loadFile(second));
    EXPECT_EQ(settings_.string("customerId"), "default-customer");
}

TEST_F(FoundationSettings, SetOverridesEverythingUntilRemoved) {
    ASSERT_TRUE(settings_.loadFile(writeFile("f.json", R"({"customerId":"file"})")));
    settings_.set("customerId", "test");
    EXPECT_EQ(settings_.string("customerId"), "test");
    settings_.set("flag", true);
    EXPECT_TRUE(settings_.boolean("flag"));
    settings_.set("customerId", Value());
    EXPECT_EQ(settings_.string("customerId"), "file");
    settings_.reset();
    EXPECT_TRUE(settings_.value("customerId").isAbsent());
    EXPECT_TRUE(settings_.value("appServerBaseURL").isAbsent());
}

TEST_F(FoundationSettings, TheProgramInstanceIsOne) {
    Settings& s = Settings::instance();
    EXPECT_EQ(&s, &Settings::instance());
    s.set("probe", 7);
    EXPECT_EQ(Settings::instance().integer("probe"), 7);
    s.reset();
    EXPECT_TRUE(Settings::instance().value("probe").isAbsent());
}

}  // namespace
