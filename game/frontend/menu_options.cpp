// The options page: each widget stores one game value when pressed, and
// the keys work a check or a slider by pressing it where the pen would.
#include <cstring>

#include "engine/foundation/sound_manager.h"
#include "engine/frame/keys.h"
#include "engine/gfx2d/sprite.h"
#include "game/core/game_manager.h"
#include "game/frontend/menu_screen.h"

// A pressed option widget stores its value in the game manager, to be
// saved with the game.
void MenuScreen::storeOption(int32_t x, int32_t y) {
    GameManager& g = gameManager;
    SoundManager* sound = g.soundManager;
    auto hit = [&](const char* name, int32_t* value) {
        if (!hitTest(name, x, y)) return false;
        *value = getWidgetValue(name);
        g.saveNeeded = 1;
        return true;
    };
    // A slider's value may reach its frame count at the far edge; a volume
    // never goes past full.
    auto volume = [](int32_t v) { return v < 0 ? 0 : v * 64 > 256 ? 256 : v * 64; };
    int32_t v = 0;
    if (hit("SLIDERMUSICVOLUME", &v)) {
        if (v > 0 && g.musicVolume == 0 && g.effectsVolume == 0) g.preloadSounds();
        g.musicVolume = volume(v);
        if (g.soundLevel > 1 && sound) sound->setMusicVolume(g.musicVolume);
    } else if (hit("SLIDERSNDVOLUME", &v)) {
        if (v > 0 && g.musicVolume == 0 && g.effectsVolume == 0) g.preloadSounds();
        g.effectsVolume = volume(v);
        if (g.soundLevel > 0 && sound) sound->setEffectsVolume(g.effectsVolume);
    } else if (hit("SLIDERSNDQUALITY", &v)) {
        if (g.soundLevel > 0) {
            g.soundQuality = v == 2 ? 3 : v;
            if (sound) sound->setOutput(g.soundQuality);
        }
    } else if (hit("INGAMEMUSIC", &v)) {
        g.inGameMusic = v;
    } else if (hit("DOPPLER", &v)) {
        g.dopplerOption = 1 - v;
    } else if (hit("CHECKCOCKPIT", &v)) {
        g.activeCareer().cockpitView = v;
    } else if (hit("CHECKSMALL", &v)) {
        g.smallView = 1 - v;
    } else if (hit("CHECK", &v)) {
        g.modelFillFlags = v;
    } else if (hit("CHECKTEX", &v)) {
        g.textureOption = 1 - v;
    } else if (hit("CHECKDIR", &v)) {
        g.trailsOption = v;
    } else if (hit("INVKEYS", &v)) {
        g.invertKeysA = g.invertKeysB = 1 - v;
    }
}

// Key-down on a focused check or slider; true when it was one. The press
// that follows goes through the pen rules, so the value is stored exactly
// as a tap stores it.
bool MenuScreen::onOptionKey(int32_t key, bool boost, bool pause, const CutObject& focused) {
    GameManager& g = gameManager;
    if (!focused.sprite) return false;
    if (focused.kind == CUT_KIND_CHECK) {
        if (key != KEY_ACTION && key != KEY_LEFT && key != KEY_RIGHT && !boost && !pause) return false;
        g.saveNeeded = 1;
        if (focus <= 0) return true;
        const int32_t x = focused.sprite->x + 1, y = focused.sprite->y + 1;
        // The widget rules have toggled the check already for Action: two
        // more presses leave it toggled once.
        const int32_t presses = key == KEY_ACTION ? 2 : 1;
        for (int32_t i = 0; i < presses; ++i) onPointer(INPUT_POINTER_DOWN, x, y);
        return true;
    }
    if (!isCutSlider(focused.kind)) return false;
    const bool lower = key == KEY_LEFT || boost, raise = key == KEY_RIGHT || pause;
    if (!lower && !raise) return false;
    // The boost and pause keys are not steps of their own to the widget
    // rules: they step the slider here.
    if (boost) CutScreen::onKey(INPUT_KEY_DOWN, KEY_LEFT, 0);
    else if (pause) CutScreen::onKey(INPUT_KEY_DOWN, KEY_RIGHT, 0);
    g.saveNeeded = 1;
    if (focus <= 0) return true;
    int32_t x = 0, y = 0;
    getSliderKnobPos(focused.name, &x, &y);
    onPointer(INPUT_POINTER_DOWN, x, focused.sprite->y + 1);
    return true;
}
