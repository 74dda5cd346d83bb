#include "shell/ApplicationLifeCycle.h"

#include "layout/LayoutAccess.h"

#include "AudioEffects/AudioEffChain.h"
#include "AudioEffects/AudioEffectFactory.h"
#include "AudioEffects/AudioFXMainRuVi.h"
#include "AudioEffects/AudioHost.h"
#include "AudioEffects/ProjectAccess.h"
#include "RuViCore/CoreMemory.h"
#include "ShellTestFixture.h"
#include "audio/PlayCursor.h"
#include "audio/Playback.h"
#include "audio/VideoClock.h"
#include "audio/samples/PlaybackState.h"
#include "audio/samples/SaveSampleBase.h"
#include "audio/samples/SbGlobals.h"
#include "audio/testing.h"
#include "core/SettingsFileCache.h"
#include "model/TrackQueries.h"
#include "model/ModelFileServices.h"
#include "model/PlayListEntry.h"
#include "model/PlayListEntryPool.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/UndoHistory.h"
#include "shell/ProgramSettings.h"
#include "frames/bm_lpbi.h"
#include "shell/UsageCounters.h"
#include "frames/MediaSubtypes.h"
#include "frames/VideoFrame.h"
#include "video/PerformanceTree.h"
#include "video/Video1.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::vector<std::string> g_opened;

bool RecordOpen(const char* path) {
    g_opened.push_back(path);
    return true;
}

BOOL Start(CApplicationLifeCycle& app, std::vector<const char*> args) {
    args.insert(args.begin(), "movanto");
    return app.InitInstance(static_cast<int>(args.size()), args.data());
}

const TLifeCycleRecord* Find(const CApplicationLifeCycle& app, const std::string& name, int step) {
    for (const TLifeCycleRecord& r : app.GetLog())
        if (r.name == name && (step < 0 || r.step == step))
            return &r;
    return nullptr;
}

} // namespace

