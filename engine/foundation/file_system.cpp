/*
 * Finds files by name in an ordered list of sources and reads them whole or piece by piece through
 * a stream. FileSystem takes the first source that succeeds and notes its index in the stream,
 * which is how later reads and the close reach the same source. A whole read sets its outputs only
 * on success, so a source that fails leaves nothing for the next one to undo. The archive has a
 * single current entry, shared by streams and whole reads, and remembers which stream owns it.
 */
#include "engine/foundation/file_system.h"

#include "engine/foundation/heap.h"
#include "engine/foundation/zip_archive.h"
#include "platform/os.h"

#include <sys/stat.h>

#include <cstring>

namespace {

constexpr uint32_t MAX_FILE_SIZE = 0x7FFFFFFEu;  // size + 1 must fit a heap request

// Opens a loose file for binary reading and measures it; null for a
// missing file, a folder, or a file too large to read whole.
std::FILE* openLoose(const char16_t* name, uint32_t* size) {
    std::string path = makeProgramPath(name);
    if (path.empty()) return nullptr;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return nullptr;
    struct stat st;
    // Measures the open handle rather than the path, so type and size belong to the very file that
    // will be read. The type test is needed because fopen can succeed on a folder in read mode.
    if (::fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
        static_cast<uint64_t>(st.st_size) > MAX_FILE_SIZE) {
        std::fclose(f);
        return nullptr;
    }
    *size = static_cast<uint32_t>(st.st_size);
    return f;
}

// Takes over the file handle, which is null for an archive entry. The source index starts at 0 and
// is only right once FileSystem::open has set it. The allocation needs no test: heapAlloc ends the
// program rather than return null.
FileStream* newStream(uint32_t size, std::FILE* file) {
    auto* s = static_cast<FileStream*>(heapAlloc(sizeof(FileStream)));
    *s = {0, size, 0, file};
    return s;
}

}  // namespace

// A null name gives an empty path, which the callers here treat like a file that is not there.
std::string makeProgramPath(const char16_t* name, const char16_t* subFolder) {
    if (!name) return {};
    if (!subFolder) return plat::hostPath(name);
    std::u16string joined = subFolder;
    joined += u'\\';
    joined += name;
    return plat::hostPath(joined.c_str());
}

// --- loose files

int32_t FolderSource::mount() { return 0; }
int32_t FolderSource::unmount() { return 0; }

int32_t FolderSource::readAll(const char16_t* name, uint8_t** data, uint32_t* size) {
    uint32_t n = 0;
    std::FILE* f = openLoose(name, &n);
    if (!f) return FILE_MISSING;
    // openLoose caps n at 0x7FFFFFFE, so n + 1 is at most 0x7FFFFFFF and stays positive as an
    // int32_t. The extra byte is for the closing NUL.
    auto* buf = static_cast<uint8_t*>(heapAlloc(static_cast<int32_t>(n + 1)));
    size_t got = n ? std::fread(buf, 1, n, f) : 0;
    std::fclose(f);
    if (got != n) {  // the file changed under us: its bytes cannot be trusted
        heapFree(buf);
        return FILE_MISSING;
    }
    buf[n] = 0;
    *data = buf;
    *size = n;
    return FILE_FOUND;
}

int32_t FolderSource::writeAll(const char16_t* name, const void* data, uint32_t size) {
    std::string path = makeProgramPath(name);
    if (path.empty()) return 0;
    // Opening in this mode empties an existing file, so size 0 leaves an empty file and data is
    // not touched.
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    return 0;
}

FileStream* FolderSource::open(const char16_t* name) {
    uint32_t n = 0;
    std::FILE* f = openLoose(name, &n);
    // From here the stream owns the handle, and close must be called to release both.
    return f ? newStream(n, f) : nullptr;
}

uint32_t FolderSource::read(FileStream* stream, void* buffer, uint32_t count) {
    if (!stream || !stream->file || count == 0) return 0;
    // A count below the request is passed on as it is, and position moves by the bytes really
    // read.
    auto got = static_cast<uint32_t>(std::fread(buffer, 1, count, stream->file));
    stream->position += got;
    return got;
}

int32_t FolderSource::close(FileStream* stream) {
    if (!stream) return 0;
    if (stream->file) std::fclose(stream->file);
    heapFree(stream);
    return 0;
}

// --- archive entries

int32_t ArchiveSource::mount() {
    archive = ZipArchive::open(makeProgramPath(u"data.zip").c_str());
    return 0;
}

int32_t ArchiveSource::unmount() {
    ZipArchive::close(archive);
    archive = nullptr;
    // A stream still held by a caller now fails the owner test in read and gets nothing, but close
    // can still free it.
    openStream_ = nullptr;
    return 0;
}

