// The reader of the game's race\ text files. Values are double-quoted
// tokens read strictly in order; every byte outside the quotes is
// commentary (labels, line breaks, unquoted numbers), and there are no
// escapes. A reader stops quietly at the first token that is missing and
// keeps what it has read.
#pragma once

#include <cstdint>

// Token buffers hold up to 255 bytes and the NUL.
constexpr int32_t TOKEN_SIZE = 256;

// Reads folder + name (trailing blanks of the joined name cut) through the
// file system, loose files first. 1 with *buffer owning a heap copy of the
// file and *length its size; 0 with *buffer null when no source has it.
int32_t readTextFile(const char* folder, const char* name, char** buffer, int32_t* length);

// Copies the next token into out (at most outSize - 1 bytes; the rest of a
// longer token is skipped) and NUL-terminates it; 1, with *position just
// after the closing quote. 0 when the text ends before a token closes.
int32_t nextQuoted(const char* text, int32_t length, int32_t* position, char* out, int32_t outSize = TOKEN_SIZE);
// The next token as a decimal integer (leading blanks, optional sign,
// digits; none gives 0; saturating at the int32 limits) or as a decimal
// number narrowed to float (saturating at the float range). 0 with
// *value = 0 when no complete token is left.
int32_t nextQuotedInt(const char* text, int32_t length, int32_t* position, int32_t* value);
int32_t nextQuotedFloat(const char* text, int32_t length, int32_t* position, float* value);

// Frees the buffer of readTextFile when it is not null and nulls it.
void freeTextBuffer(char** buffer);

// Bounded copy: at most size - 1 bytes and the NUL.
void copyName(char* out, int32_t size, const char* text);

// A float as 16.16 (value x 65536, truncated toward zero), saturating at
// the int32 limits; NaN gives 0.
int32_t floatToFixed16(float value);

// One race\ file read token by token with the functions above. After the
// first missing token every later read fails too, so a reader may stop
// wherever it notices. A missing file reads as one without tokens.
class RaceTextFile {
public:
    explicit RaceTextFile(const char* name);
    ~RaceTextFile() { freeTextBuffer(&text_); }
    RaceTextFile(const RaceTextFile&) = delete;
    RaceTextFile& operator=(const RaceTextFile&) = delete;

    bool found() const { return found_; }
    // The token cut to a field of size bytes; the field is untouched when
    // the token is missing.
    bool text(char* out, int32_t size);
    bool integer(int32_t& out) { return number(out, nextQuotedInt); }
    bool decimal(float& out) { return number(out, nextQuotedFloat); }
    // A number that later indexes a table is stored only when it lies in
    // low..high; the read goes on either way.
    bool integerIn(int32_t& out, int32_t low, int32_t high);

private:
    template <class T>
    bool number(T& out, int32_t (*read)(const char*, int32_t, int32_t*, T*)) {
        T v;
        if (!ok_ || !(ok_ = read(text_, length_, &pos_, &v) != 0)) return false;
        out = v;
        return true;
    }

    char* text_ = nullptr;
    int32_t length_ = 0;
    int32_t pos_ = 0;
    bool found_ = false;
    bool ok_ = true;
};
