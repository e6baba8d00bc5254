/*
 * Turns a WAV image in memory into signed 16-bit mono samples in two steps. parseWav walks the
 * chunks, checks them and leaves a record that points into the image; nothing is copied. decodeWav
 * then reads through that record without checks of its own, so it needs a successful parse, the
 * image still in memory and room for one output sample per frame.
 */
#include "platform/common/wav.h"

namespace plat::sound::detail {

namespace {

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
bool tagIs(const uint8_t* p, const char* tag) {
    return p[0] == tag[0] && p[1] == tag[1] && p[2] == tag[2] && p[3] == tag[3];
}

constexpr uint16_t FORMAT_PCM = 1;
constexpr uint16_t FORMAT_EXTENSIBLE = 0xFFFE;
constexpr uint32_t MIN_RATE = 1000;
constexpr uint32_t MAX_RATE = 192000;

}  // namespace

bool parseWav(const uint8_t* image, size_t size, WavInfo& info) {
    info = WavInfo{};
    if (!image || size < 12 || !tagIs(image, "RIFF") || !tagIs(image + 8, "WAVE")) return false;
    // The RIFF size is often wrong in files written by streaming tools;
    // the chunks themselves are checked against the real image size.
    bool haveFormat = false;
    size_t pos = 12;
    // pos never passes size, because the advance is checked below, so this unsigned subtraction
    // cannot wrap.
    while (size - pos >= 8) {
        const uint8_t* chunk = image + pos;
        uint32_t chunkSize = le32(chunk + 4);
        size_t body = pos + 8;
        if (chunkSize > size - body) return false;
        if (tagIs(chunk, "fmt ")) {
            if (chunkSize < 16) return false;
            const uint8_t* f = image + body;
            uint16_t format = le16(f);
            if (format == FORMAT_EXTENSIBLE) {
                // The sub-format GUID starts with the plain format code.
                if (chunkSize < 40 || le16(f + 24) != FORMAT_PCM) return false;
            } else if (format != FORMAT_PCM) {
                return false;
            }
            info.channels = le16(f + 2);
            info.rate = le32(f + 4);
            uint16_t blockAlign = le16(f + 12);
            info.bits = le16(f + 14);
            if (info.channels != 1 && info.channels != 2) return false;
            if (info.bits != 8 && info.bits != 16) return false;
            if (info.rate < MIN_RATE || info.rate > MAX_RATE) return false;
            // A 16-bit stereo frame must be 2 * 2 = 4 bytes, since decodeWav steps by channels and
            // bits alone.
            if (blockAlign != info.channels * (info.bits / 8)) return false;
            haveFormat = true;
        } else if (tagIs(chunk, "data")) {
            if (!haveFormat) return false;
            uint32_t frameBytes = info.channels * (info.bits / 8u);
            // A trailing partial frame is dropped: 10 bytes of 4-byte frames give 2 frames.
            info.frames = chunkSize / frameBytes;
            info.data = image + body;
            return info.frames > 0;
        }
        // Chunks are padded to an even length.
        size_t advance = 8 + static_cast<size_t>(chunkSize) + (chunkSize & 1u);
        if (advance > size - pos) return false;
        pos += advance;
    }
    return false;
}

void decodeWav(const WavInfo& info, int16_t* out) {
    const uint8_t* p = info.data;
    for (uint32_t i = 0; i < info.frames; ++i) {
        int32_t v;
        if (info.bits == 8) {
            // Byte 0 becomes -32768, 128 becomes 0 and 255 becomes 32512.
            v = (p[0] - 128) * 256;
            if (info.channels == 2) v = (v + (p[1] - 128) * 256) / 2;
            p += info.channels;
        } else {
            v = static_cast<int16_t>(le16(p));
            // The sum is formed in 32 bits, so two samples of 32767 average to 32767 without
            // overflow.
            if (info.channels == 2) v = (v + static_cast<int16_t>(le16(p + 2))) / 2;
            p += 2 * info.channels;
        }
        out[i] = static_cast<int16_t>(v);
    }
}

}  // namespace plat::sound::detail
