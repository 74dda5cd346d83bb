// Wave output: written buffers play in order on a device stream; each played buffer comes back
// done through the open call's callback (posted window message, thread message, function or
// event). The stream runs from the open to the close; pausing makes it play silence.
#include "wave_common.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <vector>

namespace win32::audio {
namespace {

struct WaveOut final : OutputSource {
    std::mutex lock;
    UINT deviceId = 0;
    Format format;
    Callback callback;
    std::deque<WAVEHDR*> queue;
    size_t headOffset = 0; // bytes of the first queued buffer already played
    bool paused = false;
    uint64_t playedBytes = 0;
    std::unique_ptr<Stream> stream;

    HWAVEOUT Handle() { return reinterpret_cast<HWAVEOUT>(this); }

    size_t Render(uint8_t* out, size_t bytes) override {
        std::vector<WAVEHDR*> done;
        size_t written = 0;
        {
            std::lock_guard<std::mutex> g(lock);
            while (!paused && written < bytes && !queue.empty()) {
                WAVEHDR* h = queue.front();
                // A length that is no whole number of frames plays its whole frames only.
                const size_t usable = h->dwBufferLength - h->dwBufferLength % format.block;
                const size_t n = std::min<size_t>(usable - headOffset, bytes - written);
                memcpy(out + written, h->lpData + headOffset, n);
                written += n;
                headOffset += n;
                if (headOffset >= usable) {
                    queue.pop_front();
                    headOffset = 0;
                    MarkHeaderDone(h);
                    done.push_back(h);
                }
            }
            playedBytes += written;
        }
        FillSilence(format, out + written, bytes - written);
        for (WAVEHDR* h : done)
            callback.Notify(reinterpret_cast<HANDLE>(Handle()), MM_WOM_DONE, reinterpret_cast<DWORD_PTR>(h));
        return written;
    }
};

HandleSet& Handles() {
    static auto* h = new HandleSet;
    return *h;
}

WaveOut* Find(HWAVEOUT h) {
    return Handles().Has(h) ? reinterpret_cast<WaveOut*>(h) : nullptr;
}

} // namespace
} // namespace win32::audio

using namespace win32::audio;

UINT waveOutGetNumDevs() {
    return static_cast<UINT>(OutputDeviceNames().size());
}

