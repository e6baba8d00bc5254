// Any text as a .def page set: read, entered, drawn into a layer, then
// driven with every key, taps and pen moves over the whole view and the
// page switches they cause. The text may name the fonts "t" and "font1",
// the pictures a.bmp and ruler.zbm and the sprites s.spr, ui\ui_check.spr
// and ui\ui_radio.spr; other names would end the program as a missing asset
// does in the game, so such inputs are skipped.
#include <strings.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/foundation/file_system.h"
#include "engine/foundation/resource_cache.h"
#include "engine/frame/globals.h"
#include "engine/frame/keys.h"
#include "engine/frame/layer.h"
#include "engine/frame/surface.h"
#include "engine/gfx2d/bmp.h"
#include "engine/gfx2d/sprite_definition.h"
#include "engine/gfx2d/sprite_view.h"
#include "engine/menu/def_reader.h"
#include "engine/menu/menu_event.h"
#include "engine/menu/menu_page.h"
#include "engine/menu/menu_page_set.h"
#include "platform/headless.h"
#include "fuzz/fuzz_scratch.h"
#include "tools/common/bmp_writer.h"

namespace {

using fuzzscratch::folder;
using fuzzscratch::writeBytes;

void writePicture(const std::string& name, int32_t w, int32_t h, bool glyphs) {
    bmpwriter::Picture p;
    p.width = w;
    p.height = h;
    p.bitsPerPixel = 24;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // A font strip: key-coloured top row and every fifth column.
            const bool key = glyphs && (y % 7 == 0 || x % 5 == 4);
            p.pixels.push_back(key ? bmpwriter::Colour{255, 0, 255, 255}
                                   : bmpwriter::Colour{uint8_t(x * 9), uint8_t(y * 5), 90, 255});
        }
    const std::vector<uint8_t> bytes = bmpwriter::encode(p);
    writeBytes(name, std::string(bytes.begin(), bytes.end()));
}

void setUp() {
    fuzzscratch::makeFolder("def");
    writePicture("a.bmp", 30, 20, false);
    writePicture("ruler.zbm", 50, 3, false);
    writePicture("s.bmp", 20, 36, false);
    writeBytes("s.spr", "bmp = \"s.bmp\"\nStripes = 12\nDefFlags = TRANS_COLOR\n");
    writeBytes("ui/ui_check.spr", "bmp = \"s.bmp\"\nStripes = 18\n");
    writeBytes("ui/ui_radio.spr", "bmp = \"a.bmp\"\nStripes = 10\nDefFlags = TRANS_COLOR\n");
    const std::string chars = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789e";
    writePicture("fonts/t.bmp", static_cast<int32_t>(chars.size()) * 5, 14, true);
    writeBytes("fonts/t.spr", "bmp = \"fonts\\t.bmp\"\nStripes = 7\nDefFlags = TRANS_COLOR\n");
    writeBytes("fonts/t.txt", chars);
    for (const char* name : {"fonts/t.fnt", "fonts/font1.fnt"})
        writeBytes(name, "Chars = \"fonts\\t.txt\"\nSprite = \"fonts\\t.spr\"\nMode = MAGENTA\nCharDist = 1\n");
    plat::headless::setProgramFolder(folder + "/");
    fileSystem = new FileSystem;
    imageCache = new ResourceCache(imageResourceType);
    imageCache->fileSystem = fileSystem;
    spriteDefinitionCache = new ResourceCache(spriteDefinitionResourceType);
    spriteDefinitionCache->fileSystem = fileSystem;
}

// A widened attribute value as a file name: lower case, '/' between folders;
// empty when it holds a unit that is not a plain byte.
std::string fileName(const char16_t* value) {
    std::string out;
    for (const char16_t* p = value; *p; ++p) {
        if (*p >= 0x80) return "\x01";
        char c = static_cast<char>(*p);
        if (c == '\\') c = '/';
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        out += c;
    }
    return out;
}

bool oneOf(const char16_t* value, std::initializer_list<const char*> names) {
    if (!value || !value[0]) return true;  // no name: nothing is loaded
    const std::string name = fileName(value);
    for (const char* n : names)
        if (name == n) return true;
    return false;
}

// Whether every asset the text names exists. Names are looked up as the
// page set reads them: the first attribute of a name counts.
bool namesKnownAssets(const char* text) {
    DefTag tag;
    DefLineReader reader(text);
    while (reader.next(tag)) {
        const int32_t k = tag.keyword;
        if (k == DEF_CONST) continue;
        const char16_t* font = tag.text(u"FONT", nullptr);
        if (font && !(fileName(font) == "t" || fileName(font) == "font1")) return false;
        const char16_t* img = tag.text(u"IMG", nullptr);
        const char16_t* spr = tag.text(u"SPR", nullptr);
        const bool pictureImg = k == DEF_PAGE || k == DEF_BITMAP || k == DEF_OPTION;
        if (pictureImg && !oneOf(img, {"a.bmp", "ruler.zbm"})) return false;
        if ((k == DEF_CHECK || k == DEF_SELECTLINE) && !oneOf(img, {"s.spr", "ui/ui_check.spr", "ui/ui_radio.spr"}))
            return false;
        if ((k == DEF_BITMAP || k == DEF_SLIDER) && !oneOf(spr, {"s.spr", "ui/ui_check.spr", "ui/ui_radio.spr"}))
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (folder.empty()) setUp();
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.substr(0, std::strlen(text.c_str()));
    if (!namesKnownAssets(text.c_str())) return 0;

    Layer layer;
    layer.setSize(240, 320);
    SpriteView* view = new SpriteView;
    layer.addObject(view, 0);
    std::vector<uint16_t> pixels(240 * 320);
    Surface surface{16, 2, 480, reinterpret_cast<uint8_t*>(pixels.data()), Rect{0, 0, 240, 320}};

    MenuPageSet* set = new MenuPageSet(view);
    set->parse(text.c_str());
    set->enter();
    set->draw();
    layer.render(surface);
    layer.resetDirty();

    int32_t steps = 0;
    auto act = [&](int32_t event, intptr_t arg) {
        const char16_t* out = nullptr;
        const int32_t result = set->handleEvent(event, arg, &out);
        if (result == MENU_COMMAND && !out) std::abort();
        if (set->pageCount() && (set->currentPage < 0 || set->currentPage >= set->pageCount())) std::abort();
        if (result != MENU_NOT_HANDLED && (++steps % 8) == 0) {
            set->draw();
            layer.render(surface);
            layer.resetDirty();
        }
    };
    for (int32_t k = 0; k < 16; ++k) act(MENU_KEY, k);
    for (int32_t y = -8; y < 330; y += 7)
        for (int32_t x = -8; x < 250; x += 9) {
            act(MENU_PEN_MOVE, menuPenArg(x, y));
            act(MENU_PEN_DOWN, menuPenArg(x, y));
        }
    for (int32_t k = 0; k < 16; ++k) act(MENU_KEY, k);
    act(MENU_CLEAR_FOCUS, 0);
    act(MENU_KEY, KEY_DOWN);
    for (int32_t i = 0; i < set->pageCount(); ++i) {
        set->switchPage(set->page(i)->name);
        set->draw();
        layer.render(surface);
        layer.resetDirty();
    }
    set->leave();
    delete set;
    return 0;
}
