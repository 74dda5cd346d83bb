// Title rendering: refused parameters, blank titles, font sizes scaled in the RTF, blank lines
// trimmed, horizontal titles unwrapped, the record untouched by a render, the font smoothing
// swapped back, and renders on a thread of their own with that thread's edit.
#include "../model/ArrangementFixture.h"
#include "../project/ScriptedAnswers.h"

#include "titles/TitleRender.h"
#include "titles/TitleText.h"
#include "titles/TitleObjects.h"
#include "frames/PhotoCache.h"
#include "video/PhotoProjects.h"
#include "core/AppServices.h"
#include "model/EffectPoints.h"

#include <win32/richedit.h>

#include <gtest/gtest.h>

#include <thread>

namespace {

// Drives the title renderer through one title object, mostly by picture size: a test sets the
// object's RTF, flags or offsets, has a picture made with a hidden edit and compares its width,
// with 0 x 0 standing for no picture. The fixture owns the edit, the object and its title record
// and gives them up after each test. Thread role, answer hook and service registration are
// process-wide, so a test that changes one puts it back before it ends. Two tests without the
// fixture cover RTF font scaling and the system's font smoothing.
const char kRtf[] = "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs24 Movanto Titre 48\\par}";

class TitleRenderTest : public arrangementtest::ArrangementTest {
protected:
    void SetUp() override {
        ArrangementTest::SetUp();
        edit = CreateHiddenTitleEdit();
        ASSERT_NE(edit, nullptr);
        // The object gets a title record but no track and no project; a test that needs an
        // arrangement behind it links that in itself.
        object = CreatePlayListEntry("test", __LINE__, 0);
        ASSERT_TRUE(CreateTitleRecord(object));
        SetText(kRtf);
    }
    // The record is reached through the object, so it is freed first, and the base class is torn
    // down last.
    void TearDown() override {
        FreeTitleRecord(object);
        FreePlayListEntry(object);
        DestroyWindow(edit);
        ArrangementTest::TearDown();
    }
    void SetText(const std::string& rtf) {
        SetTitleRecordText(GetTitleRecord(object), rtf.data(), static_cast<int32_t>(rtf.size()));
    }
    // Returns 0 x 0 when no picture was made, so callers test cx alone. Each picture that is made
    // must also have an alpha bitmap of the same width. The frame is released here, so only its
    // size outlives the call.
    SIZE Render(LONG w, LONG h, double aspect) {
        IWOXVideoFrame* f = CreateBitmapFromRTF(object, w, h, aspect, edit);
        if (!f)
            return SIZE{0, 0};
        const SIZE s{f->GetBitmapInfo()->biWidth, f->GetBitmapInfo()->biHeight};
        EXPECT_EQ(f->GetAlphaBitmapInfo()->biWidth, s.cx);
        f->Release();
        return s;
    }
    HWND edit = nullptr;
    PlayListEntry* object = nullptr;
};

} // namespace

TEST_F(TitleRenderTest, RefusesInvalidSizesAspectsAndObjects) {
    struct Case {
        LONG w, h;
        double aspect;
        bool made;
    };
    // Both aspect limits belong to the allowed range: 0.1 and 10.0 give a picture, 0.09 and 10.1
    // do not. A zero width or height is refused as well.
    for (const Case& k : {Case{720, 576, 0.09, false}, Case{720, 576, 10.1, false}, Case{0, 576, 1.25, false},
                          Case{720, 0, 1.25, false}, Case{720, 576, 0.1, true}, Case{720, 576, 10.0, true}})
        EXPECT_EQ(Render(k.w, k.h, k.aspect).cx > 0, k.made) << k.w << "x" << k.h << " " << k.aspect;
    EXPECT_EQ(CreateBitmapFromRTF(nullptr, 720, 576, 1.25, edit), nullptr);
    // An object that was never given a title record, unlike the fixture's own.
    PlayListEntry* bare = CreatePlayListEntry("test", __LINE__, 0);
    EXPECT_EQ(CreateBitmapFromRTF(bare, 720, 576, 1.25, edit), nullptr);
    FreePlayListEntry(bare);
}

