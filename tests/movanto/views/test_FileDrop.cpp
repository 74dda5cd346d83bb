// Files dropped on an arrangement, on sox-made WAVE files: they follow one another from the drop
// point with soxi's lengths, files that fail leave no object and no gap, Escape ends a batch
// keeping what went in, folders are listed once, and one undo step takes back the whole drop.
// Films open as documents; the tempo rules of loaded files.
#include "model/ResolutionAdaptation.h"
#include "views/FileDrop.h"
#include "views/FilmLoading.h"
#include "views/Nelk4Doc.h"

#include "TestSupport.h"
#include "audio/samples/SbGlobals.h"
#include "shell/AppObject.h"
#include "core/ConfiguredDirectories.h"
#include "model/MarkerListEntry.h"
#include "model/DocumentNavigation.h"
#include "model/FileLists.h"
#include "model/Markers.h"
#include "model/NewProjects.h"
#include "model/ModelFileServices.h"
#include "model/ModelWalk.h"
#include "model/SearchServices.h"
#include "model/PlayListEntry.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntryPool.h"
#include "RuViCore/CoreLists.h"
#include "model/ProjektConstruction.h"
#include "model/UndoHistory.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "project/ProjectLoader.h"
#include "project/ProjectWriter.h"
#include "shell/MainFrame.h"
#include "shell/MainFrameCommands.h"
#include "shell/ProjectOpening.h"
#include "shell/RecentFiles.h"
#include "views/ArrangerView.h"
#include "model/TrackViews.h"
#include "model/ViewServices.h"

#include "win32/filedrop.h"
#include "win32/userinject.h"

#include <gtest/gtest.h>

#include <afxwin.h>
#include <shellapi.h>

#include <algorithm>
#include <cstring>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Both the movie and the sox files use this rate, so a file's length in samples is also its
// object's length, with no conversion between them. Positions in the tests are samples too: 10 *
// kRate is 480000, ten seconds in.
constexpr int32_t kRate = 48000;

// The track is the zero-based place in the track list; start and end are sample positions. The
// values are copies, so a list taken before an undo can still be read after it.
struct Placed {
    int32_t track, start, end;
};

// The result is ordered track by track and then along each track's object list, so objects on
// different tracks do not come out in order of time.
std::vector<Placed> ObjectsOf(ProjektInfo* a) {
    std::vector<Placed> out;
    int32_t index = 0;
    // The index advances with each track, also an empty one, so it stays equal to the track number
    // a drop place uses.
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t), ++index)
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
            out.push_back({index, o->ple_StartZeit, o->ple_EndZeit});
    return out;
}

class FileDropTest : public ::testing::Test {
protected:
    // The sox check comes before InitSampleBase. A skip in SetUp still runs TearDown, which tells
    // this case by SampleBase being null.
    void SetUp() override {
        if (std::system("command -v sox >/dev/null 2>&1 && command -v soxi >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "sox is not installed";
        ASSERT_EQ(InitSampleBase(), 1);
        RegisterProjectLoaderServices();
        // The trailing slash is part of the folder name handed on. It is a member, so the pointer
        // put into the project description stays valid while the movie is made.
        folder = dir.str() + "/";
        ASSERT_EQ(SetConfiguredDirectory(CONFIGURED_DIR_HD, nullptr, folder.c_str(), 0), S_OK);
        // Each question gets its own default answer, so no test stops at a dialog waiting for a
        // user.
        win32::SetAnswerHook([](const win32::Question& q) { return q.defaultAnswer; });
        ProjektDescription d;
        InitNewProjektDescription(&d);
        // Four tracks make the indices 0 to 3 valid; the tests drop on 0, 1 and 2.
        d.pd_TrackCount = 4;
        d.pd_FileName = "Film.OVQ";
        d.pd_Folder = folder.c_str();
        d.pd_SampleRate = kRate;
        movie = NewProjekt(&d, NP_NO_MASTER);
        ASSERT_NE(movie, nullptr);
        SetCurrentArrangement(movie);
        SetUndoLimit(UNDO_LIMIT_DEFAULT);
        // This first step is the floor of the undo history. A drop pushes its step on top, and
        // after undoing it pi_UndoIndex is 1 again, the value the tests compare with.
        ASSERT_NE(PushUndoProjekt(movie), nullptr); // the state as loaded
        // The lengths all differ, 48000, 24000 and 96000 samples, so files placed in the wrong
        // order show up as wrong lengths as well as wrong starts.
        for (const auto& [name, seconds] :
             {std::pair{"one.wav", "1"}, {"two.wav", "0.5"}, {"three.wav", "2"}})
            Wave(dir.file(name), seconds);
        // The name passes for a wave and the text begins like one, so the file is taken into the
        // batch and fails only when it is loaded.
        testsupport::WriteFileText(dir.file("broken.wav"), "RIFF junk that is no WAVE file");
        std::filesystem::create_directory(dir.file("album"));
        // The album's files are 12000 and 36000 samples long, different from each other and from
        // the loose files, so a comparison of lengths also tells which file was placed.
        Wave(dir.file("album/a.wav"), "0.25");
        Wave(dir.file("album/b.wav"), "0.75");
    }
    // The projects go before the sample base that holds their lists, and the current arrangement
    // is cleared first so that it never points to a deleted movie.
    void TearDown() override {
        if (!SampleBase)
            return;
        SetCurrentArrangement(nullptr);
        // The head of the list is read afresh each time because DeleteProjekt takes the record out
        // of the list; stepping on from a deleted record would read freed memory.
        while (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_PLProjektList))
            DeleteProjekt(p);
        // This second list holds the wave projects that loading files leaves behind.
        while (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_ProjektList))
            DeleteProjekt(p);
        win32::SetAnswerHook({});
        FreeSampleBase();
    }
    // ASSERT_EQ needs a function returning void, and its failure leaves only this helper: SetUp
    // carries on, with the failure recorded against the test.
    static void Wave(const std::string& path, const char* seconds) {
        // The single quotes let the shell take a path with spaces as one argument. Rate and sample
        // size are fixed, so only the duration decides the number of samples: "0.5" gives 24000.
        const std::string command =
            "sox -q -n -r 48000 -c 2 -b 16 '" + path + "' synth " + seconds + " sine 440 vol 0.5";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    // soxi's length of the file in samples.
    static int32_t Samples(const std::string& path) {
        // If soxi prints nothing, atoi makes 0 of the empty text, and the comparison with a placed
        // object's length fails rather than passing by chance.
        std::string out;
        testsupport::RunCommand("soxi -s '" + path + "'", &out);
        return std::atoi(out.c_str());
    }
    // Only these three fields are set; a test that needs a storyboard place sets that flag on the
    // result itself.
    views::TDropPlace At(int32_t track, int32_t position) const {
        views::TDropPlace p;
        p.arrangement = movie;
        p.track = track;
        p.position = position;
        return p;
    }

    testsupport::ScopedTempDir dir;
    std::string folder;
    // The pointer does not own the movie. TearDown deletes it through the sample base's list, so a
    // test must not delete it without taking it off that list.
    ProjektInfo* movie = nullptr;
};

// The number of calls still to be answered with false before one is answered with true. Each call
// lowers it, so it has to be set again before each drop.
int g_escapeAfter = -1;
// The value is compared before it is lowered. From 1, the first call sees 1 and returns false, the
// second sees 0 and returns true: one file goes in and the second is stopped. From -1 it only
// moves further from 0.
bool EscapeAfterCount() {
    return g_escapeAfter-- == 0;
}

// Each case runs on the same movie: drop, compare the objects with soxi's lengths, undo once, drop
// the redo step. A case therefore relies on the one before it having left the movie empty.
TEST_F(FileDropTest, DroppedFilesFollowOneAnotherAndOneUndoTakesThemAllBack) {
    struct Case {
        const char* what;
        // Names are relative to the temporary folder, and a folder may stand among them. The
        // expected files are listed singly, in the order their objects should follow one another.
        std::vector<std::string> names;
        int escapeAfter;                 // Escape is held before that file (-1: never)
        std::vector<std::string> placed; // the files that make objects, in order
        bool stopped;
    } cases[] = {
        {"three files", {"one.wav", "two.wav", "three.wav"}, -1, {"one.wav", "two.wav", "three.wav"}, false},
        {"a failing file between", {"one.wav", "broken.wav", "two.wav"}, -1, {"one.wav", "two.wav"}, false},
        {"a failing last file", {"one.wav", "two.wav", "broken.wav"}, -1, {"one.wav", "two.wav"}, false},
        {"Escape after the first", {"one.wav", "two.wav", "three.wav"}, 1, {"one.wav"}, true},
        {"a folder and another file",
         {"album", "one.wav"},
         -1,
         {"album/a.wav", "album/b.wav", "one.wav"},
         false},
        {"a folder twice and one of its files",
         {"album", "album/b.wav", "album"},
         -1,
         {"album/a.wav", "album/b.wav"},
         false},
    };
    const int32_t start = 10 * kRate;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> paths;
        for (const std::string& n : c.names)
            paths.push_back(dir.file(n));
        // The previous drop has counted this down, so a value left over from it would stop the
        // next one at the wrong file or not at all.
        g_escapeAfter = c.escapeAfter;
        const views::TDropOutcome out = views::DropFilesAt(paths, At(2, start), &EscapeAfterCount);
        // The count is of objects made, not of paths dropped: "album" with "one.wav" is two paths
        // and three objects.
        EXPECT_EQ(out.inserted, static_cast<int32_t>(c.placed.size()));
        EXPECT_EQ(out.stoppedByEscape, c.stopped);
        // This holds in the cases with a failing file or an Escape too, since in each of them at
        // least one file went in.
        EXPECT_TRUE(out.undoPushed);
        const std::vector<Placed> objects = ObjectsOf(movie);
        // This has to be an ASSERT: the loop below indexes c.placed by the object's number and
        // would run past its end if there were more objects.
        ASSERT_EQ(objects.size(), c.placed.size());
        // The expected start moves on only with objects that exist, so a gap left by a failed file
        // would show. For the three files the starts are 480000, 528000 and 552000, and the last
        // object ends at 648000.
        int32_t at = start;
        for (size_t i = 0; i < objects.size(); ++i) {
            EXPECT_EQ(objects[i].track, 2);
            EXPECT_EQ(objects[i].start, at) << c.placed[i];
            EXPECT_EQ(objects[i].end - objects[i].start, Samples(dir.file(c.placed[i]))) << c.placed[i];
            at = objects[i].end;
        }
        // One step back leaves the arrangement as it was before the drop.
        UndoProjekt(movie);
        // Index 1 is the step SetUp pushed. A drop that pushed a step for each file would leave a
        // higher index here.
        EXPECT_EQ(movie->pi_UndoIndex, 1);
        EXPECT_TRUE(ObjectsOf(movie).empty());
        // The undone drop would otherwise stay in the history as a redo step and be carried into
        // the next case.
        DiscardRedoSteps(movie);
    }
}

