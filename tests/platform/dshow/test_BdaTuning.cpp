// Digital tuning over the tuner of the transport-stream files: tuning spaces and tune requests
// with their locators, a network provider that connects only to a tuner of its own delivery
// system and tunes it, the tuner's control node (LNB input range, signal statistics) and the
// transport information filter's registration.
#include "bdatuning.h"
#include "dshow/DirectShowUtilities.h"
#include "dshow/DvbMuxFolder.h"
#include "dshow/graph.h"

#include "TestSupport.h"

#include <objbase.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

// The caller owns the returned reference. A failure is recorded but does not stop the test, so a
// caller that cannot go on without the object has to check the pointer itself.
template <typename T> T* Make(REFCLSID clsid, REFIID iid) {
    T* out = nullptr;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, reinterpret_cast<void**>(&out)),
              S_OK);
    return out;
}

struct Signal {
    // Start values that no expected result uses: -1 for the levels and 2 for a flag that should be
    // 0 or 1. A getter that leaves its argument alone therefore fails the comparison.
    long strength = -1, quality = -1;
    BOOLEAN locked = 2;
};

Signal Read(IBaseFilter* tuner) {
    Signal s;
    IBDA_Topology* topology = nullptr;
    EXPECT_EQ(tuner->QueryInterface(IID_IBDA_Topology, reinterpret_cast<void**>(&topology)), S_OK);
    IUnknown* node = nullptr;
    // The statistics sit on the tuner's control node, not on the filter, so they are reached in
    // three steps: topology, node, interface. SetRange takes the same path to the frequency
    // filter.
    EXPECT_EQ(topology->GetControlNode(0, 1, 0, &node), S_OK);
    IBDA_SignalStatistics* stats = nullptr;
    EXPECT_EQ(node->QueryInterface(IID_IBDA_SignalStatistics, reinterpret_cast<void**>(&stats)), S_OK);
    stats->get_SignalStrength(&s.strength);
    stats->get_SignalQuality(&s.quality);
    stats->get_SignalLocked(&s.locked);
    stats->Release();
    node->Release();
    topology->Release();
    return s;
}

void SetRange(IBaseFilter* tuner, ULONG range) {
    IBDA_Topology* topology = nullptr;
    // A failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_EQ(tuner->QueryInterface(IID_IBDA_Topology, reinterpret_cast<void**>(&topology)), S_OK);
    IUnknown* node = nullptr;
    EXPECT_EQ(topology->GetControlNode(1, 0, 0, &node), E_INVALIDARG); // no such node
    ASSERT_EQ(topology->GetControlNode(0, 1, 0, &node), S_OK);
    IBDA_FrequencyFilter* filter = nullptr;
    ASSERT_EQ(node->QueryInterface(IID_IBDA_FrequencyFilter, reinterpret_cast<void**>(&filter)), S_OK);
    EXPECT_EQ(filter->put_Range(range), S_OK);
    // The refused value must not disturb the range set just above, because the satellite checks
    // that follow depend on it.
    EXPECT_EQ(filter->put_Range(4), E_INVALIDARG);
    filter->Release();
    node->Release();
    topology->Release();
}

// A provider of the class connected to the tuner in a new graph; null when they do not connect.
IScanningTuner* Connect(IGraphBuilder* graph, REFCLSID provider, IBaseFilter* tuner, HRESULT* connected) {
    IBaseFilter* filter = Make<IBaseFilter>(provider, IID_IBaseFilter);
    // Both filters have to be in the graph before ConnectDirect, and the caller has already added
    // the tuner.
    graph->AddFilter(filter, u"Network Provider");
    // The link runs from the provider's output to the tuner's input, so the provider stands
    // upstream of the tuner.
    IPin* out = dshow::FindPinOf(filter, PINDIR_OUTPUT, false);
    IPin* in = dshow::FindPinOf(tuner, PINDIR_INPUT, false);
    *connected = graph->ConnectDirect(out, in, nullptr);
    out->Release();
    in->Release();
    IScanningTuner* scanning = nullptr;
    EXPECT_EQ(filter->QueryInterface(IID_IScanningTuner, reinterpret_cast<void**>(&scanning)), S_OK);
    // The interface being returned has its own reference, so the filter stays alive for the
    // caller, whether or not the pins connected.
    filter->Release();
    return scanning;
}

