// Any text as a .cut script: loaded by a cut screen with a sprite view and
// run for a few frames with pen presses and keys in between. Its pictures
// may be a.spr (two frames with the "Anim" animation) or b.spr (one centred
// frame); other picture names would end the program as a missing asset
// does in the game, so such inputs are skipped. Files it loads by name are
// found in the folder or read as empty scripts.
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
#include "engine/frame/keys.h"
#include "engine/gfx2d/bmp.h"
#include "engine/gfx2d/sprite.h"
#include "engine/gfx2d/sprite_definition.h"
#include "engine/gfx2d/sprite_view.h"
#include "game/core/cut_screen.h"
#include "platform/headless.h"
#include "platform/os.h"
#include "fuzz/fuzz_scratch.h"
#include "tools/common/bmp_writer.h"

namespace {

using fuzzscratch::folder;
using fuzzscratch::writeBytes;

void writeText(const std::string& name, const char* text) { writeBytes(name, text, std::strlen(text)); }

void setUp() {
    fuzzscratch::makeFolder("cut");
    bmpwriter::Picture p;
    p.width = 12;
    p.height = 16;
    p.bitsPerPixel = 24;
    for (int i = 0; i < 12 * 16; ++i) p.pixels.push_back(bmpwriter::Colour{uint8_t(i & 7), 3, 5, 255});
    const std::vector<uint8_t> bytes = bmpwriter::encode(p);
    writeBytes("a.bmp", bytes.data(), bytes.size());
    writeText("a.spr", "bmp = \"a.bmp\"\nStripes = 8\nAnimation = \"Anim\", 1, \"A\", \"AB\", \"B\"\n");
    writeText("b.spr", "bmp = \"a.bmp\"\nDefFlags = GRAB_CENTER | RZ_ROTOZOOMED | ALPHA_LAYER\n");
    writeText("next.cut", "[MAIN]\n0 = SET, BUTTON, \"a.spr\", \"B\"\n1 = START, FILE, \"none.cut\"\n");
    plat::headless::setProgramFolder(folder + "/");
    fileSystem = new FileSystem;
    imageCache = new ResourceCache(imageResourceType);
    imageCache->fileSystem = fileSystem;
    spriteDefinitionCache = new ResourceCache(spriteDefinitionResourceType);
    spriteDefinitionCache->fileSystem = fileSystem;
}

bool knownPicture(const char* name) {
    if (!name || !*name) return true;
    for (const char* known : {"a.spr", "b.spr"})
        if (strcasecmp(name, known) == 0) return true;
    return false;
}

// Every picture a line could load: SET of a sprite or widget (argument 2)
// and START PARTICLES (argument 5).
bool picturesKnown(const char* text) {
    ScriptDocument doc;
    doc.setStaticSymbols(cutKeywords);
    doc.parse(text);
    bool known = true;
    forEachCutLine(doc, [&known](const ScriptKey& key) {
        const int32_t command = key.getInt(0, 0);
        const int32_t type = key.length >= 2 ? key.getInt(0, 1) : 0;
        if (command == CUT_SET && (type == CUT_SPRITE || isCutWidget(type)) && !knownPicture(key.getString(nullptr, 2)))
            known = false;
        if (command == CUT_START && type == CUT_PARTICLES && !knownPicture(key.getString(nullptr, 5))) known = false;
    });
    return known;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (folder.empty()) setUp();
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.substr(0, std::strlen(text.c_str()));
    if (!picturesKnown(text.c_str())) return 0;
    writeBytes("fuzz.cut", text.data(), text.size());
    plat::seedRandom(static_cast<uint32_t>(size));

    CutScreen* screen = new CutScreen(nullptr, "Fuzz");
    screen->view = new SpriteView;
    screen->loadFileNarrow("fuzz.cut");
    for (Sprite*& s : screen->highlightSprites) {
        s = new Sprite;
        s->setDefinitionNarrow("b.spr");
    }
    static const int32_t keys[] = {KEY_DOWN, KEY_RIGHT, KEY_ACTION, KEY_LEFT, KEY_UP};
    for (int32_t frame = 0; frame < 120; ++frame) {
        screen->update();
        if (frame % 7 == 3) {
            const int32_t x = (frame * 37) % 240, y = (frame * 53) % 320;
            screen->onPointer(INPUT_POINTER_DOWN, x, y);
            screen->startScriptAt(x, y);
            screen->onPointer(INPUT_POINTER_UP, x, y);
        }
        if (frame % 5 == 1) screen->onKey(INPUT_KEY_DOWN, keys[(frame / 5) % 5], 0);
        if (frame == 60) screen->openFileAt(20, 20);
        screen->takeEvent(screen->pendingEvent[0] ? screen->pendingEvent : "none");
    }
    screen->clearScript();
    delete screen->view;
    delete screen;
    return 0;
}
