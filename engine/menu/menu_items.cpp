/*
 * Implements the kinds of menu item: how they look and what they answer to keys, pen and variable
 * changes. Items with pictures keep a template sprite from loadGraphics to releaseGraphics; a draw
 * copies it, or renders text anew, and hands the fresh sprites to the view, which owns them from
 * then on. A press may change the item's variable or current choice, answer with a command text,
 * or both, and the new state shows when the item is drawn again. Variables are reached through
 * pointers that the items do not free.
 */
#include "engine/menu/menu_items.h"

#include "engine/foundation/heap.h"
#include "engine/foundation/strings.h"
#include "engine/frame/keys.h"
#include "engine/gfx2d/font.h"
#include "engine/gfx2d/image.h"
#include "engine/gfx2d/sprite.h"
#include "engine/gfx2d/sprite_view.h"
#include "engine/menu/menu_page.h"

namespace {

// A PAGE text that is missing or empty does not make an item answer.
bool hasText(const char16_t* s) { return s && s[0]; }

// The answer points at the item's own string, not at a copy, so it holds as long as the item keeps
// that string.
int32_t command(const char16_t* pageText, const char16_t** out) {
    *out = pageText;
    return MENU_COMMAND;
}

bool isKey(int32_t event, intptr_t arg, int32_t key) { return event == MENU_KEY && arg == key; }

// Font alignment of a rendered text for an item alignment.
int32_t fontAlignOf(int32_t align) {
    // Right alignment maps to 0 too: the lines are set left inside the sprite, and place moves the
    // sprite as a whole to the right.
    if (align == ALIGN_JUSTIFIED) return 2;
    if (align == ALIGN_CENTRE) return 1;
    return 0;
}

// A fresh copy of a template sprite, or null without one.
Sprite* copyOf(const Sprite* templateSprite) { return templateSprite ? new Sprite(*templateSprite) : nullptr; }

Sprite* spriteOfDefinition(const char16_t* name) {
    if (!hasText(name)) return nullptr;
    Sprite* s = new Sprite;
    s->setDefinition(name);
    return s;
}

void releaseOption(void* element) {
    MenuOption* o = static_cast<MenuOption*>(element);
    heapFree(o->text);
    heapFree(o->pictureName);
    heapFree(o);
}

}  // namespace

// --- EmptyItem

EmptyItem::EmptyItem(MenuPage* owner, const char16_t* text) : MenuItem(owner), pageText(wideStrDup(text)) {}

EmptyItem::~EmptyItem() { heapFree(pageText); }

void EmptyItem::draw(SpriteView* view, int32_t* cursor) {
    // This item skips place: x is taken as it stands, spaceAbove and spaceBelow do not count, and
    // no sprite is added. With the cursor at 40 and a height of 20, the next item starts from 60.
    laidX = x;
    laidY = *cursor;
    laidWidth = width;
    laidHeight = height;
    if (!noHeight) *cursor = wrapAdd(*cursor, height);
}

int32_t EmptyItem::handleEvent(int32_t event, intptr_t arg, const char16_t** out) {
    if (!hasText(pageText)) return MENU_NOT_HANDLED;
    if (event == MENU_QUERY_SELECTABLE) return MENU_HANDLED;
    if (event == MENU_PEN_DOWN) return command(pageText, out);
    return MENU_NOT_HANDLED;
}

// --- BitmapItem

BitmapItem::BitmapItem(MenuPage* owner, const char16_t* picture, const char16_t* definition, const char16_t* text,
                       int32_t* phaseSlot)
    : MenuItem(owner),
      pictureFile(wideStrDup(picture)),
      definitionName(wideStrDup(definition)),
      pageText(wideStrDup(text)),
      phase(phaseSlot) {}

BitmapItem::~BitmapItem() {
    delete templateSprite;
    heapFree(pictureFile);
    heapFree(definitionName);
    heapFree(pageText);
}

void BitmapItem::loadGraphics() {
    // Releasing first keeps a second load from leaking the earlier template.
    releaseGraphics();
    if (hasText(pictureFile)) {
        templateSprite = new Sprite;
        templateSprite->setImage(pictureFile, 0, 0, 0, 0, LOAD_COLORCORRECT);
    } else {
        templateSprite = spriteOfDefinition(definitionName);
    }
}

void BitmapItem::releaseGraphics() {
    delete templateSprite;
    // The null lets the destructor delete again without harm and makes draw skip the item until
    // graphics are loaded.
    templateSprite = nullptr;
}

