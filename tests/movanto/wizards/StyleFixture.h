// Styles on disk and arrangements of clips for the style production tests: a style folder of
// "style.ini" files written from text, real projects made by NewProjekt with objects of a kind on
// their tracks, and sources carrying SCENE markers.
#pragma once

#include "wizards/StyleApply.h"
#include "wizards/StyleList.h"
#include "wizards/StyleProduction.h"

#include "audio/samples/SbGlobals.h"
#include "model/ModelWalk.h"
#include "model/PlayListEntry.h"
#include "model/PlayListEntryPool.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "objects/SceneDetection.h"
#include "titles/Transitions.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace styletest {

// Gives each test a fresh sample base, temporary folders and hand-built arrangements, and takes
// them all down again. A test writes a style description and loads it into the list at SampleBase,
// lays clips on an arrangement, then passes both to the style stages in a run context. Clips point
// at four sample records that are members of the fixture, so TearDown has to unhook them before
// the arrangements are deleted. Times are in frames, and this rate turns seconds into them.
constexpr int32_t kRate = 48000;

class StyleTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(InitSampleBase(), 1);
        SampleBase->sb_GuiThreadId = GetCurrentThreadId();
        video.si_Flags = SI_VIDEO;
        picture.si_Flags = SI_PICTURE;
        audio.si_Flags = 0x01u;
        title.si_Flags = SI_TITLE;
        // The kinds are members of the fixture and are shared by many clips. Starting at 1048576
        // users keeps the count far from zero however many clips give theirs back.
        for (SampleInfo* k : {&video, &picture, &audio, &title})
            k->si_Users = 1 << 20; // objects the stages delete release their sample
        // create_directories also makes missing parents, so the effects folder, which holds
        // Styles, exists from here on.
        std::filesystem::create_directories(Styles());
        std::filesystem::create_directories(Music());
        std::filesystem::create_directories(Effects());
        OverrideStyleFolders(Styles(), Effects(), Music());
        std::filesystem::create_directories(dir.file("Plugins"));
        std::filesystem::create_directories(dir.file("Series"));
        transitions::OverrideTransitionFolders(dir.file("Plugins") + "/", dir.file("Series") + "/");
        // A fixed seed makes the random choices of the style stages the same in each run.
        SeedStyleRandom(12345);
    }
    // The order matters: the fixture's kinds are unhooked before DeleteProjekt reaches the clips,
    // and SampleBase stays until both project lists, which hang from it, are empty.
    void TearDown() override {
        FreeAllStyles();
        // The kinds are told by address, so a clip whose sample came from a loaded file keeps it
        // and goes the usual way with its project.
        for (ProjektInfo* p = modelwalk::FirstArrangement(); p; p = modelwalk::NextProjekt(p))
            for (SampleInfo* t = modelwalk::FirstTrack(p); t; t = modelwalk::NextTrack(t))
                for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
                    if (o->ple_Sample == &video || o->ple_Sample == &picture || o->ple_Sample == &audio ||
                        o->ple_Sample == &title) {
                        o->ple_Sample = nullptr; // the fixture's own kinds, not the loader's samples
                        o->ple_PI = nullptr;
                    }
        // The first entry is fetched anew in each round, as the one before is gone. The loop ends
        // only because DeleteProjekt takes the project out of the list.
        while (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_PLProjektList))
            DeleteProjekt(p);
        // The sound files the music stage loaded.
        while (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_ProjektList))
            DeleteProjekt(p);
        // The current arrangement may be one of those just deleted, so the pointer is cleared
        // while the base still exists.
        SetCurrentArrangement(nullptr);
        FreeSampleBase();
        OverrideStyleFolders("", "", "");
        transitions::OverrideTransitionFolders("", "");
    }

    // The folder paths end in "/" because callers append names directly, as Styles() does here.
    std::string Effects() const { return dir.file("VideoEffects") + "/"; }
    std::string Styles() const { return Effects() + "Styles/"; }
    std::string Music() const { return dir.file("Music") + "/"; }
    // The stream is a temporary that closes at the end of its statement, so the file is complete
    // when the path is returned. An existing file is replaced.
    static std::string Write(const std::string& path, const std::string& text = "x") {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // A style folder below the style folder with its description; the folder path with "/".
    std::string StyleDir(const std::string& name, const std::string& ini) {
        Write(Styles() + name + "/style.ini", ini);
        return Styles() + name + "/";
    }
    // The style loaded from the description (with an arrangement for the rate, or none).
    VideoStyleListEntry* Load(const std::string& ini, ProjektInfo* arrangement = nullptr,
                              const std::string& name = "S") {
        // The answer is the tail of the style list, not a result of the load, so it relies on new
        // styles being added last. Two styles in one test need two names, or the second
        // description overwrites the first.
        LoadVideoStyle(arrangement, StyleDir(name, ini).c_str());
        return CountedListLast<VideoStyleListEntry>(SampleBase->sb_VideoStyleList);
    }
    static std::vector<VideoStyleEffect*> Entries(VideoStyleListEntry* s) {
        std::vector<VideoStyleEffect*> out;
        for (auto* e = CountedListFirst<VideoStyleEffect>(s->vs_Entries); e; e = CountedListNext(e))
            out.push_back(e);
        return out;
    }

    // 600 seconds are 28,800,000 frames at kRate. The answer is null when NewProjekt fails. Tests
    // need not free it, as TearDown deletes the listed projects.
    ProjektInfo* NewArrangement(int32_t tracks = 5) {
        ProjektDescription d;
        InitNewProjektDescription(&d);
        d.pd_TrackCount = tracks;
        d.pd_Sample.sd_Length = kRate * 600;
        d.pd_SampleRate = kRate;
        d.pd_FileName = "Film.OVQ";
        d.pd_Folder = dir.path().c_str();
        ProjektInfo* p = NewProjekt(&d, NP_NO_MASTER);
        if (p) {
            p->pi_Size = kRate * 600;
            p->pi_FrameRate = 25.0;
        }
        return p;
    }

    // Track counts from 0 and must exist in the arrangement. The clip goes to the tail of the
    // track's list without sorting, so a track's clips are to be added in time order.
    PlayListEntry* Clip(ProjektInfo* p, int track, int32_t start, int32_t end, SampleInfo* kind,
                        ProjektInfo* source = nullptr) {
        PlayListEntry* o = CreatePlayListEntry("test", __LINE__, 0);
        if (!o)
            return nullptr;
        o->ple_StartZeit = start;
        o->ple_EndZeit = o->ple_TempEndZeit = end;
        o->ple_StartSample = 0;
        // The clip plays its source from the beginning: a clip from 48000 to 144000 uses source
        // frames 0 to 96000.
        o->ple_EndSample = end - start;
        o->ple_Sample = kind;
        o->ple_PI = source;
        SampleInfo* t = modelwalk::FirstTrack(p);
        for (int i = 0; t && i < track; ++i)
            t = modelwalk::NextTrack(t);
        ListAddTail(&t->si_PlayListEntryList.list, &o->ple_Node, &t->si_PlayListEntryList.count, 0);
        return o;
    }

    // Clips of the lengths (seconds) one after the other on track 0, each with its sound on track
    // 1 when withSound.
    std::vector<PlayListEntry*> Row(ProjektInfo* p, std::initializer_list<double> seconds, SampleInfo* kind,
                                    bool withSound = false, ProjektInfo* source = nullptr) {
        std::vector<PlayListEntry*> out;
        int32_t at = 0;
        for (double s : seconds) {
            // Each length is cut to whole frames before it is added up, so neighbours meet without
            // a gap: {2, 1.5} gives 0 to 96000 and 96000 to 168000.
            const int32_t len = static_cast<int32_t>(s * kRate);
            out.push_back(Clip(p, 0, at, at + len, kind, source));
            // The sound clips share the range but are not in the returned vector; read them with
            // Track(p, 1).
            if (withSound)
                Clip(p, 1, at, at + len, &audio, source);
            at += len;
        }
        return out;
    }

    // A snapshot of pointers in list order. Take it again after a stage that deletes or adds
    // objects.
    static std::vector<PlayListEntry*> Track(ProjektInfo* p, int index) {
        std::vector<PlayListEntry*> out;
        for (PlayListEntry* o = modelwalk::FirstObject(StyleTrack(p, index)); o; o = modelwalk::NextObject(o))
            out.push_back(o);
        return out;
    }
    // The lengths on the track in whole seconds (rounded).
    static std::vector<double> Seconds(ProjektInfo* p, int index) {
        std::vector<double> out;
        // The division is done in double, so 72000 frames give 1.5.
        for (PlayListEntry* o : Track(p, index))
            out.push_back(static_cast<double>(ObjectLength(o)) / kRate);
        return out;
    }
    static void MarkAll(ProjektInfo* p) {
        for (PlayListEntry* o : Track(p, 0))
            o->ple_WizardFlags |= WIZ_MATERIAL;
    }

    // A passing SCENE marker at the source position.
    static void Scene(ProjektInfo* source, int32_t position) {
        const int32_t differences[3] = {4000, 4000, 4000};
        AddSceneMarker(source, position, MakeSceneWords(differences, 10, position, 0));
    }

    // The context holds pointers to the arrangement, the style and the fixture's host, so it is to
    // be used only while these live.
    StyleRunContext Run(ProjektInfo* a, VideoStyleListEntry* s) {
        StyleRunContext run;
        run.arrangement = a;
        run.style = s;
        run.host = &host;
        run.oneSecond = kRate;
        run.creation = STYLE_CREATE_NO_QUESTIONS;
        EvaluateStyleIntensity(s, run.intensity);
        return run;
    }

    testsupport::ScopedTempDir dir;
    SampleInfo video{}, picture{}, audio{}, title{};
    // A host that never sees Escape unless told.
    struct TestHost final : IStyleRunHost {
        // With escapeAfter 1 the first poll lowers it to 0 and answers false, the second lowers it
        // to -1 and answers true. From then on the first test fails, so Escape is reported once.
        bool EscapePressed() override { return escapeAfter >= 0 && --escapeAfter < 0; }
        // A null text is noted as an empty one, so each call leaves an entry.
        void SetStatus(const char* text) override { status.push_back(text ? text : ""); }
        void SetProgressRange(int32_t, int32_t) override {}
        void SetProgress(int32_t) override {}
        void PumpRunMessages(int32_t overall) override { pumped.push_back(overall); }
        bool Ask(UINT text, const char*, UINT, UINT, const char*) override {
            asked.push_back(text);
            return answer;
        }
        void EnableRunControls(bool) override {}
        int escapeAfter = -1; // Escape comes at the n+1-th poll
        bool answer = true;
        std::vector<std::string> status;
        std::vector<int32_t> pumped;
        std::vector<UINT> asked;
    } host;
};

} // namespace styletest
