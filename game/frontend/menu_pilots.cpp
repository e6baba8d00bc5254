// The pilot-slot page: the four slots with their rename and delete
// buttons, the on-screen name keyboard and the YES / NO question before a
// slot is reset. Keys and pen taps share the operations here.
#include <cstdio>
#include <cstring>

#include "engine/frame/keys.h"
#include "engine/gfx2d/sprite.h"
#include "engine/gfx2d/sprite_view.h"
#include "game/core/game_manager.h"
#include "game/frontend/menu_screen.h"

namespace {

// Runs the pilot page for keys and pen on the slot that activeProfile names. The state is
// deleteState: 0 while the slot list has the keys, -1 for the rename and delete buttons beside it,
// -2 while the YES / NO question is up, and 1 once a key or a tap on a slot has confirmed it.
// onLoginPressBeforeWidgets prepares names and slot kinds before the widget rules see a press, and
// onLoginPress then acts on the focus they leave. A name starting with '<' marks an empty slot.
constexpr int32_t KEY_CELL = 24;
// The keys are one array split into three rows: 0 to 9, 10 to 18, and 19 to KEY_LAST.
constexpr int32_t KEY_ROW2_FIRST = 10;
constexpr int32_t KEY_ROW3_FIRST = 19;
constexpr int32_t KEY_LAST = KEYBOARD_KEY_COUNT - 1;
// Also the key the highlight starts on when no key has been chosen yet.
constexpr int32_t KEY_BACKSPACE = 27;
// The widest name a pen may still add to; the keys use the name field's
// own width instead.
constexpr int32_t PEN_NAME_WIDTH = 73;
// Characters a name may hold: the save file keeps 30 bytes of it, so 29
// characters and the terminating zero come back exactly as typed.
constexpr int32_t NAME_MAX_CHARS = PROFILE_FILE_NAME_BYTES - 1;
constexpr const char* HIDDEN_PILOT = "VOLPEX";

// Indexed by activeProfile, which counts from 0 while the object names count from 1.
const char* const SLOT_BUTTONS[PROFILE_COUNT] = {"BUTTON1", "BUTTON2", "BUTTON3", "BUTTON4"};

// A missing object or sprite is skipped, so callers need not know which buttons the page has at
// the moment.
void showFrame(CutScreen& screen, const char* name, int32_t frame) {
    if (CutObject* o = screen.findObject(name))
        if (o->sprite) o->sprite->setFrame(frame);
}

// Frame 1 is the lit picture. Which of YES / NO or rename / delete is chosen is kept nowhere but
// in these frames, so changing a frame changes what Action does.
bool lit(CutScreen& screen, const char* name) {
    const CutObject* o = screen.findObject(name);
    return o && o->sprite && o->sprite->frame == 1;
}

int32_t keyRow(int32_t i) { return i < KEY_ROW2_FIRST ? 0 : i < KEY_ROW3_FIRST ? 1 : 2; }

}  // namespace

// A slot number outside the four slots (a damaged save) picks no slot:
// the page then changes no name.
CareerProfile* MenuScreen::slotProfile() {
    GameManager& g = gameManager;
    if (g.activeProfile < 0 || g.activeProfile >= PROFILE_COUNT) return nullptr;
    return &g.profiles[g.activeProfile];
}

CutObject* MenuScreen::slotButton() {
    const int32_t p = gameManager.activeProfile;
    return p >= 0 && p < PROFILE_COUNT ? findObject(SLOT_BUTTONS[p]) : nullptr;
}

// Measures the name as drawn, not the stored string, so after an edit showSlotName has to run
// first.
int32_t MenuScreen::slotTextWidth() {
    const CutObject* b = slotButton();
    return b && b->textSprite ? b->textSprite->frameWidth : 0;
}

void MenuScreen::showSlotName() {
    CareerProfile* p = slotProfile();
    if (!p) return;
    // Indexing with activeProfile is within bounds because slotProfile has returned a profile.
    setObjectText(SLOT_BUTTONS[gameManager.activeProfile], p->name, MENU_WHITE, nullptr);
}

