#pragma once
// A Format's descriptors, read from the byte code (format.hpp) one at a time where they stand, or
// all decoded ahead of time: the program's constant formats are decoded when the program is
// compiled, so that a statement steps through a small array instead of reading bytes. The format
// walker reads both the same way, through nextDescriptor, with a position that counts bytes in
// the one and descriptors in the other.
//
// Decoding: a code byte (descriptor code in bits 0-4, a repeat count first when bit 5 is set,
// then as many parameters as bits 6-7 say), each parameter one signed byte or 0x7F and a 32-bit
// little-endian value. Parameters not carried: w and the X count are 0, the second is 1 and the
// third 2. A repeat count below 1 counts as 1. After the end's own parameters, if any, follows
// its 16-bit value v, v bytes back from its first byte to the reversion point.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "formatter/format.hpp"

namespace pelvor::formatter {

struct Descriptor {
    std::uint8_t code = 0; // any value the byte code holds, known or not
    std::int64_t repeat = 1;
    std::array<std::int32_t, 3> parameters{0, 1, 2};
    std::size_t reversionPoint = 0; // the end: the position the walk continues at
};

namespace detail {

inline constexpr std::uint8_t codeMask = 0x1F;
inline constexpr std::uint8_t repeatFlag = 0x20;
inline constexpr int parameterCountShift = 6;
inline constexpr std::uint8_t longParameter = 0x7F;

constexpr bool readByte(Format format, std::size_t& position, std::uint8_t& byte) {
    if (position >= format.size()) {
        return false;
    }
    byte = format[position++];
    return true;
}

constexpr bool readParameter(Format format, std::size_t& position, std::int32_t& parameter) {
    std::uint8_t byte = 0;
    if (!readByte(format, position, byte)) {
        return false;
    }
    if (byte != longParameter) {
        parameter = static_cast<std::int8_t>(byte);
        return true;
    }
    std::uint32_t value = 0;
    for (int k = 0; k < 4; ++k) {
        if (!readByte(format, position, byte)) {
            return false;
        }
        value |= std::uint32_t{byte} << (8 * k);
    }
    parameter = static_cast<std::int32_t>(value);
    return true;
}

} // namespace detail

// The descriptor of the byte code at `position`, which moves past it. False when the bytes end
// within it or its reversion point would lie before the format.
constexpr bool readDescriptor(Format format, std::size_t& position, Descriptor& descriptor) {
    std::uint8_t byte = 0;
    if (!detail::readByte(format, position, byte)) {
        return false;
    }
    descriptor = Descriptor{};
    descriptor.code = byte & detail::codeMask;
    if ((byte & detail::repeatFlag) != 0) {
        std::int32_t repeat = 0;
        if (!detail::readParameter(format, position, repeat)) {
            return false;
        }
        descriptor.repeat = repeat < 1 ? 1 : repeat;
    }
    const int count = byte >> detail::parameterCountShift;
    for (int k = 0; k < count; ++k) {
        if (!detail::readParameter(format, position,
                                   descriptor.parameters[static_cast<std::size_t>(k)])) {
            return false;
        }
    }
    if (descriptor.code != code::end) {
        return true;
    }
    const std::size_t valueStart = position;
    std::uint8_t low = 0;
    std::uint8_t high = 0;
    if (!detail::readByte(format, position, low) || !detail::readByte(format, position, high)) {
        return false;
    }
    const std::size_t back = low | (std::size_t{high} << 8);
    if (back > valueStart) {
        return false;
    }
    descriptor.reversionPoint = valueStart - back;
    return true;
}

// A format decoded ahead of time: positions are indices, reversion points too.
using DecodedFormat = std::span<const Descriptor>;

// The walker's way to both: the descriptor at `position`, which moves past it, or null when
// there is none. The byte code is decoded into `scratch`; a decoded format hands out its own.
constexpr const Descriptor* nextDescriptor(Format format, std::size_t& position,
                                           Descriptor& scratch) {
    return readDescriptor(format, position, scratch) ? &scratch : nullptr;
}

constexpr const Descriptor* nextDescriptor(DecodedFormat format, std::size_t& position,
                                           Descriptor& /*scratch*/) {
    return position < format.size() ? &format[position++] : nullptr;
}

// The number of descriptors the byte code holds, up to the first bytes that are none.
constexpr std::size_t descriptorCount(Format format) {
    std::size_t count = 0;
    std::size_t position = 0;
    Descriptor descriptor;
    while (readDescriptor(format, position, descriptor)) {
        ++count;
    }
    return count;
}

// The deepest nesting of groups a walk can hold open.
inline constexpr std::size_t maxGroupDepth = 16;

namespace detail {

constexpr bool isData(std::uint8_t c) {
    return c == code::A || c == code::I || c == code::F || c == code::E;
}

} // namespace detail

// At most N descriptors decoded from a byte code.
//
// A group around a single data descriptor, r(cD), is decoded as that descriptor repeated r * c
// times: the walk serves the same items, owes no blank in between and reverts to the same place,
// only without opening and closing the group for every item, so 4(F12.8) costs one descriptor.
template <std::size_t N> struct DecodedDescriptors {
    std::array<Descriptor, N> descriptors{};
    std::size_t count = 0;
    // Whether walking the descriptors is walking the byte code: every byte belongs to one of
    // them, the last is the end, each reversion point is the first byte of one that is kept,
    // and groups nest no deeper than a walk holds.
    bool faithful = false;

    constexpr DecodedFormat format() const { return DecodedFormat(descriptors.data(), count); }
};

template <std::size_t N> constexpr DecodedDescriptors<N> decodeFormat(Format format) {
    DecodedDescriptors<N> decoded;
    // Every descriptor as it stands in the byte code, with its first byte.
    std::array<Descriptor, N> read{};
    std::array<std::size_t, N> starts{};
    std::size_t count = 0;
    std::size_t position = 0;
    while (position < format.size()) {
        if (count == N) {
            return decoded;
        }
        starts[count] = position;
        if (!readDescriptor(format, position, read[count])) {
            return decoded;
        }
        ++count;
    }
    if (count == 0 || read[count - 1].code != code::end) {
        return decoded;
    }

    // The kept descriptors, and for each byte code descriptor the index of the kept one that
    // begins with it (N for one taken into a repeat).
    std::array<std::size_t, N> kept{};
    std::size_t depth = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const Descriptor& d = read[k];
        if (d.code == code::groupOpen && ++depth > maxGroupDepth) {
            return decoded;
        }
        if (d.code == code::groupClose && depth > 0) {
            --depth;
        }
        kept[k] = decoded.count;
        if (d.code == code::groupOpen && k + 2 < count && detail::isData(read[k + 1].code) &&
            read[k + 2].code == code::groupClose) {
            Descriptor repeated = read[k + 1];
            repeated.repeat *= d.repeat;
            decoded.descriptors[decoded.count++] = repeated;
            kept[k + 1] = N;
            kept[k + 2] = N;
            k += 2;
            --depth;
            continue;
        }
        decoded.descriptors[decoded.count++] = d;
    }
    for (std::size_t k = 0; k < decoded.count; ++k) {
        Descriptor& d = decoded.descriptors[k];
        if (d.code != code::end) {
            continue;
        }
        std::size_t index = 0;
        while (index < count && starts[index] != d.reversionPoint) {
            ++index;
        }
        if (index == count || kept[index] == N) {
            return decoded;
        }
        d.reversionPoint = kept[index];
    }
    decoded.faithful = true;
    return decoded;
}

} // namespace pelvor::formatter
