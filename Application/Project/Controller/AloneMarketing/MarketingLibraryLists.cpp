/*
 * Shows the nodes of a category tree as tables and opens the next screen when a row is selected.
 * On loading, each list copies the texts it needs from its node into its own lists, then adds the
 * table, which reads them by row or section number. A null child keeps its place with an empty
 * text, so these numbers also fit the node's own child list. Selection looks at the chosen node:
 * in the case and section lists, one with children opens a further list and one without opens a
 * content page.
 */
#include "Application/Project/Controller/AloneMarketing/MarketingLibraryLists.h"

#include "Application/Project/Controller/AloneMarketing/MarketingLibraryCells.h"
#include "Application/Project/Controller/AloneMarketing/MarketingLibraryPages.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "Application/Project/Utils/NSDateUtils.h"
#include "DataStore/Model/ChildSubCategory.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UILabel.h"

namespace application {

using namespace platform::ui;
using datastore::ChildSubCategory;

// Turns a parameter that is missing its text, or holds another kind of value, into an empty
// string, so callers can show the result without a check. Use addressOf() where the difference
// between no text and empty text matters.
std::string libraryText(const ChildSubCategory& node, int param) {
    const platform::Value& v = node.param(param);
    return v.isString() ? v.stringValue() : std::string();
}

namespace {

// Parameter positions within a node. The tab screen reads the same title with a literal 3, so a
// change here has to be made there too.
constexpr int kTitle = 3;
constexpr int kDate = 7;
constexpr int kAddress = 8;

// Gives 0 when is7System() says no, so that the table heights computed from it lose nothing for
// the status bar there.
double statusBarHeight() {
    if (!CommonMethod::is7System()) return 0;
    return UIApplication::sharedApplication().statusBarFrame().size.height;
}

// The table's own separators are off because the cells draw their rules themselves.
std::shared_ptr<UITableView> plainTable(const Rect& frame) {
    auto table = UITableView::create(frame, UITableViewStyle::Plain);
    table->setShowsVerticalScrollIndicator(false);
    table->setBackgroundColor(UIColor::clear());
    table->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    return table;
}

// The section header of the sectioned lists: the title in white on the given background.
std::shared_ptr<UIView> sectionHeader(const UITableView& table, const std::string& title,
                                      const UIColor& background) {
    // The label is as wide as the table but starts 12 points in; its clear background lets the
    // header's colour or pattern show.
    const double W = table.frame().size.width;
    auto header = std::make_shared<UIView>(Rect(0, 0, W, 35));
    header->setBackgroundColor(background);
    auto label = UILabel::create(Rect(12, 0, W, 35));
    label->setBackgroundColor(UIColor::clear());
    label->setFont(UIFont::systemFont(19));
    label->setTextColor(UIColor::whiteColor());
    label->setText(title);
    header->addSubview(label);
    return header;
}

// Returns null for a null node, an index out of range or a null child, so callers need a single
// test. The result points into the node's own child list and is valid only while that list is
// unchanged.
const LibraryNode* childAt(const ChildSubCategory* node, int index) {
    if (!node || index < 0 || index >= static_cast<int>(node->list1.size())) return nullptr;
    const LibraryNode& child = node->list1[static_cast<std::size_t>(index)];
    return child ? &child : nullptr;
}

// An index out of range gives an empty string, so a cell can be filled without a check of its own.
std::string entry(const std::vector<std::string>& list, int index) {
    return index >= 0 && index < static_cast<int>(list.size())
               ? list[static_cast<std::size_t>(index)]
               : std::string();
}

// Keeps "no address text" apart from an empty address, which libraryText() would merge into one.
std::optional<std::string> addressOf(const ChildSubCategory& node) {
    const platform::Value& v = node.param(kAddress);
    if (!v.isString()) return std::nullopt;
    return v.stringValue();
}

// The date text written as month and day ("MM月dd日"), empty when it does not read as a date.
std::string monthAndDay(const std::string& text) {
    // The parsed date is optional; text that cannot be read leaves the date label blank instead of
    // showing the raw text.
    const auto date = NSDateUtils::dateTimeFromString(text);
    return date ? NSDateUtils::defaultDateWipeYearWithType(*date, 1) : std::string();
}

}  // namespace

// ---- Case list ----

CaseViewController::CaseViewController(LibraryNode node, std::int32_t type)
    : TpvRootViewController(nullptr), rootCate(std::move(node)), cellType(type) {}

void CaseViewController::viewDidLoad() {
    TpvRootViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::fromHex("0xeaedee"));
    if (rootCate) setTitle(libraryText(*rootCate, kTitle));
    // The lists are filled before the table is added, because the row count comes from titles.
    initData();
    addMainTable();
}

