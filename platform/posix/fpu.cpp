#include "platform/fpu.hpp"

#include <cfenv>
#include <csignal>
#include <unistd.h>

namespace pelvor::platform {

namespace {

constexpr int invalidCode = 0x81;
constexpr int divideCode = 0x83;
constexpr int overflowCode = 0x84;
constexpr int underflowCode = 0x85;
constexpr int inexactCode = 0x86;
constexpr int explicitCode = 0x8C;

TrapHandler trapHandler = nullptr;

int faultCode(const siginfo_t& info) {
    switch (info.si_code) {
    case FPE_FLTINV:
    case FPE_FLTSUB:
        return invalidCode;
    case FPE_FLTDIV:
    case FPE_INTDIV:
        return divideCode;
    case FPE_FLTOVF:
    case FPE_INTOVF:
        return overflowCode;
    case FPE_FLTUND:
        return underflowCode;
    case FPE_FLTRES:
        return inexactCode;
    default: // sent by kill() or raise(), not raised by an operation
        return explicitCode;
    }
}

void onFloatingPointSignal(int, siginfo_t* info, void*) {
    const int code = faultCode(*info);
    if (trapHandler != nullptr) {
        trapHandler(code);
    }
    // Returning would execute the faulting instruction again, and fault again, for ever.
    ::_exit(code);
}

} // namespace

bool enableFloatingPointTraps(TrapHandler onTrap) {
    std::fesetround(FE_TONEAREST);
    // A flag left over from an earlier masked operation would otherwise be the one the first
    // trap reports.
    std::feclearexcept(FE_ALL_EXCEPT);
    trapHandler = onTrap;
    struct sigaction action {};
    action.sa_sigaction = onFloatingPointSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO;
    if (::sigaction(SIGFPE, &action, nullptr) != 0) {
        return false;
    }
#if defined(__GLIBC__)
    return ::feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW) != -1;
#else
    return false; // no portable way to unmask: the flags are tested instead
#endif
}

int raisedFloatingPointFault() {
    if (std::fetestexcept(FE_INVALID) != 0) {
        return invalidCode;
    }
    if (std::fetestexcept(FE_DIVBYZERO) != 0) {
        return divideCode;
    }
    if (std::fetestexcept(FE_OVERFLOW) != 0) {
        return overflowCode;
    }
    return 0;
}

} // namespace pelvor::platform
