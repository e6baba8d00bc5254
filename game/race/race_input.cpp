// The race's pen and keys: the first tap or key release starts the
// countdown, taps in the 3D view steer (with the optional on-screen pad),
// the boost and freeze buttons boost, pause, leave and restart, and the
// in-race options overlay changes the game's options while the race is
// frozen.
#include "engine/foundation/sound_manager.h"
#include "engine/frame/fade_object.h"
#include "engine/frame/keys.h"
#include "engine/gfx2d/image.h"
#include "engine/gfx2d/sprite.h"
#include "engine/gfx2d/sprite_definition.h"
#include "engine/gfx2d/sprite_view.h"
#include "game/core/game_manager.h"
#include "game/race/race_screen.h"
#include "game/world/game_scene.h"
#include "game/world/ship.h"
#include "game/world/sprite_object.h"

namespace {

// The sound number of an engine is this base plus the ship's model, so model 2 plays sound 25.
constexpr int32_t ENGINE_SOUND_BASE = 23;
constexpr int32_t WIND_SOUND = 36;
constexpr int32_t SOUND_BOOST = 35;
constexpr int32_t SOUND_BOOST_FLAME = 34;
// Used both as the length of the boost and as the step count of its flash. The flash is over
// sooner, because fadeFlash takes double steps while the level is 8 or more: from 16 it reaches 0
// after 66 calls, not 96.
constexpr int32_t BOOST_TICKS = 96;
constexpr uint16_t BOOST_FLASH = 0x07E0;

// The view's bottom edge: below it lie the two buttons.
constexpr int32_t VIEW_BOTTOM_SMALL = 225;
constexpr int32_t VIEW_BOTTOM_LARGE = 285;
constexpr int32_t PAD_CENTRE_X = 120;
constexpr int32_t PAD_CENTRE_Y = 273;
// The corner that opens and closes the options.
constexpr int32_t OPTIONS_CORNER_X = 210;
constexpr int32_t OPTIONS_CORNER_Y = 290;
// Slider step n stands for volume n * 64, so step 3 is 192 and step 0 is silence. openOptions
// divides by the same value to find the slider's frame again.
constexpr int32_t VOLUME_STEP = 64;

// Binding slots of the pilot's keys.
constexpr int32_t BIND_BOOST = 4;
constexpr int32_t BIND_PAUSE = 5;
constexpr int32_t BIND_SETTINGS = 6;

struct OptionItem {
    const char* sprite;
    int32_t x, y;
};
// The index is a contract: 0 is the background, 1 to 7 are the check boxes and 8 to 10 the
// sliders. The frames table in openOptions and the cases in onOptionsPointer count in this same
// order.
const OptionItem OPTION_ITEMS[11] = {
    {"menu\\settings_bg.spr", 0, 0},  {"menu\\check.spr", 50, 140},  {"menu\\check.spr", 50, 155},
    {"menu\\check.spr", 50, 170},     {"menu\\check.spr", 50, 185},  {"menu\\check.spr", 50, 200},
    {"menu\\check.spr", 50, 215},     {"menu\\check.spr", 50, 230},  {"menu\\slider1.spr", 80, 60},
    {"menu\\slider1.spr", 80, 90},    {"menu\\slider1.spr", 80, 120},
};
constexpr uint32_t Z_OPTIONS_BACK = 6000;
constexpr uint32_t Z_OPTIONS_ITEM = 6100;

// Slots 0 to 3 hold the right, left, up and down keys, in the order of the tables in onKey. A
// value of -1 means that nothing is bound.
int32_t binding(int32_t slot) { return gameManager.activeCareer().keys[slot]; }

// Bound keys compare the device's key code, default ones the engine key.
int32_t isControlKey(int32_t slot, int32_t defaultKey, int32_t engineKey, int32_t virtualKey) {
    const int32_t b = binding(slot);
    // A binding replaces the default key instead of adding to it: once a code is stored, the
    // engine key no longer counts for that slot.
    return (b == -1 ? engineKey == defaultKey : virtualKey == b) ? 1 : 0;
}

struct HitRect {
    int32_t left, top, width, height;
};

// With either centring flag set, x and y are taken as the middle of the frame, so half its size
// comes off both. A frame 40 wide at x 120 then starts at 100.
HitRect spriteRect(const Sprite* s) {
    HitRect r{s->x, s->y, s->frameWidth, s->frameHeight};
    if (s->flags & (GRAB_HCENTER | GRAB_VCENTER)) {
        r.left -= r.width / 2;
        r.top -= r.height / 2;
    }
    return r;
}

// Both edges count as inside, so a box at 50 with width 10 takes x from 50 to 60. hitSlider has to
// allow for that extra column at the right.
bool inside(const HitRect& r, int32_t x, int32_t y) {
    return x >= r.left && x <= r.left + r.width && y >= r.top && y <= r.top + r.height;
}

}  // namespace