// Adds one entry per child to each list, null children included, so one row number fits titles,
// urls, dates and the node's children alike. It appends without clearing, so a second call would
// double the rows.
void CaseViewController::initData() {
    if (!rootCate) return;
    for (const auto& child : rootCate->list1) {
        titles.push_back(child ? libraryText(*child, kTitle) : std::string());
        urls.push_back(child ? libraryText(*child, kAddress) : std::string());
        dates.push_back(child ? libraryText(*child, kDate) : std::string());
    }
}

// Leaves 92 points plus the status bar free: a view 568 high with a 20-point status bar gives a
// table 456 high.
void CaseViewController::addMainTable() {
    const Size v = view()->frame().size;
    mainTable = plainTable(Rect(0, 0, v.width, v.height - 44 - 48 - statusBarHeight()));
    mainTable->setDataSource(sharedAs<CaseViewController>());
    mainTable->setDelegate(sharedAs<CaseViewController>());
    view()->addSubview(mainTable);
}

int CaseViewController::tableViewNumberOfRowsInSection(UITableView&, int) {
    return static_cast<int>(titles.size());
}

// The detail card is 90 high, so a 100-point row leaves a gap of 10 between cards. The plain case
// cell fills its 50 points.
std::optional<double> CaseViewController::tableViewHeightForRowAtIndexPath(UITableView&,
                                                                           const NSIndexPath&) {
    return cellType == kCaseDetailCell ? 100.0 : 50.0;
}

// The cell type given at construction picks the layout and the date format for the whole list. A
// reused cell still carries the texts of its earlier row, so both labels are set each time, while
// the selection style is set once when the cell is made.
std::shared_ptr<UITableViewCell> CaseViewController::tableViewCellForRowAtIndexPath(
    UITableView& table, const NSIndexPath& path) {
    const std::string title = entry(titles, path.row);
    const std::string date = entry(dates, path.row);
    if (cellType == kCaseDetailCell) {
        auto cell = std::dynamic_pointer_cast<CaseDetailCell>(
            table.dequeueReusableCellWithIdentifier("case_detail_cell"));
        if (!cell) {
            cell = CaseDetailCell::create("case_detail_cell");
            cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
        }
        cell->titleLabel->setText(title);
        cell->dateLabel->setText(monthAndDay(date));
        return cell;
    }
    auto cell =
        std::dynamic_pointer_cast<CaseCell>(table.dequeueReusableCellWithIdentifier("case_cell"));
    if (!cell) {
        cell = CaseCell::create("case_cell");
        cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
    }
    cell->titleLabel->setText(title);
    // Keeps the part before the first space: "2014-05-06 10:20:00" becomes "2014-05-06". Without a
    // space, find() returns npos and the whole text stays.
    cell->dateLabel->setText(date.substr(0, date.find(' ')));
    return cell;
}

// Goes down the tree one level per selection: a child with children opens this same kind of list
// for them, however deep the tree is, and a childless one opens its summary. A null child only has
// its row deselected.
void CaseViewController::tableViewDidSelectRowAtIndexPath(UITableView& table,
                                                          const NSIndexPath& path) {
    table.deselectRowAtIndexPath(path, true);
    const LibraryNode* child = childAt(rootCate.get(), path.row);
    if (!child) return;
    if (!(*child)->list1.empty())
        CommonMethod::pushViewController(std::make_shared<CaseViewController>(*child, kCaseCell),
                                         true);
    else
        CommonMethod::pushViewController(std::make_shared<SummaryViewController>(**child, false),
                                         true);
}

// ---- Section list ----

SectionViewController::SectionViewController(LibraryNode node)
    : TpvRootViewController(nullptr), rootCate(std::move(node)) {}

void SectionViewController::viewDidLoad() {
    TpvRootViewController::viewDidLoad();
    initData();
    addMainTable();
}

// One title per child, null ones included, keeps the section number valid as an index into both
// titles and the node's children.
void SectionViewController::initData() {
    if (!rootCate) return;
    for (const auto& child : rootCate->list1) {
        titles.push_back(child ? libraryText(*child, kTitle) : std::string());
        urls.push_back(child ? libraryText(*child, kAddress) : std::string());
    }
}

void SectionViewController::addMainTable() {
    const Size v = view()->frame().size;
    mainTable = plainTable(Rect(0, 0, v.width, v.height - 44 - 48 - statusBarHeight()));
    mainTable->setDataSource(sharedAs<SectionViewController>());
    mainTable->setDelegate(sharedAs<SectionViewController>());
    view()->addSubview(mainTable);
}

// Counts the children directly, null ones too, which matches the number of titles gathered by
// initData().
int SectionViewController::numberOfSectionsInTableView(UITableView&) {
    return rootCate ? static_cast<int>(rootCate->list1.size()) : 0;
}

