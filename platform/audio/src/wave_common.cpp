/*
 * Holds the steps that wave input and output have in common: callback dispatch, capability names,
 * error texts, positions and header preparation. A Callback is filled by Set when a device opens,
 * and Notify later routes each message by the stored kind. Header calls work on the flags in the
 * caller's own record, so a header is prepared first, then queued, and can be unprepared only once
 * it has left the queue. Apart from Callback's fields, nothing here keeps state between calls.
 */
#include "wave_common.h"

#include "win32/synch.h"
#include "win32/user.h"

#include <algorithm>
#include <cstring>

namespace win32::audio {

// Must succeed before Notify is used. An unknown kind returns false with kind already overwritten,
// so the caller has to drop the object, as waveInOpen does.
bool Callback::Set(DWORD flags, DWORD_PTR callback, DWORD_PTR inst) {
    kind = flags & CALLBACK_TYPEMASK;
    switch (kind) {
    case CALLBACK_NULL:
    case CALLBACK_WINDOW:
    case CALLBACK_THREAD:
    case CALLBACK_FUNCTION:
    case CALLBACK_EVENT:
        break;
    default:
        return false;
    }
    // Window, function and event kinds without a target become CALLBACK_NULL, which spares Notify
    // a null check before it calls or signals. A thread target of 0 is kept.
    if (kind != CALLBACK_NULL && kind != CALLBACK_THREAD && !callback)
        kind = CALLBACK_NULL; // no target: nothing to tell
    target = callback;
    instance = inst;
    return true;
}

// Window and thread targets get the device in wParam and param1 in lParam through a posted
// message. A function runs at once on the calling thread, with whatever locks that thread holds.
void Callback::Notify(HANDLE device, UINT message, DWORD_PTR param1) const {
    switch (kind) {
    case CALLBACK_WINDOW:
        PostMessageA(reinterpret_cast<HWND>(target), message, reinterpret_cast<WPARAM>(device),
                     static_cast<LPARAM>(param1));
        break;
    case CALLBACK_THREAD:
        PostThreadMessageA(static_cast<DWORD>(target), message, reinterpret_cast<WPARAM>(device),
                           static_cast<LPARAM>(param1));
        break;
    case CALLBACK_FUNCTION:
        reinterpret_cast<LPWAVECALLBACK>(target)(device, message, instance, param1, 0);
        break;
    case CALLBACK_EVENT:
        // An event carries no message or header, so the waiter has to look at the header flags to
        // learn what finished.
        SetEvent(reinterpret_cast<HANDLE>(target));
        break;
    default:
        break;
    }
}

void FillCapsName(CHAR (&out)[MAXPNAMELEN], const std::string& name) {
    // Clearing the whole field supplies the terminator, since the copy below adds none.
    memset(out, 0, sizeof out);
    // At most 31 bytes, never ending inside a UTF-8 sequence: a cut before a continuation byte
    // moves back to the start of its character.
    size_t n = std::min(name.size(), sizeof out - 1);
    // Only a name that is cut needs the check. With 30 ASCII bytes and a two-byte character, n
    // starts at 31 on the continuation byte and moves back to 30, dropping the character whole.
    if (n < name.size())
        while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80)
            --n;
    memcpy(out, name.data(), n);
}

DWORD AllFormats() {
    return 0xFFFFu; // 11.025 to 48 kHz, mono and stereo, 8 and 16 bits
}