int32_t RaceScreen::isBoostKey(int32_t engineKey, int32_t virtualKey) const {
    return isControlKey(BIND_BOOST, KEY_APP1, engineKey, virtualKey);
}
int32_t RaceScreen::isPauseKey(int32_t engineKey, int32_t virtualKey) const {
    return isControlKey(BIND_PAUSE, KEY_APP4, engineKey, virtualKey);
}
int32_t RaceScreen::isSettingsKey(int32_t engineKey, int32_t virtualKey) const {
    return isControlKey(BIND_SETTINGS, KEY_APP2, engineKey, virtualKey);
}

namespace {

// The steering code of a tap in the 3D view: which of the four triangles
// round the view's centre it falls in; 0 on a diagonal or outside.
int32_t tapSteering(int32_t x, int32_t y, int32_t smallView) {
    const int32_t dx = x - 120;
    // The centre and half height follow from the view's rows: 45 to 225 gives 135 and 90, 45 to
    // 285 gives 165 and 120.
    const int32_t dy = y - (smallView ? 135 : 165);
    const int32_t h = smallView ? 90 : 120;
    if (dx <= -120 || dx >= 120 || dy <= -h || dy >= h) return 0;
    // The strict comparisons leave the diagonals to no triangle. In the small view a tap at 200,
    // 150 gives dx 80 and dy 15, hence code 2. The numbers match directionBits in onKey, where 4
    // goes with the up key, so a tap below the centre yields the same number as that key.
    if (dx > 0 && -dx < dy && dy < dx) return 2;
    if (dx < 0 && dx < dy && dy < -dx) return 1;
    if (dy > 0 && -dy < dx && dx < dy) return 4;
    if (dy < 0 && dy < dx && dx < -dy) return 8;
    return 0;
}

}  // namespace

