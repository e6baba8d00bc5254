// Any bytes as "local.txt", then look-ups and display strings made from
// the same bytes.
#include "engine/foundation/local_text.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {
// A table that reads no file.
struct Table : LocalTextTable {
    Table(const uint8_t* data, size_t size) { loadText(reinterpret_cast<const char*>(data), static_cast<uint32_t>(size)); }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) return 0;
    Table table(data, size);
    for (int32_t i = 0; i < table.count; ++i) {
        const char16_t* text = table.find(table.entries[i].id);
        if (text) {
            size_t n = 0;
            while (text[n]) ++n;
            if (n > size) __builtin_trap();  // a text never outgrows its line
        }
    }
    // Display strings of every length up to 8 from the input's first bytes.
    for (size_t len = 0; len <= 8 && len <= size; ++len) {
        std::vector<char16_t> display(len + 2, 0);
        display[0] = u'#';
        for (size_t i = 0; i < len; ++i) display[i + 1] = data[i];
        table.resolve(display.data());
    }
    return 0;
}
