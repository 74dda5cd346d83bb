/*
 * Routes requests of the project dialogs to a table of hooks, and parses, formats and range-checks
 * frame rates and aspects. Each request looks up its entry in g_hooks at the time of the call.
 * Without a hook it records its name and argument in g_recorded, returns a neutral result, or does
 * both. The list grows until ClearRecordedProjectDialogCalls empties it. Neither static has a
 * lock, so the calls belong on one thread.
 */
#include "dialogs/ProjectDialogServices.h"

#include "model/records/ProjektInfo.h"
#include "core/ServiceSeams.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

TProjectDialogHooks g_hooks{};       // GUI thread only
std::vector<std::string> g_recorded; // GUI thread only

// An empty argument drops the colon, so a null path and an empty one both leave a bare
// "openArrangementDocument".
void Record(const char* name, const std::string& argument = std::string()) {
    g_recorded.push_back(argument.empty() ? std::string(name) : std::string(name) + ":" + argument);
}

std::string ProjectName(const ProjektInfo* project) {
    return project ? std::string(project->pi_FileName) : std::string("(none)");
}
} // namespace

void SetProjectDialogHooks(const TProjectDialogHooks* hooks) {
    NoteServiceSeam("SetProjectDialogHooks", hooks != nullptr);
    // The table is copied: later changes to the caller's struct have no effect until it is set
    // again. Null brings back the empty table, and with it the recording.
    g_hooks = hooks ? *hooks : TProjectDialogHooks{};
    NoteServiceTable("SetProjectDialogHooks", &g_hooks);
}

const TProjectDialogHooks& ProjectDialogHooks() {
    return g_hooks;
}

// The reference is to the live list, which later calls extend and clearing empties; copy it to
// keep a snapshot.
const std::vector<std::string>& RecordedProjectDialogCalls() {
    return g_recorded;
}

void ClearRecordedProjectDialogCalls() {
    g_recorded.clear();
}

void DlgRefreshMainTitle() {
    if (g_hooks.refreshTitle)
        g_hooks.refreshTitle();
    else
        Record("refreshTitle");
}

void DlgPostMainCommand(UINT command) {
    if (g_hooks.postMainCommand)
        g_hooks.postMainCommand(command);
    else
        Record("postMainCommand", std::to_string(command));
}

bool DlgOnFirstTabOrNoMainWindow() {
    // Without a main window the answer is yes.
    return g_hooks.onFirstTabOrNoMainWindow ? g_hooks.onFirstTabOrNoMainWindow() : true;
}

void DlgRefreshArrangementSelectors(ProjektInfo* project) {
    if (g_hooks.refreshArrangementSelectors)
        g_hooks.refreshArrangementSelectors(project);
    else
        Record("refreshArrangementSelectors", ProjectName(project));
}

void DlgUpdateProjektViews(ProjektInfo* project) {
    if (g_hooks.updateProjektViews)
        g_hooks.updateProjektViews(project);
    else
        Record("updateProjektViews", ProjectName(project));
}

// The record holds just the event number, so events of different projects look alike in it.
void DlgProjectEvent(ProjektInfo* project, int event) {
    if (g_hooks.projectEvent)
        g_hooks.projectEvent(project, event);
    else
        Record("projectEvent", std::to_string(event));
}

void DlgAdaptVideoMonitor(ProjektInfo* arrangement, int mode) {
    if (g_hooks.adaptVideoMonitor)
        g_hooks.adaptVideoMonitor(arrangement, mode);
    else
        Record("adaptVideoMonitor", std::to_string(mode));
}

void DlgSetVideoSourceSize(int width, int height) {
    if (g_hooks.setVideoSourceSize)
        g_hooks.setVideoSourceSize(width, height);
    else
        Record("setVideoSourceSize", std::to_string(width) + "x" + std::to_string(height));
}

void DlgRefreshDisplayOutputFormat() {
    if (g_hooks.refreshDisplayOutputFormat)
        g_hooks.refreshDisplayOutputFormat();
    else
        Record("refreshDisplayOutputFormat");
}

void DlgCountUsage(const char* section, const char* name) {
    if (g_hooks.countUsage)
        g_hooks.countUsage(section, name);
    else
        Record("countUsage", std::string(section ? section : "") + "/" + (name ? name : ""));
}

