// The file-import controller: which row of the module table takes a file (files made by sox,
// ffmpeg, PIL and mido), whole-item extension matching, the next module, disabled rows, readers of
// a module, the file-dialog filters, and the MPEG module choice.
#include "Formate/import/AudioReader.h"
#include "Formate/import/ImportController.h"
#include "Formate/import/ImportModuleTests.h"
#include "RuViCore/CoreFile.h"
#include "Formate/import/VideoReaderWrapper.h"
#include "Formate/import/vids_avi.h"

#include "TestSupport.h"
#include "win32/messagebox.h"

#include <dshow.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// FindImportModule reports the row that took a file by such an id. Tests compare it as well as the
// type number, and these values have to match the ids in the module table.
const GUID kRiffRow = {0xC943F92D, 0x1A2C, 0x4094, {0x8D, 0x6D, 0xAA, 0xB4, 0xC6, 0xAA, 0xB9, 0x2F}};
const GUID kMidiRow = {0x27C14538, 0x9325, 0x4418, {0xA2, 0x4A, 0x6D, 0xA9, 0xFD, 0x4C, 0xBE, 0x4A}};
const GUID kDirectShowRow = {0x0C67C614, 0xF689, 0x4B80, {0x8E, 0xE4, 0xE9, 0x88, 0x95, 0x88, 0x8E, 0xE4}};

// Set once in SetUpTestSuite, which is static and so cannot fill a member of the fixture; At
// builds the paths from it.
std::string g_folder;

std::string At(const std::string& name) {
    return g_folder + "/" + name;
}

// Overwrites, so a second run in a folder that still holds the files does not throw.
void Copy(const std::string& from, const std::string& to) {
    fs::copy_file(At(from), At(to), fs::copy_options::overwrite_existing);
}

class ImportController : public ::testing::Test {
protected:
    // Runs once for the suite, because starting the outside tools is slow; the tests share the
    // files and must leave them unchanged. The base files have to exist before the copies at the
    // end are made.
    static void SetUpTestSuite() {
        g_folder = (testsupport::SandboxDir() / "import_controller").string();
        fs::create_directories(g_folder);
        const std::string py = testsupport::SystemPython();
        // A wave file from sox, a picture from PIL, a standard MIDI file from mido, an AVI from ffmpeg.
        ASSERT_EQ(
            testsupport::RunCommand("sox -n -r 44100 -c 2 -b 16 " + At("tone.wav") + " synth 0.2 sine 440"),
            0);
        ASSERT_EQ(testsupport::RunCommand(
                      py + " -c \"from PIL import Image; Image.new('RGB',(8,6),(9,80,200)).save('" +
                      At("picture.bmp") + "')\""),
                  0);
        ASSERT_EQ(
            testsupport::RunCommand(py +
                                    " -c \"import mido; m=mido.MidiFile(); t=mido.MidiTrack(); "
                                    "m.tracks.append(t); t.append(mido.Message('note_on',note=60,time=0)); "
                                    "t.append(mido.Message('note_off',note=60,time=96)); m.save('" +
                                    At("song.mid") + "')\""),
            0);
        // 0.4 seconds at 5 frames a second make a clip of two frames.
        ASSERT_EQ(testsupport::RunCommand(
                      "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=32x24:rate=5 "
                      "-t 0.4 -c:v mjpeg " +
                      At("clip.avi")),
                  0);
        // The temporary stream closes at the end of the statement and leaves a file of zero bytes.
        std::ofstream(At("empty.wav"));
        std::ofstream(At("noise.avi")) << "not an AVI at all";
        Copy("song.mid", "song.mi");    // look-alike of MID|MIDI
        Copy("song.mid", "song.MIDI");  // whole item, other case
        Copy("picture.bmp", "picture"); // no extension: ".ttt"
        Copy("picture.bmp", "picture.xyz");
    }
    void SetUp() override {
        // The wave row's test belongs to the project files; a wave file the wave reader opens
        // stands in for it here.
        ProgramFileTests tests;
        // Gives the import type, or 0 to let the search go on to the next row. It ignores the open
        // handle and lets the wave reader open the path itself.
        tests.waveImportType = [](HMMIO, const char* path) -> int32_t {
            IWOXBasicAudioReader* reader = CreateACMReader();
            const bool wave = reader && reader->CheckAudioFile(path) == S_OK;
            // The reader is released whether or not it took the file; the null check covers a
            // failed creation.
            if (reader)
                reader->Release();
            return wave ? 40 : 0;
        };
        SetProgramFileTests(&tests);
        // Each test gets a new controller, made after the file tests are registered.
        CreateFileImportController();
        controller = GetImportController();
        ASSERT_NE(controller, nullptr);
    }
    // Undoes what is global, so services set by one test do not reach the next.
    // TheMpegModuleFollowsTheDisplayModeAndTheOptions has destroyed the controller by then, so the
    // destroy call also has to cope with none being left.
    void TearDown() override {
        DestroyFileImportController();
        SetImportControllerServices(nullptr);
        SetProgramFileTests(nullptr);
    }
    // Borrowed from the global controller; it dangles once DestroyFileImportController has run.
    CFileImportController* controller = nullptr;
};

} // namespace

