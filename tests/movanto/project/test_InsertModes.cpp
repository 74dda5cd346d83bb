// The insert modes on wave files that sox made with exact lengths: object lengths, gaps, cleared
// spans and shifts are compared with what soxi reads, to the sample.
#include "audio/samples/SbGlobals.h"
#include "core/ProgramPaths.h"
#include "model/AddFileToArrangement.h"
#include "model/ArrangementEditing.h"
#include "model/CursorStepping.h"
#include "model/Markers.h"
#include "model/ObjectSearch.h"
#include "model/ModelWalk.h"
#include "model/ProjektConstruction.h"
#include "model/UndoHistory.h"
#include "model/VirtualClip.h"
#include "model/records/ProjektInfo.h"
#include "project/ProjectLoader.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

namespace {

// Runs a shell command and returns what it prints, without the line ends at the back. Output
// longer than the buffer is put together from several reads; a pipe that cannot be opened gives an
// empty string.
std::string Capture(const std::string& command) {
    std::string out;
    // The deleter closes the pipe on leaving the function and is not called for a null pointer.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
        return out;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe.get()))
        out += buffer;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

// A stretch of the time line whose end is exclusive: neighbours share the number, as in 0-120000
// and 120000-168000.
struct Span {
    int32_t start, end;
    bool operator==(const Span&) const = default;
};

// Lets GoogleTest print spans as numbers when a comparison fails, also inside vectors.
std::ostream& operator<<(std::ostream& os, const Span& s) {
    return os << s.start << "-" << s.end;
}

class InsertModesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(InitSampleBase(), 1);
        RegisterProjectLoaderServices();
        // The slash at the end is needed because file names are appended to the folder directly.
        folder = dir.path().string() + "/";
        ASSERT_EQ(SetConfiguredDirectory(CONFIGURED_DIR_HD, nullptr, folder.c_str(), 0), S_OK);
        ProjektDescription d;
        InitNewProjektDescription(&d);
        d.pd_TrackCount = 4;
        d.pd_FileName = "Film.OVQ";
        d.pd_Folder = folder.c_str();
        movie = NewProjekt(&d, NP_NO_MASTER);
        ASSERT_NE(movie, nullptr);
        // Just a non-null address standing for a view; TearDown takes it back before the
        // arrangement is deleted.
        movie->pi_View = &fakeView; // shown in a document view
        // Some tests call Add without naming an arrangement and then look for the result in movie,
        // so it has to be the current one.
        SetCurrentArrangement(movie);
        // At 48000 samples a second the files hold 120000, 48000 and 17760 samples. Three
        // different lengths let a test recognise a file by the length of its object.
        for (const auto& [name, seconds] : {std::pair{"a", "2.5"}, {"b", "1.0"}, {"c", "0.37"}}) {
            const std::string path = folder + name + ".wav";
            ASSERT_EQ(
                std::system(("sox -n -r 48000 -c 2 '" + path + "' synth " + seconds + " sine 440").c_str()),
                0);
            // The letter picks the slot, 'a' giving 0 and 'c' giving 2, which A(), B() and C()
            // rely on. The count is per channel: 120000 for the stereo a.wav.
            lengths[name[0] - 'a'] = std::stoi(Capture("soxi -s '" + path + "'"));
            paths[name[0] - 'a'] = path;
        }
    }
    // Lets go of the add object and the current arrangement before deleting what they may refer
    // to. Both loops delete the head until the list is empty, so they depend on DeleteProjekt
    // unlinking it. The sample base goes last because the loops read their lists from it.
    void TearDown() override {
        ReleaseCurrentAddFileObject();
        SetCurrentArrangement(nullptr);
        movie->pi_View = nullptr;
        while (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_PLProjektList))
            DeleteProjekt(p);
        while (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_ProjektList))
            DeleteProjekt(p);
        FreeSampleBase();
    }

    // The test owns the returned reference and must call Release. EXPECT is used since
    // GoogleTest's ASSERT macros need a function returning void.
    IAddFileToArrangement* Make(REFCLSID id) {
        IAddFileToArrangement* o = nullptr;
        EXPECT_EQ(CreateAddFileObject(id, &o), S_OK);
        return o;
    }
    // Appends a and b on track 0 (a at 0, b behind it).
    void AppendAB() {
        IAddFileToArrangement* append = Make(CLSID_AppendFileToArrangement);
        // A range of -1, -1 takes the whole file.
        ASSERT_EQ(append->Add(AddFileRange{paths[0], -1, -1}, movie, 0, 0, ADDF_NO_UNDO), S_OK);
        ASSERT_EQ(append->Add(AddFileRange{paths[1], -1, -1}, movie, lengths[0], 0, ADDF_NO_UNDO), S_OK);
        append->Release();
        ASSERT_EQ(Spans(0), (std::vector<Span>{{0, A()}, {A(), A() + B()}}));
    }
    // Lists the objects in the order the track keeps them, so comparisons check order as well as
    // position; an empty track gives an empty vector.
    std::vector<Span> Spans(int track) {
        std::vector<Span> out;
        for (PlayListEntry* o = modelwalk::FirstObject(GetTrackByIndex(movie, track)); o;
             o = modelwalk::NextObject(o))
            out.push_back({o->ple_StartZeit, o->ple_EndZeit});
        return out;
    }
    int32_t A() const { return lengths[0]; }
    int32_t B() const { return lengths[1]; }
    int32_t C() const { return lengths[2]; }
    // movie alone makes 1; a higher number means that an arrangement opened for a clip was left
    // behind.
    int32_t Arrangements() const { return SampleBase->sb_PLProjektList.count; }

    testsupport::ScopedTempDir dir;
    std::string folder;
    ProjektInfo* movie = nullptr;
    int fakeView = 0;
    int32_t lengths[3] = {};
    std::string paths[3];
};

