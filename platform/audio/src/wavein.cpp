// Wave input: added buffers fill in order from the device stream once started; a full buffer
// comes back done through the callback (MM_WIM_DATA). Stop returns the partly filled buffer,
// reset every buffer.
//
// As with wave output, the device's thread works on fixed rings only (added headers in, filled
// ones out) and the notifier thread tells the callbacks: it allocates nothing, takes no lock and
// posts no message.
#include "spsc_ring.h"
#include "wave_common.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace win32::audio {
namespace {

using HeaderRing = SpscRing<WAVEHDR*, kQueuedHeaders>;

struct WaveIn final : InputSink, NotifiedDevice {
    UINT deviceId = 0;
    Format format;
    Callback callback;
    std::mutex addLock;                 // between adding threads; never taken by the device's thread
    HeaderRing queued;                  // added: the adders push, the device's thread (or a halt) takes
    HeaderRing filled;                  // done: the device's thread (or a halt) pushes, the notifier takes
    std::atomic<size_t> outstanding{0}; // added and not yet told done
    std::atomic<bool> started{false};
    std::atomic<uint64_t> recordedBytes{0};
    std::unique_ptr<Stream> stream;

    HWAVEIN Handle() { return reinterpret_cast<HWAVEIN>(this); }

    void Deliver(const uint8_t* data, size_t bytes) override {
        uint64_t recorded = 0;
        WAVEHDR* h = nullptr;
        while (started.load(std::memory_order_acquire) && bytes > 0 && queued.Front(&h)) {
            const size_t usable = h->dwBufferLength - h->dwBufferLength % format.block;
            const size_t n = std::min<size_t>(usable - h->dwBytesRecorded, bytes);
            memcpy(h->lpData + h->dwBytesRecorded, data, n);
            h->dwBytesRecorded += static_cast<DWORD>(n);
            recorded += n;
            data += n;
            bytes -= n;
            if (h->dwBytesRecorded >= usable) {
                queued.Drop();
                MarkHeaderDone(h);
                filled.Push(h); // never full: it holds no more than were added
            }
        }
        if (recorded)
            recordedBytes.store(recordedBytes.load(std::memory_order_relaxed) + recorded,
                                std::memory_order_release);
        if (filled.Size() >= kWakeNotifierAt)
            WakeNotifier();
    }

    // Tells the callback of every filled header; under the notifier's lock.
    void Deliver() override {
        WAVEHDR* h = nullptr;
        while (filled.Pop(&h)) {
            callback.Notify(reinterpret_cast<HANDLE>(Handle()), MM_WIM_DATA, reinterpret_cast<DWORD_PTR>(h));
            outstanding.fetch_sub(1, std::memory_order_acq_rel);
        }
    }
};

HandleSet& Handles() {
    static auto* h = new HandleSet;
    return *h;
}

WaveIn* Find(HWAVEIN h) {
    return Handles().Has(h) ? reinterpret_cast<WaveIn*>(h) : nullptr;
}

// Stops the stream; with all, every queued buffer returns, else only a partly filled first one.
// With the stream stopped no delivery runs: this thread takes the device thread's side of both
// rings.
void Halt(WaveIn* w, bool all) {
    w->stream->Stop();
    w->started.store(false, std::memory_order_release);
    std::lock_guard<std::recursive_mutex> g(NotifierLock());
    w->Deliver(); // what filled before the halt comes back first
    WAVEHDR* h = nullptr;
    while (w->queued.Front(&h) && (all || h->dwBytesRecorded > 0)) {
        w->queued.Drop();
        MarkHeaderDone(h);
        w->filled.Push(h);
        if (!all)
            break;
    }
    if (all)
        w->recordedBytes.store(0, std::memory_order_release);
    w->Deliver();
}

} // namespace
} // namespace win32::audio

using namespace win32::audio;

UINT waveInGetNumDevs() {
    return static_cast<UINT>(InputDeviceNames().size());
}

MMRESULT waveInGetDevCapsA(UINT_PTR deviceId, LPWAVEINCAPSA caps, UINT size) {
    if (!caps || size == 0)
        return MMSYSERR_INVALPARAM;
    UINT id = static_cast<UINT>(deviceId);
    if (Handles().Has(reinterpret_cast<void*>(deviceId)))
        id = reinterpret_cast<WaveIn*>(deviceId)->deviceId;
    const std::vector<std::string> names = InputDeviceNames();
    if (id == WAVE_MAPPER)
        id = 0;
    if (id >= names.size())
        return MMSYSERR_BADDEVICEID;
    WAVEINCAPSA c{};
    c.wMid = 1;
    c.wPid = 2;
    c.vDriverVersion = 0x0100;
    FillCapsName(c.szPname, names[id]);
    c.dwFormats = AllFormats();
    c.wChannels = 2;
    memcpy(caps, &c, std::min<size_t>(size, sizeof c));
    return MMSYSERR_NOERROR;
}

