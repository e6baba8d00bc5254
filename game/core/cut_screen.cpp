/*
 * Plays cut scripts: it loads a file, runs its sections as a list of objects, and handles the
 * widgets among them for pointer and keys. Each update walks the list and runs the lines due on
 * each object's frame, and moves and redraws the objects once the walk is done. Lines may start,
 * stop or replace sections during that walk, so passIndex, passRemoved and passStarts track it,
 * and a single object must be removed through removeObjectAt. The focus is an index into the same
 * list and is corrected there too. Events point into the document, so objects are cleared before
 * it is emptied.
 */
#include "game/core/cut_screen.h"

#include <cstdio>
#include <cstring>

#include "engine/foundation/heap.h"
#include "engine/foundation/sound_manager.h"
#include "engine/foundation/strings.h"
#include "engine/foundation/zip_archive.h"
#include "engine/frame/keys.h"
#include "engine/frame/window_proc.h"
#include "engine/gfx2d/image.h"
#include "engine/gfx2d/sprite.h"
#include "engine/gfx2d/sprite_definition.h"
#include "engine/gfx2d/sprite_view.h"

namespace {

// Called with widget kinds only, since setFocus turns away the others first; the default is
// therefore CUT_SLIDER2.
int32_t highlightSlot(int32_t kind) {
    switch (kind) {
        case CUT_BUTTON: return CUT_HIGHLIGHT_BUTTON;
        case CUT_BUTTON2: return CUT_HIGHLIGHT_BUTTON2;
        case CUT_CHECK: return CUT_HIGHLIGHT_CHECK;
        case CUT_SLIDER: return CUT_HIGHLIGHT_SLIDER;
        default: return CUT_HIGHLIGHT_SLIDER2;
    }
}

// Frames in the object's picture: its height over the frame height.
int32_t frameCountOf(const Sprite& s) {
    // The result is at least 1, so callers can divide by it. A picture 120 high with frames 40
    // high has 3 frames.
    if (!s.definition || !s.definition->image || s.frameHeight <= 0) return 1;
    const int32_t n = s.definition->image->height / s.frameHeight;
    return n > 0 ? n : 1;
}

// Buttons and check boxes show frame 0 or 1.
void flipFrame(CutObject& o) {
    // Needs a sprite. Callers get here after objectRect has succeeded, which proves there is one.
    const int32_t next = 1 - o.sprite->frame;
    o.sprite->setFrame(next);
    o.value = next;
}

}  // namespace

CutScreen::CutScreen(Display* display_, const char* name_)
    : Screen(display_, name_), objects(4, 1, &deleteAs<CutObject>) {}

CutScreen::~CutScreen() {
    deleteHighlights();
    objects.clear();
}

// --- Loading

void CutScreen::clearScript() {
    deleteHighlights();
    // The order matters: destructors ask the view to remove their own sprites, so they must run
    // before the view is emptied, and events point at keys of the document, which goes last.
    objects.clear();
    focus = -1;
    // This also takes out particle sprites, which a deleted emitter leaves behind in the view.
    if (view) view->clear();
    document.symbols.clear();
    document.sections.clear();
}

void CutScreen::loadFile(const char16_t* name) {
    // The name may be text of the document that is about to be emptied.
    char16_t* copy = wideStrDup(name ? name : CUT_DEFAULT_FILE);
    running = 0;
    clearScript();
    penDownFocus = -1;
    running = 1;
    // Must come before the file is read, so that words such as SET and POS resolve to the ids
    // runEvent switches on.
    document.setStaticSymbols(cutKeywords);
    document.loadFile(copy);
    int32_t n = 0;
    // isFile compares against this narrowed copy, which keeps at most 63 characters of the name.
    for (; copy[n] && n < CUT_NAME_MAX - 1; ++n) fileName[n] = static_cast<char>(copy[n]);
    fileName[n] = 0;
    heapFree(copy);
    // An event the old file raised and nobody took is dropped.
    pendingEvent[0] = 0;
    startScript("MAIN");
    // Every picture the file will show, loaded now rather than mid-animation.
    forEachCutLine(document, [](ScriptKey& key) {
        // Looks at SET SPRITE lines; the pictures of widgets are set up when their own SET line
        // runs.
        if (key.getInt(0, 0) != CUT_SET || key.length < 2 || key.getInt(0, 1) != CUT_SPRITE) return;
        const char16_t* picture = key.getWideString(nullptr, 2);
        if (picture && picture[0]) preloadSpriteDefinition(picture);
    });
    fileLoaded();
}

