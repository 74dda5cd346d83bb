// The settings blocks of exporters in the registry, in ini files (checked with crudini and
// base64 -d) and as Base64 text; the job's texts; the numbered names and the file list of split
// exports; the small size services.
#include "ExportFixture.h"

#include "Formate/ExportFiles.h"
#include "Formate/ExportPreview.h"
#include "Formate/ExportSettingsStore.h"
#include "Formate/WAVExport.h"
#include "core/Base64.h"

#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

using namespace exporttest;

namespace {

// An exporter whose status block is 12 bytes, counting resets.
struct StatusExporter {
    // The struct holds one reference to the writer and gives it back with Release in the
    // destructor instead of calling delete. Don't copy a StatusExporter: both copies would release
    // the same reference.
    CWAVExport* writer = new CWAVExport();
    ~StatusExporter() { writer->Release(); }
    WavExportStatus Get() {
        // Zeroed first, so a GetStatus that writes nothing shows up as an all-zero block and not
        // as leftover stack bytes.
        WavExportStatus s{};
        // GetStatus takes the size by pointer, so it needs a variable that holds the room
        // available before the call.
        int64_t size = sizeof s;
        writer->GetStatus(&s, &size, 0);
        return s;
    }
};

// The stream is a temporary that closes at the end of the statement, so the one-byte file is
// complete before the next line runs.
void Touch(const std::string& path) {
    std::ofstream(path) << "x";
}

} // namespace

TEST(Base64, Rfc4648VectorsAndRefusals) {
    // Lengths 0 to 6 cover each remainder of a division by three twice. One byte left over gives
    // two characters and "==", two bytes give three characters and "=", and a full group of three
    // has no padding.
    const std::pair<const char*, const char*> vectors[] = {{"", ""},
                                                           {"f", "Zg=="},
                                                           {"fo", "Zm8="},
                                                           {"foo", "Zm9v"},
                                                           {"foob", "Zm9vYg=="},
                                                           {"fooba", "Zm9vYmE="},
                                                           {"foobar", "Zm9vYmFy"}};
    for (const auto& [plain, coded] : vectors) {
        EXPECT_EQ(EncodeBase64(plain, std::strlen(plain)), coded);
        std::vector<uint8_t> back;
        ASSERT_TRUE(DecodeBase64(coded, std::strlen(coded), &back)) << coded;
        EXPECT_EQ(std::string(back.begin(), back.end()), plain);
    }
    // In order: three characters, no multiple of four; padding missing; one character, whose 6
    // bits don't make a byte; leftover bits that are not zero ('h' is 33, binary 100001, and its
    // low four bits belong to no byte, while 'g' is 32); a character outside the alphabet; padding
    // at the front; text after the padding.
    for (const char* bad : {"Zg=", "Zg", "Z===", "Zh==", "Zm9v!A==", "=Zm9", "Zg==Zg=="}) {
        std::vector<uint8_t> out;
        EXPECT_FALSE(DecodeBase64(bad, std::strlen(bad), &out)) << bad;
    }
}

