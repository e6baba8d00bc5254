// Each way the program can end inside a test fails that test, with the
// report's text. The victims run in a child copy of this program; they are
// registered only there, so the ordinary run never sees them.
#include "engine/foundation/fatal_error.h"
#include "engine/foundation/heap.h"
#include "engine/frame/exception_guard.h"
#include "platform/headless.h"
#include "tests/support/zip_fixture.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Set just on the command line of the child. Its presence decides whether the victims are
// registered.
constexpr char VICTIM_VARIABLE[] = "QUILLON_EXIT_WATCH_VICTIM";

struct Way {
    const char* name;
    void (*end)();
    const char* reportText;  // what the failure must show besides the test's name
};

void raiseFault() { std::raise(SIGSEGV); }

// The lambdas capture nothing, so they convert to the plain function pointer in Way.
const Way WAYS[] = {
    {"FatalFileReport", [] { fatalFileError(u"models\\gone.g3d"); },
     "Failed to open file:\nmodels\\gone.g3d\nexiting application."},
    {"FatalCheckReport", [] { fatalCheck("engine/x.cpp", 7, u"bad state", "count", nullptr); },
     "bad state\ncondition has failed in\nengine/x.cpp:7"},
    {"CrashGuard", [] { runGuarded(raiseFault); }, "crash log: At 0x"},
    {"PlainExit", [] { std::exit(0); }, ""},
    {"OutOfMemory", [] { heapOutOfMemory(); }, ""},
};

class Victim : public ::testing::Test {
public:
    explicit Victim(void (*end)()) : end_(end) {}
    void TestBody() override {
        testzip::ProgramFolder folder;
        // Does not return if the way works. If it did, the victim would pass and the child would
        // not report the exit code 1 that the parent expects.
        end_();
    }

private:
    void (*end_)();
};

// Runs while globals are initialized, so the victims are registered before the tests start. It has
// to stand below WAYS, because globals in one file are initialized in order.
const bool victimsRegistered = [] {
    if (!std::getenv(VICTIM_VARIABLE)) return false;
    for (const Way& way : WAYS) {
        // The factory runs after this loop has ended, so it keeps its own copy of the pointer.
        void (*end)() = way.end;
        ::testing::RegisterTest("ExitWatchVictim", way.name, nullptr, nullptr, __FILE__, __LINE__,
                                [end]() -> ::testing::Test* { return new Victim(end); });
    }
    return true;
}();

struct ChildRun {
    int exitCode = -1;
    std::string output;
};

ChildRun runVictim(const char* name) {
    // The path names this process by its id because the shell opens it; /proc/self would mean the
    // shell. Error output is joined in, since the exit watch reports there.
    const std::string command = std::string(VICTIM_VARIABLE) + "=1 /proc/" + std::to_string(::getpid()) +
                                "/exe --gtest_filter=ExitWatchVictim." + name + " 2>&1";
    ChildRun run;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    // The exit code stays -1, so a child that could not be started fails the test.
    if (!pipe) return run;
    char buffer[512];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) run.output.append(buffer, n);
    // Waits for the child and gives its status, which is why the output is read to its end first.
    // A child killed by a signal counts as -1.
    const int status = ::pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(ExitWatch, EveryWayOfEndingInsideATestFailsItWithTheReport) {
    for (const Way& way : WAYS) {
        SCOPED_TRACE(way.name);
        const ChildRun run = runVictim(way.name);
        // PlainExit asks for code 0, for example; the 1 comes from the handler in exit_watch.cpp,
        // which sees that a test is still running.
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_NE(run.output.find(std::string("ExitWatchVictim.") + way.name + " ended the program before it finished"),
                  std::string::npos)
            << run.output;
        EXPECT_NE(run.output.find(way.reportText), std::string::npos) << run.output;
    }
}

// A death test expects the code 0 that the program really ends with, so the exit watch must not
// turn it into 1 in the child.
TEST(ExitWatch, DeathTestsStillJudgeTheirOwnExit) {
    testzip::ProgramFolder folder;
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(fatalFileError(u"a.bmp"), ::testing::ExitedWithCode(0), "Failed to open file");
    // This style forks, so the child's process id differs from the one noted at startup and the
    // exit watch does nothing there.
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(fatalFileError(u"b.bmp"), ::testing::ExitedWithCode(0), "Failed to open file");
}

}  // namespace
