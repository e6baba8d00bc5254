// The data.zip that the build packs beside the executables: every file of
// data/ and of the generators' output is found in it under its game name,
// spelt with '\' and in any letter case, with its bytes intact.
#include "engine/foundation/file_system.h"
#include "engine/foundation/heap.h"
#include "engine/foundation/zip_archive.h"
#include "platform/headless.h"
#include "platform/os.h"
#include "tests/support/zip_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Game name -> bytes, as the packer chooses them: later folders win on
// names equal without regard to case; hidden files are left out.
std::map<std::string, std::pair<std::string, std::string>> expectedEntries() {
    std::map<std::string, std::pair<std::string, std::string>> out;
    for (const fs::path& root : {fs::path(QUILLON_SOURCE_DIR) / "data", fs::path(QUILLON_BIN_DIR) / ".." / "gen"}) {
        if (!fs::is_directory(root)) continue;
        for (const auto& e : fs::recursive_directory_iterator(root)) {
            if (!e.is_regular_file()) continue;
            fs::path rel = fs::relative(e.path(), root);
            bool hidden = false;
            for (const auto& part : rel) hidden = hidden || part.string().starts_with(".");
            if (hidden) continue;
            out[lower(rel.generic_string())] = {rel.generic_string(), testzip::readFile(e.path().string())};
        }
    }
    return out;
}

TEST(BuiltDataArchive, HoldsEveryDataAndGeneratedFile) {
    plat::headless::setProgramFolder(QUILLON_BIN_DIR);
    FileSystem fsys;
    ZipArchive* archive = static_cast<ArchiveSource*>(fsys.source(1))->archive;
    ASSERT_NE(archive, nullptr) << "data.zip missing beside the executables";
    auto expected = expectedEntries();
    EXPECT_EQ(archive->entryCount(), expected.size());
    for (const auto& [key, entry] : expected) {
        const auto& [name, bytes] = entry;
        std::string gameName = name;
        std::replace(gameName.begin(), gameName.end(), '/', '\\');
        for (const std::string& query : {gameName, lower(gameName), name}) {
            std::u16string wide = plat::utf8ToWide(query.c_str());
            ASSERT_EQ(ZipArchive::locate(archive, query.c_str(), ZIP_CASE_FOLD), ZIP_LOCATE_FOUND) << query;
            uint8_t* data = nullptr;
            uint32_t size = 0;
            // Through the archive source itself: a loose file in the bin
            // folder must not stand in for the entry.
            ASSERT_EQ(fsys.source(1)->readAll(wide.c_str(), &data, &size), FILE_FOUND) << query;
            EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), bytes) << query;
            heapFree(data);
        }
    }
    plat::headless::setProgramFolder("");
}

}  // namespace
