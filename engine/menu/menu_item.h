// The items of a menu page: each lays itself out in the page's vertical flow
// (or at a given position), draws itself as sprites into the page's view
// and answers the page's events.
#pragma once

#include <cstdint>

#include "engine/foundation/wrap.h"
#include "engine/menu/menu_event.h"

class Font;
class MenuPage;
class Sprite;
class SpriteView;


// Values of MenuItem::align.
constexpr int32_t ALIGN_LEFT = 1;
constexpr int32_t ALIGN_CENTRE = 2;
constexpr int32_t ALIGN_RIGHT = 3;
constexpr int32_t ALIGN_JUSTIFIED = 4;

class MenuItem {
public:
    explicit MenuItem(MenuPage* owner);
    // Frees objName; each class frees its own strings and sprites.
    virtual ~MenuItem();
    MenuItem(const MenuItem&) = delete;
    MenuItem& operator=(const MenuItem&) = delete;

    // Called when the page is entered and left.
    virtual void loadGraphics() {}
    virtual void releaseGraphics() {}
    // Adds the item's sprites to the view, which owns them from then on,
    // and advances the flow cursor.
    virtual void draw(SpriteView* view, int32_t* cursor) = 0;
    virtual int32_t handleEvent(int32_t event, intptr_t arg, const char16_t** out) = 0;
    // Replaces the item's main text (for a bitmap its picture file) with a
    // copy of the given one.
    void setPrimaryText(const char16_t* text) { replaceText(primaryField(), text); }

    // The shared layout, after the class has set laidWidth and laidHeight.
    void place(SpriteView* view, int32_t* cursor);
    // Strictly inside the laid-out rectangle: both edges are outside.
    bool inside(int32_t px, int32_t py) const;

    int32_t align = ALIGN_LEFT;
    int32_t marginLeft = 5;
    int32_t spaceAbove = 1;
    int32_t marginRight = 5;
    int32_t spaceBelow = 1;
    int32_t focus = 0;
    int32_t x = -1;  // -1 automatic; other negative values count from the right edge
    int32_t y = -1;  // -1 automatic; other negative values count from the bottom edge
    int32_t width = -1;
    int32_t height = -1;
    // An item that was never drawn has an empty rectangle, so no pen finds it.
    int32_t laidX = 0;
    int32_t laidY = 0;
    int32_t z = 0;
    int32_t laidWidth = 0;
    int32_t laidHeight = 0;
    int32_t noHeight = 0;
    char16_t* objName = nullptr;  // owned
    MenuPage* page;
    int32_t enabled = 1;
    int32_t visible = 1;

protected:
    // The owned string that setPrimaryText replaces.
    virtual char16_t** primaryField() = 0;
    // Renders the text (empty for null) in the font after selecting the
    // strip frame that shows the item's highlight; fontAlign 0 left,
    // 1 centred, 2 justified.
    static Sprite* renderText(Font* font, const char16_t* text, int32_t wrapWidth, int32_t fontAlign,
                              int32_t stripFrame);
    // The text and the check mark side by side (the mark first unless the
    // item is right-aligned), the shorter centred on the taller; either
    // may be missing.
    void placeWithMark(SpriteView* view, int32_t* cursor, Sprite* text, Sprite* mark);
    // Replaces an owned string with a copy of another.
    static void replaceText(char16_t** field, const char16_t* text);
};
