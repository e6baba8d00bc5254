/*
 * Parses a line-based key/value text into a tree of sections, records, keys and typed values, and
 * answers look-ups on it. parse splits the text with readTextLine, picks the section and record
 * for a key line, and lets readValues turn the list after the equals sign into values; both
 * advance one shared cursor, because a block value runs over several lines. Letter names become
 * numbers through the symbol tables while the text is read, so symbols have to be set before
 * parsing. Values own their strings, and the source text can be freed afterwards.
 */
#include "engine/foundation/script_document.h"

#include "engine/foundation/file_system.h"
#include "engine/foundation/heap.h"
#include "engine/foundation/strings.h"
#include "engine/foundation/zip_archive.h"
#include "engine/frame/globals.h"

#include <cstring>

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isNameChar(char c) { return isLetter(c) || isDigit(c) || c == '_'; }

int32_t hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool equalNames(const char* a, const char* b) {
    // Null equals only null, which is how the unnamed section is found.
    if (!a || !b) return a == b;
    return compareNoCase(a, b) == 0;
}

// The end of the run of characters from `p` that satisfy `accept`.
template <class Accept>
const char* spanOf(const char* p, Accept accept) {
    while (*p && accept(*p)) ++p;
    return p;
}

// Hexadecimal digits of [p, end), read the way a "%x" conversion reads them
// (an optional 0x prefix of its own); false when there is no digit.
bool scanHex(const char* p, const char* end, int32_t* out) {
    if (end - p > 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && hexDigit(p[2]) >= 0) p += 2;
    uint32_t v = 0;
    const char* start = p;
    for (; p < end && hexDigit(*p) >= 0; ++p) v = (v << 4) | static_cast<uint32_t>(hexDigit(*p));
    if (p == start) return false;
    *out = static_cast<int32_t>(v);
    return true;
}

// A decimal number of [p, end) read the way a "%d" conversion reads it;
// false when there is no digit after the sign.
bool scanDecimal(const char* p, const char* end, int32_t* out) {
    // Only one minus sign is taken, so "--5" has no digit after the sign and fails.
    bool negative = false;
    if (p < end && *p == '-') {
        negative = true;
        ++p;
    }
    uint32_t v = 0;
    const char* start = p;
    // Unsigned arithmetic wraps instead of overflowing: 4294967295 comes out as -1.
    for (; p < end && isDigit(*p); ++p) v = v * 10u + static_cast<uint32_t>(*p - '0');
    if (p == start) return false;
    *out = static_cast<int32_t>(negative ? 0u - v : v);
    return true;
}

// 16-bit copy with each byte sign-extended, as the script getters give it.
char16_t* signExtendedWide(const char* s) {
    const size_t n = std::strlen(s);
    char16_t* w = static_cast<char16_t*>(heapAlloc(heapArrayBytes(n + 1, sizeof(char16_t))));
    // Byte 0xE9 becomes 0xFFE9, not 0x00E9. The loop includes index n so that the NUL is copied as
    // well.
    for (size_t i = 0; i <= n; ++i)
        w[i] = static_cast<char16_t>(static_cast<int16_t>(static_cast<signed char>(s[i])));
    return w;
}

const char16_t* wideOf(ScriptValue* v) {
    heapFree(v->wide);
    v->wide = signExtendedWide(v->s);
    return v->wide;
}

void releaseSymbol(void* element) {
    auto* row = static_cast<ScriptSymbol*>(element);
    heapFree(const_cast<char*>(row->name));
    heapFree(row);
}

// s shares its storage with the numbers in the union, so it may be freed only when the type says
// string.
void freeValue(ScriptValue& v) {
    if (v.type == VALUE_STRING) heapFree(v.s);
    heapFree(v.wide);
}

}  // namespace

// Multiplies by 13 and adds the next byte as a signed number, wrapping at 32 bits: "AB" gives 65 *
// 13 + 66 = 911. Case counts here, unlike in section and key names.
int32_t scriptSymbolHash(const char* name) {
    uint32_t h = 0;
    for (const char* p = name; *p; ++p) h = h * 13u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
    return static_cast<int32_t>(h);
}

