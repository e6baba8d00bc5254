// A program folder of its own with the engine's file system and the image
// and sprite-definition caches, for tests that load pictures and .spr files
// by name.
#pragma once

#include <string>
#include <vector>

#include "engine/foundation/file_system.h"
#include "engine/foundation/resource_cache.h"
#include "engine/frame/globals.h"
#include "engine/gfx2d/bmp.h"
#include "engine/gfx2d/sprite_definition.h"
#include "engine/gfx2d/sprite_view.h"
#include "platform/headless.h"
#include "tests/support/zip_fixture.h"
#include "tools/common/bmp_writer.h"

// A sprite view whose drawing is not under test: its marking is.
class MarkingView : public SpriteView {
public:
    void draw(Surface&) override {}
};

class Gfx2dEnv {
public:
    // Files are put in the folder before the file system is made, so that
    // the archive, if any, is found.
    void start() {
        fs = new FileSystem;
        fileSystem = fs;
        images = new ResourceCache(imageResourceType);
        images->fileSystem = fs;
        imageCache = images;
        createDefinitionCache();
    }
    ~Gfx2dEnv() {
        destroyDefinitionCache();
        if (images) {
            images->clearNames();
            images->clearObjects();
            delete images;
        }
        imageCache = nullptr;
        delete fs;
        fileSystem = nullptr;
    }

    // Reads the data.zip the build made instead of the test's own folder.
    void useBuiltData() const { plat::headless::setProgramFolder(std::string(QUILLON_BIN_DIR) + "/"); }

    void put(const std::string& relative, const std::string& bytes) const { folder.put(relative, bytes); }
    void putPicture(const std::string& relative, const bmpwriter::Picture& p) const {
        const std::vector<uint8_t> bytes = bmpwriter::encode(p);
        folder.put(relative, std::string(bytes.begin(), bytes.end()));
    }

    testzip::ProgramFolder folder;
    FileSystem* fs = nullptr;
    ResourceCache* images = nullptr;
    ResourceCache* definitions = nullptr;

private:
    void createDefinitionCache() {
        definitions = new ResourceCache(spriteDefinitionResourceType);
        definitions->fileSystem = fs;
        spriteDefinitionCache = definitions;
    }
    void destroyDefinitionCache() {
        // Definitions release their pictures, so they go first.
        if (definitions) {
            definitions->clearNames();
            definitions->clearObjects();
            delete definitions;
        }
        spriteDefinitionCache = nullptr;
    }
};
