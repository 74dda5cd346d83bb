// The project loader: which road a file takes, the result of each kind of file in each mode, the
// requester texts of a failed load, the usage counters, the fitting of a loaded medium to its
// arrangement, and the names it keeps for later.
#include "project/ProjectLoader.h"

#include "ConfigurationFixture.h"
#include "PhysicalProjectsFixture.h"

#include "project/FileRecordLayouts.h"
#include "project/MediaTypeDetection.h"
#include "project/PhysicalProjects.h"
#include "project/ProjectWriter.h"
#include "project/WaveProjectFiles.h"

#include "core/AppServices.h"
#include "core/ConfigurationManager.h"
#include "core/IniFile.h"
#include "core/ProgramPaths.h"
#include "model/ModelFileServices.h"
#include "model/ProjectFinding.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

using physicaltest::PhysicalProjectsTest;
using physicaltest::WriteWave;
using projectreadtest::Bytes;
using projectreadtest::Chunk;
using projectreadtest::Form;
using projectreadtest::VipHeader;

std::vector<std::string> g_Counted;

class ProjectLoaderTest : public PhysicalProjectsTest {
protected:
    void SetUp() override {
        PhysicalProjectsTest::SetUp();
        g_Counted.clear();
        RegisterProjectLoaderServices();
        TModelFileServices services = ModelFileServices();
        services.countUsage = [](const char* section, const char* name) {
            g_Counted.push_back(std::string(section) + ":" + name);
        };
        SetModelFileServices(&services);
        ForgetRememberedIFIType();
        // Decoded and split media go to an HD folder of this test's own.
        std::filesystem::create_directories(folder.file("hd"));
        ASSERT_EQ(SetConfiguredDirectory(CONFIGURED_DIR_HD, nullptr, folder.file("hd/").c_str(), 0), S_OK);
    }
    void TearDown() override {
        SetModelFileServices(nullptr);
        PhysicalProjectsTest::TearDown();
    }
    std::string Arrangement(const std::string& name) {
        return File(name, Form({Chunk("SVIP", VipHeader(2))}));
    }
    // A six-channel WAVE file of 16-bit silence.
    std::string Surround(const std::string& name) {
        CFileRecord r(44 + 6 * 2 * 480);
        r.PutBytes(0, "RIFF", 4);
        r.PutU32(4, static_cast<uint32_t>(r.Size() - 8));
        r.PutBytes(8, "WAVEfmt ", 8);
        r.PutU32(16, 16);
        r.PutI16(20, 1);
        r.PutI16(22, 6);
        r.PutU32(24, 48000);
        r.PutU32(28, 48000 * 12);
        r.PutI16(32, 12);
        r.PutI16(34, 16);
        r.PutBytes(36, "data", 4);
        r.PutU32(40, 6 * 2 * 480);
        const std::string path = folder.file(name);
        projectreadtest::WriteBytes(path, Bytes(r.Data(), r.Data() + r.Size()));
        return path;
    }
};

struct LoadCase {
    const char* name;
    std::string path;
    int mode;
    DWORD loadFlags;
    DWORD options;
    HRESULT result;
    bool project;
    int32_t type; // the import type the loader ended with (-1: never asked)
};

void RunCases(const std::vector<LoadCase>& cases, ProjektInfo* parent) {
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        ForgetRememberedIFIType();
        CProjectLoader loader(c.path.c_str(), nullptr);
        ProjektInfo* p = reinterpret_cast<ProjektInfo*>(1);
        EXPECT_EQ(loader.Load(&p, c.mode, parent, c.loadFlags, c.options, -1, 120.0f), c.result);
        EXPECT_EQ(p != nullptr, c.project);
        EXPECT_EQ(loader.GetImportType(), c.type);
        if (p && p->pi_Type == PI_TYPE_ARRANGEMENT)
            DeleteProjekt(p);
    }
}

