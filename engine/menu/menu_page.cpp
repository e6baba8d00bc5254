/*
 * Runs one menu page: it draws the visible items down a column, keeps the focus and passes key and
 * pen events to the items. The focus is held twice, as the page's index and as a flag in the item,
 * and moveFocus and dropFocus change both together. An item's answer comes back as a result code,
 * with text travelling through out. Graphics are held from enter until leave, and a picture name
 * answered by one item can reload them in place.
 */
#include "engine/menu/menu_page.h"

#include "engine/foundation/heap.h"
#include "engine/foundation/resource_cache.h"
#include "engine/foundation/strings.h"
#include "engine/frame/globals.h"
#include "engine/frame/keys.h"
#include "engine/gfx2d/image.h"
#include "engine/gfx2d/sprite.h"
#include "engine/gfx2d/sprite_view.h"
#include "engine/menu/menu_event.h"
#include "engine/menu/menu_item.h"
#include "engine/menu/menu_page_set.h"
#include "platform/os.h"

MenuPage::MenuPage(MenuPageSet* owner, const char16_t* pageName)
    : name(wideStrDup(pageName)), set(owner), items(4, 1, deleteAs<MenuItem>) {}

MenuPage::~MenuPage() {
    items.clear();
    releaseBackground();
    heapFree(backgroundName);
    heapFree(name);
}

void MenuPage::releaseBackground() {
    if (background) imageCache->release(background);
    background = nullptr;
}

void MenuPage::setBackground(const char16_t* fileName) {
    releaseBackground();
    heapFree(backgroundName);
    backgroundName = wideStrDup(fileName);
}

void MenuPage::enter() {
    // Testing background keeps a repeated enter from taking a second reference, which
    // releaseBackground would give back only once.
    if (backgroundName && backgroundName[0] && !background)
        background = static_cast<Image*>(imageCache->getOrLoad(backgroundName, LOAD_COLORCORRECT));
    for (int32_t i = 0; i < items.length; ++i) {
        item(i)->focus = 0;
        item(i)->loadGraphics();
    }
}

void MenuPage::leave() {
    releaseBackground();
    for (int32_t i = 0; i < items.length; ++i) item(i)->releaseGraphics();
}

void MenuPage::draw(SpriteView* view) {
    backgroundSprite = nullptr;
    if (background) {
        Sprite* s = new Sprite;
        s->setImageObject(background);
        view->addSprite(s, 0, 0, 0, 0, 0, 0);
        backgroundSprite = s;
    }
    int32_t cursor = startY;
    for (int32_t i = 0; i < items.length; ++i) {
        MenuItem* it = item(i);
        // A hidden item is skipped before its y is read, so it does not move the flow for the
        // items below it.
        if (!it->visible) continue;
        // -1 means no fixed position. An item with y 200 moves the cursor to 200, and later items
        // without a y flow on from there.
        if (it->y != -1) cursor = it->y;
        it->draw(view, &cursor);
    }
}

bool MenuPage::selectable(const MenuItem* it) const {
    // Hot-key items are reached through their own keys, so the focus passes over them. Pen taps do
    // not ask this method and can still reach them.
    if (!it->visible || !it->enabled || it == hotItem1 || it == hotItem2) return false;
    const char16_t* unused = nullptr;
    return const_cast<MenuItem*>(it)->handleEvent(MENU_QUERY_SELECTABLE, 0, &unused) == MENU_HANDLED;
}

void MenuPage::moveFocus(int32_t index) {
    const char16_t* unused = nullptr;
    // The index may be -1 after dropFocus, and then there is no old item to tell. The old item
    // gets an event after its flag is cleared; the new one only has its flag set.
    if (focused >= 0 && focused < items.length) {
        item(focused)->focus = 0;
        item(focused)->handleEvent(MENU_FOCUS_LOST, 0, &unused);
    }
    focused = index;
    item(index)->focus = 1;
}

// Needs a valid focused index; its callers test hasFocus first.
void MenuPage::dropFocus() {
    const char16_t* unused = nullptr;
    MenuItem* it = item(focused);
    it->focus = 0;
    it->handleEvent(MENU_FOCUS_LOST, 0, &unused);
    focused = -1;
}

