// The object properties dialog: its texts (template variants, sizes, durations) as tables, then
// the dialog run on sox and ffmpeg files, its texts against what stat, date, soxi and ffprobe say,
// and what OK takes: the name, the comment, the aspect ratio, the playback rate, the interlace
// mode and its offer to the other objects of the file.
#include "objects/ObjectEd.h"
#include "objects/ObjectEdTexts.h"

#include "ObjectsFixture.h"
#include "../Formate/import/AviFixtures.h"

#include "Formate/import/ImportInterfaces.h"
#include "Formate/import/VideoReaderWrapper.h"
#include "Formate/import/vids_avi.h"
#include "core/TextHelpers.h"
#include "model/ObjectListServices.h"
#include "model/ObjectSearch.h"
#include "video/SampleGeometry.h"
#include "video/SampleReaders.h"

#include <win32/messagebox.h>

#include <cmath>
#include <functional>
#include <map>

using namespace objectstest;
using namespace objecttexts;

namespace {

// Checks the text helpers against tables first, then runs the real dialog and compares its texts
// with the output of command-line tools. The fixture's Show is the usual way in: it installs an
// answer hook and calls ShowObjectProperties; the hook, called while the dialog is open, copies
// the visible texts, lets the test type into the pages and returns the button that ends the
// dialog. Message questions come through the same hook and are collected. Tests then read shown,
// questions and pageSet, and look at the object or its source for what OK stored.
TEST(ObjectEdTexts, TemplateVariantsFallBackToAThenDash) {
    const std::string resolution = "<s%ld bit (Mono)><S%ld bit (%ld canaux)><a%ld x %ld pixel><-Pas d'indication>";
    const std::string rate = "<s%ld échantillons/s><bPas d'indication><v%.2f images/s><-Pas d'indication>";
    struct Row {
        // Refers to the two strings above instead of copying them, so they have to outlive the
        // rows.
        const std::string& text;
        char key;
        const char* variant;
    } rows[] = {{resolution, 's', "%ld bit (Mono)"},
                {resolution, 'S', "%ld bit (%ld canaux)"},
                {resolution, 'v', "%ld x %ld pixel"}, // no 'v': the 'a' variant
                {resolution, '-', "Pas d'indication"},
                {rate, 'v', "%.2f images/s"},
                {rate, 'x', "Pas d'indication"}, // neither the key nor 'a': '-'
                {rate, 'a', ""}};                // 'a' falls back to nothing
    for (const Row& r : rows)
        EXPECT_EQ(TemplateVariant(r.text, r.key), r.variant) << r.key;
    EXPECT_EQ(TemplateVariant("", 's'), "");
    EXPECT_EQ(TemplateVariant("<sopen", 's'), "open") << "an unclosed variant runs to the end";

    // The numbers fill the %ld places from left to right: 24 for the bits, 2 for the channels.
    EXPECT_EQ(FormatValues(TemplateVariant(resolution, 'S'), {24, 2}), "24 bit (2 canaux)");
    EXPECT_EQ(FormatValues("%.2f images/s", {25.0}), "25.00 images/s");
    // %s and %n pass through as they stand and use up no number, so %ld takes the 7; %% becomes a
    // single percent sign and the 8 is left over.
    EXPECT_EQ(FormatValues("%s %n %ld%%", {7, 8}), "%s %n 7%") << "only number conversions are filled";
}

TEST(ObjectEdTexts, SizesAndDurations) {
    // Variants 1, 2 and 3 are bytes, Ko and Mo. 1048575 is one byte short of a Mo and rounds to
    // 1024.0 Ko. 5 << 32 doesn't fit 32 bits and stays in Mo, 21474836480 / 1048576 = 20480.0, as
    // there is no larger unit.
    const std::string size = "<1%ld octet(s)><2%.1f Ko><3%.1f Mo><-Pas d'indication>";
    const std::pair<uint64_t, const char*> sizes[] = {{0, "0 octet(s)"},          {1023, "1023 octet(s)"},
                                                      {1024, "1.0 Ko"},           {1048575, "1024.0 Ko"},
                                                      {1048576, "1.0 Mo"},        {uint64_t{5} << 32, "20480.0 Mo"}};
    for (const auto& [bytes, text] : sizes)
        EXPECT_EQ(FormatFileSize(size, bytes), text) << bytes;

    // The doubled percent sign survives the time formatting as a single one, leaving %ld or %03ld
    // to take the rest: frames in one pattern, milliseconds in the other.
    const std::string frames = "%Hh %Mmin %Ss %%ld images", ms = "%Hh %Mmin %Ss %%03ldms";
    struct Row {
        int64_t samples;
        double fps;
        const std::string& pattern;
        const char* text;
    } rows[] = {{100 * 1920, 25.0, frames, "00h 00min 04s 0 images"},
                {101 * 1920, 25.0, frames, "00h 00min 04s 1 images"},
                {101 * 1920 - 1, 25.0, frames, "00h 00min 04s 1 images"}, // a started frame counts
                {72000, 0.0, ms, "00h 00min 01s 500ms"},
                {int64_t{48000} * 3725, 0.0, ms, "01h 02min 05s 000ms"},
                {int64_t{48000} * 90000, 0.0, ms, "01h 00min 00s 000ms"}}; // hours within the day
    // At 25 images per second a frame is 48000 / 25 = 1920 samples, so 101 * 1920 - 1 = 193919
    // samples reach into frame 101 and give 4 s and 1 frame. A rate of 0 asks for milliseconds:
    // 72000 / 48000 = 1.5 s. 90000 s are 25 hours, shown as 01h.
    for (const Row& r : rows) {
        const DurationParts d = SplitDuration(r.samples, 48000, r.fps);
        EXPECT_EQ(FormatTimeSpan(r.pattern, d.seconds, d.rest), r.text) << r.samples;
    }
    // With %D the whole days are shown as well: 2 * 86400 + 3600 seconds are 2 days and 1 hour.
    EXPECT_EQ(FormatTimeSpan("%D d %H:%M", 2 * 86400 + 3600, 0), "2 d 01:00");
    std::string date;
    uint64_t bytes = 0;
    EXPECT_FALSE(FileSizeAndDate("/nonexistent/file", &bytes, &date, "%d"));
    EXPECT_FALSE(FileSizeAndDate(nullptr, &bytes, &date, "%d"));
}

TEST(ObjectEdTexts, InterlaceGroupsAndModes) {
    // The low bits hold the field order, and 0x10 stands for processing 4. back differs from mode
    // only for 0x03: with both order bits set, order 1 wins and the mode comes back as 0x01.
    struct Row {
        uint8_t mode;
        int order, processing;
        uint8_t back;
    } rows[] = {{0x00, 0, 0, 0x00}, {0x01, 1, 0, 0x01}, {0x02, 2, 0, 0x02},
                {0x11, 1, 4, 0x11}, {0x03, 1, 0, 0x01}, {0x10, 0, 4, 0x10}};
    for (const Row& r : rows) {
        // -1 is none of the expected groups, so an output that the helper left unwritten would
        // show up.
        int order = -1, processing = -1;
        objected::InterlaceGroupsOfMode(r.mode, &order, &processing);
        EXPECT_EQ(order, r.order) << int(r.mode);
        EXPECT_EQ(processing, r.processing) << int(r.mode);
        EXPECT_EQ(objected::InterlaceModeOfGroups(order, processing), r.back) << int(r.mode);
    }
}

// Answers whatever module is asked for with the AVI reader. The caller gets the reference that
// QueryInterface added, or null if no reader came about.
IWOXVideoStream* AviReader(const GUID&, uint32_t) {
    IWOXVideoImportPlugIn* plugIn = CreateReaderWrapper(&CreateAviVideoReader);
    IWOXVideoStream* stream = nullptr;
    if (plugIn) {
        plugIn->QueryInterface(IID_IWOXVideoStream, reinterpret_cast<void**>(&stream));
        // Drops the reference from creation; the one behind stream keeps the reader alive.
        plugIn->Release();
    }
    return stream;
}

// The tools end their output with a line break, which would spoil a comparison with a control's
// text.
std::string Output(const std::string& command) {
    std::string out;
    testsupport::RunCommand(command, &out);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

class ObjectEdTest : public ObjectsTest {
protected:
    // The hook and the reader source go first, so nothing is asked or opened through this test any
    // more. Readers and their descriptions are released while the project list can still be
    // walked, before the base class's teardown.
    void TearDown() override {
        win32::SetAnswerHook({});
        SetModuleReaderSource(nullptr);
        for (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_ProjektList); p; p = CountedListNext(p)) {
            ReleaseSampleReader(p);
            FreeReaderDescription(&p->pi_ReaderDescription);
        }
        ObjectsTest::TearDown();
    }

    // The arrangement with the file's object on it, selected and current.
    ProjektInfo* WithObject(ProjektInfo* source, PlayListEntry** object) {
        // 60 seconds at 48000 a second, more than the longest file of these tests needs.
        ProjektInfo* a = NewArrangement(2, 48000 * 60);
        *object = Place(a, source, 0, 0);
        if (*object)
            (*object)->ple_Flags |= PLE_SELECTED;
        SetCurrentArrangement(a);
        return a;
    }

    ProjektInfo* Video(const std::string& name, int frames, int width = 64, int height = 48) {
        const std::string path = dir.file(name);
        // The length in seconds follows from the frame count, 101 / 25.0 = 4.04, and -frames:v
        // below limits the file to that count.
        const std::string source = "testsrc=size=" + std::to_string(width) + "x" + std::to_string(height) +
                                   ":rate=25:duration=" + std::to_string(frames / 25.0);
        if (!avifixtures::MakeAvi(path, source, "-c:v rawvideo -pix_fmt bgr24 -frames:v " + std::to_string(frames)))
            return nullptr;
        // Set before the sample is created, so that the file is opened through this reader.
        SetModuleReaderSource(&AviReader);
        return CreateSampleForFile(path.c_str(), nullptr, WOX_MODULE_ID_INTERNAL_AVI, 1, false);
    }

    // Runs the dialog for the arrangement: shown holds the information page's texts; act may type
    // into the pages before the answer (IDOK, IDCANCEL) ends it. Questions take question's answer.
    int Show(ProjektInfo* a, int answer, const std::function<void(CObjectEd&)>& act = {},
             bool questionAnswer = false) {
        // Each run starts empty, so a control hidden this time can't appear with its text from the
        // run before.
        shown.clear();
        questions.clear();
        win32::SetAnswerHook([&, answer, questionAnswer](const win32::Question& q) {
            // rfind with position 0 tests for the prefix: a kind that begins with Dialog: is a
            // dialog, anything else a message question.
            if (q.kind.rfind("Dialog:", 0) != 0) {
                questions.push_back(q.text);
                // A question with button texts of its own is answered by position, 1 for yes and 2
                // for no; the others take IDYES or IDNO.
                return questionAnswer ? (q.buttons.empty() ? IDYES : 1) : (q.buttons.empty() ? IDNO : 2);
            }
            // The hook gets a caption and no window, so the dialog is found by its title. A dialog
            // of another class fails the cast and is cancelled.
            auto* d = dynamic_cast<CObjectEd*>(CWnd::FromHandlePermanent(::FindWindowA(nullptr, q.caption.c_str())));
            if (!d)
                return IDCANCEL;
            HWND page = d->InformationPage().GetSafeHwnd();
            // The style bit of each control is read below instead of IsWindowVisible, which also
            // depends on the parents: if the page itself were hidden, all its controls would count
            // as hidden.
            for (HWND c = ::GetWindow(page, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
                char text[1024] = {};
                ::GetWindowTextA(c, text, sizeof text);
                // Hidden controls count as not shown.
                if (::GetWindowLongA(c, GWL_STYLE) & WS_VISIBLE)
                    shown[::GetDlgCtrlID(c)] = text;
            }
            // Read before act, like the texts above: both show the dialog as it opened, not what
            // the test then types.
            pageSet = d->GetPageSet();
            if (act)
                act(*d);
            return answer;
        });
        const int result = ShowObjectProperties(a);
        // The hook refers to this function's arguments and must not stay installed once they are
        // gone.
        win32::SetAnswerHook({});
        return result;
    }

    // Puts the text in without moving the focus, so a handler for losing the focus has to be
    // triggered separately.
    static void Type(CWnd& page, int id, const std::string& text) {
        ::SetDlgItemTextA(page.GetSafeHwnd(), id, text.c_str());
    }

    // Texts by control id; a control that was hidden gets no entry, which is how a test can tell
    // that it wasn't shown.
    std::map<int, std::string> shown;
    std::vector<std::string> questions;
    int pageSet = 0;
};

TEST_F(ObjectEdTest, ASoxFileShowsWhatStatDateAndSoxiSay) {
    for (const char* channels : {"1", "2"}) {
        // 44100 differs from the 48000 the arrangement plays at, so the file's rate and the
        // object's rate can't be confused below.
        const std::string wav = Sox(std::string("tone") + channels + ".wav", std::string("-r 44100 -b 24 -c ") + channels,
                                    "synth 1.5 sine 440");
        ProjektInfo* w = LoadWave(wav);
        ASSERT_NE(w, nullptr);
        PlayListEntry* o = nullptr;
        ProjektInfo* a = WithObject(w, &o);
        ASSERT_NE(o, nullptr);
        ASSERT_EQ(Show(a, IDCANCEL), 1);
        // The path is asked of the source record, so the tools look at the same file as the
        // dialog.
        const std::string path = objected::SourceFilePath(w);
        const std::string bits = Output("soxi -b '" + path + "'"), chans = Output("soxi -c '" + path + "'");
        EXPECT_EQ(shown[IDC_OBJED_RESOLUTION],
                  chans == "1" ? bits + " bit (Mono)" : bits + " bit (" + chans + " canaux)");
        EXPECT_EQ(shown[IDC_OBJED_RATE], Output("soxi -r '" + path + "'") + " échantillons/s");
        EXPECT_EQ(shown[IDC_OBJED_RATE_LABEL], "Taux d'échantillonnage :");
        // 1.5 s * 44100 * 3 bytes are 198450 for mono, about 194 Ko, and twice that for stereo, so
        // both files land in the Ko variant.
        const double bytes = std::stod(Output("stat -c %s '" + path + "'"));
        char size[64];
        std::snprintf(size, sizeof size, bytes >= 1048576 ? "%.1f Mo" : "%.1f Ko",
                      bytes >= 1048576 ? bytes / 1048576 : bytes / 1024);
        EXPECT_EQ(shown[IDC_OBJED_SIZE], size);
        EXPECT_EQ(shown[IDC_OBJED_DATE], Output("date -r '" + path + "' '+%d.%m.%Y %H:%M:%S'"));
        EXPECT_EQ(shown[IDC_OBJED_FILE_DURATION], "00h 00min 01s 500ms");
        EXPECT_EQ(shown[IDC_OBJED_SAMPLE_RATE], "48000") << "the object plays at the movie's rate";
        EXPECT_EQ(shown.count(IDC_OBJED_ASPECT), 0u) << "no aspect ratio for sound";
        EXPECT_EQ(pageSet, OBJED_PAGE_INFORMATION | OBJED_PAGE_TEMPO) << "a sound offers its tempo page";
    }
}

// The tempo page of a sound: the buttons double and halve the adaptation at once within
// [0.25, 4), reset takes it back to 1; OK keeps it, Annuler gives the object back as it was.
TEST_F(ObjectEdTest, TheTempoPageOfASoundScalesItsTempoAndAnnulerGivesItBack) {
    ProjektInfo* w = LoadWave(Sox("beat.wav", "-r 48000 -b 16 -c 1", "synth 2 sine 440"));
    ASSERT_NE(w, nullptr);
    PlayListEntry* o = nullptr;
    ProjektInfo* a = WithObject(w, &o);
    ASSERT_NE(o, nullptr);
    // Reads the object anew at each call, so the value after OK or cancel is seen.
    const auto factor = [&] { return GetPLETSPSFactor(o, TSPS_FACTOR_TEMPO, a); };
    // Sends the page what a pressed button sends, the control's handle included; the handler has
    // run when this returns.
    const auto click = [](CObjectEdPage2& page, int id) {
        page.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                         reinterpret_cast<LPARAM>(::GetDlgItem(page.GetSafeHwnd(), id)));
    };
    ASSERT_FLOAT_EQ(factor(), 1.0f);
    std::string played;
    // The cases build on each other: one object goes through them all, and each starts from the
    // factor the one before left.
    struct Case {
        std::vector<int> buttons;
        int answer;
        float after;
    };
    // The factors in turn: 1 becomes 2; 2 stays, as 4 is refused both times; reset gives 1, then
    // 0.5 and 0.25; 0.25 stays, as 0.125 is refused; the last case reaches 0.5 and 1 while the
    // dialog is open and falls back to 0.25 on cancel.
    const Case cases[] = {
        {{IDC_OBJED_DOUBLE_TEMPO}, IDOK, 2.0f},
        {{IDC_OBJED_DOUBLE_TEMPO, IDC_OBJED_DOUBLE_TEMPO}, IDOK, 2.0f}, // 4 lies outside: refused
        {{IDC_OBJED_RESET_TEMPO, IDC_OBJED_HALF_TEMPO, IDC_OBJED_HALF_TEMPO}, IDOK, 0.25f},
        {{IDC_OBJED_HALF_TEMPO}, IDOK, 0.25f}, // 0.125 lies outside: refused
        {{IDC_OBJED_DOUBLE_TEMPO, IDC_OBJED_DOUBLE_TEMPO}, IDCANCEL, 0.25f},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Show(a, c.answer,
                       [&](CObjectEd& d) {
                           ASSERT_NE(d.TempoPage().GetSafeHwnd(), nullptr);
                           for (int id : c.buttons)
                               click(d.TempoPage(), id);
                           char text[128] = {};
                           ::GetDlgItemTextA(d.TempoPage().GetSafeHwnd(), 2302, text, sizeof text);
                           // Copied out while the page still exists; after the loop it holds the
                           // text of the last case.
                           played = text;
                       }),
                  1);
        EXPECT_FLOAT_EQ(factor(), c.after) << "answer " << c.answer << ", " << c.buttons.size() << " clicks";
    }
    EXPECT_NE(played.find("Tempo joué"), std::string::npos) << played;
}

