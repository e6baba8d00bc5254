// Every file a data file names is in the built data.zip: the race\ text
// files (read by the game's own readers where it has them), every .cut,
// .def, .spr, .fnt and .g3d in the archive, and the page scripts of the
// menu's page table. A name that is missing is listed with the file that
// names it.
#include "engine/foundation/heap.h"
#include "engine/foundation/script_document.h"
#include "engine/foundation/zip_archive.h"
#include "engine/menu/def_reader.h"
#include "engine/render3d/mesh.h"
#include "game/core/text_reader.h"
#include "game/world/ship.h"
#include "platform/os.h"
#include "tests/gamecore/game_fixture.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Named by the data but made by work still under way elsewhere. Each entry
// must still be missing: once the file is in data.zip, strike it here.
const std::vector<std::string> KNOWN_MISSING = {};

// The page scripts the menu plays by page number.
const char* const MENU_PAGE_SCRIPTS[] = {
    "menu\\login.cut",      "menu\\main.cut",       "menu\\freetrack.cut",    "menu\\careertrack.cut",
    "menu\\freeship.cut",   "menu\\careership.cut", "menu\\options.cut",      "menu\\credits.cut",
    "menu\\help.cut",       "menu\\results.cut",    "menu\\win.cut",          "menu\\freerace.cut",
    "menu\\championship.cut", "menu\\changepilot.cut", "menu\\demooptions.cut",
};

// Archive names compare with '\' as '/' and without regard to case.
std::string key(const std::string& name) {
    std::string k;
    // Only A to Z are lowered, by adding 32, so "menu\Main.CUT" becomes "menu/main.cut" and other
    // bytes stay as they are.
    for (char c : name) k += c == '\\' ? '/' : (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    return k;
}

bool endsWith(const std::string& s, const char* tail) {
    const std::string t = tail;
    return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

std::string trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
    return s.substr(a, b - a);
}

// The values of a .cut line after its '=', split at commas outside quotes,
// quotes taken off; a ';' outside quotes starts a comment.
std::vector<std::string> cutValues(const std::string& line) {
    // For a = SET, "x,y" ; note the result is SET and x,y: the quoted comma does not split, and
    // the loop stops at the semicolon.
    std::vector<std::string> values;
    bool quoted = false, seenEquals = false;
    std::string cur;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
            continue;
        }
        if (!quoted && c == ';') break;
        if (!seenEquals) {
            // Everything up to and including the first '=' is dropped; a later '=' is part of a
            // value.
            seenEquals = c == '=';
            continue;
        }
        if (!quoted && c == ',') {
            values.push_back(trim(cur));
            cur.clear();
        } else {
            cur += c;
        }
    }
    // The last value has no comma after it and is added here. A line without '=' gives no values
    // at all, while one that ends at its '=' gives a single empty value.
    if (seenEquals) values.push_back(trim(cur));
    return values;
}

