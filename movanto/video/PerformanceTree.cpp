/*
 * Keeps a tree of named stopwatches that time the steps of video work. A static table gives each
 * point its slot, parent and name; registering a point makes a node, links it below its parent and
 * publishes the stopwatch in the slot. Measuring code goes through the slot alone: null means not
 * registered, otherwise it starts and stops the stopwatch found there. Changes to the tree and
 * walks over it run under CListAccess, while slots are read without it. Pruning or freeing a node
 * empties its slot but keeps the stopwatch for a later return. Outside readers get copies in
 * PerfNodeInfo, addressed by id.
 */
#include "video/PerformanceTree.h"

#include <cstring>
#include <new>
#include <vector>

// Static storage, so the slots are null before any code runs, and a measurement made before
// registration finds an empty slot. A slot's address also serves as the identity of its point, in
// the table and among the retired stopwatches.
PerfSlot g_perfSlots[PP_Count];

namespace {

// Columns are parent slot, own slot, name and flags; a non-zero low byte of the flags marks an
// optional point. A parent's row must stand before the rows of its children, because registration
// runs from top to bottom and reads the parent's slot at that moment. With ConvertVideo below
// Resize, for instance, Resize would find an empty parent slot and become a root. "One Frame"
// comes first because the frame functions measure the first root.
constexpr PerfMeasurePoint kPointTable[PP_Count] = {
    {nullptr, &g_perfSlots[PP_OneFrame], "One Frame", 0},
    {&g_perfSlots[PP_OneFrame], &g_perfSlots[PP_DrawBMPAVI], "DrawBMP/AVI", 0},
    {&g_perfSlots[PP_DrawBMPAVI], &g_perfSlots[PP_PrepareGBuff], "PrepareGBuff", 0},
    {&g_perfSlots[PP_PrepareGBuff], &g_perfSlots[PP_GetVideoFrame], "GetVideoFrame", 0},
    {&g_perfSlots[PP_GetVideoFrame], &g_perfSlots[PP_FrameRead], "FrameRead", 0},
    {&g_perfSlots[PP_FrameRead], &g_perfSlots[PP_WOXVGetFileHandle], "WOXVGetFileHandle", 1},
    {&g_perfSlots[PP_FrameRead], &g_perfSlots[PP_WOXVFileSeek], "WOXVFileSeek", 1},
    {&g_perfSlots[PP_FrameRead], &g_perfSlots[PP_WOXVFileRead], "WOXVFileRead", 1},
    {&g_perfSlots[PP_GetVideoFrame], &g_perfSlots[PP_Decompress], "Decompress", 0},
    {&g_perfSlots[PP_GetVideoFrame], &g_perfSlots[PP_WOXVFieldToFrame], "WOXVFieldToFrame", 1},
    {&g_perfSlots[PP_GetVideoFrame], &g_perfSlots[PP_ConvertVideo], "ConvertVideo", 1},
    {&g_perfSlots[PP_ConvertVideo], &g_perfSlots[PP_YUY2toRGB], "YUY2toRGB", 1},
    {&g_perfSlots[PP_ConvertVideo], &g_perfSlots[PP_Resize], "Resize", 1},
    {&g_perfSlots[PP_ConvertVideo], &g_perfSlots[PP_BitmapCopy], "BitmapCopy", 1},
    {&g_perfSlots[PP_ConvertVideo], &g_perfSlots[PP_Deinterlace], "Deinterlace", 1},
    {&g_perfSlots[PP_GetVideoFrame], &g_perfSlots[PP_ConvertYV12ToYUY2], "ConvertYV12ToYUY2", 1},
    {&g_perfSlots[PP_PrepareGBuff], &g_perfSlots[PP_YUY2Restore], "YUY2 Restore", 0},
    {&g_perfSlots[PP_PrepareGBuff], &g_perfSlots[PP_SourceDeinterlace], "Source Deinterlace", 0},
    {&g_perfSlots[PP_PrepareGBuff], &g_perfSlots[PP_DoubleLines], "DoubleLines", 1},
    {&g_perfSlots[PP_PrepareGBuff], &g_perfSlots[PP_RedEye], "RedEye", 1},
    {&g_perfSlots[PP_PrepareGBuff], &g_perfSlots[PP_Presize], "Presize", 1},
    {&g_perfSlots[PP_PrepareGBuff], &g_perfSlots[PP_MoveZoomRot], "MoveZoomRot", 0},
    {&g_perfSlots[PP_MoveZoomRot], &g_perfSlots[PP_FillDestBuffer], "FillDestBuffer", 1},
    {&g_perfSlots[PP_MoveZoomRot], &g_perfSlots[PP_GenSrcAlpha], "GenSrcAlpha", 1},
    {&g_perfSlots[PP_MoveZoomRot], &g_perfSlots[PP_ClearDestAlpha], "ClearDestAlpha", 1},
    {&g_perfSlots[PP_MoveZoomRot], &g_perfSlots[PP_Memcpy], "memcpy", 1},
    {&g_perfSlots[PP_MoveZoomRot], &g_perfSlots[PP_Rowmemcpy], "rowmemcpy", 1},
    {&g_perfSlots[PP_MoveZoomRot], &g_perfSlots[PP_TilStretch2], "TilStretch2", 1},
    {&g_perfSlots[PP_MoveZoomRot], &g_perfSlots[PP_IplResize], "iplResize", 1},
    {&g_perfSlots[PP_MoveZoomRot], &g_perfSlots[PP_IplWarpAffine], "iplWarpAffine", 1},
    {&g_perfSlots[PP_MoveZoomRot], &g_perfSlots[PP_JWStretchHQ], "JWStretchHQ", 1},
    {&g_perfSlots[PP_MoveZoomRot], &g_perfSlots[PP_WOXSizePos], "WOXSizePos", 1},
    {&g_perfSlots[PP_MoveZoomRot], &g_perfSlots[PP_3DResizePos], "3DResizePos", 1},
    {&g_perfSlots[PP_MoveZoomRot], &g_perfSlots[PP_SmoothMove], "SmoothMove", 1},
    {&g_perfSlots[PP_PrepareGBuff], &g_perfSlots[PP_DoSingleFX], "DoSingleFX", 0},
    {&g_perfSlots[PP_DoSingleFX], &g_perfSlots[PP_GenAlpha], "GenAlpha", 1},
    {&g_perfSlots[PP_DoSingleFX], &g_perfSlots[PP_DoIntelGeomFX], "DoIntelGeomFX", 1},
    {&g_perfSlots[PP_DoSingleFX], &g_perfSlots[PP_DoIntelColorFX], "DoIntelColorFX", 1},
    {&g_perfSlots[PP_DoSingleFX], &g_perfSlots[PP_DoLeadGeomFX], "DoLeadGeomFX", 1},
    {&g_perfSlots[PP_DoSingleFX], &g_perfSlots[PP_DoLeadColorFX], "DoLeadColorFX", 1},
    {&g_perfSlots[PP_DoSingleFX], &g_perfSlots[PP_FXECHO], "FX_ECHO", 1},
    {&g_perfSlots[PP_DoSingleFX], &g_perfSlots[PP_FXPALETTE], "FX_PALETTE", 1},
    {&g_perfSlots[PP_DoSingleFX], &g_perfSlots[PP_FXMOTIONDETECT], "FX_MOTIONDETECT", 1},
    {&g_perfSlots[PP_DoSingleFX], &g_perfSlots[PP_DoColorShiftFX], "DoColorShiftFX", 1},
    {&g_perfSlots[PP_DoSingleFX], &g_perfSlots[PP_DoColorQuantizeFX], "DoColorQuantizeFX", 1},
    {&g_perfSlots[PP_DoSingleFX], &g_perfSlots[PP_FXSYMVERT], "FX_SYM_VERT", 1},
    {&g_perfSlots[PP_DoSingleFX], &g_perfSlots[PP_FXSYMHORIZ], "FX_SYM_HORIZ", 1},
    {&g_perfSlots[PP_DoSingleFX], &g_perfSlots[PP_FXSYMBOTH], "FX_SYM_BOTH", 1},
    {&g_perfSlots[PP_DoSingleFX], &g_perfSlots[PP_FXMIRRORVERT], "FX_MIRROR_VERT", 1},
    {&g_perfSlots[PP_DoSingleFX], &g_perfSlots[PP_FXMIRRORHORIZ], "FX_MIRROR_HORIZ", 1},
    {&g_perfSlots[PP_DoSingleFX], &g_perfSlots[PP_RFXBLUR], "RFX_BLUR", 1},
    {&g_perfSlots[PP_DoSingleFX], &g_perfSlots[PP_RFXSHARPEN], "RFX_SHARPEN", 1},
    {&g_perfSlots[PP_DoSingleFX], &g_perfSlots[PP_DoRGBShift], "DoRGBShift", 1},
    {&g_perfSlots[PP_DoSingleFX], &g_perfSlots[PP_PleColorMask], "ple_ColorMask", 1},
    {&g_perfSlots[PP_DoSingleFX], &g_perfSlots[PP_RFXBRIGHTNESS], "RFX_BRIGHTNESS", 1},
    {&g_perfSlots[PP_DoSingleFX], &g_perfSlots[PP_FXBRIGHTGAMMA], "FX_BRIGHT_GAMMA", 1},
    {&g_perfSlots[PP_DoSingleFX], &g_perfSlots[PP_RFXCONTRAST], "RFX_CONTRAST", 1},
    {&g_perfSlots[PP_DoSingleFX], &g_perfSlots[PP_RFXCLRCORRLEVEL], "RFX_CLRCORR_LEVEL", 1},
    {&g_perfSlots[PP_DoSingleFX], &g_perfSlots[PP_FXCOLORCOMPRESSION], "FX_COLOR_COMPRESSION", 1},
    {&g_perfSlots[PP_DoSingleFX], &g_perfSlots[PP_Fade], "Fade", 1},
    {&g_perfSlots[PP_DoSingleFX], &g_perfSlots[PP_RFXBLEND], "RFX_BLEND", 1},
    {&g_perfSlots[PP_DoSingleFX], &g_perfSlots[PP_FXANTIFLIMMER], "FX_ANTIFLIMMER", 1},
    {&g_perfSlots[PP_DoSingleFX], &g_perfSlots[PP_SingleFXPlugins], "SingleFX Plugins", 1},
    {&g_perfSlots[PP_DrawBMPAVI], &g_perfSlots[PP_Mix], "Mix", 0},
    {&g_perfSlots[PP_DrawBMPAVI], &g_perfSlots[PP_PaintVideo], "PaintVideo", 0},
    {&g_perfSlots[PP_PaintVideo], &g_perfSlots[PP_PaintVideoPrepare], "PaintVideo Prepare", 0},
    {&g_perfSlots[PP_PaintVideo], &g_perfSlots[PP_PaintVideoDirect], "PaintVideo Direct", 0},
    {&g_perfSlots[PP_PaintVideoDirect], &g_perfSlots[PP_VfWDrawDIBDraw], "VfW DrawDIBDraw", 1},
    {&g_perfSlots[PP_PaintVideoDirect], &g_perfSlots[PP_WoxVideoModeColorConv], "WoxVideoMode ColorConv", 1},
    {&g_perfSlots[PP_PaintVideoDirect], &g_perfSlots[PP_WoxVideoModeShowFrame], "WoxVideoMode ShowFrame", 1},
    {&g_perfSlots[PP_PaintVideoDirect], &g_perfSlots[PP_WoxVideoModeResize], "WoxVideoMode Resize", 1},
    {&g_perfSlots[PP_DrawBMPAVI], &g_perfSlots[PP_OutCache], "OutCache", 1},
    {&g_perfSlots[PP_OutCache], &g_perfSlots[PP_OutCacheBitmapCreate], "BitmapCreate", 1},
    {&g_perfSlots[PP_OutCache], &g_perfSlots[PP_OutCacheBitmapCopy2Cache], "BitmapCopy2Cache", 1},
    {&g_perfSlots[PP_DrawBMPAVI], &g_perfSlots[PP_InCache], "InCache", 1},
    {&g_perfSlots[PP_InCache], &g_perfSlots[PP_InCacheBitmapCreate], "BitmapCreate", 1},
    {&g_perfSlots[PP_InCache], &g_perfSlots[PP_InCacheBitmapCopy2Cache], "BitmapCopy2Cache", 1},
    {&g_perfSlots[PP_DrawBMPAVI], &g_perfSlots[PP_VBIWait], "VBI Wait", 1},
    {&g_perfSlots[PP_OneFrame], &g_perfSlots[PP_StretchYUY2], "StretchYUY2", 1},
    {&g_perfSlots[PP_OneFrame], &g_perfSlots[PP_CombineHalf], "CombineHalf", 1},
    {&g_perfSlots[PP_OneFrame], &g_perfSlots[PP_Encode], "Encode", 1},
    {&g_perfSlots[PP_OneFrame], &g_perfSlots[PP_CalcAudio], "CalcAudio", 1},
    {&g_perfSlots[PP_OneFrame], &g_perfSlots[PP_WriteAudio], "WriteAudio", 1},
    {nullptr, &g_perfSlots[PP_WOXVGetAudioBuffer], "WOXVGetAudioBuffer", 1},
    {&g_perfSlots[PP_WOXVGetAudioBuffer], &g_perfSlots[PP_WOXVReadAudioBuffer], "WOXVReadAudioBuffer", 1},
    {&g_perfSlots[PP_WOXVReadAudioBuffer], &g_perfSlots[PP_WOXVAGetFileHandle], "WOXVAGetFileHandle", 1},
    {&g_perfSlots[PP_WOXVReadAudioBuffer], &g_perfSlots[PP_WOXVAudioSeek], "WOXVAudioSeek", 1},
    {&g_perfSlots[PP_WOXVReadAudioBuffer], &g_perfSlots[PP_WOXVAudioRead], "WOXVAudioRead", 1},
    {&g_perfSlots[PP_WOXVGetAudioBuffer], &g_perfSlots[PP_WOXVCopyAudioBuffer], "WOXVCopyAudioBuffer", 1},
    {nullptr, &g_perfSlots[PP_WriteVideoFrame], "WriteVideoFrame", 1},
    {&g_perfSlots[PP_WriteVideoFrame], &g_perfSlots[PP_FrameStamp], "FrameStamp", 1},
    {&g_perfSlots[PP_WriteVideoFrame], &g_perfSlots[PP_WOXVFrameToField], "WOXVFrameToField", 1},
    {&g_perfSlots[PP_WriteVideoFrame], &g_perfSlots[PP_FrameCompress], "FrameCompress", 1},
    {&g_perfSlots[PP_WriteVideoFrame], &g_perfSlots[PP_ConvertYUY2ToYV12], "ConvertYUY2ToYV12", 1},
    {&g_perfSlots[PP_WriteVideoFrame], &g_perfSlots[PP_FileWrite], "FileWrite", 1},
    {&g_perfSlots[PP_FileWrite], &g_perfSlots[PP_WOXVWGetFileHandle], "WOXVWGetFileHandle", 1},
    {&g_perfSlots[PP_FileWrite], &g_perfSlots[PP_WOXVWFileSeek], "WOXVWFileSeek", 1},
    {&g_perfSlots[PP_FileWrite], &g_perfSlots[PP_WOXVWFileWrite], "WOXVWFileWrite", 1},
    {nullptr, &g_perfSlots[PP_WriteAudioBuffer], "WriteAudioBuffer", 1},
    {&g_perfSlots[PP_WriteAudioBuffer], &g_perfSlots[PP_WOXVAWGetFileHandle], "WOXVAWGetFileHandle", 1},
    {&g_perfSlots[PP_WriteAudioBuffer], &g_perfSlots[PP_WOXVAWFileSeek], "WOXVAWFileSeek", 1},
    {&g_perfSlots[PP_WriteAudioBuffer], &g_perfSlots[PP_WOXVAWFileWrite], "WOXVAWFileWrite", 1},
    {nullptr, &g_perfSlots[PP_TimeFuncVideo], "TimeFuncVideo", 1},
    {nullptr, &g_perfSlots[PP_VCRUpdate], "VCRUpdate", 1},
    {nullptr, &g_perfSlots[PP_PrepCacheFrame], "PrepCacheFrame", 1},
    {nullptr, &g_perfSlots[PP_DrawCacheFrame], "DrawCacheFrame", 1},
    {nullptr, &g_perfSlots[PP_FrameExportTotal], "FrameExportTotal", 1},
    {nullptr, &g_perfSlots[PP_FrameExportDiff], "FrameExportDiff", 1},
    {nullptr, &g_perfSlots[PP_DVRealtimeTransmitFrame], "DV Realtime Transmit Frame", 1},
    {nullptr, &g_perfSlots[PP_MTPWaitForFreeLink], "MTP: Wait for free Link", 1},
    {nullptr, &g_perfSlots[PP_MTPSumEncoding], "MTP: sum encoding", 1},
    {nullptr, &g_perfSlots[PP_CommercialFrameAnalysis], "Commercial Frame Analysis", 1},
    {nullptr, &g_perfSlots[PP_PrepareBitmapPreload], "PrepareBitmapPreload", 1},
};

// The one tree of the program. Its members are read and changed under CListAccess.
struct TreeState {
    TListHeader roots;
    int32_t rootCount = 0;
    // Ids start at 1 because 0 stands for "no node": it is the parentId of a root, and the
    // look-ups by id refuse it. The counter is not set back when nodes go, so an id held by the
    // monitor doesn't come to mean a different, later point.
    uint32_t nextId = 1;
    TreeState() { ListInitLocked(&roots, &rootCount, 0); }
};

TreeState& State() {
    // Built at the first call, so a point can be registered from another static initialiser
    // whatever the order of initialisation.
    static TreeState state;
    return state;
}

// Stopwatches of nodes that left the tree, with the slot they measured. A thread may still hold one
// between its start and stop, so none is ever deleted; a point that comes back takes its own again.
struct RetiredWatch {
    PerfSlot* slot;
    CPerfStopwatch* watch;
};

// Used by Retire and TakeRetired, whose callers hold the list lock; the vector has no lock of its
// own.
std::vector<RetiredWatch>& Retired() {
    static auto* retired = new std::vector<RetiredWatch>; // lives as long as the program
    return *retired;
}

std::atomic<int32_t> g_displayMode{PERF_DISPLAY_DYNAMIC_ADD};
// Null while no monitor is open. Registration then posts nothing, and FreePerformanceTree has no
// window to close.
std::atomic<HWND> g_monitorWindow{nullptr};
std::atomic<TPerfMonitorToggle> g_monitorToggle{nullptr};

// The cast holds only while the link is the first member of PerfMeasureNode; moving pmn_Node would
// break every walk.
PerfMeasureNode* AsNode(TListNode* link) {
    return reinterpret_cast<PerfMeasureNode*>(link);
}

// The name as a stopwatch keeps it.
void CutName(const char* name, char (&out)[21]) {
    // strncpy writes no terminator when the name fills the 20 characters it may copy, so the next
    // line sets it. "WoxVideoMode ShowFrame" has 22 characters and becomes "WoxVideoMode ShowFra".
    // A null name becomes the empty string.
    std::strncpy(out, name ? name : "", sizeof out - 1);
    out[sizeof out - 1] = '\0';
}

void Retire(PerfSlot* slot, CPerfStopwatch* watch) {
    try {
        Retired().push_back({slot, watch});
    } catch (const std::bad_alloc&) {
        // Not remembered: the stopwatch stays allocated, which is all a measuring thread needs.
    }
}

// Looks for a stopwatch this slot had before, under the same name as cut to 20 characters. The
// full name can't be compared, since a longer one would never equal what GetName returns. Returns
// null when there is none, and the caller then makes a new one.
CPerfStopwatch* TakeRetired(PerfSlot* slot, const char* name) {
    char cut[21];
    CutName(name, cut);
    std::vector<RetiredWatch>& retired = Retired();
    for (size_t i = 0; i < retired.size(); ++i) {
        if (retired[i].slot == slot && std::strcmp(retired[i].watch->GetName(), cut) == 0) {
            CPerfStopwatch* watch = retired[i].watch;
            // The last entry fills the gap, as the order of the entries has no meaning. This also
            // works when the match is itself the last entry.
            retired[i] = retired.back();
            retired.pop_back();
            // The stopwatch may carry figures, or an unfinished run, from its earlier time in the
            // tree, and may have been switched off by EnableAllMeasures. Both are cleared before
            // it is published again.
            watch->Reset();
            watch->SetEnabled(true);
            return watch;
        }
    }
    return nullptr;
}

// Each node of the list and of the child lists below it, every node before its children.
template <class Visit> bool WalkList(const TListHeader* list, int32_t depth, Visit&& visit) {
    // A node without children has a null list, which ends the recursion here and counts as a
    // completed walk.
    if (!list)
        return true;
    // The next link is read after the visit, so a visitor must not unlink or delete the node it is
    // given. PruneList and FreeSubtree therefore use loops of their own.
    for (TListNode* link = ListFirst(list); link; link = ListNext(link)) {
        PerfMeasureNode* node = AsNode(link);
        // A false from the visitor is passed up through every level and ends the whole walk, not
        // just the current list. The searches use this to stop at their first hit.
        if (!visit(node, depth) || !WalkList(node->pmn_Children, depth + 1, visit))
            return false;
    }
    return true;
}

// Visits the stopwatches of all descendants but not the node's own, which its caller starts or
// stops separately.
template <class Visit> void WalkBelow(PerfMeasureNode* node, Visit&& visit) {
    WalkList(node->pmn_Children, 0, [&](PerfMeasureNode* n, int32_t) {
        visit(n->pmn_Watch);
        return true;
    });
}

// Unlinked already: clears the slots of the node and its subtree, keeps their stopwatches, frees
// the nodes.
void FreeSubtree(PerfMeasureNode* node) {
    // Children go first, each unlinked before its own subtree is freed, so the list header is
    // empty when it is deleted. The caller must hold the list lock.
    if (node->pmn_Children) {
        while (TListNode* child = ListRemHead(node->pmn_Children, &node->pmn_ChildCount, 0))
            FreeSubtree(AsNode(child));
        delete node->pmn_Children;
    }
    // A failed exchange overwrites its expected value, so a local copy is handed in and pmn_Watch
    // stays intact for Retire. The slot is emptied only if it still holds this node's stopwatch.
    // From then on new measurements find null, while a thread that loaded the pointer earlier can
    // still finish with it.
    CPerfStopwatch* watch = node->pmn_Watch;
    node->pmn_Slot->compare_exchange_strong(watch, nullptr, std::memory_order_acq_rel);
    Retire(node->pmn_Slot, node->pmn_Watch);
    delete node;
}

// Removes each optional node with everything below it, whatever the flags of its children, and
// looks for optional nodes further down only below those that stay. With all points registered,
// DoSingleFX stays and loses its effect points, while WriteVideoFrame goes together with FileWrite
// and the points under that.
void PruneList(TListHeader* list, int32_t* count) {
    TListNode* link = ListFirst(list);
    while (link) {
        // Taken before the node can be deleted, since its link goes with it.
        TListNode* next = ListNext(link);
        PerfMeasureNode* node = AsNode(link);
        if (node->pmn_Optional) {
            ListRemove(link, count, 0);
            FreeSubtree(node);
        } else if (node->pmn_Children) {
            PruneList(node->pmn_Children, &node->pmn_ChildCount);
        }
        link = next;
    }
}

// Needs the list lock, and the pointer returned is good only as long as the lock is held. depthOut
// is written only on a hit.
PerfMeasureNode* FindNodeById(uint32_t id, int32_t* depthOut = nullptr) {
    PerfMeasureNode* found = nullptr;
    WalkList(&State().roots, 0, [&](PerfMeasureNode* node, int32_t depth) {
        if (node->pmn_Id != id)
            return true;
        found = node;
        if (depthOut)
            *depthOut = depth;
        return false;
    });
    return found;
}

// Copies everything out under the caller's lock, so the receiver can use the figures after the
// node has been pruned.
void FillInfo(const PerfMeasureNode* node, int32_t depth, PerfNodeInfo* out) {
    const CPerfStopwatch& watch = *node->pmn_Watch;
    out->id = node->pmn_Id;
    out->parentId = node->pmn_Parent ? node->pmn_Parent->pmn_Id : 0;
    out->slot = node->pmn_Slot;
    out->depth = depth;
    out->displayDepth = node->pmn_DisplayDepth;
    out->optional = node->pmn_Optional != 0;
    out->enabled = watch.IsEnabled();
    out->running = watch.IsRunning();
    std::memcpy(out->name, watch.GetName(), sizeof out->name); // a stopwatch name has 21 bytes
    out->current = watch.GetCurrent();
    out->minimum = watch.GetMin();
    out->maximum = watch.GetMax();
    out->average = watch.GetAverage();
    out->sum = watch.m_sum;
    out->runs = watch.m_runs;
    out->samples = watch.m_samples;
}

// Posts instead of sending, so a thread that registers a point in the middle of a measurement
// doesn't wait for the window's thread. The message carries the id and no pointer, because the
// node may be gone when it arrives.
void NotifyMeasureNodeAdded(uint32_t id) {
    if (HWND window = g_monitorWindow.load(std::memory_order_acquire))
        PostMessageA(window, WM_PERF_NODE_ADDED, 0, static_cast<LPARAM>(id));
}

// Accumulation in every node below the stopwatch's node.
void AccumulateBelow(const CPerfStopwatch* watch, bool begin) {
    // The stopwatch was loaded from its slot before this lock was taken, so its node may have been
    // pruned in between. The search then finds nothing and the call has no effect.
    CListAccess lock;
    PerfMeasureNode* node = FindMeasureNode(&State().roots, watch);
    if (!node)
        return;
    WalkBelow(node, [begin](CPerfStopwatch* w) { begin ? w->BeginAccumulate() : w->EndAccumulate(); });
}

// Takes a plain function pointer, so the lambdas passed in can capture nothing; what they need
// comes through value.
void ForEachWatch(void (*apply)(CPerfStopwatch*, bool), bool value) {
    CListAccess lock;
    WalkList(&State().roots, 0, [&](PerfMeasureNode* node, int32_t) {
        apply(node->pmn_Watch, value);
        return true;
    });
}

void RegisterFromTable(bool everyPoint) {
    for (const PerfMeasurePoint& point : kPointTable) {
        const uint32_t optional = point.flags & 0xffu;
        // The first pass at startup leaves out optional points. The full pass goes over all rows,
        // and those already registered are turned away by StartPerformanceMeasure because their
        // slot is filled.
        if (!everyPoint && optional)
            continue;
        CPerfStopwatch* parent =
            point.parentSlot ? point.parentSlot->load(std::memory_order_acquire) : nullptr;
        // A point registered at startup gets flags of 0 and so survives pruning. The full pass
        // hands on the table's flags, which lets PruneOptionalMeasuringPoints remove the optional
        // ones again.
        StartPerformanceMeasure(parent, point.slot, point.name, everyPoint ? point.flags : 0u);
    }
}

} // namespace

