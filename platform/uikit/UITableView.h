#pragma once
// UITableView: a scroll view of rows in sections, fed by a data source and steered by a
// delegate (both not owned). Row, header and footer heights are asked for every row when the
// table (re)loads, as the platform does; cells are asked for only for rows that are visible
// in the bounds (content offset plus height), when they come into view. Cells that leave the
// view go to a reuse pool by identifier; dequeueReusableCellWithIdentifier hands them out
// again after prepareForReuse. The pool is small: it keeps at most as many cells as the table
// has ever shown at once plus kSpareReusableCells, and lets the ones that waited longest go
// first. A table whose rows each have an identifier of their own (never reused) thus holds
// the cells of the rows on screen and a few more, however many rows it has shown. The first
// load happens at the first layout (or visibleCells, cellForRowAtIndexPath and the like), or
// at reloadData.
//
// A tap on a row: shouldHighlight, willSelect (may redirect or refuse), deselect of the old
// row (willDeselect, didDeselect) in single selection, didSelect. Selecting from code calls
// no delegate.
//
// Section headers and footers: the delegate's height when it gives one; otherwise, in plain
// style, sectionHeaderHeight (22) where a title exists and 0 elsewhere, and in grouped style
// always sectionHeaderHeight (10). The same for footers.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITableViewCell.h"

namespace platform::ui {

class UITableView;

enum class UITableViewStyle { Plain = 0, Grouped = 1 };
enum class UITableViewRowAnimation {
    Fade = 0,
    Right,
    Left,
    Top,
    Bottom,
    None,
    Middle,
    Automatic = 100
};
enum class UITableViewScrollPosition { None = 0, Top, Middle, Bottom };
enum class UITableViewCellSeparatorStyle { None = 0, SingleLine, SingleLineEtched };

class UITableViewDataSource {
  public:
    virtual ~UITableViewDataSource() = default;
    virtual int numberOfSectionsInTableView(UITableView&) { return 1; }
    virtual int tableViewNumberOfRowsInSection(UITableView&, int section) = 0;
    virtual std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(
        UITableView&, const NSIndexPath& indexPath) = 0;
    virtual std::optional<std::string> tableViewTitleForHeaderInSection(UITableView&,
                                                                        int /*section*/) {
        return std::nullopt;
    }
    virtual std::optional<std::string> tableViewTitleForFooterInSection(UITableView&,
                                                                        int /*section*/) {
        return std::nullopt;
    }
    virtual bool tableViewCanEditRowAtIndexPath(UITableView&, const NSIndexPath&) { return true; }
    virtual bool tableViewCanMoveRowAtIndexPath(UITableView&, const NSIndexPath&) { return false; }
    virtual void tableViewCommitEditingStyle(UITableView&, UITableViewCellEditingStyle,
                                             const NSIndexPath&) {}
    virtual void tableViewMoveRowAtIndexPath(UITableView&, const NSIndexPath& /*from*/,
                                             const NSIndexPath& /*to*/) {}
    virtual std::vector<std::string> sectionIndexTitlesForTableView(UITableView&) { return {}; }
    virtual int tableViewSectionForSectionIndexTitle(UITableView&, const std::string&, int index) {
        return index;
    }
};

class UITableViewDelegate : public UIScrollViewDelegate {
  public:
    // Heights: nullopt means "not answered" (the table's own default applies).
    virtual std::optional<double> tableViewHeightForRowAtIndexPath(UITableView&,
                                                                   const NSIndexPath&) {
        return std::nullopt;
    }
    virtual std::optional<double> tableViewHeightForHeaderInSection(UITableView&, int) {
        return std::nullopt;
    }
    virtual std::optional<double> tableViewHeightForFooterInSection(UITableView&, int) {
        return std::nullopt;
    }
    virtual std::shared_ptr<UIView> tableViewViewForHeaderInSection(UITableView&, int) {
        return nullptr;
    }
    virtual std::shared_ptr<UIView> tableViewViewForFooterInSection(UITableView&, int) {
        return nullptr;
    }
    virtual void tableViewWillDisplayCell(UITableView&, UITableViewCell&, const NSIndexPath&) {}
    virtual void tableViewDidEndDisplayingCell(UITableView&, UITableViewCell&, const NSIndexPath&) {
    }
    virtual bool tableViewShouldHighlightRowAtIndexPath(UITableView&, const NSIndexPath&) {
        return true;
    }
    // nullopt refuses the selection; another path selects that row instead.
    virtual std::optional<NSIndexPath> tableViewWillSelectRowAtIndexPath(
        UITableView&, const NSIndexPath& indexPath) {
        return indexPath;
    }
    virtual void tableViewDidSelectRowAtIndexPath(UITableView&, const NSIndexPath&) {}
    virtual std::optional<NSIndexPath> tableViewWillDeselectRowAtIndexPath(
        UITableView&, const NSIndexPath& indexPath) {
        return indexPath;
    }
    virtual void tableViewDidDeselectRowAtIndexPath(UITableView&, const NSIndexPath&) {}
    virtual void tableViewAccessoryButtonTappedForRowWithIndexPath(UITableView&,
                                                                   const NSIndexPath&) {}
    virtual UITableViewCellEditingStyle tableViewEditingStyleForRowAtIndexPath(UITableView&,
                                                                               const NSIndexPath&) {
        return UITableViewCellEditingStyle::Delete;
    }
    virtual std::optional<std::string> tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(
        UITableView&, const NSIndexPath&) {
        return std::nullopt;
    }
};

class UITableView : public UIScrollView {
  public:
    UITableView(const Rect& frame = {}, UITableViewStyle style = UITableViewStyle::Plain);
    ~UITableView() override;
    static std::shared_ptr<UITableView> create(const Rect& frame,
                                               UITableViewStyle style = UITableViewStyle::Plain);

