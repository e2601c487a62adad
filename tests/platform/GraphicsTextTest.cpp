#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/graphics/Font.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageContext.h"
#include "platform/graphics/TextMeasurer.h"

using namespace platform::graphics;

namespace {

Size measure(const std::string& text, const Font& font, Size constraint,
             LineBreakMode mode = LineBreakMode::WordWrap) {
    return TextMeasurer::current()->measure(text, font, constraint, mode);
}

const std::string kChinese = "激活码将发送到您指定邮箱，请使用激活码登录。";

}  // namespace

TEST(GraphicsText, FontNamesMapToWeightsAndFamilies) {
    EXPECT_TRUE(Font("Arial-BoldMT", 15).isBold());
    EXPECT_FALSE(Font("ArialMT", 15).isBold());
    EXPECT_FALSE(Font("HelveticaNeue", 15).isBold());
    EXPECT_TRUE(Font::boldSystemFont(13).isBold());
    EXPECT_EQ(Font("STHeitiSC-Medium", 14).weight(), FontWeight::Medium);
    EXPECT_TRUE(Font("MicrosoftYaHei", 14).prefersCJK());
    EXPECT_FALSE(Font("Helvetica", 14).prefersCJK());
    EXPECT_EQ(Font("HelveticaNeue", 15).families().rfind("Liberation Sans", 0), 0u);
    EXPECT_EQ(Font("MicrosoftYaHei", 15).families().rfind("WenQuanYi Micro Hei", 0), 0u);
    EXPECT_EQ(Font("HelveticaNeue", 15).withSize(20).pointSize(), 20);
}

TEST(GraphicsText, OneLineSizeGrowsWithTextAndFont) {
    Font font("HelveticaNeue", 15);
    Size one = TextMeasurer::current()->measureLine("Hello", font);
    Size two = TextMeasurer::current()->measureLine("Hello, world", font);
    Size big = TextMeasurer::current()->measureLine("Hello", font.withSize(30));
    double line = font.lineHeight();
    EXPECT_GT(line, 15);
    EXPECT_LT(line, 15 * 1.5);
    EXPECT_GT(one.width, 0);
    EXPECT_GT(two.width, one.width);
    EXPECT_EQ(one.height, std::ceil(line - 1e-6));
    EXPECT_EQ(two.height, one.height);
    EXPECT_NEAR(big.width, one.width * 2, 2);
    EXPECT_GT(Font("Arial-BoldMT", 15).lineHeight(), 0);
    // Bold text is wider than regular text.
    EXPECT_GT(TextMeasurer::current()->measureLine("Hello, world", Font("Arial-BoldMT", 15)).width,
              two.width);
    EXPECT_EQ(TextMeasurer::current()->measureLine("", font), (Size{0, 0}));
}

TEST(GraphicsText, WrapsAtWidthIncludingChinese) {
    for (const char* name : {"HelveticaNeue", "MicrosoftYaHei"}) {
        Font font(name, 15);
        double line = font.lineHeight();
        std::string latin = "The quick brown fox jumps over the lazy dog and keeps on running";
        for (const std::string& text : {latin, kChinese}) {
            Size single = TextMeasurer::current()->measureLine(text, font);
            ASSERT_GT(single.width, 150) << name;
            Size wrapped = measure(text, font, {150, kUnlimited});
            EXPECT_LE(wrapped.width, 150) << name;
            int lines = static_cast<int>(std::lround(wrapped.height / line));
            EXPECT_GE(lines, 2) << name << " " << text;
            EXPECT_NEAR(wrapped.height, std::ceil(lines * line - 1e-6), 1e-9);
            // Narrower constraints never take fewer lines.
            Size narrow = measure(text, font, {80, kUnlimited});
            EXPECT_GE(narrow.height, wrapped.height);
            // A wide constraint keeps one line, as wide as the text.
            EXPECT_EQ(measure(text, font, {10000, kUnlimited}), single);
        }
    }
    // Every Chinese character is a break opportunity: 23 full-width characters of 15 points at
    // 150 points wide need at least 3 lines.
    Font cjk("MicrosoftYaHei", 15);
    Size s = measure(kChinese, cjk, {150, kUnlimited});
    EXPECT_GE(std::lround(s.height / cjk.lineHeight()), 3);
}