// The array has PP_Count rows and no end marker, so a caller must count.
const PerfMeasurePoint* GetPerfMeasurePointTable() {
    return kPointTable;
}

// Compares whole names with their case and returns the first match. "BitmapCreate" and
// "BitmapCopy2Cache" each stand in the table twice, and for them the row below OutCache is
// returned.
const PerfMeasurePoint* FindPerfMeasurePoint(const char* name) {
    if (!name)
        return nullptr;
    for (const PerfMeasurePoint& point : kPointTable)
        if (std::strcmp(point.name, name) == 0)
            return &point;
    return nullptr;
}

int32_t GetPerfDisplayMode() {
    return g_displayMode.load(std::memory_order_relaxed);
}

// Hands out the live list, so a caller must hold CListAccess for as long as it uses the list or
// its nodes.
TListHeader* GetPerfRootList() {
    return &State().roots;
}

// Makes the node for a slot and publishes its stopwatch. The result is 0 on every path, whether a
// node was made, the slot was already filled or memory ran out; a caller that needs to know reads
// the slot afterwards, as StartMeasure does.
int StartPerformanceMeasure(CPerfStopwatch* parent, PerfSlot* slot, const char* name, uint32_t flags) {
    // Turns away the common case of a registered point without taking the lock. The check is made
    // again under the lock, since another thread may fill the slot in between.
    if (!slot || slot->load(std::memory_order_acquire))
        return 0;
    uint32_t id = 0;
    {
        // One lock over look-up and insertion: two threads registering one slot make one node.
        CListAccess lock;
        if (slot->load(std::memory_order_acquire))
            return 0;
        TreeState& state = State();
        // A null parent, or one no longer in the tree, gives null here, and the new node becomes a
        // root. It stays a root even if its parent is registered later.
        PerfMeasureNode* parentNode = FindMeasureNode(&state.roots, parent);
        auto* node = new (std::nothrow) PerfMeasureNode{};
        if (!node)
            return 0;
        CPerfStopwatch* watch = TakeRetired(slot, name);
        if (!watch)
            watch = new (std::nothrow) CPerfStopwatch(name ? name : "");
        if (!watch) {
            delete node;
            return 0;
        }
        TListHeader* list = &state.roots;
        int32_t* count = &state.rootCount;
        if (parentNode) {
            if (!parentNode->pmn_Children) {
                // The child list is made with the first child. If that fails, the stopwatch goes
                // to the retired ones, so a later attempt for this slot can take it up again, and
                // the slot stays null.
                auto* children = new (std::nothrow) TListHeader;
                if (!children) {
                    Retire(slot, watch);
                    delete node;
                    return 0;
                }
                ListInit(children, &parentNode->pmn_ChildCount);
                parentNode->pmn_Children = children;
            }
            list = parentNode->pmn_Children;
            count = &parentNode->pmn_ChildCount;
        }
        node->pmn_Slot = slot;
        node->pmn_Parent = parentNode;
        node->pmn_Optional = static_cast<uint8_t>(flags & 0xffu);
        // -1 means that no display depth has been set; SetPerfNodeDisplayDepth replaces it.
        node->pmn_DisplayDepth = -1;
        node->pmn_Id = state.nextId++;
        node->pmn_Watch = watch;
        // Inside a frame that is already being measured, the first run adds to that frame's sum.
        if (parentNode && parentNode->pmn_Watch->IsRunning())
            watch->BeginAccumulate();
        ListAddTail(list, &node->pmn_Node, count, 0);
        // Stored last, when the stopwatch is ready and the node is linked. The release pairs with
        // the acquire loads of the measuring threads, so a thread that sees the pointer also sees
        // the finished object.
        slot->store(watch, std::memory_order_release);
        id = node->pmn_Id;
    }
    // Runs after the lock is released, so the monitor can look the new id up at once.
    NotifyMeasureNodeAdded(id);
    return 0;
}