// The order of the tests matters: disabled input swallows the event, then an open overlay takes
// it, and just what is left reaches the race. A pen release in the race is the one case that
// returns 0.
int32_t RaceScreen::onPointer(int32_t kind, int32_t x, int32_t y) {
    GameManager& gm = gameManager;
    if (!inputEnabled) return 1;
    if (optionsOpen) {
        onOptionsPointer(kind, x, y);
        return 1;
    }
    if (kind == INPUT_POINTER_UP) {
        penState = 0;
        penSteering = 0;
        // A centre of zero marks the pad as not held, which is what the move branch further down
        // tests for.
        if (gm.penPadOption)
            penPadCentreX = penPadCentreY = penPadX = penPadY = 0;
        else
            steerTicks = 0;
        return 0;
    }
    // A code of 0 leaves penSteering as it was, so a pen dragged over a diagonal or out of the
    // view keeps its last direction. A new tap clears the direction first and so starts fresh.
    auto steer = [&] {
        if (const int32_t code = tapSteering(x, y, smallView)) {
            penSteering = code;
            steerTicks = 0;
        }
    };
    if (kind == INPUT_POINTER_DOWN) {
        penState = 1;
        if (!started) {
            startCountdown();
            return 1;
        }
        // The options open from their corner at any time in the race.
        if (x > OPTIONS_CORNER_X && y > OPTIONS_CORNER_Y) {
            // This corner lies within the freeze button's area, so it must be tested before the
            // button: a tap at 220, 300 opens the options and does not pause.
            openOptions();
            return 1;
        }
        penSteering = steerTicks = penPadX = penPadY = 0;
        if (gm.penPadOption) {
            // The pad is a square reaching 45 pixels to each side of its centre. Its columns, 76
            // to 164, stay clear of both buttons, which begin left of 60 and right of 180.
            const bool onPad = x > 75 && x < 165 && y > 228 && y < 318;
            penPadCentreX = onPad ? PAD_CENTRE_X : 0;
            penPadCentreY = onPad ? PAD_CENTRE_Y : 0;
        }
        steer();
        const Ship* player = racerCount > 0 ? racers[0] : nullptr;
        const bool finished = player && player->finished;
        const int32_t edge = smallView ? VIEW_BOTTOM_SMALL : VIEW_BOTTOM_LARGE;
        // Both buttons may leave the race: nothing of it is touched after.
        if (y > edge && x > 180) {
            // After the finish the freeze button restarts the race; a career race does not offer
            // that, so the tap is swallowed here.
            if (!(gm.gameKind == GAME_CAREER && finished)) onFreezeButton();
            return 1;
        }
        if (y > edge && x < 60) {
            onBoostButton();
            return 1;
        }
        // Once the player has finished, a tap above the buttons acts as the boost button, which
        // then leaves for the menu.
        if (finished && y <= edge) onBoostButton();
        return 1;
    }
    if (kind == INPUT_POINTER_MOVE && penState == 1 && started) {
        // onPointer sets the centre to 120, 273 or to zero, so this range test really asks whether
        // the pen went down on the pad. The offset goes on following the pen after it slides off
        // the pad.
        if (penPadCentreX > 82 && penPadCentreX < 162 && penPadCentreY > 235 && penPadCentreY < 315) {
            penPadX = x - 122;
            penPadY = y - 275;
        }
        steer();
    }
    return 1;
}

int32_t RaceScreen::onKey(int32_t kind, int32_t engineKey, int32_t virtualKey) {
    GameManager& gm = gameManager;
    if (!inputEnabled) return 1;
    // Both tables are indexed by binding slot and must stay in step with each other and with the
    // stored key order.
    static const int32_t directionBits[4] = {2, 1, 4, 8};
    static const int32_t directionKeys[4] = {KEY_RIGHT, KEY_LEFT, KEY_UP, KEY_DOWN};
    for (int32_t d = 0; d < 4; ++d) {
        const int32_t b = binding(d);
        if (b == -1 || virtualKey != b) continue;
        // The mask is kept up to date before the overlay check below, so a key let go while the
        // options are open still clears its bit.
        if (kind == INPUT_KEY_DOWN) boundKeyMask |= directionBits[d];
        if (kind == INPUT_KEY_UP) boundKeyMask &= ~directionBits[d];
        // From here on a bound key looks like the matching arrow key, so the code below needs no
        // second case for it.
        engineKey = directionKeys[d];
        break;
    }
    if (optionsOpen) {
        onOptionsKey(kind, engineKey, virtualKey);
        return 1;
    }
    if (!started) {
        if (kind == INPUT_KEY_UP) startCountdown();
        return 1;
    }
    const Ship* player = racerCount > 0 ? racers[0] : nullptr;
    const bool finished = player && player->finished;
    // Opening waits for the release because onOptionsKey closes on a release: if the press opened
    // the overlay, letting go of the same key would close it again.
    if (kind == INPUT_KEY_UP && isSettingsKey(engineKey, virtualKey)) {
        openOptions();
        return 1;
    }
    if (kind == INPUT_KEY_DOWN && isPauseKey(engineKey, virtualKey)) {
        if (gm.soundLevel != 0 && gm.soundManager) gm.soundManager->setChannelVolume(RACE_ENGINE_CHANNEL, 0);
        if (!(gm.gameKind == GAME_CAREER && finished)) onFreezeButton();
        return 1;
    }
    if (kind == INPUT_KEY_DOWN && isBoostKey(engineKey, virtualKey)) {
        onBoostButton();
        return 1;
    }
    // The range test needs the four arrow keys to have consecutive codes from KEY_LEFT to
    // KEY_DOWN. Press and release both reset the count.
    if (engineKey >= KEY_LEFT && engineKey <= KEY_DOWN) steerTicks = 0;
    return 1;
}

