// Notes every file the game asks the file system for, in order, and finds
// none itself: it stands first, so the real sources still answer.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "engine/foundation/file_system.h"
#include "engine/frame/globals.h"

namespace fetest {

class ReadLog : public FileSource {
public:
    // Puts a new log in front of the game's sources; the file system owns
    // it from then on.
    static ReadLog* install() {
        auto* log = new ReadLog;
        PtrVector& sources = fileSystem->sources;
        sources.push(log);
        std::rotate(sources.begin(), sources.end() - 1, sources.end());
        return log;
    }
    // How many reads since the last clear asked for a name that ends with
    // the text (letter case and the folder sign ignored).
    int32_t count(const std::string& tail) const {
        const std::string t = folded(tail);
        int32_t n = 0;
        for (const std::string& name : names)
            n += name.size() >= t.size() && name.compare(name.size() - t.size(), t.size(), t) == 0;
        return n;
    }
    void clear() { names.clear(); }

    int32_t mount() override { return 0; }
    int32_t readAll(const char16_t* name, uint8_t**, uint32_t*) override {
        note(name);
        return FILE_MISSING;
    }
    int32_t writeAll(const char16_t*, const void*, uint32_t) override { return FILE_MISSING; }
    int32_t unmount() override { return 0; }
    FileStream* open(const char16_t* name) override {
        note(name);
        return nullptr;
    }
    uint32_t read(FileStream*, void*, uint32_t) override { return 0; }
    int32_t close(FileStream*) override { return 0; }

    std::vector<std::string> names;

private:
    static std::string folded(const std::string& s) {
        std::string out;
        for (char c : s) out += c == '/' ? '\\' : static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        return out;
    }
    void note(const char16_t* name) {
        std::string s;
        for (const char16_t* p = name; p && *p; ++p) s += static_cast<char>(*p);
        names.push_back(folded(s));
    }
};

}  // namespace fetest
