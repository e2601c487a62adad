#include "platform/uikit/UITableView.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/GraphicsContext.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIStyle.h"
#include "platform/uikit/UITouch.h"
#include "platform/uikit/detail/Chrome.h"

namespace platform::ui {

// Default section header and footer views (a title in a label), named as the platform's.
class UITableViewHeaderFooterView : public UIView {
  public:
    using UIView::UIView;
    std::shared_ptr<UILabel> label;
    bool header = true;

    // Plain tables put titles on a grey band; grouped ones show the text alone.
    void drawRect(const Rect&) override {
        auto* gc = graphics::GraphicsContext::current();
        auto table = std::dynamic_pointer_cast<UITableView>(superview());
        if (!gc || !table || table->style() != UITableViewStyle::Plain || backgroundColor()) {
            return;
        }
        Rect b = bounds();
        detail::fillVerticalGradient(*gc, b, UIColor(0.64, 0.69, 0.74), UIColor(0.72, 0.75, 0.78));
        gc->setFillColor(UIColor(0.6, 0.63, 0.67));
        gc->fillRect(Rect(b.minX(), b.maxY() - 1, b.size.width, 1));
    }
};

UITableView::UITableView(const Rect& frame, UITableViewStyle style)
    : UIScrollView(frame),
      style_(style),
      headerHeight_(style == UITableViewStyle::Plain ? 22 : 10),
      footerHeight_(style == UITableViewStyle::Plain ? 22 : 10) {
    setAlwaysBounceVertical(true);
}

UITableView::~UITableView() = default;

std::shared_ptr<UITableView> UITableView::create(const Rect& frame, UITableViewStyle style) {
    return std::make_shared<UITableView>(frame, style);
}

void UITableView::setDataSource(std::weak_ptr<UITableViewDataSource> d) {
    dataSource_ = std::move(d);
    loaded_ = false;
    forgetHeights_ = true;
    setNeedsLayout();
}

void UITableView::setDelegate(std::weak_ptr<UITableViewDelegate> d) {
    delegate_ = d;
    UIScrollView::setDelegate(std::weak_ptr<UIScrollViewDelegate>(d));
    loaded_ = false;
    forgetHeights_ = true;
    setNeedsLayout();
}

void UITableView::setBackgroundView(std::shared_ptr<UIView> v) {
    if (backgroundView_) backgroundView_->removeFromSuperview();
    backgroundView_ = std::move(v);
    if (backgroundView_) insertSubview(backgroundView_, 0);
}

void UITableView::setTableHeaderView(std::shared_ptr<UIView> v) {
    if (tableHeader_) tableHeader_->removeFromSuperview();
    tableHeader_ = std::move(v);
    if (tableHeader_) addSubview(tableHeader_);
    if (loaded_) {
        computeGeometry();
        layoutVisible();
    }
}

void UITableView::setTableFooterView(std::shared_ptr<UIView> v) {
    if (tableFooter_) tableFooter_->removeFromSuperview();
    tableFooter_ = std::move(v);
    if (tableFooter_) addSubview(tableFooter_);
    if (loaded_) {
        computeGeometry();
        layoutVisible();
    }
}

void UITableView::setEditing(bool editing, bool animated) {
    editing_ = editing;
    for (auto& [ip, cell] : visible_) cell->setEditing(editing, animated);
}

void UITableView::computeGeometry(bool keepHeights) {
    // The heights the delegate gave for the rows at the same index paths stand in for the
    // estimate: a reload that changes no height leaves every row where it was, and the rows
    // are asked again as they come into view.
    std::vector<Section> before;
    if (keepHeights && estimatedRowHeight_ > 0 && !forgetHeights_) before.swap(sections_);
    forgetHeights_ = false;
    sections_.clear();
    auto ds = dataSource();
    auto d = delegate();
    double y = tableHeader_ ? tableHeader_->frame().size.height : 0;
    int count = ds ? std::max(0, ds->numberOfSectionsInTableView(*this)) : 0;
    for (int s = 0; s < count; ++s) {
        const Section* old = std::size_t(s) < before.size() ? &before[std::size_t(s)] : nullptr;
        Section sec;
        sec.top = y;
        std::optional<double> h = d ? d->tableViewHeightForHeaderInSection(*this, s) : std::nullopt;
        if (h) {
            sec.header = *h;
        } else if (auto title = ds->tableViewTitleForHeaderInSection(*this, s)) {
            sec.header = UIStyle::current().sectionTitleHeight(*this, *title, true, headerHeight_);
        } else if (style_ == UITableViewStyle::Grouped) {
            sec.header = headerHeight_;
        }
        y += sec.header;
        int rows = std::max(0, ds->tableViewNumberOfRowsInSection(*this, s));
        const bool estimated = estimatedRowHeight_ > 0;
        sec.rowTops.reserve(std::size_t(rows));
        sec.rowHeights.reserve(std::size_t(rows));
        sec.measured.assign(std::size_t(rows), !estimated);
        sec.known.assign(std::size_t(rows), !estimated);
        for (int r = 0; r < rows; ++r) {
            double height = estimatedRowHeight_;
            if (estimated && old && std::size_t(r) < old->known.size() &&
                old->known[std::size_t(r)]) {
                height = old->rowHeights[std::size_t(r)];
                sec.known[std::size_t(r)] = true;
            } else if (!estimated) {
                NSIndexPath ip{s, r};
                std::optional<double> rh =
                    d ? d->tableViewHeightForRowAtIndexPath(*this, ip) : std::nullopt;
                height = rh ? *rh : rowHeight_;
            }
            sec.rowTops.push_back(y);
            sec.rowHeights.push_back(height);
            y += height;
        }
        std::optional<double> f = d ? d->tableViewHeightForFooterInSection(*this, s) : std::nullopt;
        if (f) {
            sec.footer = *f;
        } else if (auto title = ds->tableViewTitleForFooterInSection(*this, s)) {
            sec.footer = UIStyle::current().sectionTitleHeight(*this, *title, false, footerHeight_);
        } else if (style_ == UITableViewStyle::Grouped) {
            sec.footer = footerHeight_;
        }
        y += sec.footer;
        sec.bottom = y;
        sections_.push_back(std::move(sec));
    }
    if (tableFooter_) {
        Rect f = tableFooter_->frame();
        tableFooter_->setFrame(Rect(0, y, bounds().size.width, f.size.height));
        y += f.size.height;
    }
    if (tableHeader_) {
        Rect f = tableHeader_->frame();
        tableHeader_->setFrame(Rect(0, 0, bounds().size.width, f.size.height));
    }
    setContentSize(Size{bounds().size.width, y});
}

void UITableView::restack() {
    double y = tableHeader_ ? tableHeader_->frame().size.height : 0;
    for (auto& sec : sections_) {
        sec.top = y;
        y += sec.header;
        for (std::size_t r = 0; r < sec.rowTops.size(); ++r) {
            sec.rowTops[r] = y;
            y += sec.rowHeights[r];
        }
        y += sec.footer;
        sec.bottom = y;
    }
    if (tableFooter_) {
        Rect f = tableFooter_->frame();
        tableFooter_->setFrame(Rect(0, y, bounds().size.width, f.size.height));
        y += f.size.height;
    }
    setContentSize(Size{bounds().size.width, y});
}

bool UITableView::measureRows(int section, std::size_t from, std::size_t to, double above,
                              double* shiftAbove) {
    auto& sec = sections_[std::size_t(section)];
    to = std::min(to, sec.rowTops.size());
    auto d = delegate();
    bool changed = false;
    for (std::size_t r = from; r < to; ++r) {
        if (sec.measured[r]) continue;
        sec.measured[r] = true;
        sec.known[r] = true;
        std::optional<double> rh =
            d ? d->tableViewHeightForRowAtIndexPath(*this, NSIndexPath{section, int(r)})
              : std::nullopt;
        const double height = rh ? *rh : rowHeight_;
        if (height == sec.rowHeights[r]) continue;
        if (shiftAbove && sec.rowTops[r] < above) *shiftAbove += height - sec.rowHeights[r];
        sec.rowHeights[r] = height;
        changed = true;
    }
    if (changed) restack();
    return changed;
}

void UITableView::measureVisibleRows() {
    if (estimatedRowHeight_ <= 0) return;
    // Each pass measures at least one row, or ends.
    for (bool changed = true; changed;) {
        changed = false;
        const Rect view = bounds();
        double shift = 0;
        for (int s = 0; s < static_cast<int>(sections_.size()); ++s) {
            auto& sec = sections_[std::size_t(s)];
            if (sec.rowTops.empty() || sec.bottom <= view.minY() || sec.top >= view.maxY())
                continue;
            auto first = std::upper_bound(sec.rowTops.begin(), sec.rowTops.end(), view.minY());
            std::size_t from =
                first == sec.rowTops.begin() ? 0 : std::size_t(first - sec.rowTops.begin()) - 1;
            auto last = std::lower_bound(sec.rowTops.begin(), sec.rowTops.end(), view.maxY());
            std::size_t to = std::size_t(last - sec.rowTops.begin());
            // What was shown already stays in place: the rows measured above the first row
            // measured before (above the top when there is none) move the offset.
            double above = view.minY();
            for (std::size_t r = from; r < to; ++r) {
                if (!sec.measured[r]) continue;
                above = sec.rowTops[r];
                break;
            }
            if (measureRows(s, from, to, above, &shift)) changed = true;
        }
        if (shift != 0 && view.minY() >= 0) {
            Rect b = bounds();
            b.origin.y = std::max(0.0, b.origin.y + shift);
            setBounds(b);
        }
    }
}

void UITableView::measureRowsAround(const NSIndexPath& ip, UITableViewScrollPosition position) {
    if (estimatedRowHeight_ <= 0 || !valid(ip)) return;
    auto& sec = sections_[std::size_t(ip.section)];
    const double span = bounds().size.height;
    const auto row = std::size_t(ip.row);
    measureRows(ip.section, row, row + 1);
    // The rows that would share the screen with it: above it for the bottom position, below
    // it for the top one, both ways otherwise.
    const bool up = position != UITableViewScrollPosition::Top;
    const bool down = position != UITableViewScrollPosition::Bottom;
    double covered = 0;
    for (std::size_t r = row; up && r-- > 0 && covered < span;) {
        measureRows(ip.section, r, r + 1);
        covered += sec.rowHeights[r];
    }
    covered = 0;
    for (std::size_t r = row + 1; down && r < sec.rowTops.size() && covered < span; ++r) {
        measureRows(ip.section, r, r + 1);
        covered += sec.rowHeights[r];
    }
}

void UITableView::ensureLoaded() {
    if (!loaded_) reloadData();
}

bool UITableView::valid(const NSIndexPath& ip) const {
    return ip.section >= 0 && ip.section < static_cast<int>(sections_.size()) && ip.row >= 0 &&
           ip.row < static_cast<int>(sections_[std::size_t(ip.section)].rowTops.size());
}

void UITableView::enqueue(const NSIndexPath& ip, const std::shared_ptr<UITableViewCell>& cell) {
    cell->removeFromSuperview();
    if (!cell->reuseIdentifier().empty()) {
        pool_[cell->reuseIdentifier()].push_back(Pooled{cell, ++poolOrder_});
        ++pooled_;
        trimPool();
    }
    if (auto d = delegate()) d->tableViewDidEndDisplayingCell(*this, *cell, ip);
}

void UITableView::trimPool() {
    // A reload puts every shown cell in the pool and takes them out again for the same rows,
    // so the pool must hold a screenful; beyond that, cells whose identifier has not come back
    // for the longest are the least likely to be asked for, and go.
    const std::size_t limit = reusableCellLimit();
    while (pooled_ > limit) {
        auto oldest = pool_.end();
        for (auto it = pool_.begin(); it != pool_.end(); ++it) {
            if (oldest == pool_.end() || it->second.front().order < oldest->second.front().order)
                oldest = it;
        }
        auto& cells = oldest->second;
        cells.erase(cells.begin());
        --pooled_;
        if (cells.empty()) pool_.erase(oldest);
    }
}

void UITableView::dropVisibleCells(const std::function<bool(const NSIndexPath&)>& which) {
    auto copy = visible_;
    for (auto& [ip, cell] : copy) {
        if (!which(ip)) continue;
        visible_.erase(ip);
        enqueue(ip, cell);
    }
}

void UITableView::dropSectionViews() {
    for (auto& [s, v] : headers_) v->removeFromSuperview();
    for (auto& [s, v] : footers_) v->removeFromSuperview();
    headers_.clear();
    footers_.clear();
}

std::shared_ptr<UIView> UITableView::makeSectionView(int section, bool header) {
    auto d = delegate();
    auto ds = dataSource();
    std::shared_ptr<UIView> view;
    if (d) {
        view = header ? d->tableViewViewForHeaderInSection(*this, section)
                      : d->tableViewViewForFooterInSection(*this, section);
    }
    if (view || !ds) return view;
    auto title = header ? ds->tableViewTitleForHeaderInSection(*this, section)
                        : ds->tableViewTitleForFooterInSection(*this, section);
    if (!title) return nullptr;
    auto v = std::make_shared<UITableViewHeaderFooterView>();
    v->header = header;
    v->label = std::make_shared<UILabel>();
    v->label->setText(*title);
    UIStyle::current().styleSectionTitle(*this, *v->label, header);
    v->addSubview(v->label);
    return v;
}

void UITableView::layoutVisible() {
    if (inLayout_ || updates_ > 0) return;
    inLayout_ = true;
    auto self = weak_from_this().lock();
    auto ds = dataSource();
    measureVisibleRows();
    Rect view = bounds();
    double top = view.minY(), bottom = view.maxY(), width = view.size.width;
    // A face that draws a grouped section as a card inset from the table's sides makes each
    // of its cells as wide as the card, so whatever a cell holds lies on it.
    const double cardInset =
        style_ == UITableViewStyle::Grouped ? UIStyle::current().groupedCellInset() : 0;
    auto shows = [&](double y, double h) { return h > 0 && y < bottom && y + h > top; };
    // Cells that left the view go first, so they can be reused at once.
    dropVisibleCells([&](const NSIndexPath& ip) {
        if (!valid(ip)) return true;
        auto& sec = sections_[std::size_t(ip.section)];
        return !shows(sec.rowTops[std::size_t(ip.row)], sec.rowHeights[std::size_t(ip.row)]);
    });
    for (int s = 0; s < static_cast<int>(sections_.size()); ++s) {
        auto& sec = sections_[std::size_t(s)];
        if (!shows(sec.top, sec.bottom - sec.top)) continue;
        auto first = std::upper_bound(sec.rowTops.begin(), sec.rowTops.end(), top);
        std::size_t r =
            first == sec.rowTops.begin() ? 0 : std::size_t(first - sec.rowTops.begin()) - 1;
        for (; r < sec.rowTops.size() && sec.rowTops[r] < bottom; ++r) {
            if (!shows(sec.rowTops[r], sec.rowHeights[r])) continue;
            NSIndexPath ip{s, int(r)};
            Rect frame(cardInset, sec.rowTops[r], std::max(0.0, width - 2 * cardInset),
                       sec.rowHeights[r]);
            auto it = visible_.find(ip);
            if (it != visible_.end()) {
                it->second->setFrame(frame);
                continue;
            }
            if (!ds) break;
            auto cell = ds->tableViewCellForRowAtIndexPath(*this, ip);
            if (!cell) continue;
            cell->setFrame(frame);
            cell->setSelected(selected_.count(ip) > 0);
            cell->setEditing(editing_);
            insertSubview(cell, backgroundView_ ? 1 : 0);
            // Laid out in its table, at the width the table gives it.
            cell->setNeedsLayout();
            cell->layoutIfNeeded();
            visible_[ip] = cell;
            if (auto d = delegate()) d->tableViewWillDisplayCell(*this, *cell, ip);
        }
        for (int pass = 0; pass < 2; ++pass) {
            bool header = pass == 0;
            double y = header ? sec.top : sec.bottom - sec.footer;
            double h = header ? sec.header : sec.footer;
            auto& views = header ? headers_ : footers_;
            if (!shows(y, h)) {
                if (auto it = views.find(s); it != views.end()) {
                    it->second->removeFromSuperview();
                    views.erase(it);
                }
                continue;
            }
            auto it = views.find(s);
            std::shared_ptr<UIView> v = it != views.end() ? it->second : makeSectionView(s, header);
            if (!v) continue;
            views[s] = v;
            v->setFrame(Rect(0, y, width, h));
            if (auto hf = std::dynamic_pointer_cast<UITableViewHeaderFooterView>(v)) {
                hf->label->setFrame(UIStyle::current().sectionTitleFrame(
                    *this, *hf->label, hf->header, Rect(0, 0, width, h)));
            }
            if (v->superview().get() != this) addSubview(v);
        }
    }
    // Sections that scrolled away drop their header and footer views.
    for (auto* views : {&headers_, &footers_}) {
        for (auto it = views->begin(); it != views->end();) {
            int s = it->first;
            bool keep = s < static_cast<int>(sections_.size()) &&
                        shows(sections_[std::size_t(s)].top,
                              sections_[std::size_t(s)].bottom - sections_[std::size_t(s)].top);
            if (keep) {
                ++it;
            } else {
                it->second->removeFromSuperview();
                it = views->erase(it);
            }
        }
    }
    if (backgroundView_) backgroundView_->setFrame(view);
    mostVisible_ = std::max(mostVisible_, visible_.size());
    inLayout_ = false;
}

void UITableView::reloadData() {
    if (inLayout_) return;
    loaded_ = true;
    dropVisibleCells([](const NSIndexPath&) { return true; });
    dropSectionViews();
    selected_.clear();
    computeGeometry();
    layoutVisible();
}

void UITableView::setNeedsReload() {
    if (!loaded_) return;
    // Unloaded: every question about the rows, and the next layout, reloads first.
    loaded_ = false;
    setNeedsLayout();
}

void UITableView::reloadDataIfNeeded() { ensureLoaded(); }

void UITableView::reloadSections(const std::vector<int>& sections, UITableViewRowAnimation) {
    ensureLoaded();
    computeGeometry();
    dropVisibleCells([&](const NSIndexPath& ip) {
        return std::find(sections.begin(), sections.end(), ip.section) != sections.end();
    });
    for (int s : sections) {
        for (auto* views : {&headers_, &footers_}) {
            if (auto it = views->find(s); it != views->end()) {
                it->second->removeFromSuperview();
                views->erase(it);
            }
        }
    }
    layoutVisible();
}

void UITableView::reloadRowsAtIndexPaths(const std::vector<NSIndexPath>& paths,
                                         UITableViewRowAnimation) {
    ensureLoaded();
    computeGeometry();
    dropVisibleCells([&](const NSIndexPath& ip) {
        return std::find(paths.begin(), paths.end(), ip) != paths.end();
    });
    layoutVisible();
}

void UITableView::insertRowsAtIndexPaths(const std::vector<NSIndexPath>&, UITableViewRowAnimation) {
    ensureLoaded();
    selected_.clear();
    // The rows after the change are other rows at the same index paths.
    computeGeometry(false);
    dropVisibleCells([](const NSIndexPath&) { return true; });
    layoutVisible();
}

void UITableView::deleteRowsAtIndexPaths(const std::vector<NSIndexPath>& paths,
                                         UITableViewRowAnimation animation) {
    insertRowsAtIndexPaths(paths, animation);
}

void UITableView::insertSections(const std::vector<int>&, UITableViewRowAnimation animation) {
    insertRowsAtIndexPaths({}, animation);
    dropSectionViews();
    layoutVisible();
}

void UITableView::deleteSections(const std::vector<int>& sections,
                                 UITableViewRowAnimation animation) {
    insertSections(sections, animation);
}

void UITableView::beginUpdates() { ++updates_; }

void UITableView::endUpdates() {
    if (updates_ == 0) return;
    if (--updates_ > 0) return;
    ensureLoaded();
    computeGeometry();
    layoutVisible();
}

int UITableView::numberOfSections() {
    ensureLoaded();
    return static_cast<int>(sections_.size());
}

int UITableView::numberOfRowsInSection(int section) {
    ensureLoaded();
    if (section < 0 || section >= static_cast<int>(sections_.size())) return 0;
    return static_cast<int>(sections_[std::size_t(section)].rowTops.size());
}

Rect UITableView::rectForSection(int section) {
    ensureLoaded();
    if (section < 0 || section >= static_cast<int>(sections_.size())) return Rect();
    auto& s = sections_[std::size_t(section)];
    return Rect(0, s.top, bounds().size.width, s.bottom - s.top);
}

Rect UITableView::rectForRowAtIndexPath(const NSIndexPath& ip) {
    ensureLoaded();
    if (!valid(ip)) return Rect();
    auto& s = sections_[std::size_t(ip.section)];
    return Rect(0, s.rowTops[std::size_t(ip.row)], bounds().size.width,
                s.rowHeights[std::size_t(ip.row)]);
}

Rect UITableView::rectForHeaderInSection(int section) {
    ensureLoaded();
    if (section < 0 || section >= static_cast<int>(sections_.size())) return Rect();
    auto& s = sections_[std::size_t(section)];
    return Rect(0, s.top, bounds().size.width, s.header);
}

Rect UITableView::rectForFooterInSection(int section) {
    ensureLoaded();
    if (section < 0 || section >= static_cast<int>(sections_.size())) return Rect();
    auto& s = sections_[std::size_t(section)];
    return Rect(0, s.bottom - s.footer, bounds().size.width, s.footer);
}

std::optional<NSIndexPath> UITableView::indexPathForRowAtPoint(Point point) {
    ensureLoaded();
    for (int s = 0; s < static_cast<int>(sections_.size()); ++s) {
        auto& sec = sections_[std::size_t(s)];
        for (std::size_t r = 0; r < sec.rowTops.size(); ++r) {
            if (point.y >= sec.rowTops[r] && point.y < sec.rowTops[r] + sec.rowHeights[r] &&
                point.x >= 0 && point.x < bounds().size.width) {
                return NSIndexPath{s, int(r)};
            }
        }
    }
    return std::nullopt;
}

std::optional<NSIndexPath> UITableView::indexPathForCell(const UITableViewCell* cell) {
    ensureLoaded();
    for (auto& [ip, c] : visible_) {
        if (c.get() == cell) return ip;
    }
    return std::nullopt;
}

std::vector<NSIndexPath> UITableView::indexPathsForRowsInRect(const Rect& rect) {
    ensureLoaded();
    std::vector<NSIndexPath> out;
    for (int s = 0; s < static_cast<int>(sections_.size()); ++s) {
        auto& sec = sections_[std::size_t(s)];
        for (std::size_t r = 0; r < sec.rowTops.size(); ++r) {
            if (sec.rowTops[r] < rect.maxY() && sec.rowTops[r] + sec.rowHeights[r] > rect.minY()) {
                out.push_back(NSIndexPath{s, int(r)});
            }
        }
    }
    return out;
}

std::shared_ptr<UITableViewCell> UITableView::cellForRowAtIndexPath(const NSIndexPath& ip) {
    ensureLoaded();
    auto it = visible_.find(ip);
    return it == visible_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<UITableViewCell>> UITableView::visibleCells() {
    ensureLoaded();
    std::vector<std::shared_ptr<UITableViewCell>> out;
    for (auto& [ip, cell] : visible_) out.push_back(cell);
    return out;
}

std::vector<NSIndexPath> UITableView::indexPathsForVisibleRows() {
    ensureLoaded();
    std::vector<NSIndexPath> out;
    for (auto& [ip, cell] : visible_) out.push_back(ip);
    return out;
}

std::shared_ptr<UIView> UITableView::headerViewForSection(int section) {
    ensureLoaded();
    auto it = headers_.find(section);
    return it == headers_.end() ? nullptr : it->second;
}

std::shared_ptr<UIView> UITableView::footerViewForSection(int section) {
    ensureLoaded();
    auto it = footers_.find(section);
    return it == footers_.end() ? nullptr : it->second;
}

std::shared_ptr<UITableViewCell> UITableView::dequeueReusableCellWithIdentifier(
    const std::string& id) {
    auto it = pool_.find(id);
    if (it == pool_.end()) return nullptr;
    auto cell = std::move(it->second.back().cell);
    it->second.pop_back();
    --pooled_;
    if (it->second.empty()) pool_.erase(it);
    cell->setSelected(false);
    cell->setHighlighted(false);
    cell->prepareForReuse();
    return cell;
}

void UITableView::scrollToRowAtIndexPath(const NSIndexPath& ip, UITableViewScrollPosition position,
                                         bool animated) {
    ensureLoaded();
    if (!valid(ip)) return;
    measureRowsAround(ip, position);
    Rect row = rectForRowAtIndexPath(ip);
    Rect b = bounds();
    Point offset = b.origin;
    switch (position) {
        case UITableViewScrollPosition::Top:
            offset.y = row.minY();
            break;
        case UITableViewScrollPosition::Middle:
            offset.y = row.midY() - b.size.height / 2;
            break;
        case UITableViewScrollPosition::Bottom:
            offset.y = row.maxY() - b.size.height;
            break;
        default:
            if (row.minY() < b.minY()) {
                offset.y = row.minY();
            } else if (row.maxY() > b.maxY()) {
                offset.y = row.maxY() - b.size.height;
            }
            break;
    }
    offset = clampedOffset(offset);
    if (!(offset == b.origin)) setContentOffset(offset, animated);
}

std::optional<NSIndexPath> UITableView::indexPathForSelectedRow() const {
    if (selected_.empty()) return std::nullopt;
    return *selected_.begin();
}

std::vector<NSIndexPath> UITableView::indexPathsForSelectedRows() const {
    return std::vector<NSIndexPath>(selected_.begin(), selected_.end());
}

void UITableView::setCellSelected(const NSIndexPath& ip, bool selected) {
    if (selected) {
        selected_.insert(ip);
    } else {
        selected_.erase(ip);
    }
    if (auto it = visible_.find(ip); it != visible_.end()) it->second->setSelected(selected);
}

void UITableView::selectRowAtIndexPath(const std::optional<NSIndexPath>& ip, bool animated,
                                       UITableViewScrollPosition position) {
    ensureLoaded();
    if (!allowsMultiple_) {
        for (auto old : indexPathsForSelectedRows()) setCellSelected(old, false);
    }
    if (!ip || !valid(*ip)) return;
    setCellSelected(*ip, true);
    if (position != UITableViewScrollPosition::None)
        scrollToRowAtIndexPath(*ip, position, animated);
}

void UITableView::deselectRowAtIndexPath(const NSIndexPath& ip, bool) {
    setCellSelected(ip, false);
}

void UITableView::tapRowAtIndexPath(const NSIndexPath& ip) {
    ensureLoaded();
    if (!valid(ip)) return;
    if (editing_ ? !allowsSelectionEditing_ : !allowsSelection_) return;
    auto self = weak_from_this().lock();
    auto d = delegate();
    if (d && !d->tableViewShouldHighlightRowAtIndexPath(*this, ip)) return;
    if (auto cell = cellForRowAtIndexPath(ip)) {
        cell->setHighlighted(true);
        cell->setHighlighted(false);
    }
    if (allowsMultiple_ && selected_.count(ip)) {
        std::optional<NSIndexPath> target =
            d ? d->tableViewWillDeselectRowAtIndexPath(*this, ip) : std::optional<NSIndexPath>(ip);
        if (!target) return;
        setCellSelected(*target, false);
        if (d) d->tableViewDidDeselectRowAtIndexPath(*this, *target);
        return;
    }
    std::optional<NSIndexPath> target =
        d ? d->tableViewWillSelectRowAtIndexPath(*this, ip) : std::optional<NSIndexPath>(ip);
    if (!target || !valid(*target)) return;
    if (!allowsMultiple_) {
        for (auto old : indexPathsForSelectedRows()) {
            if (old == *target) continue;
            std::optional<NSIndexPath> leaving =
                d ? d->tableViewWillDeselectRowAtIndexPath(*this, old)
                  : std::optional<NSIndexPath>(old);
            if (!leaving) continue;
            setCellSelected(*leaving, false);
            if (d) d->tableViewDidDeselectRowAtIndexPath(*this, *leaving);
        }
    }
    setCellSelected(*target, true);
    if (d) d->tableViewDidSelectRowAtIndexPath(*this, *target);
}

void UITableView::commitDeleteForRowAtIndexPath(const NSIndexPath& ip) {
    ensureLoaded();
    auto ds = dataSource();
    if (!ds || !valid(ip) || !ds->tableViewCanEditRowAtIndexPath(*this, ip)) return;
    auto self = weak_from_this().lock();
    ds->tableViewCommitEditingStyle(*this, UITableViewCellEditingStyle::Delete, ip);
}

void UITableView::layoutSubviews() {
    if (!loaded_) {
        reloadData();
        return;
    }
    layoutVisible();
}

void UITableView::contentOffsetDidChange() {
    if (loaded_) layoutVisible();
}

void UITableView::boundsSizeDidChange(const Size&) {
    if (!loaded_) return;
    computeGeometry();
    layoutVisible();
}

void UITableView::touchesBegan(const UITouchList& touches, const UIEvent&) {
    if (touches.empty()) return;
    touchStart_ = touches.front()->locationInView(this);
    touchMoved_ = false;
}

void UITableView::touchesMoved(const UITouchList& touches, const UIEvent&) {
    if (touches.empty()) return;
    Point p = touches.front()->locationInView(this);
    if (std::hypot(p.x - touchStart_.x, p.y - touchStart_.y) > 10) touchMoved_ = true;
}

void UITableView::touchesEnded(const UITouchList& touches, const UIEvent&) {
    if (touches.empty() || touchMoved_) return;
    if (auto ip = indexPathForRowAtPoint(touches.front()->locationInView(this))) {
        tapRowAtIndexPath(*ip);
    }
}

}  // namespace platform::ui
