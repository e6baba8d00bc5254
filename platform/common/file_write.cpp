// Files the game keeps between runs (the save, the recorded runs) are
// replaced whole: a full disk, a killed program or a power cut while
// writing must never leave half a file where the old one was.
#include "platform/common/os_detail.h"
#include "platform/os.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace plat {

namespace {

// Bytes a write may put down before the disk "fills"; -1 for no limit.
int64_t writeAllowance = -1;

// The rename is only as durable as the folder entry it changes.
void syncFolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

bool replaceFile(const std::string& path, const void* data, size_t size) {
    if (path.empty()) return false;
    const std::string temporary = path + ".new";
    std::FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f) return false;
    size_t allowed = size;
    if (writeAllowance >= 0 && static_cast<uint64_t>(writeAllowance) < size) allowed = static_cast<size_t>(writeAllowance);
    bool whole = allowed == size && (size == 0 || std::fwrite(data, 1, size, f) == size);
    if (!whole && allowed > 0) std::fwrite(data, 1, allowed, f);  // what a full disk lets through
    // A full disk may only show at the flush or the close.
    if (std::fflush(f) != 0 || ::fsync(::fileno(f)) != 0) whole = false;
    if (std::fclose(f) != 0) whole = false;
    if (!whole || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    syncFolderOf(path);
    return true;
}

namespace detail {
void setWriteAllowance(int64_t bytes) { writeAllowance = bytes; }
}  // namespace detail

}  // namespace plat
