#include "program/write_line.hpp"

#include <array>
#include <span>

#include "report/format_records.hpp"
#include "report/list_directed.hpp"
#include "report/program_formats.hpp"
#include "report/record_sink.hpp"
#include "report/report_file.hpp"
#include "report/screen.hpp"
#include "runtime/current_statement.hpp"

namespace pelvor::program {

namespace {

using report::RecordSink;
using solver::Device;
using solver::LineKind;
using solver::LineValues;

constexpr std::string_view screenTitle = "Tabla de valores para el metodo de Newton modificado";
// The same title with the byte 0xE9 itself in place of the first e of metodo: no code-page
// translation, the file receives that byte.
constexpr std::string_view fileTitle = "Tabla de valores para el m\xE9todo de Newton modificado";

class ScreenSink final : public RecordSink {
public:
    void putRecord(std::string_view record) override { report::writeScreenRecord(record); }
};

class ReportFileSink final : public RecordSink {
public:
    void putRecord(std::string_view record) override { report::storeReportRecord(record); }
};

using namespace report::items;

void render(Device device, LineKind kind, const LineValues& v, RecordSink& sink) {
    const bool screen = device == Device::screen;
    switch (kind) {
    case LineKind::TitleLine: {
        const std::array items{text(screen ? screenTitle : fileTitle)};
        report::listDirectedRecords(items, sink);
        return;
    }
    case LineKind::BlankLine:
        report::listDirectedRecords({}, sink);
        return;
    case LineKind::HeadingLine: {
        const std::array items{text("k"),  text("x1"),    text("x2"),   text("x3"),
                               text("x4"), text("Err X"), text("Err F")};
        report::formatRecords(
            screen ? report::formats::headingScreen : report::formats::headingFile, items, sink);
        return;
    }
    case LineKind::StartRow: {
        const std::array items{integer(v.k), real(v.x[0]), real(v.x[1]), real(v.x[2]),
                               real(v.x[3])};
        report::formatRecords(report::formats::startRow, items, sink);
        return;
    }
    case LineKind::IterationRow: {
        const std::array items{integer(v.k), real(v.x[0]), real(v.x[1]), real(v.x[2]),
                               real(v.x[3]), real(v.errX), real(v.errF)};
        report::formatRecords(report::formats::iterationRow, items, sink);
        return;
    }
    case LineKind::SolutionHeading: {
        const std::array items{text("Solucion del sistema")};
        report::listDirectedRecords(items, sink);
        return;
    }
    case LineKind::SolutionLine: {
        const std::array items{text("x("), integer(v.i), text(")="),
                               real(v.x[static_cast<std::size_t>(v.i - 1)])};
        report::formatRecords(report::formats::solutionLine, items, sink);
        return;
    }
    case LineKind::StepErrorLine: {
        const std::array items{text("Error de X ="), real(v.errX)};
        report::formatRecords(report::formats::errorLine, items, sink);
        return;
    }
    case LineKind::ResidualErrorLine: {
        const std::array items{text("Error de F ="), real(v.errF)};
        report::formatRecords(report::formats::errorLine, items, sink);
        return;
    }
    }
}

} // namespace

void writeLine(Device device, LineKind kind, const LineValues& values) {
    runtime::currentStatement = runtime::Statement::write;
    if (device == Device::screen) {
        ScreenSink sink;
        render(device, kind, values, sink);
    } else {
        report::beginReportStatement();
        ReportFileSink sink;
        render(device, kind, values, sink);
    }
}

} // namespace pelvor::program
