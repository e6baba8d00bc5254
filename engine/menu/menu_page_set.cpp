/*
 * Builds a set of menu pages from the tags of a definition text and runs the current one. parse
 * feeds each tag to readTag, which makes pages, variables and items and carries defaults forward
 * in DefLoadState. The set owns the fonts and variables that items share by pointer, so items
 * naming the same variable work on one value. Between enter and leave the current page holds its
 * graphics; events go to that page, and a command text it returns can switch to another.
 */
#include "engine/menu/menu_page_set.h"

#include "engine/foundation/fatal_error.h"
#include "engine/foundation/file_system.h"
#include "engine/foundation/heap.h"
#include "engine/foundation/strings.h"
#include "engine/frame/globals.h"
#include "engine/gfx2d/font.h"
#include "engine/gfx2d/sprite.h"
#include "engine/gfx2d/sprite_view.h"
#include "engine/menu/def_reader.h"
#include "engine/menu/menu_items.h"
#include "engine/menu/menu_page.h"
#include "platform/os.h"

// What the reader carries from one line to the next.
struct DefLoadState {
    MenuPage* page = nullptr;
    // Depth for the next item that gives no Z of its own.
    int32_t z = 1;
    int32_t align = ALIGN_LEFT;
    char16_t* font = nullptr;  // owned
    int32_t width = -1;
    // Later OPTION tags add to this item; the page owns it.
    SelectionItem* lastSelection = nullptr;

    DefLoadState() = default;
    // A copy would share the font name, and both destructors would free it.
    DefLoadState(const DefLoadState&) = delete;
    DefLoadState& operator=(const DefLoadState&) = delete;
    ~DefLoadState() { heapFree(font); }
};

namespace {

struct FontEntry {
    char16_t* name;
    Font* font;
};

// The Font was made with new and the record with heapAlloc, so each goes back its own way.
void releaseFont(void* element) {
    FontEntry* e = static_cast<FontEntry*>(element);
    delete e->font;
    heapFree(e->name);
    heapFree(e);
}

void releaseVariable(void* element) {
    MenuVariable* v = static_cast<MenuVariable*>(element);
    heapFree(v->name);
    heapFree(v->text);
    heapFree(v);
}

bool sameText(const char16_t* a, const char16_t* b) { return plat::wideCompare(a, b) == 0; }

// Positions and sizes from the file, kept to what a pen point can reach
// (its coordinates are 16-bit), so that no sprite is placed where its
// edges no longer fit in a 32-bit number.
int32_t coordinate(const DefTag& tag, const char16_t* name, int32_t def) {
    const int32_t v = tag.number(name, def);
    // A value of 40000 becomes 32767. The default passes through the same limits, so -1 for an
    // absent attribute stays -1.
    return v < -32768 ? -32768 : v > 32767 ? 32767 : v;
}

}  // namespace

MenuPageSet::MenuPageSet(SpriteView* target)
    : pages(4, 1, deleteAs<MenuPage>), fonts(4, 1, releaseFont), variables(4, 1, releaseVariable), targetView(target) {}

MenuPageSet::~MenuPageSet() {
    // Must come first, while the current page still exists to give back its graphics.
    leave();
    fonts.clear();
    pages.clear();
    // Items hold pointers into the variable records, so the records outlive the pages.
    variables.clear();
}

void MenuPageSet::load(const char16_t* fileName) {
    uint8_t* data = nullptr;
    uint32_t size = 0;
    if (!fileSystem || fileSystem->readAll(fileName, &data, &size) != FILE_FOUND) fatalFileError(fileName);
    // The reader and its tag are locals of parse, so both are gone before the buffer is freed.
    parse(reinterpret_cast<const char*>(data));
    heapFree(data);
}

void MenuPageSet::parse(const char* text) {
    currentPage = 0;
    DefLoadState state;
    DefTag tag;
    DefLineReader reader(text);
    while (reader.next(tag)) readTag(tag, state);
}

