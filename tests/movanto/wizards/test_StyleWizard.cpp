// The style wizard's rules and its animation control: the template-pair rule and unique range
// names as tables, the intensity text and the movie length factors, the refusals of opening, and
// CAVICtrl on AVI files made by ffmpeg (frame count and interval against ffprobe, the transparent
// colour composed over the background, play and stop, files it must refuse).
#include "StyleFixture.h"

#include "wizards/AVICtrl.h"
#include "wizards/EffectTuningDlg.h"
#include "wizards/IntroEditDlg.h"
#include "wizards/StyleHooks.h"
#include "wizards/VideoStyleWizard.h"

#include "RuViCore/CoreLists.h"
#include "model/ArrangementEditing.h"
#include "model/RangeListEntry.h"
#include "model/UndoHistory.h"
#include "core/ConfiguredDirectories.h"
#include <sstream>
#include "wizards/StyleList.h"

#include <afxwin.h>

#include <cstring>
#include <memory>

namespace {

using styletest::kRate;
using styletest::StyleTest;
using testsupport::RunCommand;
using testsupport::ScopedTempDir;

// ---- The template-pair rule ----

class TemplatePairs : public ::testing::Test {
protected:
    void SetUp() override {
        // The files are looked up under a path with a closing slash while the folder is registered
        // without one, so the rule has to cope with the difference.
        slides = dir.file("Slides") + "/";
        for (const char* f : {"a.woxv", "a.cfx", "sub/b.woxv", "sub/b.cfx", "lone.cfx", "clip.woxv"})
            Touch(slides + f);
        for (const char* f : {"d.woxv", "d.cfx"})
            Touch(dir.file("Elsewhere/") + f);
        SetStyleSlideFolder(dir.file("Slides").c_str());
    }
    // The slide folder is a setting that outlives the fixture, while the temporary directory does
    // not; left in place, it would point later tests at a deleted folder.
    void TearDown() override { SetStyleSlideFolder(""); }
    static void Touch(const std::string& path) {
        // Creates the parent folders first, since opening an output stream does not create them
        // and would fail silently for "sub" and "Elsewhere".
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path) << "x";
    }
    ScopedTempDir dir;
    std::string slides;
};

