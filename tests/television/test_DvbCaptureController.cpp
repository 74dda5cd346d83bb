// The DVB controller's channel switch, audio choice, transponder walk and channel order, over
// channel data made by hand and a controller whose graph work is recorded.
#include "television/DvbCaptureController.h"

#include "core/AppServices.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Writes down what the switch asks of the graph.
class RecordingController final : public CDVBCaptureController {
public:
    // The null arguments are enough because the overrides below take the place of the graph work.
    RecordingController() : CDVBCaptureController(nullptr, nullptr, nullptr) {}
    // Besides logging, it stores the PIDs in the base class's fields, so code there that looks at
    // them finds the switch carried out.
    HRESULT SetPids(int video, int audio) override {
        log += "pids " + std::to_string(video) + "/" + std::to_string(audio) + ";";
        m_videoPidInUse = video;
        m_audioPidInUse = audio;
        return S_OK;
    }
    // ApplyPids belongs to the base class and ends in SetPids above, so a retune logs two steps,
    // as in "tune 506000;pids 100/101;".
    HRESULT UpdateDeviceSettings() override {
        log += "tune " + std::to_string(m_tuning.value[DVB_TUNING_PARAMS::Frequency]) + ";";
        return ApplyPids();
    }
    // Takes over the mode but neither tunes nor sets PIDs, so a switch that goes through a rebuild
    // logs no "tune" or "pids" of its own.
    HRESULT RebuildGraph(int mode) override {
        log += "rebuild " + std::to_string(mode) + ";";
        m_graphMode = mode;
        return S_OK;
    }
    // Puts the graph into a starting mode without a log entry: 0 is no graph, 1 TV, 2 radio.
    void SetMode(int mode) { m_graphMode = mode; }
    std::string log;
};

// Kind 1 is video and 2 is audio. Among the audio streams type 6 stands for AC-3 in these tests, 3
// and 4 for MPEG audio.
DVB_SERVICE Stream(int kind, int type, int pid) {
    DVB_SERVICE s;
    s.kind = kind;
    s.streamType = type;
    s.pid = pid;
    return s;
}

// Two transponders: 506000 kHz with "Eins" (TV, MPEG audio and AC-3), "Radio A" and a scrambled
// "Pay"; 522000 kHz with "Zwei" (TV), "Radio B" and "Leer" (no streams). The order lists them all.
void Fill(CDVBCaptureController* c) {
    // Everything below is appended, so the controller must come without channels: the transponder
    // numbers 0 and 1 in the table are used directly as indexes.
    DvbChannelData& d = c->Channels();
    d.networkType = kDvbNetTerrestrial;
    struct P {
        int t;
        const char* name;
        const char* provider;
        std::vector<DVB_SERVICE> streams;
        int scrambled;
    } programs[] = {
        {0, "Eins", "ARD", {Stream(1, 2, 100), Stream(2, 3, 101), Stream(2, 6, 102)}, 0},
        {0, "Radio A", "ARD", {Stream(2, 3, 111)}, 0},
        {0, "Pay", "Sky", {Stream(1, 2, 120), Stream(2, 3, 121)}, 1},
        {1, "Zwei", "ZDF", {Stream(1, 2, 200), Stream(2, 3, 201)}, 0},
        {1, "Radio B", "ARD", {Stream(2, 4, 211)}, 0},
        {1, "Leer", "ZDF", {}, 0},
    };
    // The transponders have to exist before the programmes, which are put into their lists by
    // index.
    for (int t = 0; t < 2; ++t) {
        auto transponder = std::make_unique<DVB_STREAM_INFO>();
        transponder->tuning.value[DVB_TUNING_PARAMS::NetworkType] = kDvbNetTerrestrial;
        transponder->tuning.value[DVB_TUNING_PARAMS::Frequency] = t == 0 ? 506000 : 522000;
        d.transponders.push_back(std::move(transponder));
    }
    for (const P& p : programs) {
        auto program = std::make_unique<DVB_PROGRAM>();
        program->name = p.name;
        program->provider = p.provider;
        program->streams = p.streams;
        program->scrambled = p.scrambled;
        // The first video stream and the first audio stream that is not AC-3 become the
        // programme's default PIDs. Eins gets 100 and 101 and leaves 102 as a choice; Radio A has
        // no video and keeps 0, hence "pids 0/111" in the logs.
        for (const DVB_SERVICE& s : p.streams) {
            if (s.kind == 1 && !program->videoPid)
                program->videoPid = static_cast<uint16_t>(s.pid);
            if (s.kind == 2 && s.streamType != 6 && !program->audioPid)
                program->audioPid = static_cast<uint16_t>(s.pid);
        }
        auto& list = d.transponders[static_cast<size_t>(p.t)]->programs;
        // The size is taken before the programme is appended, so it is the index the programme is
        // about to get. After the push_back it would point one too far.
        d.order.push_back({p.t, static_cast<int32_t>(list.size())});
        list.push_back(std::move(program));
    }
}

} // namespace

