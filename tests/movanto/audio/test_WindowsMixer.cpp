#include "audio/WindowsMixer.h"

#include "TestSupport.h"
#include "audio/testing.h"
#include "core/Exceptions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr char kKey[] = "Software\\Orvel\\movanto\\VCRMixer";

// A tuner under the recording destination (and its monitor under the speakers), and a third
// destination whose middle source has no controls, for the blob's filler.
constexpr char kTunerMixer[] = "source 0 0x1009 TV Tuner\ncontrol volume\ncontrol mute\n"
                               "source 1 0x1009 TV Tuner\ncontrol volume\n"
                               "destination 5 Phones\ncontrol volume\n"
                               "source 2 0x1009 Monitor\n"
                               "source 2 0x1002 Line\ncontrol volume\n";

class WindowsMixer : public ::testing::Test {
protected:
    void SetUp() override { Choose("null"); }
    void TearDown() override {
        for (const char* v : {"MOVANTO_AUDIO", "MOVANTO_AUDIO_MIXER"})
            unsetenv(v);
        win32::audio::UseVirtualClock(false);
        win32::audio::ResetBackendForTesting();
        RegDeleteKeyA(HKEY_CURRENT_USER, kKey);
    }
    void Choose(const std::string& backend) {
        setenv("MOVANTO_AUDIO", backend.c_str(), 1);
        win32::audio::ResetBackendForTesting();
        win32::audio::UseVirtualClock(true);
    }
    void Describe(const std::string& text) {
        const std::string path = dir_.file("mixer" + std::to_string(++files_) + ".txt");
        std::ofstream(path) << text;
        setenv("MOVANTO_AUDIO_MIXER", path.c_str(), 1);
    }
    // The raw value of a control of the model, through the system calls.
    static DWORD Raw(const CMixerControl& c) {
        HMIXER h = nullptr;
        EXPECT_EQ(mixerOpen(&h, 0, 0, 0, MIXER_OBJECTF_MIXER), MMSYSERR_NOERROR);
        DWORD v[8]{};
        MIXERCONTROLDETAILS d{};
        d.cbStruct = sizeof d;
        d.dwControlID = c.Record().dwControlID;
        d.cChannels = 1;
        d.cMultipleItems = c.Record().cMultipleItems;
        d.cbDetails = sizeof(DWORD);
        d.paDetails = v;
        EXPECT_EQ(mixerGetControlDetailsA(reinterpret_cast<HMIXEROBJ>(h), &d, MIXER_OBJECTF_HMIXER),
                  MMSYSERR_NOERROR);
        mixerClose(h);
        if (!c.IsList())
            return v[0];
        for (DWORD k = 0; k < c.Record().cMultipleItems; ++k)
            if (v[k])
                return k;
        return ~0u;
    }
    static CMixerControl* Volume(CMixerLine* line) {
        return line->FindControl(MIXERCONTROL_CONTROLTYPE_VOLUME);
    }
    static CMixerControl* Mux(CMixer& m) {
        return m.FindLineByType(MIXERLINE_COMPONENTTYPE_DST_WAVEIN, 0, nullptr)
            ->FindControl(MIXERCONTROL_CONTROLTYPE_MUX);
    }
    static std::vector<BYTE> Stored(DWORD* type = nullptr) {
        HKEY h = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &h) != ERROR_SUCCESS)
            return {};
        std::vector<BYTE> blob(4096);
        DWORD t = 0, size = static_cast<DWORD>(blob.size());
        EXPECT_EQ(RegQueryValueExA(h, "", nullptr, &t, blob.data(), &size), ERROR_SUCCESS);
        RegCloseKey(h);
        blob.resize(size);
        if (type)
            *type = t;
        return blob;
    }
    static void Store(const std::vector<BYTE>& blob, DWORD type = REG_BINARY) {
        HKEY h = nullptr;
        ASSERT_EQ(
            RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
            ERROR_SUCCESS);
        RegSetValueExA(h, "", 0, type, blob.data(), static_cast<DWORD>(blob.size()));
        RegCloseKey(h);
    }

    testsupport::ScopedTempDir dir_;
    int files_ = 0;
};