TEST_F(InsertModesTest, AppendedObjectsAreAsLongAsTheFilesAndTheClipCloses) {
    // 2.5 seconds at 48000. Literal positions in the tests, such as 72000 or 200000, are chosen
    // for this length, so a different file should stop the test here.
    ASSERT_EQ(A(), 120000);
    AppendAB();
    PlayListEntry* a = modelwalk::FirstObject(GetTrackByIndex(movie, 0));
    // Measured in the source, whereas Spans measures on the time line; both must give the file's
    // length.
    EXPECT_EQ(a->ple_EndSample - a->ple_StartSample, A());
    EXPECT_EQ(Arrangements(), 1); // the clip closed after each add
    // No position: behind the last object, or at the play cursor when that lies later.
    IAddFileToArrangement* append = Make(CLSID_AppendFileToArrangement);
    ASSERT_EQ(append->Add(AddFileRange{paths[2], -1, -1}, movie, ADD_POSITION_APPEND, 0, ADDF_NO_UNDO), S_OK);
    EXPECT_EQ(Spans(0).back(), (Span{A() + B(), A() + B() + C()}));
    // Makes the arrangement long enough for the cursor position, and the check after the move
    // makes sure the cursor really stands there.
    movie->pi_Size = 2000000;
    SetCursorToPosition(movie, 1000000);
    ASSERT_EQ(GetCursorPosition(movie), 1000000);
    ASSERT_EQ(append->Add(AddFileRange{paths[2], -1, -1}, movie, ADD_POSITION_APPEND, 0, ADDF_NO_UNDO), S_OK);
    // The track ends at 185760 by now, so the later cursor wins and a gap remains before the
    // object.
    EXPECT_EQ(Spans(0).back(), (Span{1000000, 1000000 + C()}));
    append->Release();
}

TEST_F(InsertModesTest, AFileRangeGivesExactlyThatPartOfTheSource) {
    IAddFileToArrangement* append = Make(CLSID_AppendFileToArrangement);
    // -1 leaves a side open: {-1, 48000} begins at 0 and {24000, -1} runs to the file's end at
    // 120000.
    struct Case {
        int32_t start, end;
        int32_t sourceStart, sourceEnd;
    };
    const Case cases[] = {{-1, 48000, 0, 48000}, {24000, -1, 24000, 120000}, {24000, 72000, 24000, 72000}};
    // Each object goes directly behind the one before, at 0, 48000 and 144000, so the last object
    // of the track is the one just added.
    int32_t at = 0;
    for (const Case& c : cases) {
        ASSERT_EQ(append->Add(AddFileRange{paths[0], c.start, c.end}, movie, at, 1, ADDF_NO_UNDO), S_OK);
        PlayListEntry* o = modelwalk::LastObject(GetTrackByIndex(movie, 1));
        EXPECT_EQ(o->ple_StartSample, c.sourceStart) << c.start << ".." << c.end;
        EXPECT_EQ(o->ple_EndSample, c.sourceEnd) << c.start << ".." << c.end;
        EXPECT_EQ(o->ple_StartZeit, at);
        EXPECT_EQ(o->ple_EndZeit - o->ple_StartZeit, c.sourceEnd - c.sourceStart);
        at = o->ple_EndZeit;
    }
    // A range whose start equals its end is refused, not taken as the whole file.
    EXPECT_EQ(append->Add(AddFileRange{paths[0], 5000, 5000}, movie, at, 1, 0), E_INVALIDARG);
    append->Release();
}

