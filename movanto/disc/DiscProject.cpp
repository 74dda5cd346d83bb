/*
 * Keeps the program's disc project record, the component's disc and the shown arrangements in
 * step. The record holds the component's handle, and calls to the component look up its exports by
 * name, so a component that is not loaded turns them into harmless failures. Adding or removing an
 * arrangement sets the change count, which later decides whether closing asks to save. Starting or
 * closing a project deletes the component's disc before the handle is cleared or replaced.
 */
#include "disc/DiscProject.h"

#include "audio/samples/SbGlobals.h"
#include "core/TextHelpers.h"
#include "dialogs/HardDiskCleaner.h"
#include "dialogs/SkinnedRequesters.h"
#include "disc/DiscChapters.h"
#include "disc/DiscProjectFiles.h"
#include "disc/DiscTypes.h"
#include "model/ObjectSearch.h"
#include "shell/RecentFiles.h"
#include "shell/UsageCounters.h"
#include "disc/DiscMaker.h"
#include "model/ModelWalk.h"
#include "model/NewProjects.h"
#include "model/ProjektConstruction.h"
#include "project/SaveLinks.h"

#include <cstdio>
#include <string>
#include <strings.h>

namespace {

// Collects any number of requests into one: the next ReAddArrangementsToDisc clears it and does
// the work once.
bool g_reAddRequested = false; // GUI thread only
// A bit in pi_StateFlags that marks an arrangement as changed until FlushMarkedArrangements has
// passed it on.
constexpr uint32_t kChangedForComponent = 0x80000000u;

} // namespace

// The handle functions rely on this test for null as well as for the kind, so a nonzero handle
// also proves that the record pointer is good.
bool IsDiscProjectInfo(const ProjektInfo* record) {
    return record && record->pi_Type == DISC_PROJECT_KIND;
}

uint32_t GetDiscProjectHandle(const DiscProjectInfo* disc) {
    return IsDiscProjectInfo(disc) ? disc->dpi_DiscHandle : 0;
}

int SetDiscProjectHandle(DiscProjectInfo* disc, uint32_t handle) {
    if (!IsDiscProjectInfo(disc))
        return 0;
    disc->dpi_DiscHandle = handle;
    return 1;
}

void FillDiscHostRecord(DiscHostRecord* record) {
    if (!record)
        return;
    record->hostOption = 1;
    ProjektInfo* last = nullptr;
    // The visitor overwrites the pointer each time, which leaves the last shown arrangement.
    // Without one, only the option is set and the TV fields stay as the caller passed them.
    ForEachShownArrangement([&](ProjektInfo* p) { last = p; });
    if (!last)
        return;
    record->tvAreaOn = last->pi_AntiCropOn ? 1 : 0;
    // The record has one byte per border, so only the low byte of each margin is kept.
    for (int i = 0; i < 4; ++i)
        record->tvBorders[i] = static_cast<uint8_t>(last->pi_AntiCropMargins[i] & 0xFF);
    record->tvColour = 0x808080;
}

DiscHostRecord MakeDiscHostRecord() {
    DiscHostRecord record{};
    record.cbSize = sizeof record;
    FillDiscHostRecord(&record);
    return record;
}

bool DeleteComponentDisc(uint32_t handle) {
    auto remove = DiscMakerExport<PFN_DeleteVideoDisc>("DeleteVideoDisc");
    if (!remove || !handle)
        return false;
    DiscHostRecord record = MakeDiscHostRecord();
    // The component may leave an object in the record, and its reference then belongs to this side
    // and is released here. The component's own result is not looked at: true means that the call
    // was made.
    remove(handle, &record);
    if (record.leftObject)
        record.leftObject->Release();
    return true;
}

void FlushMarkedArrangements() {
    auto call = DiscMakerExport<PFN_CallFunction>("CallFunction");
    if (!call)
        return;
    ForEachShownArrangement([&](ProjektInfo* p) {
        if (p->pi_StateFlags & kChangedForComponent) {
            // The mark is cleared before the call, so a change made during the call marks the
            // arrangement again and is not lost.
            p->pi_StateFlags &= ~kChangedForComponent;
            call(1, p);
        }
    });
}

void RequestReAddArrangements() {
    g_reAddRequested = true;
}

void ReAddArrangementsToDisc() {
    if (!g_reAddRequested)
        return;
    // Cleared before the handle is checked, so a request made while there is no disc is dropped
    // and does not linger for a later one.
    g_reAddRequested = false;
    const uint32_t handle = GetDiscProjectHandle(GetDiscProjectInfo());
    if (!handle)
        return;
    // Two full passes: all arrangements leave the disc before the first returns, so they go back
    // on in list order.
    ForEachShownArrangement([](ProjektInfo* p) { RemoveArrangementFromDisc(p); });
    ForEachShownArrangement([&](ProjektInfo* p) { AddArrangementToDisc(handle, p); });
}

