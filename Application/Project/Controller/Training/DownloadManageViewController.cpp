/*
 * Lists chapter downloads by course in two tabs and lets the user pause, open or delete them.
 * loadData reads the local store into one list of courses per tab; the table callbacks pick a list
 * by currentIdex, sort its chapters by id and hand each one to a row. Rows send taps and check
 * marks back through weak delegates, and the screen collects the checked chapters for deletion.
 * Transfer events reach both the rows, which update their icon and bar, and the screen, which
 * rebuilds its lists. A row must be drawn before its mode is applied, because drawing puts the
 * title back at the left edge.
 */
#include "Application/Project/Controller/Training/DownloadManageViewController.h"

#include <algorithm>
#include <filesystem>

#include "Application/Project/Controller/Training/ChapterCell.h"
#include "Application/Project/Controller/Training/ChapterDetailViewController.h"
#include "Application/Project/Controller/Training/FTPDownloaderManager.h"
#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPTransferItem.h"
#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPTransferState.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "DataStore/Cache/PelmarDBManager.h"
#include "DataStore/Entity/ChapterList.h"
#include "DataStore/Entity/CourseDetailList.h"
#include "platform/coredata/ManagedObjectContext.h"
#include "platform/graphics/Geometry.h"
#include "platform/services/MPMoviePlayerController.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIProgressView.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITableViewCell.h"
#include "tpvlib/Controllers/DirectionMPMoviePlayerViewController.h"
#include "tpvlib/UIElements/TpvLabel.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"

