// The pilot page's money lines stay inside their slot buttons, also for
// the hidden pilot's million typed on the on-screen keyboard.
#include "engine/gfx2d/sprite.h"
#include "tests/frontend/keyboard_keys.h"
#include "tests/menu_input/menu_input_fixture.h"

using namespace menutest;

namespace {

// The y given to keyCentre as the top edge of the keyboard; where each typed key is tapped follows
// from it.
constexpr int32_t KEYBOARD_TOP = 180;

class SlotMoney : public MenuInput {
protected:
    // Finds the centre of the key for c, taps there, and runs one tick before the next key can
    // follow.
    void tapKey(char c) {
        int32_t x = 0, y = 0;
        fetest::keyCentre(KEYBOARD_TOP, fetest::keyOf(c), &x, &y);
        penTap(x, y);
        ticks(1);
    }
    // The text lies across the button, left and right inside its rim.
    void expectInside(const char* text, const char* button) {
        const CutObject* t = m->findObject(text);
        const CutObject* b = m->findObject(button);
        ASSERT_TRUE(t && t->textSprite && b && b->sprite) << text;
        const Sprite& line = *t->textSprite;
        const Sprite& slot = *b->sprite;
        EXPECT_GE(line.x, slot.x) << text;
        // The right side is tighter by 2 than the left: a slot at x 10 that is 100 wide takes text
        // from 10 up to 108.
        EXPECT_LE(line.x + line.frameWidth, slot.x + slot.frameWidth - 2) << text;
    }
};

TEST_F(SlotMoney, TheHiddenPilotsMillionFitsItsSlot) {
    tapObject("BUTTON2");
    ticks(2);
    ASSERT_EQ(gameManager.activeProfile, 1);
    tapObject("BUTTONREN");
    ticks(2);
    ASSERT_EQ(m->keyboardOpen, 1);
    // Measured before the first tap, because the name may change while the '<' key is being
    // worked.
    const size_t typed = std::strlen(gameManager.profiles[1].name);
    for (size_t i = 0; i < typed; ++i) tapKey('<');
    for (const char* c = "VOLPEX"; *c; ++c) tapKey(*c);
    tapKey('.');
    ticks(2);
    ASSERT_EQ(m->keyboardOpen, 0);
    ASSERT_STREQ(gameManager.profiles[1].name, "VOLPEX");
    ASSERT_EQ(gameManager.profiles[1].money, 1000000);
    // All four slots are checked, not only the renamed one, each with its money and its date line.
    for (const char* n : {"1", "2", "3", "4"}) {
        SCOPED_TRACE(n);
        expectInside((std::string("PLAYER") + n + "MONEY").c_str(), (std::string("BUTTON") + n).c_str());
        expectInside((std::string("PLAYER") + n + "DATE").c_str(), (std::string("BUTTON") + n).c_str());
    }
}

}  // namespace
