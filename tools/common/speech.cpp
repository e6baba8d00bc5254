/*
 * Turns lines of text into finished WAV images by running an outside speech program and reworking
 * its output. sayScaled handles one utterance: it runs the program into a scratch file, reads that
 * back, decodes it to mono points at RATE and trims the silence. speak calls it once at the
 * voice's own speed; renderLine calls it for each part, repeats a part that overruns its slot at a
 * higher speed, and mixes the parts at their start times. Both return false with a reason in error
 * when a step fails. demoLines builds the table of names, voices and texts and runs nothing.
 */
#include "tools/common/speech.h"

#include "tools/common/sound_synth.h"
#include "tools/common/sound_writer.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>

// POSIX leaves this declaration to the program; runProgram hands it on so the child gets the same
// environment.
extern char** environ;

namespace soundwriter {

namespace {

using synth::RATE;

// Reads b[at] to b[at + 3] with no bounds check, so the caller must know they exist. The bytes 44
// AC 00 00 give 0xAC44, 44100.
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
           static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
uint16_t le16(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

// Linear interpolation between neighbouring points. From 22050 to 44100 the step is 0.5, so 100
// points become 200 and out[3] lies halfway between in[1] and in[2].
std::vector<double> resample(const std::vector<double>& in, uint32_t from, uint32_t to) {
    if (from == to || in.empty()) return in;
    const double step = static_cast<double>(from) / to;
    std::vector<double> out(static_cast<size_t>(static_cast<double>(in.size()) / step));
    for (size_t i = 0; i < out.size(); ++i) {
        const double x = static_cast<double>(i) * step;
        const size_t k = static_cast<size_t>(x);
        const double f = x - static_cast<double>(k);
        // The last input point has no right neighbour and stands in for it: with 100 points in, x
        // = 99.5 must not read in[100].
        const double a = in[k], b = k + 1 < in.size() ? in[k + 1] : a;
        out[i] = a + (b - a) * f;
    }
    return out;
}

// Cuts the quiet lead-in and tail (keeping a breath of 15 ms) and fades the
// cut ends so no click is left.
std::vector<double> trim(const std::vector<double>& in) {
    double top = 0;
    for (double v : in) top = std::max(top, std::abs(v));
    // Pure silence has no peak to measure against; the empty result is what sayScaled reports as
    // silence.
    if (top == 0) return {};
    // Quiet is relative to the loudest point: with a peak of 0.5, anything under 0.01 counts as
    // silence.
    const double floor = top * 0.02;
    size_t first = 0, last = in.size();
    while (first < in.size() && std::abs(in[first]) < floor) ++first;
    while (last > first && std::abs(in[last - 1]) < floor) --last;
    const size_t margin = synth::points(0.015);
    // Compared before subtracting, because size_t would wrap when speech starts within the margin.
    first = first > margin ? first - margin : 0;
    last = std::min(in.size(), last + margin);
    std::vector<double> out(in.begin() + static_cast<std::ptrdiff_t>(first), in.begin() + static_cast<std::ptrdiff_t>(last));
    // At most half the length, so the two fades never overlap. The outermost points get weight 0;
    // a fade of 0 skips the loop and its division.
    const size_t fade = std::min(out.size() / 2, synth::points(0.005));
    for (size_t i = 0; i < fade; ++i) {
        const double w = static_cast<double>(i) / static_cast<double>(fade);
        out[i] *= w;
        out[out.size() - 1 - i] *= w;
    }
    return out;
}

// Runs the program without a shell, so spaces and quotes in a text reach it as one unchanged
// argument. Blocks until the child ends; anything but a normal exit with status 0 is a failure.
bool runProgram(const std::vector<std::string>& args, std::string& error) {
    std::vector<char*> argv;
    // These pointers borrow from args, which must stay unchanged until the spawn call returns.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        error = "cannot run " + args[0];
        return false;
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error = args[0] + " failed";
        return false;
    }
    return true;
}

// The synthesiser's pitch and speed for a voice, the speed scaled.
std::vector<std::string> sayArgs(const std::string& program, const Voice& v, double speedScale,
                                 const std::string& file, const std::string& text) {
    return {program, "-v", v.name, "-s", std::to_string(static_cast<int>(v.speed * speedScale)), "-p",
            std::to_string(v.pitch), "-w", file, text};
}

bool sayScaled(const std::string& program, const std::string& scratchDir, const Voice& voice, double speedScale,
               const std::string& text, std::vector<double>& out, std::string& error) {
    // The process id keeps generators running side by side apart. Within one process every
    // utterance reuses this name, so they must be made one after another.
    const std::string file = scratchDir + "/speech_" + std::to_string(getpid()) + ".wav";
    if (!runProgram(sayArgs(program, voice, speedScale, file, text), error)) return false;
    std::ifstream in(file, std::ios::binary);
    // The extra parentheses stop this from being parsed as a function declaration. A file that
    // cannot be opened gives an empty image, which decodeSpeech refuses.
    std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    std::remove(file.c_str());
    std::vector<double> raw;
    if (!decodeSpeech(image, RATE, raw)) {
        error = "no usable sound for \"" + text + "\"";
        return false;
    }
    out = trim(raw);
    if (out.empty()) {
        error = "silence for \"" + text + "\"";
        return false;
    }
    return true;
}

Voice announcer() { return {"en-us+m3", 165, 42}; }
Voice commentator() { return {"en-gb+m1", 175, 55}; }
Voice starter() { return {"en-us+m7", 170, 35}; }
Voice host() { return {"en-us+f2", 160, 58}; }

// Slot 0 means no time limit, so renderLine takes the first rendering at the voice's own speed.
SpokenLine line(const std::string& name, const Voice& v, const std::string& text) {
    return {"sounds\\" + name, v, {{0, text}}, 0};
}

// The countdown runs 64 ticks of 32 ms: "three" at its start, "two" and
// "one" at thirds, so "go" (a line of its own) follows on the beat.
SpokenLine countdown(const std::string& name, const Voice& v) {
    // 2.048 s in thirds: the words start at 0, about 0.683 and 1.365 s. The slot of 0.9 beat,
    // about 0.614 s, leaves a short gap before the next word.
    const double beat = 64 * 0.032 / 3;
    return {"sounds\\" + name, v, {{0, "Three"}, {beat, "Two"}, {2 * beat, "One"}}, beat * 0.9};
}

}  // namespace

// Walks the chunks until the sound data, skipping unknown ones. The "fmt " chunk has to come
// first: without it format is still 0 and the data is refused. out is untouched unless the data is
// reached and accepted.
bool decodeSpeech(const std::vector<uint8_t>& b, uint32_t rate, std::vector<double>& out) {
    if (b.size() < 12 || std::string(b.begin(), b.begin() + 4) != "RIFF" ||
        std::string(b.begin() + 8, b.begin() + 12) != "WAVE")
        return false;
    uint16_t format = 0, channels = 0, bits = 0;
    uint32_t fileRate = 0;
    size_t at = 12;
    while (at + 8 <= b.size()) {
        const std::string id(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + 4));
        const size_t size = le32(b, at + 4);
        const size_t body = at + 8;
        if (id == "fmt " && body + 16 <= b.size()) {
            format = le16(b, body);
            channels = le16(b, body + 2);
            fileRate = le32(b, body + 4);
            bits = le16(b, body + 14);
        } else if (id == "data") {
            if (format != 1 || channels == 0 || fileRate == 0 || (bits != 8 && bits != 16)) return false;
            // The loop condition guarantees body <= b.size(), so the subtraction cannot wrap. With
            // body at 44 in a 1044-byte image, a stated size of 5000 ends at 1044.
            const size_t end = size > b.size() - body ? b.size() : body + size;
            const size_t frameBytes = static_cast<size_t>(channels) * (bits / 8);
            std::vector<double> mono;
            // Stops before an incomplete last frame; 16-bit stereo advances 4 bytes at a time.
            for (size_t p = body; p + frameBytes <= end; p += frameBytes) {
                double sum = 0;
                // 16-bit samples are signed, 8-bit ones unsigned with silence at 128; both scale
                // to -1..1.
                for (size_t c = 0; c < channels; ++c) {
                    if (bits == 16)
                        sum += static_cast<int16_t>(le16(b, p + 2 * c)) / 32768.0;
                    else
                        sum += (static_cast<int>(b[p + c]) - 128) / 128.0;
                }
                mono.push_back(sum / channels);
            }
            out = resample(mono, fileRate, rate);
            return !out.empty();
        }
        // Chunks are padded to an even length, and the size leaves the pad byte out: after a size
        // of 5 the next chunk starts 6 bytes on.
        at = body + size + (size & 1);
    }
    return false;
}

