// The .cut interpreter: keywords, the sorted timeline of a section, the
// commands frame by frame, moving values tick by tick, events, files and
// the end of the program.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/foundation/script_document.h"
#include "engine/foundation/sound_manager.h"
#include "engine/frame/window_proc.h"
#include "engine/gfx2d/image.h"
#include "platform/window.h"
#include "tests/cut/cut_fixture.h"

using namespace cuttest;

namespace {

// A word's id is its place in this list plus one, which leaves 0 for a word the table does not
// know. Putting a new keyword in the middle would shift the ids of those after it and fail here.
TEST(CutKeywords, EveryWordReadsAsItsId) {
    const char* words[] = {"SET",     "START",     "END",    "FINISH", "SPRITE",  "COLOR",   "POS",
                           "ANIM",    "TEXT",      "TEXT2",  "ALPHA",  "SCRIPT",  "ZOOM",    "ROTATE",
                           "PHASE",   "BLEND",     "SPARKS", "BG",     "BGCOLOR", "PARTICLES", "RELPOS",
                           "FILE",    "SOUND",     "MUSIC",  "AUTOZ",  "MOUSE",   "EVENT",   "GOTO",
                           "SLIDER",  "SLIDER2",   "CHECK",  "BUTTON", "BUTTON2", "KILLFOCUS"};
    std::string text = "[S]\n";
    for (const char* w : words) text += std::string("0 = ") + w + "\n";
    text += "0 = NOSUCHWORD\n";
    ScriptDocument doc;
    doc.setStaticSymbols(cutKeywords);
    doc.parse(text.c_str());
    // The lines share the key "0", so the last argument picks the i-th of them: index 0 reads SET
    // as 1, and index 33 reads KILLFOCUS as 34.
    for (int32_t i = 0; i < 34; ++i) EXPECT_EQ(doc.getInt(-1, "0", "S", i), i + 1) << words[i];
    EXPECT_EQ(doc.getInt(-1, "0", "S", 34), 0);
}

// The value is a 16.16 number moved by one fixed amount a step and cut toward zero when read. From
// 10 to 0 in 4 steps it goes down by 2.5, through 7.5, 5, 2.5 and 0, which read as 7, 5, 2 and 0.
TEST(CutInterpolator, StepsAndRoundsTowardZero) {
    struct Case {
        int32_t from, to, frames;
        std::vector<int32_t> values;  // after each step
    };
    // Each list holds one value more than the move has frames, so its last entry shows that a
    // further step leaves the value at rest. The end is not snapped to the target: a third of 10
    // is 218453 in 16.16, three of those make 655359, one short of 10 * 65536, and that reads as
    // 9.
    const Case cases[] = {
        {0, 32, 8, {4, 8, 12, 16, 20, 24, 28, 32, 32}},
        {10, 0, 4, {7, 5, 2, 0, 0}},
        // -1/3 per step: the values stay 0 until a whole unit has gone.
        {0, -1, 3, {0, 0, 0, 0}},
        {0, 10, 3, {3, 6, 9, 9}},
        {-5, 5, 2, {0, 5, 5}},
    };
    for (const Case& c : cases) {
        Interpolator v;
        v.init(c.from);
        EXPECT_EQ(v.value(), c.from);
        v.moveTo(c.to, c.frames);
        for (size_t i = 0; i < c.values.size(); ++i) {
            v.step();
            EXPECT_EQ(v.value(), c.values[i]) << c.from << "->" << c.to << " step " << i;
        }
        EXPECT_EQ(v.stepsLeft, 0);
    }
    // A value that was set but given no move must survive a step unchanged, since objects are
    // stepped whether or not a blend is under way.
    Interpolator still;
    still.init(7);
    still.step();
    EXPECT_EQ(still.value(), 7);
}

class CutScript : public CutTest {};

// The sort has to be stable. Lines of the same frame depend on each other, as when a SPRITE line
// comes before the POS that places it, so the two lines at 0 and the two at 10 must come out in
// the order they were written.
TEST_F(CutScript, LinesAreSortedByFrameThenByFileOrder) {
    play("[MAIN]\n"
         "10 = SET, POS, 1\n"
         "0 = SET, ALPHA, 5\n"
         "10 = END, TEXT\n"
         "-3 = SET, EVENT, \"never\"\n"
         "0 = FINISH\n"
         "4 = GOTO, 0\n"
         "7 = KILLFOCUS\n"
         "[Other]\n"
         "1 = SET\n");
    // Loading already starts MAIN as object 0 and builds its timeline, so the order can be checked
    // before a single tick has run.
    const CutObject& o = *at(0);
    ASSERT_EQ(o.eventCount, 6);  // the line before frame 0 can never run
    const int32_t frames[] = {0, 0, 4, 7, 10, 10};
    const int32_t commands[] = {CUT_SET, CUT_FINISH, CUT_GOTO, CUT_KILLFOCUS, CUT_SET, CUT_END};
    const int32_t types[] = {CUT_ALPHA, 0, 0, 0, CUT_POS, CUT_TEXT};
    for (int32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(o.events[i].frame, frames[i]) << i;
        EXPECT_EQ(o.events[i].command, commands[i]) << i;
        EXPECT_EQ(o.events[i].type, types[i]) << i;
    }
    // Section names match without regard to case; a missing one is empty.
    screen->startScript("other");
    // startScript adds the new object at the end of the list, so these sections become objects 1
    // and 2 after MAIN. A name that matches no section still takes a place there and keeps its
    // name, just without events.
    EXPECT_EQ(at(1)->eventCount, 1);
    screen->startScript("NoSuchSection");
    EXPECT_EQ(at(2)->eventCount, 0);
    EXPECT_STREQ(at(2)->section, "NoSuchSection");
}

// Each RELPOS line adds 1 to x, so a total of 130 proves that no line of the frame was dropped or
// run twice. The line at frame 1 adds to y instead, showing that the timeline goes on correctly
// after so long a frame.
TEST_F(CutScript, MoreThanAHundredLinesOfOneFrameKeepTheirOrder) {
    std::string text = "[MAIN]\n";
    for (int i = 0; i < 130; ++i) text += "0 = SET, RELPOS, 1\n";
    text += "1 = SET, RELPOS, 0, 1\n";
    play(text);
    ticks(2);
    EXPECT_EQ(at(0)->x.value(), 130);
    EXPECT_EQ(at(0)->y.value(), 1);
}

// BLEND sets the starting value and looks ahead for the next line of the same type: from 0 at
// frame 0 to 32 at frame 8 is 4 a tick. The step follows the commands within a tick, so the first
// reading is already 4 and 32 is reached on the eighth tick, one before the SET line itself runs.
TEST_F(CutScript, SpriteFadesInWithBlendTowardTheNextSet) {
    play("[MAIN]\n"
         "0 = SET, SPRITE, \"t\\button.spr\", \"Logo\"\n"
         "0 = SET, POS, 30, 40, 5\n"
         "0 = BLEND, ALPHA, 0\n"
         "8 = SET, ALPHA, 32\n");
    std::vector<int32_t> alphas;
    for (int i = 0; i < 11; ++i) {
        ticks(1);
        alphas.push_back(object("Logo")->sprite->alpha);
    }
    EXPECT_EQ(alphas, (std::vector<int32_t>{4, 8, 12, 16, 20, 24, 28, 32, 32, 32, 32}));
    const CutObject& o = *object("Logo");
    EXPECT_EQ(o.kind, CUT_KIND_SPRITE);
    EXPECT_EQ(o.sprite->x, 30);
    EXPECT_EQ(o.sprite->y, 40);
    EXPECT_EQ(o.sprite->z, 5u);
    EXPECT_TRUE(inView(o.sprite));
}

TEST_F(CutScript, BlendOfEachTypeTravelsToItsTarget) {
    // The target of a blend may be a SET or another BLEND of the same type, and the distance in
    // frames comes from the sorted timeline, not the order in the file. POS goes from (0, 100) to
    // (40, 60) in 4 frames, 10 a tick on both axes. Zoom gains 1024 / 4 = 256 a tick, and phase
    // loses 3 / 6, so its 2.5, 2, 1.5 and 1 read as 2, 2, 1 and 1.
    play("[MAIN]\n"
         "0 = SET, SPRITE, \"t\\button.spr\", \"A\"\n"
         "0 = BLEND, POS, 0, 100, 0\n"
         "0 = BLEND, ZOOM, 1024\n"
         "0 = BLEND, ROTATE, 0\n"
         "0 = BLEND, PHASE, 3\n"
         "4 = BLEND, POS, 40, 60, 8\n"
         "4 = SET, ZOOM, 2048\n"
         "2 = BLEND, ROTATE, 90\n"
         "6 = BLEND, PHASE, 0\n"
         "[Rel]\n"
         "0 = SET, POS, 10, 10, 0\n"
         "0 = BLEND, RELPOS, 5, 0, 0\n"
         "5 = SET, RELPOS, 10, -10, 5\n"
         "[Lonely]\n"
         "0 = SET, ALPHA, 20\n"
         "0 = BLEND, ALPHA, 0\n"
         "3 = SET, ZOOM, 0\n");
    // These two become objects 1 and 2 and begin at their own frame 0 in the next tick, in step
    // with MAIN.
    screen->startScript("Rel");
    screen->startScript("Lonely");
    const CutObject& a = *at(0);
    const CutObject& rel = *at(1);
    const CutObject& lonely = *at(2);
    struct Tick {
        int32_t x, y, zoom, rotate, phase;
    };
    // Frame 0 starts every blend; the values show after each tick's step.
    const Tick want[] = {
        {10, 90, 1280, 45, 2},  // rotate 0 -> 90 over 2 frames, phase 3 -> 0 over 6
        {20, 80, 1536, 90, 2},
        {30, 70, 1792, 90, 1},  // the ROTATE blend at 2 has no target: nothing happens
        {40, 60, 2048, 90, 1},
    };
    for (const Tick& t : want) {
        ticks(1);
        EXPECT_EQ(a.x.value(), t.x);
        EXPECT_EQ(a.y.value(), t.y);
        EXPECT_EQ(a.zoom.value(), t.zoom);
        EXPECT_EQ(a.rotate.value(), t.rotate);
        EXPECT_EQ(a.phase.value(), t.phase);
    }
    // RELPOS moves from 10 + 5 toward 15 + 10 over five frames.
    EXPECT_EQ(rel.x.value(), 15 + 8);
    // The target is relative to where the blend began: y goes from 10 to 0 over five frames, 2 a
    // tick, so it has lost 8 after four.
    EXPECT_EQ(rel.y.value(), 10 - 8);
    // This fifth tick runs frame 4. The SET line at 5 has not been reached, so the 25 comes from
    // the blend alone.
    ticks(1);
    EXPECT_EQ(rel.x.value(), 25);
    // The alpha blend had no later ALPHA line: the value stays as SET left it.
    EXPECT_EQ(lonely.alpha.value(), 20);
    EXPECT_EQ(lonely.alpha.stepsLeft, 0);
    // The rotation reaches the sprite as raw 16.16, the rest as whole values.
    EXPECT_EQ(a.sprite->angle, 90 << 16);
    EXPECT_EQ(a.sprite->zoom, 2048);
}

TEST_F(CutScript, GotoRepeatsTheTimelineAndSkipsTheFirstLineAfterTheJump) {
    // The jump sets the counter to 0 and the same tick still moves it on to 1, so the line at 0 is
    // not run again. The first line after the jump's target, the one at 5, is passed over as well,
    // which leaves the line at 10 to repeat.
    play("[MAIN]\n"
         "0 = SET, RELPOS, 1, 0, 0\n"
         "5 = SET, RELPOS, 0, 1, 0\n"
         "10 = SET, RELPOS, 0, 0, 1\n"
         "20 = GOTO, 0\n");
    const CutObject& o = *at(0);
    ticks(21);  // frames 0..20: every line once
    EXPECT_EQ(o.x.value(), 1);
    EXPECT_EQ(o.y.value(), 1);
    EXPECT_EQ(o.z.value(), 1);
    EXPECT_EQ(o.frame, 1);
    ticks(20);  // frames 1..20 again: only the line at 10
    EXPECT_EQ(o.x.value(), 1);
    EXPECT_EQ(o.y.value(), 1);
    EXPECT_EQ(o.z.value(), 2);
    // One round of the loop takes 20 ticks, since it restarts at frame 1 and jumps at 20. 200
    // ticks are ten rounds, so z goes from 2 to 12 while y stays at 1.
    ticks(200);
    EXPECT_EQ(o.z.value(), 12);
    EXPECT_EQ(o.y.value(), 1);
}

// A jump to the frame it stands on could repeat within one tick without end. Instead the section
// runs no more lines, though its object stays in the list and its frame counter goes on, here to
// 10.
TEST_F(CutScript, GotoBackToItsOwnFrameEndsTheSectionInsteadOfLooping) {
    play("[MAIN]\n"
         "0 = SET, RELPOS, 1\n"
         "0 = GOTO, 0\n"
         "[Two]\n"
         "3 = SET, RELPOS, 1\n"
         "3 = GOTO, 3\n");
    screen->startScript("Two");
    ticks(10);
    EXPECT_EQ(at(0)->x.value(), 1);
    EXPECT_EQ(at(1)->x.value(), 1);
    EXPECT_EQ(at(0)->frame, 10);
}

TEST_F(CutScript, SectionsStartStopAndFinishWithinThePass) {
    // Started sections are appended behind MAIN, so the pass that started them still reaches them.
    // This makes Child, Quitter and Victim objects 1, 2 and 3.
    play("[MAIN]\n"
         "0 = START, SCRIPT, \"Child\"\n"
         "0 = START, SCRIPT, \"Quitter\"\n"
         "0 = START, SCRIPT, \"Victim\"\n"
         "2 = END, SCRIPT, \"victim\"\n"
         "[Child]\n"
         "0 = SET, RELPOS, 1\n"
         "1 = SET, RELPOS, 1\n"
         "[Quitter]\n"
         "0 = SET, RELPOS, 5\n"
         "1 = FINISH\n"
         "1 = SET, RELPOS, 100\n"
         "[Victim]\n"
         "0 = SET, RELPOS, 7\n");
    ticks(1);
    // Started sections ran their frame 0 in the same pass.
    ASSERT_EQ(screen->objectCount(), 4);
    EXPECT_EQ(at(1)->x.value(), 1);
    EXPECT_EQ(at(2)->x.value(), 5);
    EXPECT_EQ(at(3)->x.value(), 7);
    ticks(1);
    // Quitter finished before its next line; Victim, behind it, still ran
    // its frame and stepped.
    ASSERT_EQ(screen->objectCount(), 3);
    // The list closes up when Quitter leaves, and Victim moves from index 3 to 2. A pass that then
    // simply went on to the next index would skip Victim, and its frame would still be 1.
    EXPECT_STREQ(at(2)->section, "Victim");
    EXPECT_EQ(at(2)->frame, 2);
    EXPECT_EQ(at(1)->x.value(), 2);
    // Frame 2 of MAIN stops Victim by a name in other case, before the pass comes to it.
    ticks(1);
    ASSERT_EQ(screen->objectCount(), 2);
    EXPECT_STREQ(at(1)->section, "Child");
}

TEST_F(CutScript, ASectionThatStopsItselfEndsAndTheOthersGoOn) {
    // Self removes its own object in the middle of its frame. Its next line at the same frame must
    // not run, and After, which moves into its place in the list, must still get its turn in this
    // pass.
    play("[MAIN]\n"
         "0 = START, SCRIPT, \"Self\"\n"
         "0 = START, SCRIPT, \"After\"\n"
         "[Self]\n"
         "1 = END, SCRIPT, \"SELF\"\n"
         "1 = SET, EVENT, \"late\"\n"
         "[After]\n"
         "1 = SET, RELPOS, 3\n");
    ticks(2);
    ASSERT_EQ(screen->objectCount(), 2);
    EXPECT_STREQ(at(1)->section, "After");
    EXPECT_EQ(at(1)->x.value(), 3);
    EXPECT_EQ(screen->takeEvent("late"), 0);
}

TEST_F(CutScript, ASectionThatKeepsStartingSectionsIsHeldAtTheLimit) {
    // Each copy of MAIN starts another copy at its own frame 0, and the pass reaches the new one
    // in the same tick. The object limit is what ends the tick; later frames have no lines, so the
    // count then stays.
    play("[MAIN]\n"
         "0 = START, SCRIPT, \"MAIN\"\n");
    ticks(1);
    EXPECT_EQ(screen->objectCount(), CUT_MAX_OBJECTS);
    ticks(3);
    EXPECT_EQ(screen->objectCount(), CUT_MAX_OBJECTS);
}

// A section that starts its successor and stops itself never fills the
// list, so only a bound on the starts of one pass ends the tick.
TEST_F(CutScript, ASectionThatReplacesItselfEndsTheTick) {
    // Each link adds its successor, which makes three objects, then removes itself, which makes
    // two again. The object limit is therefore not reached. The RELPOS line stands after the END,
    // so no link comes to it.
    play("[MAIN]\n"
         "0 = START, SCRIPT, \"Chain\"\n"
         "[Chain]\n"
         "0 = START, SCRIPT, \"Chain\"\n"
         "0 = END, SCRIPT, \"Chain\"\n"
         "0 = SET, RELPOS, 1\n");
    ticks(1);
    // The link that may not start a successor still stops itself.
    EXPECT_EQ(screen->objectCount(), 1);
    ticks(2);
    EXPECT_LE(screen->objectCount(), CUT_MAX_OBJECTS);
}

TEST_F(CutScript, EventsWaitInOneSlotUntilTaken) {
    play("[MAIN]\n"
         "0 = SET, EVENT, \"FIRST\"\n"
         "1 = SET, EVENT, \"SECOND\"\n"
         "2 = SET, EVENT, \"THIRD\"\n"
         "2 = SET, EVENT, \"FOURTH\"\n"
         "3 = SET, EVENT, \"" + std::string(100, 'E') + "\"\n");
    ticks(1);
    // A name that does not match leaves the waiting event in place; a match hands it out and
    // empties the slot, so asking again for the same name gives 0.
    EXPECT_EQ(screen->takeEvent("first"), 0);  // exact case
    EXPECT_EQ(screen->takeEvent("SECOND"), 0);
    EXPECT_STREQ(screen->pendingEvent, "FIRST");
    EXPECT_EQ(screen->takeEvent("FIRST"), 1);
    EXPECT_EQ(screen->takeEvent("FIRST"), 0);
    // Nothing waits any more at this point, and an empty name must not count as a match either.
    EXPECT_EQ(screen->takeEvent(""), 0);
    ticks(1);
    EXPECT_EQ(screen->takeEvent("SECOND"), 1);
    ticks(1);
    // A later event replaces an untaken one.
    EXPECT_EQ(screen->takeEvent("THIRD"), 0);
    EXPECT_EQ(screen->takeEvent("FOURTH"), 1);
    ticks(1);
    // The buffer keeps one character for the terminator. Code waiting for an event with a longer
    // name has to ask for the shortened form, as the next line does.
    EXPECT_EQ(std::strlen(screen->pendingEvent), static_cast<size_t>(CUT_NAME_MAX - 1));
    EXPECT_EQ(screen->takeEvent(std::string(CUT_NAME_MAX - 1, 'E').c_str()), 1);
}

TEST_F(CutScript, FileCommandEndsTheTickAndTheNewMainRunsNext) {
    folder.put("menu/next.cut",
               "[MAIN]\n"
               "0 = SET, EVENT, \"ARRIVED\"\n"
               "0 = SET, SPRITE, \"t\\button.spr\", \"B\"\n");
    // MAIN stands before Later in the list and loads the new page at frame 1. Later has an event
    // at that same frame, so LATER1 would show up if the pass went on through the old list after
    // the load.
    play("[MAIN]\n"
         "0 = SET, SPRITE, \"t\\marker.spr\", \"Old\"\n"
         "0 = BLEND, POS, 0, 0, 0\n"
         "0 = START, SCRIPT, \"Later\"\n"
         "1 = SET, POS, 1, 1\n"
         "1 = START, FILE, \"menu\\next.cut\"\n"
         "4 = SET, POS, 100, 100\n"
         "[Later]\n"
         "0 = SET, EVENT, \"LATER0\"\n"
         "1 = SET, EVENT, \"LATER1\"\n",
         "menu/first.cut");
    EXPECT_EQ(screen->isFile("menu/first.cut"), 1);
    EXPECT_EQ(screen->isFile("MENU/FIRST.CUT"), 0);
    ticks(1);
    EXPECT_EQ(screen->takeEvent("LATER0"), 1);
    ticks(1);
    // The file loaded at once; nothing after the command ran in that tick.
    EXPECT_EQ(screen->isFile("menu\\next.cut"), 1);
    ASSERT_EQ(screen->objectCount(), 1);
    // The new MAIN exists with its two events but has not run frame 0. The old page's sprite has
    // already left the view and the new page has not put one in yet, hence the count of 0 below.
    EXPECT_EQ(at(0)->frame, 0);
    EXPECT_EQ(at(0)->eventCount, 2);
    EXPECT_EQ(screen->objectAt(0, 0), nullptr);
    EXPECT_EQ(screen->view->spriteCount(), 0);
    EXPECT_EQ(screen->takeEvent("LATER1"), 0);
    ticks(1);
    EXPECT_EQ(screen->takeEvent("ARRIVED"), 1);
    EXPECT_NE(object("B"), nullptr);
    EXPECT_EQ(object("Old"), nullptr);
}

// A screen that notes every page load it is told of, with what it found
// at that moment.
class LoadWatcher : public CutScreen {
public:
    using CutScreen::CutScreen;
    // The counts are copied at the moment of the call because the next update changes them; a
    // screen without a view notes -1 sprites.
    struct Seen {
        std::string file;
        int32_t sprites;
        int32_t objects;
    };
    std::vector<Seen> seen;

protected:
    void fileLoaded() override { seen.push_back({fileName, view ? view->spriteCount() : -1, objectCount()}); }
};

TEST_F(CutScript, EveryLoadIsToldToTheScreenAlsoOfTheFileAlreadyPlaying) {
    // The watcher is a local with a layer and a view of its own, so it is destroyed before
    // TearDown closes the display it was made on.
    LoadWatcher w(&display, "Watcher");
    Layer* own = w.addLayer(0, 0, 240, 320, 2);
    w.view = new SpriteView;
    own->addObject(w.view, 101);
    w.font = &font1;
    folder.put("menu/other.cut", "[MAIN]\n0 = SET, EVENT, \"OTHER\"\n");
    // The page shows a button, then loads itself again; the button opens
    // another page.
    folder.put("menu/self.cut",
               "[MAIN]\n"
               "0 = SET, SPRITE, \"t\\button.spr\", \"Go\"\n"
               "0 = SET, POS, 10, 10\n"
               "0 = SET, MOUSE, FILE, \"menu\\other.cut\"\n"
               "3 = START, FILE, \"menu\\self.cut\"\n");
    w.loadFileNarrow("menu\\self.cut");
    ASSERT_EQ(w.seen.size(), 1u);
    EXPECT_EQ(w.seen[0].file, "menu\\self.cut");
    // Three updates run frames 0 to 2. The page loads itself at frame 3, so the count of loads
    // must still be one, and the fourth update brings the second.
    for (int i = 0; i < 3; ++i) w.update();
    EXPECT_EQ(w.view->spriteCount(), 1);
    ASSERT_EQ(w.seen.size(), 1u);
    w.update();
    // The same file again: told as well, with the old page's sprites gone
    // and the new page's first section started.
    ASSERT_EQ(w.seen.size(), 2u);
    EXPECT_EQ(w.seen[1].file, "menu\\self.cut");
    EXPECT_EQ(w.seen[1].sprites, 0);
    EXPECT_EQ(w.seen[1].objects, 1);
    // The reloaded page needs this update to run its frame 0 and put the button back at (10, 10).
    // Before that there is no sprite under (20, 20) and so no file to open.
    w.update();
    ASSERT_EQ(w.seen.size(), 2u);
    // A mouse target's file.
    EXPECT_EQ(w.openFileAt(20, 20), 1);
    ASSERT_EQ(w.seen.size(), 3u);
    EXPECT_EQ(w.seen[2].file, "menu\\other.cut");
    w.clearScript();
    EXPECT_EQ(w.seen.size(), 3u);  // emptying is no load
}

// A page that cannot be read behaves as an empty one: MAIN is started without events and its frame
// counter runs, so callers get a running screen with nothing on it.
TEST_F(CutScript, AMissingFileGivesAnEmptyScriptThatRuns) {
    screen->loadFileNarrow("menu/none.cut");
    EXPECT_EQ(screen->running, 1);
    ASSERT_EQ(screen->objectCount(), 1);
    EXPECT_STREQ(at(0)->section, "MAIN");
    EXPECT_EQ(at(0)->eventCount, 0);
    ticks(3);
    EXPECT_EQ(at(0)->frame, 3);
    // Nothing runs before a file is loaded.
    CutScreen idle(&display, "Idle");
    idle.update();
    EXPECT_EQ(idle.running, 0);
    EXPECT_EQ(idle.objectCount(), 0);
}

TEST_F(CutScript, LongNamesAreCutToTheirBuffers) {
    const std::string longName(200, 'n');
    // The last MOUSE line has a type that is neither SCRIPT nor FILE, and its text must leave both
    // stored targets as they were.
    play("[MAIN]\n"
         "0 = SET, SPRITE, \"t\\button.spr\", \"" + longName + "\"\n"
         "0 = SET, MOUSE, SCRIPT, \"" + longName + "\"\n"
         "0 = SET, MOUSE, FILE, \"" + longName + "\"\n"
         "0 = SET, MOUSE, POS, \"ignored\"\n",
         (std::string(100, 'f') + ".cut").c_str());
    ticks(1);
    const std::string cut(CUT_NAME_MAX - 1, 'n');
    ASSERT_NE(object(cut.c_str()), nullptr);
    EXPECT_EQ(object(cut.c_str())->penScript, cut);
    EXPECT_EQ(object(cut.c_str())->penFile, cut);
    // The page was opened under its full name of 104 characters, as the object found above proves;
    // what is cut is the copy the screen keeps.
    EXPECT_EQ(std::strlen(screen->fileName), static_cast<size_t>(CUT_NAME_MAX - 1));
}

TEST_F(CutScript, EndFilePostsTheCloseRequest) {
    // The window procedure is a lambda without captures and can reach only a static counter. It is
    // set to 0 again for a second run of the test in the same process.
    static int closes = 0;
    closes = 0;
    plat::registerWindowClass("CutTest", [](plat::Window* w, uint32_t m, uintptr_t wp, intptr_t lp) -> intptr_t {
        if (m == plat::MSG_CLOSE) ++closes;
        return plat::defaultWindowProc(w, m, wp, lp);
    });
    plat::Window* window = plat::createWindow("CutTest", "CutTest", 0, 0, 0, 240, 320);
    ASSERT_NE(window, nullptr);
    plat::Window* saved = mainWindow;
    // END, FILE posts to the global main window, so the test's own window takes that place until
    // the saved pointer is put back.
    mainWindow = window;
    play("[MAIN]\n"
         "0 = SET, SPRITE, \"t\\button.spr\", \"B\"\n"
         "0 = BLEND, POS, 0, 0, 0\n"
         "2 = END, FILE\n"
         "2 = SET, EVENT, \"AFTER\"\n"
         "4 = SET, POS, 40, 40, 0\n");
    // These ticks run frames 0 and 1. The blend from 0 to 40 over 4 frames moves 10 a tick, so x
    // stands at 20; had the tick with END, FILE also stepped, it would read 30.
    ticks(2);
    plat::Message msg{};
    ticks(1);
    EXPECT_EQ(screen->takeEvent("AFTER"), 0);
    EXPECT_EQ(object("B")->x.value(), 20);  // the ending tick did not step
    // The request is posted, not sent: it waits in the queue, and the window's procedure counts it
    // only when it is dispatched below.
    ASSERT_TRUE(plat::getMessage(&msg));
    EXPECT_EQ(msg.message, plat::MSG_CLOSE);
    EXPECT_EQ(msg.window, window);
    plat::dispatchMessage(&msg);
    EXPECT_EQ(closes, 1);
    mainWindow = saved;
    plat::headless::resetWindows();
}

TEST_F(CutScript, MouseTargetsOpenFilesAndStartSections) {
    folder.put("menu/other.cut", "[MAIN]\n0 = SET, EVENT, \"OTHER\"\n");
    play("[MAIN]\n"
         "0 = SET, SPRITE, \"t\\button.spr\", \"Go\"\n"
         "0 = SET, POS, 10, 10\n"
         "0 = SET, MOUSE, FILE, \"menu\\other.cut\"\n"
         "0 = START, SCRIPT, \"Help\"\n"
         "[Help]\n"
         "0 = SET, SPRITE, \"t\\button.spr\", \"Help\"\n"
         "0 = SET, POS, 100, 10, 3\n"
         "0 = SET, MOUSE, SCRIPT, \"Popup\"\n"
         "[Popup]\n"
         "0 = SET, EVENT, \"POPUP\"\n");
    ticks(1);
    // The button is 40 x 20 at (10, 10), so (5, 5) lies outside it. The point (120, 20) is over
    // Help, which has a script target but no file, hence the 0 from openFileAt.
    EXPECT_EQ(screen->startScriptAt(5, 5), 0);
    EXPECT_EQ(screen->openFileAt(120, 20), 0);
    EXPECT_EQ(screen->startScriptAt(120, 20), 1);
    // A pen hit on a script target just adds the section to the list. Its first lines wait for the
    // next tick, unlike a file target, which loads at once.
    ticks(1);
    EXPECT_EQ(screen->takeEvent("POPUP"), 1);
    EXPECT_EQ(screen->openFileAt(20, 20), 1);
    EXPECT_EQ(screen->isFile("menu\\other.cut"), 1);
    ticks(1);
    EXPECT_EQ(screen->takeEvent("OTHER"), 1);
}

TEST_F(CutScript, TextsTakeOffsetsColourAndFont) {
    // -1 and white both mean an uncoloured text, drawn without ALPHA_LAYER, while red turns the
    // flag on with alpha 14. The offsets count from the object's position: 50 + 5 = 55 and 60 + 7
    // = 67.
    play("[MAIN]\n"
         "0 = SET, SPRITE, \"t\\button.spr\", \"Label\"\n"
         "0 = SET, POS, 50, 60\n"
         "0 = START, TEXT, \"Hello\", -1, 5, 7\n"
         "1 = START, TEXT, \"Red\", #FF0000, 999, 0\n"
         "2 = START, TEXT2, \"Small\", 0xFFFFFF\n"
         "3 = END, TEXT\n"
         "3 = END, TEXT2\n"
         "[Check]\n"
         "0 = SET, CHECK, \"ui\\ui_check.spr\", \"Tick\"\n"
         "0 = START, TEXT, \"Sound\"\n");
    screen->startScript("Check");
    ticks(1);
    const CutObject& o = *object("Label");
    ASSERT_NE(o.textSprite, nullptr);
    EXPECT_TRUE(inView(o.textSprite));
    EXPECT_EQ(o.textSprite->x, 55);
    EXPECT_EQ(o.textSprite->y, 67);
    EXPECT_EQ(o.textSprite->z, 10000u);
    EXPECT_EQ(o.textSprite->alpha, 32);
    EXPECT_EQ(o.textSprite->flags & ALPHA_LAYER, 0u);
    EXPECT_EQ(o.textSprite->frameHeight, font1.strip->frameHeight);
    // A check box writes with the second font even when asked for the first.
    EXPECT_EQ(object("Tick")->textSprite->frameHeight, font2.strip->frameHeight);

    const int32_t shown = screen->view->spriteCount();
    ticks(1);
    EXPECT_EQ(screen->view->spriteCount(), shown);  // the new text replaced the old
    EXPECT_EQ(o.textSprite->x, 55);  // 999 kept both offsets
    EXPECT_EQ(o.textSprite->y, 67);
    EXPECT_NE(o.textSprite->flags & ALPHA_LAYER, 0u);
    EXPECT_EQ(o.textSprite->alpha, 14);
    EXPECT_EQ(o.textColour, 0xFF0000);
    ticks(1);
    EXPECT_EQ(o.textSprite->x, 55);  // missing offsets read as 999: kept
    EXPECT_EQ(o.textSprite->flags & ALPHA_LAYER, 0u);
    EXPECT_EQ(o.textSprite->frameHeight, font2.strip->frameHeight);
    EXPECT_EQ(o.textColour, 0xFF0000);  // white changes no colour
    // TEXT and TEXT2 share the object's single text sprite, so the first END line at frame 3
    // removes it and the second finds nothing. The view loses one sprite, not two.
    const int32_t before = screen->view->spriteCount();
    ticks(1);
    EXPECT_EQ(o.textSprite, nullptr);
    EXPECT_EQ(screen->view->spriteCount(), before - 1);
}

TEST_F(CutScript, NamedObjectsShowTextsAndNumbers) {
    // Both lines belong to MAIN, so they set the same object twice; there are not two objects
    // called Money, and its index is 0.
    play("[MAIN]\n"
         "0 = SET, SPRITE, \"t\\button.spr\", \"Money\"\n"
         "0 = SET, SPRITE, \"t\\button.spr\", \"Money\"\n");
    ticks(1);
    screen->setObjectNumber("Money", 1250, &font2);
    const CutObject& o = *object("Money");
    ASSERT_NE(o.textSprite, nullptr);
    // The number has to look exactly like its decimal digits drawn with the given font, so the
    // same text is rendered here to compare pixels. The sizes are asserted first because the
    // comparison takes its length from one picture and reads both. The sprite returned belongs to
    // the caller and is deleted here.
    Sprite* expected = font2.renderText(u"1250", CUT_TEXT_WRAP, 0, 0, 0, TEXT_ALIGN_LEFT, -1, 0);
    const Image& a = *o.textSprite->definition->image;
    const Image& b = *expected->definition->image;
    ASSERT_EQ(a.width, b.width);
    ASSERT_EQ(a.height, b.height);
    EXPECT_EQ(std::memcmp(a.pixels, b.pixels, sizeof(uint16_t) * a.width * a.height), 0);
    delete expected;
    EXPECT_EQ(o.textSprite->flags & ALPHA_LAYER, 0u);
    screen->setObjectText("Money", "locked", 0x53728E, nullptr);
    EXPECT_EQ(o.textSprite->alpha, 14);
    EXPECT_EQ(o.textSprite->frameHeight, font1.strip->frameHeight);  // null: the object's own font
    // Absent names change nothing.
    screen->setObjectText("money", "x", -1, nullptr);
    screen->setObjectNumber(nullptr, 5, nullptr);
    EXPECT_EQ(screen->findObject("money"), nullptr);
    EXPECT_EQ(screen->indexOfObject("Money"), 0);
}

TEST_F(CutScript, SparksEmitEveryFrameUntilStoppedThenDieOut) {
    play("[MAIN]\n"
         "0 = SET, SPRITE, \"t\\marker.spr\", \"Fx\"\n"
         "0 = START, PARTICLES, SPARKS, 4, 3, \"t\\spark.spr\", 120, 160\n"
         "5 = END, PARTICLES\n"
         "[Bare]\n"
         "0 = START, PARTICLES, SPARKS, 4, 3, \"t\\spark.spr\", 10, 10\n");
    screen->startScript("Bare");
    const CutObject& fx = *at(0);
    std::vector<int32_t> live;
    // The count grows to 12, and on the fifth tick three new sparks replace the first three. END
    // at frame 5 stops the supply, so 9, 6 and 3 remain. When the last three die the emitter
    // itself is deleted, which is noted as -1.
    for (int i = 0; i < 12; ++i) {
        ticks(1);
        live.push_back(fx.emitter ? fx.emitter->particles.length : -1);
    }
    // Three a frame, each living four updates and freed on the fifth.
    EXPECT_EQ(live, (std::vector<int32_t>{3, 6, 9, 12, 12, 9, 6, 3, -1, -1, -1, -1}));
    // Without a sprite the emitter never runs.
    ASSERT_NE(at(1)->emitter, nullptr);
    EXPECT_EQ(at(1)->emitter->particles.length, 0);
    EXPECT_EQ(screen->view->spriteCount(), 1);  // only Fx's sprite is left
}

TEST_F(CutScript, ParticlesFallFromTheEmitterAndStayBounded) {
    play("[MAIN]\n"
         "0 = SET, SPRITE, \"t\\marker.spr\"\n"
         "0 = START, PARTICLES, SPARKS, 3, 1, \"t\\spark.spr\", 100, 50\n"
         "1 = END, PARTICLES\n"
         "[Flood]\n"
         "0 = SET, SPRITE, \"t\\marker.spr\"\n"
         "0 = START, PARTICLES, 99, 100000, 100000, \"t\\spark.spr\", 0, 0\n");
    ticks(1);
    const ParticleEmitter& e = *at(0)->emitter;
    ASSERT_EQ(e.particles.length, 1);
    const Particle& p = *e.particles.at<Particle>(0);
    // One step taken: velocity in -6553 * 20 .. 6553 * 20 per frame, and
    // the fall of 0.1 per frame added after the move.
    EXPECT_GE(p.velocityX, -6553 * 20);
    EXPECT_LT(p.velocityX, 6554 * 20);
    EXPECT_EQ(p.accelerationY, 6553);
    EXPECT_EQ(p.framesLeft, 2);
    // The velocity read here already has one frame of acceleration in it, but the particle moved
    // before that was added. Taking accelerationX off again gives the velocity used for the move
    // from the emitter's x of 100.
    EXPECT_EQ(p.sprite->x, (100 * 65536 + p.velocityX - p.accelerationX) / 65536);
    EXPECT_EQ(p.sprite->z, 1000u);
    EXPECT_TRUE(inView(p.sprite));

    screen->startScript("Flood");
    // Flood asks for 100000 particles a frame, each living as long, so the cap is all that bounds
    // it. By the last of these ticks the first emitter's single particle has lived its three
    // updates and both are freed, so e and p must not be used below this line.
    ticks(3);
    EXPECT_EQ(at(1)->emitter->particles.length, CUT_MAX_PARTICLES);
    // Other kinds neither spread nor fall.
    const Particle& still = *at(1)->emitter->particles.at<Particle>(0);
    EXPECT_EQ(still.velocityX, 0);
    EXPECT_EQ(still.velocityY, 0);
}

TEST_F(CutScript, SoundsAndMusicPlayOnlyWithASoundManager) {
    play("[MAIN]\n"
         "0 = START, SOUND, \"sounds\\click.wav\", 200\n"
         "0 = START, MUSIC, \"music\\theme.xm\"\n"
         "2 = END, MUSIC\n");
    ticks(3);  // no sound manager: nothing to do, nothing breaks
    SoundManager sound;
    sound.configure(2, 256, 256);
    ASSERT_EQ(sound.started, 1);
    screen->soundManager = &sound;
    // The first run has already passed frames 0 to 2, so the page is loaded again to play them
    // with the sound manager in place.
    screen->loadFileNarrow("page.cut");
    ticks(1);
    ASSERT_EQ(sound.samples.length, 1);
    EXPECT_EQ(std::u16string(sound.samples.at<SoundSample>(0)->name), u"sounds\\click.wav");
    EXPECT_NE(sound.song, nullptr);
    ticks(2);
    EXPECT_EQ(sound.song, nullptr);
    // The manager is a local and goes away when the test body ends, while the screen lives on
    // until TearDown. The pointer is cleared so the screen does not keep one to a destroyed
    // object.
    screen->soundManager = nullptr;
}

TEST_F(CutScript, AnimationsHeightDepthAndUnknownLines) {
    // The lines with an unknown command or type must be passed over without stopping the rest of
    // the frame, and END, SPRITE leaves the sprite in place. AUTOZ takes over from the zoom of
    // 2048 and the depth of 3 that the script sets.
    play("[MAIN]\n"
         "0 = SET, SPRITE, \"menu\\cursor.spr\", \"Cur\"\n"
         "0 = START, ANIM, \"pulse\"\n"
         "0 = SET, POS, 10, 120, 3\n"
         "0 = SET, AUTOZ, 1\n"
         "0 = BLEND, POS, 10, 120, 3\n"
         "0 = SET, ZOOM, 2048\n"
         "0 = FROB, SPRITE, \"nothing\"\n"
         "0 = SET, FROB, 1\n"
         "0 = END, SPRITE\n"
         "0 = SET, COLOR, 0xFF\n"
         "6 = SET, POS, 10, 240, 3\n"
         "6 = END, ANIM\n"
         "[NoSprite]\n"
         "0 = START, ANIM, \"pulse\"\n"
         "0 = END, ANIM\n"
         "0 = START, TEXT, \"x\"\n");
    screen->startScript("NoSprite");
    ticks(1);
    const CutObject& o = *object("Cur");
    // Lower on the screen is larger and nearer.
    EXPECT_EQ(o.sprite->y, 140);
    // One step of the move from 120 to 240 over 6 frames gives y 140, and 140 * 1024 / 240 is 597.
    // At y 240 the same formula gives 1024, the full size checked further down.
    EXPECT_EQ(o.sprite->zoom, 140 * 1024 / 240);
    EXPECT_EQ(o.sprite->z, 140u);
    EXPECT_EQ(o.z.value(), 140);
    EXPECT_EQ(o.sprite->animation, o.sprite->definition->findAnimation("pulse"));
    ticks(6);
    EXPECT_EQ(o.sprite->y, 240);
    EXPECT_EQ(o.sprite->zoom, 1024);
    ticks(40);
    EXPECT_EQ(o.sprite->animation, -1);  // ended through its outro
    // Without a sprite the animation lines do nothing; a text is made but,
    // with no sprite to follow, stays where it was put, above the screen.
    EXPECT_EQ(at(1)->sprite, nullptr);
    ASSERT_NE(at(1)->textSprite, nullptr);
    EXPECT_EQ(at(1)->textSprite->y, -100);
}

TEST_F(CutScript, LoadingPreloadsEverySpritePictureOfTheFile) {
    definitions->keepNamed = 1;
    // No tick follows this load, so whatever the cache holds afterwards came from loading alone.
    // One SPRITE line waits for frame 50 and another stands in a section that is not started, so
    // both can be found only if the load goes through the whole file.
    play("[MAIN]\n"
         "50 = SET, SPRITE, \"t\\button.spr\", \"Late\"\n"
         "[Unstarted]\n"
         "0 = SET, SPRITE, \"t\\marker.spr\"\n"
         "0 = SET, BUTTON, \"t\\slider.spr\"\n");
    EXPECT_GE(definitions->find(u"t\\button.spr", 0), 0);
    EXPECT_GE(definitions->find(u"t\\marker.spr", 0), 0);
    // Widget pictures load when their line runs.
    EXPECT_LT(definitions->find(u"t\\slider.spr", 0), 0);
}

}  // namespace