// --- ScriptKey

ScriptKey::ScriptKey(const char* keyName) : name(strDup(keyName)) {
    values = static_cast<ScriptValue*>(heapAlloc(sizeof(ScriptValue)));
    capacity = 1;
}

ScriptKey::~ScriptKey() {
    for (int32_t i = 0; i < length; ++i) freeValue(values[i]);
    heapFree(values);
    heapFree(name);
}

ScriptValue* ScriptKey::findValue(int32_t position) const {
    for (int32_t i = 0; i < length; ++i)
        if (values[i].position == position) return &values[i];
    return nullptr;
}

int32_t ScriptKey::add(const ScriptValue& value) {
    if (findValue(value.position)) {
        // The key owns the string even when it refuses the value, so the duplicate is freed here
        // and the caller must not use it again.
        ScriptValue dropped = value;
        freeValue(dropped);
        return 0;
    }
    if (length == capacity) {
        const int32_t grown = growCapacity(capacity);
        // Growing may move the array, so pointers from findValue do not survive an add.
        values = static_cast<ScriptValue*>(
            heapRealloc(values, heapArrayBytes(static_cast<size_t>(grown), sizeof(ScriptValue))));
        capacity = grown;
    }
    values[length++] = value;
    return 1;
}

// In "1, 0x, 3" the middle item has no digit and is not stored, so index 1 gives 3 although its
// position is 2. A float value gives the default too.
int32_t ScriptKey::getInt(int32_t def, int32_t index) const {
    if (index < 0 || index >= length || values[index].type != VALUE_INT) return def;
    return values[index].i;
}

int32_t ScriptKey::getColor(int32_t def, int32_t index) const { return getInt(def, index); }

const char* ScriptKey::getString(const char* def, int32_t index) const {
    if (index < 0 || index >= length || values[index].type != VALUE_STRING) return def;
    return values[index].s;
}

const char16_t* ScriptKey::getWideString(const char16_t* def, int32_t index) {
    if (index < 0 || index >= length || values[index].type != VALUE_STRING) return def;
    return wideOf(&values[index]);
}

// --- ScriptRecord and ScriptSection

ScriptRecord::ScriptRecord(int32_t recordNumber) : number(recordNumber), keys(4, 1, &deleteAs<ScriptKey>) {}

ScriptKey* ScriptRecord::findKey(const char* keyName) const {
    for (int32_t i = 0; i < keys.length; ++i) {
        auto* key = keys.at<ScriptKey>(i);
        if (equalNames(key->name, keyName)) return key;
    }
    return nullptr;
}

ScriptSection::ScriptSection(const char* sectionName)
    : name(strDup(sectionName)), records(4, 1, &deleteAs<ScriptRecord>) {}

ScriptSection::~ScriptSection() {
    records.clear();
    heapFree(name);
}

ScriptRecord* ScriptSection::findRecord(int32_t number) const {
    // The reader makes records in number order, so record n usually sits
    // at index n.
    if (number >= 0 && number < records.length && records.at<ScriptRecord>(number)->number == number)
        return records.at<ScriptRecord>(number);
    for (int32_t i = 0; i < records.length; ++i)
        if (records.at<ScriptRecord>(i)->number == number) return records.at<ScriptRecord>(i);
    return nullptr;
}

// --- lines

int32_t readTextLine(char* line, int32_t capacity, const char** cursor) {
    const char* p = *cursor;
    if (*p == 0 || capacity < 1) return 0;
    int32_t n = 0;
    bool cut = false;
    // The rest of an overlong line is still walked over, so the next call starts on a new line and
    // not in the middle of this one.
    for (; *p && *p != '\r' && *p != '\n'; ++p) {
        if (n < capacity - 1) line[n++] = *p;
        else cut = true;
    }
    line[n] = 0;
    while (*p == '\r' || *p == '\n') ++p;
    *cursor = p;
    return cut ? 2 : 1;
}

// --- ScriptDocument

