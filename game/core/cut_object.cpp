/*
 * Holds one running section of a cut script: its lines as a timeline, the values that move over
 * time, and the sprite, text and particles drawn from them. A CutObject sorts its lines into
 * events when it is built and keeps pointers to the document's keys, so those keys must stay alive
 * as long as events are run. Frame and cursor are advanced by the owner, which runs the due
 * events, then calls stepInterpolators and then redraw. Redraw copies the current values into the
 * sprites. Sprites handed to the view are given up through the view's removeSprite, not deleted
 * here.
 */
#include "game/core/cut_object.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "engine/foundation/heap.h"
#include "engine/foundation/wrap.h"
#include "engine/foundation/script_document.h"
#include "engine/foundation/strings.h"
#include "engine/foundation/zip_archive.h"
#include "engine/gfx2d/font.h"
#include "engine/gfx2d/sprite.h"
#include "engine/gfx2d/sprite_view.h"
#include "platform/os.h"

ScriptSymbol cutKeywords[] = {
    {"SET", CUT_SET, -1},           {"START", CUT_START, -1},     {"END", CUT_END, -1},
    {"FINISH", CUT_FINISH, -1},     {"SPRITE", CUT_SPRITE, -1},   {"COLOR", CUT_COLOR, -1},
    {"POS", CUT_POS, -1},           {"ANIM", CUT_ANIM, -1},       {"TEXT", CUT_TEXT, -1},
    {"TEXT2", CUT_TEXT2, -1},       {"ALPHA", CUT_ALPHA, -1},     {"SCRIPT", CUT_SCRIPT, -1},
    {"ZOOM", CUT_ZOOM, -1},         {"ROTATE", CUT_ROTATE, -1},   {"PHASE", CUT_PHASE, -1},
    {"BLEND", CUT_BLEND, -1},       {"SPARKS", CUT_SPARKS, -1},   {"BG", CUT_BG, -1},
    {"BGCOLOR", CUT_BGCOLOR, -1},   {"PARTICLES", CUT_PARTICLES, -1}, {"RELPOS", CUT_RELPOS, -1},
    {"FILE", CUT_FILE, -1},         {"SOUND", CUT_SOUND, -1},     {"MUSIC", CUT_MUSIC, -1},
    {"AUTOZ", CUT_AUTOZ, -1},       {"MOUSE", CUT_MOUSE, -1},     {"EVENT", CUT_EVENT, -1},
    {"GOTO", CUT_GOTO, -1},         {"SLIDER", CUT_SLIDER, -1},   {"SLIDER2", CUT_SLIDER2, -1},
    {"CHECK", CUT_CHECK, -1},       {"BUTTON", CUT_BUTTON, -1},   {"BUTTON2", CUT_BUTTON2, -1},
    {"KILLFOCUS", CUT_KILLFOCUS, -1}, {nullptr, 0, -1},
};

void copyCutName(char* out, const char* name) {
    size_t n = name ? std::strlen(name) : 0;
    // A name of 70 bytes is cut to 63, so the NUL lands at out[63]. The caller's buffer must
    // therefore hold CUT_NAME_MAX bytes.
    if (n > static_cast<size_t>(CUT_NAME_MAX - 1)) n = CUT_NAME_MAX - 1;
    if (n) std::memcpy(out, name, n);
    out[n] = 0;
}

namespace {

// Like the C library's string-to-int, but a number too large for 32 bits
// stops at the nearest limit instead of being undefined.
int32_t frameNumber(const char* text) {
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;
    bool negative = false;
    if (*p == '-' || *p == '+') negative = *p++ == '-';
    // With 64 bits, one more digit on a value up to INT_MAX cannot overflow before the check
    // below.
    int64_t v = 0;
    while (*p >= '0' && *p <= '9') {
        v = v * 10 + (*p++ - '0');
        if (v > INT_MAX) {
            // The negative side reaches one further: "-3000000000" stops at 2147483648 here and
            // comes back as -2147483648.
            v = static_cast<int64_t>(INT_MAX) + (negative ? 1 : 0);
            break;
        }
    }
    return static_cast<int32_t>(negative ? -v : v);
}

}  // namespace