// Registers a single point on demand with the table's flags, so an optional one can be pruned
// later. The parent isn't registered along with it, and a slot that isn't in the table gets no
// node.
int RegisterTableMeasuringPoint(PerfSlot* slot) {
    for (const PerfMeasurePoint& point : kPointTable) {
        if (point.slot != slot)
            continue;
        CPerfStopwatch* parent =
            point.parentSlot ? point.parentSlot->load(std::memory_order_acquire) : nullptr;
        return StartPerformanceMeasure(parent, slot, point.name, point.flags);
    }
    return 0;
}

void StartMeasure(PerfSlot* slot, bool registerPoint, bool beginChildren) {
    if (!slot)
        return;
    CPerfStopwatch* watch = slot->load(std::memory_order_acquire);
    if (!watch) {
        if (!registerPoint)
            return;
        RegisterTableMeasuringPoint(slot);
        // Registration reports nothing, so the slot is read again. It may hold a stopwatch that
        // another thread registered in the meantime, or still be null when memory ran out or the
        // table has no such slot.
        watch = slot->load(std::memory_order_acquire);
        if (!watch)
            return;
    }
    // The lock and the walk over the children come before Start, so their time doesn't count
    // towards this point's run.
    if (beginChildren)
        AccumulateBelow(watch, true);
    watch->Start();
}