TEST_F(TemplatePairs, AFileIsATemplateOnlyWithItsTwinInsideTheSlideFolder) {
    struct Case {
        std::string path;
        BOOL clipEffect;
        BOOL expected;
    };
    // The flag tells which half of the pair the path is meant to be. For "a.woxv" with FALSE the
    // twin "a.cfx" exists, so it is a template; the same path with TRUE fails because its
    // extension belongs to the other half. The files in "Elsewhere" do form a full pair and fail
    // only for lying outside the slide folder.
    const Case cases[] = {
        {slides + "a.woxv", FALSE, TRUE},
        {slides + "a.cfx", TRUE, TRUE},
        {slides + "a.woxv", TRUE, FALSE},     // the clip-effect half is asked for
        {slides + "A.WOXV", FALSE, FALSE},    // the twin "A.cfx" is not there on this file system
        {slides + "sub/b.woxv", FALSE, TRUE}, // sub-folders count
        {slides + "lone.cfx", TRUE, FALSE},   // no video twin: an ordinary clip effect
        {slides + "clip.woxv", FALSE, FALSE}, // no clip-effect twin
        {dir.file("Elsewhere/d.woxv"), FALSE, FALSE},
        {dir.file("Elsewhere/d.cfx"), TRUE, FALSE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsStyleFolderFile(c.path.c_str(), c.clipEffect), c.expected)
            << c.path << " " << c.clipEffect;
    // A null path is answered with no instead of being read.
    EXPECT_FALSE(IsStyleFolderFile(nullptr, FALSE));
    // The folder check wants one complete pair; the lone files beside it do no harm, and a
    // sub-folder is accepted by its own pair.
    EXPECT_TRUE(FolderHasStyleTemplates(slides.c_str()));
    EXPECT_TRUE(FolderHasStyleTemplates((slides + "sub").c_str()));
    EXPECT_FALSE(FolderHasStyleTemplates(dir.file("Elsewhere").c_str()));
    SetStyleSlideFolder("");
    EXPECT_FALSE(IsStyleFolderFile((slides + "a.woxv").c_str(), FALSE)); // no slide folder: no templates
}

// ---- Unique range names ----

class RangeNames : public StyleTest {
protected:
    // The list links nodes that lie inside the entries owned by the vector. They have to be
    // unlinked before the vector frees them, and before the base class tears down the arrangement
    // holding the list, or the list would point to freed memory.
    void TearDown() override {
        for (auto& r : ranges)
            ListRemove(&r->ble_Node, &movie->pi_RangeList.count, 0);
        ranges.clear();
        StyleTest::TearDown();
    }
    void Use(const std::string& name) {
        // Each entry has its own allocation because the list keeps the address of its node;
        // entries stored directly in the vector would move when it grows and break the links.
        ranges.push_back(std::make_unique<RangeListEntry>());
        RangeListEntry* r = ranges.back().get();
        // Clearing the whole struct gives the fields not set here a defined value before the entry
        // is linked. This has to come before the name is written.
        std::memset(r, 0, sizeof *r);
        std::snprintf(r->ble_Name, sizeof r->ble_Name, "%s", name.c_str());
        ListAddTail(&movie->pi_RangeList.list, &r->ble_Node, &movie->pi_RangeList.count, 0);
    }
    // Each test sets this before its first call of Use, which dereferences it. The teardown
    // touches it only when there are ranges to unlink.
    ProjektInfo* movie = nullptr;
    std::vector<std::unique_ptr<RangeListEntry>> ranges;
};

TEST_F(RangeNames, AUsedNameTakesTheFirstFreeNumberAfterItsLetters) {
    movie = NewArrangement();
    ASSERT_TRUE(movie);
    for (const char* n : {"Intro2", "Chorus A", "Chorus 2", "Outro"})
        Use(n);
    struct Case {
        const char* name;
        const char* expected;
    };
    // The trailing number or single letter is dropped and counting starts at 2 after a space.
    // "Chorus A" becomes "Chorus", finds "Chorus 2" taken and ends at "Chorus 3". "Intro2" may
    // become "Intro 2", since with the space it is a different name.
    const Case cases[] = {{"Intro2", "Intro 2"},
                          {"intro2", "intro 2"}, // found whatever its case, its letters kept
                          {"Chorus A", "Chorus 3"},
                          {"Verse", "Verse"}, // a free name stays
                          {"Outro", "Outro 2"}};
    for (const Case& c : cases) {
        char buffer[256];
        std::snprintf(buffer, sizeof buffer, "%s", c.name);
        // Only the buffer changes; the new name is not entered in the list, so the cases do not
        // influence each other. A name that was free already also counts as success.
        EXPECT_TRUE(MakeRangeNameUnique(movie, buffer));
        EXPECT_STREQ(buffer, c.expected) << c.name;
    }
}

TEST_F(RangeNames, WhenEveryNumberIsTakenTheNameStaysAndFailureIsReported) {
    movie = NewArrangement();
    ASSERT_TRUE(movie);
    Use("Bridge");
    // The numbers 2 to 99 are the whole range that is tried, so with these and the bare name taken
    // nothing is left.
    for (int n = 2; n <= 99; ++n)
        Use("Bridge " + std::to_string(n));
    // The buffer has to come back unchanged on failure, so a caller that ignores the result still
    // holds the name it passed in.
    char buffer[256] = "Bridge";
    EXPECT_FALSE(MakeRangeNameUnique(movie, buffer));
    EXPECT_STREQ(buffer, "Bridge");
}

// ---- The intensity text and the length factors ----

TEST(StyleWizardValues, IntensityTextKeepsItsLeadingDigitsWithinOneToHundred) {
    // The second argument, 42, is the value to fall back on. It comes back for text without
    // leading digits, for numbers outside 1 to 100, and for one too large for 32 bits, which must
    // not wrap into the valid range.
    const struct {
        const char* text;
        int32_t expected;
    } cases[] = {{"7x", 7}, {"100", 100}, {"1", 1}, {"150", 42},
                 {"0", 42}, {"abc", 42},  {"", 42}, {"99999999999", 42}};
    for (const auto& c : cases)
        EXPECT_EQ(IntensityFromText(c.text, 42), c.expected) << c.text;
}

TEST(StyleWizardValues, LengthFaderScalesPicturesBeyondHundredAndVideosOnlyBelow) {
    // In the table v is the new fader position and h the mapped value of the previous move. Up to
    // 100 a position maps to itself, but not below 10. Above, it maps to (v - 100) * 10, but not
    // below 100: 150 gives 500, 111 gives 110, 105 would give 50 and is raised to 100.
    const struct {
        int32_t v, h;
        double picture, video;
        int32_t mapped;
    } cases[] = {
        {50, 100, 0.5, 0.5, 50},     {100, 50, 2.0, 2.0, 100},
        {200, 100, 10.0, 1.0, 1000}, {100, 1000, 0.1, 1.0, 100},
        {150, 100, 5.0, 1.0, 500},   {105, 100, 1.0, 1.0, 100},
        {111, 100, 1.1, 1.0, 110},   {5, 100, 0.1, 0.1, 10},
        {70, 0, 1.0, 1.0, 70}, // before the first move: factor 1, the value recorded
    };
    // The picture factor is new mapped value / previous one: 200 maps to 1000, and 1000 / 100 =
    // 10. For videos both values are first capped at 100, which gives 100 / 100 = 1. They can thus
    // regain a length taken from them, as from 50 to 100 with factor 2, but not grow beyond it.
    for (const auto& c : cases) {
        double picture = 0, video = 0;
        int32_t mapped = 0;
        MovieLengthFactors(c.v, c.h, &picture, &video, &mapped);
        EXPECT_DOUBLE_EQ(picture, c.picture) << c.v << "/" << c.h;
        EXPECT_DOUBLE_EQ(video, c.video) << c.v << "/" << c.h;
        EXPECT_EQ(mapped, c.mapped) << c.v << "/" << c.h;
    }
}

// ---- The refusals of opening ----

TEST_F(StyleTest, WizardRefusesMoviesItCannotWorkOn) {
    // The check returns the string ID of the message to show, or 0 when the wizard may open. A
    // null arrangement is treated like an empty one.
    ProjektInfo* empty = NewArrangement();
    EXPECT_EQ(CheckStyleWizardArrangement(empty), UINT(IDS_VSW_NO_OBJECTS));
    EXPECT_EQ(CheckStyleWizardArrangement(nullptr), UINT(IDS_VSW_NO_OBJECTS));

    ProjektInfo* soundOnly = NewArrangement();
    // The clip lies on the second track, so the movie is not empty and the more specific message
    // about the first track is due.
    Clip(soundOnly, 1, 0, kRate, &audio);
    EXPECT_EQ(CheckStyleWizardArrangement(soundOnly), UINT(IDS_VSW_FIRST_TRACK_EMPTY));

    ProjektInfo* noVideo = NewArrangement();
    // Here the first track is filled, but with sound, which leads to the message about missing
    // video.
    Clip(noVideo, 0, 0, kRate, &audio);
    EXPECT_EQ(CheckStyleWizardArrangement(noVideo), UINT(IDS_VSW_NO_VIDEO));

    ProjektInfo* locked = NewArrangement();
    Row(locked, {4, 4}, &video, true);
    SampleInfo* third = StyleTrack(locked, 2);
    ASSERT_TRUE(third);
    // The locked track is the third, while the row fills only the first two: a lock refuses the
    // movie even on a track without clips.
    third->si_PartnerFlags |= TRACK_PASTE_LOCKED;
    EXPECT_EQ(CheckStyleWizardArrangement(locked), UINT(IDS_VSW_TRACK_LOCKED));
    third->si_PartnerFlags &= ~TRACK_PASTE_LOCKED;
    // The same arrangement passes once the bit is cleared, so the lock alone caused the refusal.
    EXPECT_EQ(CheckStyleWizardArrangement(locked), 0u);

    ProjektInfo* pictures = NewArrangement(3); // few tracks are a question, not a refusal
    // Pictures alone are enough; the rule about video does not ask for moving material.
    Row(pictures, {2, 2}, &picture);
    EXPECT_EQ(CheckStyleWizardArrangement(pictures), 0u);
}

// ---- The animation control ----

class AnimationControl : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(parent.CreateEx(0, nullptr, "animation", WS_POPUP | WS_VISIBLE, 0, 0, 200, 160, nullptr,
                                    nullptr));
        // The control is 64 × 48, exactly twice the 32 × 24 frames of the test files. The tests
        // use this to tell a stretched picture from a resized control.
        ASSERT_TRUE(control.CreateEx(0, nullptr, "", WS_CHILD | WS_VISIBLE, 10, 10, 64, 48, parent.m_hWnd,
                                     reinterpret_cast<HMENU>(IDC_VSW_ANIMATION)));
    }
    void TearDown() override {
        // The child goes first; destroying the parent would take the child window down with it.
        control.DestroyWindow();
        parent.DestroyWindow();
    }
    // Twenty frames at 10 fps, 32 × 24, the left half pure green, the right half red.
    std::string MakeAvi(const char* name, const char* pixelFormat, int frames = 20) {
        const std::string path = dir.file(name);
        const std::string command = "ffmpeg -v error -y -f lavfi -i 'color=c=red:s=32x24:r=10,format=rgb24,"
                                    "drawbox=x=0:y=0:w=16:h=24:color=0x00FF00:t=fill' -frames:v " +
                                    std::to_string(frames) + " -c:v rawvideo -pix_fmt " + pixelFormat + " '" +
                                    path + "'";
        // Google Test's ASSERT macros need a function returning void, so a failed ffmpeg run is
        // recorded here and the caller goes on with the path.
        EXPECT_EQ(RunCommand(command), 0) << command;
        return path;
    }
    static long ProbedFrames(const std::string& path) {
        std::string out;
        // The output options reduce ffprobe's answer to the bare number, which atol can read; an
        // empty answer gives 0.
        RunCommand("ffprobe -v error -select_streams v -show_entries stream=nb_frames -of csv=p=0 '" + path +
                       "'",
                   &out);
        return std::atol(out.c_str());
    }
    ScopedTempDir dir;
    CWnd parent;
    CAVICtrl control;
};