TEST_F(ObjectEdTest, OkTakesTheNameCommentAndRateOfASound) {
    ProjektInfo* w = LoadWave(Sox("tone.wav", "-r 48000 -b 16 -c 1", "synth 1 sine 440"));
    ASSERT_NE(w, nullptr);
    PlayListEntry* o = nullptr;
    ProjektInfo* a = WithObject(w, &o);
    ASSERT_NE(o, nullptr);
    // Longer than the name can be: of the 40 letters the first 29 are stored.
    const std::string longName(40, 'n');
    ASSERT_EQ(Show(a, IDOK, [&](CObjectEd& d) {
                  Type(d.InformationPage(), IDC_OBJED_NAME, longName);
                  Type(d.InformationPage(), IDC_OBJED_COMMENT, "Prise du matin");
              }),
              1);
    EXPECT_EQ(std::string(o->ple_Name), longName.substr(0, 29));
    ASSERT_NE(w->pi_InfoComment, nullptr);
    EXPECT_STREQ(w->pi_InfoComment, "Prise du matin");
    EXPECT_TRUE(questions.empty()) << "one object: nothing to ask";

    // The rate: 0 and the present rate change nothing; a rate outside the range is clamped when
    // the edit loses the focus; a new rate sets the object's factor.
    const float factor = o->ple_TimeFactor;
    for (const char* same : {"0", "48000"}) {
        Show(a, IDOK, [&](CObjectEd& d) { Type(d.InformationPage(), IDC_OBJED_SAMPLE_RATE, same); });
        // Compared exactly, because OK has to leave the stored factor alone; one worked out again
        // could differ in its last bits.
        EXPECT_EQ(o->ple_TimeFactor, factor) << same;
    }
    std::string clamped;
    Show(a, IDCANCEL, [&](CObjectEd& d) {
        CWnd& page = d.InformationPage();
        Type(page, IDC_OBJED_SAMPLE_RATE, "96000");
        // Type leaves the focus where it is, so the message an edit sends on losing it is sent by
        // hand. 96000 then becomes 48000, the upper end of the range.
        page.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_OBJED_SAMPLE_RATE, EN_KILLFOCUS),
                         reinterpret_cast<LPARAM>(::GetDlgItem(page.GetSafeHwnd(), IDC_OBJED_SAMPLE_RATE)));
        char text[32] = {};
        ::GetDlgItemTextA(page.GetSafeHwnd(), IDC_OBJED_SAMPLE_RATE, text, sizeof text);
        clamped = text;
    });
    EXPECT_EQ(clamped, "48000");
    // Saving a rate outside the range is refused with the range message; the dialog stays open
    // (here it is cancelled after the message) and the object keeps its rate.
    HWND open = nullptr;
    // Show doesn't fit here, since its OK is refused and the dialog stays open. The hook is called
    // twice: for the dialog, where it types 5000 and answers OK, and then for the range message,
    // where it also cancels the dialog.
    win32::SetAnswerHook([&](const win32::Question& q) {
        if (q.kind.rfind("Dialog:", 0) == 0) {
            auto* d = dynamic_cast<CObjectEd*>(CWnd::FromHandlePermanent(::FindWindowA(nullptr, q.caption.c_str())));
            if (!d)
                return IDCANCEL;
            // Kept for the second call, which is about the message and brings no handle of the
            // dialog.
            open = d->GetSafeHwnd();
            Type(d->InformationPage(), IDC_OBJED_SAMPLE_RATE, "5000");
            return IDOK;
        }
        // The cancel that follows is posted, not sent, so it waits in the queue until the message
        // is answered and the OK handler has returned.
        questions.push_back(q.text);
        ::PostMessageA(open, WM_COMMAND, IDCANCEL, 0);
        return IDOK;
    });
    questions.clear();
    // A cancelled dialog gives 1 as well: the value says that the dialog was shown, not how it
    // ended.
    EXPECT_EQ(ShowObjectProperties(a), 1);
    win32::SetAnswerHook({});
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_NE(questions[0].find("6000"), std::string::npos) << questions[0];
    EXPECT_EQ(o->ple_TimeFactor, factor);
    // 24000 lies inside the range and is half of the 48000 shown so far, hence a factor of 0.5.
    Show(a, IDOK, [&](CObjectEd& d) { Type(d.InformationPage(), IDC_OBJED_SAMPLE_RATE, "24000"); });
    EXPECT_NEAR(o->ple_TimeFactor, 0.5f, 1e-6) << "the object's factor takes the new rate";
}

