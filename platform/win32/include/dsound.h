// DirectSound: a device object and its sound buffers, over the audio library's devices. The
// program reaches DirectSoundCreate and DirectSoundEnumerateA through LoadLibrary("dsound") and
// GetProcAddress, as on Windows; they are declared here for the pointer types and for tests.
#pragma once

#include <unknwn.h>

#include "win32/mmsystem.h"

// Declares a COM-style sound interface over result codes, flag sets and plain structures. A caller
// obtains an IDirectSound from DirectSoundCreate, sets its cooperative level, then describes a
// buffer in a DSBUFFERDESC and receives an IDirectSoundBuffer from CreateSoundBuffer. Sound data
// goes in between Lock and Unlock, and Play, Stop and the position calls steer it. Both interfaces
// derive from IUnknown, so reference counts govern their lifetime.
#define _FACDS 0x878
// Puts the failure bit and facility 0x878 in the high word and the code in the low word: code 10
// gives 0x8878000A, code 30 gives 0x8878001E. The code has to fit in 16 bits, or it would disturb
// the facility.
#define MAKE_DSHRESULT(code) static_cast<HRESULT>(0x88780000u | static_cast<uint32_t>(code))
#define DS_OK 0
// The severity bit is clear, so SUCCEEDED accepts it. Its code is the same 10 as in
// DSERR_ALLOCATED, 0x8878000A, which means the full value has to be compared and not just the low
// word.
#define DS_NO_VIRTUALIZATION static_cast<HRESULT>(0x0878000Au)
#define DSERR_ALLOCATED MAKE_DSHRESULT(10)
#define DSERR_CONTROLUNAVAIL MAKE_DSHRESULT(30)
// This alias and the others to E_ and CLASS_E_ names are general COM codes without facility 0x878,
// so a check on the facility does not catch every DSERR_ value.
#define DSERR_INVALIDPARAM E_INVALIDARG
#define DSERR_INVALIDCALL MAKE_DSHRESULT(50)
#define DSERR_GENERIC E_FAIL
#define DSERR_PRIOLEVELNEEDED MAKE_DSHRESULT(70)
#define DSERR_OUTOFMEMORY E_OUTOFMEMORY
#define DSERR_BADFORMAT MAKE_DSHRESULT(100)
#define DSERR_UNSUPPORTED E_NOTIMPL
#define DSERR_NODRIVER MAKE_DSHRESULT(120)
#define DSERR_ALREADYINITIALIZED MAKE_DSHRESULT(130)
#define DSERR_NOAGGREGATION CLASS_E_NOAGGREGATION
#define DSERR_BUFFERLOST MAKE_DSHRESULT(150)
#define DSERR_OTHERAPPHASPRIO MAKE_DSHRESULT(160)
#define DSERR_UNINITIALIZED MAKE_DSHRESULT(170)
#define DSERR_NOINTERFACE E_NOINTERFACE

// Cooperative levels.
#define DSSCL_NORMAL 1u
// The levels are numbers, not bits: 3 is also 1 | 2, so compare for equality.
#define DSSCL_PRIORITY 2u
#define DSSCL_EXCLUSIVE 3u
#define DSSCL_WRITEPRIMARY 4u

// Buffer flags.
#define DSBCAPS_PRIMARYBUFFER 0x00000001u
// These are single bits, combined in the dwFlags of a buffer description. In DirectSound the CTRL
// bits must be requested at creation; a control that was not requested answers
// DSERR_CONTROLUNAVAIL later.
#define DSBCAPS_STATIC 0x00000002u
#define DSBCAPS_LOCHARDWARE 0x00000004u
#define DSBCAPS_LOCSOFTWARE 0x00000008u
#define DSBCAPS_CTRL3D 0x00000010u
#define DSBCAPS_CTRLFREQUENCY 0x00000020u
#define DSBCAPS_CTRLPAN 0x00000040u
#define DSBCAPS_CTRLVOLUME 0x00000080u
#define DSBCAPS_CTRLPOSITIONNOTIFY 0x00000100u
#define DSBCAPS_CTRLFX 0x00000200u
#define DSBCAPS_STICKYFOCUS 0x00004000u
#define DSBCAPS_GLOBALFOCUS 0x00008000u
#define DSBCAPS_GETCURRENTPOSITION2 0x00010000u
#define DSBCAPS_MUTE3DATMAXDISTANCE 0x00020000u
#define DSBCAPS_LOCDEFER 0x00040000u

// The request bit for Play is 1, while GetStatus reports looping as 4. A buffer that plays in a
// loop therefore has status 1 | 4 = 5, and the two LOOPING names are not interchangeable.
#define DSBPLAY_LOOPING 0x00000001u
#define DSBSTATUS_PLAYING 0x00000001u
#define DSBSTATUS_BUFFERLOST 0x00000002u
#define DSBSTATUS_LOOPING 0x00000004u
#define DSBLOCK_FROMWRITECURSOR 0x00000001u
#define DSBLOCK_ENTIREBUFFER 0x00000002u

