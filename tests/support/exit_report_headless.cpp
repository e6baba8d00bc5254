// What a headless test program said before it ended: the message boxes of
// the fatal and check reports, and the lines the crash guard appended to
// its log while the test ran.
#include "engine/frame/exception_guard.h"
#include "platform/headless.h"
#include "platform/os.h"
#include "tests/support/exit_watch.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <ctime>
#include <fstream>
#include <string>

namespace exitwatch {

namespace {

std::time_t testStart = 0;

class StartTime : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { testStart = std::time(nullptr); }
};

std::string crashLogLines() {
    const std::string path = plat::programFolder() + EXCEPTION_LOG_NAME;
    struct stat st;
    // A log left by an earlier run says nothing about this test.
    if (::stat(path.c_str(), &st) != 0 || st.st_mtime < testStart) return "";
    std::ifstream in(path);
    std::string line, last;
    while (std::getline(in, line)) last = line;
    return last.empty() ? "" : "crash log: " + last + "\n";
}

std::string headlessReport() {
    std::string out;
    for (const auto& box : plat::headless::messageBoxes())
        out += "message box " + plat::wideToUtf8(box.caption.c_str()) + ": " + plat::wideToUtf8(box.text.c_str()) +
               "\n";
    return out + crashLogLines();
}

const bool registered = [] {
    setReportText(headlessReport);
    ::testing::UnitTest::GetInstance()->listeners().Append(new StartTime);
    return true;
}();

}  // namespace

}  // namespace exitwatch
