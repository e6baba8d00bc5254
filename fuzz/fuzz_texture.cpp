// Any byte string through the texture loader; a texture it returns must
// hold side x side texels.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/render3d/texture.h"

static volatile int64_t sink;  // keeps the reads

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xFFFFFFFFu)
        return 0;
    Texture* t = textureFromBmp8(data, static_cast<uint32_t>(size));
    if (t == nullptr)
        return 0;
    if (t->log2Width < 1 || t->log2Width > TEXTURE_MAX_LOG2)
        std::abort();
    uint32_t sum = 0;
    const int32_t count = t->side() * t->side();
    for (int32_t i = 0; i < count; ++i) sum += t->texels[i];
    freeTexture(t);
    sink = sum;
    return 0;
}