TEST(GraphicsText, HeightIsCappedToWholeLinesOfTheConstraint) {
    Font font("HelveticaNeue", 15);
    double line = font.lineHeight();
    std::string text(400, 'x');
    for (int i = 0; i < 400; i += 6) text[i] = ' ';
    Size free = measure(text, font, {100, kUnlimited});
    ASSERT_GT(free.height, 4 * line);
    for (LineBreakMode mode : {LineBreakMode::WordWrap, LineBreakMode::CharWrap,
                               LineBreakMode::Clip, LineBreakMode::TailTruncation}) {
        Size capped = measure(text, font, {100, line * 2.5}, mode);
        EXPECT_EQ(capped.height, std::ceil(2 * line - 1e-6)) << static_cast<int>(mode);
        EXPECT_LE(capped.width, 100);
    }
    // A height below one line still keeps one line.
    EXPECT_EQ(measure(text, font, {100, 3}).height, std::ceil(line - 1e-6));
    // Head and middle truncation stay on one line and within the width.
    for (LineBreakMode mode : {LineBreakMode::HeadTruncation, LineBreakMode::MiddleTruncation}) {
        Size s = measure(text, font, {100, kUnlimited}, mode);
        EXPECT_EQ(s.height, std::ceil(line - 1e-6));
        EXPECT_LE(s.width, 100);
        EXPECT_GT(s.width, 50);
    }
}

TEST(GraphicsText, CharWrapFillsLinesWordWrapDoesNot) {
    Font font("HelveticaNeue", 15);
    // Long words: word wrap leaves ragged lines, character wrap fills each line.
    std::string text = "internationalization localization globalization";
    Size word = measure(text, font, {120, kUnlimited}, LineBreakMode::WordWrap);
    Size chars = measure(text, font, {120, kUnlimited}, LineBreakMode::CharWrap);
    EXPECT_LE(chars.height, word.height);
    EXPECT_GE(chars.width, word.width - 1);
}

TEST(GraphicsText, InvalidUtf8IsMeasuredNotCrashed) {
    Font font("HelveticaNeue", 15);
    // Each byte that is not UTF-8 is measured as one replacement character, and the valid
    // text on either side keeps its place.
    const std::pair<std::string, std::string> cases[] = {
        {"abc\xff\xfe\xc3", "abc\uFFFD\uFFFD\uFFFD"},
        {"\xc3(xyz", "\uFFFD(xyz"},
    };
    for (const auto& [bad, shown] : cases) {
        Size s = TextMeasurer::current()->measureLine(bad, font);
        EXPECT_EQ(s, TextMeasurer::current()->measureLine(shown, font)) << shown;
        EXPECT_GT(s.width, TextMeasurer::current()
                               ->measureLine(shown.substr(0, shown.find("\uFFFD")), font)
                               .width);
    }
}

namespace {

// Every byte is half the point size wide, lines are the point size high, no wrapping.
class ByteMeasurer : public TextMeasurer {
  public:
    Size measure(std::string_view text, const Font& font, Size, LineBreakMode) override {
        ++calls;
        return {text.size() * font.pointSize() / 2, font.pointSize()};
    }
    double lineHeight(const Font& font) override { return font.pointSize(); }
    int calls = 0;
};

}  // namespace

TEST(GraphicsText, TestsCanInstallADeterministicMeasurer) {
    auto fake = std::make_shared<ByteMeasurer>();
    TextMeasurer::setCurrent(fake);
    Font font("HelveticaNeue", 10);
    EXPECT_EQ(TextMeasurer::current()->measureLine("abcd", font), (Size{20, 10}));
    EXPECT_EQ(font.lineHeight(), 10);
    EXPECT_EQ(fake->calls, 1);
    TextMeasurer::setCurrent(nullptr);
    EXPECT_EQ(TextMeasurer::current(), TextMeasurer::pango());
    EXPECT_NE(font.lineHeight(), 10);
}

