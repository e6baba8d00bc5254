// Replays every file of the folders (or files) given on the command line
// through the fuzz entry point, so fuzz targets also run without libFuzzer.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// The input being replayed; a target that ends the program on it (the
// fatal reports exit with code 0) fails the replay, as libFuzzer would.
static std::string replaying;

static void failWhenAnInputEndedTheProgram() {
    if (replaying.empty()) return;
    std::fflush(stdout);
    std::fprintf(stderr, "replaying %s ended the program\n", replaying.c_str());
    std::fflush(stderr);
    ::_exit(1);
}

static void runFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    replaying = p.string();
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    replaying.clear();
}

int main(int argc, char** argv) {
    std::atexit(failWhenAnInputEndedTheProgram);
    int count = 0;
    for (int i = 1; i < argc; ++i) {
        std::filesystem::path p(argv[i]);
        if (std::filesystem::is_directory(p)) {
            for (const auto& e : std::filesystem::recursive_directory_iterator(p))
                if (e.is_regular_file()) { runFile(e.path()); ++count; }
        } else if (std::filesystem::exists(p)) {
            runFile(p);
            ++count;
        }
    }
    std::printf("replayed %d inputs\n", count);
    return 0;
}