// A fader of 0..65535 set to 50 % holds 32767, which a new object reads as 49 %; destroying the
// object writes back what it read at construction.
TEST_F(WindowsMixer, FaderPercentagesAndRestoreOnDestruction) {
    CMixer first(0u);
    ASSERT_TRUE(first.IsOpen());
    EXPECT_STREQ(first.GetDeviceName(), "Movanto null output");
    CMixerLine* wave = first.FindLineByType(MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, 0, nullptr);
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(wave->GetVolume(), 100);
    const struct {
        long percent;
        DWORD raw;
    } cases[] = {{50, 32767}, {100, 65535}, {0, 0}, {1, 655}, {150, 65535}, {-5, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(wave->SetVolume(c.percent), MMSYSERR_NOERROR);
        EXPECT_EQ(Raw(*Volume(wave)), c.raw) << c.percent;
    }
    EXPECT_EQ(wave->GetVolume(), 100); // Set leaves the saved value
    wave->SetVolume(50);
    {
        CMixer second("Movanto null output");
        ASSERT_TRUE(second.IsOpen());
        EXPECT_EQ(second.FindLineByType(MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, 0, nullptr)->GetVolume(), 49);
        second.SetWaveOutMute(true);
    }
    EXPECT_EQ(Raw(*wave->FindControl(MIXERCONTROL_CONTROLTYPE_MUTE)), 0u);
    // The second object read 49 % and wrote that back: the percentage truncates.
    EXPECT_EQ(Raw(*Volume(wave)), 32112u);
    wave->SetVolume(0);
    first.RestoreAll();
    EXPECT_EQ(Raw(*Volume(wave)), 65535u);
}

// The multiplexer's item is the reverse of the source's index, unless its text lacks the
// source's name; the restore brings back the selection read at construction.
TEST_F(WindowsMixer, MultiplexerItems) {
    Describe("source 1 0x1009 Tuner A\nsource 1 0x1009 Tuner B\nsource 1 0x1009 Tuner C\nsource 1 0x1009 "
             "Tuner D\n");
    CMixer m(0u);
    CMixerControl* mux = Mux(m);
    ASSERT_NE(mux, nullptr);
    ASSERT_EQ(mux->Record().cMultipleItems, 5u);
    EXPECT_EQ(mux->SavedValue(), -1);
    const struct {
        long index;
        const char* name;
        MMRESULT result;
        DWORD item;
    } cases[] = {
        {0, "null in", 0, 4}, {0, "Tuner B", 0, 0}, {0, nullptr, 0, 4},  {3, "tuner c", 0, 1},
        {4, "D", 0, 0},       {5, nullptr, 1, 0},   {-2, nullptr, 1, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mux->Set(c.index, c.name), c.result) << c.index;
        EXPECT_EQ(Raw(*mux), c.item) << c.index << " " << (c.name ? c.name : "");
    }
    EXPECT_EQ(mux->Set(-1, nullptr), MMSYSERR_NOERROR);
    EXPECT_EQ(Raw(*mux), 0u) << "the model starts on item 0";
}

// The tuner: an empty buffer finds "tuner", else "tv"; the buffer receives the short name, the
// monitor line is the speakers' line of that name, and the record volume selects the tuner on
// the recording multiplexer.
TEST_F(WindowsMixer, TunerSourceAndLevels) {
    const struct {
        const char* description;
        const char* given;
        const char* found;
        DWORD monitorDestination;
    } cases[] = {
        {kTunerMixer, "", "TV Tuner", 0},
        {"source 0 0x1009 TV In\ncontrol volume\nsource 1 0x100A TV In\ncontrol volume\n", "", "TV In", 0},
        // No speakers line of that name: the recording line itself (mask 4 takes in recording).
        {kTunerMixer, "null", "Movanto null in", 1},
    };
    for (const auto& c : cases) {
        Describe(c.description);
        CMixer m(0u);
        char buffer[128];
        memset(buffer, 'x', sizeof buffer);
        strcpy(buffer, c.given);
        EXPECT_EQ(m.SelectTunerSource(buffer), 1);
        EXPECT_STREQ(buffer, c.found);
        EXPECT_STREQ(m.GetSelectedRecordSourceName(), c.found);
        ASSERT_NE(m.MonitorLine(), nullptr);
        EXPECT_STREQ(m.MonitorLine()->ShortName(), c.found);
        EXPECT_EQ(m.MonitorLine()->Record().dwDestination, c.monitorDestination);
        EXPECT_EQ(m.SetRecordVolume(50), MMSYSERR_NOERROR);
        CMixerControl* mux = Mux(m);
        EXPECT_EQ(Raw(*mux), mux->Record().cMultipleItems - 1 - m.RecordSource()->Record().dwSource);
        EXPECT_EQ(Raw(*Volume(m.RecordSource())), 32767u);
    }
    Describe(kTunerMixer);
    CMixer m(0u);
    EXPECT_EQ(m.GetRecordSourceCount(), 2);
    int index = 1;
    EXPECT_STREQ(m.GetRecordSourceName(&index), "TV Tuner");
    EXPECT_EQ(index, (2 << 4) | 1);
    index = 2;
    EXPECT_EQ(m.GetRecordSourceName(&index), nullptr);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(m.SelectRecordSource("TV"), 1);
    EXPECT_STREQ(m.GetSelectedRecordSourceName(), "TV Tuner");
    EXPECT_EQ(m.SetMasterVolume(50), MMSYSERR_NOERROR);
    EXPECT_EQ(m.GetMasterVolume(), 100);       // the saved value
    EXPECT_EQ(m.SetRecordMasterVolume(50), 1); // the recording destination has no fader
}

// A mixer that cannot be opened, or one without lines or controls: every operation does
// nothing (1, -1 for reads, null for names).
TEST_F(WindowsMixer, NothingToWorkOn) {
    Describe("bare\ndestination 4 Out\nsource 0 0x1008 Wave\n");
    CMixer bare(0u);
    CMixer missing(7u);
    CMixer unnamed("No such mixer");
    EXPECT_TRUE(bare.IsOpen());
    for (CMixer* m : {&bare, &missing, &unnamed}) {
        char buffer[128] = "";
        EXPECT_EQ(m->SetMasterVolume(10), 1u);
        EXPECT_EQ(m->SetMasterMute(true), 1u);
        EXPECT_EQ(m->GetMasterVolume(), -1);
        EXPECT_EQ(m->SetLineInVolume(10), 1u);
        EXPECT_EQ(m->SetLineInMute(true), 1u);
        EXPECT_EQ(m->SetWaveOutVolume(10), 1u);
        EXPECT_EQ(m->SetWaveOutMute(true), 1u);
        EXPECT_EQ(m->SetRecordVolume(10), 1u);
        EXPECT_EQ(m->SetRecordMasterVolume(10), 1u);
        EXPECT_EQ(m->SelectTunerSource(buffer), 1);
        EXPECT_EQ(m->GetSelectedRecordSourceName(), nullptr);
        EXPECT_EQ(m->GetRecordSourceCount(), 0);
        m->RestoreAll();
    }
    EXPECT_EQ(missing.GetDeviceName(), nullptr);
    EXPECT_EQ(missing.LoadSettings(), 1);
    missing.SaveSettings();
    EXPECT_TRUE(Stored().empty()) << "no mixer, nothing kept";
}

// The stored blob, walked by an outside reader: product name, lines from the last source down,
// control names with saved values, filler after a line without controls.
TEST_F(WindowsMixer, SavedBlobLayout) {
    Describe(kTunerMixer);
    CMixer reader(0u);
    reader.FindLineByType(MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, 0, nullptr)->SetVolume(50);
    CMixer m(0u);
    m.SaveSettings();
    DWORD type = 0;
    const std::vector<BYTE> blob = Stored(&type);
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_EQ(blob.size(), m.BlobSize());
    const std::string path = dir_.file("blob.bin");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(blob.data()), blob.size());
    const std::string layout = "TV Tuner:Volume=100,Mute=0|Wave:Volume=49,Mute=0|Speakers:Volume=100,Mute=0;"
                               "TV Tuner:Volume=100|Movanto null in:Volume=100|Recording:Mux=-1;"
                               "Line:Volume=100|Monitor:|Phones:Volume=?";
    const std::string script = std::string(MOVANTO_SOURCE_DIR) + "/tests/movanto/audio/mixer_blob_check.py";
    EXPECT_EQ(testsupport::RunCommand(testsupport::SystemPython() + " " + script + " " + path +
                                      " 'Movanto null output' '" + layout + "'"),
              0);
}

