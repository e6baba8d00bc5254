/*
 * Turns a page item's name into the middle of its laid-out box.
 */
#include "tests/market/page_points.h"

#include "engine/menu/menu_item.h"
#include "engine/menu/menu_page_set.h"

namespace markettest {

bool itemCentre(const MenuPageSet* pages, const char* objName, int32_t* x, int32_t* y) {
    const MenuItem* item = pages ? pages->findItem(objName) : nullptr;
    // A null page set ends here too, leaving x and y untouched.
    if (!item) return false;
    *x = item->laidX + item->laidWidth / 2;
    *y = item->laidY + item->laidHeight / 2;
    return true;
}

}  // namespace markettest