TEST_F(InsertModesTest, InsertOpensAGapOfTheClipLengthAndOverwriteClearsItsSpan) {
    struct Case {
        const GUID* mode;
        int32_t at;
        std::vector<Span> track0; // a.wav and b.wav before: 0-A, A-(A+B); c.wav inserted
        std::vector<Span> track2; // an object on another track
    };
    // In numbers, inserting c at 48000 gives 0-48000, 48000-65760, 65760-137760 and 137760-185760.
    // Overwriting cuts the right part of a to 65760-120000 and leaves b at 120000-168000.
    const int32_t a = A(), b = B(), c = C(), at = 48000;
    const Case cases[] = {
        // Insert: a split at the position, the right part and b behind the clip.
        {&CLSID_InsertFileIntoArrangementVirtClip,
         at,
         {{0, at}, {at, at + c}, {at + c, a + c}, {a + c, a + b + c}},
         {{200000, 210000}}},
        // Insert on the covered tracks only: track 2 stays.
        {&CLSID_InsertTrackFileIntoArrangement,
         at,
         {{0, at}, {at, at + c}, {at + c, a + c}, {a + c, a + b + c}},
         {{200000, 210000}}},
        // Insert as a range: every track makes room.
        {&CLSID_InsertRangeFileIntoArrangement,
         at,
         {{0, at}, {at, at + c}, {at + c, a + c}, {a + c, a + b + c}},
         {{200000 + c, 210000 + c}}},
        // Overwrite: the span is cleared, nothing behind moves.
        {&CLSID_OverwriteFileInArrangement,
         at,
         {{0, at}, {at, at + c}, {at + c, a}, {a, a + b}},
         {{200000, 210000}}},
    };
    for (const Case& k : cases) {
        AppendAB();
        IAddFileToArrangement* extra = Make(CLSID_AppendFileToArrangement);
        // Lies behind everything on track 0, which ends at 168000, so a move can come only from
        // room made on this track too: 200000 becomes 217760.
        ASSERT_EQ(extra->Add(AddFileRange{paths[0], 0, 10000}, movie, 200000, 2, ADDF_NO_UNDO), S_OK);
        extra->Release();
        IAddFileToArrangement* o = Make(*k.mode);
        // Counted after the preparing adds. Splitting, shifting and inserting must together leave
        // a single undo step.
        const int32_t undo = GetUndoCount(movie);
        ASSERT_EQ(o->Add(AddFileRange{paths[2], -1, -1}, movie, k.at, 0, 0), S_OK) << o->GetMode();
        EXPECT_EQ(Spans(0), k.track0) << o->GetMode();
        EXPECT_EQ(Spans(2), k.track2) << o->GetMode();
        EXPECT_EQ(GetUndoCount(movie), undo + 1) << o->GetMode();
        EXPECT_EQ(Arrangements(), 1) << o->GetMode();
        o->Release();
        // Empties the tracks for the next mode; AppendAB expects to find track 0 without objects.
        for (int t = 0; t < 4; ++t)
            while (PlayListEntry* x = modelwalk::FirstObject(GetTrackByIndex(movie, t)))
                DeleteObjectFromTrack(GetTrackByIndex(movie, t), x);
    }
}