ScriptDocument::ScriptDocument() : sections(4, 1, &deleteAs<ScriptSection>), symbols(4, 1, &releaseSymbol) {}

ScriptDocument::~ScriptDocument() {
    // Symbols first, then the tree.
    symbols.clear();
    sections.clear();
}

int32_t ScriptDocument::loadFile(const char16_t* fileName) {
    if (!fileSystem) return 1;
    uint8_t* data = nullptr;
    uint32_t size = 0;
    if (fileSystem->readAll(fileName, &data, &size) != FILE_FOUND) return 1;
    // Only the pointer is passed: parse finds the end by the NUL, so the buffer has to carry one.
    // Whatever the tree keeps is copied, which lets the buffer go right after.
    parse(reinterpret_cast<const char*>(data));
    heapFree(data);
    return 1;
}

void ScriptDocument::addSymbol(const char* symbolName, int32_t value) {
    auto* row = static_cast<ScriptSymbol*>(heapAlloc(sizeof(ScriptSymbol)));
    row->name = strDup(symbolName);
    row->value = value;
    row->hash = scriptSymbolHash(symbolName);
    // Rows are searched in the order added, so a second row for the same name does not change the
    // value found.
    symbols.push(row);
}

void ScriptDocument::setStaticSymbols(ScriptSymbol* table) {
    for (ScriptSymbol* row = table; row && row->name; ++row)
        if (row->hash == -1) row->hash = scriptSymbolHash(row->name);
    staticSymbols = table;
}

int32_t ScriptDocument::lookupSymbol(const char* symbolName) const {
    const int32_t hash = scriptSymbolHash(symbolName);
    // The first row with the same hash gives the value. "AN" and "BA" both hash to 923, so a new
    // symbol name must not collide with one already in use.
    for (const ScriptSymbol* row = staticSymbols; row && row->name; ++row)
        if (row->hash == hash) return row->value;
    for (int32_t i = 0; i < symbols.length; ++i) {
        const auto* row = symbols.at<ScriptSymbol>(i);
        if (row->hash == hash) return row->value;
    }
    return 0;
}

ScriptSection* ScriptDocument::findSection(const char* sectionName) const {
    for (int32_t i = 0; i < sections.length; ++i) {
        auto* section = sections.at<ScriptSection>(i);
        if (equalNames(section->name, sectionName)) return section;
    }
    return nullptr;
}

ScriptKey* ScriptDocument::findKey(const char* sectionName, int32_t record, const char* keyName) const {
    ScriptSection* section = findSection(sectionName);
    ScriptRecord* rec = section ? section->findRecord(record) : nullptr;
    return rec ? rec->findKey(keyName) : nullptr;
}

ScriptValue* ScriptDocument::findValue(const char* sectionName, int32_t record, const char* keyName,
                                       int32_t position) const {
    ScriptKey* key = findKey(sectionName, record, keyName);
    return key ? key->findValue(position) : nullptr;
}

int32_t ScriptDocument::hasValue(const char* key, const char* section, int32_t record, int32_t position) const {
    return findValue(section, record, key, position) ? 1 : 0;
}

int32_t ScriptDocument::getInt(int32_t def, const char* key, const char* section, int32_t record,
                               int32_t position) const {
    const ScriptValue* v = findValue(section, record, key, position);
    return v && v->type == VALUE_INT ? v->i : def;
}

const char* ScriptDocument::getString(const char* def, const char* key, const char* section, int32_t record,
                                      int32_t position) const {
    const ScriptValue* v = findValue(section, record, key, position);
    return v && v->type == VALUE_STRING ? v->s : def;
}

const char16_t* ScriptDocument::getWideString(const char16_t* def, const char* key, const char* section,
                                              int32_t record, int32_t position) {
    ScriptValue* v = findValue(section, record, key, position);
    return v && v->type == VALUE_STRING ? wideOf(v) : def;
}

ScriptSection* ScriptDocument::sectionFor(const char* sectionName) {
    ScriptSection* section = findSection(sectionName);
    if (!section) {
        section = new ScriptSection(sectionName);
        sections.push(section);
    }
    return section;
}

