// Creation and release of the global base record.
#include "audio/samples/SbGlobals.h"

#include "RuViCore/CoreMemory.h"
#include "audio/samples/EffectPageMessagingCenter.h"
#include "audio/samples/PageMemory.h"
#include "audio/samples/SaveSampleBase.h"
#include "core/AppServices.h"
#include "core/ProgramListeners.h"
#include "core/TextHelpers.h"

#include <cstdio>
#include <ctime>
#include <initializer_list>
#include <new>

// Creates and releases the single global record behind SampleBase. InitSampleBase fills the lists
// and start values, hangs the listener accumulator and the effect-page messaging centre on the
// record, publishes it, and only then sets the folders and allocates the first pages.
// FreeSampleBase starts from the published pointer, so a failure before publication has to release
// its memory directly, while a later one can call FreeSampleBase.
SbGlobals* SampleBase = nullptr; // set at start-up

namespace {

constexpr int32_t kCurveHandlePixels = 6;
constexpr int kFirstPages = 2;
constexpr UINT IDS_DISC_WORD = 7322;
constexpr UINT IDS_DATE_FORMAT = 7291;

OSVERSIONINFOA g_osVersion{}; // set at start-up, with the sample base

void InitLists(SbGlobals* sb) {
    TCountedList* lists[] = {&sb->sb_ProjektList,   &sb->sb_PLProjektList, &sb->sb_RecordList,
                             &sb->sb_PageList,      &sb->sb_PositionQueue, &sb->sb_MeterQueue,
                             &sb->sb_MainFrameList, &sb->sb_ViewList,      &sb->sb_PeakPositionList,
                             &sb->sb_VideoStyleList};
    for (TCountedList* l : lists)
        CountedListInit(l, 0);
    for (TCountedList* l : {&sb->sb_OutFrameList, &sb->sb_InFrameList, &sb->sb_OutFreeList, &sb->sb_InFreeList,
                            &sb->sb_ThreadResultList})
        CountedListInit(l, 0);
    // The counter goes up by one before each render into the cache, so the first render has
    // generation 0.
    sb->sb_FrameCacheGeneration = -1;
}

// ListRemHead unlinks a node before it is freed, so the loop ends on an empty list and never
// follows a freed link. The cast from node to page relies on pe_Node being the first member of
// PageEntry.
void FreePages(SbGlobals* sb) {
    while (TListNode* node = ListRemHead(&sb->sb_PageList.list, &sb->sb_PageList.count, 0))
        FreePageEntry(reinterpret_cast<PageEntry*>(node));
}

// "Disque" and the date, the name of a new disc project.
void MakeDefaultProjectName(char* out, size_t size) {
    // The date starts as an empty string, so when localtime_r fails the name is just the disc word
    // and a space.
    char date[64] = "";
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local))
        std::strftime(date, sizeof date, LoadResStringDefault(IDS_DATE_FORMAT, "%Y-%m-%d"), &local);
    std::snprintf(out, size, "%s %s", LoadResStringDefault(IDS_DISC_WORD, "Disque"), date);
}

} // namespace

int InitSampleBase() {
    if (SampleBase)
        return 1; // already running: a second record would orphan every open project
    auto* sb = static_cast<SbGlobals*>(CoreAlloc(static_cast<int32_t>(sizeof(SbGlobals)), MEMTYPE_BASE));
    if (!sb)
        return 0;
    InitLists(sb);
    sb->sb_PageClock = 0;
    sb->sb_MaxPages = 8;
    sb->sb_TimeRulerHeight = 22;
    sb->sb_OutputRate = 44100;
    // No multimedia devices are counted before the audio output exists.
    sb->sb_WaveInDevices = 0;
    sb->sb_WaveOutDevices = 0;
    for (auto& table : sb->sb_Tables)
        for (int32_t& v : table)
            v = -1;
    sb->sb_Word2 = 2;
    sb->sb_nVideoRecorderState = 0;
    sb->sb_ScreenScaling = 0;
    sb->sb_GuiThreadId = GetCurrentThreadId();
    for (auto& size : sb->sb_CurveHandleSize)
        size[0] = size[1] = kCurveHandlePixels;

    auto* accu = new (std::nothrow) CGeneralProgramListenerAccu;
    if (!accu) {
        // SampleBase is still null here and FreeSampleBase would return at once, so the record is
        // given back directly, with the size and memory type it was allocated with.
        CoreFree(sb, static_cast<int32_t>(sizeof(SbGlobals)), MEMTYPE_BASE);
        return 0;
    }
    sb->sb_ListenerAccu = accu;
    SetProgramListenerAccu(accu);
    ProcessMonitorStep("RunningOnWindows_dot_NET_Server", __FILE__, __LINE__, 0);
    // GetVersionExA requires the structure size to be set before the call. The record points to
    // this static structure only when the call succeeds, so readers of sb_OsVersionInfo must
    // expect null.
    g_osVersion.dwOSVersionInfoSize = sizeof(g_osVersion);
    if (GetVersionExA(&g_osVersion))
        sb->sb_OsVersionInfo = &g_osVersion;
    sb->sb_NextObjectId = 0;
    sb->sb_RecorderDvbState = 0;
    // The video-effect plug-in host and the 3D communicator belong to the video subsystems, which
    // store them here when they start.
    sb->sb_EffectPageMessaging = new (std::nothrow) EffectPageMessagingCenter;
    // Publication has to come before the page loop, because its failure path calls FreeSampleBase,
    // which does nothing while SampleBase is null.
    SampleBase = sb;

    SetSaveSampleBaseFolders();
    for (int i = 0; i < kFirstPages; ++i) {
        if (!AllocPageEntry(1)) {
            FreeSampleBase();
            return 0;
        }
    }
    SetSaveSampleBaseDefaults();
    BuildNoiseTable();
    MakeDefaultProjectName(sb->sb_DefaultProjectName, sizeof sb->sb_DefaultProjectName);
    ProcessMonitorStep("Initializing vip templates...", __FILE__, __LINE__, 0);
    return 1;
}

void FreeSampleBase() {
    SbGlobals* sb = SampleBase;
    if (!sb)
        return;
    FreePages(sb);
    delete sb->sb_EffectPageMessaging;
    sb->sb_EffectPageMessaging = nullptr;
    // The version record is static storage, so the pointer is cleared and not freed.
    sb->sb_OsVersionInfo = nullptr;
    if (sb->sb_ListenerAccu) {
        // The accumulator is withdrawn from the program before it is deleted, but only if it is
        // still the registered one; another accumulator set in the meantime stays in place.
        if (GetProgramListenerAccu() == sb->sb_ListenerAccu)
            SetProgramListenerAccu(nullptr);
        delete sb->sb_ListenerAccu;
        sb->sb_ListenerAccu = nullptr;
    }
    SampleBase = nullptr;
    CoreFree(sb, static_cast<int32_t>(sizeof(SbGlobals)), MEMTYPE_BASE);
}
