#include "tests/support/exit_watch.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace exitwatch {

namespace {

constinit ReportText reportText = nullptr;

// withReport only while nothing has been torn down yet: inside exit()
// itself, before the exit handlers and static destructors run.
void failWhenATestDidNotFinish(bool withReport) {
    const ::testing::TestInfo* running = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!running || ::testing::internal::InDeathTestChild()) return;
    std::fflush(stdout);
    std::fprintf(stderr, "\n%s.%s ended the program before it finished; the test fails.\n",
                 running->test_suite_name(), running->name());
    if (withReport && reportText) std::fputs(reportText().c_str(), stderr);
    std::fflush(stderr);
    ::_exit(1);
}

// A way out that bypasses the linker's wrap (a library's own exit call).
const int registered = std::atexit([] { failWhenATestDidNotFinish(false); });

}  // namespace

void setReportText(ReportText report) { reportText = report; }

}  // namespace exitwatch

// The test programs link with --wrap=exit: every exit() of the program's
// own code comes here first.
extern "C" [[noreturn]] void __real_exit(int code);
extern "C" [[noreturn]] void __wrap_exit(int code) {
    exitwatch::failWhenATestDidNotFinish(true);
    __real_exit(code);
}