void MenuPageSet::readTag(const DefTag& tag, DefLoadState& state) {
    const int32_t keyword = tag.keyword;
    if (keyword == DEF_PAGE) {
        MenuPage* page = new MenuPage(this, tag.text(u"NAME", u"unnamed"));
        page->setBackground(tag.text(u"IMG", nullptr));
        pages.push(page);
        state.page = page;
        // Each page starts its own defaults; depth, alignment, font and width do not carry over
        // from the page before.
        state.z = 1;
        state.align = parseAlign(tag.text(u"ALIGN", u"LEFT"));
        heapFree(state.font);
        state.font = wideStrDup(tag.text(u"FONT", u"font1"));
        state.width = coordinate(tag, u"WIDTH", -1);
        return;
    }
    if (keyword == DEF_CONST) {
        // Each attribute declares one variable under its own name. An unquoted 3 gives value 3,
        // while a quoted "3" is kept as text and leaves value at 0.
        for (int32_t i = 0; i < tag.attributes.length; ++i) {
            const DefAttribute* a = tag.attributes.at<DefAttribute>(i);
            MenuVariable* v = addVariable(a->name);
            if (a->quoted) {
                v->isString = 1;
                v->text = wideStrDup(a->value);
            } else {
                v->value = a->value ? wideToInt(a->value) : 0;
            }
        }
        return;
    }

    // This copy belongs to readTag, so each way out below has to free it.
    char16_t* title = expandLineFeeds(tag.text(u"TITLE", u""));
    const char16_t* fontName = tag.text(u"FONT", state.font ? state.font : u"font1");
    const char16_t* var = tag.text(u"VAR", u"");
    const int32_t value = tag.number(u"VALUE", 0);

    if (keyword == DEF_OPTION) {
        // An OPTION before the first SELECTION has no item to join and is dropped. It needs no
        // page test, since a selection is made only on a page.
        if (state.lastSelection) {
            const char16_t* picture = tag.text(u"IMG", nullptr);
            state.lastSelection->addOption(picture ? tag.number(u"NextBmp", 0) : 0, title, picture, value);
        }
        heapFree(title);
        return;
    }
    // Item tags ahead of the first PAGE are ignored, as there is no page to own them.
    if (!state.page) {
        heapFree(title);
        return;
    }

    MenuPage* page = state.page;
    MenuItem* item = nullptr;
    bool named = false;
    switch (keyword) {
    case DEF_EMPTY:
        item = new EmptyItem(page, tag.text(u"PAGE", u""));
        break;
    case DEF_BUTTON:
        item = new ButtonItem(page, title, font(fontName), tag.text(u"PAGE", u""));
        named = true;
        break;
    case DEF_CHECK:
        // VALUE is read again here because its default must be -1, which means on/off for a check
        // box; the 0 read above would be taken as a fixed value.
        item = new CheckItem(page, title, font(fontName), variableSlot(var), tag.text(u"IMG", u"ui\\ui_check.spr"),
                             tag.number(u"VALUE", -1), tag.number(u"STATENUM", -1), tag.text(u"PAGE", nullptr));
        named = true;
        break;
    case DEF_RULER:
        item = new BitmapItem(page, u"ruler.zbm", nullptr, nullptr, nullptr);
        break;
    case DEF_TEXT:
        item = new TextItem(page, title, font(fontName));
        named = true;
        break;
    case DEF_SELECTLINE:
        item = new SelectLineItem(page, title, font(fontName), value, variableSlot(var),
                                  tag.text(u"IMG", u"ui\\ui_check.spr"));
        break;
    case DEF_SELECTION: {
        SelectionItem* selection = new SelectionItem(page, title, font(fontName), variableSlot(var));
        state.lastSelection = selection;
        item = selection;
        break;
    }
    case DEF_BITMAP: {
        const char16_t* phase = tag.text(u"PHASE", nullptr);
        item = new BitmapItem(page, tag.text(u"IMG", nullptr), tag.text(u"SPR", nullptr), tag.text(u"PAGE", nullptr),
                              phase ? variableSlot(phase) : nullptr);
        named = true;
        break;
    }
    case DEF_SLIDER:
        item = new SliderItem(page, tag.text(u"SPR", nullptr), tag.text(u"PAGE", nullptr), variableSlot(var));
        named = true;
        break;
    default:
        break;
    }
    heapFree(title);
    if (!item) return;

    // OBJNAME is read only for the kinds that set named; it is the name findItem compares.
    if (named) item->objName = wideStrDup(tag.text(u"OBJNAME", nullptr));
    const int32_t hotKey = tag.number(u"HOTKEY", 0);
    // The bits are separate: 1 sets the first hot item, 2 the second, and 3 makes one item serve
    // both. A later item with the same bit replaces the earlier one.
    if (hotKey & 1) page->hotItem1 = item;
    if (hotKey & 2) page->hotItem2 = item;
    const char16_t* align = tag.text(u"ALIGN", nullptr);
    item->align = align ? parseAlign(align) : state.align;
    item->noHeight = tag.number(u"NOHEIGHT", 0);
    // The item's own WIDTH comes first, then the page's, then -1 when neither gives one.
    item->width = coordinate(tag, u"WIDTH", state.width);
    item->height = coordinate(tag, u"HEIGHT", -1);
    item->x = coordinate(tag, u"X", -1);
    item->y = coordinate(tag, u"Y", -1);
    item->z = tag.number(u"Z", state.z);
    // Items stack in file order unless told otherwise: after Z 10 the next item without a Z gets
    // 11. The sum is unsigned because signed overflow at the largest Z would be undefined.
    state.z = static_cast<int32_t>(static_cast<uint32_t>(item->z) + 1u);
    page->items.push(item);
}