void BitmapItem::draw(SpriteView* view, int32_t* cursor) {
    Sprite* s = copyOf(templateSprite);
    if (!s) return;
    laidWidth = s->frameWidth;
    laidHeight = s->frameHeight;
    place(view, cursor);
    // A disabled item shows frame 2, one tied to a variable shows the frame numbered by its value,
    // and others use focus itself, so 0 without it. The 0 passed to addSprite keeps this choice.
    s->setFrame(!enabled ? 2 : phase ? *phase : focus);
    view->addSprite(s, laidX, laidY, static_cast<uint32_t>(z), 0, 0, 0);
}

int32_t BitmapItem::handleEvent(int32_t event, intptr_t arg, const char16_t** out) {
    if (hasText(pageText)) {
        if (isKey(event, arg, KEY_ACTION) || event == MENU_PEN_DOWN) return command(pageText, out);
        if (event == MENU_QUERY_SELECTABLE) return MENU_HANDLED;
    }
    // The new frame shows at the next draw.
    if (event == MENU_VARIABLE_CHANGED && phase && reinterpret_cast<int32_t*>(arg) == phase) return MENU_HANDLED;
    return MENU_NOT_HANDLED;
}

// --- TextItem

TextItem::TextItem(MenuPage* owner, const char16_t* t, Font* f) : MenuItem(owner), text(wideStrDup(t)), font(f) {}

TextItem::~TextItem() { heapFree(text); }

void TextItem::draw(SpriteView* view, int32_t* cursor) {
    // Without a width of its own, the text may run from x to 4 short of the view's right edge: 296
    // for x 20 in a view 320 wide.
    const int32_t wrap = width != -1 ? width : wrapSub(wrapSub(view->width, x), 4);
    Sprite* s = renderText(font, text, wrap, fontAlignOf(align), 0);
    laidWidth = s->frameWidth;
    laidHeight = s->frameHeight;
    place(view, cursor);
    view->addSprite(s, laidX, laidY, static_cast<uint32_t>(z), 0, 0, 0);
}

int32_t TextItem::handleEvent(int32_t, intptr_t, const char16_t**) { return MENU_NOT_HANDLED; }

// --- MarkedItem

MarkedItem::MarkedItem(MenuPage* owner, const char16_t* t, Font* f, int32_t* slot, const char16_t* check)
    : MenuItem(owner), title(wideStrDup(t)), font(f), variable(slot), checkName(wideStrDup(check)) {}

MarkedItem::~MarkedItem() {
    delete checkTemplate;
    heapFree(title);
    heapFree(checkName);
}

void MarkedItem::loadGraphics() {
    releaseGraphics();
    checkTemplate = spriteOfDefinition(checkName);
}

void MarkedItem::releaseGraphics() {
    delete checkTemplate;
    checkTemplate = nullptr;
}

// --- SelectLineItem

SelectLineItem::SelectLineItem(MenuPage* owner, const char16_t* t, Font* f, int32_t v, int32_t* slot,
                               const char16_t* check)
    : MarkedItem(owner, t, f, slot, check), value(v) {}

void SelectLineItem::draw(SpriteView* view, int32_t* cursor) {
    Sprite* text = renderText(font, title, view->width, 0, focus ? 0 : 1);
    Sprite* mark = copyOf(checkTemplate);
    // Lines that share a variable and have different values act as a set: the mark is on for the
    // line whose value the variable holds.
    if (mark) mark->setFrame(variable && *variable == value ? 1 : 0);
    placeWithMark(view, cursor, text, mark);
}

int32_t SelectLineItem::handleEvent(int32_t event, intptr_t arg, const char16_t**) {
    if (isKey(event, arg, KEY_ACTION) || event == MENU_PEN_DOWN) {
        if (variable) *variable = value;
        return MENU_HANDLED;
    }
    return event == MENU_QUERY_SELECTABLE ? MENU_HANDLED : MENU_NOT_HANDLED;
}

// --- CheckItem

CheckItem::CheckItem(MenuPage* owner, const char16_t* t, Font* f, int32_t* slot, const char16_t* check, int32_t v,
                     int32_t states, const char16_t* text)
    : MarkedItem(owner, t, f, slot, check), value(v), stateCount(states), pageText(wideStrDup(text)) {}

CheckItem::~CheckItem() { heapFree(pageText); }

int32_t CheckItem::markFrame() const {
    const int32_t v = variable ? *variable : 0;
    // With stateCount -1 the mark uses two frames: for value -1 it is on whenever the variable is
    // not 0, for another value when the two are equal. Otherwise the variable itself is the frame
    // number.
    if (stateCount == -1) return value == -1 ? (v != 0 ? 1 : 0) : (v == value ? 1 : 0);
    return v;
}

