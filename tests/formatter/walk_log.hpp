#pragma once
// A format's walk as a log of what the walker asks for, for the tests' tables.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "formatter/constant_format.hpp"
#include "formatter/format_records.hpp"
#include "formatter/format_walker.hpp"
#include "formatter/record.hpp"
#include "tests/formatter/format_rules.hpp"
#include "tests/formatter/records.hpp"

namespace pelvor::testing {

using formatter::DataEdit;
using formatter::Format;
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

// A walk for `items` items logged as what the record is asked to take: each data descriptor, the
// blanks owed in front of it ("2X") and each record completed on reversion ("/"). Blanks still
// owed after the last item never reach the record, and the log leaves them out.
class WalkLog {
public:
    void field(const DataEdit& edit) {
        if (record_.pendingBlanks() > 0) {
            put(std::to_string(record_.pendingBlanks()) + "X");
        }
        put(describe(edit));
        record_.clear(); // the field takes the owed blanks
    }
    void completed() { put("/"); }
    std::string finished() const { return log_; }
    Record& record() { return record_; }

private:
    void put(const std::string& event) {
        if (!log_.empty()) {
            log_ += ' ';
        }
        log_ += event;
    }

    Record record_;
    std::string log_;
};

// The formatter's walk of a format the check finds sound, step by step.
inline std::string walkWith(Format format, int items) {
    WalkLog log;
    std::vector<formatter::WalkStep> steps(static_cast<std::size_t>(items));
    formatter::walkSteps(format, steps);
    for (const formatter::WalkStep& step : steps) {
        if (step.newRecord) {
            log.completed();
            log.record().clear();
        }
        log.record().owe(step.blanks);
        log.field(step.edit);
    }
    return log.finished();
}

// The statement of a sound format for these items, its walk made as a constant format's is.
inline std::vector<std::string> recordsOf(Format format,
                                          std::span<const formatter::OutputItem> items) {
    std::vector<formatter::WalkStep> walk(items.size());
    formatter::walkSteps(format, walk);
    Records sink;
    formatter::formatRecords(walk, items, sink);
    return sink.records;
}

// The walk the rules read from the bytes give (format_rules.hpp).
inline std::string walkByRules(Format bytes, int items) {
    const FormatRules rules(bytes);
    EXPECT_TRUE(rules.wellFormed());
    WalkLog log;
    for (const FormatRules::Event& e : rules.walk(items)) {
        switch (e.kind) {
        case FormatRules::Event::Kind::owe:
            log.record().owe(e.blanks);
            break;
        case FormatRules::Event::Kind::field:
            log.field(e.edit);
            break;
        case FormatRules::Event::Kind::record:
            log.completed();
            log.record().clear();
            break;
        }
    }
    return log.finished();
}

// The formatter's walk of a byte code the check finds sound, as a constant format's; it must log
// what the rules give.
inline std::string walk(const Bytes& bytes, int items) {
    EXPECT_EQ(formatter::checkFormat(bytes), formatter::FormatCheck::sound);
    std::string log = walkWith(bytes, items);
    EXPECT_EQ(log, walkByRules(bytes, items)) << "the walker and the rules part";
    return log;
}

inline Bytes bytesOf(Format f) {
    return Bytes(f.begin(), f.end());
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