TEST_F(InsertModesTest, AMissingFileChangesNothingAndListsCountTheirSuccesses) {
    AppendAB();
    const std::vector<Span> before = Spans(0);
    IAddFileToArrangement* insert = Make(CLSID_InsertFileIntoArrangementVirtClip);
    // The failure must come without a trace: a is not left split at 48000.
    EXPECT_EQ(insert->Add(AddFileRange{folder + "missing.wav", -1, -1}, movie, 48000, 0, 0), E_FAIL);
    EXPECT_EQ(Spans(0), before);
    EXPECT_EQ(Arrangements(), 1);
    // Some of the list loaded: 1, and the loaded ones inserted.
    EXPECT_EQ(insert->Add(AddFileList{paths[2], folder + "missing.wav"}, movie, 0, 0, 0), S_FALSE);
    EXPECT_EQ(Spans(0).front(), (Span{0, C()}));
    // With an arrangement and position given, an empty list answers S_FALSE; the call further down
    // that takes just a list and flags answers S_OK for it.
    EXPECT_EQ(insert->Add(AddFileList{}, movie, 0, 0, 0), S_FALSE);
    insert->Release();

    IAddFileToArrangement* append = Make(CLSID_AppendFileToArrangement);
    // One missing file among three gives S_FALSE; E_FAIL is the answer when none of the listed
    // files loads.
    EXPECT_EQ(append->Add(AddFileList{paths[2], folder + "missing.wav", paths[1]}, 0), S_FALSE);
    EXPECT_EQ(append->Add(AddFileList{folder + "missing.wav"}, 0), E_FAIL);
    EXPECT_EQ(append->Add(AddFileList{}, 0), S_OK);
    append->Release();
}

TEST_F(InsertModesTest, ThePlainInsertClassPutsAListInItsOrder) {
    IAddFileToArrangement* insert = Make(CLSID_InsertFileIntoArrangement);
    // The position is the same for the whole list. Putting each file at 0 in turn would leave them
    // reversed as c, b, a, which the comparison of lengths would show.
    ASSERT_EQ(insert->Add(AddFileList{paths[0], paths[1], paths[2]}, movie, 0, 0, ADDF_NO_UNDO), S_OK);
    std::vector<int32_t> lengthsInOrder;
    for (PlayListEntry* o = modelwalk::FirstObject(GetTrackByIndex(movie, 0)); o;
         o = modelwalk::NextObject(o))
        lengthsInOrder.push_back(o->ple_EndZeit - o->ple_StartZeit);
    EXPECT_EQ(lengthsInOrder, (std::vector<int32_t>{A(), B(), C()}));
    EXPECT_EQ(Spans(0).front().start, 0);
    // Into the middle of a: a is split and its right part follows the new object.
    ASSERT_EQ(insert->Add(AddFileRange{paths[2], -1, -1}, movie, 24000, 0, ADDF_NO_UNDO), S_OK);
    // With c 17760 long the three spans are 0-24000, 24000-41760 and 41760-137760; the right part
    // of a keeps its 96000 samples.
    EXPECT_EQ(Spans(0)[0], (Span{0, 24000}));
    EXPECT_EQ(Spans(0)[1], (Span{24000, 24000 + C()}));
    EXPECT_EQ(Spans(0)[2], (Span{24000 + C(), A() + C()}));
    insert->Release();
}

TEST_F(InsertModesTest, AReplacementClosesUpBehindItUnlessShiftIsHeld) {
    struct Case {
        uint32_t flags;
        std::vector<Span> track0;
    };
    const int32_t a = A(), b = B(), c = C();
    const Case cases[] = {
        {0, {{0, c}, {c, c + b}}},          // ripple: b follows the shorter c
        {ADDF_SHIFT, {{0, c}, {a, a + b}}}, // Shift: the gap stays
    };
    for (const Case& k : cases) {
        AppendAB();
        IAddFileToArrangement* replace = Make(CLSID_ReplaceFileInArrangement);
        // Position 1000 just has to fall inside a: the whole object is replaced and c starts at 0,
        // where a did. Without Shift b moves from 120000 to 17760; with it b stays and
        // 17760-120000 is empty.
        ASSERT_EQ(replace->Add(AddFileRange{paths[2], -1, -1}, movie, 1000, 0, k.flags), S_OK);
        EXPECT_EQ(Spans(0), k.track0) << k.flags;
        EXPECT_EQ(Arrangements(), 1);
        replace->Release();
        for (int t = 0; t < 4; ++t)
            while (PlayListEntry* x = modelwalk::FirstObject(GetTrackByIndex(movie, t)))
                DeleteObjectFromTrack(GetTrackByIndex(movie, t), x);
    }
}

