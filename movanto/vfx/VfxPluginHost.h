// The video-effect plug-in host: recognising and reading plug-in files, the plug-in data of
// video-effect-library samples and of their holder objects, the render records through which the
// video engine mixes a plug-in transition, the transition direction of holders, and the messages of
// plug-in failures.
#pragma once

#include "VfxPluginAbi.h"
#include "frames/VideoFrame.h"
#include "model/Forward.h"

#include <windows.h>

#include <cstdint>
#include <string>

class VfxPluginInstance;

// ---- Plug-in descriptions (".VXX", ".T3D", ".M3D") ----
#define VFX_PLUGIN_SECTION "ORVEL VFX Plugin"
#define VFX_TYPE_TRANSITION 1
#define VFX_TYPE_SINGLEFX 2
#define VFX_TYPE_MULTI 3
#define VFX_CREATE_COCREATE 1
#define VFX_CREATE_COMDLL 2

struct VfxPluginDescription {
    int32_t version = 0;
    int32_t compatibleVersion = 0;
    int32_t pluginType = 0;
    GUID interfaceId = {};
    int32_t creation = 0;
    char displayName[256] = {};
    char comDll[260] = {};
    GUID classId = {};
};

extern const GUID IID_IWOXVFXPlugin; // {28D064C4-E5A1-42D3-A00C-4AAB58470FED}

// Reads the description of a file; true when it is valid. A ".T3D" or ".M3D" without a valid one
// gets the fixed description of "tiles.dll" or "morph.dll".
bool ReadPluginDescription(const char* path, VfxPluginDescription* out);
// The same rules over description text held in memory; extension as the file's (".VXX"...).
bool ReadPluginDescriptionText(const char* text, int32_t length, const char* extension,
                               VfxPluginDescription* out);

// ---- Recognisers of the import types 104, 206 and 207 ----
// A module exporting "xEffect" (read from the file, never loaded), or a ".VXX" with a valid
// description.
bool IsVideoEffectPluginFile(const char* path);
bool Is3DOrSeriesFile(const char* path); // ".M3D", ".S3D"
bool IsUsable3DFile(const char* path);   // ".T3D" with a (fallback) description

// ---- Folders ----
// The transitions folder: "SlideDirectory" of "Paths", else "Plugins/" beside the program; and the
// 3D series folder ("3DTransitionSeriesDirectory", else the transitions folder). Trailing separator.
std::string GetStandardPluginFolder();
std::string Get3DSeriesFolder();
// Whether the file lies inside a folder the program loads plug-in modules from: "VfxPlugins" and
// "RegModule" of the component folder, the program folder and the transition folders.
bool IsInProgramPluginFolder(const char* path);

// ---- Plug-in data of a video-effect-library sample ----
struct VfxPluginSample {
    HMODULE module = nullptr;
    VfxEntryPoint entry = nullptr;
    bool hasDescription = false;
    VfxPluginDescription description;
    std::string folder; // with its separator
    std::string name;
    // The sample's picture in the arranger (a packed 24-bit DIB of the picture files), made on
    // first need by DrawPluginTransitionThumbnail; freed with the sample's plug-in.
    BITMAPINFOHEADER* picture = nullptr;
};
// Loads the module of the file into the sample (only from the program's plug-in folders) or
// reads its description; false when the file is no usable plug-in (the sample keeps nothing).
bool AttachPluginToSample(SampleInfo* sample, const char* path);
void DetachPluginFromSample(SampleInfo* sample);
const VfxPluginSample* GetPluginSample(const SampleInfo* sample);
// A sample project of kind 0x4000 for the plug-in file, or null (see AttachPluginToSample).
ProjektInfo* LoadPluginSample(const char* path, ProjektInfo* arrangement);

// ---- Per-object data ----
// The holder's legacy record, made on first need; null for other objects.
VfxEffectRecord* GetObjectLegacyRecord(PlayListEntry* holder);
// Sends selector 2 once to a record that is not prepared.
void PrepareLegacyRecord(PlayListEntry* holder);
void FreeObjectPluginData(PlayListEntry* object);
bool DuplicateObjectPluginData(PlayListEntry* target, const PlayListEntry* source, bool withInstance);
// Selector 1 with the sample's folder and the holder's name; false for no legacy plug-in.
bool EditTransitionPlugin(PlayListEntry* holder);

// ---- Direction ----
#define VFX_DIRECTION_FIXED 0x2000u            // ple_Flags: the direction is kept as set
int32_t AlphaDirection(PlayListEntry* object); // 1 or 2
void SetAlphaDirection(PlayListEntry* object, int32_t direction);
void DetermineTransitionDirection(PlayListEntry* object, ProjektInfo* arrangement);

