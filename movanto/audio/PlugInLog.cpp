// AMLog.txt: pieces of text appended without a lock from the GUI thread and the pushing thread;
// each append is a whole open-write-close, so a line of one never tears the file.
#include "audio/PlugInLog.h"

#include "core/Logger.h"
#include "core/ProgramPaths.h"
#include "core/TextHelpers.h"
#include "win32/fileapi.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::atomic<bool> g_on{false};
// Built on the GUI thread before the log is switched on, read by the appends after they saw it
// on: ordered by g_on.
char g_path[260] = {};
std::atomic<int32_t> g_immObjectStart{0};

void BuildPath() {
    char log[512] = {};
    GlobalLogGetFileName(log, sizeof log);
    std::string folder(log);
    const size_t slash = folder.find_last_of("/\\");
    folder.resize(slash != std::string::npos ? slash + 1 : 0);
    // Without a program log, or while its folder does not exist, the log goes to the program's.
    const DWORD attributes = folder.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesA(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        folder = static_cast<const char*>(GetProgramFolder());
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\')
        folder += '/';
    std::snprintf(g_path, sizeof g_path, "%sAMLog.txt", folder.c_str());
}

template <class... Args> int32_t Append(const char* format, Args... args) {
    if (!g_on)
        return 1;
    if (FILE* f = std::fopen(g_path, "a")) {
        std::fprintf(f, format, args...);
        std::fclose(f);
    }
    return 0;
}

} // namespace

int32_t SetPlugInLogging(bool on) {
    if (!on) {
        g_on = false;
        return 0;
    }
    // The path is in place before an append can see the log on.
    if (!g_on)
        BuildPath();
    g_on = true;
    OpenPlugInLog();
    return 0;
}

bool IsPlugInLogging() {
    return g_on;
}

const char* PlugInLogPath() {
    if (!g_path[0] && !g_on)
        BuildPath();
    return g_path;
}

int32_t OpenPlugInLog() {
    if (!g_on)
        return 1;
    if (FILE* f = std::fopen(g_path, "w"))
        std::fclose(f);
    else
        RequesterMessage("PlugIn Logfile could not be opened!");
    return 0;
}

int32_t PlugInLogText(const char* text) {
    return Append("%s", text ? text : "");
}

int32_t PlugInLogInfo(const char* text, long value) {
    return Append("%s, additional info: %lx\n", text ? text : "", value);
}

int32_t PlugInLogResult(bool ok) {
    return Append("%s", ok ? "...successful\n" : "...failed\n");
}

int32_t PlugInLogResultCode(bool ok, long code) {
    return Append(ok ? "...successful, additional info: %lx\n" : "...failed, error code: %lx\n", code);
}

int32_t GetImmObjectStart() {
    return g_immObjectStart;
}

void SetImmObjectStart(int32_t value) {
    g_immObjectStart = value;
}
