#include "platform/fpu.hpp"

#include "platform/fault_codes.hpp"

#include <cfenv>
#include <csignal>
#include <float.h>
#include <windows.h>

namespace pelvor::platform {

namespace {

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
    } ranked[] = {{0x01, faultCode::invalid},  {0x04, faultCode::divide},
                  {0x08, faultCode::overflow}, {0x10, faultCode::underflow},
                  {0x02, faultCode::denormal}, {0x20, faultCode::inexact}};
    for (const auto& entry : ranked) {
        if ((mxcsr & entry.flag) != 0) {
            return entry.code;
        }
    }
    return faultCode::explicitlyGenerated;
}

// The fault code for a structured exception, or 0 for one that is no arithmetic fault.
int codeOf(const EXCEPTION_POINTERS& info) {
    const CONTEXT& context = *info.ContextRecord;
    switch (info.ExceptionRecord->ExceptionCode) {
    case EXCEPTION_FLT_INVALID_OPERATION:
        return faultCode::invalid;
    case EXCEPTION_FLT_DENORMAL_OPERAND:
        return faultCode::denormal;
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
        return faultCode::divide;
    case EXCEPTION_FLT_OVERFLOW:
    case EXCEPTION_INT_OVERFLOW:
        return faultCode::overflow;
    case EXCEPTION_FLT_UNDERFLOW:
        return faultCode::underflow;
    case EXCEPTION_FLT_INEXACT_RESULT:
        return faultCode::inexact;
    case EXCEPTION_FLT_STACK_CHECK:
        return (context.FltSave.StatusWord & x87ConditionC1) != 0 ? faultCode::stackOverflow
                                                                  : faultCode::stackUnderflow;
    case multipleFaults:
    case multipleTraps:
        return faultOfFlags(context.MxCsr);
    default:
        return 0;
    }
}

LONG CALLBACK onException(EXCEPTION_POINTERS* info) {
    const int code = codeOf(*info);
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
        trapHandler(faultCode::explicitlyGenerated);
    }
    ::ExitProcess(faultCode::explicitlyGenerated);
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

} // namespace pelvor::platform
