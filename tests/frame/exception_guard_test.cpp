/*
 * Checks that a fault is written to a log in the program folder under the code that fits its
 * signal, and that the program then ends with code 0. The fixture gives each test a temporary
 * program folder, where the log is written and read back. The last test runs the whole program in
 * forked children that fault during a screen update, then compares the log they leave behind.
 */
#include "engine/frame/exception_guard.h"

#include "frame_harness.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <unistd.h>

namespace frame_test {
namespace {

namespace fs = std::filesystem;

class ExceptionGuardTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        // The process id and the test's name keep runs at the same time from sharing a folder.
        folder = fs::temp_directory_path() /
                 ("quillon_guard_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder);
        plat::headless::setProgramFolder(folder.string());
    }
    void TearDown() override {
        plat::headless::setProgramFolder("");
        fs::remove_all(folder);
        FrameTest::TearDown();
    }

    // A log that does not exist reads as an empty string.
    std::string log() const {
        std::ifstream in(folder / "quillon_exception.txt");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path folder;
};

TEST_F(ExceptionGuardTest, LogAppendsOneLinePerException) {
    EXPECT_EQ(logException(0xC0000005u, 0x1234), 1);
    EXPECT_EQ(logException(0xC0000094u, 0xABCDEF01u), 1);
    EXPECT_EQ(log(), "At 0x00001234: Exception 0xc0000005\nAt 0xabcdef01: Exception 0xc0000094\n");
}

// The result is 1 even when the line cannot be written, and the absent folders are not created.
TEST_F(ExceptionGuardTest, UnwritableLogIsSkipped) {
    plat::headless::setProgramFolder((folder / "missing" / "deeper").string());
    EXPECT_EQ(logException(0xC0000005u, 0x10), 1);
    EXPECT_FALSE(fs::exists(folder / "missing"));
}

// The signal alone does not settle the code. For SIGBUS and SIGFPE the second argument decides: a
// misaligned address and an absent one are both SIGBUS, but get different codes.
TEST(ExceptionCodes, OnePerFault) {
    EXPECT_EQ(exceptionCodeOf(SIGSEGV, SEGV_MAPERR), EXCEPTION_CODE_ACCESS_VIOLATION);
    EXPECT_EQ(exceptionCodeOf(SIGBUS, BUS_ADRALN), EXCEPTION_CODE_MISALIGNMENT);
    EXPECT_EQ(exceptionCodeOf(SIGBUS, BUS_ADRERR), EXCEPTION_CODE_ACCESS_VIOLATION);
    EXPECT_EQ(exceptionCodeOf(SIGILL, ILL_ILLOPC), EXCEPTION_CODE_ILLEGAL_INSTRUCTION);
    EXPECT_EQ(exceptionCodeOf(SIGFPE, FPE_INTDIV), EXCEPTION_CODE_INT_DIVIDE_BY_ZERO);
    EXPECT_EQ(exceptionCodeOf(SIGFPE, FPE_INTOVF), EXCEPTION_CODE_INT_OVERFLOW);
    EXPECT_EQ(exceptionCodeOf(SIGFPE, FPE_FLTDIV), EXCEPTION_CODE_FLOAT);
}

TEST_F(ExceptionGuardTest, GuardReturnsNormallyWithoutAFault) {
    // The guarded lambda captures nothing, so it reaches the flag through a static. The flag is
    // set to 0 first because a static keeps its value when the test is repeated.
    static int ran;
    ran = 0;
    runGuarded([] { ran = 1; });
    EXPECT_EQ(ran, 1);
    EXPECT_FALSE(fs::exists(folder / "quillon_exception.txt"));
}

// A screen whose update touches memory that is not there.
void runProgramThatFaults(int signal) {
    static int which;
    which = signal;
    ProgramRun run;
    run.build = [](ScreenManager& m, Display* d) {
        auto* s = new ProbeScreen(d, "Main", 32);
        s->onUpdate = [] {
            if (which == SIGSEGV) {
                // Read through a volatile variable, so the compiler cannot treat the address as a
                // known constant and drop the write.
                volatile uintptr_t unmapped = 16;
                *reinterpret_cast<volatile int32_t*>(unmapped) = 1;
            } else {
                // A raised signal carries no detail of a real fault. SIGBUS therefore counts as an
                // access violation and SIGFPE as a float fault.
                std::raise(which);
            }
        };
        m.addScreen(s);
    };
    // Should the fault not end the program, this close ends the run and the exit code 3 below
    // fails the test. The first number is T0, which is protected in the fixture.
    plat::headless::scriptClose(1000000 + 10000);
    run.run();
    std::exit(3);  // not reached: the guard ends the program
}

TEST_F(ExceptionGuardTest, FaultInAMessageIsLoggedAndEndsWithZero) {
    // The child is a fork: it shares this test's program folder.
    GTEST_FLAG_SET(death_test_style, "fast");
    logException(0x1, 0x2);  // an earlier crash stays in the log
    struct Case {
        int signal;
        uint32_t code;
    };
    const Case cases[] = {
        {SIGSEGV, EXCEPTION_CODE_ACCESS_VIOLATION},
        {SIGBUS, EXCEPTION_CODE_ACCESS_VIOLATION},
        {SIGFPE, EXCEPTION_CODE_FLOAT},
        {SIGILL, EXCEPTION_CODE_ILLEGAL_INSTRUCTION},
    };
    // The pattern grows by one line per child and has to match the whole log, so a fault logged
    // twice or a lost earlier line would fail. Addresses may have more than eight digits, since
    // pointers can be wider than 32 bits.
    std::string want = "At 0x00000002: Exception 0x00000001\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signal);
        EXPECT_EXIT(runProgramThatFaults(c.signal), ::testing::ExitedWithCode(0), "");
        char code[16];
        std::snprintf(code, sizeof code, "%08x", c.code);
        want += std::string("At 0x[0-9a-f]{8,}: Exception 0x") + code + "\n";
    }
    std::regex pattern(want);
    EXPECT_TRUE(std::regex_match(log(), pattern)) << log();
}

}  // namespace
}  // namespace frame_test
