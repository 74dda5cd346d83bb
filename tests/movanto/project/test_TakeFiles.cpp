// Object files and takes: the chunk order an outside walker reads, the preview picture of an
// audio take (the picture beside the medium, else the program's) decoded by PIL and ImageMagick,
// a video with its audio partner read back as both, a range written without changing the object,
// the numbered take names, which selected objects are saved, and failures that write nothing.
#include "project/TakeFiles.h"

#include "ConfigurationFixture.h"
#include "PhysicalProjectsFixture.h"
#include "ScriptedAnswers.h"
#include "ProjectReadFixture.h"
#include "RiffWalk.h"

#include "audio/samples/StatusProgress.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/SearchServices.h"
#include "project/EffectPresetCommands.h"
#include "project/KeptChunks.h"
#include "project/MovieDiscLink.h"
#include "project/ObjectFileReading.h"
#include "project/ProjectLoader.h"
#include "project/ProjectChunks.h"
#include "project/Thumbnails.h"
#include "RuViCore/CoreFile.h"

#include <cstdlib>
#include <filesystem>

using namespace projectreadtest;

namespace {

// Gives the tests two media, a folder for takes, a program folder of their own and scripted
// answers to dialogs. Takes folder and configuration are global state, which is why TearDown puts
// both back.
class TakeFilesTest : public physicaltest::PhysicalProjectsTest {
protected:
    void SetUp() override {
        PhysicalProjectsTest::SetUp();
        sound = Media("voix.wav", 200000);
        video = Media("clip.wav", 200000);
        ASSERT_NE(sound, nullptr);
        ASSERT_NE(video, nullptr);
        // The medium is a plain wav file and only this flag makes it count as video. No frame can
        // be decoded from it, so its takes have no thumbnail.
        Track(video, 0)->si_Flags |= SI_VIDEO;
        takes = folder.file("prises");
        std::filesystem::create_directory(takes);
        SetTakesFolder(takes.c_str());
        configuration = std::make_unique<configtest::ScopedConfiguration>(folder.file("racine"));
        program = folder.file("racine/prog");
        std::filesystem::create_directories(program + "/bitmaps");
        RegisterProjectLoaderServices(); // the virtual clip loads media through the loader
        // Baseline for the leak check in TearDown: every thumbnail allocated during a test must be
        // freed again by its end.
        pictureBytes = GetMemoryTypeBytes(THUMBNAIL_CHUNK_MEMORY_TYPE);
        script.Install();
    }
    // The thumbnails are counted before the base class cleans up, so memory still held by the code
    // under test is not hidden by that cleanup. The configuration goes last, as the base may still
    // need it.
    void TearDown() override {
        SetTakesFolder(nullptr);
        EXPECT_EQ(GetMemoryTypeBytes(THUMBNAIL_CHUNK_MEMORY_TYPE), pictureBytes) << "pictures freed";
        PhysicalProjectsTest::TearDown();
        configuration.reset();
    }
    ProjektInfo* Arrangement(int tracks = 3) {
        ProjektInfo* a = NewArrangement(tracks);
        ForgetKeptChunks(a);
        return a;
    }
    // Places the object and fills in both names. The object's own name can be empty, in which case
    // a take is named after the medium.
    PlayListEntry* Clip(ProjektInfo* a, int track, int32_t start, const char* name, ProjektInfo* m,
                        int32_t length = 5000) {
        PlayListEntry* o = Play(a, track, m, start, length);
        std::snprintf(o->ple_Name, sizeof o->ple_Name, "%s", name);
        std::snprintf(o->ple_SourceFileName, sizeof o->ple_SourceFileName, "%s", m->pi_SourceFileName);
        return o;
    }
    // Returns the path even when opening or writing failed. The failure is recorded, and the
    // caller's own checks on the file then fail as well.
    std::string Write(ProjektInfo* a, PlayListEntry* o, const std::string& name) {
        const std::string path = folder.file(name);
        HMMIO f = CoreFileOpen(path.c_str(), MMIO_CREATE | MMIO_READWRITE, 0);
        EXPECT_NE(f, nullptr);
        if (f) {
            EXPECT_EQ(WriteObjectClipboardFile(a, nullptr, o, path.c_str(), f), 1);
            CoreFileClose(f);
        }
        return path;
    }
    // A flat picture written by ImageMagick.
    static bool Picture(const std::string& path, const char* colour) {
        // The colour is quoted because the parentheses in "rgb(...)" would otherwise be shell
        // syntax. 64 x 48 has the same 4:3 shape as the 48 x 36 thumbnail, so scaling adds no
        // borders to the flat colour.
        return std::system(("convert -size 64x48 'xc:" + std::string(colour) + "' '" + path + "'").c_str()) ==
               0;
    }
    // The first thumbnail of the file decodes outside as a flat 48 x 36 picture of the colour.
    void ExpectThumbnail(const std::string& path, uint8_t r, uint8_t g, uint8_t b) {
        const std::string expected = folder.file("flat.rgb");
        std::string rgb;
        // Three bytes per pixel without row padding: 48 x 36 x 3 = 5184 bytes.
        for (int i = 0; i < OBJECT_THUMBNAIL_WIDTH * OBJECT_THUMBNAIL_HEIGHT; ++i)
            rgb += std::string{static_cast<char>(r), static_cast<char>(g), static_cast<char>(b)};
        testsupport::WriteFileText(expected, rgb);
        std::string out;
        const std::string script =
            std::string(MOVANTO_SOURCE_DIR) + "/tests/movanto/project/data/thumbnail_bmp.py";
        // Error output is merged into the captured text, so a Python traceback shows up in the
        // failure message.
        EXPECT_EQ(testsupport::RunCommand(testsupport::SystemPython() + " " + script + " '" + path + "' '" +
                                              expected + "' 48 36 6 2>&1",
                                          &out),
                  0)
            << out;
    }
    // Inserts the objects of a file into an arrangement at the given track and position. The
    // request only points at the path and the open file, so both must last until ReadObjectFile
    // returns. A null result can mean that the file did not open or that nothing was read.
    PlayListEntry* ReadBack(ProjektInfo* a, const std::string& path, int32_t track, int32_t position) {
        HMMIO f = CoreFileOpen(path.c_str(), MMIO_READ | MMIO_ALLOCBUF, 0);
        if (!f)
            return nullptr;
        ObjectFileInsertion q;
        q.fileName = path.c_str();
        q.file = f;
        q.arrangement = a;
        q.trackIndex = track;
        q.position = position;
        PlayListEntry* o = ReadObjectFile(q);
        CoreFileClose(f);
        return o;
    }

