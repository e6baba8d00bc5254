#include "engine/foundation/local_text.h"

#include "engine/foundation/file_system.h"
#include "engine/foundation/heap.h"
#include "engine/frame/globals.h"

#include <cstring>

namespace {

// A decimal number the way the C library's integer conversion reads it:
// leading blanks, an optional sign, then digits up to the first other
// character.
template <class Char>
int32_t readDecimal(const Char* p, const Char* end) {
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
    uint32_t v = 0;
    for (; p < end && *p >= '0' && *p <= '9'; ++p) v = v * 10u + static_cast<uint32_t>(*p - '0');
    return static_cast<int32_t>(negative ? 0u - v : v);
}

char16_t escaped(char c) {
    switch (c) {
        case 'b': return 8;
        case 'n': return 10;
        case 'r': return 13;
        case 't': return 9;
        default: return static_cast<unsigned char>(c);  // \" \' \\ and any other: the character itself
    }
}

}  // namespace

LocalTextTable::LocalTextTable() { load(); }

LocalTextTable::~LocalTextTable() {
    for (int32_t i = 0; i < count; ++i) heapFree(entries[i].text);
    heapFree(entries);
}

void LocalTextTable::load() {
    if (!fileSystem) return;
    uint8_t* data = nullptr;
    uint32_t size = 0;
    if (fileSystem->readAll(u"local.txt", &data, &size) != FILE_FOUND) return;
    loadText(reinterpret_cast<const char*>(data), size);
    heapFree(data);
}

void LocalTextTable::loadText(const char* text, uint32_t size) {
    const char* p = text;
    const char* end = text + size;
    while (p < end) {
        const char* lineEnd = p;
        while (lineEnd < end && *lineEnd != '\r' && *lineEnd != '\n' && *lineEnd != 0) ++lineEnd;
        if (lineEnd > p) addLine(p, lineEnd);
        if (lineEnd < end && *lineEnd == 0) break;  // the text ends at a NUL
        p = lineEnd + 1;
    }
}

void LocalTextTable::addLine(const char* line, const char* end) {
    if (*line != '#') return;
    const char* colon = static_cast<const char*>(std::memchr(line, ':', static_cast<size_t>(end - line)));
    if (!colon) return;
    const int32_t id = readDecimal(line + 1, colon);

    char16_t* text = nullptr;
    const char* open = static_cast<const char*>(std::memchr(colon, '"', static_cast<size_t>(end - colon)));
    if (open) {
        // The text is never longer than the rest of the line.
        text = static_cast<char16_t*>(heapAlloc(heapArrayBytes(static_cast<size_t>(end - open), sizeof(char16_t))));
        int32_t n = 0;
        for (const char* p = open + 1; p < end && *p != '"'; ++p) {
            if (*p == '\\') {
                if (p + 1 == end) break;  // a backslash that ends the line escapes nothing
                text[n++] = escaped(*++p);
            } else {
                text[n++] = static_cast<unsigned char>(*p);
            }
        }
        text[n] = 0;
    }
    entries = static_cast<LocalTextEntry*>(
        heapRealloc(entries, heapArrayBytes(static_cast<size_t>(count) + 1, sizeof(LocalTextEntry))));
    entries[count++] = {id, text};
}

const char16_t* LocalTextTable::find(int32_t id) const {
    for (int32_t i = 0; i < count; ++i)
        if (entries[i].id == id) return entries[i].text;
    return nullptr;
}

const char16_t* LocalTextTable::resolve(const char16_t* display) const {
    if (!display || display[0] != u'#') return display;
    // Up to four characters after '#', never past the end of a short string.
    char digits[4];
    int32_t n = 0;
    while (n < 4 && display[1 + n]) {
        digits[n] = static_cast<char>(display[1 + n] & 0xFF);
        ++n;
    }
    const char16_t* text = find(readDecimal(digits, digits + n));
    if (text) return text;
    if (n < 4 || !display[5]) return display + 1 + n;  // nothing after the number
    return display + 6;
}
