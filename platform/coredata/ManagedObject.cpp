#include "platform/coredata/ManagedObject.h"

#include <algorithm>

#include "platform/coredata/ManagedObjectContext.h"

namespace platform {

Value ManagedObject::value(std::string_view key) const {
    const Value* found = attributes_.find(key);
    return found ? *found : Value();
}

void ManagedObject::setValue(std::string_view key, Value value) {
    if (indexed_) {
        if (auto context = context_.lock()) context->willChangeValue(*this, key, value);
    }
    if (value.isAbsent()) {
        attributes_.remove(key);
    } else {
        attributes_.set(std::string(key), std::move(value));
    }
    markUpdated();
}

Value ManagedObject::valueForKeyPath(std::string_view keyPath) const {
    std::size_t dot = keyPath.find('.');
    if (dot == std::string_view::npos) return value(keyPath);
    auto next = toOne(keyPath.substr(0, dot));
    if (!next) return Value();
    return next->valueForKeyPath(keyPath.substr(dot + 1));
}

std::shared_ptr<ManagedObject> ManagedObject::toOne(std::string_view relationship) const {
    auto it = toOne_.find(relationship);
    if (it == toOne_.end()) return nullptr;
    auto context = context_.lock();
    return context ? context->objectWithID(it->second) : nullptr;
}

void ManagedObject::setToOne(std::string_view relationship,
                             const std::shared_ptr<ManagedObject>& object) {
    if (object && object->context_.lock() != context_.lock()) return;  // other graphs stay apart
    if (object) {
        toOne_[std::string(relationship)] = object->id_;
    } else {
        auto it = toOne_.find(relationship);
        if (it == toOne_.end()) return;
        toOne_.erase(it);
    }
    markUpdated();
}

std::vector<std::shared_ptr<ManagedObject>> ManagedObject::toMany(
    std::string_view relationship) const {
    std::vector<std::shared_ptr<ManagedObject>> out;
    auto it = toMany_.find(relationship);
    auto context = context_.lock();
    if (it == toMany_.end() || !context) return out;
    for (ManagedObjectID id : it->second) {
        if (auto object = context->objectWithID(id)) out.push_back(std::move(object));
    }
    return out;
}

void ManagedObject::addToMany(std::string_view relationship,
                              const std::shared_ptr<ManagedObject>& object) {
    if (!object || object->context_.lock() != context_.lock()) return;
    auto& ids = toMany_[std::string(relationship)];
    if (std::find(ids.begin(), ids.end(), object->id_) != ids.end()) return;
    ids.push_back(object->id_);
    markUpdated();
}

void ManagedObject::removeFromMany(std::string_view relationship,
                                   const std::shared_ptr<ManagedObject>& object) {
    if (!object) return;
    auto it = toMany_.find(relationship);
    if (it == toMany_.end()) return;
    auto found = std::find(it->second.begin(), it->second.end(), object->id_);
    if (found == it->second.end()) return;
    it->second.erase(found);
    markUpdated();
}

void ManagedObject::markUpdated() {
    if (!inserted_ && !deleted_) updated_ = true;
}

bool ManagedObject::forget(ManagedObjectID id) {
    bool changed = false;
    for (auto it = toOne_.begin(); it != toOne_.end();) {
        if (it->second == id) {
            it = toOne_.erase(it);
            changed = true;
        } else {
            ++it;
        }
    }
    for (auto& [name, ids] : toMany_) {
        auto before = ids.size();
        std::erase(ids, id);
        changed |= ids.size() != before;
    }
    return changed;
}

}  // namespace platform
