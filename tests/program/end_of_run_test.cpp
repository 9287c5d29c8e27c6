// Every way out of a run, watched from outside: the probe links the real report output and
// run-time, and each test checks the exact standard output, standard error, exit status and
// report file a way out leaves.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/probe/probe_process.hpp"

namespace pelvor::program {
namespace {

using pelvor::testing::inDirectory;
using pelvor::testing::ProbeOptions;
using pelvor::testing::runProbe;
using pelvor::testing::TempDir;

const std::string divideByZeroReport =
    "\r\nrun-time error M6103: MATH\r\n- floating-point error: divide by 0\r\n";

// Title 55 bytes, blank line 3, heading 79, blank line 3, start row 55; 81 per iteration row.
std::size_t reportFileSize(int rows) {
    return 195 + 81 * static_cast<std::size_t>(rows);
}

// The screen's lines: the bytes between the CR LF advances. A screen that ends with the final
// CR LF of the end of the run has an empty last line.
std::vector<std::string> screenLines(const std::string& out) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (std::size_t at; (at = out.find("\r\n", from)) != std::string::npos; from = at + 2) {
        lines.push_back(out.substr(from, at - from));
    }
    lines.push_back(out.substr(from));
    return lines;
}

// Each row of the table shows its counter first, right-justified in two columns.
bool isRow(const std::string& line, int k) {
    const std::string counter = (k < 10 ? " " : "") + std::to_string(k);
    return line.size() == 78 && line.compare(0, 2, counter) == 0;
}

// A fault in the middle of the run leaves what a fault-free run shows up to that point, then
// the end of the run's CR LF: the screen lines of faulted, but its empty last one, open the
// screen lines of reference. The last `differing` of those lines are not compared.
void expectScreenCutShort(const std::string& faulted, const std::string& reference,
                          std::size_t differing = 0) {
    const auto cut = screenLines(faulted);
    const auto full = screenLines(reference);
    ASSERT_LT(cut.size(), full.size());
    EXPECT_EQ(cut.back(), "");
    for (std::size_t i = 0; i + 1 + differing < cut.size(); ++i) {
        EXPECT_EQ(cut[i], full[i]) << "screen line " << i;
    }
}

TEST(ZeroPivot, EndsWithTheDivideReportAndTheReportFileHoldsEveryLineBeforeIt) {
    // Twelve rows make 1167 bytes: one whole block is on disk and the rest still in the buffer
    // when the factorization divides by its zero pivot.
    TempDir faultDir, cleanDir;
    const auto fault = runProbe({"pivot", "12", "0"}, inDirectory(faultDir.path()));
    const auto clean = runProbe({"pivot", "12", "1"}, inDirectory(cleanDir.path()));

    EXPECT_EQ(fault.status, 131);
    EXPECT_EQ(fault.err, divideByZeroReport);
    EXPECT_EQ(clean.status, 0);
    EXPECT_EQ(clean.err, "");

    const std::string faultFile = faultDir.read("pelvor.doc");
    EXPECT_EQ(faultFile.size(), reportFileSize(12));
    EXPECT_EQ(faultFile, cleanDir.read("pelvor.doc"));
    // The screen's last line is ended by the end of the run, as after a normal end.
    EXPECT_EQ(fault.out, clean.out);
    EXPECT_TRUE(isRow(screenLines(fault.out).rbegin()[1], 12));
}

TEST(ZeroPivot, InTheDriverLeavesTheTitleAndHeadingsAndNoStartRow) {
    // The driver factors the Jacobian after the headings and before the start row.
    TempDir faultDir, cleanDir;
    const auto fault = runProbe({"driver-pivot", "0"}, inDirectory(faultDir.path()));
    const auto clean = runProbe({"table", "0"}, inDirectory(cleanDir.path()));

    EXPECT_EQ(fault.status, 131);
    EXPECT_EQ(fault.err, divideByZeroReport);
    const std::string cleanFile = cleanDir.read("pelvor.doc");
    EXPECT_EQ(faultDir.read("pelvor.doc"), cleanFile.substr(0, 55 + 3 + 79 + 3));
    expectScreenCutShort(fault.out, clean.out);
    EXPECT_EQ(screenLines(fault.out).size(), 5U); // title, blank, heading, blank, the end's
}

TEST(ZeroIterate, EndsWithTheDivideReportInsteadOfItsRow) {
    // The iterate halves until row 12, whose residual is then the iterate itself, so the step
    // of iteration 13 makes it exactly the zero vector. The step's largest component is not
    // zero, the iterate's largest is: errX = stepMax / 0 traps as a division by zero (not as
    // 0/0) before row 13 is shown. The reference keeps halving and runs all 50 iterations; the
    // two agree up to row 12, whose residual differs. Both answer the pause after row 10 with
    // an empty line.
    TempDir faultDir, cleanDir;
    const ProbeOptions faultOptions = inDirectory(faultDir.path(), "\n");
    const ProbeOptions cleanOptions = inDirectory(cleanDir.path(), "\n");
    const auto fault = runProbe({"driver-zero", "0.000244140625"}, faultOptions); // 2^-12
    const auto clean = runProbe({"driver-zero", "0"}, cleanOptions);

    EXPECT_EQ(fault.status, 131);
    EXPECT_EQ(fault.err, divideByZeroReport);
    const std::string faultFile = faultDir.read("pelvor.doc");
    ASSERT_EQ(faultFile.size(), reportFileSize(12));
    EXPECT_EQ(faultFile.substr(0, reportFileSize(11)),
              cleanDir.read("pelvor.doc").substr(0, reportFileSize(11)));
    // Row 12 shows the residual 2^-12 that made the zero step.
    EXPECT_EQ(
        faultFile.substr(reportFileSize(11)),
        " 12     .00024414   .00024414   .00024414   .00024414   .10000E+01   .24414E-03\r\n");

    expectScreenCutShort(fault.out, clean.out, 1);
    const auto cut = screenLines(fault.out);
    const auto full = screenLines(clean.out);
    EXPECT_TRUE(isRow(cut.rbegin()[1], 12));
    EXPECT_TRUE(isRow(full[cut.size() - 1], 13)) << "the row the fault took the place of";
}

TEST(WaysOut, FiftyIterationsEndSilentlyWithTheLastLineEnded) {
    TempDir dir;
    const auto end = runProbe({"driver-zero", "0"}, inDirectory(dir.path(), "\n"));
    EXPECT_EQ(end.status, 0);
    EXPECT_EQ(end.err, "");
    const auto lines = screenLines(end.out);
    EXPECT_EQ(lines.back(), "");
    EXPECT_TRUE(isRow(lines.rbegin()[1], 50));
    EXPECT_EQ(dir.read("pelvor.doc").size(), reportFileSize(50));
}

TEST(WaysOut, TheStopShowsItsMessageAfterTheSolutionAndOneEmptyLine) {
    // F(x) = x - c with the identity as Jacobian lands on c in step 1 and stops in step 2.
    TempDir dir;
    const auto end = runProbe({"driver-converge"}, inDirectory(dir.path()));
    EXPECT_EQ(end.status, 0);
    EXPECT_EQ(end.err, "");
    const auto lines = screenLines(end.out);
    // The message on its own line directly after the last solution line, then one empty line.
    ASSERT_GE(lines.size(), 4U);
    EXPECT_EQ(lines.rbegin()[0], "");
    EXPECT_EQ(lines.rbegin()[1], "");
    EXPECT_EQ(lines.rbegin()[2], "Stop - Program terminated.");
    EXPECT_EQ(lines.rbegin()[3].rfind("  Error de F =", 0), 0U) << lines.rbegin()[3];
    EXPECT_EQ(dir.read("pelvor.doc").size(), reportFileSize(2));
}

TEST(WaysOut, AStopLikeEndWritesTheReportFileOutAndEndsTheScreenLine) {
    TempDir dir;
    const auto end = runProbe({"table", "3"}, inDirectory(dir.path()));
    EXPECT_EQ(end.status, 0);
    EXPECT_EQ(end.err, "");
    const auto lines = screenLines(end.out);
    EXPECT_EQ(lines.back(), "");
    EXPECT_TRUE(isRow(lines.rbegin()[1], 3));
    const std::string file = dir.read("pelvor.doc");
    EXPECT_EQ(file.size(), reportFileSize(3));
    EXPECT_EQ(file.substr(file.size() - 2), "\r\n");
}

} // namespace
} // namespace pelvor::program