// Gathers two sides and compares them at the end: archive holds the names in the zip, named holds
// the names the data mentions. Both pass through key first, so a plain lookup is enough. The
// readers below only record names with need; a missing file is not a failure where it is met, but
// is reported by the test's final loop.
class DataNames : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        useDemoData();
        ZipArchive* zip = ZipArchive::open((folder.path() + "/data.zip").c_str());
        ASSERT_NE(zip, nullptr);
        // key returns a string of its own, so the set stays valid after the archive is closed.
        for (int32_t i = 0; i < zip->indexCount(); ++i) archive.insert(key(zip->indexEntry(i).name));
        ZipArchive::close(zip);
    }

    // The whole file as the game reads it, or "" when it is missing.
    std::string read(const std::string& name) {
        const std::u16string wide = plat::utf8ToWide(name.c_str());
        uint8_t* data = nullptr;
        uint32_t size = 0;
        if (fileSystem->readAll(wide.c_str(), &data, &size) != FILE_FOUND) return "";
        // The bytes are copied with their size, so zeros inside a binary file survive, and the
        // buffer can be freed before returning.
        std::string out(reinterpret_cast<char*>(data), size);
        heapFree(data);
        return out;
    }

    void need(const std::string& name, const std::string& by) {
        // An empty value names no file. This catches only a wholly empty name, so callers that put
        // a folder in front check the bare name first where it may be empty.
        if (name.empty()) return;
        named.emplace(key(name), by);
    }

    // What the race\ text files name, read token by token in their order.
    void raceFiles() {
        GameManager& g = gameManager;
        // loadSetup must run before shipFiles is read, and loadSoundList before the music and
        // sound counts and names.
        g.loadSetup();
        for (const char* ship : g.shipFiles) need(std::string("race\\") + ship, "race\\setup.txt");
        g.loadSoundList();
        for (int32_t i = 0; i < g.musicCount; ++i) need(g.musicFiles[i], "race\\sounds.txt");
        for (int32_t i = 0; i < g.soundCount; ++i) need(g.soundFiles[i], "race\\sounds.txt");
        for (const char* engine : g.engineSoundFiles) need(engine, "race\\sounds.txt");
        for (int32_t r = 0; r < RACE_COUNT; ++r) {
            need(g.raceSoundFiles[r], "race\\sounds.txt");
            // The title arch of a race shows the picture named after its sound.
            const std::string sound = g.raceSoundNames[r];
            // The last three characters are swapped for bmp: "abc.wav" needs
            // "materials\names\abc.bmp". The size check keeps the unsigned subtraction from
            // wrapping on a shorter name.
            if (sound.size() >= 3)
                need("materials\\names\\" + sound.substr(0, sound.size() - 3) + "bmp", "race\\sounds.txt");
        }
        for (int32_t r = 1; r <= RACE_COUNT; ++r) {
            char file[16];
            std::snprintf(file, sizeof file, "race%02d.txt", static_cast<int>(r));
            RaceTextFile f(file);
            if (!f.found()) continue;
            char token[TOKEN_SIZE];
            int32_t value = 0, tubeSet = -1;
            // A race file starts with one text and six integers, and the next integer is the tube
            // set. whole turns false at the first failed read and stops the rest, leaving tubeSet
            // at -1.
            bool whole = f.text(token, TOKEN_SIZE);
            for (int i = 0; i < 6 && whole; ++i) whole = f.integer(value);
            if (whole && f.integer(tubeSet)) tubeSets.insert(tubeSet);
            EXPECT_TRUE(whole && tubeSet >= 0) << file << " names no tube set";
        }
        // The order matters: the race files fill tubeSets, the tube set files read here fill
        // shipFiles, and only then is there a list of ship files to walk.
        for (int32_t set : tubeSets) tubeSetFile(set);
        for (const std::string& ship : shipFiles) shipFile(ship);
    }

    void tubeSetFile(int32_t set) {
        const std::string file = "tubeset" + std::to_string(set) + ".txt";
        const std::string by = "race\\" + file;
        need(by, "race\\raceXX.txt");
        RaceTextFile f(file.c_str());
        // The name was recorded just above, so a file that is not there is still reported at the
        // end.
        if (!f.found()) return;
        char token[TOKEN_SIZE], model[TOKEN_SIZE], picture[TOKEN_SIZE];
        int32_t value = 0, pieces = 0;
        float size = 0;
        // A failed ASSERT leaves only this function; the caller goes on with the next set. The
        // reads take tokens in file order, so each field must be read even when its value is not
        // used.
        ASSERT_TRUE(f.integer(value) && f.decimal(size) && f.integer(pieces)) << by;
        for (int32_t i = 0; i < pieces; ++i) {
            ASSERT_TRUE(f.text(token, TOKEN_SIZE) && f.text(model, TOKEN_SIZE) && f.text(picture, TOKEN_SIZE)) << by;
            // These twelve integers name nothing and are read only to reach the next piece.
            for (int k = 0; k < 12; ++k) ASSERT_TRUE(f.integer(value)) << by;
            if (*model) need(std::string("models\\") + model + ".g3d", by);
            const std::string p = picture;
            // A sign's name ends in two size digits and a four-character extension: "sign64.bmp"
            // also needs "sign32.bmp" and "sign16.bmp". It is taken as written, whereas other
            // pictures get the materials folder in front. At least six characters are needed for
            // the cut to stay inside the name.
            if (token[0] == 'S' && p.size() >= 6) {
                // A sign's picture comes in three sizes: 64, 32 and 16.
                need(p, by);
                need(p.substr(0, p.size() - 6) + "32" + p.substr(p.size() - 4), by);
                need(p.substr(0, p.size() - 6) + "16" + p.substr(p.size() - 4), by);
            } else if (!p.empty()) {
                need("materials\\" + p, by);
            }
        }
        // After the pieces come a count and that many materials, then exactly SHIP_COUNT ship
        // files without a count of their own.
        int32_t materials = 0;
        ASSERT_TRUE(f.integer(materials)) << by;
        for (int32_t m = 0; m < materials; ++m) {
            ASSERT_TRUE(f.text(token, TOKEN_SIZE)) << by;
            need(std::string("materials\\") + token, by);
        }
        for (int32_t s = 0; s < SHIP_COUNT; ++s) {
            ASSERT_TRUE(f.text(token, TOKEN_SIZE)) << by;
            need(std::string("race\\") + token, by);
            // The set keeps a ship file named by several tube sets from being walked more than
            // once.
            shipFiles.insert(token);
        }
    }

    void shipFile(const std::string& file) {
        const std::string by = "race\\" + file;
        RaceTextFile f(file.c_str());
        if (!f.found()) return;
        char token[TOKEN_SIZE], model[TOKEN_SIZE], texture[TOKEN_SIZE];
        int32_t value = 0;
        float decimal = 0;
        ASSERT_TRUE(f.text(token, TOKEN_SIZE) && f.integer(value)) << by;
        for (int k = 0; k < 4; ++k) ASSERT_TRUE(f.decimal(decimal)) << by;
        ASSERT_TRUE(f.integer(value)) << by;
        // Three levels follow, each a model, a texture and a decimal; all three fields are read
        // even where the texture is not needed.
        for (int level = 0; level < 3; ++level) {
            ASSERT_TRUE(f.text(model, TOKEN_SIZE) && f.text(texture, TOKEN_SIZE) && f.decimal(decimal)) << by;
            need(std::string("models\\") + model, by);
            // The two near levels wear the skins instead of their texture.
            if (level == 2) need(std::string("materials\\") + texture, by);
        }
        // The ship's number is the fifth character of the file name, so "ship3.txt" gives 3 and
        // needs "materials\ship_3_1.bmp" and so on for each skin. A shorter name, or a character
        // outside the range of ships, asks for no skins.
        const int number = file.size() > 4 ? file[4] - '0' : 0;
        if (number >= 1 && number <= SHIP_COUNT)
            for (int skin = 1; skin <= SHIP_SKIN_COUNT; ++skin)
                need("materials\\ship_" + std::to_string(number) + "_" + std::to_string(skin) + ".bmp", by);
    }

    void cutFile(const std::string& name) {
        const std::string text = read(name);
        size_t start = 0;
        while (start < text.size()) {
            // A line ends at either character, so a CR LF pair yields an extra empty line, which
            // has no values and is skipped by the size check.
            size_t end = text.find_first_of("\r\n", start);
            if (end == std::string::npos) end = text.size();
            const std::vector<std::string> v = cutValues(text.substr(start, end - start));
            start = end + 1;
            if (v.size() < 3) continue;
            const std::string& command = v[0];
            const std::string& type = v[1];
            static const std::set<std::string> sprites = {"SPRITE", "SLIDER", "SLIDER2", "CHECK", "BUTTON", "BUTTON2"};
            // The position of the file name depends on the command and type: SET,BUTTON,a.spr
            // names its third value, while MOUSE with FILE names the fourth and PARTICLES the
            // sixth. The longer forms check the count again before reaching that far.
            if (command == "SET" && sprites.count(type)) need(v[2], name);
            if (command == "SET" && type == "MOUSE" && v.size() > 3 && v[2] == "FILE") need(v[3], name);
            if (command == "START" && (type == "FILE" || type == "SOUND" || type == "MUSIC")) need(v[2], name);
            if (command == "START" && type == "PARTICLES" && v.size() > 5) need(v[5], name);
        }
    }

    void defFile(const std::string& name) {
        const std::string text = read(name);
        DefLineReader reader(text.c_str());
        DefTag tag;
        // Holds the font that applies to items without one of their own, and is font1 until a page
        // tag sets it.
        std::u16string pageFont = u"font1";
        const auto narrow = [](const char16_t* s) { return plat::wideToUtf8(s); };
        const auto font = [&](const char16_t* f) { need("fonts\\" + narrow(f) + ".fnt", name); };
        while (reader.next(tag)) {
            switch (tag.keyword) {
                case DEF_PAGE:
                    if (const char16_t* img = tag.text(u"IMG", nullptr)) need(narrow(img), name);
                    // A page without FONT goes back to font1 rather than keeping the font of the
                    // page before.
                    pageFont = tag.text(u"FONT", u"font1");
                    break;
                case DEF_BUTTON:
                case DEF_TEXT:
                case DEF_SELECTION: font(tag.text(u"FONT", pageFont.c_str())); break;
                case DEF_CHECK:
                case DEF_SELECTLINE:
                    font(tag.text(u"FONT", pageFont.c_str()));
                    // Without an IMG these items still need a picture, the default check sprite,
                    // so that one is recorded too.
                    need(narrow(tag.text(u"IMG", u"ui\\ui_check.spr")), name);
                    break;
                case DEF_OPTION:
                    if (const char16_t* img = tag.text(u"IMG", nullptr)) need(narrow(img), name);
                    break;
                // A ruler tag carries no name that is read here; its picture is a fixed one.
                case DEF_RULER: need("ruler.zbm", name); break;
                case DEF_BITMAP:
                case DEF_SLIDER:
                    if (const char16_t* img = tag.text(u"IMG", nullptr)) need(narrow(img), name);
                    if (const char16_t* spr = tag.text(u"SPR", nullptr)) need(narrow(spr), name);
                    break;
                default: break;
            }
        }
    }

    // .spr and .fnt files: ScriptDocument keys naming pictures, sprites and
    // character lists.
    void documentFile(const std::string& name, std::initializer_list<const char*> keys) {
        const std::string text = read(name);
        ScriptDocument doc;
        doc.parse(text.c_str());
        // A key the document does not have gives null and records nothing.
        for (const char* k : keys)
            if (const char* value = doc.getString(nullptr, k)) need(value, name);
    }

    void modelFile(const std::string& name) {
        const std::string bytes = read(name);
        // The size is passed along because a model is binary and may hold zero bytes.
        Mesh* mesh = parseG3d(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
        ASSERT_NE(mesh, nullptr) << name;
        // The empty name is ruled out before the folder is put in front, or the bare folder would
        // be recorded as a file. need copies the string, so the mesh can be freed right after.
        if (mesh->material && *mesh->material) need(std::string("materials\\") + mesh->material, name);
        freeMesh(mesh);
    }

    std::set<std::string> archive;
    // Equal names keep the order they were recorded in, so the first entry for a name is the first
    // file that named it.
    std::multimap<std::string, std::string> named;  // name -> the file that names it
    std::set<int32_t> tubeSets;
    std::set<std::string> shipFiles;
};