TEST_F(TitleRenderTest, BlankTitlesGiveNothingAndTheRecordIsUntouched) {
    // Paragraph ends, spaces and a tab only: there is RTF to lay out but no word in it, and that
    // counts as blank.
    SetText("{\\rtf1\\ansi \\par   \\par\\tab \\par}");
    EXPECT_EQ(Render(720, 576, 1.25).cx, 0);
    SetText(kRtf);
    TitleRecord* r = GetTitleRecord(object);
    r->flags = TTL_SHADOW | TTL_3D | TTL_OUTLINE;
    // A pixel here is (16 / 9) / (720 / 576) = 1.42 times as wide as it is high. An offset left
    // divided by that would read about 5 instead of 7, so the checks below compare exact values.
    r->shadowX = 7;
    r->shadowY = -3;
    r->depth3DX = 5;
    r->depth3DY = 2;
    r->outlineWidth = 2;
    // A 16:9 picture on 720 x 576 pixels divides the horizontal offsets while it renders.
    EXPECT_GT(Render(720, 576, 16.0 / 9).cx, 0);
    EXPECT_EQ(r->shadowX, 7);
    EXPECT_EQ(r->shadowY, -3);
    EXPECT_EQ(r->depth3DX, 5);
    EXPECT_EQ(r->depth3DY, 2);
    EXPECT_EQ(r->outlineWidth, 2);
    // Built from the stored length, so a changed length fails the comparison as well as a changed
    // character.
    EXPECT_EQ(std::string(r->rtf, static_cast<size_t>(r->rtfLength)), kRtf);
}

TEST_F(TitleRenderTest, HorizontalTitlesDoNotWrap) {
    SetText("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs48 un titre bien trop long pour une seule ligne\\par}");
    const SIZE wrapped = Render(320, 240, 4.0 / 3);
    // The same text and output size as before; the motion flag is the only difference. The text
    // now stays on one line, so the picture grows past the 320 output pixels and gets lower than
    // the wrapped one.
    object->ple_TitleMotion = PLE_TITLE_MOVES_X;
    const SIZE line = Render(320, 240, 4.0 / 3);
    EXPECT_LE(wrapped.cx, 320);
    EXPECT_GT(line.cx, 320);
    EXPECT_LT(line.cy, wrapped.cy);
}

TEST_F(TitleRenderTest, TheArrangementsTitleMarginsNarrowTheLayoutOfTitlesWithTheEffect) {
    // Short words: the longest line fills the layout width but for less than a word.
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24";
    for (int i = 0; i < 120; ++i)
        rtf += " mot";
    SetText(rtf + "\\par}");
    ProjektInfo* arrangement = NewArrangement(1);
    ASSERT_NE(arrangement, nullptr);
    SampleInfo* track = Track(arrangement, 0);
    // Linked into the track by hand, since the margins belong to the arrangement and the renderer
    // has only the object to start from.
    ListAddTail(&track->si_PlayListEntryList.list, &object->ple_Node, &track->si_PlayListEntryList.count, 0);
    for (int32_t& m : arrangement->pi_AntiCropMargins)
        m = 10;
    struct Case {
        bool on, effect;
        bool narrowed;
    };
    // The layout width is 576 * 1.25 = 720, and a margin of 10 leaves 90 % of it.
    const LONG ninety = 648; // 90 % of 720 square pixels
    // Narrowing needs both the arrangement's switch and the effect on the object; with either one
    // off the lines use the full 720.
    for (const Case& c : {Case{true, true, true}, Case{false, true, false}, Case{true, false, false}}) {
        arrangement->pi_AntiCropOn = c.on ? 1 : 0;
        if (c.effect)
            SFXSetActive(object, RFX_ANTI_CROPPING);
        else
            SFXSetPassive(object, RFX_ANTI_CROPPING);
        const SIZE s = Render(720, 576, 1.25);
        ASSERT_GT(s.cx, 0);
        if (c.narrowed)
            EXPECT_LE(s.cx, ninety) << c.on << c.effect;
        else
            EXPECT_GT(s.cx, ninety) << c.on << c.effect;
        // A lower bound for all three cases, so that a picture holding only a few words cannot
        // pass as a narrowed one.
        EXPECT_GT(s.cx, 560) << "the lines fill their layout";
    }
    // The fixture frees the object itself, so it must leave the track's list before the teardown.
    ListRemove(&object->ple_Node, &track->si_PlayListEntryList.count, 0);
}

