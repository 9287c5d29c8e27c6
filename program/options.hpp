#pragma once
// The command line. A run takes no arguments; the program answers only the two options every
// command answers, --help and --version, and refuses anything else before the run begins.

#include <string_view>

namespace pelvor::program {

// Returns when the command line asks for a run: no arguments, or only the "--" that ends the
// options. Otherwise the program ends here, having neither opened the report file nor read
// standard input: --help writes the usage text and --version "pelvor VERSION" to standard output
// and end with status 0 (1 when standard output cannot take them); any other argument is reported
// on standard error, as "pelvor: unrecognized option '-x'" for an option and "pelvor: extra
// operand 'x'" for anything else, followed by "Try 'pelvor --help'.", with status 2.
//
// Options are read in order up to a "--", whatever operands stand between them, and the first
// one decides; an unambiguous beginning of a long option ("--h", "--vers") stands for it. Only
// when every option is good is an operand reported, the first one.
void takeCommandLine(int argc, const char* const* argv, std::string_view version);

} // namespace pelvor::program
