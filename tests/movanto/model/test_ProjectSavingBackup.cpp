// Saving, copying and backing up projects over registered file services that record what they
// were asked, the disc menu marks, the name question 7740 and the raster indexes.
#include "model/ProjectBackup.h"
#include "model/ProjectSaving.h"

#include "core/ProgramPaths.h"
#include "model/ModelFileServices.h"
#include "model/NewProjects.h"
#include "model/PlayListEntry.h"
#include "model/ProjektConstruction.h"
#include "model/SubSamples.h"
#include "model/UndoHistory.h"
#include "model/records/SampleInfo.h"
#include "core/TextHelpers.h"

#include "ArrangementFixture.h"
#include "ModelTestSupport.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// What the fake services saw.
struct Recorder {
    std::vector<std::string> dialogAnswers; // paths the file and folder dialogs answer, in turn ("" cancels)
    // Counts the dialogs shown and is also the index of the next entry in dialogAnswers. A test
    // that gives new answers partway through sets it back to 0.
    int dialogs = 0;
    std::vector<std::string> dialogKinds;
    std::vector<std::string> proposed; // the paths the file dialogs proposed
    std::vector<std::string> texts;   // messages and questions shown
    int answer = 0;                   // their answer (0: the default button)
    std::vector<std::string> counted; // usage counts, "section/name"
    std::vector<uint32_t> flags2Seen; // pi_Flags2 while the movie file was written
    std::vector<std::string> savedAs; // folder + name while written
    // What the fake movie saver returns; a test sets 0 to play a failed save.
    int saveResult = 1;
    // The projects that carry the file mark. The fake services keep the mark in this list and not
    // in the project.
    std::vector<ProjektInfo*> marked;
    // The media folder in force while the saver ran, which can differ from the one before and
    // after.
    std::string hdDuringSave;
    std::vector<int32_t> options;
};
// The services are plain function pointers and cannot carry a recorder with them, so they reach
// the current test's one through this pointer. It is set between SetUp and TearDown only.
Recorder* g_rec = nullptr;

TModelFileServices Services() {
    // Services that are not filled in below stay null.
    TModelFileServices s{};
    // Flags and name are copied during the call, because the code under test changes them for the
    // writing and puts them back afterwards. Looking at the project after the save would miss
    // that.
    s.saveArrangementFile = [](ProjektInfo* a, uint32_t) {
        g_rec->flags2Seen.push_back(a->pi_Flags2);
        g_rec->savedAs.push_back(std::string(a->pi_DirName) + a->pi_FileName);
        return g_rec->saveResult;
    };
    s.countUsage = [](const char* section, const char* name) {
        g_rec->counted.push_back(std::string(section) + "/" + name);
    };
    s.hasFileMark = [](const ProjektInfo* p) {
        return std::find(g_rec->marked.begin(), g_rec->marked.end(), p) != g_rec->marked.end() ? 1 : 0;
    };
    // Setting a mark twice leaves one entry, and clearing one that is not set does nothing, so
    // tests can compare the whole list.
    s.setFileMark = [](ProjektInfo* p, int on) {
        auto it = std::find(g_rec->marked.begin(), g_rec->marked.end(), p);
        if (on && it == g_rec->marked.end())
            g_rec->marked.push_back(p);
        if (!on && it != g_rec->marked.end())
            g_rec->marked.erase(it);
    };
    // The array parameter is really a pointer, so the length 8 is not checked; the caller has to
    // pass eight values.
    s.saveArrangementInto = [](ProjektInfo*, const char*, const int32_t options[8]) {
        char hd[MAX_PATH];
        GetConfiguredDirectory(CONFIGURED_DIR_HD, nullptr, hd, MAX_PATH, 0);
        g_rec->hdDuringSave = hd;
        g_rec->options.assign(options, options + 8);
        return S_OK;
    };
    return s;
}

