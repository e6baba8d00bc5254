// The engine's key/value text format and its tree: sections hold records,
// records hold keys, keys hold typed values by their position in a
// comma-separated list. Sprite definitions, fonts and scripted screens are
// written in it.
//
//   ; comment
//   [Section]
//   Key = 1, "text", 0x10, #FF00FF, 'A', _1.5, NORMAL | ALPHA
//   Block = {
//   "joined "
//   "text"
//   }
//
// The n-th line that gives a key its first value within a section fills
// record n of that section. Section and key names match without regard to
// ASCII case.
#pragma once

#include "engine/foundation/ptr_vector.h"

#include <cstdint>

constexpr uint8_t VALUE_INT = 1;
constexpr uint8_t VALUE_STRING = 3;
constexpr uint8_t VALUE_FLOAT = 4;

// Fixed buffers of the reader, each with its NUL; longer text is not data.
constexpr int32_t SCRIPT_LINE_MAX = 4096;
constexpr int32_t SCRIPT_SECTION_NAME_MAX = 128;
constexpr int32_t SCRIPT_VALUE_TEXT_MAX = 2048;

struct ScriptValue {
    uint8_t position;  // index in its comma-separated list
    uint8_t type;
    union {
        int32_t i;
        char* s;  // owned
        double f;
    };
    char16_t* wide;  // cached 16-bit copy of a string value, owned
};

struct ScriptSymbol {
    const char* name;
    int32_t value;
    int32_t hash;  // -1 in a static table: computed by setStaticSymbols
};

int32_t scriptSymbolHash(const char* name);

class ScriptKey {
public:
    explicit ScriptKey(const char* keyName);
    ~ScriptKey();
    ScriptKey(const ScriptKey&) = delete;
    ScriptKey& operator=(const ScriptKey&) = delete;

    // By index in array order (not by position byte); the default when the
    // index is past the end or the type differs.
    int32_t getInt(int32_t def, int32_t index) const;
    int32_t getColor(int32_t def, int32_t index) const;
    const char* getString(const char* def, int32_t index) const;
    // A new sign-extended 16-bit copy, owned by the value: each call frees
    // the previous copy.
    const char16_t* getWideString(const char16_t* def, int32_t index);

    ScriptValue* findValue(int32_t position) const;
    // Stores a value unless its position is already held (the first one
    // wins); returns 1 when stored. The key takes over an owned string
    // either way.
    int32_t add(const ScriptValue& value);

    char* name;
    ScriptValue* values = nullptr;
    int32_t length = 0;
    int32_t capacity = 0;
};

class ScriptRecord {
public:
    explicit ScriptRecord(int32_t recordNumber);

    ScriptKey* findKey(const char* keyName) const;

    int32_t number;
    PtrVector keys;
};

class ScriptSection {
public:
    explicit ScriptSection(const char* sectionName);  // null: the unnamed section
    ~ScriptSection();
    ScriptSection(const ScriptSection&) = delete;
    ScriptSection& operator=(const ScriptSection&) = delete;

    ScriptRecord* findRecord(int32_t number) const;

    char* name;
    PtrVector records;
};

// Splits a text into lines at CR, LF or NUL. Returns 0 when the cursor
// stands on the terminating NUL. Otherwise copies the line (at most
// capacity - 1 bytes, then a NUL), moves the cursor past the line's end and
// every following CR and LF, and returns 1, or 2 when the line was longer
// than the buffer and has been cut.
int32_t readTextLine(char* line, int32_t capacity, const char** cursor);

class ScriptDocument {
public:
    ScriptDocument();
    ~ScriptDocument();
    ScriptDocument(const ScriptDocument&) = delete;
    ScriptDocument& operator=(const ScriptDocument&) = delete;

    // Reads a file through the file system; a missing file leaves the
    // document unchanged. Returns 1.
    int32_t loadFile(const char16_t* fileName);
    // Adds the sections, records, keys and values of a NUL-terminated text;
    // earlier values are never replaced. Returns 1.
    int32_t parse(const char* text);

    void addSymbol(const char* symbolName, int32_t value);
    // The table ends with a row whose name is null; rows with hash -1 get
    // their hash here. The table must outlive the document.
    void setStaticSymbols(ScriptSymbol* table);
    // Matches by hash only: the static table first, then the added rows;
    // 0 when nothing matches.
    int32_t lookupSymbol(const char* symbolName) const;

    ScriptSection* findSection(const char* sectionName) const;
    ScriptKey* findKey(const char* sectionName, int32_t record, const char* keyName) const;
    ScriptValue* findValue(const char* sectionName, int32_t record, const char* keyName, int32_t position) const;

    int32_t hasValue(const char* key, const char* section = nullptr, int32_t record = 0, int32_t position = 0) const;
    int32_t getInt(int32_t def, const char* key, const char* section = nullptr, int32_t record = 0,
                   int32_t position = 0) const;
    const char* getString(const char* def, const char* key, const char* section = nullptr, int32_t record = 0,
                          int32_t position = 0) const;
    const char16_t* getWideString(const char16_t* def, const char* key, const char* section = nullptr,
                                  int32_t record = 0, int32_t position = 0);

    PtrVector sections;
    PtrVector symbols;
    ScriptSymbol* staticSymbols = nullptr;

private:
    ScriptSection* sectionFor(const char* sectionName);
    ScriptKey* keyForLine(ScriptSection* section, const char* keyName);
    // Reads the values of one key line; a block may consume further lines.
    void readValues(ScriptKey* key, const char* text, const char** cursor);
};
