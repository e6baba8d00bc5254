/*
 * Turns a fault inside a guarded function into a log entry and a normal exit. The guard installs
 * one handler for four signals, saves a jump point and runs the body; on a fault the handler
 * stores code and address in file-level variables and jumps back, where the log is written. That
 * state exists once, so a nested guard would overwrite the outer one's jump point.
 */
#include "engine/frame/exception_guard.h"

#include "platform/os.h"

#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <ucontext.h>

namespace {

constexpr int GUARDED_SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
constexpr int SIGNAL_COUNT = sizeof GUARDED_SIGNALS / sizeof GUARDED_SIGNALS[0];

sigjmp_buf guardJump;
volatile sig_atomic_t guardArmed = 0;
uint32_t faultCode = 0;
uintptr_t faultAddress = 0;
// Its own stack, so that a stack overflow still reaches the handler.
alignas(16) unsigned char handlerStack[64 * 1024];

uintptr_t instructionAddress(const siginfo_t* info, const void* context) {
    const auto* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
    if (uc) return static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    if (uc) return static_cast<uintptr_t>(uc->uc_mcontext.pc);
#elif defined(__i386__)
    if (uc) return static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_EIP]);
#else
    (void)uc;
#endif
    // Without a known register layout this falls back to si_addr, which for SIGSEGV and SIGBUS is
    // the memory address accessed, not the instruction.
    return reinterpret_cast<uintptr_t>(info->si_addr);
}

void onFault(int signal, siginfo_t* info, void* context) {
    if (!guardArmed) {
        // Not ours (the guard has ended): let the default action happen.
        std::signal(signal, SIG_DFL);
        // The signal is blocked while its handler runs, so the raised one stays pending and takes
        // the default action once this returns.
        std::raise(signal);
        return;
    }
    // Only plain stores here; the log is written after leaving the
    // handler, back in the guard's own frame.
    faultCode = exceptionCodeOf(signal, info->si_code);
    faultAddress = instructionAddress(info, context);
    guardArmed = 0;
    siglongjmp(guardJump, 1);
}

}  // namespace

uint32_t exceptionCodeOf(int signal, int signalCode) {
    switch (signal) {
        case SIGSEGV: return EXCEPTION_CODE_ACCESS_VIOLATION;
        case SIGBUS: return signalCode == BUS_ADRALN ? EXCEPTION_CODE_MISALIGNMENT : EXCEPTION_CODE_ACCESS_VIOLATION;
        case SIGILL: return EXCEPTION_CODE_ILLEGAL_INSTRUCTION;
        case SIGFPE:
            switch (signalCode) {
                case FPE_INTDIV: return EXCEPTION_CODE_INT_DIVIDE_BY_ZERO;
                case FPE_INTOVF: return EXCEPTION_CODE_INT_OVERFLOW;
                default: return EXCEPTION_CODE_FLOAT;
            }
        default: return EXCEPTION_CODE_ACCESS_VIOLATION;
    }
}

int32_t logException(uint32_t code, uintptr_t address) {
    std::string path = plat::programFolder() + EXCEPTION_LOG_NAME;
    if (std::FILE* f = std::fopen(path.c_str(), "a")) {
        // The address gets all the digits this machine's pointers need.
        std::fprintf(f, "At 0x%08llx: Exception 0x%08x\n", static_cast<unsigned long long>(address),
                     static_cast<unsigned>(code));
        std::fclose(f);
    }
    return 1;
}

void runGuarded(void (*body)()) {
    struct sigaction previous[SIGNAL_COUNT];
    stack_t previousStack;
    stack_t stack{};
    stack.ss_sp = handlerStack;
    stack.ss_size = sizeof handlerStack;
    sigaltstack(&stack, &previousStack);

    struct sigaction action{};
    action.sa_sigaction = onFault;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < SIGNAL_COUNT; ++i) sigaction(GUARDED_SIGNALS[i], &action, &previous[i]);

    // The 1 saves the signal mask too. The jump never returns from the handler, so without it the
    // faulting signal would stay blocked afterwards.
    if (sigsetjmp(guardJump, 1) == 0) {
        guardArmed = 1;
        body();
        guardArmed = 0;
    } else {
        // Restored before logging, so a fault while writing the log goes to the previous handlers.
        for (int i = 0; i < SIGNAL_COUNT; ++i) sigaction(GUARDED_SIGNALS[i], &previous[i], nullptr);
        logException(faultCode, faultAddress);
        std::exit(0);
    }
    for (int i = 0; i < SIGNAL_COUNT; ++i) sigaction(GUARDED_SIGNALS[i], &previous[i], nullptr);
    // Comes after the handlers are restored, so onFault never runs without its own stack.
    sigaltstack(&previousStack, nullptr);
}