TEST_F(AnimationControl, FrameCountAndIntervalFollowTheStream) {
    // One file with 24 bits per pixel and one with a palette, since the two store their pixels
    // differently. Both must report the same count, interval and size.
    for (const char* format : {"bgr24", "pal8"}) {
        const std::string path = MakeAvi((std::string("anim_") + format + ".avi").c_str(), format);
        ASSERT_EQ(control.Open(path.c_str(), AVICTRL_STRETCH, RGB(0, 255, 0)), AVIERR_OK) << format;
        EXPECT_EQ(long(control.FrameCount()), ProbedFrames(path)) << format;
        EXPECT_EQ(control.FrameInterval(), 1000u / 10) << format;
        RECT client{};
        ::GetClientRect(control.m_hWnd, &client);
        EXPECT_EQ(client.right, 64) << "stretching keeps the control's size";
    }
    const std::string path = MakeAvi("speed.avi", "bgr24");
    ASSERT_EQ(control.Open(path.c_str(), AVICTRL_STRETCH | AVICTRL_HALF_SPEED, 0), AVIERR_OK);
    // Ten frames a second are 100 ms per frame; half speed doubles this to 200 and double speed
    // halves it to 50. Opening again on the same control replaces the previous file and its speed.
    EXPECT_EQ(control.FrameInterval(), 200u);
    ASSERT_EQ(control.Open(path.c_str(), AVICTRL_STRETCH | AVICTRL_DOUBLE_SPEED, 0), AVIERR_OK);
    EXPECT_EQ(control.FrameInterval(), 50u);
    // This has to stay the last case: without the stretch flag the control shrinks to the frame
    // and loses the 64 pixels checked above.
    ASSERT_EQ(control.Open(path.c_str(), 0, 0), AVIERR_OK);
    RECT client{};
    ::GetClientRect(control.m_hWnd, &client);
    EXPECT_EQ(client.right, 32) << "without 0x04 and 0x08 the control takes the frame size";
    EXPECT_EQ(client.bottom, 24);
}

