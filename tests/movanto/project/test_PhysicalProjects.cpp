// The media list: which projects it holds and their numbering, the record fields at their
// offsets, the reading of stored values, and the reloading loop with its missing-file dialog.
#include "PhysicalProjectsFixture.h"
#include "ProjectWriteFixture.h"

#include "project/LoadFileMissingDlg.h"
#include "project/FileRecordLayouts.h"
#include "project/PhysicalProjects.h"
#include "project/ProjectChunks.h"
#include "project/ProjectLookup.h"
#include "project/WaveProjectFiles.h"

#include "audio/samples/StatusProgress.h"
#include "model/UndoHistory.h"

#include <filesystem>

using namespace physicaltest;
using projectwritetest::ParseRiff;
using projectwritetest::ReadBytes;
using projectwritetest::RiffNode;

namespace {

// The "file" records of the arrangement file, as written.
std::vector<CFileRecord> ListRecords(const std::string& path) {
    const auto bytes = ReadBytes(path);
    RiffNode root;
    std::vector<CFileRecord> out;
    if (!ParseRiff(bytes, root))
        return out;
    if (const RiffNode* phys = root.Find("phys"))
        for (const RiffNode& c : phys->children)
            if (c.id == "file")
                out.push_back(projectwritetest::Payload(bytes, c));
    return out;
}

std::string TextAt(const CFileRecord& r, const TextField& f) {
    char buffer[300];
    r.Get(f, buffer, sizeof(buffer));
    return buffer;
}

class PhysicalProjectsListTest : public PhysicalProjectsTest {
protected:
    // An entry as the reader hands it over: folder and name of the file, tempo values.
    static CFileRecord Entry(const std::string& path, double bpm = 120.0) {
        CFileRecord r(FILE_PHYSICAL_PROJECT_SIZE);
        const std::filesystem::path p(path);
        r.Put(fpp::Folder, p.parent_path().string().c_str());
        r.Put(fpp::Name, p.filename().string().c_str());
        r.Put(fpp::Bpm, bpm);
        r.Put(fpp::BpmInitial, bpm);
        return r;
    }
};

// Three of five open wave projects are used: three records numbered 0 to 2 in list order, the
// other two -1; the blank picture keeps its own number through writing and resets.
TEST_F(PhysicalProjectsListTest, ReferencedProjectsAreNumberedInListOrder) {
    ProjektInfo* media[5];
    for (int i = 0; i < 5; ++i)
        ASSERT_NE(media[i] = Media("m" + std::to_string(i) + ".wav"), nullptr);
    ProjektInfo* blank = Media(BLANK_PICTURE_FILE_NAME);
    ASSERT_NE(blank, nullptr);
    blank->pi_PhysIndex = PHYS_INDEX_BLANK_PICTURE;
    ProjektInfo* a = NewArrangement(8);
    ASSERT_NE(a, nullptr);
    Play(a, 0, media[1], 0, 1000);
    Play(a, 1, media[4], 0, 1000);
    Play(a, 1, media[3], 2000, 1000);
    const std::string path = folder.file("Film.OVQ");
    ASSERT_TRUE(Save(a, path));
    const auto records = ListRecords(path);
    ASSERT_EQ(records.size(), 3u);
    const int32_t expected[5] = {-1, 0, -1, 1, 2};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(media[i]->pi_PhysIndex, expected[i]) << i;
    EXPECT_EQ(TextAt(records[0], fpp::Name), "m1.wav");
    EXPECT_EQ(TextAt(records[1], fpp::Name), "m3.wav");
    EXPECT_EQ(TextAt(records[2], fpp::Name), "m4.wav");
    EXPECT_EQ(blank->pi_PhysIndex, PHYS_INDEX_BLANK_PICTURE);
    ResetPhysicalIndices();
    EXPECT_EQ(media[3]->pi_PhysIndex, -1);
    EXPECT_EQ(blank->pi_PhysIndex, PHYS_INDEX_BLANK_PICTURE);
    EXPECT_EQ(FindProjektByPhysIndex(0), nullptr);

    // Structure-only saves have no list at all.
    ASSERT_TRUE(Save(a, folder.file("Plan.OVQ"), SAVE_FLAG_STRUCTURE_ONLY));
    RiffNode root;
    ASSERT_TRUE(ParseRiff(ReadBytes(folder.file("Plan.OVQ")), root));
    EXPECT_EQ(root.Find("phys"), nullptr);
}

// The record of one project, field by field, under each save flag.
TEST_F(PhysicalProjectsListTest, RecordFieldsSitAtTheirOffsets) {
    ProjektInfo* p = Media("voix.wav");
    ASSERT_NE(p, nullptr);
    std::snprintf(p->pi_DirName, sizeof(p->pi_DirName), "%s", "/films/sons/");
    std::snprintf(p->pi_FileName, sizeof(p->pi_FileName), "%s", "voix.HDP");
    std::snprintf(p->pi_SourceFileName, sizeof(p->pi_SourceFileName), "%s", "/media/cam/voix.wav");
    std::snprintf(p->pi_VolumeName, sizeof(p->pi_VolumeName), "%s", "CAMERA");
    p->pi_BPM = 128.0;
    p->pi_BPMInitial = 126.0;
    p->pi_BPMAdaptRealtime = 100.0;
    p->pi_BPMMultipleToVIP = 0.5;
    p->pi_Flags2 |= 0x80u;
    struct Case {
        uint32_t flags;
        const char* folder;
        const char* name;
    } cases[] = {
        {0, "/films/sons", "voix.HDP"},
        {SAVE_FLAG_PHYS_WITH_SOURCE_PATH, "/media/cam", "voix.wav"},
        {SAVE_FLAG_PHYS_WITHOUT_FOLDER, "", "voix.HDP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        CFileRecord r(FILE_PHYSICAL_PROJECT_SIZE);
        FillPhysicalProjectRecord(p, c.flags, r);
        EXPECT_EQ(TextAt(r, fpp::Folder), c.folder);
        EXPECT_EQ(TextAt(r, fpp::ShortFolder), c.folder);
        EXPECT_EQ(TextAt(r, fpp::Name), c.name);
        EXPECT_EQ(TextAt(r, fpp::ShortName), c.name);
        EXPECT_EQ(TextAt(r, fpp::SourceFolder), "/media/cam");
        EXPECT_EQ(TextAt(r, fpp::SourceName), "voix.wav");
        EXPECT_EQ(TextAt(r, fpp::Volume), "CAMERA");
        EXPECT_EQ(TextAt(r, fpp::ShortVolume), "CAMERA");
        EXPECT_EQ(r.Get(fpp::MediaKind), 0); // a hard-disk project
        EXPECT_EQ(r.Get(fpp::Handled), 0);
        EXPECT_EQ(r.Get(fpp::VideoValue), -1.0);
        EXPECT_EQ(r.Get(fpp::Bpm), 128.0);
        EXPECT_EQ(r.Get(fpp::BpmInitial), 126.0);
        EXPECT_EQ(r.Get(fpp::BpmAdaptRealtime), 100.0);
        EXPECT_EQ(r.Get(fpp::BpmMultipleToVIP), 0.5);
        EXPECT_EQ(r.Get(fpp::EntryFlags), FPP_FLAG_SECOND_WORD_80);
        for (size_t at : {782u, 1000u, 1207u})
            EXPECT_EQ(r.GetU8(at), 0) << at;
    }
    // A project made from a video's sound names the video.
    std::snprintf(p->pi_ParentVideoFilePath, sizeof(p->pi_ParentVideoFilePath), "%s", "/media/cam/clip.mpg");
    CFileRecord withVideo(FILE_PHYSICAL_PROJECT_SIZE);
    FillPhysicalProjectRecord(p, 0, withVideo);
    EXPECT_EQ(withVideo.Get(fpp::EntryFlags), FPP_FLAG_PARENT_VIDEO | FPP_FLAG_SECOND_WORD_80);
    EXPECT_EQ(TextAt(withVideo, fpp::ParentVideo), "/media/cam/clip.mpg");
    // The media kind follows the first matching media flag.
    const struct {
        uint32_t flags;
        int16_t kind;
    } kinds[] = {{0x2u, 0}, {0x8u | 0x10u, 2}, {0x10u, 3}, {0x2000u, 4}, {0x10000u, 5}, {0x1u, 1}};
    const uint32_t own = p->pi_SampleFlags;
    for (const auto& k : kinds) {
        p->pi_SampleFlags = k.flags;
        EXPECT_EQ(PhysicalMediaKind(p), k.kind) << k.flags;
    }
    p->pi_SampleFlags = own;
}

// Short and long name fields: the short ones only take what fits; an old record's short
// fields fill the long ones; long fields always end inside their width.
TEST_F(PhysicalProjectsListTest, ShortAndLongNameFields) {
    const std::string name97(93, 'n'), name98(94, 'n');
    struct Case {
        std::string name;
        bool copied;
    } cases[] = {{name97 + ".wav", true}, {name98 + ".wav", false}};
    for (const Case& c : cases) {
        CFileRecord r(FILE_PHYSICAL_PROJECT_SIZE);
        r.Put(fpp::Name, c.name.c_str());
        r.Put(fpp::Folder, std::string(129, 'f').c_str());
        r.Put(fpp::Volume, std::string(30, 'v').c_str());
        FillOldFileEntryNames(r);
        EXPECT_EQ(TextAt(r, fpp::ShortName), c.copied ? c.name : "") << c.name.size();
        EXPECT_EQ(TextAt(r, fpp::ShortFolder), std::string(129, 'f'));
        EXPECT_EQ(TextAt(r, fpp::ShortVolume), "");
    }
    CFileRecord old(FILE_PHYSICAL_PROJECT_SIZE);
    old.Put(fpp::ShortFolder, "C:\\Video");
    old.Put(fpp::ShortName, "clip.HDP");
    std::memset(old.Data() + fpp::Name.offset + 100, 'x', 156); // no terminator in the long name's tail
    FixFileEntryNames(old);
    EXPECT_EQ(TextAt(old, fpp::Folder), "C:\\Video");
    EXPECT_EQ(old.GetU8(fpp::Name.offset + fpp::Name.width - 1), 0);
}

// Stored values taken into a reopened project: tempi outside 2..480 become 0, a missing adapt
// tempo resets the factor, a factor of nearly 0 reads as 1.
TEST_F(PhysicalProjectsListTest, StoredValuesAreCheckedWhenApplied) {
    ProjektInfo* p = Media("t.wav");
    ASSERT_NE(p, nullptr);
    struct Case {
        double bpm, initial, adapt, factor;
        double wantBpm, wantInitial, wantAdapt, wantFactor;
    } cases[] = {
        {500.0, 120.0, 100.0, 0.75, 0.0, 120.0, 100.0, 0.75},
        {90.0, 1.0, 100.0, 1e-12, 90.0, 0.0, 100.0, 1.0},
        {90.0, 90.0, 0.0, 0.75, 90.0, 90.0, 0.0, 1.0},
    };
    for (const Case& c : cases) {
        CFileRecord entries[2] = {CFileRecord(FILE_PHYSICAL_PROJECT_SIZE),
                                  CFileRecord(FILE_PHYSICAL_PROJECT_SIZE)};
        CFileRecord& e = entries[1];
        e.Put(fpp::Bpm, c.bpm);
        e.Put(fpp::BpmInitial, c.initial);
        e.Put(fpp::BpmAdaptRealtime, c.adapt);
        e.Put(fpp::BpmMultipleToVIP, c.factor);
        e.Put(fpp::SourceProperty, 7.0);
        e.Put(fpp::Volume, "DISQUE");
        p->pi_ChangeCount = 3;
        ApplyPhysicalProjectEntry(p, entries, 1, nullptr);
        EXPECT_EQ(p->pi_BPM, c.wantBpm);
        EXPECT_EQ(p->pi_BPMInitial, c.wantInitial);
        EXPECT_EQ(p->pi_BPMAdaptRealtime, c.wantAdapt);
        EXPECT_EQ(p->pi_BPMMultipleToVIP, c.wantFactor);
        EXPECT_EQ(p->pi_PhysIndex, 1);
        EXPECT_EQ(p->pi_ChangeCount, 0);
        EXPECT_EQ(e.Get(fpp::Handled), 1);
        EXPECT_STREQ(p->pi_VolumeName, "DISQUE");
        EXPECT_TRUE(p->pi_Flags & PI_FLAG_KEEP_ON_DISK); // its media stays when it is closed
    }
    // The value without a model field goes back into the next record.
    CFileRecord r(FILE_PHYSICAL_PROJECT_SIZE);
    FillPhysicalProjectRecord(p, 0, r);
    EXPECT_EQ(r.Get(fpp::SourceProperty), 7.0);
    int32_t counter = 5;
    CFileRecord one[1] = {CFileRecord(FILE_PHYSICAL_PROJECT_SIZE)};
    ApplyPhysicalProjectEntry(p, one, 0, &counter);
    EXPECT_EQ(p->pi_PhysIndex, 5);
}

// The loop: present files load, missing ones ask; the answers steer it.
TEST_F(PhysicalProjectsListTest, MissingFilesAskAndTheAnswerDecides) {
    ProjektInfo* a = NewArrangement(8);
    ASSERT_NE(a, nullptr);
    const std::string present = WriteWave(folder.file("la.wav"), 4800);
    const std::string late = folder.file("plus-tard.wav");
    struct Case {
        const char* name;
        std::vector<int> answers; // buttons chosen in turn
        int dialogs;
        HRESULT result;
        std::vector<bool> loaded;
    } cases[] = {
        {"skip-all", {3}, 1, LFM_SKIP_ALL, {true, false, false, true}},
        {"skip", {2, 2}, 2, LFM_SKIP, {true, false, false, true}},
        {"cancel", {5}, 1, LFM_CANCEL, {true, false, false, false}},
        {"closed", {0}, 1, LFM_CANCEL, {true, false, false, false}},
        {"retry", {1, 2}, 2, LFM_SKIP, {true, true, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(late);
        size_t turn = 0;
        std::vector<std::string> texts;
        onMissing = [&](const win32::Question& q) {
            texts.push_back(q.text);
            const int chosen = turn < c.answers.size() ? c.answers[turn] : 2;
            ++turn;
            if (chosen == 1)
                WriteWave(late, 480); // the user brought the file back
            return chosen;
        };
        kinds.clear();
        CFileRecord entries[4] = {Entry(present), Entry(late), Entry(folder.file("jamais.wav")),
                                  Entry(present)};
        ProjektInfo* loaded[4];
        EXPECT_EQ(LoadPhysicalProjects(a, entries, folder.file("Film.OVQ").c_str(), 4, 0, nullptr, loaded),
                  c.result);
        EXPECT_EQ(MissingDialogs(), c.dialogs);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(loaded[i] != nullptr, static_cast<bool>(c.loaded[i])) << i;
            EXPECT_EQ(entries[i].Get(fpp::Handled), c.loaded[i] ? 1 : 0) << i;
        }
        // The message names the file and the counts so far, in the words of a movie's file.
        ASSERT_FALSE(texts.empty());
        EXPECT_NE(texts[0].find("plus-tard.wav"), std::string::npos) << texts[0];
        EXPECT_NE(texts[0].find("1 des 4 fichiers"), std::string::npos) << texts[0];
        EXPECT_FALSE(IsReloadingMediaProjects());
        EXPECT_EQ(GetForcedVideoValue(), -1.0);
        if (loaded[1])
            CloseProjekt(loaded[1]);
    }
    // The same entry reopened twice is the same open project, numbered by its last entry.
    ProjektInfo* p = FindProjektByPhysIndex(3);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::string(p->pi_SourceFileName), present);
}

// Without the dialog (a program without the project files' windows) nobody is asked: each
// missing file is skipped and the rest loads.
TEST_F(PhysicalProjectsListTest, WithoutTheDialogMissingFilesAreSkipped) {
    SetLoadFileMissingHook(nullptr);
    ProjektInfo* a = NewArrangement(8);
    ASSERT_NE(a, nullptr);
    const std::string present = WriteWave(folder.file("la.wav"), 4800);
    CFileRecord entries[3] = {Entry(folder.file("absent.wav")), Entry(present), Entry(folder.file("parti.wav"))};
    ProjektInfo* loaded[3];
    EXPECT_EQ(LoadPhysicalProjects(a, entries, folder.file("Film.OVQ").c_str(), 3, 0, nullptr, loaded), LFM_SKIP);
    EXPECT_EQ(MissingDialogs(), 0);
    EXPECT_EQ(loaded[0], nullptr);
    EXPECT_NE(loaded[1], nullptr);
    EXPECT_EQ(loaded[2], nullptr);
}

// Unattended loads never show the dialog once skip-all was chosen; ".SYN" entries say once that
// there is no synthesizer; an effect's file asks with the effect's words.
TEST_F(PhysicalProjectsListTest, UnattendedSynthesizerAndEffectFiles) {
    ProjektInfo* a = NewArrangement(8);
    ASSERT_NE(a, nullptr);
    onMissing = [](const win32::Question&) { return 3; };
    CFileRecord first[2] = {Entry(folder.file("a.wav")), Entry(folder.file("b.wav"))};
    SetLoadStateWord(0);
    EXPECT_EQ(LoadPhysicalProjects(a, first, "", 2, PPL_FLAG_UNATTENDED, nullptr), LFM_SKIP_ALL);
    EXPECT_EQ(MissingDialogs(), 1);
    EXPECT_TRUE(GetLoadStateWord() & LOAD_STATE_SKIP_ALL);
    kinds.clear();
    CFileRecord again[1] = {Entry(folder.file("c.wav"))};
    EXPECT_EQ(LoadPhysicalProjects(a, again, "", 1, PPL_FLAG_UNATTENDED, nullptr), LFM_SKIP_ALL);
    EXPECT_EQ(MissingDialogs(), 0);
    SetLoadStateWord(0);

    shown.clear();
    CFileRecord syn[3] = {Entry(folder.file("x.SYN")), Entry(folder.file("y.syn")),
                          Entry(folder.file("d.wav"))};
    std::vector<std::string> texts;
    onMissing = [&](const win32::Question& q) {
        texts.push_back(q.text);
        return 2;
    };
    LoadPhysicalProjects(a, syn, folder.file("preset.afx").c_str(), 3, 0, nullptr);
    int synMessages = 0;
    for (const std::string& t : shown)
        synMessages += t.find("synthétiseur") != std::string::npos;
    EXPECT_EQ(synMessages, 1);
    EXPECT_EQ(syn[0].Get(fpp::Handled), 1);
    EXPECT_EQ(syn[1].Get(fpp::Handled), 1);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find("l'effet"), std::string::npos) << texts[0];
}

// The dialog's words and buttons by its kind: the small one has no "Annuler", and closing it
// without a choice skips the file instead of stopping the load.
TEST_F(PhysicalProjectsListTest, DialogTextAndButtonsByKind) {
    struct Case {
        int kind;
        const char* words;
        size_t buttons;
        HRESULT closed;
    } cases[] = {
        {LFM_KIND_MOVIE, "Fichier appartenant au film", 5, LFM_CANCEL},
        {0, "correspondant à l'effet", 5, LFM_CANCEL},
        {LFM_KIND_UNATTENDED, "(0 des 3 fichiers", 4, LFM_SKIP},
    };
    for (const Case& c : cases) {
        win32::Question asked;
        onMissing = [&](const win32::Question& q) {
            asked = q;
            return 0;
        };
        char chosen[MAX_PATH] = {};
        EXPECT_EQ(RunLoadFileMissingDlg(chosen, "/films/absent.wav", 0, 3, nullptr, c.kind), c.closed)
            << c.kind;
        EXPECT_EQ(asked.caption, "Fichier introuvable");
        EXPECT_NE(asked.text.find(c.words), std::string::npos) << asked.text;
        EXPECT_NE(asked.text.find("/films/absent.wav"), std::string::npos) << asked.text;
        ASSERT_EQ(asked.buttons.size(), c.buttons);
        EXPECT_EQ(asked.buttons[0], "Répéter");
        EXPECT_EQ(asked.buttons[2], "Ignorer tout");
        EXPECT_EQ(asked.defaultAnswer, 2); // unanswered, the file is skipped
    }
    char text[2048];
    FormatLoadFileMissingText(text, sizeof(text), "x.wav", 0, 3, LFM_KIND_MOVIE);
    EXPECT_NE(std::string(text).find("(jusqu'à présent, 0 des 3 fichiers ont été chargés)."),
              std::string::npos)
        << text;
}

// More than five entries show the loading progress while they load, five or fewer do not.
TEST_F(PhysicalProjectsListTest, ProgressShowsForMoreThanFiveEntries) {
    ProjektInfo* a = NewArrangement(8);
    ASSERT_NE(a, nullptr);
    for (int32_t count : {5, 6}) {
        std::vector<CFileRecord> entries;
        for (int32_t i = 0; i < count; ++i)
            entries.push_back(Entry(folder.file("absent" + std::to_string(i) + ".wav")));
        std::vector<bool> running;
        onMissing = [&](const win32::Question&) {
            running.push_back(IsStatusProgressRunning());
            return 2;
        };
        LoadPhysicalProjects(a, entries.data(), folder.file("Film.OVQ").c_str(), count, 0, nullptr);
        ASSERT_EQ(running.size(), static_cast<size_t>(count));
        EXPECT_EQ(running[0], count > 5) << count;
        EXPECT_FALSE(IsStatusProgressRunning());
    }
}

// A file that moved is found in the folder where another file of the arrangement turned up, or
// beside the arrangement; the arrangement then counts as changed.
TEST_F(PhysicalProjectsListTest, MovedFilesAreFoundAndTheArrangementChanges) {
    ProjektInfo* a = NewArrangement(8);
    ASSERT_NE(a, nullptr);
    std::filesystem::create_directories(folder.path() / "neu");
    WriteWave(folder.file("neu/un.wav"), 480);
    WriteWave(folder.file("neu/deux.wav"), 480);
    WriteWave(folder.file("trois.wav"), 480);
    const int32_t changes = a->pi_ChangeCount;
    CFileRecord entries[3] = {Entry("/ancien/un.wav"), Entry("/ancien/deux.wav"), Entry("/ancien/trois.wav")};
    // Found beside the arrangement, the first one tells where the others went.
    onMissing = [](const win32::Question&) { return 2; };
    CFileRecord first[1] = {Entry("/ancien/un.wav")};
    ProjektInfo* loaded[3];
    EXPECT_EQ(LoadPhysicalProjects(a, first, folder.file("neu/Film.OVQ").c_str(), 1, 0, nullptr, loaded),
              S_OK);
    ASSERT_NE(loaded[0], nullptr);
    EXPECT_GT(a->pi_ChangeCount, changes);
    EXPECT_EQ(LoadPhysicalProjects(a, entries, folder.file("Film.OVQ").c_str(), 3, 0, nullptr, loaded), S_OK);
    EXPECT_EQ(MissingDialogs(), 0);
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(loaded[i], nullptr) << i;
    EXPECT_EQ(std::string(loaded[1]->pi_SourceFileName), folder.file("neu/deux.wav"));
    EXPECT_EQ(std::string(loaded[2]->pi_SourceFileName), folder.file("trois.wav"));
}

// The loader opens wave projects only: a hard-disk wave project file, a WAVE file; a file of no
// known kind fails, a kind it has no builder for gives no project, never a made-up one.
TEST_F(PhysicalProjectsListTest, TheLoaderOpensWaveProjectsOnly) {
    ProjektInfo* a = NewArrangement(8);
    ASSERT_NE(a, nullptr);
    const std::string wav = WriteWave(folder.file("chant.wav"), 4800);
    projectreadtest::WriteBytes(folder.file("notes.txt"), Bytes{'a', 'b', 'c'});
    projectreadtest::WriteBytes(folder.file("vide.wav"), Bytes{});
    // A missing file is looked for and stays missing: the finder's "not found" and its name kept.
    struct Case {
        std::string path;
        HRESULT result;
        bool missing;
    } cases[] = {
        {wav, S_OK, false},
        {folder.file("notes.txt"), E_FAIL, false},
        {folder.file("vide.wav"), PLR_FILE_EMPTY, false},
        {folder.file("absent.wav"), PLR_NO_PROJECT, true},
    };
    const int32_t before = SampleBase->sb_ProjektList.count;
    for (const Case& c : cases) {
        CProjectLoader loader(c.path.c_str(), nullptr, nullptr, nullptr, nullptr);
        ProjektInfo* p = nullptr;
        EXPECT_EQ(loader.Load(&p, PLM_WAVE_PROJECT, a, 0, 0, -1, 120.0f), c.result) << c.path;
        EXPECT_EQ(p != nullptr, c.result == S_OK) << c.path;
        char missing[MAX_PATH];
        GetLastMissingProjectFile(missing, sizeof(missing));
        EXPECT_EQ(std::string(missing), c.missing ? c.path : "") << c.path;
    }
    EXPECT_EQ(SampleBase->sb_ProjektList.count, before + 1);
    ProjektInfo* w = FindProjektForPath(wav.c_str());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->pi_Size, 4800);