void StopMeasure(PerfSlot* slot, bool endChildren) {
    if (!slot)
        return;
    // If the point was pruned after its start, the slot is null and the run is left open.
    // TakeRetired resets the stopwatch before the point is measured again.
    CPerfStopwatch* watch = slot->load(std::memory_order_acquire);
    if (!watch)
        return;
    if (endChildren)
        AccumulateBelow(watch, false);
    watch->Stop();
}

void BeginFrameMeasure() {
    CListAccess lock;
    // The frame is whichever root was registered first. Startup registration therefore has to come
    // before other roots are made, so that "One Frame" takes this place.
    TListNode* first = ListFirst(&State().roots);
    if (!first)
        return;
    // One lock spans the start of the frame and the walk below it, so a point can't join or leave
    // between the two. A point that joins later in the frame begins accumulating in
    // StartPerformanceMeasure if its parent is running.
    AsNode(first)->pmn_Watch->Start();
    WalkBelow(AsNode(first), [](CPerfStopwatch* w) { w->BeginAccumulate(); });
}

void EndFrameMeasure() {
    CListAccess lock;
    TListNode* first = ListFirst(&State().roots);
    if (!first)
        return;
    // The frame is stopped before the walk, so closing the sums of the points below doesn't add to
    // the frame time.
    AsNode(first)->pmn_Watch->Stop();
    WalkBelow(AsNode(first), [](CPerfStopwatch* w) { w->EndAccumulate(); });
}