TEST(ApplicationLifeCycle, StartsAndEndsThroughTheStepTables) {
    g_opened.clear();
    CApplicationLifeCycle::SetFileOpener(RecordOpen);
    CApplicationLifeCycle::SetLayoutManagerCreator(&StartScreenLayout, &EndScreenLayout);
    {
        CApplicationLifeCycle app;
        const uint64_t reads = settingsfile::ReadCount();
        ASSERT_TRUE(Start(app, {"-nocheck", "/films/Noël.ovq"}));
        // The settings file is read once for the last run's exit mark and once more after the
        // start has written its running mark, never per key.
        EXPECT_EQ(settingsfile::ReadCount() - reads, 2u);
        ASSERT_NE(SampleBase, nullptr);
        EXPECT_EQ(SampleBase->sb_GuiThreadId, GetCurrentThreadId());
        EXPECT_EQ(SampleBase->sb_MaxPages, 8);
        // Steps run in the order of the nine start-up steps; unbuilt ones say so.
        int last = 0;
        for (const TLifeCycleRecord& r : app.GetLog()) {
            EXPECT_GE(r.step, last) << r.name;
            last = r.step;
            EXPECT_NE(r.result, LIFECYCLE_END_FAILED) << r.name;
        }
        EXPECT_EQ(last, 9);
        ASSERT_NE(Find(app, "Screen-layout manager", 5), nullptr);
        EXPECT_EQ(Find(app, "Screen-layout manager", 5)->result, LIFECYCLE_DONE);
        ASSERT_NE(GetScreenLayoutManager(), nullptr);
        EXPECT_EQ(GetActiveLayoutNumber(), ProgramValues.pv_InitialTab);
        ASSERT_NE(Find(app, "Main frame window", 5), nullptr);
        EXPECT_EQ(Find(app, "Main frame window", 5)->result, LIFECYCLE_NOT_AVAILABLE);
        EXPECT_EQ(Find(app, "Program settings", 5)->result, LIFECYCLE_DONE);
        EXPECT_EQ(GetFastCopyMethod(), ProgramValues.pv_MemCpyIndex);
        ASSERT_NE(Find(app, "File-import controller", 6), nullptr);
        EXPECT_EQ(Find(app, "File-import controller", 6)->result, LIFECYCLE_DONE);
        // The model reaches the project loader and the usage counters the start registered.
        EXPECT_NE(ModelFileServices().loadProjektFile, nullptr);
        EXPECT_NE(ModelFileServices().loadProjektByType, nullptr);
        EXPECT_NE(ModelFileServices().getImportType, nullptr);
        ImportCountUsage("MODULES", "ProjektOrdner");
        ASSERT_NE(GetUsageCounters(), nullptr);
        EXPECT_NE(GetUsageCounters()->Find(
                      "MODULES", static_cast<const char*>(CUsageCounters::MakeKey("ProjektOrdner", 1))),
                  nullptr);
        EXPECT_EQ(g_opened, std::vector<std::string>{"/films/Noël.ovq"});
        // The effects' host reaches playback, the settings and the project look-ups; the object
        // tempo lives in the chains exactly when the tempo effects can be built.
        EXPECT_NE(GetAudioHostServices().togglePlayback, nullptr);
        EXPECT_EQ(GetAudioHostServices().flags4, &ProgramValues.pv_Flags4);
        EXPECT_NE(GetAudioHostServices().findProjectByName, nullptr);
        EXPECT_NE(GetAudioHostServices().findNoiseSample, nullptr);
        EXPECT_NE(GetAudioHostServices().findWaveProjectByPath, nullptr);
        EXPECT_NE(GetAudioHostServices().loadWaveProjectFile, nullptr);
        EXPECT_NE(GetAudioHostServices().isProjectReferencedByVip, nullptr);
        EXPECT_NE(GetAudioHostServices().previewWaveProject, nullptr);
        EXPECT_NE(GetAudioHostServices().deleteWaveProjectFiles, nullptr);
        EXPECT_EQ(AudioFXMainServicesRegistered(),
                  HasAudioEffectClass(EFFECT_TYPE_TEMPO_PITCH_CONTAINER) && HasAudioEffectClass(148));
        // Frames are made by the video engine's rules the start registered.
        VideoFrameRequest request;
        InitVideoFrameRequest(&request, MEDIASUBTYPE_RGB24, SIZE{16, 8}, 2.0, 16);
        IWOXVideoFrame* frame = CreateVideoFrameForFormat(&request, 0, 18, __FILE__, __LINE__);
        ASSERT_NE(frame, nullptr);
        frame->Release();
        EXPECT_EQ(CNelk4App::ReadSettingInt("COMMON", "NormalExit", -1), 0); // running
        // Audio-driven playback times its points as roots of the engine's measuring tree: a tick
        // of the video clock is one run of "TimeFuncVideo".
        {
            const int32_t clock = SaveSampleBase.ssb_UseMultiMediaTimerForVideoPlayback;
            const int32_t cache = SaveSampleBase.ssb_UseDynamicFrameCache;
            SaveSampleBase.ssb_UseMultiMediaTimerForVideoPlayback = SaveSampleBase.ssb_UseDynamicFrameCache = 1;
            ASSERT_TRUE(IsVideoClockEnabled());
            TimeFuncVideo();
            SaveSampleBase.ssb_UseMultiMediaTimerForVideoPlayback = clock;
            SaveSampleBase.ssb_UseDynamicFrameCache = cache;
            int64_t runs = -1;
            WalkPerformanceTree([&](const PerfNodeInfo& n) {
                if (n.depth == 0 && std::string(n.name) == "TimeFuncVideo")
                    runs = n.runs;
                return true;
            });
            EXPECT_EQ(runs, 1);
        }

        const std::string settings = static_cast<const char*>(CNelk4App::GetSettingsFile());
        EXPECT_EQ(app.ExitInstance(), 0);
        EXPECT_EQ(SampleBase, nullptr);
        EXPECT_EQ(GetScreenLayoutManager(), nullptr) << "deleted at exit";
        EXPECT_EQ(Find(app, "Screen layouts", 0)->result, LIFECYCLE_DONE);
        ASSERT_NE(Find(app, "File-import controller", 0), nullptr);
        EXPECT_EQ(Find(app, "File-import controller", 0)->result, LIFECYCLE_DONE);
        ASSERT_NE(Find(app, "Program settings and normal-exit mark", 0), nullptr);
        EXPECT_NE(testsupport::ReadFileText(settings).find("NormalExit=1"), std::string::npos);
        EXPECT_NE(testsupport::ReadFileText(settings).find("File1=/films/Noël.ovq"), std::string::npos);
        EXPECT_EQ(app.ExitInstance(), 0); // once only
    }
    CApplicationLifeCycle::SetFileOpener(nullptr);
    CApplicationLifeCycle::SetLayoutManagerCreator(nullptr, nullptr);
}

