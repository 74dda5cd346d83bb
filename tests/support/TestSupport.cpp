#include "TestSupport.h"

#include <array>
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

const fs::path& SandboxDir() { return SandboxStorage(); }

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

std::string SystemPython() { return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : ""; }

} // namespace testsupport
