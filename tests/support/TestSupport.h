// Helpers shared by the test programs.
#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

// The per-process sandbox that TestMain set up: HOME and the XDG folders point below it.
const std::filesystem::path& SandboxDir();

// A fresh, empty folder below the sandbox, removed when the object goes.
class ScopedTempDir {
public:
    ScopedTempDir();
    ~ScopedTempDir();
    ScopedTempDir(const ScopedTempDir&) = delete;
    ScopedTempDir& operator=(const ScopedTempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

std::string ReadFileText(const std::filesystem::path& p);
void WriteFileText(const std::filesystem::path& p, const std::string& text);

// Runs a shell command and returns its exit status; its standard output goes to *out when given.
int RunCommand(const std::string& command, std::string* out = nullptr);
// ffmpeg's scaler options for a reference picture in RGB as the media core converts one: the
// colour interpolated at every pixel.
inline constexpr const char* kFfmpegRgbScaling = " -sws_flags bicubic+full_chroma_int+accurate_rnd";

// Debian's python3 (with numpy), or an empty string when it is not installed.
std::string SystemPython();

// Whether a program of that name is on the PATH.
bool HaveTool(const std::string& name);

// Waits until the file exists; false when it did not appear within the time.
bool WaitForFile(const std::filesystem::path& file, int timeoutMs);

// Runs a shell command in the background; answers its process id (0 on failure). The file the
// command sends its standard error to (">FILE 2>&1" or "2>FILE") is remembered for StopProcess.
int StartBackground(const std::string& command);
// Ends a process StartBackground started (nothing for 0). A report by a sanitizer or by the
// real-time checker in its standard error fails the running test with the report.
void StopProcess(int pid);

// The first lines of the first sanitizer or real-time checker report in a program's output, or
// an empty string.
std::string SanitizerReport(const std::string& output);

// An X server of its own for a test (Xvfb picks a free display and names it once it accepts
// clients, so parallel runs never share one); stopped with the object. Its log goes into the
// folder given.
class ScopedXvfb {
public:
    ScopedXvfb(const ScopedTempDir& dir, const std::string& screen); // screen as "800x600x24"
    ~ScopedXvfb();
    ScopedXvfb(const ScopedXvfb&) = delete;
    ScopedXvfb& operator=(const ScopedXvfb&) = delete;
    // ":N", or empty when the server did not start (then Log() says why).
    const std::string& Display() const { return display_; }
    std::string Log() const;
    // Runs xdotool against this display; answers its exit status.
    int Xdotool(const std::string& args) const;

private:
    std::filesystem::path log_;
    std::string display_;
    int pid_ = 0;
};

} // namespace testsupport