TEST(GraphicsText, ClosingPunctuationNeverStartsALine) {
    // Five full-width characters fit a line, six do not. Without care the sixth, a closing
    // mark, would stand alone on the second line; kept with its neighbour, the fifth character
    // goes down with it and the first line holds four.
    Font font("MicrosoftYaHei", 15);
    const std::string five = "一二三四五";
    const double fiveWide = TextMeasurer::current()->measureLine(five, font).width;
    const double fourWide = TextMeasurer::current()->measureLine("一二三四", font).width;
    const double line = std::ceil(2 * font.lineHeight() - 1e-6);
    for (const char* mark : {"。", "，", "、", "！", "？", "）", "」", "”", ".", ",", ")"}) {
        const std::string text = five + mark;
        for (LineBreakMode mode : {LineBreakMode::CharWrap, LineBreakMode::WordWrap}) {
            Size s = measure(text, font, {fiveWide + 1, kUnlimited}, mode);
            EXPECT_EQ(s.height, line) << mark << " mode " << static_cast<int>(mode);
            EXPECT_EQ(s.width, fourWide) << mark << " mode " << static_cast<int>(mode);
        }
    }
    // An opening mark does not end a line: it goes down with what it opens.
    Size open = measure("一二三四（五）", font, {fiveWide + 1, kUnlimited}, LineBreakMode::CharWrap);
    EXPECT_EQ(open.width, fourWide);

    // What is drawn is what was measured: the second line starts with "五", whose ink fills the
    // first cell, and "。" follows in the second cell.
    const std::string text = five + "。";
    const double cell = fiveWide / 5;
    ImageContext canvas({fiveWide + 1, 2 * font.lineHeight() + 2}, false, 1.0);
    ASSERT_TRUE(canvas.isValid());
    canvas.context().setFillColor(Color::black());
    Size drawn = canvas.context().drawText(text, Rect(0, 0, fiveWide + 1, kUnlimited), font,
                                           LineBreakMode::CharWrap);
    EXPECT_EQ(drawn, measure(text, font, {fiveWide + 1, kUnlimited}, LineBreakMode::CharWrap));
    ImagePtr image = canvas.makeImage();
    ASSERT_TRUE(image);
    auto inked = [&](double x0, double x1, double y0, double y1) {
        for (int y = static_cast<int>(y0); y < static_cast<int>(y1); ++y)
            for (int x = static_cast<int>(x0); x < static_cast<int>(x1); ++x)
                if ((image->premultipliedARGB(x, y) >> 24) > 128) return true;
        return false;
    };
    const double top = font.lineHeight(), bottom = 2 * font.lineHeight();
    EXPECT_TRUE(inked(cell * 0.5, cell, top, bottom));  // "五" reaches its cell's right half
    EXPECT_TRUE(inked(cell, cell * 2, top, bottom));    // "。" after it
    EXPECT_FALSE(inked(cell * 4, fiveWide + 1, 0, top));  // the first line ends after four
}

TEST(GraphicsText, HeldPunctuationThatCannotFitStillWraps) {
    // A run of marks with no allowed break in it: the text wraps within its width anyway.
    Font font("MicrosoftYaHei", 15);
    const std::string marks = "。。。。。。。。。。。。";
    Size s = measure(marks, font, {40, kUnlimited}, LineBreakMode::CharWrap);
    EXPECT_LE(s.width, 40);
    EXPECT_GE(std::lround(s.height / font.lineHeight()), 4);
}

