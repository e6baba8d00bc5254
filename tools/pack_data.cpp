// pack_data ZIP DIR...: packs every file under the given folders into ZIP,
// named by its path relative to its folder ('/' between folders). The game
// finds names without regard to letter case, so names are equal when they
// differ only in case, and later folders win on equal names. Sound files
// (already dense, and read in place by the sound code) are stored, the rest
// deflated, so that the game's archive reader meets both kinds of entry.
// Hidden files and folders (a name starting with '.') are left out.
#include <minizip/zip.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

static std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

static bool storedExtension(const std::string& name) {
    auto dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    std::string ext = lower(name.substr(dot));
    return ext == ".wav" || ext == ".xm";
}

static bool hidden(const fs::path& rel) {
    for (const auto& part : rel) {
        std::string s = part.string();
        if (!s.empty() && s[0] == '.') return true;
    }
    return rel.empty();
}

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: pack_data ZIP DIR...\n");
        return 2;
    }
    // Keyed by the lower-case name, so that the archive is reproducible
    // and a later folder's file replaces one whose name differs in case.
    std::map<std::string, std::pair<std::string, fs::path>> entries;
    for (int i = 2; i < argc; ++i) {
        fs::path root(argv[i]);
        if (!fs::is_directory(root)) continue;
        for (const auto& e : fs::recursive_directory_iterator(root)) {
            if (!e.is_regular_file()) continue;
            fs::path relPath = fs::relative(e.path(), root);
            if (hidden(relPath)) continue;
            std::string rel = relPath.generic_string();
            if (rel.size() > 255) {
                std::fprintf(stderr, "pack_data: name over 255 bytes, the game cannot find it: %s\n", rel.c_str());
                return 1;
            }
            entries[lower(rel)] = {rel, e.path()};
        }
    }
    std::string tmp = std::string(argv[1]) + ".tmp";
    zipFile zf = zipOpen(tmp.c_str(), APPEND_STATUS_CREATE);
    if (!zf) {
        std::fprintf(stderr, "pack_data: cannot create %s\n", tmp.c_str());
        return 1;
    }
    for (const auto& [key, entry] : entries) {
        const auto& [name, path] = entry;
        std::ifstream in(path, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in.eof() && in.fail()) {
            std::fprintf(stderr, "pack_data: cannot read %s\n", path.string().c_str());
            zipClose(zf, nullptr);
            return 1;
        }
        zip_fileinfo info{};
        int method = storedExtension(name) ? 0 : Z_DEFLATED;
        if (zipOpenNewFileInZip(zf, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method,
                                method ? Z_DEFAULT_COMPRESSION : 0) != ZIP_OK ||
            zipWriteInFileInZip(zf, bytes.data(), static_cast<unsigned>(bytes.size())) != ZIP_OK ||
            zipCloseFileInZip(zf) != ZIP_OK) {
            std::fprintf(stderr, "pack_data: failed on %s\n", name.c_str());
            zipClose(zf, nullptr);
            return 1;
        }
    }
    if (zipClose(zf, nullptr) != ZIP_OK) return 1;
    fs::rename(tmp, argv[1]);
    return 0;
}