TEST_F(ImportController, TheFirstRowThatTakesAFileGivesItsType) {
    // A marker in the table for "some positive type", used where the reader itself names the type;
    // it is not a value FindImportModule has to return.
    constexpr int32_t kReaderType = 1000;
    struct Case {
        const char* file;
        uint32_t mode;
        int32_t type;
    } cases[] = {
        {"missing.wav", 0, -3},
        {"empty.wav", 0, -2},
        {"tone.wav", 0, 40},          // the RIFF row
        {"song.mid", 0, 48},          // the MIDI row's header test
        {"song.MIDI", 0, 48},         // whole item, any case
        {"song.mi", 0, 0},            // "MI" is no item of "MID|MIDI", and no picture either
        {"picture.bmp", 0, 51},       // the picture row
        {"picture", 0, 51},           // ".ttt" still reaches the picture test
        {"picture.xyz", 0, 51},       // as does an extension no row lists
        {"clip.avi", 0, kReaderType}, // an AVI reader, with the type it tells
        {"noise.avi", 1, 45},         // by extension alone, an outside format is not probed
        {"song.mid", 1, 48},          // by extension, the program's own formats are still probed
        {"song.mi", 1, 0},
    };
    for (const Case& c : cases) {
        GUID id = {};
        const int32_t type = controller->FindImportModule(At(c.file).c_str(), &id, c.mode);
        if (c.type == kReaderType)
            EXPECT_GT(type, 0) << c.file;
        else
            EXPECT_EQ(type, c.type) << c.file << " " << c.mode;
    }
    GUID id = {};
    EXPECT_EQ(controller->FindImportModule(At("song.mid").c_str(), &id, 0), 48);
    EXPECT_TRUE(IsEqualGUID(id, kMidiRow));
    EXPECT_EQ(controller->FindImportModule(nullptr, &id, 0), -3);
}

// With FIND_IMPORT_NEXT the id is input as well as output: the search resumes after the row it
// names and writes back the row it finds. Calling again with the same variable therefore walks the
// rows that take the file, here RIFF with 40, DirectShow with 105, then 0.
TEST_F(ImportController, TheNextModuleAndDisabledRows) {
    const std::string wav = At("tone.wav");
    GUID id = {};
    ASSERT_EQ(controller->FindImportModule(wav.c_str(), &id, 0), 40);
    ASSERT_TRUE(IsEqualGUID(id, kRiffRow));
    // Asked again after the RIFF row, the DirectShow media reading takes the wave file.
    EXPECT_EQ(controller->FindImportModule(wav.c_str(), &id, FIND_IMPORT_NEXT), 105);
    EXPECT_TRUE(IsEqualGUID(id, kDirectShowRow));
    // After the last row, and after an id no row has, nothing.
    EXPECT_EQ(controller->FindImportModule(wav.c_str(), &id, FIND_IMPORT_NEXT), 0);
    GUID unknown = {1, 2, 3, {4, 0, 0, 0, 0, 0, 0, 0}};
    EXPECT_EQ(controller->FindImportModule(wav.c_str(), &unknown, FIND_IMPORT_NEXT), 0);

    // Both start at values other than the expected ones, so the checks show that the call wrote
    // them.
    uint32_t moduleFlags = 7, kind = 0;
    ASSERT_EQ(controller->GetModuleFlags(kRiffRow, &moduleFlags, &kind), S_OK);
    EXPECT_EQ(moduleFlags, 0u);
    EXPECT_EQ(kind, 14u);
    ASSERT_EQ(controller->SetModuleFlags(kRiffRow, IMPORT_MODULE_DISABLED), S_OK);
    // Mode 0 starts from the first row whatever the id holds. With the RIFF row disabled, the same
    // wave file falls through to the DirectShow row and its 105.
    EXPECT_EQ(controller->FindImportModule(wav.c_str(), &id, 0), 105);
    EXPECT_EQ(controller->SetModuleFlags(unknown, 0), E_FAIL);
    EXPECT_EQ(controller->GetModuleFlags(unknown, nullptr, nullptr), E_FAIL);
}

