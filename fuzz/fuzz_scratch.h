// A scratch program folder for fuzz targets that load through the file
// system: made fresh under /tmp on first use and removed at exit.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzzscratch {

inline std::string folder;

// Makes the folder, named after the target so parallel runs never meet.
inline void makeFolder(const char* target) {
    std::string pattern = std::string("/tmp/quillon_fuzz_") + target + "_XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    folder = pattern;
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    });
}

// Writes a file under the folder, making its parent folders.
inline void writeBytes(const std::string& name, const void* data, size_t size) {
    const std::string path = folder + "/" + name;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
}

inline void writeBytes(const std::string& name, const std::string& bytes) {
    writeBytes(name, bytes.data(), bytes.size());
}

}  // namespace fuzzscratch