TEST(ScaleRtfFontSizeText, ScalesOnlySizeControlWords) {
    struct Case {
        const char* in;
        double factor;
        const char* out;
    };
    // 24 * 6 = 144 and 25 * 6 = 150. In the third text the backslash before fs24 is escaped, which
    // makes it plain text, \fsx is another control word and \fs has no number, so nothing changes.
    // In the fourth, 5 * 0.5 = 2.5 becomes 3.
    for (const Case& k : {Case{"{\\rtf1\\fs24 a\\fs25 b}", 6.0, "{\\rtf1\\fs144 a\\fs150 b}"},
                          Case{"\\fs24 x", 2.0, "\\fs24 x"},            // the first character
                          Case{"{\\\\fs24 \\fsx \\fs}", 2.0, "{\\\\fs24 \\fsx \\fs}"},
                          Case{"{\\fs5}", 0.5, "{\\fs3}"},               // half away from zero
                          Case{"{\\fs99999999999}", 1e9, "{\\fs1000000}"}}) // huge sizes are bounded
        EXPECT_EQ(ScaleRtfFontSizeText(k.in, k.factor), k.out) << k.in;
}

TEST_F(TitleRenderTest, TrimTitleBlankLinesKeepsTheWordsOnly) {
    // Blank lines, including those with only a tab or a space, go from the start and the end. The
    // one between the two words stays, and the last word keeps no line end.
    const std::string rtf = "{\\rtf1\\ansi \\par \\tab\\par un\\par \\par deux\\par  \\par\\par}";
    StreamTextIntoEdit(edit, rtf.data(), rtf.size(), SF_RTF);
    TrimTitleBlankLines(edit);
    char text[64] = {};
    GetWindowTextA(edit, text, sizeof text);
    EXPECT_STREQ(text, "un\r\n\r\ndeux");
    StreamTextIntoEdit(edit, "{\\rtf1 \\par \\par}", 17, SF_RTF);
    TrimTitleBlankLines(edit);
    EXPECT_EQ(GetWindowTextLengthA(edit), 0);
}

TEST(SwapFontSmoothing, TwiceWithTheSameVariablesRestoresTheSystem) {
    BOOL before = FALSE;
    UINT beforeType = 0;
    SystemParametersInfoA(SPI_GETFONTSMOOTHING, 0, &before, 0);
    SystemParametersInfoA(SPI_GETFONTSMOOTHINGTYPE, 0, &beforeType, 0);
    // The opposite of the current setting, so that the swap has a visible effect whatever the
    // system starts with.
    BOOL on = !before;
    UINT type = FE_FONTSMOOTHINGCLEARTYPE;
    EXPECT_TRUE(SwapFontSmoothing(&on, &type));
    // Starts at the old value, so a query that fills in nothing fails the check below. The
    // variable after is preset to the wrong value for the same reason.
    BOOL during = before;
    SystemParametersInfoA(SPI_GETFONTSMOOTHING, 0, &during, 0);
    EXPECT_EQ(during != 0, before == 0);
    // The swap hands the former setting back in the same variables, which is why the second call
    // with them restores it.
    EXPECT_EQ(on, before);
    EXPECT_TRUE(SwapFontSmoothing(&on, &type));
    BOOL after = !before;
    UINT afterType = 0;
    SystemParametersInfoA(SPI_GETFONTSMOOTHING, 0, &after, 0);
    SystemParametersInfoA(SPI_GETFONTSMOOTHINGTYPE, 0, &afterType, 0);
    EXPECT_EQ(after, before);
    EXPECT_EQ(afterType, beforeType);
}

TEST_F(TitleRenderTest, ARenderThreadUsesAnEditOfItsOwn) {
    // This thread is the GUI thread: without a main frame it has no shared edit.
    const DWORD gui = GetGuiThreadId();
    SetGuiThreadId(GetCurrentThreadId());
    EXPECT_EQ(GetTitleWorkEdit(), nullptr);
    // With no edit passed in, the renderer depends on the thread's work edit, and here there is
    // none.
    EXPECT_EQ(CreateBitmapFromRTF(object, 720, 576, 1.25, nullptr), nullptr);
    SIZE made{};
    HWND threadEdit = nullptr;
    std::thread render([&] {
        IWOXVideoFrame* f = CreateBitmapFromRTF(object, 720, 576, 1.25, nullptr);
        // Asked on the render thread, because the answer depends on the calling thread, and before
        // the release below.
        threadEdit = GetTitleWorkEdit();
        if (f) {
            made = SIZE{f->GetBitmapInfo()->biWidth, f->GetBitmapInfo()->biHeight};
            f->Release();
        }
        // A window can be destroyed only by the thread that created it, so the release belongs
        // inside the thread.
        ReleaseTitleWorkEdit();
    });
    render.join();
    // Only after the join: until then the render thread must see a GUI thread other than itself.
    SetGuiThreadId(gui);
    EXPECT_GT(made.cx, 0);
    EXPECT_NE(threadEdit, nullptr);
    EXPECT_NE(threadEdit, edit);
    EXPECT_EQ(Render(720, 576, 1.25).cx, made.cx) << "the same title on the same size";
}

