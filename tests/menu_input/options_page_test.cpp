// The options page worked by keys only and by pen only: every widget
// stores its game value, the two ways end with the same values and the
// same save file, and a restart brings them back.
#include <vector>

#include "tests/menu_input/menu_input_fixture.h"

using namespace menutest;

namespace {

// What a player changes: the widget, the keys that change it once it is
// focused, and the value the widget shows afterwards (sliders; -1 for a
// check, which flips).
struct Change {
    const char* widget;
    std::vector<uint32_t> keys;
    int32_t sliderValue;
};

const std::vector<Change>& changes() {
    static const std::vector<Change> c = {
        {"SLIDERMUSICVOLUME", {VK_ARROW_LEFT, VK_ARROW_LEFT, VK_ARROW_LEFT}, 1},
        {"SLIDERSNDVOLUME", {VK_BOOST, VK_BOOST}, 2},  // the boost key steps down
        {"SLIDERSNDQUALITY", {VK_ARROW_LEFT, VK_ARROW_LEFT, VK_PAUSE}, 1},  // pause steps up
        {"INGAMEMUSIC", {VK_ACTION}, -1},
        {"DOPPLER", {VK_ARROW_RIGHT}, -1},
        {"CHECKCOCKPIT", {VK_ARROW_LEFT}, -1},
        {"CHECKSMALL", {VK_PAUSE}, -1},
        {"CHECK", {VK_BOOST}, -1},
        {"CHECKTEX", {VK_ACTION}, -1},
        {"CHECKDIR", {VK_ACTION, VK_ACTION, VK_ACTION}, -1},  // three flips: once
        {"INVKEYS", {VK_ARROW_RIGHT}, -1},
    };
    return c;
}

struct Stored {
    int32_t musicVolume, effectsVolume, soundQuality, inGameMusic, dopplerOption, cockpitView, smallView,
        modelFillFlags, textureOption, trailsOption, invertKeysA, invertKeysB;
    bool operator==(const Stored&) const = default;
};

Stored stored() {
    const GameManager& g = gameManager;
    return {g.musicVolume,     g.effectsVolume,  g.soundQuality, g.inGameMusic, g.dopplerOption,
            g.profiles[g.activeProfile].cockpitView, g.smallView, g.modelFillFlags, g.textureOption,
            g.trailsOption,    g.invertKeysA,    g.invertKeysB};
}

std::ostream& operator<<(std::ostream& os, const Stored& s) {
    return os << s.musicVolume << " " << s.effectsVolume << " " << s.soundQuality << " " << s.inGameMusic << " "
              << s.dopplerOption << " " << s.cockpitView << " " << s.smallView << " " << s.modelFillFlags << " "
              << s.textureOption << " " << s.trailsOption << " " << s.invertKeysA << " " << s.invertKeysB;
}

class OptionsPage : public MenuInput {
protected:
    // Works every change by keys or by pen; the checks' values before.
    void work(bool byKeys) {
        if (byKeys) toOptionsByKeys();
        else toOptionsByPen();
        for (const Change& c : changes()) {
            SCOPED_TRACE(c.widget);
            const int32_t before = m->getWidgetValue(c.widget);
            gameManager.saveNeeded = 0;
            if (byKeys) {
                focusByKeys(c.widget);
                for (uint32_t vk : c.keys) press(vk);
            } else if (c.sliderValue >= 0) {
                // A tap in the middle of the step that shows the value.
                const CutObject* o = m->findObject(c.widget);
                CutRect r;
                ASSERT_TRUE(CutScreen::objectRect(*o, &r));
                const int32_t frames = c.widget == std::string("SLIDERSNDQUALITY") ? 3 : 5;
                penTap(r.left + r.width * (2 * c.sliderValue + 1) / (2 * frames), r.top + r.height / 2);
            } else {
                tapObject(c.widget);
            }
            EXPECT_EQ(gameManager.saveNeeded, 1);
            if (c.sliderValue >= 0) EXPECT_EQ(m->getWidgetValue(c.widget), c.sliderValue);
            else EXPECT_EQ(m->getWidgetValue(c.widget), 1 - before);
        }
        musicPlaying = gameManager.soundManager ? gameManager.soundManager->musicVolume() : -1;
        // Done, then the pilot's name at the foot of the main page: the
        // pilot page saves the game as it comes in.
        if (byKeys) {
            focusByKeys("BUTTONOK");
            press(VK_PAUSE);
        } else {
            tapObject("BUTTONOK");
        }
        ticks(10);
        ASSERT_TRUE(m->isFile("menu\\main.cut"));
        // Saved on the way out of the options.
        EXPECT_EQ(gameManager.saveNeeded, 0);
        doneSave = saveFile();
        ticks(30);
        penTap(120, 305);
        ticks(40);
        ASSERT_TRUE(m->isFile("menu\\login.cut"));
    }
    int32_t musicPlaying = -1;
    std::string doneSave;
};

TEST_F(OptionsPage, KeysAndPenStoreTheSameValuesAndTheSameSave) {
    const Stored initial = stored();
    work(true);
    if (HasFailure()) return;
    const Stored byKeys = stored();
    const std::string keysSave = saveFile();
    EXPECT_EQ(doneSave, keysSave);

    freshStart();
    ASSERT_EQ(stored(), initial);
    work(false);
    if (HasFailure()) return;
    const Stored byPen = stored();
    EXPECT_EQ(byPen, byKeys);
    EXPECT_EQ(saveFile(), keysSave);
    EXPECT_FALSE(keysSave.empty());

    // Every value moved, each by its own rule.
    EXPECT_EQ(byKeys.musicVolume, 64);
    EXPECT_EQ(byKeys.effectsVolume, 128);
    EXPECT_EQ(byKeys.soundQuality, 1);
    EXPECT_EQ(byKeys.inGameMusic, 1 - initial.inGameMusic);
    EXPECT_EQ(byKeys.dopplerOption, 1 - initial.dopplerOption);
    EXPECT_EQ(byKeys.cockpitView, 1 - initial.cockpitView);
    EXPECT_EQ(byKeys.smallView, 1 - initial.smallView);
    EXPECT_EQ(byKeys.modelFillFlags, 1 - initial.modelFillFlags);
    EXPECT_EQ(byKeys.textureOption, 1 - initial.textureOption);
    EXPECT_EQ(byKeys.trailsOption, 1 - initial.trailsOption);
    EXPECT_EQ(byKeys.invertKeysA, 1 - initial.invertKeysA);
    EXPECT_EQ(byKeys.invertKeysB, byKeys.invertKeysA);
    // The music played at the stored volume at once.
    EXPECT_EQ(musicPlaying, 64);

    // After a restart the values hold, and the page shows them.
    restart();
    EXPECT_EQ(stored(), byKeys);
    namePilots();
    toOptionsByPen();
    EXPECT_EQ(m->getWidgetValue("SLIDERMUSICVOLUME"), 1);
    EXPECT_EQ(m->getWidgetValue("SLIDERSNDVOLUME"), 2);
    EXPECT_EQ(m->getWidgetValue("SLIDERSNDQUALITY"), 1);
    EXPECT_EQ(m->getWidgetValue("CHECKSMALL"), byKeys.smallView != 1 ? 1 : 0);
    EXPECT_EQ(m->getWidgetValue("INVKEYS"), byKeys.invertKeysA != 1 ? 1 : 0);
}

TEST_F(OptionsPage, VolumesStopAtFullAndTheFocusStartsOnDone) {
    toOptionsByKeys();
    EXPECT_STREQ(focused(), "BUTTONOK");
    focusByKeys("SLIDERMUSICVOLUME");
    for (int i = 0; i < 6; ++i) press(VK_ARROW_RIGHT);
    EXPECT_EQ(gameManager.musicVolume, 256);
    for (int i = 0; i < 6; ++i) press(VK_PAUSE);
    EXPECT_EQ(gameManager.musicVolume, 256);
    // The pause key on the keys button opens the key page.
    focusByKeys("REDEFINE");
    press(VK_PAUSE);
    ticks(10);
    EXPECT_TRUE(m->isFile("menu\\keys.cut"));
    EXPECT_EQ(gameManager.page, PAGE_KEYS);
}

}  // namespace
