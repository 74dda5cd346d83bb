// A DVB recording graph as the recordings build it: the tuner over the transport-stream files
// of a folder, the demultiplexer with one programme's video and audio PES payload, the multiplex
// writer of "MuxWriter.ax" and the program-stream exporter behind it; played for a number of
// seconds of the tick count set by hand, as fast as the tuner delivers what each step owes.
// Shared by the recording test and its benchmark.
#pragma once

#include "Formate/MPEGMuxExport.h"
#include "muxwriter/MuxWriter.h"

#include "dshow/DirectShowUtilities.h"
#include "dshow/DvbMuxFolder.h"
#include "win32/timeapi.h"

#include <mpeg2demux.h>

#include <chrono>
#include <initializer_list>
#include <string>
#include <thread>

namespace dvbrecord {

// The packets the tuner owes after ms of play from the start of its multiplex.
inline long long PacketsDue(const dshow::MuxTimeline& t, long long ms) {
    const long long passes = ms / t.durationMs;
    const long long rest = ms % t.durationMs;
    long long due = passes * static_cast<long long>(t.timeMs.size());
    for (long long time : t.timeMs)
        due += time <= rest ? 1 : 0;
    return due;
}

struct ManualClock {
    ManualClock() { win32::SetManualTickCount(true, 5000000); }
    ~ManualClock() { win32::SetManualTickCount(false); }
};

// Releases what it holds when the recording ends, however it ends.
struct Held {
    ~Held() {
        for (IUnknown* u :
             std::initializer_list<IUnknown*>{control, tuning, invite, demuxer, writer, demux, tuner, graph})
            if (u)
                u->Release();
        if (mux)
            mux->Release();
    }
    IBaseFilter *tuner = nullptr, *demux = nullptr, *writer = nullptr;
    IGraphBuilder* graph = nullptr;
    IMpeg2Demultiplexer* demuxer = nullptr;
    IWOXInviteVideoExport* invite = nullptr;
    dshow::IDvbMuxTuning* tuning = nullptr;
    IMediaControl* control = nullptr;
    CMPEGMuxExport* mux = nullptr;
};

// Records the programme whose PIDs are given (video 0 for a radio programme: an ".MPA") of the
// multiplex at khz for seconds of the clock into path, the clock advanced stepMs at a time.
// S_OK, or the failing step's result with its name in failed.
inline HRESULT Record(const std::string& folder, long khz, const std::string& path, ULONG videoPid,
                      ULONG audioPid, int seconds, const char** failed, int stepMs = 40) {
    ManualClock clock;
    Held h;
    auto step = [&](HRESULT hr, const char* what) {
        if (hr != S_OK && failed)
            *failed = what;
        return hr;
    };
    HRESULT hr = S_OK;
    if ((hr = step(dshow::MakeDvbMuxTunerFilter({dshow::DvbDelivery::Terrestrial, "Tuner", folder}, &h.tuner),
                   "tuner")) != S_OK ||
        (hr = step(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                    reinterpret_cast<void**>(&h.graph)),
                   "graph")) != S_OK ||
        (hr = step(CoCreateInstance(CLSID_MPEG2Demultiplexer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                    reinterpret_cast<void**>(&h.demux)),
                   "demultiplexer")) != S_OK)
        return hr;
    h.graph->AddFilter(h.tuner, u"Tuner");
    h.graph->AddFilter(h.demux, u"Demux");
    if ((hr = step(dshow::AddFilterFromModule(h.graph, MUXWRITER_MODULE, CLSID_MuxWriterFilter, &h.writer,
                                              u"DSCapture", IID_IWOXInviteVideoExport,
                                              reinterpret_cast<void**>(&h.invite)),
                   "MuxWriter.ax")) != S_OK)
        return hr;
    IPin* out = dshow::FindPinOf(h.tuner, PINDIR_OUTPUT, false);
    IPin* in = dshow::FindPinOf(h.demux, PINDIR_INPUT, false);
    hr = step(h.graph->ConnectDirect(out, in, nullptr), "tuner to demultiplexer");
    out->Release();
    in->Release();
    if (hr != S_OK ||
        (hr = step(h.demux->QueryInterface(IID_IMpeg2Demultiplexer, reinterpret_cast<void**>(&h.demuxer)),
                   "IMpeg2Demultiplexer")) != S_OK)
        return hr;
    // Writer input 1 takes the video, input 2 the audio.
    struct Stream {
        const char16_t* name;
        ULONG pid;
        int input;
    } streams[] = {{u"Video", videoPid, 0}, {u"Audio", audioPid, 1}};
    for (const Stream& s : streams) {
        if (s.pid == 0)
            continue;
        IPin* pin = nullptr;
        AM_MEDIA_TYPE type{};
        type.majortype = s.input == 0 ? MEDIATYPE_Video : MEDIATYPE_Audio;
        if ((hr = step(h.demuxer->CreateOutputPin(&type, const_cast<LPWSTR>(s.name), &pin), "output pin")) !=
            S_OK)
            return hr;
        IMPEG2PIDMap* map = nullptr;
        ULONG pid = s.pid;
        if (SUCCEEDED(pin->QueryInterface(IID_IMPEG2PIDMap, reinterpret_cast<void**>(&map)))) {
            hr = map->MapPID(1, &pid, MEDIA_TRANSPORT_PAYLOAD);
            map->Release();
        }
        IEnumPins* pins = nullptr;
        h.writer->EnumPins(&pins);
        IPin* input = nullptr;
        ULONG got = 0;
        for (int i = 0; i <= s.input && pins; ++i) {
            if (input)
                input->Release();
            input = nullptr;
            pins->Next(1, &input, &got);
        }
        if (pins)
            pins->Release();
        if (hr == S_OK)
            hr = input ? h.graph->ConnectDirect(pin, input, nullptr) : E_FAIL;
        if (input)
            input->Release();
        pin->Release();
        if (step(hr, "demultiplexer to writer") != S_OK)
            return hr;
    }
    h.mux = CreateMPEGMuxExport();
    if (!h.mux || !h.mux->ModuleLoaded())
        return step(E_FAIL, "the multiplexer module");
    if ((hr = step(h.mux->PrepareSettings(nullptr, 0, 0, 0, nullptr), "PrepareSettings")) != S_OK ||
        (hr = step(h.mux->InitWriter(path.c_str(), nullptr, 0, nullptr,
                                     MUX_FLAG_ELEMENTARY | MUX_FLAG_NO_RING_BUFFER |
                                         (videoPid ? 0 : MUX_FLAG_AUDIO_ONLY)),
                   "InitWriter")) != S_OK ||
        (hr = step(h.invite->Operation1(reinterpret_cast<uintptr_t>(static_cast<IWOXVideoExport*>(h.mux))),
                   "the exporter")) != S_OK ||
        (hr = step(h.tuner->QueryInterface(dshow::IID_IDvbMuxTuning, reinterpret_cast<void**>(&h.tuning)),
                   "IDvbMuxTuning")) != S_OK)
        return hr;
    const dshow::DvbTuneRequest request{dshow::DvbDelivery::Terrestrial, khz, 0, 0};
    if ((hr = step(h.tuning->Tune(&request), "tune")) != S_OK)
        return hr;
    const dshow::MuxTimeline timeline = dshow::ReadMuxTimeline(folder + "/" + dshow::DvbMuxFileName(request));
    if (timeline.durationMs <= 0)
        return step(E_FAIL, "the multiplex");
    if ((hr = step(h.graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&h.control)),
                   "control")) != S_OK ||
        FAILED(hr = step(h.control->Run(), "run")))
        return hr;
    // The running writer keeps its exporter.
    if (h.invite->Operation1(0) != VFW_E_NOT_STOPPED)
        return step(E_FAIL, "the exporter changed while running");
    for (int ms = 0; ms <= seconds * 1000; ms += stepMs) {
        const long long due = PacketsDue(timeline, ms);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (h.tuning->PacketsDelivered() < due) {
            if (std::chrono::steady_clock::now() > until)
                return step(E_FAIL, "the tuner stopped delivering");
            std::this_thread::yield();
        }
        win32::AdvanceTickCount(static_cast<ULONGLONG>(stepMs));
    }
    h.control->Stop();
    if ((hr = step(h.mux->Finish(), "Finish")) != S_OK)
        return hr;
    h.invite->Operation1(0);
    return S_OK;
}

} // namespace dvbrecord
