// Wave output: written buffers play in order on a device stream; each played buffer comes back
// done through the open call's callback (posted window message, thread message, function or
// event). The stream runs from the open to the close; pausing makes it play silence.
//
// The device's thread (SDL's callback or the null clock) works on fixed rings only: written
// headers reach it through one ring, played ones leave it through another, and the notifier
// thread, which looks every 2 ms, tells the callbacks. The device's thread allocates nothing,
// takes no lock and posts no message; it wakes the notifier at once (a semaphore) only when many
// played buffers wait, so that a period costs no system call.
#include "audio/testing.h"
#include "spsc_ring.h"
#include "wave_common.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

namespace win32::audio {
namespace {

using HeaderRing = SpscRing<WAVEHDR*, kQueuedHeaders>;

struct WaveOut final : OutputSource, NotifiedDevice {
    UINT deviceId = 0;
    Format format;
    Callback callback;
    std::mutex writeLock;               // between writing threads; never taken by the device's thread
    HeaderRing queued;                  // written: the writers push, the device's thread (or a reset) takes
    HeaderRing played;                  // done: the device's thread (or a reset) pushes, the notifier takes
    std::atomic<size_t> outstanding{0}; // written and not yet told done
    size_t headOffset = 0;              // bytes of the first queued buffer already played
    std::atomic<bool> paused{false};
    std::atomic<uint64_t> playedBytes{0};
    std::unique_ptr<Stream> stream;

    HWAVEOUT Handle() { return reinterpret_cast<HWAVEOUT>(this); }

    size_t Render(uint8_t* out, size_t bytes) override {
        size_t written = 0;
        WAVEHDR* h = nullptr;
        while (!paused.load(std::memory_order_acquire) && written < bytes && queued.Front(&h)) {
            // A length that is no whole number of frames plays its whole frames only.
            const size_t usable = h->dwBufferLength - h->dwBufferLength % format.block;
            const size_t n = std::min<size_t>(usable - headOffset, bytes - written);
            memcpy(out + written, h->lpData + headOffset, n);
            written += n;
            headOffset += n;
            if (headOffset >= usable) {
                queued.Drop();
                headOffset = 0;
                MarkHeaderDone(h);
                played.Push(h); // never full: it holds no more than were written
            }
        }
        playedBytes.store(playedBytes.load(std::memory_order_relaxed) + written, std::memory_order_release);
        FillSilence(format, out + written, bytes - written);
        if (played.Size() >= kWakeNotifierAt)
            WakeNotifier();
        return written;
    }

    // Tells the callback of every played header; under the notifier's lock.
    void Deliver() override {
        WAVEHDR* h = nullptr;
        while (played.Pop(&h)) {
            callback.Notify(reinterpret_cast<HANDLE>(Handle()), MM_WOM_DONE, reinterpret_cast<DWORD_PTR>(h));
            outstanding.fetch_sub(1, std::memory_order_acq_rel);
        }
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

size_t RunWaveOutPeriodForTesting(HWAVEOUT device, void* out, size_t bytes, double* nanoseconds) {
    WaveOut* w = Find(device);
    if (!w)
        return 0;
    const auto t0 = std::chrono::steady_clock::now();
    const size_t played = RunOutputPeriod(w, w->deviceId, w->format, static_cast<uint8_t*>(out), bytes);
    const auto t1 = std::chrono::steady_clock::now();
    if (nanoseconds)
        *nanoseconds = std::chrono::duration<double, std::nano>(t1 - t0).count();
    return played;
}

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
    ListOpenedDevice(std::move(w), Handles(), device, MM_WOM_OPEN)->stream->Start();
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutClose(HWAVEOUT device) {
    return CloseListedDevice(Find(device), device, Handles(), MM_WOM_CLOSE);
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
    std::lock_guard<std::mutex> g(w->writeLock);
    const DWORD flags = LoadHeaderFlags(header);
    if (flags & WHDR_INQUEUE)
        return WAVERR_STILLPLAYING;
    if (w->outstanding.load(std::memory_order_acquire) >= kQueuedHeaders)
        return MMSYSERR_NOMEM;
    w->outstanding.fetch_add(1, std::memory_order_acq_rel);
    StoreHeaderFlags(header, (flags & ~WHDR_DONE) | WHDR_INQUEUE);
    w->queued.Push(header); // room: the queued ones are outstanding too
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutPause(HWAVEOUT device) {
    WaveOut* w = Find(device);
    if (!w)
        return MMSYSERR_INVALHANDLE;
    w->paused.store(true, std::memory_order_release);
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutRestart(HWAVEOUT device) {
    WaveOut* w = Find(device);
    if (!w)
        return MMSYSERR_INVALHANDLE;
    w->paused.store(false, std::memory_order_release);
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutReset(HWAVEOUT device) {
    WaveOut* w = Find(device);
    if (!w)
        return MMSYSERR_INVALHANDLE;
    // With the stream stopped no render runs: this thread takes the device thread's side of both
    // rings until the stream starts again.
    w->stream->Stop();
    {
        std::lock_guard<std::recursive_mutex> g(NotifierLock());
        w->Deliver(); // what played before the reset comes back first
        WAVEHDR* h = nullptr;
        while (w->queued.Pop(&h)) {
            MarkHeaderDone(h);
            w->played.Push(h);
        }
        w->headOffset = 0;
        w->playedBytes.store(0, std::memory_order_release);
        w->paused.store(false, std::memory_order_release);
        w->Deliver();
    }
    w->stream->Start();
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutGetPosition(HWAVEOUT device, LPMMTIME time, UINT size) {
    WaveOut* w = Find(device);
    if (!w)
        return MMSYSERR_INVALHANDLE;
    return FillPosition(time, size, w->playedBytes.load(std::memory_order_acquire), w->format,
                        NullPositionInBytes());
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
