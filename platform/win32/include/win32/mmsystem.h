// Wave output and input, the audio mixer and their shared records. The functions live in the
// audio library (platform/audio), which plays through SDL2, a clocked null device or a capture
// file (MOVANTO_AUDIO).
#pragma once

#include "win32/types.h"
#include "win32/timeapi.h"

#include <atomic>

// Declares the wave and mixer calls together with the records and flag words they exchange. For
// sound output a caller describes the format in a WAVEFORMATEX, opens a device, prepares a WAVEHDR
// around its own memory and queues it; the device hands the header back through its flags and, if
// asked, a callback. Input runs the same way, with empty buffers going in and recorded ones coming
// out. The mixer is walked from line to control to value: line information gives a line id, the
// line's controls give control ids, and the details calls read or set values by that id.
MOVANTO_DECLARE_HANDLE(HWAVEOUT);
MOVANTO_DECLARE_HANDLE(HWAVEIN);
MOVANTO_DECLARE_HANDLE(HMIXER);
MOVANTO_DECLARE_HANDLE(HMIXEROBJ);
typedef HWAVEOUT* LPHWAVEOUT;
typedef HWAVEIN* LPHWAVEIN;
typedef HMIXER* LPHMIXER;
typedef UINT MMVERSION;

// ---------------------------------------------------------------------------------------------
// Results.
#ifndef MMSYSERR_NOERROR
#define MMSYSERR_NOERROR 0u
#endif
#define MMSYSERR_BASE 0u
#define MMSYSERR_ERROR 1u
#define MMSYSERR_BADDEVICEID 2u
#define MMSYSERR_NOTENABLED 3u
#define MMSYSERR_ALLOCATED 4u
#ifndef MMSYSERR_INVALHANDLE
// mmio.h defines this code too, under the same guard. Whichever header comes first wins silently,
// so the values in both must stay equal.
#define MMSYSERR_INVALHANDLE 5u
#endif
#define MMSYSERR_NODRIVER 6u
#define MMSYSERR_NOMEM 7u
#define MMSYSERR_NOTSUPPORTED 8u
#define MMSYSERR_BADERRNUM 9u
#define MMSYSERR_INVALFLAG 10u
#ifndef MMSYSERR_INVALPARAM
#define MMSYSERR_INVALPARAM 11u
#endif
#define MMSYSERR_HANDLEBUSY 12u
// Marks the end of the general codes and shares its value with MMSYSERR_HANDLEBUSY, so the two
// cannot both be case labels in one switch.
#define MMSYSERR_LASTERROR 12u
// Each family of codes has its own range, so one MMRESULT tells where an error came from: general
// codes are 0 to 12, wave codes 32 to 35 and mixer codes 1024 to 1026. The mmio codes, 257 to 272,
// lie between.
#define WAVERR_BASE 32u
#define WAVERR_BADFORMAT (WAVERR_BASE + 0)
#define WAVERR_STILLPLAYING (WAVERR_BASE + 1)
#define WAVERR_UNPREPARED (WAVERR_BASE + 2)
#define WAVERR_SYNC (WAVERR_BASE + 3)
#define MIXERR_BASE 1024u
#define MIXERR_INVALLINE (MIXERR_BASE + 0)
#define MIXERR_INVALCONTROL (MIXERR_BASE + 1)
#define MIXERR_INVALVALUE (MIXERR_BASE + 2)
#define MAXERRORLENGTH 256
// Sizes the name array in every capability record and in the Target of a mixer line, so changing
// it changes the layout of all of them. The terminator counts, which leaves 31 characters.
#define MAXPNAMELEN 32

