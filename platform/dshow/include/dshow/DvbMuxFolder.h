// The DVB tuner over transport-stream files: with MOVANTO_DVB_MUXES naming a folder, each file
// "T-<kHz>.ts", "C-<kHz>.ts" or "S-<kHz>-<H|V|L|R>[-<LNB input>].ts" is a multiplex on the air.
// A tuning that names one locks (strength 80, quality 90, or the values of the folder's
// "devices.ini"); any other tuning finds no signal. One tuner is listed per delivery system found.
#pragma once

#include <string>
#include <vector>

namespace dshow {

enum class DvbDelivery { Cable = 1, Satellite = 2, Terrestrial = 3 };

// What the tuner is asked to receive: frequency in kHz; polarisation 1 H, 2 V, 3 L, 4 R (DVB-S);
// the LNB input 0 to 3 (DVB-S).
struct DvbTuneRequest {
    DvbDelivery system = DvbDelivery::Terrestrial;
    long frequencyKHz = 0;
    int polarisation = 0;
    int lnbInput = 0; // -1: the tuner's own (its frequency filter's range)
};

struct DvbSignal {
    bool locked = false;
    bool present = false;
    long strength = 0; // 0..100
    long quality = 0;  // 0..100
    std::string file;  // the multiplex played while locked
};

struct DvbMuxTuner {
    DvbDelivery system = DvbDelivery::Terrestrial;
    std::string friendlyName; // "Tuner DVB-T (fichiers TS)"
    std::string folder;
};

// The folder of MOVANTO_DVB_MUXES, "" when unset.
std::string DvbMuxFolder();
// The tuners of the folder: one per delivery system that has a multiplex, in the order
// DVB-T, DVB-C, DVB-S, then the devices of the folder's "devices.ini" (section "Devices",
// keys "1".."Count" = "<T|C|S>,<name>").
std::vector<DvbMuxTuner> ListDvbMuxTuners(const std::string& folder);
// The multiplex file of a tuning ("" when none): the satellite name with its LNB input when it
// is above 0.
std::string DvbMuxFileName(const DvbTuneRequest& request);
// Tunes: the signal of the multiplex the request names, no lock elsewhere.
DvbSignal TuneDvbMux(const std::string& folder, const DvbTuneRequest& request);

} // namespace dshow

#include <unknwn.h>
#include <strmif.h>

namespace dshow {

// The tuner filter's own tuning interface: one output pin of transport packets; while locked it
// plays its multiplex looped at the multiplex's PCR rate on the tick count from the run's start.
// The milliseconds of the tick count a tuning takes to lock: what a receiver sets up right after
// it (its PIDs) is in place before the multiplex plays.
constexpr long long kDvbMuxLockMs = 40;
DEFINE_GUID(IID_IDvbMuxTuning, 0x5B1C0E3A, 0x7D2F, 0x4C61, 0x9A, 0x0E, 0x3F, 0x21, 0x6B, 0x84, 0xC5, 0x17);
struct IDvbMuxTuning : public IUnknown {
    STDMETHOD(Tune)(const DvbTuneRequest* request) PURE;
    STDMETHOD(GetSignal)(DvbSignal* signal) PURE;
    // Packets delivered since the filter was made.
    STDMETHOD_(long long, PacketsDelivered)() PURE;
    // Packets of the current play gone out, whether the graph took them or not (tests follow the
    // play with it): a run plays the multiplex from its start at once, a tuning from its start
    // once the tuner has locked, kDvbMuxLockMs after it.
    STDMETHOD_(long long, PacketsPlayed)() PURE;

protected:
    ~IDvbMuxTuning() = default;
};

// The tuner of the folder as a filter (not locked until tuned): input pin "Input0" takes only
// the network provider of its own delivery system; output pin of transport packets; IBDA_Topology
// with the control node (0, 1, 0): IBDA_FrequencyFilter (the range is the LNB input a request
// of input -1 uses) and IBDA_SignalStatistics.
HRESULT MakeDvbMuxTunerFilter(const DvbMuxTuner& tuner, IBaseFilter** filter);
// The network provider class of a delivery system (bdatuning.h).
const GUID& NetworkProviderOf(DvbDelivery system);
// The tuning spaces, locators and network providers as classes of CoCreateInstance.
HRESULT RegisterBdaClasses();

// The packets of a multiplex with the play time of each (ms from the first PCR; a multiplex
// without PCR plays at 4 Mbit/s) and the time one pass lasts. Empty for a file shorter than a
// packet.
struct MuxTimeline {
    std::vector<unsigned char> packets; // whole packets only
    std::vector<long long> timeMs;      // per packet
    long long durationMs = 0;
};
MuxTimeline ReadMuxTimeline(const std::string& path);

} // namespace dshow
