// Looking names up in a 3,000-entry archive: the game's in-memory index
// against the unzip library's own walk over the central directory.
#include "engine/foundation/zip_archive.h"

#include <benchmark/benchmark.h>
#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Builds a zip file of 3,000 small entries once, then times one list of names against it in two
// ways. The first benchmark to call bench() triggers the building before its own loop starts, so
// neither timing includes it. Both loops step through the shared list in the same order, which
// keeps their mix of hits and misses comparable.
constexpr int kEntries = 3000;

std::string entryName(int i) {
    static const char* const folders[] = {"race", "menu", "models", "sound", "sprites"};
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s/asset_%04d.dat", folders[i % 5], i);
    return buf;
}

// One archive for the whole run, removed at exit.
struct BenchArchive {
    std::string path;
    ZipArchive* archive = nullptr;
    std::vector<std::string> queries;

    BenchArchive() {
        // The process id in the name keeps two runs at the same time from writing to one file.
        path = (std::filesystem::temp_directory_path() / ("quillon_bench_" + std::to_string(::getpid()) + ".zip"))
                   .string();
        zipFile zf = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
        for (int i = 0; i < kEntries; ++i) {
            zip_fileinfo info{};
            std::string name = entryName(i);
            // Odd entries are deflated and even ones stored; each holds just its own name, since
            // only lookups are timed.
            zipOpenNewFileInZip(zf, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, i % 2 ? Z_DEFLATED : 0,
                                i % 2 ? Z_DEFAULT_COMPRESSION : 0);
            zipWriteInFileInZip(zf, name.data(), static_cast<unsigned>(name.size()));
            zipCloseFileInZip(zf);
        }
        zipClose(zf, nullptr);
        archive = ZipArchive::open(path.c_str());
        // Early, middle and late entries in other letter cases, and misses.
        for (int i = 0; i < kEntries; i += 97) {
            // Steps of 97 give 31 names, 0 to 2910. Entry 97 falls in folder 97 % 5 = 2 and, being
            // odd, is asked for as MODELS/ASSET_0097.DAT, so a lookup that minded case would miss
            // it.
            std::string q = entryName(i);
            if (i % 2)
                for (char& c : q) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            queries.push_back(q);
        }
        queries.push_back("race/missing.dat");
        queries.push_back("sound/none.wav");
    }
    ~BenchArchive() {
        ZipArchive::close(archive);
        std::remove(path.c_str());
    }
};

BenchArchive& bench() {
    static BenchArchive b;
    return b;
}

void BM_ArchiveFindIndexed(benchmark::State& state) {
    BenchArchive& b = bench();
    size_t i = 0;
    for (auto _ : state) {
        int32_t r = ZipArchive::locate(b.archive, b.queries[i].c_str(), ZIP_CASE_FOLD);
        benchmark::DoNotOptimize(r);
        if (++i == b.queries.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ArchiveFindIndexed);

void BM_ArchiveFindScan(benchmark::State& state) {
    BenchArchive& b = bench();
    size_t i = 0;
    for (auto _ : state) {
        // The walk starts at the first entry on every call, so late names cost more than early
        // ones and a miss passes all 3,000.
        int r = unzLocateFile(b.archive->handle(), b.queries[i].c_str(), 2);  // 2: without regard to case
        benchmark::DoNotOptimize(r);
        if (++i == b.queries.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ArchiveFindScan);

}  // namespace