int PrepareChaptersOfAllArrangements(bool generate) {
    int ready = 1;
    ForEachShownArrangement([&](ProjektInfo* p) {
        // The walk cannot be broken off, so after the first failure the remaining arrangements are
        // visited but not prepared. With no arrangements the answer is 1.
        if (ready)
            ready = PrepareArrangementChapters(p, generate);
    });
    return ready;
}

int32_t AddArrangementToDisc(uint32_t disc, ProjektInfo* arrangement) {
    if (!arrangement || !disc)
        return 3;
    int32_t result = 0;
    // A missing export leaves the result of the one before it unchanged, and any code but 0 ends
    // the loop, so the second export is called only when the first accepted or does not exist.
    for (const char* name : {"AddMovieToDisc", "AddDvdaToDisc"})
        if (auto add = DiscMakerExport<PFN_DiscMovie>(name); add && (result = add(disc, arrangement)) != 0)
            break;
    return result;
}

int32_t AddArrangementToCurrentDisc(ProjektInfo* arrangement) {
    DiscProjectInfo* disc = GetDiscProjectInfo();
    // Marked before the attempt, so an arrangement that the component refuses still leaves the
    // project changed. Without a disc project the handle is 0 and the answer is 3.
    if (IsDiscProjectInfo(disc))
        disc->pi_ChangeCount = 1;
    return AddArrangementToDisc(GetDiscProjectHandle(disc), arrangement);
}

int32_t RemoveArrangementFromDisc(ProjektInfo* arrangement) {
    DiscProjectInfo* disc = GetDiscProjectInfo();
    const uint32_t handle = GetDiscProjectHandle(disc);
    if (!IsDiscMakerLoaded() || !handle)
        return 0;
    int32_t result = 0;
    for (const char* name : {"RemoveMovieFromDisc", "RemoveDvdaFromDisc"})
        if (auto remove = DiscMakerExport<PFN_DiscMovie>(name)) {
            // The record cannot be null here, since GetDiscProjectHandle gives 0 for a null record
            // and the function has then already returned.
            disc->pi_ChangeCount = 1;
            if ((result = remove(handle, arrangement)) != 0)
                break;
        }
    return result;
}

namespace {

bool CopyIfBound(const char* text, char* buffer, int32_t size) {
    if (!IsDiscMakerLoaded() || !IsDiscProjectInfo(GetDiscProjectInfo()) || !buffer || size <= 0 ||
        !HasDiscProject())
        return false;
    // A text that is too long is cut and still counts as copied: a buffer of 8 receives 7
    // characters and the terminating zero.
    std::snprintf(buffer, static_cast<size_t>(size), "%s", text);
    return true;
}

} // namespace

void ConnectDiscToNewProjects(bool connect) {
    // Starts from the services now set and changes only the disc entries, so those installed by
    // others survive. The plus before each lambda turns it into a plain function pointer, which
    // the conditional needs beside nullptr.
    TNewProjectServices services = NewProjectServices();
    services.discProjectFileName =
        connect
            ? +[](char* buffer, int32_t size) { return CopyIfBound(GetDiscProjectFileName(), buffer, size); }
            : nullptr;
    services.discProjectFolder =
        connect
            ? +[](char* buffer, int32_t size) { return CopyIfBound(GetDiscProjectFolder(), buffer, size); }
            : nullptr;
    services.setDiscProjectFileName =
        connect ? +[](const char* name) { SetDiscProjectFileName(name); } : nullptr;
    services.addToDiscProject = connect ? +[](ProjektInfo* a) {
        // The arrangement gets its disc mark only when the component answered 0; after a refusal
        // it stays unmarked.
        if (AddArrangementToCurrentDisc(a) == 0)
            SetVIPHasDiscProject(a, 1);
    } : nullptr;
    services.removeFromDiscProject =
        connect ? +[](ProjektInfo* a) { RemoveArrangementFromDisc(a); } : nullptr;
    services.setHasDiscProject =
        connect ? +[](ProjektInfo* a, int flag) { SetVIPHasDiscProject(a, flag); } : nullptr;
    services.hasDiscProject =
        connect ? +[](const ProjektInfo* a) { return VIPHasDiscProject(a) != 0; } : nullptr;
    SetNewProjectServices(&services);
}

std::string GetDiscProjectPath() {
    const DiscProjectInfo* disc = GetDiscProjectInfo();
    if (!IsDiscMakerLoaded() || !IsDiscProjectInfo(disc) || !HasDiscProject())
        return {};
    char path[MAX_PATH * 2] = {};
    CombinePath(path, disc->pi_DirName, disc->pi_FileName);
    return path;
}