// Opens the sums below a point without starting the point itself. A null or unregistered slot is
// ignored; EndChildAccumulation closes the sums.
void BeginChildAccumulation(PerfSlot* slot) {
    if (CPerfStopwatch* watch = slot ? slot->load(std::memory_order_acquire) : nullptr)
        AccumulateBelow(watch, true);
}

void EndChildAccumulation(PerfSlot* slot) {
    if (CPerfStopwatch* watch = slot ? slot->load(std::memory_order_acquire) : nullptr)
        AccumulateBelow(watch, false);
}

void ResetAllMeasures() {
    ForEachWatch([](CPerfStopwatch* w, bool) { w->Reset(); }, false);
}

// Reaches only stopwatches that are in the tree at the time of the call. A retired one that comes
// back later is enabled again by TakeRetired.
void EnableAllMeasures(bool enable) {
    ForEachWatch([](CPerfStopwatch* w, bool on) { w->SetEnabled(on); }, enable);
}

void RegisterStartupMeasuringPoints() {
    RegisterFromTable(false);
}

void RegisterAllMeasuringPoints() {
    // Each new node takes the list lock for itself, so other threads can measure and register
    // between two rows.
    RegisterFromTable(true);
    g_displayMode.store(PERF_DISPLAY_ALL, std::memory_order_relaxed);
}