// Disc projects and movie files go to the disc host (which answers nothing yet); arrangement
// files and albums to the project reader, by extension or with option 0x1000 by content; every
// other file to the builders.
TEST_F(ProjectLoaderTest, RoadChoiceByNameAndContent) {
    ProjektInfo* a = NewArrangement(4);
    ASSERT_NE(a, nullptr);
    const std::string svip = Arrangement("film.OVQ");
    std::filesystem::copy_file(svip, folder.file("film.OV_"));
    std::filesystem::copy_file(svip, folder.file("film.dat"));
    std::filesystem::copy_file(svip, folder.file("projet.DIP"));
    const std::string movie = File("films.xyz", Form({Chunk("OVKH", Bytes(16, 0))}));
    const std::string album = File("liste.ALB", Bytes{'t', 'e', 'x', 't'});
    const std::vector<LoadCase> cases = {
        {"disc project by name, never classified", folder.file("projet.DIP"), PLM_MEDIA, 0, 0, PLR_NO_PROJECT,
         false, -1},
        {"movie file by content", movie, PLM_MEDIA, 0, 0, PLR_NO_PROJECT, false, -1},
        {"arrangement by extension", svip, PLM_ALONE, 0, PLO_QUIET, S_OK, true, IFI_TYPE_ARRANGEMENT},
        {"arrangement, last letter _", folder.file("film.OV_"), PLM_ALONE, 0, PLO_QUIET, S_OK, true,
         IFI_TYPE_ARRANGEMENT},
        {"arrangement by content with 0x1000", folder.file("film.dat"), PLM_ALONE, 0,
         PLO_BY_CONTENT | PLO_QUIET, S_OK, true, IFI_TYPE_ARRANGEMENT},
        {"arrangement content, physical road: unsupported", folder.file("film.dat"), PLM_ALONE, 0, 0, S_OK,
         false, IFI_TYPE_ARRANGEMENT},
        {"album that is no album", album, PLM_ALONE, 0, 0, E_FAIL, false, 0},
        {"missing arrangement", folder.file("absent.OVQ"), PLM_ALONE, 0, 0, PLR_FILE_NOT_FOUND, false, -1},
    };
    RunCases(cases, a);
    // Only the arrangements that were read counted, under their extension.
    EXPECT_EQ(g_Counted,
              (std::vector<std::string>{"IMPORT_TYPES:.OVQ", "IMPORT_TYPES:.OV_", "IMPORT_TYPES:.dat"}));
}

// What each kind of file and each mode give: the result code, a project or none.
// A file is read for its kind and channels once while it stays as it was; rewritten in place
// (even to the same size), replaced or removed, it is read again.
TEST_F(ProjectLoaderTest, FilesChangedAfterTheyWereClassifiedAreClassifiedAnew) {
    const std::string path = WriteWave(folder.file("clip.wav"), 4800);
    const auto typeOf = [&] {
        ForgetRememberedIFIType();
        return ImportGetImportType(path.c_str(), nullptr);
    };
    const auto patch = [&](std::streamoff offset, const std::string& bytes) {
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(offset);
        f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    };
    // Older than the questions: the answers are kept.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(typeOf(), IFI_TYPE_WAVE);
        EXPECT_EQ(GetIFIModeChannels(path.c_str(), 0), 1);
    }
    // The same bytes as stereo: two channels, four bytes a frame.
    patch(22, std::string("\x02\x00", 2));
    patch(32, std::string("\x04\x00", 2));
    EXPECT_EQ(GetIFIModeChannels(path.c_str(), 0), 2);
    EXPECT_EQ(typeOf(), IFI_TYPE_WAVE);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(GetIFIModeChannels(path.c_str(), 0), 2);
    patch(8, "JUNK"); // no WAVE form any more
    EXPECT_NE(typeOf(), IFI_TYPE_WAVE);
    EXPECT_EQ(GetIFIModeChannels(path.c_str(), 0), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_NE(typeOf(), IFI_TYPE_WAVE);
    // Replaced by another file under the same name, then removed.
    std::filesystem::remove(path);
    WriteWave(path, 4800);
    EXPECT_EQ(typeOf(), IFI_TYPE_WAVE);
    EXPECT_EQ(GetIFIModeChannels(path.c_str(), 0), 1);
    std::filesystem::remove(path);
    EXPECT_EQ(typeOf(), IFI_TYPE_CANNOT_OPEN);
    EXPECT_EQ(GetIFIModeChannels(path.c_str(), 0), 0);
}

