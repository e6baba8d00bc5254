/*
 * Builds WAV and XM files in memory, appending field after field to a Bytes buffer. The mono
 * wavFile turns points into bytes and hands them to the raw one, which adds the headers. xmFile
 * writes the song header, then the patterns, then the instruments with their samples. tuneForRate
 * sets pitch fields that xmFile copies out, so it has to be called first.
 */
#include "tools/common/sound_writer.h"

#include <algorithm>
#include <cmath>

namespace soundwriter {

namespace {

// Append-only buffer; the wider writers go through u8 low byte first, so the machine's own byte
// order doesn't matter.
struct Bytes {
    std::vector<uint8_t> b;
    void u8(uint32_t v) { b.push_back(static_cast<uint8_t>(v)); }
    void u16(uint32_t v) {
        u8(v & 0xFF);
        u8((v >> 8) & 0xFF);
    }
    void u32(uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    }
    void tag(const char* t) {
        for (int i = 0; i < 4; ++i) u8(static_cast<uint8_t>(t[i]));
    }
    // Longer text is cut at width and shorter text is padded with zeros, so the fields after it
    // keep their offsets.
    void text(const std::string& s, size_t width) {
        for (size_t i = 0; i < width; ++i) u8(i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
    }
    void zeros(size_t n) { b.insert(b.end(), n, 0); }
};

}  // namespace

std::vector<uint8_t> wavFile(const WavFormat& f, const std::vector<uint8_t>& data) {
    Bytes out;
    uint32_t align = f.blockAlign ? f.blockAlign : static_cast<uint32_t>(f.channels * (f.bits / 8));
    out.tag("RIFF");
    // Counts all that follows this field, the pad byte included: 3 data bytes give 4 + 8 + 16 + 8
    // + 3 + 1 = 40.
    out.u32(static_cast<uint32_t>(4 + 8 + 16 + 8 + data.size() + (data.size() & 1)));
    out.tag("WAVE");
    out.tag("fmt ");
    out.u32(16);
    out.u16(f.format);
    out.u16(f.channels);
    out.u32(f.rate);
    out.u32(f.rate * align);
    out.u16(align);
    out.u16(f.bits);
    out.tag("data");
    out.u32(static_cast<uint32_t>(data.size()));
    out.b.insert(out.b.end(), data.begin(), data.end());
    // RIFF chunks start at even offsets; the pad byte isn't counted in the data size above.
    if (data.size() & 1) out.u8(0);
    return out.b;
}

std::vector<uint8_t> wavFile(const std::vector<int16_t>& mono, uint32_t rate) {
    Bytes data;
    for (int16_t v : mono) data.u16(static_cast<uint16_t>(v));
    WavFormat f;
    f.rate = rate;
    return wavFile(f, data.b);
}

std::vector<uint8_t> xmFile(const XmSong& song) {
    Bytes out;
    const char* id = "Extended Module: ";
    for (const char* p = id; *p; ++p) out.u8(static_cast<uint8_t>(*p));
    out.text(song.name, 20);
    out.u8(0x1A);
    out.text("Quillon gen_sounds", 20);
    out.u16(0x0104);
    out.u32(276);  // header size from this field on: 20 bytes + order table
    out.u16(static_cast<uint32_t>(song.orders.size()));
    out.u16(static_cast<uint32_t>(song.restart));
    out.u16(static_cast<uint32_t>(song.channels));
    out.u16(static_cast<uint32_t>(song.patterns.size()));
    out.u16(static_cast<uint32_t>(song.instruments.size()));
    out.u16(1);  // linear frequency table
    out.u16(static_cast<uint32_t>(song.tempo));
    out.u16(static_cast<uint32_t>(song.bpm));
    for (size_t i = 0; i < 256; ++i) out.u8(i < song.orders.size() ? song.orders[i] : 0);

    for (const XmPattern& p : song.patterns) {
        Bytes data;
        for (int i = 0; i < p.rows * song.channels; ++i) {
            // Cells missing from a short list are written as empty ones, since the pattern must
            // hold rows x channels of them.
            XmCell c = static_cast<size_t>(i) < p.cells.size() ? p.cells[static_cast<size_t>(i)] : XmCell{};
            // Packed form: a mask byte naming the fields that follow.
            uint8_t mask = 0x80;
            // Zero fields are left out: note 49 with instrument 1 packs to 0x83, 49, 1, and an
            // empty cell to 0x80 alone.
            if (c.note) mask |= 1;
            if (c.instrument) mask |= 2;
            if (c.volume) mask |= 4;
            if (c.effect) mask |= 8;
            if (c.param) mask |= 16;
            data.u8(mask);
            if (c.note) data.u8(c.note);
            if (c.instrument) data.u8(c.instrument);
            if (c.volume) data.u8(c.volume);
            if (c.effect) data.u8(c.effect);
            if (c.param) data.u8(c.param);
        }
        out.u32(9);
        out.u8(0);
        out.u16(static_cast<uint32_t>(p.rows));
        // The packed size precedes the cells, hence the separate buffer.
        out.u16(static_cast<uint32_t>(data.b.size()));
        out.b.insert(out.b.end(), data.b.begin(), data.b.end());
    }

    for (const XmInstrument& in : song.instruments) {
        size_t start = out.b.size();
        out.u32(263);
        out.text(in.name, 22);
        out.u8(0);
        out.u16(1);   // one sample
        out.u32(40);  // sample header size
        out.zeros(96 + 48 + 48);  // note-to-sample map, both envelopes
        out.zeros(2 + 6 + 2);     // envelope point counts, sustain and loop points, types
        out.zeros(4);             // vibrato
        out.u16(0x400);           // fade-out after key off
        // Fills the header up to the 263 bytes announced above: 241 are written by now, so 22
        // zeros follow. The subtraction is unsigned, so the fields before it must never exceed
        // 263.
        out.zeros(263 - (out.b.size() - start));
        uint32_t bytes = static_cast<uint32_t>(in.pcm.size() * 2);
        out.u32(bytes);
        out.u32(0);
        // Sample and loop lengths are in bytes, not points.
        out.u32(in.loop ? bytes : 0);
        out.u8(in.volume);
        out.u8(static_cast<uint8_t>(in.finetune));
        out.u8((in.loop ? 1u : 0u) | 0x10u);  // 16-bit
        out.u8(in.panning);
        out.u8(static_cast<uint8_t>(in.relativeNote));
        out.u8(0);
        out.text(in.name, 22);
        // Sample points are stored as differences from the previous one.
        int16_t prev = 0;
        for (int16_t v : in.pcm) {
            // Wraps modulo 65536, so even a jump from -32768 to 32767 fits: it is stored as
            // 0xFFFF, and adding that in 16 bits gives 32767 again.
            out.u16(static_cast<uint16_t>(static_cast<uint16_t>(v) - static_cast<uint16_t>(prev)));
            prev = v;
        }
    }
    return out.b;
}

void tuneForRate(XmInstrument& in, double rate) {
    // An untuned XM sample plays C-4 at 8363 Hz. For 22050 Hz semis is about 16.78, which gives
    // relativeNote 17 and finetune -28. rate must be above 0.
    double semis = 12.0 * std::log2(rate / 8363.0);
    long rel = std::lround(semis);
    in.relativeNote = static_cast<int8_t>(rel);
    in.finetune = static_cast<int8_t>(std::clamp<long>(std::lround((semis - static_cast<double>(rel)) * 128.0), -128, 127));
}

}  // namespace soundwriter