// Gives the n-th line of a key its own record: with A=1, A=2, B=5 the lines go to A in record 0, A
// in record 1 and B in record 0. Missing records are made on the way, so the loop ends at the
// latest when it has to add the key itself.
ScriptKey* ScriptDocument::keyForLine(ScriptSection* section, const char* keyName) {
    // The lowest record in which this key has no first value yet.
    for (int32_t r = 0;; ++r) {
        ScriptRecord* rec = section->findRecord(r);
        if (!rec) {
            rec = new ScriptRecord(r);
            section->records.push(rec);
        }
        ScriptKey* key = rec->findKey(keyName);
        if (!key) {
            key = new ScriptKey(keyName);
            rec->keys.push(key);
            return key;
        }
        // A key whose earlier line gave no value at position 0 is used again by its next line.
        if (!key->findValue(0)) return key;
    }
}

// Turns one comma-separated list into values, one item per turn of the loop. p walks the current
// line and cursor the text behind it; only a block moves cursor. An early return keeps the key and
// the values already added.
void ScriptDocument::readValues(ScriptKey* key, const char* p, const char** cursor) {
    // A block ends on a later line; reading goes on in that line.
    char blockLine[SCRIPT_LINE_MAX];
    for (uint32_t n = 0;; ++n) {
        while (isBlank(*p)) ++p;
        ScriptValue v{};
        v.position = static_cast<uint8_t>(n);
        v.type = VALUE_INT;
        // Text that fits none of the branches, or no text at all, leaves this set and v.i at 0:
        // "1,,3" stores 1, 0 and 3.
        bool found = true;
        const char* start = p;
        const char c = *p;
        if (c == '0' && p[1] == 'x') {
            p = spanOf(p, [](char ch) { return hexDigit(ch) >= 0 || ch == 'x'; });
            // "0x10" passes on "10" and gives 16; a bare "0x" gives no value but still uses up its
            // position.
            found = scanHex(start + 2, p, &v.i);
        } else if (c == '"') {
            const char* close = std::strchr(p + 1, '"');
            if (!close) return;  // unterminated: not a value, and the line ends
            const size_t len = static_cast<size_t>(close - (p + 1));
            found = len < static_cast<size_t>(SCRIPT_VALUE_TEXT_MAX);
            if (found) {
                v.type = VALUE_STRING;
                v.s = strDupN(p + 1, len);
            }
            p = close + 1;
            start = p;  // the quotes hold the text; no span limit beyond it
        } else if (c == '#') {
            p = spanOf(p, [](char ch) { return hexDigit(ch) >= 0 || ch == '#'; });
            // "#FF00FF" gives 0x00FF00FF, which is 16711935; the top byte stays 0.
            found = scanHex(start + 1, p, &v.i);
        } else if (c == '\'') {
            if (p[1] == 0) return;  // nothing to quote
            // The byte is sign-extended: 'A' gives 65, and byte 0xE9 gives -23.
            v.i = static_cast<signed char>(p[1]);
            p += 2;
            if (*p) ++p;  // the closing apostrophe, when the line has one
        } else if (c == '-' || isDigit(c)) {
            p = spanOf(p, [](char ch) { return ch == '-' || isDigit(ch); });
            found = scanDecimal(start, p, &v.i);
        } else if (c == '_') {
            p = spanOf(p, [](char ch) { return ch == '-' || ch == '.' || ch == '_' || isDigit(ch); });
            if (p - start < SCRIPT_VALUE_TEXT_MAX) {
                char text[SCRIPT_VALUE_TEXT_MAX];
                const size_t len = static_cast<size_t>(p - start - 1);
                std::memcpy(text, start + 1, len);
                text[len] = 0;
                v.type = VALUE_FLOAT;
                // The fixed-point result counts in steps of 1/65536, so 98304 becomes 1.5.
                v.f = parseFixed16(text) / 65536.0;
            }
        } else if (c == '{') {
            char joined[SCRIPT_VALUE_TEXT_MAX];
            size_t joinedLength = 0;
            bool closed = false;
            bool fits = true;
            int32_t got;
            // A line that begins with a quote adds its text to joined, with no separator; other
            // lines before the brace are skipped, even one with blanks before its quote. The lines
            // "joined " and "text" give 11 bytes.
            while ((got = readTextLine(blockLine, SCRIPT_LINE_MAX, cursor)) != 0) {
                if (blockLine[0] == '}') {
                    closed = true;
                    break;
                }
                if (blockLine[0] != '"') continue;
                const char* close = std::strchr(blockLine + 1, '"');
                if (!close || got == 2) {
                    fits = false;  // a quote without its end is no text
                    continue;
                }
                const size_t len = static_cast<size_t>(close - blockLine - 1);
                // When a piece does not fit, the loop still reads on to the closing brace, so that
                // block lines are not taken for key lines later.
                if (joinedLength + len >= sizeof joined) {
                    fits = false;
                    continue;
                }
                std::memcpy(joined + joinedLength, blockLine + 1, len);
                joinedLength += len;
            }
            if (!closed) return;  // the text ended inside the block
            if (fits) {
                v.type = VALUE_STRING;
                v.s = strDupN(joined, joinedLength);
            } else {
                found = false;
            }
            // Reading resumes behind the brace, so "}, 5" stores 5 at the next position. blockLine
            // must therefore outlive this turn of the loop.
            p = blockLine + 1;
            start = p;
        } else if (c == ';') {
            return;  // a comment: the key stays, with what it holds so far
        } else if (isLetter(c)) {
            // Names joined by blanks or bars are ORed: symbol values 1 and 4 give 5. An unknown
            // name adds 0, and a name too long for the buffer is left out.
            int32_t bits = 0;
            for (;;) {
                const char* nameStart = p;
                p = spanOf(p, isNameChar);
                char name[SCRIPT_VALUE_TEXT_MAX];
                const size_t len = static_cast<size_t>(p - nameStart);
                if (len < sizeof name) {
                    std::memcpy(name, nameStart, len);
                    name[len] = 0;
                    bits |= lookupSymbol(name);
                }
                const char* next = spanOf(p, [](char ch) { return isBlank(ch) || ch == '|'; });
                // A further name has to start with a letter; in "ALPHA | 2" the 2 is ignored.
                if (!isLetter(*next)) break;
                p = next;
            }
            v.i = bits;
        }
        // Text longer than the reader's value buffer is not data.
        if (p - start >= SCRIPT_VALUE_TEXT_MAX) found = false;
        if (found) key->add(v);
        else freeValue(v);

        const char* comma = std::strchr(p, ',');
        if (!comma) return;
        p = comma + 1;
    }
}