void MenuPageSet::enter() {
    if (entered) return;
    // Set before the page loads, as switchPage and the page's own reload go by this flag.
    entered = 1;
    checkSprite = new Sprite;
    checkSprite->setDefinition(u"ui\\ui_check.spr");
    radioSprite = new Sprite;
    radioSprite->setDefinition(u"ui\\ui_radio.spr");
    if (MenuPage* page = current()) page->enter();
}

void MenuPageSet::leave() {
    // The owner leaves the set and then deletes it, and deletion leaves
    // again: the second pass must not free the sprites or pictures twice.
    if (!entered) return;
    entered = 0;
    delete checkSprite;
    checkSprite = nullptr;
    delete radioSprite;
    radioSprite = nullptr;
    if (MenuPage* page = current()) page->leave();
}

void MenuPageSet::draw() {
    targetView->clear();
    if (MenuPage* page = current()) page->draw(targetView);
}

int32_t MenuPageSet::handleEvent(int32_t event, intptr_t arg, const char16_t** out) {
    MenuPage* page = current();
    if (!page) return MENU_NOT_HANDLED;
    const char16_t* text = nullptr;
    if (!out) out = &text;
    *out = nullptr;
    const int32_t result = page->handleEvent(event, arg, out);
    // Text starting with an asterisk is not a page name and is left to the caller. The result is
    // returned unchanged either way, so the caller also sees commands that switched the page.
    if (result == MENU_COMMAND && *out && (*out)[0] != u'*') switchPage(*out);
    return result;
}

void MenuPageSet::switchPage(const char16_t* pageName) {
    const int32_t index = pageIndex(pageName);
    // An unknown name leaves the current page as it is, and naming the current page does not
    // reload it.
    if (index < 0 || index == currentPage) return;
    // Only an entered set holds graphics; one that is not gets them from
    // enter, for whichever page is current then.
    if (entered) current()->leave();
    currentPage = index;
    if (entered) current()->enter();
}

int32_t MenuPageSet::pageIndex(const char16_t* pageName) const {
    if (!pageName) return -1;
    for (int32_t i = 0; i < pages.length; ++i)
        if (sameText(page(i)->name, pageName)) return i;
    return -1;
}

// Fonts are shared by name: the first request loads one, later requests return the same object.
// The set keeps ownership, so callers must not delete it.
Font* MenuPageSet::font(const char16_t* fontName) {
    for (int32_t i = 0; i < fonts.length; ++i) {
        const FontEntry* e = fonts.at<FontEntry>(i);
        if (sameText(e->name, fontName)) return e->font;
    }
    FontEntry* e = static_cast<FontEntry*>(heapAlloc(sizeof(FontEntry)));
    e->name = wideStrDup(fontName);
    e->font = new Font;
    fonts.push(e);
    e->font->load(fontName);
    return e->font;
}

MenuVariable* MenuPageSet::addVariable(const char16_t* variableName) {
    // heapAlloc runs no constructor, so every field is filled by hand; releaseVariable frees text
    // even when the variable is a number.
    MenuVariable* v = static_cast<MenuVariable*>(heapAlloc(sizeof(MenuVariable)));
    v->name = wideStrDup(variableName);
    v->isString = 0;
    v->value = 0;
    v->text = nullptr;
    variables.push(v);
    return v;
}

MenuVariable* MenuPageSet::findVariable(const char16_t* variableName) const {
    if (!variableName) return nullptr;
    // The first match wins, so of two records with one name the earlier is used.
    for (int32_t i = 0; i < variables.length; ++i) {
        MenuVariable* v = variables.at<MenuVariable>(i);
        if (sameText(v->name, variableName)) return v;
    }
    return nullptr;
}

int32_t* MenuPageSet::variableSlot(const char16_t* variableName) {
    if (!variableName) return nullptr;
    MenuVariable* v = findVariable(variableName);
    // An item may name a variable that no CONST declared; it starts at 0.
    if (!v) v = addVariable(variableName);
    // The list holds pointers to separate records, so this address stays good while the list
    // grows, until the set is destroyed.
    return &v->value;
}

MenuItem* MenuPageSet::findItem(const char* objName) const {
    // Searches all pages in file order, not just the current one, so a name used on two pages
    // gives the item on the earlier page.
    for (int32_t i = 0; i < pages.length; ++i)
        if (MenuItem* item = page(i)->findItem(objName)) return item;
    return nullptr;
}