namespace training {

using namespace platform::ui;
using application::CommonMethod;
using datastore::ChapterList;
using datastore::CourseDetailList;
using tpvlib::TpvCommonUtils;
namespace fs = std::filesystem;

namespace {

// Progress reports the screen received while shown, over all its showings.
int progressCounter = 0;

// Takes the vector by value, so the caller's order is untouched. Chapters with equal ids keep the
// order in which they came in.
std::vector<std::shared_ptr<ChapterList>> sortedById(std::vector<std::shared_ptr<ChapterList>> v) {
    std::stable_sort(v.begin(), v.end(),
                     [](const auto& a, const auto& b) { return a->chapterID() < b->chapterID(); });
    return v;
}

// The button starts hidden because a new row has no mode yet; applyMode reveals it when the row is
// in edit mode. The two images follow the selected flag, so callers only flip that flag to change
// the tick.
std::shared_ptr<UIButton> makeCheckButton(std::function<void()> action,
                                          std::weak_ptr<const void> owner) {
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setBackgroundColor(UIColor::clear());
    button->setImage(imageNamed("check_no.png"), UIControlStateNormal);
    button->setImage(imageNamed("check_yes.png"), UIControlStateSelected);
    button->addTarget(
        owner, [action = std::move(action)](UIControl&) { action(); }, UIControlEventTouchUpInside);
    button->setHidden(true);
    return button;
}

// Moves the title beside the check box (editing) or to the left edge (normal).
void applyMode(int mode, const std::shared_ptr<tpvlib::TpvLabel>& title,
               const std::shared_ptr<UIButton>& check) {
    // A value other than the two known modes changes nothing, so the row keeps its present look.
    if (mode != DownloadManageViewController::kNormal &&
        mode != DownloadManageViewController::kEditing)
        return;
    const bool editing = mode == DownloadManageViewController::kEditing;
    check->setHidden(!editing);
    UIView::animateWithDuration(0.3, 0, UIViewAnimationOptionBeginFromCurrentState,
                                [title, editing] {
                                    Rect frame = title->frame();
                                    // The check box starts at x 16 and is 19 wide, so it ends at
                                    // 35, exactly where the title begins while editing. In normal
                                    // mode the title takes the box's place at 16.
                                    frame.origin.x = editing ? 35 : 16;
                                    title->setFrame(frame);
                                });
}

}  // namespace

// ---------------------------------------------------------------- the unfinished row

DownloadingCell::~DownloadingCell() = default;

void DownloadingCell::didCreate() {
    BaseTextBoardCell::didCreate();
    // The button callbacks are stored in buttons that the row itself owns. A strong pointer in
    // them would form a cycle and the row would never be freed, so each callback locks this weak
    // one.
    std::weak_ptr<DownloadingCell> weak = sharedAs<DownloadingCell>();
    titleLabel = initLabel(Rect(), UIColor::fromHex("#666666"), UIColor::clear());
    titleLabel->setFont(UIFont::systemFont(16));
    titleLabel->setNumberOfLines(0);
    contentView()->addSubview(titleLabel);
    statButton = UIButton::buttonWithType(UIButtonType::Custom);
    statButton->setBackgroundColor(UIColor::clear());
    statButton->addTarget(
        weak,
        [weak](UIControl&) {
            if (auto self = weak.lock()) self->changeStatus();
        },
        UIControlEventTouchUpInside);
    iconStatus = UIImageView::create();
    checkButton = makeCheckButton(
        [weak] {
            if (auto self = weak.lock()) self->checkButtonTapped();
        },
        weak);
    progressView = std::make_shared<UIProgressView>();
    progressView->setProgressTintColor(UIColor::fromHex("#E83E0B"));
    progressView->setTrackTintColor(UIColor::fromHex("#6D6E76"));
    contentView()->addSubview(iconStatus);
    // Added after the icon, so the transparent button lies above it and receives the touch. The
    // icon itself is just a picture.
    contentView()->addSubview(statButton);
    contentView()->addSubview(checkButton);
    contentView()->addSubview(progressView);
    // From here on the row hears of transfers through the manager, which gets a shared pointer to
    // it. The registration is undone by stopListening, which the screen calls from its destructor.
    FTPDownloaderManager::instance()->registerListener(sharedAs<DownloadingCell>());
}

void DownloadingCell::stopListening() {
    FTPDownloaderManager::instance()->unRegisterListener(this);
}

// Remembers the name next to the image, since the image cannot be asked which file it came from;
// iconName reports it.
void DownloadingCell::setIcon(const char* name) {
    iconName_ = name;
    iconStatus->setImage(imageNamed(name));
}

// Fills a new or reused row, so each visible part is set again and nothing of the previous chapter
// stays. With a null chapter the title and the path are empty and the bar stands at 0.
void DownloadingCell::drawDownloadingCell(const std::shared_ptr<ChapterList>& chapter,
                                          const std::shared_ptr<CourseDetailList>& course) {
    chapter_ = chapter;
    const double width = bounds().size.width;
    checkButton->setFrame(Rect(16, 11, 19, 18));
    checkButton->setSelected(false);
    titleLabel->setText(chapter ? chapter->chapterTitle().value_or("") : "");
    // Measures the title wrapped by character at a width of 248 with no limit on height. The same
    // 248 is used for the frame below, so a long title gets the room for the lines that were
    // measured.
    const double height =
        TpvCommonUtils::sizeForText(titleLabel->text(), titleLabel->font(),
                                    platform::graphics::Size{248, platform::graphics::kUnlimited},
                                    platform::graphics::LineBreakMode::CharWrap)
            .height;
    titleLabel->setFrame(Rect(16, 10, 248, height));
    iconStatus->setFrame(Rect(width - 43, 10, 23, 23));
    setIcon("training_button_download.png");
    // The touch area is larger than the icon and encloses it: at a width of 320 the button spans x
    // 266 to 316 and the icon 277 to 300.
    statButton->setFrame(Rect(width - 54, 0, 50, 50));
    progressView->setFrame(Rect(16, 47, width - 32, 6));
    localFileName_ = chapter ? ChapterCell::localFilePathForChapter(*chapter) : "";
    course_ = course;
    transfer_ = ChapterCell::transferForChapter(chapter, course);
    // The stored percentage is the starting value; progress reports from the transfer replace it
    // later.
    progressView->setProgress(chapter ? chapter->percentage() : 0);
    // Must come after the default icon set above: a transfer that is already running turns it into
    // the pause icon, while a chapter without a transfer item keeps the download icon.
    if (transfer_ && transfer_->transferItem()) updateStauts(*transfer_->transferItem());
}

void DownloadingCell::updateMode(int mode) { applyMode(mode, titleLabel, checkButton); }

void DownloadingCell::updateStauts(const TzFTPTransferItem& item) {
    switch (item.transferState()) {
        case TzFTPTransferStateStopped:
        case TzFTPTransferStatePaused:
            setIcon("training_button_download.png");
            break;
        case TzFTPTransferStateDownloading:
            setIcon("training_button_pause.png");
            break;
        // The remaining states, such as pending or finished, leave the icon as it was.
        default:
            break;
    }
}

// Pauses a transfer that is downloading and starts it in whatever other state it is. The icon is
// then refreshed from the state the transfer has right after the call, without waiting for a
// report from the manager.
void DownloadingCell::changeStatus() {
    if (!transfer_ || !transfer_->transferItem()) return;
    if (transfer_->transferItem()->transferState() == TzFTPTransferStateDownloading) {
        transfer_->pause();
    } else {
        transfer_->start();
    }
    updateStauts(*transfer_->transferItem());
}

void DownloadingCell::checkButtonTapped() {
    // Flipped before the delegate is told, because the screen reads the button's new selected flag
    // to decide whether to add or remove the chapter.
    checkButton->setSelected(!checkButton->isSelected());
    if (auto delegate = delegate_.lock())
        delegate->downloadingCellCheckButtonTapped(*this, *checkButton, chapter_);
}

void DownloadingCell::tzFTPTransfer(TzFTPTransfer& transfer, TzFTPTransferItem& item,
                                    const std::optional<TzFTPError>&) {
    // The manager's reports are not limited to this row's chapter, so the transfer is compared by
    // address. Without this test a row would show the state of another download.
    if (&transfer != transfer_.get()) return;
    updateStauts(item);
    if (item.transferState() == TzFTPTransferStateFinished) {
        // A finished chapter no longer belongs in this tab; the delegate rebuilds its lists and
        // reloads the table.
        if (auto delegate = delegate_.lock()) delegate->downloaded();
    }
}

void DownloadingCell::tzFTPTransfer(TzFTPTransfer& transfer, TzFTPTransferItem& item) {
    // A size of 0 means there is nothing to divide by, so the bar keeps its last value until the
    // size is known.
    if (&transfer != transfer_.get() || item.fileSize() == 0) return;
    // Both numbers are converted first, since whole-number division would give 0 until the very
    // end: 512 of 2048 bytes gives 0.25.
    progressView->setProgress(static_cast<double>(item.finishedSize()) /
                              static_cast<double>(item.fileSize()));
}

// ---------------------------------------------------------------- the finished row

void DownloadedCell::didCreate() {
    BaseTextBoardCell::didCreate();
    std::weak_ptr<DownloadedCell> weak = sharedAs<DownloadedCell>();
    accessoryImage = UIImageView::create(imageNamed("communication_member_right_arrow.png"));
    // The arrow is 19 high, so a top of 10.5 centres it at 20, the middle of the 40 point row that
    // the table gives this tab.
    accessoryImage->setFrame(Rect(bounds().size.width - 28, 10.5, 12, 19));
    titleLabel = initLabel(Rect(), UIColor::fromHex("#666666"), UIColor::clear());
    titleLabel->setFont(UIFont::systemFont(16));
    checkButton = makeCheckButton(
        [weak] {
            if (auto self = weak.lock()) self->checkButtonTapped();
        },
        weak);
    contentView()->addSubview(accessoryImage);
    contentView()->addSubview(titleLabel);
    contentView()->addSubview(checkButton);
    // The tap is taken on the whole content view and not through table selection; viewTapped then
    // decides by mode what it means.
    CommonMethod::viewAddGuestureRecognizer(contentView(), weak, [weak](UIGestureRecognizer&) {
        if (auto self = weak.lock()) self->viewTapped();
    });
}

void DownloadedCell::drawDownloadedCell(const std::shared_ptr<ChapterList>& chapter) {
    // The y of 0 is provisional: layoutSubviews centres the box once the row has its real height.
    checkButton->setFrame(Rect(16, 0, 19, 18));
    checkButton->setSelected(false);
    titleLabel->setText(chapter ? chapter->chapterTitle().value_or("") : "");
    const double height =
        TpvCommonUtils::sizeForText(titleLabel->text(), titleLabel->font()).height;
    // The 40 is the row height of the finished tab, so the two must change together. A title 20
    // high is placed at y 10.
    titleLabel->setFrame(Rect(16, (40 - height) / 2, 250, height));
    chapter_ = chapter;
}

void DownloadedCell::layoutSubviews() {
    BaseTextBoardCell::layoutSubviews();
    // A layout pass may come before didCreate has made the check box, and then there is nothing to
    // place.
    if (!checkButton) return;
    Rect frame = checkButton->frame();
    // Centres the box in the row's current height: a box 18 high in a row of 40 gets y 11.
    frame.origin = Point{16, (bounds().size.height - frame.size.height) / 2};
    checkButton->setFrame(frame);
}

void DownloadedCell::updateMode(int mode) {
    // The mode is kept because viewTapped needs it later. The test matches the one in applyMode,
    // so the stored mode and the row's look stay in step.
    if (mode == DownloadManageViewController::kNormal ||
        mode == DownloadManageViewController::kEditing)
        mode_ = mode;
    applyMode(mode, titleLabel, checkButton);
}

// While editing, a tap anywhere on the row counts as a tap on its check box; otherwise it opens
// the chapter.
void DownloadedCell::viewTapped() {
    if (mode_ == DownloadManageViewController::kEditing) {
        checkButtonTapped();
    } else if (auto delegate = delegate_.lock()) {
        delegate->studyCourse(*this, chapter_);
    }
}

void DownloadedCell::checkButtonTapped() {
    checkButton->setSelected(!checkButton->isSelected());
    if (auto delegate = delegate_.lock())
        delegate->downloadedCellCheckButtonTapped(*this, *checkButton, chapter_);
}

// ---------------------------------------------------------------- the screen

DownloadManageViewController::DownloadManageViewController(Context moc)
    : BaseListViewController(NoEmptyMessage{}, std::move(moc), false, false, 0) {}

DownloadManageViewController::DownloadManageViewController(
    Context moc, std::weak_ptr<tpvlib::TpvRootViewController> /*parent*/, double /*viewHeight*/)
    : DownloadManageViewController(std::move(moc)) {
    downloadingEditStauts = kNormal;
    downloadedEditStatus = kNormal;
}

unsigned DownloadManageViewController::supportedInterfaceOrientations() {
    return UIInterfaceOrientationMaskAll;
}

bool DownloadManageViewController::shouldAutorotateToInterfaceOrientation(
    UIInterfaceOrientation o) {
    return o == UIInterfaceOrientation::LandscapeLeft ||
           o == UIInterfaceOrientation::LandscapeRight;
}

// Takes both kinds of listener off the manager: the screen's forwarder and the rows that still
// exist. The rows are held weakly here, so those already gone are skipped.
DownloadManageViewController::~DownloadManageViewController() {
    if (listener_) FTPDownloaderManager::instance()->unRegisterListener(listener_.get());
    for (const auto& weak : rows_)
        if (auto row = weak.lock()) row->stopListening();
}

void DownloadManageViewController::viewDidLoad() {
    BaseListViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::fromRGB8(225, 229, 231));
    setTitle(kTitle);
    std::weak_ptr<DownloadManageViewController> weak = sharedAs<DownloadManageViewController>();

