#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>

#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/Value.h"

using platform::Bytes;
using platform::KeyedArchiver;
using platform::Value;

namespace {

// Value's == treats 1 and 1.0 and true alike; archives must keep them apart, so compare the
// types, the bits of doubles and the order of keys as well.
::testing::AssertionResult sameExactly(const Value& a, const Value& b,
                                       const std::string& at = "$") {
    if (a.type() != b.type()) return ::testing::AssertionFailure() << at << ": types differ";
    switch (a.type()) {
        case Value::Type::Double:
        case Value::Type::Date:
            if (std::bit_cast<std::uint64_t>(a.doubleValue()) !=
                std::bit_cast<std::uint64_t>(b.doubleValue()))
                return ::testing::AssertionFailure() << at << ": doubles differ";
            return ::testing::AssertionSuccess();
        case Value::Type::Array:
            if (a.size() != b.size()) return ::testing::AssertionFailure() << at << ": sizes";
            for (std::size_t i = 0; i < a.size(); ++i) {
                auto r = sameExactly(a[i], b[i], at + "[" + std::to_string(i) + "]");
                if (!r) return r;
            }
            return ::testing::AssertionSuccess();
        case Value::Type::Dictionary: {
            if (a.dictionaryEntries()->keys() != b.dictionaryEntries()->keys())
                return ::testing::AssertionFailure() << at << ": keys or their order differ";
            for (const auto& [k, v] : *a.dictionaryEntries()) {
                auto r = sameExactly(v, b[k], at + "." + k);
                if (!r) return r;
            }
            return ::testing::AssertionSuccess();
        }
        default:
            if (!(a == b)) return ::testing::AssertionFailure() << at << ": values differ";
            return ::testing::AssertionSuccess();
    }
}

// An independent CRC-32 (bit by bit), to craft archives whose checksum is right but whose
// content is not.
std::uint32_t referenceCrc32(const Bytes& data) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::uint8_t byte : data) {
        c ^= byte;
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}

// "PLKA", the version, the given body, and a correct checksum.
Bytes sealed(const Bytes& body, std::uint8_t version = KeyedArchiver::kVersion) {
    Bytes out = {'P', 'L', 'K', 'A', version};
    out.reserve(out.size() + body.size() + 4);
    for (std::uint8_t b : body) out.push_back(b);
    std::uint32_t sum = referenceCrc32(out);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(sum >> (8 * i)));
    return out;
}

Value everyKind() {
    Value v;
    v.set("absent", Value())
        .set("null", nullptr)
        .set("false", false)
        .set("true", true)
        .set("zero", 0)
        .set("small", -3)
        .set("max", std::numeric_limits<std::int64_t>::max())
        .set("min", std::numeric_limits<std::int64_t>::min())
        .set("one.0", 1.0)
        .set("negZero", -0.0)
        .set("pi", 3.141592653589793)
        .set("nan", std::nan(""))
        .set("inf", -std::numeric_limits<double>::infinity())
        .set("string", "中文 text \n\t")
        .set("nul", std::string("a\0b", 3))
        .set("empty", "")
        .set("bytes", Bytes{0, 1, 2, 0xFF, 0x80})
        .set("noBytes", Bytes{})
        .set("date", platform::Date{1700000000.125})
        .set("array", Value::array({1, 1.0, "1", true, Value(), nullptr, Value::array()}))
        .set("dict", Value::dictionary({{"z", 1}, {"a", 2}, {"", 3}}))
        .set("emptyDict", Value::dictionary());
    return v;
}

}  // namespace

TEST(FoundationArchive, RoundTripKeepsEveryTypeExactly) {
    Value v = everyKind();
    Bytes data = KeyedArchiver::archive(v);
    auto back = KeyedArchiver::unarchive(data);
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE(sameExactly(*back, v));
    EXPECT_TRUE((*back)["absent"].isAbsent());
    EXPECT_TRUE((*back)["null"].isNull());
    EXPECT_TRUE((*back)["one.0"].isDouble());
    EXPECT_TRUE((*back)["array"][0].isInteger());
    EXPECT_TRUE((*back)["array"][3].isBool());
    EXPECT_TRUE(std::isnan((*back)["nan"].doubleValue()));
    EXPECT_TRUE(std::signbit((*back)["negZero"].doubleValue()));
    // Archiving is deterministic.
    EXPECT_EQ(KeyedArchiver::archive(*back), data);
}

TEST(FoundationArchive, TopLevelScalarsRoundTrip) {
    const Value values[] = {Value(),
                            Value(nullptr),
                            Value(false),
                            Value(127),
                            Value(-64),
                            Value(-65),
                            Value(std::int64_t{1} << 62),
                            Value(0.5),
                            Value("x"),
                            Value(platform::Date{-1.5}),
                            Value(Bytes(1000, 7)),
                            Value(std::string(300, 'q'))};
    for (const Value& v : values) {
        SCOPED_TRACE(v.toJSON());
        auto back = KeyedArchiver::unarchive(KeyedArchiver::archive(v));
        ASSERT_TRUE(back.has_value());
        EXPECT_TRUE(sameExactly(*back, v));
    }
}

