/*
 * Wraps the minizip reader with a name index built at open, for archives on disk or in memory. A
 * lookup walks the index by hash, then scans the directory entries that did not fit, and leaves
 * the match as the reader's current entry. Size check, opening and reading all act on that current
 * entry, so locate or gotoEntry comes first, then openCurrent, then readCurrent. The reader's
 * position is shared state that each lookup may move.
 */
#include "engine/foundation/zip_archive.h"

#include "engine/foundation/heap.h"

#include <minizip/unzip.h>
#include <sys/stat.h>

#include <cstring>

namespace {

// Folds ASCII letters only; bytes from 0x80 up pass unchanged, so accented letters must match
// exactly.
char foldCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// FNV-1a over the name as the index compares it ('/' for '\', upper case),
// so that the walk over the index rejects almost every record on one word.
uint32_t foldedHash(const char* name) {
    uint32_t h = 2166136261u;
    for (const char* p = name; *p; ++p) {
        char c = *p == '\\' ? '/' : foldCase(*p);
        // The unsigned char cast stops a byte from 0x80 up being sign-extended, which would flip
        // the upper 24 bits of the hash.
        h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    return h;
}

// Inflating a 16 KB read can never yield more than about 1032 times its
// size; a directory record claiming more lies about its sizes.
constexpr uint64_t MAX_DEFLATE_RATIO = 1032;
// One less than the largest int32_t, so that adding a terminator byte still gives a positive
// 32-bit size.
constexpr uint64_t MAX_ENTRY_SIZE = 0x7FFFFFFEu;  // size + 1 must fit a heap request

// --- an archive image in memory, read through the unzip library's file hooks

struct MemoryImage {
    const unsigned char* data;
    uint64_t size;
    uint64_t pos;
};

// Accepts read mode only. The opaque pointer given at open comes back as the stream, so the other
// hooks receive the MemoryImage itself.
voidpf memOpen(voidpf opaque, const void*, int mode) {
    if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ) return nullptr;
    return opaque;
}

uLong memRead(voidpf, voidpf stream, void* buf, uLong size) {
    auto* m = static_cast<MemoryImage*>(stream);
    // A read at the end finds 0 bytes left, and one that crosses the end is cut short: at pos 90
    // of 100, a request for 16 copies 10.
    uint64_t left = m->pos < m->size ? m->size - m->pos : 0;
    uint64_t n = size < left ? size : left;
    if (n) std::memcpy(buf, m->data + m->pos, static_cast<size_t>(n));
    m->pos += n;
    return static_cast<uLong>(n);
}

uLong memWrite(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T memTell(voidpf, voidpf stream) { return static_cast<MemoryImage*>(stream)->pos; }

long memSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    auto* m = static_cast<MemoryImage*>(stream);
    uint64_t base = origin == ZLIB_FILEFUNC_SEEK_SET ? 0 : origin == ZLIB_FILEFUNC_SEEK_CUR ? m->pos : m->size;
    uint64_t target = base + offset;
    // The first test catches a sum that wrapped past 64 bits. A target equal to size is allowed,
    // because the end is a valid position with nothing left to read.
    if (target < base || target > m->size) return -1;
    m->pos = target;
    return 0;
}

int memClose(voidpf, voidpf) { return 0; }
int memError(voidpf, voidpf) { return 0; }

}  // namespace

// --- names

void normalizeSlashes(char* out, const char* name) {
    int32_t i = 0;
    for (; i < ZIP_NORMALIZE_MAX && name[i]; ++i) out[i] = name[i] == '\\' ? '/' : name[i];
    out[i] = 0;
}

// Stops at the first differing byte or at a shared terminator. The result is the difference of the
// folded bytes as unsigned values, so a name that is a prefix of the other sorts first: "ab"
// against "ABC" gives 0 - 'C' = -67.
int32_t compareNoCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        char x = foldCase(*a), y = foldCase(*b);
        if (x != y || !x) return static_cast<unsigned char>(x) - static_cast<unsigned char>(y);
    }
}

int32_t zipNameCompare(const char* a, const char* b, int32_t caseMode) {
    char na[ZIP_NORMALIZE_MAX + 1], nb[ZIP_NORMALIZE_MAX + 1];
    normalizeSlashes(na, a);
    normalizeSlashes(nb, b);
    if (caseMode == ZIP_CASE_EXACT) return std::strcmp(na, nb);
    return compareNoCase(na, nb);
}

// --- opening and the index

