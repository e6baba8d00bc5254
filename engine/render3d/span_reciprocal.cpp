// The reciprocal the perspective spans divide by, and its leading-zero
// count.
#include "engine/render3d/span_shared.h"

// Finds a reciprocal by Newton-Raphson steps from a guess scaled by the bit scan.
int32_t countLeadingZeros(uint32_t a) {
    if (a == 0) return 31;
    if (a & 0x80000000u) return 1;
    return __builtin_clz(a) - 1;
}

int32_t reciprocalExact(int32_t a) {
    const int32_t n = countLeadingZeros(static_cast<uint32_t>(a));
    const int32_t s = static_cast<int32_t>(3u << n);
    int32_t e = m16(s, a);
    int32_t x = m16(s, 0x200000);
    // Each pass multiplies e and x by 2 - e, so their ratio holds while e nears 0x10000; for
    // 0x200000 both start at 0xC000.
    for (int i = 0; i < 3; ++i) {
        const int32_t t = static_cast<int32_t>(0x20000u - static_cast<uint32_t>(e));
        x = m16(t, x);
        e = m16(t, e);
    }
    return m16(static_cast<int32_t>(0x20000u - static_cast<uint32_t>(e)), x);
}

int32_t fixedReciprocal(int32_t a) { return spanReciprocal(a); }