// A block saved into an ini file reads back with crudini and base64 -d as the GetStatus block.
TEST_F(ExportTest, IniBlockReadFromOutside) {
    StatusExporter e;
    const WavExportStatus s{6, 48000, 1};
    ASSERT_EQ(e.writer->SetStatus(&s, sizeof s, 0), S_OK);
    const WavExportStatus block = e.Get();
    const std::string ini = dir.file("export.ini");
    ASSERT_EQ(SaveWoxStatusToIniFile(ini.c_str(), "WAV", "Status", &block, sizeof block), S_OK);
    // The temporary stream is closed at the end of this statement, so cmp finds the whole block on
    // disk.
    std::ofstream(dir.file("block.bin"), std::ios::binary)
        .write(reinterpret_cast<const char*>(&block), sizeof block);
    // The status of a pipe is that of its last command, so a failing crudini would not stop the
    // chain by itself. It would leave ini.bin empty, and cmp then reports the difference from the
    // 12 bytes of block.bin.
    EXPECT_EQ(testsupport::RunCommand("crudini --get '" + ini + "' WAV Status | base64 -d > '" +
                                      dir.file("ini.bin") + "' && cmp '" + dir.file("ini.bin") + "' '" +
                                      dir.file("block.bin") + "'"),
              0);
    WavExportStatus back{};
    uint32_t size = sizeof back;
    ASSERT_EQ(LoadWoxStatusFromIniFile(ini.c_str(), "WAV", "Status", &back, &size), S_OK);
    EXPECT_EQ(std::memcmp(&back, &block, sizeof block), 0);
    // Without a buffer the call is a size query: the 100 is replaced by the 12 bytes of the stored
    // block. The incoming size still counts, because a query that starts at 0 is refused below.
    uint32_t query = 100;
    ASSERT_EQ(LoadWoxStatusFromIniFile(ini.c_str(), "WAV", "Status", nullptr, &query), S_OK);
    EXPECT_EQ(query, 12u);
    uint32_t zero = 0;
    EXPECT_EQ(LoadWoxStatusFromIniFile(ini.c_str(), "WAV", "Status", nullptr, &zero), E_FAIL);
    // One byte short of the block: the load fails instead of delivering a truncated status.
    uint32_t wrong = 11;
    EXPECT_EQ(LoadWoxStatusFromIniFile(ini.c_str(), "WAV", "Status", &back, &wrong), E_FAIL);
}

TEST(ExportSettings, Base64ToStatus) {
    // Twelve bytes are four full groups of three, so the text has 16 characters and no padding.
    const std::string text = EncodeBase64("0123456789ab", 12);
    uint8_t block[12];
    uint32_t size = 12;
    ASSERT_EQ(ConvertBase64ToWoxStatus(text.c_str(), block, &size), S_OK);
    EXPECT_EQ(std::memcmp(block, "0123456789ab", 12), 0);
    // In order: valid text of 3 bytes where 12 are expected; 15 characters, no multiple of four;
    // the right text with a size of 0; valid text of 24 bytes, twice the size of the block. The
    // decoded length has to match the size exactly, neither shorter nor longer.
    struct Case {
        const char* text;
        uint32_t size;
    } bad[] = {{"MDEy", 12},
               {"MDEyMzQ1Njc4OWF", 12},
               {"MDEyMzQ1Njc4OWFi", 0},
               {"MDEyMzQ1Njc4OWFiMDEyMzQ1Njc4OWFi", 12}};
    for (const Case& c : bad) {
        // The size is passed by pointer, so a copy keeps the call away from the table.
        uint32_t n = c.size;
        EXPECT_EQ(ConvertBase64ToWoxStatus(c.text, block, &n), E_FAIL) << c.text;
    }
    EXPECT_EQ(ConvertBase64ToWoxStatus(nullptr, block, &size), E_FAIL);
}