void CutScreen::loadFileNarrow(const char* name) {
    if (!name) {
        // Null is passed on so that loadFile picks CUT_DEFAULT_FILE.
        loadFile(nullptr);
        return;
    }
    char16_t* wide = narrowToNewWide(name);
    loadFile(wide);
    heapFree(wide);
}

int32_t CutScreen::isFile(const char* name) const { return name && std::strcmp(fileName, name) == 0 ? 1 : 0; }

// --- Sections

void CutScreen::startScript(const char* section) {
    if (objects.length >= CUT_MAX_OBJECTS) return;
    // A pass also reaches the objects it appends. A section that starts itself again on frame 0
    // and then finishes would keep the list short and the pass endless, so starts within one pass
    // are counted as well as live objects.
    if (passIndex >= 0 && passStarts++ >= CUT_MAX_OBJECTS) return;
    objects.push(new CutObject(section, view, font, document, font2));
}

// Ends the first section of that name, ignoring case. When the same section runs twice, the one
// nearer the front of the list goes and the other keeps running.
void CutScreen::stopScript(const char* section) {
    if (!section) return;
    for (int32_t i = 0; i < objects.length; ++i) {
        if (compareNoCase(objectAtIndex(i)->section, section) == 0) {
            removeObjectAt(i);
            return;
        }
    }
}

void CutScreen::removeObjectAt(int32_t i) {
    if (i < 0 || i >= objects.length) return;
    if (passIndex >= 0) {
        // If the pass is at object 3 and object 1 goes, the running object slides to index 2 and
        // passIndex must follow, or the object after it would be skipped. When the running object
        // itself goes, its CutObject is deleted, and passRemoved tells update not to touch it
        // again.
        if (i < passIndex) --passIndex;
        else if (i == passIndex) passRemoved = true;  // the next object takes its place
    }
    // The focus needs the same care: it is cleared when its own object goes and moves down by one
    // when an earlier object does.
    if (i == focus) clearFocus();
    else if (i < focus) --focus;
    objects.removeAt(i);
}

// A successful match uses the event up, so it is reported once. A name that does not match leaves
// it pending.
int32_t CutScreen::takeEvent(const char* name) {
    if (!name || !pendingEvent[0] || std::strcmp(pendingEvent, name) != 0) return 0;
    pendingEvent[0] = 0;
    return 1;
}

// --- The interpreter

void CutScreen::update() {
    if (!running) return;
    // Objects appended by this pass are reached by it too.
    passStarts = 0;
    for (passIndex = 0; passIndex < objects.length;) {
        CutObject* o = objectAtIndex(passIndex);
        passRemoved = false;
        // Lines run while they sit exactly on the object's frame; a later line holds the cursor
        // until its frame comes. The cursor must therefore not be left on a line earlier than the
        // frame, because it would wait there and block what follows.
        while (o->cursor >= 0 && o->cursor < o->eventCount && o->events[o->cursor].frame == o->frame) {
            const Flow flow = runEvent(*o, o->events[o->cursor]);
            if (flow == Flow::EndUpdate) {
                // Loading a file has deleted the objects, o among them, so update leaves without
                // the steps below. A passIndex of -1 marks that no pass is running.
                passIndex = -1;
                return;
            }
            // The break comes before the cursor moves because o no longer exists.
            if (passRemoved) break;
            ++o->cursor;
        }
        // passIndex stays, since the next object now has this index.
        if (passRemoved) continue;
        // Counted as unsigned so that the step past the largest frame wraps instead of
        // overflowing.
        o->frame = static_cast<int32_t>(static_cast<uint32_t>(o->frame) + 1u);
        ++passIndex;
    }
    passIndex = -1;
    // Values move after the lines have run, so a BLEND makes its first step in its own tick. A
    // blend from frame 10 to 40 steps in ticks 10 to 39, and the line on frame 40 then takes over.
    for (int32_t i = 0; i < objects.length; ++i) objectAtIndex(i)->stepInterpolators();
    for (int32_t i = 0; i < objects.length; ++i) objectAtIndex(i)->redraw();
}