// Where a text breaks: a number (with its sign, its percent, its separators, Arabic ones too),
// and (wrapping at words) a word, that fits on a line is never split between two lines,
// whatever the direction of the text around it. Laid out in the chat
// bubbles' fonts and widths (character wrapping in 180 points and in the widest line measured
// there plus the label's 5 points; word wrapping in 185), and in every width from the
// narrowest that holds the text's longest number to the whole text's.
TEST(GraphicsText, ALineNeverBreaksInsideANumberOrAWordThatFitsOnIt) {
    const std::string texts[] = {
        "مرحبا بالعالم שלום עולם 123 abcZ",
        "שלום עולם 4567 ומשהו 89 abc",
        "Hello world 123 abcZ and 4567 more",
        "订单号 20260318 金额 1,234.56 元，12:30 到",
        "مرحبا ١٢٣٤ بالعالم",
        "المبلغ ١٬٢٣٤٫٥٦ دينار فقط",
        "التغير -12.5% اليوم",
        "Down -12.5% today, up +3.25% after",
    };
    struct Bubble {
        Font font;
        LineBreakMode mode;
        double width;
    };
    const Bubble bubbles[] = {
        {Font::systemFont(16), LineBreakMode::CharWrap, 180},
        {Font::systemFont(15), LineBreakMode::CharWrap, 180},
        {Font::systemFont(14), LineBreakMode::WordWrap, 185},
    };
    auto measurer = TextMeasurer::pango();
    // The numbers (digits, and a mark between two digits) and the words (between spaces).
    struct Piece {
        std::size_t start, end;
        bool number;
    };
    auto piecesOf = [](const std::string& text) {
        std::vector<Piece> pieces;
        auto isDigit = [&](std::size_t i) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            // ASCII digits, and Arabic-Indic ones (U+0660..U+0669: D9 A0..A9).
            if (c >= '0' && c <= '9') return std::size_t{1};
            if (c == 0xD9 && i + 1 < text.size() &&
                static_cast<unsigned char>(text[i + 1]) >= 0xA0 &&
                static_cast<unsigned char>(text[i + 1]) <= 0xA9)
                return std::size_t{2};
            return std::size_t{0};
        };
        // The marks between two digits of one number: ",", ".", ":", and the Arabic decimal
        // and thousands separators (U+066B, U+066C: D9 AB, D9 AC).
        auto separator = [&](std::size_t i) {
            if (text[i] == ',' || text[i] == '.' || text[i] == ':') return std::size_t{1};
            if (static_cast<unsigned char>(text[i]) == 0xD9 && i + 1 < text.size() &&
                (static_cast<unsigned char>(text[i + 1]) == 0xAB ||
                 static_cast<unsigned char>(text[i + 1]) == 0xAC))
                return std::size_t{2};
            return std::size_t{0};
        };
        for (std::size_t i = 0; i < text.size();) {
            std::size_t n = isDigit(i);
            if (!n) {
                ++i;
                continue;
            }
            std::size_t end = i + n;
            while (end < text.size()) {
                const std::size_t m = separator(end);
                if (std::size_t d = isDigit(end)) {
                    end += d;
                } else if (m && end + m < text.size() && isDigit(end + m)) {
                    end += m;
                } else {
                    break;
                }
            }
            // A sign before it (after a space) and a percent after it are the number's.
            const std::size_t start = i > 0 && (text[i - 1] == '-' || text[i - 1] == '+') &&
                                              (i == 1 || text[i - 2] == ' ')
                                          ? i - 1
                                          : i;
            if (end < text.size() && text[end] == '%') ++end;
            pieces.push_back({start, end, true});
            i = end;
        }
        // Words of letters (Chinese has no words to keep: a line may break between any two of
        // its characters).
        for (std::size_t i = 0; i < text.size();) {
            const std::size_t end = std::min(text.find(' ', i), text.size());
            const bool chinese = std::any_of(text.begin() + i, text.begin() + end, [](char c) {
                return static_cast<unsigned char>(c) >= 0xE3;
            });
            if (end > i && !chinese) pieces.push_back({i, end, false});
            i = end + 1;
        }
        return pieces;
    };
    int laidOut = 0, split = 0;
    for (const Bubble& bubble : bubbles) {
        for (const std::string& text : texts) {
            const auto pieces = piecesOf(text);
            double narrowest = 0;
            for (const Piece& piece : pieces) {
                if (piece.number)
                    narrowest = std::max(
                        narrowest,
                        measurer->measureLine(text.substr(piece.start, piece.end - piece.start),
                                              bubble.font)
                            .width);
            }
            const double whole = measurer->measureLine(text, bubble.font).width;
            std::vector<double> widths = {
                bubble.width,
                measurer->measure(text, bubble.font, Size{bubble.width, kUnlimited}, bubble.mode)
                        .width +
                    5};
            for (double w = std::ceil(narrowest); w <= whole + 1; w += 0.5) widths.push_back(w);
            for (double width : widths) {
                for (const Piece& piece : pieces) {
                    const std::string shown = text.substr(piece.start, piece.end - piece.start);
                    // A word may be split by character wrapping; one that does not fit may be
                    // split wherever.
                    if (!piece.number && bubble.mode == LineBreakMode::CharWrap) continue;
                    if (measurer->measureLine(shown, bubble.font).width > width) continue;
                    const auto rects =
                        TextMeasurer::rangeRects(text, bubble.font, width, TextAlignment::Left,
                                                 piece.start, piece.end, bubble.mode);
                    ++laidOut;
                    std::vector<double> lines;
                    for (const Rect& r : rects)
                        if (std::find(lines.begin(), lines.end(), r.origin.y) == lines.end())
                            lines.push_back(r.origin.y);
                    if (lines.size() == 1) continue;
                    if (++split <= 8)
                        ADD_FAILURE() << "\"" << shown << "\" of \"" << text << "\" on "
                                      << lines.size() << " lines in " << width << " points at "
                                      << bubble.font.pointSize()
                                      << (bubble.mode == LineBreakMode::CharWrap
                                              ? ", character wrapping"
                                              : ", word wrapping");
                }
            }
        }
    }
    EXPECT_EQ(split, 0) << "pieces split across lines";
    EXPECT_GT(laidOut, 1000);

    // A number longer than a line is split where the line ends, as the text must go on; the
    // other numbers and the punctuation stay held.
    const std::string longNumber = "0123456789012345678901234567890123456789";
    const std::string text = "编号" + longNumber + "，共 123 件，金额 4567 元。";
    int longSplit = 0;
    for (const Bubble& bubble : bubbles) {
        const double longWidth = measurer->measureLine(longNumber, bubble.font).width;
        for (double width = 80; width < longWidth; width += 0.5) {
            const Size size =
                measurer->measure(text, bubble.font, Size{width, kUnlimited}, bubble.mode);
            EXPECT_LE(size.width, std::ceil(width));  // sizes are whole points
            for (const std::string piece : {"123", "4567", "元。"}) {
                const std::size_t at = text.rfind(piece);  // not the long number's digits
                const auto rects = TextMeasurer::rangeRects(
                    text, bubble.font, width, TextAlignment::Left, at, at + piece.size(),
                    bubble.mode);
                ASSERT_FALSE(rects.empty()) << piece;
                const bool oneLine =
                    std::all_of(rects.begin(), rects.end(), [&](const Rect& r) {
                        return r.origin.y == rects.front().origin.y;
                    });
                if (!oneLine && ++longSplit <= 4)
                    ADD_FAILURE() << "\"" << piece << "\" split beside a number longer than a "
                                  << "line, in " << width << " points at "
                                  << bubble.font.pointSize();
            }
        }
    }
    EXPECT_EQ(longSplit, 0);
}