// --- Interpolator

void Interpolator::init(int32_t v) {
    // The shift is done unsigned so that negative values are well defined: -3 becomes -196608, and
    // value() divides that back to -3. Values from -32768 to 32767 survive the trip.
    raw = static_cast<int32_t>(static_cast<uint32_t>(v) << 16);
    // Giving a value also cancels a move that is still under way.
    stepSize = 0;
    stepsLeft = 0;
}

void Interpolator::step() {
    if (stepsLeft == 0) return;
    --stepsLeft;
    raw = wrapAdd(raw, stepSize);
}

void Interpolator::moveTo(int32_t target, int32_t frames) {
    // Zero or fewer frames leave the value and any current move alone, and keep the division below
    // away from zero.
    if (frames <= 0) return;
    // The division truncates, so a move can end a hair short: 0 to 100 in 30 frames takes steps of
    // 218453 and ends at raw 6553590, which reads as 99. A SET line on the target frame then puts
    // in the exact value through init.
    const int64_t distance = (static_cast<int64_t>(target) - value()) * 65536;
    stepSize = static_cast<int32_t>(distance / frames);
    stepsLeft = frames;
}

// --- ParticleEmitter

ParticleEmitter::ParticleEmitter(int32_t kind_, int32_t x_, int32_t y_, SpriteView* view_,
                                 const char16_t* definitionName, int32_t life_, int32_t count)
    : particles(4, 1), view(view_), kind(kind_), countPerFrame(count), life(life_), x(x_), y(y_) {
    // Particles are copies of this sprite, so the definition is looked up by name once and not
    // again for each particle.
    templateSprite = new Sprite;
    templateSprite->setDefinition(definitionName);
    if (kind == CUT_SPARKS) {
        spread = 2 * 65536;
        accelerationX = 0;
        // In 16.16 this adds about a tenth of a pixel per frame to the vertical speed on every
        // update.
        accelerationY = 6553;
    }
    // Other kinds neither spread nor fall: their particles stay where
    // they were emitted for their life.
}

ParticleEmitter::~ParticleEmitter() {
    particles.clear();
    delete templateSprite;
}

void ParticleEmitter::emit() {
    // For sparks, spread is 131072, so range is 13107 and centre 6553. A random part of 0 to 13106
    // then gives a velocity between -131060 and 131060, just under two pixels per frame either
    // way. A spread of 0 gives no velocity, and the test on range avoids a modulo by zero.
    const int32_t range = spread / 10;
    const int32_t centre = spread / 20;
    for (int32_t i = 0; i < countPerFrame && particles.length < CUT_MAX_PARTICLES; ++i) {
        auto* p = static_cast<Particle*>(heapAlloc(sizeof(Particle)));
        p->sprite = new Sprite(*templateSprite);
        p->x = static_cast<int32_t>(static_cast<uint32_t>(x) << 16);
        p->y = static_cast<int32_t>(static_cast<uint32_t>(y) << 16);
        const int32_t rx = range > 0 ? plat::random() % range : 0;
        const int32_t ry = range > 0 ? plat::random() % range : 0;
        p->velocityX = (rx - centre) * 20;
        p->velocityY = (ry - centre) * 20;
        p->accelerationX = accelerationX;
        p->accelerationY = accelerationY;
        p->framesLeft = life;
        p->sprite->playAnimation("Anim");
        view->addSprite(p->sprite, x, y, 1000, 0, 0, 0);
        particles.push(p);
    }
}