TEST_F(AnimationControl, RefusesFilesWithoutPlayableVideo) {
    const std::string zero = MakeAvi("zero.avi", "bgr24", 0);
    const std::string sound = dir.file("sound.avi");
    ASSERT_EQ(RunCommand("ffmpeg -v error -y -f lavfi -i sine=d=0.5 -c:a pcm_s16le '" + sound + "'"), 0);
    const std::string garbage = dir.file("garbage.avi");
    std::ofstream(garbage) << "RIFF not an avi at all";
    // Four ways to have no picture: a video stream without frames, a file with sound only, a RIFF
    // beginning with nothing valid behind it, and no file at all. Autoplay is requested so that a
    // failed opening also shows that it starts nothing.
    for (const std::string& path : {zero, sound, garbage, dir.file("missing.avi")}) {
        EXPECT_NE(control.Open(path.c_str(), AVICTRL_STRETCH | AVICTRL_AUTOPLAY, 0), AVIERR_OK) << path;
        EXPECT_FALSE(control.IsOpen()) << path;
        EXPECT_FALSE(control.IsPlaying()) << path;
        EXPECT_EQ(control.Play(FALSE), 0) << path;
    }
    // This control never had its window created, which is answered with E_FAIL.
    CAVICtrl windowless;
    EXPECT_EQ(windowless.Open(zero.c_str(), 0, 0), E_FAIL);
}

TEST_F(AnimationControl, PlayRewindsWhenPlayingAndStopAtEndShowsTheFirstFrame) {
    const std::string path = MakeAvi("loop.avi", "bgr24");
    ASSERT_EQ(control.Open(path.c_str(), AVICTRL_STRETCH, 0), AVIERR_OK);
    EXPECT_EQ(control.Play(FALSE), 1);
    // The test calls Tick itself and does not run a message loop, so the frame reached depends on
    // the number of calls and not on the timer.
    for (int i = 0; i < 5; ++i)
        control.Tick();
    EXPECT_EQ(control.CurrentFrame(), 5u);
    // The call returns 0 because no playback was started, yet it takes effect: the frame goes back
    // to 0 and the new stop-at-end setting replaces the old one, which the stop after frame 19
    // proves.
    EXPECT_EQ(control.Play(TRUE), 0) << "already playing: rewound, no second timer";
    EXPECT_EQ(control.CurrentFrame(), 0u);
    EXPECT_TRUE(control.IsPlaying());
    // Twenty frames are numbered 0 to 19, so nineteen steps reach the last one and must not end
    // the playback yet.
    for (int i = 0; i < 19; ++i)
        control.Tick();
    EXPECT_EQ(control.CurrentFrame(), 19u);
    control.Tick(); // past the last frame with stop at end
    EXPECT_FALSE(control.IsPlaying());
    EXPECT_EQ(control.CurrentFrame(), 0u);
    // Looping without stop at end.
    EXPECT_EQ(control.Play(FALSE), 1);
    // The twentieth step wraps from frame 19 to 0 and the twenty-first leads to frame 1, so the
    // loop neither repeats nor skips a frame.
    for (int i = 0; i < 21; ++i)
        control.Tick();
    EXPECT_TRUE(control.IsPlaying());
    EXPECT_EQ(control.CurrentFrame(), 1u);
    EXPECT_EQ(control.Stop(TRUE), 1);
    EXPECT_FALSE(control.IsPlaying());
}

