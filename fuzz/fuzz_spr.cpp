// Any text as a .spr file: loaded through the caches by a sprite, which
// then takes every frame and plays every animation it names. The file may
// name the pictures a.bmp (24-bit strip), b.bmp (32-bit strip) and c.bmp
// (not a picture); other names would end the program as a missing asset
// does in the game, so such inputs are skipped.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/foundation/file_system.h"
#include "engine/foundation/resource_cache.h"
#include "engine/foundation/script_document.h"
#include "engine/frame/globals.h"
#include "engine/gfx2d/bmp.h"
#include "engine/gfx2d/image.h"
#include "engine/gfx2d/sprite.h"
#include "engine/gfx2d/sprite_definition.h"
#include "platform/headless.h"
#include "fuzz/fuzz_scratch.h"
#include "tools/common/bmp_writer.h"

namespace {

using fuzzscratch::folder;
using fuzzscratch::writeBytes;

void setUp() {
    fuzzscratch::makeFolder("spr");
    for (int bits : {24, 32}) {
        bmpwriter::Picture p;
        p.width = 5;
        p.height = 24;
        p.bitsPerPixel = bits;
        for (int i = 0; i < 5 * 24; ++i) p.pixels.push_back(bmpwriter::Colour{uint8_t(i), uint8_t(i * 3), 7, uint8_t(i * 2)});
        const std::vector<uint8_t> bytes = bmpwriter::encode(p);
        writeBytes(bits == 24 ? "a.bmp" : "b.bmp", bytes.data(), bytes.size());
    }
    writeBytes("c.bmp", "BMnot really", 12);
    plat::headless::setProgramFolder(folder + "/");
    fileSystem = new FileSystem;
    imageCache = new ResourceCache(imageResourceType);
    imageCache->fileSystem = fileSystem;
    spriteDefinitionCache = new ResourceCache(spriteDefinitionResourceType);
    spriteDefinitionCache->fileSystem = fileSystem;
}

bool knownPicture(const char* name) {
    for (const char* known : {"a.bmp", "b.bmp", "c.bmp"})
        if (strcasecmp(name, known) == 0) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (folder.empty()) setUp();
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.substr(0, std::strlen(text.c_str()));
    {
        ScriptDocument doc;
        doc.setStaticSymbols(spriteFlagSymbols);
        doc.parse(text.c_str());
        const char* bmp = doc.getString(nullptr, "bmp", nullptr, 0, 0);
        if (bmp && *bmp && !knownPicture(bmp)) return 0;
    }
    writeBytes("fuzz.spr", text.data(), text.size());

    Sprite* sprite = new Sprite;
    sprite->setDefinition(u"fuzz.spr");
    const SpriteDefinition* def = sprite->definition;
    if (def) {
        const int32_t pictureArea = def->image->width * def->image->height;
        for (int32_t f = -1; f < 40; ++f) {
            sprite->setFrame(f);
            if (sprite->frameOffset < 0 || sprite->frameOffset + sprite->frameWidth * sprite->frameHeight > pictureArea)
                std::abort();
        }
        for (int32_t a = 0; a < def->animationCount; ++a) {
            if (def->animations[a].name) sprite->playAnimation(def->animations[a].name);
            for (int t = 0; t < 300; ++t) {
                sprite->tickAnimation();
                if (t == 150) sprite->finishAnimation();
            }
        }
        sprite->flags |= RZ_ROTOZOOMED;
        sprite->bounds(0, 0);
    }
    delete sprite;
    return 0;
}