class SavingTest : public arrangementtest::ArrangementTest {
protected:
    void SetUp() override {
        ArrangementTest::SetUp();
        // The recorder must be in place before the services and the hook are registered, since
        // both write through g_rec without checking it.
        g_rec = &rec;
        const TModelFileServices s = Services();
        SetModelFileServices(&s);
        // The requesters answer through the platform's hook: dialogs with the recorded paths.
        m_previous = win32::SetAnswerHook([](const win32::Question& q) {
            // Dialogs that want a path bring a place to write it to, and plain messages do not.
            // That is how the two kinds are told apart.
            if (q.pathAnswer) {
                g_rec->dialogKinds.push_back(q.kind);
                g_rec->proposed.push_back(q.text);
                const size_t i = static_cast<size_t>(g_rec->dialogs++);
                // An empty answer cancels, and so does running out of answers. Code that keeps
                // asking for another name therefore comes to an end.
                if (i >= g_rec->dialogAnswers.size() || g_rec->dialogAnswers[i].empty())
                    return IDCANCEL;
                *q.pathAnswer = g_rec->dialogAnswers[i];
                return IDOK;
            }
            g_rec->texts.push_back(q.text);
            return g_rec->answer ? g_rec->answer : q.defaultAnswer;
        });
    }
    void TearDown() override {
        // Hook and services are taken out before g_rec becomes null, otherwise a late call would
        // write through a null pointer.
        win32::SetAnswerHook(m_previous);
        SetModelFileServices(nullptr);
        win32::SetMountInfoFileForTesting(nullptr);
        g_rec = nullptr;
        ArrangementTest::TearDown();
    }
    ProjektInfo* Movie(const char* name) {
        ProjektInfo* a = NewArrangement(1);
        SetProjektFileName(a, name);
        // The folder ends with a separator because folder and name are joined without one, as in
        // savedAs.
        SafeStrCopy(a->pi_DirName, (folder.str() + "/").c_str(), sizeof a->pi_DirName);
        return a;
    }
    Recorder rec;
    testsupport::ScopedTempDir folder;
    win32::AnswerHook m_previous;
};

// A pending menu can be written to a file, but that does not count as the user's save: the pending
// bit is missing while the file is written, is back afterwards, and the change count stays at 5.
TEST_F(SavingTest, APendingMenuIsWrittenWithoutItsMarkAndKeepsItsChangeCount) {
    ProjektInfo* a = Movie("Menu.OVQ");
    a->pi_Flags2 |= PI2_MENU_ARRANGEMENT | PI2_MENU_PENDING;
    SetProjektChangeCount(a, 5);
    ASSERT_EQ(SaveProjekt(a, 0), 1);
    ASSERT_EQ(rec.flags2Seen.size(), 1u);
    EXPECT_EQ(rec.flags2Seen[0] & PI2_MENU_PENDING, 0u);
    EXPECT_NE(rec.flags2Seen[0] & PI2_MENU_ARRANGEMENT, 0u);
    EXPECT_NE(a->pi_Flags2 & PI2_MENU_PENDING, 0u);
    EXPECT_EQ(a->pi_ChangeCount, 5);
    EXPECT_EQ(IsReplaceableProjekt(a), 0x20001);

    // Once the menu is no longer pending, the same call is an ordinary save and brings the change
    // count down to 0.
    a->pi_Flags2 &= ~PI2_MENU_PENDING;
    ASSERT_EQ(SaveProjekt(a, 0), 1);
    EXPECT_EQ(a->pi_ChangeCount, 0);
    // A failed save leaves the counter.
    SetProjektChangeCount(a, 3);
    rec.saveResult = 0;
    EXPECT_EQ(SaveProjekt(a, 0), 0);
    EXPECT_EQ(a->pi_ChangeCount, 3);
    // A movie without the two menu flags is not replaceable.
    EXPECT_EQ(IsReplaceableProjekt(Movie("Plain.OVQ")), 0);
}