// With the Doppler option on, just the player's engine is started, on the first race channel.
// Otherwise each racer has a channel of its own and the wind takes the next one: with 4 racers,
// offsets 0 to 3 are engines and 4 is the wind.
void RaceScreen::restartEngineSounds() {
    GameManager& gm = gameManager;
    const Ship* player = racerCount > 0 ? racers[0] : nullptr;
    if (gm.dopplerOption) {
        if (player) gm.playSound(player->model + ENGINE_SOUND_BASE, 40, RACE_ENGINE_CHANNEL, 1);
    } else if (gm.soundLevel != 0) {
        for (int32_t i = 0; i < racerCount; ++i)
            gm.playSound(racers[i]->model + ENGINE_SOUND_BASE, 40, RACE_ENGINE_CHANNEL + i, 1);
        gm.playSound(WIND_SOUND, 100, RACE_ENGINE_CHANNEL + racerCount, 1);
    }
}

namespace {

void silenceRaceChannels(int32_t racerCount) {
    SoundManager* sound = gameManager.soundManager;
    if (!sound) return;
    // The loop includes racerCount itself because the wind sits on the channel after the last
    // racer. Volumes are set to zero here; restartEngineSounds plays the sounds anew.
    for (int32_t c = RACE_ENGINE_CHANNEL; c <= RACE_ENGINE_CHANNEL + racerCount; ++c) sound->setChannelVolume(c, 0);
}

}  // namespace

void RaceScreen::onFreezeButton() {
    GameManager& gm = gameManager;
    const Ship* player = racerCount > 0 ? racers[0] : nullptr;
    if (player && player->finished) {
        if (freezeButton) freezeButton->setFrame(2);
        if (boostButton) boostButton->setFrame(2);
        endRace();
        // This flag is what sets a restart apart from leaving through onBoostButton, which also
        // ends the race and switches to the menu.
        gm.restartRace = 1;
        gm.switchTo("Menu", 0);
        return;
    }
    // The toggle relies on paused being exactly 0 or 1.
    paused = 1 - paused;
    if (!paused) {
        if (freezeButton) freezeButton->setFrame(0);
        if (boostButton) boostButton->setFrame(0);
        restartEngineSounds();
    } else {
        if (freezeButton) freezeButton->setFrame(1);
        // While the race is paused the boost button leaves it, so it gets the same frame as after
        // the finish.
        if (boostButton) boostButton->setFrame(2);
        silenceRaceChannels(racerCount);
    }
}

void RaceScreen::onBoostButton() {
    GameManager& gm = gameManager;
    Ship* player = racerCount > 0 ? racers[0] : nullptr;
    if (!player) return;
    if (paused || player->finished) {
        if (freezeButton) freezeButton->setFrame(gm.gameKind == GAME_CAREER ? 3 : 2);
        if (boostButton) boostButton->setFrame(2);
        if (gm.soundManager) gm.soundManager->setEffectsVolume(gm.effectsVolume);
        endRace();
        gm.switchTo("Menu", 0);
        return;
    }
    // An empty tank ends the call before any sound or flash.
    if (player->fuel <= 0) return;
    --player->fuel;
    // The count is set, not added to: a press with 40 ticks left spends another unit of fuel and
    // gives 96, not 136.
    player->boostTicks = BOOST_TICKS;
    startFlash(BOOST_FLASH, BOOST_TICKS);
    gm.playSound(SOUND_BOOST, 255);
    gm.playSound(SOUND_BOOST_FLAME, 255);
    if (boostButton) boostButton->setFrame(1);
}