// The result tells what is left of the object: Next means o is still there, Removed that it has
// been deleted, and EndUpdate that the whole pass must stop.
CutScreen::Flow CutScreen::runEvent(CutObject& o, const CutEvent& e) {
    switch (e.command) {
        case CUT_SET: return runSet(o, e);
        case CUT_START: return runStart(o, e);
        case CUT_END: return runEnd(o, e);
        // passIndex is the index of the object whose line is running, so a section removes itself
        // here.
        case CUT_FINISH: removeObjectAt(passIndex); return Flow::Removed;
        case CUT_BLEND: runBlend(o, e); return Flow::Next;
        case CUT_GOTO: {
            const int32_t n = e.key->getInt(0, 2);
            o.frame = n;
            o.cursor = o.seekAfterFrame(n);
            return Flow::Next;
        }
        // Deletes the marker sprites but leaves the focus index alone, so keys still reach the
        // focused widget.
        case CUT_KILLFOCUS: deleteHighlights(); return Flow::Next;
        default: return Flow::Next;
    }
}

CutScreen::Flow CutScreen::runSet(CutObject& o, const CutEvent& e) {
    ScriptKey& k = *e.key;
    switch (e.type) {
        case CUT_SPRITE:
        case CUT_SLIDER:
        case CUT_SLIDER2:
        case CUT_CHECK:
        case CUT_BUTTON:
        case CUT_BUTTON2:
            o.setSprite(k.getWideString(u"", 2));
            copyCutName(o.name, k.getString("", 3));
            // The line's type becomes the object's kind, which decides whether it can take the
            // focus and how it answers pointer and keys.
            o.kind = e.type;
            break;
        case CUT_POS:
            o.x.init(k.getInt(0, 2));
            o.y.init(k.getInt(0, 3));
            o.z.init(k.getInt(0, 4));
            break;
        case CUT_ALPHA: o.alpha.init(k.getInt(0, 2)); break;
        case CUT_ZOOM: o.zoom.init(k.getInt(0, 2)); break;
        case CUT_ROTATE: o.rotate.init(k.getInt(0, 2)); break;
        case CUT_PHASE: o.phase.init(k.getInt(0, 2)); break;
        case CUT_RELPOS:
            // Adds to the whole part of the current position and drops the fraction; an object at
            // x 100 with argument 5 lands on 105. Any move under way ends, as with POS.
            o.x.init(o.x.value() + k.getInt(0, 2));
            o.y.init(o.y.value() + k.getInt(0, 3));
            o.z.init(o.z.value() + k.getInt(0, 4));
            break;
        case CUT_AUTOZ: o.autoZ = k.getInt(0, 2); break;
        case CUT_MOUSE: {
            // The argument is itself a keyword: SCRIPT stores a section name for startScriptAt,
            // FILE a file name for openFileAt.
            const int32_t which = k.getInt(0, 2);
            if (which == CUT_SCRIPT) copyCutName(o.penScript, k.getString("", 3));
            else if (which == CUT_FILE) copyCutName(o.penFile, k.getString("", 3));
            break;
        }
        // There is a single slot, so a second event replaces one that has not been taken yet.
        case CUT_EVENT: copyCutName(pendingEvent, k.getString("", 2)); break;
        default: break;  // COLOR and the rest: nothing
    }
    return Flow::Next;
}