TEST_F(SavingTest, SavingUnderAnOpenMoviesNameAsksUntilAnotherNameOrCancel) {
    ProjektInfo* open = Movie("Vacances.OVQ");
    ProjektInfo* menu = Movie("Menu.OVQ");
    menu->pi_Flags2 |= PI2_MENU_ARRANGEMENT; // a menu leaves its name free
    ProjektInfo* a = Movie("Neuf.OVQ");
    SetProjektChangeCount(a, 4);
    const std::string f = folder.str() + "/";
    {
        rec.answer = 2; // "Annuler"
        // The name has no extension and a small first letter. It becomes "vacances.OVQ" before the
        // comparison and still collides with the open "Vacances.OVQ".
        rec.dialogAnswers = {f + "vacances"};
        EXPECT_EQ(SaveProjektAs(a, 0, nullptr, nullptr, 0), 0);
        ASSERT_EQ(rec.texts.size(), 1u);
        EXPECT_EQ(rec.texts[0],
                  "Impossible d'écraser «\u00a0vacances.OVQ\u00a0» car le film est déjà "
                  "ouvert.\nCliquez sur «\u00a0Nouveau nom\u00a0» pour sélectionner un autre nom "
                  "pour votre film.");
        // After the cancel nothing has been written, and the project keeps its name and its change
        // count.
        EXPECT_TRUE(rec.savedAs.empty());
        EXPECT_EQ(a->pi_ChangeCount, 4);
        EXPECT_STREQ(a->pi_FileName, "Neuf.OVQ");
    }
    rec.texts.clear();
    rec.answer = 1; // "Nouveau nom"
    rec.dialogs = 0;
    // The first name is refused because that movie is open. The second also belongs to an open
    // project, but that one is a menu, so the name is accepted. The third must stay unused, which
    // the dialog count of 2 confirms.
    rec.dialogAnswers = {f + "Vacances.OVQ", f + "Menu", f + "Autre"};
    ASSERT_EQ(SaveProjektAs(a, 0, nullptr, nullptr, 0), 1);
    EXPECT_EQ(rec.texts.size(), 1u);
    EXPECT_EQ(rec.dialogs, 2);
    EXPECT_EQ(rec.savedAs, (std::vector<std::string>{f + "Menu.OVQ"}));
    EXPECT_STREQ(a->pi_FileName, "Menu.OVQ");
    EXPECT_EQ(a->pi_ChangeCount, 0);
    // Saving under a new name also sets the file mark, on the saved project and on no other.
    EXPECT_EQ(rec.marked, (std::vector<ProjektInfo*>{a}));
    (void)open;
}

// A movie of the disc screen that has no file yet is proposed under the disc project's name in
// its folder ("Vacances Film"), the next free name when that file exists; other movies keep their
// own name and folder.
TEST_F(SavingTest, AnUnsavedDiscMovieIsProposedUnderTheDiscProjectsName) {
    // Static, because a lambda that captures nothing can still use it, and the service takes a
    // plain function pointer.
    static std::string discFolder;
    discFolder = folder.str() + "/disque/";
    TNewProjectServices disc{};
    disc.discProjectFileName = [](char* buffer, int32_t size) {
        SafeStrCopy(buffer, "Vacances.MFI", size);
        return true;
    };
    disc.discProjectFolder = [](char* buffer, int32_t size) {
        SafeStrCopy(buffer, discFolder.c_str(), size);
        return true;
    };
    // These services are shared by the whole program, so they are taken out again at the end of
    // the test.
    SetNewProjectServices(&disc);
    struct Case {
        const char* what;
        uint32_t flags2;
        bool fileThere;
        std::string wanted;
    } cases[] = {
        {"a movie of the disc screen", PI2_MENU_PENDING, false, discFolder + "Vacances Film.OVQ"},
        {"the name taken by a file", PI2_MENU_PENDING, true, discFolder + "Vacances Film - 02.OVQ"},
        {"a movie of the editing screen", 0, false, folder.str() + "/Film.OVQ"},
    };
    // The order of the cases matters: the second one creates the file that takes the name, and the
    // file is still there for the third, which must not be affected by it.
    for (const Case& c : cases) {
        fs::create_directories(discFolder);
        if (c.fileThere)
            std::ofstream(discFolder + "Vacances Film.OVQ") << "RIFF";
        ProjektInfo* a = Movie("Film.OVQ");
        a->pi_Flags2 |= c.flags2;
        rec.dialogs = 0;
        rec.proposed.clear();
        // The dialog is cancelled, so nothing is saved and the proposed path is all there is to
        // compare.
        rec.dialogAnswers = {""};
        EXPECT_EQ(SaveProjektAs(a, 0, nullptr, nullptr, 0), 0) << c.what;
        ASSERT_EQ(rec.proposed.size(), 1u) << c.what;
        // The dialog's text: the proposed path, then the filter.
        EXPECT_EQ(rec.proposed[0].substr(0, rec.proposed[0].find('\n')), c.wanted) << c.what;
        DeleteProjekt(a);
    }
    SetNewProjectServices(nullptr);
}

