#include "program/options.hpp"

#include <algorithm>
#include <array>
#include <initializer_list>

#include "platform/console.hpp"
#include "platform/io_status.hpp"
#include "platform/line_end.hpp"
#include "platform/process.hpp"
#include "platform/signals.hpp"

namespace pelvor::program {

namespace {

// The usage as the system's text: its lines end the system's way.
constexpr auto usage = platform::systemText(
    "Usage: pelvor [OPTION]\n"
    "Solve a built-in system of four nonlinear equations by the modified Newton\n"
    "method and show the table of its iterates on standard output.\n"
    "\n"
    "The same table is written to the report file pelvor.doc in the current\n"
    "directory, replacing what it held. After iteration 10 the program pauses for\n"
    "one line of standard input: an empty line or a single character lets the run\n"
    "go on, a longer line is run as a command first.\n"
    "\n"
    "      --help     display this help and exit\n"
    "      --version  output version information and exit\n"
    "\n"
    "Exit status:\n"
    " 0        the solution was found, or 50 iterations passed without it\n"
    " 1        an input/output error, reported on standard error\n"
    " 2        a bad command line\n"
    " 129-140  a floating-point trap, reported on standard error\n"
    "A termination signal ends the program by that signal, after the report file\n"
    "has been written out.\n"
    "\n"
    "Full documentation: the manual page pelvor(1).\n");
constexpr auto writeError = platform::systemText("pelvor: write error\n");
constexpr auto tryHelp = platform::systemText("'\nTry 'pelvor --help'.\n");

constexpr int badUsage = 2;
constexpr int outputFailed = 1;

// Each answer is put together here and written in one request, so that no other writer on the
// same terminal or pipe can cut into it. Room for the longest argument Linux hands a program
// (128 KiB with its NUL; Windows' whole command line is shorter), with the words around it.
std::array<char, std::size_t{132} * 1024> answerBytes;

// Writes the parts, one after the other, with write: in one call when they fit in answerBytes (on
// Linux and Windows they always do), else one call each.
template <typename Write>
void writeWhole(std::initializer_list<std::string_view> parts, Write write) {
    std::size_t length = 0;
    for (const std::string_view part : parts) {
        length += part.size();
    }
    if (length > answerBytes.size()) {
        for (const std::string_view part : parts) {
            write(part);
        }
        return;
    }
    char* out = answerBytes.data();
    for (const std::string_view part : parts) {
        out = std::copy(part.begin(), part.end(), out);
    }
    write(std::string_view(answerBytes.data(), length));
}

enum class Answer { run, help, version, unrecognizedOption, extraOperand };

struct Reading {
    Answer answer;
    std::string_view argument; // the argument refused
};

// "--h" to "--help": a long option may be cut short while it stays unambiguous, and the two
// options begin differently. (Compared by std::equal: string_view's compare with a position may
// throw, which would link the C++ run-time's exception support into the program.)
bool abbreviates(std::string_view argument, std::string_view option) {
    return argument.size() > 2 && argument.size() <= option.size() &&
           std::equal(argument.begin(), argument.end(), option.begin());
}

Reading read(int argc, const char* const* argv) {
    std::string_view operand;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
            if (abbreviates(argument, "--help")) {
                return {Answer::help, {}};
            }
            if (abbreviates(argument, "--version")) {
                return {Answer::version, {}};
            }
            return {Answer::unrecognizedOption, argument};
        } else if (operand.data() == nullptr) {
            operand = argument;
        }
    }
    if (operand.data() != nullptr) {
        return {Answer::extraOperand, operand};
    }
    return {Answer::run, {}};
}

void writeOut(std::string_view bytes) {
    if (platform::writeStandardOutput(bytes) != platform::IoStatus::ok) {
        platform::writeStandardError(writeError.view());
        platform::exitProcess(outputFailed);
    }
}

[[noreturn]] void refuse(std::string_view what, std::string_view argument) {
    writeWhole({"pelvor: ", what, " '", argument, tryHelp.view()}, platform::writeStandardError);
    platform::exitProcess(badUsage);
}

} // namespace

void takeCommandLine(int argc, const char* const* argv, std::string_view version) {
    if (argc <= 1) {
        return;
    }
    const Reading reading = read(argc, argv);
    if (reading.answer == Answer::run) {
        return;
    }
    // As in a run: an answer to a pipe whose reader has gone ends with the write error (or the
    // refusal's own status), not by SIGPIPE.
    platform::ignoreWriteSignals();
    switch (reading.answer) {
    case Answer::run:
        return;
    case Answer::help:
        writeOut(usage.view());
        break;
    case Answer::version:
        writeWhole({"pelvor ", version, platform::lineEnd}, writeOut);
        break;
    case Answer::unrecognizedOption:
        refuse("unrecognized option", reading.argument);
    case Answer::extraOperand:
        refuse("extra operand", reading.argument);
    }
    platform::exitProcess(0);
}

} // namespace pelvor::program
