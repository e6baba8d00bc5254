// Heap copies and conversions of 8-bit and 16-bit strings, and the
// decimal-to-16.16 conversion of the script reader. Every new string lives
// on the engine heap and is freed with heapFree.
#pragma once

#include <cstddef>
#include <cstdint>

// Copies; null gives null.
char* strDup(const char* s);
char16_t* wideStrDup(const char16_t* s);
// A copy of the first n bytes of s, NUL-terminated.
char* strDupN(const char* s, size_t n);

// Widening extends each byte with zeros (0x80..0xFF become U+0080..U+00FF).
// A new string; null gives null.
char16_t* narrowToNewWide(const char* s);
// Into the caller's buffer, followed by one more 0 unit: the buffer holds
// strlen + 2 units.
void narrowToWide(char16_t* out, const char* s);
// Keeps the low byte of each unit, followed by one more 0 byte: the buffer
// holds length + 2 bytes.
void wideToNarrow(const char16_t* s, char* out);

// Reads a decimal text as a signed 16.16 value. Every digit counts wherever
// it stands, a '-' anywhere makes it negative, and the last '.' places the
// point. The digits read as one integer must stay below 32768, or the value
// wraps.
int32_t parseFixed16(const char* text);