// ---------------------------------------------------------------------------------------------
// Formats. The record is packed as on disk: 18 bytes.
#define WAVE_FORMAT_PCM 1
#define WAVE_FORMAT_IEEE_FLOAT 3
#pragma pack(push, 1)
// For PCM the derived fields must agree with the others: nBlockAlign is nChannels * wBitsPerSample
// / 8, and nAvgBytesPerSec is nSamplesPerSec * nBlockAlign. 16-bit stereo at 44100 Hz gives 4 and
// 176400.
typedef struct tWAVEFORMATEX {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    // Counts the format's extra bytes that follow this record, not the record itself; plain PCM
    // has none.
    WORD cbSize;
} WAVEFORMATEX, *PWAVEFORMATEX, *LPWAVEFORMATEX;
#pragma pack(pop)
// Without the packing the fields would keep their offsets, but the DWORD alignment would pad the
// end and make the record 20 bytes.
static_assert(sizeof(WAVEFORMATEX) == 18);
typedef const WAVEFORMATEX* LPCWAVEFORMATEX;

// dwFormats bits of the capability records (rate kHz, mono/stereo, 8/16 bits).
#define WAVE_FORMAT_1M08 0x00000001u
// Each rate takes four bits, in the order mono 8, stereo 8, mono 16, stereo 16. The groups 1, 2, 4
// and 48 stand for 11.025, 22.05, 44.1 and 48 kHz. WAVE_FORMAT_4S16 is bit 11: group 2 (counted
// from 0) times 4, plus 3.
#define WAVE_FORMAT_1S08 0x00000002u
#define WAVE_FORMAT_1M16 0x00000004u
#define WAVE_FORMAT_1S16 0x00000008u
#define WAVE_FORMAT_2M08 0x00000010u
#define WAVE_FORMAT_2S08 0x00000020u
#define WAVE_FORMAT_2M16 0x00000040u
#define WAVE_FORMAT_2S16 0x00000080u
#define WAVE_FORMAT_4M08 0x00000100u
#define WAVE_FORMAT_4S08 0x00000200u
#define WAVE_FORMAT_4M16 0x00000400u
#define WAVE_FORMAT_4S16 0x00000800u
#define WAVE_FORMAT_48M08 0x00001000u
#define WAVE_FORMAT_48S08 0x00002000u
#define WAVE_FORMAT_48M16 0x00004000u
#define WAVE_FORMAT_48S16 0x00008000u

// ---------------------------------------------------------------------------------------------
// Buffers.
typedef struct wavehdr_tag {
    // The caller's own memory. It must stay valid and in place until the header comes back done,
    // since the device works on it from its own thread.
    LPSTR lpData;
    DWORD dwBufferLength;
    DWORD dwBytesRecorded;
    DWORD_PTR dwUser;
    // Holds WHDR_ bits. While the device has the header, read this through LoadWaveHeaderFlags: a
    // plain read races with the device's store, and a polling loop could keep using a stale value.
    DWORD dwFlags;
    DWORD dwLoops;
    struct wavehdr_tag* lpNext;
    DWORD_PTR reserved;
} WAVEHDR, *PWAVEHDR, *LPWAVEHDR;
#define WHDR_DONE 0x00000001u
// These are independent bits that add up over a header's life: as in Windows, a prepared header
// waiting in the queue shows 0x12 and a prepared one that has come back shows 0x3.
#define WHDR_PREPARED 0x00000002u
#define WHDR_BEGINLOOP 0x00000004u
#define WHDR_ENDLOOP 0x00000008u
#define WHDR_INQUEUE 0x00000010u

namespace win32 {
// A header's flags are the hand-over between the device's thread and the caller: the device
// stores them after the data and the byte count, with release. A caller that polls WHDR_DONE
// from another thread reads them through this, so that seeing it done also sees the data.
inline DWORD LoadWaveHeaderFlags(const WAVEHDR& header) {
    // The cast is there because atomic_ref binds to a non-const DWORD; only a load follows, so the
    // header is not changed.
    return std::atomic_ref<DWORD>(const_cast<DWORD&>(header.dwFlags)).load(std::memory_order_acquire);
}
inline bool IsWaveHeaderDone(const WAVEHDR& header) {
    // Tests the single bit, because a returned header normally still carries WHDR_PREPARED. A
    // header whose flags are zero answers false, so polling one that was never queued does not
    // end.
    return (LoadWaveHeaderFlags(header) & WHDR_DONE) != 0;
}
} // namespace win32

