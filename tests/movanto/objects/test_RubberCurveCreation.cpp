// The rubber-curve creation dialogs: the remembered choices, the kind switch, the portions that
// give way to each other, the range check, and the curves the generator lays from the choices.
#include "objects/RubberCurveCreation.h"

#include "ObjectsFixture.h"
#include "../dialogs/RequesterTestSupport.h"
#include "DialogTextFit.h"

#include "model/RubberCurves.h"
#include "model/RubberRecords.h"

#include <win32/dialog.h>
#include <win32/user.h>

#include <algorithm>
#include <functional>

namespace {

using rubbercreation::Choices;

// The answer callbacks use this to reach the open dialog. A null class name matches a window of
// whatever class, so the caption alone decides and must equal the whole title, accents included.
HWND Window(const char* caption) {
    return FindWindowA(nullptr, caption);
}

std::string Text(HWND dialog, int id) {
    // The zeroed buffer makes the result an empty string when nothing is copied; text beyond 63
    // characters would be cut.
    char text[64] = {};
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

// Checks one button of a radio group and clears the others, as a click does.
void Choose(HWND dialog, std::initializer_list<int> group, int chosen) {
    // This sets the check marks directly and sends no click notice, so the dialog learns of the
    // choice when it reads its buttons on OK. A test that needs the click handler to run sends
    // BM_CLICK instead.
    for (int id : group)
        CheckDlgButton(dialog, id, id == chosen ? BST_CHECKED : BST_UNCHECKED);
}

bool Enabled(HWND dialog, int id) {
    // An id that is not in the dialog gives a null window and so counts as disabled. The
    // kind-switch test therefore expects the same ids to be enabled after the switch, which a
    // wrong id could not satisfy.
    return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE;
}

// Confirmed choices outlive the dialog that stored them, so they would leak from one test into the
// next. Forgetting them before and after gives a dialog its first-run defaults, whatever order the
// tests run in.
class RubberCurveCreationTest : public objectstest::ObjectsTest {
protected:
    void SetUp() override {
        ObjectsTest::SetUp();
        rubbercreation::ForgetRememberedChoices();
    }
    void TearDown() override {
        rubbercreation::ForgetRememberedChoices();
        ObjectsTest::TearDown();
    }
};

TEST(RubberCurveLevels, LevelsMapOntoTheFullCurveRange) {
    // The values fit percent * 65535 / 100 with the fraction dropped, minus 32768. For 50 that is
    // 32767 - 32768 = -1, and for 25 it is 16383 - 32768 = -16385; rounding to nearest would miss
    // both by one.
    struct Case {
        int32_t percent, value;
    } cases[] = {{0, -32768}, {50, -1}, {100, 32767}, {25, -16385}};
    for (const Case& c : cases)
        EXPECT_EQ(rubbercreation::CurveValueOfLevel(c.percent), c.value) << c.percent;
}

TEST(RubberCurveLevels, PortionsAndPeriods) {
    struct Fit {
        int32_t edited, other, after;
        // The edited portion stands and the other shrinks only when the sum exceeds 100: 70 + 50
        // leaves 30 for the other, while 50 + 50 is exactly full and stays. The result says
        // whether the other value changed.
        bool changed;
    } fits[] = {{70, 50, 30, true}, {50, 50, 50, false}, {100, 1, 0, true}, {0, 100, 100, false}};
    for (const Fit& f : fits) {
        // FitPortions writes its second argument in place, so a copy is passed and the table entry
        // stays usable in the failure text.
        int32_t other = f.other;
        EXPECT_EQ(rubbercreation::FitPortions(f.edited, other), f.changed) << f.edited << "/" << f.other;
        EXPECT_EQ(other, f.after) << f.edited << "/" << f.other;
    }
    // A bar of four beats at 120 bpm and 48 kHz is 96000 samples.
    struct Period {
        int32_t rate;
        double bpm;
        // Choices 0 to 3 are an eighth, a quarter, a half and a whole bar, here 96000 / 8 = 12000
        // up to 96000. A choice past 3, a zero rate or a zero tempo gives 0.
        int32_t choice, samples;
    } periods[] = {{48000, 120.0, 0, 12000}, {48000, 120.0, 1, 24000}, {48000, 120.0, 2, 48000},
                   {48000, 120.0, 3, 96000}, {0, 120.0, 3, 0},          {48000, 0.0, 3, 0},
                   {48000, 120.0, 4, 0}};
    for (const Period& p : periods)
        EXPECT_EQ(rubbercreation::PatternPeriodSamples(p.rate, p.bpm, p.choice), p.samples)
            << p.rate << " " << p.bpm << " " << p.choice;
}

TEST(RubberCurveLevels, ThePatternSplitsEachPeriodFromThePhaseOffset) {
    Choices c;
    // The rectangle turns low at the end of the first portion and stays there for the rest of the
    // period. The triangle uses both portions: it rises until 25 and is down again at 25 + 25 =
    // 50.
    c.firstPortion = 25;
    c.secondPortion = 25;
    c.highLevel = 100;
    c.lowLevel = 0;
    rubbercreation::CurvePoint points[32];
    // Rectangle: high over the first quarter, low after it, two periods of 100.
    int32_t n = rubbercreation::LayPattern(c, 100, 200, points, 32);
    // Four points for each of the two periods, which is why index 4 below is the start of the
    // second period at 100.
    ASSERT_EQ(n, 8);
    EXPECT_EQ(points[0].position, 0);
    EXPECT_EQ(points[0].value, 32767);
    EXPECT_EQ(points[1].position, 25);
    EXPECT_EQ(points[1].value, 32767);
    // Two points share position 25, first high, then low. That pair makes the vertical edge, so
    // their order matters.
    EXPECT_EQ(points[2].position, 25);
    EXPECT_EQ(points[2].value, -32768);
    EXPECT_EQ(points[4].position, 100);
    // A phase offset of 20 % moves the pattern by 20 samples; the period cut off before the
    // start is left out.
    c.phaseOffset = 20;
    n = rubbercreation::LayPattern(c, 100, 200, points, 32);
    ASSERT_GT(n, 0);
    EXPECT_EQ(points[0].position, 20);
    // Triangle: the top at the end of the first portion.
    c.phaseOffset = 0;
    c.shape = 1;
    n = rubbercreation::LayPattern(c, 100, 100, points, 32);
    // One period gives a start, the top at 25 and the return to low at 50; no further point is
    // laid for the remaining half.
    ASSERT_EQ(n, 3);
    EXPECT_EQ(points[1].position, 25);
    EXPECT_EQ(points[1].value, 32767);
    EXPECT_EQ(points[2].position, 50);
    EXPECT_EQ(points[2].value, -32768);
}

TEST_F(RubberCurveCreationTest, ConfirmedChoicesAreOfferedAgainCancelledOnesAreNot) {
    // The first dialog of the run: the pattern, shape 0, a whole bar.
    {
        CCreateRubberDialog dialog(nullptr, 1);
        // The callback runs while DoModal has the dialog open, and its return value becomes the
        // result of DoModal. Questions of another kind get their default answer.
        ScopedAnswers answers([](const win32::Question& q) {
            if (q.kind != "Dialog:Créer une courbe")
                return q.defaultAnswer;
            HWND h = Window("Créer une courbe");
            EXPECT_EQ(IsDlgButtonChecked(h, IDC_RUBBER_KIND_PATTERN), BST_CHECKED);
            EXPECT_EQ(IsDlgButtonChecked(h, 613), BST_CHECKED);
            EXPECT_EQ(IsDlgButtonChecked(h, 612), BST_CHECKED);
            EXPECT_FALSE(Enabled(h, IDC_RUBBER_SCALE_PEAK));
            // The place in the list, not the id, is the choice number: 241 is at index 2 and is
            // remembered as shape 2, and 239 is at index 1 and is remembered as period 1.
            Choose(h, {613, 240, 241, 242}, 241);
            Choose(h, {611, 239, 238, 612}, 239);
            return IDOK;
        });
        EXPECT_EQ(dialog.DoModal(), IDOK);
    }
    ASSERT_TRUE(rubbercreation::HasRememberedChoices());
    EXPECT_EQ(rubbercreation::RememberedChoices().shape, 2);
    EXPECT_EQ(rubbercreation::RememberedChoices().period, 1);
    // The next one shows them; options changed and the dialog cancelled change nothing.
    {
        CCreateRubberDialog dialog(nullptr, 1);
        ScopedAnswers answers([](const win32::Question& q) {
            // The options dialog opens while the callback is still busy with the outer dialog, so
            // the callback is entered a second time and tells the two apart by their kind.
            if (q.kind == "Dialog:Options de la courbe") {
                SetDlgItemTextA(Window("Options de la courbe"), IDC_RUBBER_HIGH_LEVEL, "60");
                return IDOK;
            }
            if (q.kind != "Dialog:Créer une courbe")
                return q.defaultAnswer;
            HWND h = Window("Créer une courbe");
            EXPECT_EQ(IsDlgButtonChecked(h, 241), BST_CHECKED);
            EXPECT_EQ(IsDlgButtonChecked(h, 239), BST_CHECKED);
            // The message returns after the click has been handled. By then the options dialog has
            // opened, taken 60 from the branch above and closed with OK.
            SendDlgItemMessageA(h, IDC_RUBBER_OPTIONS, BM_CLICK, 0, 0);
            // The shape is changed as well, so that cancelling has something from the outer dialog
            // to discard: shape 2 must still be remembered afterwards.
            Choose(h, {613, 240, 241, 242}, 613);
            return IDCANCEL;
        });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        EXPECT_EQ(dialog.m_choices.highLevel, 60); // the options reached the dialog ...
    }
    EXPECT_EQ(rubbercreation::RememberedChoices().highLevel, 100); // ... but not the memory
    EXPECT_EQ(rubbercreation::RememberedChoices().shape, 2);
}

TEST_F(RubberCurveCreationTest, TheAudioKindWithoutAudioOpensDisabledUntilThePatternIsChosen) {
    {
        // This first dialog serves only to get the audio kind remembered; it is opened with audio
        // present so that the kind can be confirmed.
        CCreateRubberDialog dialog(nullptr, 1);
        ScopedAnswers answers([](const win32::Question& q) {
            if (q.kind == "Dialog:Créer une courbe")
                Choose(Window("Créer une courbe"), {610, 609}, 609);
            return q.kind == "Dialog:Créer une courbe" ? IDOK : q.defaultAnswer;
        });
        ASSERT_EQ(dialog.DoModal(), IDOK);
    }
    ASSERT_EQ(rubbercreation::RememberedChoices().kind, 1);
    // With 0 the dialog has no audio to work on. It still shows the remembered audio kind as
    // checked, but greys it, and the pattern's controls stay off until the user picks the pattern.
    CCreateRubberDialog dialog(nullptr, 0);
    ScopedAnswers answers([](const win32::Question& q) {
        if (q.kind != "Dialog:Créer une courbe")
            return q.defaultAnswer;
        HWND h = Window("Créer une courbe");
        EXPECT_EQ(IsDlgButtonChecked(h, IDC_RUBBER_KIND_AUDIO), BST_CHECKED);
        EXPECT_FALSE(Enabled(h, IDC_RUBBER_KIND_AUDIO));
        EXPECT_TRUE(Enabled(h, IDC_RUBBER_SCALE_PEAK));
        for (int id : {611, 239, 238, 612, 613, 240, 241, 242, 619})
            EXPECT_FALSE(Enabled(h, id)) << id;
        // A real click is needed here, because the dialog's handler is what swaps the enabled
        // controls.
        SendDlgItemMessageA(h, IDC_RUBBER_KIND_PATTERN, BM_CLICK, 0, 0);
        EXPECT_FALSE(Enabled(h, IDC_RUBBER_SCALE_PEAK));
        for (int id : {611, 239, 238, 612, 613, 240, 241, 242, 619})
            EXPECT_TRUE(Enabled(h, id)) << id;
        return IDCANCEL;
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

TEST_F(RubberCurveCreationTest, ThePortionsGiveWayAndTheRangesAreChecked) {
    // Both directions are tried, since either field may be the one that is edited and the other
    // must follow.
    struct Case {
        int editedId, otherId;
    } cases[] = {{IDC_RUBBER_FIRST_PORTION, IDC_RUBBER_SECOND_PORTION},
                 {IDC_RUBBER_SECOND_PORTION, IDC_RUBBER_FIRST_PORTION}};
    for (const Case& c : cases) {
        CRubberOptionsDialog options(nullptr);
        options.m_firstPortion = 50;
        options.m_secondPortion = 50;
        ScopedAnswers answers([&](const win32::Question& q) {
            if (q.kind != "Dialog:Options de la courbe")
                return q.defaultAnswer;
            HWND h = Window("Options de la courbe");
            EXPECT_EQ(Text(h, IDC_RUBBER_FIRST_PORTION), "50"); // the exchange changed nothing
            // Setting the text raises the same change notice as typing, so the other field has
            // already dropped from 50 to 30 when the next lines read it.
            SetDlgItemTextA(h, c.editedId, "70");
            EXPECT_EQ(Text(h, c.editedId), "70");
            EXPECT_EQ(Text(h, c.otherId), "30");
            return IDOK;
        });
        EXPECT_EQ(options.DoModal(), IDOK);
        EXPECT_EQ(options.m_firstPortion + options.m_secondPortion, 100);
    }
    // Values outside their ranges are refused with the range message.
    struct Bad {
        // Each typed value lies one step outside its range, and the message must name both limits.
        int id;
        const char* typed;
        const char* range;
    } bad[] = {{IDC_RUBBER_PHASE, "-51", "-50 et 50"},
               {IDC_RUBBER_HIGH_LEVEL, "101", "0 et 100"},
               {IDC_RUBBER_LOW_LEVEL, "101", "0 et 100"},
               {IDC_RUBBER_FIRST_PORTION, "101", "0 et 100"}};
    for (const Bad& b : bad) {
        CRubberOptionsDialog options(nullptr);
        ScopedAnswers answers([&](const win32::Question& q) {
            if (q.kind == "Dialog:Options de la courbe")
                SetDlgItemTextA(Window("Options de la courbe"), b.id, b.typed);
            return q.kind == "Dialog:Options de la courbe" ? IDOK : q.defaultAnswer;
        });
        options.DoModal();
        bool told = false;
        // The answers object records the questions it was asked. One message box naming the range
        // is enough, whatever else was shown; the result of DoModal does not matter here.
        for (const win32::Question& q : answers.asked)
            told = told || (q.kind == "MessageBox" && q.text.find(b.range) != std::string::npos);
        EXPECT_TRUE(told) << b.id << " " << b.typed;
    }
}

TEST_F(RubberCurveCreationTest, TheGeneratorReachesFullScaleForPatternAndAudio) {
    ProjektInfo* a = NewArrangement(2);
    ASSERT_NE(a, nullptr);
    a->pi_BPM = 120.0;
    a->pi_Periods = 48000;
    // A second of a 0.5 full-scale sine, so that the peak scaling has something to do.
    const std::string wav = Sox("sine.wav", "-r 48000 -c 1 -b 16", "synth 1 sine 50 vol 0.5");
    ProjektInfo* w = LoadWave(wav);
    ASSERT_NE(w, nullptr);
    PlayListEntry* o = Place(a, w, 0, 0);
    ASSERT_NE(o, nullptr);
    RubberCurve* curve = FindRubberCurve(o, 0, 1);
    ASSERT_NE(curve, nullptr);

    Choices c; // rectangle, an eighth of a bar (12000 samples): four periods over the second
    c.period = 0;
    ASSERT_TRUE(FillRubberCurve(a, o, curve, c));
    // Starting from the opposite extremes lets the first point replace both values. A curve
    // without points would leave them as they are and fail the checks below.
    int32_t highest = INT32_MIN, lowest = INT32_MAX;
    for (RubberPoint* p = CountedListFirst<RubberPoint>(curve->rc_Points); p; p = CountedListNext(p)) {
        highest = std::max(highest, p->rp_Value);
        lowest = std::min(lowest, p->rp_Value);
    }
    EXPECT_EQ(highest, 32767);
    EXPECT_EQ(lowest, -32768);

    // Without a tempo no pattern can be laid: the curve keeps its points.
    const int32_t points = curve->rc_Points.count;
    a->pi_BPM = 0.0;
    EXPECT_FALSE(FillRubberCurve(a, o, curve, c));
    EXPECT_EQ(curve->rc_Points.count, points);
    // The tempo is put back so that the audio runs start from the same arrangement as the first
    // fill.
    a->pi_BPM = 120.0;

    c.kind = 1;
    for (int scale : {0, 1}) {
        c.scaleToPeak = scale;
        ASSERT_TRUE(FillRubberCurve(a, o, curve, c));
        // One second gives about 50 points, one for each 48000 / 50 = 960 samples. The second pass
        // expects the same count, so a fill replaces the earlier points and does not add to them.
        EXPECT_NEAR(curve->rc_Points.count, 50, 1);
        highest = INT32_MIN;
        for (RubberPoint* p = CountedListFirst<RubberPoint>(curve->rc_Points); p; p = CountedListNext(p))
            highest = std::max(highest, p->rp_Value);
        // Half scale is the middle of the range; scaled, the loudest step is full scale.
        if (scale)
            EXPECT_EQ(highest, 32767);
        else
            EXPECT_NEAR(highest, 0, 400);
    }
}

} // namespace

namespace {

TEST_F(RubberCurveCreationTest, TheLabelsFitTheirControls) {
    for (UINT id : {IDD_CREATE_RUBBER, IDD_RUBBER_OPTIONS}) {
        CDialog dialog(id);
        // The templates are registered before Create, which looks the dialog up by its id.
        RegisterRubberCurveTemplates();
        ASSERT_TRUE(dialog.Create(id, nullptr)) << id;
        // Comparing with an empty list, not just testing for emptiness, prints the misfitting
        // labels when the check fails.
        EXPECT_EQ(testsupport::LabelMisfits(dialog.GetSafeHwnd()), std::vector<std::string>{}) << id;
        dialog.DestroyWindow();
    }
}

} // namespace
