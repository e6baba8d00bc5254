// Any byte string through the picture loader, with the load flags taken
// from the first four bytes so that every pixel layout is exercised.
#include <cstddef>
#include <cstdint>

#include "engine/gfx2d/bmp.h"
#include "engine/gfx2d/image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    uint32_t flags = 0;
    if (size >= 6 && data[0] == 'F' && data[1] == 'L') {
        flags = static_cast<uint32_t>(data[2]) << 8 | static_cast<uint32_t>(data[3]) << 16 |
                static_cast<uint32_t>(data[4]) << 24 | data[5];
        data += 6;
        size -= 6;
    }
    Image* image = loadImageFromMemory(data, size, flags);
    if (image) {
        // Touch every pixel and alpha value, then grow an outline: both
        // must stay inside the buffers the decoder made.
        uint32_t sum = 0;
        const int32_t area = image->width * image->height;
        for (int32_t i = 0; i < area; ++i) sum += image->pixels[i] + (image->alpha ? image->alpha[i] : 0u);
        if (area <= 65536) image->outline(static_cast<uint16_t>(sum));
        delete image;
    }
    return 0;
}