void CheckItem::draw(SpriteView* view, int32_t* cursor) {
    Sprite* text = hasText(title) ? renderText(font, title, view->width, 0, focus ? 1 : 0) : nullptr;
    Sprite* mark = copyOf(checkTemplate);
    if (mark) mark->setFrame(markFrame());
    placeWithMark(view, cursor, text, mark);
}

int32_t CheckItem::handleEvent(int32_t event, intptr_t arg, const char16_t** out) {
    const bool press = event == MENU_PEN_DOWN ||
                       (event == MENU_KEY && (arg == KEY_LEFT || arg == KEY_RIGHT || arg == KEY_ACTION));
    if (!press) return event == MENU_QUERY_SELECTABLE ? MENU_HANDLED : MENU_NOT_HANDLED;
    const int32_t v = variable ? *variable : 0;
    int32_t next;
    if (stateCount == -1) {
        // A value of -1 toggles between 0 and 1; another value is stored as it is, so a second
        // press asks for the same number again.
        next = value == -1 ? (v != 0 ? 0 : 1) : value;
    } else {
        // A value outside the cycle (set elsewhere) starts it again at 0
        // instead of counting up forever past the last state.
        const int64_t up = static_cast<int64_t>(v) + 1;
        // With three states, 0, 1 and 2 lead to 1, 2 and 0; a 7 gives 8, which is out of range,
        // and so 0. Counting in 64 bits keeps the largest 32-bit value from overflowing.
        next = up >= 1 && up < stateCount ? static_cast<int32_t>(up) : 0;
    }
    page->setVariable(variable, next);
    return hasText(pageText) ? command(pageText, out) : MENU_HANDLED;
}

// --- SliderItem

SliderItem::SliderItem(MenuPage* owner, const char16_t* definition, const char16_t* text, int32_t* slot)
    : MenuItem(owner), definitionName(wideStrDup(definition)), pageText(wideStrDup(text)), variable(slot) {}

SliderItem::~SliderItem() {
    delete templateSprite;
    heapFree(definitionName);
    heapFree(pageText);
}

void SliderItem::loadGraphics() {
    releaseGraphics();
    templateSprite = spriteOfDefinition(definitionName);
}

void SliderItem::releaseGraphics() {
    delete templateSprite;
    templateSprite = nullptr;
}

void SliderItem::draw(SpriteView* view, int32_t* cursor) {
    Sprite* s = copyOf(templateSprite);
    if (!s) return;
    s->setFrame(variable ? *variable : 0);
    laidWidth = s->frameWidth;
    laidHeight = s->frameHeight;
    place(view, cursor);
    view->addSprite(s, laidX, laidY, static_cast<uint32_t>(z), 0, 0, 0);
}

int32_t SliderItem::handleEvent(int32_t event, intptr_t arg, const char16_t** out) {
    if (!hasText(pageText)) return MENU_NOT_HANDLED;
    // The action key sends the command with the variable as it stands; a pen press works out a new
    // value first.
    if (isKey(event, arg, KEY_ACTION)) return command(pageText, out);
    if (event == MENU_QUERY_SELECTABLE) return MENU_HANDLED;
    if (event != MENU_PEN_DOWN) return MENU_NOT_HANDLED;
    const Image* picture = templateSprite && templateSprite->definition ? templateSprite->definition->image : nullptr;
    // Only a drawn slider has a width to divide by.
    if (picture && templateSprite->frameHeight > 0 && laidWidth > 0) {
        const uint32_t frames = static_cast<uint32_t>(picture->height / templateSprite->frameHeight);
        int64_t along = int64_t{menuPenX(arg)} - laidX;
        if (along < 0) along = 0;
        // Holding along below laidWidth keeps the result below frames. With 11 frames and a width
        // of 100, a pen 50 in gives 550 / 100 = 5, and the far right gives 1089 / 100 = 10, the
        // last frame.
        if (along >= laidWidth) along = laidWidth - 1;
        lastValue = static_cast<int32_t>(uint64_t{frames} * static_cast<uint64_t>(along) / static_cast<uint32_t>(laidWidth));
        if (variable) page->setVariable(variable, lastValue);
    }
    return command(pageText, out);
}

// --- ButtonItem

ButtonItem::ButtonItem(MenuPage* owner, const char16_t* t, Font* f, const char16_t* text)
    : MenuItem(owner), title(wideStrDup(t)), font(f), pageText(wideStrDup(text)) {}

ButtonItem::~ButtonItem() {
    heapFree(title);
    heapFree(pageText);
}

void ButtonItem::draw(SpriteView* view, int32_t* cursor) {
    Sprite* s = renderText(font, title, view->width, 0, focus ? 0 : 1);
    laidWidth = s->frameWidth;
    laidHeight = s->frameHeight;
    place(view, cursor);
    view->addSprite(s, laidX, laidY, static_cast<uint32_t>(z), 0, 0, 0);
}

