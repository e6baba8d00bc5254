// Headless display: the frame buffer lives in memory, so tests read back
// what reached it and count the calls the display made.
#include "platform/common/frame_buffer.h"
#include "platform/display.h"
#include "platform/headless.h"

namespace plat {

namespace {
detail::FrameBuffer frame;
detail::FrameBuffer fixedFrame;
// Kept apart from the buffer so that framePitch can answer before anything is laid out.
FramePitch requestedPitch{2, 2 * PANEL_WIDTH};
headless::DisplayCalls calls;
bool lastWasFixed = false;

// The pitch matters only for a buffer not laid out yet; otherwise the existing pixels stay
// untouched.
detail::FrameBuffer& ensure(detail::FrameBuffer& fb, FramePitch p) {
    if (fb.empty()) fb.layout(p);
    return fb;
}
}  // namespace

bool openDisplay(Window*) {
    ++calls.openDisplay;
    ensure(frame, requestedPitch);
    return true;
}

void closeDisplay() { ++calls.closeDisplay; }

FramePitch framePitch() { return requestedPitch; }

uint8_t* beginDraw() {
    ++calls.beginDraw;
    lastWasFixed = false;
    // With the default pitches, pixel (3, 2) lies 3 * 2 + 2 * 480 = 966 bytes after this address.
    return ensure(frame, requestedPitch).origin();
}

void endDraw() {
    ++calls.endDraw;
}

uint8_t* fixedFrameBufferAddress() {
    lastWasFixed = true;
    // The x pitch is negative here, so pixel (3, 2) lies at 3 * -640 + 2 * 2 = -1916 bytes, before
    // the returned address.
    return ensure(fixedFrame, FIXED_FRAME_PITCH).origin();
}

namespace headless {

bool setFramePitch(int32_t x, int32_t y) {
    // Checked before anything changes, so a refused pair leaves pitch and picture as they were.
    if (!detail::validFramePitch(FramePitch{x, y})) return false;
    requestedPitch = FramePitch{x, y};
    frame.layout(requestedPitch);
    return true;
}

void resetDisplay() {
    requestedPitch = FramePitch{2, 2 * PANEL_WIDTH};
    frame.layout(requestedPitch);
    fixedFrame.layout(FIXED_FRAME_PITCH);
    calls = DisplayCalls{};
    lastWasFixed = false;
}

const DisplayCalls& displayCalls() { return calls; }

// Fills both buffers, so a read back shows the colour whichever one was handed out last.
void fillFrameBuffer(uint16_t colour) {
    ensure(frame, requestedPitch);
    ensure(fixedFrame, FIXED_FRAME_PITCH);
    for (detail::FrameBuffer* fb : {&frame, &fixedFrame})
        for (int32_t y = 0; y < PANEL_HEIGHT; ++y)
            for (int32_t x = 0; x < PANEL_WIDTH; ++x) fb->setPixel(x, y, colour);
}

std::vector<uint16_t> frameSnapshot() {
    // Picks the buffer whose address was handed out last; handing it out counts as writing, as the
    // writes themselves are not seen.
    detail::FrameBuffer& fb =
        lastWasFixed ? ensure(fixedFrame, FIXED_FRAME_PITCH) : ensure(frame, requestedPitch);
    std::vector<uint16_t> out(static_cast<size_t>(PANEL_WIDTH * PANEL_HEIGHT));
    fb.toPortrait(out.data());
    return out;
}

uint16_t framePixel(int32_t x, int32_t y) {
    detail::FrameBuffer& fb =
        lastWasFixed ? ensure(fixedFrame, FIXED_FRAME_PITCH) : ensure(frame, requestedPitch);
    return fb.pixel(x, y);
}

}  // namespace headless

}  // namespace plat
