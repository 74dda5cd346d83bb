// Export presets: folder names, the list with its display names (written and read back with
// crudini), deleting, saving, matching and loading state blocks, and the size limit.
#include "ConfigurationFixture.h"
#include "NoShippedPresets.h"
#include "TestSupport.h"

#include "Formate/ExportPresets.h"
#include "Formate/ExportModules.h"
#include "Formate/ShippedPresets.h"
#include "Formate/WAVExport.h"

#include "woxmcmpeg/McMpegStatus.h"

#include <gtest/gtest.h>

#include <cctype>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

// An exporter that is only an IWOXStatus and records the flags of every SetStatus.
class StatusRecorder : public IWOXStatus {
public:
    // The out pointer is nulled first, so a refused interface leaves null behind. A granted one
    // adds a reference that the asker has to release.
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        *out = nullptr;
        if (!IsEqualGUID(iid, IID_IUnknown) && !IsEqualGUID(iid, IID_IWOXStatus))
            return E_NOINTERFACE;
        *out = static_cast<IWOXStatus*>(this);
        AddRef();
        return S_OK;
    }
    // The counter is all there is: reaching zero frees nothing, since the recorder lives on the
    // test's stack.
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
    // Works in two calls: a null buffer asks for the size, a second call fetches the bytes. The
    // copy takes the block's own length and does not look at the size passed in, so the caller's
    // buffer must be at least that long.
    STDMETHODIMP GetStatus(void* buffer, int64_t* size, uint32_t) override {
        if (!buffer) {
            *size = int64_t(block.size());
            return S_OK;
        }
        std::memcpy(buffer, block.data(), block.size());
        return S_OK;
    }
    // The flags are recorded before anything else, so a refused call is seen in setFlags too, and
    // an empty setFlags proves that SetStatus was not called at all.
    STDMETHODIMP SetStatus(const void* buffer, int64_t size, uint32_t flags) override {
        setFlags.push_back(flags);
        // A reset comes without a buffer and keeps the block as it was.
        if (buffer)
            block.assign(static_cast<const char*>(buffer), static_cast<const char*>(buffer) + size);
        return refuse ? E_FAIL : S_OK;
    }
    STDMETHODIMP SetHostInfo(const WOXHostInfo*) override { return E_NOTIMPL; }

    // Starts at 1 for the test itself. A caller that releases every interface it asked for brings
    // it back to 1.
    ULONG refs = 1;
    std::string block = "state-block";
    std::vector<uint32_t> setFlags;
    // Makes SetStatus fail after it has recorded the flags and taken the block.
    bool refuse = false;
};

// The exporter of a shipped kind; the MPEG module's with its disc type set.
IWOXVideoExport* MakeShipped(const ShippedPresetKind& kind) {
    if (kind.type != VSI_TYPE_MPEG_AUDIO_CODEC)
        return CreateShippedPresetExporter(kind);
    // The reference made here passes to the caller, who releases it.
    IWOXVideoExport* exporter = CreateWoxMcmpegExporter();
    IWOXStatus* status = nullptr;
    // Null, or an exporter without a status interface, goes back as it is; the caller checks for
    // null.
    if (!exporter || FAILED(exporter->QueryInterface(IID_IWOXStatus, reinterpret_cast<void**>(&status))))
        return exporter;
    // The disc type counts up from sub type 27: 27 gives 0, 28 gives 1. The subtraction is
    // unsigned, so a sub type below 27 would wrap to a huge value.
    const McMpegStatus s{sizeof(McMpegStatus), kind.subType - 27u, 0, 0, MCMPEG_AUDIO_MP2, 0};
    status->SetStatus(&s, sizeof s, 0);
    status->Release();
    return exporter;
}

// The block is zeroed first, so if GetStatus wrote nothing the caller would see zeros and not
// stray bytes.
WavExportStatus StatusOf(CWAVExport* writer) {
    WavExportStatus s{};
    int64_t size = sizeof s;
    writer->GetStatus(&s, &size, 0);
    return s;
}

