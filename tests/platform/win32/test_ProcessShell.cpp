// Processes over posix_spawn (arguments by the Windows rules, no descriptor inherited beyond the
// standard three), the shell's "open" through the desktop's opener, the execution state and the
// refused shutdown.
#include <windows.h>
#include <shellapi.h>
#include <win32/process.h>

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

DWORD RunAndWait(std::string line) {
    PROCESS_INFORMATION pi{};
    EXPECT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, NORMAL_PRIORITY_CLASS, nullptr,
                               nullptr, nullptr, &pi));
    if (!pi.hProcess)
        return 0xFFFFFFFF;
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 10000), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    CloseHandle(pi.hProcess);
    return code;
}

} // namespace

TEST(CommandLine, SplitsByTheWindowsRules) {
    struct Case {
        const char* line;
        std::vector<std::string> args;
    } cases[] = {
        {"prog a b", {"prog", "a", "b"}},
        {"\"C:\\Program Files\\p.exe\" \"my file.wav\"", {"C:\\Program Files\\p.exe", "my file.wav"}},
        {"p a\\\\\\\"b c", {"p", "a\\\"b", "c"}},
        {"p \"a\\\\\" b", {"p", "a\\", "b"}},
        {"p 'x;rm -rf y' $(z)", {"p", "'x;rm", "-rf", "y'", "$(z)"}},
        {"  ", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(win32::SplitCommandLine(c.line), c.args) << c.line;
}

// The file name reaches the child as one argument, whatever it holds; the child sees no
// descriptor of ours beyond 0, 1 and 2.
TEST(SpawnedProcess, OneArgumentPerNameAndNoInheritedDescriptors) {
    testsupport::ScopedTempDir dir;
    const std::string out = dir.file("args.txt");
    const std::string odd = dir.file("a b;touch $(echo pwned).wav");
    const int fd = ::open(dir.file("held.txt").c_str(), O_CREAT | O_WRONLY, 0600); // not close-on-exec
    ASSERT_GE(fd, 3);
    const std::string script = dir.file("show.sh");
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"$2\"\nls /proc/self/fd | sort -n | "
                             "tr '\\n' ' ' >> \"$2\"\n";
    ::chmod(script.c_str(), 0755);
    EXPECT_EQ(RunAndWait("\"" + script + "\" \"" + odd + "\" \"" + out + "\""), 0u);
    ::close(fd);
    const std::string got = ReadFile(out);
    EXPECT_EQ(got.substr(0, got.find('\n')), "2");
    EXPECT_NE(got.find(odd + "\n"), std::string::npos) << got;
    // ls itself opens one descriptor (3) for the folder it lists; nothing of ours is there.
    EXPECT_EQ(got.substr(got.rfind('\n') + 1), "0 1 2 3 ") << got;
    EXPECT_EQ(GetFileAttributesA(dir.file("pwned.wav").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(RunAndWait("sh -c \"exit 7\""), 7u);
    std::string missing = "/nonexistent/program";
    PROCESS_INFORMATION pi{};
    EXPECT_FALSE(
        CreateProcessA(nullptr, missing.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &pi));
}

TEST(ShellExecute, OpenHandsTheFileToTheOpener) {
    testsupport::ScopedTempDir dir;
    const std::string opener = dir.file("opener.sh"), out = dir.file("opened.txt");
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << out << "'\n";
    ::chmod(opener.c_str(), 0755);
    SetShellOpenProgramForTesting(opener.c_str());
    const std::string file = dir.file("clip \"1\".wav");
    SHELLEXECUTEINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = "open";
    info.lpFile = file.c_str();
    ASSERT_TRUE(ShellExecuteExA(&info));
    ASSERT_NE(info.hProcess, nullptr);
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 10000), WAIT_OBJECT_0);
    CloseHandle(info.hProcess);
    EXPECT_EQ(ReadFile(out), file);
    info.lpVerb = "print";
    EXPECT_FALSE(ShellExecuteExA(&info));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_SUPPORTED));
    SetShellOpenProgramForTesting(nullptr);
}