// Positions.
#define TIME_MS 0x0001u
#define TIME_SAMPLES 0x0002u
#define TIME_BYTES 0x0004u
#define TIME_SMPTE 0x0008u
#define TIME_MIDI 0x0010u
#define TIME_TICKS 0x0020u
typedef struct mmtime_tag {
    // Names the valid member of the union: the caller stores the unit it wants, and must check
    // this again after the call before reading. If bytes were asked for and TIME_SAMPLES comes
    // back, 44100 samples of 4-byte blocks are 176400 bytes.
    UINT wType;
    union {
        DWORD ms;
        DWORD sample;
        // A DWORD of bytes at 176400 per second reaches its limit after about 6.8 hours; the
        // sample count at 44100 Hz lasts four times as long.
        DWORD cb;
        DWORD ticks;
        struct {
            BYTE hour, min, sec, frame, fps, dummy, pad[2];
        } smpte;
        struct {
            DWORD songptrpos;
        } midi;
    } u;
} MMTIME, *PMMTIME, *LPMMTIME;

// ---------------------------------------------------------------------------------------------
// Open flags and callbacks. With CALLBACK_WINDOW the messages are posted to the window (its
// thread handles them), with CALLBACK_THREAD to the thread; CALLBACK_FUNCTION runs on the
// device's thread, which must not call back into the device; CALLBACK_EVENT sets the event.
#define WAVE_MAPPER (static_cast<UINT>(-1))
#define WAVE_FORMAT_QUERY 0x0001u
#define WAVE_ALLOWSYNC 0x0002u
#define WAVE_MAPPED 0x0004u
#define WAVE_FORMAT_DIRECT 0x0008u
// The callback kind is a number within this mask, not a set of bits. CALLBACK_FUNCTION and
// CALLBACK_EVENT both contain the bit of CALLBACK_WINDOW, so mask first and then compare for
// equality.
#define CALLBACK_TYPEMASK 0x00070000u
#define CALLBACK_NULL 0x00000000u
#define CALLBACK_WINDOW 0x00010000u
#define CALLBACK_TASK 0x00020000u
#define CALLBACK_THREAD CALLBACK_TASK
#define CALLBACK_FUNCTION 0x00030000u
#define CALLBACK_EVENT 0x00050000u

#define MM_WOM_OPEN 0x3BB
#define MM_WOM_CLOSE 0x3BC
#define MM_WOM_DONE 0x3BD
#define MM_WIM_OPEN 0x3BE
#define MM_WIM_CLOSE 0x3BF
#define MM_WIM_DATA 0x3C0
// The callback function gets the same numbers as the window messages, under shorter names.
#define WOM_OPEN MM_WOM_OPEN
#define WOM_CLOSE MM_WOM_CLOSE
#define WOM_DONE MM_WOM_DONE
#define WIM_OPEN MM_WIM_OPEN
#define WIM_CLOSE MM_WIM_CLOSE
#define WIM_DATA MM_WIM_DATA
#define MM_MIXM_LINE_CHANGE 0x3D0
#define MM_MIXM_CONTROL_CHANGE 0x3D1

// The device is a plain HANDLE because output and input share this type. As in Windows, instance
// is the value given at the open, and param1 points to the WAVEHDR for WOM_DONE and WIM_DATA.
typedef void(CALLBACK* LPWAVECALLBACK)(HANDLE device, UINT message, DWORD_PTR instance, DWORD_PTR param1,
                                       DWORD_PTR param2);
typedef void(CALLBACK* WAVECALLBACK)(HANDLE, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR);

// ---------------------------------------------------------------------------------------------
// Capabilities.
#define WAVECAPS_PITCH 0x0001u
#define WAVECAPS_PLAYBACKRATE 0x0002u
#define WAVECAPS_VOLUME 0x0004u
#define WAVECAPS_LRVOLUME 0x0008u
#define WAVECAPS_SYNC 0x0010u
#define WAVECAPS_SAMPLEACCURATE 0x0020u