MMRESULT waveInOpen(LPHWAVEIN device, UINT deviceId, LPCWAVEFORMATEX format, DWORD_PTR callback,
                    DWORD_PTR instance, DWORD flags) {
    if (!format)
        return MMSYSERR_INVALPARAM;
    const UINT count = waveInGetNumDevs();
    if (deviceId != WAVE_MAPPER && deviceId >= count)
        return MMSYSERR_BADDEVICEID;
    if (count == 0)
        return MMSYSERR_NODRIVER;
    Format f;
    if (!AcceptFormat(format, &f))
        return WAVERR_BADFORMAT;
    if (flags & WAVE_FORMAT_QUERY)
        return QueryInput(deviceId, f);
    if (!device)
        return MMSYSERR_INVALPARAM;
    auto w = std::make_unique<WaveIn>();
    if (!w->callback.Set(flags, callback, instance))
        return MMSYSERR_INVALFLAG;
    w->deviceId = deviceId == WAVE_MAPPER ? std::min(MappedInputDevice(), count - 1) : deviceId;
    w->format = f;
    if (MMRESULT r = OpenInput(w->deviceId, f, w.get(), &w->stream))
        return r;
    ListOpenedDevice(std::move(w), Handles(), device, MM_WIM_OPEN);
    return MMSYSERR_NOERROR;
}

MMRESULT waveInClose(HWAVEIN device) {
    return CloseListedDevice(Find(device), device, Handles(), MM_WIM_CLOSE);
}

MMRESULT waveInPrepareHeader(HWAVEIN device, LPWAVEHDR header, UINT size) {
    return PrepareWaveHeader(Find(device) != nullptr, header, size);
}

MMRESULT waveInUnprepareHeader(HWAVEIN device, LPWAVEHDR header, UINT size) {
    return UnprepareWaveHeader(Find(device) != nullptr, header, size);
}

MMRESULT waveInAddBuffer(HWAVEIN device, LPWAVEHDR header, UINT size) {
    WaveIn* w = Find(device);
    if (!w)
        return MMSYSERR_INVALHANDLE;
    if (!HeaderOk(header, size))
        return MMSYSERR_INVALPARAM;
    if (!(LoadHeaderFlags(header) & WHDR_PREPARED))
        return WAVERR_UNPREPARED;
    if (header->dwBufferLength < w->format.block)
        return MMSYSERR_INVALPARAM; // could never fill
    std::lock_guard<std::mutex> g(w->addLock);
    const DWORD flags = LoadHeaderFlags(header);
    if (flags & WHDR_INQUEUE)
        return WAVERR_STILLPLAYING;
    if (w->outstanding.load(std::memory_order_acquire) >= kQueuedHeaders)
        return MMSYSERR_NOMEM;
    w->outstanding.fetch_add(1, std::memory_order_acq_rel);
    header->dwBytesRecorded = 0;
    StoreHeaderFlags(header, (flags & ~WHDR_DONE) | WHDR_INQUEUE);
    w->queued.Push(header); // room: the queued ones are outstanding too
    return MMSYSERR_NOERROR;
}

MMRESULT waveInStart(HWAVEIN device) {
    WaveIn* w = Find(device);
    if (!w)
        return MMSYSERR_INVALHANDLE;
    if (w->started.exchange(true, std::memory_order_acq_rel))
        return MMSYSERR_NOERROR;
    w->stream->Start();
    return MMSYSERR_NOERROR;
}

MMRESULT waveInStop(HWAVEIN device) {
    WaveIn* w = Find(device);
    if (!w)
        return MMSYSERR_INVALHANDLE;
    Halt(w, false);
    return MMSYSERR_NOERROR;
}

MMRESULT waveInReset(HWAVEIN device) {
    WaveIn* w = Find(device);
    if (!w)
        return MMSYSERR_INVALHANDLE;
    Halt(w, true);
    return MMSYSERR_NOERROR;
}

MMRESULT waveInGetPosition(HWAVEIN device, LPMMTIME time, UINT size) {
    WaveIn* w = Find(device);
    if (!w)
        return MMSYSERR_INVALHANDLE;
    return FillPosition(time, size, w->recordedBytes.load(std::memory_order_acquire), w->format,
                        NullPositionInBytes());
}

MMRESULT waveInGetID(HWAVEIN device, UINT* deviceId) {
    WaveIn* w = Find(device);
    if (!w)
        return MMSYSERR_INVALHANDLE;
    if (!deviceId)
        return MMSYSERR_INVALPARAM;
    *deviceId = w->deviceId;
    return MMSYSERR_NOERROR;
}

MMRESULT waveInGetErrorTextA(MMRESULT error, LPSTR text, UINT size) {
    return ErrorText(error, text, size);
}