TEST(ApplicationLifeCycle, ProgramNamesComeFromTheInstallation) {
    shelltest::ProgramFolder program;
    testsupport::WriteFileText(program.file("Install.cfg"),
                               "[install]\nRegKey=Movanto 5\n[WEB]\nProgName=Movanto Studio\n");
    CApplicationLifeCycle app;
    ASSERT_TRUE(Start(app, {"-nocheck"}));
    EXPECT_STREQ(SampleBase->sb_RegKey, "Movanto 5");
    EXPECT_STREQ(GetShortProgramTitle(), "Movanto Studio");
    app.ExitInstance();
}

TEST(ApplicationLifeCycle, SwitchesThatEndTheProgram) {
    {
        CApplicationLifeCycle app;
        ASSERT_TRUE(Start(app, {"-nocheck"}));
        ASSERT_TRUE(CNelk4App::WriteSettingString("Hidden Dialogs", "DONT_SHOW_AGAIN_X", "1"));
        app.ExitInstance();
    }
    {
        CApplicationLifeCycle app;
        EXPECT_FALSE(Start(app, {"/ZUDIR_NO_HIDDEN_DIALOGS"}));
        EXPECT_EQ(app.GetExitCode(), 0);
        EXPECT_EQ(SampleBase, nullptr); // ended in step 1
        EXPECT_EQ(Find(app, "Program globals (SbGlobals)", 4), nullptr);
        EXPECT_STREQ(CNelk4App::ReadSettingString("Hidden Dialogs", "DONT_SHOW_AGAIN_X", "gone"), "gone");
    }
    for (const char* sw : {"-register", "/unregister"}) {
        CApplicationLifeCycle app;
        EXPECT_FALSE(Start(app, {sw})) << sw;
        // Nothing could be registered: the installer hears a failure.
        EXPECT_NE(app.GetExitCode(), 0) << sw;
    }
}

// The modules of "RegModule" are registered by the register switch and unregistered by the
// unregister switch, never by a plain start.
TEST(ApplicationLifeCycle, OnlyTheSwitchesRegisterOrUnregisterTheModules) {
    static int registered = 0, unregistered = 0;
    static const CApplicationLifeCycle::TModuleRegistrationHooks hooks = {[] { return ++registered; },
                                                                          [] { return ++unregistered; }};
    CApplicationLifeCycle::SetModuleRegistrationHooks(&hooks);
    {
        CApplicationLifeCycle app;
        ASSERT_TRUE(Start(app, {"-nocheck"}));
        app.ExitInstance();
    }
    EXPECT_EQ(0, registered);
    EXPECT_EQ(0, unregistered);
    struct Case {
        const char* sw;
        int registered, unregistered;
    } cases[] = {{"-register", 1, 0}, {"/register", 2, 0}, {"-unregister", 2, 1}, {"/unregister", 2, 2}};
    for (const Case& c : cases) {
        CApplicationLifeCycle app;
        EXPECT_FALSE(Start(app, {c.sw})) << c.sw;
        EXPECT_EQ(c.registered, registered) << c.sw;
        EXPECT_EQ(c.unregistered, unregistered) << c.sw;
    }
    CApplicationLifeCycle::SetModuleRegistrationHooks(nullptr);
}