TEST_F(SavingTest, ACopyLeavesTheMoviesOwnIdentity) {
    ProjektInfo* a = Movie("Film.OVQ");
    int view = 0;
    // Points to a local variable, so it is set back to null at the end, before that variable goes
    // away and the fixture takes the project down.
    a->pi_View = &view; // shown in a view
    SetProjektChangeCount(a, 7);
    const std::string f = folder.str() + "/";
    rec.dialogAnswers = {f + "Copie"};
    SaveCopyAs(a);
    // While the copy is written the project goes by the copy's name; afterwards its own name,
    // folder and change count are back. No file mark is set either, unlike when saving under a new
    // name.
    EXPECT_EQ(rec.savedAs, (std::vector<std::string>{f + "Copie.OVQ"}));
    EXPECT_STREQ(a->pi_FileName, "Film.OVQ");
    EXPECT_EQ(std::string(a->pi_DirName), f);
    EXPECT_EQ(a->pi_ChangeCount, 7);
    EXPECT_TRUE(rec.marked.empty());
    a->pi_View = nullptr;
}

TEST_F(SavingTest, RasterIndexes) {
    ProjektInfo* a = Movie("R.OVQ");
    struct Case {
        int32_t on, unit, kind, division, grid, name;
    };
    // With the raster off the other three values do not matter and the result is 9 and 8.
    // Divisions 1, 2, 4, 6, 8, 12 and 16 give 0 to 6 in both indexes; 32 and 64 have grid indexes
    // 10 and 11 but no name, hence -1. The last case differs from the second in pi_RasterOn alone,
    // and that changes the name index from 7 to 8 while the grid stays at 7.
    const Case cases[] = {{0, 6, 2, 4, 9, 8},  {1, 3, 2, 4, 7, 7},    {1, 20, 3, 4, 8, 7},
                          {1, 6, 2, 1, 0, 0},  {1, 6, 2, 2, 1, 1},    {1, 6, 2, 4, 2, 2},
                          {1, 6, 2, 6, 3, 3},  {1, 6, 2, 8, 4, 4},    {1, 6, 2, 12, 5, 5},
                          {1, 6, 2, 16, 6, 6}, {1, 6, 2, 32, 10, -1}, {1, 6, 2, 64, 11, -1},
                          {2, 3, 2, 4, 7, 8}};
    for (const Case& c : cases) {
        // All four fields are written for each case, so no case depends on the one before.
        a->pi_RasterOn = c.on;
        a->pi_RasterUnit = c.unit;
        a->pi_RasterKind = c.kind;
        a->pi_RasterDivision = c.division;
        EXPECT_EQ(GetGridTypeIndex(a), c.grid) << c.on << " " << c.unit << " " << c.division;
        EXPECT_EQ(GetRasterNameIndex(a), c.name) << c.on << " " << c.unit << " " << c.division;
    }
}

