// The control factory base: style slots that the base never fills, and the skin set-up with its
// description reader and the eight bitmaps looked up in section, fallback section and defaults.
#include "WOXCreateCtrlBase.h"

#include "TestSupport.h"
#include "WOXDIB.h"
#include "core/IniFileReader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

// A 24-bit bottom-up BMP of width x 1 pixels, written field by field.
void WriteBmp(const std::string& path, int width) {
    // BMP rows are padded to a multiple of four bytes: width 2 needs 6 bytes and takes 8, width 5
    // needs 15 and takes 16.
    const int stride = (width * 3 + 3) & ~3;
    std::vector<uint8_t> bytes;
    // Writes the low byte first, as BMP fields are little-endian, whatever the byte order of the
    // machine.
    auto put = [&](uint32_t value, int size) {
        for (int i = 0; i < size; ++i)
            bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    };
    put('B' | ('M' << 8), 2);
    // The pixels start at byte 54, after a file header of 14 bytes and an info header of 40, so
    // the file size is 54 plus the single row.
    put(54 + stride, 4);
    put(0, 4);
    put(54, 4);
    put(40, 4);
    put(static_cast<uint32_t>(width), 4);
    // A positive height marks the rows as bottom-up.
    put(1, 4);
    put(1, 2);
    put(24, 2);
    put(0, 4);
    put(static_cast<uint32_t>(stride), 4);
    put(2835, 4);
    put(2835, 4);
    put(0, 4);
    put(0, 4);
    // The row and its padding get one value, because the tests look at the width and not at the
    // pixels.
    bytes.resize(bytes.size() + static_cast<size_t>(stride), 0x80);
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // when the function returns.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Answers message boxes with IDOK while it lives, so that no test waits for a user, and keeps
// their texts. The hook captures this, so the object must stay where it was built.
struct MessageRecorder {
    MessageRecorder() {
        win32::SetAnswerHook([this](const win32::Question& q) {
            texts.push_back(q.text);
            return IDOK;
        });
    }
    // The hook must go with the object, or a later message would write to a destroyed vector.
    ~MessageRecorder() { win32::SetAnswerHook(nullptr); }
    std::vector<std::string> texts;
};

TEST(CreateCtrlBase, BaseFillsNoStyle) {
    CWOX_CreateCtrlBase factory;
    using Fill = int (CWOX_CreateCtrlBase::*)(int, WOXControlStyle*);
    // Member pointers let one loop put all ten style slots through the same checks.
    const Fill fills[] = {&CWOX_CreateCtrlBase::FillDialogStyle, &CWOX_CreateCtrlBase::FillFrameStyle,
                          &CWOX_CreateCtrlBase::FillStaticStyle, &CWOX_CreateCtrlBase::FillButtonStyle,
                          &CWOX_CreateCtrlBase::FillFaderStyle,  &CWOX_CreateCtrlBase::FillEditStyle,
                          &CWOX_CreateCtrlBase::FillComboStyle,  &CWOX_CreateCtrlBase::FillPeakMeterStyle,
                          &CWOX_CreateCtrlBase::FillKnobStyle,   &CWOX_CreateCtrlBase::FillSpinStyle};
    for (Fill fill : fills) {
        for (int code : {0, 1, 6, 1001, -1}) {
            // A fresh record for each call shows that present is still 0 afterwards. A null record
            // is accepted as well, since nothing is filled.
            WOXControlStyle record;
            EXPECT_EQ((factory.*fill)(code, &record), 0);
            EXPECT_EQ(record.present, 0u);
            EXPECT_EQ((factory.*fill)(code, nullptr), 0);
        }
    }
    EXPECT_TRUE(factory.IsKindOf(RUNTIME_CLASS(CObject)));
}

TEST(CreateCtrlBase, SectionNameAndSkinPathAreBounded) {
    CWOX_CreateCtrlBase factory;
    char out[8] = {};
    // The backslash in the folder comes out as a slash.
    EXPECT_TRUE(factory.JoinSkinPath(out, sizeof out, "a\\b/", "c"));
    EXPECT_STREQ(out, "a/b/c");
    // The folder takes seven characters and the terminator the eighth, so no room is left for the
    // name. The call fails with the folder part in the buffer.
    EXPECT_FALSE(factory.JoinSkinPath(out, sizeof out, "folder/", "file.ini"));
    EXPECT_STREQ(out, "folder/");
    // All eight bitmap names are empty, so the set-up succeeds without loading a file and just
    // provides a section name.
    ASSERT_TRUE(factory.InitSkin("Ruvi-FotoOverview", nullptr, WOXCCB_FLG_NO_DESCRIPTION_READER, "", "", "",
                                 "", "", "", "", "", "", "", ""));
    // The name is cut to seven characters plus the terminator. The result counts the characters
    // without the terminator, and is 0 for a buffer of size 0.
    EXPECT_EQ(factory.CopySectionName(out, sizeof out), 7);
    EXPECT_STREQ(out, "Ruvi-Fo");
    EXPECT_EQ(factory.CopySectionName(out, 0), 0);
}

// Each test gets its own temporary folder with a description file and bitmaps of known width. The
// owner window is a plain CWnd that is never created.
class CreateCtrlBaseSkin : public ::testing::Test {
protected:
    void SetUp() override {
        folder = dir.str() + "/";
        // Widths tell which file was loaded.
        WriteBmp(dir.file("own.bmp"), 2);
        WriteBmp(dir.file("fallback.bmp"), 3);
        WriteBmp(dir.file("given.bmp"), 4);
        // bitmap_default stands in both sections to show that the first one wins, bitmap_pressed
        // is in the fallback section alone, and the dialog entry has a backslash in its path.
        testsupport::WriteFileText(dir.file("style.ini"), "[Ruvi-Style]\n"
                                                          "bitmap_default=own.bmp\n"
                                                          "bitmap_dialog_default=sub\\dialog.bmp\n"
                                                          "[Ruvi-StyleDefault]\n"
                                                          "bitmap_default=fallback.bmp\n"
                                                          "bitmap_pressed=fallback.bmp\n");
        std::filesystem::create_directory(dir.path() / "sub");
        WriteBmp(dir.file("sub/dialog.bmp"), 5);
    }
    // The last eight arguments are default names in the order of the bitmap indexes. The
    // description overrides those for 0 and 1, so given.bmp is used for index 3, the highlighted
    // one, which has no entry.
    BOOL Init(CWOX_CreateCtrlBase& factory, DWORD flags, const char* highlighted = "given.bmp") {
        return factory.InitSkin("Ruvi-Style", &owner, flags, "Ruvi-StyleDefault", "style.ini", folder.c_str(),
                                "given.bmp", "given.bmp", "", highlighted, "", "", "", "");
    }
    // A missing bitmap counts as width 0, so the expected widths can be one plain table.
    static int Width(const CWOX_DIB* dib) { return dib ? dib->GetWidth() : 0; }

    testsupport::ScopedTempDir dir;
    std::string folder;
    CWnd owner;
};

TEST_F(CreateCtrlBaseSkin, LoadsTheBitmapsFromSectionFallbackAndDefaults) {
    // Both flag values must load the same bitmaps. The flag decides whether a description reader
    // can be fetched afterwards, not whether the description is used.
    for (DWORD flags : {0u, WOXCCB_FLG_NO_DESCRIPTION_READER}) {
        SCOPED_TRACE(flags);
        CWOX_CreateCtrlBase factory;
        ASSERT_TRUE(Init(factory, flags));
        EXPECT_EQ(factory.GetOwner(), &owner);
        EXPECT_EQ(factory.GetFlags(), flags);
        EXPECT_EQ(std::string(factory.GetSkinFile()), folder + "style.ini");
        EXPECT_EQ(factory.GetDescriptionReader() != nullptr, flags == 0);
        // By index: 0 comes from the section (own, 2), 1 from the fallback section (3), 3 from the
        // given name (4) and 4 from the sub folder (5). The others have no name anywhere and stay
        // empty.
        const int widths[CWOX_CreateCtrlBase::BitmapCount] = {2, 3, 0, 4, 5, 0, 0, 0};
        for (int i = 0; i < CWOX_CreateCtrlBase::BitmapCount; ++i)
            EXPECT_EQ(Width(factory.GetBitmap(i)), widths[i]) << i;
        EXPECT_EQ(factory.GetBitmap(-1), nullptr);
        EXPECT_EQ(factory.GetBitmap(CWOX_CreateCtrlBase::BitmapCount), nullptr);

        // The legacy reads go to the same description.
        char value[CWOXLegacyIniFileSupport::kTextSize] = {};
        EXPECT_TRUE(factory.ReadValue(value, "", "bitmap_pressed", "", "", "Ruvi-StyleDefault"));
        EXPECT_STREQ(value, "fallback.bmp");
    }
}

TEST_F(CreateCtrlBaseSkin, AMissingBitmapFailsWithItsMessage) {
    MessageRecorder messages;
    CWOX_CreateCtrlBase factory;
    // A first successful set-up gives the failing one something to clear.
    ASSERT_TRUE(Init(factory, 0));
    // The description has no entry for the highlighted bitmap, so the absent name is used and its
    // load fails.
    EXPECT_FALSE(Init(factory, 0, "absent.bmp"));
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0], "Dialog bitmap missing: " + folder + "absent.bmp!");
    // Nothing of the earlier or the failed skin stays.
    for (int i = 0; i < CWOX_CreateCtrlBase::BitmapCount; ++i)
        EXPECT_EQ(factory.GetBitmap(i), nullptr);
    EXPECT_EQ(factory.GetDescriptionReader(), nullptr);

    // A corrupt file counts as missing; a missing description leaves the given names.
    testsupport::WriteFileText(dir.file("given.bmp"), "BM not a bitmap");
    // The highlighted bitmap still comes from given.bmp, which now has the BMP signature but no
    // valid header, so a second message follows.
    EXPECT_FALSE(Init(factory, 0));
    EXPECT_EQ(messages.texts.size(), 2u);
    CWOX_CreateCtrlBase other;
    // The set-up succeeds although the description file does not exist: own.bmp is loaded by its
    // given name and there is no reader.
    EXPECT_TRUE(other.InitSkin("Ruvi-Style", nullptr, 0, "", "nothere.ini", folder.c_str(), "own.bmp", "", "",
                               "", "", "", "", ""));
    EXPECT_EQ(other.GetDescriptionReader(), nullptr);
    EXPECT_EQ(Width(other.GetBitmap(CWOX_CreateCtrlBase::BitmapDefault)), 2);
}

} // namespace