bool speak(const std::string& program, const std::string& scratchDir, const Voice& voice, const std::string& text,
           std::vector<double>& out, std::string& error) {
    return sayScaled(program, scratchDir, voice, 1.0, text, out, error);
}

bool renderLine(const std::string& program, const std::string& scratchDir, const SpokenLine& line,
                std::vector<uint8_t>& wav, std::string& error) {
    std::vector<double> mix;
    for (const SpokenPart& part : line.parts) {
        std::vector<double> said;
        double scale = 1.0;
        // Four takes at most; the fourth is kept even if it is still too long.
        for (int attempt = 0;; ++attempt) {
            if (!sayScaled(program, scratchDir, line.voice, scale, part.text, said, error)) return false;
            const double seconds = static_cast<double>(said.size()) / RATE;
            if (line.slot <= 0 || seconds <= line.slot || attempt == 3) break;
            // Multiplies the current scale, since seconds was measured at that speed. A first take
            // of 0.8 s in a 0.6144 s slot gives 1.367, so speed 170 becomes 232. The extra 5% aims
            // a little below the slot.
            scale *= seconds / line.slot * 1.05;
        }
        const size_t start = synth::points(part.at);
        // Grows to the furthest end so far and fills gaps with silence; parts that overlap are
        // added together.
        if (mix.size() < start + said.size()) mix.resize(start + said.size(), 0.0);
        for (size_t i = 0; i < said.size(); ++i) mix[start + i] += said[i];
    }
    // Speech peaks far above its body; bending the peaks in keeps the words
    // clear over the engines. Peaks 2.5 dB below full scale leave the
    // music room beside the voice.
    wav = wavFile(synth::normalise(synth::saturate(mix, 3.0), 0.75), RATE);
    return true;
}