typedef struct tagWAVEOUTCAPSA {
    WORD wMid;
    WORD wPid;
    MMVERSION vDriverVersion;
    CHAR szPname[MAXPNAMELEN];
    DWORD dwFormats;
    WORD wChannels;
    WORD wReserved1;
    // Holds WAVECAPS_ bits. The input record has no such field, so it is 4 bytes shorter and the
    // two are not interchangeable.
    DWORD dwSupport;
} WAVEOUTCAPSA, *PWAVEOUTCAPSA, *LPWAVEOUTCAPSA;
typedef WAVEOUTCAPSA WAVEOUTCAPS;
typedef LPWAVEOUTCAPSA LPWAVEOUTCAPS;

typedef struct tagWAVEINCAPSA {
    WORD wMid;
    WORD wPid;
    MMVERSION vDriverVersion;
    CHAR szPname[MAXPNAMELEN];
    DWORD dwFormats;
    WORD wChannels;
    WORD wReserved1;
} WAVEINCAPSA, *PWAVEINCAPSA, *LPWAVEINCAPSA;
typedef WAVEINCAPSA WAVEINCAPS;
typedef LPWAVEINCAPSA LPWAVEINCAPS;

// ---------------------------------------------------------------------------------------------
// A sound file played on the default wave output: SND_FILENAME names a RIFF WAVE file of PCM;
// SND_ASYNC returns at once while it plays; SND_NODEFAULT plays nothing when the file is missing
// or unreadable (no default sound is played either way). FALSE when nothing plays.
#define SND_SYNC 0x0000u
// SND_SYNC is zero and cannot be tested for; a synchronous call is one without this bit.
#define SND_ASYNC 0x0001u
#define SND_NODEFAULT 0x0002u
#define SND_FILENAME 0x00020000u
BOOL PlaySoundA(LPCSTR sound, HMODULE module, DWORD flags);
#define PlaySound PlaySoundA

// ---------------------------------------------------------------------------------------------
// Wave output. Devices play what is written in order; a device starts playing with the first
// write unless paused. waveOutReset returns every queued buffer done and sets the position to 0.
// Device ids are 0 .. waveOutGetNumDevs() - 1, or WAVE_MAPPER for the default device.
UINT waveOutGetNumDevs();
// The id is wider here than in waveOutOpen on 64-bit builds. WAVE_MAPPER arrives zero-extended as
// 0xFFFFFFFF, so compare it with WAVE_MAPPER and not with an all-ones UINT_PTR.
MMRESULT waveOutGetDevCapsA(UINT_PTR deviceId, LPWAVEOUTCAPSA caps, UINT size);
// The callback type in flags decides how callback is read: a window, a thread, a function or an
// event. The instance value is passed on to a callback function.
MMRESULT waveOutOpen(LPHWAVEOUT device, UINT deviceId, LPCWAVEFORMATEX format, DWORD_PTR callback,
                     DWORD_PTR instance, DWORD flags);
// Follows the Windows order: reset to get queued buffers back, unprepare their headers, then
// close. WAVERR_STILLPLAYING is the code for buffers still queued.
MMRESULT waveOutClose(HWAVEOUT device);
MMRESULT waveOutPrepareHeader(HWAVEOUT device, LPWAVEHDR header, UINT size);
MMRESULT waveOutUnprepareHeader(HWAVEOUT device, LPWAVEHDR header, UINT size);
MMRESULT waveOutWrite(HWAVEOUT device, LPWAVEHDR header, UINT size);
MMRESULT waveOutPause(HWAVEOUT device);
MMRESULT waveOutRestart(HWAVEOUT device);
MMRESULT waveOutReset(HWAVEOUT device);
// Samples (or bytes, when asked) played since the open or the last reset. A device answers in
// the unit it counts in: the type it fills in may differ from the one asked for.
MMRESULT waveOutGetPosition(HWAVEOUT device, LPMMTIME time, UINT size);
MMRESULT waveOutGetID(HWAVEOUT device, UINT* deviceId);
MMRESULT waveOutGetErrorTextA(MMRESULT error, LPSTR text, UINT size);
#define waveOutGetDevCaps waveOutGetDevCapsA
#define waveOutGetErrorText waveOutGetErrorTextA

