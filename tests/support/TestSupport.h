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

// Debian's python3 (with numpy), or an empty string when it is not installed.
std::string SystemPython();

} // namespace testsupport
