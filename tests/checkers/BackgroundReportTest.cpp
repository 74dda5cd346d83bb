// A program a test starts in the background is judged by what it reports: a sanitizer's or the
// real-time checker's report in its standard error fails the test that stops it.
#include "TestSupport.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

using testsupport::SanitizerReport;

TEST(BackgroundReports, TheFirstReportIsFoundWithItsOpeningLine) {
    struct Case {
        const char* output;
        const char* first; // the report's first line, or "" for none
    } cases[] = {
        {"ready\nall fine\n", ""},
        {"ready\n=================\n==42==ERROR: AddressSanitizer: heap-use-after-free\n#0 f\n",
         "================="},
        {"x\n==================\nWARNING: ThreadSanitizer: data race (pid=7)\n", "=================="},
        {"a.cpp:3:5: runtime error: signed integer overflow\n", "a.cpp:3:5: runtime error"},
        {"\n*** real-time checker: malloc inside the real-time section \"audio callback\"\n",
         "*** real-time checker: malloc"},
        {"==9==ERROR: LeakSanitizer: detected memory leaks\n", "==9==ERROR: LeakSanitizer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        const std::string report = SanitizerReport(c.output);
        if (*c.first == '\0')
            EXPECT_EQ(report, "");
        else
            EXPECT_EQ(report.rfind(c.first, 0), 0u) << report;
    }
}

// Stops the program once it has written its first line to the file (when one is named), so a
// loaded machine cannot stop it before it said anything.
void StartAndStop(const std::string& command, const std::string& written = "") {
    const int pid = testsupport::StartBackground(command);
    ASSERT_GT(pid, 0);
    for (int i = 0; !written.empty() && i < 1000; ++i) {
        std::error_code ignored;
        if (std::filesystem::file_size(written, ignored) > 0 && !ignored)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    testsupport::StopProcess(pid);
}

TEST(BackgroundReports, StoppingAProgramThatReportedFailsTheTest) {
    testsupport::ScopedTempDir dir;
    const std::string log = dir.file("peer.log");
    const std::string reporter =
        "sh -c 'echo \"==1==ERROR: AddressSanitizer: stack-buffer-overflow\" >&2; exec sleep 30'";
    EXPECT_NONFATAL_FAILURE(StartAndStop(reporter + " >" + log + " 2>&1", log), "stack-buffer-overflow");
    std::filesystem::remove(log);
    EXPECT_NONFATAL_FAILURE(StartAndStop(reporter + " >/dev/null 2>'" + log + "'", log), "stack-buffer-overflow");
    std::filesystem::remove(log);
    // A quiet program, and one whose standard error is thrown away, pass.
    StartAndStop("sh -c 'echo quiet >&2; exec sleep 30' >" + log + " 2>&1", log);
    StartAndStop(reporter + " >/dev/null 2>&1");
}

} // namespace