// ---------------------------------------------------------------------------------------------
// Wave input: added buffers fill in order once started; each full buffer (or, at stop and
// reset, the partly filled one) comes back with WHDR_DONE and dwBytesRecorded.
UINT waveInGetNumDevs();
MMRESULT waveInGetDevCapsA(UINT_PTR deviceId, LPWAVEINCAPSA caps, UINT size);
MMRESULT waveInOpen(LPHWAVEIN device, UINT deviceId, LPCWAVEFORMATEX format, DWORD_PTR callback,
                    DWORD_PTR instance, DWORD flags);
MMRESULT waveInClose(HWAVEIN device);
MMRESULT waveInPrepareHeader(HWAVEIN device, LPWAVEHDR header, UINT size);
MMRESULT waveInUnprepareHeader(HWAVEIN device, LPWAVEHDR header, UINT size);
MMRESULT waveInAddBuffer(HWAVEIN device, LPWAVEHDR header, UINT size);
MMRESULT waveInStart(HWAVEIN device);
MMRESULT waveInStop(HWAVEIN device);
MMRESULT waveInReset(HWAVEIN device);
MMRESULT waveInGetPosition(HWAVEIN device, LPMMTIME time, UINT size);
MMRESULT waveInGetID(HWAVEIN device, UINT* deviceId);
MMRESULT waveInGetErrorTextA(MMRESULT error, LPSTR text, UINT size);
#define waveInGetDevCaps waveInGetDevCapsA
#define waveInGetErrorText waveInGetErrorTextA

// ---------------------------------------------------------------------------------------------
// The mixer: one mixer device per wave output device.
#define MIXER_SHORT_NAME_CHARS 16
#define MIXER_LONG_NAME_CHARS 64

// Says whether an HMIXEROBJ argument carries an open handle or a device id; the rest of the top
// four bits says of which kind. MIXER_OBJECTF_HWAVEOUT is therefore 0x90000000.
#define MIXER_OBJECTF_HANDLE 0x80000000u
#define MIXER_OBJECTF_MIXER 0x00000000u
#define MIXER_OBJECTF_HMIXER (MIXER_OBJECTF_HANDLE | MIXER_OBJECTF_MIXER)
#define MIXER_OBJECTF_WAVEOUT 0x10000000u
#define MIXER_OBJECTF_HWAVEOUT (MIXER_OBJECTF_HANDLE | MIXER_OBJECTF_WAVEOUT)
#define MIXER_OBJECTF_WAVEIN 0x20000000u
#define MIXER_OBJECTF_HWAVEIN (MIXER_OBJECTF_HANDLE | MIXER_OBJECTF_WAVEIN)
// Covers only the top four bits, so the query number in the low four can share the flags word:
// 0x80000003 is a mixer handle combined with a lookup by component type.
#define MIXER_OBJECTF_TYPEMASK 0xF0000000u

typedef struct tagMIXERCAPSA {
    WORD wMid;
    WORD wPid;
    MMVERSION vDriverVersion;
    CHAR szPname[MAXPNAMELEN];
    DWORD fdwSupport;
    DWORD cDestinations;
} MIXERCAPSA, *PMIXERCAPSA, *LPMIXERCAPSA;
typedef MIXERCAPSA MIXERCAPS;
typedef LPMIXERCAPSA LPMIXERCAPS;

#define MIXERLINE_LINEF_ACTIVE 0x00000001u
#define MIXERLINE_LINEF_DISCONNECTED 0x00008000u
#define MIXERLINE_LINEF_SOURCE 0x80000000u

