#pragma once
// The rules of a format read afresh from its bytes: the tests' oracle for the decoder and the
// walker, which shares nothing with them.
//
// The bytes are read once, recursively, into a tree: a sequence of descriptors, a group holding a
// sequence of its own up to its ), the whole format up to its end. Reading breaks a rule when the
// bytes end within a descriptor or before the end, a code is no descriptor, a ) has no group, a
// group is still open at the end, bytes follow the end, the reversion point is no descriptor's
// first byte, or the sequence from the reversion point breaks one of these itself or holds no data
// descriptor. Nesting deeper than a walk holds is told apart: the decoder counts it its own way.
//
// A statement of n items then follows the rules on the tree: each data descriptor serves its
// repeat count of items, X owes blanks, a group runs its passes (a group without a data
// descriptor only owes the blanks of all its passes at once), and the end, while an item waits,
// completes the record and starts over from the reversion point's sequence. After the last item
// the reading goes on to the next data descriptor or the end.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "formatter/field_editors.hpp"
#include "formatter/format.hpp"
#include "formatter/output_item.hpp"
#include "formatter/record.hpp"

namespace pelvor::testing {

class FormatRules {
public:
    // What a statement asks of its record, in order.
    struct Event {
        enum class Kind { owe, field, record } kind;
        std::int64_t blanks = 0;       // owe
        formatter::DataEdit edit = {}; // field
    };

    explicit FormatRules(formatter::Format bytes) : bytes_(bytes) { read(); }

    bool wellFormed() const { return wellFormed_; }
    bool tooDeep() const { return tooDeep_; }

    // The events of a statement of `items` items; for a well-formed format only.
    std::vector<Event> walk(int items) const {
        Walk w{items, {}};
        for (const Sequence* s = &whole_;; s = &reversion_) {
            if (!follow(*s, w) || w.itemsLeft == 0) {
                break;
            }
            w.events.push_back({Event::Kind::record});
        }
        return w.events;
    }

    // The records of a statement of these items, each field made by its editor.
    std::vector<std::string> records(std::span<const formatter::OutputItem> items) const {
        std::vector<std::string> out;
        formatter::Record record;
        std::size_t next = 0;
        for (const Event& e : walk(static_cast<int>(items.size()))) {
            switch (e.kind) {
            case Event::Kind::owe:
                record.owe(e.blanks);
                break;
            case Event::Kind::field:
                formatter::editItem(items[next++], e.edit, record);
                break;
            case Event::Kind::record:
                out.emplace_back(record.chars());
                record.clear();
                break;
            }
        }
        out.emplace_back(record.chars());
        return out;
    }

private:
    struct Node;
    using Sequence = std::vector<Node>;
    struct Node {
        std::uint8_t code = 0;
        std::int64_t repeat = 1;
        std::int32_t parameters[3] = {0, 1, 2};
        Sequence inner; // a group's
    };

    static constexpr std::size_t deepest = 16;

    struct Walk {
        int itemsLeft;
        std::vector<Event> events;
    };

    static bool isData(std::uint8_t c) {
        namespace code = formatter::code;
        return c == code::A || c == code::I || c == code::F || c == code::E;
    }

    static bool holdsData(const Sequence& s) {
        return std::any_of(s.begin(), s.end(), [](const Node& n) {
            return isData(n.code) || (n.code == formatter::code::groupOpen && holdsData(n.inner));
        });
    }

    static std::uint64_t capped(std::uint64_t n) { return std::min<std::uint64_t>(n, 1u << 20); }

    // The blanks one pass over s owes, where s holds no data descriptor; capped far above any
    // record, which the record's own count caps again.
    static std::uint64_t blanksOf(const Sequence& s) {
        std::uint64_t sum = 0;
        for (const Node& n : s) {
            const auto times = static_cast<std::uint64_t>(n.repeat);
            if (n.code == formatter::code::X) {
                sum = capped(sum + capped(times * static_cast<std::uint64_t>(
                                                      std::max<std::int32_t>(n.parameters[0], 0))));
            } else {
                sum = capped(sum + capped(times * blanksOf(n.inner)));
            }
        }
        return sum;
    }

