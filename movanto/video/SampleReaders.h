// The video reader of a media file's wave project: opening it with diagnostics (a failed open
// names the codec to install and logs the reader's conditions), beginning and ending the frame
// read with the project's DrawDib handle, and finding the reader of a file already open.
#pragma once

#include "Formate/import/FrameFetch.h"
#include "Formate/import/ImportInterfaces.h"
#include "model/records/ProjektInfo.h"

#include <string>

// The arrangement flag that opens every reader with the init flag 0x40000.
#define PI_FLAG_READER_INIT_40000 0x20000u
#define READER_INIT_FLAG_40000 0x40000u
// The arrangement flag under which a reopen asks for the request flags 0x3000 too.
#define PI_FLAG_REOPEN_0x800 0x800u

// The reader's condition codes asked through IWOXStatus::GetStatus after a failed open.
#define READER_CONDITION_MISSING_CODEC 1
#define READER_CONDITION_NO_AVI_FILE 2
#define READER_CONDITION_NO_VIDEO_STREAM_HEADER 3
#define READER_CONDITION_NO_VIDEO_FORMAT_HEADER 4
#define READER_CONDITION_NO_AUDIO_STREAM_HEADER 5
#define READER_CONDITION_NO_AUDIO_FORMAT_HEADER 6
#define READER_CONDITION_NO_INDEX 7

// The product name of a codec's four-character code ("DivX", "XVID", ...), or null.
const char* CodecNameOf(const char code[4]);
// String 9018 with the codec's name, or string 9019 with the code itself.
std::string MissingCodecMessage(const char code[4]);

// Opens the reader (InitVideoStream) after handing it the description's recorded state; on a
// failure with message, the missing codec's message, and each condition 2 to 7 the reader reports
// is logged at severity 5. E_POINTER without reader or description record.
HRESULT OpenReaderWithDiagnostics(IWOXVideoStream* reader, ReaderDescription** description, const char* path,
                                  const GUID& subtype, uint32_t initFlags, const ProjektInfo* arrangement,
                                  std::string* message);
// The project's own reader and description through OpenReaderWithDiagnostics.
HRESULT OpenSampleReader(ProjektInfo* project, const char* path, const GUID& subtype, uint32_t requestFlags,
                         const ProjektInfo* arrangement, std::string* message);
// Opens the project's reader, begins the frame read, reads the stream information and opens the
// project's DrawDib handle; false (the stream closed again) when any step fails.
bool OpenSampleReaderStream(const ProjektInfo* arrangement, ProjektInfo* project, const char* path,
                            uint32_t requestFlags, const GUID& subtype, std::string* message = nullptr);
// Ends the frame read and closes the project's DrawDib handle.
void CloseSampleDrawDib(ProjektInfo* project);
// CloseSampleDrawDib, closes the stream and releases the project's reader.
void ReleaseSampleReader(ProjektInfo* project);
// The reader of the open project of the file with a new reference, or null.
IWOXVideoStream* GetReaderOfOpenFile(const char* path);

// A new reader of an import module (one reference) for the request flags (6 when a hardware reader
// could read the file, else 2), or null. Without a registered source the file-import controller's
// reader of the module; without either no reader is made and every open below fails.
using TModuleReaderSource = IWOXVideoStream* (*)(const GUID& module, uint32_t requestFlags);
void SetModuleReaderSource(TModuleReaderSource source);

// The program's reader resolution flags (1 full, 2 half, 4 quarter, 8 small), the default request
// flags of every open; kept by the shell's settings (1 until it sets them).
uint32_t GetReaderResolutionFlags();
void SetReaderResolutionFlags(uint32_t flags);
// "full", "half", "quarter", "small" by the first set bit, else "unknown".
const char* ReaderResolutionName(uint32_t flags);

// Replaces the project's reader: the reader of an open project of the file (useOpenReader) or a
// new one of the module, opened as a stream; the project's length grows to the stream's end and
// its description is refilled. 1 opened, 0 failed (the project then has no reader).
int32_t OpenSampleVideoReader(const ProjektInfo* arrangement, ProjektInfo* project, const char* path,
                              const GUID& module, int32_t requestFlags, bool useOpenReader);
// Closes and opens the project's reader again with the request flags and subtype, under the
// shared reader lock and the wrapper's own lock so that no worker reads meanwhile; the reader's
// instance is reopened in place. 1 reopened, 0 failed or nothing to reopen.
int32_t ReopenSampleVideoReader(const ProjektInfo* arrangement, ProjektInfo* project, const char* path,
                                uint32_t requestFlags, const GUID& subtype);
// The end time (ms) of the file read by the module, the stream's frame rate in *frameRate; -1 when
// no reader opens it.
int64_t GetMediaFileLength(const char* path, const GUID& module, double* frameRate);
// The same in samples at the arrangement's rate (rounded); -1 when no reader opens it.
int64_t GetMediaFileLengthInSamples(const char* path, const ProjektInfo* arrangement, const GUID& module);

// Holds the file-import controller's flags for one open: hardware reading forced (0x2) when
// hardware is not switched off, the controller allows it, a hardware reader could read the file
// and the active display mode offers the asynchronous GPU display; otherwise hardware reading off
// (0x1). The flags the controller had come back when the guard goes. Nothing without controller.
class CReaderPoolModeGuard {
public:
    CReaderPoolModeGuard(const char* path, bool hardwareOff);
    ~CReaderPoolModeGuard();
    CReaderPoolModeGuard(const CReaderPoolModeGuard&) = delete;
    CReaderPoolModeGuard& operator=(const CReaderPoolModeGuard&) = delete;

private:
    bool m_held = false;
    uint32_t m_kept = 0;
};

// Switches the open video readers of the program's wave projects to hardware (toHardware) or to
// processor decoding: compressed movie streams go to the hardware reader unless the video options
// forbid it, hardware-decoded streams back to the processor; each by reopening the MPEG module's
// reader under the controller's flags. The pool then releases the readers of the other kind.
// 1, or 0 without controller. Traces "---> GPU/CPU Switch %s before" and, after a change,
// "... after".
int32_t SwitchVideoReadersGpuCpu(bool toHardware, bool reopenHardwareStreams);
