/*
 * Makes small zip archives with minizip and then falsifies single header fields in the resulting
 * bytes. buildZip goes through a temporary file and returns its contents as a string. The patch
 * functions find a record with centralRecordOffset and overwrite it in place, so the image keeps
 * its length and later offsets stay valid. TempFolder and ProgramFolder hold files on disk for as
 * long as the object lives.
 */
#include "tests/support/zip_fixture.h"

#include "platform/headless.h"

#include <minizip/zip.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

namespace testzip {

namespace {

// Zip fields are little-endian. The casts through unsigned char keep a byte such as 0x80 from
// spreading its sign over the higher bytes. The caller must make sure that at + 3 lies inside the
// string.
uint32_t getU32(const std::string& b, size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

uint16_t getU16(const std::string& b, size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}

// Returns only a pattern; mkstemp or mkdtemp replaces the six X's in place and creates the file or
// folder.
std::string makeTempName(const char* stem) {
    std::string templ = (fs::temp_directory_path() / (std::string(stem) + "XXXXXX")).string();
    return templ;
}

}  // namespace

std::string buildZip(const std::vector<Entry>& entries) {
    std::string path = makeTempName("quillon_zip_");
    int fd = ::mkstemp(path.data());
    if (fd < 0) throw std::runtime_error("mkstemp failed");
    ::close(fd);
    zipFile zf = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zf) throw std::runtime_error("zipOpen failed");
    for (const Entry& e : entries) {
        zip_fileinfo info{};
        int method = e.deflate ? Z_DEFLATED : 0;
        if (zipOpenNewFileInZip(zf, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method,
                                e.deflate ? Z_BEST_COMPRESSION : 0) != ZIP_OK ||
            zipWriteInFileInZip(zf, e.data.data(), static_cast<unsigned>(e.data.size())) != ZIP_OK ||
            zipCloseFileInZip(zf) != ZIP_OK)
            throw std::runtime_error("zip writer failed on " + e.name);
    }
    // The central directory is written on closing, so the file can be read back only after this.
    zipClose(zf, nullptr);
    std::string bytes = readFile(path);
    fs::remove(path);
    return bytes;
}

std::string numberedName(int i, const std::string& prefix) {
    char buf[16];
    // Pads to four digits: 7 gives "bulk/file0007.txt" with the default prefix.
    std::snprintf(buf, sizeof buf, "%04d", i);
    return prefix + buf + ".txt";
}

std::vector<Entry> numberedEntries(int n, const std::string& prefix) {
    std::vector<Entry> out;
    out.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        std::string name = numberedName(i, prefix);
        out.push_back({name, "content of " + name, i % 2 == 0});
    }
    return out;
}

size_t centralRecordOffset(const std::string& zip, int i) {
    if (zip.size() < 22) return std::string::npos;
    // Searches backwards from the last place where the 22-byte end record fits, so a trailing
    // archive comment is allowed for. The index is unsigned, hence the test for 0 before it is
    // decremented.
    for (size_t at = zip.size() - 22;; --at) {
        if (getU32(zip, at) == 0x06054b50u) {
            size_t pos = getU32(zip, at + 16);
            for (int k = 0; k < i; ++k) {
                if (pos + 46 > zip.size()) return std::string::npos;
                // A record is 46 fixed bytes plus its name, extra field and comment. With a
                // 17-byte name and nothing else the next one starts 63 bytes on.
                pos += 46 + getU16(zip, pos + 28) + getU16(zip, pos + 30) + getU16(zip, pos + 32);
            }
            // One entry past the last lands on the end record; without an archive comment only 22
            // bytes remain there, so the result is npos.
            return pos + 46 <= zip.size() ? pos : std::string::npos;
        }
        if (at == 0) return std::string::npos;
    }
}

void putU16(std::string& b, size_t at, uint16_t v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>(v >> 8);
}

void putU32(std::string& b, size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) b[at + static_cast<size_t>(k)] = static_cast<char>((v >> (8 * k)) & 0xFF);
}

void patchCentral32(std::string& zip, int i, size_t field, uint32_t value) {
    size_t at = centralRecordOffset(zip, i);
    if (at == std::string::npos) throw std::runtime_error("no such central record");
    putU32(zip, at + field, value);
}

void patchCentral16(std::string& zip, int i, size_t field, uint16_t value) {
    size_t at = centralRecordOffset(zip, i);
    if (at == std::string::npos) throw std::runtime_error("no such central record");
    putU16(zip, at + field, value);
}

void patchSizeEverywhere(std::string& zip, int i, size_t centralField, uint32_t value) {
    size_t at = centralRecordOffset(zip, i);
    if (at == std::string::npos) throw std::runtime_error("no such central record");
    size_t local = getU32(zip, at + CENTRAL_LOCAL_OFFSET);
    // Local header sizes lie 2 bytes before their central counterparts.
    if (local + 30 > zip.size() || centralField < 20) throw std::runtime_error("bad local header");
    putU32(zip, at + centralField, value);
    // Central field 20 is local field 18, and 24 is 22.
    putU32(zip, local + centralField - 2, value);
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

// A file that cannot be opened gives an empty string, not an exception.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TempFolder::TempFolder() {
    std::string templ = makeTempName("quillon_test_");
    if (!::mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    path_ = templ;
}

TempFolder::~TempFolder() {
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

std::string TempFolder::put(const std::string& relative, const std::string& bytes) const {
    fs::path p = fs::path(path_) / relative;
    fs::create_directories(p.parent_path());
    writeFile(p.string(), bytes);
    return p.string();
}

ProgramFolder::ProgramFolder() { plat::headless::setProgramFolder(path()); }
// This body runs before ~TempFolder, so the setting changes while the folder still exists.
ProgramFolder::~ProgramFolder() { plat::headless::setProgramFolder(""); }

}  // namespace testzip