// As CUT_KIND_SPRITE the slots are plain pictures that take no focus; CUT_KIND_BUTTON brings them
// back. Without activeToo the active slot keeps its kind.
void MenuScreen::setSlotKinds(int32_t kind, bool activeToo) {
    for (int32_t n = 0; n < PROFILE_COUNT; ++n) {
        if (!activeToo && n == gameManager.activeProfile) continue;
        if (CutObject* o = findObject(SLOT_BUTTONS[n])) o->kind = kind;
    }
}

void MenuScreen::placeSideButtons() {
    const int32_t row = gameManager.activeProfile;
    if (CutObject* ren = findObject("BUTTONREN")) {
        // x starts from where the sprite stands now, so only the height follows the slot: for row
        // 2 rename goes to 127 and delete to 146.
        if (ren->sprite) ren->x.init(ren->sprite->x);
        ren->y.init(67 + 30 * row);
        ren->z.init(20);
    }
    if (CutObject* del = findObject("BUTTONDEL")) {
        if (del->sprite) del->x.init(del->sprite->x);
        del->y.init(86 + 30 * row);
        del->z.init(20);
    }
}

bool MenuScreen::confirmSlot(bool fromNextButton) {
    GameManager& g = gameManager;
    CareerProfile* p = slotProfile();
    if (!p) return false;
    // A slot without a usable name cannot be entered. Its name is cleared and the rename section
    // starts instead, and false tells the caller that nothing was confirmed.
    if (p->name[0] == 0 || p->name[0] == ' ' || p->name[0] == '<') {
        p->name[0] = 0;
        showSlotName();
        startScript("ONBUTTONREN");
        return false;
    }
    // Leaving state 0 stops further keys and taps from confirming the slot a second time. The next
    // button does not change the state.
    if (!fromNextButton) deleteState = 1;
    playMenuSound(SOUND_CONFIRM);
    // The profile is selected before the section starts, so whatever the section leads to finds
    // the chosen pilot in place.
    g.selectProfile(g.activeProfile);
    startScript("ONBUTTONNEXT");
    return true;
}

bool MenuScreen::isPauseKey(int32_t key, int32_t virtualKey) const {
    const int32_t binding = gameManager.activeCareer().keys[5];
    // A binding of -1 means none is set, and the translated key decides; otherwise the raw virtual
    // key is compared.
    return binding == -1 ? key == KEY_APP4 : virtualKey == binding;
}

// --- The keyboard

void MenuScreen::typeKey(int32_t index, int32_t widthLimit) {
    CareerProfile* p = slotProfile();
    if (!p || index < 0 || index > KEY_LAST) return;
    const char c = keyboardKeys[index];
    const size_t length = std::strlen(p->name);
    if (c == '.') {
        closeKeyboard();
        return;
    }
    if (c == '<') {
        if (length == 0) return;
        p->name[length - 1] = 0;
    } else {
        // The width is tested before the character is added, so the name may end up one character
        // wider than the limit. A name of 28 characters still takes one more; one of 29 does not.
        if (slotTextWidth() > widthLimit || length >= static_cast<size_t>(NAME_MAX_CHARS)) return;
        p->name[length] = c;
        p->name[length + 1] = 0;
    }
    showSlotName();
    // The cursor follows the new text width, so it is placed after showSlotName. Slots are 30
    // pixels apart: slot index 1 puts it at y 109.
    if (cursorSprite) cursorSprite->setPosition(slotTextWidth() + 76, 30 * gameManager.activeProfile + 79, 60);
}

// Expects a point already known to be on the keyboard: dy only chooses the row, and anything below
// the second row counts as the third. Returns -1 between or beside the keys.
int32_t MenuScreen::keyAt(int32_t x, int32_t y) const {
    const CutObject* keyboard = findObject("KEYBOARD");
    if (!keyboard || !keyboard->sprite) return -1;
    const int32_t dy = y - keyboard->sprite->y;
    int32_t column, first, count;
    if (dy <= KEY_CELL) {
        column = x / KEY_CELL, first = 0, count = KEY_ROW2_FIRST;
    } else if (dy <= 2 * KEY_CELL) {
        // The second row is set in by half a cell. Division rounds toward zero, so without this
        // test x = 5 would give column 0 and type key 10. With it, x = 12 gives key 10 and x = 227
        // key 18.
        if (x < 12 || x > 227) return -1;
        column = (x - 12) / KEY_CELL, first = KEY_ROW2_FIRST, count = KEY_ROW3_FIRST - KEY_ROW2_FIRST;
    } else {
        column = x / KEY_CELL, first = KEY_ROW3_FIRST, count = KEYBOARD_KEY_COUNT - KEY_ROW3_FIRST;
    }
    if (column < 0 || column >= count) return -1;
    return first + column;
}

