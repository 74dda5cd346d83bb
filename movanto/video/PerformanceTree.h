// The engine's performance measuring tree: named stopwatches of the timed stages, each under its
// parent stage, built from the built-in table of points and from points that engine code registers
// the first time it runs. Per frame the root "One Frame" is timed as a whole and every point below
// it adds up its time within that frame into one sample.
//
// A performance slot is one program-wide pointer per point: null until the point is registered, then
// its stopwatch. Engine code reads the slot and starts and stops the stopwatch directly; the address
// of the slot names the point in the operations below.
//
// Threads: registration, pruning and every walk over the tree hold the program-wide list lock
// (CListAccess). Pruning and freeing unlink nodes and clear their slots but keep the stopwatches
// until the program ends, so a thread that read a slot before it was cleared goes on starting and
// stopping a valid stopwatch (its runs no longer show). Stopwatch values are relaxed atomic values,
// read without a lock: diagnostic values, each one whole, not a consistent set.
//
// The monitor window never keeps a node pointer: it is told the id of each new node and looks ids up
// in the live tree (PerfNodeInfo), where a pruned or freed node is simply not found.
#pragma once

#include "RuViCore/CoreLists.h"
#include "core/PerfStopwatch.h"
#include "model/Forward.h"

#include <windows.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

using PerfSlot = std::atomic<CPerfStopwatch*>;