CutScreen::Flow CutScreen::runStart(CutObject& o, const CutEvent& e) {
    ScriptKey& k = *e.key;
    switch (e.type) {
        case CUT_ANIM:
            if (o.sprite) o.sprite->playAnimation(k.getString("", 2));
            break;
        case CUT_TEXT:
        case CUT_TEXT2:
            // A line without an x offset passes CUT_KEEP_OFFSET, and setText then keeps both
            // earlier offsets, whatever the y argument says.
            o.setText(k.getWideString(u"", 2), k.getInt(-1, 3), k.getInt(CUT_KEEP_OFFSET, 4),
                      k.getInt(CUT_KEEP_OFFSET, 5), e.type == CUT_TEXT ? o.font : o.font2);
            break;
        case CUT_SCRIPT: startScript(k.getString("", 2)); break;
        case CUT_PARTICLES: {
            const char16_t* picture = k.getWideString(u"", 5);
            if (!o.view || !picture[0]) break;
            delete o.emitter;
            // The line lists kind, life, count, picture, x and y, while the constructor wants the
            // position right after the kind.
            o.emitter = new ParticleEmitter(k.getInt(0, 2), k.getInt(0, 6), k.getInt(0, 7), o.view, picture,
                                            k.getInt(0, 3), k.getInt(0, 4));
            break;
        }
        case CUT_FILE: {
            // The name belongs to the running line's key, which loading destroys together with o
            // and e. Nothing of either may be read after loadFile, hence EndUpdate.
            char16_t* next = wideStrDup(k.getWideString(u"", 2));
            clearFocus();
            loadFile(next);
            heapFree(next);
            return Flow::EndUpdate;
        }
        case CUT_SOUND:
            if (soundManager) soundManager->playEffect(k.getWideString(u"", 2), k.getInt(255, 3), -1, 0);
            break;
        case CUT_MUSIC:
            if (soundManager) soundManager->playMusic(k.getWideString(u"", 2), k.getInt(255, 3));
            break;
        default: break;
    }
    return Flow::Next;
}

CutScreen::Flow CutScreen::runEnd(CutObject& o, const CutEvent& e) {
    switch (e.type) {
        case CUT_ANIM:
            if (o.sprite) o.sprite->finishAnimation();
            break;
        case CUT_TEXT: o.removeText(); break;
        case CUT_SCRIPT:
            stopScript(e.key->getString("", 2));
            // A section that stops itself ends as by FINISH.
            if (passRemoved) return Flow::Removed;
            break;
        case CUT_PARTICLES:
            // Stops new particles only; those in flight finish their life, and redraw deletes the
            // emitter after the last one.
            if (o.emitter) o.emitter->emitting = 0;
            break;
        case CUT_FILE: postCloseMessage(); return Flow::EndUpdate;
        case CUT_MUSIC:
            if (soundManager) soundManager->stopMusic();
            break;
        default: break;
    }
    return Flow::Next;
}

// Starts from this line's arguments and travels to those of the next SET or BLEND of the same
// type. "10 = BLEND, ALPHA, 0" followed by "42 = SET, ALPHA, 32" gives f = 32, so alpha rises by 1
// per tick. With no later line nothing changes, not even the start value.
void CutScreen::runBlend(CutObject& o, const CutEvent& e) {
    const CutEvent* target = o.findBlendTarget(e.type);
    if (!target) return;
    const int64_t span = static_cast<int64_t>(target->frame) - o.frame;
    // The current frame can be negative after a GOTO, so the distance may exceed 32 bits and is
    // capped.
    const int32_t f = span > INT32_MAX ? INT32_MAX : static_cast<int32_t>(span);
    const ScriptKey& a = *e.key;
    const ScriptKey& b = *target->key;
    Interpolator* single = nullptr;
    switch (e.type) {
        case CUT_POS:
            o.x.init(a.getInt(0, 2));
            o.y.init(a.getInt(0, 3));
            o.z.init(a.getInt(0, 4));
            o.x.moveTo(b.getInt(0, 2), f);
            o.y.moveTo(b.getInt(0, 3), f);
            o.z.moveTo(b.getInt(0, 4), f);
            return;
        case CUT_RELPOS:
            o.x.init(o.x.value() + a.getInt(0, 2));
            o.y.init(o.y.value() + a.getInt(0, 3));
            o.z.init(o.z.value() + a.getInt(0, 4));
            // The target offset counts from the shifted start: at x 100, with 10 here and 50 on
            // the target line, the move runs from 110 to 160.
            o.x.moveTo(o.x.value() + b.getInt(0, 2), f);
            o.y.moveTo(o.y.value() + b.getInt(0, 3), f);
            o.z.moveTo(o.z.value() + b.getInt(0, 4), f);
            return;
        case CUT_ALPHA: single = &o.alpha; break;
        case CUT_ZOOM: single = &o.zoom; break;
        case CUT_ROTATE: single = &o.rotate; break;
        case CUT_PHASE: single = &o.phase; break;
        default: return;
    }
    // init has to come first: moveTo measures from the current value, and init would cancel a move
    // set before it.
    single->init(a.getInt(0, 2));
    single->moveTo(b.getInt(0, 2), f);
}