// InsertDroppedFiles is called directly, because here the caller gives the type of each file and
// the rules, which DropFilesAt does not take.
TEST_F(FileDropTest, TheExplorersRulesEndAtAFailureAndMakeASeriesOfOneHundredFrameObjectsInOneGroup) {
    struct Case {
        const char* what;
        views::TDropInsertRules rules;
        std::vector<std::string> names, placed;
        bool framed; // each object 100 frames long, all in one new group
    };
    views::TDropInsertRules stop;
    stop.stopOnFailure = true;
    // Copying `stop` first keeps stopOnFailure set in the series as well, so the three rule sets
    // differ only in how the objects are made.
    views::TDropInsertRules series = stop;
    series.series = series.seriesOfFrames = true;
    views::TDropInsertRules plainSeries = stop;
    // With seriesOfFrames left out the objects keep their files' lengths and get no group, which
    // separates the effect of the two flags.
    plainSeries.series = true;
    const Case cases[] = {
        {"a failure ends the batch", stop, {"one.wav", "broken.wav", "two.wav"}, {"one.wav"}, false},
        {"a series of 100 frames",
         series,
         {"one.wav", "two.wav", "three.wav"},
         {"one.wav", "two.wav", "three.wav"},
         true},
        {"a series of their own lengths", plainSeries, {"one.wav", "two.wav"}, {"one.wav", "two.wav"}, false},
    };
    const double fps = GetSampleFrameRate(movie);
    // The frame rate is the divisor in the next line, so a rate of 0 must end the test here.
    ASSERT_GT(fps, 0.0);
    // One hundred frames in samples, with 0.5 added so that the cast rounds to the nearest. At
    // 48000 periods and 25 frames a second this is 192000.
    const int32_t hundredFrames = static_cast<int32_t>(100.0 * movie->pi_Periods / fps + 0.5);
    const int32_t start = 5 * kRate;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The two arrays run in parallel: entry i of `types` is the kind of entry i of `files`.
        // The broken file is announced as a wave like the others, so its failure comes from
        // loading it.
        CStringArray files;
        CFileTypeArray types;
        for (const std::string& n : c.names) {
            files.Add(dir.file(n).c_str());
            types.Add(FT_WAVE);
        }
        const views::TDropOutcome out =
            views::InsertDroppedFiles(files, types, At(1, start), c.rules, [] { return false; });
        EXPECT_EQ(out.inserted, static_cast<int32_t>(c.placed.size()));
        // The walk starts at the second track, index 1, where the drop went. It collects the
        // entries themselves because ObjectsOf does not carry the group number.
        std::vector<PlayListEntry*> objects;
        for (PlayListEntry* o = modelwalk::FirstObject(modelwalk::NextTrack(modelwalk::FirstTrack(movie))); o;
             o = modelwalk::NextObject(o))
            objects.push_back(o);
        ASSERT_EQ(objects.size(), c.placed.size());
        int32_t at = start;
        for (size_t i = 0; i < objects.size(); ++i) {
            EXPECT_EQ(objects[i]->ple_StartZeit, at) << c.placed[i];
            const int32_t length = objects[i]->ple_EndZeit - objects[i]->ple_StartZeit;
            // In the framed series the file's own length plays no part: a file of half a second
            // and one of two seconds both give objects of one hundred frames.
            EXPECT_EQ(length, c.framed ? hundredFrames : Samples(dir.file(c.placed[i]))) << c.placed[i];
            // Zero means no group, so objects outside a framed series must have exactly that
            // value.
            EXPECT_EQ(objects[i]->ple_Group != 0, c.framed) << c.placed[i];
            // Compared with the first object, this proves one shared group for the series; for the
            // other cases it compares 0 with 0.
            EXPECT_EQ(objects[i]->ple_Group, objects[0]->ple_Group);
            at = objects[i]->ple_EndZeit;
        }
        // One step is enough for a series too: grouping and shortening belong to the same undo
        // step as the insertion.
        UndoProjekt(movie);
        EXPECT_TRUE(ObjectsOf(movie).empty());
        DiscardRedoSteps(movie);
    }
}