TEST_F(DataNames, EveryNamedFileIsInTheArchive) {
    raceFiles();
    for (const char* page : MENU_PAGE_SCRIPTS) need(page, "the menu's page table");
    // Entries are already in key's form, so lower-case endings match whatever the case in the zip.
    // raceFiles has run before this, but the order does not matter to the result, as nothing is
    // compared until both sides are complete.
    for (const std::string& entry : archive) {
        if (endsWith(entry, ".cut")) cutFile(entry);
        if (endsWith(entry, ".def")) defFile(entry);
        if (endsWith(entry, ".spr")) documentFile(entry, {"bmp"});
        if (endsWith(entry, ".fnt")) documentFile(entry, {"Chars", "Sprite"});
        if (endsWith(entry, ".g3d")) modelFile(entry);
    }
    // Guards against an empty success: if the readers recorded next to nothing, the comparison
    // below would pass without having tested much.
    ASSERT_GT(named.size(), 200u) << "the walk found too few names to be reading the files";

    // The entries are compared as they stand, without key, so a name listed there must be in lower
    // case with '/' between folders.
    const std::set<std::string> known(KNOWN_MISSING.begin(), KNOWN_MISSING.end());
    std::set<std::string> reported;
    for (const auto& [name, by] : named) {
        // The insert comes last so that it runs only for names that are really missing; its result
        // lets each be reported once, with the first file that named it, however many others do.
        if (archive.count(name) || known.count(name) || !reported.insert(name).second) continue;
        ADD_FAILURE() << name << " is named by " << by << " but is not in data.zip";
    }
    // Keeps the list of exceptions honest from both ends: an entry fails the test when nothing
    // names it any more, and also when the archive has it.
    for (const std::string& name : known) {
        EXPECT_TRUE(named.count(name)) << name << " is listed as missing but nothing names it";
        EXPECT_FALSE(archive.count(name)) << name << " is in data.zip now: take it off the list of known missing files";
    }
}

}  // namespace