// New particles are emitted first and so make their first move in the same call. A life of 10
// gives ten moves, and the eleventh update removes the particle.
void ParticleEmitter::update() {
    if (emitting) emit();
    for (int32_t i = 0; i < particles.length;) {
        Particle* p = particles.at<Particle>(i);
        if (p->framesLeft <= 0) {
            // The record holds the pointer to the sprite, so the sprite must leave the view before
            // the record is freed.
            view->removeSprite(p->sprite);
            particles.removeAt(i);
            // The index stays, because the next particle has moved into this slot.
            continue;
        }
        p->x = wrapAdd(p->x, p->velocityX);
        p->y = wrapAdd(p->y, p->velocityY);
        p->velocityX = wrapAdd(p->velocityX, p->accelerationX);
        p->velocityY = wrapAdd(p->velocityY, p->accelerationY);
        p->sprite->tickAnimation();
        --p->framesLeft;
        p->sprite->setPosition(p->x / 65536, p->y / 65536, 1000);
        ++i;
    }
}

// --- CutObject

CutObject::CutObject(const char* sectionName, SpriteView* view_, Font* font_, const ScriptDocument& document,
                     Font* font2_)
    : section(strDup(sectionName ? sectionName : "")), font(font_), font2(font2_), view(view_) {
    x.init(0);
    y.init(0);
    z.init(0);
    // 1024 is also the zoom that autoZ gives at y 240, and 32 is the top of the alpha range in
    // redraw.
    zoom.init(1024);
    alpha.init(32);
    rotate.init(0);
    phase.init(0);
    buildEvents(document);
}

CutObject::~CutObject() {
    if (view) {
        view->removeSprite(sprite);
        view->removeSprite(textSprite);
    }
    delete emitter;
    delete[] events;
    heapFree(section);
}

// Reads the section's lines into one sorted array. A section the document does not have leaves an
// object without events, which still sits in the list and counts frames.
void CutObject::buildEvents(const ScriptDocument& document) {
    delete[] events;
    events = nullptr;
    eventCount = 0;
    const ScriptSection* s = document.findSection(section);
    if (!s) return;
    // This is an upper bound for the array: lines with a negative frame are counted here but
    // skipped below, and eventCount covers just the kept ones.
    int32_t total = 0;
    for (int32_t r = 0; r < s->records.length; ++r) total += s->records.at<ScriptRecord>(r)->keys.length;
    if (total == 0) return;
    events = new CutEvent[total];
    for (int32_t r = 0; r < s->records.length; ++r) {
        const ScriptRecord* record = s->records.at<ScriptRecord>(r);
        for (int32_t k = 0; k < record->keys.length; ++k) {
            ScriptKey* key = record->keys.at<ScriptKey>(k);
            const int32_t frameOfLine = frameNumber(key->name);
            // The frame counter never goes below 0 on its own, so such a line
            // could never run; kept in the list it would hold the cursor back
            // and stop every later line of the section.
            if (frameOfLine < 0) continue;
            // A line "10 = SET, POS, 100, 50" becomes frame 10, command CUT_SET and type CUT_POS;
            // its arguments are read later through key, from index 2 on.
            CutEvent& e = events[eventCount++];
            e.frame = frameOfLine;
            e.record = record->number;
            e.command = key->getInt(0, 0);
            e.type = key->length >= 2 ? key->getInt(0, 1) : 0;
            e.key = key;
        }
    }
    // Ordered by frame, then by the line's place in its frame; lines that tie
    // keep the order in which they were read.
    std::stable_sort(events, events + eventCount, [](const CutEvent& a, const CutEvent& b) {
        return a.frame != b.frame ? a.frame < b.frame : a.record < b.record;
    });
}

void CutObject::setSprite(const char16_t* definitionName) {
    if (view) view->removeSprite(sprite);
    sprite = nullptr;
    if (!view || !definitionName || !definitionName[0]) return;
    sprite = new Sprite;
    view->addSprite(sprite, 0, 0, 0, 0, 0, 0);
    sprite->setDefinition(definitionName);
}

