#include "program/write_line.hpp"

#include <array>
#include <span>
#include <string_view>

#include "formatter/format_records.hpp"
#include "formatter/list_directed.hpp"
#include "formatter/record_sink.hpp"
#include "program/line_formats.hpp"
#include "report/report_file.hpp"
#include "report/screen.hpp"
#include "runtime/current_statement.hpp"

namespace pelvor::program {

namespace {

using formatter::RecordSink;
using solver::Device;
using solver::LineKind;
using solver::LineValues;

constexpr std::string_view screenTitle = "Tabla de valores para el metodo de Newton modificado";
// The same title with the byte 0xE9 itself in place of the first e of metodo: no code-page
// translation, the file receives that byte.
constexpr std::string_view fileTitle = "Tabla de valores para el m\xE9todo de Newton modificado";

using namespace formatter::items;

// The devices as the formatter's record sink: each record a statement completes goes straight to
// the devices it is written to, in their order: to the screen with its carriage control
// (screen.hpp), into the report file whole with its CR LF, each as its own write statement would
// put it. A statement to unit 20 lets the report file know before its first record is stored
// (the first one cuts an existing file); the statement's records are rendered before then and
// touch nothing else.
class DeviceSink final : public RecordSink {
public:
    explicit DeviceSink(std::span<const Device> devices) : devices_(devices) {}

    void putRecord(std::string_view record) override {
        for (const Device device : devices_) {
            if (device == Device::screen) {
                report::writeScreenRecord(record);
            } else {
                report::beginReportStatement();
                report::storeReportRecord(record);
            }
        }
    }

private:
    std::span<const Device> devices_;
};

// The title and the heading are statements of each device's own: the title's text differs, and
// the heading has a format for each. Every other line kind is one statement, whichever device
// shows it, rendered once for all the devices it goes to.
bool statementPerDevice(LineKind kind) {
    return kind == LineKind::TitleLine || kind == LineKind::HeadingLine;
}

// The line kind's statement, on the screen or (for the two kinds above) in the report file.
void render(bool screen, LineKind kind, const LineValues& v, RecordSink& sink) {
    switch (kind) {
    case LineKind::TitleLine: {
        const std::array texts{screen ? screenTitle : fileTitle};
        formatter::listDirectedRecords(texts, sink);
        return;
    }
    case LineKind::BlankLine:
        formatter::listDirectedRecords({}, sink);
        return;
    case LineKind::HeadingLine: {
        const std::array items{text("k"),  text("x1"),    text("x2"),   text("x3"),
                               text("x4"), text("Err X"), text("Err F")};
        if (screen) {
            formatter::formatRecords<formats::headingScreen>(items, sink);
        } else {
            formatter::formatRecords<formats::headingFile>(items, sink);
        }
        return;
    }
    case LineKind::StartRow: {
        const std::array items{integer(v.k), real(v.x[0]), real(v.x[1]), real(v.x[2]),
                               real(v.x[3])};
        formatter::formatRecords<formats::startRow>(items, sink);
        return;
    }
    case LineKind::IterationRow: {
        const std::array items{integer(v.k), real(v.x[0]), real(v.x[1]), real(v.x[2]),
                               real(v.x[3]), real(v.errX), real(v.errF)};
        formatter::formatRecords<formats::iterationRow>(items, sink);
        return;
    }
    case LineKind::SolutionHeading: {
        const std::array<std::string_view, 1> texts{"Solucion del sistema"};
        formatter::listDirectedRecords(texts, sink);
        return;
    }
    case LineKind::SolutionLine: {
        const std::array items{text("x("), integer(v.i), text(")="),
                               real(v.x[static_cast<std::size_t>(v.i - 1)])};
        formatter::formatRecords<formats::solutionLine>(items, sink);
        return;
    }
    case LineKind::StepErrorLine: {
        const std::array items{text("Error de X ="), real(v.errX)};
        formatter::formatRecords<formats::errorLine>(items, sink);
        return;
    }
    case LineKind::ResidualErrorLine: {
        const std::array items{text("Error de F ="), real(v.errF)};
        formatter::formatRecords<formats::errorLine>(items, sink);
        return;
    }
    }
}

void write(std::span<const Device> devices, LineKind kind, const LineValues& values) {
    runtime::currentStatement = runtime::Statement::write;
    if (!statementPerDevice(kind)) {
        DeviceSink sink(devices);
        render(devices.front() == Device::screen, kind, values, sink);
        return;
    }
    for (std::size_t k = 0; k < devices.size(); ++k) {
        DeviceSink sink(devices.subspan(k, 1));
        render(devices[k] == Device::screen, kind, values, sink);
    }
}

} // namespace

void writeLine(Device device, LineKind kind, const LineValues& values) {
    const std::array devices{device};
    write(devices, kind, values);
}

void writeBoth(Device first, LineKind kind, const LineValues& values) {
    const std::array devices{first, first == Device::screen ? Device::reportFile : Device::screen};
    write(devices, kind, values);
}

} // namespace pelvor::program
