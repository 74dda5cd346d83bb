/*
 * Checks how video modes are named, probed and listed, and how their settings travel between
 * settings objects, a shared in-memory map and a section of an ini file. A stub backend answers
 * for the modes, so the values a settings object learns are known beforehand. Settings objects
 * write to the map when destroyed, and a separate save call carries the map to the file. The
 * fixture gives each test its own file and clears the shared state before and after it. Saved
 * results are read with outside tools, so a mistake shared by the program's own reader and writer
 * would still show.
 */
#include "dialogs/VideoModeServices.h"

#include "TestSupport.h"
#include "core/AppServices.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// What the modes of a finished preview answer: the compatibility mode 0x1C and RGB24, the
// mixing renderer deinterlaces (but is not installed here), the others nothing.
DWORD Caps(int modeId) {
    return modeId == 0 ? 0x1C : modeId == 3 ? 0x1F : 0;
}
// No mode offers a deinterlace method, so a playback deinterlace mode in these tests can come only
// from the file or the built-in defaults.
std::vector<tDeinterlaceModeEntry> Modes(int) {
    return {};
}
const GUID kRgb24 = {0xE436EB7D, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
std::vector<GUID> Formats(int modeId) {
    if (modeId == 0)
        return {kRgb24};
    return {};
}
// Has static lifetime because the services are handed its address and use it until TearDown puts
// null back.
const tVideoModeBackend kBackend{&Caps, &Modes, nullptr, &Formats, nullptr};

class VideoModeSettingsTest : public ::testing::Test {
protected:
    // The file name is set first, then the state left by earlier tests is dropped, and only then
    // does the stub go in. No file exists yet, so a test that writes none starts from the
    // defaults.
    void SetUp() override {
        settings = dir.file("settings.ini");
        CAppServices::SetSettingsFile(settings.c_str());
        ResetVideoModesForTesting();
        SetVideoModeBackendForTesting(&kBackend);
    }
    // The temporary directory is a member and outlives this call, so the settings path is still
    // valid while the state is reset.
    void TearDown() override {
        SetVideoModeBackendForTesting(nullptr);
        ResetVideoModesForTesting();
        CAppServices::SetSettingsFile("");
    }
    // Reads one key with an outside tool. Errors are discarded and the exit status is ignored, so
    // a missing key and an empty value both come back as an empty string.
    std::string Crudini(const std::string& key) {
        std::string out;
        testsupport::RunCommand("crudini --get '" + settings + "' VideoOptiMode " + key + " 2>/dev/null",
                                &out);
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
            out.pop_back();
        return out;
    }
    testsupport::ScopedTempDir dir;
    std::string settings;
};

TEST(VideoModeTableTest, NamesKeysAndAvailability) {
    // The numbers are neither contiguous nor all in use: 1, 2, 7 and negative ones must give a
    // name and a plain no instead of reaching outside the table.
    const struct {
        int type;
        const char* name;
        bool available;
    } rows[] = {{0, "VfW", true},
                {6, "D3dDraw", true},
                {4, "DShowOverlay", false},
                {3, "DShowVMR9", false},
                {5, "DShowDefaultRenderer", false},
                {1, "unknown", false},
                {2, "unknown", false},
                {7, "unknown", false},
                {-3, "unknown", false}};
    for (const auto& r : rows) {
        EXPECT_STREQ(GetVideoModeName(r.type), r.name) << r.type;
        // Twice: the filter probes answer what they found the first time.
        EXPECT_EQ(IsVideoModeAvailable(r.type), r.available) << r.type;
        EXPECT_EQ(IsVideoModeAvailable(r.type), r.available) << r.type;
    }
    // The rows' tests are the two filter probes.
    EXPECT_EQ(IsOverlayMixerAvailable(), IsVideoModeAvailable(4));
    EXPECT_EQ(IsVMR9Available(), IsVideoModeAvailable(3));
    size_t count = 0;
    const _VideoOptiModeInfo* table = VideoModeTable(&count);
    // Has to stop the test on failure, since the loop below indexes order[], which holds exactly
    // five entries.
    ASSERT_EQ(count, 5u);
    // The table's own order, which is not numeric.
    const int order[] = {0, 6, 4, 3, 5};
    for (size_t i = 0; i < count; ++i)
        EXPECT_EQ(table[i].modeId, order[i]);
    EXPECT_EQ(RecorderVideoModeType(5), 0);
    EXPECT_EQ(RecorderVideoModeType(3), 3);

    // A full key is mode, kind and name joined by underscores; kindOnly leaves out the mode and
    // modeOnly the kind. In these rows kind 2 reads Playback, while 1 and 7 both read Capture.
    const struct {
        int type, kind;
        bool kindOnly, modeOnly;
        const char* key;
    } keys[] = {{3, 1, true, false, "Capture_DeinterlaceFlags"},
                {3, 2, false, false, "DShowVMR9_Playback_DeinterlaceMode"},
                {0, 2, false, true, "VfW_Caps"},
                {0, 7, false, false, "VfW_Capture_DeinterlaceMode"},
                {9, 2, false, true, "unknown_Caps"}};
    for (const auto& k : keys) {
        // Takes the name from the expected key itself, "Caps" out of "VfW_Caps"; each key in the
        // table must therefore contain an underscore.
        const char* name = std::strrchr(k.key, '_') + 1;
        EXPECT_EQ(MakeVideoModeSettingsKey(k.type, k.kind, name, k.kindOnly, k.modeOnly), k.key);
    }
}

// A fresh settings file: the built-in defaults; a record of the compatibility mode learns its
// caps once, saves itself on destruction, and the section reaches the file at exit.
TEST_F(VideoModeSettingsTest, FreshFileDefaultsAndSaveOnDestruction) {
    for (int type : {0, 6, 4, 3, 5}) {
        EXPECT_EQ(CWoxVideoModeSettings(type, 2).GetDeinterlaceFlags(), 129) << type;
        EXPECT_EQ(CWoxVideoModeSettings(type, 1).GetDeinterlaceFlags(), 133) << type;
    }
    CWoxVideoModeSettings overlay;
    overlay.Load(4, 1, false);
    const GUID wanted = {0x7A68FEBA, 0x91B2, 0x47EA, {0xB3, 0xC2, 0x27, 0x34, 0xF7, 0xEE, 0x27, 0x58}};
    EXPECT_EQ(std::memcmp(&overlay.GetDeinterlaceMode(), &wanted, sizeof wanted), 0);
    EXPECT_EQ(overlay.GetCaps(), 0u); // the overlay mixer is not installed: asked again later

    {
        // Lives in a block of its own so that its destructor has stored the values before the map
        // is looked at.
        CWoxVideoModeSettings vfw(0, 2);
        EXPECT_EQ(vfw.GetCaps(), 0x1Cu);
        EXPECT_EQ(std::memcmp(&vfw.GetConnectionSubtype(), &kRgb24, sizeof kRgb24), 0);
        // The flags are cut to their low bits: 0x123456 loses its top digit and is kept as
        // 0x23456.
        vfw.SetPropertyFlags(0x123456);
        EXPECT_EQ(vfw.GetPropertyFlags(), 0x23456);
        // A copy does not save on its own.
        CWoxVideoModeSettings copy = vfw;
        copy.SetPropertyFlags(0x777);
    }
    VideoOptiModeMapType& map = VideoOptiModeMap();
    // Numbers are stored in decimal, so caps of 0x1C become 28.
    EXPECT_EQ(map["VfW_Caps"], "28");
    EXPECT_EQ(map["VfW_Playback_PropertyFlags"], std::to_string(0x23456));
    // Looking up an absent key with [] adds it with an empty value, so this check holds whether
    // the key was absent or stored empty.
    EXPECT_EQ(map["VfW_Playback_DeinterlaceMode"], ""); // no deinterlacing in this mode
    EXPECT_EQ(map["VfW_ConnectionSubtype"], "{E436EB7D-524F-11CE-9F53-0020AF0BA770}");

    // The mixing renderer reports deinterlacing, but is not available: left out of playback.
    std::vector<_VideoOptiModeInfo> list{{99, 0, "x"}};
    ASSERT_EQ(CWoxVideoModeSettings::EnumVideoModes(&list, 4), S_OK);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].modeId, 0);
    EXPECT_EQ(CWoxVideoModeSettings::EnumVideoModes(nullptr, 4), E_POINTER);

    ASSERT_TRUE(SaveVideoOptiModeSection(map));
    // The helper hides a missing tool behind an empty string, so its presence is established
    // first.
    ASSERT_TRUE(testsupport::HaveTool("crudini"));
    EXPECT_EQ(Crudini("Capture_DeinterlaceFlags"), "133");
    EXPECT_EQ(Crudini("VfW_Caps"), "28");
    EXPECT_EQ(Crudini("VfW_Playback_DeinterlaceMode"), "");
    // Every GUID value reads as a GUID outside too.
    const std::string check = "python3 -c \"import configparser,uuid,sys; c=configparser.RawConfigParser(); "
                              "c.optionxform=str; c.read(sys.argv[1]); s=c['VideoOptiMode']; "
                              "g=[k for k in s if k.endswith(('Mode','Subtype'))]; "
                              "[uuid.UUID(s[k]) for k in g]; print(len(g))\" '" +
                              settings + "'";
    // The script keeps the case of the keys, without which the endings Mode and Subtype would not
    // match. uuid.UUID raises on an empty or malformed value, so exit status 0 means that all
    // three values found are proper GUIDs.
    std::string out;
    ASSERT_EQ(testsupport::RunCommand(check, &out), 0) << out;
    EXPECT_EQ(out, "3\n");
}

