// Engine start makes the file system and the caches that load through it
// before the game's start hook runs; engine stop deletes them.
#include "engine/foundation/file_system.h"
#include "engine/foundation/heap.h"
#include "engine/foundation/resource_cache.h"
#include "engine/frame/engine_start.h"
#include "engine/frame/globals.h"
#include "tests/support/zip_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string seenAtStart;

int recordingStart() {
    uint8_t* data = nullptr;
    uint32_t size = 0;
    // Both caches must point at the very object the global holds, and both must start with
    // keepNamed at 0. The && chain tests a pointer before it is followed, so a missing global
    // gives false instead of a crash.
    bool ready = fileSystem && imageCache && imageCache->fileSystem == fileSystem && imageCache->keepNamed == 0 &&
                 spriteDefinitionCache && spriteDefinitionCache->fileSystem == fileSystem &&
                 spriteDefinitionCache->keepNamed == 0;
    if (ready && fileSystem->readAll(u"Race\\Setup.txt", &data, &size) == FILE_FOUND) {
        seenAtStart.assign(reinterpret_cast<char*>(data), size);
        heapFree(data);
    }
    // engineStart is expected to return the hook's result, so 7 proves that the hook ran and found
    // the globals ready.
    return ready ? 7 : 0;
}

int noExit() { return 0; }

TEST(EngineGlobals, StartMakesThemStopDeletesThem) {
    testzip::ProgramFolder dir;
    dir.putArchive({{"race/setup.txt", "from the archive", true}});
    GameHooks previous = setGameHooks({recordingStart, noExit});
    EXPECT_EQ(engineStart(), 7);
    EXPECT_EQ(seenAtStart, "from the archive");
    engineStop();
    EXPECT_EQ(fileSystem, nullptr);
    EXPECT_EQ(imageCache, nullptr);
    EXPECT_EQ(spriteDefinitionCache, nullptr);
    // setGameHooks returned the hooks it replaced. They go back in so that later tests in this
    // process do not run recordingStart.
    setGameHooks(previous);
}

}  // namespace
