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
using solver::Device;
using solver::LineKind;
using solver::LineValues;

constexpr std::string_view screenTitle = "Tabla de valores para el metodo de Newton modificado";
// The same title with the byte 0xE9 itself in place of the first e of metodo: no code-page
// translation, the file receives that byte.
constexpr std::string_view fileTitle = "Tabla de valores para el m\xE9todo de Newton modificado";

using namespace formatter::items;

void render(Device device, LineKind kind, const LineValues& v, RecordSink& sink) {
    const bool screen = device == Device::screen;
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
        formatter::formatRecords(screen ? formats::headingScreen : formats::headingFile, items,
                                 sink);
        return;
    }
    case LineKind::StartRow: {
        const std::array items{integer(v.k), real(v.x[0]), real(v.x[1]), real(v.x[2]),
                               real(v.x[3])};
        formatter::formatRecords(formats::startRow, items, sink);
        return;
    }
    case LineKind::IterationRow: {
        const std::array items{integer(v.k), real(v.x[0]), real(v.x[1]), real(v.x[2]),
                               real(v.x[3]), real(v.errX), real(v.errF)};
        formatter::formatRecords(formats::iterationRow, items, sink);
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
        formatter::formatRecords(formats::solutionLine, items, sink);
        return;
    }
    case LineKind::StepErrorLine: {
        const std::array items{text("Error de X ="), real(v.errX)};
        formatter::formatRecords(formats::errorLine, items, sink);
        return;
    }
    case LineKind::ResidualErrorLine: {
        const std::array items{text("Error de F ="), real(v.errF)};
        formatter::formatRecords(formats::errorLine, items, sink);
        return;
    }
    }
}

} // namespace

void writeLine(Device device, LineKind kind, const LineValues& values) {
    runtime::currentStatement = runtime::Statement::write;
    if (device == Device::screen) {
        report::ScreenSink sink;
        render(device, kind, values, sink);
    } else {
        report::ReportFileSink sink;
        render(device, kind, values, sink);
    }
}

} // namespace pelvor::program