#define DSBSIZE_MIN 4
#define DSBSIZE_MAX 0x0FFFFFFF
#define DSBFREQUENCY_MIN 100
#define DSBFREQUENCY_MAX 200000
// Zero lies outside the range 100 to 200000, which leaves it free to mean the rate of the buffer's
// own format.
#define DSBFREQUENCY_ORIGINAL 0
#define DSBPAN_LEFT (-10000)
#define DSBPAN_CENTER 0
#define DSBPAN_RIGHT 10000
// Volume and pan count hundredths of a decibel, so -10000 is -100 dB. The maximum of 0 is the
// unchanged level: the scale attenuates and does not amplify.
#define DSBVOLUME_MIN (-10000)
#define DSBVOLUME_MAX 0

#define DSSPEAKER_HEADPHONE 1u
#define DSSPEAKER_MONO 2u
#define DSSPEAKER_QUAD 3u
#define DSSPEAKER_STEREO 4u
#define DSSPEAKER_SURROUND 5u

#define DSCAPS_PRIMARYMONO 0x00000001u
#define DSCAPS_PRIMARYSTEREO 0x00000002u
#define DSCAPS_PRIMARY8BIT 0x00000004u
#define DSCAPS_PRIMARY16BIT 0x00000008u
#define DSCAPS_CONTINUOUSRATE 0x00000010u
#define DSCAPS_EMULDRIVER 0x00000020u
#define DSCAPS_SECONDARYMONO 0x00000100u
#define DSCAPS_SECONDARYSTEREO 0x00000200u
#define DSCAPS_SECONDARY8BIT 0x00000400u
#define DSCAPS_SECONDARY16BIT 0x00000800u

typedef struct _DSCAPS {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwMinSecondarySampleRate;
    DWORD dwMaxSecondarySampleRate;
    DWORD dwPrimaryBuffers;
    DWORD dwMaxHwMixingAllBuffers;
    DWORD dwMaxHwMixingStaticBuffers;
    DWORD dwMaxHwMixingStreamingBuffers;
    DWORD dwFreeHwMixingAllBuffers;
    DWORD dwFreeHwMixingStaticBuffers;
    DWORD dwFreeHwMixingStreamingBuffers;
    DWORD dwMaxHw3DAllBuffers;
    DWORD dwMaxHw3DStaticBuffers;
    DWORD dwMaxHw3DStreamingBuffers;
    DWORD dwFreeHw3DAllBuffers;
    DWORD dwFreeHw3DStaticBuffers;
    DWORD dwFreeHw3DStreamingBuffers;
    DWORD dwTotalHwMemBytes;
    DWORD dwFreeHwMemBytes;
    DWORD dwMaxContigFreeHwMemBytes;
    DWORD dwUnlockTransferRateHwBuffers;
    DWORD dwPlayCpuOverheadSwBuffers;
    DWORD dwReserved1;
    DWORD dwReserved2;
} DSCAPS, *LPDSCAPS;
// 24 DWORDs of 4 bytes make 96. The size is part of the interface, since callers put it in dwSize.
static_assert(sizeof(DSCAPS) == 96);
typedef const DSCAPS* LPCDSCAPS;

typedef struct _DSBCAPS {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwBufferBytes;
    DWORD dwUnlockTransferRate;
    DWORD dwPlayCpuOverhead;
} DSBCAPS, *LPDSBCAPS;
static_assert(sizeof(DSBCAPS) == 20);

// The description without the 3D algorithm (older callers) and with it; both sizes are taken.
typedef struct _DSBUFFERDESC1 {
    // The caller fills this in, and it tells which of the two layouts follows. The first five
    // fields match in both, but guid3DAlgorithm may be read only after the size shows it is there:
    // with 8-byte pointers the sizes are 24 and 40.
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwBufferBytes;
    DWORD dwReserved;
    LPWAVEFORMATEX lpwfxFormat;
} DSBUFFERDESC1, *LPDSBUFFERDESC1;
typedef struct _DSBUFFERDESC {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwBufferBytes;
    DWORD dwReserved;
    LPWAVEFORMATEX lpwfxFormat;
    GUID guid3DAlgorithm;
} DSBUFFERDESC, *LPDSBUFFERDESC;
typedef const DSBUFFERDESC* LPCDSBUFFERDESC;

struct IDirectSoundBuffer;
typedef IDirectSoundBuffer* LPDIRECTSOUNDBUFFER;
typedef LPDIRECTSOUNDBUFFER* LPLPDIRECTSOUNDBUFFER;