void MenuScreen::placeKeyCursor(int32_t i) {
    // Does nothing until openKeyboard has created the highlight.
    if (!keyHighlight || i < 0 || i > KEY_LAST) return;
    const CutObject* keyboard = findObject("KEYBOARD");
    const int32_t top = keyboard && keyboard->sprite ? keyboard->sprite->y : 0;
    int32_t x = 0, y = 0;
    switch (keyRow(i)) {
        case 0: x = KEY_CELL * i - 2, y = top - 1; break;
        // Key 12 is the third of its row: x = 24 * 2 + 6 = 54.
        case 1: x = KEY_CELL * (i - KEY_ROW2_FIRST) + 6, y = top + 23; break;
        default: x = KEY_CELL * (i - KEY_ROW3_FIRST) - 2, y = top + 47; break;
    }
    keyHighlight->setPosition(x, y, 60);
    keyHighlight->setFrame(1);
}

void MenuScreen::openKeyboard() {
    GameManager& g = gameManager;
    g.saveNeeded = 1;
    // Opening again while open would only rebuild the cursor and reset the key, so it stops after
    // marking the save.
    if (keyboardOpen) return;
    const int32_t row = g.activeProfile;
    showFrame(*this, "BUTTONREN", 1);
    showFrame(*this, "BUTTONDEL", 0);
    keyboardOpen = 1;
    if (CutObject* keyboard = findObject("KEYBOARD")) keyboard->alpha.init(32);
    if (CutObject* field = findObject("CHARFIELD")) {
        field->x.init(70);
        field->y.init(30 * row + 75);
        field->z.init(40);
    }
    if (view) {
        const CutObject* b = slotButton();
        const int32_t textX = b && b->textSprite ? b->textSprite->x : 0;
        // A cursor still in the view is removed first, because the pointer to it is about to be
        // overwritten.
        if (cursorSprite) view->removeSprite(cursorSprite);
        cursorSprite = view->createSprite(u"menu\\cursor.spr", textX + slotTextWidth(), 30 * row + 79, 60, 1, 0, 0);
        if (cursorSprite) cursorSprite->setFrame(1);
        if (!keyHighlight) keyHighlight = view->createSprite(u"menu\\char_select.spr", 0, 0, static_cast<uint32_t>(-10), 0, 0, 0);
    }
    menuTicks = 0;
    // closeKeyboard leaves -1, so each new opening starts on the backspace key. The highlight must
    // exist by now for placeKeyCursor to move it.
    if (keyIndex == -1) keyIndex = KEY_BACKSPACE;
    placeKeyCursor(keyIndex);
    playMenuSound(SOUND_CONFIRM);
}

void MenuScreen::closeKeyboard() {
    GameManager& g = gameManager;
    CareerProfile* p = slotProfile();
    if (keyboardOpen) {
        keyIndex = -1;
        if (CutObject* keyboard = findObject("KEYBOARD")) keyboard->alpha.init(16);
        keyboardOpen = 0;
        if (view) {
            if (cursorSprite) view->removeSprite(cursorSprite);
            if (keyHighlight) view->removeSprite(keyHighlight);
        }
        // Both pointers must be cleared after removal: onLoginKey takes a set keyHighlight to mean
        // that the arrows belong to the keyboard.
        cursorSprite = nullptr;
        keyHighlight = nullptr;
        stopScript("ONBUTTONREN");
        // A name left blank gets the text whose '<' the other methods test for, so the slot counts
        // as empty again.
        if (p && p->name[0] == 0) {
            std::snprintf(p->name, sizeof p->name, "%s", "<EMPTY>");
            showSlotName();
        }
        // The slots are buttons again before the focus goes back to one of them.
        setSlotKinds(CUT_KIND_BUTTON, true);
        showFrame(*this, "BUTTONREN", 0);
        showFrame(*this, "BUTTONDEL", 0);
        deleteState = 0;
        setFocus(slotFocus);
        playMenuSound(SOUND_CONFIRM);
    }
    // This stands outside the keyboardOpen test, so it runs on each call, even when there was no
    // keyboard to close.
    if (p && std::strcmp(p->name, HIDDEN_PILOT) == 0) {
        p->money = 1000000;
        for (int32_t& open : p->raceOpen) open = 1;
        // shipOwned is filled from 1, as ship numbers start there.
        for (int32_t s = 1; s <= SHIP_COUNT; ++s) p->shipOwned[s] = 1;
        char field[24];
        std::snprintf(field, sizeof field, "PLAYER%dMONEY", static_cast<int>(g.activeProfile + 1));
        setMoneyField(field, p->money);
    }
}