// A failed ASSERT here leaves this helper only; the test that called it runs on.
void SetWav(CWAVExport* writer, uint32_t channels, uint32_t rate) {
    const WavExportStatus s{channels, rate, 0};
    ASSERT_EQ(writer->SetStatus(&s, sizeof s, 0), S_OK);
}

// A file that is missing or cannot be opened reads as an empty string, so a comparison with a real
// block fails instead of throwing.
std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class ExportPresetsTest : public testsupport::ConfigurationTest {
protected:
    // The base is set up before the program folder is placed below dir, and TearDown undoes the
    // steps in the opposite order.
    void SetUp() override {
        ConfigurationTest::SetUp();
        programFolder.emplace(dir.path() / "program");
        writer = new CWAVExport();
        // Both pointers mean the same object and share its single reference, which TearDown
        // releases through writer. The cast names the interface by which the object is seen as
        // IUnknown.
        exporter = static_cast<IWOXVideoExport*>(writer);
    }
    void TearDown() override {
        writer->Release();
        programFolder.reset();
        ConfigurationTest::TearDown();
    }
    // The Wav preset folder, made.
    std::string WavFolder() {
        const std::string folder = GetPresetFolder(VSI_TYPE_WAV, 0);
        std::filesystem::create_directories(folder);
        return folder;
    }
    // The stream is a temporary that closes at the end of the statement, so the bytes are in the
    // file before the next line runs. An existing file is replaced.
    void Write(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    CWAVExport* writer = nullptr;
    IUnknown* exporter = nullptr;
    std::optional<formatetest::ScopedProgramFolderWithoutPresets> programFolder;
};

} // namespace

TEST(ExportPresetFolders, TypeAndSubTypeNames) {
    // A pair without a name of its own falls back to both numbers in hexadecimal: 0x12345 and 200
    // give "0x12345-0xc8/".
    const struct {
        uint32_t type, sub;
        const char* folder;
    } cases[] = {{0x12345, 200, "0x12345-0xc8/"},
                 {4, 0, "MPEG/"},
                 {4, 27, "MPEG-DVD/"},
                 {1, 67, "Avi/"},
                 {8, 0, "DvAvi/"},
                 {0x4000000, 60, "Still-JPG/"},
                 {0x4000000, 65, "Still-BMP/"},
                 {0xE000000, 73, "MPEG4-Blu-ray/"},
                 {0x800000, 0, "Wav/"},
                 {1024, 110, "Woxv-EDL/"}};
    for (const auto& c : cases)
        EXPECT_EQ(ExportPresetFolderName(c.type, c.sub), c.folder) << c.type << " " << c.sub;
}

TEST(ExportPresetFolders, JoinDropsDoubledSeparatorsAndRefusesOverflow) {
    // Sixteen bytes hold the ten characters of "/a/b/c.prs" and its terminator, but not the second
    // folder, which alone has nineteen characters.
    char out[16];
    ASSERT_TRUE(JoinPresetPath(out, sizeof out, "/a/b//", "//c.prs"));
    EXPECT_STREQ(out, "/a/b/c.prs");
    EXPECT_FALSE(JoinPresetPath(out, sizeof out, "/a/very/long/folder", "name.prs"));
}

