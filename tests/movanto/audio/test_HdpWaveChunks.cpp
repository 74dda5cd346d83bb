// Hard-disk wave project files carry the texts, the beat info and the DSP markers through the
// engine's chunk reader and writer: a struct walker written from the chunk tables reads them in
// the written file, they load back, a second save does not double them, and what the program
// does not know (a "dspm" chunk of another entry size, unknown chunks) goes back byte for byte
// until the DSP markers change.
#include "audio/Riffsupp.h"
#include "core/ConfiguredDirectories.h"
#include "model/DspMarker.h"
#include "model/ListEntries.h"
#include "model/ProjektConstruction.h"
#include "model/SampleMemory.h"
#include "model/WaveChunkHooks.h"
#include "model/records/BeatInfoRecord.h"
#include "model/records/CountedList.h"
#include "model/records/ProjektInfo.h"
#include "project/ProjectLoader.h"
#include "project/ProjectWriter.h"
#include "project/WaveProjectFiles.h"
#include "samples/AudioSampleFixture.h"

#include "TestSupport.h"
#include "WaveChunkFilesFixture.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using Pairs = std::vector<std::pair<uint32_t, uint32_t>>;

Pairs DspMarkers(const ProjektInfo* p) {
    Pairs v;
    for (auto* e = CountedListFirst<DspMarkerEntry>(p->pi_DspMarkerList); e; e = CountedListNext(e))
        v.emplace_back(e->dme_Position, e->dme_Status);
    return v;
}

void AddDspMarker(ProjektInfo* p, uint32_t position, uint32_t status) {
    DspMarkerEntry* e = CreateDspMarkerEntry(__FILE__, __LINE__);
    ASSERT_NE(e, nullptr);
    e->dme_Position = position;
    e->dme_Status = status;
    ListAddTail(&p->pi_DspMarkerList.list, &e->dme_Node, &p->pi_DspMarkerList.count, 0);
}

std::string Text(const char* s) {
    return s ? s : "(none)";
}

// The walker's lines that start with `key`.
std::vector<std::string> Lines(const std::string& walk, const std::string& key) {
    std::vector<std::string> out;
    std::istringstream in(walk);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key, 0) == 0)
            out.push_back(line);
    return out;
}

class HdpWaveChunksTest : public WaveChunkFilesTest {
protected:
    std::string Walk(const std::string& path) {
        const std::string out = Run(Script() + " walk '" + path + "'");
        EXPECT_EQ(out.rfind("ok\n", 0), 0u) << out;
        return out;
    }
    std::string Script() const {
        return testsupport::SystemPython() + " " + MOVANTO_SOURCE_DIR + "/tests/movanto/audio/hdp_chunks.py";
    }
    // sox's tone titled by libsndfile, loaded as a wave project.
    ProjektInfo* TaggedWaveProject() {
        const std::string plain = dir.file("plain.wav");
        const std::string tagged = dir.file("Take.wav");
        Run("sox -n -r 8000 -c 1 -b 16 '" + plain + "' synth 0.25 sine 440");
        Run("sndfile-metadata-set --str-title 'Premier jour' --str-artist Quatuor '" + plain + "' '" + tagged +
            "'");
        return LoadProjektFile(tagged.c_str(), PLM_ALONE, nullptr, 0, 0, -1, 120.0f, nullptr);
    }
    std::string Save(ProjektInfo* p, const std::string& name) {
        const std::string path = dir.file(name);
        CProjectSaveFile save(path.c_str());
        HMMIO f = save.Open();
        EXPECT_NE(f, nullptr);
        EXPECT_EQ(f ? WriteHdpFile(p, path.c_str(), f, 1) : 0, 1);
        EXPECT_EQ(save.Commit(), 1);
        return path;
    }
    ProjektInfo* Load(const std::string& path) {
        return LoadProjektFile(path.c_str(), PLM_ALONE, nullptr, 0, 0, -1, 120.0f, nullptr);
    }
    // A project with texts, tempo 128.5 in 3/4, key E and DSP markers at 100, -1 and 300, saved.
    std::string SavedProject() {
        ProjektInfo* w = TaggedWaveProject();
        EXPECT_NE(w, nullptr);
        if (!w)
            return {};
        SetInfoString(&w->pi_InfoComment, "Prise du soir");
        EXPECT_TRUE(SetBeatInfoTempo(&w->pi_BeatInfo, 128.5, false));
        std::memcpy(w->pi_BeatInfo.bi_KeyText, "E", 2);
        w->pi_BarMeasures[0] = 3;
        w->pi_BarMeasures[1] = 4;
        AddDspMarker(w, 100, 1);
        AddDspMarker(w, 0xFFFFFFFFu, 2);
        AddDspMarker(w, 300, 3);
        const std::string path = Save(w, "Take.HDP");
        CloseProjekt(w);
        return path;
    }
};