// The rows are the grandchildren of the root. A null child still counts as a section but has no
// rows.
int SectionViewController::tableViewNumberOfRowsInSection(UITableView&, int section) {
    const LibraryNode* child = childAt(rootCate.get(), section);
    return child ? static_cast<int>((*child)->list1.size()) : 0;
}

std::shared_ptr<UIView> SectionViewController::tableViewViewForHeaderInSection(UITableView& table,
                                                                               int section) {
    const std::string title = entry(titles, section);
    // A section without a title gets no header view.
    if (title.empty()) return nullptr;
    return sectionHeader(table, title, UIColor::fromHex("0xB4B8BB"));
}

std::shared_ptr<UITableViewCell> SectionViewController::tableViewCellForRowAtIndexPath(
    UITableView& table, const NSIndexPath& path) {
    // CaseViewController uses the same identifier for another cell class, but a table reuses only
    // its own cells. The cast gives null both for no cell and for a wrong class, and either way a
    // new one is made.
    auto cell = std::dynamic_pointer_cast<ExectueCell>(
        table.dequeueReusableCellWithIdentifier("case_cell"));
    if (!cell) {
        cell = ExectueCell::create("case_cell");
        cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
    }
    // Two steps down: the section picks the root's child, the row picks that child's child. If
    // either is null the title is cleared, so no text from an earlier use stays.
    const LibraryNode* child = childAt(rootCate.get(), path.section);
    const LibraryNode* row = child ? childAt(child->get(), path.row) : nullptr;
    cell->titleLabel->setText(row ? libraryText(**row, kTitle) : std::string());
    return cell;
}

// Unlike the case list, a node with children opens in the detail card layout, and a childless one
// opens a page from its address and title alone. The address stays optional, so that page can tell
// a missing one from an empty one.
void SectionViewController::tableViewDidSelectRowAtIndexPath(UITableView& table,
                                                             const NSIndexPath& path) {
    table.deselectRowAtIndexPath(path, true);
    const LibraryNode* child = childAt(rootCate.get(), path.section);
    const LibraryNode* row = child ? childAt(child->get(), path.row) : nullptr;
    if (!row) return;
    if (!(*row)->list1.empty())
        CommonMethod::pushViewController(
            std::make_shared<CaseViewController>(*row, CaseViewController::kCaseDetailCell), true);
    else
        CommonMethod::pushViewController(std::make_shared<CaseDetailViewController>(
                                             addressOf(**row), libraryText(**row, kTitle)),
                                         true);
}

// ---- Execution list ----

ExecuteViewController::ExecuteViewController(LibraryNode node) : rootCate(std::move(node)) {}

void ExecuteViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::pattern(imageNamed("information_list_bg")));
    initData();
    addMainTable();
}

// Section titles get an entry for each child, but rowDic only for children that have children
// themselves. For a first child with two children and a second with none, there are two titles and
// the single key "0". The rows are a copy of the child list whose nodes are still shared.
void ExecuteViewController::initData() {
    if (!rootCate) return;
    for (std::size_t i = 0; i < rootCate->list1.size(); ++i) {
        const LibraryNode& child = rootCate->list1[i];
        sectionTitles.push_back(child ? libraryText(*child, kTitle) : std::string());
        if (child && !child->list1.empty()) rowDic[std::to_string(i)] = child->list1;
    }
}

// Subtracts 88 points and, without asking is7System(), the status bar: 568 with a 20-point status
// bar gives 460.
void ExecuteViewController::addMainTable() {
    const Size v = view()->frame().size;
    const double status = UIApplication::sharedApplication().statusBarFrame().size.height;
    mainTable = plainTable(Rect(0, 0, v.width, v.height - 44 - 44 - status));
    mainTable->setDataSource(sharedAs<ExecuteViewController>());
    mainTable->setDelegate(sharedAs<ExecuteViewController>());
    view()->addSubview(mainTable);
}

// The key is the section number in decimal, the same form initData() writes. Null means a section
// without rows. The pointer leads into rowDic, so it must not be kept across a change to that map.
const std::vector<LibraryNode>* ExecuteViewController::rowsOf(int section) const {
    auto it = rowDic.find(std::to_string(section));
    return it == rowDic.end() ? nullptr : &it->second;
}

int ExecuteViewController::numberOfSectionsInTableView(UITableView&) {
    return static_cast<int>(sectionTitles.size());
}

int ExecuteViewController::tableViewNumberOfRowsInSection(UITableView&, int section) {
    const auto* rows = rowsOf(section);
    return rows ? static_cast<int>(rows->size()) : 0;
}

