// The texts, cue points and loop of wave files on their way through the loaders and the writers:
// a sox-made file tagged by sndfile-metadata-set and given cue points, labels and a sampler loop
// by a struct writer loads with them; a wave project the program writes shows its markers and
// texts in sndfile-info and sox once its pages are written.
#include "audio/Riffsupp.h"
#include "core/ConfiguredDirectories.h"
#include "model/MarkerListEntry.h"
#include "model/Markers.h"
#include "model/ProjektConstruction.h"
#include "model/SampleMemory.h"
#include "model/WaveChunkHooks.h"
#include "model/records/CountedList.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "project/ProjectLoader.h"
#include "project/WaveProjectLoading.h"
#include "samples/AudioSampleFixture.h"
#include "audio/samples/PageMemory.h"

#include "TestSupport.h"
#include "WaveChunkFilesFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Markers = std::vector<std::pair<int32_t, std::string>>;

Markers GeneralMarkers(const ProjektInfo* p) {
    Markers v;
    for (auto* m = CountedListFirst<MarkerListEntry>(p->pi_CursorList); m; m = CountedListNext(m))
        if (m->mle_Type == MT_GENERAL)
            v.emplace_back(m->mle_StartSample, m->mle_Name);
    return v;
}

std::string Text(const char* s) {
    return s ? s : "(none)";
}

// Appends "cue ", "LIST" "adtl" with "labl" and "smpl" (one loop) to a WAVE file, laid out as the
// RIFF tables give them, and corrects the form's size.
const char kAddCues[] = R"(
import struct, sys
path = sys.argv[1]
data = bytearray(open(path, 'rb').read())
def chunk(cid, body):
    out = cid + struct.pack('<I', len(body)) + body
    return out + (b'\0' if len(body) & 1 else b'')
cues = [(7, 300), (9, 1200)]
cue = struct.pack('<I', len(cues)) + b''.join(
    struct.pack('<II4sIII', i, pos, b'data', 0, 0, pos) for i, pos in cues)
labels = b'adtl' + chunk(b'labl', struct.pack('<I', 7) + b'Refrain\0') + chunk(b'labl', struct.pack('<I', 9) + b'Pont\0')
smpl = struct.pack('<9I', 0, 0, 125000, 60, 0, 0, 0, 1, 0) + struct.pack('<6I', 0, 0, 400, 1600, 0, 0)
data += chunk(b'cue ', cue) + chunk(b'LIST', labels) + chunk(b'smpl', smpl)
data[4:8] = struct.pack('<I', len(data) - 8)
open(path, 'wb').write(data)
)";

class WaveChunkWiringTest : public WaveChunkFilesTest {
protected:
    // sox's tone, titled by libsndfile, then given cue points, labels and a loop.
    std::string TaggedWave() {
        const std::string plain = dir.file("plain.wav");
        const std::string tagged = dir.file("Tagged.wav");
        Run("sox -n -r 8000 -c 2 -b 16 '" + plain + "' synth 0.25 sine 440");
        Run("sndfile-metadata-set --str-title 'Premier jour' --str-comment 'Pris live' --str-artist Quatuor '" +
            plain + "' '" + tagged + "'");
        const std::string script = dir.file("add_cues.py");
        testsupport::WriteFileText(script, kAddCues);
        Run(testsupport::SystemPython() + " '" + script + "' '" + tagged + "'");
        return tagged;
    }
};

