// The analogue tuner of the test camera under the capture controller: the channel search (its
// progress, the stations named "Émetteur %d", fine-tuning by the tuner's status and by the
// neighbour probe), channel up and down through channels and inputs, and the station list file
// beside a struct walker, imported again and refused whole when damaged.
#include "TestSupport.h"
#include "capture/CChannelPropertyPage_Analog.h"
#include "capture/CaptureFormats.h"
#include "capture/ChannelStore.h"
#include "capture/DSCaptureCtrl.h"
#include "capture/DeviceIdentification.h"

#include <dshow/CaptureDevices.h>
#include <dshow/graph.h>
#include <afxwin.h>
#include <strmif.h>
#include <win32/messagebox.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

using dshow::testpattern::TunerChannelFrequency;

class TunerOnCamera : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("MOVANTO_TEST_CAPTURE", "1", 1);
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        ASSERT_TRUE(SUCCEEDED(dshow::RegisterGraphClasses()));
        dshow::testpattern::SetUnplugged(false);
        m_dir = m_scratch.path(); // a folder of this test's own: the checks run side by side
    }
    void TearDown() override {
        if (m_store)
            m_store->Release();
        if (m_controller) {
            m_controller->CloseDevice();
            m_controller->Release();
        }
        unsetenv("MOVANTO_TEST_TUNER");
        unsetenv("MOVANTO_TEST_CAPTURE");
    }
    // The camera with the tuner set by the text, registered with a new channel store.
    CDirectShowController& Open(const char* tuner) {
        setenv("MOVANTO_TEST_TUNER", tuner, 1);
        m_controller = new CDirectShowController("tuner", nullptr, nullptr);
        CDirectShowController& c = *m_controller;
        int count = 0;
        c.EnumerateDevices(&count, 2 | 8);
        WOXVideoDevice d{};
        d.size = WOX_VIDEO_DEVICE_SIZE;
        EXPECT_EQ(S_OK, c.GetDevice(0, &d));
        WOXDeviceOpenRecord open{};
        open.size = 40;
        open.flags = WOX_OPEN_MONIKER | 0x10u;
        open.moniker = d.moniker;
        EXPECT_TRUE(SUCCEEDED(c.OpenVideoDevice(&open)));
        c.SetTuningWaits(0, 0);
        m_store = CreateChannelStore();
        EXPECT_EQ(S_OK, m_store->RegisterDevice(&c));
        return c;
    }
    // The search from start to its end: the progress after each poll.
    std::vector<float> Search(CDirectShowController& c, int32_t fineTune) {
        TunerScanCommand start{sizeof(TunerScanCommand), 0, TUNER_SCAN_START, {2, 0}};
        EXPECT_EQ(S_OK, c.ControlChannelScan(&start, fineTune));
        std::vector<float> progress;
        TunerTuningState state{sizeof(TunerTuningState), 0, 0, {0, 0}};
        while (progress.size() < 200) {
            EXPECT_EQ(S_OK, c.GetTuningState(&state, 1));
            EXPECT_EQ(2u, state.state);
            progress.push_back(state.progress);
            if (state.progress == 100.0f)
                break;
        }
        TunerScanCommand finish{sizeof(TunerScanCommand), 0, TUNER_SCAN_FINISH, {0, 0}};
        EXPECT_EQ(S_OK, c.ControlChannelScan(&finish, 0));
        EXPECT_EQ(0, c.ScanState());
        return progress;
    }
    // The device's channels in list order as "number name frequency" (inputs by their flags).
    std::vector<std::string> Channels(CDirectShowController& c) {
        std::vector<std::string> out;
        AnalogChannelEntry* group = m_store->FindDeviceGroup(static_cast<IWOXTuner*>(&c));
        for (AnalogChannelEntry* e = group ? group->firstChild : nullptr; e; e = e->next)
            out.push_back(std::to_string(e->number) + " " + e->name + " " + std::to_string(e->frequency));
        return out;
    }
    std::string Path(const char* name) const { return (m_dir / name).string(); }

    CDirectShowController* m_controller = nullptr;
    IWOXChannelStore* m_store = nullptr;
    testsupport::ScopedTempDir m_scratch;
    std::filesystem::path m_dir;
};

std::string Frequency(long channel, long steps = 0) {
    return std::to_string(TunerChannelFrequency(channel) + steps * dshow::testpattern::kTunerStep);
}