// Each case starts from a fresh controller in a given graph mode, makes its switches and compares
// the log, the selection and the final mode. A switch that keeps the mode is expected to retune,
// one that changes it to rebuild.
TEST(DvbCaptureController, ChannelSwitchesTakeTheFastPathOrRebuildTheGraph) {
    testsupport::ScopedTempDir dir;
    // The flags go to a settings file in the temporary folder, so the test neither reads nor
    // changes the user's settings.
    CAppServices::SetSettingsFile(dir.file("settings.ini").c_str());
    // Order: 0 Eins, 1 Radio A, 2 Pay, 3 Zwei, 4 Radio B, 5 Leer.
    struct Case {
        const char* what;
        // The cases vary two bits on top of 0x4A0: 0x800 prefers Dolby Digital and 0x2000 rebuilds
        // the graph on every switch. With 0x2000 a switch to Radio A logs "rebuild 2;rebuild 1;"
        // and so leaves the graph in mode 1.
        uint32_t recorderFlags;
        int startMode;             // graph mode before the switches
        std::vector<int> switches; // SetTunerChannel in turn
        std::string log;           // what the graph was asked
        // Transponder index, programme index and graph mode. Both indexes stay -1 while nothing
        // has been selected, as after the switch to position 9; a refused channel leaves the
        // earlier selection in place.
        int ti, pi, mode;          // after them
    } cases[] = {
        {"first TV channel on a TV graph: retune", 0x4A0, 1, {0}, "tune 506000;pids 100/101;", 0, 0, 1},
        {"the current channel again: nothing", 0x4A0, 1, {0, 0}, "tune 506000;pids 100/101;", 0, 0, 1},
        {"TV to radio rebuilds for radio", 0x4A0, 1, {0, 1}, "tune 506000;pids 100/101;rebuild 2;", 0, 1, 2},
        {"radio to radio elsewhere: fast path retune",
         0x4A0,
         2,
         {1, 4},
         "tune 506000;pids 0/111;tune 522000;pids 0/211;",
         1,
         1,
         2},
        {"scrambled and empty channels are refused",
         0x4A0,
         1,
         {0, 2, 5},
         "tune 506000;pids 100/101;",
         0,
         0,
         1},
        {"outside the order: nothing", 0x4A0, 1, {9}, "", -1, -1, 1},
        {"rebuild on every switch ends in TV", 0x4A0 | 0x2000, 1, {1}, "rebuild 2;rebuild 1;", 0, 1, 1},
        {"Dolby Digital preferred plays the AC-3 stream",
         0x4A0 | 0x800,
         1,
         {0},
         "tune 506000;pids 100/102;",
         0,
         0,
         1},
        {"no graph yet: built for TV", 0x4A0, 0, {3}, "rebuild 1;", 1, 0, 1},
    };
    for (const Case& c : cases) {
        // The setting outlives a controller, so every case writes its own flags before it
        // switches.
        CAppServices::WriteSettingInt("Video Settings", "VidRecFlags", static_cast<int>(c.recorderFlags));
        RecordingController controller;
        Fill(&controller);
        controller.SetMode(c.startMode);
        for (int s : c.switches)
            controller.SetTunerChannel(s);
        EXPECT_EQ(controller.log, c.log) << c.what;
        EXPECT_EQ(controller.Channels().currentTransponder, c.ti) << c.what;
        EXPECT_EQ(controller.Channels().currentProgram, c.pi) << c.what;
        EXPECT_EQ(controller.GraphMode(), c.mode) << c.what;
    }
    // Same transponder, another programme: the PIDs change without a retune.
    CAppServices::WriteSettingInt("Video Settings", "VidRecFlags", 0x4A0);
    RecordingController controller;
    Fill(&controller);
    controller.SetMode(1);
    // Zwei brings the controller to the second transponder, and its log is dropped because it is
    // just the preparation.
    controller.SetTunerChannel(3);
    controller.log.clear();
    // Radio B is on the same transponder, but going there from TV would rebuild the graph. Setting
    // radio mode by hand leaves the programme as the one difference.
    controller.SetMode(2);
    controller.SetTunerChannel(4);
    EXPECT_EQ(controller.log, "pids 0/211;");
}

