#include "TestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <mutex>
#include <regex>
#include <cstdlib>
#include <thread>
#include <chrono>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

namespace fs = std::filesystem;

std::filesystem::path& SandboxStorage() {
    static fs::path p;
    return p;
}

const fs::path& SandboxDir() {
    return SandboxStorage();
}

ScopedTempDir::ScopedTempDir() {
    static std::atomic<int> counter{0};
    fs::path base = SandboxDir().empty() ? fs::temp_directory_path() : SandboxDir();
    path_ = base / ("tmp-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    fs::remove_all(path_);
    fs::create_directories(path_);
}

ScopedTempDir::~ScopedTempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

std::string ReadFileText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFileText(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

int RunCommand(const std::string& command, std::string* out) {
    FILE* f = popen(command.c_str(), "r");
    if (!f)
        return -1;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), f)) > 0)
        if (out)
            out->append(buf.data(), n);
    int status = pclose(f);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string SystemPython() {
    return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "";
}

bool HaveTool(const std::string& name) {
    return RunCommand("command -v " + name + " >/dev/null 2>&1") == 0;
}

bool WaitForFile(const fs::path& file, int timeoutMs) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::error_code ec;
    while (!fs::exists(file, ec)) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

namespace {

std::mutex g_backgroundLock;
std::map<int, std::string> g_backgroundErrors; // process id -> the file of its standard error

// The file a shell command's standard error goes to, or an empty string (none, or /dev/null).
std::string ErrorFileOf(const std::string& command) {
    static const std::regex redirect(R"((?:>\s*'?([^'\s&|;]+)'?\s+2>&1)|(?:2>\s*'?([^'\s&|;]+)'?))");
    std::string file;
    for (std::sregex_iterator it(command.begin(), command.end(), redirect), end; it != end; ++it)
        file = (*it)[1].matched ? (*it)[1].str() : (*it)[2].str();
    return file == "/dev/null" ? std::string() : file;
}

} // namespace

std::string SanitizerReport(const std::string& output) {
    static const char* const marks[] = {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer",
                                        "WARNING: ThreadSanitizer", "ThreadSanitizer: ",
                                        "runtime error: ", "*** real-time checker"};
    size_t first = std::string::npos;
    for (const char* mark : marks)
        first = std::min(first, output.find(mark));
    if (first == std::string::npos)
        return {};
    const size_t line = output.rfind('\n', first);
    size_t start = line == std::string::npos ? 0 : line + 1;
    // A sanitizer's report opens with a line of "=" signs before its first line.
    if (start > 1 && output.compare(output.rfind('\n', start - 2) + 1, 2, "==") == 0)
        start = output.rfind('\n', start - 2) + 1;
    size_t end = start;
    for (int lines = 0; lines < 24 && end != std::string::npos; ++lines)
        end = output.find('\n', end + 1);
    return output.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

int StartBackground(const std::string& command) {
    std::string out;
    if (RunCommand(command + " & echo $!", &out) != 0)
        return 0;
    const int pid = std::atoi(out.c_str());
    const std::string errors = ErrorFileOf(command);
    if (pid > 0 && !errors.empty()) {
        std::lock_guard<std::mutex> g(g_backgroundLock);
        g_backgroundErrors[pid] = errors;
    }
    return pid;
}

void StopProcess(int pid) {
    if (pid <= 0)
        return;
    RunCommand("kill " + std::to_string(pid) + " 2>/dev/null; wait " + std::to_string(pid) + " 2>/dev/null");
    // Not a child of this process: it is gone once a signal can no longer reach it.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (kill(pid, 0) == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::string errors;
    {
        std::lock_guard<std::mutex> g(g_backgroundLock);
        auto it = g_backgroundErrors.find(pid);
        if (it == g_backgroundErrors.end())
            return;
        errors = it->second;
        g_backgroundErrors.erase(it);
    }
    const std::string report = SanitizerReport(ReadFileText(errors));
    if (!report.empty())
        ADD_FAILURE() << "the program started in the background (" << errors << ") reported:\n" << report;
}

ScopedXvfb::ScopedXvfb(const ScopedTempDir& dir, const std::string& screen) : log_(dir.path() / "xvfb.log") {
    const fs::path number = dir.path() / "display";
    // -noreset: the server would reset when its last client leaves, and a short xdotool call that
    // was its only client for a moment would take the window's connection with it.
    pid_ = StartBackground("Xvfb -displayfd 3 -screen 0 " + screen + " -nolisten tcp -noreset 3>" + number.string() +
                           " >" + log_.string() + " 2>&1");
    if (pid_ <= 0)
        return;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (display_.empty() && std::chrono::steady_clock::now() < until) {
        const std::string text = ReadFileText(number);
        if (text.find('\n') != std::string::npos)
            display_ = ":" + text.substr(0, text.find('\n'));
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

ScopedXvfb::~ScopedXvfb() {
    StopProcess(pid_);
}

std::string ScopedXvfb::Log() const {
    return pid_ > 0 ? ReadFileText(log_) : "Xvfb could not be started";
}

int ScopedXvfb::Xdotool(const std::string& args) const {
    // The text to type is UTF-8 whatever locale the tests run in (a bare system has none, and
    // xdotool refuses a multi-byte letter in the C locale); C.UTF-8 is part of the C library.
    return RunCommand("DISPLAY=" + display_ + " LC_ALL=C.UTF-8 xdotool " + args + " >/dev/null 2>&1");
}

} // namespace testsupport