TEST_F(TunerOnCamera, TheSearchEndsAtExactlyOneHundredWithTheStationsNamedFromTwo) {
    CDirectShowController& c = Open("3-30:5,8,21");
    IAMTVTuner* tuner = c.GetTvTuner();
    ASSERT_NE(nullptr, tuner) << "the camera's tuner upstream of its capture pin";
    tuner->Release();
    EXPECT_EQ(E_FAIL, c.SetTunerChannel(0));
    // The inputs came with the store: one S-Video, one composite.
    ASSERT_EQ((std::vector<std::string>{"10002 S-Vidéo 0", "10012 Composite 0"}), Channels(c));

    const std::vector<float> progress = Search(c, 0);
    ASSERT_EQ(28u, progress.size()) << "every channel of 3..30 tested once";
    for (size_t i = 0; i + 1 < progress.size(); ++i)
        EXPECT_LT(progress[i], 100.0f) << i;
    EXPECT_EQ(100.0f, progress.back());
    EXPECT_EQ((std::vector<std::string>{"10002 S-Vidéo 0", "10012 Composite 0", "5 Émetteur 2 " + Frequency(5),
                                        "8 Émetteur 3 " + Frequency(8), "21 Émetteur 4 " + Frequency(21)}),
              Channels(c));
    // Wrong record sizes and a finish without a search are refused.
    TunerScanCommand bad{12, 0, TUNER_SCAN_START, {0, 0}};
    EXPECT_EQ(E_FAIL, c.ControlChannelScan(&bad, 0));
    TunerTuningState wrong{16, 0, 0, {0, 0}};
    EXPECT_EQ(E_FAIL, c.GetTuningState(&wrong, 1));
    TunerScanCommand finish{sizeof(TunerScanCommand), 0, TUNER_SCAN_FINISH, {0, 0}};
    EXPECT_EQ(E_FAIL, c.ControlChannelScan(&finish, 0)) << "no search runs";
}

TEST_F(TunerOnCamera, FineTuningFindsStationsBesideTheirChannelsFrequency) {
    struct Case {
        const char* tuner;
        int32_t fineTune;
        std::vector<std::string> found; // the tuner channels after the inputs
    } cases[] = {
        // Two steps above channel 6: missed without fine-tuning, found by the neighbour probe.
        {"4-9:6+2", 0, {}},
        {"4-9:6+2", 1, {"6 Émetteur 2 " + Frequency(6, 2)}},
        {"4-9:6-7", 1, {"6 Émetteur 2 " + Frequency(6, -7)}},
        // Eight steps off is beyond the probe's seven.
        {"4-9:6+8", 1, {}},
        // A tuner that cannot tell its signal: fine-tuned, found by its status at the frequency.
        {"4-9:6;nostrength", 0, {}},
        {"4-9:6;nostrength", 1, {"6 Émetteur 2 " + Frequency(6)}},
        // Granularity 0: no neighbour probe.
        {"4-9:6+2;step0", 1, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.tuner);
        CDirectShowController& c = Open(k.tuner);
        Search(c, k.fineTune);
        std::vector<std::string> expected = {"10002 S-Vidéo 0", "10012 Composite 0"};
        expected.insert(expected.end(), k.found.begin(), k.found.end());
        EXPECT_EQ(expected, Channels(c)) << "fine-tune " << k.fineTune;
        TearDown();
        m_store = nullptr;
        m_controller = nullptr;
        SetUp();
    }
}

TEST_F(TunerOnCamera, ChannelUpAndDownRunThroughChannelsCompositeAndSVideo) {
    CDirectShowController& c = Open("1-3:1,2,3");
    ASSERT_EQ(1, c.SetVideoSource(PHYSCONN_VIDEO_TUNER, 0));
    ASSERT_EQ(S_OK, c.SetTunerChannel(1));
    auto where = [&]() -> std::string {
        const long v = c.GetCurrentVideoSource();
        if (v == PHYSCONN_VIDEO_COMPOSITE)
            return "composite";
        if (v == PHYSCONN_VIDEO_SVIDEO)
            return "S-Video";
        long channel = 0;
        c.GetTVChannel(&channel);
        return v == PHYSCONN_VIDEO_TUNER ? std::to_string(channel) : "?";
    };
    std::vector<std::string> up, down;
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(1, c.ChannelUp());
        up.push_back(where());
    }
    EXPECT_EQ((std::vector<std::string>{"2", "3", "composite", "S-Video", "1"}), up);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(1, c.ChannelDown());
        down.push_back(where());
    }
    EXPECT_EQ((std::vector<std::string>{"S-Video", "composite", "3", "2", "1"}), down);
}

