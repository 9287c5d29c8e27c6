#include "formatter/format_walker.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "formatter/constant_format.hpp"
#include "formatter/format_records.hpp"
#include "tests/formatter/records.hpp"
#include "tests/formatter/walk_log.hpp"

namespace pelvor::formatter {
namespace {

namespace item = formatter::items;
using testing::Bytes;
using testing::expectWalks;
using testing::walk;
using testing::walkByRules;
using testing::walkWith;

TEST(FormatWalker, Parameters) {
    expectWalks({
        {"defaults: I's minimum 1, F's d 1, E's exponent digits 2",
         {0x48, 3, 0x4B, 10, 0x8A, 13, 5, 0x1E, 8, 0},
         3,
         "I3.1 F10.1 E13.5E2"},
        {"all three given", {0xC8, 4, 2, 9, 0xCA, 12, 4, 3, 0x1E, 9, 0}, 2, "I4.2 E12.4E3"},
        {"no width", {0x06, 0x1D, 0x46, 1, 0x1E, 5, 0}, 2, "A0 A1"},
        {"signed bytes", {0x46, 0xFE, 0x8B, 0x80, 0x7E, 0x1E, 6, 0}, 2, "A-2 F-128.126"},
        {"32-bit values after 0x7F",
         {0x46, 0x7F, 0x00, 0x01, 0x00, 0x00, 0x8B, 0x7F, 0xFF, 0xFF,
          0xFF, 0x7F, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0x1E, 18,   0},
         2,
         "A256 F2147483647.-1"},
        {"repeat counts on data descriptors",
         {0x68, 3, 2, 0x66, 0, 1, 0x1E, 7, 0},
         5,
         "I2.1 I2.1 I2.1 A1 / I2.1"},
        {"repeat counts on X; one below 1 counts as 1",
         {0x7D, 3, 2, 0x46, 1, 0x7D, 0xFE, 9, 0x46, 1, 0x1E, 11, 0},
         2,
         "6X A1 9X A1"},
        {"negative X", {0x5D, 0xFE, 0x46, 1, 0x1E, 5, 0}, 1, "A1"},
    });
}

// What breaks a rule of the reading fails the check too: such a format is never walked.
TEST(FormatWalker, MalformedFormatsFailTheCheck) {
    auto nested = [](int groups) {
        Bytes bytes;
        for (int k = 0; k < groups; ++k) {
            bytes.insert(bytes.end(), {0x2E, 1});
        }
        bytes.insert(bytes.end(), {0x46, 1, 0x5D, 1});
        bytes.insert(bytes.end(), static_cast<std::size_t>(groups), 0x1A);
        const std::size_t back = bytes.size() + 1;
        bytes.insert(bytes.end(), {0x1E, static_cast<std::uint8_t>(back), 0});
        return bytes;
    };
    const std::vector<std::pair<const char*, Bytes>> malformed{
        {"empty format", {}},
        {"cut in a parameter", {0x46}},
        {"cut in a 32-bit parameter", {0x46, 0x7F, 0x01, 0x00}},
        {"cut in a repeat count", {0x66}},
        {"cut after a data descriptor", {0x46, 1}},
        {"unknown code", {0x46, 1, 0x07, 0x46, 1, 0x1E, 6, 0}},
        {") without a group", {0x1A, 0x46, 1, 0x1E, 3, 0}},
        {"a group open at the end", {0x2E, 2, 0x46, 1, 0x1E, 5, 0}},
        {"end cut in its offset", {0x46, 1, 0x1E, 3}},
        {"bytes after the end", {0x46, 1, 0x1E, 3, 0, 0x46}},
        {"reversion point before the format", {0x46, 1, 0x1E, 4, 0}},
        {"reversion point within a descriptor", {0x46, 1, 0x1E, 2, 0}},
        {"reversion point to no data descriptor", {0x46, 1, 0x2E, 2, 0x5D, 1, 0x1A, 0x1E, 6, 0}},
        {"no data descriptor at all", {0x5D, 2, 0x1E, 2, 0}},
    };
    for (const auto& [what, bytes] : malformed) {
        EXPECT_FALSE(testing::FormatRules(bytes).wellFormed()) << what;
        EXPECT_NE(checkFormat(bytes), FormatCheck::sound) << what;
    }
    // Sixteen open groups fit; a seventeenth does not.
    EXPECT_EQ(walk(nested(16), 2), "A1 / A1");
    EXPECT_EQ(checkFormat(nested(17)), FormatCheck::malformed);
    EXPECT_TRUE(testing::FormatRules(nested(17)).tooDeep());
}

// A pass of a group that reaches no data descriptor is not walked again: its further passes
// owe their blanks at once, so the count is exact and the walk is short however many passes.
TEST(FormatWalker, EmptyPassesOweTheirBlanksWithoutBeingWalked) {
    Bytes deep;
    for (int k = 0; k < 16; ++k) {
        deep.insert(deep.end(), {0x2E, 0x7F, 0xFF, 0xFF, 0xFF, 0x7F});
    }
    deep.insert(deep.end(), {0x5D, 1});
    deep.insert(deep.end(), 16, 0x1A);
    deep.insert(deep.end(), {0x46, 1});
    const std::size_t back = deep.size() + 1;
    deep.insert(deep.end(), {0x1E, static_cast<std::uint8_t>(back), 0});
    expectWalks({
        {"3(2X)", {0x2E, 3, 0x5D, 2, 0x1A, 0x46, 1, 0x1E, 8, 0}, 1, "6X A1"},
        {"2(3(1X), 1X)",
         {0x2E, 2, 0x2E, 3, 0x5D, 1, 0x1A, 0x5D, 1, 0x1A, 0x46, 1, 0x1E, 13, 0},
         1,
         "8X A1"},
        {"300(1X)", {0x2E, 0x7F, 44, 1, 0, 0, 0x5D, 1, 0x1A, 0x46, 1, 0x1E, 12, 0}, 1, "300X A1"},
        {"the count saturates at the record's capacity",
         {0x2E, 0x7F, 0xFF, 0xFF, 0xFF, 0x7F, 0x5D, 0x7F, 0xFF, 0xFF, 0xFF, 0x7F, 0x1A, 0x46, 1,
          0x1E, 16, 0},
         1,
         "1024X A1"},
        {"sixteen levels of 2^31 - 1 passes", deep, 1, "1024X A1"},
    });
}

// A well-formed format of random descriptors and groups: data descriptors with and without
// repeat counts and parameters, X, groups nested up to `depth` (some around a single data
// descriptor), and the end, whose reversion point is the last outermost group, the first byte
// or, now and then, any descriptor at all.
class FormatMaker {
public:
    explicit FormatMaker(std::uint32_t seed) : random_(seed) {}

