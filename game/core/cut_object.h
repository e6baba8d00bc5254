// The pieces of a running .cut script: the keyword table of the format,
// one line of a section (CutEvent), a moving value (Interpolator), a
// running section with its sprite and text (CutObject) and the particle
// emitter an object may carry.
//
// A .cut file is script-document text. Each [SECTION] is a timeline:
//   frame = COMMAND, TYPE, argument 2, argument 3, ...
// Lines of one frame run in file order; "MAIN" starts when the file loads.
#pragma once

#include <cstdint>

#include "engine/foundation/ptr_vector.h"
#include "engine/foundation/script_document.h"

class Font;
class Sprite;
class SpriteView;

// Keyword ids: the values of the document's static symbols.
enum CutKeyword : int32_t {
    CUT_SET = 1,
    CUT_START = 2,
    CUT_END = 3,
    CUT_FINISH = 4,
    CUT_SPRITE = 5,
    CUT_COLOR = 6,
    CUT_POS = 7,
    CUT_ANIM = 8,
    CUT_TEXT = 9,
    CUT_TEXT2 = 10,
    CUT_ALPHA = 11,
    CUT_SCRIPT = 12,
    CUT_ZOOM = 13,
    CUT_ROTATE = 14,
    CUT_PHASE = 15,
    CUT_BLEND = 16,
    CUT_SPARKS = 17,
    CUT_BG = 18,
    CUT_BGCOLOR = 19,
    CUT_PARTICLES = 20,
    CUT_RELPOS = 21,
    CUT_FILE = 22,
    CUT_SOUND = 23,
    CUT_MUSIC = 24,
    CUT_AUTOZ = 25,
    CUT_MOUSE = 26,
    CUT_EVENT = 27,
    CUT_GOTO = 28,
    CUT_SLIDER = 29,
    CUT_SLIDER2 = 30,
    CUT_CHECK = 31,
    CUT_BUTTON = 32,
    CUT_BUTTON2 = 33,
    CUT_KILLFOCUS = 34,
};

// What a running section is: a plain timeline, a sprite, or a widget.
enum CutObjectKind : int32_t {
    CUT_KIND_SECTION = CUT_SCRIPT,
    CUT_KIND_SPRITE = CUT_SPRITE,
    CUT_KIND_SLIDER = CUT_SLIDER,
    CUT_KIND_SLIDER2 = CUT_SLIDER2,
    CUT_KIND_CHECK = CUT_CHECK,
    CUT_KIND_BUTTON = CUT_BUTTON,
    CUT_KIND_BUTTON2 = CUT_BUTTON2,
};

inline bool isCutWidget(int32_t kind) { return kind >= CUT_SLIDER && kind <= CUT_BUTTON2; }
inline bool isCutButton(int32_t kind) { return kind == CUT_BUTTON || kind == CUT_BUTTON2; }
inline bool isCutSlider(int32_t kind) { return kind == CUT_SLIDER || kind == CUT_SLIDER2; }

// The keyword table, ended by a row with a null name.
extern ScriptSymbol cutKeywords[];

// Fixed name buffers of objects and the screen, each with its NUL; longer
// names are cut.
constexpr int32_t CUT_NAME_MAX = 64;
// An x offset of START TEXT with this value keeps the earlier offsets.
constexpr int32_t CUT_KEEP_OFFSET = 999;
// Width at which the texts of a script wrap.
constexpr int32_t CUT_TEXT_WRAP = 210;
// Live particles one emitter may hold; emission pauses while it is full.
constexpr int32_t CUT_MAX_PARTICLES = 512;

// Calls fn(ScriptKey&) for every line of every section of the document.
template <class Fn>
void forEachCutLine(const ScriptDocument& document, Fn fn);

// Copies at most CUT_NAME_MAX - 1 bytes and a NUL (null reads as "").
void copyCutName(char* out, const char* name);

// One line of a section.
struct CutEvent {
    int32_t frame;
    int32_t record;   // the line's record number: its place among lines of that frame
    int32_t command;
    int32_t type;     // 0 when the line has a single value
    ScriptKey* key;   // the document's, for the arguments
};

