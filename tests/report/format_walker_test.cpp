#include "report/format_walker.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "report/format_records.hpp"
#include "report/program_formats.hpp"
#include "tests/report/records.hpp"

namespace pelvor::report {
namespace {

using testing::Records;

using Bytes = std::vector<std::uint8_t>;

std::string describe(const DataEdit& e) {
    const std::string w = std::to_string(e.w);
    const std::string d = std::to_string(e.d);
    switch (e.code) {
    case code::A:
        return "A" + w;
    case code::I:
        return "I" + w + "." + d;
    case code::F:
        return "F" + w + "." + d;
    default:
        return "E" + w + "." + d + "E" + std::to_string(e.e);
    }
}

// Walks a format for `items` items as a statement does and logs what it is asked to do: each
// data descriptor, the blanks owed in front of it ("2X"), each record completed on reversion
// ("/"), a stop, and after finishing the blanks still owed ("|4X").
template <class Descriptors> std::string walkWith(Descriptors format, int items) {
    Record record;
    Records sink;
    BasicFormatWalker<Descriptors> walker(format, record, sink);
    std::string log;
    auto put = [&log](const std::string& event) {
        if (!log.empty()) {
            log += ' ';
        }
        log += event;
    };
    for (int k = 0; k < items; ++k) {
        const std::size_t before = sink.records.size();
        DataEdit edit;
        const bool served = walker.nextDataEdit(edit);
        for (std::size_t r = before; r < sink.records.size(); ++r) {
            put("/");
        }
        if (!served) {
            put("stop");
            break;
        }
        if (record.pendingBlanks() > 0) {
            put(std::to_string(record.pendingBlanks()) + "X");
        }
        put(describe(edit));
        record.append('#'); // the field: it takes the owed blanks
    }
    walker.finish();
    if (record.pendingBlanks() > 0) {
        put(std::string("|").append(std::to_string(record.pendingBlanks())).append("X"));
    }
    return log;
}

std::string walk(const Bytes& bytes, int items) {
    return walkWith(Format(bytes), items);
}

Bytes bytesOf(const ConstantFormat& f) {
    return Bytes(f.bytes.begin(), f.bytes.end());
}

struct Walk {
    const char* what;
    Bytes bytes;
    int items;
    const char* log;
};

void expectWalks(const std::vector<Walk>& walks) {
    for (const Walk& w : walks) {
        EXPECT_EQ(walk(w.bytes, w.items), w.log) << w.what;
    }
}

TEST(FormatWalker, ProgramFormats) {
    expectWalks({
        {"heading-screen", bytesOf(formats::headingScreen), 7,
         "A3 4X A5 8X A5 8X A5 8X A5 8X A5 8X A5 |4X"},
        {"heading-file", bytesOf(formats::headingFile), 7,
         "A3 A9 4X A9 4X A9 4X A9 4X A9 4X A9 |4X"},
        {"start-row", bytesOf(formats::startRow), 5, "I3.1 2X F12.8 F12.8 F12.8 F12.8"},
        {"iteration-row", bytesOf(formats::iterationRow), 7,
         "I3.1 2X F12.8 F12.8 F12.8 F12.8 E13.5E2 E13.5E2"},
        {"solution-line", bytesOf(formats::solutionLine), 4, "A3 I1.1 A2 F11.8"},
        {"error-line", bytesOf(formats::errorLine), 2, "A15 E12.6E2"},
    });
}

// The program's formats as the program walks them, decoded when it was compiled: the same walk
// as their byte code for any number of items, reversion included.
TEST(FormatWalker, ProgramFormatsDecodedWalkAsTheirByteCode) {
    for (const ConstantFormat* f :
         {&formats::headingScreen, &formats::headingFile, &formats::startRow,
          &formats::iterationRow, &formats::solutionLine, &formats::errorLine}) {
        for (int items = 0; items <= 20; ++items) {
            EXPECT_EQ(walkWith(f->decoded, items), walkWith(f->bytes, items))
                << walk(bytesOf(*f), 7) << ", " << items << " items";
        }
    }
}

TEST(FormatWalker, Parameters) {
    expectWalks({
        {"defaults: I's minimum 1, F's d 1, E's exponent digits 2",
         {0x48, 3, 0x4B, 10, 0x8A, 13, 5, 0x1E, 7, 0},
         3,
         "I3.1 F10.1 E13.5E2"},
        {"all three given", {0xC8, 4, 2, 9, 0xCA, 12, 4, 3, 0x1E, 8, 0}, 2, "I4.2 E12.4E3"},
        {"no width", {0x06, 0x1D, 0x46, 1, 0x1E, 4, 0}, 2, "A0 A1"},
        {"signed bytes", {0x46, 0xFE, 0x8B, 0x80, 0x7E, 0x1E, 5, 0}, 2, "A-2 F-128.126"},
        {"32-bit values after 0x7F",
         {0x46, 0x7F, 0x00, 0x01, 0x00, 0x00, 0x8B, 0x7F, 0xFF, 0xFF,
          0xFF, 0x7F, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0x1E, 17,   0},
         2,
         "A256 F2147483647.-1"},
        {"repeat counts on data descriptors",
         {0x68, 3, 2, 0x66, 0, 1, 0x1E, 7, 0},
         5,
         "I2.1 I2.1 I2.1 A1 / I2.1"},
        {"repeat counts on X; one below 1 counts as 1",
         {0x7D, 3, 2, 0x46, 1, 0x7D, 0xFE, 9, 0x46, 1, 0x1E, 10, 0},
         2,
         "6X A1 9X A1"},
        {"negative X", {0x5D, 0xFE, 0x46, 1, 0x1E, 4, 0}, 1, "A1"},
    });
}

TEST(FormatWalker, GroupsAndReversion) {
    expectWalks({
        {"nested groups",
         {0x48, 1, 0x2E, 2, 0x48, 1, 0x2E, 2, 0x46, 1, 0x1A, 0x1A, 0x1E, 10, 0},
         7,
         "I1.1 I1.1 A1 A1 I1.1 A1 A1"},
        {"a group of no passes runs once",
         {0x2E, 0, 0x46, 1, 0x1A, 0x48, 1, 0x1E, 7, 0},
         2,
         "A1 I1.1"},
        // (I1, 2(A1), 3(F3.1)): reversion to the last outermost group, which starts afresh.
        {"reversion to the last outermost group",
         {0x48, 1, 0x2E, 2, 0x46, 1, 0x1A, 0x2E, 3, 0x8B, 3, 1, 0x1A, 0x1E, 7, 0},
         11,
         "I1.1 A1 A1 F3.1 F3.1 F3.1 / F3.1 F3.1 F3.1 / F3.1 F3.1"},
        {"start-row reverts to its group", bytesOf(formats::startRow), 10,
         "I3.1 2X F12.8 F12.8 F12.8 F12.8 / F12.8 F12.8 F12.8 F12.8 / F12.8"},
        {"without a group, to the first byte; owed blanks dropped",
         {0x48, 1, 0x5D, 2, 0x1E, 5, 0},
         3,
         "I1.1 / I1.1 / I1.1 |2X"},
        // The group is never closed, so it never repeats; reverting drops it instead of stacking
        // a new one for every record.
        {"an unclosed group is dropped at reversion",
         {0x2E, 2, 0x46, 1, 0x1E, 5, 0},
         20,
         "A1 / A1 / A1 / A1 / A1 / A1 / A1 / A1 / A1 / A1 / A1 / A1 / A1 / A1 / A1 / A1 / A1 / "
         "A1 / A1 / A1"},
        {"finishing stops at the next data descriptor",
         {0x46, 1, 0x5D, 3, 0x46, 1, 0x5D, 2, 0x1E, 8, 0},
         1,
         "A1 |3X"},
        {"finishing stops at the end",
         {0x46, 1, 0x5D, 3, 0x46, 1, 0x5D, 2, 0x1E, 8, 0},
         2,
         "A1 3X A1 |2X"},
        {"finishing inside a repeat", {0x66, 3, 1, 0x5D, 2, 0x1E, 5, 0}, 2, "A1 A1"},
    });
}

TEST(FormatWalker, MalformedFormatsStopTheStatement) {
    Bytes sixteenDeep;
    Bytes seventeenDeep;
    for (int k = 0; k < 17; ++k) {
        seventeenDeep.insert(seventeenDeep.end(), {0x2E, 1});
        if (k < 16) {
            sixteenDeep.insert(sixteenDeep.end(), {0x2E, 1});
        }
    }
    sixteenDeep.insert(sixteenDeep.end(), {0x46, 1});
    seventeenDeep.insert(seventeenDeep.end(), {0x46, 1});
    expectWalks({
        {"empty format", {}, 1, "stop"},
        {"cut in a parameter", {0x46}, 1, "stop"},
        {"cut in a 32-bit parameter", {0x46, 0x7F, 0x01, 0x00}, 1, "stop"},
        {"cut in a repeat count", {0x66}, 1, "stop"},
        {"cut after a data descriptor", {0x46, 1}, 2, "A1 stop"},
        {"unknown code", {0x46, 1, 0x07, 0x46, 1}, 2, "A1 stop"},
        {") without a group", {0x1A, 0x46, 1, 0x1E, 3, 0}, 1, "stop"},
        {"end cut in its offset", {0x46, 1, 0x1E, 3}, 2, "A1 stop"},
        {"reversion point before the format", {0x46, 1, 0x1E, 4, 0}, 2, "A1 stop"},
        {"reversion point to no data descriptor",
         {0x46, 1, 0x2E, 2, 0x5D, 1, 0x1A, 0x1E, 6, 0},
         3,
         "A1 / stop |2X"},
        {"no data descriptor at all", {0x5D, 2, 0x1E, 2, 0}, 1, "/ stop"},
        {"sixteen open groups fit", sixteenDeep, 1, "A1"},
        {"seventeen do not", seventeenDeep, 1, "stop"},
    });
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
    expectWalks({
        {"3(2X)", {0x2E, 3, 0x5D, 2, 0x1A, 0x46, 1, 0x1E, 7, 0}, 1, "6X A1"},
        {"2(3(1X), 1X)",
         {0x2E, 2, 0x2E, 3, 0x5D, 1, 0x1A, 0x5D, 1, 0x1A, 0x46, 1, 0x1E, 12, 0},
         1,
         "8X A1"},
        {"300(1X)", {0x2E, 0x7F, 44, 1, 0, 0, 0x5D, 1, 0x1A, 0x46, 1, 0x1E, 11, 0}, 1, "300X A1"},
        {"the count saturates at the record's capacity",
         {0x2E, 0x7F, 0xFF, 0xFF, 0xFF, 0x7F, 0x5D, 0x7F, 0xFF, 0xFF, 0xFF, 0x7F, 0x1A, 0x46, 1},
         1,
         "1024X A1"},
        {"sixteen levels of 2^31 - 1 passes", deep, 1, "1024X A1"},
    });
}

// A well-formed format of random descriptors and groups: data descriptors with and without
// repeat counts and parameters, X, groups nested up to `depth` (some around a single data
// descriptor, which the decoding turns into a repeat), and the end, whose reversion point is the
// last outermost group, the first byte or, now and then, any descriptor at all.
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

// Decoding, and turning groups around one data descriptor into repeats, changes nothing a walk
// does: every format that decodes faithfully walks as its byte code, whatever the number of
// items.
TEST(FormatWalker, DecodedFormatsWalkAsTheirByteCode) {
    FormatMaker maker(31);
    int faithful = 0;
    for (int round = 0; round < 3000; ++round) {
        const Bytes bytes = maker.make();
        const auto decoded = decodeFormat<64>(bytes);
        if (!decoded.faithful) {
            continue;
        }
        ++faithful;
        for (int items = 0; items <= 24; items += 1 + round % 3) {
            ASSERT_EQ(walkWith(decoded.format(), items), walkWith(Format(bytes), items))
                << "round " << round << ", " << items << " items";
        }
    }
    EXPECT_GT(faithful, 2000);
}

// A format the check finds no flaw in (constant_format.hpp) serves every item, and the first
// record it completes is as long as the check says its longest record is: every field takes
// exactly its width, whatever the item.
TEST(FormatWalker, FormatsWithoutFlawsServeEveryItemInRecordsOfTheirLongestLength) {
    FormatMaker maker(47);
    const std::vector<OutputItem> items(120, OutputItem::ofInteger(-7));
    int sound = 0;
    int completed = 0;
    for (int round = 0; round < 3000; ++round) {
        const Bytes bytes = maker.make();
        const auto decoded = decodeFormat<64>(bytes);
        if (formatFlaw(bytes, decoded) != FormatFlaw::none) {
            continue;
        }
        ++sound;
        const std::string walked = walkWith(decoded.format(), static_cast<int>(items.size()));
        ASSERT_EQ(walked.find("stop"), std::string::npos) << "round " << round;
        Records sink;
        formatRecords(ConstantFormat{bytes, decoded.format()}, items, sink);
        const std::uint64_t longest = longestRecord(decoded.format());
        for (const std::string& r : sink.records) {
            ASSERT_LE(r.size(), longest) << "round " << round;
        }
        if (sink.records.size() >= 2) {
            ++completed;
            ASSERT_EQ(sink.records[0].size(), longest) << "round " << round;
        }
    }
    EXPECT_GT(sound, 2000);
    EXPECT_GT(completed, 2000);
}

// Arbitrary bytes as a format, with arbitrary items: the statement always ends, never reads
// outside the format (the sanitizer build checks that), and gives at most one record per item
// plus two, each within the record's capacity.
TEST(FormatWalker, ArbitraryFormatsEndWithinTheirBounds) {
    std::mt19937 random(20240611);
    // Mostly the codes that mean something, so the walks get deep.
    const std::vector<std::uint8_t> codeBytes{0x46, 0x48, 0x8B, 0x8A, 0xCA, 0x5D, 0x2E, 0x1A,
                                              0x1E, 0x66, 0x7D, 0x7F, 0x00, 0xFF, 0x06, 0x20};
    const std::vector<OutputItem> pool{OutputItem::ofText("abc"), OutputItem::ofInteger(-42),
                                       OutputItem::ofReal(0.75), OutputItem::ofReal(-1e300),
                                       OutputItem::ofText("")};
    for (int round = 0; round < 20000; ++round) {
        Bytes bytes(random() % 48);
        for (auto& b : bytes) {
            b = random() % 3 == 0 ? static_cast<std::uint8_t>(random())
                                  : codeBytes[random() % codeBytes.size()];
        }
        std::vector<OutputItem> items(random() % 24);
        for (auto& item : items) {
            item = pool[random() % pool.size()];
        }
        Records sink;
        formatRecords(bytes, items, sink);
        ASSERT_GE(sink.records.size(), 1u);
        ASSERT_LE(sink.records.size(), items.size() + 2);
        for (const std::string& r : sink.records) {
            ASSERT_LE(r.size(), Record::capacity);
        }
    }
}

} // namespace
} // namespace pelvor::report
