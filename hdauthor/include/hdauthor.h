/* hdauthor: HD DVD, Blu-ray (BDMV), AVCHD and BDAV disc authoring library.
 * C interface. Every function returns a 32-bit error code (0 = success); ErrorToString and
 * ErrorToStringW turn any code into text. Functions ending in W take wchar_t text, their narrow
 * twins UTF-8 text. Handles are opaque; the library creates and frees them. */
#ifndef HDAUTHOR_H
#define HDAUTHOR_H

#include <stdint.h>
#include <wchar.h>

#if defined(HDAUTHOR_BUILDING)
#define HDAUTHOR_API __attribute__((visibility("default")))
#else
#define HDAUTHOR_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t HdErrorCode;

typedef struct HdSpuEncoder* SpuEncoderHandle;
typedef struct HdStreamScanState* StreamScanState;
typedef struct HdMuxerContext* MuxerContext;
typedef struct HdMuxStream* MuxStream;

/* Text of a code into buffer (at most size bytes, zero-terminated). 0, or E_OUTOFMEMORY
 * (0x8007000E). A null buffer writes nothing. */
HDAUTHOR_API HdErrorCode ErrorToString(HdErrorCode code, char* buffer, uint32_t size);
/* Text of a code into buffer (at most size characters, zero-terminated). Always 0: codes of
 * facility 0x401/0x403 take the library's text of their low 16 bits, other codes the system's. */
HDAUTHOR_API HdErrorCode ErrorToStringW(HdErrorCode code, wchar_t* buffer, uint32_t size);

/* ---- Multiplexers ----
 * A context collects elementary streams (one video stream first, then up to 8 audio and 32
 * graphics streams), takes their bytes piece by piece through MuxData and hands the finished
 * stream to the output callback in whole units (32 source packets of 192 bytes on the Blu-ray
 * transport stream). The callback's non-zero status stops the context and is returned by the
 * call that triggered it and by every later call. */
typedef uint32_t (*MuxOutputCallback)(uintptr_t user, const uint8_t* data, uint32_t length);

/* AddStream flags (the stream kind; tested in this order, a later bit wins). */
#define MUX_STREAM_LPCM 0x10u /* LPCM from WAVE data (0x20 alike) */
#define MUX_STREAM_LPCM_ALT 0x20u
#define MUX_STREAM_MPEG_AUDIO 0x40u /* MPEG-1 Layer II (program stream only) */
#define MUX_STREAM_AC3 0x80u
#define MUX_STREAM_SUBPICTURE 0x2u /* program stream only */
#define MUX_STREAM_MPEG2 0x8u
#define MUX_STREAM_MPEG2_HD 0x400u
#define MUX_STREAM_H264 0x1000u
#define MUX_STREAM_BD_GRAPHICS 0x800u /* interactive-graphics segments */

/* MuxData flags. */
#define MUX_DATA_WAVEFORMAT 0x10u     /* data is an 18-byte WAVEFORMATEX record */
#define MUX_DATA_STILL_PICTURE 0x200u /* data is one whole still picture (program stream) */
/* The bytes stay unchanged and readable until ExitMuxer returns: they are read where they are
 * instead of being copied into the stream's queue (sample data and elementary streams). */
#define MUX_DATA_KEEP 0x1000u

/* HD DVD program-stream context (2048-byte packs; each video object unit reaches the callback
 * whole, its navigation pack filled in). It takes MPEG-2 video (0x8), LPCM (0x10) and MPEG-1
 * Layer II audio (0x40); other kinds are refused with 0x04010BC1. */
HDAUTHOR_API HdErrorCode InitMuxer(MuxerContext* outContext, uint32_t videoStandard,
                                   MuxOutputCallback outputCallback, uintptr_t callbackUser);
/* Blu-ray transport-stream context (192-byte source packets). */
HDAUTHOR_API HdErrorCode InitBlurayMuxer(MuxerContext* outContext, uint32_t videoStandard,
                                         MuxOutputCallback outputCallback, uintptr_t callbackUser);
/* Adds a stream of the kind the flags select; the two reserved arguments are not read. */
HDAUTHOR_API HdErrorCode AddStream(MuxerContext context, uint32_t reserved1, uint32_t reserved2,
                                   uint32_t flags, MuxStream* outStream);
