// Preview sizes, media sizes and aspect ratios of objects and their sources. Plain functions;
// the media size queries fill the object's measured size (ple_OrigSize) and an empty pi_Res of a
// picture source on first use.
#pragma once

#include "model/Forward.h"

#include <windows.h>

#include <cstdint>

struct IUnknown; // an output device: a display mode (video/VideoModeInterfaces.h)

// --- The engine's integers read at start-up ---
// "Realtime Precision" (section "Video Settings"): low four bits the preview reduction, bit 1
// keeps the full size.
void SetRealtimePrecision(int32_t value);
int32_t GetRealtimePrecision();

// --- Preview sizes ---
// Flags of the preview size.
#define PREVIEW_SIZE_FIT 0x1u       // fit into the target rectangle
#define PREVIEW_SIZE_REDUCE 0x2u    // divide by the reduction factor
#define PREVIEW_SIZE_MULTIPLE4 0x4u // multiples of 4
#define PREVIEW_TARGET_MONITOR 0x8u // the whole monitor while the video monitor shows full screen

bool IsEvenReductionFactor(int factor);
int GetPreviewReduction();
// The video monitor's rectangle as the preview registers it; empty without a video monitor.
typedef bool (*TPreviewMonitorQuery)(RECT* monitorRect, RECT* fullScreenMonitorRect);
void SetPreviewMonitorQuery(TPreviewMonitorQuery query); // null: no video monitor
void GetPreviewTargetRect(RECT* out, uint32_t flags);
// The sizing flags an output device asks for: its capability record (IWOXVideoModeInfo) gives
// fitting when the device does not scale frames itself and multiples of 4 when it wants them.
// Without a device the active display mode is asked; a device that reports no capabilities (or
// no device at all) leaves only the reduction flag.
uint32_t GetPreviewSizeFlags(const ProjektInfo* source, IUnknown* device = nullptr);
void CalcPreviewFrameSize(SIZE* out, SIZE size, const RECT& target, int factor, uint32_t flags);
void GetPreviewFrameSize(SIZE* out, SIZE size, uint32_t flags);
void GetPIPreviewSizeWithFlags(SIZE* out, const ProjektInfo* project, uint32_t flags);
void GetPIPreviewSize(SIZE* out, const ProjektInfo* project);
// The preview size of a project on the given output device; (0, 0) without project or device.
void GetPIPreviewSizeForMode(SIZE* out, const ProjektInfo* project, IUnknown* device);
// The largest preview the object editing offers: 1920 x 1080.
void GetLargestPreviewSize(SIZE* out);

// --- Aspects (an aspect outside 0.1 .. 10 is unknown) ---
bool IsAspectKnown(double aspect);
bool IsAspectOfSize(int32_t width, int32_t height, double aspect);
bool AreSizesSameAspect(int32_t w1, int32_t h1, int32_t w2, int32_t h2);
double CalcPixelAspect(SIZE size, double displayAspect);
void GetSquarePixelSize(SIZE* out, SIZE size, double displayAspect);
double RotateAspect(double aspect, uint32_t turn);

// --- Media and source sizes ---
void GetSampleVideoSize(SIZE* out, ProjektInfo* project);
void CalcPIVideoSize(SIZE* out, ProjektInfo* project);
bool EnsurePLEOriginalSize(PlayListEntry* object);
void GetPLEMediaSize(SIZE* out, PlayListEntry* object);
void GetPLEOriginalSize(SIZE* out, PlayListEntry* object);
// The size of the object's picture or title bitmap; (0, 0) for other kinds.
SIZE GetPLEPictureSize(PlayListEntry* object);

// --- Display aspects ---
double CalcDisplayAspectForSize(PlayListEntry* object, SIZE size);
double GetPLEDisplayAspect(PlayListEntry* object);
// The display aspect the object would have with the crop effect on at the rectangle.
double GetPLEDisplayAspectWithCrop(PlayListEntry* object, const RECT& crop);
void SetPLEForceFit(PlayListEntry* object, bool on);

// Registers the engine's answers to the model's render facts (original size, output rectangle).
void RegisterObjectGeometryFacts();