int32_t MenuPage::handleEvent(int32_t event, intptr_t arg, const char16_t** out) {
    if (items.length == 0) return MENU_NOT_HANDLED;
    const char16_t* text = nullptr;
    // The caller may pass null, but the MENU_VALUE_TEXT step below reads the answer through out,
    // so it must point somewhere.
    if (!out) out = &text;
    const bool hasFocus = focused >= 0 && focused < items.length;
    int32_t result = MENU_NOT_HANDLED;
    MenuItem* answering = nullptr;

    switch (event) {
    case MENU_KEY: {
        // Without a focus the page refuses each key, the hot keys included.
        if (!hasFocus) return MENU_NOT_HANDLED;
        const int32_t key = static_cast<int32_t>(arg);
        if (key == KEY_APP1 && hotItem1) {
            answering = hotItem1;
            result = hotItem1->handleEvent(MENU_KEY, KEY_ACTION, out);
            break;
        }
        if (key == KEY_APP2 && hotItem2) {
            answering = hotItem2;
            result = hotItem2->handleEvent(MENU_KEY, KEY_ACTION, out);
            break;
        }
        if (key == KEY_UP || key == KEY_DOWN) {
            const int32_t step = key == KEY_UP ? -1 : 1;
            // The search does not wrap. With the focus on item 2 and item 3 hidden, down goes to
            // item 4 if that is selectable. When no item is found, the key falls through to the
            // focused item.
            for (int32_t i = focused + step; i >= 0 && i < items.length; i += step) {
                if (selectable(item(i))) {
                    moveFocus(i);
                    return MENU_FOCUS_CHANGED;
                }
            }
        }
        answering = item(focused);
        result = answering->handleEvent(MENU_KEY, key, out);
        break;
    }
    case MENU_PEN_DOWN: {
        const int32_t px = menuPenX(arg), py = menuPenY(arg);
        for (int32_t i = 0; i < items.length; ++i) {
            MenuItem* it = item(i);
            if (!it->visible || !it->enabled || !it->inside(px, py)) continue;
            const int32_t r = it->handleEvent(MENU_PEN_DOWN, arg, out);
            // Where items overlap, the first in list order that answers wins; one that declines
            // lets the tap through to the next. A tap does not move the focus.
            if (r != MENU_NOT_HANDLED) {
                answering = it;
                result = r;
                break;
            }
        }
        break;
    }
    case MENU_PEN_MOVE: {
        const int32_t px = menuPenX(arg), py = menuPenY(arg);
        for (int32_t i = 0; i < items.length; ++i) {
            MenuItem* it = item(i);
            if (!it->inside(px, py) || !selectable(it)) continue;
            // Staying on the focused item is no change, so the caller is not told of one for each
            // small pen movement.
            if (i == focused) return MENU_NOT_HANDLED;
            moveFocus(i);
            return MENU_FOCUS_CHANGED;
        }
        if (!hasFocus) return MENU_NOT_HANDLED;
        dropFocus();
        return MENU_FOCUS_CHANGED;
    }
    case MENU_CLEAR_FOCUS:
        if (!hasFocus) return MENU_NOT_HANDLED;
        dropFocus();
        return MENU_FOCUS_CHANGED;
    default:
        return MENU_NOT_HANDLED;
    }

    if (result == MENU_VALUE_TEXT) {
        // The picture name goes to the item after the one that answered (the
        // focused one for keys, the tapped one for the pen), which reloads
        // its graphics with the page.
        const int32_t next = items.indexOf(answering) + 1;
        // An index of -1 gives next 0 and is ignored. If item 2 of three answers, next is 3, past
        // the end, so no picture changes, yet the event still counts as handled.
        if (next > 0 && next < items.length) {
            item(next)->setPrimaryText(*out);
            if (set && set->entered) {
                leave();
                enter();
            }
        }
        result = MENU_HANDLED;
    }
    return result;
}

void MenuPage::setVariable(int32_t* slot, int32_t value) {
    if (!slot) return;
    *slot = value;
    const char16_t* unused = nullptr;
    // The slot's address tells an item which variable changed. Hidden and disabled items are told
    // too, so they are not left out when shown later.
    for (int32_t i = 0; i < items.length; ++i)
        item(i)->handleEvent(MENU_VARIABLE_CHANGED, reinterpret_cast<intptr_t>(slot), &unused);
}

MenuItem* MenuPage::findItem(const char* objName) const {
    if (!objName) return nullptr;
    char16_t* wide = narrowToNewWide(objName);
    MenuItem* found = nullptr;
    // The loop ends through found instead of returning, so the widened name is freed on both
    // outcomes.
    for (int32_t i = 0; i < items.length && !found; ++i) {
        MenuItem* it = item(i);
        if (it->objName && plat::wideCompare(it->objName, wide) == 0) found = it;
    }
    heapFree(wide);
    return found;
}
