#include "platform/fpu.hpp"

#include "platform/fault_codes.hpp"

#include <cfenv>
#include <csignal>
#include <unistd.h>

namespace pelvor::platform {

namespace {

TrapHandler trapHandler = nullptr;

int codeOf(const siginfo_t& info) {
    switch (info.si_code) {
    case FPE_FLTINV:
    case FPE_FLTSUB:
        return faultCode::invalid;
    case FPE_FLTDIV:
    case FPE_INTDIV:
        return faultCode::divide;
    case FPE_FLTOVF:
    case FPE_INTOVF:
        return faultCode::overflow;
    case FPE_FLTUND:
        return faultCode::underflow;
    case FPE_FLTRES:
        return faultCode::inexact;
    default: // sent by kill() or raise(), not raised by an operation
        return faultCode::explicitlyGenerated;
    }
}

void onFloatingPointSignal(int, siginfo_t* info, void*) {
    const int code = codeOf(*info);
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

} // namespace pelvor::platform
