// Where a page item lies, for tests that tap the market's buttons.
#pragma once

#include <cstdint>

class MenuPageSet;

namespace markettest {

// The centre of the laid-out item with that OBJNAME; false when none.
bool itemCentre(const MenuPageSet* pages, const char* objName, int32_t* x, int32_t* y);

}  // namespace markettest
