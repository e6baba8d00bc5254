// A 240 x 320 frame buffer laid out by any pair of pitches, shared by the
// display backends.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/display.h"

namespace plat::detail {

class FrameBuffer {
public:
    // Lays the buffer out for the pitches and clears it to black.
    void layout(FramePitch pitch);
    FramePitch pitch() const { return pitch_; }
    // The pixel (0, 0); every pixel of the panel lies inside the storage.
    uint8_t* origin() { return storage_.data() + originOffset_; }
    uint16_t pixel(int32_t x, int32_t y) const;
    void setPixel(int32_t x, int32_t y, uint16_t v);
    // The panel read into plain portrait rows of 240 pixels.
    void toPortrait(uint16_t* out) const;
    bool empty() const { return storage_.empty(); }

private:
    intptr_t offsetOf(int32_t x, int32_t y) const {
        return originOffset_ + static_cast<intptr_t>(x) * pitch_.x + static_cast<intptr_t>(y) * pitch_.y;
    }
    std::vector<uint8_t> storage_;
    intptr_t originOffset_ = 0;
    FramePitch pitch_{2, 480};
};

// Reads a pitch pair "x,y" such as "640,-2"; false when malformed or when
// the pair would not give every pixel its own place.
bool parseFramePitch(const char* text, FramePitch* out);
bool validFramePitch(FramePitch p);

}  // namespace plat::detail