#define MIXERLINE_COMPONENTTYPE_DST_FIRST 0x0000u
#define MIXERLINE_COMPONENTTYPE_DST_UNDEFINED 0x0000u
#define MIXERLINE_COMPONENTTYPE_DST_DIGITAL 0x0001u
#define MIXERLINE_COMPONENTTYPE_DST_LINE 0x0002u
#define MIXERLINE_COMPONENTTYPE_DST_MONITOR 0x0003u
#define MIXERLINE_COMPONENTTYPE_DST_SPEAKERS 0x0004u
#define MIXERLINE_COMPONENTTYPE_DST_HEADPHONES 0x0005u
#define MIXERLINE_COMPONENTTYPE_DST_TELEPHONE 0x0006u
#define MIXERLINE_COMPONENTTYPE_DST_WAVEIN 0x0007u
#define MIXERLINE_COMPONENTTYPE_DST_VOICEIN 0x0008u
// The 0x1000 bit separates sources from destinations: speakers are 0x0004, wave output as a source
// is 0x1008.
#define MIXERLINE_COMPONENTTYPE_SRC_FIRST 0x1000u
#define MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED 0x1000u
#define MIXERLINE_COMPONENTTYPE_SRC_DIGITAL 0x1001u
#define MIXERLINE_COMPONENTTYPE_SRC_LINE 0x1002u
#define MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE 0x1003u
#define MIXERLINE_COMPONENTTYPE_SRC_SYNTHESIZER 0x1004u
#define MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC 0x1005u
#define MIXERLINE_COMPONENTTYPE_SRC_TELEPHONE 0x1006u
#define MIXERLINE_COMPONENTTYPE_SRC_PCSPEAKER 0x1007u
#define MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT 0x1008u
#define MIXERLINE_COMPONENTTYPE_SRC_AUXILIARY 0x1009u
#define MIXERLINE_COMPONENTTYPE_SRC_ANALOG 0x100Au

#define MIXERLINE_TARGETTYPE_UNDEFINED 0u
#define MIXERLINE_TARGETTYPE_WAVEOUT 1u
#define MIXERLINE_TARGETTYPE_WAVEIN 2u

typedef struct tagMIXERLINEA {
    // The caller sets this to the record's size before the call. dwUser is pointer-sized, so that
    // size differs between 32-bit and 64-bit builds; use sizeof.
    DWORD cbStruct;
    DWORD dwDestination;
    DWORD dwSource;
    DWORD dwLineID;
    DWORD fdwLine;
    DWORD_PTR dwUser;
    DWORD dwComponentType;
    DWORD cChannels;
    DWORD cConnections;
    DWORD cControls;
    CHAR szShortName[MIXER_SHORT_NAME_CHARS];
    CHAR szName[MIXER_LONG_NAME_CHARS];
    struct {
        DWORD dwType;
        DWORD dwDeviceID;
        WORD wMid;
        WORD wPid;
        MMVERSION vDriverVersion;
        CHAR szPname[MAXPNAMELEN];
    } Target;
} MIXERLINEA, *PMIXERLINEA, *LPMIXERLINEA;
typedef MIXERLINEA MIXERLINE;
typedef LPMIXERLINEA LPMIXERLINE;

#define MIXER_GETLINEINFOF_DESTINATION 0x00000000u
// The query is a number, not bits: 3 is a lookup by component type, not source plus line id. It
// also decides which fields of the line are input, here dwDestination and dwSource together.
#define MIXER_GETLINEINFOF_SOURCE 0x00000001u
#define MIXER_GETLINEINFOF_LINEID 0x00000002u
#define MIXER_GETLINEINFOF_COMPONENTTYPE 0x00000003u
#define MIXER_GETLINEINFOF_TARGETTYPE 0x00000004u
#define MIXER_GETLINEINFOF_QUERYMASK 0x0000000Fu

#define MIXERCONTROL_CONTROLF_UNIFORM 0x00000001u
#define MIXERCONTROL_CONTROLF_MULTIPLE 0x00000002u
#define MIXERCONTROL_CONTROLF_DISABLED 0x80000000u