    UITableViewStyle style() const { return style_; }
    std::shared_ptr<UITableViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(std::weak_ptr<UITableViewDataSource> d);
    // The table's delegate is also its scroll view delegate.
    std::shared_ptr<UITableViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<UITableViewDelegate> d);

    double rowHeight() const { return rowHeight_; }
    void setRowHeight(double h) { rowHeight_ = h; }
    // Above 0: a row's height is asked of the delegate only when the row comes into view (or
    // is scrolled to); until then it counts this high. A long list of rows whose heights are
    // costly to find is then laid out at the cost of the rows shown. A row measured above the
    // visible top moves the offset with it, so what is shown stays in place. A reload keeps
    // the heights found for the rows at the same index paths until they are asked again (the
    // rows shown are asked at once), so the rows shown stay where they were on screen unless
    // a height changed, which moves only what lies below that row (a row cut by the top edge
    // grows or shrinks upwards, keeping what lies below it in place). Inserting or deleting rows
    // or sections, or a new data source or delegate, starts from the estimate again. 0 (the
    // default): every row's height is asked at each reload.
    double estimatedRowHeight() const { return estimatedRowHeight_; }
    void setEstimatedRowHeight(double h) { estimatedRowHeight_ = h; }
    double sectionHeaderHeight() const { return headerHeight_; }
    void setSectionHeaderHeight(double h) { headerHeight_ = h; }
    double sectionFooterHeight() const { return footerHeight_; }
    void setSectionFooterHeight(double h) { footerHeight_ = h; }
    UITableViewCellSeparatorStyle separatorStyle() const { return separatorStyle_; }
    void setSeparatorStyle(UITableViewCellSeparatorStyle s) { separatorStyle_ = s; }
    const std::optional<UIColor>& separatorColor() const { return separatorColor_; }
    void setSeparatorColor(std::optional<UIColor> c) { separatorColor_ = std::move(c); }
    EdgeInsets separatorInset() const { return separatorInset_; }
    void setSeparatorInset(EdgeInsets i) { separatorInset_ = i; }
    const std::shared_ptr<UIView>& backgroundView() const { return backgroundView_; }
    void setBackgroundView(std::shared_ptr<UIView> v);
    const std::shared_ptr<UIView>& tableHeaderView() const { return tableHeader_; }
    void setTableHeaderView(std::shared_ptr<UIView> v);
    const std::shared_ptr<UIView>& tableFooterView() const { return tableFooter_; }
    void setTableFooterView(std::shared_ptr<UIView> v);
    bool allowsSelection() const { return allowsSelection_; }
    void setAllowsSelection(bool a) { allowsSelection_ = a; }
    bool allowsMultipleSelection() const { return allowsMultiple_; }
    void setAllowsMultipleSelection(bool a) { allowsMultiple_ = a; }
    bool allowsSelectionDuringEditing() const { return allowsSelectionEditing_; }
    void setAllowsSelectionDuringEditing(bool a) { allowsSelectionEditing_ = a; }
    bool isEditing() const { return editing_; }
    void setEditing(bool editing, bool animated = false);