    Bytes make() {
        bytes_.clear();
        starts_.clear();
        lastOuterGroup_ = 0;
        sequence(0);
        const std::size_t valueStart = bytes_.size() + 1;
        std::size_t target = lastOuterGroup_;
        if (pick(8) == 0 && !starts_.empty()) {
            target = starts_[pick(static_cast<std::uint32_t>(starts_.size()))];
        }
        const std::size_t back = valueStart - target;
        bytes_.insert(bytes_.end(), {code::end, static_cast<std::uint8_t>(back & 0xFF),
                                     static_cast<std::uint8_t>(back >> 8)});
        return bytes_;
    }

private:
    std::uint32_t pick(std::uint32_t n) { return random_() % n; }

    void parameter(std::int32_t value) {
        if (value >= -128 && value < 127 && value != 0x7F) {
            bytes_.push_back(static_cast<std::uint8_t>(value));
            return;
        }
        bytes_.push_back(0x7F);
        for (int k = 0; k < 4; ++k) {
            bytes_.push_back(
                static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * k)));
        }
    }

    void descriptor(std::uint8_t c, bool repeated, std::int32_t repeat,
                    const std::vector<std::int32_t>& parameters) {
        starts_.push_back(bytes_.size());
        bytes_.push_back(
            static_cast<std::uint8_t>(c | (repeated ? 0x20 : 0) | (parameters.size() << 6)));
        if (repeated) {
            parameter(repeat);
        }
        for (const std::int32_t p : parameters) {
            parameter(p);
        }
    }

    std::int32_t smallOrNot() {
        return pick(10) == 0 ? static_cast<std::int32_t>(random_()) % 400 - 100
                             : static_cast<std::int32_t>(pick(6)) - 1;
    }

    void data() {
        static constexpr std::uint8_t codes[] = {code::A, code::I, code::F, code::E};
        std::vector<std::int32_t> parameters(pick(4));
        for (auto& p : parameters) {
            p = static_cast<std::int32_t>(pick(20));
        }
        descriptor(codes[pick(4)], pick(3) == 0, smallOrNot(), parameters);
    }

    void sequence(int depth) {
        const std::uint32_t count = 1 + pick(4);
        for (std::uint32_t k = 0; k < count; ++k) {
            const std::uint32_t kind = pick(depth < 4 ? 5 : 3);
            if (kind <= 1) {
                data();
            } else if (kind == 2) {
                descriptor(code::X, pick(3) == 0, smallOrNot(), {smallOrNot()});
            } else {
                if (depth == 0) {
                    lastOuterGroup_ = bytes_.size();
                }
                descriptor(code::groupOpen, true, smallOrNot(), {});
                if (kind == 3) {
                    data(); // a group around one data descriptor
                } else {
                    sequence(depth + 1);
                }
                starts_.push_back(bytes_.size());
                bytes_.push_back(code::groupClose);
            }
        }
    }

    std::mt19937 random_;
    Bytes bytes_;
    std::vector<std::size_t> starts_;
    std::size_t lastOuterGroup_ = 0;
};

