// Arrangements of clips for the transition tests: real projects made by NewProjekt, objects of a
// kind on their tracks, and a transitions folder and 3D series folder of files in a temporary
// folder.
#pragma once

#include "titles/Transitions.h"

#include "audio/samples/SbGlobals.h"
#include "model/ModelWalk.h"
#include "model/PlayListEntry.h"
#include "model/PlayListEntryPool.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace transitionstest {

constexpr int32_t kRate = 48000;
constexpr int32_t kFrame = 1920; // 25 frames per second

// Clips made here point straight at the three SampleInfo members below, so the kind of an object
// is just the flag of the sample it refers to, and no media has to be loaded.
class TransitionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(InitSampleBase(), 1);
        SampleBase->sb_GuiThreadId = GetCurrentThreadId();
        video.si_Flags = SI_VIDEO;
        picture.si_Flags = SI_PICTURE;
        audio.si_Flags = 0x01u;
        // Both folders exist, still empty, before the override names them; a test fills them
        // through Write.
        std::filesystem::create_directories(Transitions());
        std::filesystem::create_directories(Series());
        transitions::OverrideTransitionFolders(Transitions(), Series());
        transitions::ClearTransitionFileLists();
    }
    void TearDown() override {
        // The samples belong to the fixture, not to any project, so every object lets go of its
        // sample before the projects are deleted.
        for (ProjektInfo* p = modelwalk::FirstArrangement(); p; p = modelwalk::NextProjekt(p))
            for (SampleInfo* t = modelwalk::FirstTrack(p); t; t = modelwalk::NextTrack(t))
                for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
                    o->ple_Sample = nullptr;
        // The head of the list is read afresh on each pass, so the loop ends only because
        // DeleteProjekt takes the project off this list.
        while (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_PLProjektList))
            DeleteProjekt(p);
        SetCurrentArrangement(nullptr);
        FreeSampleBase();
        transitions::ClearTransitionFileLists();
        transitions::OverrideTransitionFolders("", "");
    }

    std::string Transitions() const { return dir.file("Plugins") + "/"; }
    std::string Series() const { return dir.file("Series") + "/"; }
    // A file below the folder with the text.
    static std::string Write(const std::string& path, const std::string& text = "x") {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // The stream is a temporary that closes at the end of the statement, so the text is on
        // disk before the path is returned.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // Makes a project of 600 seconds, 28,800,000 samples at kRate. Returns null if NewProjekt
    // does.
    ProjektInfo* NewArrangement(int32_t tracks = 1) {
        ProjektDescription d;
        InitNewProjektDescription(&d);
        d.pd_TrackCount = tracks;
        d.pd_Sample.sd_Length = kRate * 600;
        d.pd_SampleRate = kRate;
        d.pd_FileName = "Film.OVQ";
        d.pd_Folder = dir.path().c_str();
        ProjektInfo* p = NewProjekt(&d, NP_NO_MASTER);
        if (p) {
            // 48000 samples / 25 frames gives kFrame's 1920; the rate here, kRate and kFrame must
            // change together.
            p->pi_Size = kRate * 600;
            p->pi_FrameRate = 25.0;
        }
        return p;
    }

    // Times are in samples, and track counts from 0 and must exist in the project. Without a kind
    // the clip is a picture.
    PlayListEntry* Clip(ProjektInfo* p, int track, int32_t start, int32_t end, SampleInfo* kind = nullptr) {
        PlayListEntry* o = CreatePlayListEntry("test", __LINE__, 0);
        if (!o)
            return nullptr;
        o->ple_StartZeit = start;
        o->ple_EndZeit = o->ple_TempEndZeit = end;
        o->ple_StartSample = 0;
        // The source range starts at 0 and is as long as the clip: one from 48000 to 144000 uses
        // samples 0 to 96000.
        o->ple_EndSample = end - start;
        o->ple_Sample = kind ? kind : &picture;
        SampleInfo* t = modelwalk::FirstTrack(p);
        for (int i = 0; t && i < track; ++i)
            t = modelwalk::NextTrack(t);
        // Objects are appended in call order, not sorted by start, so a test adds them from left
        // to right.
        ListAddTail(&t->si_PlayListEntryList.list, &o->ple_Node, &t->si_PlayListEntryList.count, 0);
        return o;
    }

    // Clips of the lengths (seconds) one after the other on the first track.
    std::vector<PlayListEntry*> Row(ProjektInfo* p, std::initializer_list<double> seconds, SampleInfo* kind = nullptr) {
        std::vector<PlayListEntry*> out;
        int32_t at = 0;
        for (double s : seconds) {
            // Fractions of a sample are cut off. Lengths of 2 and 1.5 seconds give clips at
            // 0-96000 and 96000-168000, each starting exactly where the one before ends.
            const int32_t len = static_cast<int32_t>(s * kRate);
            out.push_back(Clip(p, 0, at, at + len, kind));
            at += len;
        }
        return out;
    }

    // Puts position and both offsets into one string, so a single comparison checks all four; a
    // clip of two seconds with zero offsets reads "0-96000 in 0 out 0".
    static std::string Span(const PlayListEntry* o) {
        return std::to_string(o->ple_StartZeit) + "-" + std::to_string(o->ple_EndZeit) + " in " +
               std::to_string(o->ple_StartOffset) + " out " + std::to_string(o->ple_EndOffset);
    }

    testsupport::ScopedTempDir dir;
    // Zeroed first, so the flag set in SetUp is the only one each sample carries.
    SampleInfo video{}, picture{}, audio{};
};

} // namespace transitionstest