// --- Named objects

CutObject* CutScreen::findObject(const char* name) const {
    const int32_t i = indexOfObject(name);
    return i < 0 ? nullptr : objectAtIndex(i);
}

// Case matters here, unlike in stopScript, and the first match wins. Objects without a name hold
// "", so an empty name finds the first of those.
int32_t CutScreen::indexOfObject(const char* name) const {
    if (!name) return -1;
    for (int32_t i = 0; i < objects.length; ++i)
        if (std::strcmp(objectAtIndex(i)->name, name) == 0) return i;
    return -1;
}

void CutScreen::setObjectText(const char* name, const char* text, int32_t colour, Font* givenFont) {
    CutObject* o = findObject(name);
    if (!o) return;
    char16_t* wide = narrowToNewWide(text ? text : "");
    // The offsets from the script's START TEXT line stay in force, so new text appears in the same
    // place.
    o->setText(wide, colour, CUT_KEEP_OFFSET, CUT_KEEP_OFFSET, givenFont);
    heapFree(wide);
}

void CutScreen::setObjectNumber(const char* name, int32_t number, Font* givenFont) {
    // The longest number, -2147483648, takes 11 characters and the NUL, so 16 bytes are enough.
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", static_cast<int>(number));
    setObjectText(name, digits, 0xFFFFFF, givenFont);
}

// Uses the object's interpolated position and the size of one frame. Without a sprite it returns
// false and leaves out unset, so callers must test the result before reading the rectangle.
bool CutScreen::objectRect(const CutObject& o, CutRect* out) {
    if (!o.sprite) return false;
    CutRect r{o.x.value(), o.y.value(), o.sprite->frameWidth, o.sprite->frameHeight};
    // Here x and y are the centre: at x 100 and width 40, the left edge is 80.
    if (o.sprite->flags & GRAB_CENTER) {
        r.left -= r.width / 2;
        r.top -= r.height / 2;
    }
    *out = r;
    return true;
}

int32_t CutScreen::hitTest(const char* name, int32_t x, int32_t y) const {
    const CutObject* o = findObject(name);
    CutRect r;
    return o && objectRect(*o, &r) && r.holds(x, y) ? 1 : 0;
}

CutObject* CutScreen::objectAt(int32_t x, int32_t y) const {
    CutObject* best = nullptr;
    int32_t bestZ = 0;
    for (int32_t i = 0; i < objects.length; ++i) {
        CutObject* o = objectAtIndex(i);
        CutRect r;
        if (!objectRect(*o, &r) || !r.holds(x, y)) continue;
        const int32_t z = o->z.value();
        // Objects with z below -1 are not picked, so they let the point through to others.
        if (z < -1) continue;
        // The highest z wins; on a tie the later object in the list does, because the test accepts
        // equality.
        if (!best || z >= bestZ) {
            best = o;
            bestZ = z;
        }
    }
    return best;
}

int32_t CutScreen::getWidgetValue(const char* name) const {
    const CutObject* o = findObject(name);
    return o ? o->value : -1;
}

void CutScreen::setWidget(CutObject& o, int32_t v) {
    if (!o.sprite) return;
    o.sprite->setFrame(v);
    // Reads the frame back, so value follows whatever setFrame made of v. setWidgetRaw stores v as
    // given and works without a sprite too.
    o.value = o.sprite->frame;
}

void CutScreen::setWidgetValue(const char* name, int32_t v) {
    if (CutObject* o = findObject(name)) setWidget(*o, v);
}

void CutScreen::setWidgetRaw(CutObject& o, int32_t v) {
    if (o.sprite) o.sprite->setFrame(v);
    o.value = v;
}

void CutScreen::setWidgetValueRaw(const char* name, int32_t v) {
    if (CutObject* o = findObject(name)) setWidgetRaw(*o, v);
}