    auto edit = UIButton::buttonWithType(UIButtonType::Custom);
    edit->setFrame(Rect(0, 0, 25, 25));
    edit->setBackgroundImage(imageNamed("write.png"), UIControlStateNormal);
    edit->addTarget(
        weak,
        [weak](UIControl&) {
            if (auto self = weak.lock()) self->rightBarButtonClicked();
        },
        UIControlEventTouchUpInside);
    rightBarButton = UIBarButtonItem::withCustomView(edit);
    rightBarButton->setStyle(UIBarButtonItemStyle::Bordered);
    navigationItem()->setRightBarButtonItem(rightBarButton);

    const Rect bounds = view()->bounds();
    tabBar = application::SwitchTabBar::create(Rect(0, 0, bounds.size.width, 40),
                                               {"下载中", "已下载"}, true, weak);
    view()->addSubview(tabBar);

    tableView->setFrame(Rect(0, 40, bounds.size.width, bounds.size.height - 40));
    tableView->setOpaque(true);
    tableView->setAlpha(1);
    // Runs before the delete bar exists, which is why hideDeleteView accepts a missing bar. The
    // lists are still empty at this point; viewWillAppear fills them.
    tabBarSelectedAtIndex(0);

    // Waiting just below the screen's own visible area.
    deleteView = UIView::create(Rect(0, bounds.size.height, bounds.size.width, 50));
    deleteView->setBackgroundColor(UIColor::fromRGB8(211, 211, 211));
    auto cancel = UIButton::buttonWithType(UIButtonType::Custom);
    cancel->setFrame(Rect(60, 5, 80, 30));
    cancel->setTitle("取消", UIControlStateNormal);
    cancel->addTarget(
        weak,
        [weak](UIControl&) {
            if (auto self = weak.lock()) self->cancelButtonTapped();
        },
        UIControlEventTouchUpInside);
    auto remove = UIButton::buttonWithType(UIButtonType::Custom);
    remove->setFrame(Rect(180, 5, 80, 30));
    remove->setTitle("删除", UIControlStateNormal);
    remove->setTitleColor(UIColor::fromHex("#E83E0B"), UIControlStateNormal);
    remove->addTarget(
        weak,
        [weak](UIControl&) {
            if (auto self = weak.lock()) self->deleteButtonTapped();
        },
        UIControlEventTouchUpInside);
    deleteView->addSubview(cancel);
    deleteView->addSubview(remove);
    view()->addSubview(deleteView);
}