TEST_F(HdpWaveChunksTest, TextsBeatInfoAndDspMarkersAreWrittenReadAndNotDoubled) {
    const std::string path = SavedProject();
    ASSERT_FALSE(path.empty());
    const std::string walk = Walk(path);
    ASSERT_EQ(Lines(walk, "chunk SHDP").size(), 1u) << walk;
    EXPECT_EQ(Lines(walk, "chunk ").front(), "chunk SHDP 824") << walk;
    EXPECT_EQ(Lines(walk, "chunk LIST/INFO").size(), 1u) << walk;
    EXPECT_EQ(Lines(walk, "info "), (std::vector<std::string>{"info INAM Premier jour", "info ICMT Prise du soir",
                                                              "info IART Quatuor"}))
        << walk;
    EXPECT_EQ(Lines(walk, "ruvi "), (std::vector<std::string>{"ruvi 176 128 50000000 3 4 E"})) << walk;
    // The marker at a negative position is not written; the count says how many are.
    EXPECT_EQ(Lines(walk, "dspm "), (std::vector<std::string>{"dspm 1 8 2 100:1 300:3"})) << walk;

    ProjektInfo* back = Load(path);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(Text(back->pi_InfoName), "Premier jour");
    EXPECT_EQ(Text(back->pi_InfoComment), "Prise du soir");
    EXPECT_EQ(Text(back->pi_InfoArtist), "Quatuor");
    EXPECT_DOUBLE_EQ(GetBeatInfoRecordValue(&back->pi_BeatInfo, 0), 128.5);
    EXPECT_EQ(back->pi_BeatInfo.bi_BeatsPerBar, 3);
    EXPECT_EQ(back->pi_BeatInfo.bi_BeatUnit, 4);
    EXPECT_EQ(back->pi_KeyIndex, 4); // "E"
    EXPECT_EQ(DspMarkers(back), (Pairs{{100, 1}, {300, 3}}));

    // Saved again: the same chunks once each, with the same payloads.
    const std::string again = Walk(Save(back, "Again.HDP"));
    for (const char* key : {"chunk LIST/INFO", "info ", "ruvi ", "dspm ", "bytes dspm"})
        EXPECT_EQ(Lines(again, key), Lines(walk, key)) << key << "\n" << again;
    CloseProjekt(back);
}

TEST_F(HdpWaveChunksTest, ForeignDspMarkersAndUnknownChunksStayAsReadUntilTheMarkersChange) {
    const std::string path = SavedProject();
    ASSERT_FALSE(path.empty());
    Run(Script() + " edit '" + path + "'");
    const std::string edited = Walk(path);
    ASSERT_EQ(Lines(edited, "dspm "), (std::vector<std::string>{"dspm 1 12 2 50:7 -5:9"})) << edited;

    struct Case {
        const char* name;
        void (*change)(ProjektInfo*);
        std::vector<std::string> dspm; // the walker's "dspm" line; empty: the bytes as read
    };
    const Case cases[] = {
        {"unchanged", [](ProjektInfo*) {}, {}},
        {"one added", [](ProjektInfo* p) { AddDspMarker(p, 400, 0); }, {"dspm 1 8 2 50:7 400:0"}},
        {"status changed",
         [](ProjektInfo* p) { CountedListFirst<DspMarkerEntry>(p->pi_DspMarkerList)->dme_Status = 8; },
         {"dspm 1 8 1 50:8"}},
        {"cleared", [](ProjektInfo* p) { FreeDspMarkerList(&p->pi_DspMarkerList.list, &p->pi_DspMarkerList.count); },
         {"dspm 1 8 0 "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProjektInfo* p = Load(path);
        ASSERT_NE(p, nullptr);
        // Only the first 8 bytes of each entry are taken.
        EXPECT_EQ(DspMarkers(p), (Pairs{{50, 7}, {0xFFFFFFFBu, 9}}));
        c.change(p);
        const std::string walk = Walk(Save(p, "Copy.HDP"));
        CloseProjekt(p);
        if (c.dspm.empty())
            EXPECT_EQ(Lines(walk, "bytes dspm"), Lines(edited, "bytes dspm")) << walk;
        else
            EXPECT_EQ(Lines(walk, "dspm "), c.dspm) << walk;
        EXPECT_EQ(Lines(walk, "bytes zzzz"), (std::vector<std::string>{"bytes zzzz 0102030405"})) << walk;
        EXPECT_EQ(Lines(walk, "bytes LIST/xtra"), Lines(edited, "bytes LIST/xtra")) << walk;
        EXPECT_EQ(Lines(walk, "bytes LIST/xtra").size(), 1u) << walk;
        EXPECT_EQ(Lines(walk, "info "), Lines(edited, "info ")) << walk;
        EXPECT_EQ(Lines(walk, "ruvi "), Lines(edited, "ruvi ")) << walk;
    }
}

// Without the engine's reader and writer the texts and the beat info are kept as they came.
TEST_F(HdpWaveChunksTest, WithoutTheEngineTheChunksGoBackAsRead) {
    const std::string path = SavedProject();
    ASSERT_FALSE(path.empty());
    const std::string first = Walk(path);
    SetWaveChunkHooks(nullptr);
    ProjektInfo* p = Load(path);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->pi_InfoComment, nullptr);
    const std::string walk = Walk(Save(p, "Copy.HDP"));
    CloseProjekt(p);
    for (const char* key : {"chunk LIST/INFO", "info ", "ruvi ", "bytes dspm"})
        EXPECT_EQ(Lines(walk, key), Lines(first, key)) << key << "\n" << walk;
}

} // namespace