TEST_F(AnimationControl, TransparentPixelsShowTheBackground) {
    const std::string path = MakeAvi("keyed.avi", "bgr24");
    // Opaque: the background is the window colour, so the green half shows it.
    ASSERT_EQ(control.Open(path.c_str(), AVICTRL_STRETCH | AVICTRL_OPAQUE, RGB(0, 255, 0)), AVIERR_OK);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 64;
    // The negative height makes the rows run from top to bottom, so the pixel at column x and row
    // y is simply at y * 64 + x.
    info.bmiHeader.biHeight = -48;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC dc = ::CreateCompatibleDC(nullptr);
    // The memory behind the pointer belongs to the bitmap and must not be read after the bitmap is
    // deleted.
    HBITMAP bitmap = ::CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_TRUE(bitmap && bits);
    HGDIOBJ old = ::SelectObject(dc, bitmap);
    // GDI may hold drawing calls back in a batch; the flush after painting is needed before the
    // pixels are read directly from memory.
    ASSERT_TRUE(control.PaintFrame(dc));
    ::GdiFlush();
    const auto* px = static_cast<const uint32_t*>(bits);
    const COLORREF window = ::GetSysColor(COLOR_WINDOW);
    // A COLORREF keeps red in its lowest byte while a 32-bit DIB pixel keeps blue there, so the
    // channels are swapped before comparing.
    const uint32_t windowPixel =
        (uint32_t(GetRValue(window)) << 16) | (uint32_t(GetGValue(window)) << 8) | GetBValue(window);
    // Stretched to 64 columns, the green half covers columns 0 to 31 and the red half 32 to 63;
    // columns 8 and 56 in the middle row lie well inside each. The mask drops the fourth byte,
    // which carries no colour.
    EXPECT_EQ(px[24 * 64 + 8] & 0xFFFFFF, windowPixel) << "the green half lets the background through";
    EXPECT_EQ(px[24 * 64 + 56] & 0xFFFFFF, 0xFF0000u) << "the red half is the frame's";
    // With another key the green is drawn.
    ASSERT_EQ(control.Open(path.c_str(), AVICTRL_STRETCH | AVICTRL_OPAQUE, RGB(1, 2, 3)), AVIERR_OK);
    ASSERT_TRUE(control.PaintFrame(dc));
    ::GdiFlush();
    // No pixel has the colour 1, 2, 3, so nothing is left out. The green replaces the window
    // colour that the earlier painting left in the same bitmap.
    EXPECT_EQ(px[24 * 64 + 8] & 0xFFFFFF, 0x00FF00u);
    ::SelectObject(dc, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
    // A 24-bit stream keyed from its first frame uses pure green.
    ASSERT_EQ(control.Open(path.c_str(), AVICTRL_STRETCH | AVICTRL_KEY_FROM_FIRST_FRAME, RGB(1, 2, 3)),
              AVIERR_OK);
    // The colour passed to Open is ignored with this flag, otherwise 1, 2, 3 would come back.
    EXPECT_EQ(control.TransparentColour(), RGB(0, 255, 0));
}

} // namespace

namespace {

// ---- The dialog over a real arrangement ----

class WizardDialog : public StyleTest {
protected:
    void SetUp() override {
        StyleTest::SetUp();
        movie = NewArrangement();
        source = NewArrangement(1);
        // The clip refers to the source arrangement, whose two scene markers are what the style
        // "Scenes" cuts at: 12 s become three pieces of 4 s.
        Row(movie, {12}, &video, true, source);
        Scene(source, 4 * kRate);
        Scene(source, 8 * kRate);
        StyleDir("Scenes", "[Style]\nname=Scènes\n[1]\nname=Coupe\ntype=4\nfile1=cut\n");
        // The style is written to disk first and then scanned, so that the wizard finds it in the
        // list when it opens. The dialog template likewise has to be registered before Create.
        ScanVideoStyleFolder(movie, Styles().c_str(), 0);
        CVideoStyleWizard::RegisterTemplate();
    }
    std::unique_ptr<CVideoStyleWizard> Open(uint32_t creation = 0) {
        auto wizard = std::make_unique<CVideoStyleWizard>(movie, nullptr, nullptr, creation, nullptr);
        // The dialog is created without a modal loop, so the tests can drive it with messages and
        // look at the movie in between. Whoever calls this also has to destroy the window.
        EXPECT_TRUE(wizard->Create(IDD_VIDEO_STYLE_WIZARD, nullptr));
        return wizard;
    }
    // Joins the flags of all objects on all tracks into one value, so a single comparison shows
    // whether any object still carries a mark.
    static uint32_t Marks(ProjektInfo* p) {
        uint32_t all = 0;
        for (SampleInfo* t = modelwalk::FirstTrack(p); t; t = modelwalk::NextTrack(t))
            for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
                all |= o->ple_WizardFlags;
        return all;
    }
    ProjektInfo* movie = nullptr;
    ProjektInfo* source = nullptr;
};

TEST_F(WizardDialog, ApplyCutsAtTheScenesAndCancelPutsTheMovieBack) {
    auto wizard = Open();
    ASSERT_TRUE(wizard->GetSafeHwnd());
    // Reads as an implication: if the window is on screen, the global query must report it; a
    // window that is not shown passes.
    EXPECT_TRUE(IsVideoStyleWizardVisible() || !::IsWindowVisible(wizard->m_hWnd));
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(wizard->m_hWnd, IDOK)))
        << "Appliquer waits for a first apply";
    // The lookup returns only window objects that already exist and creates no temporary wrapper;
    // together with the class check, a missing or different button gives null.
    auto* apply = DYNAMIC_DOWNCAST(
        CWOX_UniButton, CWnd::FromHandlePermanent(::GetDlgItem(wizard->m_hWnd, IDC_VSW_APPLY_VIDEO_STYLE)));
    ASSERT_TRUE(apply);
    EXPECT_TRUE(wizard->SettingsChanged());
    EXPECT_TRUE(apply->IsStateAnimating()) << "the apply button flashes until the first preview";
    wizard->ApplyStyle();
    EXPECT_FALSE(apply->IsStateAnimating());
    EXPECT_FALSE(wizard->SettingsChanged());
    if (CWOX_Fader* balance = DYNAMIC_DOWNCAST(
            CWOX_Fader, CWnd::FromHandlePermanent(::GetDlgItem(wizard->m_hWnd, IDC_VSW_SLIDER_BALANCE))))
        balance->SetPosEx(30, true, true);
    EXPECT_TRUE(apply->IsStateAnimating()) << "a moved fader makes it flash again";
    EXPECT_TRUE(wizard->RunFlags() & STYLE_RUN_FINISHED);
    EXPECT_EQ(Seconds(movie, 0), (std::vector<double>{4, 4, 4}));
    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(wizard->m_hWnd, IDOK)));
    wizard->ApplyStyle(); // a second run starts from the same material
    EXPECT_EQ(Seconds(movie, 0), (std::vector<double>{4, 4, 4}));
    // The command is handled before SendMessage returns, so the movie can be checked at once.
    // Cancelling restores the material from before the first of the two runs, and the window still
    // has to be destroyed separately.
    wizard->SendMessage(WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(Seconds(movie, 0), (std::vector<double>{12}));
    EXPECT_EQ(Seconds(movie, 1), (std::vector<double>{12}));
    wizard->DestroyWindow();
}

