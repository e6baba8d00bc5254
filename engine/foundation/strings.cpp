/*
 * Copies and converts zero-terminated strings, measuring the source first so that one exact heap
 * request holds the text and its terminator. The two converters into a caller's buffer allocate
 * nothing and trust its size. The fixed-point parser stands apart: it gathers digits, sign and
 * point in one pass and scales at the end.
 */
#include "engine/foundation/strings.h"

#include "engine/foundation/heap.h"

#include <cstring>

namespace {

size_t wideLen(const char16_t* s) {
    size_t n = 0;
    while (s[n]) ++n;
    return n;
}

// Units of a copy with its terminator.
int32_t byteCount(size_t units, size_t unitSize) { return heapArrayBytes(units + 1, unitSize); }

}  // namespace

char* strDup(const char* s) {
    if (!s) return nullptr;
    const size_t n = std::strlen(s);
    char* copy = static_cast<char*>(heapAlloc(byteCount(n, 1)));
    std::memcpy(copy, s, n + 1);
    return copy;
}

// Copies n bytes without looking for a terminator, so s must have n readable bytes; a zero among
// them is copied too.
char* strDupN(const char* s, size_t n) {
    char* copy = static_cast<char*>(heapAlloc(byteCount(n, 1)));
    std::memcpy(copy, s, n);
    copy[n] = 0;
    return copy;
}

char16_t* wideStrDup(const char16_t* s) {
    if (!s) return nullptr;
    const size_t n = wideLen(s);
    char16_t* copy = static_cast<char16_t*>(heapAlloc(byteCount(n, sizeof(char16_t))));
    std::memcpy(copy, s, (n + 1) * sizeof(char16_t));
    return copy;
}

char16_t* narrowToNewWide(const char* s) {
    if (!s) return nullptr;
    const size_t n = std::strlen(s);
    char16_t* out = static_cast<char16_t*>(heapAlloc(byteCount(n, sizeof(char16_t))));
    // The bound takes in the terminator. Going through unsigned char keeps 0xE9 at U+00E9 where a
    // signed char would give 0xFFE9.
    for (size_t i = 0; i <= n; ++i) out[i] = static_cast<unsigned char>(s[i]);
    return out;
}

void narrowToWide(char16_t* out, const char* s) {
    size_t i = 0;
    for (; s[i]; ++i) out[i] = static_cast<unsigned char>(s[i]);
    out[i] = 0;
    out[i + 1] = 0;
}

void wideToNarrow(const char16_t* s, char* out) {
    size_t i = 0;
    for (; s[i]; ++i) out[i] = static_cast<char>(s[i] & 0xFF);
    out[i] = 0;
    out[i + 1] = 0;
}

int32_t parseFixed16(const char* text) {
    // Unsigned arithmetic: a long run of digits wraps instead of overflowing.
    uint64_t n = 0;
    int64_t lastDigit = -1;
    int64_t lastPoint = -1;
    bool negative = false;
    for (int64_t i = 0; text[i]; ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            n = n * 10 + static_cast<uint64_t>(c - '0');
            lastDigit = i;
        } else if (c == '-') {
            negative = true;
        } else if (c == '.') {
            lastPoint = i;
        }
    }
    if (negative) n = 0 - n;
    // The point is still ignored here: "-1.5" gives n = -15 and v = -983040, and dividing by 10
    // for its one decimal leaves -98304, which is -1.5 in 16.16.
    const int32_t v = static_cast<int32_t>(static_cast<uint32_t>(n * 65536u));
    if (lastPoint < 0) return v;
    const int64_t decimals = lastDigit > lastPoint ? lastDigit - lastPoint : 0;
    // Beyond ten decimals every 32-bit value divides to 0; the power table
    // stops there instead of being read past its end.
    if (decimals > 10) return 0;
    // 64 bits wide because ten decimals need 10000000000.
    int64_t divisor = 1;
    for (int64_t i = 0; i < decimals; ++i) divisor *= 10;
    return static_cast<int32_t>(v / divisor);
}
