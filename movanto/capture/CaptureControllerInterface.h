// The table through which the capture session, the capture dialog and the TV recorder reach every
// capture controller: 103 operations in a fixed order (IWOXStatus' six first), and the tuner
// interface. The order is binding: the digital-television controllers extend the same table.
#pragma once

#include "Formate/import/ImportInterfaces.h"
#include "capture/CaptureBase.h"
#include "capture/CaptureFormats.h"
#include "capture/CapturePresets.h"

#include <windows.h>
#include <afx.h>

#include <cstdint>
#include <vector>

// DEFINE_GUID only declares the identifier in an ordinary source file; exactly one source of the
// program has to see this header after initguid.h, or the linker finds no value for it.
DEFINE_GUID(IID_IWOXCaptureController, 0x8D69F388, 0x7DC9, 0x4DAA, 0x9A, 0x35, 0xA5, 0xCC, 0x3E, 0x30, 0x98,
            0x87);
// The tuner has an identifier of its own because IWOXTuner derives directly from IUnknown and not
// from the controller's table.
DEFINE_GUID(IID_IWOXTuner, 0x68B768F8, 0x1A1B, 0x4563, 0xA0, 0xC1, 0xC0, 0xF4, 0xC7, 0x0B, 0x2D, 0x0C);

// Only pointers to these two types pass through the table, so a declaration is enough here; a
// source that calls through them needs the full definition.
struct IAMTVTuner;
struct IWOXRecordItem;

// What a statistics filter counts: frames or samples, running time and start time in ms.
struct CaptureStatistics {
    int32_t count;
    // Milliseconds in a signed 32-bit value reach 2,147,483,647, which is a little under 25 days.
    int32_t runningTime;
    int32_t reserved2;
    int32_t startTime;
    int32_t reserved4;
    int32_t reserved5;
};
// The progress a statistics filter hands out; its third and fourth values are one position.
struct CaptureProgress {
    // Indices 2 and 3 hold the two parts of the position, so they have to be read from the same
    // call. Eight values of 4 bytes make a record of 32 bytes without padding.
    uint32_t values[8];
};

// The current format of: the preview pin, the capture pin, the display renderer's input.
#define CAPTURE_FORMAT_PREVIEW 1
// These values are what GetCurrentFormat (slot 60) takes as its which argument. They are not
// consecutive, so they cannot serve as an array index.
#define CAPTURE_FORMAT_CAPTURE 2
#define CAPTURE_FORMAT_RENDERER 0x8000

// The channel entry is passed on by pointer only, and neither of the records below that point to
// one says who owns it. The entry has to stay valid at least for the length of the call.
struct AnalogChannelEntry;

// The records of IWOXTuner. The scan command and the tuning state start with their size, 20.
struct TunerScanCommand {
    // The size covers the whole record: three fields of 4 bytes and the two extra values give 12 +
    // 8 = 20. There is no pointer in it, so the number is the same in 32-bit and 64-bit builds.
    uint32_t size;
    uint32_t reserved;
    uint32_t command; // 0 idle, 1 start, 3 finish, 4 request
    uint32_t extra[2];
};
struct TunerTuningState {
    // Also 20: the float takes 4 bytes like its neighbours. A field added here or in
    // TunerScanCommand changes the size that both sides have agreed on.
    uint32_t size;
    float progress; // percent
    uint32_t state;
    uint32_t extra[2];
};
struct ChannelSelection {
    // Unlike the two records above, this one carries no size, so a receiver cannot tell a
    // different layout. The two reserved values take 8 bytes, which puts the pointer at offset 8
    // for either pointer width.
    uint32_t reserved[2];
    AnalogChannelEntry* entry;
};
struct ChannelPageRequest {
    // The window handle after this field is pointer-sized, so a 64-bit build puts 4 bytes of
    // padding here and the record grows from 32 to 48 bytes. Both sides of the call must therefore
    // be built for the same pointer width.
    uint32_t reserved;
    HWND parent;
    uint32_t hide;
    // The four edges stand in the order of a RECT, but as separate fields, so a RECT has to be
    // copied edge by edge.
    int32_t left, top, right, bottom;
    AnalogChannelEntry* entry;
};
// The values for TunerScanCommand::command. They skip 2, so a range test from 0 to 4 would let an
// undefined command through.
#define TUNER_SCAN_IDLE 0u
#define TUNER_SCAN_START 1u
#define TUNER_SCAN_FINISH 3u
#define TUNER_SCAN_REQUEST 4u

