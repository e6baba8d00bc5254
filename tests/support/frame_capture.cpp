/*
 * Turns 16-bit pixels into frames, stores frames as PNG files and judges a frame against a stored
 * one. Captures copy pixels into a Frame of their own, so later drawing does not change them.
 * Saving widens the pixels to 8-bit RGB and loading narrows them back, which lets the comparison
 * work on exact 16-bit values. The comparison either replaces the stored frame, when the
 * environment asks for it, or loads it, counts differing pixels and leaves pictures behind on
 * failure.
 */
#include "tests/support/frame_capture.h"

#include <png.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "engine/frame/surface.h"
#include "platform/display.h"
#include "platform/headless.h"

namespace testsupport {

namespace {

// Repeats the top bits in the low ones so the full range is reached: 31 becomes 248 | 7 = 255, and
// 0 stays 0. Shifting right by 3 gives the old value back. The argument must already be within 5
// bits.
uint8_t widen5(uint32_t v) { return static_cast<uint8_t>((v << 3) | (v >> 2)); }
uint8_t widen6(uint32_t v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); }

void toRgb(uint16_t p, uint8_t* out) {
    out[0] = widen5(p >> 11);
    out[1] = widen6((p >> 5) & 0x3F);
    out[2] = widen5(p & 0x1F);
}

uint16_t fromRgb(const uint8_t* in) {
    return static_cast<uint16_t>(((in[0] >> 3) << 11) | ((in[1] >> 2) << 5) | (in[2] >> 3));
}

// Expects rgb to hold w * h * 3 bytes, rows packed without padding, since each row is found by
// offset alone.
bool writeRgb(const std::string& path, int32_t w, int32_t h, const std::vector<uint8_t>& rgb) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports errors by jumping back to this setjmp, so a failure in any later png call
    // lands in this cleanup. The order of the tests matters: the jump buffer lives in png, which
    // must exist first.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int32_t y = 0; y < h; ++y)
        png_write_row(png, const_cast<png_bytep>(rgb.data() + static_cast<size_t>(y) * w * 3));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered bytes may reach the disk only at the close, so a full disk can first show here.
    return std::fclose(f) == 0;
}

// Replaces characters one for one, so "Menu/page1" becomes "Menu_page1" and cannot name a
// subfolder. Names that differ only in replaced characters end up as the same file.
std::string sanitized(const std::string& name) {
    std::string s = name;
    for (char& c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.')) c = '_';
    return s;
}

}  // namespace

// The const_cast only satisfies the type of the surface's pixel pointer; captureSurface just reads
// through it.
Frame captureRows(const uint16_t* pixels, int32_t strideBytes, const Rect& r) {
    Surface s{16, 2, strideBytes, reinterpret_cast<uint8_t*>(const_cast<uint16_t*>(pixels)), r};
    return captureSurface(s, r);
}

// Right and bottom are exclusive: left 10 and right 14 give 4 columns. An empty or inverted region
// gives a size of 0. Nothing here trims the region to the surface, so the caller must keep it
// inside.
Frame captureSurface(const Surface& s, const Rect& r) {
    Frame f;
    f.width = r.right > r.left ? r.right - r.left : 0;
    f.height = r.bottom > r.top ? r.bottom - r.top : 0;
    f.pixels.resize(static_cast<size_t>(f.width) * f.height);
    for (int32_t y = 0; y < f.height; ++y)
        for (int32_t x = 0; x < f.width; ++x)
            f.pixels[static_cast<size_t>(y) * f.width + x] = *s.pixelAt(r.left + x, r.top + y);
    return f;
}

Frame captureScreen() {
    Frame f;
    f.width = plat::PANEL_WIDTH;
    f.height = plat::PANEL_HEIGHT;
    f.pixels = plat::headless::frameSnapshot();
    return f;
}

bool savePng(const Frame& frame, const std::string& path) {
    std::vector<uint8_t> rgb(frame.pixels.size() * 3);
    for (size_t i = 0; i < frame.pixels.size(); ++i) toRgb(frame.pixels[i], &rgb[i * 3]);
    return writeRgb(path, frame.width, frame.height, rgb);
}

// Leaves *frame untouched when reading fails, since it is assigned only after the whole image has
// been decoded.
bool loadPng(const std::string& path, Frame* frame) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    // Set after the header is read, which fills in the file's own format, and before
    // PNG_IMAGE_SIZE, which depends on it.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    frame->width = static_cast<int32_t>(image.width);
    frame->height = static_cast<int32_t>(image.height);
    frame->pixels.resize(static_cast<size_t>(frame->width) * frame->height);
    for (size_t i = 0; i < frame->pixels.size(); ++i) frame->pixels[i] = fromRgb(&rgb[i * 3]);
    return true;
}

std::string goldenPath(const std::string& name, const std::string& folder) {
    std::string dir = folder.empty() ? std::string(QUILLON_SOURCE_DIR) + "/tests/golden" : folder;
    return dir + "/" + sanitized(name) + ".png";
}

std::string failureFolder() { return std::string(QUILLON_BIN_DIR) + "/golden-out"; }

::testing::AssertionResult matchesGolden(const Frame& frame, const std::string& name,
                                         const std::string& storedFolder) {
    const std::string stored = goldenPath(name, storedFolder);
    const char* update = std::getenv("QUILLON_UPDATE_GOLDEN");
    if (update && std::strcmp(update, "1") == 0) {
        // The folder must already exist, as opening a file for writing does not create it.
        if (!savePng(frame, stored)) return ::testing::AssertionFailure() << "cannot write " << stored;
        return ::testing::AssertionSuccess() << "stored " << stored;
    }

    Frame want;
    bool have = loadPng(stored, &want);
    int32_t differing = 0;
    // The sizes must match before the loop below, which uses one index for both pixel arrays.
    bool sameSize = have && want.width == frame.width && want.height == frame.height;
    if (sameSize)
        for (size_t i = 0; i < frame.pixels.size(); ++i) differing += frame.pixels[i] != want.pixels[i];
    if (sameSize && differing == 0) return ::testing::AssertionSuccess();

    std::error_code ec;
    // The error_code form does not throw; if the folder cannot be made, the test still gets its
    // normal failure message.
    std::filesystem::create_directories(failureFolder(), ec);
    const std::string base = failureFolder() + "/" + sanitized(name);
    // Saved before the kinds of failure part ways, so each message below can point to it.
    savePng(frame, base + ".actual.png");
    auto failure = ::testing::AssertionFailure();
    if (!have) {
        failure << "no stored frame " << stored << " (make golden writes it); actual frame in " << base
                << ".actual.png";
        return failure;
    }
    if (!sameSize) {
        failure << "frame is " << frame.width << " x " << frame.height << ", stored " << want.width << " x "
                << want.height << "; actual frame in " << base << ".actual.png";
        return failure;
    }
    std::vector<uint8_t> diff(frame.pixels.size() * 3);
    for (size_t i = 0; i < frame.pixels.size(); ++i) {
        uint8_t* d = &diff[i * 3];
        if (frame.pixels[i] != want.pixels[i]) {
            d[0] = 255;
            d[1] = d[2] = 0;
            continue;
        }
        toRgb(want.pixels[i], d);
        // A quarter of the brightness, at most 63, keeps matching pixels recognisable while full
        // red stands out.
        for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>(d[c] / 4);
    }
    writeRgb(base + ".diff.png", frame.width, frame.height, diff);
    failure << differing << " of " << frame.pixels.size() << " pixels differ from " << stored << "; see "
            << base << ".actual.png and " << base << ".diff.png";
    return failure;
}

}  // namespace testsupport
