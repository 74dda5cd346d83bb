// A BDA receiver's tuning: the blocks a device is probed with, tune requests of each network type
// over the tuner of the transport-stream files and what the locator gives back, the LNB input
// and the signal through the tuner's control node with the provider's strength behind it.
#include "television/BdaTuning.h"

#include "core/AppServices.h"

#include "TestSupport.h"
#include "dshow/DirectShowUtilities.h"
#include "dshow/DvbMuxFolder.h"
#include "dshow/graph.h"

#include <objbase.h>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

TEST(BdaTuning, TheProbeBlocksOfEachNetworkType) {
    testsupport::ScopedTempDir dir;
    // An empty settings file in the test's own folder gives the probe its default values and keeps
    // the DVBS_LOsc written at the end out of the settings of other tests.
    CAppServices::SetSettingsFile(dir.file("settings.ini").c_str());
    const std::string folder = dir.str() + "/";
    DvbChannelData none;
    DvbChannelData current;
    auto transponder = std::make_unique<DVB_STREAM_INFO>();
    transponder->tuning.value[DVB_TUNING_PARAMS::Frequency] = 522000;
    auto program = std::make_unique<DVB_PROGRAM>();
    program->videoPid = 300;
    program->audioPid = 301;
    transponder->programs.push_back(std::move(program));
    current.transponders.push_back(std::move(transponder));
    // The indexes pick the transponder and program that a probe may take over. Terrestrial and
    // satellite cases with this data expect 522000 and PID 300, while the cable case gets the same
    // data and still expects 394000 with 49 and 50.
    current.currentTransponder = current.currentProgram = 0;
    struct Case {
        int type;
        const DvbChannelData* data;
        const char* modulationFile; // "DVBTMod.ini"
        // Maps an index of the block to its expected value. A word left out of a case is not
        // checked, which does not mean that it must be zero.
        std::map<int, int> words;
    } cases[] = {
        {kDvbNetCable, &current, nullptr, {{1, 1}, {2, 394000}, {8, 6900}, {5, 3}, {26, 49}, {27, 50}}},
        {kDvbNetTerrestrial, &none, nullptr, {{1, 3}, {2, 177500}, {5, 1}, {26, 49}, {27, 50}}},
        {kDvbNetTerrestrial, &none, "[Special]\nDVBTModulationType=3\n", {{1, 3}, {2, 177500}, {5, 3}}},
        {kDvbNetTerrestrial, &current, nullptr, {{1, 3}, {2, 522000}, {26, 300}, {27, 301}}},
        {kDvbNetSatellite,
         &none,
         nullptr,
         {{1, 2},
          {2, 11954000},
          {8, 27500},
          {5, 20},
          {12, 1},
          {18, 0},
          {19, 9750000},
          {20, 10600000},
          {21, 11700000}}},
        {kDvbNetSatellite, &current, nullptr, {{1, 2}, {2, 522000}, {26, 300}}},
    };
    for (const Case& c : cases) {
        // A modulation file left from the case before would turn word 5 of the next terrestrial
        // probe from 1 into 3, so each pass starts without one.
        std::filesystem::remove(dir.file("DVBTMod.ini"));
        if (c.modulationFile)
            std::ofstream(dir.file("DVBTMod.ini")) << c.modulationFile;
        DVB_TUNING_PARAMS block;
        ProbeTuning(c.type, *c.data, folder.c_str(), &block);
        for (const auto& [index, value] : c.words)
            EXPECT_EQ(block.value[index], value) << c.type << " word " << index;
    }
    // Written after the loop, so that the cases in it run without this setting. Now the stored
    // 9000000 has to turn up as the low oscillator frequency.
    CAppServices::WriteSettingInt("VCR", "DVBS_LOsc", 9000000);
    DVB_TUNING_PARAMS block;
    ProbeTuning(kDvbNetSatellite, none, folder.c_str(), &block);
    EXPECT_EQ(block.value[DVB_TUNING_PARAMS::LnbLow], 9000000);
}