std::vector<BYTE> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
void WriteBytes(const std::string& path, const std::vector<BYTE>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
// A station list by hand: the header text, version, count, then the records.
struct HandRecord {
    uint32_t fields[6];
    std::string name;
};
std::vector<BYTE> StationList(const std::string& header, uint32_t count, const std::vector<HandRecord>& records) {
    std::vector<BYTE> b;
    auto str = [&](const std::string& s) {
        if (s.size() < 255) {
            b.push_back(static_cast<BYTE>(s.size()));
        } else {
            b.push_back(0xFF);
            b.push_back(static_cast<BYTE>(s.size() & 0xFF));
            b.push_back(static_cast<BYTE>(s.size() >> 8));
        }
        b.insert(b.end(), s.begin(), s.end());
    };
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<BYTE>(v >> (8 * i)));
    };
    str(header);
    b.push_back(1);
    b.push_back(0);
    u32(count);
    for (const HandRecord& r : records) {
        for (uint32_t v : r.fields)
            u32(v);
        str(r.name);
    }
    return b;
}

TEST_F(TunerOnCamera, StationListsGoOutAsTheTableSaysAndComeBackWhole) {
    CDirectShowController& c = Open("3-30:5,8,21");
    Search(c, 0);
    // A channel with a name longer than a length byte holds.
    ASSERT_EQ(S_OK, c.AddScannedChannel(9, 0));
    AnalogChannelEntry* group = m_store->FindDeviceGroup(static_cast<IWOXTuner*>(&c));
    AnalogChannelEntry* last = group->firstChild;
    while (last->next)
        last = last->next;
    std::snprintf(last->name, kChannelNameSize, "%s", std::string(259, 'x').c_str());
    last->reserved = 77;
    const std::vector<std::string> before = Channels(c);

    const std::string exported = Path("stations.dat");
    ASSERT_EQ(S_OK, c.ExportChannelArchive(exported.c_str()));
    std::string walked;
    ASSERT_EQ(0, testsupport::RunCommand("/usr/bin/python3 " STATION_LIST_WALK " '" + exported + "'", &walked));
    EXPECT_EQ("1 4\n"
              "0 5 4 0 1 " + Frequency(5) + " Émetteur 2\n"
              "0 8 4 0 1 " + Frequency(8) + " Émetteur 3\n"
              "0 21 4 0 1 " + Frequency(21) + " Émetteur 4\n"
              "77 9 4 0 1 0 " + std::string(259, 'x') + "\n",
              walked)
        << "no input entries, six integers and the name per channel";
    EXPECT_EQ(1, c.IsChannelArchiveFile(exported.c_str()));

    // Import after a change of the list brings the exported one back, inputs kept.
    ASSERT_EQ(S_OK, c.AddScannedChannel(12, 0));
    ASSERT_EQ(S_OK, c.ImportChannelArchive(exported.c_str()));
    EXPECT_EQ(before, Channels(c));

    // Damaged lists are refused whole and the list stays as it is.
    const std::vector<BYTE> good = ReadBytes(exported);
    std::vector<BYTE> cut(good.begin(), good.end() - 1);
    const HandRecord tuner{{0, 7, 4, 0, 1, 0}, "Sept"};
    struct Bad {
        const char* what;
        std::vector<BYTE> bytes;
    } bad[] = {
        {"cut by one byte", cut},
        {"shorter than its header", std::vector<BYTE>(good.begin(), good.begin() + 10)},
        {"another header", StationList("WOXArchiveDigital", 1, {tuner})},
        {"a count beyond the file", StationList("WOXArchiveAnalog", 1000, {tuner})},
        {"a name longer than the rest", [&] {
             auto b = StationList("WOXArchiveAnalog", 1, {tuner});
             b[b.size() - 5] = 200; // the name's length byte
             return b;
         }()},
        {"a name of 260 characters", StationList("WOXArchiveAnalog", 1, {{{0, 7, 4, 0, 1, 0}, std::string(260, 'y')}})},
        {"empty", {}},
    };
    for (const Bad& b : bad) {
        const std::string path = Path("bad.dat");
        WriteBytes(path, b.bytes);
        EXPECT_EQ(E_FAIL, c.ImportChannelArchive(path.c_str())) << b.what;
        EXPECT_EQ(before, Channels(c)) << b.what;
    }

    // Input records in a list are dropped; the tuner channels replace the device's.
    const std::string mixed = Path("mixed.dat");
    WriteBytes(mixed, StationList("WOXArchiveAnalog", 3,
                                  {{{0, 10002, 4, 1, 1, 0}, "S-Vidéo"}, tuner, {{0, 10012, 4, 2, 1, 0}, "Composite"}}));
    ASSERT_EQ(S_OK, c.ImportChannelArchive(mixed.c_str()));
    EXPECT_EQ((std::vector<std::string>{"10002 S-Vidéo 0", "10012 Composite 0", "7 Sept 0"}), Channels(c));
}

