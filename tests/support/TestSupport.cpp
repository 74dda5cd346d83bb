#include "TestSupport.h"

#include <array>
#include <cstdlib>
#include <thread>
#include <chrono>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>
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

int StartBackground(const std::string& command) {
    std::string out;
    if (RunCommand(command + " & echo $!", &out) != 0)
        return 0;
    return std::atoi(out.c_str());
}

void StopProcess(int pid) {
    if (pid > 0)
        RunCommand("kill " + std::to_string(pid) + " 2>/dev/null; wait " + std::to_string(pid) +
                   " 2>/dev/null");
}

ScopedXvfb::ScopedXvfb(const ScopedTempDir& dir, const std::string& screen) : log_(dir.path() / "xvfb.log") {
    const fs::path number = dir.path() / "display";
    pid_ = StartBackground("Xvfb -displayfd 3 -screen 0 " + screen + " -nolisten tcp 3>" + number.string() +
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
    return RunCommand("DISPLAY=" + display_ + " xdotool " + args + " >/dev/null 2>&1");
}

} // namespace testsupport