TEST_F(ProjectLoaderTest, ResultOfEachKindAndMode) {
    ProjektInfo* a = NewArrangement(4);
    ASSERT_NE(a, nullptr);
    const std::string wav = WriteWave(folder.file("chant.wav"), 4800);
    const std::string surround = Surround("six.wav");
    const std::string empty = File("vide.mp3", Bytes{});
    const std::string text =
        File("notes.txt", Bytes{'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l'});
    const std::string midi = File("air.mid", Bytes{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 1, 0, 96});
    const std::string effect = File("flou.VFX", Bytes(32, 7));
    const std::string morph = File("morph.M3D", Bytes(32, 7));
    const std::string title = folder.file("titre.TFX");
    const std::vector<LoadCase> cases = {
        {"wave, alone", wav, PLM_ALONE, 0, 0, S_OK, true, IFI_TYPE_WAVE},
        {"missing", folder.file("absent.wav"), PLM_ALONE, 0, 0, PLR_FILE_NOT_FOUND, false,
         IFI_TYPE_CANNOT_OPEN},
        {"empty", empty, PLM_ALONE, 0, 0, PLR_FILE_EMPTY, false, PLT_EMPTY},
        {"unknown", text, PLM_ALONE, 0, 0, E_FAIL, false, 0},
        {"MIDI: no builder yet", midi, PLM_ALONE, 0, 0, PLR_NO_PROJECT, false, PLT_MIDI_1},
        {"surround wave as a hard-disk project", surround, PLM_ALONE, PLF_WAVE_AS_HDP, 0, PLR_NO_PROJECT,
         false, IFI_TYPE_WAVE},
        {"unregistered effect module counts as missing", effect, PLM_ALONE, 0, 0, PLR_FILE_NOT_FOUND, false,
         PLT_VIDEO_EFFECT},
        {"effect module while a project is read", effect, PLM_OBJECT_SOURCE, 0, 0, PLR_NO_PROJECT, false,
         PLT_VIDEO_EFFECT},
        {"3D effect: module not registered", morph, PLM_ALONE, 0, 0, PLR_FILE_NOT_FOUND, false,
         PLT_3D_EFFECT},
        {"3D effect while a project is read", morph, PLM_OBJECT_SOURCE, 0, 0, PLR_NO_PROJECT, false,
         PLT_3D_EFFECT},
        {"title in mode 2: taken as present, no builder yet", title, PLM_WAVE_PROJECT, 0, 0, PLR_NO_PROJECT,
         false, PLT_TITLE},
    };
    RunCases(cases, a);
    EXPECT_FALSE(std::filesystem::exists(title));
    // Mode 4 finds the current arrangement when none is given, and fails without one; mode 5 never
    // asks for one.
    RunCases({{"wave, no arrangement", wav, PLM_NO_CHECKS, 0, 0, PLR_NO_ARRANGEMENT, false, -1}}, nullptr);
    SetCurrentArrangement(a);
    RunCases({{"wave, current arrangement", wav, PLM_NO_CHECKS, 0, 0, S_OK, true, IFI_TYPE_WAVE}}, nullptr);
    SetCurrentArrangement(nullptr);
    EXPECT_EQ(LoadProjektFileDefault(wav.c_str(), nullptr, 0, 0), FindProjektForPath(wav.c_str()));
    EXPECT_TRUE(std::filesystem::exists(wav));
}

// A wave file read as a hard-disk project is a preview: its names end in ".PRV"; read in place it
// keeps the name of the file it is.
TEST_F(ProjectLoaderTest, PreviewNamesOnlyForProjectsNotReadInPlace) {
    ProjektInfo* a = NewArrangement(4);
    ASSERT_NE(a, nullptr);
    const std::string wav = WriteWave(folder.file("chant.wav"), 4800);
    ProjektInfo* p = nullptr;
    ASSERT_EQ(LoadProjektFileEx(&p, wav.c_str(), PLM_OBJECT_SOURCE, a, 0, 0, -1, 120.0f, nullptr), S_OK);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->pi_FileName, "chant.wav");
    CloseProjekt(p);
    ASSERT_EQ(LoadProjektFileEx(&p, wav.c_str(), PLM_ALONE, nullptr, PLF_WAVE_AS_HDP | PLF_NO_REUSE, 0, -1,
                                120.0f, nullptr),
              S_OK);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->pi_FileName, "chant.PRV");
    EXPECT_EQ(std::string(p->pi_SourceFileName), wav);
}