// In a storyboard the explorer's drop on the first track joins the clips at the slide under the
// pointer (its number is the place): the file goes onto that track behind the clip, never onto
// the track its kind would take by default at a time read from the slide's number.
TEST_F(FileDropTest, TheExplorersDropOnAStoryboardsFirstTrackJoinsItsClips) {
    // The draw mode is looked up by its storyboard property, and a negative result means that no
    // mode has it.
    const int32_t storyboard = FirstDrawModeWith(DRAWMODE_STORYBOARD);
    ASSERT_GE(storyboard, 0);
    movie->pi_DrawMode = storyboard;
    views::TDropInsertRules explorer;
    explorer.stopOnFailure = true;
    // With this off, the file stays on the track under the pointer instead of being sent to the
    // track that its kind and folder would choose.
    explorer.defaultTrackInStoryboard = false;
    // In a storyboard the position is the number of a slide, not of a sample, so this 0 means the
    // first slide.
    views::TDropPlace place = At(0, 0);
    place.storyboard = true;
    // The second file's folder holds nothing of the movie yet: by default it would go to the
    // first empty track.
    for (const char* name : {"one.wav", "album/a.wav"}) {
        SCOPED_TRACE(name);
        CStringArray files;
        CFileTypeArray types;
        files.Add(dir.file(name).c_str());
        types.Add(FT_WAVE);
        EXPECT_EQ(views::InsertDroppedFiles(files, types, place, explorer, [] { return false; }).inserted, 1);
        // The place goes from slide 0 to slide 1. Were it read as a time, the second file would
        // start at sample 1.
        ++place.position; // the next slide
    }
    const std::vector<Placed> objects = ObjectsOf(movie);
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0].track, 0);
    EXPECT_EQ(objects[1].track, 0);
    EXPECT_EQ(objects[0].start, 0);
    // The second clip begins where the first one ends, which is sample 48000 for the one-second
    // file.
    EXPECT_EQ(objects[1].start, objects[0].end);
}

// It lies outside the test because the frame drawer is a lambda without captures and can only
// reach globals.
std::vector<int32_t> g_drawnFrames;

// Each case makes two drops: a wave on the first track to serve as the selected object, then a
// file of the given kind on the second. Only the second may draw a frame.
TEST_F(FileDropTest, AVideoPresetOrClipStyleUnderTheExplorersRulesShowsTheSelectedObjectsFirstFrame) {
    views::TDropInsertRules explorer;
    explorer.styleFiles = true;
    struct Case {
        const char* what;
        views::TDropInsertRules rules;
        int32_t kind;
        bool selection;
        bool drawn;
    } cases[] = {
        {"a video preset", explorer, FT_VIDEO_PRESET, true, true},
        {"a wave", explorer, FT_WAVE, true, false},
        {"a video preset without a selection", explorer, FT_VIDEO_PRESET, false, false},
        {"a video preset dropped from the desktop", views::TDropInsertRules{}, FT_VIDEO_PRESET, true, false},
    };
    SetRealTimeFrameDrawer(
        [](ProjektInfo*, int32_t position, uint32_t) { g_drawnFrames.push_back(position); });
    const int32_t selectedAt = 2 * kRate;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // This drop uses the desktop rules and pushes an undo step of its own, which is why the
        // case ends with two undos.
        ASSERT_EQ(views::DropFilesAt({dir.file("one.wav")}, At(0, selectedAt), [] { return false; }).inserted,
                  1);
        PlayListEntry* first = modelwalk::FirstObject(modelwalk::FirstTrack(movie));
        ASSERT_NE(first, nullptr);
        // The flag is set on the entry directly, so the selection itself adds no step to the undo
        // history.
        if (c.selection)
            first->ple_Flags |= PLE_SELECTED;
        // Clearing after the first drop and before the second makes the list hold only what the
        // second one drew.
        g_drawnFrames.clear();
        CStringArray files;
        CFileTypeArray types;
        // The file is the same wave in each case and only the announced kind changes, so a
        // difference in drawing comes from the kind, the rules or the selection and not from the
        // file.
        files.Add(dir.file("two.wav").c_str());
        types.Add(c.kind);
        EXPECT_EQ(
            views::InsertDroppedFiles(files, types, At(1, 6 * kRate), c.rules, [] { return false; }).inserted,
            1);
        // The frame wanted is the one at the selected object's start, sample 96000, not the one at
        // the place of the drop, sample 288000.
        EXPECT_EQ(g_drawnFrames, c.drawn ? std::vector<int32_t>{selectedAt} : std::vector<int32_t>{});
        UndoProjekt(movie);
        UndoProjekt(movie);
        EXPECT_TRUE(ObjectsOf(movie).empty());
        DiscardRedoSteps(movie);
    }
    // The drawer is set for the whole process, so it is taken out again before other tests run.
    SetRealTimeFrameDrawer(nullptr);
}

std::vector<std::string> g_usages;

