// Backend-independent OS services: run-time helpers, 16-bit text, paths.
#include "platform/os.h"
#include "platform/common/os_detail.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

namespace plat {

namespace {
// With this start value the first result is 41: 214013 + 2531011 = 2745024, shifted right by 16.
uint32_t randState = 1;
}

void seedRandom(uint32_t seed) { randState = seed; }

int random() {
    // Linear congruential generator of the handheld's C library.
    randState = randState * 214013u + 2531011u;
    // Bits 16 to 30 of the state, so results run from 0 to 32767.
    return static_cast<int>((randState >> 16) & 0x7FFF);
}

// Counts 16-bit units up to the terminator, so a surrogate pair counts as two. The text must not
// be null.
size_t wideLength(const char16_t* s) {
    size_t n = 0;
    while (s[n]) ++n;
    return n;
}

// Orders by the value of the first differing unit; a text that is the start of the other sorts
// first, as its terminator is 0.
int wideCompare(const char16_t* a, const char16_t* b) {
    while (*a && *a == *b) { ++a; ++b; }
    return static_cast<int>(*a) - static_cast<int>(*b);
}

char16_t* wideCopy(char16_t* dst, const char16_t* src) {
    char16_t* d = dst;
    // Copies the terminator too, so the target needs wideLength(src) + 1 units.
    while ((*d++ = *src++)) {}
    return dst;
}

std::string wideToUtf8(const char16_t* s) {
    std::string out;
    if (!s) return out;
    for (; *s; ++s) {
        uint32_t c = *s;
        // Looking at s[1] stays inside the text, since at worst it is the terminator. D83D DE00
        // joins to 0x1F600; a surrogate without its partner goes through alone as three bytes.
        if (c >= 0xD800 && c < 0xDC00 && s[1] >= 0xDC00 && s[1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[1] - 0xDC00);
            ++s;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::u16string utf8ToWide(const char* s) {
    std::u16string out;
    if (!s) return out;
    const auto* p = reinterpret_cast<const unsigned char*>(s);
    while (*p) {
        uint32_t c = *p++;
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        // Keeps the payload bits of the lead byte: 5, 4 or 3 for one, two or three following
        // bytes. C3 A9 gives 3, then 3 << 6 | 0x29 = 0xE9.
        if (extra) c &= 0x3F >> extra;
        // Stops at the first byte that is not a continuation. The terminator is none either, so a
        // cut-off sequence cannot lead past the end of the text.
        for (int i = 0; i < extra && (*p & 0xC0) == 0x80; ++i) c = (c << 6) | (*p++ & 0x3F);
        if (c >= 0x10000) {
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

namespace {

// Folds only the letters A to Z; the bytes of other UTF-8 characters must match exactly.
bool equalNoCase(const std::string& a, const char* b) {
    if (a.size() != std::strlen(b)) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

// The entry of folder dir that matches name without regard to case; an
// exact match wins, otherwise the first in directory order.
std::string matchEntry(const std::string& dir, const std::string& name) {
    struct stat st;
    if (::stat((dir + name).c_str(), &st) == 0) return name;
    DIR* d = ::opendir(dir.c_str());
    // Without a match the name is returned as given, so a path to a file yet to be created can
    // still be formed.
    if (!d) return name;
    std::string found = name;
    while (dirent* e = ::readdir(d)) {
        if (equalNoCase(name, e->d_name)) {
            // Copied before the folder is closed, because the entry belongs to the open directory.
            found = e->d_name;
            break;
        }
    }
    ::closedir(d);
    return found;
}

}  // namespace

std::string hostPath(const char* relative) {
    if (!relative) return {};
    std::vector<std::string> parts;
    std::string cur;
    for (const char* p = relative;; ++p) {
        if (*p == '\\' || *p == '/' || *p == 0) {
            if (!cur.empty()) {
                // One ".." voids the whole path, so the result cannot climb out of the program
                // folder by name. Empty parts and "." are dropped: "data\\.\\/a" becomes data and
                // a.
                if (cur == "..") return {};
                if (cur != ".") parts.push_back(cur);
            }
            cur.clear();
            if (*p == 0) break;
        } else {
            cur += *p;
        }
    }
    if (parts.empty()) return {};
    std::string path = programFolder();
    for (size_t i = 0; i < parts.size(); ++i) {
        // Each part is looked up in the folder found so far, so the real spelling of one level is
        // used to search the next. This needs a path that ends in a slash at each step.
        path += matchEntry(path, parts[i]);
        if (i + 1 < parts.size()) path += '/';
    }
    return path;
}

std::string hostPath(const char16_t* relative) {
    if (!relative) return {};
    return hostPath(wideToUtf8(relative).c_str());
}

// Also false when the folder already exists.
bool createDirectory(const std::string& path) {
    return ::mkdir(path.c_str(), 0755) == 0;
}

bool deleteFile(const std::string& path) {
    return ::unlink(path.c_str()) == 0;
}

namespace detail {

std::string executableFolder() {
    std::vector<char> buf(4096);
    ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0) return "./";
    // readlink writes no terminator, so the string is built from the returned length.
    std::string p(buf.data(), static_cast<size_t>(n));
    auto slash = p.rfind('/');
    return slash == std::string::npos ? std::string("./") : p.substr(0, slash + 1);
}

uint32_t machineAvailableMemory() {
    std::ifstream in("/proc/meminfo");
    std::string key;
    uint64_t kb = 0;
    std::string unit;
    while (in >> key >> kb >> unit) {
        if (key == "MemAvailable:") {
            uint64_t bytes = kb * 1024;
            // Capped rather than cut: 8000000 kB is more than 32 bits hold and gives 0xFFFFFFFF.
            return bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(bytes);
        }
    }
    // Falls back to 64 MiB when the entry cannot be read.
    return 64u << 20;
}

}  // namespace detail
}  // namespace plat