TEST(GraphicsText, WrappingDrawsOnlyTheTextsOwnCharacters) {
    // A line broken inside a word ends with the word's part, never with an added hyphen: the
    // wrapped text draws exactly what its lines drawn one by one draw.
    struct Case {
        const char* name;
        std::string first;
        std::string rest;
        LineBreakMode mode;
    } cases[] = {
        {"word wrap inside a long word", "abcdefghij", "klmnop", LineBreakMode::WordWrap},
        {"character wrap inside a word", "abcdefghij", "klmnop", LineBreakMode::CharWrap},
        {"a chat text", "来自桌面的文字 paste-te", "st", LineBreakMode::CharWrap},
    };
    Font font("MicrosoftYaHei", 15);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double width = TextMeasurer::current()->measureLine(c.first, font).width + 0.5;
        const Size box{width + 20, 2 * font.lineHeight() + 4};
        auto draw = [&](auto&& paint) {
            ImageContext canvas(box, false, 1.0);
            canvas.context().setFillColor(Color::black());
            paint(canvas.context());
            return canvas.makeImage();
        };
        ImagePtr wrapped = draw([&](GraphicsContext& g) {
            g.drawText(c.first + c.rest, Rect(0, 0, width, kUnlimited), font, c.mode);
        });
        ImagePtr lines = draw([&](GraphicsContext& g) {
            g.drawText(c.first, Rect(0, 0, kUnlimited, kUnlimited), font, c.mode);
            g.drawText(c.rest, Rect(0, font.lineHeight(), kUnlimited, kUnlimited), font, c.mode);
        });
        ASSERT_TRUE(wrapped && lines);
        int differing = 0;
        for (int y = 0; y < wrapped->pixelHeight(); ++y)
            for (int x = 0; x < wrapped->pixelWidth(); ++x)
                differing += wrapped->premultipliedARGB(x, y) != lines->premultipliedARGB(x, y);
        EXPECT_EQ(differing, 0);
    }
}