TEST_F(FileDropTest, AFileOfTheFileImportModuleCountsItsUseUnderEitherRules) {
    // The services are kept as a whole copy and a second copy gets one function replaced, so
    // loading works as before while the uses are counted.
    const TModelFileServices saved = ModelFileServices();
    TModelFileServices counting = saved;
    counting.countUsage = [](const char* section, const char* name) {
        if (std::strcmp(section, "MODULES") == 0) // the loader counts the import types as well
            g_usages.push_back(std::string(section) + "/" + name);
    };
    SetModelFileServices(&counting);
    views::TDropInsertRules explorer;
    explorer.skipImportModuleFiles = false;
    // The module file shares its base name with two.wav and lies beside it. one.wav has no such
    // neighbour, so of the two files dropped just one should be counted.
    testsupport::WriteFileText(dir.file("two.WX"), "module");
    for (const views::TDropInsertRules& rules : {explorer, views::TDropInsertRules{}}) {
        SCOPED_TRACE(rules.skipImportModuleFiles ? "desktop" : "explorer");
        // Emptied for each rule set, so the single entry expected below belongs to this drop
        // alone.
        g_usages.clear();
        CStringArray files;
        CFileTypeArray types;
        for (const char* name : {"one.wav", "two.wav"}) {
            files.Add(dir.file(name).c_str());
            types.Add(FT_WAVE);
        }
        views::InsertDroppedFiles(files, types, At(1, 0), rules, [] { return false; });
        EXPECT_EQ(g_usages, std::vector<std::string>{"MODULES/NelkFileImport"});
        // How many steps the drop pushed is left open here, so the loop goes back to step 1, the
        // state SetUp recorded, instead of undoing a fixed number of times.
        while (movie->pi_UndoIndex > 1)
            UndoProjekt(movie);
        DiscardRedoSteps(movie);
    }
    SetModelFileServices(&saved);
}

// The calls here leave out the Escape function, which also exercises the default that DropFilesAt
// has for it.
TEST_F(FileDropTest, NothingThatLoadsMakesNoUndoStepAndAnEmptyDropDoesNothing) {
    const views::TDropOutcome failed = views::DropFilesAt({dir.file("broken.wav")}, At(1, 0));
    EXPECT_EQ(failed.inserted, 0);
    // An undo step without a change would cost the user an Undo that does nothing, so a batch in
    // which each file fails must not leave one.
    EXPECT_FALSE(failed.undoPushed);
    EXPECT_TRUE(ObjectsOf(movie).empty());
    std::filesystem::create_directory(dir.file("empty"));
    const views::TDropOutcome empty = views::DropFilesAt({dir.file("empty")}, At(1, 0));
    // A sum of 0 says that an empty folder counts neither as an insertion nor as a failure.
    EXPECT_EQ(empty.inserted + empty.failed, 0);
    EXPECT_FALSE(views::DropFilesAt({}, At(1, 0)).undoPushed);
    // The file loads well in other tests, so what stops it here is the place, in which no
    // arrangement was set.
    EXPECT_EQ(views::DropFilesAt({dir.file("one.wav")}, views::TDropPlace{}).inserted, 0);
}

TEST_F(FileDropTest, PathsLongerThanAPathMayBeAreSkipped) {
    // This is 1 + 300 + 4 = 305 characters, more than the 260 of MAX_PATH. It stands between two
    // ordinary paths, so the test also shows that reading goes on after the skipped one.
    const std::string longPath = "/" + std::string(300, 'x') + ".wav";
    HDROP drop =
        win32::MakeDropBlock({dir.file("one.wav"), longPath, dir.file("two.wav")}, POINT{3, 4}, false);
    ASSERT_NE(drop, nullptr);
    // The long path is left out whole, not cut to length: a shortened path would name another
    // file.
    EXPECT_EQ(views::ReadDroppedPaths(drop),
              (std::vector<std::string>{dir.file("one.wav"), dir.file("two.wav")}));
    // The handler frees the block; without an arrangement nothing goes in.
    EXPECT_EQ(views::OnDropFiles(nullptr, nullptr, drop).inserted, 0);
}

TEST_F(FileDropTest, TheMultiSelectionRecordIsClearedOrRestoredByItsGuard) {
    // A value other than 0 is put in first, so that restoring and clearing leave different results
    // behind.
    views::MultiSelectionRecord().words[4] = MULTISEL_FOLLOWING_FILE;
    {
        // Made with true, the guard puts the record back when the block ends, so the 7 written
        // inside must be gone afterwards.
        views::CWoxMultiSelectionInfo keep(true);
        views::MultiSelectionRecord().words[4] = 7;
    }
    EXPECT_EQ(views::MultiSelectionRecord().words[4], MULTISEL_FOLLOWING_FILE);
    { views::CWoxMultiSelectionInfo clear; }
    // Clearing does not zero the whole record: the first word keeps the record's size while the
    // word set above becomes 0.
    EXPECT_EQ(views::MultiSelectionRecord().words[0], MULTISEL_RECORD_SIZE);
    EXPECT_EQ(views::MultiSelectionRecord().words[4], 0u);
}

// The tempo functions need only the two records, so this test runs without a sample base, a movie
// or a window.
TEST(FilmTempo, CommonTemposAndTheLengthEstimate) {
    // A tempo half a beat or one beat away from a common one is pulled to it, up or down: 99.5
    // becomes 100 and 179 becomes 180. 95 and 185 are near none and give -1.
    for (const auto& [x, t] :
         {std::pair{120.5, 120}, {99.5, 100}, {95.0, -1}, {185.0, -1}, {80.5, 80}, {179.0, 180}})
        EXPECT_EQ(views::SnapToCommonTempo(x), t) << x;
    auto wave = std::make_unique<ProjektInfo>();
    auto arrangement = std::make_unique<ProjektInfo>();
    wave->pi_Periods = 48000;
    // Exactly 120 with a second value of 119: the tempo comes from the length. Two seconds are one
    // beat at 30, snapped as 4 * 30 = 120 with divisor 4.
    wave->pi_BeatInfo.bi_Tempo0Integer = 120;
    wave->pi_BeatInfo.bi_Tempo1Integer = 119;
    wave->pi_Size = 2 * 48000;
    arrangement->pi_BPM = 97.25;
    views::AdaptArrangementTempo(arrangement.get(), wave.get());
    EXPECT_EQ(arrangement->pi_BPM, 120.0);
    EXPECT_EQ(arrangement->pi_RasterDivision, 4);
    // One beat at 120 in samples: 48000 * 60 / 120 = 24000.
    EXPECT_EQ(arrangement->pi_GridStep, 24000.0);
    // A length that gives no common tempo keeps the arrangement's, cut to an integer.
    wave->pi_Size = 48000 * 60 / 95;
    // The length set above is 30315 samples, one beat at about 95, which SnapToCommonTempo
    // rejects. The tempo is set back first because the call before left it at 120.
    arrangement->pi_BPM = 97.25;
    views::AdaptArrangementTempo(arrangement.get(), wave.get());
    EXPECT_EQ(arrangement->pi_BPM, 97.0);
    // A stated tempo is taken as it is.
    wave->pi_BeatInfo.bi_Tempo0Integer = 133;
    // A file tempo of 133 is not the 120 that sent the earlier calls to the length, so the length
    // is not consulted and both records receive 133.
    views::AdaptArrangementTempo(arrangement.get(), wave.get());
    EXPECT_EQ(arrangement->pi_BPM, 133.0);
    EXPECT_EQ(wave->pi_BPM, 133.0);
    // Adopting: 120 and tempi outside 2 to 480 leave the arrangement alone.
    arrangement->pi_BPM = 100.0;
    // 500 lies above the range and 1 below it, while 120 is inside and is still passed over.
    for (int32_t t : {120, 500, 1}) {
        wave->pi_BeatInfo.bi_Tempo0Integer = t;
        views::AdoptFileTempo(arrangement.get(), wave.get());
        EXPECT_EQ(arrangement->pi_BPM, 100.0) << t;
    }
    wave->pi_BeatInfo.bi_Tempo0Integer = 90;
    views::AdoptFileTempo(arrangement.get(), wave.get());
    EXPECT_EQ(arrangement->pi_BPM, 90.0);
    // Adopting sets the initial tempo along with the current one, so the two agree afterwards.
    EXPECT_EQ(arrangement->pi_BPMInitial, 90.0);
}

