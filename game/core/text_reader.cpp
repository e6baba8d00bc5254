/*
 * Loads a whole text file into a heap buffer and takes double-quoted tokens out of it in order, as
 * text, integers or floats. The token readers all rest on nextQuoted, which moves a position held
 * by the caller; the number readers convert its token, and RaceTextFile keeps buffer, position and
 * a lasting failure flag together. The buffer has to outlive the reading and goes back through
 * freeTextBuffer.
 */
#include "game/core/text_reader.h"

#include "engine/foundation/file_system.h"
#include "engine/foundation/heap.h"
#include "engine/frame/globals.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

constexpr int32_t MAX_PATH_BYTES = 255;

}  // namespace

int32_t readTextFile(const char* folder, const char* name, char** buffer, int32_t* length) {
    *buffer = nullptr;
    *length = 0;
    char path[MAX_PATH_BYTES + 1];
    int32_t n = 0;
    for (const char* part : {folder, name})
        for (const char* c = part; c && *c && n < MAX_PATH_BYTES; ++c) path[n++] = *c;
    // Names padded with blanks in the data still find their file.
    while (n > 1 && path[n - 1] == ' ') --n;
    char16_t wide[MAX_PATH_BYTES + 1];
    // The cast keeps bytes above 127 from being sign-extended: 0xE9 becomes 0x00E9, not 0xFFE9.
    for (int32_t i = 0; i < n; ++i) wide[i] = static_cast<unsigned char>(path[i]);
    wide[n] = 0;

    uint8_t* data = nullptr;
    uint32_t size = 0;
    // Sizes past INT32_MAX count as a failure because length is a signed 32-bit value.
    if (!fileSystem || fileSystem->readAll(wide, &data, &size) != FILE_FOUND || size > INT32_MAX) {
        heapFree(data);
        return 0;
    }
    *buffer = reinterpret_cast<char*>(data);
    *length = static_cast<int32_t>(size);
    return 1;
}

int32_t nextQuoted(const char* text, int32_t length, int32_t* position, char* out, int32_t outSize) {
    int32_t pos = *position < 0 ? 0 : *position;
    while (pos < length && text[pos] != '"') ++pos;
    // With no opening quote, pos equals length, so start lies past the end and the check below
    // fails without reading text. In a "12" b the quote is at 2, start is 3, end is 5 and the
    // position becomes 6.
    int32_t start = pos + 1, end = start;
    while (end < length && text[end] != '"') ++end;
    if (end >= length) {
        // An opened token without its closing quote is no token, and out
        // keeps what it held.
        *position = length;
        return 0;
    }
    int32_t n = end - start < outSize - 1 ? end - start : outSize - 1;
    if (n > 0) std::memcpy(out, text + start, static_cast<size_t>(n));
    out[n > 0 ? n : 0] = 0;
    *position = end + 1;
    return 1;
}

int32_t nextQuotedInt(const char* text, int32_t length, int32_t* position, int32_t* value) {
    char token[TOKEN_SIZE];
    if (!nextQuoted(text, length, position, token)) {
        *value = 0;
        return 0;
    }
    // strtol rather than atoi: out-of-range digits saturate instead of
    // being undefined.
    long long v = std::strtoll(token, nullptr, 10);
    *value = v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
    return 1;
}

int32_t nextQuotedFloat(const char* text, int32_t length, int32_t* position, float* value) {
    char token[TOKEN_SIZE];
    if (!nextQuoted(text, length, position, token)) {
        *value = 0.0f;
        return 0;
    }
    double v = std::strtod(token, nullptr);
    if (v > FLT_MAX) v = FLT_MAX;
    else if (v < -FLT_MAX) v = -FLT_MAX;
    *value = static_cast<float>(v);
    return 1;
}

void freeTextBuffer(char** buffer) {
    if (*buffer) heapFree(*buffer);
    *buffer = nullptr;
}

int32_t floatToFixed16(float value) {
    double v = static_cast<double>(value) * 65536.0;
    // NaN passes both range tests below, and converting it to an integer is undefined.
    if (std::isnan(v)) return 0;
    // 1.5 gives 98304, while 32768.0 gives 2147483648, one too many, and saturates.
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

RaceTextFile::RaceTextFile(const char* name) { found_ = readTextFile("race\\", name, &text_, &length_) != 0; }

bool RaceTextFile::text(char* out, int32_t size) {
    // Straight into the field, so fields longer than a token buffer (the
    // race's layout lines) keep their whole text.
    char none[1];
    // A field without room even for the NUL is swapped for a scratch byte, so the token is still
    // consumed and later reads stay in step.
    if (size < 1) {
        out = none;
        size = 1;
    }
    return ok_ && (ok_ = nextQuoted(text_, length_, &pos_, out, size) != 0);
}

bool RaceTextFile::integerIn(int32_t& out, int32_t low, int32_t high) {
    int32_t v = out;
    if (!integer(v)) return false;
    // A value out of range leaves out as it was, yet the result is still true.
    if (v >= low && v <= high) out = v;
    return true;
}

// A null text gives an empty name. size must be at least 1, since the NUL is written in any case.
void copyName(char* out, int32_t size, const char* text) {
    int32_t n = 0;
    if (text)
        while (n < size - 1 && text[n]) {
            out[n] = text[n];
            ++n;
        }
    out[n] = 0;
}