TEST_F(ObjectEdTest, AnFfmpegVideoShowsWhatFfprobeSaysAndCountsFrames) {
    if (!avifixtures::HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg missing";
    // 100 frames are exactly 4 s at 25 a second; 101 leave one frame over, which the duration has
    // to show as its rest.
    for (int frames : {100, 101}) {
        ProjektInfo* v = Video("clip" + std::to_string(frames) + ".avi", frames, 80, 60);
        ASSERT_NE(v, nullptr);
        PlayListEntry* o = nullptr;
        ProjektInfo* a = WithObject(v, &o);
        ASSERT_NE(o, nullptr);
        ASSERT_EQ(Show(a, IDCANCEL), 1);
        const std::string path = objected::SourceFilePath(v);
        const auto probe = avifixtures::Probe(path);
        EXPECT_EQ(shown[IDC_OBJED_RESOLUTION], probe.at("width") + " x " + probe.at("height") + " pixel");
        char rate[32];
        std::snprintf(rate, sizeof rate, "%.2f images/s", avifixtures::Rational(probe.at("r_frame_rate")));
        EXPECT_EQ(shown[IDC_OBJED_RATE], rate);
        EXPECT_EQ(shown[IDC_OBJED_RATE_LABEL], "Taux de trame :");
        // Makes sure the file really holds the wanted number of frames, since the expected length
        // below is derived from that number and not from ffprobe.
        EXPECT_EQ(probe.at("nb_read_frames"), std::to_string(frames));
        const std::string length = frames == 100 ? "00h 00min 04s 0 images" : "00h 00min 04s 1 images";
        EXPECT_EQ(shown[IDC_OBJED_OBJECT_DURATION], length);
        EXPECT_EQ(shown[IDC_OBJED_FILE_DURATION], length);
        EXPECT_EQ(shown[IDC_OBJED_DATE], Output("date -r '" + path + "' '+%d.%m.%Y %H:%M:%S'"));
        // A video gets the interlace page where a sound gets the tempo page.
        EXPECT_EQ(pageSet, OBJED_PAGE_INFORMATION | OBJED_PAGE_INTERLACE);
        EXPECT_EQ(shown[IDC_OBJED_ASPECT], FormatAspectRatio(GetPLEAspectRatio(o), 0.01).GetString());
        EXPECT_FALSE(shown[IDC_OBJED_MODULE].empty()) << "the reader's module names itself";
    }
}

TEST_F(ObjectEdTest, OkTakesAspectCommentAndInterlaceAndOffersThemToTheFilesObjects) {
    if (!avifixtures::HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg missing";
    ProjektInfo* v = Video("clip.avi", 25);
    ASSERT_NE(v, nullptr);
    PlayListEntry* o = nullptr;
    ProjektInfo* a = WithObject(v, &o);
    ASSERT_NE(o, nullptr);
    PlayListEntry* twin = Place(a, v, 1, 0); // the same file, not selected

    // Aspect: refused silently when unreadable or out of range.
    const double aspect = GetPLEAspectRatio(o);
    // No number, a ratio outside the range and a quotient without a value; each has to leave the
    // stored ratio exactly as it was.
    for (const char* text : {"abc", "20", "0:0"}) {
        Show(a, IDOK, [&](CObjectEd& d) { Type(d.InformationPage(), IDC_OBJED_ASPECT, text); });
        EXPECT_EQ(GetPLEAspectRatio(o), aspect) << text;
    }
    const std::string longComment(600, 'c');
    // One OK takes both fields; of the 600 letters of the comment the first 511 are kept.
    Show(a, IDOK, [&](CObjectEd& d) {
        Type(d.InformationPage(), IDC_OBJED_ASPECT, "16:9");
        Type(d.InformationPage(), IDC_OBJED_COMMENT, longComment);
    });
    EXPECT_NEAR(GetPLEAspectRatio(o), 16.0 / 9.0, 0.001);
    EXPECT_EQ(objected::MediaInfoComment(v), longComment.substr(0, 511));

    // Interlace: top field first; the other object of the file is offered the mode.
    for (bool yes : {false, true}) {
        // Both modes go back to 0 in each round. With 0x11 left over from the round before, OK
        // would find nothing changed and ask nothing, as the end of this test shows.
        o->ple_InterlaceMode = 0;
        twin->ple_InterlaceMode = 0;
        Show(
            a, IDOK,
            [&](CObjectEd& d) {
                HWND page = d.InterlacePage().GetSafeHwnd();
                // A mode can be edited only if the reader answers the import interface, as this
                // one does; PlainReader below is the opposite case.
                ASSERT_TRUE(d.InterlacePage().IsEditable());
                ::CheckRadioButton(page, IDC_OBJED_PROGRESSIVE, IDC_OBJED_BOTTOM_FIELD, IDC_OBJED_TOP_FIELD);
                ::CheckRadioButton(page, IDC_OBJED_NO_DEINTERLACE, IDC_OBJED_AUTO_DEINTERLACE,
                                   IDC_OBJED_AUTO_DEINTERLACE);
            },
            yes);
        // 0x11 is order 1, top field first, together with 0x10 for automatic deinterlacing. The
        // object takes it whatever is answered; the answer decides about twin.
        EXPECT_EQ(o->ple_InterlaceMode, 0x11);
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_NE(questions[0].find("clip.avi"), std::string::npos) << questions[0];
        EXPECT_EQ(twin->ple_InterlaceMode, yes ? 0x11 : 0x00);
    }
    // Unchanged interlace: no question.
    Show(a, IDOK);
    EXPECT_TRUE(questions.empty());
}

TEST_F(ObjectEdTest, TheSelectedVideosOfOtherFilesTakeTheSettingsWhenAskedTo) {
    if (!avifixtures::HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg missing";
    ProjektInfo* first = Video("first.avi", 25);
    ProjektInfo* second = Video("second.avi", 25);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    PlayListEntry* o = nullptr;
    ProjektInfo* a = WithObject(first, &o);
    // It comes from another file, so what brings it into the question is its selection and not a
    // shared source.
    PlayListEntry* other = Place(a, second, 1, 0);
    ASSERT_NE(other, nullptr);
    for (bool yes : {false, true}) {
        other->ple_Flags |= PLE_SELECTED;
        o->ple_InterlaceMode = other->ple_InterlaceMode = 0;
        // The ratio that a no has to leave in place.
        const double before = GetPLEAspectRatio(other);
        Show(
            a, IDOK,
            [&](CObjectEd& d) {
                // Each round sets a different ratio, so the second OK has a change to offer as
                // well.
                Type(d.InformationPage(), IDC_OBJED_ASPECT, yes ? "16:9" : "2.21:1");
                ::CheckRadioButton(d.InterlacePage().GetSafeHwnd(), IDC_OBJED_PROGRESSIVE, IDC_OBJED_BOTTOM_FIELD,
                                   IDC_OBJED_BOTTOM_FIELD);
            },
            yes);
        // Further questions may follow; the first has to be the one about all selections.
        ASSERT_FALSE(questions.empty());
        EXPECT_NE(questions[0].find("Modifier toutes les sélections"), std::string::npos) << questions[0];
        EXPECT_NEAR(GetPLEAspectRatio(other), yes ? 16.0 / 9.0 : before, 0.001);
        // 0x02 is bottom field first without processing.
        EXPECT_EQ(other->ple_InterlaceMode, yes ? 0x02 : 0x00);
        EXPECT_EQ(o->ple_InterlaceMode, 0x02);
    }
}

// A reader that answers no import interface: its interlace settings cannot be edited.
struct PlainReader : IWOXVideoStream {
    // Hands itself out without counting, as the test keeps it on its stack. Refusing every other
    // interface is what makes the interlace page read-only.
    STDMETHOD(QueryInterface)(REFIID iid, void** out) override {
        if (IsEqualGUID(iid, IID_IWOXVideoStream) || IsEqualGUID(iid, IID_IUnknown)) {
            *out = this;
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // Fixed counts that never reach 0, because releasing this reader must not end its life.
    STDMETHOD_(ULONG, AddRef)() override { return 2; }
    STDMETHOD_(ULONG, Release)() override { return 1; }
    STDMETHOD(CheckFile)(const char*, uint32_t*, uint32_t*) override { return E_NOTIMPL; }
    STDMETHOD(InitVideoStream)(const char*, GUID, uint32_t) override { return E_NOTIMPL; }
    STDMETHOD(CloseVideoStream)() override { return S_OK; }
    // No stream data comes from this reader, so the dialog has to open without it.
    STDMETHOD(GetStreamInfo)(VideoStreamInfo*) override { return E_FAIL; }
    STDMETHOD(BeginFrameRead)(uint32_t, uint32_t, uint32_t) override { return E_NOTIMPL; }
    STDMETHOD(EndFrameRead)() override { return E_NOTIMPL; }
    STDMETHOD(GetVideoFrame)(uint32_t, int64_t*, int64_t*, BITMAPINFOHEADER**, uint32_t, uint32_t) override {
        return E_NOTIMPL;
    }
    STDMETHOD(QueryState)(uint32_t, uint32_t, uint32_t, uint32_t) override { return E_NOTIMPL; }
    STDMETHOD(GetStreamTime)(uint32_t, uint32_t, int64_t*) override { return E_NOTIMPL; }
};

TEST_F(ObjectEdTest, ASettingThePageCannotEditIsLeftAsStored) {
    ProjektInfo* w = MemoryWave(48000, 1);
    ASSERT_NE(w, nullptr);
    PlainReader reader;
    // A sound source with a video reader set by hand: the reader is enough for the dialog to offer
    // the interlace page instead of the tempo page.
    w->pi_VideoReader = &reader;
    PlayListEntry* o = nullptr;
    ProjektInfo* a = WithObject(w, &o);
    ASSERT_NE(o, nullptr);
    // Bottom field first with automatic deinterlacing, a mode that would be lost if OK wrote back
    // the state of a page that can't be edited.
    o->ple_InterlaceMode = 0x12;
    Show(a, IDOK, [&](CObjectEd& d) { EXPECT_FALSE(d.InterlacePage().IsEditable()); });
    EXPECT_EQ(pageSet, OBJED_PAGE_INFORMATION | OBJED_PAGE_INTERLACE);
    EXPECT_EQ(o->ple_InterlaceMode, 0x12) << "OK keeps what the page could not show";
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(shown[IDC_OBJED_MODULE], "") << "no module answers";
    // reader ends with this function, while TearDown runs later and releases the reader of each
    // project in the list, so the pointer has to be gone by then.
    w->pi_VideoReader = nullptr;
}

TEST_F(ObjectEdTest, NothingToShowOrAFileGone) {
    // 0 means that there was nothing to open a dialog for: a null arrangement here, one without
    // objects below.
    EXPECT_EQ(ShowObjectProperties(nullptr), 0);
    ProjektInfo* a = NewArrangement(1);
    EXPECT_EQ(ShowObjectProperties(a), 0) << "no object";
    PlayListEntry* bare = AddObject(a, 0, 0, 48000, PLE_SELECTED);
    SetCurrentArrangement(a);
    ASSERT_EQ(Show(a, IDCANCEL), 1) << "an object without source shows what it has";
    EXPECT_EQ(shown[IDC_OBJED_SIZE], "Pas d'indication");
    EXPECT_EQ(shown[IDC_OBJED_RESOLUTION], "Pas d'indication");
    bare->ple_Flags = 0;

    const std::string wav = Sox("gone.wav", "-r 48000 -b 16 -c 1", "synth 1 sine 440");
    ProjektInfo* w = LoadWave(wav);
    ASSERT_NE(w, nullptr);
    PlayListEntry* o = nullptr;
    ProjektInfo* b = WithObject(w, &o);
    // Removed after loading: the source record stays, but size and date are looked up on the disk
    // when the dialog opens and fall back to the '-' variant.
    std::remove(objected::SourceFilePath(w).c_str());
    ASSERT_EQ(Show(b, IDCANCEL), 1);
    EXPECT_EQ(shown[IDC_OBJED_SIZE], "Pas d'indication");
    EXPECT_EQ(shown[IDC_OBJED_DATE], "Pas d'indication");
}

} // namespace
