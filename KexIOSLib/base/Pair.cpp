#include "KexIOSLib/base/Pair.h"

#include <typeinfo>

#include "platform/foundation/Log.h"

namespace KexIOSLib {

namespace {

PairObject normalized(PairObject object) {
    // A null pair pointer means nothing there, like an absent Value.
    if (auto* pair = std::get_if<PairPtr>(&object); pair && !*pair) return platform::Value();
    return object;
}

std::int64_t intOf(const PairObject& object) {
    if (auto* v = std::get_if<platform::Value>(&object)) return v->intValue();
    return 0;
}

bool boolOf(const PairObject& object) {
    if (auto* v = std::get_if<platform::Value>(&object)) return v->boolValue();
    return false;
}

bool isKind(const PairObject& object, Pair::Kind kind) {
    if (isAbsent(object)) return false;
    if (std::holds_alternative<PairPtr>(object)) return kind == Pair::Kind::Pair;
    const auto& v = std::get<platform::Value>(object);
    switch (kind) {
        case Pair::Kind::Pair:
            return false;
        case Pair::Kind::Number:
            return v.isNumber();
        case Pair::Kind::String:
            return v.isString();
        case Pair::Kind::Null:
            return v.isNull();
        case Pair::Kind::Bytes:
            return v.isBytes();
        case Pair::Kind::Date:
            return v.isDate();
        case Pair::Kind::Array:
            return v.isArray();
        case Pair::Kind::Dictionary:
            return v.isDictionary();
    }
    return false;
}

bool equalObjects(const PairObject& mine, const PairObject& theirs) {
    if (isAbsent(mine) || isAbsent(theirs)) return false;
    if (auto* p = std::get_if<PairPtr>(&mine)) {
        auto* q = std::get_if<PairPtr>(&theirs);
        return q && (*p)->isEqual(**q);
    }
    auto* w = std::get_if<platform::Value>(&theirs);
    return w && std::get<platform::Value>(mine) == *w;
}

void report(std::string* error) {
    platform::log(std::string("Pair: ") + Pair::kOutOfRange);
    if (error) *error = Pair::kOutOfRange;
}

}  // namespace

bool isAbsent(const PairObject& object) {
    if (auto* v = std::get_if<platform::Value>(&object)) return v->isAbsent();
    return std::get<PairPtr>(object) == nullptr;
}

std::string describe(const PairObject& object) {
    if (auto* p = std::get_if<PairPtr>(&object)) return *p ? (*p)->description() : "(null)";
    const auto& v = std::get<platform::Value>(object);
    switch (v.type()) {
        case platform::Value::Type::Absent:
            return "(null)";
        case platform::Value::Type::Null:
            return "<null>";
        case platform::Value::Type::String:
            return *v.string();
        case platform::Value::Type::Bool:
        case platform::Value::Type::Integer:
        case platform::Value::Type::Double:
        case platform::Value::Type::Date:
            return v.stringValue();
        default:
            return v.toJSON();
    }
}

Pair::Pair(PairObject car, PairObject cdr)
    : car_(normalized(std::move(car))), cdr_(normalized(std::move(cdr))) {}

PairPtr Pair::cons(PairObject car, PairObject cdr) {
    return std::make_shared<Pair>(std::move(car), std::move(cdr));
}

PairPtr Pair::consInt(std::int64_t car, PairObject cdr) {
    return cons(platform::Value(car), std::move(cdr));
}

PairPtr Pair::consBool(bool car, PairObject cdr) {
    return cons(platform::Value(car), std::move(cdr));
}

PairPtr Pair::consIntAndInt(std::int64_t car, std::int64_t cdr) {
    return cons(platform::Value(car), platform::Value(cdr));
}

PairPtr Pair::list(const std::vector<PairObject>& objects) {
    if (objects.empty()) return std::make_shared<Pair>();
    // Built from the end, so each pair's cdr is the list of the objects after it.
    PairPtr head;
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
        head = head ? cons(*it, head) : cons(*it, platform::Value());
    }
    return head;
}

PairPtr Pair::listWithSize(int n) {
    if (n < 1) return nullptr;
    PairPtr head;
    for (int i = 0; i < n; ++i) {
        head = head ? cons(platform::Value(), head) : std::make_shared<Pair>();
    }
    return head;
}

PairPtr Pair::listFromArray(const platform::Array& array) {
    if (array.empty()) return nullptr;
    std::vector<PairObject> objects(array.begin(), array.end());
    return list(objects);
}

void Pair::setCar(PairObject car) { car_ = normalized(std::move(car)); }
void Pair::setCdr(PairObject cdr) { cdr_ = normalized(std::move(cdr)); }

PairPtr Pair::rest() const {
    if (auto* p = std::get_if<PairPtr>(&cdr_)) return *p;
    return nullptr;
}

std::int64_t Pair::carInt() const { return intOf(car_); }
std::int64_t Pair::cdrInt() const { return intOf(cdr_); }
bool Pair::carBool() const { return boolOf(car_); }
bool Pair::cdrBool() const { return boolOf(cdr_); }

int Pair::listSize() const {
    int n = 1;
    for (PairPtr p = rest(); p; p = p->rest()) ++n;
    return n;
}

Pair* Pair::walk(int index, std::string* error) const {
    if (index < 0) {
        report(error);
        return nullptr;
    }
    const Pair* p = this;
    for (; index > 0; --index) {
        PairPtr next = p->rest();
        if (!next) {
            report(error);
            return nullptr;
        }
        p = next.get();
    }
    return const_cast<Pair*>(p);
}

std::optional<PairObject> Pair::elem(int index, std::string* error) const {
    const Pair* p = walk(index, error);
    if (!p) return std::nullopt;
    return p->car_;
}

std::int64_t Pair::elemInt(int index, std::string* error) const {
    auto e = elem(index, error);
    return e ? intOf(*e) : 0;
}

bool Pair::elemBool(int index, std::string* error) const {
    auto e = elem(index, error);
    return e ? boolOf(*e) : false;
}

bool Pair::set(int index, PairObject value, std::string* error) {
    Pair* p = walk(index, error);
    if (!p) return false;
    p->setCar(std::move(value));
    return true;
}

bool Pair::setIntValue(int index, std::int64_t value, std::string* error) {
    return set(index, platform::Value(value), error);
}

bool Pair::setBoolValue(int index, bool value, std::string* error) {
    return set(index, platform::Value(value), error);
}

bool Pair::setWithElem(int i, int j, std::string* error) {
    auto e = elem(j, error);
    if (!e) return false;
    return set(i, *e, error);
}

bool Pair::hasCar(Kind kind) const { return isKind(car_, kind); }
bool Pair::hasCdr(Kind kind) const { return isKind(cdr_, kind); }

bool Pair::isEqual(const Pair& other) const {
    if (typeid(other) != typeid(Pair)) return false;
    return equalObjects(car_, other.car_) && equalObjects(cdr_, other.cdr_);
}

std::string Pair::description() const {
    return "Pair<" + describe(car_) + "," + describe(cdr_) + ">";
}

}  // namespace KexIOSLib