void PruneOptionalMeasuringPoints() {
    {
        // The lock covers the whole pruning, so a walk sees the tree either before or after it.
        // The display mode is a separate atomic and needs no lock.
        CListAccess lock;
        TreeState& state = State();
        PruneList(&state.roots, &state.rootCount);
    }
    g_displayMode.store(PERF_DISPLAY_DYNAMIC_ADD, std::memory_order_relaxed);
}

void FreePerformanceTree() {
    TPerfMonitorToggle toggle = g_monitorToggle.load(std::memory_order_acquire);
    // The toggle opens the monitor when none is open, so it is called only while a window is set.
    // It is called before the lock is taken, so the window closes without this thread holding the
    // tree.
    if (toggle && g_monitorWindow.load(std::memory_order_acquire))
        toggle(nullptr);
    CListAccess lock;
    TreeState& state = State();
    // Every slot is emptied and every stopwatch retired, so later measurements find null and
    // points can be registered afresh.
    while (TListNode* link = ListRemHead(&state.roots, &state.rootCount, 0))
        FreeSubtree(AsNode(link));
}

// Needs the list lock for the search and for as long as the node returned is used. A null
// stopwatch gives null, which is how a point without a parent ends up among the roots.
PerfMeasureNode* FindMeasureNode(const TListHeader* list, const CPerfStopwatch* watch) {
    if (!list || !watch)
        return nullptr;
    PerfMeasureNode* found = nullptr;
    WalkList(list, 0, [&](PerfMeasureNode* node, int32_t) {
        // Slots are filled and emptied under the list lock here, so the relaxed load is enough for
        // a caller that holds it.
        if (node->pmn_Slot->load(std::memory_order_relaxed) != watch)
            return true;
        found = node;
        return false;
    });
    return found;
}

