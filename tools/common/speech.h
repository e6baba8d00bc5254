// The spoken lines of the demo set: the announcer's and the commentator's
// lines and the race names, voiced at build time by the system's speech
// synthesiser program and brought to the game's effect format here
// (16-bit mono at the effects' rate, trimmed, faded and kept below full scale).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace soundwriter {

// A voice of the synthesiser: its name, words per minute and pitch (0..99).
struct Voice {
    std::string name;
    int speed = 160;
    int pitch = 50;
};

// One file of speech. Each part is said by itself and placed at its time
// (seconds from the start); a part longer than `slot` seconds is said
// faster until it fits, so timed lines (the countdown) keep their beat.
struct SpokenPart {
    double at = 0;
    std::string text;
};
struct SpokenLine {
    std::string name;  // relative game name, "sounds\voice\go1.wav"
    Voice voice;
    std::vector<SpokenPart> parts;
    double slot = 0;  // 0: any length
};

// Every line of the demo set; raceNames holds the 24 race names in order.
std::vector<SpokenLine> demoLines(const std::vector<std::string>& raceNames);

// Runs `program` to say text with the voice into a scratch WAV file in
// scratchDir, and returns its points at the effects' rate in -1..1 with the
// silence before and after cut away. False, with a reason, when the
// program cannot be run or gives no usable sound.
bool speak(const std::string& program, const std::string& scratchDir, const Voice& voice, const std::string& text,
           std::vector<double>& out, std::string& error);

// The whole line as a WAV file image.
bool renderLine(const std::string& program, const std::string& scratchDir, const SpokenLine& line,
                std::vector<uint8_t>& wav, std::string& error);

// A WAV image as the synthesiser writes it (PCM, 8 or 16 bit, any channel
// count; a data size larger than the image, as written to a stream, means
// "to the end"), averaged to mono and resampled to `rate`. False when it is
// not such a file.
bool decodeSpeech(const std::vector<uint8_t>& image, uint32_t rate, std::vector<double>& out);

}  // namespace soundwriter
