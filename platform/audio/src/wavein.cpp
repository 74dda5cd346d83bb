// Wave input: added buffers fill in order from the device stream once started; a full buffer
// comes back done through the callback (MM_WIM_DATA). Stop returns the partly filled buffer,
// reset every buffer.
#include "wave_common.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <vector>

namespace win32::audio {
namespace {

struct WaveIn final : InputSink {
    std::mutex lock;
    UINT deviceId = 0;
    Format format;
    Callback callback;
    std::deque<WAVEHDR*> queue;
    bool started = false;
    uint64_t recordedBytes = 0;
    std::unique_ptr<Stream> stream;

    HWAVEIN Handle() { return reinterpret_cast<HWAVEIN>(this); }

    void Deliver(const uint8_t* data, size_t bytes) override {
        std::vector<WAVEHDR*> done;
        {
            std::lock_guard<std::mutex> g(lock);
            while (started && bytes > 0 && !queue.empty()) {
                WAVEHDR* h = queue.front();
                const size_t usable = h->dwBufferLength - h->dwBufferLength % format.block;
                const size_t n = std::min<size_t>(usable - h->dwBytesRecorded, bytes);
                memcpy(h->lpData + h->dwBytesRecorded, data, n);
                h->dwBytesRecorded += static_cast<DWORD>(n);
                recordedBytes += n;
                data += n;
                bytes -= n;
                if (h->dwBytesRecorded >= usable) {
                    queue.pop_front();
                    MarkHeaderDone(h);
                    done.push_back(h);
                }
            }
        }
        Return(done);
    }

    void Return(const std::vector<WAVEHDR*>& done) {
        for (WAVEHDR* h : done)
            callback.Notify(reinterpret_cast<HANDLE>(Handle()), MM_WIM_DATA, reinterpret_cast<DWORD_PTR>(h));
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
void Halt(WaveIn* w, bool all) {
    std::vector<WAVEHDR*> done;
    {
        std::lock_guard<std::mutex> g(w->lock);
        w->started = false;
        while (!w->queue.empty() && (all || w->queue.front()->dwBytesRecorded > 0)) {
            WAVEHDR* h = w->queue.front();
            w->queue.pop_front();
            MarkHeaderDone(h);
            done.push_back(h);
            if (!all)
                break;
        }
        if (all)
            w->recordedBytes = 0;
    }
    w->stream->Stop();
    w->Return(done);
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
    WaveIn* raw = w.release();
    Handles().Add(raw);
    *device = raw->Handle();
    raw->callback.Notify(reinterpret_cast<HANDLE>(raw->Handle()), MM_WIM_OPEN, 0);
    return MMSYSERR_NOERROR;
}

MMRESULT waveInClose(HWAVEIN device) {
    WaveIn* w = Find(device);
    if (!w)
        return MMSYSERR_INVALHANDLE;
    {
        std::lock_guard<std::mutex> g(w->lock);
        if (!w->queue.empty())
            return WAVERR_STILLPLAYING;
    }
    Handles().Remove(w);
    w->stream.reset();
    w->callback.Notify(reinterpret_cast<HANDLE>(device), MM_WIM_CLOSE, 0);
    delete w;
    return MMSYSERR_NOERROR;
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
    std::lock_guard<std::mutex> g(w->lock);
    const DWORD flags = LoadHeaderFlags(header);
    if (flags & WHDR_INQUEUE)
        return WAVERR_STILLPLAYING;
    StoreHeaderFlags(header, (flags & ~WHDR_DONE) | WHDR_INQUEUE);
    header->dwBytesRecorded = 0;
    w->queue.push_back(header);
    return MMSYSERR_NOERROR;
}

MMRESULT waveInStart(HWAVEIN device) {
    WaveIn* w = Find(device);
    if (!w)
        return MMSYSERR_INVALHANDLE;
    {
        std::lock_guard<std::mutex> g(w->lock);
        if (w->started)
            return MMSYSERR_NOERROR;
        w->started = true;
    }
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
    std::lock_guard<std::mutex> g(w->lock);
    return FillPosition(time, size, w->recordedBytes, w->format, NullPositionInBytes());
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