// Registers again and rebuilds the lists on each showing, so changes made while the screen was
// hidden appear. The forwarder is created once and reused, and viewWillDisappear removes the same
// object.
void DownloadManageViewController::viewWillAppear(bool animated) {
    BaseListViewController::viewWillAppear(animated);
    // Through a forwarder: the manager keeps its listeners, and must not keep the screen.
    if (!listener_)
        listener_ =
            std::make_shared<WeakTransferListener>(std::static_pointer_cast<TzFTPTransferDelegate>(
                sharedAs<DownloadManageViewController>()));
    FTPDownloaderManager::instance()->registerListener(listener_);
    loadData();
    tableView->reloadData();
}

void DownloadManageViewController::viewWillDisappear(bool animated) {
    BaseListViewController::viewWillDisappear(animated);
    if (listener_) FTPDownloaderManager::instance()->unRegisterListener(listener_.get());
}

void DownloadManageViewController::loadData() {
    // The old lists are emptied before their context is replaced, so the lists do not hold on to
    // objects of a context that is going away.
    downloadingInfos.clear();
    downloadedInfos.clear();
    // Each rebuild makes its objects anew: in a context of the lists' own, dropped with the
    // previous lists, never in the screen's.
    scratch_ = platform::ManagedObjectContext::create();
    auto& db = datastore::PelmarDBManager::instance();
    for (const auto& course : db.getAllDownloadingCourseDetail(scratch_)) {
        auto held = sortedById(course->chapterLists());
        if (held.empty()) continue;
        // Only the chapters the store still reports in progress; a course left with none is
        // not listed.
        auto detail = scratch_->insert<CourseDetailList>(CourseDetailList::kEntityName);
        detail->updateDataWithObject(*course);
        for (const auto& chapter : held)
            if (db.isDownloading(chapter->courseID(), chapter->chapterID()))
                detail->addChapterListsObject(chapter);
        if (!detail->chapterLists().empty()) downloadingInfos.push_back(detail);
    }
    // The finished courses are taken as the store returns them, with no filter here.
    downloadedInfos = db.getAllDownloadedCourseDetail(scratch_);
}