// A value moving in 16.16 steps. No constructor: init gives it its value.
struct Interpolator {
    int32_t raw;        // 16.16
    int32_t stepSize;   // 16.16 per frame
    int32_t stepsLeft;

    void init(int32_t v);
    int32_t value() const { return raw / 65536; }
    void step();
    // Travels from the current value to target in `frames` steps.
    void moveTo(int32_t target, int32_t frames);
};

struct Particle {
    Sprite* sprite;  // owned by the view
    int32_t x, y;    // 16.16
    int32_t velocityX, velocityY;
    int32_t accelerationX, accelerationY;
    int32_t framesLeft;
};

class ParticleEmitter {
public:
    ParticleEmitter(int32_t kind, int32_t x, int32_t y, SpriteView* view, const char16_t* definitionName,
                    int32_t life, int32_t count);
    // Frees the particle records; their sprites stay in the view.
    ~ParticleEmitter();
    ParticleEmitter(const ParticleEmitter&) = delete;
    ParticleEmitter& operator=(const ParticleEmitter&) = delete;

    void emit();
    void update();

    PtrVector particles;  // of Particle, owning
    SpriteView* view;
    int32_t kind;
    int32_t countPerFrame;
    int32_t life;
    int32_t emitting = 1;
    int32_t x, y;
    int32_t spread = 0;  // 16.16
    int32_t accelerationX = 0, accelerationY = 0;
    Sprite* templateSprite;  // owned, in no view
};

class CutObject {
public:
    CutObject(const char* sectionName, SpriteView* view, Font* font, const ScriptDocument& document, Font* font2);
    // Removes its sprite and text from the view and deletes its emitter.
    ~CutObject();
    CutObject(const CutObject&) = delete;
    CutObject& operator=(const CutObject&) = delete;

    void buildEvents(const ScriptDocument& document);
    // Replaces the sprite by a new one of the named definition at 0, 0, 0;
    // an empty name leaves the object without a sprite.
    void setSprite(const char16_t* definitionName);
    void setText(const char16_t* text, int32_t colour, int32_t offsetX, int32_t offsetY, Font* givenFont);
    void removeText();
    void stepInterpolators();
    void redraw();
    // Index of the first event whose frame is later than n; the end of the
    // list when there is none.
    int32_t seekAfterFrame(int32_t n) const;
    // The first event after the cursor, later than the current frame, that
    // is a SET or BLEND of the given type; null when there is none.
    const CutEvent* findBlendTarget(int32_t type) const;

    char* section;
    char name[CUT_NAME_MAX] = {};
    char penScript[CUT_NAME_MAX] = {};
    char penFile[CUT_NAME_MAX] = {};
    int32_t value = 0;
    Font* font;
    Font* font2;
    Sprite* sprite = nullptr;
    Sprite* textSprite = nullptr;
    int32_t textOffsetX = 0;
    int32_t textOffsetY = 0;
    int32_t textColour = 0;
    SpriteView* view;
    ParticleEmitter* emitter = nullptr;
    int32_t frame = 0;
    int32_t cursor = 0;
    Interpolator x, y, z;
    Interpolator zoom;
    Interpolator alpha;
    Interpolator rotate;
    Interpolator phase;
    int32_t autoZ = 0;
    int32_t kind = CUT_KIND_SECTION;
    CutEvent* events = nullptr;
    int32_t eventCount = 0;
};

template <class Fn>
void forEachCutLine(const ScriptDocument& document, Fn fn) {
    for (int32_t s = 0; s < document.sections.length; ++s) {
        const ScriptSection* section = document.sections.at<ScriptSection>(s);
        for (int32_t r = 0; r < section->records.length; ++r) {
            const ScriptRecord* record = section->records.at<ScriptRecord>(r);
            for (int32_t k = 0; k < record->keys.length; ++k) fn(*record->keys.at<ScriptKey>(k));
        }
    }
}
