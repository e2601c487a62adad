#include "platform/coredata/FetchRequest.h"

#include "platform/coredata/ManagedObject.h"

namespace platform {

namespace {

int rank(const Value& v) {
    switch (v.type()) {
        case Value::Type::Absent:
        case Value::Type::Null:
            return 0;
        case Value::Type::Bool:
        case Value::Type::Integer:
        case Value::Type::Double:
            return 1;
        case Value::Type::String:
            return 2;
        case Value::Type::Date:
            return 3;
        case Value::Type::Bytes:
            return 4;
        default:
            return 5;
    }
}

template <class T>
int threeWay(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

int FetchRequest::compare(const Value& a, const Value& b) {
    int ra = rank(a), rb = rank(b);
    if (ra != rb) return ra < rb ? -1 : 1;
    switch (ra) {
        case 1:
            if (a.isDouble() || b.isDouble()) return threeWay(a.doubleValue(), b.doubleValue());
            return threeWay(a.intValue(), b.intValue());
        case 2:
            return threeWay(*a.string(), *b.string());
        case 3:
            return threeWay(a.date()->secondsSince1970, b.date()->secondsSince1970);
        case 4:
            return threeWay(*a.bytes(), *b.bytes());
        default:
            return 0;
    }
}

FetchRequest::Predicate FetchRequest::equals(std::string keyPath, Value value) {
    std::string description = keyPath + " == " + value.stringValue();
    Predicate::Equality equality{keyPath, value};
    return Predicate{
        std::move(description),
        [keyPath = std::move(keyPath), value = std::move(value)](const ManagedObject& object) {
            Value actual = object.valueForKeyPath(keyPath);
            return !actual.isNil() && compare(actual, value) == 0;
        },
        std::move(equality)};
}

}  // namespace platform