TEST_F(ExportPresetsTest, ListNamesFlagsAndSkippedFiles) {
    const std::string folder = WavFolder();
    EXPECT_NE(folder.find("Presets/Wav/"), std::string::npos) << folder;
    // Three of these count as presets: Stereo, Mine and Locked. The name with a leading dot, the
    // .txt file and the directory that ends in .prs have to be passed over.
    Write(folder + "Stereo.prs", "a");
    Write(folder + "Mine.pru", "b");
    Write(folder + "Locked.pru", "c");
    chmod((folder + "Locked.pru").c_str(), 0444);
    Write(folder + ".Hidden.pru", "d");
    Write(folder + "notes.txt", "e");
    std::filesystem::create_directories(folder + "Folder.prs");
    const std::string ini = folder + "translation.ini";
    // The sections carry the preset's file name without its extension. Locked gets none, so its
    // display name has to fall back to the file name.
    ASSERT_EQ(testsupport::RunCommand("crudini --set '" + ini + "' Stereo name 'Stéréo 48 kHz'"), 0);
    ASSERT_EQ(testsupport::RunCommand("crudini --set '" + ini + "' Mine name 'Mon réglage'"), 0);

    CExportPresets presets;
    ASSERT_EQ(presets.LoadList(VSI_TYPE_WAV, 0, 0), S_OK);
    ASSERT_EQ(presets.GetCount(), 3);
    // System presets come first, the user's after them.
    SExportPresetData e;
    ASSERT_EQ(presets.GetEntry(0, &e), S_OK);
    EXPECT_EQ(std::string(e.path), folder + "Stereo.prs");
    EXPECT_EQ(e.flags, EXPORT_PRESET_SYSTEM);
    // Each entry is identified by its own path, so the loop does not depend on the order of the
    // two user presets.
    for (int i = 0; i < presets.GetCount(); ++i) {
        ASSERT_EQ(presets.GetEntry(i, &e), S_OK);
        const std::string title = std::filesystem::path(e.path).stem().string();
        std::string listed;
        // For a preset without a section crudini prints its complaint to the dropped error stream,
        // listed stays empty and the file's title is expected.
        testsupport::RunCommand("crudini --get '" + ini + "' " + title + " name 2>/dev/null", &listed);
        // The command's output ends with a newline, which is cut off before comparing.
        const std::string expected = listed.empty() ? title : listed.substr(0, listed.find('\n'));
        EXPECT_EQ(std::string(e.name), expected);
        EXPECT_EQ((e.flags & EXPORT_PRESET_READONLY) != 0, title == "Locked") << title;
    }
    std::string f;
    presets.GetFolder(&f);
    EXPECT_EQ(f, folder);

    // With this flag the list loads successfully but stays empty, although the folder still holds
    // the three presets.
    ASSERT_EQ(presets.LoadList(VSI_TYPE_WAV, 0, EXPORT_PRESETS_NO_FILES), S_OK);
    EXPECT_EQ(presets.GetCount(), 0);
    // A type of 0 fails and also forgets the folder of the list before it.
    EXPECT_EQ(presets.LoadList(0, 0, 0), E_FAIL);
    presets.GetFolder(&f);
    EXPECT_TRUE(f.empty());
}

TEST_F(ExportPresetsTest, DeleteRemovesOnlyWritableUserPresets) {
    const std::string folder = WavFolder();
    Write(folder + "System.prs", "a");
    Write(folder + "Locked.pru", "b");
    chmod((folder + "Locked.pru").c_str(), 0444);
    Write(folder + "Mine.pru", "c");
    CExportPresets presets;
    ASSERT_EQ(presets.LoadList(VSI_TYPE_WAV, 0, 0), S_OK);
    // The bound can be read anew on every pass because Delete does not shrink the list. If it did,
    // the entry after a deleted one would be skipped.
    for (int i = 0; i < presets.GetCount(); ++i) {
        SExportPresetData e;
        ASSERT_EQ(presets.GetEntry(i, &e), S_OK);
        // The path is copied because e is filled again further down, after the deletion.
        const std::string path = e.path;
        const bool mine = path.ends_with("Mine.pru");
        EXPECT_EQ(presets.Delete(i), mine ? S_OK : E_FAIL) << path;
        EXPECT_EQ(std::filesystem::exists(path), !mine) << path;
        EXPECT_EQ(presets.GetEntry(i, &e), mine ? E_FAIL : S_OK);
    }
    EXPECT_EQ(presets.GetCount(), 3); // the deleted entry keeps its place
    // With three entries, index 3 is the first one past the end.
    EXPECT_EQ(presets.Delete(3), E_FAIL);
}