    // Written as a hard-disk wave project and opened again through the project reader.
    const std::string hdp = folder.file("chant.HDP");
    {
        CProjectSaveFile save(hdp.c_str());
        HMMIO f = save.Open();
        ASSERT_TRUE(f && WriteHdpFile(w, hdp.c_str(), f, 1) == 1 && save.Commit() == 1);
    }
    CloseProjekt(w);
    CProjectLoader loader(hdp.c_str(), nullptr, nullptr, nullptr, nullptr);
    ProjektInfo* p = nullptr;
    ASSERT_EQ(loader.Load(&p, PLM_WAVE_PROJECT, a, 0, 0, -1, 120.0f), S_OK);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->pi_Type, PI_TYPE_WAVE);
    EXPECT_EQ(p->pi_Size, 4800);
    EXPECT_STREQ(p->pi_FileName, "chant.HDP");
    // Files whose own media list names them: read once, never in a ring. A wave project is its
    // own entry; an arrangement posing as one is no medium and is not left open.
    CFileRecord h(824);
    h.PutI64(0, 4800);
    h.PutI32(8, 1);
    h.PutI32(12, 16);
    h.PutI32(24, 48000);
    h.PutU32(28, 0x62);
    h.PutI32(32, 16);
    h.PutText(40, 260, wav.c_str());
    struct Ring {
        const char* name;
        projectreadtest::Node header;
        HRESULT result;
    } rings[] = {
        {"boucle.HDP", projectreadtest::Chunk("SHDP", Bytes(h.Data(), h.Data() + 824)), S_OK},
        {"film.HDP", projectreadtest::Chunk("SVIP", projectreadtest::VipHeader(2)), PLR_NO_PROJECT},
    };
    for (const Ring& r : rings) {
        const std::string ring = folder.file(r.name);
        CFileRecord self = Entry(ring);
        projectreadtest::WriteBytes(
            ring, projectreadtest::Form(
                      {r.header,
                       projectreadtest::List("phys", {projectreadtest::Chunk(
                                                         "file", Bytes(self.Data(), self.Data() + 2296))})}));
        const int32_t arrangements = OpenArrangements();
        CProjectLoader looped(ring.c_str(), nullptr, nullptr, nullptr, nullptr);
        ProjektInfo* once = nullptr;
        EXPECT_EQ(looped.Load(&once, PLM_WAVE_PROJECT, a, 0, 0, -1, 120.0f), r.result) << r.name;
        EXPECT_EQ(once != nullptr, r.header.id == "SHDP") << r.name;
        EXPECT_EQ(OpenArrangements(), arrangements) << r.name;
    }
    // Without a parent arrangement (and no current one) a media file has nowhere to go.
    CProjectLoader orphan(wav.c_str(), nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(orphan.Load(&p, PLM_WAVE_PROJECT, nullptr, 0, 0, -1, 120.0f), PLR_NO_ARRANGEMENT);
    EXPECT_TRUE(CoreFileExists(wav.c_str()));
}

} // namespace