// --- Deleting a slot

void MenuScreen::askDelete() {
    GameManager& g = gameManager;
    const CareerProfile* p = slotProfile();
    // An empty slot has nothing to delete, so the question is not asked.
    if (!p || p->name[0] == '<') return;
    showFrame(*this, "BUTTONDEL", 1);
    // From here onLoginKey and onLoginPressBeforeWidgets send input to the question alone, until
    // cancelDelete sets the state back to 0.
    deleteState = -2;
    clearFocus();
    char section[24];
    std::snprintf(section, sizeof section, "ONBUTTONDEL%d", static_cast<int>(g.activeProfile + 1));
    startScript(section);
    playMenuSound(SOUND_CONFIRM);
}

// Closes the question for both answers, as confirmDelete ends here too. With no valid slot only
// the frames, the slot kinds and the state are put back.
void MenuScreen::cancelDelete() {
    showFrame(*this, "BUTTONREN", 0);
    showFrame(*this, "BUTTONDEL", 0);
    deleteState = 0;
    // The question took the keys from the slot list; the slot asked about
    // (left a picture only when the keys went to the side buttons) takes
    // them back, so its frame shows and the side buttons answer again.
    setSlotKinds(CUT_KIND_BUTTON, true);
    const int32_t p = gameManager.activeProfile;
    if (p >= 0 && p < PROFILE_COUNT) {
        focusByName(SLOT_BUTTONS[p]);
        slotFocus = focus;
        char section[16];
        std::snprintf(section, sizeof section, "ENDDEL%d", static_cast<int>(p + 1));
        startScript(section);
    }
    playMenuSound(SOUND_CONFIRM);
}

void MenuScreen::confirmDelete() {
    GameManager& g = gameManager;
    g.saveNeeded = 1;
    if (CareerProfile* p = slotProfile()) p->reset(2031, 0, 3000);
    g.trackListOffset = 0;
    // The row is redrawn after the reset so that it shows the new name, and only then is the
    // question closed.
    showSlotName();
    cancelDelete();
}

// --- Keys

