// The video reader of a media file's wave project: opening it with diagnostics (a failed open
// names the codec to install and logs the reader's conditions), beginning and ending the frame
// read with the project's DrawDib handle, finding the reader of a file already open, reopening
// the readers when the resolution or the hardware options change, the audio reader of the file
// and the description file that remembers what the reader learnt.
#pragma once

#include "Formate/import/FrameFetch.h"
#include "Formate/import/ImportInterfaces.h"
#include "model/records/ProjektInfo.h"

#include <string>

struct PlayListEntry;

// The arrangement flag that opens every reader with the init flag 0x40000.
#define PI_FLAG_READER_INIT_40000 0x20000u
#define READER_INIT_FLAG_40000 0x40000u
// The arrangement flag under which a reopen asks for the request flags 0x3000 too.
#define PI_FLAG_REOPEN_0x800 0x800u
// The flag of a media file's project whose audio was imported: its audio reader is kept.
#define PI_FLAG_AUDIO_READER_KEPT 0x20000000u

// Request flags: the readers' flags taken from each project's description (reopening an
// arrangement's readers); the reader rebuilds its frame table; a reopened audio reader is opened
// with 0x1000 when the request has it.
#define REOPEN_FLAGS_FROM_DESCRIPTION 0x10u
#define READER_REBUILD_FRAME_TABLE 0x10000u
#define AUDIO_OPEN_REBUILD 0x1000u
// The TV recorder's state while it records in timeshift mode.
#define VIDEO_RECORDER_STATE_TIMESHIFT 4

// The import type whose files never get a description file.
DEFINE_GUID(WOX_IMPORT_TYPE_NO_DESCRIPTION, 0xD42AB085, 0x7E24, 0x460F, 0x9B, 0xFB, 0x9A, 0xDE, 0x54, 0x2A,
            0x81, 0xB9);
// True for a module id that may have a description file saved (neither null nor the one above).
bool IsDescribedModule(const GUID& module);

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
// is logged at severity 5. With update, a success saves the file's description (the path form of
// UpdateSampleMediaInfo) when the file's import module (given, else asked of the import
// controller) is a described one. E_POINTER without reader or description record.
HRESULT OpenReaderWithDiagnostics(IWOXVideoStream* reader, ReaderDescription** description, const char* path,
                                  const GUID& subtype, uint32_t initFlags, const ProjektInfo* arrangement,
                                  std::string* message, const GUID* importModule = nullptr,
                                  bool update = false);
// The project's own reader and description through OpenReaderWithDiagnostics; a success saves the
// project's description file when it changed and the file's import module is a described one.
HRESULT OpenSampleReader(ProjektInfo* project, const char* path, const GUID& subtype, uint32_t requestFlags,
                         const ProjektInfo* arrangement, std::string* message,
                         const GUID* importModule = nullptr);
// Opens the project's reader, begins the frame read, reads the stream information and opens the
// project's DrawDib handle; false (the stream closed again) when any step fails. The project's crop
// size becomes the source rectangle's size (0, 0 unless the stream states one), and a stream with
// the capture flag sets the project's PI_BYTE_CAPTURE_STREAM.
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
// The file-import controller's reader of the module, the program's source.
IWOXVideoStream* ImportControllerModuleReader(const GUID& module, uint32_t requestFlags);

// The program's reader resolution flags (1 full, 2 half, 4 quarter, 8 small), the default request
// flags of every open; kept by the shell's settings (1 until it sets them).
uint32_t GetReaderResolutionFlags();
void SetReaderResolutionFlags(uint32_t flags);
// "full", "half", "quarter", "small" by the first set bit, else "unknown".
const char* ReaderResolutionName(uint32_t flags);

// Replaces the project's reader: the reader of an open project of the file (useOpenReader) or a
// new one of the module, opened as a stream; the project's length grows to the stream's end (on
// the stream's frame grid for the program's own media) and its description is refilled, and saved
// when it changed unless the module is WOX_IMPORT_TYPE_NO_DESCRIPTION. 1 opened, 0 failed (the
// project then has no reader).
int32_t OpenSampleVideoReader(const ProjektInfo* arrangement, ProjektInfo* project, const char* path,
                              const GUID& module, int32_t requestFlags, bool useOpenReader,
                              std::string* message = nullptr);
// A new video wave project of the file (at the arrangement's rate, else the default) with its
// reader open; it remembers the path it was opened with. Null when the reader does not open (the
// project is closed again); the reader's reason then goes into message when given.
ProjektInfo* CreateSampleForFile(const char* path, const ProjektInfo* arrangement, const GUID& module,
                                 int32_t requestFlags, bool useOpenReader, std::string* message = nullptr);