TEST_F(WizardDialog, AppliquerKeepsTheResultAsOneUndoStepWithoutMarks) {
    auto wizard = Open();
    wizard->ApplyStyle();
    wizard->SendMessage(WM_COMMAND, IDOK, 0);
    EXPECT_EQ(Seconds(movie, 0), (std::vector<double>{4, 4, 4}));
    // None of the bits in this mask may remain on any object of the movie, since the marks serve
    // the wizard's runs and are not part of the result.
    EXPECT_EQ(Marks(movie) & 0x33Cu, 0u);
    wizard->DestroyWindow();
    wizard.reset();
    // The undo comes after the wizard object is gone, so the step has to be held by the movie
    // itself and must not rely on the dialog.
    UndoProjekt(movie);
    EXPECT_EQ(Seconds(movie, 0), (std::vector<double>{12})) << "one undo step takes the whole wizard back";
}

TEST_F(WizardDialog, IntensityFieldAndLengthFader) {
    auto wizard = Open();
    HWND field = ::GetDlgItem(wizard->m_hWnd, IDC_VSW_EFFECT_INTENSITY);
    ASSERT_TRUE(field);
    ::SetWindowTextA(field, "7x");
    // Changing the text notifies the dialog immediately, so the new value can be read without an
    // apply. The digits in front count and the rest is dropped.
    EXPECT_EQ(wizard->Intensity(), 7);
    ::SetWindowTextA(field, "150");
    char text[16] = {};
    ::GetWindowTextA(field, text, sizeof text);
    EXPECT_STREQ(text, "7") << "out of range: the previous number comes back";
    EXPECT_EQ(wizard->Intensity(), 7);
    // Before the first apply the length fader records its value (factor 1) and makes short clips a
    // second long; from 100 to 50 it halves the clips.
    wizard->ScaleMaterialLength(100);
    EXPECT_EQ(Seconds(movie, 0), (std::vector<double>{12}));
    // The first call had no earlier value and only recorded 100. Now the factor is 50 / 100, so 12
    // s become 6 s, and the sound is shortened with the picture.
    wizard->ScaleMaterialLength(50);
    EXPECT_EQ(Seconds(movie, 0), (std::vector<double>{6}));
    EXPECT_EQ(Seconds(movie, 1), (std::vector<double>{6}));
    // Cancelling has to undo the fader's change as well, although no style was applied in this
    // test.
    wizard->SendMessage(WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(Seconds(movie, 0), (std::vector<double>{12}));
    wizard->DestroyWindow();
}

} // namespace