// The documents are registered with this application object and closed through it; it adds nothing
// to CWinApp but the name.
class CTestApp : public CWinApp {
public:
    CTestApp() : CWinApp("Movanto") {}
};

// These tests run with a real main frame, document registration and message queue. Questions are
// answered by the hook from SetUp, which a test steers through chosenPath and aspectAnswer and
// examines through messages and aspectQuestions.
class FilmDocumentTest : public ::testing::Test {
protected:
    // The order matters: the settings file is chosen before anything is written to the settings or
    // the recent list is made, and the main frame exists before documents are registered and films
    // opened.
    void SetUp() override {
        ASSERT_EQ(InitSampleBase(), 1);
        RegisterProjectLoaderServices();
        // The hook captures `this`, so it may live only as long as the fixture. The hook it
        // displaces is kept for TearDown to put back.
        previousHook = win32::SetAnswerHook([this](const win32::Question& q) {
            // The text is recorded before any answer is chosen, so messages that only get their
            // default answer can be counted as well.
            messages.push_back(q.text);
            // With chosenPath empty the dialog falls through to its default answer, which the
            // tests use as a cancelled dialog.
            if (q.kind == "FileDialog" && q.pathAnswer && !chosenPath.empty()) {
                *q.pathAnswer = chosenPath;
                return IDOK;
            }
            // The question is recognised by a part of its French text, so a change of that wording
            // has to be made here too.
            if (q.text.find("format de page du film") != std::string::npos) {
                ++aspectQuestions;
                return aspectAnswer;
            }
            return q.defaultAnswer;
        });
        CNelk4App::SetSettingsFile(folder.file("settings.ini").c_str());
        CNelk4App::WriteSettingString("Paths", "VipDirectory", folder.str().c_str());
        CreateRecentFileList();
        // An MFC frame deletes itself once its window is destroyed, so TearDown calls
        // DestroyWindow and never delete.
        main = new CMainFrame;
        ASSERT_TRUE(main->CreateMainFrame(CRect(0, 0, 640, 480)));
        app.m_pMainWnd = main;
        ASSERT_NE(RegisterNelk4Documents(&app), nullptr);
    }
    // Documents and windows go before the projects they show, and the sample base goes last
    // because both project lists hang from it.
    void TearDown() override {
        UnregisterNelk4Documents();
        app.CloseAllDocuments(TRUE);
        main->DestroyWindow();
        MSG msg;
        // Messages still queued are removed without being dispatched, so none of them is handled
        // after the windows are gone.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
        while (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_PLProjektList))
            DeleteProjekt(p);
        // The wave projects of dropped files.
        while (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_ProjektList))
            DeleteProjekt(p);
        SetCurrentArrangement(nullptr);
        DestroyRecentFileList();
        CNelk4App::SetSettingsFile("");
        // This also takes out the lambda that points to this fixture, before the fixture is
        // destroyed.
        win32::SetAnswerHook(previousHook);
        FreeSampleBase();
    }
    // A saved movie of three tracks; with `range` its START and END markers at those positions,
    // without it none (as another writer leaves a film).
    std::string SavedFilm(const char* name, double aspect = 4.0 / 3.0,
                          std::optional<std::pair<int32_t, int32_t>> range = std::nullopt,
                          int32_t tracks = 3) {
        // The file name and the title in the description are separate: each film is titled
        // "Vacances", whatever file it is saved to.
        const std::string path = folder.file(name);
        ProjektDescription d;
        InitNewProjektDescription(&d);
        d.pd_TrackCount = tracks;
        d.pd_Sample.sd_Length = 96000;
        d.pd_FileName = "Vacances";
        // The description holds only a pointer to the folder, so the string is kept in a local
        // that outlives the NewProjekt call.
        const std::string where = folder.str();
        d.pd_Folder = where.c_str();
        ProjektInfo* a = NewProjekt(&d, 0);
        // EXPECT is used because ASSERT cannot stand in a function that returns a value.
        EXPECT_NE(a, nullptr);
        a->pi_AspectRatio = aspect;
        // Markers that came with the new project are removed first. The inner loop searches again
        // after each deletion until none of that type is left, so duplicates would go as well.
        for (int32_t type : {MT_START, MT_END})
            while (MarkerListEntry* m = FindCursorEntry(a, type, nullptr))
                DeleteCursorEntry(a, m);
        if (range) {
            // Both positions of the descriptor get the same value, so the marker is a point and
            // not a span.
            const MarkerDescriptor start{range->first, range->first, 0x7FFF, -0x8000, nullptr};
            const MarkerDescriptor end{range->second, range->second, 0x7FFF, -0x8000, nullptr};
            NewCursorEntry(a, MT_START, &start, nullptr);
            NewCursorEntry(a, MT_END, &end, nullptr);
        }
        EXPECT_EQ(SaveProjektFile(a, path.c_str(), 1, 0), 1);
        // The record is deleted once it is written, so a test that opens the path gets what the
        // file holds and not a movie still in memory.
        DeleteProjekt(a);
        return path;
    }
    testsupport::ScopedTempDir folder;
    CTestApp app;
    CMainFrame* main = nullptr;
    win32::AnswerHook previousHook;
    std::string chosenPath;            // what the file dialog answers (empty: cancelled)
    std::vector<std::string> messages; // every question and message asked
    // The count runs through the whole test and is never reset, so each expectation states the
    // total so far.
    int aspectQuestions = 0;
    int aspectAnswer = 1; // 1 adjusts the loaded film, 2 closes it
};

// Messages are dispatched before the list is read because a closing window may finish its work
// only through the queue. The result includes movies without a window.
std::vector<ProjektInfo*> OpenMovies() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
    std::vector<ProjektInfo*> open;
    for (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_PLProjektList); p;
         p = CountedListNext(p))
        open.push_back(p);
    return open;
}