// The requester of a failed load: only with loadFlags 0x8, in the words of the failure.
TEST_F(ProjectLoaderTest, FailureReportSaysWhatWentWrong) {
    const std::string missing = folder.file("absent.wav");
    const std::string empty = File("vide.wav", Bytes{});
    const std::string text = File("notes.txt", Bytes(12, 'a'));
    const char* hint = "\n\nVeuillez vous assurer que le lecteur concerné n'est pas plein ou protégé.";
    struct Case {
        std::string path;
        DWORD loadFlags;
        std::string message; // empty: nothing shown
        bool hint;
    } cases[] = {
        {missing, PLF_REPORT,
         missing + "\nfichier introuvable.\nvérifiez le chemin d'accès et le nom du fichier.", false},
        {empty, PLF_REPORT, "Le fichier\n'" + empty + "'\nest vide !", false},
        {text, PLF_REPORT, "Le format de fichier de \n" + text + "\nne peut être lu.", true},
        {text, 0, "", false},
        {missing, 0, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " " + std::to_string(c.loadFlags));
        shown.clear();
        ForgetRememberedIFIType();
        EXPECT_EQ(LoadProjektFile(c.path.c_str(), PLM_ALONE, nullptr, c.loadFlags, 0, -1, 120.0f, nullptr),
                  nullptr);
        if (c.message.empty()) {
            EXPECT_TRUE(shown.empty());
            continue;
        }
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].rfind(c.message, 0), 0u) << shown[0];
        EXPECT_EQ(shown[0].find(hint) != std::string::npos, c.hint) << shown[0];
        EXPECT_LE(shown[0].size(), static_cast<size_t>(PLM_REPORT_MAX));
    }
}

// A medium for an arrangement: counted, its range its whole length, its tempo its own only when
// it really differs from the arrangement's.
TEST_F(ProjectLoaderTest, MediaForAnArrangementAreFittedAndCounted) {
    ProjektInfo* a = NewArrangement(4);
    ASSERT_NE(a, nullptr);
    a->pi_BPM = 120.0;
    const std::string wav = WriteWave(folder.file("chant.wav"), 4800);
    ProjektInfo* p = LoadProjektFile(wav.c_str(), PLM_MEDIA, a, 0, 0, -1, 120.0f, nullptr);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->RangeInfo.ri_Left, 0);
    EXPECT_EQ(p->RangeInfo.ri_Right, 4800);
    EXPECT_EQ(p->pi_Ruvi.ruvi_FG, -1);
    EXPECT_EQ(g_Counted, std::vector<std::string>{"IMPORT_TYPES:.wav"});
    EXPECT_NE(GetNextObjectColour(), 0u);

    struct Tempo {
        double initial;
        double expected;
    } tempos[] = {{0.0, 120.0}, {-5.0, 120.0}, {100.0, 100.0}, {120.0000001, 120.0}, {120.00001, 120.00001}};
    for (const Tempo& t : tempos) {
        SCOPED_TRACE(t.initial);
        p->pi_BPMInitial = t.initial;
        p->pi_BPM = 77.0;
        CProjectLoader loader(wav.c_str(), nullptr);
        ProjektInfo* q = p;
        ASSERT_EQ(loader.PostProcessMedia(&q, a, 120.0f), S_OK);
        EXPECT_DOUBLE_EQ(q->pi_BPM, t.expected);
    }
    // A wave project for an arrangement whose range is empty gets its whole length.
    p->RangeInfo.ri_Left = p->RangeInfo.ri_Right = 100;
    CProjectLoader loader(wav.c_str(), nullptr);
    loader.PostProcessWaveProject(p);
    EXPECT_EQ(p->RangeInfo.ri_Right, 100 + 4800);
}