TEST_F(SavingTest, SetProjektTempoSetsGridAndKeepsAValidInitialTempo) {
    ProjektInfo* a = Movie("T.OVQ");
    a->pi_BPMInitial = 0.0;
    a->pi_RasterDivision = 0;
    // A tempo of 0 is refused with 0 as the result.
    EXPECT_EQ(SetProjektTempo(a, 0.0, 0, 0), 0);
    ASSERT_EQ(SetProjektTempo(a, 90.0, 1, 0), 1); // no tempo objects: refusing does not apply
    EXPECT_DOUBLE_EQ(a->pi_BPM, 90.0);
    // The initial tempo was 0 and so not valid; it takes over the first real tempo. A missing
    // raster division becomes 4 in the same call.
    EXPECT_DOUBLE_EQ(a->pi_BPMInitial, 90.0);
    EXPECT_EQ(a->pi_RasterDivision, 4);
    EXPECT_GT(a->pi_GridStep, 0.0);
    ASSERT_EQ(SetProjektTempo(a, 140.0, 0, 0), 1);
    // The initial tempo already holds 90, so the change to 140 leaves it alone.
    EXPECT_DOUBLE_EQ(a->pi_BPMInitial, 90.0);
}

TEST_F(SavingTest, MovieBackupToACdRomIsRefusedAndTheMediaFolderPutBack) {
    testsupport::ScopedTempDir cd;
    const std::string mountinfo = folder.file("mountinfo");
    // The test plays a CD-ROM by giving the program a copy of this process's real mount table with
    // one more line, which lists the temporary folder as a read-only iso9660 mount. Other paths
    // are judged by their real entries.
    std::ifstream own("/proc/self/mountinfo");
    std::string table((std::istreambuf_iterator<char>(own)), std::istreambuf_iterator<char>());
    // A mount table lists resolved paths. If the temporary folder were reached through a symbolic
    // link, the line would not match without fs::canonical.
    table += "998 1 0:98 / " + fs::canonical(cd.path()).string() + " ro - iso9660 LABEL=FILMS_2008 ro\n";
    modeltest::WriteBytes(mountinfo, table);
    win32::SetMountInfoFileForTesting(mountinfo.c_str());
    ProjektInfo* a = Movie("Sauvegarde.OVQ");
    const std::string media = folder.str() + "/media/";
    ASSERT_EQ(SetConfiguredDirectory(CONFIGURED_DIR_HD, a, media.c_str(), 0), S_OK);
    {
        EXPECT_EQ(SaveArrangementIntoFolder(a, cd.str().c_str()), E_FAIL);
        ASSERT_EQ(rec.texts.size(), 1u);
        EXPECT_EQ(rec.texts[0], "Le chemin d'accès\n" + cd.str() +
                                    "\nse réfère à un lecteur de CD-ROM et ne peut être utilisé pour "
                                    "l'écriture\u00a0!");
        // The options are filled by the fake saver, so an empty list shows that it was never
        // called for the refused target.
        EXPECT_TRUE(rec.options.empty());
    }
    char hd[MAX_PATH];
    ASSERT_EQ(GetConfiguredDirectory(CONFIGURED_DIR_HD, a, hd, MAX_PATH, 0), S_OK);
    EXPECT_EQ(std::string(hd), media);

    // A writable folder: the saver runs with the movie options and the target as media folder.
    const std::string target = folder.str() + "/backup/";
    EXPECT_EQ(SaveArrangementIntoFolder(a, target.c_str()), S_OK);
    // The target was the media folder while the saver ran, and the checks that follow find the old
    // one in force again. Without that step, later recordings of this movie would go to the backup
    // folder.
    EXPECT_EQ(rec.hdDuringSave, target);
    EXPECT_EQ(rec.options, (std::vector<int32_t>{1, 1, 1, 1, 0, 0, 0, 0}));
    ASSERT_EQ(GetConfiguredDirectory(CONFIGURED_DIR_HD, a, hd, MAX_PATH, 0), S_OK);
    EXPECT_EQ(std::string(hd), media);
    // 300 characters do not fit into a path buffer of MAX_PATH characters, so the call fails.
    EXPECT_EQ(SaveArrangementIntoFolder(a, std::string(300, 'x').c_str()), E_FAIL);
    // A cancelled folder dialog ends the command; a chosen folder is saved into and counted.
    rec.dialogs = 0;
    // The first dialog is cancelled, the second answers with the target folder.
    rec.dialogAnswers = {"", target};
    EXPECT_EQ(FilmBackupInVerzeichnis(a), E_FAIL);
    // The direct save above left the same folder here, so it is emptied to make sure the next
    // value comes from this command.
    rec.hdDuringSave.clear();
    EXPECT_EQ(FilmBackupInVerzeichnis(a), S_OK);
    EXPECT_EQ(rec.hdDuringSave, target);
    EXPECT_EQ(rec.dialogKinds, (std::vector<std::string>{"DirDialog", "DirDialog"}));
    // One entry for two calls: the cancelled command is not counted.
    EXPECT_EQ(rec.counted, (std::vector<std::string>{"MODULES/FilmBackupInVerzeichnis"}));
}

} // namespace

