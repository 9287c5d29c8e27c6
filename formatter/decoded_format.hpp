#pragma once
// A Format's descriptors decoded from its byte code (format.hpp) ahead of the walk, when the
// program is compiled. A statement then steps through a small array instead of reading bytes,
// and what is malformed in a byte code is found here, once: the decoding holds a stop where a walk
// could not go on, and the flaw it found, which keeps the format from compiling
// (constant_format.hpp). Tests decode any bytes the same way.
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

// The deepest nesting of groups a walk can hold open.
inline constexpr std::size_t maxGroupDepth = 16;

namespace code {
// No byte code: the decoder's mark of the place where the byte code cannot be walked on. The
// walk stops there, and the statement with it.
inline constexpr std::uint8_t stop = 0x20;
} // namespace code

// What keeps a byte code from serving any number of items into whole records, as the decoder
// finds it; the last, a record longer than a record holds, is found by walking the decoding
// (constant_format.hpp). In the order a constant format is checked for them.
enum class FormatFlaw {
    none,
    nestedTooDeep,        // a group opened with 16 open: the walk stops there
    undecodable,          // the bytes end within a descriptor, or before any end, or a reversion
                          // point lies before the format or within a descriptor
    unknownDescriptor,    // a code that is no descriptor (the walk stops there), or bytes after
                          // the end, which no walk reaches
    unbalancedGroups,     // a ) with no group open (the walk stops there), or a group still open
                          // at the end (closed at reversion)
    reversionWithoutData, // from the reversion point the end again before any data descriptor:
                          // the walk stops there
    recordTooLong,
};

// A format decoded ahead of time: positions are indices, reversion points too. Only the decoder
// makes one, so every walk of it ends each stretch in an end or a stop (see decodeFormat).
class DecodedFormat {
public:
    constexpr DecodedFormat() = default;

    constexpr std::size_t size() const { return descriptors_.size(); }
    constexpr bool empty() const { return descriptors_.empty(); }
    constexpr const Descriptor& operator[](std::size_t k) const { return descriptors_[k]; }
    constexpr const Descriptor& back() const { return descriptors_.back(); }
    constexpr auto begin() const { return descriptors_.begin(); }
    constexpr auto end() const { return descriptors_.end(); }

private:
    template <std::size_t N> friend struct DecodedDescriptors;
    constexpr explicit DecodedFormat(std::span<const Descriptor> descriptors)
        : descriptors_(descriptors) {}

    std::span<const Descriptor> descriptors_;
};

// At most N descriptors decoded from a byte code, and the flaws found on the way.
template <std::size_t N> struct DecodedDescriptors {
    static_assert(N >= 1, "room for a stop at least");

    std::array<Descriptor, N> descriptors{};
    std::size_t count = 0;
    std::uint32_t flaws = 0; // bit k set: FormatFlaw k
    bool full = false;       // the byte code needs more than N descriptors: it stops at the last

    constexpr DecodedFormat format() const { return DecodedFormat({descriptors.data(), count}); }

    constexpr bool has(FormatFlaw flaw) const {
        return (flaws >> static_cast<unsigned>(flaw) & 1) != 0;
    }
    constexpr FormatFlaw firstFlaw() const {
        for (auto f = static_cast<int>(FormatFlaw::nestedTooDeep);
             f < static_cast<int>(FormatFlaw::recordTooLong); ++f) {
            if (has(static_cast<FormatFlaw>(f))) {
                return static_cast<FormatFlaw>(f);
            }
        }
        return FormatFlaw::none;
    }
};

