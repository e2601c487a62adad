// What the screens do differently on an older phone system, over the device profile's system
// version: the training home, the chapter study page, the event list, the information home,
// the trade information list and the supply/demand post list move their view up by the status
// bar's 20 points below system 7; an information row shows its own light grey when chosen
// below 7; a recommended book's values take their own grey from system 6 on; and the chat
// input's caret takes the dark grey tint from system 7 on.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AppScreenTestEnvironment.h"
#include "Application/Project/Controller/Business/BizListViewController.h"
#include "Application/Project/Controller/CircleMarketing/EventViewController.h"
#include "Application/Project/Controller/Communication/CommunicatChatViewController.h"
#include "Application/Project/Controller/Home/HomepageContainerViewController.h"
#include "Application/Project/Controller/Information/InformationListCell.h"
#include "Application/Project/Controller/Information/InformationViewController.h"
#include "Application/Project/Controller/Information/TradeInformationViewController.h"
#include "Application/Project/Controller/Training/BookCommendViewController.h"
#include "Application/Project/Controller/Training/ChapterDetailViewController.h"
#include "Application/Project/Controller/Training/TrainingViewController.h"
#include "DataStore/Entity/BookList.h"
#include "DataStore/Entity/ChatGroupDataModal.h"
#include "DataStore/Entity/EntityModel.h"
#include "DataStore/Entity/InformationList.h"
#include "platform/services/Device.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewRenderer.h"
#include "testing/PicturePixels.h"

using namespace platform::ui;
using platform::Value;
using platform::graphics::Rgba8;

namespace {

class AppOlderSystemsTest : public AppScreenTest {
  protected:
    void SetUp() override {
        AppScreenTest::SetUp();
        datastore::EntityModel::registerEntities();
        platform::Settings::instance().set("appServerBaseURL", server.baseURL());
        platform::Settings::instance().set("postServiceBaseURL", server.baseURL());
    }
    void TearDown() override {
        platform::Device::setProfile(Value());
        AppScreenTest::TearDown();
    }
    static void runOn(const char* version) {
        platform::Device::setProfile(Value::dictionary({{"systemVersion", version}}));
    }
    // How many pixels of the picture lie within `tolerance` of the colour.
    static int pixelsNear(const platform::graphics::Image& shot, const Rgba8& colour,
                          int tolerance) {
        int count = 0;
        for (int y = 0; y < shot.pixelHeight(); ++y)
            for (int x = 0; x < shot.pixelWidth(); ++x)
                if (testing::near(shot.pixel(x, y), colour, tolerance)) ++count;
        return count;
    }
    // The darkest grey level drawn in the region (points of the picture, scale 1).
    static int darkestIn(const platform::graphics::Image& shot, const Rect& region) {
        int darkest = 255;
        for (int y = static_cast<int>(region.minY()); y < static_cast<int>(region.maxY()); ++y)
            for (int x = static_cast<int>(region.minX()); x < static_cast<int>(region.maxX());
                 ++x) {
                const Rgba8 p = shot.pixel(x, y);
                if (p.a != 255) continue;
                darkest = std::min(darkest, (p.r + p.g + p.b) / 3);
            }
        return darkest;
    }
};

// Each screen's view, as its loading leaves it, starts at the screen's top on both systems: from
// 7 on it is made as large as the screen, below 7 it is made at the application frame, under
// the status bar, and moves itself up by the status bar's 20 points. What the member sees is
// where its host puts it, drawn after every motion: a page of the home container (the training
// home, the information home) starts at the container's top on both systems; a screen pushed on
// the navigation controller is placed by it right under the bar on both.
TEST_F(AppOlderSystemsTest, ScreensMoveTheirViewUpByTheStatusBarBelowSystem7) {
    using Maker = std::function<std::shared_ptr<UIViewController>()>;
    struct Screen {
        const char* name;
        const char* containerPage;  // the container's class name; null: pushed
        Maker make;
    };
    const std::vector<Screen> screens = {
        {"training home", application::HomepageContainerViewController::kTraining,
         [&] { return std::make_shared<training::TrainingViewController>(moc, home); }},
        {"chapter study page", nullptr,
         [&] { return std::make_shared<training::ChapterDetailViewController>(moc, nullptr, ""); }},
        {"event list", nullptr, [&] { return application::EventViewController::create(moc, home); }},
        {"information home", application::HomepageContainerViewController::kInformation,
         [&] { return application::InformationViewController::create(moc, 400, home); }},
        {"trade information list", nullptr,
         [&] { return application::TradeInformationViewController::create(moc, home); }},
        {"supply/demand post list", nullptr,
         [&] { return application::BizListViewController::create(moc, home); }},
    };
    for (const auto& screen : screens) {
        SCOPED_TRACE(screen.name);
        double top[2] = {};
        double drawn[2] = {}, host[2] = {};
        const char* versions[2] = {"7.0", "6.1.3"};
        for (int i = 0; i < 2; ++i) {
            runOn(versions[i]);
            auto made = screen.make();
            top[i] = made->view()->frame().origin.y;
            std::shared_ptr<UIView> hostView;
            if (screen.containerPage) {
                auto root = std::dynamic_pointer_cast<tpvlib::TpvRootViewController>(made);
                ASSERT_TRUE(root);
                application::HomepageContainerViewController::registerContentScreen(
                    screen.containerPage,
                    [root](application::HomepageContainerViewController&) { return root; });
                auto container = application::HomepageContainerViewController::create(moc);
                push(container);
                if (std::string(screen.containerPage) ==
                    application::HomepageContainerViewController::kInformation)
                    container->selectHomepage();
                else
                    container->selectEvent();
                application::HomepageContainerViewController::unregisterContentScreens();
                ASSERT_EQ(container->currentVC(), root);
                hostView = container->view();
            } else {
                push(made);
                hostView = made->view()->superview();
            }
            ASSERT_TRUE(hostView);
            ui.settle(1);
            const UIView& shown = *made->view();
            drawn[i] = shown.convertRectToView(shown.bounds(), nullptr).minY();
            // The container's top, or the bottom of the navigation bar.
            host[i] = screen.containerPage
                          ? hostView->convertRectToView(hostView->bounds(), nullptr).minY()
                          : hostView->convertRectToView(nav->navigationBar()->frame(), nullptr)
                                .maxY();
            EXPECT_TRUE(ui.isOnScreen(shown));
            nav->popToRootViewControllerAnimated(false);
            loop().runUntilIdle();
        }
        EXPECT_EQ(top[0], 0);
        EXPECT_EQ(top[1], 0);
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(versions[i]);
            EXPECT_EQ(drawn[i], host[i]);
        }
    }
}