void DlgVideoStyleNames(ProjektInfo* movie, std::vector<std::string>& out) {
    // Cleared before the hook is tested, so old entries of the caller do not survive and a missing
    // hook gives an empty list.
    out.clear();
    if (g_hooks.videoStyleNames)
        g_hooks.videoStyleNames(movie, out);
    else
        Record("videoStyleNames");
}

bool DlgApplyVideoStyle(ProjektInfo* movie, const char* style, int32_t start, int32_t end) {
    if (g_hooks.applyVideoStyle)
        return g_hooks.applyVideoStyle(movie, style, start, end);
    // Style "Retro" from 0 to 250 is recorded as "applyVideoStyle:Retro@0-250"; the false below
    // tells the caller that no style was applied.
    Record("applyVideoStyle", std::string(style ? style : "") + "@" + std::to_string(start) + "-" +
                                  std::to_string(end));
    return false;
}

// Without a hook the result is null and nothing is recorded, so callers must cope with having no
// frame.
IWOXVideoFrame* DlgThumbnailFrame(ProjektInfo* movie, PictureDescription* source) {
    return g_hooks.thumbnailFrame ? g_hooks.thumbnailFrame(movie, source) : nullptr;
}

void DlgRecentFiles(std::vector<std::string>& out) {
    out.clear();
    if (g_hooks.recentFiles)
        g_hooks.recentFiles(out);
    else
        Record("recentFiles");
}

ProjektInfo* DlgOpenArrangementDocument(const char* path) {
    if (g_hooks.openArrangementDocument)
        return g_hooks.openArrangementDocument(path);
    Record("openArrangementDocument", path ? path : "");
    return nullptr;
}

std::string DlgInstallValue(unsigned location, const char* section, const char* key) {
    // Zeroed so that a hook reporting success without writing yields an empty string. After a
    // false result the buffer is ignored.
    char value[MAX_PATH] = {};
    if (g_hooks.installValue && g_hooks.installValue(location, section, key, value, sizeof value))
        return value;
    return std::string();
}

// Takes either decimal mark: "29,97" gives 29.97. Failure is -1.0, which a typed "-1" gives too;
// both range checks below reject it, so run one of them on the result.
double ParseFrameRateText(const char* text) {
    if (!text || !*text)
        return -1.0;
    const size_t length = std::strlen(text);
    // Thirty characters and the terminator fit the 32-byte buffers, so the loops need no bounds
    // test.
    if (length > 30)
        return -1.0;
    char copy[32];
    int points = 0;
    for (size_t i = 0; i < length; ++i) {
        char c = text[i];
        if (c == ',')
            c = '.';
        // Commas are points by now, so "1,234.5" counts two and is refused. The character test
        // also keeps out "inf", "nan" and hexadecimal forms, which strtod would accept.
        if (c == '.')
            ++points;
        else if (!((c >= '0' && c <= '9') || c == ' ' || c == '+' || c == '-' || c == 'E' || c == 'e'))
            return -1.0;
        copy[i] = c;
    }
    copy[length] = 0;
    if (points > 1)
        return -1.0;
    // Blanks may stand anywhere; the number is what remains.
    char packed[32];
    size_t n = 0;
    for (size_t i = 0; i < length; ++i)
        if (copy[i] != ' ')
            packed[n++] = copy[i];
    packed[n] = 0;
    if (!n)
        return -1.0;
    char* end = nullptr;
    const double value = std::strtod(packed, &end);
    // Catches what passes the character test but is no single number: in "1-2" strtod stops after
    // the 1 and leaves "-2".
    if (end == packed || *end)
        return -1.0;
    return value;
}

void FormatFrameRateText(double frameRate, CString& out) {
    int decimals = 2;
    // Small rates get more decimals so that they do not print as 0.00: 25 gives "25.00", 0.005
    // gives "0.005" and 0.0005 gives "0.0005". Seven decimals is the most; zero and negative
    // values keep two.
    for (double limit = 0.0099; decimals < 7 && frameRate < limit && frameRate > 0; limit /= 10)
        ++decimals;
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, frameRate);
    out = text;
}

// Both limits are themselves valid. The lower one also rejects zero and the parser's -1.0.
bool IsInvalidFrameRate(double value) {
    return value < 0.00001 || value > 100.0;
}

bool IsInvalidAspect(double value) {
    return value < 0.1 || value > 10.0;
}
