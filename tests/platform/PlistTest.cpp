/*
 * Checks PropertyList by turning Value trees into XML text and back, in memory, through files and
 * by way of Python's plistlib. everyType() builds one dictionary that both the round-trip test and
 * the Python test use, so a kind of value added there reaches both. The other tests pin exact
 * text, the limits of dates, input that must be refused and what a write leaves on disk. Failure
 * shows as an empty result or false, with a message in the error argument when one is passed.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "platform/xml/PropertyList.h"
#include "testing/QuietCommand.h"
#include "testing/TemporaryFolder.h"

using platform::Bytes;
using platform::Date;
using platform::PropertyList;
using platform::Value;
using testing_support::TemporaryFolder;

namespace {

// The values sit at edges: both INT64 limits, an empty string, empty data, a date before 1970.
// Keys are deliberately left unsorted ("string" comes before "escapes"), so sorting them anywhere
// on the way would show when the key lists are compared.
Value everyType() {
    // Containers without children and an array within an array make the reader return to the right
    // parent after each closing tag.
    Value nested = Value::dictionary({{"empty dict", Value::dictionary()},
                                      {"empty array", Value::array()},
                                      {"deep", Value::array({Value::array({1, "two"})})}});
    return Value::dictionary({
        {"string", "plain"},
        {"escapes", "a < b & c > d \"q\" 'x'\r\nline\ttab"},
        {"unicode", "中文 😀"},
        {"empty", ""},
        {"integer", 1234567890123},
        {"negative", -42},
        {"max", INT64_MAX},
        {"min", INT64_MIN},
        {"real", 3.25},
        {"whole real", 3.0},
        {"tiny", 1e-300},
        {"true", true},
        {"false", false},
        {"date", Date{1386467467}},
        {"before 1970", Date{-86400}},
        {"data", Value(Bytes{0, 1, 2, 0xfe, 0xff, 0})},
        {"no data", Value(Bytes{})},
        {"array", Value::array({"a", 1, 2.5, false, Date{0}})},
        {"nested", nested},
        {"zz last key", "order is kept"},
    });
}

using testing_support::runQuietly;

}  // namespace

TEST(Plist, RoundTripOfEveryType) {
    const Value original = everyType();
    std::string error;
    auto text = PropertyList::serialize(original, &error);
    ASSERT_TRUE(text) << error;
    EXPECT_NE(text->find("<!DOCTYPE plist"), std::string::npos);
    EXPECT_NE(text->find("<date>2013-12-08T01:51:07Z</date>"), std::string::npos);
    // The bytes 00 01 02 fe ff 00 fill two whole base64 groups, AAEC and /v8A, so no padding is
    // expected.
    EXPECT_NE(text->find("<data>AAEC/v8A</data>"), std::string::npos);
    auto back = PropertyList::parse(*text, &error);
    ASSERT_TRUE(back) << error;
    // The \r in "escapes" is the delicate part: XML turns a raw carriage return into a line feed
    // on reading, so it has to be written in an escaped form to compare equal here.
    EXPECT_EQ(*back, original);
    EXPECT_EQ(back->dictionaryEntries()->keys(), original.dictionaryEntries()->keys());
    // 3.0 has no fraction to tell it from the integer 3, so the type is checked by itself,
    // whatever Value's equality makes of the two.
    EXPECT_TRUE((*back)["whole real"].isDouble());
    EXPECT_TRUE((*back)["integer"].isInteger());

    // Scalars stand alone as a property list too.
    for (const Value& scalar : {Value("x"), Value(7), Value(true), Value(Date{5})}) {
        auto one = PropertyList::parse(*PropertyList::serialize(scalar));
        ASSERT_TRUE(one);
        EXPECT_EQ(*one, scalar);
    }
    auto special = PropertyList::parse(
        *PropertyList::serialize(Value::array({std::nan(""), INFINITY, -INFINITY})));
    ASSERT_TRUE(special);
    // NaN is unequal to itself, so the array can't be compared as a whole and each element is
    // checked separately.
    EXPECT_TRUE(std::isnan((*special)[0].doubleValue()));
    EXPECT_EQ((*special)[1].doubleValue(), INFINITY);
    EXPECT_EQ((*special)[2].doubleValue(), -INFINITY);
}

#if defined(__SSE2__)
TEST(Plist, SubnormalRealSurvivesWhenTheFpuReadsThemAsZero) {
    // As in the JSON writer: a library may have set the FPU to read subnormals as zero.
    const unsigned saved = _mm_getcsr();
    // Sets two MXCSR bits: 0x8000 flushes subnormal results to zero and 0x0040 reads subnormal
    // operands as zero. The other control bits keep their saved state.
    _mm_setcsr(saved | 0x8040);
    auto written = PropertyList::serialize(Value(std::numeric_limits<double>::denorm_min()));
    // Restored before the assertions, because a failing ASSERT returns from the test and would
    // leave the changed mode to the tests that follow.
    _mm_setcsr(saved);
    ASSERT_TRUE(written);
    EXPECT_NE(written->find("<real>5e-324</real>"), std::string::npos) << *written;
}
#endif

TEST(Plist, ReadsPlatformStyleText) {
    // The literal starts straight after the parenthesis because an XML declaration is only allowed
    // at the very beginning of the text.
    const char* text = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>CFBundleDisplayName</key>
	<string>Pelmar</string>
	<key>CFBundleVersion</key>
	<string>1.1.9</string>
	<key>Count</key>
	<integer>0x1F</integer>
	<key>Blob</key>
	<data>
	SGVsbG8s
	IHdvcmxk
	</data>
	<key>When</key>
	<date>2013-12-08T09:41:07+08:00</date>
	<key>Scale</key>
	<real>2</real>
	<key>Provinces</key>
	<array>
		<string>北京</string>
		<string>上海</string>
	</array>
</dict>
</plist>
)";
    std::string error;
    auto value = PropertyList::parse(text, &error);
    ASSERT_TRUE(value) << error;
    EXPECT_EQ((*value)["CFBundleVersion"], Value("1.1.9"));
    // The integer was given in hexadecimal: 0x1F is 16 + 15 = 31.
    EXPECT_EQ((*value)["Count"], Value(31));
    // The base64 is split over two indented lines, so white space inside the element must be
    // skipped: SGVsbG8s gives "Hello," and IHdvcmxk gives " world".
    EXPECT_EQ((*value)["Blob"],
              Value(Bytes{'H', 'e', 'l', 'l', 'o', ',', ' ', 'w', 'o', 'r', 'l', 'd'}));
    // The offset is subtracted to reach UTC: 09:41:07+08:00 is 01:41:07Z, 600 seconds before the
    // 01:51:07Z (1386467467) used in everyType().
    EXPECT_EQ((*value)["When"], Value(Date{1386466867}));
    EXPECT_EQ((*value)["Scale"], Value(2.0));
    EXPECT_EQ((*value)["Provinces"][1], Value("上海"));
}

TEST(Plist, AgreesWithPythonPlistlib) {
    TemporaryFolder tmp;
    // Python writes a carriage return raw, which any XML reader turns into a line feed, so the
    // shared values leave it out.
    Value shared = everyType();
    shared.set("escapes", "a < b & c > d \"q\" 'x'\nline\ttab");
    const std::string ours = tmp / "ours.plist";
    ASSERT_TRUE(PropertyList::writeFile(ours, shared));
    // Python reads ours and writes the same values back in its own layout.
    const std::string theirs = tmp / "theirs.plist";
    // An uncaught Python exception ends with a non-zero status, so a file plistlib can't load
    // already fails here. sort_keys=False makes it keep our key order instead of sorting.
    ASSERT_EQ(
        runQuietly("python3 -c \"import plistlib,sys; plistlib.dump(plistlib.load(open(sys.argv[1],"
                   "'rb')), open(sys.argv[2],'wb'), sort_keys=False)\" '" +
                   ours + "' '" + theirs + "'"),
        0);
    std::string error;
    auto back = PropertyList::readFile(theirs, &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(*back, shared);
}

TEST(Plist, DatesKeepFourDigitYearsAcrossTheWholeRange) {
    // Years 99 and 999 need zero padding to four digits, and the first and last rows are the
    // earliest and latest whole seconds that can be written. -0.5 must round down to 23:59:59 of
    // the day before; cutting off the fraction would give 1970-01-01T00:00:00Z.
    struct Case {
        double seconds;
        const char* text;
    } cases[] = {
        {-62135596800, "0001-01-01T00:00:00Z"},
        {-59037897600, "0099-03-01T00:00:00Z"},
        {-30627458704, "0999-06-15T12:34:56Z"},
        {-0.5, "1969-12-31T23:59:59Z"},
        {1386467467, "2013-12-08T01:51:07Z"},
        {253402300799, "9999-12-31T23:59:59Z"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PropertyList::formatDate(Date{c.seconds}), c.text) << c.seconds;
        auto text = PropertyList::serialize(Value(Date{c.seconds}));
        ASSERT_TRUE(text) << c.text;
        EXPECT_NE(text->find(std::string("<date>") + c.text + "</date>"), std::string::npos);
        auto back = PropertyList::parse(*text);
        ASSERT_TRUE(back) << c.text;
        // The text holds whole seconds, so a fraction is lost on the way: -0.5 comes back as -1.
        EXPECT_EQ(*back, Value(Date{std::floor(c.seconds)})) << c.text;
    }
}

TEST(Plist, RejectsWhatHasNoPropertyListForm) {
    std::string error;
    // A bad value must fail the whole tree even when it is nested or is a key. The last two dates
    // lie one second beyond the limits accepted in DatesKeepFourDigitYearsAcrossTheWholeRange.
    const Value unwritable[] = {
        Value::null(),
        Value(),
        Value::dictionary({{"k", Value::null()}}),
        Value::array({Value("bad \xff utf-8")}),
        Value("control \x01 char"),
        Value::dictionary({{"key\x02", 1}}),
        // Dates outside years 1 to 9999, which the four-digit form cannot hold.
        Value(Date{std::nan("")}),
        Value::array({Value(Date{INFINITY})}),
        Value(Date{-INFINITY}),
        Value(Date{1e300}),
        Value(Date{-1e300}),
        Value(Date{253402300800}),
        Value(Date{-62135596801}),
    };
    for (const Value& v : unwritable) {
        // Cleared on each pass so that a message from the previous value can't satisfy the check
        // below.
        error.clear();
        EXPECT_FALSE(PropertyList::serialize(v, &error));
        EXPECT_FALSE(error.empty());
    }

    // Two dates look valid until their offset is applied: 0001-01-01T00:30+01:00 is 23:30 UTC in
    // year 0, and 9999-12-31T23:30-01:00 falls in year 10000. The twenty-digit integer exceeds
    // INT64_MAX, about 9.2e18.
    const char* unreadable[] = {
        "<plist><integer>12a</integer></plist>",
        "<plist><integer>99999999999999999999</integer></plist>",
        "<plist><real>1.5.2</real></plist>",
        "<plist><date>2013-12-08 01:41:07</date></plist>",
        "<plist><date>2013-13-08T01:41:07Z</date></plist>",
        "<plist><date>0000-06-01T00:00:00Z</date></plist>",
        "<plist><date>0001-01-01T00:30:00+01:00</date></plist>",
        "<plist><date>9999-12-31T23:30:00-01:00</date></plist>",
        "<plist><date>999-06-15T12:34:56Z</date></plist>",
        "<plist><data>!!!!</data></plist>",
        "<plist><dict><key>a</key></dict></plist>",
        "<plist><dict><string>a</string><string>b</string></dict></plist>",
        "<plist><set/></plist>",
        "<plist><string>a</string><string>b</string></plist>",
        "<plist><string>a</plist>",
        "bplist00\x01\x02",
    };
    for (const char* text : unreadable) {
        error.clear();
        EXPECT_FALSE(PropertyList::parse(text, &error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

TEST(Plist, WriteFileReplacesAtomically) {
    TemporaryFolder tmp;
    const std::string path = tmp / "usercfg.plist";
    ASSERT_TRUE(PropertyList::writeFile(path, Value::dictionary({{"userID", "1"}})));
    // The second write goes to an existing path, so it must replace the content, and the count
    // below must still find a single file.
    ASSERT_TRUE(PropertyList::writeFile(path, Value::dictionary({{"userID", "2"}})));
    EXPECT_EQ(*PropertyList::readFile(path), Value::dictionary({{"userID", "2"}}));
    std::size_t files = 0;
    for (auto it = std::filesystem::directory_iterator(tmp.path());
         it != std::filesystem::directory_iterator(); ++it) {
        ++files;
    }
    EXPECT_EQ(files, 1u) << "no temporary file left behind";

    // A failed write leaves the old file as it was.
    std::string error;
    // Two different failures: null has no property list form, and the second path lies in a folder
    // that doesn't exist.
    EXPECT_FALSE(PropertyList::writeFile(path, Value::null(), &error));
    EXPECT_FALSE(PropertyList::writeFile(tmp / "missing/dir/x.plist", Value(1), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(*PropertyList::readFile(path), Value::dictionary({{"userID", "2"}}));
    EXPECT_FALSE(PropertyList::readFile(tmp / "nothing.plist", &error));
}
