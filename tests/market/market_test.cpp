// The ship market over the real start-up: switched to by name, browsed,
// bought from and sold to through its page buttons and keys, left back to
// the menu, and its showroom frame.
#include <cmath>
#include <string>

#include "engine/gfx2d/sprite.h"
#include "engine/gfx2d/sprite_view.h"
#include "engine/render3d/renderer.h"
#include "engine/render3d/scene.h"
#include "game/frontend/market_screen.h"
#include "game/world/ship.h"
#include "tests/frontend/frontend_fixture.h"
#include "tests/market/page_points.h"

using namespace fetest;

namespace {

// Runs each test with the market already on screen, reached through the real start-up. Input goes
// in through press or onKey, marketTicks lets time pass, and the tests then read the market's
// fields and the money and ships held by gameManager.
class MarketTest : public FrontendTest {
protected:
    void SetUp() override {
        FrontendTest::SetUp();
        // The engine has to be started before the screen can be looked up by name. A failed ASSERT
        // in SetUp keeps the test body from running, so tests use market without checking it.
        startEngine();
        market = static_cast<MarketScreen*>(gameManager.findScreen("Market"));
        ASSERT_NE(market, nullptr);
        ASSERT_EQ(gameManager.switchTo("Market", 0), 1);
        ASSERT_EQ(currentScreen, market);
    }
    // n market ticks, a frame after each.
    void marketTicks(int n) {
        // The loop ends as soon as another screen is current, because leaving the market takes
        // down its layer, scene and pages.
        for (int i = 0; i < n && currentScreen == market; ++i) {
            // The clock moves one period before each update, so every tick sees the same elapsed
            // time.
            plat::headless::advance(MARKET_PERIOD);
            market->update();
            presentFrame();
        }
    }
    // A pen press and lift on the centre of the page item with that name.
    void press(const char* item) {
        int32_t x = 0, y = 0;
        // A missing item fails the test but returns only from this helper; the caller goes on.
        ASSERT_TRUE(markettest::itemCentre(market->pages, item, &x, &y)) << item;
        currentScreen->onPointer(INPUT_POINTER_DOWN, x, y);
        // The buttons act on the lift, not on the press, so both halves are sent at the same
        // point.
        currentScreen->onPointer(INPUT_POINTER_UP, x, y);
    }
    // The price of ship n as the market loads it.
    static int32_t priceOf(int32_t n) {
        // A separate ship is loaded, so the expected price does not depend on what the market
        // currently shows.
        Ship s;
        s.load(n, 0, 1);
        return s.price;
    }

