// A value the compiler may not look into, for the inner loops: it can
// neither rewrite what is formed from it (a stepped value formed again
// from the loop count, a constant folded into each use) nor move it.
#pragma once

template <class T>
inline T opaque(T q) {
#if defined(__GNUC__) || defined(__clang__)
    asm("" : "+r"(q));
#endif
    return q;
}
