// Frames from readers for the rest of the program: the best way a reader offers (a hardware frame
// getter, a wrapper's guarded frame or a plain bitmap), the colour format asked for, the answer
// checked, 32-bit pictures split into RGB24 with an alpha plane, and a frame the caller owns.
// Beside them the reader description of a media file: the reader's status blob, its module id and
// its field order, handed back to a reader when the file is opened again.
#pragma once

#include "Formate/import/ImportInterfaces.h"

#include <cstdint>

struct ProjektInfo;

// Request flags of the frame functions; every other bit goes to the reader unchanged.
#define VRF_HARDWARE_FRAME 0x10u // a hardware frame when the reader has a frame getter
#define VRF_NO_CONVERSION 0x20u  // 32-bit frames are handed out as they come

// The frame pools of the video engine, registered by the program: without them the frames made
// here own memory of their own, and copies are plain clones.
struct FrameFetchServices {
    // A new RGB24 frame with an alpha plane of that size (aspect not set), one reference; null on
    // failure.
    IWOXVideoFrame* (*newAlphaFrame)(int32_t width, int32_t height, const char* sourceFile, int sourceLine) = nullptr;
    // A copy of the frame with the aspect ratio applied unless it is -1.0; null on failure.
    IWOXVideoFrame* (*duplicate)(IWOXVideoFrame* frame, double aspect, const char* sourceFile,
                                 int sourceLine) = nullptr;
    // The program's progress object that readers are handed, or null.
    IUnknown* (*userInterface)() = nullptr;
};
void SetFrameFetchServices(const FrameFetchServices* services); // null: none

HRESULT VideoReader_GetFrame_internal(IWOXVideoStream* reader, uint32_t unit, int64_t* position, int64_t* duration,
                                      IWOXVideoFrame** frame, uint32_t reserved, uint32_t flags,
                                      const GUID* subtype, uint32_t pitch, const char* sourceFile,
                                      int sourceLine);
// The frame as the caller's own (a copy when the reader's frame is borrowed); any answer but S_OK
// leaves the caller without frame and is logged. aspect -1.0 keeps the frame's own.
HRESULT VideoReader_GetFrame(IWOXVideoStream* reader, uint32_t unit, int64_t* position, int64_t* duration,
                             IWOXVideoFrame** frame, uint32_t reserved, uint32_t flags, const GUID* subtype,
                             uint32_t pitch, const char* sourceFile, int sourceLine, double aspect = -1.0);
HRESULT GetRGB24Frame(IWOXVideoStream* reader, int64_t* position, IWOXVideoFrame** frame, uint32_t flags,
                      const char* sourceFile, int sourceLine);
// Through the media file's reader: E_POINTER without record, E_INVALIDARG without reader.
HRESULT GetRGB24FrameFromSample(ProjektInfo* sample, int64_t* position, IWOXVideoFrame** frame, uint32_t flags,
                                const char* sourceFile, int sourceLine);

// True for the movie stream format codes; compressed for the compressed ones.
bool IsMovieStream(IWOXVideoStream* reader, bool* compressed);

// The first and second field-order codes for a stream description.
void ChooseFieldOrderCodes(const VideoStreamInfo& info, int32_t* first, int32_t* second);
// Fills (and makes when *record is null) the reader description from the reader: the status blob
// whenever its size or bytes changed, the module id and field order once.
bool FillReaderDescription(ReaderDescription** record, IUnknown* reader);
// Hands the recorded blob and the arrangement's host record to a reader.
HRESULT ApplyReaderStatus(IUnknown* reader, const ProjektInfo* arrangement, const ReaderDescription* record);
void ClearReaderDescriptionBlob(ReaderDescription* record);
void FreeReaderDescription(ReaderDescription** record);
int64_t GetReaderDescriptionBlobSize(const ReaderDescription* record);
// The host record for an arrangement (kind 7, its video size and tempo, the progress object);
// header receives the picture header it points at.
void BuildReaderHostInfo(const ProjektInfo* arrangement, WOXHostInfo* host, BITMAPINFOHEADER* header);
IUnknown* GetUserInterface();

// Releases a freed media file's reader and reader description (the model calls it for every
// project it frees once the program has registered it).
void FreeProjektReader(ProjektInfo* project);