void WalkPerformanceTree(const std::function<bool(const PerfNodeInfo&)>& visitor) {
    if (!visitor)
        return;
    // The lock is held while the visitor runs, so the visitor should be short and must not wait
    // for a thread that may itself need the tree. Returning false ends the walk.
    CListAccess lock;
    WalkList(&State().roots, 0, [&](PerfMeasureNode* node, int32_t depth) {
        PerfNodeInfo info;
        FillInfo(node, depth, &info);
        return visitor(info);
    });
}

bool GetPerfNodeInfo(uint32_t id, PerfNodeInfo* out) {
    if (!out || !id)
        return false;
    CListAccess lock;
    int32_t depth = 0;
    PerfMeasureNode* node = FindNodeById(id, &depth);
    // The normal outcome for an id whose point was pruned; out is left untouched.
    if (!node)
        return false;
    FillInfo(node, depth, out);
    return true;
}

bool SetPerfNodeDisplayDepth(uint32_t id, int32_t depth) {
    if (!id)
        return false;
    CListAccess lock;
    PerfMeasureNode* node = FindNodeById(id);
    if (!node)
        return false;
    // Only stored here and handed back as displayDepth; it doesn't move the node or change the
    // depth that the walk counts.
    node->pmn_DisplayDepth = depth;
    return true;
}

// Pass null when the window goes away, so that registration stops posting to it.
void SetPerfMonitorWindow(HWND window) {
    g_monitorWindow.store(window, std::memory_order_release);
}

HWND GetPerfMonitorWindow() {
    return g_monitorWindow.load(std::memory_order_acquire);
}

void SetPerfMonitorToggle(TPerfMonitorToggle toggle) {
    g_monitorToggle.store(toggle, std::memory_order_release);
}