    void reloadData();
    // The data changed, the rows are read again later: at the next layout pass, or at once when
    // the table is asked about its rows before. Several changes in a row cost one reload.
    void setNeedsReload();
    // The reload asked for by setNeedsReload(), now, when it has not happened yet.
    void reloadDataIfNeeded();
    void reloadSections(const std::vector<int>& sections, UITableViewRowAnimation animation);
    void reloadRowsAtIndexPaths(const std::vector<NSIndexPath>& paths,
                                UITableViewRowAnimation animation);
    void insertRowsAtIndexPaths(const std::vector<NSIndexPath>& paths,
                                UITableViewRowAnimation animation);
    void deleteRowsAtIndexPaths(const std::vector<NSIndexPath>& paths,
                                UITableViewRowAnimation animation);
    void insertSections(const std::vector<int>& sections, UITableViewRowAnimation animation);
    void deleteSections(const std::vector<int>& sections, UITableViewRowAnimation animation);
    void beginUpdates();
    void endUpdates();

    int numberOfSections();
    int numberOfRowsInSection(int section);
    Rect rectForSection(int section);
    Rect rectForRowAtIndexPath(const NSIndexPath& indexPath);
    Rect rectForHeaderInSection(int section);
    Rect rectForFooterInSection(int section);
    std::optional<NSIndexPath> indexPathForRowAtPoint(Point point);
    std::optional<NSIndexPath> indexPathForCell(const UITableViewCell* cell);
    std::vector<NSIndexPath> indexPathsForRowsInRect(const Rect& rect);

    // The cell of a visible row, or null.
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(const NSIndexPath& indexPath);
    std::vector<std::shared_ptr<UITableViewCell>> visibleCells();
    std::vector<NSIndexPath> indexPathsForVisibleRows();
    std::shared_ptr<UIView> headerViewForSection(int section);
    std::shared_ptr<UIView> footerViewForSection(int section);
    std::shared_ptr<UITableViewCell> dequeueReusableCellWithIdentifier(const std::string& id);
    // Cells waiting in the reuse pool, and the most it keeps now.
    std::size_t reusableCellCount() const { return pooled_; }
    std::size_t reusableCellLimit() const { return mostVisible_ + kSpareReusableCells; }
    // Cells the pool keeps beyond the most the table has shown at once.
    static constexpr std::size_t kSpareReusableCells = 4;

    void scrollToRowAtIndexPath(const NSIndexPath& indexPath, UITableViewScrollPosition position,
                                bool animated);
    std::optional<NSIndexPath> indexPathForSelectedRow() const;
    std::vector<NSIndexPath> indexPathsForSelectedRows() const;
    void selectRowAtIndexPath(const std::optional<NSIndexPath>& indexPath, bool animated,
                              UITableViewScrollPosition position);
    void deselectRowAtIndexPath(const NSIndexPath& indexPath, bool animated);

    // A finger tapping the row (see the class comment).
    void tapRowAtIndexPath(const NSIndexPath& indexPath);
    // The row's delete button in editing mode.
    void commitDeleteForRowAtIndexPath(const NSIndexPath& indexPath);

