// Any settings, character list and text through a font's glyph scan and
// text rendering, and the result drawn by every blitter. The first bytes
// choose the strip (plain or with alpha plane, one or two frames), the
// background mode, character distance, line gap, wrap width, recolouring,
// outline and alignment; then a length byte and that many bytes of
// character list; the rest is the text, two bytes per character.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/foundation/file_system.h"
#include "engine/foundation/resource_cache.h"
#include "engine/frame/globals.h"
#include "engine/frame/surface.h"
#include "engine/gfx2d/blit.h"
#include "engine/gfx2d/blit_zoom.h"
#include "engine/gfx2d/bmp.h"
#include "engine/gfx2d/font.h"
#include "engine/gfx2d/image.h"
#include "engine/gfx2d/sprite.h"
#include "engine/gfx2d/sprite_definition.h"
#include "platform/headless.h"
#include "fuzz/fuzz_scratch.h"
#include "tools/common/bmp_writer.h"

namespace {

using fuzzscratch::folder;
using fuzzscratch::writeBytes;

// Glyphs of widths 1 to 6 with one or two key columns between them, some
// with holes, the first pixel the key colour.
void writeStrip(const std::string& name, int bits, int frames) {
    bmpwriter::Picture p;
    p.bitsPerPixel = bits;
    const int h = 7;
    std::string columns = "|";
    for (int g = 0; g < 40; ++g) columns += std::string(static_cast<size_t>(1 + g % 6), '#') + (g % 3 ? "|" : "||");
    p.width = static_cast<int32_t>(columns.size());
    p.height = h * frames;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const bool ink = columns[static_cast<size_t>(x)] == '#' && (x + y) % 4 != 0;
            p.pixels.push_back(ink ? bmpwriter::Colour{uint8_t(40 * x), uint8_t(200 - y), 90, uint8_t(30 * y)}
                                   : bmpwriter::Colour{255, 0, 255, 0});
        }
    const std::vector<uint8_t> bytes = bmpwriter::encode(p);
    writeBytes(name + ".bmp", std::string(bytes.begin(), bytes.end()));
    writeBytes(name + ".spr", "bmp = \"" + name + ".bmp\"\nDefFlags = TRANS_COLOR | ALPHA_PIXEL\n" +
                                  (frames > 1 ? "Stripes = 7\n" : ""));
}

void setUp() {
    fuzzscratch::makeFolder("text");
    writeStrip("plain", 24, 1);
    writeStrip("alpha", 32, 1);
    writeStrip("frames", 32, 2);
    plat::headless::setProgramFolder(folder + "/");
    fileSystem = new FileSystem;
    imageCache = new ResourceCache(imageResourceType);
    imageCache->fileSystem = fileSystem;
    spriteDefinitionCache = new ResourceCache(spriteDefinitionResourceType);
    spriteDefinitionCache->fileSystem = fileSystem;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (folder.empty()) setUp();
    if (size < 8) return 0;
    static const char16_t* const STRIPS[] = {u"plain.spr", u"alpha.spr", u"frames.spr"};
    Font font;
    char16_t list[256];
    const size_t listLength = data[7] < size - 8 ? data[7] : size - 8;
    for (size_t i = 0; i < listLength; ++i) list[i] = data[8 + i] ? data[8 + i] : u'?';
    list[listLength] = 0;
    font.scanGlyphs(STRIPS[data[0] % 3], list);
    font.strip->setFrame(data[0] / 3 % 2);
    font.mode = data[1] % 6;
    font.charDist = static_cast<int8_t>(data[2]) / 8;
    font.doColor = data[1] & 0x80;
    font.color = 0x07E0;
    const int32_t lineGap = static_cast<int8_t>(data[3]) / 8;
    const int32_t maxWidth = data[4] * 4;
    const int32_t recolour = data[5] & 1, outline = (data[5] >> 1) % 5, align = (data[5] >> 4) % 4;

    std::u16string text;
    for (size_t i = 8 + listLength; i + 1 < size; i += 2) {
        const char16_t c = static_cast<char16_t>(data[i] | data[i + 1] << 8);
        if (c == 0) break;
        text += c;
    }
    if (text.size() > 2000) return 0;
    Sprite* sprite = font.renderText(text.data(), maxWidth, recolour, 0xFF8040u * data[6], outline, align, lineGap, 1);

    // Every blitter draws the rendered text somewhere on a small target.
    std::vector<uint16_t> pixels(64 * 48);
    Surface surface{16, 2, 64 * 2, reinterpret_cast<uint8_t*>(pixels.data()), Rect{0, 0, 64, 48}};
    const BlitClip clip{0, 0, 2, 3, 60, 45};
    sprite->x = static_cast<int8_t>(data[6]) / 4;
    sprite->y = static_cast<int8_t>(data[3]) / 4;
    sprite->zoom = 256 + data[4] * 8;
    sprite->angle = data[2] << 16;
    blitSprite(surface, *sprite, clip);
    blitSpriteZoomed(surface, *sprite, clip);
    blitSpriteHqZoomed(surface, *sprite, clip);
    sprite->flags = (sprite->flags & ~BLIT_MODE_MASK) | TRANS_COLOR;
    blitSpriteRotoZoomed(surface, *sprite, clip);
    delete sprite;
    return 0;
}
