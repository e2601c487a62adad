#include <gtest/gtest.h>

#include <thread>

#include "KexIOSLib/base/KexIOSLibArray.h"
#include "KexIOSLib/base/KxlNetworkNotification.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIView.h"
#include "testing/TestPaths.h"

using platform::Value;
using namespace platform::ui;

namespace {

class KexIOSLibViewsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::Bundle::setMainBundlePath(testing_support::resourcesDir());
        platform::Bundle::mainBundle()->setPreferredLocalizations({"en"});
    }
    void TearDown() override { platform::Bundle::mainBundle()->setPreferredLocalizations({}); }
};

TEST_F(KexIOSLibViewsTest, FillGivesTextsToViewsThatTakeThem) {
    auto a = std::make_shared<UILabel>();
    auto button = std::make_shared<UIButton>();
    auto field = std::make_shared<UITextField>();
    auto c = std::make_shared<UILabel>();
    c->setText("keep");
    KexIOSLib::fillViewCollectionWithTexts({a, button, field, c}, {"one", "two", "three"});
    EXPECT_EQ(a->text(), "one");
    EXPECT_EQ(button->currentTitle(), "");  // a button has titles, not a text
    EXPECT_EQ(field->text(), "three");
    EXPECT_EQ(c->text(), "keep");
    KexIOSLib::fillViewCollectionWithTexts({a}, {"x", "y"});
    EXPECT_EQ(a->text(), "x");
}

TEST_F(KexIOSLibViewsTest, LocalizeLooksUpCurrentTextsAndKeys) {
    const std::string key = "TEXT_OK";
    const std::string text = "OK";
    auto known = std::make_shared<UILabel>();
    known->setText(key);
    auto unknown = std::make_shared<UITextField>();
    unknown->setText("no such key here");
    auto plain = UIView::create();
    KexIOSLib::localizeViewCollection({known, unknown, plain});
    EXPECT_EQ(known->text(), text);
    EXPECT_EQ(unknown->text(), "no such key here");

    auto l1 = std::make_shared<UILabel>();
    auto l2 = std::make_shared<UILabel>();
    l2->setText("untouched");
    KexIOSLib::localizeUILabelsWithKeys({l1, l2}, {key});
    EXPECT_EQ(l1->text(), text);
    EXPECT_EQ(l2->text(), "untouched");

    auto l3 = std::make_shared<UILabel>();
    l3->setText(key);
    KexIOSLib::localizeUILabels({l3});
    EXPECT_EQ(l3->text(), text);
}

TEST(KexIOSLibArrayTest, MappedArrayLeavesOutAbsentResults) {
    platform::Array in{Value(1), Value(2), Value(3), Value(4)};
    auto out = KexIOSLib::mappedArrayUsingBlock(in, [](const Value& v) {
        return v.intValue() % 2 == 0 ? Value(v.intValue() * 10) : Value();
    });
    EXPECT_EQ(out, (platform::Array{Value(20), Value(40)}));
    EXPECT_TRUE(KexIOSLib::mappedArrayUsingBlock({}, [](const Value& v) { return v; }).empty());
}

TEST(KxlNetworkNotificationTest, ObserversHearAnySenderUntilRemoved) {
    platform::RunLoop::main();
    int observer = 0;
    std::vector<const void*> senders;
    KexIOSLib::processNotificatioin("KxlTestDownloadDone", &observer,
                                    [&](const platform::Notification& note) {
                                        senders.push_back(KexIOSLib::KxlURLDownload(note));
                                    });
    int download1 = 0;
    int download2 = 0;
    KexIOSLib::postNotification("KxlTestDownloadDone", &download1);
    KexIOSLib::postNotification("KxlTestDownloadDone", &download2);
    KexIOSLib::postNotification("KxlTestOtherName", &download1);
    EXPECT_EQ(senders, (std::vector<const void*>{&download1, &download2}));
    KexIOSLib::removeObserver(&observer);
    KexIOSLib::postNotification("KxlTestDownloadDone", &download1);
    EXPECT_EQ(senders.size(), 2u);
}

TEST(KxlNetworkNotificationTest, BlocksRunOnTheMainThread) {
    platform::RunLoop::main();
    ASSERT_TRUE(platform::RunLoop::isMainThread());
    // Block registrations live for the whole process: each run uses a name of its own, and the
    // block owns what it writes to.
    static int run = 0;
    const std::string name = "KxlTestBlockNote" + std::to_string(++run);
    auto onMain = std::make_shared<std::vector<bool>>();
    KexIOSLib::processNotificatioin(name, [onMain](const platform::Notification&) {
        onMain->push_back(platform::RunLoop::isMainThread());
    });
    KexIOSLib::postNotification(name, nullptr);
    ASSERT_EQ(onMain->size(), 1u);
    EXPECT_TRUE((*onMain)[0]);

    // Posted from another thread: the block still runs on the main thread, which the poster
    // waits for while this thread turns its loop.
    std::atomic<bool> posted{false};
    std::thread poster([&] {
        KexIOSLib::postNotification(name, nullptr);
        posted = true;
    });
    platform::RunLoop::main().runUntil([&] { return posted.load(); }, 10.0);
    poster.join();
    ASSERT_EQ(onMain->size(), 2u);
    EXPECT_TRUE((*onMain)[1]);
    // Block registrations cannot be removed by anyone: the block still runs after the attempt.
    KexIOSLib::removeObserver(nullptr);
    KexIOSLib::postNotification(name, nullptr);
    EXPECT_EQ(onMain->size(), 3u);
}

}  // namespace
