// The archive index over any bytes, then every indexed entry found by its
// name and read to its end, and a lookup that misses (the directory scan).
#include "engine/foundation/zip_archive.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xFFFFFFFFu) return 0;
    ZipArchive* a = ZipArchive::openMemory(data, static_cast<uint32_t>(size));
    if (!a) return 0;
    static unsigned char buffer[4096];
    for (int32_t i = 0; i < a->indexCount(); ++i) {
        if (ZipArchive::locate(a, a->indexEntry(i).name, ZIP_CASE_FOLD) != ZIP_LOCATE_FOUND) continue;
        uint32_t entrySize = 0;
        if (a->currentSize(&entrySize) != 0 || a->openCurrent() != 0) continue;
        uint32_t total = 0;
        while (uint32_t n = a->readCurrent(buffer, sizeof buffer)) {
            total += n;
            if (total > entrySize) __builtin_trap();  // more bytes than the entry claims
        }
        a->closeCurrent();
    }
    ZipArchive::locate(a, "no/such\\Entry.txt", ZIP_CASE_EXACT);
    ZipArchive::close(a);
    return 0;
}