TEST(ApplicationLifeCycle, SecondInstanceAsksUnlessNoCheck) {
    HANDLE other = CreateMutexA(nullptr, FALSE, CApplicationLifeCycle::kInstanceMutexName);
    ASSERT_NE(other, nullptr);
    {
        shelltest::ScriptedAnswers no(2);
        CApplicationLifeCycle app;
        EXPECT_FALSE(Start(app, {}));
        EXPECT_EQ(app.GetExitCode(), 0);
        EXPECT_EQ(no.asked.size(), 1u);
        EXPECT_EQ(SampleBase, nullptr);
    }
    {
        shelltest::ScriptedAnswers yes(1);
        CApplicationLifeCycle app;
        EXPECT_TRUE(Start(app, {}));
        EXPECT_EQ(yes.asked.size(), 1u);
        app.ExitInstance();
    }
    {
        shelltest::ScriptedAnswers never(2);
        CApplicationLifeCycle app;
        EXPECT_TRUE(Start(app, {"/nocheck"}));
        EXPECT_TRUE(never.asked.empty());
    } // the destructor runs the shut-down
    EXPECT_EQ(SampleBase, nullptr);
    CloseHandle(other);
}

TEST(ApplicationLifeCycle, TheShutDownFreesTheOpenProjects) {
    testsupport::ScopedTempDir dir;
    const std::string folder = dir.str();
    const int64_t before = GetMemoryTypeBytes(MEMTYPE_PROJEKTINFO);
    CApplicationLifeCycle app;
    ASSERT_TRUE(Start(app, {"-nocheck"}));
    ProjektDescription arrangement;
    InitNewProjektDescription(&arrangement);
    arrangement.pd_TrackCount = 2;
    arrangement.pd_Sample.sd_Length = 48000;
    arrangement.pd_FileName = "Fête";
    arrangement.pd_Folder = folder.c_str();
    ProjektInfo* a = NewProjekt(&arrangement, 0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(PushUndoProjekt(a), nullptr); // the copy the reader keeps of a loaded arrangement
    ProjektDescription wave;
    InitNewProjektDescription(&wave);
    wave.pd_Type = PI_TYPE_WAVE;
    wave.pd_Sample.sd_Flags = SI_MEMORY;
    wave.pd_Sample.sd_Length = 1000;
    wave.pd_FileName = "Prise.RAP";
    wave.pd_Folder = folder.c_str();
    ASSERT_NE(NewProjekt(&wave, 0), nullptr);
    EXPECT_GT(GetMemoryTypeBytes(MEMTYPE_PROJEKTINFO), before);

    app.ExitInstance();
    EXPECT_EQ(GetMemoryTypeBytes(MEMTYPE_PROJEKTINFO), before);
    // Closed while the globals that list them are still there.
    const auto& log = app.GetLog();
    auto closing = std::find_if(log.begin(), log.end(), [](const TLifeCycleRecord& r) {
        return r.step == 0 && r.name == std::string("Open projects");
    });
    auto globals = std::find_if(log.begin(), log.end(), [](const TLifeCycleRecord& r) {
        return r.step == 0 && r.name == std::string("Program globals (SbGlobals)");
    });
    ASSERT_NE(closing, log.end());
    EXPECT_EQ(closing->result, LIFECYCLE_DONE);
    EXPECT_LT(closing, globals);
}

namespace {

int64_t SoxFrames(const std::string& path) {
    std::string text;
    if (FILE* pipe = popen(("soxi -s '" + path + "'").c_str(), "r")) {
        char line[64] = {};
        if (std::fgets(line, sizeof line, pipe))
            text = line;
        pclose(pipe);
    }
    return text.empty() ? -1 : std::stoll(text);
}

// The samples of a sound file as sox reads them: signed 16-bit, interleaved.
std::string RawSamples16(const std::string& path) {
    std::string bytes;
    testsupport::RunCommand("sox '" + path + "' -t s16 -", &bytes);
    return bytes;
}

} // namespace

// After the start the effects reach the project files and playback through the project access
// of the program's host: a wave file sox made is loaded, found again by name and folder or by its
// full path, asked for by an arrangement, previewed and stopped.
TEST(ApplicationLifeCycle, TheEffectsHostReachesTheProjectFilesAndPlayback) {
    testsupport::ScopedTempDir dir;
    const std::string folder = dir.str();
    const std::string wav = dir.file("Prise.wav");
    ASSERT_EQ(std::system(("sox -n -b 16 -r 44100 -c 2 '" + wav + "' synth 0.5 sine 440 vol 0.5").c_str()), 0);
    const int64_t frames = SoxFrames(wav);
    ASSERT_GT(frames, 0);
    setenv("MOVANTO_AUDIO", ("capture:" + dir.file("out.wav")).c_str(), 1);
    win32::audio::ResetBackendForTesting();
    win32::audio::UseVirtualClock(true);
    {
        CApplicationLifeCycle app;
        ASSERT_TRUE(Start(app, {"-nocheck"}));
        auto* access = static_cast<IProjectAccess*>(GetProgramAudioHost()->GetAccessInterface(2));
        ASSERT_NE(access, nullptr);

        // Loading: the file becomes a wave project of sox's rate and length.
        TProjectHandle loaded{};
        access->LoadProjectFile(&loaded, wav.c_str(), 0, 0, 0, 0);
        ASSERT_NE(loaded.project, nullptr);
        EXPECT_EQ(loaded.sampleRate, 44100);
        EXPECT_NE(loaded.kindBits & 0x4, 0);
        EXPECT_EQ(loaded.size, frames);
        EXPECT_EQ(loaded.project->pi_Size, frames);
        TProjectHandle missing{};
        access->LoadProjectFile(&missing, dir.file("Absent.wav").c_str(), 0, 0, 0, 0);
        EXPECT_EQ(missing.project, nullptr);

        // Finding: by name and folder (either case), by the full path alone; other names or
        // folders find nothing.
        struct Case {
            const char* name;
            std::string folder;
            bool found;
        };
        std::string upper = folder;
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const Case cases[] = {
            {loaded.project->pi_FileName, folder, true},
            {loaded.project->pi_FileName, upper + "/", true},
            {nullptr, folder + "/" + loaded.project->pi_FileName, true},
            {"", folder + "/" + loaded.project->pi_FileName, true},
            {"Autre.wav", folder, false},
            {loaded.project->pi_FileName, folder + "/ailleurs", false},
            {nullptr, folder + "/", false},
            {nullptr, "Prise.wav", false},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name ? c.name : "(no name)") + " in " + c.folder);
            TProjectHandle found{};
            access->FindProjectByPath(&found, c.name, 0, c.folder.c_str());
            EXPECT_EQ(found.project, c.found ? loaded.project : nullptr);
        }

        // An arrangement uses the project once one of its objects comes from it.
        ProjektDescription d;
        InitNewProjektDescription(&d);
        d.pd_TrackCount = 2;
        d.pd_Sample.sd_Length = 48000;
        d.pd_FileName = "Film.OVQ";
        d.pd_Folder = folder.c_str();
        ProjektInfo* arrangement = NewProjekt(&d, NP_NO_MASTER);
        ASSERT_NE(arrangement, nullptr);
        TProjectHandle a{};
        access->GetProjectHandle(&a, arrangement);
        EXPECT_FALSE(access->IsProjectUsedBy(a, loaded));
        PlayListEntry* o = CreatePlayListEntry("test", __LINE__, 0);
        ASSERT_NE(o, nullptr);
        o->ple_PI = loaded.project;
        SampleInfo* second = CountedListNext(CountedListFirst<SampleInfo>(arrangement->pi_SampleInfoList));
        ListAddTail(&second->si_PlayListEntryList.list, &o->ple_Node, &second->si_PlayListEntryList.count, 0);
        EXPECT_TRUE(access->IsProjectUsedBy(a, loaded));
        EXPECT_FALSE(access->IsProjectUsedBy(loaded, a));

        // The preview plays the wave project to its end: the device heard what sox wrote. Started
        // again it stops when asked; an arrangement is no preview.
        EXPECT_FALSE(access->PreviewProject(a, 1, 0));
        EXPECT_FALSE(IsPlaying(nullptr, PLAY_FLAG_PREVIEW));
        ASSERT_TRUE(access->PreviewProject(loaded, 1, 0));
        for (int i = 0; i < 2000 && IsPlayingFlagSet(); ++i) {
            win32::audio::AdvanceClock(20);
            SettleWaveOutRefill(); // the returns are refilled on the unit's own thread
            MSG m;
            while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&m);
        }
        EXPECT_FALSE(IsPlayingFlagSet());
        ReleaseAllPlayUnits(); // closes the device: the capture file is complete
        const std::string want = RawSamples16(wav), heard = RawSamples16(dir.file("out.wav"));
        ASSERT_EQ(want.size(), static_cast<size_t>(frames) * 4);
        ASSERT_GE(heard.size(), want.size());
        EXPECT_EQ(heard.compare(0, want.size(), want), 0);
        EXPECT_TRUE(access->PreviewProject(loaded, 1, 0));
        EXPECT_TRUE(IsPlaying(loaded.project, PLAY_FLAG_PREVIEW));
        EXPECT_TRUE(access->PreviewProject(loaded, 0, 0));
        EXPECT_FALSE(IsPlaying(nullptr, PLAY_FLAG_PREVIEW));

        // Deleting reaches the project files' routine for files in the temporary folder only: the
        // sound file there is no wave project file (the routine says so and keeps it), one
        // elsewhere is refused before anything is asked.
        {
            testsupport::ScopedTempDir elsewhere;
            const std::string outside = elsewhere.file("Prise.wav");
            std::filesystem::copy_file(wav, outside);
            const char* previousTemp = std::getenv("TMPDIR");
            const std::string keptTemp = previousTemp ? previousTemp : "";
            setenv("TMPDIR", folder.c_str(), 1);
            shelltest::ScriptedAnswers answers(IDOK);
            EXPECT_FALSE(access->DeleteProjectFiles(outside.c_str(), 1));
            EXPECT_TRUE(answers.asked.empty());
            EXPECT_FALSE(access->DeleteProjectFiles(wav.c_str(), 1));
            EXPECT_EQ(answers.asked.size(), 1u);
            EXPECT_TRUE(std::filesystem::exists(wav));
            EXPECT_TRUE(std::filesystem::exists(outside));
            if (previousTemp)
                setenv("TMPDIR", keptTemp.c_str(), 1);
            else
                unsetenv("TMPDIR");
        }

        // The host asks the arrangement's current track.
        EXPECT_EQ(access->GetCurrentTrack(a), 0);
        ASSERT_TRUE(SetCurrentTrackIndex(arrangement, 1));
        EXPECT_EQ(access->GetCurrentTrack(a), 1);
        ASSERT_NE(PlayUnits[0].pu_WaveOut, nullptr); // the stopped preview keeps its device open
        app.ExitInstance();
        // The shut-down closed the device and took the stopped preview's buffers back.
        EXPECT_EQ(PlayUnits[0].pu_WaveOut, nullptr);
        EXPECT_EQ(PlayUnits[0].pu_State, PU_STATE_RELEASED);
    }
    win32::audio::UseVirtualClock(false);
    win32::audio::ResetBackendForTesting();
    unsetenv("MOVANTO_AUDIO");
}
