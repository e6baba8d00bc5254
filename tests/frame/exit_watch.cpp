// The guard ends the program with code 0 after a fault, which a test run
// would read as success. Leaving in the middle of a test (outside the
// forked child of a death test) therefore fails the program instead.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

const pid_t testProcess = ::getpid();

void failWhenATestDidNotFinish() {
    if (::getpid() != testProcess) return;
    const ::testing::TestInfo* running = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!running) return;
    std::fprintf(stderr, "%s.%s ended the program before it finished\n", running->test_suite_name(),
                 running->name());
    std::fflush(stderr);
    ::_exit(1);
}

const int registered = std::atexit(failWhenATestDidNotFinish);

}  // namespace