// Both loaders of wave files take the texts, the markers with their labels and the loop.
TEST_F(WaveChunkWiringTest, OutsideTaggedWaveLoadsWithMarkersTextsAndLoop) {
    const std::string path = TaggedWave();
    // libsndfile itself sees what the loaders are to find.
    const std::string info = Run("sndfile-info '" + path + "'");
    ASSERT_NE(info.find("Cue ID :  7"), std::string::npos) << info;
    ASSERT_NE(info.find("Premier jour"), std::string::npos) << info;

    struct Case {
        const char* name;
        ProjektInfo* (*load)(const std::string&);
    };
    const Case cases[] = {
        {"quick preview", [](const std::string& p) { return LoadWaveProjectQuick(p.c_str(), FALSE, FALSE, nullptr); }},
        {"project loader",
         [](const std::string& p) {
             CProjectLoader loader(p.c_str(), nullptr, nullptr, nullptr, nullptr);
             ProjektInfo* w = nullptr;
             return loader.Load(&w, 5, nullptr, 0, 0, -1, 120.0f) == S_OK ? w : nullptr;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProjektInfo* w = c.load(path);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(GeneralMarkers(w), (Markers{{300, "Refrain"}, {1200, "Pont"}}));
        EXPECT_NE(FindMarkerByCueId(w, 9), nullptr);
        EXPECT_EQ(Text(w->pi_InfoName), "Premier jour");
        EXPECT_EQ(Text(w->pi_InfoComment), "Pris live");
        EXPECT_EQ(Text(w->pi_InfoArtist), "Quatuor");
        EXPECT_EQ(w->pi_LoopStart, 400);
        EXPECT_EQ(w->pi_LoopEnd, 1600);
        EXPECT_EQ(w->pi_SampleChunkHeader[12], 60); // the header as the file had it (MIDI unity note)
        DeleteProjekt(w);
    }
}

// A wave project the program made writes its markers, loop and texts into its file when its
// pages are written out; sndfile-info and sox read them, and the file loads back with them.
TEST_F(WaveChunkWiringTest, FinishedWaveProjectFileCarriesItsMarkersAndTexts) {
    ProjektDescription d;
    InitNewProjektDescription(&d);
    d.pd_Sample.sd_Length = 2000;
    d.pd_Sample.sd_Bits = 16;
    d.pd_Sample.sd_Flags = SI_HARDDISK | SI_WAVE | SI_STEREO;
    d.pd_TrackCount = 1;
    d.pd_Type = PI_TYPE_WAVE;
    d.pd_SampleRate = 8000;
    d.pd_FileName = "Take.HDP";
    d.pd_Folder = dir.path().c_str();
    ProjektInfo* w = NewProjekt(&d, NP_NO_SUBSAMPLES);
    ASSERT_NE(w, nullptr);
    SampleInfo* track = CountedListFirst<SampleInfo>(w->pi_SampleInfoList);
    ASSERT_TRUE(track && track->si_Extension);
    const std::string file = track->si_Extension->fsi_Name;
    for (auto [position, name] : Markers{{250, "Couplet"}, {1500, "Fin"}}) {
        MarkerDescriptor m{position, position, 0x7FFF, -32768, name.c_str()};
        ASSERT_NE(NewCursorEntry(w, MT_GENERAL, &m, nullptr), nullptr);
    }
    w->pi_LoopStart = 100;
    w->pi_LoopEnd = 1800;
    SetInfoString(&w->pi_InfoName, "Prise du soir");
    SetInfoString(&w->pi_InfoCopyright, "Les Ondes");
    // Writing the project's pages out finishes its file.
    WriteAllPagesForProjekt(w);

    const std::string info = Run("sndfile-info '" + file + "'");
    EXPECT_NE(info.find("Cue ID :  0  Pos :   250"), std::string::npos) << info;
    EXPECT_NE(info.find("Cue ID :  1  Pos :  1500"), std::string::npos) << info;
    EXPECT_NE(info.find("labl : 0 : Couplet"), std::string::npos) << info;
    EXPECT_NE(info.find("labl : 1 : Fin"), std::string::npos) << info;
    EXPECT_NE(info.find("Start :   100  End :  1800"), std::string::npos) << info;
    EXPECT_NE(info.find("Prise du soir"), std::string::npos) << info;
    EXPECT_NE(info.find("Les Ondes"), std::string::npos) << info;
    EXPECT_EQ(Run("sox --i -s '" + file + "'"), "2000\n");
    EXPECT_EQ(Run("sox --i -r '" + file + "'"), "8000\n");

    ProjektInfo* back = LoadWaveProjectQuick(file.c_str(), FALSE, FALSE, nullptr);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(GeneralMarkers(back), (Markers{{250, "Couplet"}, {1500, "Fin"}}));
    EXPECT_EQ(Text(back->pi_InfoCopyright), "Les Ondes");
    EXPECT_EQ(back->pi_LoopEnd, 1800);
    DeleteProjekt(back);

    // Without the engine's writer the form ends with the sound: "fmt " and "data" of 2000 frames.
    SetWaveChunkHooks(nullptr);
    ASSERT_EQ(FinishWaveFile(w, track, -1), 1);
    const std::string bytes = audiotest::ReadBytes(file);
    ASSERT_GE(bytes.size(), 8u);
    EXPECT_EQ(static_cast<uint8_t>(bytes[4]) | static_cast<uint8_t>(bytes[5]) << 8, 4 + 24 + 8 + 8000);
    EXPECT_EQ(Run("sox --i -s '" + file + "'"), "2000\n");
}

} // namespace