int32_t ButtonItem::handleEvent(int32_t event, intptr_t arg, const char16_t** out) {
    if (isKey(event, arg, KEY_ACTION) || event == MENU_PEN_DOWN) return command(pageText, out);
    return event == MENU_QUERY_SELECTABLE ? MENU_HANDLED : MENU_NOT_HANDLED;
}

// --- SelectionItem

SelectionItem::SelectionItem(MenuPage* owner, const char16_t* t, Font* f, int32_t* slot)
    : MenuItem(owner), title(wideStrDup(t)), font(f), options(4, 1, releaseOption), variable(slot) {}

SelectionItem::~SelectionItem() {
    options.clear();
    heapFree(title);
}

void SelectionItem::addOption(int32_t nextBmp, const char16_t* text, const char16_t* pictureName, int32_t value) {
    // The memory comes with no constructor run, so a field added to MenuOption must be set here
    // and, if owned, freed in releaseOption.
    MenuOption* o = static_cast<MenuOption*>(heapAlloc(sizeof(MenuOption)));
    o->nextBmp = nextBmp;
    o->text = wideStrDup(text);
    o->pictureName = wideStrDup(pictureName);
    o->value = value;
    options.push(o);
}

void SelectionItem::draw(SpriteView* view, int32_t* cursor) {
    // The variable may have changed since the last draw, so the choice is looked up again. The
    // first option with its value wins; without a match current stays.
    if (variable) {
        for (int32_t i = 0; i < options.length; ++i) {
            if (option(i)->value == *variable) {
                current = i;
                break;
            }
        }
    }
    *cursor = wrapAdd(*cursor, spaceAbove);
    const int32_t frame = focus ? 0 : 1;
    Sprite* titleSprite = renderText(font, title, view->width, 0, frame);
    Sprite* optionSprite =
        current < options.length ? renderText(font, option(current)->text, view->width, 0, frame) : nullptr;
    const int32_t th = titleSprite->frameHeight, tw = titleSprite->frameWidth;
    const int32_t oh = optionSprite ? optionSprite->frameHeight : 0;
    const int32_t ow = optionSprite ? optionSprite->frameWidth : 0;
    // The row is as high as the taller of the two, and the shorter is centred in it: with a title
    // 12 high and an option 20 high, the title sits 4 below the cursor and the option right at it.
    const int32_t d = optionSprite && oh > th ? oh : th;

    // The shared place is not used, so align, x and y have no effect on this layout.
    const int32_t titleX = marginLeft, titleY = wrapAdd(*cursor, (d - th) / 2);
    view->addSprite(titleSprite, titleX, titleY, static_cast<uint32_t>(z), 0, 0, 0);
    int32_t right = titleX + tw, bottom = wrapAdd(titleY, th), top = titleY;
    if (optionSprite) {
        const int32_t optionX = titleX + tw + 10, optionY = wrapAdd(*cursor, (d - oh) / 2);
        view->addSprite(optionSprite, optionX, optionY, static_cast<uint32_t>(z), 0, 0, 0);
        if (optionX + ow > right) right = optionX + ow;
        // The two tops lie within d of each other, so the pair spans d.
        top = optionY < titleY ? optionY : titleY;
        bottom = wrapAdd(top, d);
    }
    laidX = marginLeft;
    laidY = top;
    // The rectangle spans title and option, so the pen can hit either, and the gap between them.
    laidWidth = right - laidX;
    laidHeight = wrapSub(bottom, top);
    *cursor = wrapAdd(*cursor, wrapAdd(d, spaceBelow));
}

int32_t SelectionItem::handleEvent(int32_t event, intptr_t arg, const char16_t** out) {
    if (event == MENU_QUERY_SELECTABLE) return MENU_HANDLED;
    const int32_t n = options.length;
    // This test must come before the remainders below, which would divide by 0.
    if (n == 0) return MENU_NOT_HANDLED;
    if (isKey(event, arg, KEY_RIGHT)) {
        current = (current + 1) % n;
    } else if (isKey(event, arg, KEY_LEFT) || event == MENU_PEN_DOWN) {
        // Adding n first keeps the sum from going negative: with three options, 0 steps back to (0
        // + 3 - 1) % 3 = 2.
        current = (current + n - 1) % n;
    } else {
        return MENU_NOT_HANDLED;
    }
    const MenuOption* o = option(current);
    if (variable) *variable = o->value;
    // An option with nextBmp and a picture name also asks for a new picture in the item after this
    // one; the answer points at the option's own string.
    if (o->nextBmp && o->pictureName) {
        *out = o->pictureName;
        return MENU_VALUE_TEXT;
    }
    return MENU_HANDLED;
}