struct IWOXTuner : public IUnknown {
    // The first slot after the three of IUnknown, so the tuner's own operations are slots 3 to 6.
    // All four answer with an HRESULT, and the requests go in as const records that the callee may
    // not change.
    STDMETHOD(SelectChannelEntry)(const ChannelSelection* selection) PURE;
    STDMETHOD(ControlChannelScan)(const TunerScanCommand* command, int32_t value) PURE;
    // The state record goes both ways: the caller fills in its size before the call and reads the
    // other fields afterwards.
    STDMETHOD(GetTuningState)(TunerTuningState* state, int32_t advance) PURE;
    STDMETHOD(ShowChannelPage)(const ChannelPageRequest* request) PURE;
};

// Slots 0 to 5 are IWOXStatus' (SetHostInfo is the status record of slot 5).
struct IWOXCaptureController : public IWOXStatus {
    // The number behind each operation is its place in the virtual table: 6 to 102 here, 97
    // operations, which with the six inherited ones make 103. A caller built against the table
    // calls by place, so an operation inserted, removed or moved sends existing callers to the
    // wrong function. All are pure, so a controller can be created only when it implements every
    // one, including those it has no use for.
    STDMETHOD(OpenVideoDevice)(const WOXDeviceOpenRecord* record) PURE;                                // 6
    STDMETHOD(CloseDevice)() PURE;                                                                     // 7
    STDMETHOD(EnumerateDevices)(int* count, DWORD flags) PURE;                                         // 8
    STDMETHOD(GetDevice)(int index, WOXVideoDevice* device) PURE;                                      // 9
    STDMETHOD(GetDeviceRecord)(BYTE* block64) PURE;                                                    // 10
    STDMETHOD(ShowDriverDialog)(HWND window, int which) PURE;                                          // 11
    // A reserved operation still occupies its place. Without it SetupPreview would move from 13 to
    // 12 and everything behind it would move up by one as well.
    STDMETHOD(Reserved12)(void* value) PURE;                                                           // 12
    STDMETHOD(SetupPreview)(DWORD flags) PURE;                                                         // 13
    STDMETHOD(TearDownPreview)() PURE;                                                                 // 14
    STDMETHOD(BuildRecordGraph)(IWOXRecordItem* item) PURE;                                            // 15
    STDMETHOD(ShowVideoSourceDialog)(HWND owner) PURE;                                                 // 16
    STDMETHOD(ShowSecondCrossbarDialog)(HWND owner) PURE;                                              // 17
    STDMETHOD(GetVideoStatistics)(CaptureProgress* out) PURE;                                          // 18
    STDMETHOD(GetAudioStatistics)(CaptureProgress* out) PURE;                                          // 19
    // Operations declared with STDMETHOD_ and int answer with a plain number, not an HRESULT.
    // Testing one with SUCCEEDED would be wrong, because 0 and 1 both count as success there.
    STDMETHOD_(int, IsHardwareEncoder)() PURE;                                                         // 20
    STDMETHOD_(void, BuildScreenCapturePresets)() PURE;                                                // 21
    STDMETHOD_(int, IsAnalogDevice)() PURE;                                                            // 22
    // The pointer is the whole answer, so a null result comes without a code that tells the
    // reason.
    STDMETHOD_(IAMTVTuner*, GetTvTuner)() PURE;                                                        // 23
    STDMETHOD(SetTunerChannel)(long channel) PURE;                                                     // 24
    STDMETHOD(GetDigitalStreamInfo)(int32_t* out) PURE;                                                // 25
    // The DvbHook operations take pointer-sized integers or untyped pointers, so the compiler
    // cannot check what is passed; caller and controller have to agree on the meaning.
    STDMETHOD(DvbHook26)(intptr_t value) PURE;                                                         // 26
    STDMETHOD(DvbHook27)(const void* entry) PURE;                                                      // 27
    STDMETHOD(DvbHook28)(const void* entry) PURE;                                                      // 28
    STDMETHOD(SetChannelStore)(IUnknown* store) PURE;                                                  // 29
    STDMETHOD(PrepareChannelScan)() PURE;                                                              // 30
    STDMETHOD_(void, ResetChannelState)() PURE;                                                        // 31
    STDMETHOD_(void, DvbHook32)(const void* entry) PURE;                                               // 32
    STDMETHOD(RebuildPresets)(int withMpeg) PURE;                                                      // 33
    STDMETHOD_(void, BuildDevicePresets)(int32_t width, int32_t lines, int32_t num, int32_t den) PURE; // 34
    STDMETHOD(GetPresetCount)(int* count) PURE;                                                        // 35
    // CString crosses the table here and std::vector does in slots 81 and 94. Their layout and
    // heap belong to the MFC and C++ runtime in use, so caller and controller must be built with
    // the same ones.
    STDMETHOD(GetPresetName)(int index, CString* name) PURE;                                           // 36
    // A preset has two identities, its key and its place in the list. This turns the key into the
    // index that slots 36, 40 and 51 take; slots 38, 39 and 89 hand out an index as well.
    STDMETHOD(FindPresetByKey)(uint32_t key, int* index) PURE;                                         // 37
    STDMETHOD(GetCurrentPreset)(int* index) PURE;                                                      // 38
    STDMETHOD(GetPreviousPreset)(int* index) PURE;                                                     // 39
    STDMETHOD(SelectPresetAndApply)(int index) PURE;                                                   // 40
    STDMETHOD(GetExportSettings)(ExporterStreamInfo* info) PURE;                                       // 41
    STDMETHOD(CheckPresetSettings)() PURE;                                                             // 42
    STDMETHOD_(void, SetQuality)(int32_t quality) PURE;                                                // 43
    STDMETHOD_(int32_t, GetEstimatedDataRate)() PURE;                                                  // 44
    STDMETHOD_(int, CountCrossbarInputs)(long type) PURE;                                              // 45
    STDMETHOD_(int, SetVideoSource)(long type, int number) PURE;                                       // 46
    STDMETHOD_(int, SetAudioSource)(long type) PURE;                                                   // 47
    // FindAudioDeviceMoniker can yield a marker value in place of a real moniker. A controller
    // given its result has to test the pointer with IsDeviceMoniker before calling through it.
    STDMETHOD(SetAudioDevice)(IMoniker* device) PURE;                                                  // 48
    STDMETHOD(TearDownRecordGraph)() PURE;                                                             // 49
    STDMETHOD(GetSplitFileCount)(uint32_t* count) PURE;                                                // 50
    STDMETHOD(SelectPreset)(int index) PURE;                                                           // 51
    STDMETHOD(SelectCustomPresetFromExporter)() PURE;                                                  // 52
    STDMETHOD(DvbHook53)(void* out) PURE;                                                              // 53
    STDMETHOD_(int, IsPreviewRunning)() PURE;                                                          // 54
    STDMETHOD_(int, IsAudioRendering)() PURE;                                                          // 55
    STDMETHOD_(int, IsPreviewPinConnected)() PURE;                                                     // 56
    // The request is passed by value, so the controller works on a copy and the caller's record
    // stays as it was. Slots 80 and 82 take the same record, and a change of its size affects all
    // three.
    STDMETHOD_(int, IsFormatSupported)(CaptureFormatRequest request) PURE;                             // 57
    STDMETHOD_(int, HasOwnAudioPin)() PURE;                                                            // 58
    STDMETHOD_(int, CanRecord)() PURE;                                                                 // 59
    // The caller supplies the record to fill and also gets a pointer back. The which argument is
    // one of the CAPTURE_FORMAT_ values.
    STDMETHOD_(CaptureFormatRecord*, GetCurrentFormat)(CaptureFormatRecord* out, int which) PURE;      // 60
    STDMETHOD(ShowPresetSettingsDialog)(HWND owner) PURE;                                              // 61
    STDMETHOD(GetRecordFileCount)(uint32_t* count) PURE;                                               // 62
    STDMETHOD_(int64_t, GetRecordedFrameCount)() PURE;                                                 // 63
    STDMETHOD(GetRecordSubtype)(GUID* subtype) PURE;                                                   // 64
    STDMETHOD(SetVideoStandard)(long standard) PURE;                                                   // 65
    STDMETHOD_(void, AdjustVideoStart)() PURE;                                                         // 66
    STDMETHOD(UpdateRendererOffset)() PURE;                                                            // 67
    STDMETHOD_(int, CheckDiscFit)(double seconds, int silent) PURE;                                    // 68
    STDMETHOD(ImportChannelArchive)(const char* path) PURE;                                            // 69
    STDMETHOD(ExportChannelArchive)(const char* path) PURE;                                            // 70
    // A string passed by value is a copy that the called side destroys, which is one more reason
    // for both sides to share one runtime library.
    STDMETHOD_(int, DvbHook71)(CString text) PURE;                                                     // 71
    STDMETHOD_(int, DvbHook72)(CString text) PURE;                                                     // 72
    STDMETHOD_(void, DvbHook73)(intptr_t value) PURE;                                                  // 73
    STDMETHOD_(void, DvbHook74)(intptr_t value) PURE;                                                  // 74
    STDMETHOD_(void, DvbHook75)(intptr_t value) PURE;                                                  // 75
    STDMETHOD_(void, DvbHook76)(intptr_t value) PURE;                                                  // 76
    STDMETHOD(SetCaptureFormat)(const CaptureFormatRecord* record) PURE;                               // 77
    STDMETHOD(ApplyCurrentPreset)() PURE;                                                              // 78
    STDMETHOD(ApplyPresetToExporter)() PURE;                                                           // 79
    STDMETHOD_(int, IsFormatSupportedByRange)(CaptureFormatRequest request) PURE;                      // 80
    STDMETHOD_(int, GetPreferredSubtypes)(std::vector<GUID>* list) PURE;                               // 81
    STDMETHOD_(int, IsFormatSupportedByList)(CaptureFormatRequest request) PURE;                       // 82
    STDMETHOD_(int, TrySubtype)(REFGUID subtype) PURE;                                                 // 83
    STDMETHOD(Reserved84)(intptr_t a, intptr_t b, intptr_t c, intptr_t d) PURE;                        // 84
    STDMETHOD(BuildAudioPreview)() PURE;                                                               // 85
    STDMETHOD_(int, AddMpegPreset)(uint32_t key, uint32_t nameId, IUnknown* module, int tryAll) PURE;  // 86
    STDMETHOD_(void, AddPreset)
    (uint32_t kind, uint32_t key, int32_t width, int32_t height, double rate, int32_t sampleRate,
     uint32_t nameId) PURE;                                  // 87
    STDMETHOD(SavePresetSelection)() PURE;                   // 88
    STDMETHOD(LoadPresetSelection)(int* index) PURE;         // 89
    STDMETHOD_(int, SavePresetExporterSettings)() PURE;      // 90
    STDMETHOD(LoadPresetExporterSettings)() PURE;            // 91
    STDMETHOD(ApplyPreset)(CCapturePresetData* preset) PURE; // 92
    // The arguments follow CreateCaptureDisplayMode in CaptureBase.h with two differences: the
    // hint is a pointer here and a reference there, so it must not be null when it is passed on,
    // and the direct number takes the place of the connect function.
    STDMETHOD(CreateVideoRenderer)
    (IUnknown** renderer, int mode, IGraphBuilder* graph, IPin* source, const GUID* hint,
     const RECT* sourceRect, double aspect,
     int direct) PURE;                                                    // 93
    STDMETHOD(GetRendererModes)(std::vector<int>* modes) PURE;            // 94
    STDMETHOD_(int, BuildCaptureFormatList)() PURE;                       // 95
    STDMETHOD_(int, BuildPreviewFormatList)() PURE;                       // 96
    STDMETHOD(ApplyStoredFormat)(const CaptureFormatRecord* record) PURE; // 97
    STDMETHOD(RemoveFilterStuff)() PURE;                                  // 98
    STDMETHOD(RemoveRendererChain)() PURE;                                // 99
    // This answers through an out pointer and an HRESULT, whereas
    // CCaptureControllerBase::CapturePin returns the held member without adding a reference.
    STDMETHOD(GetCapturePin)(IPin** pin) PURE;                            // 100
    STDMETHOD(GetPreviewPin)(IPin** pin) PURE;                            // 101
    // The last numbered operation. The destructor takes the place after it, so even an operation
    // appended here moves the destructor, and owners and controllers have to be rebuilt together.
    STDMETHOD_(int, IsChannelArchiveFile)(const char* path) PURE;         // 102
    // The virtual destructor follows the table; the owner deletes through it.
    virtual ~IWOXCaptureController() = default;
};
