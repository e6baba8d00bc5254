// A small menu system read from a .def file: named pages of items, one of
// them current, drawn into a sprite view; a table of named integer and
// text variables that the items show and change. An item's PAGE text that
// names a page switches to it; one that begins with '*' is a command for
// the screen that owns the set.
#pragma once

#include <cstdint>

#include "engine/foundation/ptr_vector.h"

struct DefLoadState;
class DefTag;
class Font;
class MenuItem;
class MenuPage;
class Sprite;
class SpriteView;

struct MenuVariable {
    char16_t* name;    // owned
    int32_t isString;  // 1: made from a quoted CONST value
    // The integer items bind to. A text variable keeps its text apart, so
    // an item bound to it by mistake changes a number, never the text.
    int32_t value;
    char16_t* text;  // owned; the text of a text variable, else null
};

class MenuPageSet {
public:
    explicit MenuPageSet(SpriteView* target);
    // Leaves (if still entered), then frees fonts, pages and variables.
    virtual ~MenuPageSet();
    MenuPageSet(const MenuPageSet&) = delete;
    MenuPageSet& operator=(const MenuPageSet&) = delete;

    // Reads the .def file (a missing one ends the program) and builds the
    // pages; the first page becomes current.
    void load(const char16_t* fileName);
    // The same from a text already in memory (NUL-terminated, 8-bit).
    void parse(const char* text);

    // The check and radio sprites, then the current page's graphics.
    void enter();
    // Undoes enter; a second call does nothing.
    void leave();
    // Clears the view and draws the current page into it. The set never
    // redraws by itself.
    virtual void draw();
    // The current page's answer; a command that is not a '*' command
    // switches to the page it names. The owner sees every result.
    int32_t handleEvent(int32_t event, intptr_t arg, const char16_t** out);
    void switchPage(const char16_t* pageName);
    int32_t pageIndex(const char16_t* pageName) const;

    // The font loaded under that name before, else a newly loaded one.
    Font* font(const char16_t* fontName);
    // The value the items bind to; made with 0 when missing, null for a
    // null name.
    int32_t* variableSlot(const char16_t* variableName);
    // The first variable of that name, or null.
    MenuVariable* findVariable(const char16_t* variableName) const;
    // The first item of any page, in page order, with that OBJNAME.
    MenuItem* findItem(const char* objName) const;

    int32_t pageCount() const { return pages.length; }
    MenuPage* page(int32_t i) const { return pages.at<MenuPage>(i); }
    MenuPage* current() const { return pages.length ? page(currentPage) : nullptr; }

    PtrVector pages;  // owned
    int32_t currentPage = 0;
    PtrVector fonts;  // owned {name, Font} pairs
    Sprite* checkSprite = nullptr;
    Sprite* radioSprite = nullptr;
    PtrVector variables;  // owned
    SpriteView* targetView;
    int32_t entered = 0;

private:
    MenuVariable* addVariable(const char16_t* variableName);
    void readTag(const DefTag& tag, DefLoadState& state);
};