// A control type is class, units and a number added up: MIXERCONTROL_CONTROLTYPE_VOLUME is
// 0x50000000 + 0x00030000 + 1. The units tell which details record carries the value, BOOLEAN or
// UNSIGNED.
#define MIXERCONTROL_CT_CLASS_MASK 0xF0000000u
#define MIXERCONTROL_CT_CLASS_SWITCH 0x20000000u
#define MIXERCONTROL_CT_CLASS_FADER 0x50000000u
#define MIXERCONTROL_CT_CLASS_LIST 0x70000000u
#define MIXERCONTROL_CT_UNITS_MASK 0x00FF0000u
#define MIXERCONTROL_CT_UNITS_BOOLEAN 0x00010000u
#define MIXERCONTROL_CT_UNITS_UNSIGNED 0x00030000u
#define MIXERCONTROL_CONTROLTYPE_BOOLEAN 0x20010000u
#define MIXERCONTROL_CONTROLTYPE_ONOFF 0x20010001u
#define MIXERCONTROL_CONTROLTYPE_MUTE 0x20010002u
#define MIXERCONTROL_CONTROLTYPE_FADER 0x50030000u
#define MIXERCONTROL_CONTROLTYPE_VOLUME 0x50030001u
#define MIXERCONTROL_CONTROLTYPE_SINGLESELECT 0x70010000u
#define MIXERCONTROL_CONTROLTYPE_MUX 0x70010001u
// The extra 0x01000000 marks lists that allow several selections. It lies outside both the class
// and the units mask, so masking with either loses the difference.
#define MIXERCONTROL_CONTROLTYPE_MULTIPLESELECT 0x71010000u
#define MIXERCONTROL_CONTROLTYPE_MIXER 0x71010001u

typedef struct tagMIXERCONTROLA {
    DWORD cbStruct;
    DWORD dwControlID;
    DWORD dwControlType;
    DWORD fdwControl;
    DWORD cMultipleItems;
    CHAR szShortName[MIXER_SHORT_NAME_CHARS];
    CHAR szName[MIXER_LONG_NAME_CHARS];
    union {
        struct {
            LONG lMinimum;
            LONG lMaximum;
        } s1;
        struct {
            DWORD dwMinimum;
            DWORD dwMaximum;
        } s2;
        // Keeps the union at 24 bytes whichever member is used; the size check below depends on
        // it.
        DWORD dwReserved[6];
    } Bounds;
    union {
        DWORD cSteps;
        DWORD cbCustomData;
        DWORD dwReserved[6];
    } Metrics;
} MIXERCONTROLA, *PMIXERCONTROLA, *LPMIXERCONTROLA;
static_assert(sizeof(MIXERCONTROLA) == 148);
typedef MIXERCONTROLA MIXERCONTROL;
typedef LPMIXERCONTROLA LPMIXERCONTROL;

typedef struct tagMIXERLINECONTROLSA {
    DWORD cbStruct;
    DWORD dwLineID;
    // Both names share one DWORD: the id is read for MIXER_GETLINECONTROLSF_ONEBYID, the type for
    // MIXER_GETLINECONTROLSF_ONEBYTYPE.
    union {
        DWORD dwControlID;
        DWORD dwControlType;
    };
    DWORD cControls;
    // Size of one array element, so pamxctrl must have room for cControls times this: 3 controls
    // need 444 bytes.
    DWORD cbmxctrl;
    LPMIXERCONTROLA pamxctrl;
} MIXERLINECONTROLSA, *PMIXERLINECONTROLSA, *LPMIXERLINECONTROLSA;
typedef MIXERLINECONTROLSA MIXERLINECONTROLS;
typedef LPMIXERLINECONTROLSA LPMIXERLINECONTROLS;

#define MIXER_GETLINECONTROLSF_ALL 0x00000000u
#define MIXER_GETLINECONTROLSF_ONEBYID 0x00000001u
#define MIXER_GETLINECONTROLSF_ONEBYTYPE 0x00000002u
#define MIXER_GETLINECONTROLSF_QUERYMASK 0x0000000Fu

