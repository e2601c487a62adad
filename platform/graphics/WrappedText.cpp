#include "platform/graphics/WrappedText.h"

#include <glib.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/foundation/Strings.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/TextEngine.h"

namespace platform::graphics {

namespace {

// Paragraphs are gathered into blocks of up to this many bytes.
constexpr std::size_t kBlockBytes = 2048;
// A paragraph longer than this is cut into blocks of about kBlockBytes.
constexpr std::size_t kLongParagraph = 3072;
// Word wrapping leaves some room at the ends of lines: an estimate fills lines this far.
constexpr double kFilled = 0.93;

bool isLineBreak(char c) { return c == '\n' || c == '\r'; }

bool isIdeographic(gunichar c) { return g_unichar_break_type(c) == G_UNICODE_BREAK_IDEOGRAPHIC; }

// The start of the character that holds byte n.
std::size_t characterStart(std::string_view text, std::size_t n) {
    n = std::min(n, text.size());
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return n;
}

// Where a block cut from a long paragraph ends, at `want` or before it but not before
// `earliest`: after a space, else between two Chinese characters (lines may break there), else
// at the start of the character at `want`.
std::size_t codePointCut(std::string_view text, std::size_t earliest, std::size_t want) {
    want = characterStart(text, want);
    for (std::size_t i = want; i > earliest; --i) {
        if (text[i - 1] == ' ' || text[i - 1] == '\t') return i;
    }
    for (std::size_t i = want; i > earliest; i = characterStart(text, i - 1)) {
        const std::size_t before = characterStart(text, i - 1);
        if (isIdeographic(g_utf8_get_char(text.data() + i)) &&
            isIdeographic(g_utf8_get_char(text.data() + before)))
            return i;
    }
    return want > earliest ? want : characterStart(text, earliest + kBlockBytes / 2);
}

// codePointCut() moved to the start of the character as a reader sees it, so that no block ends
// inside an emoji sequence (a family of joined members, a flag's pair) or between a letter and
// its accents; the end of that character when its start is too early, still within the
// paragraph. Only a "character" longer than a block (marks piled on one letter by the
// thousand) is cut at a code point.
std::size_t cutAt(std::string_view text, std::size_t earliest, std::size_t want) {
    const std::size_t cut = codePointCut(text, earliest, want);
    const std::size_t start = strings::graphemeStart(text, cut);
    if (start > earliest) return start;
    if (start == cut) return cut;
    const std::size_t end = strings::nextGraphemeStart(text, cut);
    return end <= earliest + kBlockBytes ? end : cut;
}

}  // namespace

void WrappedText::set(std::string_view text, const Font& font, double width,
                      TextAlignment alignment) {
    const bool sameLook = font == font_ && width == width_ && alignment == alignment_;
    if (sameLook && !blocks_.empty() && text == text_) return;
    std::vector<Block> old;
    std::size_t prefix = 0, suffix = 0;
    if (sameLook) {
        // What the change left alone: the bytes before its first difference and after its last.
        old.swap(blocks_);
        const std::size_t shorter = std::min(text.size(), text_.size());
        const char* now = text.data();
        const char* was = text_.data();
        constexpr std::size_t kStride = 4096;
        while (prefix + kStride <= shorter && std::memcmp(now + prefix, was + prefix, kStride) == 0)
            prefix += kStride;
        while (prefix < shorter && now[prefix] == was[prefix]) ++prefix;
        const char* nowEnd = now + text.size();
        const char* wasEnd = was + text_.size();
        while (suffix + kStride <= shorter - prefix &&
               std::memcmp(nowEnd - suffix - kStride, wasEnd - suffix - kStride, kStride) == 0)
            suffix += kStride;
        while (suffix < shorter - prefix && nowEnd[-1 - static_cast<std::ptrdiff_t>(suffix)] ==
                                                wasEnd[-1 - static_cast<std::ptrdiff_t>(suffix)])
            ++suffix;
    }
    font_ = font;
    width_ = width;
    alignment_ = alignment;
    lineHeight_ = TextEngine::lineHeight(font_);
    const std::size_t oldSize = text_.size();
    text_.assign(text);
    split(old, prefix, suffix, oldSize);
    for (Block& block : blocks_) {
        if (block.lines < 0 && block.guess < 0) block.guess = estimate(blockText(block));
    }
    if (text_.size() <= kWholeBytes) {
        for (Block& block : blocks_) layOutBlock(block);
    }
}

void WrappedText::split(const std::vector<Block>& old, std::size_t prefix, std::size_t suffix,
                        std::size_t oldSize) {
    blocks_.clear();
    const std::string_view text(text_);
    const std::size_t n = text.size();
    // Blocks wholly before the change stay as they were, but for the last of them, whose end
    // depended on the paragraph after it. The text is split anew from there.
    std::size_t kept = 0;
    while (kept < old.size() && old[kept].start + old[kept].length + 1 < prefix) ++kept;
    kept = kept > 0 ? kept - 1 : 0;
    blocks_.assign(old.begin(), old.begin() + static_cast<std::ptrdiff_t>(kept));
    std::size_t pos = kept < old.size() ? old[kept].start : 0;
    // Once a new block starts a paragraph where an old one did in the unchanged end of the
    // text, the rest is as it was, moved by what the change added or took away.
    auto rejoin = [&](std::size_t at) -> bool {
        // The line break before it unchanged too, so that the old block started a paragraph.
        if (old.empty() || at == 0 || at + suffix <= n || !isLineBreak(text[at - 1])) return false;
        const std::size_t was = at + oldSize - n;
        auto it =
            std::lower_bound(old.begin(), old.end(), was,
                             [](const Block& block, std::size_t i) { return block.start < i; });
        if (it == old.end() || it->start != was) return false;
        for (; it != old.end(); ++it) {
            Block moved = *it;
            moved.start = moved.start + n - oldSize;
            blocks_.push_back(moved);
        }
        carryOver(old, prefix);
        return true;
    };
    bool open = false;
    Block current;
    while (true) {
        std::size_t end = pos;
        while (end < n && !isLineBreak(text[end])) ++end;
        if (end - pos > kLongParagraph) {
            if (open) blocks_.push_back(current);
            open = false;
            if (rejoin(pos)) return;
            std::size_t from = pos;
            while (end - from > kLongParagraph) {
                const std::size_t cut = cutAt(text, from + kBlockBytes / 2, from + kBlockBytes);
                blocks_.push_back(Block{from, cut - from});
                from = cut;
            }
            blocks_.push_back(Block{from, end - from});
        } else if (open && end - current.start <= kBlockBytes) {
            current.length = end - current.start;
        } else {
            if (open) blocks_.push_back(current);
            open = false;
            if (rejoin(pos)) return;
            current = Block{pos, end - pos};
            open = true;
        }
        if (end >= n) break;
        // "\r\n" is one line break, as Pango takes it.
        pos = end + (text[end] == '\r' && end + 1 < n && text[end + 1] == '\n' ? 2 : 1);
    }
    if (open) blocks_.push_back(current);
    carryOver(old, prefix);
}

void WrappedText::carryOver(const std::vector<Block>& old, std::size_t prefix) {
    // A block split anew that came out as it was, before the change, keeps what was known of it.
    for (Block& block : blocks_) {
        if (block.start + block.length >= prefix) break;
        if (block.lines >= 0 || block.guess >= 0) continue;
        auto it = std::lower_bound(old.begin(), old.end(), block.start,
                                   [](const Block& b, std::size_t i) { return b.start < i; });
        if (it != old.end() && it->start == block.start && it->length == block.length) {
            block.lines = it->lines;
            block.guess = it->guess;
        }
    }
}

double WrappedText::estimate(std::string_view text) const {
    double lines = 0;
    std::size_t pos = 0;
    const double room = std::max(1.0, width_ * kFilled);
    while (true) {
        std::size_t end = pos;
        while (end < text.size() && !isLineBreak(text[end])) ++end;
        const double wide = TextEngine::estimatedWidth(text.substr(pos, end - pos), font_);
        lines += std::max(1.0, std::ceil(wide / room));
        if (end >= text.size()) break;
        pos = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
    return lines;
}

void WrappedText::layOutBlock(Block& block) {
    if (block.lines >= 0) return;
    const std::string_view text = blockText(block);
    block.lines = TextEngine::lineCount(text, font_, width_, alignment_);
}

double WrappedText::height() const {
    double sum = 0;
    for (const Block& block : blocks_) sum += block.height(lineHeight_);
    return std::max(sum, lineHeight_);
}

bool WrappedText::isLaidOut() const {
    return std::all_of(blocks_.begin(), blocks_.end(),
                       [](const Block& block) { return block.lines >= 0; });
}

std::size_t WrappedText::blockOf(std::size_t index) const {
    auto it = std::upper_bound(blocks_.begin(), blocks_.end(), index,
                               [](std::size_t i, const Block& block) { return i < block.start; });
    return it == blocks_.begin() ? 0 : static_cast<std::size_t>(it - blocks_.begin()) - 1;
}

double WrappedText::topOf(std::size_t block) const {
    double y = 0;
    for (std::size_t i = 0; i < block && i < blocks_.size(); ++i)
        y += blocks_[i].height(lineHeight_);
    return y;
}

double WrappedText::layOut(double top, double bottom, double keep) {
    if (blocks_.empty()) return keep;
    // What stands at `keep`: a block and a distance into it.
    std::size_t kept = 0;
    double y = 0;
    for (; kept + 1 < blocks_.size(); ++kept) {
        const double h = blocks_[kept].height(lineHeight_);
        if (keep < y + h) break;
        y += h;
    }
    const double into = keep - y;
    y = 0;
    for (Block& block : blocks_) {
        if (y >= bottom) break;
        if (y + block.height(lineHeight_) > top) layOutBlock(block);
        y += block.height(lineHeight_);
    }
    if (keep <= 0) return keep;
    return topOf(kept) + std::min(into, blocks_[kept].height(lineHeight_));
}

void WrappedText::layOutBefore(std::size_t index, double above) {
    if (blocks_.empty()) return;
    std::size_t k = blockOf(index);
    layOutBlock(blocks_[k]);
    double sum = 0;
    while (k > 0 && sum < above) {
        --k;
        layOutBlock(blocks_[k]);
        sum += blocks_[k].height(lineHeight_);
    }
}

Rect WrappedText::caretRect(std::size_t index) {
    if (blocks_.empty()) return Rect(0, 0, 0, lineHeight_);
    const std::size_t k = blockOf(index);
    Block& block = blocks_[k];
    layOutBlock(block);
    const std::size_t local = std::min(index - std::min(index, block.start), block.length);
    Rect r = TextEngine::caretRect(blockText(block), font_, width_, LineBreakMode::WordWrap,
                                   alignment_, local);
    return r.offsetBy(0, topOf(k));
}

std::vector<Rect> WrappedText::rangeRects(std::size_t start, std::size_t end, double top,
                                          double bottom) {
    std::vector<Rect> rects;
    if (start >= end) return rects;
    double y = 0;
    for (Block& block : blocks_) {
        if (y >= bottom) break;
        const std::size_t blockEnd = block.start + block.length;
        if (y + block.height(lineHeight_) > top && block.start < end && blockEnd > start) {
            layOutBlock(block);
            const std::size_t from = std::max(start, block.start) - block.start;
            const std::size_t to = std::min(end, blockEnd) - block.start;
            for (const Rect& r :
                 TextEngine::rangeRects(blockText(block), font_, width_, LineBreakMode::WordWrap,
                                        alignment_, from, to)) {
                const Rect at = r.offsetBy(0, y);
                if (at.maxY() > top && at.minY() < bottom) rects.push_back(at);
            }
        }
        y += block.height(lineHeight_);
    }
    return rects;
}

std::size_t WrappedText::indexAt(Point point) {
    if (blocks_.empty()) return 0;
    std::size_t k = 0;
    double y = 0;
    for (; k + 1 < blocks_.size(); ++k) {
        const double h = blocks_[k].height(lineHeight_);
        if (point.y < y + h) break;
        y += h;
    }
    Block& block = blocks_[k];
    layOutBlock(block);
    // Within the block's lines, also when its guess was taller than it is.
    const double inside = std::min(point.y - y, block.height(lineHeight_) - lineHeight_ / 2);
    return block.start +
           TextEngine::indexAt(blockText(block), font_, width_, alignment_, Point{point.x, inside});
}

void WrappedText::draw(GraphicsContext& gc, Point origin, double top, double bottom) {
    if (lineHeight_ <= 0) return;
    double y = 0;
    for (Block& block : blocks_) {
        if (y >= bottom) break;
        if (y + block.height(lineHeight_) > top) {
            layOutBlock(block);
            const int first = std::max(0, static_cast<int>(std::floor((top - y) / lineHeight_)));
            const int end =
                std::min(block.lines, static_cast<int>(std::ceil((bottom - y) / lineHeight_)));
            if (block.length > 0 && first < end) {
                gc.drawWrappedLines(blockText(block), font_, width_, alignment_,
                                    Point{origin.x, origin.y + y}, first, end);
            }
        }
        y += block.height(lineHeight_);
    }
}

}  // namespace platform::graphics