int32_t CutScreen::toggleCheckAt(const char* name, int32_t x, int32_t y) {
    CutObject* o = findObject(name);
    CutRect r;
    // -1 means the point missed or there is no such object; otherwise the new value is returned.
    if (!o || !objectRect(*o, &r) || !r.holds(x, y)) return -1;
    flipFrame(*o);
    return o->value;
}

int32_t CutScreen::sliderFromPoint(CutObject& o, int32_t x, int32_t y) {
    CutRect r;
    if (!objectRect(o, &r) || !r.holds(x, y)) return -1;
    const int32_t n = frameCountOf(*o.sprite);
    // Splits the width evenly among the frames: 45 pixels into a slider 100 wide with 5 frames
    // gives 45 * 5 / 100 = 2. The product is taken in 64 bits before dividing, so it neither
    // overflows nor loses the fraction early.
    int32_t v = r.width > 0 ? static_cast<int32_t>(static_cast<int64_t>(x - r.left) * n / r.width) : 0;
    if (v < 0) v = 0;
    if (v > n) v = n;
    o.sprite->setFrame(v);
    o.value = v;
    return v;
}

int32_t CutScreen::setSliderFromPoint(const char* name, int32_t x, int32_t y) {
    CutObject* o = findObject(name);
    return o ? sliderFromPoint(*o, x, y) : -1;
}

void CutScreen::getSliderKnobPos(const char* name, int32_t* x, int32_t* y) const {
    const CutObject* o = findObject(name);
    CutRect r;
    // Without an object or sprite, x and y keep what the caller put in. For a slider at left 20,
    // 100 wide, with 5 frames and frame 2 showing, x becomes 20 + 20 * 3 - 2 = 78.
    if (!o || !objectRect(*o, &r)) return;
    *x = r.left + (r.width / frameCountOf(*o->sprite)) * (o->sprite->frame + 1) - 2;
    *y = r.top + 3;
}

void CutScreen::getSliderKnobPos2(const char* name, int32_t* x, int32_t* y) const { getSliderKnobPos(name, x, y); }

int32_t CutScreen::openFileAt(int32_t x, int32_t y) {
    const CutObject* o = objectAt(x, y);
    // Just the topmost object is asked; if it has no file, objects beneath it are not tried.
    if (!o || !o->penFile[0]) return 0;
    char name[CUT_NAME_MAX];
    copyCutName(name, o->penFile);  // the object goes with the old file
    loadFileNarrow(name);
    return 1;
}

int32_t CutScreen::startScriptAt(int32_t x, int32_t y) {
    const CutObject* o = objectAt(x, y);
    if (!o || !o->penScript[0]) return 0;
    char name[CUT_NAME_MAX];
    copyCutName(name, o->penScript);
    startScript(name);
    return 1;
}

// --- Focus

void CutScreen::deleteHighlights() {
    for (Sprite*& s : highlightSprites) {
        if (!s) continue;
        // Detached first, so that the view does not keep a pointer to a deleted sprite. The loop
        // variable is a reference, so setting it to null empties the slot itself.
        if (s->view) s->view->detachSprite(s);
        delete s;
        s = nullptr;
    }
    highlight = nullptr;
}

int32_t CutScreen::setFocus(int32_t index) {
    // A bad index or a non-widget also drops the present focus, which the focus searches below
    // have to allow for.
    if (index < 0 || index >= objects.length || !isCutWidget(objectAtIndex(index)->kind)) {
        clearFocus();
        return 0;
    }
    const CutObject& o = *objectAtIndex(index);
    // The marker is detached and not removed, because it stays in highlightSprites to be used
    // again.
    if (highlight && highlight->view) highlight->view->detachSprite(highlight);
    focus = index;
    highlight = highlightSprites[highlightSlot(o.kind)];
    if (highlight && view && o.sprite) {
        if (highlight->view) highlight->view->detachSprite(highlight);
        view->addSprite(highlight, o.sprite->x, o.sprite->y, 1000, 0, 0, 0);
    }
    return 1;
}

void CutScreen::clearFocus() {
    if (focus == -1) return;
    focus = -1;
    // The marker leaves the view but highlight still points to it; the next setFocus picks the
    // right slot anew.
    if (highlight && highlight->view) highlight->view->detachSprite(highlight);
}