TEST_F(ExportPresetsTest, SaveWritesTheStatusBlockAndMatches) {
    WavFolder();
    CExportPresets presets;
    ASSERT_EQ(presets.LoadList(VSI_TYPE_WAV, 0, 0), S_OK);
    std::string folder;
    presets.GetFolder(&folder);
    SetWav(writer, 1, 22050);
    char path[MAX_PATH];
    std::snprintf(path, sizeof path, "%sMono.pru", folder.c_str());
    ASSERT_EQ(presets.Save(path, exporter, EXPORT_PRESET_NO_ASK), S_OK);
    const WavExportStatus mono = StatusOf(writer);
    // The file is the bare status block, byte for byte, with no header around it.
    EXPECT_EQ(Read(path), std::string(reinterpret_cast<const char*>(&mono), sizeof mono));

    // An existing preset is replaced only when asked to.
    SetWav(writer, 2, 48000);
    EXPECT_EQ(presets.Save(path, exporter, EXPORT_PRESET_NO_ASK), E_FAIL);
    // The refused save must not have touched the file: it still holds the mono block although the
    // writer is at two channels by now.
    EXPECT_EQ(Read(path), std::string(reinterpret_cast<const char*>(&mono), sizeof mono));
    std::snprintf(path, sizeof path, "%sStereo.pru", folder.c_str());
    ASSERT_EQ(presets.Save(path, exporter, EXPORT_PRESET_NO_ASK), S_OK);

    ASSERT_EQ(presets.LoadList(VSI_TYPE_WAV, 0, 0), S_OK);
    ASSERT_EQ(presets.GetCount(), 2);
    // Only the named candidates match, in their order, each by its file's content; the path's
    // letter case does not count.
    SExportPresetData first{}, second{};
    ASSERT_EQ(presets.GetEntry(0, &first), S_OK);
    ASSERT_EQ(presets.GetEntry(1, &second), S_OK);
    std::string name;
    presets.GetName(0, &name);
    // Both are user presets and their order is not taken for granted, so the index of Stereo is
    // found by name and the other one is 1 - stereo.
    const int stereo = name == "Stereo" ? 0 : 1;
    const std::string stereoPath = stereo == 0 ? first.path : second.path;
    const std::string monoPath = stereo == 0 ? second.path : first.path;
    std::string shouted = stereoPath;
    // The cast keeps bytes above 127 from reaching toupper as negative values, for which it is
    // undefined.
    for (char& c : shouted)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    // The writer stands at two channels and 48000, so the mono candidate is tried first and fails
    // by its content.
    EXPECT_EQ(presets.FindMatchingPreset(exporter, 0, {monoPath.c_str(), stereoPath.c_str()}), stereo);
    // Null and empty candidates are skipped. Where the disk tells letter cases apart, the
    // upper-case path names no file, so the match has to come from comparing it with the listed
    // paths.
    EXPECT_EQ(presets.FindMatchingPreset(exporter, 0, {nullptr, "", shouted.c_str()}), stereo);
    EXPECT_EQ(presets.FindMatchingPreset(exporter, 0, {monoPath.c_str()}), -1)
        << "a preset not named matched";
    EXPECT_EQ(presets.FindMatchingPreset(exporter, 0, {}), -1);
    // Applying the other preset changes the exporter and the match.
    ASSERT_EQ(presets.Apply(1 - stereo, exporter, 0), S_OK);
    EXPECT_EQ(StatusOf(writer).ws_Channels, 1u);
    EXPECT_EQ(presets.FindMatchingPreset(exporter, 0, {stereoPath.c_str(), monoPath.c_str()}), 1 - stereo);
    // Six channels at 44100 are stored in neither preset, so naming both still gives no match.
    SetWav(writer, 6, 44100);
    EXPECT_EQ(presets.FindMatchingPreset(exporter, 0, {stereoPath.c_str(), monoPath.c_str()}), -1);

    EXPECT_EQ(presets.SaveIndex(stereo, exporter, EXPORT_PRESET_NO_ASK | EXPORT_PRESET_REPLACE), S_OK);
    // Saving over an entry writes the file from the exporter and leaves the exporter's own state
    // alone.
    EXPECT_EQ(StatusOf(writer).ws_Channels, 6u);
    presets.Clear();
    // After Clear the list has no folder, and even a full path with the replace flag is refused.
    EXPECT_EQ(presets.Save(path, exporter, EXPORT_PRESET_NO_ASK | EXPORT_PRESET_REPLACE), E_FAIL);
}