namespace detail {

constexpr bool isData(std::uint8_t c) {
    return c == code::A || c == code::I || c == code::F || c == code::E;
}

constexpr bool sameDescriptor(const Descriptor& a, const Descriptor& b) {
    return a.code == b.code && a.repeat == b.repeat && a.parameters == b.parameters;
}

// The decoding of one byte code. A walk runs in stretches: one from the first byte, and one from
// each reversion point the ends name, with no group open. Each stretch is decoded as the walk
// would read it and ends in an end or a stop; a stretch from a reversion point that reads as the
// rest of one already decoded is not decoded again, its end reverts into that one.
template <std::size_t N> class Decoder {
public:
    constexpr Decoder(Format bytes, DecodedDescriptors<N>& out) : bytes_(bytes), out_(out) {}

    constexpr void decode() {
        const std::size_t after = stretch(0, false);
        firstCount_ = out_.count;
        if (out_.descriptors[out_.count - 1].code == code::end && after < bytes_.size()) {
            flag(FormatFlaw::unknownDescriptor);
        }
        // Ends appended by the stretches decoded here are taken in turn by the same loop.
        for (std::size_t k = 0; k < out_.count; ++k) {
            if (out_.descriptors[k].code == code::end) {
                out_.descriptors[k].reversionPoint = reversionIndex(targets_[k]);
            }
        }
    }

private:
    constexpr void flag(FormatFlaw flaw) {
        out_.flaws |= std::uint32_t{1} << static_cast<unsigned>(flaw);
    }

    // Appends a descriptor of the stretch; the last place is kept for a stop, so a byte code
    // that decodes into more descriptors than N stops where they run out. While a stretch from a
    // reversion point still reads as the first stretch from the same byte, nothing is appended:
    // its descriptors are compared with those, and copied out only where the two part.
    constexpr bool put(const Descriptor& d, std::size_t start, std::size_t target = 0) {
        if (matches(d, target)) {
            return true;
        }
        if (out_.count + 1 >= N) {
            out_.full = true;
            putStop(FormatFlaw::undecodable);
            return false;
        }
        append(d, start, target);
        return true;
    }

    constexpr void putStop(FormatFlaw flaw) {
        flag(flaw);
        Descriptor stop;
        stop.code = code::stop;
        if (!matches(stop, 0)) {
            append(stop, bytes_.size(), 0);
        }
    }

    constexpr void append(const Descriptor& d, std::size_t start, std::size_t target) {
        out_.descriptors[out_.count] = d;
        starts_[out_.count] = start;
        targets_[out_.count] = target;
        ++out_.count;
    }

    // Whether d is the next descriptor of the first stretch being followed. When it is not, the
    // part that was is copied out, as far as there is room beside the place kept for a stop.
    constexpr bool matches(const Descriptor& d, std::size_t target) {
        if (!following_) {
            return false;
        }
        const std::size_t k = followFrom_ + followed_;
        if (k < firstCount_ && sameDescriptor(d, out_.descriptors[k]) &&
            (d.code != code::end || targets_[k] == target)) {
            ++followed_;
            return true;
        }
        following_ = false;
        for (std::size_t j = followFrom_; j < followFrom_ + followed_; ++j) {
            if (out_.count + 1 >= N) {
                out_.full = true;
                flag(FormatFlaw::undecodable);
                break;
            }
            append(out_.descriptors[j], starts_[j], targets_[j]);
        }
        return false;
    }

    // Decodes the stretch from byte `position` to its end or stop; returns the position after it.
    constexpr std::size_t stretch(std::size_t position, bool reverted) {
        std::size_t depth = 0;
        bool data = false;
        for (;;) {
            const std::size_t start = position;
            Descriptor d;
            if (!readDescriptor(bytes_, position, d)) {
                putStop(FormatFlaw::undecodable);
                return position;
            }
            switch (d.code) {
            case code::A:
            case code::I:
            case code::F:
            case code::E:
                data = true;
                break;
            case code::X:
                break;
            case code::groupOpen: {
                if (depth == maxGroupDepth) {
                    putStop(FormatFlaw::nestedTooDeep);
                    return position;
                }
                // A group around a single data descriptor, r(cD), is that descriptor repeated
                // r * c times: the walk serves the same items, owes no blank in between and
                // reverts to the same place, only without opening and closing the group for
                // every item, so 4(F12.8) costs one descriptor.
                std::size_t after = position;
                Descriptor inner;
                Descriptor close;
                if (readDescriptor(bytes_, after, inner) && isData(inner.code) &&
                    readDescriptor(bytes_, after, close) && close.code == code::groupClose) {
                    inner.repeat *= d.repeat;
                    d = inner;
                    position = after;
                    data = true;
                } else {
                    ++depth;
                }
                break;
            }
            case code::groupClose:
                if (depth == 0) {
                    putStop(FormatFlaw::unbalancedGroups);
                    return position;
                }
                --depth;
                break;
            case code::end:
                if (reverted && !data) {
                    putStop(FormatFlaw::reversionWithoutData);
                    return position;
                }
                if (depth != 0) {
                    flag(FormatFlaw::unbalancedGroups);
                }
                put(d, start, d.reversionPoint);
                return position;
            default:
                putStop(FormatFlaw::unknownDescriptor);
                return position;
            }
            if (!put(d, start)) {
                return position;
            }
        }
    }

    // The index at which the walk goes on after an end that names byte `target`.
    constexpr std::size_t reversionIndex(std::size_t target) {
        for (std::size_t k = 0; k < entryCount_; ++k) {
            if (entryTargets_[k] == target) {
                return entryIndices_[k];
            }
        }
        std::size_t index = out_.count;
        if (out_.count == N) {
            // No room for another stretch: the last place holds a stop.
            out_.full = true;
            flag(FormatFlaw::undecodable);
            index = N - 1;
        } else {
            std::size_t same = 0;
            while (same < firstCount_ && starts_[same] != target) {
                ++same;
            }
            if (same == firstCount_) {
                flag(FormatFlaw::undecodable);
            }
            following_ = same < firstCount_;
            followFrom_ = same;
            followed_ = 0;
            stretch(target, true);
            if (following_) {
                following_ = false;
                index = same;
            }
        }
        entryTargets_[entryCount_] = target;
        entryIndices_[entryCount_] = index;
        ++entryCount_;
        return index;
    }

    Format bytes_;
    DecodedDescriptors<N>& out_;
    std::size_t firstCount_ = 0;
    std::array<std::size_t, N> starts_{};  // each descriptor's first byte
    std::array<std::size_t, N> targets_{}; // an end's reversion point, as a byte position
    std::array<std::size_t, N> entryTargets_{};
    std::array<std::size_t, N> entryIndices_{};
    std::size_t entryCount_ = 0;
    bool following_ = false; // the stretch reads as the first from followFrom_ so far
    std::size_t followFrom_ = 0;
    std::size_t followed_ = 0;
};

} // namespace detail

// The one reading of a byte code for a walk: the descriptors as the walk meets them, where a walk
// of the byte code would stop a stop, and the flaws found. Any bytes decode; at most N descriptors
// are kept.
template <std::size_t N> constexpr DecodedDescriptors<N> decodeFormat(Format bytes) {
    DecodedDescriptors<N> decoded;
    detail::Decoder<N>(bytes, decoded).decode();
    return decoded;
}

// The room a constant format's decoding takes: its descriptors and the place kept for a stop. A
// flawless byte code decodes into at most one descriptor per byte.
template <const auto& bytes> constexpr std::size_t decodedRoom() {
    return decodeFormat<2 * bytes.size() + 2>(bytes).count + 1;
}

} // namespace pelvor::formatter