/* A compressed-audio stream (MPEG audio, AC-3) read from a file by MuxData; 0x04010BCB when the
 * file cannot be opened (no stream is added then). */
HDAUTHOR_API HdErrorCode AddFileStream(MuxerContext context, const char* fileName, uint32_t flags,
                                       MuxStream* outStream);
/* Hands length bytes to one stream and multiplexes what can be. outConsumed (optional) receives
 * the bytes taken. For a file-fed stream data is not read (length only has to be non-zero). */
HDAUTHOR_API HdErrorCode MuxData(MuxerContext context, MuxStream stream, const void* data, uint32_t length,
                                 uint32_t* outConsumed, uint32_t flags);
/* Ends every stream, writes the rest of the output and frees the context in every case. */
HDAUTHOR_API HdErrorCode ExitMuxer(MuxerContext context);

/* ---- Blu-ray, AVCHD and BDAV discs ----
 * Progress of a disc write: (total, position, phase 1..6, user); a non-zero answer stops the
 * write with 0x04030000. */
typedef uint32_t (*BdProgressCallback)(uint32_t total, uint32_t position, uint32_t phase, uintptr_t user);

/* Reads a Blu-ray (BDMV), AVCHD or BDAV description and writes the disc structure below
 * outputFolder (the clips' streams already in its BDMV/STREAM folder). secondFolder is kept with
 * the project; progress and logFile may be null. Every failure after the start is appended to
 * logFile as its "Error: %08lx - " line. A write that fails removes the files and the (then empty)
 * folders it made; the clips' streams stay. */
HDAUTHOR_API HdErrorCode ParseBluRayDescW(const wchar_t* descriptionFile, const wchar_t* outputFolder,
                                          const wchar_t* secondFolder, BdProgressCallback progress,
                                          uintptr_t progressUser, const wchar_t* logFile);
HDAUTHOR_API HdErrorCode ParseBluRayDesc(const char* descriptionFile, const char* outputFolder,
                                         const char* secondFolder, BdProgressCallback progress,
                                         uintptr_t progressUser, const char* logFile);

/* ---- HD DVD discs ----
 * Progress of an HD DVD run: (totalUnits, currentUnits, phase 1..7, user), units of 64 KiB of
 * input; a non-zero answer cancels the run with 0x04010000. */
typedef uint32_t (*HdDvdProgressFn)(uint32_t totalUnits, uint32_t currentUnits, uint32_t phase,
                                    uintptr_t user);

/* Reads an HD DVD description and writes the menu EVOs, the information files of every title
 * set and of the VMG and their backup copies into outputFolder (which must exist; its path is
 * used as a prefix of the file names, so it ends with '/'). The titles' EVO files get their VOBU
 * links in place. previousFolder (may be null) is searched first for title sets authored in an
 * earlier run. progress and logFile may be null; a description that is rejected appends one
 * "Error: %08lx - " line to logFile. A run that fails removes the files it wrote (a file it had
 * begun to overwrite included); the titles keep the links written into them. */
HDAUTHOR_API HdErrorCode ParseHDDVDDescW(const wchar_t* descriptionFile, const wchar_t* outputFolder,
                                         const wchar_t* previousFolder, HdDvdProgressFn progress,
                                         uintptr_t progressUser, const wchar_t* logFile);
/* The same with UTF-8 paths of any length. */
HDAUTHOR_API HdErrorCode ParseHDDVDDesc(const char* descriptionFile, const char* outputFolder,
                                        const char* previousFolder, HdDvdProgressFn progress,
                                        uintptr_t progressUser, const char* logFile);

/* ---- Codec-kit file feeding ----
 * Reads an MPEG video elementary stream from an open file handle (from its current position),
 * cuts it into the units MuxData expects (one picture each, a sequence header joined to the
 * picture after it, the sequence end code alone) and hands each to videoCallback; between the
 * pictures it hands a second file's data to the other callback. The handles stay open. A
 * callback's non-zero status ends the call with that status; a failed read gives 0x0401232D. */
typedef uint32_t (*CodecKitCallback)(const uint8_t* data, uint32_t length, uintptr_t user);

/* audioFile may be null; otherwise audioChunk (> 0) bytes of it go to audioCallback at each
 * picture, and what is left after the video. */
