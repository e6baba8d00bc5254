/*
 * Builds each report as one 16-bit text, writes it to a log as UTF-8 and then shows the same text
 * in a message box. The log comes first, so the text is already written while the box waits for
 * the user. The two fatal reports replace the error log and leave through a shared exit that does
 * not return; the warning adds to its own log and hands control back.
 */
#include "engine/foundation/fatal_error.h"

#include "engine/foundation/file_system.h"
#include "engine/frame/globals.h"
#include "platform/os.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Each byte becomes one unit, and null gives an empty text. The step through unsigned char stops
// sign extension: byte 0xE9 becomes 0x00E9, not 0xFFE9.
std::u16string widen(const char* s) {
    std::u16string out;
    for (; s && *s; ++s) out += static_cast<char16_t>(static_cast<unsigned char>(*s));
    return out;
}

std::u16string decimal(int32_t v) { return widen(std::to_string(v).c_str()); }

// A log that cannot be opened is passed over without a word, so the report still reaches its
// message box.
void writeLog(const char16_t* logName, const char* mode, const std::u16string& text) {
    std::string path = makeProgramPath(logName);
    if (path.empty()) return;
    if (std::FILE* f = std::fopen(path.c_str(), mode)) {
        std::string bytes = plat::wideToUtf8(text.c_str());
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

[[noreturn]] void showAndExit(const std::u16string& text, const char16_t* caption) {
    // Not cleared again, because the process ends here. std::exit runs static destructors, but not
    // those of locals still on the stack.
    frameSuspended = 1;
    plat::messageBox(mainWindow, text.c_str(), caption, plat::MB_ICON_EXCLAMATION);
    std::exit(0);
}

}  // namespace

void fatalFileError(const char16_t* name) {
    std::u16string text = u"Failed to open file:\n";
    if (name) text += name;
    text += u"\nexiting application.";
    writeLog(u"quillon_error.txt", "w", text);
    showAndExit(text, u"Quillon");
}

void fatalCheck(const char* file, int32_t line, const char16_t* message, const char* operand1,
                const char* operand2) {
    std::u16string text = message ? message : u"";
    text += u"\ncondition has failed in\n" + widen(file) + u":" + decimal(line);
    text += u"\nc1:" + (operand1 ? widen(operand1) : std::u16string(u"<NULL>"));
    text += u"\nc2:" + (operand2 ? widen(operand2) : std::u16string(u"<NULL>"));
    text += u"\nexiting application.";
    writeLog(u"quillon_error.txt", "w", text);
    showAndExit(text, u"Quillon\nError stored into  quillon_error.txt too");
}

void reportWarning(const char* file, int32_t line, const char16_t* message, const char16_t* comment) {
    // The rule marks where a report starts, as this log is appended to and gathers many.
    std::u16string text = u"------------------------------------\n";
    text += message ? message : u"";
    text += u"\ncondition has failed in\n" + widen(file) + u":" + decimal(line);
    text += u"\ncomment:";
    if (comment) text += comment;
    writeLog(u"quillon_warning.txt", "a", text);
    frameSuspended = 1;
    plat::messageBox(mainWindow, text.c_str(), u"Quillon", plat::MB_ICON_EXCLAMATION);
    frameSuspended = 0;
}