// The points of the built-in table, in table order ("One Frame" first, each parent before its
// children); the two cache folders each have their own "BitmapCreate" and "BitmapCopy2Cache".
enum EPerfPoint : int {
    PP_OneFrame,                 // One Frame
    PP_DrawBMPAVI,               // DrawBMP/AVI
    PP_PrepareGBuff,             // PrepareGBuff
    PP_GetVideoFrame,            // GetVideoFrame
    PP_FrameRead,                // FrameRead
    PP_WOXVGetFileHandle,        // WOXVGetFileHandle
    PP_WOXVFileSeek,             // WOXVFileSeek
    PP_WOXVFileRead,             // WOXVFileRead
    PP_Decompress,               // Decompress
    PP_WOXVFieldToFrame,         // WOXVFieldToFrame
    PP_ConvertVideo,             // ConvertVideo
    PP_YUY2toRGB,                // YUY2toRGB
    PP_Resize,                   // Resize
    PP_BitmapCopy,               // BitmapCopy
    PP_Deinterlace,              // Deinterlace
    PP_ConvertYV12ToYUY2,        // ConvertYV12ToYUY2
    PP_YUY2Restore,              // YUY2 Restore
    PP_SourceDeinterlace,        // Source Deinterlace
    PP_DoubleLines,              // DoubleLines
    PP_RedEye,                   // RedEye
    PP_Presize,                  // Presize
    PP_MoveZoomRot,              // MoveZoomRot
    PP_FillDestBuffer,           // FillDestBuffer
    PP_GenSrcAlpha,              // GenSrcAlpha
    PP_ClearDestAlpha,           // ClearDestAlpha
    PP_Memcpy,                   // memcpy
    PP_Rowmemcpy,                // rowmemcpy
    PP_TilStretch2,              // TilStretch2
    PP_IplResize,                // iplResize
    PP_IplWarpAffine,            // iplWarpAffine
    PP_JWStretchHQ,              // JWStretchHQ
    PP_WOXSizePos,               // WOXSizePos
    PP_3DResizePos,              // 3DResizePos
    PP_SmoothMove,               // SmoothMove
    PP_DoSingleFX,               // DoSingleFX
    PP_GenAlpha,                 // GenAlpha
    PP_DoIntelGeomFX,            // DoIntelGeomFX
    PP_DoIntelColorFX,           // DoIntelColorFX
    PP_DoLeadGeomFX,             // DoLeadGeomFX
    PP_DoLeadColorFX,            // DoLeadColorFX
    PP_FXECHO,                   // FX_ECHO
    PP_FXPALETTE,                // FX_PALETTE
    PP_FXMOTIONDETECT,           // FX_MOTIONDETECT
    PP_DoColorShiftFX,           // DoColorShiftFX
    PP_DoColorQuantizeFX,        // DoColorQuantizeFX
    PP_FXSYMVERT,                // FX_SYM_VERT
    PP_FXSYMHORIZ,               // FX_SYM_HORIZ
    PP_FXSYMBOTH,                // FX_SYM_BOTH
    PP_FXMIRRORVERT,             // FX_MIRROR_VERT
    PP_FXMIRRORHORIZ,            // FX_MIRROR_HORIZ
    PP_RFXBLUR,                  // RFX_BLUR
    PP_RFXSHARPEN,               // RFX_SHARPEN
    PP_DoRGBShift,               // DoRGBShift
    PP_PleColorMask,             // ple_ColorMask
    PP_RFXBRIGHTNESS,            // RFX_BRIGHTNESS
    PP_FXBRIGHTGAMMA,            // FX_BRIGHT_GAMMA
    PP_RFXCONTRAST,              // RFX_CONTRAST
    PP_RFXCLRCORRLEVEL,          // RFX_CLRCORR_LEVEL
    PP_FXCOLORCOMPRESSION,       // FX_COLOR_COMPRESSION
    PP_Fade,                     // Fade
    PP_RFXBLEND,                 // RFX_BLEND
    PP_FXANTIFLIMMER,            // FX_ANTIFLIMMER
    PP_SingleFXPlugins,          // SingleFX Plugins
    PP_Mix,                      // Mix
    PP_PaintVideo,               // PaintVideo
    PP_PaintVideoPrepare,        // PaintVideo Prepare
    PP_PaintVideoDirect,         // PaintVideo Direct
    PP_VfWDrawDIBDraw,           // VfW DrawDIBDraw
    PP_WoxVideoModeColorConv,    // WoxVideoMode ColorConv
    PP_WoxVideoModeShowFrame,    // WoxVideoMode ShowFrame
    PP_WoxVideoModeResize,       // WoxVideoMode Resize
    PP_OutCache,                 // OutCache
    PP_OutCacheBitmapCreate,     // BitmapCreate
    PP_OutCacheBitmapCopy2Cache, // BitmapCopy2Cache
    PP_InCache,                  // InCache
    PP_InCacheBitmapCreate,      // BitmapCreate
    PP_InCacheBitmapCopy2Cache,  // BitmapCopy2Cache
    PP_VBIWait,                  // VBI Wait
    PP_StretchYUY2,              // StretchYUY2
    PP_CombineHalf,              // CombineHalf
    PP_Encode,                   // Encode
    PP_CalcAudio,                // CalcAudio
    PP_WriteAudio,               // WriteAudio
    PP_WOXVGetAudioBuffer,       // WOXVGetAudioBuffer
    PP_WOXVReadAudioBuffer,      // WOXVReadAudioBuffer
    PP_WOXVAGetFileHandle,       // WOXVAGetFileHandle
    PP_WOXVAudioSeek,            // WOXVAudioSeek
    PP_WOXVAudioRead,            // WOXVAudioRead
    PP_WOXVCopyAudioBuffer,      // WOXVCopyAudioBuffer
    PP_WriteVideoFrame,          // WriteVideoFrame
    PP_FrameStamp,               // FrameStamp
    PP_WOXVFrameToField,         // WOXVFrameToField
    PP_FrameCompress,            // FrameCompress
    PP_ConvertYUY2ToYV12,        // ConvertYUY2ToYV12
    PP_FileWrite,                // FileWrite
    PP_WOXVWGetFileHandle,       // WOXVWGetFileHandle
    PP_WOXVWFileSeek,            // WOXVWFileSeek
    PP_WOXVWFileWrite,           // WOXVWFileWrite
    PP_WriteAudioBuffer,         // WriteAudioBuffer
    PP_WOXVAWGetFileHandle,      // WOXVAWGetFileHandle
    PP_WOXVAWFileSeek,           // WOXVAWFileSeek
    PP_WOXVAWFileWrite,          // WOXVAWFileWrite
    PP_TimeFuncVideo,            // TimeFuncVideo
    PP_VCRUpdate,                // VCRUpdate
    PP_PrepCacheFrame,           // PrepCacheFrame
    PP_DrawCacheFrame,           // DrawCacheFrame
    PP_FrameExportTotal,         // FrameExportTotal
    PP_FrameExportDiff,          // FrameExportDiff
    PP_DVRealtimeTransmitFrame,  // DV Realtime Transmit Frame
    PP_MTPWaitForFreeLink,       // MTP: Wait for free Link
    PP_MTPSumEncoding,           // MTP: sum encoding
    PP_CommercialFrameAnalysis,  // Commercial Frame Analysis
    PP_PrepareBitmapPreload,     // PrepareBitmapPreload
    PP_Count
};
static_assert(PP_Count == 113, "the built-in table has 113 points");

// The slots of the table's points.
extern PerfSlot g_perfSlots[PP_Count];

// One record of the built-in table.
struct PerfMeasurePoint {
    PerfSlot* parentSlot; // null for a root point
    PerfSlot* slot;
    char name[32];
    uint32_t flags; // low byte not 0: optional (a detail point that "Dynamic Add" leaves out)
};

const PerfMeasurePoint* GetPerfMeasurePointTable(); // PP_Count records
// The first record of the table with this name; null when the table has none.
const PerfMeasurePoint* FindPerfMeasurePoint(const char* name);

// One node of the tree. Its stopwatch is the slot's content while the node is in the tree.
struct PerfMeasureNode {
    TListNode pmn_Node;          // link in its parent's child list or in the root list
    PerfSlot* pmn_Slot;          // the point's slot
    TListHeader* pmn_Children;   // null until the first child is added
    int32_t pmn_ChildCount;      // elements of pmn_Children
    PerfMeasureNode* pmn_Parent; // null for a root
    uint8_t pmn_Optional;        // low byte of the flags given at registration
    int32_t pmn_DisplayDepth;    // -1 until the monitor shows the node, then its depth there
    uint32_t pmn_Id;             // never 0, never given twice
    CPerfStopwatch* pmn_Watch;   // the node's stopwatch (kept when the node goes)
};