TEST_F(ExportPresetsTest, LoadResolvesInOrderAndResetsOnlyWhenAsked) {
    const std::string folder = WavFolder();
    // The two files hold different sample rates, 8000 in the preset folder and 32000 elsewhere, so
    // the rate read back later tells which file was loaded.
    SetWav(writer, 1, 8000);
    const WavExportStatus inFolder = StatusOf(writer);
    Write(folder + "Voice.prs", std::string(reinterpret_cast<const char*>(&inFolder), sizeof inFolder));
    SetWav(writer, 2, 32000);
    const WavExportStatus absolute = StatusOf(writer);
    const std::string elsewhere = P("elsewhere.pru");
    Write(elsewhere, std::string(reinterpret_cast<const char*>(&absolute), sizeof absolute));

    char path[MAX_PATH];
    // A bare name is looked up in the folder that belongs to the exporter. Without an exporter the
    // same name gives S_FALSE and an empty path, whereas a name that includes the preset folder
    // needs no exporter.
    EXPECT_EQ(CExportPresets::ResolvePresetPath("Voice.prs", path, sizeof path, exporter, 0), S_OK);
    EXPECT_EQ(std::string(path), folder + "Voice.prs");
    EXPECT_EQ(CExportPresets::ResolvePresetPath("Voice.prs", path, sizeof path, nullptr, 0), S_FALSE);
    EXPECT_STREQ(path, "");
    EXPECT_EQ(CExportPresets::ResolvePresetPath("Presets/Wav/Voice.prs", path, sizeof path, nullptr, 0),
              S_OK);
    // A path that does not fit in the four bytes is an error and is not cut short.
    EXPECT_EQ(CExportPresets::ResolvePresetPath(elsewhere.c_str(), path, 4, nullptr, 0), E_FAIL);

    ASSERT_EQ(CExportPresets::Load("Voice.prs", exporter, 0, 0), S_OK);
    EXPECT_EQ(StatusOf(writer).ws_SampleRate, 8000u);
    ASSERT_EQ(CExportPresets::Load(elsewhere.c_str(), exporter, 0, 0), S_OK);
    EXPECT_EQ(StatusOf(writer).ws_SampleRate, 32000u);

    StatusRecorder recorder;
    // Without the reset flag a missing file leaves the exporter untouched.
    EXPECT_EQ(CExportPresets::Load("missing.prs", &recorder, 0x2C, 0), E_FAIL);
    EXPECT_TRUE(recorder.setFlags.empty());
    EXPECT_EQ(CExportPresets::Load("missing.prs", &recorder, 0x2C, EXPORT_PRESET_RESET_ON_FAILURE), E_FAIL);
    // The reset is the caller's flags with 0x100000 added: 0x2C becomes 0x10002C. It is sent once.
    EXPECT_EQ(recorder.setFlags, std::vector<uint32_t>{0x10002Cu});
    recorder.setFlags.clear();
    recorder.refuse = true;
    EXPECT_EQ(CExportPresets::Load(elsewhere.c_str(), &recorder, 0, 0), E_FAIL);
    // The status interface is released on the failing path as well.
    EXPECT_EQ(recorder.refs, 1u);

    EXPECT_EQ(CExportPresets::Load("Voice.prs", nullptr, 0, 0), E_INVALIDARG);
    EXPECT_EQ(CExportPresets::Load("", exporter, 0, 0), E_FAIL);
}