// The counter names: a surround file and a picture with its companion.
TEST_F(ProjectLoaderTest, CounterNamesOfSurroundFilesAndPictureCompanions) {
    const std::string surround = Surround("six.wav");
    const std::string jpg = File("photo.jpg", Bytes(16, 1));
    const std::string alone = File("seule.jpg", Bytes(16, 1));
    File("photo.jpx", Bytes(16, 2));
    for (const std::string& path : {surround, jpg, alone}) {
        CProjectLoader loader(path.c_str(), nullptr);
        loader.CountImport();
    }
    EXPECT_EQ(g_Counted, (std::vector<std::string>{"IMPORT_TYPES:.wav_Surround", "IMPORT_TYPES:.jpg-jpx",
                                                   "IMPORT_TYPES:.jpg"}));
}

// The name of the last file looked for in vain, cut to the caller's buffer; every new load
// forgets it.
TEST_F(ProjectLoaderTest, LastMissingFileIsCutToTheBufferAndForgotten) {
    ProjektInfo* a = NewArrangement(4);
    ASSERT_NE(a, nullptr);
    const std::string missing = folder.file("absent.wav");
    EXPECT_EQ(LoadProjektFile(missing.c_str(), PLM_WAVE_PROJECT, a, 0, 0, -1, 120.0f, nullptr), nullptr);
    char full[MAX_PATH];
    GetLastMissingProjectFile(full, sizeof full);
    EXPECT_EQ(std::string(full), missing);
    char small[6] = {'x', 'x', 'x', 'x', 'x', 'x'};
    GetLastMissingProjectFile(small, sizeof small);
    EXPECT_EQ(std::string(small), missing.substr(0, 5));
    GetLastMissingProjectFile(small, 0); // nothing written
    EXPECT_EQ(std::string(small), missing.substr(0, 5));
    GetLastMissingProjectFile(nullptr, 10);
    CProjectLoader next(missing.c_str(), nullptr);
    GetLastMissingProjectFile(full, sizeof full);
    EXPECT_STREQ(full, "");
}

// A path of 260 characters or more is refused, never cut to another file's name.
TEST_F(ProjectLoaderTest, OverlongPathsAreRefused) {
    const std::string wav = WriteWave(folder.file("chant.wav"), 480);
    const std::string longPath = folder.file(std::string(300, 'a') + ".wav");
    CProjectLoader loader(longPath.c_str(), nullptr);
    ProjektInfo* p = nullptr;
    EXPECT_EQ(loader.Load(&p, PLM_ALONE, nullptr, 0, 0, -1, 120.0f), PLR_FILE_NOT_FOUND);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(loader.Load(nullptr, PLM_ALONE, nullptr, 0, 0, -1, 120.0f), E_POINTER);
}

// The 3D modules come from the program's "RegModule" folder under the profile's plain file name.
TEST_F(ProjectLoaderTest, TransitionModulesLieInTheProgramsModuleFolder) {
    struct Case {
        int32_t type;
        std::string ending;
    } cases[] = {{PLT_3D_EFFECT, "/RegModule/morph.dll"},
                 {PLT_3D_TRANSITION, "/RegModule/tiles.dll"},
                 {IFI_TYPE_WAVE, ""}};
    for (const Case& c : cases) {
        CFileType known;
        known.m_Type = c.type;
        CProjectLoader loader(folder.file("x.T3D").c_str(), &known);
        char out[MAX_PATH] = {'?'};
        loader.GetTransitionModulePath(out);
        const std::string path = out;
        EXPECT_EQ(path.size() >= c.ending.size() &&
                      path.compare(path.size() - c.ending.size(), c.ending.size(), c.ending) == 0,
                  true)
            << path;
        EXPECT_EQ(path.empty(), c.ending.empty()) << path;
    }
}

} // namespace