TEST_F(TitleRenderTest, TheTitlesGeneratedPictureComesFromTheRenderer) {
    // The title's project holds a generated picture; the cache asks the title code for it.
    ProjektInfo* project = NewArrangement(1);
    Track(project, 0)->si_Flags |= SI_TITLE;
    BMPObject* cache = new BMPObject(nullptr, BMPOBJ_GENERATED);
    // The project now leads to the cache; the last line of the test detaches it again and deletes
    // it.
    AttachBMPObject(project, cache);
    object->ple_PI = project;
    object->ple_Sample = Track(project, 0);
    const DWORD gui = GetGuiThreadId();
    SetGuiThreadId(GetCurrentThreadId() + 1); // a render thread: its own edit
    EXPECT_FALSE(PrepareGeneratedBitmap(object, SIZE{720, 576}, 1.25)) << "no renderer yet";
    RegisterTitleServices();
    EXPECT_TRUE(PrepareGeneratedBitmap(object, SIZE{720, 576}, 1.25));
    // False has two meanings here: no renderer could make the picture, as before the registration,
    // or the existing one still fits. True means a new picture was made.
    EXPECT_FALSE(PrepareGeneratedBitmap(object, SIZE{720, 576}, 1.25)) << "the picture for this output is kept";
    EXPECT_TRUE(cache->Flags() & BMPOBJ_ALPHA);
    UnregisterTitleServices();
    ReleaseTitleWorkEdit();
    SetGuiThreadId(gui);
    // The object outlives this test's links, so they are cut before the fixture frees it.
    object->ple_PI = nullptr;
    object->ple_Sample = nullptr;
    delete AttachBMPObject(project, nullptr);
}

TEST_F(TitleRenderTest, LargeHighResolutionTitlesAskOnceAndKeepTheAnswer) {
    // 4000 x 4000 doubled is 8000 x 8000 at 24 bits, above 40 MiB.
    struct Case {
        int answer; // the requester's button
        SIZE size;
        uint32_t flags;
    };
    const uint32_t asked = TTL_HIGH_RESOLUTION | TTL_FINAL_RENDER;
    // Button 1 switches high resolution off and leaves the size at 4000; button 2 doubles it to
    // 8000 and sets the confirmed flag. 8000 * 8000 * 3 bytes is about 183 MiB.
    for (const Case& k : {Case{1, {4000, 4000}, TTL_FINAL_RENDER},
                          Case{2, {8000, 8000}, asked | TTL_HIGH_RESOLUTION_CONFIRMED}}) {
        const DWORD gui = GetGuiThreadId();
        SetGuiThreadId(GetCurrentThreadId());
        const win32::AnswerHook previous = win32::SetAnswerHook(nullptr);
        scriptedtest::ScriptedAnswers script;
        script.first = [&](const win32::Question&) { return k.answer; };
        script.Install();
        GetTitleRecord(object)->flags = asked;
        SIZE size{4000, 4000};
        CheckTitleHighResolution(nullptr, object, &size);
        EXPECT_EQ(size.cx, k.size.cx) << k.answer;
        EXPECT_EQ(GetTitleRecord(object)->flags, k.flags) << k.answer;
        EXPECT_EQ(script.asked.size(), 1u);
        // Confirmed or switched off, it is not asked again.
        SIZE again{4000, 4000};
        CheckTitleHighResolution(nullptr, object, &again);
        EXPECT_EQ(script.asked.size(), 1u);
        // Put back inside the loop, while the script and the case its answer refers to still
        // exist.
        win32::SetAnswerHook(previous);
        SetGuiThreadId(gui);
    }
    // Small titles and titles with lines in the edit are not asked about.
    GetTitleRecord(object)->flags = asked;
    SIZE small{100, 50};
    CheckTitleHighResolution(nullptr, object, &small);
    // 200 x 100 at 3 bytes is 60000 bytes, so it is doubled without asking.
    EXPECT_EQ(small.cx, 200);
    StreamTextIntoEdit(edit, kRtf, sizeof kRtf - 1, SF_RTF);
    SIZE lined{4000, 4000};
    CheckTitleHighResolution(edit, object, &lined);
    EXPECT_EQ(lined.cx, 4000);
}