// A value is taken whole or not at all: "12abc" gives the default 129 and not 12, and a caps
// number too big for 32 bits is dropped and the mode asked. Blanks around a number do no harm, as
// " 17 " shows.
TEST_F(VideoModeSettingsTest, BadStoredValuesGiveTheDefaults) {
    testsupport::WriteFileText(settings, "[VideoOptiMode]\n"
                                         "Playback_DeinterlaceFlags=12abc\n"
                                         "VfW_Playback_DeinterlaceMode={not-a-guid}\n"
                                         "VfW_ConnectionSubtype=E436EB7D-524F-11CE-9F53-0020AF0BA770\n"
                                         "VfW_Caps=99999999999999\n"
                                         "VfW_Playback_PropertyFlags= 17 \n"
                                         "D3dDraw_Caps=\n");
    CWoxVideoModeSettings vfw;
    vfw.Load(0, 2, false);
    EXPECT_EQ(vfw.GetDeinterlaceFlags(), 129);
    EXPECT_EQ(std::memcmp(&vfw.GetDeinterlaceMode(), &GUID_NULL, sizeof(GUID)), 0);
    EXPECT_EQ(vfw.GetPropertyFlags(), 17);
    // Without braces the subtype is no GUID: the mode is asked instead; the caps likewise.
    EXPECT_EQ(std::memcmp(&vfw.GetConnectionSubtype(), &kRgb24, sizeof kRgb24), 0);
    EXPECT_EQ(vfw.GetCaps(), 0x1Cu);
}