ZipArchive* ZipArchive::open(const char* hostPath) {
    if (!hostPath || !*hostPath) return nullptr;
    struct stat st;
    // Only a regular file goes on, so a directory is refused before the library sees it. The size
    // from this call later bounds the compressed sizes that entries claim.
    if (::stat(hostPath, &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
    unzFile f = unzOpen64(hostPath);
    if (!f) return nullptr;
    return finishOpen(f, static_cast<uint64_t>(st.st_size));
}

ZipArchive* ZipArchive::openMemory(const void* data, uint32_t size) {
    if (!data) return nullptr;
    auto* image = new MemoryImage{static_cast<const unsigned char*>(data), size, 0};
    zlib_filefunc64_def io{memOpen, memRead, memWrite, memTell, memSeek, memClose, memError, image};
    unzFile f = unzOpen2_64("", &io);
    if (!f) {
        delete image;
        return nullptr;
    }
    ZipArchive* a = finishOpen(f, size);
    // The library's hooks keep using the image for as long as the handle is open, so the archive
    // owns it until close.
    a->memoryImage_ = image;
    return a;
}

// Takes over the library handle: on failure it is closed here, so the caller must not close it
// again.
ZipArchive* ZipArchive::finishOpen(void* file, uint64_t archiveSize) {
    unz_global_info64 info;
    if (unzGetGlobalInfo64(file, &info) != UNZ_OK) {
        unzClose(file);
        return nullptr;
    }
    auto* a = new ZipArchive();
    a->file_ = file;
    a->archiveSize_ = archiveSize;
    a->entryCount_ = info.number_entry > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(info.number_entry);
    a->buildIndex();
    // Building the index moves the reader through the directory, so it is put back on the first
    // entry.
    unzGoToFirstFile(file);
    return a;
}

void ZipArchive::buildIndex() {
    // An archive with fewer entries than the limit gets arrays of just its own size. With no
    // entries both arrays stay null and the lookup loop runs zero times.
    uint32_t capacity = entryCount_ < static_cast<uint32_t>(ZIP_INDEX_CAPACITY) ? entryCount_ : ZIP_INDEX_CAPACITY;
    if (capacity == 0) return;
    index_ = static_cast<ZipIndexEntry*>(heapAlloc(static_cast<int32_t>(capacity * sizeof(ZipIndexEntry))));
    nameHashes_ = static_cast<uint32_t*>(heapAlloc(static_cast<int32_t>(capacity * sizeof(uint32_t))));
    char name[ZIP_NAME_MAX + 1];
    for (int err = unzGoToFirstFile(file_); err == UNZ_OK; err = unzGoToNextFile(file_)) {
        unz_file_info64 fi;
        unz64_file_pos pos;
        if (unzGetCurrentFileInfo64(file_, &fi, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK ||
            unzGetFilePos64(file_, &pos) != UNZ_OK)
            break;
        // Tested before the entry is stored, so the position saved is that of the first entry left
        // out. Skipped names use no slot and do not bring this limit nearer.
        if (static_cast<uint32_t>(indexCount_) == capacity) {
            // The directory scan of locate covers what follows.
            hasEntriesBeyond_ = true;
            beyondOffset_ = pos.pos_in_zip_directory;
            beyondNumber_ = pos.num_of_file;
            break;
        }
        // A name longer than the index holds would be kept cut short and
        // then match a query it is not; such an entry is never found.
        if (fi.size_filename > static_cast<uLong>(ZIP_NAME_MAX)) continue;
        if (pos.pos_in_zip_directory > 0xFFFFFFFFu || pos.num_of_file > 0xFFFFFFFFu) break;
        size_t len = std::strlen(name);
        auto* copy = static_cast<char*>(heapAlloc(static_cast<int32_t>(len + 1)));
        std::memcpy(copy, name, len + 1);
        index_[indexCount_] = {copy, static_cast<uint32_t>(pos.num_of_file), static_cast<uint32_t>(pos.pos_in_zip_directory)};
        // Hashes the stored spelling; foldedHash treats slashes and case itself, so the result
        // equals the hash locate computes from a normalised query.
        nameHashes_[indexCount_] = foldedHash(copy);
        ++indexCount_;
    }
}

void ZipArchive::close(ZipArchive* a) {
    if (!a) return;
    a->closeCurrent();
    for (int32_t i = 0; i < a->indexCount_; ++i) heapFree(a->index_[i].name);
    heapFree(a->index_);
    heapFree(a->nameHashes_);
    // The library handle goes before the memory image, because closing it may still call the hooks
    // that work on that image. For an archive opened from disk the image pointer is null and
    // deleting it does nothing.
    unzClose(a->file_);
    delete static_cast<MemoryImage*>(a->memoryImage_);
    delete a;
}

// --- lookup

int32_t ZipArchive::locate(ZipArchive* a, const char* name, int32_t caseMode) {
    // With at most 255 bytes accepted, the 512-byte limit of normalizeSlashes never cuts the
    // query.
    if (!a || !name || std::strlen(name) > static_cast<size_t>(ZIP_NAME_MAX)) return ZIP_LOCATE_BAD_ARGUMENT;
    char wanted[ZIP_NORMALIZE_MAX + 1];
    normalizeSlashes(wanted, name);
    uint32_t h = foldedHash(wanted);
    char candidate[ZIP_NORMALIZE_MAX + 1];
    for (int32_t i = 0; i < a->indexCount_; ++i) {
        // Equal hashes are only a hint; the full comparison below decides. If several entries fold
        // to the same name, the first in directory order wins, and caseMode has no effect on names
        // held in the index.
        if (a->nameHashes_[i] != h) continue;
        normalizeSlashes(candidate, a->index_[i].name);
        if (compareNoCase(wanted, candidate) != 0) continue;
        return a->gotoEntry(a->index_[i].entryNumber, a->index_[i].centralOffset) == 0 ? ZIP_LOCATE_FOUND
                                                                                         : ZIP_LOCATE_MISSING;
    }
    return a->scanBeyondIndex(name, caseMode);
}

// Every entry the index holds compares without regard to case, so a scan
// of them could only repeat its answer; the scan starts past the index.
int32_t ZipArchive::scanBeyondIndex(const char* name, int32_t caseMode) {
    if (!hasEntriesBeyond_) return ZIP_LOCATE_MISSING;
    unz64_file_pos before;
    // The position is remembered so that a failed search leaves the same entry current as before;
    // a successful one stays on its match.
    bool hadCurrent = unzGetFilePos64(file_, &before) == UNZ_OK;
    unz64_file_pos start{beyondOffset_, beyondNumber_};
    char entryName[ZIP_NAME_MAX + 1];
    for (int err = unzGoToFilePos64(file_, &start); err == UNZ_OK; err = unzGoToNextFile(file_)) {
        unz_file_info64 fi;
        if (unzGetCurrentFileInfo64(file_, &fi, entryName, sizeof entryName, nullptr, 0, nullptr, 0) != UNZ_OK) break;
        if (fi.size_filename > static_cast<uLong>(ZIP_NAME_MAX)) continue;
        if (zipNameCompare(name, entryName, caseMode) == 0) return ZIP_LOCATE_FOUND;
    }
    if (hadCurrent)
        unzGoToFilePos64(file_, &before);
    else
        unzGoToFirstFile(file_);
    return ZIP_LOCATE_MISSING;
}

int32_t ZipArchive::gotoEntry(uint32_t entryNumber, uint32_t centralOffset) {
    unz64_file_pos pos{centralOffset, entryNumber};
    return unzGoToFilePos64(file_, &pos) == UNZ_OK ? 0 : 1;
}

// --- reading

int32_t ZipArchive::currentSize(uint32_t* size) {
    unz_file_info64 fi;
    char name[ZIP_NAME_MAX + 1];
    if (unzGetCurrentFileInfo64(file_, &fi, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) return 1;
    size_t len = std::strlen(name);
    if (len > 0 && (name[len - 1] == '/' || name[len - 1] == '\\')) return 1;  // a folder
    // Without the key its bytes would be handed out as if they were the file.
    if (fi.flag & ZIP_FLAG_ENCRYPTED) return 1;
    // Bounding the compressed size by the archive first also keeps the multiplication below from
    // overflowing for any real file size.
    if (fi.uncompressed_size > MAX_ENTRY_SIZE || fi.compressed_size > archiveSize_) return 1;
    // Stored entries may not claim more than their compressed size. For a deflated one of 100
    // bytes the limit is 100 x 1032 + 1024 = 104224, the extra 1024 leaving room for very small
    // entries.
    uint64_t limit = fi.compression_method == 0 ? fi.compressed_size : fi.compressed_size * MAX_DEFLATE_RATIO + 1024;
    if (fi.uncompressed_size > limit) return 1;
    *size = static_cast<uint32_t>(fi.uncompressed_size);
    return 0;
}

int32_t ZipArchive::openCurrent() {
    closeCurrent();
    unz_file_info64 fi;
    if (unzGetCurrentFileInfo64(file_, &fi, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return 1;
    if (fi.flag & ZIP_FLAG_ENCRYPTED) return 1;
    if (unzOpenCurrentFile(file_) != UNZ_OK) return 1;
    // Set only once the library has opened the entry, so closeCurrent makes exactly one library
    // close for each successful open.
    entryOpen_ = true;
    return 0;
}

uint32_t ZipArchive::readCurrent(void* buffer, uint32_t count) {
    if (!entryOpen_ || count == 0) return 0;
    uint32_t total = 0;
    auto* out = static_cast<unsigned char*>(buffer);
    // The library takes at most an unsigned int per call.
    while (total < count) {
        // Pieces of at most 1 GiB keep the byte count within the library's int result, where
        // negative values mean an error.
        unsigned chunk = count - total > 0x40000000u ? 0x40000000u : count - total;
        int n = unzReadCurrentFile(file_, out + total, chunk);
        // End of data and a read error both stop here, and the bytes already gathered are still
        // returned; a caller that needs the whole entry compares the total with the size it
        // expected.
        if (n <= 0) break;
        total += static_cast<uint32_t>(n);
    }
    return total;
}

void ZipArchive::closeCurrent() {
    if (!entryOpen_) return;
    // The checksum verdict is not used: damaged data is not reported.
    unzCloseCurrentFile(file_);
    entryOpen_ = false;
}
