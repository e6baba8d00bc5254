// The screen that plays .cut scripts: it owns the parsed file and the
// running sections, runs one frame of every section per tick, offers its
// subclasses the script's named objects (texts, numbers, widget values, hit
// tests), keeps one focused widget with its highlight sprite, turns pen and
// direction keys into widget changes, and holds the script's last event
// until the subclass takes it.
//
// The subclass sets view, fonts, sound manager and the highlight sprites
// when it enters, and clears the script (clearScript) before it deletes the
// view; a subclass that deletes a highlight sprite forgets it here too.
#pragma once

#include <cstdint>

#include "engine/foundation/ptr_vector.h"
#include "engine/foundation/script_document.h"
#include "engine/frame/screen.h"
#include "game/core/cut_object.h"

class DisplayObject;
class Font;
class SoundManager;
class Sprite;
class SpriteView;

// The file loadFile reads when it is given no name.
constexpr const char16_t* CUT_DEFAULT_FILE = u"test.cut";
// Running sections one screen may hold; further starts are ignored, so a
// script that keeps starting sections cannot grow without end.
constexpr int32_t CUT_MAX_OBJECTS = 256;
// Highlight sprites by the kind of the focused widget.
constexpr int32_t CUT_HIGHLIGHT_BUTTON = 0;
constexpr int32_t CUT_HIGHLIGHT_BUTTON2 = 1;
constexpr int32_t CUT_HIGHLIGHT_CHECK = 2;
constexpr int32_t CUT_HIGHLIGHT_SLIDER = 3;
constexpr int32_t CUT_HIGHLIGHT_SLIDER2 = 4;
constexpr int32_t CUT_HIGHLIGHTS = 5;

// An object's rectangle on the screen, both edges inside.
struct CutRect {
    int32_t left, top, width, height;
    bool holds(int32_t px, int32_t py) const {
        return left <= px && px <= left + width && top <= py && py <= top + height;
    }
};

class CutScreen : public Screen {
public:
    CutScreen(Display* display, const char* name);
    ~CutScreen() override;

    // One frame of every running section.
    void update() override;
    int32_t onPointer(int32_t kind, int32_t x, int32_t y) override;
    int32_t onKey(int32_t kind, int32_t engineKey, int32_t virtualKey) override;

    // Replaces the whole script state by the file (null: "test.cut"); a
    // missing file gives an empty script whose "MAIN" does nothing. Every
    // load ends with fileLoaded, also one of the file already playing.
    void loadFile(const char16_t* name);
    void loadFileNarrow(const char* name);
    int32_t isFile(const char* name) const;
    // Deletes the running sections and empties the document; the sprites
    // the view still holds are the view's.
    void clearScript();

    void startScript(const char* section);
    void stopScript(const char* section);
    int32_t takeEvent(const char* name);

    CutObject* objectAtIndex(int32_t i) const { return objects.at<CutObject>(i); }
    int32_t objectCount() const { return objects.length; }
    CutObject* findObject(const char* name) const;
    int32_t indexOfObject(const char* name) const;
    void setObjectText(const char* name, const char* text, int32_t colour, Font* givenFont);
    void setObjectNumber(const char* name, int32_t number, Font* givenFont);
    int32_t hitTest(const char* name, int32_t x, int32_t y) const;
    CutObject* objectAt(int32_t x, int32_t y) const;
    int32_t getWidgetValue(const char* name) const;
    void setWidgetValue(const char* name, int32_t value);
    void setWidgetValueRaw(const char* name, int32_t value);
    int32_t toggleCheckAt(const char* name, int32_t x, int32_t y);
    int32_t setSliderFromPoint(const char* name, int32_t x, int32_t y);
    void getSliderKnobPos(const char* name, int32_t* x, int32_t* y) const;
    void getSliderKnobPos2(const char* name, int32_t* x, int32_t* y) const;
    int32_t openFileAt(int32_t x, int32_t y);
    int32_t startScriptAt(int32_t x, int32_t y);

    int32_t setFocus(int32_t index);
    void clearFocus();
    void focusByName(const char* name);
    void focusNext();
    void focusPrevious();
    // Deletes the five highlight sprites; no highlight is shown.
    void deleteHighlights();

    // The object's rectangle (false without a sprite).
    static bool objectRect(const CutObject& o, CutRect* out);

    ScriptDocument document;
    SpriteView* view = nullptr;
    DisplayObject* subclassViews[2] = {nullptr, nullptr};
    PtrVector objects;  // of CutObject, owning, in start order
    SoundManager* soundManager = nullptr;
    Font* font = nullptr;
    Font* font2 = nullptr;
    char fileName[CUT_NAME_MAX] = {};
    char pendingEvent[CUT_NAME_MAX] = {};
    Sprite* highlight = nullptr;
    Sprite* highlightSprites[CUT_HIGHLIGHTS] = {};
    int32_t focus = -1;
    int32_t penDownFocus = -1;
    int32_t running = 0;

protected:
    // Called at the end of every loadFile, whoever asked for it (a script's
    // FILE line, a mouse target, the subclass): the view was emptied, so a
    // subclass drops the pointers it kept to sprites of the old page.
    virtual void fileLoaded() {}

private:
    enum class Flow { Next, Removed, EndUpdate };
    Flow runEvent(CutObject& o, const CutEvent& e);
    Flow runSet(CutObject& o, const CutEvent& e);
    Flow runStart(CutObject& o, const CutEvent& e);
    Flow runEnd(CutObject& o, const CutEvent& e);
    void runBlend(CutObject& o, const CutEvent& e);
    // Deletes object i, keeping the running pass and the focus on the
    // objects they stood on.
    void removeObjectAt(int32_t i);
    int32_t sliderFromPoint(CutObject& o, int32_t x, int32_t y);
    void setWidget(CutObject& o, int32_t value);
    void setWidgetRaw(CutObject& o, int32_t value);
    bool trySetFocus(int32_t index);

    int32_t passIndex = -1;    // object the running pass stands on, or -1
    bool passRemoved = false;  // that object was deleted by its own line
    // Sections started by the running pass: a section that starts its
    // successor and stops itself never fills the list, so this bounds the
    // work of one tick instead.
    int32_t passStarts = 0;
};
