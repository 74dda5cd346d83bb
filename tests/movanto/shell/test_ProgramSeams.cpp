// What the seams the shell connects do once the program has started: the stereo split makes two
// mono wave projects sample for sample as sox splits the file, and OK in the settings dialog
// switches the output and counts its use instead of only storing the settings.
#include "shell/ApplicationLifeCycle.h"

#include "audio/DirectSoundOutput.h"
#include "audio/OfflineProcessing.h"
#include "audio/Playback.h"
#include "dialogs/SystemSettingsServices.h"
#include "model/ModelWalk.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "project/ProjectLoader.h"
#include "project/ProjectLookup.h"
#include "project/WaveProjectLoading.h"
#include "shell/UsageCounters.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

BOOL Start(CApplicationLifeCycle& app) {
    const char* args[] = {"movanto", "-nocheck"};
    return app.InitInstance(2, args);
}

// The samples of a sound file as sox reads them (signed 16-bit, interleaved), after its effects.
std::string SoxSamples16(const std::string& path, const std::string& effects = "") {
    std::string bytes;
    testsupport::RunCommand("sox '" + path + "' -t s16 - " + effects, &bytes);
    return bytes;
}

} // namespace

TEST(ProgramSeams, TheStereoSplitMakesTheTwoChannelsAsSoxSplitsThem) {
    testsupport::ScopedTempDir dir;
    const std::string wav = dir.file("Duo.wav");
    // Two different channels, so that a swapped or mixed split shows.
    ASSERT_EQ(std::system(
                  ("sox -n -b 16 -r 48000 -c 2 '" + wav + "' synth 0.3 sine 440 sine 1250 vol 0.6 remix 1 2")
                      .c_str()),
              0);
    CApplicationLifeCycle app;
    ASSERT_TRUE(Start(app));
    ProjektInfo* source = LoadProjektFileDefault(wav.c_str(), nullptr, 0u, 0u);
    ASSERT_NE(source, nullptr);
    const int64_t frames = source->pi_Size;
    ASSERT_GT(frames, 0);
    ProjektInfo* left = nullptr;
    ProjektInfo* right = nullptr;
    ASSERT_EQ(SplitStereoProjekt(source, 0, frames, 1, 0, 0, &left, &right), 1);
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    const struct {
        ProjektInfo* project;
        const char* file;
        const char* remix;
    } halves[] = {{left, "left.wav", "remix 1"}, {right, "right.wav", "remix 2"}};
    for (const auto& h : halves) {
        SCOPED_TRACE(h.remix);
        const SampleInfo* track = modelwalk::FirstTrack(h.project);
        ASSERT_NE(track, nullptr);
        EXPECT_EQ(track->si_Channels > 0 ? track->si_Channels : 1, 1);
        EXPECT_EQ(h.project->pi_Periods, 48000);
        EXPECT_EQ(h.project->pi_Size, frames);
        const std::string out = dir.file(h.file);
        ASSERT_EQ(SaveProjektAsWaveFile(out.c_str(), h.project), 1);
        const std::string want = SoxSamples16(wav, h.remix);
        ASSERT_EQ(want.size(), static_cast<size_t>(frames) * 2);
        EXPECT_TRUE(SoxSamples16(out) == want) << "the mono project differs from sox's " << h.remix;
    }
    CloseWaveProjekt(left);
    CloseWaveProjekt(right);
    CloseWaveProjekt(source);
    app.ExitInstance();
}

// The settings dialog's table is the shell's once the program has started: the output choice
// and the DirectSound device reach the audio engine, the counts reach the usage counters, and
// what has no part yet stays empty (the dialog then stores the settings alone).
TEST(ProgramSeams, TheSettingsDialogReachesTheAudioOutputAndTheUsageCounters) {
    CApplicationLifeCycle app;
    ASSERT_TRUE(Start(app));
    const TSystemSettingsServices& s = SystemSettingsServices();
    ASSERT_NE(s.selectDirectSoundOutput, nullptr);
    ASSERT_NE(s.selectWaveOutOutput, nullptr);
    // As OK calls them for DirectSound, then for waveOut.
    s.selectWaveOutOutput();
    s.selectDirectSoundOutput();
    EXPECT_TRUE(IsDirectSoundOutputChosen());
    EXPECT_EQ(PlayUnits[0].pu_UsesDirectSound, 1);
    s.selectWaveOutOutput();
    EXPECT_FALSE(IsDirectSoundOutputChosen());
    EXPECT_EQ(PlayUnits[0].pu_UsesDirectSound, 0);
    const GUID device = {0x12345678, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}};
    ASSERT_NE(s.useDirectSoundDevice, nullptr);
    s.useDirectSoundDevice(device, "Carte 2");
    EXPECT_TRUE(IsEqualGUID(GetSelectedDirectSoundDevice().guid, device));
    ASSERT_NE(s.countUsage, nullptr);
    s.countUsage("BASIC_SETTINGS", "UsedSpaceStopsAtPlayPosition");
    ASSERT_NE(GetUsageCounters(), nullptr);
    EXPECT_NE(GetUsageCounters()->Find("BASIC_SETTINGS", static_cast<const char*>(CUsageCounters::MakeKey(
                                                             "UsedSpaceStopsAtPlayPosition", 1))),
              nullptr);
    EXPECT_EQ(s.explorerFolderChanged, nullptr);
    EXPECT_EQ(s.discHostFolder, nullptr);
    EXPECT_EQ(s.configureOnlineServices, nullptr);
    app.ExitInstance();
}