    MarketScreen* market = nullptr;
};

TEST_F(MarketTest, EnterBuildsTheShowroomWithTheFirstShip) {
    EXPECT_EQ(market->updatePeriod, 12);
    EXPECT_EQ(market->renderPeriod, 12);
    ASSERT_NE(market->layer, nullptr);
    ASSERT_NE(market->shownShip, nullptr);
    EXPECT_EQ(market->shownIndex, 1);
    EXPECT_EQ(market->shownShip->model, 1);
    // Ships are numbered from 1 and shipData from 0, so ship 1 is entry 0.
    EXPECT_STREQ(market->shownShip->name, gameManager.shipData[0].name);
    EXPECT_NE(market->scene->head, nullptr);
    EXPECT_EQ(market->autoOrbit, 1);
    EXPECT_FLOAT_EQ(market->cameraDistance, -4.0f);
    // Panel, title, noise and nine labels; the page's items in their own view.
    EXPECT_EQ(market->infoView->spriteCount(), 12);
    EXPECT_GT(market->pageView->spriteCount(), 0);
    for (Sprite* label : {market->nameLabel, market->priceLabel, market->shipLabel, market->seasonLabel})
        EXPECT_EQ(label->z, 2000u);
}

TEST_F(MarketTest, ArrowsBrowseRoundTheSixShips) {
    struct Step {
        const char* item;
        int32_t shown;
    };
    // From ship 1 the steps cross the end of the ring both ways: left from 1 to 6, and right from
    // 6 to 1.
    const Step steps[] = {{"left", 6}, {"left", 5}, {"right", 6}, {"right", 1}, {"right", 2}};
    for (const Step& s : steps) {
        press(s.item);
        EXPECT_EQ(market->shownIndex, s.shown) << s.item;
        ASSERT_NE(market->shownShip, nullptr);
        EXPECT_EQ(market->shownShip->model, s.shown);
        EXPECT_STREQ(market->shownShip->name, gameManager.shipData[s.shown - 1].name);
        // The ship just built must also be linked into the scene, or the stand would be empty.
        EXPECT_EQ(market->shownShip->inScene, 1);
        marketTicks(2);
    }
}

TEST_F(MarketTest, BuyingNeedsTheMoneyPlusHalfTheOwnedShip) {
    struct Case {
        int32_t owned;     // ship bought before, 0 none
        int32_t shown;     // ship on the stand
        int32_t moneyOff;  // money = price(shown) - half(owned) + moneyOff
        bool bought;
    };
    // The pairs that differ by one unit of money fix the limit exactly, with and without a ship to
    // trade in.
    const Case cases[] = {
        {0, 3, 0, true},    // exactly enough leaves 0
        {0, 3, -1, false},  // one short
        {2, 4, 0, true},    // the owned ship counts half its price
        {2, 4, -1, false},
        {0, 6, 500, true},
        {4, 4, 100000, false},  // the owned ship is not bought again
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "owned " << c.owned << " shown " << c.shown << " off " << c.moneyOff);
        // An earlier case may have bought a ship, so ownership is set afresh each time.
        market->setOwnedShip(c.owned);
        while (market->shownIndex != c.shown) press("right");
        const int32_t price = market->shownShip->price;
        ASSERT_EQ(price, priceOf(c.shown));
        // Whole-number division, so an odd price loses its half unit.
        const int32_t half = c.owned ? priceOf(c.owned) / 2 : 0;
        // Buying costs price - half, so moneyOff is exactly what remains: 0 leaves nothing, 500
        // leaves 500, and -1 means one too few.
        const int32_t money = price - half + c.moneyOff;
        gameManager.money = money;
        press("buy");
        ASSERT_NE(gameManager.showroomShip, nullptr);
        if (c.bought) {
            EXPECT_EQ(gameManager.money, c.moneyOff);
            EXPECT_EQ(gameManager.currentShip, c.shown);
            EXPECT_EQ(gameManager.showroomShip->model, c.shown);
            EXPECT_STREQ(gameManager.showroomShip->name, market->shownShip->name);
        } else {
            EXPECT_EQ(gameManager.money, money);
            EXPECT_EQ(gameManager.currentShip, c.owned);
            // With nothing owned the showroom ship still exists, as an empty one whose model is
            // -1.
            EXPECT_EQ(gameManager.showroomShip->model, c.owned ? c.owned : -1);
        }
    }
}

TEST_F(MarketTest, BuyingWithoutAShowroomShipCountsNoTradeIn) {
    // No test step has called setOwnedShip, so there is no showroom ship yet, and currentShip
    // alone must not count as a trade-in.
    ASSERT_EQ(gameManager.showroomShip, nullptr);
    gameManager.currentShip = 5;  // picked in the menu, never bought here
    press("right");
    const int32_t price = market->shownShip->price;
    gameManager.money = price;
    press("buy");
    // Only the full price leaves 0; a trade-in of ship 5 would have left half its price over.
    EXPECT_EQ(gameManager.money, 0);
    EXPECT_EQ(gameManager.currentShip, 2);
}

TEST_F(MarketTest, SellingPaysHalfThePriceOnce) {
    market->setOwnedShip(5);
    gameManager.money = 100;
    press("sell");
    EXPECT_EQ(gameManager.money, 100 + priceOf(5) / 2);
    EXPECT_EQ(gameManager.currentShip, 0);
    ASSERT_NE(gameManager.showroomShip, nullptr);
    // Selling empties the showroom ship but keeps the object, so it can still be read.
    EXPECT_STREQ(gameManager.showroomShip->name, "");
    EXPECT_EQ(gameManager.showroomShip->price, 0);
    // Nothing is owned any more: a second sale changes nothing.
    const int32_t after = gameManager.money;
    press("sell");
    EXPECT_EQ(gameManager.money, after);
    EXPECT_EQ(gameManager.currentShip, 0);
}

TEST_F(MarketTest, SellingAShipNotBoughtHerePaysNothing) {
    gameManager.currentShip = 3;
    gameManager.money = 42;
    press("sell");
    EXPECT_EQ(gameManager.money, 42);
    // The ship is given up all the same, though no money is paid for it.
    EXPECT_EQ(gameManager.currentShip, 0);
}

TEST_F(MarketTest, PenDownAloneAndTapsBesideTheButtonsDoNothing) {
    int32_t x = 0, y = 0;
    ASSERT_TRUE(markettest::itemCentre(market->pages, "buy", &x, &y));
    // More than enough money, so a stray purchase would show in the balance.
    gameManager.money = 1000000;
    market->onPointer(INPUT_POINTER_DOWN, x, y);
    EXPECT_EQ(gameManager.money, 1000000);
    // The pen went down on the buy button but lifts elsewhere, and that cancels the press.
    market->onPointer(INPUT_POINTER_UP, 120, 120);  // the 3D view
    EXPECT_EQ(gameManager.money, 1000000);
    EXPECT_EQ(market->shownIndex, 1);
    EXPECT_EQ(currentScreen, market);
}

