// Every test program carries the exit watch: a program that ends while a
// test runs (the fatal reports, the crash guard and the out-of-memory path
// all end through exit(0), which a test run would read as success) fails
// instead, naming the test and printing what the program said last. The
// child of a death test is left alone: EXPECT_EXIT judges its exit itself.
#pragma once

#include <string>

namespace exitwatch {

// What the program showed before it ended (message boxes, crash log); the
// headless test programs register one, the desktop backend's has none.
using ReportText = std::string (*)();
void setReportText(ReportText report);

}  // namespace exitwatch