void RaceScreen::openOptions() {
    GameManager& gm = gameManager;
    if (!hudView) return;
    silenceRaceChannels(racerCount);
    for (int32_t k = 0; k < 11; ++k) {
        if (optionSprites[k]) hudView->removeSprite(optionSprites[k]);
        Sprite* s = new Sprite;
        s->setDefinitionNarrow(OPTION_ITEMS[k].sprite);
        hudView->addSprite(s, OPTION_ITEMS[k].x, OPTION_ITEMS[k].y, k == 0 ? Z_OPTIONS_BACK : Z_OPTIONS_ITEM, 0, 0, 0);
        optionSprites[k] = s;
    }
    // The small view and texture options are stored the other way round from their boxes: a
    // smallView of 1 shows frame 0. onOptionsPointer turns them back with 1 - f, so both places
    // must change together.
    const int32_t frames[11] = {0,
                                gm.activeCareer().cockpitView != 0,
                                gm.smallView != 1,
                                gm.modelFillFlags != 0,
                                gm.textureOption != 1,
                                gm.trailsOption != 0,
                                gm.invertKeysA != 0,
                                gm.invertKeysB != 0,
                                gm.musicVolume / VOLUME_STEP,
                                gm.effectsVolume / VOLUME_STEP,
                                gm.soundQuality};
    for (int32_t k = 1; k < 11; ++k) optionSprites[k]->setFrame(frames[k]);
    optionsOpen = 1;
}

void RaceScreen::closeOptions() {
    for (Sprite*& s : optionSprites) {
        if (s && hudView) hudView->removeSprite(s);
        s = nullptr;
    }
    optionsOpen = 0;
    restartEngineSounds();
    // The view may have changed size while the options were open. The heights are those of the 3D
    // view, 225 - 45 = 180 and 285 - 45 = 240.
    if (flashOverlay) flashOverlay->setSize(240, smallView ? 180 : 240);
}

void RaceScreen::onOptionsKey(int32_t kind, int32_t engineKey, int32_t virtualKey) {
    if (kind != INPUT_KEY_UP || !isSettingsKey(engineKey, virtualKey)) return;
    if (optionsOpen)
        closeOptions();
    else
        openOptions();
}