namespace {

TEST(IntroEditDialog, AppliquerHandsBackTheEditsTextLineBreaksIncluded) {
    CIntroEditDlg::RegisterTemplate();
    CIntroEditDlg dialog;
    // The member carries the text both ways: it fills the edit on creation and receives the edit's
    // content on OK.
    dialog.m_text = "Vacances";
    ASSERT_TRUE(dialog.Create(IDD_INTRO_EDIT, nullptr));
    HWND edit = ::GetDlgItem(dialog.m_hWnd, IDC_VSW_INTRO_TEXT_EDIT);
    ASSERT_TRUE(edit) << "the skin description makes the edit";
    char shown[64] = {};
    ::GetWindowTextA(edit, shown, sizeof shown);
    EXPECT_STREQ(shown, "Vacances");
    ::SetWindowTextA(edit, "Été\r\n2026");
    dialog.SendMessage(WM_COMMAND, IDOK, 0);
    EXPECT_STREQ(dialog.m_text, "Été\r\n2026");
    dialog.DestroyWindow();

    CIntroEditDlg cleared;
    cleared.m_text = "Vacances";
    ASSERT_TRUE(cleared.Create(IDD_INTRO_EDIT, nullptr));
    // Imitates a click on the button. It is followed by OK because the member is compared only
    // after the dialog has handed its text back.
    cleared.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_IE_DELETE_TEXT, BN_CLICKED),
                        reinterpret_cast<LPARAM>(::GetDlgItem(cleared.m_hWnd, IDC_IE_DELETE_TEXT)));
    cleared.SendMessage(WM_COMMAND, IDOK, 0);
    EXPECT_STREQ(cleared.m_text, "") << "Supprimer texte, then Appliquer: an empty text";
    cleared.DestroyWindow();
}

} // namespace

namespace {

// ---- The effect tuning dialog ----

class EffectTuning : public StyleTest {
protected:
    void SetUp() override {
        StyleTest::SetUp();
        // The ranges are chosen so that moving the intensity changes the list: Alpha holds
        // throughout, Beta begins at 60, Gamma ends at 80. The fourth entry is of the random-cut
        // type, which does not appear in the list.
        style = Load("[1]\nname=Alpha\nminval=0\nmaxval=100\ntype=4\nfile1=cut\n"
                     "[2]\nname=Beta\nminval=60\nmaxval=100\ntype=5\n"
                     "[3]\nname=Gamma\nminval=0\nmaxval=80\ntype=6\n"
                     "[4]\nname=Random\nminval=0\nmaxval=100\ntype=9\nminlength=2\nmaxlength=2\n");
        ASSERT_TRUE(style);
        EvaluateStyleIntensity(style, 50);
        CEffectTuningDlg::RegisterTemplate();
    }
    // Writes each row as its name with a plus or minus for the check, so one comparison covers the
    // selection, the order and the checks.
    std::vector<std::string> Items(CEffectTuningDlg& d) {
        std::vector<std::string> out;
        for (int i = 0; i < d.List().GetItemCount(); ++i)
            out.push_back(std::string(d.List().GetItemText(i, 0)) + (d.List().GetCheck(i) ? "+" : "-"));
        return out;
    }
    CWOX_Fader* FaderOf(CEffectTuningDlg& d) {
        return DYNAMIC_DOWNCAST(CWOX_Fader,
                                CWnd::FromHandlePermanent(::GetDlgItem(d.m_hWnd, IDC_ET_INTENSITY)));
    }
    VideoStyleListEntry* style = nullptr;
};

TEST_F(EffectTuning, ListFollowsTheIntensityAndKeepsWhatTheUserUnticked) {
    // The flags are copied before the dialog opens, because it changes those of the loaded style
    // while it is in use.
    std::vector<uint32_t> before;
    for (VideoStyleEffect* e : Entries(style))
        before.push_back(e->ve_Flags);
    CEffectTuningDlg dialog;
    dialog.m_style = style;
    dialog.m_intensity = 50;
    ASSERT_TRUE(dialog.Create(IDD_EFFECT_TUNING, nullptr));
    EXPECT_EQ(Items(dialog),
              (std::vector<std::string>{"Reconnaître et créer des scènes+", "Alpha+", "Gamma+"}))
        << "random cuts are never listed; Beta starts above 50";
    CWOX_Fader* fader = FaderOf(dialog);
    ASSERT_TRUE(fader);
    // At 90 Gamma has left its range, which ends at 80, and Beta has entered.
    fader->SetPosEx(90, true, false);
    EXPECT_EQ(Items(dialog),
              (std::vector<std::string>{"Reconnaître et créer des scènes+", "Alpha+", "Beta+"}));
    dialog.List().SetCheck(dialog.List().FindItemByText("Alpha"), FALSE);
    // Another move rebuilds the list. Alpha is in range at 90 as well as at 95, so the removed
    // check has to survive it.
    fader->SetPosEx(95, true, false);
    EXPECT_EQ(Items(dialog),
              (std::vector<std::string>{"Reconnaître et créer des scènes+", "Alpha-", "Beta+"}));
    // Cancelling has to reach every entry, including Beta, which the fader switched on, and Alpha,
    // which was unticked.
    dialog.SendMessage(WM_COMMAND, IDCANCEL, 0);
    std::vector<uint32_t> after;
    for (VideoStyleEffect* e : Entries(style))
        after.push_back(e->ve_Flags);
    EXPECT_EQ(after, before) << "Annuler gives every entry its flags back";
    dialog.DestroyWindow();
}

TEST_F(EffectTuning, OkTakesTheChecksAndWithoutSceneOptionTheSceneItemIsAbsent) {
    CEffectTuningDlg dialog;
    dialog.m_style = style;
    dialog.m_intensity = 50;
    // With this option at 0 the list has no scene row, so there is no check from which OK could
    // take the scene setting; it must keep the 1 it was given, even after everything was
    // deselected.
    dialog.m_sceneOption = 0;
    dialog.m_sceneDetection = 1;
    ASSERT_TRUE(dialog.Create(IDD_EFFECT_TUNING, nullptr));
    EXPECT_EQ(Items(dialog), (std::vector<std::string>{"Alpha+", "Gamma+"}));
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_ET_SELECT_NONE, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(dialog.m_hWnd, IDC_ET_SELECT_NONE)));
    dialog.SendMessage(WM_COMMAND, IDOK, 0);
    EXPECT_EQ(dialog.m_sceneDetection, 1) << "no scene item: the option stays";
    EXPECT_EQ(dialog.m_intensity, 50);
    // Only the two listed entries are checked; Beta and the random cuts had no row to be unticked.
    for (VideoStyleEffect* e : Entries(style))
        if (std::string(e->ve_Name) == "Alpha" || std::string(e->ve_Name) == "Gamma")
            EXPECT_FALSE(e->ve_Flags & STYLE_ENTRY_ACTIVE) << e->ve_Name;
    // The wizard's evaluation afterwards leaves the unticked entries off while they stay in range.
    EvaluateStyleIntensity(style, 70);
    // Going from 50 to 70 leaves Alpha inside its range, so it remains off, while Beta crosses its
    // minimum of 60 and is switched on.
    for (VideoStyleEffect* e : Entries(style))
        if (std::string(e->ve_Name) == "Alpha")
            EXPECT_FALSE(e->ve_Flags & STYLE_ENTRY_ACTIVE);
        else if (std::string(e->ve_Name) == "Beta")
            EXPECT_TRUE(e->ve_Flags & STYLE_ENTRY_ACTIVE) << "newly in range: active";
    dialog.DestroyWindow();
}

} // namespace