// Media of the program's own folder, or of a "Plugins" folder holding video-effect files: their
// lengths are kept on the frame grid and their readers are never reopened.
bool IsProgramOwnMedia(const char* path);
// Closes and opens the project's reader again with the request flags and subtype, under the
// shared reader lock and the wrapper's own lock so that no worker reads meanwhile; the reader's
// instance is reopened in place. 1 reopened, 0 failed or nothing to reopen.
// An audio reader kept for the file (flag PI_FLAG_AUDIO_READER_KEPT of its open project) is
// closed meanwhile and opened again after.
int32_t ReopenSampleVideoReader(const ProjektInfo* arrangement, ProjektInfo* project, const char* path,
                                uint32_t requestFlags, const GUID& subtype);
// Reopens the readers of the arrangement's video projects (every open one with allProjects) whose
// stream format code meets the mask (-1: all) with the request flags, or with each project's own
// flags from its description (REOPEN_FLAGS_FROM_DESCRIPTION); the program's own media and movie
// streams already open with exactly those flags stay. True when any project matched.
bool ReopenReadersOfArrangement(const ProjektInfo* arrangement, uint32_t requestFlags, uint32_t formatMask,
                                const GUID& subtype, bool allProjects);
// Tells the readers of the arrangement's projects whose stream format code meets the mask to deliver
// their frames in the subtype from now on (readers without colour-format support are passed over).
// Answers how many readers took the format.
int32_t AnnounceReaderColorFormat(const ProjektInfo* arrangement, uint32_t formatMask, const GUID& subtype);
// The same for every arrangement of the program.
bool ReopenAllVideoReaders(uint32_t requestFlags, uint32_t formatMask, const GUID& subtype);
// Rebuilds the frame table of the object's source: its reader is reopened with the resolution
// flags plus READER_REBUILD_FRAME_TABLE, the recorded state forgotten, the description saved, the
// audio reader restarted and the reader opened again with the resolution flags. False without
// source reader or when a reopen fails.
bool RecreateFrameTable(PlayListEntry* object);

// Saves the project's description file when its reader description changed (refilled from its
// reader); true when saved.
bool UpdateSampleMediaInfo(ProjektInfo* project);
// The same for a file without project: a temporary project takes the file's description file,
// is refilled from the reader and saved when it changed.
bool UpdateSampleMediaInfo(const char* path, IUnknown* reader);

// Opens the audio reader of the file (OpenAudio, then BeginAudioRead(0, 0)) after handing it the
// recorded state of the file's description (the project's, when its video reader comes from
// another module, else the description file's); with update, a described import module (given,
// else asked) has the description saved. E_POINTER without reader or path; E_FAIL (the reader
// closed again) when the reader reports an empty file.
HRESULT OpenAudioReader(IWOXBasicAudioReader* reader, const char* path, ProjektInfo* project,
                        const WOXAudioReaderState* state, int32_t openFlags, IUnknown* userInterface,
                        const GUID* importModule, bool update);
// The same; on success the project keeps the audio reader (one reference, replacing the one
// kept before) until it is freed or released.
HRESULT OpenAudioReaderForSample(IWOXBasicAudioReader* reader, const char* path, ProjektInfo* project,
                                 const WOXAudioReaderState* state, int32_t openFlags, IUnknown* userInterface,
                                 const GUID* importModule, bool update);
// Stops, closes and releases the audio reader the project keeps.
void ReleaseSampleAudioReader(ProjektInfo* project);
// The end time (ms) of the file read by the module, the stream's frame rate in *frameRate; -1 when
// no reader opens it.
int64_t GetMediaFileLength(const char* path, const GUID& module, double* frameRate);
// The same in samples at the arrangement's rate (rounded); -1 when no reader opens it.
int64_t GetMediaFileLengthInSamples(const char* path, const ProjektInfo* arrangement, const GUID& module);
// The same with the module of the file's import type (asked of the import controller); -1 when
// the file's type names no module.
int64_t GetMediaFileLengthByName(const char* path, const ProjektInfo* arrangement);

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

// Switches the open video readers of the program's video projects to hardware (toHardware) or to
// processor decoding: compressed movie streams go to the hardware reader unless the video options
// forbid it, hardware-decoded streams back to the processor; each by reopening the MPEG module's
// reader under the controller's flags, and the audio a project kept through the new reader. The
// pool then releases the readers of the other kind. The switch is marked running meanwhile. 1, or
// 0 without controller or when an audio reopen failed. Traces "---> GPU/CPU Switch %s before" and,
// after a change, "... after".
int32_t SwitchVideoReadersGpuCpu(bool toHardware, bool reopenHardwareStreams);