// A film of another picture aspect beside a shown movie is adjusted to it or closed, as the user
// answers; one that replaces the single shown movie sets the aspect without a question.
TEST_F(FilmDocumentTest, AFilmOfAnotherAspectIsAdjustedOrClosedUnlessItReplacesTheOpenMovies) {
    ProjektInfo* first = OpenProjectFile(SavedFilm("vacances.ovq").c_str());
    ASSERT_NE(first, nullptr);
    EXPECT_NEAR(GetDefaultAspectRatio(), 4.0 / 3.0, 1e-6) << "the first film sets the aspect";
    const std::string wide = SavedFilm("large.ovq", 16.0 / 9.0);
    // Answer 2 declines the film. The call must return null and the film must also leave the list,
    // so that the first movie is again the only one.
    aspectAnswer = 2;
    EXPECT_EQ(views::OpenArrangementDocument(wide.c_str(), -1, false), nullptr);
    EXPECT_EQ(aspectQuestions, 1);
    EXPECT_EQ(OpenMovies(), std::vector<ProjektInfo*>{first}) << "the declined film is closed";
    aspectAnswer = 1;
    ProjektInfo* adjusted = views::OpenArrangementDocument(wide.c_str(), -1, false);
    ASSERT_NE(adjusted, nullptr);
    EXPECT_EQ(aspectQuestions, 2);
    // The file holds 16:9; the accepted film is changed to the 4:3 already in use, not the other
    // way round.
    EXPECT_NEAR(adjusted->pi_AspectRatio, 4.0 / 3.0, 1e-6);
    EXPECT_EQ(OpenMovies().size(), 2u);
    // With two movies shown none is replaced: the film opens beside them (and asks again).
    aspectAnswer = 2;
    // The last argument asks for replacement, but that applies to a single shown movie. With two
    // shown the question comes, is declined, and both stay.
    EXPECT_EQ(views::OpenArrangementDocument(wide.c_str(), -1, true), nullptr);
    EXPECT_EQ(aspectQuestions, 3);
    EXPECT_EQ(OpenMovies().size(), 2u) << "neither shown movie was closed";
    // This leaves one movie shown, the condition under which the next load replaces it without
    // asking.
    ASSERT_TRUE(CloseArrangementWindow(adjusted));
    ProjektInfo* alone = views::OpenArrangementDocument(wide.c_str(), -1, true);
    ASSERT_NE(alone, nullptr);
    EXPECT_EQ(aspectQuestions, 3) << "the movie it replaces does not count";
    EXPECT_NEAR(alone->pi_AspectRatio, 16.0 / 9.0, 1e-6);
    EXPECT_NEAR(GetDefaultAspectRatio(), 16.0 / 9.0, 1e-6);
    // Only movies with a view are compared, so a record still listed without a window does not
    // count as shown.
    std::vector<ProjektInfo*> shown;
    for (ProjektInfo* p : OpenMovies())
        if (p->pi_View)
            shown.push_back(p);
    EXPECT_EQ(shown, std::vector<ProjektInfo*>{alone}) << "the others' windows closed";
}

TEST_F(FilmDocumentTest, AFilmOpensInItsDocumentWindowAndEntersTheRecentFiles) {
    const std::string path = SavedFilm("vacances.ovq");
    ProjektInfo* a = OpenProjectFile(path.c_str());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->pi_View, nullptr);
    // pi_View holds the document's view as a more general pointer; the cast is what gives access
    // to its document.
    auto* view = static_cast<CNelk4View*>(a->pi_View);
    EXPECT_EQ(view->GetDocument()->GetProjekt(), a);
    // The view takes the files dropped on the rows.
    EXPECT_TRUE(static_cast<DWORD>(GetWindowLongA(view->GetSafeHwnd(), GWL_EXSTYLE)) & WS_EX_ACCEPTFILES);
    CStringArray recent;
    GetRecentFileList(recent);
    // The size is checked before the first entry is read. The film opened last stands at index 0.
    ASSERT_GE(recent.GetSize(), 1);
    EXPECT_EQ(std::string(recent[0]), path);
    // A second film beside the first, with the others closed first.
    const std::string second = SavedFilm("ete.ovq");
    ProjektInfo* b = views::OpenArrangementDocument(second.c_str(), -1, true);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(b->pi_View, nullptr);
    // A file that is no film opens nothing.
    testsupport::WriteFileText(folder.file("junk.ovq"), "RIFF junk");
    // The content fails although the extension is right, and the null path after it is refused in
    // the same way, with a null result.
    EXPECT_EQ(views::OpenArrangementDocument(folder.file("junk.ovq").c_str(), -1, false), nullptr);
    EXPECT_EQ(views::OpenArrangementDocument(nullptr, -1, false), nullptr);
    // Without a path a cancelled file dialog ends the load.
    EXPECT_EQ(views::LoadFilmIntoProject(LOADFILM_NO_CLOSE, nullptr), nullptr);
}

TEST_F(FilmDocumentTest, TheMainFramesLoadFilmCommandOpensTheChosenFilmInPlaceOfTheOpenOnes) {
    ASSERT_TRUE(HasMainFrameCommandHandler(ID_MAINFRAME_LOAD_FILM));
    ProjektInfo* first = OpenProjectFile(SavedFilm("vacances.ovq").c_str());
    ASSERT_NE(first, nullptr);
    // Set only after the first film is open; the hook hands this path to the file dialog that the
    // command brings up.
    chosenPath = SavedFilm("ete.ovq");
    ASSERT_TRUE(RunMainFrameCommand(ID_MAINFRAME_LOAD_FILM));
    const std::vector<ProjektInfo*> open = OpenMovies();
    ASSERT_EQ(open.size(), 1u);
    EXPECT_NE(open[0]->pi_View, nullptr);
    CStringArray recent;
    GetRecentFileList(recent);
    // The first film must still be listed behind the newly chosen one, hence at least two entries.
    ASSERT_GE(recent.GetSize(), 2);
    EXPECT_EQ(std::string(recent[0]), chosenPath);
}