// The registry: a missing key changes nothing (S_FALSE), a value of the wrong type resets to the
// defaults (1), the reset flag resets without reading, a saved block comes back.
TEST_F(ExportTest, RegistryBlocks) {
    StatusExporter e;
    const WavExportStatus s{1, 22050, 1};
    const char* key = "Software\\MovantoTest\\ExportConfigurator\\WAV";
    ASSERT_EQ(e.writer->SetStatus(&s, sizeof s, 0), S_OK);
    EXPECT_EQ(VidXExportSettingsFromRegistry(static_cast<IWOXVideoExport*>(e.writer), key, 0), S_FALSE);
    EXPECT_EQ(e.Get().ws_SampleRate, 22050u);
    ASSERT_EQ(VidXSaveSettingsToRegistry(static_cast<IWOXVideoExport*>(e.writer), key, 0), S_OK);
    // Differs from the saved block in all three fields, so the 22050 and the split flag seen after
    // loading can't be left over from the exporter itself.
    const WavExportStatus other{2, 96000, 0};
    ASSERT_EQ(e.writer->SetStatus(&other, sizeof other, 0), S_OK);
    ASSERT_EQ(VidXExportSettingsFromRegistry(static_cast<IWOXVideoExport*>(e.writer), key, 0), S_OK);
    EXPECT_EQ(e.Get().ws_SampleRate, 22050u);
    EXPECT_EQ(e.Get().ws_Split, 1u);
    EXPECT_EQ(
        VidXExportSettingsFromRegistry(static_cast<IWOXVideoExport*>(e.writer), key, EXPORT_STATUS_RESET),
        S_OK);
    // The key still holds the block with 22050 at this point. The default of 44100 therefore shows
    // that the flag won over the saved value.
    EXPECT_EQ(e.Get().ws_SampleRate, 44100u);
    HKEY k = nullptr;
    // The key exists since the save above, so this opens it. A null value name below addresses the
    // key's default value.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    const DWORD dword = 7;
    ASSERT_EQ(RegSetValueExA(k, nullptr, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dword), 4),
              ERROR_SUCCESS);
    RegCloseKey(k);
    // Moves the exporter off its defaults again. Otherwise the 44100 expected below would already
    // be there and prove nothing.
    ASSERT_EQ(e.writer->SetStatus(&s, sizeof s, 0), S_OK);
    // S_FALSE is also the answer for a missing key, where the settings stay as they were. The two
    // cases differ in the exporter's state, not in the result.
    EXPECT_EQ(VidXExportSettingsFromRegistry(static_cast<IWOXVideoExport*>(e.writer), key, 0), S_FALSE);
    EXPECT_EQ(e.Get().ws_SampleRate, 44100u);
    EXPECT_EQ(VidXExportSettingsFromRegistry(nullptr, key, 0), E_INVALIDARG);
    // The tree goes from the root it is given.
    EXPECT_EQ(DeleteRegistryTree(HKEY_CURRENT_USER, "Software\\MovantoTest"), S_OK);
    EXPECT_NE(RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, KEY_READ, &k), ERROR_SUCCESS);
    // A second delete finds no tree and fails, unlike a null root or an empty path, which are
    // refused as arguments. An empty path would name the root itself.
    EXPECT_EQ(DeleteRegistryTree(HKEY_CURRENT_USER, "Software\\MovantoTest"), E_FAIL);
    EXPECT_EQ(DeleteRegistryTree(nullptr, "Software"), E_INVALIDARG);
    EXPECT_EQ(DeleteRegistryTree(HKEY_CURRENT_USER, ""), E_INVALIDARG);
}

TEST(ExportJob, TextsAreCutAndTerminated) {
    ExportJobParams job;
    InitExportJobParams(&job);
    // Longer than each of the three fields. The path and progress texts keep 259 characters and
    // the extension 255, one less than 260 and 256, which leaves room for the terminator that the
    // std::string comparisons rely on.
    const std::string longText(300, 'p');
    job.SetTargetFile(longText.c_str());
    EXPECT_EQ(std::string(job.ejp_szTargetFile), longText.substr(0, 259));
    job.SetProgressText(longText.c_str());
    EXPECT_EQ(std::string(job.ejp_szProgressText), longText.substr(0, 259));
    job.SetExtension(longText.c_str());
    EXPECT_EQ(std::string(job.ejp_szExtension), longText.substr(0, 255));
    // Null clears the field; the long name set above does not survive.
    job.SetTargetFile(nullptr);
    EXPECT_EQ(job.ejp_szTargetFile[0], 0);
}

