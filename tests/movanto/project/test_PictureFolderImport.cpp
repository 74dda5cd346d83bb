// A new movie of a folder's pictures: the pictures in name order on the first track of a movie
// named after the folder, other files left out, a folder without pictures still a new movie, and
// a cancelled dialog or an empty folder nothing at all.
#include "project/PictureFolderImport.h"

#include "PhysicalProjectsFixture.h"
#include "ScriptedAnswers.h"

#include "audio/samples/StatusProgress.h"
#include "model/ModelFileServices.h"
#include "model/NewProjects.h"
#include "model/ProjektConstruction.h"
#include "project/MediaTypeDetection.h"
#include "project/ProjectFileHelpers.h"
#include "project/ProjectLoader.h"

#include <filesystem>
#include <strings.h>

namespace {

// The import types of the scan: wave files named "photo..." are the pictures (the loader builds
// no picture projects yet, see the loader stand-in below), other waves are waves.
class CPictureTypes : public IFileImportController {
public:
    // The name test comes before the extension test, so "photo1.wav" answers as a picture although
    // its extension is a wave's. "son.wav" falls through to the wave type, and "notes.txt" matches
    // neither and gets 0.
    int32_t QueryType(const char* file, DWORD*, DWORD) override {
        const std::string name = std::filesystem::path(file).filename().string();
        if (name.rfind("photo", 0) == 0)
            return IFI_TYPE_PICTURE;
        // A path without any dot gives null here, so the pointer is tested before the case-blind
        // comparison.
        const char* dot = std::strrchr(file, '.');
        return dot && strcasecmp(dot, ".wav") == 0 ? IFI_TYPE_WAVE : 0;
    }
    DWORD QueryProperty(DWORD, DWORD, DWORD, DWORD) override { return 0; }
    int32_t QueryModeChannels(const char*) override { return 0; }
    BOOL HasFilterForExtension(const char*) override { return FALSE; }
};

// What the document machinery does on the new-window command.
std::vector<ProjektInfo*> g_Made;
// Acts only while a description waits in GlobalNewProjekt and no result has been stored yet, so a
// repeated command cannot build a second project for the same request.
void NewDocument(UINT command) {
    if (command != ID_NELK_WINDOW_NEW || !GlobalNewProjekt || GlobalNewProjektResult)
        return;
    // The result goes back to the caller through the global. The same pointer is kept in g_Made,
    // whose size tells the tests whether a movie was made at all.
    GlobalNewProjektResult = NewProjekt(GlobalNewProjekt, NP_NO_MASTER);
    g_Made.push_back(GlobalNewProjektResult);
}

// The loader loads a "picture" as the wave file it is: without the scan's types.
ProjektInfo* (*g_RealLoad)(const char*, int, ProjektInfo*, DWORD, DWORD, int32_t, float) = nullptr;
// Points at the fixture's controller, so that the free function LoadAsWave can put it back after
// each load.
IFileImportController* g_ScanTypes = nullptr;
std::vector<std::string> g_Loaded;
// Takes the scan's controller away for the length of one real load and puts it back afterwards,
// since the files that follow must again be seen as pictures. The remembered type is dropped at
// both switches; otherwise an answer given under one controller could still be used under the
// other.
ProjektInfo* LoadAsWave(const char* path, int mode, ProjektInfo* parent, DWORD flags, DWORD options,
                        int32_t value, float tempo) {
    // Noted before the load, so the list shows each file that was asked for, in order, even if its
    // load fails.
    g_Loaded.push_back(std::filesystem::path(path).filename().string());
    SetFileImportController(nullptr);
    ForgetRememberedIFIType();
    ProjektInfo* p = g_RealLoad(path, mode, parent, flags, options, value, tempo);
    SetFileImportController(g_ScanTypes);
    ForgetRememberedIFIType();
    return p;
}

uint32_t g_Options = 0;
uint32_t Options() {
    return g_Options;
}

class PictureFolderImportTest : public physicaltest::PhysicalProjectsTest {
protected:
    // The loader services are registered before the table is copied, because the copy must already
    // hold the real loader. Only that one entry is then replaced, and the rest of the table goes
    // back as it was.
    void SetUp() override {
        PhysicalProjectsTest::SetUp();
        RegisterProjectLoaderServices();
        TModelFileServices services = ModelFileServices();
        // Has to be read before the entry is overwritten; otherwise LoadAsWave would call itself
        // without end.
        g_RealLoad = services.loadProjektFile;
        services.loadProjektFile = &LoadAsWave;
        SetModelFileServices(&services);
        g_ScanTypes = &types;
        g_Loaded.clear();
        SetFileImportController(&types);
        ForgetRememberedIFIType();
        SetAppCommandHandler(&NewDocument);
        SetProgramOptionQuery(&Options);
        g_Made.clear();
        g_Options = 0;
        script.Install();
    }
    // Undoes the hooks before the base class tears down. The controller is a member of this
    // fixture, so the global pointer to it must not outlive the test.
    void TearDown() override {
        SetProgramOptionQuery(nullptr);
        SetAppCommandHandler(nullptr);
        SetFileImportController(nullptr);
        ForgetRememberedIFIType();
        TModelFileServices services = ModelFileServices();
        services.loadProjektFile = g_RealLoad;
        SetModelFileServices(&services);
        PhysicalProjectsTest::TearDown();
    }
    std::string Folder(const std::string& name) {
        const std::string path = folder.file(name);
        std::filesystem::create_directory(path);
        return path;
    }