    // False once the walk reaches a data descriptor with no item left for it.
    static bool follow(const Sequence& s, Walk& w) {
        for (const Node& n : s) {
            if (isData(n.code)) {
                for (std::int64_t k = 0; k < n.repeat; ++k) {
                    if (w.itemsLeft == 0) {
                        return false;
                    }
                    --w.itemsLeft;
                    w.events.push_back(
                        {Event::Kind::field,
                         0,
                         {n.code, n.parameters[0], n.parameters[1], n.parameters[2]}});
                }
            } else if (n.code == formatter::code::X || !holdsData(n.inner)) {
                w.events.push_back(
                    {Event::Kind::owe, static_cast<std::int64_t>(blanksOf(Sequence{n}))});
            } else {
                for (std::int64_t pass = 0; pass < n.repeat; ++pass) {
                    if (!follow(n.inner, w)) {
                        return false;
                    }
                }
            }
        }
        return true;
    }

    std::optional<std::uint8_t> byte(std::size_t& at) const {
        if (at >= bytes_.size()) {
            return std::nullopt;
        }
        return bytes_[at++];
    }

    std::optional<std::int32_t> parameter(std::size_t& at) const {
        const auto first = byte(at);
        if (!first) {
            return std::nullopt;
        }
        if (*first != 0x7F) {
            return static_cast<std::int8_t>(*first);
        }
        std::uint32_t value = 0;
        for (int k = 0; k < 4; ++k) {
            const auto b = byte(at);
            if (!b) {
                return std::nullopt;
            }
            value |= std::uint32_t{*b} << (8 * k);
        }
        return static_cast<std::int32_t>(value);
    }

    enum class Ending { close, end, broken };

    // Reads descriptors from `at` into s up to a ) or the end, which it reports; an end leaves
    // its reversion point in target.
    Ending sequence(std::size_t& at, std::size_t depth, Sequence& s, std::size_t& target) {
        namespace code = formatter::code;
        for (;;) {
            starts_.push_back(at);
            const auto first = byte(at);
            if (!first) {
                return Ending::broken;
            }
            Node n;
            n.code = *first & 0x1F;
            if ((*first & 0x20) != 0) {
                const auto r = parameter(at);
                if (!r) {
                    return Ending::broken;
                }
                n.repeat = std::max<std::int32_t>(*r, 1);
            }
            for (int k = 0; k < (*first >> 6); ++k) {
                const auto p = parameter(at);
                if (!p) {
                    return Ending::broken;
                }
                n.parameters[k] = *p;
            }
            if (n.code == code::groupClose) {
                return Ending::close;
            }
            if (n.code == code::end) {
                const std::size_t valueStart = at;
                const auto low = byte(at);
                const auto high = byte(at);
                if (!low || !high || std::size_t(*low | *high << 8) > valueStart) {
                    return Ending::broken;
                }
                target = valueStart - std::size_t(*low | *high << 8);
                return Ending::end;
            }
            if (n.code == code::groupOpen) {
                if (depth == deepest) {
                    tooDeep_ = true;
                }
                if (sequence(at, depth + 1, n.inner, target) != Ending::close) {
                    return Ending::broken;
                }
            } else if (!isData(n.code) && n.code != code::X) {
                return Ending::broken;
            }
            s.push_back(std::move(n));
        }
    }

    void read() {
        std::size_t at = 0;
        std::size_t target = 0;
        if (sequence(at, 0, whole_, target) != Ending::end || at != bytes_.size()) {
            return;
        }
        if (std::find(starts_.begin(), starts_.end(), target) == starts_.end()) {
            return;
        }
        std::size_t again = 0;
        at = target;
        if (sequence(at, 0, reversion_, again) != Ending::end || !holdsData(reversion_)) {
            return;
        }
        wellFormed_ = true;
    }

    formatter::Format bytes_;
    std::vector<std::size_t> starts_;
    Sequence whole_;
    Sequence reversion_;
    bool wellFormed_ = false;
    bool tooDeep_ = false;
};

} // namespace pelvor::testing