// A shown movie that holds objects gives way to the loaded film only when the user closes it: the
// question is asked once per load; kept, the film opens beside it.
TEST_F(FilmDocumentTest, AShownMovieWithObjectsIsReplacedOnlyWhenTheUserClosesIt) {
    ASSERT_TRUE(HasMainFrameCommandHandler(ID_MAINFRAME_LOAD_FILM));
    ProjektInfo* first = OpenProjectFile(SavedFilm("vacances.ovq").c_str());
    ASSERT_NE(first, nullptr);
    // The object is built by hand, so neither a sound file nor sox is needed.
    PlayListEntry* o = CreatePlayListEntry("test", __LINE__, 0);
    ASSERT_NE(o, nullptr);
    o->ple_StartZeit = 0;
    // Both end positions get the same value, so the entry is consistent whichever of them is read.
    o->ple_EndZeit = o->ple_TempEndZeit = 4800;
    auto* track = CountedListFirst<SampleInfo>(first->pi_SampleInfoList);
    // The list's counter is passed along with the list, so linking the entry and counting it
    // happen together.
    ListAddTail(&track->si_PlayListEntryList.list, &o->ple_Node, &track->si_PlayListEntryList.count, 0);
    chosenPath = SavedFilm("ete.ovq");
    struct Case {
        int answer; // 1 "Fermer", 2 "Annuler"
        size_t openAfter;
    };
    // The refusal runs first because it keeps the movie with the object; the second answer closes
    // it, and no further case could use it.
    for (const Case c : {Case{2, 2u}, Case{1, 1u}}) {
        int asked = 0;
        // Setting an empty hook is the way to get hold of the installed one. The new hook passes
        // other questions on to it, so the file dialog still receives chosenPath.
        const win32::AnswerHook outer = win32::SetAnswerHook(nullptr);
        win32::SetAnswerHook([&](const win32::Question& q) {
            if (q.text.find("contient déjà des objets") != std::string::npos) {
                ++asked;
                return c.answer;
            }
            return outer(q);
        });
        ASSERT_TRUE(RunMainFrameCommand(ID_MAINFRAME_LOAD_FILM));
        // The hook refers to `asked` and `c`, which end with this round of the loop, so it has to
        // be replaced before they go.
        win32::SetAnswerHook(outer);
        EXPECT_EQ(asked, 1) << "answer " << c.answer;
        const std::vector<ProjektInfo*> open = OpenMovies();
        EXPECT_EQ(open.size(), c.openAfter) << "answer " << c.answer;
        if (c.answer == 2) {
            EXPECT_NE(std::find(open.begin(), open.end(), first), open.end()) << "the kept movie stays";
            // Back to one shown movie, the one with the object.
            for (ProjektInfo* p : open)
                if (p != first)
                    ASSERT_TRUE(CloseArrangementWindow(p));
            // The list is read again because the loop above closed windows. A record without a
            // view may still be listed; what counts is that only the first movie is shown.
            for (ProjektInfo* p : OpenMovies())
                ASSERT_TRUE(p == first || !p->pi_View) << "one movie is shown again";
        } else {
            // (the loaded film may take the closed record's place in memory: compare its objects)
            ASSERT_EQ(open.size(), 1u);
            // The first movie held one object and the loaded film has none, so 0 identifies the
            // film even if its address is the old one.
            EXPECT_EQ(CountArrangementObjects(open[0]), 0) << "the movie with the object was closed";
        }
    }
}

// The service is a plain function pointer and cannot capture, so the list lives in a static. It
// outlasts a test and is cleared before use.
std::vector<ProjektInfo*>& MoviesOffTheDisc() {
    static std::vector<ProjektInfo*> off;
    return off;
}

// A recent movie opens in place of the open ones: no question about the picture aspect of the
// movies it replaces, which leave the disc project as their documents close; the grid it shows
// is the one its file names, not the step a record starts with.
TEST_F(FilmDocumentTest, ARecentMovieOpensInPlaceOfTheOpenOnesWhichLeaveTheDisc) {
    const TNewProjectServices kept = NewProjectServices();
    TNewProjectServices services = kept;
    MoviesOffTheDisc().clear();
    // The leading plus turns the lambda into the plain function pointer that the services record
    // holds.
    services.removeFromDiscProject = +[](ProjektInfo* a) { MoviesOffTheDisc().push_back(a); };
    SetNewProjectServices(&services);
    ProjektInfo* first = OpenProjectFile(SavedFilm("vacances.ovq").c_str());
    ASSERT_NE(first, nullptr);
    const std::string wide = SavedFilm("large.ovq", 16.0 / 9.0);
    AddToRecentFileList(wide.c_str());
    // Command 0 stands for the newest recent entry, the film just added.
    ASSERT_TRUE(RunMainFrameCommand(RecentFileCommand(0)));
    // OpenMovies dispatches the waiting messages, so closings that happen there still reach the
    // recording service; it is put back only afterwards.
    const std::vector<ProjektInfo*> open = OpenMovies();
    SetNewProjectServices(&kept);
    ASSERT_EQ(open.size(), 1u) << "the others closed with their windows, records and all";
    // The films are 16:9 and 4:3, so opening them side by side would have asked; replacing must
    // not.
    EXPECT_EQ(aspectQuestions, 0);
    EXPECT_NEAR(open[0]->pi_AspectRatio, 16.0 / 9.0, 1e-6);
    EXPECT_NE(open[0]->pi_View, nullptr);
    // Only the addresses are compared, because the first movie has been deleted by now and must
    // not be read.
    EXPECT_EQ(MoviesOffTheDisc(), std::vector<ProjektInfo*>{first});
    EXPECT_GT(open[0]->pi_GridStep, 1000.0);
    EXPECT_DOUBLE_EQ(open[0]->pi_GridStep, GetGridUnitLength(open[0])) << "a bar division grid";
    CStringArray recent;
    GetRecentFileList(recent);
    ASSERT_GE(recent.GetSize(), 1);
    EXPECT_EQ(std::string(recent[0]), wide);
}