// Index 0 is the unfinished tab and any other index the finished one. shownEditState follows the
// same rule, so the list and the mode belong to the same tab.
const std::vector<std::shared_ptr<CourseDetailList>>& DownloadManageViewController::shownInfos()
    const {
    return currentIdex == 0 ? downloadingInfos : downloadedInfos;
}

// An index outside the list gives no chapters. Row counts and row contents both come from here, so
// they agree on the number and order of the chapters.
std::vector<std::shared_ptr<ChapterList>> DownloadManageViewController::chaptersOf(
    int section) const {
    const auto& infos = shownInfos();
    if (section < 0 || static_cast<std::size_t>(section) >= infos.size()) return {};
    return sortedById(infos[static_cast<std::size_t>(section)]->chapterLists());
}

int& DownloadManageViewController::shownEditState() {
    return currentIdex == 0 ? downloadingEditStauts : downloadedEditStatus;
}

void DownloadManageViewController::tabBarSelectedAtIndex(int index) {
    // Set first, because shownEditState and the table callbacks choose by it; the reset below
    // therefore applies to the tab now opened.
    currentIdex = index;
    hideDeleteView();
    shownEditState() = kNormal;
    tableView->reloadData();
}

void DownloadManageViewController::rightBarButtonClicked() {
    if (currentIdex == 0 || currentIdex == 1) {
        // A reference, so the assignment below changes the mode field of the shown tab itself.
        int& state = shownEditState();
        state = state == kEditing ? kNormal : kEditing;
    }
    if (downloadingEditStauts == kEditing || downloadedEditStatus == kEditing) {
        showDeleteView();
    } else {
        hideDeleteView();
    }
    tableView->reloadData();
}