// Fine-tuning moves a station by the tuner's step; outside the band the entry keeps the value
// asked but the tuner stays where it was.
TEST_F(TunerOnCamera, FineTuningStepsWithinTheBandOnly) {
    using namespace dshow::testpattern;
    CDirectShowController& c = Open("1-3:2");
    ASSERT_EQ(1, c.SetVideoSource(PHYSCONN_VIDEO_TUNER, 0));
    AnalogChannelEntry entry;
    entry.kind = kChannelKindAnalog;
    entry.number = 2;
    ASSERT_EQ(S_OK, c.FineTuneChannel(&entry, +1));
    EXPECT_EQ(static_cast<uint32_t>(TunerChannelFrequency(2) + kTunerStep), entry.frequency);
    ASSERT_EQ(S_OK, c.FineTuneChannel(&entry, -1));
    EXPECT_EQ(static_cast<uint32_t>(TunerChannelFrequency(2)), entry.frequency);
    IAMTVTuner* tuner = c.GetTvTuner();
    ASSERT_NE(nullptr, tuner);
    long before = 0;
    tuner->get_VideoFrequency(&before);
    entry.frequency = static_cast<uint32_t>(kTunerMaxFrequency);
    EXPECT_EQ(E_INVALIDARG, c.FineTuneChannel(&entry, +1));
    EXPECT_EQ(static_cast<uint32_t>(kTunerMaxFrequency + kTunerStep), entry.frequency) << "the entry keeps it";
    long after = 0;
    tuner->get_VideoFrequency(&after);
    EXPECT_EQ(TunerChannelFrequency(2), after) << "the tuner was not set outside its band";
    tuner->Release();
    EXPECT_EQ(E_POINTER, c.FineTuneChannel(nullptr, 1));
}

// The channel page as a person uses it: the search button starts the search, each second's
// tick tests a channel and moves the progress, at exactly 100 the search stops and the page's
// controls come back; a damaged station list is named in the message 8071.
TEST_F(TunerOnCamera, TheChannelPageSearchesToOneHundredAndNamesADamagedList) {
    CDirectShowController& c = Open("1-6:2,5");
    HWND host = CreateWindowExA(0, "Static", "", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, host);
    ChannelPageRequest request{0, host, 0, 10, 10, 610, 410, nullptr};
    ASSERT_EQ(S_OK, c.ShowChannelPage(&request));
    ASSERT_NE(nullptr, c.ChannelPage());
    CChannelPropertyPage_Analog& page = *c.ChannelPage();
    EXPECT_FALSE(page.GetDlgItem(CChannelPropertyPage_Analog::kProgress)->GetStyle() & WS_VISIBLE);
    EXPECT_EQ(6, page.SendDlgItemMessage(CChannelPropertyPage_Analog::kChannelNumber, CB_GETCOUNT, 0, 0));
    EXPECT_FALSE(page.GetDlgItem(CChannelPropertyPage_Analog::kUp)->IsWindowEnabled()) << "no channel list to move in";
    page.OnSearch();
    ASSERT_EQ(CChannelPropertyPage_Analog::kStarted, page.SearchState());
    EXPECT_FALSE(page.GetDlgItem(CChannelPropertyPage_Analog::kImport)->IsWindowEnabled());
    CString label;
    page.GetDlgItemText(CChannelPropertyPage_Analog::kSearch, label);
    EXPECT_EQ(CString("Arrêter la recherche d'émetteurs"), label);
    std::vector<int> progress;
    for (int tick = 0; tick < 20 && page.SearchState() != CChannelPropertyPage_Analog::kIdle; ++tick) {
        page.OnSearchTick();
        progress.push_back(page.Progress());
    }
    EXPECT_EQ(100, page.Progress());
    page.OnSearchTick(); // the tick after the stop ends the search
    EXPECT_EQ(CChannelPropertyPage_Analog::kIdle, page.SearchState());
    EXPECT_EQ(0, c.ScanState());
    EXPECT_TRUE(page.GetDlgItem(CChannelPropertyPage_Analog::kImport)->IsWindowEnabled());
    page.GetDlgItemText(CChannelPropertyPage_Analog::kSearch, label);
    EXPECT_EQ(CString("Recherche"), label);
    EXPECT_EQ((std::vector<std::string>{"10002 S-Vidéo 0", "10012 Composite 0", "2 Émetteur 2 " + Frequency(2),
                                        "5 Émetteur 3 " + Frequency(5)}),
              Channels(c));
    // A list cut short: the list stays, the message names the file.
    const std::string exported = Path("ma liste.dat");
    ASSERT_TRUE(page.ExportTo(exported.c_str()));
    std::vector<BYTE> bytes = ReadBytes(exported);
    bytes.pop_back();
    WriteBytes(exported, bytes);
    std::vector<std::string> asked;
    win32::SetAnswerHook([&](const win32::Question& q) {
        asked.push_back(q.text);
        return q.defaultAnswer;
    });
    const std::vector<std::string> before = Channels(c);
    EXPECT_FALSE(page.ImportFrom(exported.c_str()));
    win32::SetAnswerHook({});
    EXPECT_EQ(before, Channels(c));
    ASSERT_EQ(1u, asked.size());
    EXPECT_EQ("Une erreur est survenue. Le fichier ma liste est peut être endommagé ou contient une liste de "
              "stations non valide.",
              asked[0]);
    request.hide = 1;
    EXPECT_EQ(S_OK, c.ShowChannelPage(&request));
    EXPECT_EQ(nullptr, c.ChannelPage());
    DestroyWindow(host);
}