// ---- Render records ----
struct VfxRenderRecord {
    char file[260];
    VfxEntryPoint entry;
    HMODULE module;
    VfxEffectRecord* legacy; // the holder's, not owned
    PlayListEntry* holder;
    PlayListEntry* other;
    int32_t holderStart, holderEnd;
    int32_t direction;
    RECT target;
    VfxPluginInstance* com; // not owned
    bool isVfxFile;         // ".VFX": the plug-in's answer is ignored
};
VfxRenderRecord* BuildRenderRecord(PlayListEntry* holder, int32_t position, PlayListEntry* other);
void FreeRenderRecord(VfxRenderRecord* record);
// Replaces the context's record under the plug-in lock; the old one is freed.
void AttachRenderRecord(VfxRenderRecord** context, PlayListEntry* holder, int32_t position,
                        PlayListEntry* other);
void DetachRenderRecord(VfxRenderRecord** context);
// A 24-bit frame as a pixel map over its pixels (bounds, row bytes and the buffer's size); false
// for other frames.
bool DescribePixelMap(VfxPixelMap* map, IWOXVideoFrame* frame);
// Mixes the two frames through the record into `first`: S_OK; E_NOTIMPL when the plug-in failed
// (its code is posted to the main window unless the file is a ".VFX").
HRESULT MixThroughRenderRecord(VfxRenderRecord* record, IWOXVideoFrame* first, IWOXVideoFrame* second);
// The output's size for a 3D transition's legacy parameter block: only for ".M3D" and ".T3D" files
// whose block (the host's) is larger than 295 bytes and whose version (the 32-bit value at byte 4)
// is above 1. The title-safe rectangle of a width x height picture of the holder's movie goes to
// bytes 264..279 (left, top, right, bottom), the value to bytes 280..287 and the pass to bit 0 of
// the word at byte 288. False when the block takes none.
#define VFX_TARGET_MIN_BLOCK 296
bool SetRenderTarget3D(VfxRenderRecord* record, PlayListEntry* holder, int32_t width, int32_t height, double value,
                       bool secondPass);
// The engine's road: the context's record made or moved to the position, then the mix. S_FALSE
// when the holder's sample carries no plug-in.
HRESULT MixVfxTransitionFrames(void** context, ProjektInfo* arrangement, PlayListEntry* holder,
                               int32_t position, PlayListEntry* other, IWOXVideoFrame* first,
                               IWOXVideoFrame* second);

// ---- Holder pictures ----
// The dummy pictures a holder's transition is shown between ("Bitmaps/" beside the program).
#define VFX_DUMMY_A "Bitmaps/Dummy_A.bmp"
#define VFX_DUMMY_B "Bitmaps/Dummy_B.bmp"
struct PluginThumbnailRequest {
    PlayListEntry* holder;
    HDC dc;
    RECT rect;
};
// Draws the picture of a plug-in transition holder into the request's rectangle, stretched. The
// first time the holder's sample has none, its transition is rendered between the two dummy
// pictures (of one size) at the holder's middle with a render record of its own, and the result
// is kept as the sample's picture. False, and nothing drawn, when the dummies cannot be read or the
// plug-in renders nothing.
bool DrawPluginTransitionThumbnail(const PluginThumbnailRequest& request);

// ---- 3D transitions ----
// An arrangement (no wave project) with a holder of a ".T3D" or ".M3D" plug-in on any track.
bool HasAny3DTransition(const ProjektInfo* arrangement);
// Whether the background refresh may be switched on: not while 3D transitions render without the
// display hardware in any of the projects (the user is told once why, requester 6555).
bool CanUseBackgroundRefresh(ProjektInfo* const* projects, int32_t count);
// Before an export of the arrangement at width x height (mode 2: the QuickTime kind): when it holds
// a 3D transition and the 3D manager cannot render at that size, the user chooses (requester 5271):
// "Ignorer" goes on (S_OK), "Annuler" gives E_ABORT. The QuickTime kind first tells of its own
// trouble with 3D transitions (requester 5273, which the user may switch off). S_OK otherwise.
#define EXPORT_MODE_QUICKTIME 2
HRESULT CheckExportWith3DTransitions(const ProjektInfo* arrangement, int32_t width, int32_t height, int32_t mode);

// ---- Messages ----
#define WM_VFX_PLUGIN_ERROR (WM_USER + 25)
// The string number for a plug-in failure code; shown when the program has a main window.
int32_t TransitionPluginErrorString(int32_t code);
int32_t ShowTransitionPluginError(int32_t code);

// Connects the host to the video engine, the model's object parts and the import recognisers.
void RegisterVfxHostServices();
void UnregisterVfxHostServices();