TEST_F(MarketTest, ExitGoesBackToTheMenuAndTheMarketOpensAgain) {
    marketTicks(3);
    press("exit");
    EXPECT_EQ(currentScreen, menu());
    // Leaving clears these pointers, so nothing may use them until the market is opened again. The
    // screen object itself stays and is reused below.
    EXPECT_EQ(market->layer, nullptr);
    EXPECT_EQ(market->scene, nullptr);
    EXPECT_EQ(market->pages, nullptr);
    EXPECT_EQ(market->layers.length, 0);

    ASSERT_EQ(gameManager.switchTo("Market", 0), 1);
    // Opening again starts from the first ship and the far camera, not from where the last visit
    // ended.
    EXPECT_EQ(market->shownIndex, 1);
    EXPECT_FLOAT_EQ(market->cameraDistance, -4.0f);
    marketTicks(3);
    // The third application key leaves as well.
    market->onKey(INPUT_KEY_DOWN, KEY_APP3, 0);
    EXPECT_EQ(currentScreen, menu());
}

TEST_F(MarketTest, HeldArrowKeysShowOneShipPerPress) {
    market->onKey(INPUT_KEY_DOWN, KEY_RIGHT, 0);
    // The key stays down for five ticks, yet the ship changes once.
    marketTicks(5);
    EXPECT_EQ(market->shownIndex, 2);
    market->onKey(INPUT_KEY_UP, KEY_RIGHT, 0);
    market->onKey(INPUT_KEY_DOWN, KEY_LEFT, 0);
    marketTicks(1);
    // A second key-down without a release between counts as a new press: 2 goes to 1 and then
    // round to 6.
    market->onKey(INPUT_KEY_DOWN, KEY_LEFT, 0);
    marketTicks(1);
    EXPECT_EQ(market->shownIndex, 6);
    // A release of another key leaves the held direction alone.
    market->onKey(INPUT_KEY_DOWN, KEY_UP, 0);
    market->onKey(INPUT_KEY_UP, KEY_DOWN, 0);
    EXPECT_EQ(market->heldDirection, 4);
    // Left was never released, yet letting go of Up gives 0, so only the latest direction is
    // remembered.
    market->onKey(INPUT_KEY_UP, KEY_UP, 0);
    EXPECT_EQ(market->heldDirection, 0);
    market->onKey(INPUT_KEY_DOWN, KEY_APP1, 0);
    EXPECT_EQ(market->zoomKey, 1);
    market->onKey(INPUT_KEY_UP, KEY_APP1, 0);
    EXPECT_EQ(market->zoomKey, 0);
}

TEST_F(MarketTest, CameraCutsInAndSettlesNearOneUnit) {
    marketTicks(1);
    // The first tick jumps from -4.0 to -1.5; the remaining half unit is covered gradually.
    EXPECT_FLOAT_EQ(market->cameraDistance, -1.5f);
    EXPECT_EQ(market->cameraPitch, -197);
    marketTicks(600);
    EXPECT_NEAR(market->cameraDistance, -1.0f, 0.02f);
    // The camera stands that far from the stand.
    const Vec3L p = market->renderer->position;
    // The components are 64-bit 16.16 values: one unit squared is 2^32, which an int would not
    // hold.
    const double d = std::sqrt(static_cast<double>(p.x * p.x + p.y * p.y + p.z * p.z)) / 65536.0;
    // The distance is kept as a negative number, so its sign is turned before comparing.
    EXPECT_NEAR(d, -market->cameraDistance, 0.02);
}

TEST_F(MarketTest, ShowroomFrameMatchesTheStoredOne) {
    // Money, year, season, ship and tick count are all fixed, so the labels and the orbiting
    // camera give the same picture on each run.
    gameManager.money = 12345;
    gameManager.year = 2031;
    gameManager.season = 2;
    market->setOwnedShip(2);
    press("right");
    press("right");
    marketTicks(200);
    // The path starts at the source directory, so the test does not depend on where it is run
    // from.
    const std::string stored = std::string(QUILLON_SOURCE_DIR) + "/tests/golden/market";
    EXPECT_TRUE(testsupport::matchesGolden(testsupport::captureScreen(), "market_showroom", stored));
}

}  // namespace