    void layoutSubviews() override;
    // The platform's look of this view (see UIStandardDrawing.cpp).
    void drawRect(const Rect& rect) override;
    void touchesBegan(const UITouchList& touches, const UIEvent& event) override;
    void touchesMoved(const UITouchList& touches, const UIEvent& event) override;
    void touchesEnded(const UITouchList& touches, const UIEvent& event) override;
    // A drag scrolls the rows even when it starts on a button in a cell.
    bool touchesShouldCancelInContentView(UIView&) override { return true; }

  protected:
    void contentOffsetDidChange() override;
    void boundsSizeDidChange(const Size& oldSize) override;

  private:
    struct Section {
        double top = 0;
        double header = 0;
        std::vector<double> rowTops;
        std::vector<double> rowHeights;
        // Whether each row's height was asked since the rows were last read (always, without
        // an estimated height).
        std::vector<bool> measured;
        // Whether each row's height came from the delegate, now or before the last reload.
        std::vector<bool> known;
        double footer = 0;
        double bottom = 0;
    };
    void ensureLoaded();
    // Reads the sections and rows again. keepHeights: rows keep the heights found for their
    // index paths before, in place of the estimate.
    void computeGeometry(bool keepHeights = true);
    // Tops and bottoms again from the heights, and the content size.
    void restack();
    // Asks the heights of the rows [from, to) of a section not asked yet; true when one
    // differed from its estimate (the rows are restacked then). Rows that start above `above`
    // add their change to *shiftAbove.
    bool measureRows(int section, std::size_t from, std::size_t to, double above = 0,
                     double* shiftAbove = nullptr);
    // Measures the rows shown in the bounds until none is left unmeasured there, keeping the
    // shown content in place.
    void measureVisibleRows();
    // Measures the rows a scroll to ip at that position would show.
    void measureRowsAround(const NSIndexPath& ip, UITableViewScrollPosition position);
    void layoutVisible();
    void enqueue(const NSIndexPath& ip, const std::shared_ptr<UITableViewCell>& cell);
    // Lets the pool's oldest cells go while it holds more than reusableCellLimit().
    void trimPool();
    void dropVisibleCells(const std::function<bool(const NSIndexPath&)>& which);
    void dropSectionViews();
    bool valid(const NSIndexPath& ip) const;
    void setCellSelected(const NSIndexPath& ip, bool selected);
    std::shared_ptr<UIView> makeSectionView(int section, bool header);

    UITableViewStyle style_;
    std::weak_ptr<UITableViewDataSource> dataSource_;
    std::weak_ptr<UITableViewDelegate> delegate_;
    double rowHeight_ = 44;
    double estimatedRowHeight_ = 0;
    double headerHeight_;
    double footerHeight_;
    UITableViewCellSeparatorStyle separatorStyle_ = UITableViewCellSeparatorStyle::SingleLine;
    std::optional<UIColor> separatorColor_;
    EdgeInsets separatorInset_;
    std::shared_ptr<UIView> backgroundView_;
    std::shared_ptr<UIView> tableHeader_;
    std::shared_ptr<UIView> tableFooter_;
    bool allowsSelection_ = true;
    bool allowsMultiple_ = false;
    bool allowsSelectionEditing_ = false;
    bool editing_ = false;

    bool loaded_ = false;
    // The heights found so far belong to another data source or delegate.
    bool forgetHeights_ = false;
    bool inLayout_ = false;
    int updates_ = 0;
    std::vector<Section> sections_;
    std::map<NSIndexPath, std::shared_ptr<UITableViewCell>> visible_;
    std::map<int, std::shared_ptr<UIView>> headers_;
    std::map<int, std::shared_ptr<UIView>> footers_;
    // The reuse pool: by identifier, each list in the order the cells came (oldest first).
    struct Pooled {
        std::shared_ptr<UITableViewCell> cell;
        std::uint64_t order = 0;
    };
    std::map<std::string, std::vector<Pooled>> pool_;
    std::size_t pooled_ = 0;
    std::uint64_t poolOrder_ = 0;
    // The most cells the table has shown at once.
    std::size_t mostVisible_ = 0;
    std::set<NSIndexPath> selected_;
    Point touchStart_;
    bool touchMoved_ = false;
};

}  // namespace platform::ui
