// Title styles: a preset made from one title and applied to another, the background change that
// turns text colours round, and title objects read from their own ".tpt", ".rtf" and ".ttl" files.
#include "../model/ArrangementFixture.h"

#include "core/AppServices.h"
#include "titles/TitleStyles.h"
#include "titles/TitleText.h"

#include <win32/richedit.h>

#include <gtest/gtest.h>

#include <fstream>

namespace {

// Moves title styles between presets, title objects and files, and checks the result in the
// record, in the object's flags and in the text and colours of a rich edit. The fixture makes
// titles that point at the first track of one arrangement, and frees them after the test. It names
// another thread as the GUI thread, so the titles are laid out in an edit of the test's own
// thread; that edit is shared, so it is fetched anew for the title to be looked at.
class TitleStylesTest : public arrangementtest::ArrangementTest {
protected:
    void SetUp() override {
        ArrangementTest::SetUp();
        gui = GetGuiThreadId();
        SetGuiThreadId(GetCurrentThreadId() + 1); // titles laid out in this thread's own edit
        arrangement = NewArrangement(2);
        Track(arrangement, 0)->si_Flags |= SI_TITLE;
    }
    // Each record goes before the object it is reached through. The edit is released while this
    // thread still counts as a non-GUI thread, the state in which it was made; only then is the
    // old thread id put back.
    void TearDown() override {
        for (PlayListEntry* o : made) {
            FreeTitleRecord(o);
            FreePlayListEntry(o);
        }
        ReleaseTitleWorkEdit();
        SetGuiThreadId(gui);
        ArrangementTest::TearDown();
    }
    // The background is given as object flags, 0 for neither black nor white. The object points at
    // the track but is not linked into its list, so made is what keeps it for the teardown.
    PlayListEntry* Title(const std::string& rtf, uint32_t background) {
        PlayListEntry* o = CreatePlayListEntry("test", __LINE__, 0);
        o->ple_Sample = Track(arrangement, 0);
        o->ple_Flags |= background;
        CreateTitleRecord(o);
        SetTitleRecordText(GetTitleRecord(o), rtf.data(), static_cast<int32_t>(rtf.size()));
        made.push_back(o);
        return o;
    }
    static COLORREF ColourAt(PlayListEntry* o, LONG index) {
        HWND edit = GetSharedTitleEdit(o);
        // Selects exactly one character, from index to index + 1, so the format read back is not a
        // mix of several colours.
        SendMessageA(edit, EM_SETSEL, static_cast<WPARAM>(index), index + 1);
        CHARFORMAT2A cf{};
        // The edit tells the versions of this structure apart by their size, so it must be set
        // before the message.
        cf.cbSize = sizeof cf;
        SendMessageA(edit, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
        return cf.crTextColor;
    }
    DWORD gui = 0;
    ProjektInfo* arrangement = nullptr;
    std::vector<PlayListEntry*> made;
};

// Entry 0 of the colour table is left empty, so \cf1 is white and \cf2 red: characters 0 and 1 are
// white, character 2 is red.
const char kWhiteText[] = "{\\rtf1{\\colortbl ;\\red255\\green255\\blue255;\\red255\\green0\\blue0;}\\cf1 ab\\cf2 c}";

} // namespace

TEST_F(TitleStylesTest, APresetMadeFromOneTitleGivesAnotherItsEffects) {
    PlayListEntry* source = Title("{\\rtf1 source}", TTL_OBJ_WHITE_BACKGROUND);
    TitleRecord* r = GetTitleRecord(source);
    r->flags = TTL_3D | TTL_OUTLINE;
    r->depth3DX = 4;
    r->depth3DY = 7;
    r->outlineWidth = 3;
    source->ple_TitleMotion = 0x50;
    CTitlePreset preset;
    ASSERT_TRUE(MakeTitlePresetFromObject(source, &preset));
    EXPECT_EQ(preset.m_crBackground, 0xFFFFFFu);
    EXPECT_EQ(preset.m_nLayoutFlags, 0x50u);
    // The length of "{\rtf1 source}" without a terminator: 7 up to the space, 6 letters and the
    // closing brace.
    ASSERT_EQ(preset.m_nRtfLength, 14);
    EXPECT_FALSE(MakeTitlePresetFromObject(nullptr, &preset));

    PlayListEntry* target = Title("{\\rtf1 cible}", TTL_OBJ_WHITE_BACKGROUND);
    // With false only the effects, motion and background are taken over; with true, further down,
    // the preset's text replaces the target's as well.
    ASSERT_EQ(ApplyTitlePresetToObject(target, preset, false), 1);
    const TitleRecord* t = GetTitleRecord(target);
    EXPECT_EQ(t->depth3DX, 4);
    EXPECT_EQ(t->depth3DY, 7);
    EXPECT_EQ(t->outlineWidth, 3);
    // The shadow bit is in the mask though the source has none, so a shadow appearing on the
    // target would fail too.
    EXPECT_EQ(t->flags & (TTL_3D | TTL_OUTLINE | TTL_SHADOW), TTL_3D | TTL_OUTLINE);
    EXPECT_EQ(target->ple_TitleMotion & 0xFF, 0x50u);
    char text[32] = {};
    GetWindowTextA(GetSharedTitleEdit(target), text, sizeof text);
    EXPECT_STREQ(text, "cible") << "the target keeps its text";
    ASSERT_EQ(ApplyTitlePresetToObject(target, preset, true), 1);
    GetWindowTextA(GetSharedTitleEdit(target), text, sizeof text);
    EXPECT_STREQ(text, "source");
}

TEST_F(TitleStylesTest, AWhitePresetOnABlackTitleTurnsItsWhiteTextBlack) {
    PlayListEntry* o = Title(kWhiteText, TTL_OBJ_BLACK_BACKGROUND);
    CTitlePreset white;
    white.m_crBackground = 0xFFFFFF;
    // The preset has no effects set here, only a background. White letters would vanish on white,
    // so they turn black, while red stays readable and is kept.
    ASSERT_EQ(ApplyTitlePresetToObject(o, white, false), 1);
    EXPECT_TRUE(o->ple_Flags & TTL_OBJ_WHITE_BACKGROUND);
    EXPECT_FALSE(o->ple_Flags & TTL_OBJ_BLACK_BACKGROUND);
    EXPECT_EQ(ColourAt(o, 0), RGB(0, 0, 0));
    EXPECT_EQ(ColourAt(o, 1), RGB(0, 0, 0));
    EXPECT_EQ(ColourAt(o, 2), RGB(255, 0, 0)) << "other colours stay";
}

TEST_F(TitleStylesTest, TitleObjectsReadTheirOwnFiles) {
    // A ".tpt" with a plain text, an ".rtf", and a ".tfx" that is not read here.
    auto file = [&](const char* name, const std::string& bytes) {
        std::ofstream(folder.file(name), std::ios::binary) << bytes;
        PlayListEntry* o = Title("", 0);
        o->ple_PI = arrangement;
        std::snprintf(arrangement->pi_DirName, sizeof arrangement->pi_DirName, "%s", folder.path().c_str());
        std::snprintf(arrangement->pi_FileName, sizeof arrangement->pi_FileName, "%s", name);
        return o;
    };
    CTitlePreset p;
    p.m_nLevel = 1;
    p.m_crBackground = 0;
    p.m_strText = "Exemple";
    // Stored by the preset code and read back whole, since the helper then writes the same bytes
    // to the same path and truncates the file first.
    ASSERT_TRUE(StoreTitlePresetFile(p, folder.file("style.tpt").c_str()));
    std::ifstream in(folder.file("style.tpt"), std::ios::binary);
    const std::string tpt((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    PlayListEntry* fromPreset = file("style.tpt", tpt);
    ASSERT_EQ(LoadTitleFileIntoObject(fromPreset), 1);
    EXPECT_TRUE(fromPreset->ple_Flags & TTL_OBJ_BLACK_BACKGROUND);
    EXPECT_EQ(ColourAt(fromPreset, 0), RGB(255, 255, 255)) << "white text on the black background";
    char text[32] = {};
    GetWindowTextA(GetSharedTitleEdit(fromPreset), text, sizeof text);
    EXPECT_STREQ(text, "Exemple");

    PlayListEntry* fromRtf = file("texte.rtf", "{\\rtf1 Bonjour}");
    ASSERT_EQ(LoadTitleFileIntoObject(fromRtf), 1);
    // The title was made with no background flag and the RTF names none; the load settles on
    // white.
    EXPECT_TRUE(fromRtf->ple_Flags & TTL_OBJ_WHITE_BACKGROUND);
    // The whole file becomes the record's text, braces included: 7 + 7 + 1 = 15 characters.
    EXPECT_EQ(GetTitleRecord(fromRtf)->rtfLength, 15);

    PlayListEntry* template_ = file("modele.tfx", "RIFF");
    EXPECT_EQ(LoadTitleFileIntoObject(template_), 0);
    PlayListEntry* missing = Title("", 0);
    missing->ple_PI = arrangement;
    // The directory is still the one set by the last helper call, so only the file name leads
    // nowhere, and the load answers 0.
    std::snprintf(arrangement->pi_FileName, sizeof arrangement->pi_FileName, "absent.tpt");
    EXPECT_EQ(LoadTitleFileIntoObject(missing), 0);
}
