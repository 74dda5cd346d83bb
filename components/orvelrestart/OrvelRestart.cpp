// "OrvelRestart": the restart companion. The program starts it as its child with two pipes (its
// standard input for the program's records, its standard output for its answers). It answers
// "ready" (616), takes the program's records: 614 the program to start again, 615 file entries,
// 619 instructions, then 617 with the program's process id, or 618 to give up. It waits for that
// process to end, deletes the files of the "Delete\t" instructions, starts the program again and
// writes everything it did to the file MOVANTO_RESTART_LOG names (when set).
//
// A record is its code and its text's length (32-bit little-endian each), then the text (at most
// 4096 bytes). Only the parent that holds the pipe can speak to it.
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr uint32_t kProgram = 614;
constexpr uint32_t kFile = 615;
constexpr uint32_t kReady = 616;
constexpr uint32_t kEnd = 617;
constexpr uint32_t kCancel = 618;
constexpr uint32_t kInstruction = 619;
constexpr uint32_t kMaxText = 4096;
// How long the program may take to end after its list.
constexpr int kWaitForProgramSeconds = 120;

std::ofstream g_log; // the companion's only thread

void Log(const std::string& line) {
    if (g_log.is_open()) {
        g_log << line << '\n';
        g_log.flush();
    }
}

bool ReadAll(int fd, void* buffer, size_t size) {
    auto* at = static_cast<char*>(buffer);
    while (size) {
        const ssize_t got = ::read(fd, at, size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        at += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

uint32_t Little(const unsigned char* b) {
    return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
           static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
}

bool ReadRecord(uint32_t* code, std::string* text) {
    unsigned char head[8];
    if (!ReadAll(0, head, sizeof head))
        return false;
    *code = Little(head);
    const uint32_t length = Little(head + 4);
    if (length > kMaxText)
        return false;
    text->assign(length, '\0');
    return length == 0 || ReadAll(0, text->data(), length);
}

bool WriteReady() {
    unsigned char record[8] = {};
    for (int i = 0; i < 4; ++i)
        record[i] = static_cast<unsigned char>((kReady >> (8 * i)) & 0xFF);
    return ::write(1, record, sizeof record) == static_cast<ssize_t>(sizeof record);
}

bool Ended(pid_t pid) {
    return pid <= 0 || (::kill(pid, 0) != 0 && errno == ESRCH);
}

} // namespace

int main() {
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGHUP, SIG_IGN); // the program's terminal going away does not end the hand-over
    if (const char* log = std::getenv("MOVANTO_RESTART_LOG"); log && *log)
        g_log.open(log, std::ios::app);
    Log("start");
    if (!WriteReady()) {
        Log("no program to answer");
        return 1;
    }
    Log("616");
    std::string program;
    std::vector<std::string> deletions;
    pid_t parent = 0;
    for (;;) {
        uint32_t code = 0;
        std::string text;
        if (!ReadRecord(&code, &text)) {
            Log("the program ended without its list");
            return 1;
        }
        if (code == kProgram) {
            program = text;
            Log("614\t" + text);
        } else if (code == kFile) {
            Log("615\t" + text);
        } else if (code == kInstruction) {
            Log("619\t" + text);
            if (text.rfind("Delete\t", 0) == 0)
                deletions.push_back(text.substr(7));
        } else if (code == kCancel) {
            Log("618");
            return 0;
        } else if (code == kEnd) {
            parent = static_cast<pid_t>(std::strtol(text.c_str(), nullptr, 10));
            Log("617\t" + text);
            break;
        } else {
            Log("unknown record " + std::to_string(code));
        }
    }
    // The program closes now and its pipe ends with it; until then it may still cancel (618),
    // when it stays open after all.
    bool pipeOpen = true;
    for (int waited = 0; !Ended(parent); ++waited) {
        if (waited >= kWaitForProgramSeconds * 10) {
            Log("the program did not end");
            return 1;
        }
        pollfd input{0, POLLIN, 0};
        if (pipeOpen && ::poll(&input, 1, 100) > 0) {
            uint32_t code = 0;
            std::string text;
            if (!ReadRecord(&code, &text)) {
                pipeOpen = false;
            } else if (code == kCancel) {
                Log("618");
                return 0;
            }
            continue;
        }
        ::usleep(100 * 1000);
    }
    Log("ended\t" + std::to_string(parent));
    for (const std::string& path : deletions) {
        std::error_code ec;
        // Files only: an instruction never takes a folder with it.
        if (std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ec)) ||
            std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec)))
            std::filesystem::remove(path, ec);
        Log(std::string(ec ? "not deleted\t" : "deleted\t") + path);
    }
    if (program.empty() || ::access(program.c_str(), X_OK) != 0) {
        Log("no program to start");
        return 1;
    }
    ::close(0);
    ::close(1);
    char* argv[] = {program.data(), nullptr};
    pid_t started = 0;
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    const int result = ::posix_spawn(&started, program.c_str(), nullptr, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    Log(result == 0 ? "started\t" + std::to_string(started) : "not started\t" + program);
    return result == 0 ? 0 : 1;
}
