// One page of a menu page set: a column of items over an optional
// background picture, with the focus, key and pen routing between them.
#pragma once

#include <cstdint>

#include "engine/foundation/ptr_vector.h"

struct Image;
class MenuItem;
class MenuPageSet;
class Sprite;
class SpriteView;

class MenuPage {
public:
    MenuPage(MenuPageSet* owner, const char16_t* pageName);
    // Deletes the items, drops the background, frees the name.
    virtual ~MenuPage();
    MenuPage(const MenuPage&) = delete;
    MenuPage& operator=(const MenuPage&) = delete;

    // Releases a loaded background and takes a copy of the new name (null:
    // none).
    void setBackground(const char16_t* fileName);
    // Loads the background and the items' graphics; clears the focus flags.
    void enter();
    void leave();
    // The background sprite at z 0, then the visible items down the flow.
    virtual void draw(SpriteView* view);
    int32_t handleEvent(int32_t event, intptr_t arg, const char16_t** out);
    // Stores the value and tells every item of the page.
    void setVariable(int32_t* slot, int32_t value);
    // The first item whose OBJNAME equals the name.
    MenuItem* findItem(const char* name) const;

    // Visible, enabled, not a hot-key item, and it says it can take the
    // focus.
    bool selectable(const MenuItem* item) const;
    int32_t itemCount() const { return items.length; }
    MenuItem* item(int32_t i) const { return items.at<MenuItem>(i); }

    char16_t* name;                     // owned
    char16_t* backgroundName = nullptr; // owned
    Image* background = nullptr;        // loaded while the page is current
    Sprite* backgroundSprite = nullptr; // the view owns it
    MenuPageSet* set;
    PtrVector items;  // owned
    int32_t focused = 0;  // -1 none
    int32_t startY = 0;
    MenuItem* hotItem1 = nullptr;  // KEY_APP1
    MenuItem* hotItem2 = nullptr;  // KEY_APP2

private:
    void moveFocus(int32_t index);
    void dropFocus();
    void releaseBackground();
};