TEST_F(InsertModesTest, ReplacingEveryObjectOfASourceLoadsTheMaterialForEachOne) {
    // a, b, a on track 0; the first a selected.
    IAddFileToArrangement* append = Make(CLSID_AppendFileToArrangement);
    for (int i : {0, 1, 0})
        ASSERT_EQ(append->Add(AddFileRange{paths[i], -1, -1}, movie, ADD_POSITION_APPEND, 0, ADDF_NO_UNDO),
                  S_OK);
    append->Release();
    PlayListEntry* first = modelwalk::FirstObject(GetTrackByIndex(movie, 0));
    // This call gives no position, so the selected object tells which source is to be replaced.
    first->ple_Flags |= 0x1u;
    IAddFileToArrangement* replace = Make(CLSID_ReplaceFileInArrangement);
    // Ctrl extends the replacement to the other object made from a.wav, and Shift keeps the
    // starts: the second a began at 168000, and so does its c.
    EXPECT_EQ(replace->Add(AddFileRange{paths[2], -1, -1}, ADDF_CTRL | ADDF_SHIFT), S_OK);
    replace->Release();
    const int32_t a = A(), b = B(), c = C();
    EXPECT_EQ(Spans(0), (std::vector<Span>{{0, c}, {a, a + b}, {a + b, a + b + c}}));
    // Source length and time line length must agree in each object, so no replacement refers to
    // more or less material than it shows.
    for (PlayListEntry* o = modelwalk::FirstObject(GetTrackByIndex(movie, 0)); o;
         o = modelwalk::NextObject(o))
        EXPECT_EQ(o->ple_EndSample - o->ple_StartSample, o->ple_EndZeit - o->ple_StartZeit);
    EXPECT_EQ(Arrangements(), 1);
}

TEST_F(InsertModesTest, SeveralFilesReplaceOneObjectAfterTheOther) {
    AppendAB();
    IAddFileToArrangement* replace = Make(CLSID_ReplaceFileInArrangement);
    // The first c replaces a, the object at 1000, and the second replaces the next object, b. Both
    // are shorter than what they replace and keep their own length of 17760.
    ASSERT_EQ(replace->Add(AddFileList{paths[2], paths[2]}, movie, 1000, 0, ADDF_SHIFT), S_OK);
    EXPECT_EQ(Spans(0), (std::vector<Span>{{0, C()}, {A(), A() + C()}}));
    // b replaces the second c, cut back to its length as Shift is held; with nothing behind it the
    // next b goes to the track's end.
    ASSERT_EQ(replace->Add(AddFileList{paths[1], paths[1]}, movie, A(), 0, ADDF_SHIFT), S_OK);
    // The first b is cut from 48000 to 17760 samples and ends at 137760; the second has no object
    // to replace and lies there in full, up to 185760.
    EXPECT_EQ(Spans(0), (std::vector<Span>{{0, C()}, {A(), A() + C()}, {A() + C(), A() + C() + B()}}));
    replace->Release();
    EXPECT_EQ(Arrangements(), 1);
}

TEST_F(InsertModesTest, ASectionOfALoadedProjectIsAppendedAsExactlyThatSection) {
    AppendAB();
    // The project that a's object plays from, already loaded, so the section is taken from it
    // without naming a file.
    ProjektInfo* wave = modelwalk::FirstObject(GetTrackByIndex(movie, 0))->ple_PI;
    ASSERT_NE(wave, nullptr);
    IAddFileToArrangement* append = Make(CLSID_AppendFileToArrangement);
    ASSERT_EQ(append->Add(AddSourceRange{24000, 72000, wave, nullptr}, ADDF_NO_UNDO), S_OK);
    PlayListEntry* o = nullptr;
    // The call names no track, so every track is searched. The source start of 24000 identifies
    // the section, as the objects of whole files start at 0.
    for (int t = 0; t < 4 && !o; ++t)
        for (PlayListEntry* x = modelwalk::FirstObject(GetTrackByIndex(movie, t)); x;
             x = modelwalk::NextObject(x))
            if (x->ple_StartSample == 24000)
                o = x;
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->ple_EndSample, 72000);
    EXPECT_EQ(o->ple_EndZeit - o->ple_StartZeit, 48000);
    append->Release();
    EXPECT_EQ(Arrangements(), 1);
}

} // namespace