namespace {

using configtest::ScopedConfiguration;

// An effect preset plays on the preview medium among the default files, never on the media its
// list names; a 3D effect has none.
TEST_F(ProjectLoaderTest, EffectPresetsLoadTheirPreviewMedium) {
    ScopedConfiguration configuration(folder.file("config"));
    char preview[MAX_PATH] = {};
    GetProgramFolderPath(preview, "Default", "PreviewAFX.WAV", false);
    ASSERT_NE(preview[0], '\0');
    std::filesystem::create_directories(std::filesystem::path(preview).parent_path());
    WriteWave(preview, 2400);
    CFileRecord listed(FILE_PHYSICAL_PROJECT_SIZE);
    listed.Put(fpp::Folder, folder.file("ailleurs").c_str());
    listed.Put(fpp::Name, "absent.wav");
    const projectreadtest::Node physList = projectreadtest::List(
        "phys", {Chunk("file", Bytes(listed.Data(), listed.Data() + FILE_PHYSICAL_PROJECT_SIZE))});
    struct Case {
        const char* header;
        bool previewLoaded;
    } cases[] = {{"SAFX", true}, {"S3FX", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        kinds.clear();
        const std::string preset =
            File(std::string("effet_") + c.header + ".afx", Form({Chunk(c.header, VipHeader(2)), physList}));
        ProjektInfo* p = Read(preset);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(MissingDialogs(), 0);
        ProjektInfo* medium = FindProjektForPath(preview);
        ASSERT_EQ(medium != nullptr, c.previewLoaded);
        if (medium) {
            EXPECT_EQ(medium->pi_PhysIndex, 0);
            EXPECT_NE(medium->pi_Flags & PI_FLAG_KEEP_ON_DISK, 0u);
            EXPECT_EQ(medium->pi_Size, 2400);
            CloseProjekt(medium);
        }
        DeleteProjekt(p);
    }
}

} // namespace

namespace {

int32_t FirstTrackChannels(ProjektInfo* p) {
    const SampleInfo* t = CountedListFirst<SampleInfo>(p->pi_SampleInfoList);
    return t ? t->si_Channels : 0;
}

std::string Shell(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        pclose(pipe);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

// Files made by sox, ffmpeg and oggenc take the road their kind gives: WAVE files of each width,
// channel count and rate load to the length soxi reads, at the arrangement's rate (a file of
// another rate converted, its length scaled); an Ogg file to the length oggdec decodes; an MP3
// file to the length and channels of ffmpeg's decode; the kinds without a builder yet are told
// apart and give no project.
TEST_F(ProjectLoaderTest, FilesOfOutsideToolsAreToldApartAndLoadToWhatTheToolsRead) {
    ProjektInfo* a = NewArrangement(4);
    ASSERT_NE(a, nullptr);
    const std::string q = "'";
    struct Case {
        const char* name;
        std::string command; // OUT stands for the file
        int32_t type;
        bool project;
    } cases[] = {
        {"u8 mono 44100.wav", "sox -n -r 44100 -c 1 -b 8 OUT synth 0.25 sine 440", IFI_TYPE_WAVE, true},
        {"s16 stereo 48000.wav", "sox -n -r 48000 -c 2 -b 16 OUT synth 0.3 sine 300", IFI_TYPE_WAVE, true},
        {"s16 mono 48000.wav", "sox -n -r 48000 -c 1 -b 16 OUT synth 0.2 sine 500", IFI_TYPE_WAVE, true},
        {"s8 stereo 44100.wav", "sox -n -r 44100 -c 2 -b 8 OUT synth 0.2 sine 700", IFI_TYPE_WAVE, true},
        {"tone.ogg", "sox -n -r 44100 -c 2 -b 16 -t wav - synth 0.5 sine 440 | oggenc -Q -o OUT -", PLT_OGG,
         true},
        {"tone.mp3",
         "ffmpeg -v error -f lavfi -i sine=frequency=440:sample_rate=44100 -t 0.3 -c:a libmp3lame OUT",
         PLT_EXTRACTED_AUDIO, true},
        {"clip.mp4",
         "ffmpeg -v error -f lavfi -i testsrc=size=64x48:rate=25 -t 0.2 -pix_fmt yuv420p -c:v mpeg4 OUT",
         PLT_VIDEO, false},
        {"image.png", "ffmpeg -v error -f lavfi -i testsrc=size=32x32 -frames:v 1 OUT", PLT_PICTURE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.file(c.name);
        std::string command = c.command;
        command.replace(command.find("OUT"), 3, q + path + q);
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        ForgetRememberedIFIType();
        CProjectLoader loader(path.c_str(), nullptr);
        ProjektInfo* p = nullptr;
        const HRESULT r = loader.Load(&p, PLM_MEDIA, a, 0, 0, -1, 120.0f);
        EXPECT_EQ(loader.GetImportType(), c.type);
        EXPECT_EQ(p != nullptr, c.project) << std::hex << r;
        if (!p)
            continue;
        if (c.type == PLT_EXTRACTED_AUDIO) {
            const std::string probe = "ffprobe -v error -of default=nw=1:nk=1 -show_entries stream=";
            const std::string channels = Shell(probe + "channels " + q + path + q);
            const std::string bytes = Shell("ffmpeg -v error -i " + q + path + q + " -f s16le - | wc -c");
            ASSERT_FALSE(channels.empty() || bytes.empty());
            const int64_t rate = std::stoll(Shell(probe + "sample_rate " + q + path + q));
            EXPECT_EQ(int64_t(p->pi_Size),
                      std::stoll(bytes) / 2 / std::stoll(channels) * a->pi_Periods / rate);
            EXPECT_EQ(p->pi_Periods, a->pi_Periods);
            EXPECT_EQ(std::to_string(p->pi_SampleInfoList.count == 1 ? FirstTrackChannels(p) : 0), channels);
            continue;
        }
        // soxi reads the decoded length of an Ogg file as oggdec gives it.
        const int64_t rate = std::stoll(Shell("soxi -r " + q + path + q));
        EXPECT_EQ(int64_t(p->pi_Size), std::stoll(Shell("soxi -s " + q + path + q)) * a->pi_Periods / rate);
        EXPECT_EQ(p->pi_Periods, a->pi_Periods);
        EXPECT_EQ(std::to_string(GetIFIModeChannels(path.c_str(), 0)), Shell("soxi -c " + q + path + q));
    }
}

} // namespace

namespace {

// A wave project whose media is gone but whose source (an Ogg file) is there: the media is made
// again only in the HD folder, never over a file, and the project then reads it from there. A
// missing wave project is found beside its arrangement.
TEST_F(ProjectLoaderTest, WaveProjectsFindOrRebuildTheirMediaOnlyInTheHdFolder) {
    ProjektInfo* a = NewArrangement(4);
    ASSERT_NE(a, nullptr);
    const std::string hd = folder.file("hd/"), sources = folder.file("sources/");
    std::filesystem::create_directories(sources);
    const std::string ogg = sources + "tone.ogg";
    ASSERT_EQ(
        std::system(("sox -n -r 44100 -c 1 -b 16 -t wav - synth 0.3 sine 440 | oggenc -Q -o '" + ogg + "' -")
                        .c_str()),
        0);
    // The wave project of the Ogg file, written as a hard-disk project, its decoded media then lost.
    ProjektInfo* w = LoadProjektFile(ogg.c_str(), PLM_ALONE, nullptr, 0, 0, -1, 120.0f, nullptr);
    ASSERT_NE(w, nullptr);
    const std::string decoded = std::string(w->pi_DirName) + w->pi_FileName;
    ASSERT_EQ(decoded.rfind(hd, 0), 0u) << decoded;
    const int32_t length = w->pi_Size;
    const std::string hdp = folder.file("tone.HDP");
    {
        CProjectSaveFile save(hdp.c_str());
        HMMIO f = save.Open();
        ASSERT_TRUE(f && WriteHdpFile(w, hdp.c_str(), f, 1) == 1 && save.Commit() == 1);
    }
    CloseProjekt(w);
    std::filesystem::remove(decoded);
    // A file where the source's own folder would take the wave: never written.
    const std::string beside = sources + "tone_ogg.WAV";
    projectreadtest::WriteBytes(beside, Bytes{'k', 'e', 'e', 'p'});

    ProjektInfo* p = LoadProjektFile(hdp.c_str(), PLM_WAVE_PROJECT, a, 0, 0, -1, 120.0f, nullptr);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(std::filesystem::exists(decoded));
    EXPECT_EQ(p->pi_Size, length);
    EXPECT_EQ(testsupport::ReadFileText(beside), "keep");
    CloseProjekt(p);

    // Moved beside its arrangement: found there through the loader's hint.
    std::filesystem::create_directories(folder.file("neu"));
    std::filesystem::rename(hdp, folder.file("neu/tone.HDP"));
    CProjectLoader loader(hdp.c_str(), nullptr, folder.file("neu/tone.HDP").c_str(), nullptr, nullptr);
    ProjektInfo* moved = nullptr;
    EXPECT_EQ(loader.Load(&moved, PLM_WAVE_PROJECT, a, 0, 0, -1, 120.0f), S_OK);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(std::string(loader.GetLoadedPath()), folder.file("neu/tone.HDP"));
    EXPECT_TRUE(loader.WasFoundElsewhere());
}

} // namespace

namespace {

// A video on a CD-ROM for an arrangement is copied first (the user names the copy), unless the
// caller says not to; a cancelled name ends the load; a file on a hard disk is never copied.
TEST_F(ProjectLoaderTest, VideosOnACdRomAreCopiedBeforeTheyLoad) {
    ProjektInfo* a = NewArrangement(4);
    ASSERT_NE(a, nullptr);
    testsupport::ScopedTempDir cd;
    const std::string video = cd.file("clip.mp4"), local = folder.file("clip.mp4");
    const std::string make =
        "ffmpeg -v error -f lavfi -i testsrc=size=64x48:rate=25 -t 0.2 -pix_fmt yuv420p -c:v mpeg4 '";
    ASSERT_EQ(std::system((make + video + "'").c_str()), 0);
    ASSERT_EQ(std::system((make + local + "'").c_str()), 0);
    const std::string exportFolder = folder.file("export/");
    std::filesystem::create_directories(exportFolder);
    ASSERT_EQ(SetConfiguredDirectory(CONFIGURED_DIR_EXPORT, nullptr, exportFolder.c_str(), 0), S_OK);
    const std::string mountinfo = folder.file("mountinfo");
    {
        std::ifstream own("/proc/self/mountinfo");
        std::string table((std::istreambuf_iterator<char>(own)), std::istreambuf_iterator<char>());
        table += "998 1 0:98 / " + std::filesystem::canonical(cd.path()).string() +
                 " ro - iso9660 LABEL=FILMS ro\n";
        std::ofstream(mountinfo) << table;
    }
    win32::SetMountInfoFileForTesting(mountinfo.c_str());
    const std::string copy = exportFolder + "copie.mp4";
    struct Case {
        const char* name;
        std::string path;
        DWORD loadFlags;
        bool answer; // the copy's name given
        HRESULT result;
        std::string loaded;
        size_t fileDialogs;
    } cases[] = {
        {"copied, then no video builder", video, 0, true, PLR_NO_PROJECT, copy, 1},
        {"name cancelled", video, 0, false, E_ABORT, video, 1},
        {"never copied", video, PLF_NO_VIDEO_COPY, true, PLR_NO_PROJECT, video, 0},
        {"on the hard disk", local, 0, true, PLR_NO_PROJECT, local, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(copy);
        size_t fileDialogs = 0;
        win32::SetAnswerHook([&](const win32::Question& q) {
            if (q.kind != "FileDialog")
                return q.defaultAnswer;
            ++fileDialogs;
            if (!c.answer)
                return IDCANCEL;
            *q.pathAnswer = copy;
            return IDOK;
        });
        ForgetRememberedIFIType();
        CProjectLoader loader(c.path.c_str(), nullptr);
        ProjektInfo* p = nullptr;
        EXPECT_EQ(loader.Load(&p, PLM_MEDIA, a, 0 | c.loadFlags, 0, -1, 120.0f), c.result);
        EXPECT_EQ(std::string(loader.GetLoadedPath()), c.loaded);
        EXPECT_EQ(fileDialogs, c.fileDialogs);
        EXPECT_EQ(std::filesystem::exists(copy), c.loaded == copy);
        if (c.loaded == copy)
            EXPECT_EQ(std::system(("cmp -s '" + video + "' '" + copy + "'").c_str()), 0);
    }
    win32::SetMountInfoFileForTesting(nullptr);
}

} // namespace
