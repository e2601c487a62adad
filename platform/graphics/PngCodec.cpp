// PNG through libpng. libpng reports fatal errors by jumping to the set-up point (its default
// also prints to stderr); we install quiet handlers and jump back to the call site. The
// functions that call setjmp keep every C++ object with a destructor in their caller's frame.

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>

#include "platform/graphics/Codecs.h"

namespace platform::graphics::codecs {

namespace {

struct PngState {
    // Input or output bytes.
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t pos = 0;
    std::vector<std::uint8_t>* out = nullptr;
    // Picture.
    std::vector<std::uint32_t>* pixels = nullptr;
    std::vector<png_bytep>* rows = nullptr;
    std::vector<std::uint8_t>* rowBuffer = nullptr;
    const Image* image = nullptr;
    PngCompression compression = PngCompression::Small;
    int width = 0;
    int height = 0;
    char message[200] = {};
};

[[noreturn]] void onError(png_structp png, png_const_charp message) {
    auto* st = static_cast<PngState*>(png_get_error_ptr(png));
    std::strncpy(st->message, message ? message : "error", sizeof st->message - 1);
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

void readBytes(png_structp png, png_bytep out, png_size_t length) {
    auto* st = static_cast<PngState*>(png_get_io_ptr(png));
    if (length > st->size - st->pos) png_error(png, "truncated data");
    std::memcpy(out, st->data + st->pos, length);
    st->pos += length;
}

void writeBytes(png_structp png, png_bytep in, png_size_t length) {
    auto* st = static_cast<PngState*>(png_get_io_ptr(png));
    bool stored = true;
    try {
        st->out->insert(st->out->end(), in, in + length);
    } catch (...) {
        stored = false;
    }
    if (!stored) png_error(png, "out of memory");
}

void flushNothing(png_structp) {}

bool decodeInto(PngState& st) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &st, onError, onWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &st, readBytes);
    png_read_info(png, info);
    png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    if (w == 0 || h == 0 || std::int64_t(w) * h > Image::kMaxPixels) {
        std::strncpy(st.message, "picture too large", sizeof st.message - 1);
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    st.width = static_cast<int>(w);
    st.height = static_cast<int>(h);
    // Everything becomes 8-bit RGBA, in the byte order of our ARGB words.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_filler(png, 0xff, PNG_FILLER_AFTER);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    png_set_bgr(png);
#else
    png_set_swap_alpha(png);
#endif
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != std::size_t(w) * 4) {
        std::strncpy(st.message, "unexpected row layout", sizeof st.message - 1);
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    try {
        st.pixels->resize(std::size_t(w) * h);
        st.rows->resize(h);
    } catch (...) {
        std::strncpy(st.message, "out of memory", sizeof st.message - 1);
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    for (png_uint_32 y = 0; y < h; ++y) {
        (*st.rows)[y] = reinterpret_cast<png_bytep>(st.pixels->data() + std::size_t(y) * w);
    }
    png_read_image(png, st.rows->data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

bool encodeInto(PngState& st) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &st, onError, onWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    const Image& image = *st.image;
    png_uint_32 w = static_cast<png_uint_32>(image.pixelWidth());
    png_uint_32 h = static_cast<png_uint_32>(image.pixelHeight());
    bool opaque = image.isOpaque();
    int channels = opaque ? 3 : 4;
    png_set_write_fn(png, &st, writeBytes, flushNothing);
    png_set_IHDR(png, info, w, h, 8, opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (st.compression == PngCompression::Fast) {
        // Screens are mostly runs of one colour: the left neighbour's difference and zlib's
        // quickest level keep them small at a fraction of the time.
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
        png_set_compression_level(png, 1);
    }
    png_write_info(png, info);
    std::uint8_t* row = st.rowBuffer->data();
    for (png_uint_32 y = 0; y < h; ++y) {
        const std::uint32_t* src = image.pixels() + std::size_t(y) * w;
        for (png_uint_32 x = 0; x < w; ++x) {
            std::uint32_t p = src[x];
            std::uint32_t a = p >> 24, r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
            if (a != 255 && a != 0) {
                r = std::min<std::uint32_t>(255, (r * 255 + a / 2) / a);
                g = std::min<std::uint32_t>(255, (g * 255 + a / 2) / a);
                b = std::min<std::uint32_t>(255, (b * 255 + a / 2) / a);
            } else if (a == 0) {
                r = g = b = 0;
            }
            std::uint8_t* d = row + std::size_t(x) * channels;
            d[0] = static_cast<std::uint8_t>(r);
            d[1] = static_cast<std::uint8_t>(g);
            d[2] = static_cast<std::uint8_t>(b);
            if (!opaque) d[3] = static_cast<std::uint8_t>(a);
        }
        png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

ImagePtr decodePNG(std::span<const std::uint8_t> bytes, double scale, std::string* error) {
    std::vector<std::uint32_t> pixels;
    std::vector<png_bytep> rows;
    PngState st;
    st.data = bytes.data();
    st.size = bytes.size();
    st.pixels = &pixels;
    st.rows = &rows;
    if (!decodeInto(st)) {
        if (error) *error = std::string("PNG: ") + st.message;
        return nullptr;
    }
    // PNG stores straight alpha; ours is premultiplied.
    bool opaque = true;
    for (std::uint32_t& p : pixels) {
        std::uint32_t a = p >> 24;
        if (a == 255) continue;
        opaque = false;
        auto pm = [a](std::uint32_t c) { return (c * a + 127) / 255; };
        p = a << 24 | pm((p >> 16) & 0xff) << 16 | pm((p >> 8) & 0xff) << 8 | pm(p & 0xff);
    }
    ImagePtr image =
        Image::create(st.width, st.height, std::move(pixels), scale, ImageOrientation::Up, opaque);
    if (!image && error) *error = "PNG: unusable size";
    return image;
}

std::optional<std::vector<std::uint8_t>> encodePNG(const Image& image,
                                                   PngCompression compression) {
    std::vector<std::uint8_t> out;
    std::vector<std::uint8_t> rowBuffer(std::size_t(image.pixelWidth()) * 4);
    PngState st;
    st.out = &out;
    st.image = &image;
    st.rowBuffer = &rowBuffer;
    st.compression = compression;
    if (!encodeInto(st)) return std::nullopt;
    return out;
}

}  // namespace platform::graphics::codecs