TEST(FoundationArchive, LargeContainersRoundTrip) {
    Value v;
    for (int i = 0; i < 2000; ++i) v.set("key" + std::to_string(i), Value::array({i, "v"}));
    auto back = KeyedArchiver::unarchive(KeyedArchiver::archive(v));
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE(sameExactly(*back, v));
}

TEST(FoundationArchive, EveryTruncationAndEveryAlteredByteIsRefused) {
    Bytes data = KeyedArchiver::archive(everyKind());
    for (std::size_t n = 0; n < data.size(); ++n) {
        Bytes prefix(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_FALSE(KeyedArchiver::unarchive(prefix).has_value()) << "length " << n;
    }
    for (std::size_t i = 0; i < data.size(); ++i) {
        for (std::uint8_t flip : {0x01, 0x80, 0xFF}) {
            Bytes altered = data;
            altered[i] ^= flip;
            EXPECT_FALSE(KeyedArchiver::unarchive(altered).has_value())
                << "byte " << i << " ^ " << int(flip);
        }
    }
    Bytes longer = data;
    longer.push_back(0);
    EXPECT_FALSE(KeyedArchiver::unarchive(longer).has_value());
}

TEST(FoundationArchive, WellSealedButMalformedContentIsRefused) {
    // The crafting helper itself must match the real format, or the cases below prove nothing.
    ASSERT_EQ(sealed({4, 84}), KeyedArchiver::archive(Value(42)));
    ASSERT_EQ(referenceCrc32(Bytes{'1', '2', '3', '4', '5', '6', '7', '8', '9'}), 0xCBF43926u);

    const std::uint8_t huge[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
    auto withHugeLength = [&](std::uint8_t tag) {
        Bytes b{tag};
        b.insert(b.end(), std::begin(huge), std::end(huge));
        b.push_back(0);
        return b;
    };
    struct Case {
        const char* what;
        Bytes body;
    };
    const Case cases[] = {
        {"empty body", {}},
        {"unknown tag", {11}},
        {"unknown high tag", {0xFF}},
        {"trailing byte after the value", {1, 1}},
        {"integer without its varint", {4}},
        {"varint that never ends", {4, 0x80, 0x80, 0x80}},
        {"varint longer than 64 bits",
         {4, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02}},
        {"eleven-byte varint", {4, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0}},
        {"short double", {5, 0, 0, 0, 0, 0, 0, 0}},
        {"short date", {8, 0, 0}},
        {"string longer than the data", {6, 5, 'a', 'b'}},
        {"string of huge length", withHugeLength(6)},
        {"bytes of huge length", withHugeLength(7)},
        {"array of huge count", withHugeLength(9)},
        {"dictionary of huge count", withHugeLength(10)},
        {"array count beyond its items", {9, 3, 1, 1}},
        {"dictionary count beyond its entries", {10, 2, 1, 'a', 1}},
        {"dictionary key without a value", {10, 1, 1, 'a'}},
        {"dictionary with a repeated key", {10, 2, 1, 'a', 1, 1, 'a', 2}},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(KeyedArchiver::unarchive(sealed(c.body)).has_value()) << c.what;
    }
}

TEST(FoundationArchive, ForeignHeadersAreRefused) {
    EXPECT_TRUE(KeyedArchiver::unarchive(sealed({1})).has_value());
    EXPECT_FALSE(KeyedArchiver::unarchive(sealed({1}, KeyedArchiver::kVersion + 1)).has_value());
    EXPECT_FALSE(KeyedArchiver::unarchive(sealed({1}, 0)).has_value());

    const std::string json = R"({"a":1})";
    EXPECT_FALSE(KeyedArchiver::unarchive(Bytes(json.begin(), json.end())).has_value());
    EXPECT_FALSE(KeyedArchiver::unarchive(Bytes(4096, 0)).has_value());
}

TEST(FoundationArchive, NestingIsBounded) {
    auto nestedArrays = [](int depth) {
        Bytes body;
        for (int i = 0; i < depth; ++i) body.insert(body.end(), {9, 1});
        body.push_back(1);  // null at the bottom
        return sealed(body);
    };
    auto ok = KeyedArchiver::unarchive(nestedArrays(Value::kMaxJSONDepth));
    ASSERT_TRUE(ok.has_value());
    EXPECT_TRUE(ok->isArray());
    EXPECT_FALSE(KeyedArchiver::unarchive(nestedArrays(Value::kMaxJSONDepth + 1)).has_value());
    EXPECT_FALSE(KeyedArchiver::unarchive(nestedArrays(200000)).has_value());
}