// The monitor's display mode: 0 "All", 1 "Dynamic Add", 2 "Dynamic". Starts as 1.
enum : int32_t { PERF_DISPLAY_ALL = 0, PERF_DISPLAY_DYNAMIC_ADD = 1, PERF_DISPLAY_DYNAMIC = 2 };
int32_t GetPerfDisplayMode();

// Registers a point once per slot: the first registration of a slot decides its name (cut to 20
// characters), its parent and its optional flag until the point is pruned or freed. A parent
// stopwatch that is not in the tree makes the point a root. Always 0.
int StartPerformanceMeasure(CPerfStopwatch* parent, PerfSlot* slot, const char* name, uint32_t flags);
// Registers the table point that owns this slot (none: nothing). Always 0.
int RegisterTableMeasuringPoint(PerfSlot* slot);

// Starts the slot's stopwatch; an empty slot is registered from the table first when `registerPoint`
// is true (and skipped otherwise); `beginChildren` begins accumulation in all descendants.
void StartMeasure(PerfSlot* slot, bool registerPoint, bool beginChildren);
// Stops the slot's stopwatch, ending accumulation in all descendants first when `endChildren`.
void StopMeasure(PerfSlot* slot, bool endChildren);

// Around one rendered or exported frame: the first root's stopwatch, accumulation below it.
void BeginFrameMeasure();
void EndFrameMeasure();
void BeginChildAccumulation(PerfSlot* slot);
void EndChildAccumulation(PerfSlot* slot);

void ResetAllMeasures();
void EnableAllMeasures(bool enable);
void RegisterStartupMeasuringPoints(); // the table's points that are not optional
void RegisterAllMeasuringPoints();     // every table point; display mode "All"
void PruneOptionalMeasuringPoints();   // optional points with their subtrees; "Dynamic Add"
void FreePerformanceTree();            // closes the monitor, frees every node

// Depth-first search of a list and the child lists below it for the node of a stopwatch; the
// caller holds the list lock while it uses the result. Null for a null or empty list or stopwatch.
PerfMeasureNode* FindMeasureNode(const TListHeader* list, const CPerfStopwatch* watch);
// The root list (walk it under CListAccess).
TListHeader* GetPerfRootList();

// Writes the export timing stamp "%06ld-<frame time>  <elapsed> <last ms>" into a packed 24-bit
// frame (header followed by its bits), centred at the top, in white, characters 1/28 of the frame
// high; the frame time counts frames at the current arrangement's frame rate. Nothing without a
// current arrangement.
void StampExportFrame(BITMAPINFOHEADER* frame, int32_t frameNumber, double elapsedMs, double lastMs);
// The stamp's line for an arrangement into out; its length (0 and an empty text without one).
int FormatExportStamp(const ProjektInfo* arrangement, int32_t frameNumber, double elapsedMs, double lastMs,
                      char* out, size_t size);

// ---- For the monitor window ----

// Posted to the monitor window for each new node: wParam 0, lParam the node's id.
constexpr UINT WM_PERF_NODE_ADDED = WM_USER + 1;

// One node as the monitor sees it, copied under the list lock.
struct PerfNodeInfo {
    uint32_t id;
    uint32_t parentId;    // 0 for a root
    const PerfSlot* slot; // names the point (compare with &g_perfSlots[PP_...]); never read through
    int32_t depth;        // in the tree, 0 for a root
    int32_t displayDepth; // as the monitor set it, -1 before
    bool optional;
    bool enabled;
    bool running;
    char name[21];
    double current, minimum, maximum, average, sum; // milliseconds
    int64_t runs, samples;
};

// Calls the visitor for every node of the live tree, roots in list order, each node before its
// children, all under the list lock; the visitor returns false to stop. It must neither change the
// tree (register, prune, free) nor wait for another thread (SendMessage to another thread's window,
// joins).
void WalkPerformanceTree(const std::function<bool(const PerfNodeInfo&)>& visitor);
// The node with this id in the live tree; false (out untouched) when it is not there.
bool GetPerfNodeInfo(uint32_t id, PerfNodeInfo* out);
// The node's display depth in the monitor; false when the node is not in the tree.
bool SetPerfNodeDisplayDepth(uint32_t id, int32_t depth);

// The monitor's window (null when none is open): new nodes are posted to it.
void SetPerfMonitorWindow(HWND window);
HWND GetPerfMonitorWindow();
// Opens or closes the monitor (parent or null); FreePerformanceTree closes an open monitor with it.
using TPerfMonitorToggle = void (*)(HWND parent);
void SetPerfMonitorToggle(TPerfMonitorToggle toggle);