// A standard's frame rate and lines reach the capture format: the NTSC norms take 333667 and
// 480 (240) lines, the others 400000 and 576 (288), the width kept.
TEST_F(TunerOnCamera, TheCaptureFormatFollowsTheStandardsRateAndLines) {
    CDirectShowController& c = Open("1-3:2");
    struct Case {
        long standard;
        int64_t frame;
        long lines;
    } cases[] = {
        {1, 333667, 480}, {16, 400000, 576}, {2048, 333667, 480}, {4, 333667, 480}, {32, 400000, 576}};
    CaptureFormatRecord before{};
    c.GetCurrentFormat(&before, CAPTURE_FORMAT_CAPTURE);
    for (const Case& k : cases) {
        c.SetVideoStandard(k.standard);
        CaptureFormatRecord f{};
        c.GetCurrentFormat(&f, CAPTURE_FORMAT_CAPTURE);
        EXPECT_EQ(k.frame, f.vih.AvgTimePerFrame) << k.standard;
        EXPECT_EQ(k.lines, std::labs(f.vih.bmiHeader.biHeight)) << k.standard;
        EXPECT_EQ(before.vih.bmiHeader.biWidth, f.vih.bmiHeader.biWidth) << k.standard;
        ClearFormatRecord(&f);
    }
    ClearFormatRecord(&before);
}

TEST(ChannelCatalogue, AMissingFileIsCreatedEmptyAndEntriesKeepTheirDefaults) {
    testsupport::ScopedTempDir scratch;
    const std::filesystem::path dir = scratch.path();
    const std::string path = (dir / "WOX_ChannelList.ini").string();
    std::filesystem::remove(path);
    EXPECT_TRUE(ReadChannelCatalogue(path.c_str()).empty());
    EXPECT_TRUE(std::filesystem::exists(path));
    {
        std::ofstream out(path);
        out << "[INTERNAL]\nEntrySize=3\n[INTERNAL0]\nTVUID=5\nSVUID=7\nCH_SHORT=TF1\nCH_LONG=Télévision Française 1\n"
               "[INTERNAL1]\nCH_SHORT=" << std::string(300, 'z') << "\n";
    }
    const auto entries = ReadChannelCatalogue(path.c_str());
    ASSERT_EQ(3u, entries.size());
    EXPECT_EQ(5, entries[0].tvUid);
    EXPECT_EQ(7, entries[0].svUid);
    EXPECT_STREQ("TF1", entries[0].shortName);
    EXPECT_STREQ("Télévision Française 1", entries[0].longName);
    EXPECT_EQ(255u, std::strlen(entries[1].shortName));
    EXPECT_STREQ("-", entries[1].longName);
    EXPECT_STREQ("-", entries[2].shortName);
    // The catalogue the program ships.
    const auto shipped = ReadChannelCatalogue(CHANNEL_CATALOGUE);
    ASSERT_EQ(8u, shipped.size());
    EXPECT_STREQ("TF1", shipped[0].shortName);
    EXPECT_STREQ("Télévision Française 1", shipped[0].longName);
    EXPECT_STREQ("TV5", shipped[7].shortName);
}

} // namespace
