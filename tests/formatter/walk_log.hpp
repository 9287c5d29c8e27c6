#pragma once
// A format's walk as a log of what the walker asks for, for the tests' tables.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "formatter/constant_format.hpp"
#include "formatter/format_records.hpp"
#include "formatter/format_walker.hpp"
#include "formatter/record.hpp"
#include "tests/formatter/byte_code_walker.hpp"
#include "tests/formatter/records.hpp"

namespace pelvor::testing {

using formatter::ConstantFormat;
using formatter::DataEdit;
using formatter::DecodedFormat;
using formatter::Format;
using formatter::FormatWalker;
using formatter::Record;
namespace code = formatter::code;

using Bytes = std::vector<std::uint8_t>;

inline std::string describe(const DataEdit& e) {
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
template <class Walker, class Descriptors> std::string walkLog(Descriptors format, int items) {
    Record record;
    Records sink;
    Walker walker(format, record, sink);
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

// The formatter's walk of a decoding.
inline std::string walkWith(DecodedFormat format, int items) {
    return walkLog<FormatWalker>(format, items);
}

// The model's walk of the byte code where it stands (byte_code_walker.hpp).
inline std::string walkByteCode(Format bytes, int items) {
    return walkLog<ByteCodeWalker>(bytes, items);
}

// The formatter's walk of a byte code, decoded as a statement decodes one read at run time; it
// must log what the model logs.
inline std::string walk(const Bytes& bytes, int items) {
    const auto decoded = formatter::decodeFormat<formatter::runTimeDescriptors>(bytes);
    const std::string log = walkWith(decoded.format(), items);
    EXPECT_EQ(log, walkByteCode(bytes, items)) << "the decoding and the byte code walk apart";
    return log;
}

inline Bytes bytesOf(const ConstantFormat& f) {
    return Bytes(f.bytes.begin(), f.bytes.end());
}

struct Walk {
    const char* what;
    Bytes bytes;
    int items;
    const char* log;
};

inline void expectWalks(const std::vector<Walk>& walks) {
    for (const Walk& w : walks) {
        EXPECT_EQ(walk(w.bytes, w.items), w.log) << w.what;
    }
}

} // namespace pelvor::testing