TEST(GraphicsText, EmojiAreDrawnInColourOneEmojiWideEndingAtTheMeasuredWidth) {
    // In every font the screens name, each emoji is drawn as the colour emoji face paints it:
    // in its own colours, whatever the text's colour (a box of hexadecimal digits, or a black
    // and white outline face, takes the text's colour); as one emoji (a family is one picture,
    // not its three members); and its ink ends where its measured width does, so that what is
    // laid out by the measurement holds what is drawn. The text is drawn in pure blue, a colour
    // none of these emoji has.
    const Font fonts[] = {
        Font::systemFont(17),           Font::boldSystemFont(15),
        Font("HelveticaNeue", 16),      Font("HelveticaNeue-Bold", 14),
        Font("HelveticaNeue-UltraLight", 20), Font("Arial", 12),
        Font("MicrosoftYaHei", 14),     Font("STHeitiSC-Medium", 15),
    };
    struct Emoji {
        std::string text;
        bool saturated;  // mostly strong colours (the family is grey figures on a light plate)
    };
    const Emoji emoji[] = {
        {"\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7", false},  // 👨‍👩‍👧
        {"\xF0\x9F\x87\xA8\xF0\x9F\x87\xB3", true},                                        // 🇨🇳
        {"\xF0\x9F\x98\x80", true},                                                        // 😀
        {"\xE2\x9D\xA4\xEF\xB8\x8F", true},                                                // ❤️
    };
    constexpr double kScale = 4;
    for (const Font& font : fonts) {
        for (const Emoji& e : emoji) {
            SCOPED_TRACE(font.name() + " " + std::to_string(font.pointSize()) + " " + e.text);
            const Size measured = TextMeasurer::current()->measureLine(e.text, font);
            const Size box{measured.width + 20, measured.height + 10};
            ImageContext canvas(box, true, kScale);
            canvas.context().setFillColor(Color::whiteColor());
            canvas.context().fillRect(Rect(Point{0, 0}, box));
            canvas.context().setFillColor(Color(0, 0, 1, 1));
            canvas.context().drawText(e.text, Rect(0, 5, kUnlimited, kUnlimited), font,
                                      LineBreakMode::Clip);
            ImagePtr image = canvas.makeImage();
            ASSERT_TRUE(image);
            int inked = 0, textColoured = 0, colourful = 0, left = image->pixelWidth(), right = -1;
            for (int y = 0; y < image->pixelHeight(); ++y)
                for (int x = 0; x < image->pixelWidth(); ++x) {
                    const Rgba8 p = image->pixel(x, y);
                    if (p.r > 235 && p.g > 235 && p.b > 235) continue;
                    ++inked;
                    textColoured += p.b > p.r + 60 && p.b > p.g + 60;
                    colourful += std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b}) > 90;
                    left = std::min(left, x);
                    right = std::max(right, x + 1);
                }
            ASSERT_GT(inked, 0);
            EXPECT_LT(textColoured, inked / 20) << textColoured << " of " << inked;
            if (e.saturated) {
                EXPECT_GT(colourful, inked / 2) << colourful << " of " << inked;
            }
            const double inkLeft = left / kScale, inkRight = right / kScale;
            const double size = font.pointSize();
            // One emoji wide, measured and drawn.
            EXPECT_GT(measured.width, 0.9 * size);
            EXPECT_LT(measured.width, 1.5 * size);
            EXPECT_GT(inkRight - inkLeft, 0.8 * size);
            // The ink ends at the measured width (which is rounded up to a whole point).
            EXPECT_LE(inkRight, measured.width + 0.25);
            EXPECT_GE(inkRight, measured.width - 0.15 * size - 1);
            EXPECT_GE(inkLeft, 0);
            // One line high, as measured.
            EXPECT_EQ(measured.height, std::ceil(font.lineHeight() - 1e-6));
        }
    }
}