void CutObject::removeText() {
    if (view) view->removeSprite(textSprite);
    textSprite = nullptr;
}

void CutObject::setText(const char16_t* text, int32_t colour, int32_t offsetX, int32_t offsetY, Font* givenFont) {
    removeText();
    if (offsetX != CUT_KEEP_OFFSET) {
        textOffsetX = offsetX;
        textOffsetY = offsetY;
    }
    Font* use = givenFont;
    // Sliders and check boxes take font2 even over a font the caller passed; other kinds fall back
    // to the object's own font when none is given.
    if ((isCutSlider(kind) || kind == CUT_CHECK) && font2) use = font2;
    if (!use) use = font;
    const bool tinted = colour != -1 && colour != 0xFFFFFF;
    if (tinted) textColour = colour;
    // The old text is already gone at this point, so a null text or a missing font just clears it.
    if (!use || !view || !text) return;
    textSprite = use->renderText(text, CUT_TEXT_WRAP, 0, 0, TEXT_OUTLINE_NONE, TEXT_ALIGN_LEFT, -1, 0);
    if (!textSprite) return;
    if (tinted) {
        textSprite->addFlags(ALPHA_LAYER);
        textSprite->setAlpha(14);
    }
    // It waits at y -100 until redraw places it at the object's position plus the text offsets.
    view->addSprite(textSprite, 0, -100, 0, 0, 0, 0);
}

void CutObject::stepInterpolators() {
    for (Interpolator* i : {&x, &y, &z, &zoom, &alpha, &rotate, &phase}) i->step();
}

void CutObject::redraw() {
    // An object without a sprite draws nothing: its text is not placed and its emitter does not
    // advance.
    if (!sprite) return;
    sprite->tickAnimation();
    const int32_t a = alpha.value();
    sprite->setAlpha(static_cast<uint32_t>(a < 0 ? 0 : a > 32 ? 32 : a));
    int32_t zoomValue = zoom.value();
    // The angle is passed as raw 16.16, while the other values go in as whole numbers.
    sprite->setAngle(rotate.raw);
    if (autoZ) {
        // Size and depth follow the height on screen: y 120 gives zoom 512, y 240 gives 1024 and y
        // 480 gives 2048. The init of z also ends any blend of z.
        zoomValue = static_cast<int32_t>(static_cast<int64_t>(y.value()) * 1024 / 240);
        z.init(y.value());
    }
    sprite->setZoom(zoomValue);
    sprite->setPosition(x.value(), y.value(), static_cast<uint32_t>(z.value()));
    if (textSprite)
        textSprite->setPosition(wrapAdd(x.value(), textOffsetX), wrapAdd(y.value(), textOffsetY), 10000);
    if (emitter) {
        emitter->update();
        // After END PARTICLES the emitter lives on until its last particle is gone, and is deleted
        // here.
        if (emitter->particles.length == 0) {
            delete emitter;
            emitter = nullptr;
        }
    }
}

// Relies on the events being sorted by frame. With events on frames 0, 5, 5 and 9, n = 5 gives
// index 3 and n = 9 gives 4, the end of the list.
int32_t CutObject::seekAfterFrame(int32_t n) const {
    for (int32_t i = 0; i < eventCount; ++i)
        if (events[i].frame > n) return i;
    // Nothing later: the section has nothing left to run. (Going back to the
    // start here would let a GOTO at the section's first frame find itself
    // again and loop without end within one tick.)
    return eventCount;
}

const CutEvent* CutObject::findBlendTarget(int32_t type) const {
    // Meant to be called while the cursor still stands on the BLEND line, so that the search
    // starts behind it. Lines of the current frame are passed over, which makes the distance in
    // frames at least 1.
    for (int32_t i = cursor + 1; i < eventCount; ++i) {
        const CutEvent& e = events[i];
        if (e.frame > frame && (e.command == CUT_SET || e.command == CUT_BLEND) && e.type == type) return &e;
    }
    return nullptr;
}