void RaceScreen::onOptionsPointer(int32_t kind, int32_t x, int32_t y) {
    GameManager& gm = gameManager;
    if (kind != INPUT_POINTER_DOWN) return;
    if (x > OPTIONS_CORNER_X && y > OPTIONS_CORNER_Y) {
        if (optionsOpen)
            closeOptions();
        else
            openOptions();
        return;
    }
    for (int32_t k = 1; k <= 7; ++k) {
        Sprite* box = optionSprites[k];
        if (!hitCheckBox(box, x, y)) continue;
        // hitCheckBox has already flipped the box, so f is the new state, not the one before the
        // tap.
        const int32_t f = box->frame;
        gm.saveNeeded = 1;
        switch (k) {
        case 1:
            gm.activeCareer().cockpitView = f;
            cockpitView = f;
            break;
        case 2:
            // The option must be stored before layoutHud runs, since that method reads it to pick
            // the panels and the view size.
            gm.smallView = 1 - f;
            layoutHud();
            break;
        case 3:
            gm.modelFillFlags = f;
            break;
        case 4:
            gm.textureOption = 1 - f;
            break;
        case 5:
            gm.trailsOption = f;
            for (int32_t i = 0; i < racerCount; ++i) {
                // In a time trial the flames setting is applied to racer 0 alone.
                if (gm.gameKind == GAME_TIME_TRIAL && i != 0) continue;
                racers[i]->flamesOn = f;
                SpriteGroup* group = flameGroups[i];
                if (!group || !scene) continue;
                if (f) {
                    // Two ticks with the group in and out of the scene put
                    // the flames behind their ship before they show.
                    group->attach(scene);
                    optionsOpen = 0;
                    update();
                    // The flag has to be back at 1 before the next tap, or onPointer would treat
                    // it as a race tap with the overlay still showing.
                    optionsOpen = 1;
                    group->detach(scene);
                    update();
                    group->attach(scene);
                } else {
                    group->detach(scene);
                }
            }
            break;
        case 6:
            gm.invertKeysA = gm.invertKeysB = f;
            // Box 6 sets both invert options at once, so box 7 must be redrawn to match; box 7
            // changes its own option alone.
            if (optionSprites[7]) optionSprites[7]->setFrame(f);
            break;
        case 7:
            gm.invertKeysB = f;
            break;
        default:
            break;
        }
        return;
    }
    SoundManager* sound = gm.soundManager;
    // A hit also moves the slider, so each one is tried just when those before it missed. Step 0
    // is a valid hit, which is why a miss is -1.
    const int32_t music = hitSlider(optionSprites[8], x, y);
    const int32_t effects = music < 0 ? hitSlider(optionSprites[9], x, y) : -1;
    const int32_t quality = music < 0 && effects < 0 ? hitSlider(optionSprites[10], x, y) : -1;
    if (music >= 0 || effects >= 0) {
        const int32_t v = (music >= 0 ? music : effects) * VOLUME_STEP;
        if (gm.soundLevel > 1 && sound) {
            if (music >= 0)
                sound->setMusicVolume(v);
            else
                sound->setEffectsVolume(v);
        }
        // This must come before the new volume is stored: it looks for the change from both
        // volumes at zero to one that can be heard, and the assignment below would hide it.
        if (v > 0 && gm.musicVolume == 0 && gm.effectsVolume == 0) gm.preloadSounds();
        (music >= 0 ? gm.musicVolume : gm.effectsVolume) = v;
        gm.saveNeeded = 1;
        if (effects >= 0) {
            restartEngineSounds();
            if (!gm.dopplerOption && gm.soundLevel != 0)
                for (int32_t i = 0; i < racerCount; ++i) updateEngineSound(i);
        }
    } else if (quality >= 0) {
        if (gm.soundLevel > 1 && sound) sound->setOutput(quality);
        gm.soundQuality = quality;
        gm.saveNeeded = 1;
    }
}

// Flips the frame between 0 and 1 on a hit, so the box's own frame holds the new state for the
// caller to read.
int32_t RaceScreen::hitCheckBox(Sprite* sprite, int32_t x, int32_t y) {
    if (!sprite || !inside(spriteRect(sprite), x, y)) return 0;
    sprite->setFrame(1 - sprite->frame);
    return 1;
}

int32_t RaceScreen::hitSlider(Sprite* sprite, int32_t x, int32_t y) {
    if (!sprite) return -1;
    const HitRect r = spriteRect(sprite);
    if (!inside(r, x, y) || r.width <= 0) return -1;
    const Image* image = sprite->definition ? sprite->definition->image : nullptr;
    const uint32_t pictureHeight = image ? static_cast<uint32_t>(image->height) : 0;
    const uint32_t frameHeight = static_cast<uint32_t>(r.height > 0 ? r.height : 1);
    // The picture holds its frames one above the other, so its height over the frame height is the
    // number of steps. A picture 100 high with frames of 20 has 5; on a slider 100 wide, a tap 65
    // from the left gives 65 * 5 / 100 = 3. Without a picture the count is 0 and the step ends up
    // as 0.
    const int32_t n = static_cast<int32_t>(pictureHeight / frameHeight);
    int32_t p = (x - r.left) * n / r.width;
    if (p < 0) p = 0;
    // The far edge stays on the last step, so a volume never passes full
    // and the output setting stays one that exists.
    if (p > n - 1) p = n > 0 ? n - 1 : 0;
    sprite->setFrame(p);
    return p;
}
