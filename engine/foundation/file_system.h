// Every asset is read by a relative 16-bit name ('\' or '/' between
// folders) through the one FileSystem, which asks its sources in order:
// loose files in the program folder first, then the archive "data.zip".
// So a loose file replaces the archive entry of the same name.
//
// Reads return 0 when the file was found and 1 when it is missing.
#pragma once

#include "engine/foundation/ptr_vector.h"

#include <cstdint>
#include <cstdio>
#include <string>

class ZipArchive;

constexpr int32_t FILE_FOUND = 0;
constexpr int32_t FILE_MISSING = 1;

struct FileStream {
    uint32_t position;    // bytes read so far
    uint32_t size;        // bytes in the file or entry
    int32_t sourceIndex;  // the source in the FileSystem that opened it
    std::FILE* file;      // a loose file; null for archive entries
};

class FileSource {
public:
    virtual ~FileSource() = default;
    virtual int32_t mount() = 0;
    // On success *data holds *size + 1 bytes on the engine heap, the last
    // a NUL; the caller frees it with heapFree.
    virtual int32_t readAll(const char16_t* name, uint8_t** data, uint32_t* size) = 0;
    virtual int32_t writeAll(const char16_t* name, const void* data, uint32_t size) = 0;
    virtual int32_t unmount() = 0;
    virtual FileStream* open(const char16_t* name) = 0;
    virtual uint32_t read(FileStream* stream, void* buffer, uint32_t count) = 0;
    virtual int32_t close(FileStream* stream) = 0;
};

// Loose files under the program folder, matched without regard to case.
class FolderSource : public FileSource {
public:
    int32_t mount() override;
    int32_t readAll(const char16_t* name, uint8_t** data, uint32_t* size) override;
    int32_t writeAll(const char16_t* name, const void* data, uint32_t size) override;
    int32_t unmount() override;
    FileStream* open(const char16_t* name) override;
    uint32_t read(FileStream* stream, void* buffer, uint32_t count) override;
    int32_t close(FileStream* stream) override;
};

// Entries of "data.zip" in the program folder. Only one entry is open at a
// time: opening a stream (or reading a whole entry) ends the stream that
// was open, which from then on reads nothing.
class ArchiveSource : public FileSource {
public:
    int32_t mount() override;
    int32_t readAll(const char16_t* name, uint8_t** data, uint32_t* size) override;
    int32_t writeAll(const char16_t* name, const void* data, uint32_t size) override;
    int32_t unmount() override;
    FileStream* open(const char16_t* name) override;
    uint32_t read(FileStream* stream, void* buffer, uint32_t count) override;
    int32_t close(FileStream* stream) override;

    ZipArchive* archive = nullptr;  // null when "data.zip" is missing or invalid

private:
    int32_t locate(const char16_t* name, uint32_t* size);
    FileStream* openStream_ = nullptr;  // the stream the open entry belongs to
};

class FileSystem {
public:
    // Mounts a FolderSource, then an ArchiveSource.
    FileSystem();
    // Unmounts every source in order (closing the archive), then frees them.
    ~FileSystem();
    FileSystem(const FileSystem&) = delete;
    FileSystem& operator=(const FileSystem&) = delete;

    int32_t readAll(const char16_t* name, uint8_t** data, uint32_t* size);
    FileStream* open(const char16_t* name);
    uint32_t read(FileStream* stream, void* buffer, uint32_t count);
    int32_t close(FileStream* stream);

    int32_t sourceCount() const { return sources.length; }
    FileSource* source(int32_t i) const { return sources.at<FileSource>(i); }

    PtrVector sources;  // owned, asked in order
};

// The host path of a file in the program folder: "subFolder\name" when a
// sub-folder is given. Each part is matched without regard to case; names
// that would leave the program folder give "".
std::string makeProgramPath(const char16_t* name, const char16_t* subFolder = nullptr);