int32_t MenuScreen::onLoginKey(int32_t kind, int32_t key, int32_t virtualKey) {
    GameManager& g = gameManager;
    static const int32_t directions[4] = {KEY_RIGHT, KEY_LEFT, KEY_UP, KEY_DOWN};
    // The saved direction keys are matched by virtual key and turned into the standard arrows, so
    // the code below needs only those; -1 means not set.
    for (int32_t i = 0; i < 4; ++i)
        if (savedDirectionKeys[i] != -1 && savedDirectionKeys[i] == virtualKey) key = directions[i];
    const bool down = kind == INPUT_KEY_DOWN;
    if (down) playMenuSound(SOUND_CLICK);

    if (deleteState == -2) {
        if (!down) return 1;
        if (key == KEY_LEFT || key == KEY_RIGHT) {
            // There are two answers, so left and right do the same: they swap which one is lit.
            const bool yes = lit(*this, "YES");
            showFrame(*this, "YES", yes ? 0 : 1);
            showFrame(*this, "NO", yes ? 1 : 0);
        } else if (key == KEY_ACTION) {
            if (lit(*this, "NO")) cancelDelete();
            else confirmDelete();
        }
        return 1;
    }
    // Only the arrows and Action stop here; other keys go on to the rules below even while the
    // keyboard is open.
    if (keyHighlight && down) {
        if (key == KEY_RIGHT || key == KEY_LEFT || key == KEY_UP || key == KEY_DOWN) {
            keyIndex = nextKeyIndex(keyIndex, key);
            placeKeyCursor(keyIndex);
            return 1;
        }
        if (key == KEY_ACTION) {
            const CutObject* field = findObject("CHARFIELD");
            const int32_t fieldWidth = field && field->sprite ? field->sprite->frameWidth : 0;
            // "narrower than the field less 20" is "at most that less 21".
            typeKey(keyIndex, fieldWidth - 21);
            return 1;
        }
    }
    if (!keyHighlight && down && key == KEY_ACTION && deleteState == 0) {
        confirmSlot(false);
        return 1;
    }
    // The base class sees keys only while the slot list has them, otherwise it could move the
    // focus away from the side buttons' state. Key releases go no further than this.
    if (deleteState == 0) CutScreen::onKey(kind, key, virtualKey);
    if (!down) return 1;

    if (key == KEY_LEFT) {
        // Going left hands the keys to the side buttons: the slots become pictures, their focus is
        // kept in slotFocus for the way back, and rename is lit first. The state drops from 0 to
        // -1 and stays there on further presses.
        if (deleteState == 0) {
            setSlotKinds(CUT_KIND_SPRITE, true);
            slotFocus = focus;
            clearFocus();
            showFrame(*this, "BUTTONREN", 1);
        }
        if (deleteState >= 0) --deleteState;
    } else if (key == KEY_RIGHT || isPauseKey(key, virtualKey)) {
        // If this succeeds the state is 1 and the tests below are skipped. If the name was
        // unusable the state is still 0, and the slots and their focus are restored.
        if (deleteState == 0 && !keyboardOpen) confirmSlot(false);
        if (deleteState == -1) {
            deleteState = 0;
            showFrame(*this, "BUTTONREN", 0);
            showFrame(*this, "BUTTONDEL", 0);
        }
        if (deleteState == 0) {
            setSlotKinds(CUT_KIND_BUTTON, true);
            setFocus(slotFocus);
            showFrame(*this, "BUTTONREN", 0);
        }
    } else if (key == KEY_DOWN || key == KEY_UP) {
        if (deleteState == 0) {
            // A slot number out of range counts as slot 0, so the step always lands on a valid
            // one.
            const int32_t from = g.activeProfile >= 0 && g.activeProfile < PROFILE_COUNT ? g.activeProfile : 0;
            // Adding 3 modulo 4 is one step up with wrapping: up from slot 0 gives 3, down from 3
            // gives 0.
            g.activeProfile = (from + (key == KEY_DOWN ? 1 : 3)) % PROFILE_COUNT;
            g.saveNeeded = 1;
            listOffset = g.profiles[g.activeProfile].trackListOffset;
            focusByName(SLOT_BUTTONS[g.activeProfile]);
            slotFocus = focus;
            placeSideButtons();
        } else if (deleteState == -1) {
            const bool renameLit = lit(*this, "BUTTONREN");
            showFrame(*this, "BUTTONREN", renameLit ? 0 : 1);
            showFrame(*this, "BUTTONDEL", renameLit ? 1 : 0);
        }
    } else if (key == KEY_ACTION && deleteState == -1) {
        // In state -1 nothing has the focus, so the lit frame tells which button Action means.
        if (lit(*this, "BUTTONREN")) startScript("ONBUTTONREN");
        else if (lit(*this, "BUTTONDEL")) startScript("ONBUTTONDEL");
    }
    return 1;
}

// Left and right wrap within a row; up and down go round the three rows. Up from key 3 gives 22,
// and down from 22 gives 3 again.
int32_t MenuScreen::nextKeyIndex(int32_t i, int32_t key) {
    if (i < 0 || i > KEY_LAST) return KEY_BACKSPACE;
    const int32_t row = keyRow(i);
    const int32_t first = row == 0 ? 0 : row == 1 ? KEY_ROW2_FIRST : KEY_ROW3_FIRST;
    const int32_t last = row == 0 ? KEY_ROW2_FIRST - 1 : row == 1 ? KEY_ROW3_FIRST - 1 : KEY_LAST;
    switch (key) {
        case KEY_RIGHT: return i == last ? first : i + 1;
        case KEY_LEFT: return i == first ? last : i - 1;
        case KEY_UP:
            if (row == 0) return i + 19;
            if (row == 1) return i - 10;
            // The middle row has one key fewer, so the last key has none straight above and goes
            // to 18; down from key 9 does the same.
            return i == KEY_LAST ? 18 : i - 9;
        case KEY_DOWN:
            if (row == 0) return i == 9 ? 18 : i + 10;
            if (row == 1) return i + 9;
            return i - 19;
        default: return i;
    }
}

