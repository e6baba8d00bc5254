// The guard around the message loop: a fault while a message is handled is
// written to the crash log and the program ends with exit code 0.
#pragma once

#include <cstdint>

// Exception codes of the crash log, one per kind of fault.
constexpr uint32_t EXCEPTION_CODE_ACCESS_VIOLATION = 0xC0000005u;
constexpr uint32_t EXCEPTION_CODE_MISALIGNMENT = 0x80000002u;
constexpr uint32_t EXCEPTION_CODE_ILLEGAL_INSTRUCTION = 0xC000001Du;
constexpr uint32_t EXCEPTION_CODE_INT_DIVIDE_BY_ZERO = 0xC0000094u;
constexpr uint32_t EXCEPTION_CODE_INT_OVERFLOW = 0xC0000095u;
constexpr uint32_t EXCEPTION_CODE_FLOAT = 0xC0000090u;

// The crash log, in the program folder: a desktop's root folder is not the
// player's to write.
constexpr char EXCEPTION_LOG_NAME[] = "quillon_exception.txt";

// Appends "At 0x<address>: Exception 0x<code>" and a line feed to the crash
// log; nothing is written when the log cannot be opened. Returns 1.
int32_t logException(uint32_t code, uintptr_t address);

// The exception code logged for a fault signal and its si_code.
uint32_t exceptionCodeOf(int signal, int signalCode);

// Runs body with the guard on: SIGSEGV, SIGBUS, SIGFPE and SIGILL raised
// inside it go to logException and end the program through exit(0). The
// previous handlers are back when body returns.
void runGuarded(void (*body)());