TEST(Power, ShutdownRefusedAndExecutionStateKept) {
    unsetenv("MOVANTO_ALLOW_SHUTDOWN");
    SetLastError(0);
    EXPECT_FALSE(ExitWindowsEx(EWX_SHUTDOWN | EWX_POWEROFF, 0));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PRIVILEGE_NOT_HELD));
    SetThreadExecutionState(ES_CONTINUOUS | ES_DISPLAY_REQUIRED | ES_SYSTEM_REQUIRED);
    EXPECT_TRUE(win32::DisplayRequired());
    SetThreadExecutionState(ES_DISPLAY_REQUIRED); // a one-time reset keeps the continuous state
    EXPECT_TRUE(win32::DisplayRequired());
    EXPECT_EQ(SetThreadExecutionState(ES_CONTINUOUS),
              ES_CONTINUOUS | ES_DISPLAY_REQUIRED | ES_SYSTEM_REQUIRED);
    EXPECT_FALSE(win32::DisplayRequired());
}

// A leading quoted program ends at its quote even when an argument follows directly; a child of
// CREATE_NEW_PROCESS_GROUP leads a process group of its own; WinExec answers above 31 when the
// program started.
TEST(SpawnedProcess, QuotedProgramOwnGroupAndWinExec) {
    testsupport::ScopedTempDir dir;
    const std::string script = dir.file("show me.sh"), out = dir.file("out.txt");
    std::ofstream(script) << "#!/bin/sh\nprintf '%s|' \"$@\" > '" << out
                          << "'\nps -o pgid= -p $$ | tr -d ' ' >> '" << out << "'\n";
    ::chmod(script.c_str(), 0755);
    std::string line = "\"" + script + "\"/one \"two 2\"";
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NEW_PROCESS_GROUP,
                               nullptr, nullptr, nullptr, &pi));
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 10000), WAIT_OBJECT_0);
    CloseHandle(pi.hProcess);
    EXPECT_EQ(ReadFile(out), "/one|two 2|" + std::to_string(pi.dwProcessId) + "\n");

    EXPECT_EQ(WinExec(("\"" + script + "\" x").c_str(), SW_SHOWDEFAULT), 33u);
    for (int i = 0; i < 200 && ReadFile(out).rfind("x|", 0) != 0; ++i)
        Sleep(20);
    EXPECT_EQ(ReadFile(out).rfind("x|", 0), 0u);
    EXPECT_LE(WinExec("/nonexistent/program", SW_SHOWDEFAULT), 31u);
}

// ShellExecuteA "open" runs a program itself with its parameters and hands any other file to
// the opener; a missing file or another verb fails with a value of 32 or less.
TEST(ShellExecute, OpenRunsAProgramAndHandsOtherFilesToTheOpener) {
    testsupport::ScopedTempDir dir;
    const std::string program = dir.file("prog.sh"), opener = dir.file("opener.sh"),
                      out = dir.file("out.txt");
    std::ofstream(program) << "#!/bin/sh\nprintf 'run:%s' \"$1\" > '" << out << "'\n";
    std::ofstream(opener) << "#!/bin/sh\nprintf 'open:%s' \"$1\" > '" << out << "'\n";
    ::chmod(program.c_str(), 0755);
    ::chmod(opener.c_str(), 0755);
    SetShellOpenProgramForTesting(opener.c_str());
    auto wait = [&](const std::string& want) {
        for (int i = 0; i < 200 && ReadFile(out) != want; ++i)
            Sleep(20);
        return ReadFile(out);
    };
    EXPECT_GT(
        reinterpret_cast<uintptr_t>(ShellExecuteA(nullptr, "open", program.c_str(), "\"a b\"", nullptr, 1)),
        32u);
    EXPECT_EQ(wait("run:a b"), "run:a b");
    const std::string text = dir.file("notes.txt");
    std::ofstream(text) << "x";
    EXPECT_GT(reinterpret_cast<uintptr_t>(ShellExecuteA(nullptr, nullptr, text.c_str(), nullptr, nullptr, 1)),
              32u);
    EXPECT_EQ(wait("open:" + text), "open:" + text);
    EXPECT_LE(reinterpret_cast<uintptr_t>(ShellExecuteA(nullptr, "print", text.c_str(), nullptr, nullptr, 1)),
              32u);
    EXPECT_LE(reinterpret_cast<uintptr_t>(ShellExecuteA(nullptr, "open", "", nullptr, nullptr, 1)), 32u);
    SetShellOpenProgramForTesting(nullptr);
}
