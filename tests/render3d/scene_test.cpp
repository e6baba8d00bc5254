// The scene's list (order, removal, deletion on request, removal of other
// nodes during a walk) and the two views of a 3D view on a layer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/frame/surface.h"
#include "tests/render3d/scene_fixture.h"
#include "tests/support/frame_capture.h"

using namespace rtest;

namespace {

// The probes' shared log, in call order. Adding a node logs its prepare and destroying one logs
// its deletion, so tests clear it again just before the step they check.
std::vector<std::string> events;

// A scene node that logs its calls. An update result of 0 asks the scene to delete the node;
// removeSelf decides whether the node unlinks itself first or leaves that to the scene.
class Probe : public SceneNode {
public:
    explicit Probe(std::string name, int32_t result = 1) : name(std::move(name)), result(result) {}
    ~Probe() override { events.push_back("delete " + name); }
    void draw(Scene*, Renderer*) override { events.push_back("draw " + name); }
    int32_t update(Scene* scene, Renderer*) override {
        events.push_back("update " + name);
        if (victim) {
            // The victim is unlinked before it is deleted, so the list never points at freed
            // memory. Clearing the pointer keeps a later update from deleting it twice.
            scene->remove(victim);
            delete victim;
            victim = nullptr;
        }
        if (result == 0 && removeSelf) scene->remove(this);
        return result;
    }
    int32_t prepare() override {
        events.push_back("prepare " + name);
        // An unusual value, so that a test can tell prepare's result, passed on by add, from the 1
        // that add gives for a node already in the scene.
        return 7;
    }

    std::string name;
    int32_t result;
    bool removeSelf = true;
    Probe* victim = nullptr;
};

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        events.clear();
        ensureTables();
    }
};

// Counts renders of the scene.
class CountingScene : public Scene {
public:
    void render(Surface* surface, Renderer* r) override {
        ++renders;
        Scene::render(surface, r);
    }
    int32_t renders = 0;
};

}  // namespace

TEST_F(SceneTest, NodesDrawFromTheLastAdded) {
    Scene scene;
    Probe a("a"), b("b"), c("c");
    EXPECT_EQ(scene.add(&a), 7);
    scene.add(&b);
    scene.add(&c);
    EXPECT_EQ(scene.add(&b), 1);  // already in: nothing happens
    Renderer r(0, 10, 0, 10, 240, 16);
    scene.setRenderer(&r);
    std::vector<uint16_t> pixels(2400);
    // The pitch of a surface is in bytes: 240 pixels of 2 bytes make 480.
    Surface surface{16, 2, 480, reinterpret_cast<uint8_t*>(pixels.data()), Rect{0, 0, 240, 10}};
    events.clear();
    // With no renderer given, the scene draws with the one set by setRenderer, whose colour buffer
    // then points at the surface's pixels.
    scene.render(&surface, nullptr);
    EXPECT_EQ(events, (std::vector<std::string>{"draw c", "draw b", "draw a"}));
    EXPECT_EQ(r.target.colourBuffer, pixels.data());
    // The probes are declared after the scene and so are destroyed before it; unlinking them keeps
    // the scene from holding dead nodes.
    for (Probe* p : {&a, &b, &c}) scene.remove(p);
}

TEST_F(SceneTest, RemovingHeadMiddleAndLast) {
    Scene scene;
    Probe a("a"), b("b"), c("c");
    scene.add(&a);
    scene.add(&b);
    scene.add(&c);
    scene.remove(&c);
    EXPECT_EQ(scene.head, &b);
    EXPECT_EQ(b.previous, nullptr);
    EXPECT_EQ(c.inScene, 0);
    scene.remove(&c);  // not in the scene: nothing
    scene.remove(&a);
    EXPECT_EQ(b.next, nullptr);
    scene.remove(&b);
    EXPECT_EQ(scene.head, nullptr);
    EXPECT_EQ(a.inScene + b.inScene + c.inScene, 0);
}

TEST_F(SceneTest, UpdateDeletesNodesThatAskAndGoesOn) {
    Scene scene;
    Probe* a = new Probe("a");
    Probe* b = new Probe("b", 0);
    Probe* c = new Probe("c");
    scene.add(a);
    scene.add(b);
    scene.add(c);
    events.clear();
    scene.update();
    // The walk goes on to a although b, the node it was at, has been freed.
    EXPECT_EQ(events, (std::vector<std::string>{"update c", "update b", "delete b", "update a"}));
    EXPECT_EQ(scene.head, c);
    EXPECT_EQ(c->next, a);
    // A node that asks for deletion without removing itself is unlinked
    // before it is deleted.
    c->result = 0;
    c->removeSelf = false;
    events.clear();
    scene.update();
    EXPECT_EQ(events, (std::vector<std::string>{"update c", "delete c", "update a"}));
    EXPECT_EQ(scene.head, a);
    EXPECT_EQ(a->previous, nullptr);
    scene.remove(a);
    delete a;
}

TEST_F(SceneTest, NodeMayDeleteTheNodeAfterItDuringTheWalk) {
    Scene scene;
    Probe* a = new Probe("a");
    Probe* b = new Probe("b");
    Probe* c = new Probe("c");
    scene.add(a);
    scene.add(b);
    scene.add(c);
    // A next pointer saved before calling c's update would still lead to b, so the walk has to
    // take account of removals made during the call.
    c->victim = b;  // c runs first and deletes b, the next in line
    events.clear();
    scene.update();
    EXPECT_EQ(events, (std::vector<std::string>{"update c", "delete b", "update a"}));
    scene.remove(a);
    scene.remove(c);
    delete a;
    delete c;
}

TEST_F(SceneTest, ViewWithoutRendererDrawsNothingWhileTheBackdropClears) {
    Scene scene;
    ViewScreen screen(&scene, 45, 225, 0, 240, false);
    Probe p("p");
    scene.add(&p);
    // Row 100 and column 10 lie inside the view, so clearing must replace this depth. The back
    // buffer is filled next, to tell cleared pixels from untouched ones.
    screen.renderer->target.depthBuffer[100 * 240 + 10] = 0x1234;
    std::fill(screen.display.backBuffer, screen.display.backBuffer + 240 * 320, 0x4444);
    events.clear();
    presentFrame();
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(screen.renderer->target.depthBuffer[100 * 240 + 10], DEPTH_EMPTY);
    EXPECT_EQ(screen.display.backBuffer[100 * 240 + 10], 0);     // viewport cleared
    EXPECT_EQ(screen.display.backBuffer[10 * 240 + 10], 0x4444);  // outside it kept
    EXPECT_EQ(screen.renderer->target.colourBuffer, screen.display.backBuffer);
    scene.remove(&p);
}

TEST_F(SceneTest, ViewsRedrawEveryFrameAndRenderOncePerFrame) {
    CountingScene scene;
    // The view ends at column 120, which leaves the right half of the layer free for a change that
    // does not overlap it.
    ViewScreen screen(&scene, 45, 225, 0, 120);
    Probe p("p");
    scene.add(&p);
    presentFrame();
    EXPECT_EQ(scene.renders, 1);
    // Something else changes beside the view: its rows now come as more
    // than one dirty rectangle, each touching the view.
    screen.layer->invalidate(Rect{200, 100, 210, 110});
    // However many dirty rectangles the view's rows are split into, the scene must be rendered
    // once for the frame.
    presentFrame();
    EXPECT_EQ(scene.renders, 2);
    // Nothing was invalidated since the last frame, yet the view is drawn again.
    presentFrame();
    EXPECT_EQ(scene.renders, 3);
    scene.remove(&p);
}