DEFINE_GUID(IID_IDirectSound, 0x6D0A5E10, 0x3C1B, 0x4E57, 0x9A, 0x41, 0x4D, 0x56, 0x41, 0x55, 0x44, 0x01);
DEFINE_GUID(IID_IDirectSoundBuffer, 0x6D0A5E11, 0x3C1B, 0x4E57, 0x9A, 0x41, 0x4D, 0x56, 0x41, 0x55, 0x44,
            0x02);

// A sound buffer. The primary buffer only sets the device's format; secondary buffers play
// their memory once or looping, the play cursor following what the device consumed.
struct IDirectSoundBuffer : public IUnknown {
    // The order of declaration fixes the slots of the method table after those of IUnknown.
    // Inserting or moving a method breaks callers compiled against the old order.
    STDMETHOD(GetCaps)(LPDSBCAPS caps) PURE;
    STDMETHOD(GetCurrentPosition)(LPDWORD playCursor, LPDWORD writeCursor) PURE;
    STDMETHOD(GetFormat)(LPWAVEFORMATEX format, DWORD sizeAllocated, LPDWORD sizeWritten) PURE;
    STDMETHOD(GetVolume)(LPLONG volume) PURE;
    STDMETHOD(GetPan)(LPLONG pan) PURE;
    STDMETHOD(GetFrequency)(LPDWORD frequency) PURE;
    STDMETHOD(GetStatus)(LPDWORD status) PURE;
    // The buffer is circular, so a range running past the end comes back in two pieces. With 1000
    // bytes, offset 800 and length 300, the first piece has 200 bytes and the second has 100 from
    // the start of the buffer.
    STDMETHOD(Lock)
    (DWORD offset, DWORD bytes, LPVOID* first, LPDWORD firstBytes, LPVOID* second, LPDWORD secondBytes,
     DWORD flags) PURE;
    STDMETHOD(Unlock)(LPVOID first, DWORD firstBytes, LPVOID second, DWORD secondBytes) PURE;
    STDMETHOD(Play)(DWORD reserved, DWORD priority, DWORD flags) PURE;
    STDMETHOD(Stop)() PURE;
    STDMETHOD(SetCurrentPosition)(DWORD position) PURE;
    STDMETHOD(SetFormat)(LPCWAVEFORMATEX format) PURE;
    STDMETHOD(SetVolume)(LONG volume) PURE;
    STDMETHOD(SetPan)(LONG pan) PURE;
    STDMETHOD(SetFrequency)(DWORD frequency) PURE;
    STDMETHOD(Restore)() PURE;

protected:
    // Protected, so deleting through an interface pointer does not compile; a holder gives up its
    // reference with Release.
    ~IDirectSoundBuffer() = default;
};

struct IDirectSound : public IUnknown {
    STDMETHOD(CreateSoundBuffer)(LPCDSBUFFERDESC desc, LPDIRECTSOUNDBUFFER* buffer, LPUNKNOWN outer) PURE;
    STDMETHOD(GetCaps)(LPDSCAPS caps) PURE;
    STDMETHOD(DuplicateSoundBuffer)(LPDIRECTSOUNDBUFFER original, LPDIRECTSOUNDBUFFER* duplicate) PURE;
    STDMETHOD(SetCooperativeLevel)(HWND window, DWORD level) PURE;
    STDMETHOD(Compact)() PURE;
    STDMETHOD(GetSpeakerConfig)(LPDWORD config) PURE;
    STDMETHOD(SetSpeakerConfig)(DWORD config) PURE;
    STDMETHOD(Initialize)(const GUID* device) PURE;

protected:
    ~IDirectSound() = default;
};
typedef IDirectSound* LPDIRECTSOUND;

// Returning FALSE ends the enumeration, by the DirectSound convention.
typedef BOOL(CALLBACK* LPDSENUMCALLBACKA)(LPGUID guid, LPCSTR description, LPCSTR module, LPVOID context);
// Must keep the signature and calling convention of DirectSoundCreate below: the address from
// GetProcAddress is cast to this type, and the compiler cannot check that cast.
typedef HRESULT(WINAPI* LPDIRECTSOUNDCREATE)(const GUID* device, LPDIRECTSOUND* ds, LPUNKNOWN outer);
typedef HRESULT(WINAPI* LPDIRECTSOUNDENUMERATEA)(LPDSENUMCALLBACKA callback, LPVOID context);

// The primary driver (a null GUID) first, then every output device with a GUID that stays the
// same between runs for the same device name.
extern "C" HRESULT WINAPI DirectSoundEnumerateA(LPDSENUMCALLBACKA callback, LPVOID context);
// A null or all-zero GUID opens the default device; an unknown one gives DSERR_NODRIVER.
extern "C" HRESULT WINAPI DirectSoundCreate(const GUID* device, LPDIRECTSOUND* ds, LPUNKNOWN outer);