// The bar rises into the bottom of the screen's visible area (the view's own height, which
// already lies below the navigation bar) and sinks below it again.
double DownloadManageViewController::deleteBarHiddenY() { return view()->bounds().size.height; }

// Leaves a gap of 10 below the bar. In a view 504 high, the 50 high bar stands at 444 when shown
// and waits at 504 when hidden.
double DownloadManageViewController::deleteBarShownY() {
    return deleteBarHiddenY() - deleteView->frame().size.height - 10;
}

void DownloadManageViewController::showDeleteView() {
    if (!deleteView) return;
    if (deleteView->frame().origin.y < deleteBarHiddenY()) return;  // up already
    auto bar = deleteView;
    const double shown = deleteBarShownY();
    // The table is a sibling that reaches the bottom of the view, so the bar has to be in front of
    // it to be seen and touched.
    view()->bringSubviewToFront(bar);
    UIView::animateWithDuration(0.3, 0, UIViewAnimationOptionBeginFromCurrentState, [bar, shown] {
        Rect frame = bar->frame();
        frame.origin.y = shown;
        bar->setFrame(frame);
    });
}

void DownloadManageViewController::hideDeleteView() {
    if (!deleteView) return;
    // Acts only on a bar that stands at its shown position; a hidden one is left alone. The exact
    // comparison relies on showDeleteView having placed the bar by the same formula at the same
    // view height.
    if (deleteView->frame().origin.y != deleteBarShownY()) return;
    const double screenHeight = deleteBarHiddenY();
    auto bar = deleteView;
    UIView::animateWithDuration(0.3, 0, UIViewAnimationOptionBeginFromCurrentState,
                                [bar, screenHeight] {
                                    Rect moved = bar->frame();
                                    moved.origin.y = screenHeight;
                                    bar->setFrame(moved);
                                });
}

// Leaves edit mode on the shown tab without deleting. The reload redraws the rows, which hides
// their check boxes and clears their ticks.
void DownloadManageViewController::cancelButtonTapped() {
    hideDeleteView();
    shownEditState() = kNormal;
    chapters.clear();
    tableView->reloadData();
}

void DownloadManageViewController::deleteButtonTapped() {
    // Deletion comes first because it reads the selection that is emptied below, and the rebuild
    // comes after it so that the lists reflect the store's new state.
    deleteChapter(chapters);
    shownEditState() = kNormal;
    chapters.clear();
    loadData();
    tableView->reloadData();
    hideDeleteView();
}