// Numbered names: the next number, never an unrelated file removed unless the user agreed.
TEST_F(ExportTest, NumberedNames) {
    // A three-digit number after the underscore is counted up, and 999 grows to 1000. Neither
    // "12a" nor the four digits of 1000 count as such a number, so those names get a new _001
    // appended.
    struct Case {
        const char* from;
        const char* to;
    } cases[] = {{"film.mpg", "film_001.mpg"},
                 {"film_001.mpg", "film_002.mpg"},
                 {"clip_12a.avi", "clip_12a_001.avi"},
                 {"film_999.mpg", "film_1000.mpg"},
                 {"film_1000.mpg", "film_1000_001.mpg"}};
    for (const Case& c : cases) {
        char path[MAX_PATH];
        // The function rewrites the name in place, so it gets a buffer of MAX_PATH characters,
        // refilled before each call.
        std::snprintf(path, sizeof path, "%s", dir.file(c.from).c_str());
        ASSERT_EQ(MakeNextNumberedFileName(path, false), S_OK);
        EXPECT_EQ(std::string(path), dir.file(c.to));
    }
    Touch(dir.file("show_001.mpg"));
    char path[MAX_PATH];
    std::snprintf(path, sizeof path, "%s", dir.file("show.mpg").c_str());
    // With false an existing file is stepped over: 001 is taken, so the result is 002 and the file
    // stays.
    ASSERT_EQ(MakeNextNumberedFileName(path, false), S_OK);
    EXPECT_EQ(std::string(path), dir.file("show_002.mpg"));
    EXPECT_TRUE(FileExists(dir.file("show_001.mpg").c_str()));
    std::snprintf(path, sizeof path, "%s", dir.file("show.mpg").c_str());
    // With true the same start gives 001, and the file that had this name is removed.
    ASSERT_EQ(MakeNextNumberedFileName(path, true), S_OK);
    EXPECT_EQ(std::string(path), dir.file("show_001.mpg"));
    EXPECT_FALSE(FileExists(dir.file("show_001.mpg").c_str()));
    // The last part counts as a file name: a, b and c are created, file.wav is not.
    EXPECT_TRUE(CreateMissingFolders(dir.file("a/b/c/file.wav").c_str()));
    EXPECT_TRUE(IsFolder(dir.file("a/b/c/").c_str()));
    EXPECT_FALSE(CreateMissingFolders(""));
}

// The written-file list of a splitting writer.
TEST(ExportFileSplitter, FileInfo) {
    // The least that makes the class concrete. The object lives on the stack, so the reference
    // counts are constants and Release deletes nothing.
    struct Splitter : CExportFileSplitter {
        STDMETHODIMP QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
        STDMETHODIMP_(ULONG) AddRef() override { return 1; }
        STDMETHODIMP_(ULONG) Release() override { return 1; }
        STDMETHODIMP SplitFile() override { return S_OK; }
    } s;
    const uint64_t v = 42;
    EXPECT_EQ(s.AddFile(nullptr, &v), E_POINTER);
    EXPECT_EQ(s.AddFile("", &v), E_INVALIDARG);
    ASSERT_EQ(s.AddFile("film_001.mpg", &v), S_OK);
    uint32_t length = 0;
    // A null name buffer asks for the length: 12 characters of film_001.mpg plus the terminator.
    ASSERT_EQ(s.GetFileInfo(0, nullptr, nullptr, &length), S_OK);
    EXPECT_EQ(length, 13u);
    uint32_t count = 0;
    EXPECT_EQ(s.GetFileCount(&count), S_OK);
    // The two refused calls left no entry behind, so 0 is the one valid index.
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(s.GetFileInfo(-1, nullptr, nullptr, &length), E_INVALIDARG);
    EXPECT_EQ(s.GetFileInfo(1, nullptr, nullptr, &length), E_INVALIDARG);
    // Room for four characters and the terminator. The name is cut to "film", S_FALSE reports the
    // cut, and the value is still delivered in full.
    char small[5];
    length = sizeof small;
    uint64_t value = 0;
    EXPECT_EQ(s.GetFileInfo(0, &value, small, &length), S_FALSE);
    EXPECT_EQ(std::string(small), "film");
    EXPECT_EQ(value, 42u);
}

