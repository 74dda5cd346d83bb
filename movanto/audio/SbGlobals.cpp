// Creation and release of the global base record.
#include "audio/SbGlobals.h"

#include "RuViCore/CoreMemory.h"
#include "core/ProgramListeners.h"

#include <new>

// Null while no base record stands: InitSampleBase sets it as its last step and FreeSampleBase
// clears it before the memory goes, so a non-null pointer means a fully filled record.
SbGlobals* SampleBase = nullptr;

namespace {

constexpr TMemoryType kMemTypePageEntry = 5;
constexpr int32_t kCurveHandlePixels = 6;

void InitLists(SbGlobals* sb) {
    TCountedList* lists[] = {&sb->sb_ProjektList,   &sb->sb_PLProjektList, &sb->sb_RecordList,
                             &sb->sb_PageList,      &sb->sb_PositionQueue, &sb->sb_MeterQueue,
                             &sb->sb_MainFrameList, &sb->sb_ViewList,      &sb->sb_PeakPositionList};
    for (TCountedList* l : lists)
        CountedListInit(l, 0);
    for (TCountedList& l : sb->sb_FrameCacheLists)
        CountedListInit(&l, 0);
}

// Takes each page off the list before freeing it, which ends when the list gives null. The buffer
// goes first because its address and size are held in the entry.
void FreePages(SbGlobals* sb) {
    while (TListNode* node = ListRemHead(&sb->sb_PageList.list, &sb->sb_PageList.count, 0)) {
        auto* page = reinterpret_cast<PageEntry*>(node);
        CoreFree(page->pe_Memory, page->pe_BufferSize, MEMTYPE_PAGES);
        CoreFree(page, static_cast<int32_t>(sizeof(PageEntry)), kMemTypePageEntry);
    }
}

} // namespace

// Returns 1 with a record in place and 0 when memory fails. After a failure SampleBase is still
// null, so the call can be repeated.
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
        CoreFree(sb, static_cast<int32_t>(sizeof(SbGlobals)), MEMTYPE_BASE);
        return 0;
    }
    sb->sb_ListenerAccu = accu;
    SetProgramListenerAccu(accu);
    sb->sb_NextObjectId = 0;
    sb->sb_RecorderDvbState = 0;
    SampleBase = sb;
    return 1;
}

// Does nothing without a record, so a second call is harmless.
void FreeSampleBase() {
    SbGlobals* sb = SampleBase;
    if (!sb)
        return;
    FreePages(sb);
    if (sb->sb_ListenerAccu) {
        // The registration is undone before the delete, or the program would keep a dangling
        // pointer. An accu that someone else registered since then stays in place.
        if (GetProgramListenerAccu() == sb->sb_ListenerAccu)
            SetProgramListenerAccu(nullptr);
        delete sb->sb_ListenerAccu;
        sb->sb_ListenerAccu = nullptr;
    }
    SampleBase = nullptr;
    CoreFree(sb, static_cast<int32_t>(sizeof(SbGlobals)), MEMTYPE_BASE);
}