void DownloadManageViewController::deleteChapter(
    const std::vector<std::shared_ptr<ChapterList>>& selection) {
    auto& db = datastore::PelmarDBManager::instance();
    // A copy of the manager's table, taken once. The loop removes entries from the manager, and
    // the lookups here are not disturbed by that.
    const auto transfers = FTPDownloaderManager::instance()->transferListDict();
    for (const auto& chapter : selection) {
        if (!chapter) continue;
        // The same file every screen derives (a plain name inside the training folder).
        const std::string path = ChapterCell::localFilePathForChapter(*chapter);
        if (path.empty()) continue;
        // A transfer still writing the file is stopped first (it removes what it wrote), so it
        // leaves nothing behind and records nothing after the deletion.
        bool stopped = false;
        if (auto it = transfers.find(path); it != transfers.end() && it->second->transferItem()) {
            const std::int32_t state = it->second->transferItem()->transferState();
            // The states are bit flags, so one mask tests for the three that count as unfinished.
            // A finished or already stopped transfer is not stopped again.
            if (isStateIn(state, TzFTPTransferStatePending | TzFTPTransferStateDownloading |
                                     TzFTPTransferStatePaused)) {
                it->second->stop();
                stopped = true;
            }
        }
        std::error_code ec;
        // Examined after the stop, which may have removed the file. The link itself is looked at
        // and not its target, so a symbolic link does not count as a regular file; a missing file
        // gives false instead of an exception.
        const bool present = fs::is_regular_file(fs::symlink_status(path, ec));
        // With no file and no stopped transfer there is nothing to undo, and the stored record
        // stays as it is. A pending download that has written nothing still passes, because
        // stopped is true, and has its record reset.
        if (!present && !stopped) continue;
        if (present) fs::remove(path, ec);
        db.deleteChapterWithChapterId(chapter->chapterID(), chapter->courseID());
        // The chapter is not downloaded any more: its next start, from any row, is a new
        // transfer from the first byte, not the stopped or finished one of this run.
        FTPDownloaderManager::instance()->removeTransferByUniqueKey(path);
    }
}

// Keeps a chapter in the selection at most once and ignores the removal of one that is not there.
// Chapters are matched by pointer, not by id.
void DownloadManageViewController::select(bool selected,
                                          const std::shared_ptr<ChapterList>& chapter) {
    auto it = std::find(chapters.begin(), chapters.end(), chapter);
    if (selected && it == chapters.end()) chapters.push_back(chapter);
    if (!selected && it != chapters.end()) chapters.erase(it);
}

void DownloadManageViewController::downloadingCellCheckButtonTapped(
    DownloadingCell&, UIButton& button, const std::shared_ptr<ChapterList>& chapter) {
    select(button.isSelected(), chapter);
}

void DownloadManageViewController::downloadedCellCheckButtonTapped(
    DownloadedCell&, UIButton& button, const std::shared_ptr<ChapterList>& chapter) {
    select(button.isSelected(), chapter);
}

// Called by a row when its own transfer finishes. The store is asked again, so its answer decides
// in which tab the chapter is listed.
void DownloadManageViewController::downloaded() {
    loadData();
    tableView->reloadData();
}

void DownloadManageViewController::studyCourse(DownloadedCell&,
                                               const std::shared_ptr<ChapterList>& chapter) {
    if (!chapter) return;
    const std::string path = ChapterCell::localFilePathForChapter(*chapter);
    // The kind of chapter is read from the remote address, while the local path is what gets
    // opened.
    std::string last =
        FTPDownloaderManager::normalizeChapterAddress(chapter->chapterFileURL().value_or(""));
    // Cuts the address to its last part, so a dot in a folder name is not taken for the extension:
    // "v1.zip/intro" becomes "intro", which has none.
    if (auto slash = last.rfind('/'); slash != std::string::npos) last = last.substr(slash + 1);
    const auto dot = last.rfind('.');
    // The check for a missing dot matters: npos + 1 wraps to 0, so a file named just "zip" would
    // otherwise pass as a package. The comparison is case sensitive, so "a.zip" opens the study
    // page and "a.ZIP" goes to the player.
    if (dot != std::string::npos && last.substr(dot + 1) == "zip") {
        CommonMethod::pushViewController(
            std::make_shared<ChapterDetailViewController>(MOC, chapter, path), true);
    } else {
        playMovieAtURL(TzFTPTransferItem::fileURLWithPath(path));
    }
}

void DownloadManageViewController::playMovieAtURL(const std::string& fileURL) {
    auto player = std::make_shared<tpvlib::DirectionMPMoviePlayerViewController>(fileURL);
    player->view()->setFrame(view()->frame());
    // Fills the player's area and keeps the picture's proportions, so the edges may be cropped.
    player->moviePlayer()->setScalingMode(platform::ui::MPMovieScalingMode::AspectFill);
    player->moviePlayer()->play();
    tpvlib::presentMoviePlayerViewControllerAnimated(*this, player);
    setWantsFullScreenLayout(true);
}

void DownloadManageViewController::tzFTPTransfer(TzFTPTransfer&, TzFTPTransferItem& item,
                                                 const std::optional<TzFTPError>&) {
    // Pausing, stopping or starting does not rebuild the lists here; the rows show those changes
    // themselves.
    if (item.transferState() != TzFTPTransferStateFinished) return;
    loadData();
    tableView->reloadData();
}

