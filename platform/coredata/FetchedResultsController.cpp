#include "platform/coredata/FetchedResultsController.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>
#include <unordered_map>

#include "platform/foundation/NotificationCenter.h"

namespace platform {

namespace {

struct Caches {
    std::mutex mutex;
    std::map<std::string, std::vector<std::string>> sectionNames;
};

Caches& caches() {
    static Caches c;
    return c;
}

using Positions = std::unordered_map<const ManagedObject*, IndexPath>;

Positions positionsOf(const std::vector<FetchedResultsController::Section>& sections) {
    Positions out;
    for (std::size_t s = 0; s < sections.size(); ++s) {
        for (std::size_t r = 0; r < sections[s].objects.size(); ++r) {
            out[sections[s].objects[r].get()] = {s, r};
        }
    }
    return out;
}

}  // namespace

FetchedResultsController::FetchedResultsController(std::shared_ptr<ManagedObjectContext> context,
                                                   FetchRequest request,
                                                   std::string sectionNameKeyPath,
                                                   std::string cacheName)
    : context_(std::move(context)),
      request_(std::move(request)),
      sectionNameKeyPath_(std::move(sectionNameKeyPath)),
      cacheName_(std::move(cacheName)) {
    NotificationCenter::defaultCenter().addObserver(
        this, ManagedObjectContext::kObjectsDidChangeNotification, context_.get(),
        [this](const Notification& notification) {
            if (const auto* changes = ManagedObjectContext::changes(notification)) {
                contextChanged(*changes);
            }
        });
}

FetchedResultsController::~FetchedResultsController() {
    NotificationCenter::defaultCenter().removeObserver(this);
}

void FetchedResultsController::deleteCache(const std::optional<std::string>& name) {
    Caches& c = caches();
    std::lock_guard lock(c.mutex);
    if (name) {
        c.sectionNames.erase(*name);
    } else {
        c.sectionNames.clear();
    }
}

std::optional<std::vector<std::string>> FetchedResultsController::cachedSectionNames(
    const std::string& name) {
    Caches& c = caches();
    std::lock_guard lock(c.mutex);
    auto it = c.sectionNames.find(name);
    if (it == c.sectionNames.end()) return std::nullopt;
    return it->second;
}

std::vector<FetchedResultsController::Section> FetchedResultsController::group(
    const std::vector<std::shared_ptr<ManagedObject>>& objects) const {
    std::vector<Section> sections;
    if (sectionNameKeyPath_.empty()) {
        if (!objects.empty()) sections.push_back(Section{"", objects});
        return sections;
    }
    for (const auto& object : objects) {
        std::string name = object->valueForKeyPath(sectionNameKeyPath_).stringValue();
        if (sections.empty() || sections.back().name != name) sections.push_back({name, {}});
        sections.back().objects.push_back(object);
    }
    return sections;
}

bool FetchedResultsController::performFetch(ManagedObjectContext::Error* error) {
    auto objects = context_->execute(request_, error);
    if (!objects) return false;
    sections_ = group(*objects);
    fetched_ = true;
    if (!cacheName_.empty()) {
        std::vector<std::string> names;
        for (const auto& section : sections_) names.push_back(section.name);
        Caches& c = caches();
        std::lock_guard lock(c.mutex);
        c.sectionNames[cacheName_] = std::move(names);
    }
    return true;
}

std::vector<std::shared_ptr<ManagedObject>> FetchedResultsController::fetchedObjects() const {
    std::vector<std::shared_ptr<ManagedObject>> out;
    for (const auto& section : sections_) {
        out.insert(out.end(), section.objects.begin(), section.objects.end());
    }
    return out;
}

std::shared_ptr<ManagedObject> FetchedResultsController::objectAtIndexPath(IndexPath path) const {
    if (path.section >= sections_.size()) return nullptr;
    const auto& objects = sections_[path.section].objects;
    return path.row < objects.size() ? objects[path.row] : nullptr;
}

std::optional<IndexPath> FetchedResultsController::indexPathForObject(
    const ManagedObject& object) const {
    Positions positions = positionsOf(sections_);
    auto it = positions.find(&object);
    if (it == positions.end()) return std::nullopt;
    return it->second;
}

void FetchedResultsController::contextChanged(const ManagedObjectContext::Changes& changes) {
    if (!fetched_) return;
    std::vector<Section> before = std::move(sections_);
    if (!performFetch()) {
        sections_ = std::move(before);
        return;
    }
    if (!delegate_) return;

    // Keep the old objects alive for the delegate while it hears about their removal.
    const Positions oldPositions = positionsOf(before);
    const Positions newPositions = positionsOf(sections_);
    std::vector<std::string> oldNames, newNames;
    for (const auto& s : before) oldNames.push_back(s.name);
    for (const auto& s : sections_) newNames.push_back(s.name);

    using Type = FetchedResultsControllerDelegate::ChangeType;
    struct SectionChange {
        std::string name;
        std::size_t index;
        Type type;
    };
    struct ObjectChange {
        std::shared_ptr<ManagedObject> object;
        std::optional<IndexPath> before, after;
        Type type;
    };
    std::vector<SectionChange> sectionChanges;
    std::vector<ObjectChange> objectChanges;
    for (std::size_t i = 0; i < oldNames.size(); ++i) {
        if (std::find(newNames.begin(), newNames.end(), oldNames[i]) == newNames.end()) {
            sectionChanges.push_back({oldNames[i], i, Type::Delete});
        }
    }
    for (std::size_t i = 0; i < newNames.size(); ++i) {
        if (std::find(oldNames.begin(), oldNames.end(), newNames[i]) == oldNames.end()) {
            sectionChanges.push_back({newNames[i], i, Type::Insert});
        }
    }
    auto wasUpdated = [&](const ManagedObject* object) {
        return std::any_of(changes.updated.begin(), changes.updated.end(),
                           [&](const auto& u) { return u.get() == object; });
    };
    for (const auto& section : before) {
        for (const auto& object : section.objects) {
            if (!newPositions.count(object.get())) {
                objectChanges.push_back({object, oldPositions.at(object.get()), {}, Type::Delete});
            }
        }
    }
    // A changed object whose place changed has moved. The other survivors keep their place
    // when they stay in the longest run of objects whose order did not change; only the rest
    // count as moved, so a removal does not "move" the rows after it.
    auto movedByChange = [&](const ManagedObject* object) {
        auto now = newPositions.find(object);
        return now != newPositions.end() && wasUpdated(object) &&
               !(oldPositions.at(object) == now->second);
    };
    std::vector<const ManagedObject*> oldOrder;
    for (const auto& section : before) {
        for (const auto& object : section.objects) {
            if (newPositions.count(object.get()) && !movedByChange(object.get())) {
                oldOrder.push_back(object.get());
            }
        }
    }
    std::unordered_map<const ManagedObject*, std::size_t> oldRank;
    for (std::size_t i = 0; i < oldOrder.size(); ++i) oldRank[oldOrder[i]] = i;
    std::vector<const ManagedObject*> newOrder;
    for (const auto& section : sections_) {
        for (const auto& object : section.objects) {
            if (oldRank.count(object.get())) newOrder.push_back(object.get());
        }
    }
    std::unordered_map<const ManagedObject*, bool> staysInOrder;
    {
        // Longest increasing subsequence of old ranks, in new order.
        std::vector<std::size_t> tails, tailIndex, previous(newOrder.size(), SIZE_MAX);
        for (std::size_t i = 0; i < newOrder.size(); ++i) {
            std::size_t rank = oldRank[newOrder[i]];
            auto at = std::lower_bound(tails.begin(), tails.end(), rank);
            std::size_t position = static_cast<std::size_t>(at - tails.begin());
            if (at == tails.end()) {
                tails.push_back(rank);
                tailIndex.push_back(i);
            } else {
                *at = rank;
                tailIndex[position] = i;
            }
            previous[i] = position > 0 ? tailIndex[position - 1] : SIZE_MAX;
        }
        for (std::size_t i = tailIndex.empty() ? SIZE_MAX : tailIndex.back(); i != SIZE_MAX;
             i = previous[i]) {
            staysInOrder[newOrder[i]] = true;
        }
    }
    for (const auto& section : sections_) {
        for (const auto& object : section.objects) {
            auto old = oldPositions.find(object.get());
            IndexPath now = newPositions.at(object.get());
            if (old == oldPositions.end()) {
                objectChanges.push_back({object, {}, now, Type::Insert});
            } else if (!staysInOrder[object.get()] ||
                       before[old->second.section].name != sections_[now.section].name) {
                objectChanges.push_back({object, old->second, now, Type::Move});
            } else if (wasUpdated(object.get())) {
                objectChanges.push_back({object, old->second, now, Type::Update});
            }
        }
    }
    if (sectionChanges.empty() && objectChanges.empty()) return;
    delegate_->controllerWillChangeContent(*this);
    for (const auto& c : sectionChanges) {
        delegate_->controllerDidChangeSection(*this, c.name, c.index, c.type);
    }
    for (const auto& c : objectChanges) {
        delegate_->controllerDidChangeObject(*this, c.object, c.before, c.type, c.after);
    }
    delegate_->controllerDidChangeContent(*this);
}

}  // namespace platform