int32_t ScriptDocument::parse(const char* text) {
    if (!text) return 1;
    char line[SCRIPT_LINE_MAX];
    char sectionName[SCRIPT_SECTION_NAME_MAX] = {};
    bool named = false;
    const char* cursor = text;
    int32_t got;
    while ((got = readTextLine(line, SCRIPT_LINE_MAX, &cursor)) != 0) {
        if (got == 2) continue;  // longer than a line may be: not data
        if (line[0] == ';') continue;
        if (line[0] == '[') {
            int32_t n = 0;
            for (const char* p = line + 1; *p && *p != ']' && n < SCRIPT_SECTION_NAME_MAX - 1; ++p) sectionName[n++] = *p;
            sectionName[n] = 0;
            // An empty "[]" returns to the unnamed section. The section itself is made only when a
            // key line follows, so a header without keys leaves no trace in the tree.
            named = n > 0;
            continue;
        }
        char* eq = std::strchr(line, '=');
        if (!eq) continue;
        // Blanks before the equals sign are cut off the name; blanks at the start of the line stay
        // part of it.
        char* end = eq;
        while (end > line && isBlank(end[-1])) --end;
        *end = 0;
        ScriptKey* key = keyForLine(sectionFor(named ? sectionName : nullptr), line);
        // cursor goes along so that the lines of a block are consumed there and this loop goes on
        // behind the closing brace.
        readValues(key, eq + 1, &cursor);
    }
    return 1;
}