namespace {

// ---- The style test ----

TEST_F(StyleTest, StyleTestLaysEachTestableEntryOnceAndAppendsItsLines) {
    ProjektInfo* a = NewArrangement();
    std::vector<PlayListEntry*> clips = Row(a, {4, 4, 4, 4, 4}, &video, true, a);
    // The names appear in the written lines and show which clip each entry was laid on.
    for (size_t i = 0; i < clips.size(); ++i)
        std::snprintf(clips[i]->ple_Name, sizeof clips[i]->ple_Name, "clip%zu", i + 1);
    VideoStyleListEntry* s = Load("[Style]\nname=Essai\n"
                                  "[1]\nname=Coupe\ntype=4\nfile1=cut\n"
                                  "[2]\nname=Combi\ntype=6\nminval=10\nmaxval=90\n"
                                  "[3]\nname=Insert\ntype=5\nminlength=1\nmaxlength=2\n"
                                  "[4]\nname=Efface\ntype=10\n"
                                  "[5]\nname=Photo\ntype=12\nminlength=1\nmaxlength=2\n",
                                  a);
    ASSERT_TRUE(s);
    const std::string folder = dir.file("Projects");
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(SUCCEEDED(SetConfiguredDirectory(1, nullptr, folder.c_str(), 0)));
    StyleRunContext run = Run(a, s);
    for (int round = 0; round < 2; ++round) {
        // Both the passes and the marks are renewed in each round, since the first test uses up
        // all entries; without the reset the second would have nothing left to write.
        ResetStyleEntryState(s);
        MarkAll(a);
        WriteStyleTest(run, s, StyleTrack(a, 0));
        for (VideoStyleEffect* e : Entries(s))
            EXPECT_EQ(e->ve_Pass, 0) << e->ve_Name << ": every entry is consumed";
    }
    std::ifstream in(folder + "/test.tst");
    std::stringstream text;
    text << in.rdbuf();
    // Combi, Insert and Photo take the first three clips in order. Coupe and Efface write no line
    // and use no clip, but end at pass 0 too. Entries without minval and maxval are written with
    // the full range, 0 to 100.
    const std::string once = "\nStyle: Essai\n\n"
                             "Objekt: clip1\tEffekt: Combi\tMinVal: 10\tMaxVal: 90\n"
                             "Objekt: clip2\tEffekt: Insert\tMinVal: 0\tMaxVal: 100\n"
                             "Objekt: clip3\tEffekt: Photo\tMinVal: 0\tMaxVal: 100\n";
    EXPECT_EQ(text.str(), once + once) << "a second test appends, with its own header";

    // A project folder that cannot be written: the entries are still consumed, no file appears.
    const std::string missing = dir.file("Absent/Deeper");
    ASSERT_TRUE(SUCCEEDED(SetConfiguredDirectory(1, nullptr, missing.c_str(), 0)));
    ResetStyleEntryState(s);
    WriteStyleTest(run, s, StyleTrack(a, 0));
    for (VideoStyleEffect* e : Entries(s))
        EXPECT_EQ(e->ve_Pass, 0) << e->ve_Name;
    EXPECT_FALSE(std::filesystem::exists(missing + "/test.tst"));
    // The configured directory outlives this test, so it is taken back to keep later tests from
    // using the path of a temporary folder.
    SetConfiguredDirectory(1, nullptr, "", 0);
}

} // namespace
