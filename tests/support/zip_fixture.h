// Archives and program folders for tests: builds zip files with the same
// writer that packs data.zip, and gives each test its own folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testzip {

struct Entry {
    std::string name;  // as stored: '\', '/', any case
    std::string data;
    bool deflate = true;  // false: stored
};

// The bytes of an archive holding the entries in the given order.
std::string buildZip(const std::vector<Entry>& entries);
// n entries "bulk/file0000.txt" ... each holding its own name, alternately
// deflated and stored.
std::vector<Entry> numberedEntries(int n, const std::string& prefix = "bulk/file");
std::string numberedName(int i, const std::string& prefix = "bulk/file");

// Offset of the central record of entry i in an archive image (its
// signature), or std::string::npos.
size_t centralRecordOffset(const std::string& zip, int i);
// Field offsets inside a central record.
constexpr size_t CENTRAL_FLAGS = 8;
constexpr size_t CENTRAL_METHOD = 10;
constexpr size_t CENTRAL_COMPRESSED_SIZE = 20;
constexpr size_t CENTRAL_UNCOMPRESSED_SIZE = 24;
constexpr size_t CENTRAL_NAME_LENGTH = 28;
constexpr size_t CENTRAL_LOCAL_OFFSET = 42;
void putU16(std::string& bytes, size_t at, uint16_t v);
void putU32(std::string& bytes, size_t at, uint32_t v);
// Overwrites a field of entry i's central record.
void patchCentral32(std::string& zip, int i, size_t field, uint32_t value);
void patchCentral16(std::string& zip, int i, size_t field, uint16_t value);
// Overwrites a size (CENTRAL_COMPRESSED_SIZE or CENTRAL_UNCOMPRESSED_SIZE)
// of entry i in both its central record and its local header, so that the
// two agree on the lie.
void patchSizeEverywhere(std::string& zip, int i, size_t centralField, uint32_t value);

void writeFile(const std::string& path, const std::string& bytes);
std::string readFile(const std::string& path);

// A fresh folder under the system's temporary folder, removed with its
// contents on destruction.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& path() const { return path_; }
    // path()/relative ('/' separated), creating the folders on the way.
    std::string put(const std::string& relative, const std::string& bytes) const;

private:
    std::string path_;
};

// A temporary folder that is the program folder while it lives.
class ProgramFolder : public TempFolder {
public:
    ProgramFolder();
    ~ProgramFolder();
    void putArchive(const std::vector<Entry>& entries) const { put("data.zip", buildZip(entries)); }
};

}  // namespace testzip
