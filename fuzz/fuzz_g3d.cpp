// Any byte string through the .g3d reader. Every face the reader keeps
// must index existing vertices; the clone must copy exactly what is there.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/render3d/mesh.h"

static volatile int64_t sink;  // keeps the reads

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xFFFFFFFFu)
        return 0;
    Mesh* mesh = parseG3d(data, static_cast<uint32_t>(size));
    if (mesh == nullptr)
        return 0;
    int64_t sum = mesh->radius;
    for (int32_t i = 0; i < mesh->faceCount; ++i) {
        const MeshFace& f = mesh->faces[i];
        if (f.cornerCount() != 3 && f.cornerCount() != 4)
            std::abort();
        for (int c = 0; c < f.cornerCount(); ++c) {
            if (f.corners[c].vertex < 0 || f.corners[c].vertex >= mesh->vertexCount)
                std::abort();
            sum += mesh->vertices[f.corners[c].vertex].x + f.corners[c].u;
        }
    }
    for (int32_t i = 0; i < mesh->normalCount; ++i) sum += mesh->normals[i].z;
    if (mesh->material != nullptr)
        sum += static_cast<int64_t>(std::strlen(mesh->material));
    Mesh* copy = mesh->clone();
    if (copy->faceCount != mesh->faceCount || copy->vertexCount != mesh->vertexCount ||
        (mesh->faceCount > 0 && std::memcmp(copy->faces, mesh->faces, sizeof(MeshFace) * mesh->faceCount) != 0))
        std::abort();
    freeMesh(copy);
    freeMesh(mesh);
    sink = sum;
    return 0;
}