    CPictureTypes types;
    scriptedtest::ScriptedAnswers script;
};

TEST_F(PictureFolderImportTest, PicturesGoOnTheFirstTrackOfAMovieNamedAfterTheFolder) {
    const std::string vacances = Folder("Vacances");
    // Written out of name order, so the sorted result below cannot come from the order of
    // creation.
    for (const char* name : {"photo2.wav", "photo1.wav", "photo3.wav"})
        physicaltest::WriteWave(vacances + "/" + name, 4800);
    testsupport::WriteFileText(vacances + "/notes.txt", "pas une image");
    physicaltest::WriteWave(vacances + "/son.wav", 4800);
    std::filesystem::create_directory(vacances + "/sous-dossier");
    const std::vector<ScannedFile> scanned = ScanFolderFiles(vacances.c_str());
    std::vector<std::string> names;
    for (const ScannedFile& f : scanned)
        names.push_back(std::filesystem::path(f.path).filename().string() + ":" +
                        std::to_string(f.importType));
    // The subfolder is absent from the scan, while the text file is listed with type 0. Leaving
    // out other files is therefore the import's work, not the scan's.
    EXPECT_EQ(names, (std::vector<std::string>{"notes.txt:0", "photo1.wav:51", "photo2.wav:51",
                                               "photo3.wav:51", "son.wav:40"}));
    script.paths = {vacances};
    ASSERT_EQ(ImportPictureFolderCommand(), 1);
    ASSERT_EQ(script.Count("DirDialog"), 1);
    EXPECT_EQ(script.captions[0], "Choisir répertoire...");
    ASSERT_EQ(g_Made.size(), 1u);
    ProjektInfo* movie = g_Made[0];
    EXPECT_STREQ(movie->pi_FileName, "Vacances");
    std::vector<std::string> sources;
    // Reads the source names from the objects on the track. g_Loaded shows what was loaded, this
    // list what was placed, and both must agree.
    for (auto* o = CountedListFirst<PlayListEntry>(Track(movie, 0)->si_PlayListEntryList); o;
         o = CountedListNext(o))
        sources.push_back(o->ple_PI ? std::filesystem::path(o->ple_PI->pi_SourceFileName).filename().string()
                                    : std::string("?"));
    EXPECT_EQ(g_Loaded, (std::vector<std::string>{"photo1.wav", "photo2.wav", "photo3.wav"}))
        << "only the pictures are imported";
    EXPECT_EQ(sources, (std::vector<std::string>{"photo1.wav", "photo2.wav", "photo3.wav"}));
    // Each wave is 4800 long and starts where the one before ends: 0, 4800, then 9600.
    EXPECT_EQ(Objects(movie, 0), (std::vector<std::string>{"0-4800", "4800-9600", "9600-14400"}))
        << "each appended at the end";
    // The loop ends at the first index for which Track gives null, so the number of tracks need
    // not be known.
    for (int t = 1; Track(movie, t); ++t)
        EXPECT_TRUE(Objects(movie, t).empty()) << "track " << t;
    EXPECT_FALSE(GetStatusProgressState().running);
}

TEST_F(PictureFolderImportTest, FolderWithoutPicturesMakesAnEmptyMovieAndAnEmptyFolderNothing) {
    const std::string texts = Folder("Textes");
    testsupport::WriteFileText(texts + "/lisez-moi.txt", "texte");
    // This folder holds a file but no picture, which is enough for a new movie with an empty first
    // track.
    script.paths = {texts};
    ASSERT_EQ(ImportPictureFolderCommand(), 1);
    ASSERT_EQ(g_Made.size(), 1u);
    EXPECT_TRUE(Objects(g_Made[0], 0).empty());
    // With no file at all the command returns 0. g_Made is not cleared in between, so a size of 1
    // still means the movie of the first folder.
    script.paths = {Folder("Vide")};
    EXPECT_EQ(ImportPictureFolderCommand(), 0);
    EXPECT_EQ(g_Made.size(), 1u);
    // A cancelled dialog, and a folder that is not there.
    EXPECT_EQ(ImportPictureFolderCommand(), 0);
    // Only the path is built here; unlike Folder, nothing is created on disk.
    script.paths = {folder.file("absent")};
    EXPECT_EQ(ImportPictureFolderCommand(), 0);
    EXPECT_EQ(g_Made.size(), 1u);
}

} // namespace