    ProjektInfo* sound = nullptr;
    ProjektInfo* video = nullptr;
    std::unique_ptr<configtest::ScopedConfiguration> configuration;
    std::string takes, program;
    int64_t pictureBytes = 0;
    scriptedtest::ScriptedAnswers script;
};

TEST_F(TakeFilesTest, AudioTakeCarriesThePictureBesideItsMediumElseTheProgramsOwn) {
    if (testsupport::SystemPython().empty())
        GTEST_SKIP() << "no python";
    ProjektInfo* a = Arrangement();
    PlayListEntry* o = Clip(a, 0, 1000, "Voix", sound);
    ASSERT_TRUE(Picture(program + "/bitmaps/audiotakes.jpg", "rgb(30,160,220)"));
    // No picture beside the medium: the program's.
    std::string path = Write(a, o, "sans.tak");
    std::string tree;
    riffwalk::Walk(path, &tree);
    // Compared up to the object list only. The RIFF size leaves out its own 8-byte header, hence
    // the file size minus 8. "tmbd" is 48 x 36 x 3 = 5184 bytes, and "phys" is 4 bytes of list
    // type plus 8 + 2296 for one file record.
    EXPECT_EQ(tree.substr(0, tree.find("  LIST objs")),
              "RIFF KVOR " + std::to_string(std::filesystem::file_size(path) - 8) +
                  "\n  tmbi 40\n  tmbd 5184\n  SOBJ 1804\n"
                  "  LIST phys 2308\n    file 2296\n");
    ExpectThumbnail(path, 30, 160, 220);
    // The medium's own picture wins.
    std::string beside = std::string(sound->pi_DirName) + "/voix.jpg";
    // The program's picture is still in place, so this tests which of the two is preferred and not
    // merely whether one is found.
    ASSERT_TRUE(Picture(beside, "rgb(200,40,90)"));
    path = Write(a, o, "avec.tak");
    tree.clear();
    riffwalk::Walk(path, &tree);
    ExpectThumbnail(path, 200, 40, 90);
    // Without any picture the file has no thumbnail and is still whole.
    std::filesystem::remove(beside);
    std::filesystem::remove(program + "/bitmaps/audiotakes.jpg");
    path = Write(a, o, "nue.tak");
    tree.clear();
    riffwalk::Walk(path, &tree);
    EXPECT_EQ(tree.find("tmbi"), std::string::npos) << tree;
    EXPECT_NE(tree.find("  SOBJ 1804\n"), std::string::npos) << tree;
}

TEST_F(TakeFilesTest, VideoWithItsAudioPartnerIsReadBackAsBoth) {
    ProjektInfo* a = Arrangement();
    PlayListEntry* v = Clip(a, 0, 2000, "Plan", video, 8000);
    // The assignment runs from right to left and puts both objects into group 7. Together with the
    // same start and length this makes the sound the video's partner; the next clip has no such
    // group and must stay out of the file.
    Clip(a, 1, 2000, "Son", sound, 8000)->ple_Group = v->ple_Group = 7;
    Clip(a, 1, 20000, "Autre", sound, 3000); // not the partner
    const std::string path = Write(a, v, "plan.tak");
    std::string tree;
    if (riffwalk::Walk(path, &tree)) {
        EXPECT_EQ(tree.find("tmbi"), std::string::npos) << "no frame without the video engine";
        // Two file records, one for each medium: 4 + 2 x (8 + 2296) = 4612. A third would mean
        // that the unrelated sound was written too.
        EXPECT_NE(tree.find("  LIST phys 4612\n    file 2296\n    file 2296\n"), std::string::npos) << tree;
    }
    ProjektInfo* b = Arrangement();
    // The video goes to the requested track 1 and its partner to the track after it, both at 50000
    // with their full length of 8000.
    ASSERT_NE(ReadBack(b, path, 1, 50000), nullptr);
    EXPECT_EQ(Objects(b, 1), std::vector<std::string>{"50000-58000"});
    EXPECT_EQ(Objects(b, 2), std::vector<std::string>{"50000-58000"});
}

TEST_F(TakeFilesTest, RangeFileWritesTheRangeAndLeavesBothObjectsAsTheyWere) {
    ProjektInfo* a = Arrangement();
    PlayListEntry* v = Clip(a, 0, 2000, "Plan", video, 8000);
    PlayListEntry* s = Clip(a, 1, 2000, "Son", sound, 8000);
    v->ple_Group = s->ple_Group = 7;
    const std::string path = folder.file("scene.tak");
    HMMIO f = CoreFileOpen(path.c_str(), MMIO_CREATE | MMIO_READWRITE, 0);
    ASSERT_NE(f, nullptr);
    // Source range first, then time range. The object starts at 2000 with source 0, so source 1000
    // to 4000 lies at time 3000 to 6000, and the written object is 3000 long.
    EXPECT_EQ(WriteObjectRangeFile(a, nullptr, v, path.c_str(), f, 1000, 3000, 4000, 6000), 1);
    CoreFileClose(f);
    // Both objects must have their old limits again, the partner included, since the caller goes
    // on working with them.
    for (const PlayListEntry* o : {v, s}) {
        EXPECT_EQ(o->ple_StartZeit, 2000);
        EXPECT_EQ(o->ple_EndZeit, 10000);
        EXPECT_EQ(o->ple_StartSample, 0);
        EXPECT_EQ(o->ple_EndSample, 8000);
    }
    ProjektInfo* b = Arrangement();
    ASSERT_NE(ReadBack(b, path, 0, 0), nullptr);
    const auto* rv = CountedListFirst<PlayListEntry>(Track(b, 0)->si_PlayListEntryList);
    const auto* rs = CountedListFirst<PlayListEntry>(Track(b, 1)->si_PlayListEntryList);
    ASSERT_NE(rv, nullptr);
    ASSERT_NE(rs, nullptr);
    EXPECT_EQ(rv->ple_EndZeit - rv->ple_StartZeit, 3000);
    EXPECT_EQ(rv->ple_StartSample, 1000);
    EXPECT_EQ(rv->ple_EndSample, 4000);
    EXPECT_EQ(rs->ple_StartSample, 1000) << "the partner shifted by the same amounts";
    EXPECT_EQ(rs->ple_EndZeit - rs->ple_StartZeit, 3000);
}

TEST_F(TakeFilesTest, SelectionSavesVideosTitlesAndLoneSoundsUnderTheNextFreeNames) {
    ProjektInfo* title = Media("titre.wav", 200000);
    ProjektInfo* picture = Media("image.wav", 200000);
    Track(title, 0)->si_Flags |= SI_TITLE;
    // Assigned, not added: the flags the wav file brought along would otherwise still make it a
    // sound.
    Track(picture, 0)->si_Flags = SI_PICTURE;
    ProjektInfo* a = Arrangement(4);
    struct Case {
        PlayListEntry* object;
        bool saved;
    } cases[] = {
        {Clip(a, 0, 0, "Clip", video, 8000), true},
        {Clip(a, 1, 0, "Partner", sound, 8000), false}, // left to its video
        {Clip(a, 1, 30000, "Seul", sound), true},
        {Clip(a, 0, 30000, "Image", picture), false},
        {Clip(a, 2, 0, "Titre", title), true},
        {Clip(a, 3, 0, "", sound), true}, // no name: the medium's
    };
    for (const Case& c : cases)
        c.object->ple_Flags |= PLE_SELECTED;
    // The common group is what makes the second object the video's partner. "Seul" lies on the
    // same track without a group and is therefore saved as a sound of its own.
    cases[0].object->ple_Group = cases[1].object->ple_Group = 3;
    Clip(a, 3, 50000, "Pas choisi", sound);
    // The video, the lone sound, the title and the nameless sound count. The partner, the picture
    // and the unselected clip do not.
    EXPECT_EQ(CountSavableSelectedObjects(a), 4);
    // With the plain name and 001 taken, the next free name is Clip002.tak; the content "pris"
    // shows later that the existing file was not overwritten.
    for (const char* taken : {"Clip.tak", "Clip001.tak"})
        testsupport::WriteFileText(takes + "/" + taken, "pris");
    const std::string titlePreset = folder.file("Titre.tfx");
    script.paths = {titlePreset}; // the title preset's dialog
    // The result is 1 for success, not the number of files written.
    EXPECT_EQ(SaveSelectedObjectsAsTakes(a, 0, 0, 0), 1);
    for (const char* name : {"Clip002.tak", "Seul.tak", "voix.tak"}) {
        const std::string path = takes + "/" + name;
        EXPECT_TRUE(CoreFileExists(path.c_str())) << name;
        std::string tree;
        if (CoreFileExists(path.c_str()))
            riffwalk::Walk(path, &tree);
    }
    EXPECT_EQ(testsupport::ReadFileText(takes + "/Clip.tak"), "pris");
    EXPECT_FALSE(CoreFileExists((takes + "/Partner.tak").c_str()));
    EXPECT_FALSE(CoreFileExists((takes + "/Image.tak").c_str()));
    EXPECT_TRUE(CoreFileExists(titlePreset.c_str())) << "the title goes through the title preset save";
    // The progress display must be closed once the command returns, or it would stay up after the
    // work is done.
    EXPECT_FALSE(GetStatusProgressState().running);
    // Nothing selected that can be saved: nothing written.
    for (const Case& c : cases)
        c.object->ple_Flags &= ~PLE_SELECTED;
    EXPECT_EQ(CountSavableSelectedObjects(a), 0);
    EXPECT_EQ(SaveSelectedObjectsAsTakes(a, 0, 0, 0), 0);
}

TEST_F(TakeFilesTest, MediumTakeAsksForTheNameAndTheChosenFolderStays) {
    const std::string elsewhere = folder.file("ailleurs");
    std::filesystem::create_directory(elsewhere);
    // With a folder: the first free name there, no dialog.
    ASSERT_EQ(SaveTakeFile(sound, takes.c_str()), 1);
    EXPECT_EQ(script.Count("FileDialog"), 0);
    std::string tree;
    if (riffwalk::Walk(takes + "/voix.tak", &tree))
        EXPECT_NE(tree.find("  LIST phys 2308\n"), std::string::npos) << tree;
    // Without: the dialog proposes voix001.tak; over an existing file "Annuler" shows it again.
    const std::string existing = elsewhere + "/pris.tak";
    testsupport::WriteFileText(existing, "pris");
    script.paths = {existing, elsewhere + "/neuf"};
    // The one scripted button, 2, answers the overwrite question for the first path, so the second
    // path is used in a second dialog.
    script.buttons = {2};
    ASSERT_EQ(SaveTakeFile(sound, nullptr), 1);
    EXPECT_EQ(script.Count("FileDialog"), 2);
    ASSERT_FALSE(script.asked.empty());
    EXPECT_NE(script.asked.front().find("voix001.tak"), std::string::npos) << script.asked.front();
    EXPECT_EQ(testsupport::ReadFileText(existing), "pris");
    EXPECT_TRUE(CoreFileExists((elsewhere + "/neuf.tak").c_str())) << "the extension is forced";
    char chosen[MAX_PATH] = {};
    GetTakesFolder(chosen, MAX_PATH);
    // Path comparison is lexical and tells "x" from "x/", so this also checks that the folder is
    // returned with a trailing separator.
    EXPECT_EQ(std::filesystem::path(chosen), std::filesystem::path(elsewhere + "/"));
    // A smart preview saves the medium of its first object.
    ProjektInfo* preview = Arrangement();
    Clip(preview, 0, 0, "Aperçu", video);
    // The preview is registered globally, so it is withdrawn right after the call and before any
    // check. The file is called clip.tak after the medium, not after the clip's name "Aperçu".
    SetSmartPreviewProjekt(preview);
    const int saved = SaveTakeFile(preview, takes.c_str());
    SetSmartPreviewProjekt(nullptr);
    EXPECT_EQ(saved, 1);
    EXPECT_TRUE(CoreFileExists((takes + "/clip.tak").c_str()));
    // A cancelled dialog saves nothing.
    script.asked.clear();
    // Both scripted paths are used up by now, so the dialog is answered as cancelled.
    EXPECT_EQ(SaveTakeFile(sound, nullptr), 0);
    EXPECT_EQ(script.Count("FileDialog"), 1);
}

TEST_F(TakeFilesTest, FailuresWriteNothingAndLoseNothing) {
    ProjektInfo* a = Arrangement();
    PlayListEntry* o = Clip(a, 0, 0, "Voix", sound);
    EXPECT_EQ(WriteObjectClipboardFile(a, nullptr, nullptr, "x.tak", nullptr), 0);
    EXPECT_EQ(SaveTakeFile(nullptr, takes.c_str()), 0);
    // A folder that cannot hold the file: reported, nothing saved.
    SetTakesFolder(folder.file("absent/plus/loin").c_str());
    o->ple_Flags |= PLE_SELECTED;
    shown.clear();
    script.asked.clear();
    EXPECT_EQ(SaveSelectedObjectsAsTakes(a, 0, 0, 0), 0);
    // The count is over both kinds of message, so it does not matter which one is shown, but the
    // user must see exactly one.
    EXPECT_EQ(script.Count("Requester") + script.Count("MessageBox"), 1) << "the open failure is shown";
    // A damaged picture beside the medium gives no thumbnail, and the take is still written.
    testsupport::WriteFileText(std::string(sound->pi_DirName) + "/voix.jpg", "pas une image");
    const std::string path = Write(a, o, "abimee.tak");
    std::string tree;
    if (riffwalk::Walk(path, &tree))
        EXPECT_EQ(tree.find("tmbi"), std::string::npos) << tree;
}

TEST_F(TakeFilesTest, MovieThumbnailIsThePictureTheUserChose) {
    DiscProjectInfo disc;
    const std::string out = folder.file("film.mfi");
    // Writes a form that holds nothing but the thumbnail. MMIO_CREATE empties the file each time,
    // so a walk sees only the latest call. Result 0 means refused; 1 can also mean that there was
    // nothing to write.
    auto write = [&](const DiscProjectInfo* d) {
        HMMIO f = CoreFileOpen(out.c_str(), MMIO_CREATE | MMIO_READWRITE, 0);
        MMCKINFO form = {};
        EXPECT_EQ(OpenRiffForm(f, &form, CKID_KVOR), 1);
        const int r = WriteMovieThumbnail(d, out.c_str(), f);
        EXPECT_EQ(CloseChunk(f, &form), 1);
        CoreFileClose(f);
        return r;
    };
    EXPECT_EQ(write(&disc), 0) << "no arrangement open";
    ProjektInfo* a = Arrangement();
    int view = 0;
    // Any non-null pointer makes the arrangement count as visible. It points at a local variable,
    // so it is cleared at the end of the test, before the fixture closes the arrangement.
    a->pi_View = &view; // shown in a document view
    ASSERT_EQ(GetFirstVisibleArrangement(), a);
    EXPECT_EQ(write(nullptr), 0);
    EXPECT_EQ(write(&disc), 1);
    std::string tree;
    if (riffwalk::Walk(out, &tree))
        EXPECT_EQ(tree.find("tmpd"), std::string::npos) << "no thumbnail, nothing written";
    const std::string chosen = folder.file("choisie.jpg");
    ASSERT_TRUE(Picture(chosen, "rgb(10,200,30)"));
    // Kind and path belong together: the path is filled in for a picture that comes from a file.
    // Before this the same disc succeeded without writing a thumbnail.
    disc.dpi_Picture.pd.pd_Kind = PICTURE_KIND_FILE;
    std::snprintf(disc.dpi_Picture.pd.pd_Path, sizeof disc.dpi_Picture.pd.pd_Path, "%s", chosen.c_str());
    EXPECT_EQ(write(&disc), 1);
    tree.clear();
    if (riffwalk::Walk(out, &tree))
        EXPECT_NE(tree.find("  tmpd 280\n  tmbi 40\n  tmbd "), std::string::npos) << tree;
    a->pi_View = nullptr;
}

} // namespace
