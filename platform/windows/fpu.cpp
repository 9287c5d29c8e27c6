#include "platform/fpu.hpp"

#include <cfenv>
#include <csignal>
#include <float.h>
#include <windows.h>

namespace pelvor::platform {

namespace {

constexpr int invalidCode = 0x81;
constexpr int denormalCode = 0x82;
constexpr int divideCode = 0x83;
constexpr int overflowCode = 0x84;
constexpr int underflowCode = 0x85;
constexpr int inexactCode = 0x86;
constexpr int stackOverflowCode = 0x8A;
constexpr int stackUnderflowCode = 0x8B;
constexpr int explicitCode = 0x8C;

// Not every header names the codes of the vector unit's faults.
constexpr DWORD multipleFaults = 0xC00002B4;
constexpr DWORD multipleTraps = 0xC00002B5;

// The x87 status word's condition bit C1 tells a stack overflow from an underflow.
constexpr DWORD x87ConditionC1 = 0x0200;

TrapHandler trapHandler = nullptr;

// One fault for several flags at once: the flags of the vector unit, in the order the reports
// rank them.
int faultOfFlags(DWORD mxcsr) {
    constexpr struct {
        DWORD flag;
        int code;
    } ranked[] = {{0x01, invalidCode},   {0x04, divideCode},   {0x08, overflowCode},
                  {0x10, underflowCode}, {0x02, denormalCode}, {0x20, inexactCode}};
    for (const auto& entry : ranked) {
        if ((mxcsr & entry.flag) != 0) {
            return entry.code;
        }
    }
    return explicitCode;
}

// The fault code for a structured exception, or 0 for one that is no arithmetic fault.
int faultCode(const EXCEPTION_POINTERS& info) {
    const CONTEXT& context = *info.ContextRecord;
    switch (info.ExceptionRecord->ExceptionCode) {
    case EXCEPTION_FLT_INVALID_OPERATION:
        return invalidCode;
    case EXCEPTION_FLT_DENORMAL_OPERAND:
        return denormalCode;
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
        return divideCode;
    case EXCEPTION_FLT_OVERFLOW:
    case EXCEPTION_INT_OVERFLOW:
        return overflowCode;
    case EXCEPTION_FLT_UNDERFLOW:
        return underflowCode;
    case EXCEPTION_FLT_INEXACT_RESULT:
        return inexactCode;
    case EXCEPTION_FLT_STACK_CHECK:
        return (context.FltSave.StatusWord & x87ConditionC1) != 0 ? stackOverflowCode
                                                                  : stackUnderflowCode;
    case multipleFaults:
    case multipleTraps:
        return faultOfFlags(context.MxCsr);
    default:
        return 0;
    }
}

LONG CALLBACK onException(EXCEPTION_POINTERS* info) {
    const int code = faultCode(*info);
    if (code == 0 || trapHandler == nullptr) {
        return EXCEPTION_CONTINUE_SEARCH;
    }
    trapHandler(code);
    // Continuing would execute the faulting instruction again, and fault again, for ever.
    ::ExitProcess(static_cast<UINT>(code));
}

// raise(SIGFPE): a fault no operation raised.
void onRaisedSignal(int) {
    if (trapHandler != nullptr) {
        trapHandler(explicitCode);
    }
    ::ExitProcess(explicitCode);
}

} // namespace

bool enableFloatingPointTraps(TrapHandler onTrap) {
    std::fesetround(FE_TONEAREST);
    // A flag left over from an earlier masked operation would otherwise be the one the first
    // trap reports.
    _clearfp();
    trapHandler = onTrap;
    // First in line: a fault is the program's to report before any other handler looks at it.
    if (::AddVectoredExceptionHandler(1, onException) == nullptr) {
        return false;
    }
    std::signal(SIGFPE, onRaisedSignal);
    // Unmasked in both the x87 unit and the vector unit.
    unsigned int control = 0;
    return _controlfp_s(&control, ~(_EM_INVALID | _EM_ZERODIVIDE | _EM_OVERFLOW) & _MCW_EM,
                        _MCW_EM) == 0;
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