void CutScreen::focusByName(const char* name) {
    // Cleared before the search, so an unknown name ends with no focus.
    clearFocus();
    const int32_t i = indexOfObject(name);
    if (i >= 0) setFocus(i);
}

bool CutScreen::trySetFocus(int32_t index) { return setFocus(index) == 1; }

void CutScreen::focusNext() {
    const int32_t n = objects.length;
    // Kept in a local because a failed trySetFocus sets focus to -1.
    const int32_t f = focus;
    if (f != -1 && f != 0) {
        for (int32_t i = f + 1; i < n; ++i)
            if (trySetFocus(i)) return;
        // Wraps round up to and including f, so that a lone widget gets back the focus the failed
        // tries took from it.
        for (int32_t i = 0; i <= f; ++i)
            if (trySetFocus(i)) return;
        return;
    }
    for (int32_t i = 1; i < n; ++i)
        if (trySetFocus(i)) return;
}

void CutScreen::focusPrevious() {
    const int32_t n = objects.length;
    const int32_t f = focus;
    if (f == -1) {
        // With no focus the search starts at the end of the list.
        for (int32_t i = n - 1; i >= 0; --i)
            if (trySetFocus(i)) return;
        return;
    }
    for (int32_t i = f - 1; i >= 0; --i)
        if (trySetFocus(i)) return;
    // Comes round from the end and includes f, so the old widget regains the focus if no other
    // takes it.
    for (int32_t i = n - 1; i >= f; --i)
        if (trySetFocus(i)) return;
}

// --- Input

int32_t CutScreen::onPointer(int32_t kind, int32_t x, int32_t y) {
    if (kind == INPUT_POINTER_DOWN) {
        int32_t winner = -1;
        for (int32_t i = 0; i < objects.length; ++i) {
            CutRect r;
            const CutObject& o = *objectAtIndex(i);
            if (!objectRect(o, &r) || !r.holds(x, y)) continue;
            // Without a button under the pointer, the last object hit in list order wins; the
            // first button ends the search at once. Depth plays no part here, unlike in objectAt.
            winner = i;
            if (isCutButton(o.kind)) break;
        }
        if (winner < 0) return 1;
        CutObject& o = *objectAtIndex(winner);
        if (isCutButton(o.kind)) {
            // Pressing shows the other frame, and a release over the button flips it again, so a
            // click takes it from 0 to 1 and back to 0.
            flipFrame(o);
            setFocus(winner);
        } else if (o.kind == CUT_CHECK) {
            flipFrame(o);
            setFocus(winner);
        } else if (isCutSlider(o.kind)) {
            // The slider jumps to the pressed point; no dragging is handled here.
            sliderFromPoint(o, x, y);
            setFocus(winner);
        }
    } else if (kind == INPUT_POINTER_UP) {
        for (int32_t i = 0; i < objects.length; ++i) {
            CutObject& o = *objectAtIndex(i);
            CutRect r;
            if (isCutButton(o.kind) && objectRect(o, &r) && r.holds(x, y)) flipFrame(o);
        }
    }
    return 1;
}

int32_t CutScreen::onKey(int32_t kind, int32_t engineKey, int32_t /*virtualKey*/) {
    if (kind != INPUT_KEY_DOWN) return 1;
    // Stays null when nothing has the focus, and the widget keys then do nothing.
    CutObject* focused = focus >= 0 && focus < objects.length ? objectAtIndex(focus) : nullptr;
    switch (engineKey) {
        case KEY_LEFT:
            if (focused && isCutSlider(focused->kind) && focused->value > 0) setWidget(*focused, focused->value - 1);
            break;
        case KEY_RIGHT:
            // There is no upper test: setWidget reads the frame back from the sprite, so value
            // ends up as the frame really shown.
            if (focused && isCutSlider(focused->kind)) setWidget(*focused, focused->value + 1);
            break;
        case KEY_UP: focusPrevious(); break;
        case KEY_DOWN: focusNext(); break;
        case KEY_ACTION:
            // Swaps 0 and 1, the same two states a pointer press gives the box.
            if (focused && focused->kind == CUT_CHECK) setWidgetRaw(*focused, 1 - focused->value);
            break;
        default: break;
    }
    return 1;
}
