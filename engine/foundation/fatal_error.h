// The reports that end the program when it cannot go on, and the warning
// that lets it go on. Each writes its text to a log file in the program
// folder and shows it in a message box owned by the main window; the frame
// timers are held (frameSuspended) while the box is up.
#pragma once

#include <cstdint>

// "Failed to open file:\n<name>\nexiting application." into
// "quillon_error.txt" (created anew; skipped when it cannot be), then the
// box captioned "Quillon", then the C exit with code 0.
[[noreturn]] void fatalFileError(const char16_t* name);

// A failed condition: message, source position and the two operand texts
// (a null one shows as "<NULL>") into "quillon_error.txt", then the box and
// the C exit with code 0.
[[noreturn]] void fatalCheck(const char* file, int32_t line, const char16_t* message, const char* operand1,
                             const char* operand2);

// Appends the report to "quillon_warning.txt", shows it and goes on.
void reportWarning(const char* file, int32_t line, const char16_t* message, const char16_t* comment);