namespace {

// A 16-bit stereo wave held in memory, created without its overview, so that a test can watch the
// overview being made.
ProjektInfo* MemoryWave(const char* name, int32_t frames) {
    ProjektDescription d;
    InitNewProjektDescription(&d);
    d.pd_Type = PI_TYPE_WAVE;
    d.pd_FileName = name;
    d.pd_Folder = "/tmp/";
    d.pd_Sample.sd_Length = frames;
    d.pd_Sample.sd_Bits = 16;
    d.pd_Sample.sd_Flags = SI_KIND_MEMORY | SI_STEREO;
    return NewProjekt(&d, NP_NO_SUBSAMPLES);
}

TEST_F(SavingTest, SelectedAudioGetsItsOverviewAndEveryObjectOfItsSourceIsMarked) {
    ProjektInfo* a = Movie("Peaks.OVQ");
    ProjektInfo* w = MemoryWave("Selected.RAP", 128 * 40);
    ProjektInfo* other = MemoryWave("Other.RAP", 128 * 40);
    ASSERT_NE(w, nullptr);
    ASSERT_NE(other, nullptr);
    SampleInfo* s = CountedListFirst<SampleInfo>(w->pi_SampleInfoList);
    SampleInfo* s2 = CountedListFirst<SampleInfo>(other->pi_SampleInfoList);
    // The starting point has to be checked: if the overview existed already, finding it after the
    // call would prove nothing.
    ASSERT_EQ(s->si_SubSample, nullptr);
    struct Placed {
        ProjektInfo* source;
        SampleInfo* sample;
        bool selected;
        bool marked;
    };
    // The second object is not selected but plays the same sample as the first, so it must be
    // marked as well. The third uses another source, which must get neither an overview nor a
    // mark.
    const Placed placed[] = {{w, s, true, true}, {w, s, false, true}, {other, s2, false, false}};
    std::vector<PlayListEntry*> objects;
    int32_t start = 0;
    for (const Placed& p : placed) {
        PlayListEntry* o = AddObject(a, 0, start, start + 1000);
        o->ple_PI = p.source;
        o->ple_Sample = p.sample;
        // Assigning the whole field also clears PLE_CHANGED, so a mark found later comes from the
        // call.
        o->ple_Flags = p.selected ? PLE_SELECTED : 0;
        objects.push_back(o);
        start += 1000;
    }
    // The option that skips overviews does not stop this one, and stays as it was.
    SetSubSamplesEnabled(false);
    RecalcSelectedAudioPeaks(a);
    EXPECT_FALSE(AreSubSamplesEnabled());
    // The option applies to the whole program and is switched on again for the tests that follow.
    SetSubSamplesEnabled(true);
    ASSERT_NE(s->si_SubSample, nullptr);
    EXPECT_EQ(s2->si_SubSample, nullptr);
    // The objects were added in the order of the table, so index i means the same entry in both.
    for (size_t i = 0; i < objects.size(); ++i)
        EXPECT_EQ((objects[i]->ple_Flags & PLE_CHANGED) != 0, placed[i].marked) << i;
    // Sample and project were entered by hand above and are taken out the same way before the
    // fixture cleans up.
    for (PlayListEntry* o : objects)
        o->ple_Sample = nullptr, o->ple_PI = nullptr;
}

} // namespace