// A tune request of the tuning space for the frequency (and polarisation on a satellite).
IDVBTuneRequest* Request(IDVBTuningSpace* space, REFCLSID locatorClass, long khz, long polarisation = 0) {
    IDVBTuneRequest* request = nullptr;
    EXPECT_EQ(space->CreateTuneRequest(&request), S_OK);
    ILocator* locator = Make<ILocator>(locatorClass, IID_ILocator);
    locator->put_CarrierFrequency(khz);
    // With 0 the satellite interface is not asked for, so the helper also works with the
    // terrestrial locator, which has no polarisation to set.
    if (polarisation) {
        IDVBSLocator* s = nullptr;
        EXPECT_EQ(locator->QueryInterface(IID_IDVBSLocator, reinterpret_cast<void**>(&s)), S_OK);
        s->put_SignalPolarisation(polarisation);
        s->Release();
    }
    request->put_Locator(locator);
    // The request has been given the locator, so this reference can go; the caller gets the
    // request and has to release it.
    locator->Release();
    return request;
}

} // namespace

TEST(BdaTuning, AProviderOfItsSystemTunesTheTunerAndTheNodeReportsTheSignal) {
    testsupport::ScopedTempDir dir;
    // The file names say what can be received: system, frequency and, for satellite, polarisation
    // and an LNB input. The contents are four 188-byte packets' worth of the sync byte 0x47, 752
    // bytes in all.
    std::ofstream(dir.file("T-506000.ts"), std::ios::binary) << std::string(188 * 4, '\x47');
    std::ofstream(dir.file("S-11720-H.ts"), std::ios::binary) << std::string(188 * 4, '\x47');
    std::ofstream(dir.file("S-11720-V-2.ts"), std::ios::binary) << std::string(188 * 4, '\x47');
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    // Has to come before the first Make, which finds these classes through CoCreateInstance.
    ASSERT_TRUE(SUCCEEDED(dshow::RegisterGraphClasses()));

    // The tuning space keeps what it is given.
    IDVBTuningSpace2* space = Make<IDVBTuningSpace2>(CLSID_DVBTuningSpace, IID_IDVBTuningSpace2);
    ASSERT_NE(space, nullptr);
    // The network type is the class id of a network provider as text. Reading it back and parsing
    // it must give the terrestrial provider, which is how a client learns which provider to
    // create.
    EXPECT_EQ(space->put_NetworkType(u"{216C62DF-6D7F-4E9A-8571-05F14EDB766A}"), S_OK);
    LPOLESTR type = nullptr;
    ASSERT_EQ(space->get_NetworkType(&type), S_OK);
    CLSID provider{};
    ASSERT_EQ(CLSIDFromString(type, &provider), S_OK);
    CoTaskMemFree(type);
    EXPECT_TRUE(provider == CLSID_DVBTNetworkProvider);
    IDVBSTuningSpace* notSatellite = nullptr;
    // A plain DVB tuning space must not pass for a satellite one.
    EXPECT_NE(space->QueryInterface(IID_IDVBSTuningSpace, reinterpret_cast<void**>(&notSatellite)), S_OK);

    // The pins connect only when the provider's system is the tuner's own. The first row is the
    // matching pair; the others mix systems, in both directions between terrestrial and satellite.
    struct Case {
        dshow::DvbDelivery system;
        const CLSID* provider;
        bool connects;
    } cases[] = {
        {dshow::DvbDelivery::Terrestrial, &CLSID_DVBTNetworkProvider, true},
        {dshow::DvbDelivery::Terrestrial, &CLSID_DVBCNetworkProvider, false},
        {dshow::DvbDelivery::Terrestrial, &CLSID_DVBSNetworkProvider, false},
        {dshow::DvbDelivery::Satellite, &CLSID_DVBTNetworkProvider, false},
    };
    for (const Case& c : cases) {
        IBaseFilter* tuner = nullptr;
        ASSERT_EQ(dshow::MakeDvbMuxTunerFilter({c.system, "Tuner", dir.str()}, &tuner), S_OK);
        IGraphBuilder* graph = Make<IGraphBuilder>(CLSID_FilterGraph, IID_IGraphBuilder);
        graph->AddFilter(tuner, u"Tuner");
        HRESULT connected = E_FAIL;
        IScanningTuner* scanning = Connect(graph, *c.provider, tuner, &connected);
        EXPECT_EQ(SUCCEEDED(connected), c.connects);
        // The same terrestrial request serves every row, since it can be carried out only in the
        // one that connects.
        IDVBTuneRequest* request = Request(space, CLSID_DVBTLocator, 506000);
        // Unconnected, the provider has nothing to tune.
        EXPECT_EQ(SUCCEEDED(scanning->put_TuneRequest(request)), c.connects);
        request->Release();
        scanning->Release();
        graph->Release();
        tuner->Release();
    }

    IBaseFilter* tuner = nullptr;
    ASSERT_EQ(dshow::MakeDvbMuxTunerFilter({dshow::DvbDelivery::Terrestrial, "Tuner", dir.str()}, &tuner),
              S_OK);
    IGraphBuilder* graph = Make<IGraphBuilder>(CLSID_FilterGraph, IID_IGraphBuilder);
    graph->AddFilter(tuner, u"Tuner");
    HRESULT connected = E_FAIL;
    // A fresh graph with the matching pair, kept for the tuning steps and the registration below.
    IScanningTuner* scanning = Connect(graph, CLSID_DVBTNetworkProvider, tuner, &connected);
    ASSERT_EQ(connected, S_OK);
    // 506000 has a file and gives a signal; 514000 has none and must read as zero and unlocked.
    // The return to 506000 shows that the signal comes back after a loss.
    struct Tune {
        long khz;
        long strength, quality;
        BOOLEAN locked;
    } tunes[] = {{506000, 80, 90, 1}, {514000, 0, 0, 0}, {506000, 80, 90, 1}};
    for (const Tune& t : tunes) {
        IDVBTuneRequest* request = Request(space, CLSID_DVBTLocator, t.khz);
        // Tuning to a frequency without a signal still succeeds; only the statistics show that
        // nothing is there.
        ASSERT_EQ(scanning->put_TuneRequest(request), S_OK);
        request->Release();
        const Signal s = Read(tuner);
        EXPECT_EQ(s.strength, t.strength) << t.khz;
        EXPECT_EQ(s.quality, t.quality) << t.khz;
        EXPECT_EQ(s.locked, t.locked) << t.khz;
        // The provider must report the same strength as the tuner's node.
        long strength = -1;
        scanning->get_SignalStrength(&strength);
        EXPECT_EQ(strength, t.strength);
    }
    // The transport information filter's pin is registered and unregistered once.
    IBDA_TIF_REGISTRATION* tif = nullptr;
    ASSERT_EQ(scanning->QueryInterface(IID_IBDA_TIF_REGISTRATION, reinterpret_cast<void**>(&tif)), S_OK);
    IPin* pin = dshow::FindPinOf(tuner, PINDIR_OUTPUT, false);
    ULONG context = 0;
    EXPECT_EQ(tif->RegisterTIFEx(pin, &context, nullptr), S_OK);
    EXPECT_EQ(tif->UnregisterTIF(context), S_OK);
    // The context is spent after the first call, so using it again is an error.
    EXPECT_EQ(tif->UnregisterTIF(context), E_INVALIDARG);
    pin->Release();
    tif->Release();
    scanning->Release();
    graph->Release();
    tuner->Release();
    space->Release();

    // A satellite tuner: the polarisation of the locator and the LNB input of the node's range.
    IDVBSTuningSpace* satellite = Make<IDVBSTuningSpace>(CLSID_DVBSTuningSpace, IID_IDVBSTuningSpace);
    // The tuner, graph and scanning variables are used again here; their earlier objects were
    // released above.
    ASSERT_EQ(dshow::MakeDvbMuxTunerFilter({dshow::DvbDelivery::Satellite, "Tuner S", dir.str()}, &tuner),
              S_OK);
    graph = Make<IGraphBuilder>(CLSID_FilterGraph, IID_IGraphBuilder);
    graph->AddFilter(tuner, u"Tuner");
    scanning = Connect(graph, CLSID_DVBSNetworkProvider, tuner, &connected);
    ASSERT_EQ(connected, S_OK);
    // The lock needs polarisation and range to agree with one file. S-11720-H.ts has no input
    // number and answers to range 0, S-11720-V-2.ts answers to range 2. V with range 0 and H with
    // range 2 match neither, so they must stay unlocked.
    struct SatelliteTune {
        ULONG range;
        long polarisation;
        BOOLEAN locked;
    } satelliteTunes[] = {{0, BDA_POLARISATION_LINEAR_H, 1},
                          {0, BDA_POLARISATION_LINEAR_V, 0},
                          {2, BDA_POLARISATION_LINEAR_V, 1},
                          {2, BDA_POLARISATION_LINEAR_H, 0}};
    for (const SatelliteTune& t : satelliteTunes) {
        // The range is set before the request, so that it is in force when the tuner looks for the
        // signal.
        SetRange(tuner, t.range);
        IDVBTuneRequest* request = Request(satellite, CLSID_DVBSLocator, 11720, t.polarisation);
        ASSERT_EQ(scanning->put_TuneRequest(request), S_OK);
        request->Release();
        EXPECT_EQ(Read(tuner).locked, t.locked) << t.range << " " << t.polarisation;
    }
    scanning->Release();
    graph->Release();
    tuner->Release();
    satellite->Release();
}