DiscProjectInfo* FindDiscProjectByPath(const char* path) {
    const std::string own = GetDiscProjectPath();
    // An empty own path means there is no disc project, so it is never matched, not even by an
    // empty argument.
    if (!path || own.empty() || strcasecmp(own.c_str(), path) != 0)
        return nullptr;
    return GetDiscProjectInfo();
}

bool StartNewDiscProject() {
    DiscProjectInfo* disc = GetDiscProjectInfo();
    if (!IsDiscMakerLoaded() || !IsDiscProjectInfo(disc))
        return false;
    // The old disc goes first and its handle is zeroed, so if no new disc can be made the record
    // does not keep a handle to a deleted one.
    DeleteComponentDisc(disc->dpi_DiscHandle);
    disc->dpi_DiscHandle = 0;
    const CString name = MakeDefaultDiscName("", nullptr);
    SetDiscProjectFileName(static_cast<const char*>(name));
    char clean[MAX_PATH] = {};
    SanitizeFileNameCopy(clean, static_cast<const char*>(name));
    SetDiscProjectHandle(disc, CreateDiscForProject(nullptr, clean));
    // A fresh project counts as unchanged, so AskSaveDiscProject lets it close without a question.
    disc->pi_ChangeCount = 0;
    return disc->dpi_DiscHandle != 0;
}

void ConnectDiscToCleaner(bool connect) {
    if (connect)
        CHardDiskCleaner::SetMovieProjectHost(&GetDiscProjectPath, [] { StartNewDiscProject(); });
    else
        CHardDiskCleaner::SetMovieProjectHost(nullptr, nullptr);
}

int AskSaveDiscProject(DiscProjectInfo* disc, const char*, char* savedPath) {
    // Emptied before any return, so the caller can tell "nothing saved" from a written file
    // whatever the answer is.
    if (savedPath)
        savedPath[0] = '\0';
    if (!IsDiscProjectInfo(disc) || disc->pi_ChangeCount == 0)
        return 1;
    char text[1024];
    // A copy: the project's name may come from the string table too, whose answer is one buffer.
    const std::string question = LoadResStringDefault(2705, "Save the changes of %s?");
    const std::string name = GetDiscProjectFileName();
    std::snprintf(text, sizeof text, question.c_str(), name.c_str());
    // Answer 1 saves and goes on only if the save succeeded, 5 goes on without saving, and
    // anything else, such as a closed dialog, keeps the project open.
    switch (AskThreeWay(text, 1543, 1583, 1533, 48)) {
    case 1: {
        // The movie file of the project's folder and name (".MFI"), asked for when the project
        // was never saved.
        char saved[MAX_PATH] = {};
        if (!SaveDiscProjectAsMovieFile(disc, false, saved, nullptr))
            return 0;
        if (savedPath)
            std::snprintf(savedPath, MAX_PATH, "%s", saved);
        return 1;
    }
    case 5:
        return 1;
    default:
        return 0;
    }
}

int CloseDiscProject(char* pathBuffer) {
    DiscProjectInfo* disc = GetDiscProjectInfo();
    if (!IsDiscProjectInfo(disc))
        return 1;
    char path[MAX_PATH * 2] = {};
    CombinePath(path, disc->pi_DirName, disc->pi_FileName);
    if (pathBuffer)
        std::snprintf(pathBuffer, MAX_PATH, "%s", path);
    if (!AskSaveDiscProject(disc, path))
        return 0;
    // Only a file that exists enters the recent list, which leaves out a project that was never
    // saved.
    if (path[0] && ::GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES)
        AddToRecentFileList(path);
    if (CUsageCounters* counters = GetUsageCounters()) {
        char key[64];
        // Counted before the arrangements are closed, while the number is still right: three
        // visible ones give the key "3_ArrangementsPerDIP".
        std::snprintf(key, sizeof key, "%d_ArrangementsPerDIP", static_cast<int>(CountVisibleArrangements()));
        counters->Count(key, "MODULES", 0, 1, 1);
    }
    // If an arrangement stays open the project does too, with its disc and handle untouched, so
    // this must come before the disc is deleted.
    if (!CloseAllArrangements())
        return 0;
    int32_t type = 0;
    GetCurrentDiscType(&type);
    if (type != 11) {
        SaveLastDiscType(type);
        SaveDiscEncoderSettings();
    }
    ReleaseDiscEncoderModule();
    if (DeleteComponentDisc(disc->dpi_DiscHandle)) {
        disc->dpi_DiscHandle = 0;
        return 1;
    }
    // Reached when no disc was deleted. Without the component there is nothing left to delete, so
    // the project counts as closed; with it loaded the answer is 0.
    return IsDiscMakerLoaded() ? 0 : 1;
}