// An unknown code empties the caller's text and returns MMSYSERR_BADERRNUM, so the buffer is
// terminated in either case.
MMRESULT ErrorText(MMRESULT error, LPSTR text, UINT size) {
    static const struct {
        MMRESULT code;
        const char* text;
    } kTexts[] = {
        {MMSYSERR_NOERROR, "The command completed successfully."},
        {MMSYSERR_ERROR, "An unspecified error occurred."},
        {MMSYSERR_BADDEVICEID, "The device identifier is out of range."},
        {MMSYSERR_NOTENABLED, "The driver could not be enabled."},
        {MMSYSERR_ALLOCATED, "The device is already in use by another application."},
        {MMSYSERR_INVALHANDLE, "The device handle is invalid."},
        {MMSYSERR_NODRIVER, "No device driver is installed."},
        {MMSYSERR_NOMEM, "There is not enough memory for the operation."},
        {MMSYSERR_NOTSUPPORTED, "The function is not supported by the device."},
        {MMSYSERR_BADERRNUM, "The error number is not defined."},
        {MMSYSERR_INVALFLAG, "An invalid flag was passed."},
        {MMSYSERR_INVALPARAM, "An invalid parameter was passed."},
        {MMSYSERR_HANDLEBUSY, "The handle is being used by another thread."},
        {WAVERR_BADFORMAT, "The device cannot play or record this format."},
        {WAVERR_STILLPLAYING, "Buffers are still queued on the device."},
        {WAVERR_UNPREPARED, "The wave header was not prepared."},
        {WAVERR_SYNC, "The device is synchronous and cannot be opened without WAVE_ALLOWSYNC."},
        {MIXERR_INVALLINE, "The mixer line is invalid."},
        {MIXERR_INVALCONTROL, "The mixer control is invalid."},
        {MIXERR_INVALVALUE, "The value is out of range for the mixer control."},
    };
    if (!text || size == 0)
        return MMSYSERR_INVALPARAM;
    for (const auto& t : kTexts) {
        if (t.code == error) {
            // A short buffer gets a cut text with room for the terminator: size 6 gives "The c".
            const size_t n = std::min<size_t>(strlen(t.text), size - 1);
            memcpy(text, t.text, n);
            text[n] = '\0';
            return MMSYSERR_NOERROR;
        }
    }
    text[0] = '\0';
    return MMSYSERR_BADERRNUM;
}

// Answers in the unit asked for where it can and rewrites wType otherwise, so the caller must read
// wType back before picking a union member. format.block must not be zero, nor format.rate for
// milliseconds.
MMRESULT FillPosition(LPMMTIME time, UINT size, uint64_t bytes, const Format& format, bool bytesOnly) {
    if (!time || size < sizeof(MMTIME))
        return MMSYSERR_INVALPARAM;
    const uint64_t frames = bytes / format.block;
    if (bytesOnly || time->wType == TIME_BYTES) {
        time->wType = TIME_BYTES;
        time->u.cb = static_cast<DWORD>(bytes);
    } else if (time->wType == TIME_MS) {
        // At 44100 Hz with 4-byte blocks, 176400 bytes are 44100 frames and so 1000 ms. The
        // product is formed in 64 bits; only the result is narrowed to DWORD, where it wraps.
        time->u.ms = static_cast<DWORD>(frames * 1000 / format.rate);
    } else {
        time->wType = TIME_SAMPLES; // what the devices count in for every other request
        time->u.sample = static_cast<DWORD>(frames);
    }
    return MMSYSERR_NOERROR;
}

// A null data pointer passes only with a length of zero.
bool HeaderOk(LPWAVEHDR h, UINT size) {
    return h && size >= sizeof(WAVEHDR) && (h->lpData || h->dwBufferLength == 0);
}

MMRESULT PrepareWaveHeader(bool deviceOpen, LPWAVEHDR header, UINT size) {
    if (!deviceOpen)
        return MMSYSERR_INVALHANDLE;
    if (!HeaderOk(header, size))
        return MMSYSERR_INVALPARAM;
    const DWORD flags = LoadHeaderFlags(header);
    // A queued header belongs to the device, whose thread also stores these flags; changing them
    // here could undo its update.
    if (flags & WHDR_INQUEUE)
        return WAVERR_STILLPLAYING;
    StoreHeaderFlags(header, flags | WHDR_PREPARED);
    return MMSYSERR_NOERROR;
}

MMRESULT UnprepareWaveHeader(bool deviceOpen, LPWAVEHDR header, UINT size) {
    if (!deviceOpen)
        return MMSYSERR_INVALHANDLE;
    // HeaderOk is not used here, so a header whose data pointer was already cleared can still be
    // unprepared.
    if (!header || size < sizeof(WAVEHDR))
        return MMSYSERR_INVALPARAM;
    const DWORD flags = LoadHeaderFlags(header);
    if (flags & WHDR_INQUEUE)
        return WAVERR_STILLPLAYING;
    StoreHeaderFlags(header, flags & ~WHDR_PREPARED);
    return MMSYSERR_NOERROR;
}

} // namespace win32::audio
