#include "report/format_walker.hpp"

#include <algorithm>

namespace pelvor::report {

namespace {

constexpr std::uint8_t codeMask = 0x1F;
constexpr std::uint8_t repeatFlag = 0x20;
constexpr int parameterCountShift = 6;
constexpr std::uint8_t longParameter = 0x7F;

} // namespace

bool FormatWalker::nextDataEdit(DataEdit& edit) {
    if (stopped_) {
        return false;
    }
    if (repeatLeft_ > 0) {
        --repeatLeft_;
        edit = current_;
        return true;
    }
    bool reverted = false;
    for (;;) {
        const Stop stop = advance();
        if (stop == Stop::data) {
            --repeatLeft_;
            edit = current_;
            return true;
        }
        // A second end before any data descriptor: the walk from the reversion point would
        // complete empty records for ever.
        if (stop == Stop::malformed || reverted) {
            stopped_ = true;
            return false;
        }
        record_.setPendingBlanks(0);
        sink_.putRecord(record_.chars());
        record_.clear();
        position_ = reversionPoint_;
        depth_ = 0;
        reverted = true;
    }
}

void FormatWalker::finish() {
    if (!stopped_ && repeatLeft_ == 0) {
        advance();
    }
    stopped_ = true;
}

FormatWalker::Stop FormatWalker::advance() {
    for (;;) {
        Descriptor descriptor;
        if (!decode(descriptor)) {
            return Stop::malformed;
        }
        const auto& p = descriptor.parameters;
        switch (descriptor.code) {
        case code::A:
        case code::I:
        case code::F:
        case code::E:
            current_ = {descriptor.code, p[0], p[1], p[2]};
            repeatLeft_ = descriptor.repeat;
            ++dataEdits_;
            return Stop::data;
        case code::X:
            record_.owe(descriptor.repeat * std::max<std::int64_t>(p[0], 0));
            break;
        case code::groupOpen:
            if (depth_ == maxGroupDepth) {
                return Stop::malformed;
            }
            openGroup(descriptor.repeat);
            break;
        case code::groupClose:
            if (depth_ == 0) {
                return Stop::malformed;
            }
            closeGroup();
            break;
        case code::end:
            return readReversionPoint() ? Stop::end : Stop::malformed;
        default:
            return Stop::malformed;
        }
    }
}

void FormatWalker::openGroup(std::int64_t passes) {
    groups_[depth_++] = {position_, passes, dataEdits_, record_.pendingBlanks()};
}

void FormatWalker::closeGroup() {
    Group& group = groups_[depth_ - 1];
    --group.passesLeft;
    if (group.passesLeft <= 0) {
        --depth_;
        return;
    }
    if (dataEdits_ == group.dataEditsAtPassStart) {
        // A pass that reached no data descriptor: every further pass would do the same and only
        // owe the same blanks again. (The owed count saturates, which makes no difference to
        // a record.)
        record_.owe(group.passesLeft * (record_.pendingBlanks() - group.blanksAtPassStart));
        --depth_;
        return;
    }
    group.dataEditsAtPassStart = dataEdits_;
    group.blanksAtPassStart = record_.pendingBlanks();
    position_ = group.restart;
}

bool FormatWalker::decode(Descriptor& descriptor) {
    std::uint8_t byte = 0;
    if (!readByte(byte)) {
        return false;
    }
    descriptor.code = byte & codeMask;
    if ((byte & repeatFlag) != 0) {
        std::int32_t repeat = 0;
        if (!readParameter(repeat)) {
            return false;
        }
        descriptor.repeat = std::max<std::int64_t>(repeat, 1);
    }
    const int count = byte >> parameterCountShift;
    for (int k = 0; k < count; ++k) {
        if (!readParameter(descriptor.parameters[static_cast<std::size_t>(k)])) {
            return false;
        }
    }
    return true;
}

bool FormatWalker::readByte(std::uint8_t& byte) {
    if (position_ >= format_.size()) {
        return false;
    }
    byte = format_[position_++];
    return true;
}

bool FormatWalker::readParameter(std::int32_t& parameter) {
    std::uint8_t byte = 0;
    if (!readByte(byte)) {
        return false;
    }
    if (byte != longParameter) {
        parameter = static_cast<std::int8_t>(byte);
        return true;
    }
    std::uint32_t value = 0;
    for (int k = 0; k < 4; ++k) {
        if (!readByte(byte)) {
            return false;
        }
        value |= std::uint32_t{byte} << (8 * k);
    }
    parameter = static_cast<std::int32_t>(value);
    return true;
}

// The end's 16-bit value v counts back from its own first byte to the reversion point.
bool FormatWalker::readReversionPoint() {
    const std::size_t valueStart = position_;
    std::uint8_t low = 0;
    std::uint8_t high = 0;
    if (!readByte(low) || !readByte(high)) {
        return false;
    }
    const std::size_t back = low | (std::size_t{high} << 8);
    if (back > valueStart) {
        return false;
    }
    reversionPoint_ = valueStart - back;
    return true;
}

} // namespace pelvor::report