TEST_F(FilmDocumentTest, FilesDroppedOnTheRowsReachTheDocumentsView) {
    // A skip in the test body comes after a complete SetUp, so TearDown runs in full.
    if (std::system("command -v sox >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "sox is not installed";
    ProjektInfo* a = OpenProjectFile(SavedFilm("vacances.ovq").c_str());
    ASSERT_NE(a, nullptr);
    auto* view = static_cast<CNelk4View*>(a->pi_View);
    ASSERT_NE(view, nullptr);
    const std::string wave = folder.file("drop.wav");
    ASSERT_EQ(
        std::system(("sox -q -n -r 48000 -c 2 -b 16 '" + wave + "' synth 0.5 sine 440 vol 0.5").c_str()), 0);
    // The point lies over the arranger window that fills the view; the view takes the drop.
    main->ShowWindow(SW_SHOW);
    ::ShowWindow(static_cast<HWND>(a->pi_FrameWnd), SW_SHOWMAXIMIZED);
    // The windows get their final sizes while these messages are handled; the client area must not
    // be measured earlier.
    win32::PumpPendingMessages();
    RECT client{};
    ::GetClientRect(view->GetSafeHwnd(), &client);
    // The middle of the view in its own coordinates, converted below to the screen coordinates
    // that the drop functions take.
    POINT p{client.right / 2, client.bottom / 2};
    ::ClientToScreen(view->GetSafeHwnd(), &p);
    // Checked before the delivery, so that a wrong target is told apart from a drop that arrived
    // and failed.
    ASSERT_EQ(win32::FindDropTarget(p), view->GetSafeHwnd());
    ASSERT_TRUE(win32::DeliverFileDrop({wave}, p));
    win32::PumpPendingMessages();
    MSG msg;
    // A drop message still waiting is handled here, before the objects are counted.
    while (PeekMessageA(&msg, nullptr, WM_DROPFILES, WM_DROPFILES, PM_REMOVE))
        DispatchMessageA(&msg);
    std::vector<Placed> objects = ObjectsOf(a);
    ASSERT_EQ(objects.size(), 1u);
    // Half a second at 48000 samples a second.
    EXPECT_EQ(objects[0].end - objects[0].start, 24000);
}

// Gives the position when exactly one marker has the type, otherwise the count made negative: two
// give -2 and none gives 0. A comparison with a position above 0 therefore also proves that there
// is one marker.
int32_t MarkerAt(ProjektInfo* a, int32_t type) {
    int32_t count = 0, at = -1;
    for (auto* m = CountedListFirst<MarkerListEntry>(a->pi_CursorList); m; m = CountedListNext(m))
        if (m->mle_Type == type) {
            ++count;
            at = m->mle_StartSample;
        }
    return count == 1 ? at : -count;
}

// A film whose file keeps no START or END marker opens with END at its end, the range band over
// the film from the cursor; a press on its ruler then gives it START where the press landed, the
// cursor line with it. A film that keeps its markers opens with them as they were, the cursor and
// the range where they stand.
TEST_F(FilmDocumentTest, AFilmWithoutRangeMarkersGetsThemAndItsRulerMovesTheCursor) {
    ProjektInfo* a = OpenProjectFile(SavedFilm("vacances.ovq").c_str());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(FindCursorEntry(a, MT_START, nullptr), nullptr)
        << "START comes with the first press on the ruler";
    // END is the only marker added, and it stands at the film's length.
    EXPECT_EQ(MarkerAt(a, MT_END), a->pi_Size);
    EXPECT_EQ(a->RangeInfo.ri_Left, 0);
    EXPECT_EQ(a->RangeInfo.ri_Right, a->pi_Size);
    EXPECT_EQ(a->pi_CurrentCursor, nullptr);
    // The markers and the range are set up without counting as a change, so a film that was only
    // opened does not appear edited.
    EXPECT_EQ(a->pi_ChangeCount, 0) << "opening changed nothing the user made";

    main->ShowWindow(SW_SHOW);
    ::ShowWindow(static_cast<HWND>(a->pi_FrameWnd), SW_SHOWMAXIMIZED);
    win32::PumpPendingMessages();
    HWND arranger = views::ArrangerWindowOf(a);
    ASSERT_NE(arranger, nullptr);
    const TrackViewState* row = &modelwalk::FirstTrack(a)->si_TrackViews[0];
    // A row with real width shows that the layout has run; the point of the press is worked out
    // from it.
    ASSERT_GT(row->tvs_Width, 100);
    // A third of the way along the row and 4 pixels above its top: with tvs_X 50 and a width of
    // 300, x is 150.
    const int32_t x = row->tvs_X + row->tvs_Width / 3, y = row->tvs_Y - 4; // the ruler's grid band
    const int32_t expected = ViewXToPosition(row, x);
    // MarkerAt gives 0 when there is no marker, so the press has to land beyond position 0 for the
    // comparison to mean something.
    ASSERT_GT(expected, 0);
    // SendMessage returns only after the window has handled the message, so the marker can be read
    // straight after the release.
    SendMessageA(arranger, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageA(arranger, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    EXPECT_EQ(MarkerAt(a, MT_START), expected);
    EXPECT_EQ(a->RangeInfo.ri_Left, expected) << "the cursor line follows START";

    // The range is written into the file by SavedFilm, so these values have gone through saving
    // and loading.
    ProjektInfo* kept =
        views::OpenArrangementDocument(SavedFilm("ete.ovq", 4.0 / 3.0, {{24000, 48000}}).c_str(), -1, true);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(MarkerAt(kept, MT_START), 24000);
    EXPECT_EQ(MarkerAt(kept, MT_END), 48000);
    EXPECT_EQ(kept->RangeInfo.ri_Left, 24000);
    EXPECT_EQ(kept->RangeInfo.ri_Right, 48000);
}

// A new movie has the program's own track count: saved as Ctrl+S saves it, the load-film command
// opens it again. A film of one track more is refused with its message, and after the refusal
// the new-movie command still makes a movie.
TEST_F(FilmDocumentTest, ANewMovieOpensAgainAndAFilmOfOneTrackMoreIsRefusedWithoutStoppingNewMovies) {
    // Written before the movie is made, so automatic saving takes no part in this test.
    CNelk4App::WriteSettingInt("Project", "AutoSaveActive", 0);
    ProjektInfo* a = CreateNewArrangement(nullptr, 0, nullptr);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->pi_SampleInfoList.count, ARRANGEMENT_TRACK_LIMIT);
    chosenPath = folder.file("film2.OVQ");
    // The path comes from chosenPath through the dialog hook; the line after it checks that the
    // file was really written there.
    ASSERT_TRUE(SaveMovieFile(a));
    ASSERT_TRUE(std::filesystem::exists(chosenPath));
    // Forgets the messages of making and saving, so the refusals counted below come from the loads
    // alone.
    messages.clear();
    ASSERT_TRUE(RunMainFrameCommand(ID_MAINFRAME_LOAD_FILM));
    std::vector<ProjektInfo*> open = OpenMovies();
    ASSERT_EQ(open.size(), 1u);
    EXPECT_NE(open[0]->pi_View, nullptr);
    EXPECT_STREQ(open[0]->pi_FileName, "film2.OVQ");
    EXPECT_EQ(open[0]->pi_SampleInfoList.count, ARRANGEMENT_TRACK_LIMIT);
    // It counts over all messages since the clearing, so the expected totals are 0 after the first
    // load and 1 after the second. The text searched for is the program's French message.
    const auto refusals = [this] {
        return std::count_if(messages.begin(), messages.end(), [](const std::string& m) {
            return m.find("Seules seize pistes sont prises en compte.") != std::string::npos;
        });
    };
    EXPECT_EQ(refusals(), 0);

    // Exactly one track over the limit, next to the film just opened with exactly the limit, so
    // the two loads mark both sides of the boundary.
    chosenPath = SavedFilm("film3.OVQ", 4.0 / 3.0, std::nullopt, ARRANGEMENT_TRACK_LIMIT + 1);
    ASSERT_TRUE(RunMainFrameCommand(ID_MAINFRAME_LOAD_FILM));
    EXPECT_EQ(refusals(), 1);
    EXPECT_TRUE(OpenMovies().empty()) << "the open movie was closed for the film, which did not load";
    // Both globals must be null again after the refused load; the new-movie command that follows
    // starts from this state.
    EXPECT_EQ(GlobalNewProjekt, nullptr);
    EXPECT_EQ(GlobalNewProjektResult, nullptr);
    EXPECT_EQ(GetArrangementTemplate()->GetFirstDocPosition(), nullptr) << "no document outlives its movie";
    // "Nouveau film" of the File menu: the frame's command.
    main->SendMessage(WM_COMMAND, ID_MAINFRAME_NEW_MOVIE, 0);
    open = OpenMovies();
    // The refused film left the list empty, so the one movie found here is the one the command
    // made.
    ASSERT_EQ(open.size(), 1u);
    EXPECT_NE(open[0]->pi_View, nullptr);
    EXPECT_EQ(open[0]->pi_SampleInfoList.count, ARRANGEMENT_TRACK_LIMIT);
}

} // namespace