// A row counts if it has the required bits and none of the excluded ones. "a.wav" passes with 0x8
// required while "a.bmp" does not, and excluding 0x4 removes the MIDI row. Case is ignored, but
// the extension has to equal a whole list item, so "a.pe" does not match inside "JPE".
TEST_F(ImportController, ExtensionsAreWholeItemsOfTheInclusionLists) {
    struct Case {
        const char* path;
        uint32_t required, excluded;
        bool expected;
    } cases[] = {
        {"a.mpg", 0, 0, true},
        {"a.MpG", 0, 0, true},
        {"a.mpgx", 0, 0, false}, // no prefix match
        {"a.jpe", 0, 0, true},
        {"a.pe", 0, 0, false},
        {"a.jpegs", 0, 0, false},
        {"a", 0, 0, false},
        {"a.", 0, 0, false},
        {"a.mid", 0, 0, true},
        {"a.mid", 0, 0x4, false}, // the MIDI row is one of
                                  // the program's own
                                  // formats
        {"a.wav", 0x8, 0, true},
        {"a.bmp", 0x8, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HasImportExtension(c.path, c.required, c.excluded), c.expected) << c.path;
    // The outside formats leave out the program's own ones, so "mid" is refused here although
    // HasImportExtension knows it.
    EXPECT_TRUE(HasOutsideImportExtension("clip.AVI"));
    EXPECT_FALSE(HasOutsideImportExtension("song.mid"));
    EXPECT_FALSE(HasImportExtension(nullptr, 0, 0));
}

TEST_F(ImportController, ReadersOfAModule) {
    IWOXVideoImportPlugIn* reader = nullptr;
    EXPECT_EQ(controller->GetReaderForModule(GUID{}, &reader, 0), E_FAIL);
    EXPECT_EQ(controller->GetReaderForModule(WOX_MODULE_ID_INTERNAL_AVI, nullptr, 0), E_POINTER);
    // The representative, without a reference of its own.
    ASSERT_EQ(controller->GetReaderForModule(WOX_MODULE_ID_INTERNAL_AVI, &reader, 0), S_OK);
    IWOXVideoImportPlugIn* representative = nullptr;
    int32_t count = 0;
    ASSERT_EQ(controller->GetModuleCount(&count), S_OK);
    bool found = false;
    // Finds the representative again by comparing pointers: it must be the very object one of the
    // rows holds, not an equal reader made on request.
    for (int32_t i = 0; i < count; ++i)
        if (controller->GetModulePlugIn(i, &representative, 0) == S_OK && representative == reader)
            found = true;
    EXPECT_TRUE(found);
    // Valid indexes run from 0 to count - 1, so the count itself and -1 are refused.
    EXPECT_EQ(controller->GetModulePlugIn(count, &representative, 0), E_FAIL);
    EXPECT_EQ(controller->GetModulePlugIn(-1, &representative, 0), E_FAIL);
    // A reader of its own: the built-in AVI reader is not pooled.
    reader = nullptr;
    ASSERT_EQ(controller->GetReaderForModule(WOX_MODULE_ID_INTERNAL_AVI, &reader, IMPORT_READER_OWN), S_OK);
    ASSERT_NE(reader, nullptr);
    CWOXVideoReaderWrapper* wrapper = AsReaderWrapper(reader);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(wrapper->Pool(), nullptr);
    // With IMPORT_READER_OWN the reference belongs to the caller, so it has to be given back here.
    reader->Release();
    // An internal module has no factory: the out value stays as it was.
    IWOXVideoImportPlugIn* untouched = reinterpret_cast<IWOXVideoImportPlugIn*>(uintptr_t(8));
    EXPECT_EQ(controller->GetReaderForModule(kRiffRow, &untouched, IMPORT_READER_OWN), S_OK);
    EXPECT_EQ(untouched, reinterpret_cast<IWOXVideoImportPlugIn*>(uintptr_t(8)));
}

TEST_F(ImportController, FileDialogFiltersListTheModulesExtensions) {
    // Empties the module table, so the filters below can be checked as exact strings built from
    // these five rows.
    controller->ReleaseModules();
    const ImportFileTests none;
    const GUID ids[] = {{1, 0, 0, {}}, {2, 0, 0, {}}, {3, 0, 0, {}}, {4, 0, 0, {}}, {5, 0, 0, {}}};
    // The flag values decide where a row is listed. Rows with 0x1, 0x3 and 0x9 appear in the video
    // filter, while 0x5, one of the program's own formats, and 0x11 are left out.
    controller->AddModule(CreateInternalImportModule("video", "AVI|MPG", nullptr, 0x1, ids[0], none, 0),
                          nullptr);
    // The list ends in a separator, which must not produce an empty "*." pattern. The "AVI" in the
    // third argument adds no extension to the filters either.
    controller->AddModule(CreateInternalImportModule("pictures", "BMP|PNG|", "AVI", 0x3, ids[1], none, 0),
                          nullptr);
    controller->AddModule(CreateInternalImportModule("audio", "WAV", nullptr, 0x9, ids[2], none, 0), nullptr);
    controller->AddModule(CreateInternalImportModule("own", "MID", nullptr, 0x5, ids[3], none, 0), nullptr);
    controller->AddModule(CreateInternalImportModule("hidden", "XYZ", nullptr, 0x11, ids[4], none, 0),
                          nullptr);
    // A filter text alternates between a label and its patterns, split by "|", and ends with "||".
    EXPECT_EQ(BuildImportFilter(3604),
              "Fichiers vidéo|*.AVI;*.MPG;*.BMP;*.PNG;*.WAV|Tous les fichiers (*.*)|*.*||");
    // Pictures then video in one text.
    EXPECT_EQ(BuildImportFilter(7868),
              "Fichiers média|*.BMP;*.PNG;*.AVI;*.MPG;*.BMP;*.PNG;*.WAV|Tous les fichiers (*.*)|*.*||");
    // This filter has no label text: the pattern list stands in both places, with *.OVQ put in
    // front of the modules' extensions.
    EXPECT_EQ(BuildImportFilter(2712),
              "*.OVQ;*.AVI;*.MPG;*.BMP;*.PNG;*.WAV|*.OVQ;*.AVI;*.MPG;*.BMP;*.PNG;*.WAV||");
    // Only the row with the 0x8 bit, "WAV", is listed here.
    EXPECT_EQ(BuildImportFilter(2713), "Fichiers audio|*.WAV|Tous les fichiers (*.*)|*.*||");
    EXPECT_EQ(BuildImportFilter(8070),
              "Listes de stations ORVEL (*.dat)|*.dat|Tous les fichiers (*.*)|*.*||");
    // Extensions of these rows, whole items only.
    EXPECT_TRUE(HasImportExtension("a.png", 0, 0));
    EXPECT_FALSE(HasImportExtension("a.xyzw", 0, 0));
}

namespace {
// The state the two service callbacks report. It is global so that lambdas without captures can
// read it, and changing it alters their answers without registering them again.
struct ChoiceWorld {
    bool renderer;
    uint32_t options;
};
ChoiceWorld g_world;
} // namespace

// The rows give this order: VIDEO_OPTION_NO_HARDWARE_READING wins over everything, then the forced
// flag, then the off flag, and last the renderer. With forced and off both set and no option, the
// result is WoxDSRead; with off alone it is WoxMpeg2 even when a hardware renderer is there.
TEST_F(ImportController, TheMpegModuleFollowsTheDisplayModeAndTheOptions) {
    ImportControllerServices services;
    services.activeVideoModeHasHardwareRenderer = [] { return g_world.renderer; };
    services.videoOptionFlags = [] { return g_world.options; };
    SetImportControllerServices(&services);
    struct Case {
        uint32_t flags;
        bool renderer;
        uint32_t options;
        MpegModule expected;
    } cases[] = {
        {0, false, 0, MpegModule::WoxMpeg2},
        {0, true, 0, MpegModule::WoxDSRead},
        {0, true, VIDEO_OPTION_NO_HARDWARE_READING, MpegModule::WoxMpeg2},
        {FIC_HARDWARE_READING_OFF, true, 0, MpegModule::WoxMpeg2},
        {FIC_HARDWARE_READING_FORCED, false, 0, MpegModule::WoxDSRead},
        {FIC_HARDWARE_READING_FORCED, false, VIDEO_OPTION_NO_HARDWARE_READING, MpegModule::WoxMpeg2},
        {FIC_HARDWARE_READING_FORCED | FIC_HARDWARE_READING_OFF, false, 0, MpegModule::WoxDSRead},
    };
    for (const Case& c : cases) {
        // Clears all 32 bits first, since setting flags adds to those present and a flag from the
        // previous case would otherwise remain. The ASSERT below confirms that exactly the case's
        // flags are set.
        controller->SetControllerFlag(0xFFFFFFFFu, FALSE);
        controller->SetControllerFlag(c.flags, TRUE);
        uint32_t flags = 0;
        ASSERT_EQ(controller->GetControllerFlags(&flags), S_OK);
        ASSERT_EQ(flags, c.flags);
        g_world = {c.renderer, c.options};
        EXPECT_EQ(ChooseMpegModule(), c.expected) << c.flags << " " << c.renderer << " " << c.options;
        EXPECT_EQ(IsHardwareReadingAllowed(), c.expected == MpegModule::WoxDSRead);
    }
    // Without a controller, the processor module.
    g_world = {true, 0};
    // With this flag and a renderer a controller would lead to WoxDSRead, so the WoxMpeg2 expected
    // after the destroy can only come from the controller being gone.
    controller->SetControllerFlag(FIC_HARDWARE_READING_FORCED, TRUE);
    EXPECT_EQ(controller->GetControllerFlags(nullptr), E_POINTER);
    DestroyFileImportController();
    EXPECT_EQ(ChooseMpegModule(), MpegModule::WoxMpeg2);
}

// A hook answers in place of the dialogs: it notes what was asked, cancels while the answer is
// empty and otherwise returns the answer as the chosen path.
TEST_F(ImportController, FileDialogsOfferTheImportFilter) {
    std::string asked, answer;
    // The hook captures local variables by reference, so it has to be taken out before they go.
    // The checks up to the end are EXPECTs, which do not return early, so the restoring call is
    // reached.
    auto previous = win32::SetAnswerHook([&](const win32::Question& q) {
        asked = q.kind + ":" + q.text;
        if (!q.pathAnswer || answer.empty())
            return IDCANCEL;
        *q.pathAnswer = answer;
        return IDOK;
    });
    // Starts filled, so the empty string after a cancelled dialog shows that the buffer was
    // cleared.
    char path[MAX_PATH] = "stale";
    EXPECT_FALSE(BrowseForImportFile(path, 0, "/films", "a.avi", 3604, 0, nullptr));
    EXPECT_STREQ(path, "");
    // rfind with position 0 tests for a prefix. The question holds the folder and the file name
    // joined, then a line break and the filter.
    EXPECT_EQ(asked.rfind("FileDialog:/films/a.avi\nFichiers vidéo|", 0), 0u) << asked;
    EXPECT_NE(asked.find(";*.AVI;"), std::string::npos);
    answer = "/films/b.mpg";
    EXPECT_TRUE(BrowseForImportFile(path, 0, "/films", nullptr, 3604, 0, nullptr));
    EXPECT_STREQ(path, "/films/b.mpg");
    // 300 characters do not fit into the MAX_PATH (260) bytes of the buffer.
    answer = std::string(300, 'x'); // too long: refused, never cut
    EXPECT_FALSE(BrowseForImportFile(path, 0, nullptr, nullptr, 3604, 0, nullptr));
    EXPECT_STREQ(path, "");
    std::vector<std::string> paths = {"stale"};
    // Several paths come back split by line breaks; the trailing break must not add an empty path,
    // and the old "stale" entry has to be replaced.
    answer = "/films/b.mpg\n/films/c.avi\n";
    EXPECT_TRUE(BrowseForImportFiles(&paths, 0, "/films", nullptr, 3604, 0, nullptr));
    EXPECT_EQ(paths, (std::vector<std::string>{"/films/b.mpg", "/films/c.avi"}));
    EXPECT_EQ(asked.rfind("MultiFileDialog:", 0), 0u);
    // An empty answer makes the hook cancel, and the list from the previous call has to be emptied
    // as well.
    answer.clear();
    EXPECT_FALSE(BrowseForImportFiles(&paths, 0, nullptr, nullptr, 3604, 0, nullptr));
    EXPECT_TRUE(paths.empty());
    win32::SetAnswerHook(previous);
}

TEST_F(ImportController, TheMediaFormatKeyIsTheStreamsFormatCode) {
    IWOXVideoImportPlugIn* plugIn = CreateAviVideoReader();
    ASSERT_NE(plugIn, nullptr);
    void* p = nullptr;
    // QueryInterface adds a second reference to the one from CreateAviVideoReader, so the two
    // Release calls at the end are both needed.
    ASSERT_EQ(plugIn->QueryInterface(IID_IWOXVideoStream, &p), S_OK);
    auto* stream = static_cast<IWOXVideoStream*>(p);
    // A stream that is not open gives 0, the same key as a null stream.
    EXPECT_EQ(GetStreamFormatKey(stream), 0u); // not open: no description
    ASSERT_EQ(stream->InitVideoStream(At("clip.avi").c_str(), MEDIASUBTYPE_RGB24, 0), S_OK);
    EXPECT_EQ(GetStreamFormatKey(stream), uint32_t(VSI_FORMAT_AVI));
    stream->CloseVideoStream();
    stream->Release();
    plugIn->Release();
    EXPECT_EQ(GetStreamFormatKey(nullptr), 0u);
}

// Each test is asked directly, without the table's order. Several can accept the same file, such
// as tone.wav with the multi-audio and the DirectShow test, so in the controller the order of the
// rows decides which one gets it.
TEST_F(ImportController, TheInternalRowsTestsOnFilesOfRealTools) {
    struct Case {
        const char* file;
        BOOL midi, picture, multiAudio, directShow;
    } cases[] = {
        {"song.mid", TRUE, FALSE, FALSE, FALSE},
        {"picture.bmp", FALSE, TRUE, FALSE, TRUE}, // the media reading opens a picture as one frame
        {"tone.wav", FALSE, FALSE, TRUE, TRUE},
        {"clip.avi", FALSE, FALSE, FALSE, TRUE},
        {"noise.avi", FALSE, FALSE, FALSE, FALSE},
    };
    for (const Case& c : cases) {
        const std::string path = At(c.file);
        // The three content tests share this handle one after another, so a test cannot count on
        // finding the file position at the start.
        HMMIO file = CoreFileOpen(path.c_str(), MMIO_READ, 0);
        ASSERT_NE(file, nullptr) << c.file;
        EXPECT_EQ(IsMidiImportFile(file, path.c_str()), c.midi) << c.file;
        EXPECT_EQ(IsPictureImportFile(file, path.c_str()), c.picture) << c.file;
        EXPECT_EQ(IsMultiAudioImportFile(file, path.c_str()), c.multiAudio) << c.file;
        CoreFileClose(file);
        // Takes just the path and opens the file itself, after the handle above has been closed.
        EXPECT_EQ(IsDirectShowImportFile(path.c_str()), c.directShow) << c.file;
    }
    // These tests get a null file handle, so the name alone has to decide. Letter case is ignored
    // and the extension must match whole: "a.m3" is no M3D and "a.ttlx" is no title.
    struct Name {
        const char* path;
        BOOL (*test)(HMMIO, const char*);
        BOOL expected;
    } names[] = {
        {"a.M3D", &IsM3DImportFile, TRUE},
        {"a.s3d", &IsM3DImportFile, TRUE},
        {"a.m3", &IsM3DImportFile, FALSE},
        {"a.T3D", &IsT3DImportFile, TRUE},
        {"a.rtf", &IsTitleImportFile, TRUE},
        {"a.ttlx", &IsTitleImportFile, FALSE},
        {"a.TPT", &IsTitlePresetImportFile, TRUE},
        {"a.cda", &IsCdaImportFile, TRUE},
        {"a.VXX", &IsVideoEffectPlugInImportFile, FALSE}, // no such library
    };
    for (const Name& n : names)
        EXPECT_EQ(n.test(nullptr, n.path), n.expected) << n.path;
    EXPECT_TRUE(IsAiffImportFile("a.aiff"));
    EXPECT_FALSE(IsAiffImportFile("a.aifc")); // the row lists AIFC, the test does not take it
    // The name is enough for the type, even without an open file; a null path gives 0, the value
    // for "not this format".
    EXPECT_EQ(OggImportTypeOfFile(nullptr, "a.OGG"), 124);
    EXPECT_EQ(OggImportTypeOfFile(nullptr, nullptr), 0);
}