void DownloadManageViewController::tzFTPTransfer(TzFTPTransfer&, TzFTPTransferItem&) {
    // The old value is tested, so the first report rebuilds the lists at once and then the sixth
    // and the eleventh do (counts 0, 5 and 10). The reports in between redraw the rows from the
    // lists already held, which spares the store a query each time.
    const int count = progressCounter++;
    if (count % 5 == 0) loadData();
    tableView->reloadData();
}

int DownloadManageViewController::numberOfSectionsInTableView(UITableView&) {
    return static_cast<int>(shownInfos().size());
}

int DownloadManageViewController::tableViewNumberOfRowsInSection(UITableView&, int section) {
    return static_cast<int>(chaptersOf(section).size());
}

std::optional<double> DownloadManageViewController::tableViewHeightForRowAtIndexPath(
    UITableView&, const NSIndexPath&) {
    // An unfinished row needs the extra height for a wrapped title and for the bar, which ends at
    // y 53. The 40 of a finished row is the value its drawing code centres on.
    return currentIdex == 0 ? 90.0 : 40.0;
}

std::shared_ptr<UIView> DownloadManageViewController::tableViewViewForHeaderInSection(
    UITableView& table, int section) {
    const auto& infos = shownInfos();
    // The table may ask with an index that the current list no longer has; such a section gets no
    // header view.
    if (section < 0 || static_cast<std::size_t>(section) >= infos.size()) return nullptr;
    const double width = table.bounds().size.width;
    auto header = UIView::create(Rect(0, 0, width, 35));
    header->setBackgroundColor(UIColor::fromHex("#E5E5E5"));
    auto label = UILabel::create(Rect(16, 7, width - 20, 25));
    label->setFont(UIFont::systemFont(19));
    label->setBackgroundColor(UIColor::clear());
    label->setText(infos[static_cast<std::size_t>(section)]->trainingCourseTitle().value_or(""));
    header->addSubview(label);
    return header;
}

std::shared_ptr<UITableViewCell> DownloadManageViewController::tableViewCellForRowAtIndexPath(
    UITableView& table, const NSIndexPath& indexPath) {
    const auto list = chaptersOf(indexPath.section);
    // An index outside the list gets a blank cell, since the table must be given one in any case.
    if (indexPath.row < 0 || static_cast<std::size_t>(indexPath.row) >= list.size())
        return std::make_shared<UITableViewCell>();
    const auto& chapter = list[static_cast<std::size_t>(indexPath.row)];
    // No range check is needed here: chaptersOf returned at least one chapter, so the section is
    // valid for the same list.
    const auto& course = shownInfos()[static_cast<std::size_t>(indexPath.section)];
    if (currentIdex == 0) {
        auto cell = std::dynamic_pointer_cast<DownloadingCell>(
            table.dequeueReusableCellWithIdentifier("download_cell_id"));
        if (!cell) {
            cell = application::BaseTextBoardCell::make<DownloadingCell>(
                UITableViewCellStyle::Default, "download_cell_id");
            cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
            cell->setDelegate(sharedAs<DownloadManageViewController>());
            // Recorded once, when the row is made; a reused row is already in the list. The
            // destructor needs these entries to end each row's registration with the manager.
            rows_.push_back(cell);
        }
        cell->drawDownloadingCell(chapter, course);
        // Follows the drawing, which has just put the title at x 16; in edit mode this moves it to
        // 35 and shows the check box.
        cell->updateMode(downloadingEditStauts);
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<DownloadedCell>(
        table.dequeueReusableCellWithIdentifier("downloaded_cell_id"));
    if (!cell) {
        cell = application::BaseTextBoardCell::make<DownloadedCell>(UITableViewCellStyle::Default,
                                                                    "downloaded_cell_id");
        cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
    }
    // Set on each use of the row, new or reused, whereas an unfinished row gets its delegate once,
    // when it is made.
    cell->setDelegate(sharedAs<DownloadManageViewController>());
    cell->drawDownloadedCell(chapter);
    cell->updateMode(downloadedEditStatus);
    return cell;
}

}  // namespace training
