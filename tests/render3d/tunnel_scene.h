// A tunnel of the demo tube pieces, drawn far to near with each piece's
// faces sorted: the camera sits inside the first piece, off its centre
// line and turned a little, so that the walls cross the near plane and
// the side planes. Shared by the golden frames and the benchmark; needs
// the models of data.zip through the model slots.
#pragma once

#include <vector>

#include "engine/frame/surface.h"
#include "engine/render3d/fill_routines.h"
#include "engine/render3d/object3d.h"
#include "engine/render3d/renderer.h"
#include "engine/render3d/scene.h"

namespace rtest {

class TunnelScene : public Scene {
public:
    ~TunnelScene() override { clear(); }

    // Far to near by camera depth of the pieces' origins, each piece with
    // its faces sorted.
    void render(Surface* surface, Renderer* r) override {
        if (!renderer) return;
        renderer->target.colourBuffer = reinterpret_cast<uint16_t*>(surface->pixels);
        std::vector<Object3D*> order(pieces.rbegin(), pieces.rend());
        for (Object3D* piece : order) piece->drawSorted(this, renderer);
    }

    void build() {
        // Three straight pieces along +z, then a bend toward +x and one
        // more straight piece after it.
        const double zs[] = {0, 10, 20};
        for (double z : zs) addPiece("tube_straight.g3d", 0, 0, z, 0);
        addPiece("tube_bend.g3d", 0, 0, 30, 0);
        addPiece("tube_straight.g3d", 10, 0, 40, 1024);
    }

    void placeCamera(Renderer* r) {
        r->position = {static_cast<int64_t>(1.2 * 65536), static_cast<int64_t>(0.8 * 65536), static_cast<int64_t>(2.0 * 65536)};
        Mat3 yaw;
        rotY(yaw, 40);
        matTranspose(r->cameraMatrix, yaw);
    }

    void clear() {
        for (Object3D* p : pieces) {
            remove(p);
            delete p;
        }
        pieces.clear();
    }

    std::vector<Object3D*> pieces;

private:
    void addPiece(const char* model, double x, double y, double z, int32_t yaw) {
        Object3D* p = new Object3D;
        p->setModels(model, nullptr, 1000 * 0x10000, model, nullptr, 1000 * 0x10000, model, nullptr, 1000 * 0x10000);
        p->position = {static_cast<int64_t>(x * 65536), static_cast<int64_t>(y * 65536), static_cast<int64_t>(z * 65536)};
        p->setOrientation(0, yaw, 0, 0x10000);
        p->setFill(FILL_PERSPECTIVE | FILL_DEPTH_TEST);
        add(p);
        pieces.push_back(p);
    }
};

}  // namespace rtest