std::vector<SpokenLine> demoLines(const std::vector<std::string>& raceNames) {
    const Voice a = announcer(), c = commentator(), s = starter(), h = host();
    std::vector<SpokenLine> lines = {
        countdown("voice\\count1.wav", s),
        countdown("voice\\count2.wav", a),
        countdown("voice\\count3.wav", c),
        line("voice\\go1.wav", s, "Go!"),
        line("voice\\go2.wav", a, "Go, go, go!"),
        line("voice\\go3.wav", c, "And they're off!"),
        line("voice\\checkpoint1.wav", a, "Checkpoint."),
        line("voice\\checkpoint2.wav", a, "Checkpoint passed."),
        line("voice\\checkpoint3.wav", c, "Checkpoint. Keep it up!"),
        line("voice\\finish1.wav", a, "Finish!"),
        line("voice\\finish2.wav", c, "Over the line!"),
        line("voice\\win1.wav", a, "You win!"),
        line("voice\\win2.wav", c, "First place! Brilliant flying!"),
        line("voice\\win3.wav", a, "Victory! Nobody could catch you."),
        line("voice\\last1.wav", c, "Last place. Better luck next time."),
        line("voice\\last2.wav", a, "Fifth. There is work to do."),
        line("voice\\record.wav", a, "A new record!"),
        line("voice\\cuprecord1.wav", c, "A cup record! What a run!"),
        line("voice\\cuprecord2.wav", a, "The record falls in the cup final!"),
        line("voice\\cupopen1.wav", c, "Welcome to the cup final. Six pilots, one trophy."),
        line("voice\\cupopen2.wav", c, "The cup is under way!"),
        line("voice\\cupopen3.wav", a, "Here we go, the final of the Zarn cup!"),
        line("voice\\cupfront.wav", c, "A strong start, right at the front."),
        line("voice\\cuplead1.wav", c, "Into the lead!"),
        line("voice\\cuplead2.wav", a, "What a move, that's first place!"),
        line("voice\\cuplonglead.wav", c, "Still leading. They cannot close the gap."),
        line("voice\\cupclean.wav", c, "Clean flying out in front. Not a scratch."),
        line("voice\\cupsecond.wav", c, "Second, and flying clean. The leader is in reach."),
        line("voice\\close1.wav", a, "What a close finish!"),
        line("voice\\close2.wav", c, "So close! Just beaten on the line."),
        line("voice\\laststretch.wav", a, "The last stretch!"),
        line("voice\\lap1.wav", a, "New lap."),
        line("voice\\lap2.wav", c, "Lap done. Keep pushing!"),
        line("voice\\lap3.wav", a, "Another lap down."),
        line("welcome2.wav", h, "Welcome to the Zarn cup."),
        line("congrats.wav", h, "Congratulations, champion!"),
        line("congrats2.wav", a, "The cup is yours! Well done, champion!"),
    };
    for (size_t i = 0; i < raceNames.size(); ++i) {
        char name[32];
        // Numbered from 1 in the order given, so raceNames[0] becomes sounds\tracks\race01.wav;
        // reordering the names changes which file holds which race.
        std::snprintf(name, sizeof name, "tracks\\race%02d.wav", static_cast<int>(i + 1));
        lines.push_back(line(name, h, raceNames[i]));
    }
    return lines;
}

}  // namespace soundwriter