TEST_F(ExportPresetsTest, FilesOverTheLimitAndWrongSizesAreRefused) {
    const std::string folder = WavFolder();
    const std::string big = folder + "Big.pru";
    {
        std::ofstream out(big, std::ios::binary);
        // Seeking to the limit and writing one byte makes a file one byte too long without writing
        // the bytes before it.
        out.seekp(EXPORT_PRESET_MAX_SIZE);
        out.put('x'); // 0x2000001 bytes
    }
    StatusRecorder recorder;
    EXPECT_EQ(CExportPresets::Load(big.c_str(), &recorder, 0, 0), E_FAIL);
    // The size is checked before anything reaches the exporter.
    EXPECT_TRUE(recorder.setFlags.empty());
    uint32_t size = 0;
    EXPECT_EQ(CExportPresets::GetDataFromFile(big.c_str(), nullptr, &size, 0), E_FAIL);

    const std::string small = folder + "Small.pru";
    Write(small, "12345");
    // A null buffer asks for the size alone.
    ASSERT_EQ(CExportPresets::GetDataFromFile(small.c_str(), nullptr, &size, 0), S_OK);
    EXPECT_EQ(size, 5u);
    char buffer[8];
    // The size goes in as the room in the buffer: four bytes are too few for the five in the file,
    // even though the buffer itself has eight.
    size = 4;
    EXPECT_EQ(CExportPresets::GetDataFromFile(small.c_str(), buffer, &size, 0), E_FAIL);
    EXPECT_EQ(CExportPresets::GetDataFromFile(small.c_str(), buffer, nullptr, 0), E_INVALIDARG);

    // A live array goes in on purpose. GetData puts its own array in its place, and the failing
    // call further down leaves null, so nothing is left here to delete.
    uint8_t* data = new uint8_t[3];
    ASSERT_EQ(CExportPresets::GetData(small.c_str(), &data, &size, 0), S_OK);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), "12345");
    EXPECT_EQ(CExportPresets::GetData(big.c_str(), &data, &size, 0), E_FAIL);
    EXPECT_EQ(data, nullptr);
}

// The shipped presets are the writers' default blocks; an empty preset folder receives them, with
// their display names, and a preset of the user's beside them stays.
TEST_F(ExportPresetsTest, ShippedPresetsAreTheWritersDefaults) {
    const std::string shipped = std::string(MOVANTO_SOURCE_DIR) + "/resources";
    const char* before = getenv("MOVANTO_PROGRAM_DIR");
    // The value is copied because the pointer from getenv may no longer hold once setenv changes
    // the variable.
    const std::string saved = before ? before : "";
    setenv("MOVANTO_PROGRAM_DIR", shipped.c_str(), 1);
    for (const ShippedPresetKind& kind : ShippedPresetKinds()) {
        SCOPED_TRACE(kind.kind);
        IWOXVideoExport* made = MakeShipped(kind);
        ASSERT_NE(made, nullptr);
        std::vector<uint8_t> block;
        // The block is taken from a newly made exporter, before any preset is applied, so it holds
        // the writer's defaults.
        ASSERT_EQ(GetExporterStatusBlock(made, &block, kind.subType), S_OK);
        const std::string file =
            shipped + "/Presets/" + ExportPresetFolderName(kind.type, kind.subType) + "Standard.prs";
        EXPECT_EQ(Read(file), std::string(block.begin(), block.end()));

        CExportPresets presets;
        // The list is loaded from a folder that is still empty, which is what makes the shipped
        // preset arrive there.
        ASSERT_EQ(presets.LoadList(kind.type, kind.subType, 0), S_OK);
        ASSERT_EQ(presets.GetCount(), 1);
        SExportPresetData e;
        ASSERT_EQ(presets.GetEntry(0, &e), S_OK);
        EXPECT_EQ(e.flags & EXPORT_PRESET_SYSTEM, EXPORT_PRESET_SYSTEM);
        EXPECT_STRNE(e.name, "Standard"); // the translated name
        EXPECT_EQ(presets.Apply(0, made, 0), S_OK);
        // The match after Apply shows that the block survives the way through the exporter
        // unchanged.
        EXPECT_EQ(presets.FindMatchingPreset(made, kind.subType, {e.path}), 0);
        made->Release();
    }
    const std::string wav = GetPresetFolder(VSI_TYPE_WAV, 0);
    Write(wav + "Mine.pru", "x");
    // With Standard gone, the folder holds a user preset but no shipped one. Loading brings
    // Standard back beside Mine, which makes two.
    std::filesystem::remove(wav + "Standard.prs");
    CExportPresets presets;
    ASSERT_EQ(presets.LoadList(VSI_TYPE_WAV, 0, 0), S_OK);
    EXPECT_EQ(presets.GetCount(), 2);
    // An unset variable is not the same as an empty one, so it is removed again if it was not
    // there before.
    if (before)
        setenv("MOVANTO_PROGRAM_DIR", saved.c_str(), 1);
    else
        unsetenv("MOVANTO_PROGRAM_DIR");
}
