// The exception flags, read the same way on every platform: where the machine cannot trap, the
// program tests them after each step's results are stored.

#include <cfenv>

#include "platform/fault_codes.hpp"
#include "platform/fpu.hpp"

namespace pelvor::platform {

int raisedFloatingPointFault() {
    // The flags of a whole step come together, and the fault a trap would have reported is the
    // first. A division by zero or an overflow gives an infinity, and arithmetic on it later in
    // the step is invalid (a zero pivot's infinity minus itself), never the other way round: so
    // division by zero counts before invalid operation, and overflow too; division by zero
    // before overflow.
    if (std::fetestexcept(FE_DIVBYZERO) != 0) {
        return faultCode::divide;
    }
    if (std::fetestexcept(FE_OVERFLOW) != 0) {
        return faultCode::overflow;
    }
    if (std::fetestexcept(FE_INVALID) != 0) {
        return faultCode::invalid;
    }
    return 0;
}

} // namespace pelvor::platform
