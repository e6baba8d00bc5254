// pack_data ZIP DIR...: packs every file under the given folders into ZIP,
// named by its path relative to its folder ('/' between folders). Later
// folders win on equal names. Sound files are stored, the rest deflated,
// so that the game's archive reader meets both kinds of entry.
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

static bool storedExtension(const std::string& name) {
    auto dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    std::string ext = name.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
    return ext == ".wav" || ext == ".xm";
}

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: pack_data ZIP DIR...\n");
        return 2;
    }
    std::map<std::string, fs::path> entries;  // sorted: the archive is reproducible
    for (int i = 2; i < argc; ++i) {
        fs::path root(argv[i]);
        if (!fs::is_directory(root)) continue;
        for (const auto& e : fs::recursive_directory_iterator(root)) {
            if (!e.is_regular_file()) continue;
            std::string rel = fs::relative(e.path(), root).generic_string();
            if (rel.empty() || rel[0] == '.') continue;
            entries[rel] = e.path();
        }
    }
    std::string tmp = std::string(argv[1]) + ".tmp";
    zipFile zf = zipOpen(tmp.c_str(), APPEND_STATUS_CREATE);
    if (!zf) {
        std::fprintf(stderr, "pack_data: cannot create %s\n", tmp.c_str());
        return 1;
    }
    for (const auto& [name, path] : entries) {
        std::ifstream in(path, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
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
