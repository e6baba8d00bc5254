// A program folder for the world tests: the build's data.zip (the demo
// models and sprites) plus loose files a test writes beside it, with the
// file system, caches and model slots over it as the game start makes them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/render3d/mesh.h"
#include "tests/render3d/scene_fixture.h"
#include "tests/support/zip_fixture.h"
#include "tools/common/g3d_writer.h"

namespace wtest {

class WorldFolder {
public:
    WorldFolder() {
        folder.put("data.zip", testzip::readFile(std::string(QUILLON_BIN_DIR) + "/data.zip"));
        world = std::make_unique<rtest::ModelWorld>(folder.path());
    }
    // A loose model file under models/.
    void putModel(const std::string& name, const g3dwriter::Model& model) const {
        const std::vector<uint8_t> bytes = g3dwriter::encode(model);
        folder.put("models/" + name, std::string(bytes.begin(), bytes.end()));
    }

    testzip::TempFolder folder;
    std::unique_ptr<rtest::ModelWorld> world;
};

inline int32_t units(double u) { return static_cast<int32_t>(u * 65536); }
inline Vec3 vec(double x, double y, double z) { return {units(x), units(y), units(z)}; }

}  // namespace wtest