// Every format the check finds sound walks as the rules read from its bytes say, whatever the
// number of items, and every format it refuses breaks a rule of the reading.
TEST(FormatWalker, SoundFormatsWalkAsTheRulesSay) {
    FormatMaker maker(31);
    int sound = 0;
    for (int round = 0; round < 3000; ++round) {
        const Bytes bytes = maker.make();
        const testing::FormatRules rules(bytes);
        ASSERT_EQ(rules.wellFormed(), checkFormat(bytes) == FormatCheck::sound)
            << "round " << round;
        if (!rules.wellFormed()) {
            continue;
        }
        ++sound;
        for (int items = 0; items <= 24; items += 1 + round % 3) {
            ASSERT_EQ(walkWith(bytes, items), walkByRules(bytes, items))
                << "round " << round << ", " << items << " items";
        }
    }
    EXPECT_GT(sound, 2000);
}

// The longest record a walk's steps make (constant_format.hpp), which a constant format's
// statement is held to, is the longest record the statement gives: every field takes exactly its
// width, whatever the item.
TEST(FormatWalker, TheLongestRecordOfAWalkIsTheStatementsLongest) {
    FormatMaker maker(47);
    const std::vector<OutputItem> items(120, item::integer(-7));
    int sound = 0;
    for (int round = 0; round < 3000; ++round) {
        const Bytes bytes = maker.make();
        if (checkFormat(bytes) != FormatCheck::sound) {
            continue;
        }
        ++sound;
        for (const std::size_t n : {std::size_t{1}, std::size_t{7}, items.size()}) {
            const std::span<const OutputItem> some(items.data(), n);
            std::vector<WalkStep> walk(n);
            walkSteps(bytes, walk);
            const std::vector<std::string> records = testing::recordsOf(bytes, some);
            std::size_t longest = 0;
            for (const std::string& r : records) {
                longest = std::max(longest, r.size());
            }
            // A longer one is refused for a constant format; at run time its fields past the
            // capacity are not placed.
            if (longestRecord(walk) <= Record::capacity) {
                ASSERT_EQ(longest, longestRecord(walk)) << "round " << round << ", " << n;
            } else {
                ASSERT_LE(longest, Record::capacity) << "round " << round << ", " << n;
            }
        }
    }
    EXPECT_GT(sound, 2000);
}

// Arbitrary bytes as a format: the check refuses exactly what breaks a rule of the reading
// (nesting apart, which the rules do not refuse), and a sound format gives the rules' walk and
// records, at most one record per item plus one, each within the record's capacity.
TEST(FormatWalker, ArbitraryBytesAreRefusedOrWalkAsTheRulesSay) {
    std::mt19937 random(20240611);
    // Mostly the codes that mean something, so the walks get deep.
    const std::vector<std::uint8_t> codeBytes{0x46, 0x48, 0x8B, 0x8A, 0xCA, 0x5D, 0x2E, 0x1A,
                                              0x1E, 0x66, 0x7D, 0x7F, 0x00, 0xFF, 0x06, 0x20};
    const std::vector<OutputItem> pool{item::text("abc"), item::integer(-42), item::real(0.75),
                                       item::real(-1e300), item::text("")};
    int walked = 0;
    for (int round = 0; round < 60000; ++round) {
        Bytes bytes(random() % 48);
        for (auto& b : bytes) {
            b = random() % 3 == 0 ? static_cast<std::uint8_t>(random())
                                  : codeBytes[random() % codeBytes.size()];
        }
        // Half of them end in an end that reverts to the first byte or to any other.
        if (random() % 2 == 0) {
            const std::size_t valueStart = bytes.size() + 1;
            const std::size_t back = random() % 2 == 0 ? valueStart : 1 + random() % valueStart;
            bytes.insert(bytes.end(), {0x1E, static_cast<std::uint8_t>(back), 0});
        }
        std::vector<OutputItem> items(random() % 24);
        for (auto& item : items) {
            item = pool[random() % pool.size()];
        }
        const testing::FormatRules rules(bytes);
        if (rules.tooDeep()) {
            continue;
        }
        const bool sound = checkFormat(bytes) == FormatCheck::sound;
        ASSERT_EQ(rules.wellFormed(), sound) << "round " << round;
        if (!sound) {
            continue;
        }
        ++walked;
        ASSERT_EQ(walkWith(bytes, static_cast<int>(items.size())),
                  walkByRules(bytes, static_cast<int>(items.size())))
            << "round " << round;
        const std::vector<std::string> records = testing::recordsOf(bytes, items);
        ASSERT_EQ(records, testing::FormatRules(bytes).records(items)) << "round " << round;
        ASSERT_GE(records.size(), 1u);
        ASSERT_LE(records.size(), items.size() + 1);
        for (const std::string& r : records) {
            ASSERT_LE(r.size(), Record::capacity);
        }
    }
    EXPECT_GT(walked, 150);
}

} // namespace
} // namespace pelvor::formatter