// Makes the named entry current and gives its size; 0 when it can be read.
int32_t ArchiveSource::locate(const char16_t* name, uint32_t* size) {
    if (!archive || !name) return FILE_MISSING;
    // Archive names are 8-bit: each unit keeps its low byte.
    char narrow[ZIP_NAME_MAX + 2];
    size_t len = 0;
    for (; name[len]; ++len) {
        // A name of ZIP_NAME_MAX + 1 units is the longest let through: it fills indexes 0 to
        // ZIP_NAME_MAX, and its NUL takes the last place in the array.
        if (len > static_cast<size_t>(ZIP_NAME_MAX)) return FILE_MISSING;
        narrow[len] = static_cast<char>(name[len] & 0xFF);
    }
    narrow[len] = 0;
    // The archive itself keeps the found entry as current, and the size, open and read calls that
    // follow act on it without naming it. No other lookup may come between.
    if (ZipArchive::locate(archive, narrow, ZIP_CASE_FOLD) != ZIP_LOCATE_FOUND) return FILE_MISSING;
    return archive->currentSize(size) == 0 ? FILE_FOUND : FILE_MISSING;
}

int32_t ArchiveSource::readAll(const char16_t* name, uint8_t** data, uint32_t* size) {
    uint32_t n = 0;
    if (locate(name, &n) != FILE_FOUND) return FILE_MISSING;
    openStream_ = nullptr;  // opening the entry ends any open stream
    if (archive->openCurrent() != 0) return FILE_MISSING;
    auto* buf = static_cast<uint8_t*>(heapAlloc(static_cast<int32_t>(n + 1)));
    uint32_t got = archive->readCurrent(buf, n);
    // Closed before the length is judged, so the entry is shut on the failing path too.
    archive->closeCurrent();
    if (got != n) {  // sizes that lie or data that ends early
        heapFree(buf);
        return FILE_MISSING;
    }
    buf[n] = 0;
    *data = buf;
    *size = n;
    return FILE_FOUND;
}

// The archive is read-only here: a write is dropped and still answers 0.
int32_t ArchiveSource::writeAll(const char16_t*, const void*, uint32_t) { return 0; }

FileStream* ArchiveSource::open(const char16_t* name) {
    uint32_t n = 0;
    if (locate(name, &n) != FILE_FOUND) return nullptr;
    // Cleared before the new entry is opened, so that if opening fails no older stream still
    // counts as the owner.
    openStream_ = nullptr;
    if (archive->openCurrent() != 0) return nullptr;
    openStream_ = newStream(n, nullptr);
    return openStream_;
}

uint32_t ArchiveSource::read(FileStream* stream, void* buffer, uint32_t count) {
    // A stream whose entry was closed by a later open would read that
    // other entry's bytes; it reads nothing instead.
    if (!stream || stream != openStream_ || !archive) return 0;
    // The request is cut to what the entry has left: with size 100 and position 90, a call for 64
    // bytes asks the archive for 10.
    uint32_t left = stream->size - stream->position;
    uint32_t got = archive->readCurrent(buffer, count < left ? count : left);
    stream->position += got;
    return got;
}

int32_t ArchiveSource::close(FileStream* stream) {
    if (!stream) return 0;
    // Only the owner shuts the entry. A stream that a later open has replaced is just freed, so
    // closing it late does not end its successor's reading.
    if (stream == openStream_) {
        if (archive) archive->closeCurrent();
        openStream_ = nullptr;
    }
    heapFree(stream);
    return 0;
}

// --- the file system

FileSystem::FileSystem() : sources(4, 1, deleteAs<FileSource>) {
    auto* folder = new FolderSource();
    folder->mount();
    // The place in this list is both the search rank and the index kept in streams, so sources
    // must not be moved or removed while streams are open.
    sources.push(folder);
    auto* zip = new ArchiveSource();
    zip->mount();
    sources.push(zip);
}

FileSystem::~FileSystem() {
    // Must come before the sources are freed: ArchiveSource has no destructor of its own that
    // would close the archive.
    for (int32_t i = 0; i < sources.length; ++i) source(i)->unmount();
    sources.clear();
}

// A source that has the file but cannot read it whole also answers FILE_MISSING, so a loose file
// that fails falls through to the archive entry of that name.
int32_t FileSystem::readAll(const char16_t* name, uint8_t** data, uint32_t* size) {
    for (int32_t i = 0; i < sources.length; ++i)
        if (source(i)->readAll(name, data, size) == FILE_FOUND) return FILE_FOUND;
    return FILE_MISSING;
}

FileStream* FileSystem::open(const char16_t* name) {
    for (int32_t i = 0; i < sources.length; ++i) {
        if (FileStream* s = source(i)->open(name)) {
            // Replaces the 0 set by newStream; without it an archive stream would be sent to the
            // folder source.
            s->sourceIndex = i;
            return s;
        }
    }
    return nullptr;
}

uint32_t FileSystem::read(FileStream* stream, void* buffer, uint32_t count) {
    if (!stream || stream->sourceIndex < 0 || stream->sourceIndex >= sources.length) return 0;
    return source(stream->sourceIndex)->read(stream, buffer, count);
}

int32_t FileSystem::close(FileStream* stream) {
    if (!stream || stream->sourceIndex < 0 || stream->sourceIndex >= sources.length) return 0;
    // The source frees the stream, so the pointer must not be used again after this call.
    return source(stream->sourceIndex)->close(stream);
}