typedef struct tMIXERCONTROLDETAILS {
    DWORD cbStruct;
    DWORD dwControlID;
    DWORD cChannels;
    // One storage for two uses; where a handle is wider than a DWORD, setting cMultipleItems
    // leaves the rest of hwndOwner unchanged.
    union {
        HWND hwndOwner;
        DWORD cMultipleItems;
    };
    // Size of one item, not of the whole array. paDetails holds one item per channel, times
    // cMultipleItems for controls with several: a stereo volume has 2 channels, 4 bytes each, 8 in
    // all.
    DWORD cbDetails;
    LPVOID paDetails;
} MIXERCONTROLDETAILS, *PMIXERCONTROLDETAILS, *LPMIXERCONTROLDETAILS;

typedef struct tagMIXERCONTROLDETAILS_LISTTEXTA {
    DWORD dwParam1;
    DWORD dwParam2;
    CHAR szName[MIXER_LONG_NAME_CHARS];
} MIXERCONTROLDETAILS_LISTTEXTA, *PMIXERCONTROLDETAILS_LISTTEXTA, *LPMIXERCONTROLDETAILS_LISTTEXTA;
typedef MIXERCONTROLDETAILS_LISTTEXTA MIXERCONTROLDETAILS_LISTTEXT;
typedef struct tMIXERCONTROLDETAILS_BOOLEAN {
    LONG fValue;
} MIXERCONTROLDETAILS_BOOLEAN, *PMIXERCONTROLDETAILS_BOOLEAN, *LPMIXERCONTROLDETAILS_BOOLEAN;
typedef struct tMIXERCONTROLDETAILS_UNSIGNED {
    DWORD dwValue;
} MIXERCONTROLDETAILS_UNSIGNED, *PMIXERCONTROLDETAILS_UNSIGNED, *LPMIXERCONTROLDETAILS_UNSIGNED;

#define MIXER_GETCONTROLDETAILSF_VALUE 0x00000000u
#define MIXER_GETCONTROLDETAILSF_LISTTEXT 0x00000001u
#define MIXER_GETCONTROLDETAILSF_QUERYMASK 0x0000000Fu
#define MIXER_SETCONTROLDETAILSF_VALUE 0x00000000u
#define MIXER_SETCONTROLDETAILSF_CUSTOM 0x00000001u
#define MIXER_SETCONTROLDETAILSF_QUERYMASK 0x0000000Fu

UINT mixerGetNumDevs();
MMRESULT mixerGetDevCapsA(UINT_PTR mixerId, LPMIXERCAPSA caps, UINT size);
// As in Windows, a callback window is told of changes through MM_MIXM_LINE_CHANGE and
// MM_MIXM_CONTROL_CHANGE.
MMRESULT mixerOpen(LPHMIXER mixer, UINT mixerId, DWORD_PTR callback, DWORD_PTR instance, DWORD flags);
MMRESULT mixerClose(HMIXER mixer);
MMRESULT mixerGetID(HMIXEROBJ object, UINT* mixerId, DWORD flags);
MMRESULT mixerGetLineInfoA(HMIXEROBJ object, LPMIXERLINEA line, DWORD flags);
MMRESULT mixerGetLineControlsA(HMIXEROBJ object, LPMIXERLINECONTROLSA controls, DWORD flags);
MMRESULT mixerGetControlDetailsA(HMIXEROBJ object, LPMIXERCONTROLDETAILS details, DWORD flags);
// Has no A suffix, unlike the getter, which can also return item names as text.
MMRESULT mixerSetControlDetails(HMIXEROBJ object, LPMIXERCONTROLDETAILS details, DWORD flags);
#define mixerGetDevCaps mixerGetDevCapsA
#define mixerGetLineInfo mixerGetLineInfoA
#define mixerGetLineControls mixerGetLineControlsA
#define mixerGetControlDetails mixerGetControlDetailsA