MMRESULT waveOutGetDevCapsA(UINT_PTR deviceId, LPWAVEOUTCAPSA caps, UINT size) {
    if (!caps || size == 0)
        return MMSYSERR_INVALPARAM;
    UINT id = static_cast<UINT>(deviceId);
    if (WaveOut* w =
            Handles().Has(reinterpret_cast<void*>(deviceId)) ? reinterpret_cast<WaveOut*>(deviceId) : nullptr)
        id = w->deviceId;
    const std::vector<std::string> names = OutputDeviceNames();
    if (id == WAVE_MAPPER)
        id = 0;
    if (id >= names.size())
        return MMSYSERR_BADDEVICEID;
    WAVEOUTCAPSA c{};
    c.wMid = 1;
    c.wPid = 1;
    // The driver is SDL's audio: its major and minor version.
    SDL_version v{};
    SDL_GetVersion(&v);
    c.vDriverVersion = static_cast<MMVERSION>((v.major << 8) | v.minor);
    FillCapsName(c.szPname, names[id]);
    c.dwFormats = AllFormats();
    c.wChannels = 2;
    c.dwSupport = WAVECAPS_VOLUME | WAVECAPS_LRVOLUME;
    memcpy(caps, &c, std::min<size_t>(size, sizeof c));
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutOpen(LPHWAVEOUT device, UINT deviceId, LPCWAVEFORMATEX format, DWORD_PTR callback,
                     DWORD_PTR instance, DWORD flags) {
    if (!format)
        return MMSYSERR_INVALPARAM;
    const UINT count = waveOutGetNumDevs();
    if (deviceId != WAVE_MAPPER && deviceId >= count)
        return MMSYSERR_BADDEVICEID;
    if (count == 0)
        return MMSYSERR_NODRIVER;
    Format f;
    if (!AcceptFormat(format, &f))
        return WAVERR_BADFORMAT;
    if (flags & WAVE_FORMAT_QUERY)
        return MMSYSERR_NOERROR;
    if (!device)
        return MMSYSERR_INVALPARAM;
    auto w = std::make_unique<WaveOut>();
    if (!w->callback.Set(flags, callback, instance))
        return MMSYSERR_INVALFLAG;
    w->deviceId = deviceId == WAVE_MAPPER ? 0 : deviceId;
    w->format = f;
    if (MMRESULT r = OpenOutput(deviceId, f, w.get(), &w->stream))
        return r;
    WaveOut* raw = w.release();
    Handles().Add(raw);
    *device = raw->Handle();
    raw->callback.Notify(reinterpret_cast<HANDLE>(raw->Handle()), MM_WOM_OPEN, 0);
    raw->stream->Start();
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutClose(HWAVEOUT device) {
    WaveOut* w = Find(device);
    if (!w)
        return MMSYSERR_INVALHANDLE;
    {
        std::lock_guard<std::mutex> g(w->lock);
        if (!w->queue.empty())
            return WAVERR_STILLPLAYING;
    }
    Handles().Remove(w);
    w->stream.reset(); // no render runs after this
    w->callback.Notify(reinterpret_cast<HANDLE>(device), MM_WOM_CLOSE, 0);
    delete w;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutPrepareHeader(HWAVEOUT device, LPWAVEHDR header, UINT size) {
    return PrepareWaveHeader(Find(device) != nullptr, header, size);
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT device, LPWAVEHDR header, UINT size) {
    return UnprepareWaveHeader(Find(device) != nullptr, header, size);
}

MMRESULT waveOutWrite(HWAVEOUT device, LPWAVEHDR header, UINT size) {
    WaveOut* w = Find(device);
    if (!w)
        return MMSYSERR_INVALHANDLE;
    if (!HeaderOk(header, size))
        return MMSYSERR_INVALPARAM;
    if (!(LoadHeaderFlags(header) & WHDR_PREPARED))
        return WAVERR_UNPREPARED;
    std::lock_guard<std::mutex> g(w->lock);
    const DWORD flags = LoadHeaderFlags(header);
    if (flags & WHDR_INQUEUE)
        return WAVERR_STILLPLAYING;
    StoreHeaderFlags(header, (flags & ~WHDR_DONE) | WHDR_INQUEUE);
    w->queue.push_back(header);
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutPause(HWAVEOUT device) {
    WaveOut* w = Find(device);
    if (!w)
        return MMSYSERR_INVALHANDLE;
    std::lock_guard<std::mutex> g(w->lock);
    w->paused = true;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutRestart(HWAVEOUT device) {
    WaveOut* w = Find(device);
    if (!w)
        return MMSYSERR_INVALHANDLE;
    std::lock_guard<std::mutex> g(w->lock);
    w->paused = false;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutReset(HWAVEOUT device) {
    WaveOut* w = Find(device);
    if (!w)
        return MMSYSERR_INVALHANDLE;
    std::deque<WAVEHDR*> returned;
    {
        std::lock_guard<std::mutex> g(w->lock);
        returned.swap(w->queue);
        w->headOffset = 0;
        w->playedBytes = 0;
        w->paused = false;
        for (WAVEHDR* h : returned)
            MarkHeaderDone(h);
    }
    for (WAVEHDR* h : returned)
        w->callback.Notify(reinterpret_cast<HANDLE>(device), MM_WOM_DONE, reinterpret_cast<DWORD_PTR>(h));
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutGetPosition(HWAVEOUT device, LPMMTIME time, UINT size) {
    WaveOut* w = Find(device);
    if (!w)
        return MMSYSERR_INVALHANDLE;
    std::lock_guard<std::mutex> g(w->lock);
    return FillPosition(time, size, w->playedBytes, w->format, NullPositionInBytes());
}

MMRESULT waveOutGetID(HWAVEOUT device, UINT* deviceId) {
    WaveOut* w = Find(device);
    if (!w)
        return MMSYSERR_INVALHANDLE;
    if (!deviceId)
        return MMSYSERR_INVALPARAM;
    *deviceId = w->deviceId;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutGetErrorTextA(MMRESULT error, LPSTR text, UINT size) {
    return ErrorText(error, text, size);
}
