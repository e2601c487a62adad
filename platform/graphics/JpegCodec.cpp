// JPEG through libjpeg(-turbo). libjpeg reports fatal errors by calling a function that must not
// return; its default ends the process. We jump back to the call site instead and release the
// codec there. The functions that call setjmp keep no C++ objects with destructors in their own
// frame, so the jump skips nothing that needs cleaning up.

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// jpeglib.h needs FILE and size_t declared first.
#include <jerror.h>
#include <jpeglib.h>

#include "platform/graphics/Codecs.h"

namespace platform::graphics::codecs {

namespace {

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr J_COLOR_SPACE kWordColorSpace = JCS_EXT_BGRA;
constexpr J_COLOR_SPACE kWordColorSpaceNoAlpha = JCS_EXT_BGRX;
#else
constexpr J_COLOR_SPACE kWordColorSpace = JCS_EXT_ARGB;
constexpr J_COLOR_SPACE kWordColorSpaceNoAlpha = JCS_EXT_XRGB;
#endif

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// What libjpeg itself may hold while decoding, beside the picture we decode into. A
// progressive picture keeps every coefficient of every component until its last scan: two bytes
// each, so this lets through three full-resolution components at the pixel limit (a colour
// picture of the largest size) and refuses more. Without it libjpeg asks for whatever the
// frame header declares.
constexpr long kMaxDecoderMemory = static_cast<long>(Image::kMaxPixels * 3 * 2 + (16 << 20));

[[noreturn]] void failJump(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    int code = cinfo->err->msg_code;
    if (code == JERR_NO_BACKING_STORE || code == JERR_OUT_OF_MEMORY) {
        // Past the memory bound (libjpeg would then spill to a backing store we don't have).
        std::snprintf(err->message, sizeof err->message, "picture needs too much memory");
    } else {
        (*cinfo->err->format_message)(cinfo, err->message);
    }
    std::longjmp(err->jump, 1);
}

// Warnings are quiet, except those of missing data: running out of input, or picture data
// broken off by a marker. libjpeg would pad the rest of the picture with grey and carry on,
// and a half-received picture must not pass for a whole one.
void onMessage(j_common_ptr cinfo, int level) {
    if (level != -1) return;
    int code = cinfo->err->msg_code;
    if (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER) failJump(cinfo);
}

std::uint16_t read16(const std::uint8_t* p, bool little) {
    return little ? static_cast<std::uint16_t>(p[0] | p[1] << 8)
                  : static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}

std::uint32_t read32(const std::uint8_t* p, bool little) {
    return little ? (std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                     std::uint32_t(p[3]) << 24)
                  : (std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 |
                     std::uint32_t(p[2]) << 8 | std::uint32_t(p[3]));
}

ImageOrientation fromExif(unsigned value) {
    switch (value) {
        case 2:
            return ImageOrientation::UpMirrored;
        case 3:
            return ImageOrientation::Down;
        case 4:
            return ImageOrientation::DownMirrored;
        case 5:
            return ImageOrientation::LeftMirrored;
        case 6:
            return ImageOrientation::Right;
        case 7:
            return ImageOrientation::RightMirrored;
        case 8:
            return ImageOrientation::Left;
        default:
            return ImageOrientation::Up;
    }
}

unsigned toExif(ImageOrientation o) {
    switch (o) {
        case ImageOrientation::Up:
            return 1;
        case ImageOrientation::UpMirrored:
            return 2;
        case ImageOrientation::Down:
            return 3;
        case ImageOrientation::DownMirrored:
            return 4;
        case ImageOrientation::LeftMirrored:
            return 5;
        case ImageOrientation::Right:
            return 6;
        case ImageOrientation::RightMirrored:
            return 7;
        case ImageOrientation::Left:
            return 8;
    }
    return 1;
}

// The payload of an APP1 segment: "Exif\0\0", then a TIFF header and IFD0. Every offset comes
// from the file, so every read is checked against the payload's end.
ImageOrientation orientationFromExif(const std::uint8_t* p, std::size_t n) {
    static const std::uint8_t kExif[6] = {'E', 'x', 'i', 'f', 0, 0};
    if (n < 6 + 8 || std::memcmp(p, kExif, 6) != 0) return ImageOrientation::Up;
    const std::uint8_t* t = p + 6;
    std::size_t tn = n - 6;
    bool little;
    if (t[0] == 'I' && t[1] == 'I') {
        little = true;
    } else if (t[0] == 'M' && t[1] == 'M') {
        little = false;
    } else {
        return ImageOrientation::Up;
    }
    if (read16(t + 2, little) != 42) return ImageOrientation::Up;
    std::uint32_t ifd = read32(t + 4, little);
    if (ifd > tn || tn - ifd < 2) return ImageOrientation::Up;
    unsigned count = read16(t + ifd, little);
    for (unsigned i = 0; i < count; ++i) {
        std::size_t entry = ifd + 2 + std::size_t(i) * 12;
        if (entry > tn || tn - entry < 12) break;
        if (read16(t + entry, little) != 0x0112) continue;
        unsigned type = read16(t + entry + 2, little);
        std::uint32_t values = read32(t + entry + 4, little);
        if (type != 3 || values < 1) return ImageOrientation::Up;  // must be one SHORT
        return fromExif(read16(t + entry + 8, little));
    }
    return ImageOrientation::Up;
}

struct DecodeState {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::vector<std::uint32_t>* pixels = nullptr;
    int width = 0;
    int height = 0;
    char message[JMSG_LENGTH_MAX] = {};
};

// Every 8x8 block of a scan that carries DC values costs at least one bit in Huffman coding
// (a baseline scan, or the first scan of a progressive picture, which must be a DC one). So the
// data must hold an eighth of a byte per block of the first scan, or it cannot be the picture
// its header declares; libjpeg would otherwise reserve the whole picture's memory (and a
// progressive picture's coefficients) before finding the data missing. Arithmetic coding has
// no such floor; its pictures are bounded by the memory limit and the row-by-row growth alone.
bool dataCanHoldFirstScan(const jpeg_decompress_struct& cinfo, std::size_t size) {
    if (cinfo.arith_code || cinfo.Ss != 0 || cinfo.comps_in_scan <= 0) return true;
    std::uint64_t blocks = 0;
    for (int i = 0; i < cinfo.comps_in_scan; ++i) {
        const jpeg_component_info* c = cinfo.cur_comp_info[i];
        if (!c) continue;
        blocks += std::uint64_t(c->width_in_blocks) * c->height_in_blocks;
    }
    return blocks / 8 <= size;
}

bool decodeInto(DecodeState& st) {
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = failJump;
    err.pub.emit_message = onMessage;
    err.message[0] = '\0';
    if (setjmp(err.jump)) {
        std::memcpy(st.message, err.message, sizeof st.message);
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    cinfo.mem->max_memory_to_use = kMaxDecoderMemory;
    jpeg_mem_src(&cinfo, st.data, static_cast<unsigned long>(st.size));
    jpeg_read_header(&cinfo, TRUE);
    // The frame header is all a sender needs to make libjpeg reserve memory for the whole
    // picture when decoding starts, so the size is checked here, before that.
    std::int64_t declared = std::int64_t(cinfo.image_width) * cinfo.image_height;
    if (cinfo.image_width == 0 || cinfo.image_height == 0 || declared > Image::kMaxPixels) {
        std::snprintf(st.message, sizeof st.message, "picture too large (%ux%u)",
                      cinfo.image_width, cinfo.image_height);
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    if (!dataCanHoldFirstScan(cinfo, st.size)) {
        std::snprintf(st.message, sizeof st.message,
                      "picture data too short for its declared size (%ux%u, %zu bytes)",
                      cinfo.image_width, cinfo.image_height, st.size);
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : kWordColorSpace;
    jpeg_start_decompress(&cinfo);
    std::int64_t count = std::int64_t(cinfo.output_width) * cinfo.output_height;
    if (cinfo.output_width == 0 || cinfo.output_height == 0 || count > Image::kMaxPixels) {
        std::snprintf(st.message, sizeof st.message, "picture too large (%ux%u)",
                      cinfo.output_width, cinfo.output_height);
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    st.width = static_cast<int>(cinfo.output_width);
    st.height = static_cast<int>(cinfo.output_height);
    // The picture's memory grows with the rows actually decoded (doubling, so the copies stay
    // linear): a picture whose data ends early is refused at the first missing row, having
    // cost only the rows before it.
    const std::size_t total = static_cast<std::size_t>(count);
    while (cinfo.output_scanline < cinfo.output_height) {
        const std::size_t needed = std::size_t(cinfo.output_scanline + 1) * st.width;
        if (needed > st.pixels->size()) {
            try {
                std::size_t grown = std::max(needed, std::max<std::size_t>(
                                                         st.pixels->size() * 2,
                                                         std::size_t(16) * st.width));
                st.pixels->resize(std::min(total, grown));
            } catch (...) {
                std::snprintf(st.message, sizeof st.message, "out of memory");
                jpeg_destroy_decompress(&cinfo);
                return false;
            }
        }
        JSAMPROW row = reinterpret_cast<JSAMPROW>(st.pixels->data() +
                                                  std::size_t(cinfo.output_scanline) * st.width);
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    if (cmyk) {
        // Four bytes C, M, Y, K per pixel, in place. Photoshop writes them inverted (its
        // Adobe marker tells), everyone else plain.
        bool inverted = cinfo.saw_Adobe_marker;
        std::uint8_t* bytes = reinterpret_cast<std::uint8_t*>(st.pixels->data());
        for (std::size_t i = 0; i < st.pixels->size(); ++i) {
            std::uint32_t c = bytes[i * 4], m = bytes[i * 4 + 1], y = bytes[i * 4 + 2],
                          k = bytes[i * 4 + 3];
            if (!inverted) {
                c = 255 - c;
                m = 255 - m;
                y = 255 - y;
                k = 255 - k;
            }
            std::uint32_t r = (c * k + 127) / 255, g = (m * k + 127) / 255, b = (y * k + 127) / 255;
            (*st.pixels)[i] = 0xff000000u | r << 16 | g << 8 | b;
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

struct EncodeState {
    const Image* image = nullptr;
    int quality = 75;
    unsigned exif = 1;
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    // One row of a picture with transparency, laid over white (sized before encoding starts).
    std::vector<std::uint32_t>* flattened = nullptr;
};

bool encodeInto(EncodeState& st) {
    jpeg_compress_struct cinfo;
    ErrorManager err;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = failJump;
    err.pub.emit_message = onMessage;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::free(st.out);
        st.out = nullptr;
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &st.out, &st.outSize);
    cinfo.image_width = static_cast<JDIMENSION>(st.image->pixelWidth());
    cinfo.image_height = static_cast<JDIMENSION>(st.image->pixelHeight());
    cinfo.input_components = 4;
    cinfo.in_color_space = kWordColorSpaceNoAlpha;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, st.quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    if (st.exif != 1) {
        // "Exif\0\0", a little-endian TIFF header, IFD0 with the one orientation entry.
        JOCTET app1[] = {'E', 'x',  'i',  'f', 0,
                         0,   'I',  'I',  42,  0,
                         8,   0,    0,    0,   1,
                         0,   0x12, 0x01, 3,   0,
                         1,   0,    0,    0,   static_cast<JOCTET>(st.exif),
                         0,   0,    0,    0,   0,
                         0,   0};
        jpeg_write_marker(&cinfo, JPEG_APP0 + 1, app1, sizeof app1);
    }
    const std::uint32_t* pixels = st.image->pixels();
    const std::size_t width = static_cast<std::size_t>(st.image->pixelWidth());
    while (cinfo.next_scanline < cinfo.image_height) {
        const std::uint32_t* source = pixels + std::size_t(cinfo.next_scanline) * width;
        if (st.flattened) {
            // A JPEG has no transparency: what is see-through shows white, as the picture
            // looks on a page, not the black its premultiplied pixels hold.
            std::uint32_t* out = st.flattened->data();
            for (std::size_t x = 0; x < width; ++x) {
                const std::uint32_t p = source[x];
                const std::uint32_t under = 255 - (p >> 24);
                auto channel = [&](int shift) {
                    return std::min<std::uint32_t>(255, ((p >> shift) & 0xff) + under) << shift;
                };
                out[x] = 0xff000000u | channel(16) | channel(8) | channel(0);
            }
            source = out;
        }
        // libjpeg only reads the rows it is given.
        JSAMPROW row = reinterpret_cast<JSAMPROW>(const_cast<std::uint32_t*>(source));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

}  // namespace

ImageOrientation exifOrientation(std::span<const std::uint8_t> b) {
    // Walk the segments before the picture data looking for APP1 "Exif".
    if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8) return ImageOrientation::Up;
    std::size_t pos = 2;
    while (pos + 4 <= b.size()) {
        if (b[pos] != 0xFF) return ImageOrientation::Up;
        std::uint8_t marker = b[pos + 1];
        if (marker == 0xFF) {  // fill byte
            ++pos;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) return ImageOrientation::Up;  // EOI, SOS
        std::size_t length = std::size_t(b[pos + 2]) << 8 | b[pos + 3];
        if (length < 2 || length > b.size() - pos - 2) return ImageOrientation::Up;
        if (marker == 0xE1) {
            ImageOrientation o = orientationFromExif(b.data() + pos + 4, length - 2);
            if (o != ImageOrientation::Up) return o;
        }
        pos += 2 + length;
    }
    return ImageOrientation::Up;
}

ImagePtr decodeJPEG(std::span<const std::uint8_t> bytes, double scale, std::string* error) {
    std::vector<std::uint32_t> pixels;
    DecodeState st;
    st.data = bytes.data();
    st.size = bytes.size();
    st.pixels = &pixels;
    if (!decodeInto(st)) {
        if (error) *error = std::string("JPEG: ") + st.message;
        return nullptr;
    }
    ImagePtr image =
        Image::create(st.width, st.height, std::move(pixels), scale, exifOrientation(bytes), true);
    if (!image && error) *error = "JPEG: unusable size";
    return image;
}

int libjpegQuality(double quality) {
    const double q = std::isfinite(quality) ? std::clamp(quality, 0.0, 1.0) : 0.0;
    // From 0.5 up the scale is libjpeg's own, a hundredth of it. Below, libjpeg's scale keeps
    // too little at its low end: at its quality 1 a colour steps by some 32 levels and every
    // colour near mid-grey comes back as #808080, where the smallest file a phone writes still
    // shows the picture, colours and all. So 0 is libjpeg's 20 (a flat colour comes back within
    // some 7 levels per channel) and 0..0.5 runs evenly from there to 50, still smaller files
    // with each step down.
    const double scaled =
        q >= 0.5 ? q * 100 : kLowestLibjpegQuality + q * 2 * (50 - kLowestLibjpegQuality);
    return static_cast<int>(scaled + 0.5);
}

std::optional<std::vector<std::uint8_t>> encodeJPEG(const Image& image, double quality) {
    EncodeState st;
    st.image = &image;
    st.quality = libjpegQuality(quality);
    st.exif = toExif(image.orientation());
    std::vector<std::uint32_t> flattened;
    if (!image.isOpaque()) {
        flattened.resize(std::size_t(image.pixelWidth()));
        st.flattened = &flattened;
    }
    if (!encodeInto(st)) return std::nullopt;
    std::vector<std::uint8_t> out(st.out, st.out + st.outSize);
    std::free(st.out);
    return out;
}

}  // namespace platform::graphics::codecs
