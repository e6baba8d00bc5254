// The ship market: registered as "Market" at start-up so the screen list
// is complete, though no menu path opens it. Only its periods are set so
// far; its pages come later.
#pragma once

#include <cstdint>

#include "engine/frame/screen.h"

constexpr int32_t MARKET_PERIOD = 12;

class MarketScreen : public Screen {
public:
    using Screen::Screen;

    void enter(int32_t /*argument*/) override {
        updatePeriod = MARKET_PERIOD;
        renderPeriod = MARKET_PERIOD;
    }
};
