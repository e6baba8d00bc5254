// Where a page item lies, kept in a file of its own: the menu item header
// and the 3D math header both declare wrapping sums.
#pragma once

#include <cstdint>

class MenuPageSet;

namespace markettest {

// The centre of the laid-out item with that OBJNAME; false when none.
bool itemCentre(const MenuPageSet* pages, const char* objName, int32_t* x, int32_t* y);

}  // namespace markettest
