// The line reader of .def menu pages. One line holds one tag:
//
//   <BUTTON TITLE="Buy ship" PAGE=*BUY X=120 ALIGN=CENTER>
//
// a keyword after '<', then attributes NAME or NAME=VALUE separated by
// blanks or tabs, up to '>' or the end of the line. A value in double
// quotes keeps its blanks. Names and keywords match exactly, case counts.
#pragma once

#include <cstdint>

#include "engine/foundation/ptr_vector.h"

// Keyword numbers; 0 is a line that holds no tag we know.
constexpr int32_t DEF_NONE = 0;
constexpr int32_t DEF_PAGE = 1;
constexpr int32_t DEF_EMPTY = 2;
constexpr int32_t DEF_BUTTON = 3;
constexpr int32_t DEF_CHECK = 4;
constexpr int32_t DEF_RULER = 5;
constexpr int32_t DEF_TEXT = 6;
constexpr int32_t DEF_SELECTLINE = 7;
constexpr int32_t DEF_SELECTION = 8;
constexpr int32_t DEF_OPTION = 9;
constexpr int32_t DEF_BITMAP = 10;
constexpr int32_t DEF_CONST = 11;
constexpr int32_t DEF_SLIDER = 12;

// Bytes of one .def line with its NUL; longer lines are not data.
constexpr int32_t DEF_LINE_MAX = 2048;

struct DefAttribute {
    char16_t* name;   // owned
    char16_t* value;  // owned; null when the attribute has no '='
    int32_t quoted;   // 1 when the value stood in double quotes
};

class DefTag {
public:
    DefTag();
    DefTag(const DefTag&) = delete;
    DefTag& operator=(const DefTag&) = delete;

    // Reads one widened line. Returns the keyword number; the attributes
    // are kept only for a known keyword.
    int32_t parse(const char16_t* line);

    // The first attribute of that name, or null.
    const DefAttribute* find(const char16_t* name) const;
    // The value, or the default when the attribute is missing or has none.
    const char16_t* text(const char16_t* name, const char16_t* def) const;
    // The value read as a decimal number, or the default when the attribute
    // is missing or has no value.
    int32_t number(const char16_t* name, int32_t def) const;

    int32_t keyword = DEF_NONE;
    PtrVector attributes;  // owned DefAttribute records in line order
};

// Walks a NUL-terminated 8-bit text line by line (lines end at CR or LF)
// and hands out the lines that hold a known tag. Lines longer than the
// buffer are not data: cut, they could end inside a quoted value and turn
// the rest into something else.
class DefLineReader {
public:
    explicit DefLineReader(const char* text) : cursor_(text) {}
    DefLineReader(const DefLineReader&) = delete;
    DefLineReader& operator=(const DefLineReader&) = delete;

    // Parses the next tag line into tag; false at the end of the text.
    bool next(DefTag& tag);

private:
    const char* cursor_;
    char line_[DEF_LINE_MAX];
    char16_t wide_[DEF_LINE_MAX];
};

// The keyword number of a name, 0 for none.
int32_t defKeyword(const char16_t* name);
// "JUSTIFIED" or "JUSTIFY" 4, "RIGHT" 3, "CENTER" 2, anything else (null
// too) 1.
int32_t parseAlign(const char16_t* text);
// Decimal text to a number as the C library reads it: leading white space,
// an optional sign, then digits up to the first other character; values
// beyond 32 bits stop at the largest or smallest one. No digits give 0.
int32_t wideToInt(const char16_t* text);
// A new copy in which each backslash followed by 'n' is a line feed.
char16_t* expandLineFeeds(const char16_t* text);
// Widens a line byte by byte with sign extension (0x80..0xFF become
// 0xFF80..0xFFFF), into a buffer of strlen + 1 units.
void widenDefLine(const char* line, char16_t* out);