// Loading: the stored values become the saved ones and take effect at RestoreAll; a blob of
// another mixer, size or type changes nothing; a mismatching line ends only its destination.
TEST_F(WindowsMixer, LoadSettingsTakesOnlyItsOwnBlob) {
    Describe(kTunerMixer);
    CMixer m(0u);
    EXPECT_EQ(m.LoadSettings(), 1) << "nothing stored yet";
    const std::vector<BYTE> good = m.BuildSettingsBlob();
    // Offsets: product 32; dest 0: TV Tuner (16 + 40), Wave (16 + 40): its volume at 32+56+16+16.
    const size_t waveVolume = 32 + 56 + 32;
    auto withWave = [&](int32_t percent) {
        std::vector<BYTE> b = good;
        memcpy(&b[waveVolume], &percent, 4);
        return b;
    };
    CMixerLine* wave = m.FindLineByType(MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, 0, nullptr);
    std::vector<BYTE> otherName = withWave(20), shorter = withWave(20), badValue = withWave(300),
                      otherLine = withWave(20);
    otherName[0] ^= 1;
    shorter.pop_back();
    otherLine[32 + 56 + 1] ^= 1; // "Wave" renamed: the rest of destination 0 is not read
    const struct {
        std::vector<BYTE> blob;
        DWORD type;
        int result;
        long wave;
    } cases[] = {
        {otherName, REG_BINARY, 1, 100}, {shorter, REG_BINARY, 1, 100},   {withWave(20), REG_DWORD, 1, 100},
        {badValue, REG_BINARY, 0, 100},  {otherLine, REG_BINARY, 0, 100}, {withWave(20), REG_BINARY, 0, 20},
    };
    for (const auto& c : cases) {
        Store(c.blob, c.type);
        EXPECT_EQ(m.LoadSettings(), c.result);
        EXPECT_EQ(wave->GetVolume(), c.wave);
    }
    m.RestoreAll();
    EXPECT_EQ(Raw(*Volume(wave)), 13107u);
    wave->SetVolume(100);
}