// --- Pen

bool MenuScreen::onLoginPressBeforeWidgets(int32_t kind, int32_t x, int32_t y) {
    const bool down = kind == INPUT_POINTER_DOWN;
    // While the question is up, taps beside the two answers and pen releases are swallowed as
    // well.
    if (deleteState == -2) {
        if (!down) return true;
        if (hitTest("NO", x, y)) cancelDelete();
        else if (hitTest("YES", x, y)) confirmDelete();
        return true;
    }
    if (!down) return false;
    // The answer is given; until its buttons have gone (the next tick) a
    // second tap on them would land on the keyboard below.
    if (findObject("YES") || findObject("NO")) return true;
    CareerProfile* p = slotProfile();
    // The placeholder is removed before renaming starts, so typing does not add to it.
    if (hitTest("BUTTONREN", x, y) && p && p->name[0] == '<') {
        p->name[0] = 0;
        showSlotName();
    }
    // The slots are pictures while the side buttons have the keys. Making them buttons now lets
    // this same tap give the slot the focus.
    if (focus < 0 && deleteState == -1 && !keyboardOpen) {
        for (const char* slot : SLOT_BUTTONS)
            if (hitTest(slot, x, y)) {
                setSlotKinds(CUT_KIND_BUTTON, true);
                showFrame(*this, "BUTTONREN", 0);
                showFrame(*this, "BUTTONDEL", 0);
                deleteState = 0;
                break;
            }
    }
    return false;
}

bool MenuScreen::onLoginPress(int32_t x, int32_t y) {
    GameManager& g = gameManager;
    bool onSlot = false;
    for (const char* slot : SLOT_BUTTONS) onSlot = onSlot || hitTest(slot, x, y);
    const bool onKeyboard = hitTest("KEYBOARD", x, y);

    if (keyboardOpen && !onKeyboard && !hitTest("CHARFIELD", x, y)) {
        closeKeyboard();
        // A tap on a slot that closes the keyboard is spent on that, so it does not confirm the
        // slot as well.
        if (onSlot) return true;
    }
    if (onKeyboard) {
        CareerProfile* p = slotProfile();
        if (p && p->name[0] == '<') {
            p->name[0] = 0;
            showSlotName();
        }
        const int32_t k = keyAt(x, y);
        if (k < 0) return true;
        // Handled before typeKey, because the lines after it would overwrite the -1 that
        // closeKeyboard puts in keyIndex.
        if (keyboardKeys[k] == '.') {
            closeKeyboard();
            return true;
        }
        typeKey(k, PEN_NAME_WIDTH);
        keyIndex = k;
        placeKeyCursor(keyIndex);
        // A key tapped while the keyboard was not open is still typed, and then the rename section
        // starts.
        if (keyboardOpen) return true;
        startScript("ONBUTTONREN");
        return true;
    }
    int32_t n = 0;
    const CutObject* focused = focus >= 0 && focus < objects.length ? objectAtIndex(focus) : nullptr;
    // n is the slot number from 1 to 4, or 0 when the focus is on something else; then
    // activeProfile stays as it is.
    for (int32_t i = 0; i < PROFILE_COUNT; ++i)
        if (focused && std::strcmp(focused->name, SLOT_BUTTONS[i]) == 0) n = i + 1;
    if (focused) {
        if (n > 0) {
            g.activeProfile = n - 1;
            g.saveNeeded = 1;
            listOffset = g.profiles[n - 1].trackListOffset;
        }
        slotFocus = focus;
        placeSideButtons();
    }
    // The focus must equal penDownFocus, so a tap that moves the focus to another slot picks it
    // without confirming it.
    if (!keyboardOpen && deleteState == 0 && penDownFocus == focus && onSlot) {
        if (!confirmSlot(false)) return true;
    }
    if (hitTest("BUTTONNEXT", x, y)) {
        // The result is not needed: with an unusable name confirmSlot has already started
        // renaming, and the press is used either way.
        confirmSlot(true);
        return true;
    }
    return false;
}