HDAUTHOR_API HdErrorCode muxEmuCodeckit(void* videoFile, void* audioFile, CodecKitCallback videoCallback,
                                        CodecKitCallback audioCallback, uint32_t audioChunk, uintptr_t user);
/* As muxEmuCodeckit with a WAVE file: its 44-byte header goes first, and the end marker "END "
 * once the samples are used up. */
HDAUTHOR_API HdErrorCode muxEmuCodeckitPCM(void* videoFile, void* waveFile, CodecKitCallback videoCallback,
                                           CodecKitCallback audioCallback, uint32_t audioChunk,
                                           uintptr_t user);
/* The whole subpicture file goes to subpictureCallback once, at the first picture. */
HDAUTHOR_API HdErrorCode muxEmuCodeckitSPU(void* videoFile, void* subpictureFile,
                                           CodecKitCallback videoCallback,
                                           CodecKitCallback subpictureCallback, uintptr_t user);

/* ---- HD DVD navigation-pack scanner ----
 * Cuts a client's program stream (2048-byte packs, handed in pieces of any size) into video
 * object units, writes the cell number into each navigation pack, resets its VOBU search
 * information and hands the packs back one whole unit at a time, one unit behind the input.
 * A scan-info file receives one 48-byte record per unit and, at the end, the pack total. */
typedef uint32_t (*NavPackOutputCallback)(const uint8_t* packs, uint32_t length, uintptr_t user);

typedef struct StreamScanParamsW {
    uint32_t reserved[2]; /* not read */
    const wchar_t* scanInfoFile;
    uint8_t cellListMode;       /* non-zero: cells from cellStarts; 0: from cellLength */
    uint64_t cellLength;        /* 90 kHz; only the low 32 bits are used; must not be 0 */
    const uint64_t* cellStarts; /* 90 kHz start of cell i + 1 at entry i; entry 0 not read */
    uint32_t cellStartCount;
} StreamScanParamsW;

typedef struct StreamScanParams {
    uint32_t reserved[2];
    const char* scanInfoFile; /* UTF-8 */
    uint8_t cellListMode;
    uint64_t cellLength;
    const uint64_t* cellStarts;
    uint32_t cellStartCount;
} StreamScanParams;

HDAUTHOR_API HdErrorCode nppBeginStreamScanW(const StreamScanParamsW* params, NavPackOutputCallback callback,
                                             uintptr_t user, StreamScanState* outState);
HDAUTHOR_API HdErrorCode nppBeginStreamScan(const StreamScanParams* params, NavPackOutputCallback callback,
                                            uintptr_t user, StreamScanState* outState);
/* A pack without a pack header gives 0x0401232A and stops the scan (only ending is possible). */
HDAUTHOR_API HdErrorCode nppScanBuffer(StreamScanState state, const void* data, uint32_t length);
/* Bytes held in the unit buffer; always 0. */
HDAUTHOR_API HdErrorCode nppGetBuffer(StreamScanState state, uint32_t* outByteCount);
/* Hands over the last unit, completes the scan-info file and frees the state. When the callback
 * refuses the last unit its code is returned and the state stays (call again or give up). */
HDAUTHOR_API HdErrorCode nppEndStreamScan(StreamScanState state);

/* ---- Blu-ray menu graphics ---------------------------------------------------------------- */

/* An encoder of the menus a Blu-ray description names (their interactive-graphics segments). */
HDAUTHOR_API HdErrorCode zbdCreateSpuEncoderW(const wchar_t* descriptionFile, SpuEncoderHandle* outHandle);
HDAUTHOR_API HdErrorCode zbdCreateSpuEncoder(const char* descriptionFile, SpuEncoderHandle* outHandle);
/* With data, copies the encoding of the menu there (the buffer holds *size bytes as asked
 * before); without, writes its size. */
HDAUTHOR_API HdErrorCode zbdGetEncodedSpu(SpuEncoderHandle handle, uint32_t menuIndex, uint32_t* size,
                                          uint8_t* data);
HDAUTHOR_API HdErrorCode zbdReleaseSpuEncoder(SpuEncoderHandle handle);

#ifdef __cplusplus
}
#endif

#endif /* HDAUTHOR_H */