TEST(BdaTuning, TuneRequestsTuneTheTunerThroughItsProvider) {
    testsupport::ScopedTempDir dir;
    // The file names stand for what the tuner can receive. A request for 506000 finds the first
    // file and expects quality 90; 514000 has no file and expects 0. The content is four packets
    // of 188 bytes filled with the sync byte 0x47.
    std::ofstream(dir.file("T-506000.ts"), std::ios::binary) << std::string(188 * 4, '\x47');
    std::ofstream(dir.file("C-346000.ts"), std::ios::binary) << std::string(188 * 4, '\x47');
    std::ofstream(dir.file("S-11720000-V-1.ts"), std::ios::binary) << std::string(188 * 4, '\x47');
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    ASSERT_TRUE(SUCCEEDED(dshow::RegisterGraphClasses()));
    struct Case {
        int type;
        dshow::DvbDelivery system;
        const CLSID* provider;
        // Word 2 must be present in each block, since the checks read it with at(2), which throws
        // if the key is missing. The other words are optional and are looked up with count first.
        std::map<int, int> block;
        ULONG lnb;
        long quality;
    } cases[] = {
        {kDvbNetTerrestrial,
         dshow::DvbDelivery::Terrestrial,
         &CLSID_DVBTNetworkProvider,
         {{2, 506000}, {5, 1}, {29, 0xFF01}, {30, 1}, {31, 7}},
         0,
         90},
        {kDvbNetTerrestrial,
         dshow::DvbDelivery::Terrestrial,
         &CLSID_DVBTNetworkProvider,
         {{2, 514000}},
         0,
         0},
        {kDvbNetCable,
         dshow::DvbDelivery::Cable,
         &CLSID_DVBCNetworkProvider,
         {{2, 346000}, {8, 6900}, {5, -1}},
         0,
         90},
        {kDvbNetSatellite,
         dshow::DvbDelivery::Satellite,
         &CLSID_DVBSNetworkProvider,
         {{2, 11720000}, {8, 27500}, {5, 20}, {12, 2}, {4, 3}},
         1,
         90},
        {kDvbNetSatellite,
         dshow::DvbDelivery::Satellite,
         &CLSID_DVBSNetworkProvider,
         {{2, 11720000}, {8, 27500}, {12, 2}},
         0,
         0},
    };
    for (const Case& c : cases) {
        IDVBTuningSpace2* space = nullptr;
        ASSERT_EQ(CreateTuningSpace(c.type, &space), S_OK);
        ASSERT_NE(space, nullptr);
        DVB_TUNING_PARAMS block;
        for (const auto& [index, value] : c.block)
            block.value[index] = value;
        DVB_TUNING_PARAMS back;
        IDVBTuneRequest* request = nullptr;
        ASSERT_EQ(MakeTuneRequest(space, c.type, block, &request, &back), S_OK);
        ILocator* locator = nullptr;
        ASSERT_EQ(request->get_Locator(&locator), S_OK);
        long modulation = 0, frequency = 0;
        locator->get_Modulation(&modulation);
        locator->get_CarrierFrequency(&frequency);
        EXPECT_EQ(frequency, c.block.at(2));
        // A cable block without modulation leaves the locator's unset.
        EXPECT_EQ(modulation, c.block.count(5) ? c.block.at(5) : 0) << c.type;
        locator->Release();
        if (c.type == kDvbNetTerrestrial) {
            EXPECT_EQ(back.value[2], c.block.at(2));
            // 0xFF01 has bit 15 set. Carried through a signed 16-bit value it would come back as
            // -255 instead of 65281, so this id shows that the upper half of the range survives.
            EXPECT_EQ(back.value[DVB_TUNING_PARAMS::OriginalNetworkId], c.block.count(29) ? 0xFF01 : 0);
            EXPECT_EQ(back.value[DVB_TUNING_PARAMS::ServiceId], c.block.count(31) ? 7 : 0);
        }
        if (c.type == kDvbNetSatellite)
            EXPECT_EQ(back.value[12], 2);

        IBaseFilter* tuner = nullptr;
        ASSERT_EQ(dshow::MakeDvbMuxTunerFilter({c.system, "Tuner", dir.str()}, &tuner), S_OK);
        IGraphBuilder* graph = nullptr;
        ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                   reinterpret_cast<void**>(&graph)),
                  S_OK);
        IBaseFilter* provider = nullptr;
        ASSERT_EQ(CoCreateInstance(*c.provider, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                   reinterpret_cast<void**>(&provider)),
                  S_OK);
        // Both filters have to be in the graph before ConnectDirect, which refuses pins of filters
        // that the graph does not hold.
        graph->AddFilter(provider, u"DVB Network Provider");
        graph->AddFilter(tuner, u"Tuner");
        IPin* out = dshow::FindPinOf(provider, PINDIR_OUTPUT, false);
        IPin* in = dshow::FindPinOf(tuner, PINDIR_INPUT, false);
        ASSERT_EQ(graph->ConnectDirect(out, in, nullptr), S_OK);
        out->Release();
        in->Release();
        IScanningTuner* scanning = nullptr;
        ASSERT_EQ(provider->QueryInterface(IID_IScanningTuner, reinterpret_cast<void**>(&scanning)), S_OK);
        // The range is set before the request is put, so that it is in place when the tuner is
        // tuned. At 11720000 the case with range 1 expects quality 90 and the one with range 0
        // expects no signal.
        if (c.type == kDvbNetSatellite)
            EXPECT_EQ(SetLNBRange(tuner, c.lnb), S_OK);
        ASSERT_EQ(scanning->put_TuneRequest(request), S_OK);
        EXPECT_EQ(GetSignalQuality(tuner), c.quality) << c.type << " " << c.block.at(2);
        EXPECT_EQ(GetSignalStrength(tuner, scanning), c.quality ? 80 : 0);
        // Without the tuner's node the provider's strength answers.
        EXPECT_EQ(GetSignalStrength(nullptr, scanning), c.quality ? 80 : 0);
        scanning->Release();
        request->Release();
        provider->Release();
        graph->Release();
        tuner->Release();
        space->Release();
    }
    IDVBTuningSpace2* none = nullptr;
    // A network type without a tuning space counts as success with a null pointer, so a caller
    // must test the pointer as well as the result.
    EXPECT_EQ(CreateTuningSpace(kDvbNetNone, &none), S_OK);
    EXPECT_EQ(none, nullptr);
    IDVBTuneRequest* request = nullptr;
    EXPECT_EQ(MakeTuneRequest(nullptr, kDvbNetTerrestrial, DVB_TUNING_PARAMS(), &request, nullptr), E_FAIL);
    // Space and request are both null here, and E_POINTER wins over the E_FAIL of the call above:
    // the output pointer is checked first.
    EXPECT_EQ(MakeTuneRequest(nullptr, kDvbNetTerrestrial, DVB_TUNING_PARAMS(), nullptr, nullptr), E_POINTER);
    EXPECT_EQ(SetLNBRange(nullptr, 1), E_NOINTERFACE);
    EXPECT_EQ(GetSignalQuality(nullptr), 0);
}