std::shared_ptr<UIView> ExecuteViewController::tableViewViewForHeaderInSection(UITableView& table,
                                                                               int section) {
    const std::string title = entry(sectionTitles, section);
    if (title.empty()) return nullptr;
    return sectionHeader(
        table, title,
        UIColor::pattern(imageNamed("information_aloneMarketing_tableview_separator")));
}

std::shared_ptr<UITableViewCell> ExecuteViewController::tableViewCellForRowAtIndexPath(
    UITableView& table, const NSIndexPath& path) {
    auto cell = std::dynamic_pointer_cast<ExectueCell>(
        table.dequeueReusableCellWithIdentifier("exectue_cell"));
    // The selection style is left as it is, unlike in the section list, so the cell's light
    // selected background can show.
    if (!cell) cell = ExectueCell::create("exectue_cell");
    const auto* rows = rowsOf(path.section);
    // Covers a section without rows, a row out of range and a null node in one test; in each case
    // the title is emptied.
    const bool present = rows && path.row >= 0 && path.row < static_cast<int>(rows->size()) &&
                         (*rows)[static_cast<std::size_t>(path.row)];
    cell->titleLabel->setText(
        present ? libraryText(*(*rows)[static_cast<std::size_t>(path.row)], kTitle) : "");
    return cell;
}

// Makes the same checks as the cell method, so a row shown with an empty title because its node is
// null opens nothing. The node goes along whole, since the next screen lists its children.
void ExecuteViewController::tableViewDidSelectRowAtIndexPath(UITableView& table,
                                                             const NSIndexPath& path) {
    table.deselectRowAtIndexPath(path, true);
    const auto* rows = rowsOf(path.section);
    if (!rows || path.row < 0 || path.row >= static_cast<int>(rows->size())) return;
    const LibraryNode& node = (*rows)[static_cast<std::size_t>(path.row)];
    if (!node) return;
    CommonMethod::pushViewController(
        std::make_shared<ExecuteDetailViewController>(node, libraryText(*node, kTitle)), true);
}

// ---- Execution detail list ----

ExecuteDetailViewController::ExecuteDetailViewController(LibraryNode node, std::string title)
    : TpvRootViewController(nullptr), navTitle(std::move(title)), childCC(std::move(node)) {}

void ExecuteDetailViewController::viewDidLoad() {
    TpvRootViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::fromRGB8(225, 229, 231));
    // The suffix is added to the screen's title only; navTitle itself keeps the plain name.
    setTitle(navTitle + "-执行详情");
    initData();
    addMainTable();
}

// Fills three lists of equal length, one entry per child. The table and the selection then work
// from these lists alone and do not go back to childCC.
void ExecuteDetailViewController::initData() {
    if (!childCC) return;
    for (const auto& child : childCC->list1) {
        titles.push_back(child ? libraryText(*child, kTitle) : std::string());
        dates.push_back(child ? libraryText(*child, kDate) : std::string());
        urls.push_back(child ? libraryText(*child, kAddress) : std::string());
    }
}

void ExecuteDetailViewController::addMainTable() {
    const Size v = view()->frame().size;
    // This table takes the full height of the view, with nothing subtracted as in the other lists.
    mainTable = plainTable(Rect(0, 0, v.width, v.height));
    mainTable->setDataSource(sharedAs<ExecuteDetailViewController>());
    mainTable->setDelegate(sharedAs<ExecuteDetailViewController>());
    view()->addSubview(mainTable);
}

int ExecuteDetailViewController::tableViewNumberOfRowsInSection(UITableView&, int) {
    return static_cast<int>(titles.size());
}

std::shared_ptr<UITableViewCell> ExecuteDetailViewController::tableViewCellForRowAtIndexPath(
    UITableView& table, const NSIndexPath& path) {
    auto cell = std::dynamic_pointer_cast<CaseDetailCell>(
        table.dequeueReusableCellWithIdentifier("case_detail_cell"));
    if (!cell) {
        cell = CaseDetailCell::create("case_detail_cell");
        cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
    }
    cell->titleLabel->setText(entry(titles, path.row));
    // The date is shown as the node holds it, whereas the case list shortens it for the same kind
    // of card.
    cell->dateLabel->setText(entry(dates, path.row));
    return cell;
}

// The row number is checked against titles, which also covers urls because both have one entry per
// child. Nothing is deselected here; the cells are made with selection style None, so no highlight
// is left behind.
void ExecuteDetailViewController::tableViewDidSelectRowAtIndexPath(UITableView&,
                                                                   const NSIndexPath& path) {
    if (path.row < 0 || path.row >= static_cast<int>(titles.size())) return;
    CommonMethod::pushViewController(std::make_shared<ExecuteContentViewController>(
                                         entry(urls, path.row), entry(titles, path.row)),
                                     true);
}

}  // namespace application
