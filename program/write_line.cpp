#include "program/write_line.hpp"

#include <array>
#include <span>

#include "formatter/format_records.hpp"
#include "formatter/list_directed.hpp"
#include "formatter/record_sink.hpp"
#include "program/line_formats.hpp"
#include "report/record_sinks.hpp"
#include "runtime/current_statement.hpp"

namespace pelvor::program {

namespace {

using formatter::RecordSink;
using report::Destination;
using solver::Device;
using solver::LineKind;
using solver::LineValues;

constexpr std::string_view screenTitle = "Tabla de valores para el metodo de Newton modificado";
// The same title with the byte 0xE9 itself in place of the first e of metodo: no code-page
// translation, the file receives that byte.
constexpr std::string_view fileTitle = "Tabla de valores para el m\xE9todo de Newton modificado";

using namespace formatter::items;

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

Destination destination(Device device) {
    return device == Device::screen ? Destination::screen : Destination::reportFile;
}

void write(std::span<const Destination> devices, LineKind kind, const LineValues& values) {
    runtime::currentStatement = runtime::Statement::write;
    if (!statementPerDevice(kind)) {
        report::DeviceSink sink(devices);
        render(devices.front() == Destination::screen, kind, values, sink);
        return;
    }
    for (std::size_t k = 0; k < devices.size(); ++k) {
        report::DeviceSink sink(devices.subspan(k, 1));
        render(devices[k] == Destination::screen, kind, values, sink);
    }
}

} // namespace

void writeLine(Device device, LineKind kind, const LineValues& values) {
    const std::array devices{destination(device)};
    write(devices, kind, values);
}

void writeBoth(Device first, LineKind kind, const LineValues& values) {
    const Destination one = destination(first);
    const std::array devices{one, one == Destination::screen ? Destination::reportFile
                                                             : Destination::screen};
    write(devices, kind, values);
}

} // namespace pelvor::program