TEST(ExportServicesOfTheUnit, FrameBufferSizes) {
    // Aligned, 40 fits rows of 8 bytes: 8*3 for luma plus two chroma planes of 4*2. Unaligned, 31
    // is 7*3*12/8 = 31.5 cut to a whole number.
    EXPECT_EQ(GetFrameBufferSize(mmioFOURCC('Y', 'V', '1', '2'), 7, 3, true), 40u);
    EXPECT_EQ(GetFrameBufferSize(mmioFOURCC('Y', 'V', '1', '2'), 7, 3, false), 31u);
    // 66 pixels of 3 bytes are 198, rounded up to 200 per row, times two rows. YUY2 below likewise
    // goes from 6 to 8 bytes.
    EXPECT_EQ(GetFrameBufferSize(0, 66, 2, true), 400u);
    EXPECT_EQ(GetFrameBufferSize(mmioFOURCC('Y', 'U', 'Y', '2'), 3, 1, true), 8u);
    // A format the function doesn't handle gives size 0, just like an empty picture, so callers
    // have to check for 0.
    EXPECT_EQ(GetFrameBufferSize(mmioFOURCC('I', '4', '2', '0'), 8, 8, true), 0u);
    EXPECT_EQ(GetFrameBufferSize(0, 0, 8, true), 0u);
}

// The external preview: the companion program's path comes from the registry and must exist; the
// file reaches it as one argument; without a program the desktop's opener takes the file.
TEST_F(ExportTest, ExternalPreviewStartsTheProgramWithTheFileAsOneArgument) {
    const std::string player = dir.file("player.sh"), got = dir.file("played.txt");
    // The script writes its argument count and first argument, so a name split at its blanks would
    // show a count above 1.
    std::ofstream(player) << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" << got << "'\n";
    ::chmod(player.c_str(), 0755);
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\ORVEL\\Fenmar_2005", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    const std::string folder = dir.path().string(), exe = "player.sh";
    // The size of a REG_SZ value includes the terminator, hence the +1.
    RegSetValueExA(k, "ProgramPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                   DWORD(folder.size() + 1));
    RegSetValueExA(k, "ProgramEXE", 0, REG_SZ, reinterpret_cast<const BYTE*>(exe.c_str()),
                   DWORD(exe.size() + 1));
    RegCloseKey(k);
    // Follows each change to the registry or the program file, so that the next question for the
    // program sees the new state.
    ResetExternalPreviewProgram();
    EXPECT_EQ(std::string(ExternalPreviewProgram()), folder + "/player.sh");
    // Blanks, quotes and a command substitution: a shell that parsed this name would change it,
    // and the comparison with the played text would fail.
    const std::string file = dir.file("clip \"a\" $(touch x).wav");
    ASSERT_EQ(ExternalPreview(file.c_str()), S_OK);
    // The program runs on its own after the call returns, so the test polls for up to 200*10 ms,
    // about two seconds. The shell creates the output file before printf fills it, hence the short
    // extra wait.
    for (int i = 0; i < 200 && !FileExists(got.c_str()); ++i)
        Sleep(10);
    Sleep(20);
    std::ifstream in(got);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, "1|" + file);
    EXPECT_FALSE(FileExists(dir.file("x").c_str()));
    EXPECT_EQ(ExternalPreviewEx(nullptr, false, true), E_INVALIDARG);
    EXPECT_EQ(ExternalPreviewEx(file.c_str(), true, false), E_FAIL);
    // A program that is not there is no program.
    ::unlink(player.c_str());
    ResetExternalPreviewProgram();
    EXPECT_STREQ(ExternalPreviewProgram(), "");
    // The machine-wide key goes first and the reset follows, so later tests don't find this
    // program.
    DeleteRegistryTree(HKEY_LOCAL_MACHINE, "Software\\ORVEL");
    ResetExternalPreviewProgram();
}
