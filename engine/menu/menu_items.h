// The eight item classes made from the .def tags.
#pragma once

#include <cstdint>

#include "engine/foundation/ptr_vector.h"
#include "engine/menu/menu_item.h"

// A tap target without a picture ("EMPTY"); with no PAGE text it only
// takes room in the flow.
class EmptyItem : public MenuItem {
public:
    EmptyItem(MenuPage* owner, const char16_t* pageText);
    ~EmptyItem() override;
    void draw(SpriteView* view, int32_t* cursor) override;
    int32_t handleEvent(int32_t event, intptr_t arg, const char16_t** out) override;
    char16_t** primaryField() override { return &pageText; }

    char16_t* pageText;  // owned, may be null
};

// A picture file or a sprite definition ("BITMAP", "RULER"); its frame
// follows a PHASE variable, the focus, or shows 2 while disabled.
class BitmapItem : public MenuItem {
public:
    BitmapItem(MenuPage* owner, const char16_t* pictureFile, const char16_t* definitionName, const char16_t* pageText,
               int32_t* phase);
    ~BitmapItem() override;
    void loadGraphics() override;
    void releaseGraphics() override;
    void draw(SpriteView* view, int32_t* cursor) override;
    int32_t handleEvent(int32_t event, intptr_t arg, const char16_t** out) override;
    char16_t** primaryField() override { return &pictureFile; }

    char16_t* pictureFile;     // owned, may be null
    char16_t* definitionName;  // owned, may be null
    Sprite* templateSprite = nullptr;
    char16_t* pageText;        // owned, may be null
    int32_t* phase;            // bound variable, or null
};

// Text that never takes the focus ("TEXT").
class TextItem : public MenuItem {
public:
    TextItem(MenuPage* owner, const char16_t* text, Font* font);
    ~TextItem() override;
    void draw(SpriteView* view, int32_t* cursor) override;
    int32_t handleEvent(int32_t event, intptr_t arg, const char16_t** out) override;
    char16_t** primaryField() override { return &text; }

    char16_t* text;  // owned
    Font* font;
};

// A title with a check mark beside it, bound to a variable.
class MarkedItem : public MenuItem {
public:
    MarkedItem(MenuPage* owner, const char16_t* title, Font* font, int32_t* variable, const char16_t* checkName);
    ~MarkedItem() override;
    void loadGraphics() override;
    void releaseGraphics() override;
    char16_t** primaryField() override { return &title; }

    char16_t* title;  // owned
    Font* font;
    int32_t* variable;
    char16_t* checkName;  // owned: the mark's sprite definition
    Sprite* checkTemplate = nullptr;
};

// One line of a radio group ("SELECTLINE"): picking it stores its value in
// the variable; its mark shows while the variable holds that value.
class SelectLineItem : public MarkedItem {
public:
    SelectLineItem(MenuPage* owner, const char16_t* title, Font* font, int32_t value, int32_t* variable,
                   const char16_t* checkName);
    void draw(SpriteView* view, int32_t* cursor) override;
    int32_t handleEvent(int32_t event, intptr_t arg, const char16_t** out) override;

    int32_t value;
};

// A check box ("CHECK"): on/off, a fixed value, or a cycle of STATENUM
// states.
class CheckItem : public MarkedItem {
public:
    CheckItem(MenuPage* owner, const char16_t* title, Font* font, int32_t* variable, const char16_t* checkName,
              int32_t value, int32_t stateCount, const char16_t* pageText);
    ~CheckItem() override;
    void draw(SpriteView* view, int32_t* cursor) override;
    int32_t handleEvent(int32_t event, intptr_t arg, const char16_t** out) override;

    // The frame of the mark for the variable's current value.
    int32_t markFrame() const;

    int32_t value;       // -1: on/off
    int32_t stateCount;  // -1: not a cycle
    char16_t* pageText;  // owned, may be null
};

// A strip whose frame shows the variable ("SLIDER"); a tap picks the frame
// under the pen.
class SliderItem : public MenuItem {
public:
    SliderItem(MenuPage* owner, const char16_t* definitionName, const char16_t* pageText, int32_t* variable);
    ~SliderItem() override;
    void loadGraphics() override;
    void releaseGraphics() override;
    void draw(SpriteView* view, int32_t* cursor) override;
    int32_t handleEvent(int32_t event, intptr_t arg, const char16_t** out) override;
    char16_t** primaryField() override { return &definitionName; }

    char16_t* definitionName;  // owned, may be null
    Sprite* templateSprite = nullptr;
    char16_t* pageText;  // owned, may be null
    int32_t* variable;
    int32_t lastValue = 0;
};

// A text that returns its PAGE text when pressed ("BUTTON").
class ButtonItem : public MenuItem {
public:
    ButtonItem(MenuPage* owner, const char16_t* title, Font* font, const char16_t* pageText);
    ~ButtonItem() override;
    void draw(SpriteView* view, int32_t* cursor) override;
    int32_t handleEvent(int32_t event, intptr_t arg, const char16_t** out) override;
    char16_t** primaryField() override { return &title; }

    char16_t* title;  // owned
    Font* font;
    char16_t* pageText;  // owned, may be null
};

struct MenuOption {
    int32_t nextBmp;
    char16_t* text;         // owned
    char16_t* pictureName;  // owned, may be null
    int32_t value;
};

// A title and one of its options ("SELECTION" with "OPTION" tags); left and
// right step through the options, wrapping around.
class SelectionItem : public MenuItem {
public:
    SelectionItem(MenuPage* owner, const char16_t* title, Font* font, int32_t* variable);
    ~SelectionItem() override;
    void draw(SpriteView* view, int32_t* cursor) override;
    int32_t handleEvent(int32_t event, intptr_t arg, const char16_t** out) override;
    char16_t** primaryField() override { return &title; }

    void addOption(int32_t nextBmp, const char16_t* text, const char16_t* pictureName, int32_t value);
    int32_t optionCount() const { return options.length; }
    const MenuOption* option(int32_t i) const { return options.at<MenuOption>(i); }

    char16_t* title;  // owned
    Font* font;
    PtrVector options;  // owned MenuOption records
    int32_t* variable;
    int32_t current = 0;
};