TEST(DvbCaptureController, TheAudioChoiceRemapsOrSwitchesAndTheListMarksAc3) {
    testsupport::ScopedTempDir dir;
    CAppServices::SetSettingsFile(dir.file("settings.ini").c_str());
    RecordingController controller;
    Fill(&controller);
    controller.SetMode(1);
    controller.SetTunerChannel(0);
    // A value the call is not expected to return, so the check below also proves that selected was
    // written.
    int selected = -2;
    // Each item pairs a label with the PID that SelectAudioStream takes, while selected is an
    // index into the list: 0 here for PID 101.
    auto items = controller.AudioStreamItems(&selected);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(std::string(items[0].first), "Audio 0");
    EXPECT_EQ(std::string(items[1].first), "Audio 1 (AC3)");
    EXPECT_EQ(items[1].second, 102);
    EXPECT_EQ(selected, 0);
    EXPECT_FALSE(controller.HasCurrentChannelAC3StreamSelected());
    // MPEG audio to AC-3: a full switch from the selection (no store: nothing is tuned).
    controller.log.clear();
    controller.SelectAudioStream(102);
    EXPECT_EQ(controller.log, "");
    // The full switch gives up the current selection first; as no channel could be tuned
    // afterwards, it stays at -1.
    EXPECT_EQ(controller.Channels().currentTransponder, -1);
    // Within MPEG audio only the PIDs change.
    RecordingController other;
    Fill(&other);
    other.SetMode(1);
    other.SetTunerChannel(0);
    // Eins has a single MPEG audio stream, so another is added to have something to change to.
    // This happens after the switch, which had already settled on 101.
    other.Channels().transponders[0]->programs[0]->streams.push_back(Stream(2, 3, 103));
    other.log.clear();
    other.SelectAudioStream(103);
    EXPECT_EQ(other.log, "pids 100/103;");
    // The choice is also stored in the programme, not just sent to the graph.
    EXPECT_EQ(other.Channels().transponders[0]->programs[0]->audioPid, 103);
    CAppServices::WriteSettingInt("Video Settings", "VidRecFlags", 0x4A0 | 0x800);
    // The earlier audio switch left no current channel, so Eins is made current again by hand,
    // without tuning. With the Dolby Digital bit set the list then reports index 1, the AC-3
    // stream.
    controller.Channels().currentTransponder = controller.Channels().currentProgram = 0;
    controller.AudioStreamItems(&selected);
    EXPECT_EQ(selected, 1);
}

TEST(DvbCaptureController, TheTransponderWalkAndTheChannelOrder) {
    RecordingController c;
    // A row gives a network type, one transponder list entry and the tuning words expected from
    // it, as index and value. The satellite frequency is listed in MHz and becomes kHz, 11720 to
    // 11720000; the other two are in kHz already. The same field can land in different words: the
    // sixth field goes to word 12 for satellite. The 1 in word 5 of the terrestrial row is in none
    // of its fields and comes from the controller.
    struct Case {
        int type;
        TRANSPONDER_INFO info;
        std::vector<std::pair<int, int>> words;
    } cases[] = {
        {kDvbNetSatellite, {11720, 27500, 0, 4, -1, 2, 3}, {{2, 11720000}, {8, 27500}, {12, 2}, {4, 3}}},
        {kDvbNetTerrestrial, {506000, 0, -1, 3, -1, -1, 0}, {{2, 506000}, {14, 3}, {5, 1}}},
        {kDvbNetCable, {346000, 6900, 1, 5, 3, -1, 0}, {{2, 346000}, {8, 6900}, {18, 1}, {5, 3}, {14, 5}}},
    };
    for (const Case& k : cases) {
        c.SetNetworkType(k.type);
        // The list is replaced and the position set back to 0 for every type. With one entry, the
        // first step returns 1 and fills the tuning, and the second has run past the end and
        // returns 0.
        c.TransponderList() = {k.info};
        c.SetScanPosition(0);
        ASSERT_EQ(c.NextTransponder(), 1);
        DVB_TUNING_PARAMS t;
        c.GetTuningParams(&t);
        for (auto [i, v] : k.words)
            EXPECT_EQ(t.value[i], v) << k.type << " word " << i;
        EXPECT_EQ(c.NextTransponder(), 0) << "past the end";
    }
    // A position of -1 yields no transponder, even though the list still holds an entry.
    c.SetScanPosition(-1);
    EXPECT_EQ(c.NextTransponder(), 0);

    RecordingController sorted;
    Fill(&sorted);
    sorted.SortChannelOrder();
    EXPECT_EQ(sorted.Channels().order[0].program, 0) << "sorted only after a fresh search";
    // The same call now sorts, because the channels count as coming from a new search.
    sorted.SetFreshScan(1);
    sorted.SortChannelOrder();
    std::string names;
    for (int i = 0; i < 6; ++i) {
        DVB_PROGRAM* p = nullptr;
        ASSERT_TRUE(sorted.GetProgramAt(&p, i));
        names += std::string(p->name) + "|";
    }
    // Sorted by provider: ARD, Sky, ZDF. Radio B moves from position 4 to 2 to join the ARD
    // channels although it is on the other transponder. Zwei stays ahead of Leer, so the names
    // within a provider are not put in alphabetical order.
    EXPECT_EQ(names, "Eins|Radio A|Radio B|Pay|Zwei|Leer|");
    EXPECT_EQ(sorted.GetProgramCount(), 6);
    // Position 0 is Eins, and its AC-3 stream counts along with the MPEG one.
    EXPECT_EQ(sorted.CountAudioStreamsAt(0), 2);
    // Six channels end at position 5. The position is refused before a result is needed, so a null
    // pointer will do here.
    EXPECT_FALSE(sorted.GetProgramAt(nullptr, 6));
    sorted.ClearChannels();
    EXPECT_EQ(sorted.GetProgramCount(), 0);
    EXPECT_EQ(sorted.Channels().currentTransponder, -1);
}