// Wave-out 50 % through the mixer access halves what the capture device records (numpy).
TEST_F(WindowsMixer, WaveOutHalfHalvesTheCapture) {
    const std::string source = dir_.file("tone.wav"), raw = dir_.file("tone.raw"),
                      captured = dir_.file("half.wav");
    ASSERT_EQ(testsupport::RunCommand("sox -n -r 8000 -c 2 -b 16 " + source +
                                      " synth 0.2 sine 300 sine 500 gain -2"),
              0);
    ASSERT_EQ(testsupport::RunCommand("sox " + source + " -t raw " + raw), 0);
    Choose("capture:" + captured);
    {
        CMixer m(0u);
        ASSERT_EQ(m.SetWaveOutVolume(50), MMSYSERR_NOERROR);
        WAVEFORMATEX f{WAVE_FORMAT_PCM, 2, 8000, 32000, 4, 16, 0};
        HWAVEOUT h = nullptr;
        ASSERT_EQ(waveOutOpen(&h, 0, &f, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
        std::ifstream in(raw, std::ios::binary);
        std::vector<char> data((std::istreambuf_iterator<char>(in)), {});
        WAVEHDR w{data.data(), static_cast<DWORD>(data.size()), 0, 0, 0, 0, nullptr, 0};
        ASSERT_EQ(waveOutPrepareHeader(h, &w, sizeof w), MMSYSERR_NOERROR);
        ASSERT_EQ(waveOutWrite(h, &w, sizeof w), MMSYSERR_NOERROR);
        win32::audio::AdvanceClock(300);
        EXPECT_TRUE(w.dwFlags & WHDR_DONE);
        waveOutUnprepareHeader(h, &w, sizeof w);
        ASSERT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
    }
    const std::string script = std::string(MOVANTO_SOURCE_DIR) + "/tests/platform/audio/compare_wav.py";
    EXPECT_EQ(testsupport::RunCommand(testsupport::SystemPython() + " " + script + " " + source + " " +
                                      captured + " 0.5 1"),
              0);
}

} // namespace
