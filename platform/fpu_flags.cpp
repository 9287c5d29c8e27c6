// The exception flags, read the same way on every platform: where the machine cannot trap, the
// program tests them after each step's results are stored.

#include <cfenv>

#include "platform/fault_codes.hpp"
#include "platform/fpu.hpp"

namespace pelvor::platform {

int raisedFloatingPointFault() {
    // Should one operation raise several, invalid operation counts before division by zero, and
    // division by zero before overflow.
    if (std::fetestexcept(FE_INVALID) != 0) {
        return faultCode::invalid;
    }
    if (std::fetestexcept(FE_DIVBYZERO) != 0) {
        return faultCode::divide;
    }
    if (std::fetestexcept(FE_OVERFLOW) != 0) {
        return faultCode::overflow;
    }
    return 0;
}

} // namespace pelvor::platform
