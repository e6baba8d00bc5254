// The numbered texts of "local.txt". Each line "#12: "Text"" gives entry 12;
// inside the quotes a backslash escapes the next character (\" \' \\ \b \n
// \r \t). The game's own texts do not pass through the table, so a missing
// file changes nothing the player sees.
#pragma once

#include <cstdint>

struct LocalTextEntry {
    int32_t id;
    char16_t* text;  // owned; null for a line with no opening quote
};

class LocalTextTable {
public:
    // Reads "local.txt" through the file system at once.
    LocalTextTable();
    ~LocalTextTable();
    LocalTextTable(const LocalTextTable&) = delete;
    LocalTextTable& operator=(const LocalTextTable&) = delete;

    // Adds the entries of "local.txt"; a missing file adds nothing.
    void load();
    // Adds the entries of a text of `size` bytes (it need not end in NUL).
    void loadText(const char* text, uint32_t size);

    // The text of the first entry with that number, or null.
    const char16_t* find(int32_t id) const;
    // "#0012:Start" gives the text of entry 12 when it has one, else the
    // string after '#', the four digits and one separator ("Start"); any
    // other string comes back unchanged.
    const char16_t* resolve(const char16_t* display) const;

    int32_t count = 0;
    LocalTextEntry* entries = nullptr;

private:
    void addLine(const char* line, const char* end);
};
