// The game's view of "data.zip": the zip reader of the zlib project opens
// and inflates the archive, and an in-memory index of every entry name,
// built once at open, turns a lookup into a walk over short names instead
// of one file read per directory record.
#pragma once

#include <cstdint>

// Lookup results (the unzip library's own codes).
constexpr int32_t ZIP_LOCATE_FOUND = 0;
constexpr int32_t ZIP_LOCATE_MISSING = -100;
constexpr int32_t ZIP_LOCATE_BAD_ARGUMENT = -102;

constexpr int32_t ZIP_INDEX_CAPACITY = 3076;
// Bit of an entry's general-purpose flags that marks it as encrypted.
constexpr uint32_t ZIP_FLAG_ENCRYPTED = 0x0001;
constexpr int32_t ZIP_NAME_MAX = 255;
// normalizeSlashes copies at most this many bytes.
constexpr int32_t ZIP_NORMALIZE_MAX = 512;

// Case modes of locate and zipNameCompare.
constexpr int32_t ZIP_CASE_FOLD = 0;
constexpr int32_t ZIP_CASE_EXACT = 1;

struct ZipIndexEntry {
    char* name;              // the entry name as stored, engine heap
    uint32_t entryNumber;    // 0-based position in the central directory
    uint32_t centralOffset;  // position of the entry's central record
};

class ZipArchive {
public:
    // Opens a host path; null when the file is missing or not a valid
    // single-disk archive.
    static ZipArchive* open(const char* hostPath);
    // Opens an archive image held in memory; the bytes must outlive it.
    static ZipArchive* openMemory(const void* data, uint32_t size);
    static void close(ZipArchive* archive);

    // Makes the named entry current: ZIP_LOCATE_FOUND, ZIP_LOCATE_MISSING,
    // or ZIP_LOCATE_BAD_ARGUMENT (null archive or name, name over 255 bytes).
    // '\' and '/' are the same; the index compares without regard to case.
    static int32_t locate(ZipArchive* archive, const char* name, int32_t caseMode);
    // Makes the entry at that directory position current; 0 on success.
    int32_t gotoEntry(uint32_t entryNumber, uint32_t centralOffset);

    // The current entry's uncompressed size; 0 when the entry can be read,
    // 1 when it is a folder, encrypted, or its recorded sizes cannot be true.
    int32_t currentSize(uint32_t* size);
    // Opens the current entry for reading, closing the one that was open;
    // 0 on success, 1 for an encrypted entry or one the reader refuses.
    int32_t openCurrent();
    // Up to count decompressed bytes of the open entry; 0 at its end or on
    // an error.
    uint32_t readCurrent(void* buffer, uint32_t count);
    void closeCurrent();

    int32_t indexCount() const { return indexCount_; }
    const ZipIndexEntry& indexEntry(int32_t i) const { return index_[i]; }
    uint32_t entryCount() const { return entryCount_; }
    // The unzip library's handle, for comparisons with its own lookup.
    void* handle() const { return file_; }

private:
    ZipArchive() = default;
    static ZipArchive* finishOpen(void* file, uint64_t archiveSize);
    void buildIndex();
    int32_t scanBeyondIndex(const char* name, int32_t caseMode);

    void* file_ = nullptr;  // unzFile
    uint64_t archiveSize_ = 0;
    uint32_t entryCount_ = 0;
    bool entryOpen_ = false;
    ZipIndexEntry* index_ = nullptr;
    uint32_t* nameHashes_ = nullptr;  // of the folded, normalised names
    int32_t indexCount_ = 0;
    // Directory position of the first entry the index had no room for.
    bool hasEntriesBeyond_ = false;
    uint64_t beyondOffset_ = 0;
    uint64_t beyondNumber_ = 0;
    void* memoryImage_ = nullptr;
};

// Copies name into out (at most ZIP_NORMALIZE_MAX bytes, then a NUL; out
// holds ZIP_NORMALIZE_MAX + 1 bytes) turning every '\' into '/'.
void normalizeSlashes(char* out, const char* name);
// Compares two entry names after normalising both: exactly in
// ZIP_CASE_EXACT, folding a-z to A-Z in any other mode.
int32_t zipNameCompare(const char* a, const char* b, int32_t caseMode);
// ASCII letters compared without regard to case.
int32_t compareNoCase(const char* a, const char* b);
