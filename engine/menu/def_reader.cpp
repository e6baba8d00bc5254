/*
 * Turns .def text into tags one line at a time. DefLineReader::next fetches a line, widens it and
 * has DefTag::parse split it, going on until a known keyword turns up or the text ends; the caller
 * then asks the tag for its values by name. One tag can serve for many lines: parse empties it
 * first, so strings got from find or text must be used or copied before the next call.
 */
#include "engine/menu/def_reader.h"

#include "engine/foundation/heap.h"
#include "engine/foundation/script_document.h"
#include "engine/foundation/strings.h"
#include "platform/os.h"

namespace {

// The order must match the DEF_ numbers, since defKeyword returns the index plus one: BUTTON at
// index 2 gives DEF_BUTTON, 3.
const char16_t* const KEYWORDS[] = {u"PAGE",      u"EMPTY",  u"BUTTON", u"CHECK", u"RULER", u"TEXT",
                                    u"SELECTLINE", u"SELECTION", u"OPTION", u"BITMAP", u"CONST", u"SLIDER"};

bool isBlank(char16_t c) { return c == u' ' || c == u'\t'; }

void releaseAttribute(void* element) {
    DefAttribute* a = static_cast<DefAttribute*>(element);
    heapFree(a->name);
    heapFree(a->value);
    heapFree(a);
}

// A new string of the n units at s.
char16_t* copyRun(const char16_t* s, int32_t n) {
    char16_t* out = static_cast<char16_t*>(heapAlloc((n + 1) * static_cast<int32_t>(sizeof(char16_t))));
    for (int32_t i = 0; i < n; ++i) out[i] = s[i];
    out[n] = 0;
    return out;
}

bool sameText(const char16_t* a, const char16_t* b) { return plat::wideCompare(a, b) == 0; }

}  // namespace

int32_t defKeyword(const char16_t* name) {
    for (int32_t i = 0; i < static_cast<int32_t>(sizeof(KEYWORDS) / sizeof(KEYWORDS[0])); ++i)
        if (sameText(name, KEYWORDS[i])) return i + 1;
    return DEF_NONE;
}

int32_t parseAlign(const char16_t* text) {
    if (!text) return 1;
    if (sameText(text, u"JUSTIFIED") || sameText(text, u"JUSTIFY")) return 4;
    if (sameText(text, u"RIGHT")) return 3;
    if (sameText(text, u"CENTER")) return 2;
    return 1;
}

int32_t wideToInt(const char16_t* text) {
    if (!text) return 0;
    const char16_t* p = text;
    while (*p == u' ' || (*p >= u'\t' && *p <= u'\r')) ++p;
    bool negative = false;
    if (*p == u'-' || *p == u'+') negative = *p++ == u'-';
    // Accumulate the magnitude with room above 32 bits and stop there.
    int64_t magnitude = 0;
    const int64_t limit = negative ? 2147483648LL : 2147483647LL;
    for (; *p >= u'0' && *p <= u'9'; ++p) {
        magnitude = magnitude * 10 + (*p - u'0');
        // Cutting back after each digit keeps the next multiplication far inside 64 bits:
        // 9999999999 ends as 2147483647. The limit for negative numbers is one higher, so
        // -2147483648 is read exactly.
        if (magnitude > limit) magnitude = limit;
    }
    return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

char16_t* expandLineFeeds(const char16_t* text) {
    if (!text) return nullptr;
    // The copy is long enough, since two units shrink to one and nothing grows.
    char16_t* out = wideStrDup(text);
    char16_t* w = out;
    for (const char16_t* r = text; *r; ++r) {
        // A backslash before another character stays as it is. At the end of the text r[1] is the
        // terminator, so the test stays in bounds.
        if (r[0] == u'\\' && r[1] == u'n') {
            *w++ = 10;
            ++r;
        } else {
            *w++ = *r;
        }
    }
    *w = 0;
    return out;
}

void widenDefLine(const char* line, char16_t* out) {
    int32_t i = 0;
    // Going through signed char gives the same result where plain char is unsigned: byte 0xE9
    // becomes 0xFFE9.
    for (; line[i]; ++i) out[i] = static_cast<char16_t>(static_cast<int16_t>(static_cast<signed char>(line[i])));
    out[i] = 0;
}

DefTag::DefTag() : attributes(8, 1, releaseAttribute) {}

int32_t DefTag::parse(const char16_t* line) {
    attributes.clear();
    keyword = DEF_NONE;
    const char16_t* p = line;
    while (isBlank(*p)) ++p;
    if (*p != u'<') return DEF_NONE;
    ++p;
    const char16_t* start = p;
    while (*p && !isBlank(*p) && *p != u'>') ++p;
    char16_t* word = copyRun(start, static_cast<int32_t>(p - start));
    keyword = defKeyword(word);
    heapFree(word);
    if (keyword == DEF_NONE) return DEF_NONE;

    for (;;) {
        while (isBlank(*p)) ++p;
        // Past this test p stands on a character that is neither blank nor end, so each round
        // takes at least one and the loop ends even on a stray '='.
        if (*p == 0 || *p == u'>') break;
        start = p;
        while (*p && !isBlank(*p) && *p != u'=' && *p != u'>') ++p;
        DefAttribute* a = static_cast<DefAttribute*>(heapAlloc(sizeof(DefAttribute)));
        a->name = copyRun(start, static_cast<int32_t>(p - start));
        a->value = nullptr;
        a->quoted = 0;
        attributes.push(a);
        const char16_t* afterName = p;
        while (isBlank(*p)) ++p;
        if (*p != u'=') {
            // No value: the blanks just skipped only separate attributes.
            p = afterName;
            continue;
        }
        ++p;
        while (isBlank(*p)) ++p;
        // Inside quotes blanks and '>' belong to the value; without a closing quote it runs to the
        // end of the line.
        if (*p == u'"') {
            start = ++p;
            while (*p && *p != u'"') ++p;
            a->value = copyRun(start, static_cast<int32_t>(p - start));
            a->quoted = 1;
            if (*p == u'"') ++p;
        } else {
            start = p;
            while (*p && !isBlank(*p) && *p != u'>') ++p;
            a->value = copyRun(start, static_cast<int32_t>(p - start));
        }
    }
    return keyword;
}

const DefAttribute* DefTag::find(const char16_t* name) const {
    for (int32_t i = 0; i < attributes.length; ++i) {
        const DefAttribute* a = attributes.at<DefAttribute>(i);
        if (sameText(a->name, name)) return a;
    }
    return nullptr;
}

const char16_t* DefTag::text(const char16_t* name, const char16_t* def) const {
    const DefAttribute* a = find(name);
    // An empty value, as in TITLE="", still counts as a value: it is returned instead of the
    // default, and number gives 0 for it.
    return a && a->value ? a->value : def;
}

int32_t DefTag::number(const char16_t* name, int32_t def) const {
    const DefAttribute* a = find(name);
    return a && a->value ? wideToInt(a->value) : def;
}

bool DefLineReader::next(DefTag& tag) {
    int32_t got;
    while ((got = readTextLine(line_, DEF_LINE_MAX, &cursor_)) != 0) {
        if (got == 2) continue;
        widenDefLine(line_, wide_);
        if (tag.parse(wide_) != DEF_NONE) return true;
    }
    return false;
}
