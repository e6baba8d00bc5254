/*
 * Places menu items and holds the drawing and string steps their classes share. An item first
 * measures its sprites into laidWidth and laidHeight, then place works out laidX and laidY and
 * moves the cursor, and then the sprites are added to the view there. The method inside tests the
 * pen against that same rectangle, so it answers for the last layout.
 */
#include "engine/menu/menu_item.h"

#include "engine/foundation/heap.h"
#include "engine/foundation/strings.h"
#include "engine/gfx2d/font.h"
#include "engine/gfx2d/sprite.h"
#include "engine/gfx2d/sprite_view.h"

MenuItem::MenuItem(MenuPage* owner) : page(owner) {}

MenuItem::~MenuItem() { heapFree(objName); }

void MenuItem::place(SpriteView* view, int32_t* cursor) {
    const int32_t viewWidth = view->width;
    if (y == -1) laidY = wrapAdd(*cursor, spaceAbove);
    else if (y < -1) laidY = wrapAdd(view->height, y);
    else laidY = y;

    if (x == -1) {
        if (align == ALIGN_CENTRE) {
            // Signed halving: an item wider than the space between the
            // margins overhangs both of them by the same amount instead of
            // landing beyond the right edge.
            const int64_t space = int64_t{viewWidth} - marginLeft - laidWidth - marginRight;
            // In a view 320 wide with margins of 5, a width of 100 leaves 210 and gives 110; a
            // width of 330 leaves -20 and gives -5.
            laidX = static_cast<int32_t>(marginLeft + space / 2);
        } else if (align == ALIGN_RIGHT) {
            laidX = wrapSub(wrapSub(viewWidth, laidWidth), marginRight);
        } else {
            laidX = marginLeft;
        }
    } else if (x < -1) {
        laidX = wrapAdd(viewWidth, x);
    } else if (align == ALIGN_CENTRE) {
        laidX = x - laidWidth / 2;
    } else if (align == ALIGN_RIGHT) {
        laidX = wrapSub(x, laidWidth);
    } else {
        laidX = x;
    }

    // The cursor moves for items at a fixed position too, unless noHeight is set.
    if (!noHeight) *cursor = wrapAdd(*cursor, wrapAdd(wrapAdd(spaceAbove, laidHeight), spaceBelow));
}

bool MenuItem::inside(int32_t px, int32_t py) const {
    return laidX < px && px < int64_t{laidX} + laidWidth && laidY < py && py < int64_t{laidY} + laidHeight;
}

Sprite* MenuItem::renderText(Font* font, const char16_t* text, int32_t wrapWidth, int32_t fontAlign,
                             int32_t stripFrame) {
    if (font->strip) font->strip->setFrame(stripFrame);
    return font->renderText(text ? text : u"", wrapWidth, 0, 0, 0, fontAlign, -1, 0);
}

void MenuItem::replaceText(char16_t** field, const char16_t* text) {
    // Copying before freeing lets the new text be the old string itself or a part of it.
    char16_t* copy = wideStrDup(text);
    heapFree(*field);
    *field = copy;
}

void MenuItem::placeWithMark(SpriteView* view, int32_t* cursor, Sprite* text, Sprite* mark) {
    if (!text || !mark) {
        Sprite* alone = text ? text : mark;
        if (!alone) return;
        laidWidth = alone->frameWidth;
        laidHeight = alone->frameHeight;
        place(view, cursor);
        view->addSprite(alone, laidX, laidY, static_cast<uint32_t>(z), 0, 0, 0);
        return;
    }
    const int32_t tw = text->frameWidth, th = text->frameHeight;
    const int32_t mw = mark->frameWidth, mh = mark->frameHeight;
    // The 2 is the gap: a text of 50 x 12 and a mark of 10 x 8 take 62 x 12. Unless right-aligned,
    // the text then starts at laidX + 12, and the mark sits 2 below laidY.
    laidWidth = tw + mw + 2;
    laidHeight = th > mh ? th : mh;
    place(view, cursor);
    const int32_t textY = wrapAdd(laidY, (laidHeight - th) / 2);
    const int32_t markY = wrapAdd(laidY, (laidHeight - mh) / 2);
    int32_t textX, markX;
    if (align == ALIGN_RIGHT) {
        textX = laidX;
        markX = wrapAdd(laidX, tw + 2);
    } else {
        markX = laidX;
        textX = wrapAdd(laidX, mw + 2);
    }
    view->addSprite(mark, markX, markY, static_cast<uint32_t>(z), 0, 0, 0);
    view->addSprite(text, textX, textY, static_cast<uint32_t>(z), 0, 0, 0);
}
