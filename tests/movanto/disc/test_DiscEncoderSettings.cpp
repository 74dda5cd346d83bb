// A disc project's disc type, encoder settings and disc settings record in its files: the chunks
// of a movie file's disc-project list (read from outside with a struct walker and base64), the
// ini form (read with crudini), the program's settings file, and the refusal of bad texts.
#include "TestSupport.h"
#include "shell/AppObject.h"
#include "core/Base64.h"
#include "disc/DiscEncoderSettings.h"
#include "disc/DiscMaker.h"
#include "disc/DiscProject.h"
#include "disc/DiscProjectFiles.h"
#include "disc/DiscTypes.h"
#include "project/MovieDiscLink.h"
#include "project/MovieFiles.h"
#include "project/MovieReader.h"
#include "RuViCore/CoreFile.h"

#include "DiscHostFixture.h"

#include "win32/messagebox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using testsupport::ReadFileText;
using testsupport::RunCommand;
using testsupport::ScopedTempDir;

// The zero byte and the bytes above 0x7F would not survive being handled as text. Twelve bytes
// give exactly 16 Base64 characters without padding, which the bad texts further down build on.
const std::vector<uint8_t> kBlob = {'e', 'n', 'c', 0, 1, 2, 3, 0xFE, 0xFF, 9, 8, 7};
class EncoderSettings : public DiscHostTest {
protected:
    EncoderSettings() : DiscHostTest(kBlob) {}
    void SetUp() override {
        DiscHostTest::SetUp();
        ConnectDiscToProjectFiles(true);
        // Message boxes answer themselves with their default, so a refused load cannot stop the
        // test. The lambda captures nothing and may stay set after the test body.
        win32::SetAnswerHook([](const win32::Question& q) { return q.defaultAnswer; });
    }
    // Stays -1, which is no disc type, if the host writes nothing.
    static int32_t CurrentType() {
        int32_t t = -1;
        GetCurrentDiscType(&t);
        return t;
    }
    std::string Blob(const std::vector<uint8_t>& bytes, const char* name) {
        const std::string path = dir.file(name);
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before a command reads it.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    // A movie form holding only the disc-project list, written as the movie writer writes it.
    std::string WriteDiscList(const char* name) {
        const std::string path = dir.file(name);
        std::remove(path.c_str());
        HMMIO f = mmioOpenA(const_cast<char*>(path.c_str()), nullptr, MMIO_CREATE | MMIO_WRITE);
        EXPECT_NE(f, nullptr);
        MMCKINFO form{};
        form.fccType = mmioFOURCC('K', 'V', 'O', 'R');
        EXPECT_EQ(mmioCreateChunk(f, &form, MMIO_CREATERIFF), MMSYSERR_NOERROR);
        EXPECT_EQ(WriteDiscProjectList(GetDiscProjectInfo(), path.c_str(), f, 1), 0);
        // Ascending writes the final size into the form's header, so it has to follow the list and
        // come before the close.
        EXPECT_EQ(mmioAscend(f, &form, 0), MMSYSERR_NOERROR);
        mmioClose(f, 0);
        return path;
    }
    // False both when the file cannot be opened and when the reader returns anything but 1; an
    // opened file is closed in either case.
    bool ReadBack(const std::string& path) {
        HMMIO f = CoreFileOpen(path.c_str(), MMIO_READ, 1);
        if (!f)
            return false;
        const int ok = ReadMovieFile(path.c_str(), f, 0, 0);
        CoreFileClose(f);
        return ok == 1;
    }
    std::string Walk(const std::string& path) {
        std::string out;
        EXPECT_EQ(RunCommand("python3 '" DISC_TEST_DIR "/sdip_walk.py' '" + path + "'", &out), 0) << out;
        return out;
    }

};

TEST_F(EncoderSettings, TheIniFormReadsFromOutsideAndComesBack) {
    ASSERT_EQ(ApplyDiscType(0, 0, 0), S_OK);
    const std::string ini = dir.file("project.ini");
    ASSERT_EQ(SaveDiscEncoderSettings(ini.c_str(), nullptr), S_OK);
    const std::string blob = Blob(kBlob, "blob.bin");
    // The record as little-endian words: 8, its own size in bytes, then 1 in dsr_IsDvdKind for the
    // DVD type 0.
    const std::string record = Blob({8, 0, 0, 0, 1, 0, 0, 0}, "record.bin");
    EXPECT_EQ(RunCommand("test \"$(crudini --get '" + ini + "' ENCODERSETTINGS LastSetting)\" = 0"), 0);
    // The pipeline's exit code is that of cmp, so 0 means the decoded bytes equal the blob in
    // content and length.
    EXPECT_EQ(RunCommand("crudini --get '" + ini + "' ENCODERSETTINGS EncoderState | base64 -d | cmp - '" + blob + "'"), 0);
    EXPECT_EQ(RunCommand("crudini --get '" + ini + "' ENCODERSETTINGS SettingsHost | base64 -d | cmp - '" + record + "'"),
              0);

    // Another type and other settings in between: loading brings type and blob back.
    ASSERT_EQ(ApplyDiscType(2, 0, 0), S_OK);
    // Same length but other content, so only a real restore can make the comparison below succeed.
    Module()->blob.assign(kBlob.size(), 0);
    ASSERT_EQ(LoadDiscEncoderSettings(ini.c_str(), nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(CurrentType(), 0);
    EXPECT_EQ(Module()->blob, kBlob);
    ASSERT_FALSE(Module()->blobPresets.empty());
    // 27 is the preset of type 0, so the blob was handed over for the stored type and not for type
    // 2, which was current before the load.
    EXPECT_EQ(Module()->blobPresets.back(), 27);
}

TEST_F(EncoderSettings, TypesWithoutStoredSettingsWriteTypeAndRecordOnly) {
    ASSERT_EQ(ApplyDiscType(12, 0, 0), S_OK);
    const std::string ini = dir.file("bluray.ini");
    ASSERT_EQ(SaveDiscEncoderSettings(ini.c_str(), nullptr), S_OK);
    const std::string text = ReadFileText(ini);
    EXPECT_NE(text.find("LastSetting=12"), std::string::npos) << text;
    EXPECT_NE(text.find("SettingsHost="), std::string::npos) << text;
    EXPECT_EQ(text.find("EncoderState"), std::string::npos) << text;

    // Types 5, 11 and 12 are kept; 9 and 10 become type 0 with its preset 27, and so do the values
    // outside the range, -3 and 99. Types 5 and 12 store no blob.
    struct Case {
        int32_t stored, type, preset;
        bool blob;
    } cases[] = {{12, 12, 73, false}, {9, 0, 27, true}, {10, 0, 27, true}, {11, 11, 46, true},
                 {5, 5, 0, false},    {-3, 0, 27, true}, {99, 0, 27, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(StoredDiscType(c.stored), c.type) << c.stored;
        EXPECT_EQ(StoredDiscTypePreset(c.stored), c.preset) << c.stored;
        EXPECT_EQ(StoredDiscTypeHasBlob(c.stored), c.blob) << c.stored;
    }
    // The suffix is the type as two lower-case hex digits: 11 becomes 0b.
    EXPECT_EQ(DiscSettingsKeyName("SettingsHost", 11), "SettingsHost-0b");
    EXPECT_EQ(DiscSettingsKeyName("SettingsHost", 0), "SettingsHost-00");
}

TEST_F(EncoderSettings, BadTextsAreRefusedAndOnlyTheTypeSwitches) {
    ASSERT_EQ(ApplyDiscType(0, 0, 0), S_OK);
    const std::string file = dir.file("movie.MFI");
    // The file only has to exist here: type and blob are handed over as texts, and the four bytes
    // hold no chunk to read.
    std::ofstream(file) << "RIFF";
    const std::string good = EncodeBase64(kBlob.data(), kBlob.size());
    // Correct Base64 of 11 bytes, and below of 13: these must fail on the size alone, as the
    // module's blob has 12.
    const std::string shorter = EncodeBase64(kBlob.data(), kBlob.size() - 1);
    const std::vector<uint8_t> longer(kBlob.size() + 1, 7);
    std::string blank = good, foreign = good;
    blank[5] = ' ';
    foreign[5] = '*';
    // 16 characters and 36 more make 52, which decode to 39 bytes, far more than the blob holds.
    const std::string tooLong = good + std::string(3 * kBlob.size(), 'A');
    for (const std::string& text :
         {blank, foreign, shorter, EncodeBase64(longer.data(), longer.size()), good.substr(1), tooLong}) {
        SCOPED_TRACE(text);
        ASSERT_EQ(ApplyDiscType(0, 0, 0), S_OK);
        // Set after the type is applied, so that what is found below can only come from the load.
        Module()->blob = kBlob;
        Module()->blobPresets.clear();
        EXPECT_EQ(LoadDiscEncoderSettings(file.c_str(), "1", text.c_str(), nullptr), E_FAIL);
        // The type is switched before the blob is checked and is not taken back when the blob
        // fails.
        EXPECT_EQ(CurrentType(), 1);
        EXPECT_TRUE(Module()->blobPresets.empty());
        EXPECT_EQ(Module()->blob, kBlob);
    }
    // A movie file without the chunks reads type 0 from nowhere and fails at the blob.
    ASSERT_EQ(ApplyDiscType(2, 0, 0), S_OK);
    EXPECT_EQ(LoadDiscEncoderSettings(file.c_str(), nullptr, nullptr, nullptr), E_FAIL);
    EXPECT_EQ(CurrentType(), 0);
    // A record of the wrong size, a missing file.
    const uint8_t small[4] = {4, 0, 0, 0};
    // Type and blob are good here, so the failure comes from the record: 4 bytes instead of 8.
    EXPECT_NE(LoadDiscEncoderSettings(file.c_str(), "0", good.c_str(), EncodeBase64(small, 4).c_str()), S_OK);
    EXPECT_EQ(LoadDiscEncoderSettings(dir.file("gone.MFI").c_str(), "0", good.c_str(), nullptr), E_FAIL);
    EXPECT_EQ(LoadDiscEncoderSettings(nullptr, "0", good.c_str(), nullptr), E_FAIL);
}

TEST_F(EncoderSettings, WithoutAFileTheRecordGoesToTheProgramSettingsPerType) {
    const std::string settings = dir.file("settings.ini");
    CNelk4App::SetSettingsFile(settings.c_str());
    ASSERT_EQ(ApplyDiscType(1, 0, 0), S_OK);
    // Without a file the record is stored under a key with the type's number, SettingsHost-01 for
    // type 1.
    CurrentDiscSettingsRecord().dsr_IsDvdKind = 0;
    ASSERT_EQ(SaveDiscSettingsRecord(nullptr, nullptr, 0), S_OK);
    EXPECT_EQ(RunCommand("crudini --get '" + settings + "' DiscMaker SettingsHost-01 | base64 -d | cmp - '" +
                         Blob({8, 0, 0, 0, 0, 0, 0, 0}, "record.bin") + "'"),
              0);
    // A value that was never stored, to show that the load overwrites the record in memory.
    CurrentDiscSettingsRecord().dsr_IsDvdKind = 7;
    ASSERT_EQ(LoadDiscSettingsRecord(nullptr, nullptr), S_OK);
    EXPECT_EQ(CurrentDiscSettingsRecord().dsr_IsDvdKind, 0); // a video CD is no DVD kind
    ASSERT_EQ(ApplyDiscType(3, 0, 0), S_OK);
    EXPECT_NE(LoadDiscSettingsRecord(nullptr, nullptr), S_OK); // nothing stored for type 3
    CNelk4App::SetSettingsFile("");
}

// The whole list through the movie writer with the component bound: the outside walker sees the
// type, the blob and the record as Base64 texts and the component's data; reading it back
// restores the disc, and writing again gives the same bytes.
TEST_F(EncoderSettings, TheDiscProjectListOfAMovieFileRoundTrips) {
    SetDiscProjectFileName("Holidays.MFI");
    Bind();
    ASSERT_EQ(ApplyDiscType(0, 1, 0), S_OK);
    const uint32_t handle = GetDiscProjectHandle(GetDiscProjectInfo());
    // The type is asked from the component itself, to see that it follows the host and does not
    // just keep its own.
    auto discType = DiscMakerExport<int32_t (*)(uint32_t)>("DwDiscType");
    ASSERT_NE(discType, nullptr);

    const std::string path = WriteDiscList("Holidays.MFI");
    const std::string walked = Walk(path);
    const std::string good = EncodeBase64(kBlob.data(), kBlob.size());
    const uint8_t record[8] = {8, 0, 0, 0, 1, 0, 0, 0};
    // One line for each chunk in file order. For DPIN the walker prints the length and the first
    // four characters, here 32 bytes beginning with DWDI.
    EXPECT_EQ(walked, "DPLS 0\nDPES " + good + "\nDPSH " + EncodeBase64(record, 8) + "\nDPIN 32 DWDI\n");
    const std::string dpes = dir.file("dpes.txt");
    std::ofstream(dpes) << good;
    EXPECT_EQ(RunCommand("base64 -d '" + dpes + "' | cmp - '" + Blob(kBlob, "blob.bin") + "'"), 0);

    // Host, component and blob are all moved away from what was saved, so each check after
    // ReadBack proves a restore.
    ASSERT_EQ(ApplyDiscType(2, 1, 0), S_OK);
    EXPECT_EQ(discType(handle), 2);
    Module()->blob.assign(kBlob.size(), 1);
    ASSERT_TRUE(ReadBack(path));
    EXPECT_EQ(CurrentType(), 0);
    EXPECT_EQ(discType(handle), 0);
    EXPECT_EQ(Module()->blob, kBlob);
    EXPECT_FALSE(GetDiscProjectInfo()->dpi_HasDiscBlock); // the component took it

    // Written under another name, and still equal byte for byte: the file's own name does not
    // enter the list.
    const std::string again = WriteDiscList("Again.MFI");
    EXPECT_EQ(ReadFileText(again), ReadFileText(path));
}

// Without the component the component's data is kept as read and written back unchanged.
TEST_F(EncoderSettings, WithoutTheComponentTheDiscDataIsKeptAsRead) {
    // Bind is not called in this test, so no component takes the block and it stays in this
    // record, which the list is written from.
    DiscProjectInfo* disc = DiscProjectRecord();
    disc->dpi_DiscBlock = {'D', 'W', 'D', 'I', 0, 1, 2};
    disc->dpi_HasDiscBlock = true;
    ASSERT_EQ(ApplyDiscType(0, 0, 0), S_OK);
    const std::string path = WriteDiscList("Kept.MFI");
    EXPECT_NE(Walk(path).find("DPIN 7 DWDI\n"), std::string::npos);
    // Emptied so that the block can only come back from the file.
    disc->dpi_DiscBlock.clear();
    disc->dpi_HasDiscBlock = false;
    ASSERT_TRUE(ReadBack(path));
    EXPECT_TRUE(disc->dpi_HasDiscBlock);
    EXPECT_EQ(disc->dpi_DiscBlock, (std::vector<uint8_t>{'D', 'W', 'D', 'I', 0, 1, 2}));
    EXPECT_EQ(ReadFileText(WriteDiscList("Kept2.MFI")), ReadFileText(path));
}

} // namespace
