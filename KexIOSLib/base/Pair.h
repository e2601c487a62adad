#pragma once
// Pair: a cons cell with two owning references, car and cdr, either of which may be absent.
// Singly linked lists are chains of pairs: each pair's cdr is the next pair, the last pair's
// cdr is absent, and element i is the car of the i-th pair.
//
// A reference holds either a Value (absent Value: nothing there) or another Pair. Indexing
// beyond a list is a caller error: elem() and set() then give nothing, change nothing, report
// kOutOfRange through `error` and write it to the platform log.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "platform/foundation/Value.h"

namespace KexIOSLib {

class Pair;
using PairPtr = std::shared_ptr<Pair>;
using PairObject = std::variant<platform::Value, PairPtr>;

class Pair {
  public:
    static constexpr const char* kOutOfRange = "Element index out of range of Pair list!";

    // What hasCar / hasCdr ask about.
    enum class Kind { Pair, Number, String, Null, Bytes, Date, Array, Dictionary };

    Pair() = default;
    Pair(PairObject car, PairObject cdr);
    virtual ~Pair() = default;

    static PairPtr cons(PairObject car, PairObject cdr);
    static PairPtr consInt(std::int64_t car, PairObject cdr);
    static PairPtr consBool(bool car, PairObject cdr);
    static PairPtr consIntAndInt(std::int64_t car, std::int64_t cdr);
    // A list of the objects in order; no objects give one pair with nothing in it.
    static PairPtr list(const std::vector<PairObject>& objects);
    // n pairs with absent cars; null for n below 1.
    static PairPtr listWithSize(int n);
    // The array's elements in order; null for an empty array.
    static PairPtr listFromArray(const platform::Array& array);

    const PairObject& car() const { return car_; }
    const PairObject& cdr() const { return cdr_; }
    void setCar(PairObject car);
    void setCdr(PairObject cdr);
    // The cdr as the next pair of a list; null when the cdr is not a pair.
    PairPtr rest() const;
    bool hasRest() const { return rest() != nullptr; }

    std::int64_t carInt() const;
    std::int64_t cdrInt() const;
    bool carBool() const;
    bool cdrBool() const;

    int listSize() const;
    std::optional<PairObject> elem(int index, std::string* error = nullptr) const;
    std::int64_t elemInt(int index, std::string* error = nullptr) const;
    bool elemBool(int index, std::string* error = nullptr) const;
    bool set(int index, PairObject value, std::string* error = nullptr);
    bool setIntValue(int index, std::int64_t value, std::string* error = nullptr);
    bool setBoolValue(int index, bool value, std::string* error = nullptr);
    // Element i becomes element j.
    bool setWithElem(int i, int j, std::string* error = nullptr);

    bool hasCar(Kind kind) const;
    bool hasCdr(Kind kind) const;

    // Exactly a Pair on both sides with equal cars and cdrs; an absent car or cdr on this side
    // never compares equal (so two separately built lists differ: their last cdrs are absent).
    bool isEqual(const Pair& other) const;
    // "Pair<car,cdr>"; absent references read "(null)".
    std::string description() const;

  private:
    Pair* walk(int index, std::string* error) const;

    PairObject car_;
    PairObject cdr_;
};

// Helpers on the references.
bool isAbsent(const PairObject& object);
std::string describe(const PairObject& object);

}  // namespace KexIOSLib