TEST_F(VideoModeSettingsTest, SectionLinesAndLongSections) {
    const char text[] = "A=1\0Bare\0C=\0D=x=y\0=lost key\0";
    VideoOptiModeMapType map;
    // The section is a run of zero-terminated lines. The length leaves out the terminator the
    // compiler adds to the literal but keeps the written one that ends the last line.
    ParseVideoOptiModeSection(map, text, sizeof text - 1);
    EXPECT_EQ(map["A"], "1");
    // Counted before the lookup below, because [] would itself create the key.
    EXPECT_EQ(map.count("Bare"), 1u);
    EXPECT_EQ(map["Bare"], "");
    EXPECT_EQ(map["C"], "");
    // Only the first equals sign separates key and value.
    EXPECT_EQ(map["D"], "x=y");
    ParseVideoOptiModeSection(map, nullptr, 10);

    // Over 32766 bytes: what fits is read, the defaults stand, nothing is lost from the file.
    std::string file = "[VideoOptiMode]\nVfW_Caps=28\n";
    // The filler lines come to about 64900 bytes, roughly twice the limit, so the key appended
    // after them is sure to lie beyond what is read.
    for (int i = 0; i < 2000; ++i)
        file += "Filler_" + std::to_string(i) + "=" + std::string(20, 'x') + "\n";
    file += "Last_Key=1\n";
    testsupport::WriteFileText(settings, file);
    VideoOptiModeMapType defaults{{"Default_Key", "5"}}, loaded;
    // File values and defaults are merged: VfW_Caps comes from the file, while Default_Key, which
    // the file lacks, comes from the defaults.
    LoadVideoOptiModeSection(loaded, defaults);
    EXPECT_EQ(loaded["VfW_Caps"], "28");
    EXPECT_EQ(loaded["Default_Key"], "5");
    EXPECT_EQ(loaded.count("Last_Key"), 0u);
    EXPECT_GT(loaded.size(), 100u);
    // Loading must not write the shortened section back, or the keys beyond the limit would vanish
    // from the file.
    EXPECT_EQ(testsupport::ReadFileText(settings), file);
}

} // namespace