// A chosen information row: below 7 its background is the light grey of white at 0.9; from 7
// on it is not.
TEST_F(AppOlderSystemsTest, AChosenInformationRowIsLightGreyBelowSystem7) {
    const Rgba8 lightGrey{230, 230, 230, 255};
    const std::pair<const char*, bool> cases[] = {{"6.1", true}, {"7.0", false}, {"7.1", false}};
    for (const auto& [version, grey] : cases) {
        SCOPED_TRACE(version);
        runOn(version);
        auto cell = application::BaseTextBoardCell::make<application::InformationListCell>("row");
        cell->setFrame(Rect(0, 0, 320, 60));
        auto item =
            moc->insert<datastore::InformationList>(datastore::InformationList::kEntityName);
        item->setTitle("Steel prices");
        cell->drawInformationList(*item);
        cell->setSelected(true, false);
        cell->layoutIfNeeded();
        auto shot = UIViewRenderer::renderToImage(*cell, 1.0);
        ASSERT_TRUE(shot);
        // Right of the texts, above the row's line.
        EXPECT_EQ(testing::near(testing::pixelAtPoint(*shot, Point{300, 8}), lightGrey, 3), grey);
    }
}

// A recommended book's category value: from system 6 on it is drawn in its own lighter grey
// (0x666666) after the darker prefix; below 6 the whole line keeps the label's dark grey.
TEST_F(AppOlderSystemsTest, ABooksValuesTakeTheirOwnGreyFromSystem6On) {
    const std::pair<const char*, bool> cases[] = {{"5.1", false}, {"6.0", true}, {"7.0", true}};
    for (const auto& [version, recoloured] : cases) {
        SCOPED_TRACE(version);
        runOn(version);
        auto cell = application::BaseTextBoardCell::make<training::BookCommendViewCell>(
            UITableViewCellStyle::Default, "book",
            std::weak_ptr<tpvlib::TpvImageDisplayerDelegate>(), moc);
        cell->setFrame(Rect(0, 0, 320, 140));
        auto book = moc->insert<datastore::BookList>(datastore::BookList::kEntityName);
        book->setBookTitle("Selling");
        book->setBookCategory("Management and leadership");
        book->setCommendReason("Clear");
        cell->drawBookCommendCell(*book);
        cell->layoutIfNeeded();
        auto label = cell->categoryLabel;
        ASSERT_TRUE(label);
        auto shot = UIViewRenderer::renderToImage(*cell, 1.0);
        ASSERT_TRUE(shot);
        // The right half of the line holds only the value's letters.
        const Rect line = label->convertRectToView(label->bounds(), cell.get());
        const Rect valuePart(line.midX(), line.minY(), line.size.width / 2, line.size.height);
        const int darkest = darkestIn(*shot, valuePart);
        if (recoloured) {
            EXPECT_GE(darkest, 0x60) << "the value is drawn darker than 0x666666";
            EXPECT_LE(darkest, 0x70) << "the value is not drawn";
        } else {
            EXPECT_LE(darkest, 0x40) << "the value is not drawn in the label's 0x333333";
        }
    }
}

// The chat input's caret: the system's blue below 7, the dark grey tint from 7 on.
TEST_F(AppOlderSystemsTest, TheChatInputsCaretTakesTheDarkGreyTintFromSystem7On) {
    const Rgba8 blue{66, 107, 242, 255}, darkGrey{85, 85, 85, 255};
    const std::pair<const char*, bool> cases[] = {{"6.1", false}, {"7.0", true}};
    for (const auto& [version, tinted] : cases) {
        SCOPED_TRACE(version);
        runOn(version);
        auto group =
            moc->insert<datastore::ChatGroupDataModal>(datastore::ChatGroupDataModal::kEntityName);
        group->setGroupId(7);
        group->setGroupName("Members");
        auto chat = application::CommunicatChatViewController::createForGroup(
            group, application::ChatTypeGroup, moc);
        auto holder = UIView::create(Rect(0, 0, 320, 480));
        window()->addSubview(holder);
        auto bar = chat->initBottomChatView(*holder);
        ASSERT_TRUE(bar);
        if (!bar->superview()) holder->addSubview(bar);
        auto field = chat->chatContentTextField();
        ASSERT_TRUE(field);
        ASSERT_TRUE(field->becomeFirstResponder());
        ui.layout();
        auto shot = UIViewRenderer::renderToImage(*field, 1.0);
        ASSERT_TRUE(shot);
        EXPECT_EQ(pixelsNear(*shot, blue, 12) > 0, !tinted);
        EXPECT_EQ(pixelsNear(*shot, darkGrey, 6) > 0, tinted);
        field->resignFirstResponder();
        holder->removeFromSuperview();
    }
}

}  // namespace
