// A program folder for the world tests: the build's data.zip (the demo
// models and sprites) plus loose files a test writes beside it, with the
// file system, caches and model slots over it as the game start makes them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/resource_cache.h"
#include "engine/frame/globals.h"
#include "engine/gfx2d/bmp.h"
#include "engine/gfx2d/sprite_definition.h"
#include "engine/render3d/mesh.h"
#include "tools/common/bmp_writer.h"
#include "tests/render3d/scene_fixture.h"
#include "tests/support/zip_fixture.h"
#include "tools/common/g3d_writer.h"

namespace wtest {

class WorldFolder {
public:
    WorldFolder() {
        folder.put("data.zip", testzip::readFile(std::string(QUILLON_BIN_DIR) + "/data.zip"));
        world = std::make_unique<rtest::ModelWorld>(folder.path());
        images = new ResourceCache(imageResourceType);
        images->fileSystem = fileSystem;
        imageCache = images;
        definitions = new ResourceCache(spriteDefinitionResourceType);
        definitions->fileSystem = fileSystem;
        spriteDefinitionCache = definitions;
    }
    ~WorldFolder() {
        // Definitions release their pictures, so they go first.
        for (ResourceCache* cache : {definitions, images}) {
            cache->clearNames();
            cache->clearObjects();
            delete cache;
        }
        spriteDefinitionCache = imageCache = nullptr;
    }
    WorldFolder(const WorldFolder&) = delete;
    WorldFolder& operator=(const WorldFolder&) = delete;

    // A pickup picture in three sizes (side 64, 32, 16) of `frames` square
    // frames stacked top to bottom, each a disc of its own colour on the
    // colour key, drawn zoomed about its centre: <name>_64.spr and so on.
    void putPickup(const std::string& name, int32_t frames) const {
        static const bmpwriter::Colour colours[] = {
            {40, 220, 255, 255}, {255, 200, 40, 255}, {120, 255, 90, 255}, {255, 90, 200, 255}};
        for (int32_t side : {64, 32, 16}) {
            bmpwriter::Picture p;
            p.width = side;
            p.height = side * frames;
            p.bitsPerPixel = 24;
            p.pixels.resize(static_cast<size_t>(p.width) * p.height, bmpwriter::Colour{255, 0, 255, 255});
            for (int32_t f = 0; f < frames; ++f) {
                for (int32_t y = 0; y < side; ++y) {
                    for (int32_t x = 0; x < side; ++x) {
                        const double dx = x + 0.5 - side / 2.0, dy = y + 0.5 - side / 2.0;
                        const double r2 = (dx * dx + dy * dy) / (side * side / 4.0);
                        if (r2 > 1) continue;
                        bmpwriter::Colour c = colours[f % 4];
                        if (r2 < 0.2) c = {255, 255, 255, 255};  // a bright core
                        p.pixels[static_cast<size_t>(f * side + y) * side + x] = c;
                    }
                }
            }
            const std::string base = "pickups/" + name + "_" + std::to_string(side);
            const std::vector<uint8_t> bytes = bmpwriter::encode(p);
            folder.put(base + ".bmp", std::string(bytes.begin(), bytes.end()));
            folder.put(base + ".spr", "bmp = \"" + base + ".bmp\"\nStripes = " + std::to_string(side) +
                                          "\nDefFlags = TRANS_COLOR | RZ_ZOOMED | GRAB_CENTER\n");
        }
    }
    // A loose model file under models/.
    void putModel(const std::string& name, const g3dwriter::Model& model) const {
        const std::vector<uint8_t> bytes = g3dwriter::encode(model);
        folder.put("models/" + name, std::string(bytes.begin(), bytes.end()));
    }

    testzip::TempFolder folder;
    std::unique_ptr<rtest::ModelWorld> world;
    ResourceCache* images = nullptr;
    ResourceCache* definitions = nullptr;
};

inline int32_t units(double u) { return static_cast<int32_t>(u * 65536); }
inline Vec3 vec(double x, double y, double z) { return {units(x), units(y), units(z)}; }

}  // namespace wtest
