// The rotation page's work: knob steps across the seam, absolute steps, the horizon correction
// and its zoom, what the fields show, quarter turns, the animation answer and the preset list.
#include "EasyFxFixture.h"

#include "easyfx/EffectItems.h"
#include "FakeTrackerOwner.h"
#include "easyfx/ZezaFx_RotSubPage.h"
#include "easyfx/ZezaFx_Rotation.h"
#include "WOXKnob.h"
#include "model/EffectPoints.h"
#include "model/RubberCurves.h"
#include "video/RotationValues.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace easyfx;
using easyfxtest::EasyFxPagesTest;
using easyfxtest::EasyFxTest;

// Checks how a turn travels from a knob, a fader or a typed text into an object's effect values
// and back into what the page shows. The helper functions are checked with tables first, then
// RotationEditor on a bound object, then the real page, which passes its controls' values to an
// editor. The editor keeps the previous knob position and a request for one absolute step between
// calls, so the order of calls within a test matters. Axis 0 is X, 1 is Y and 2 is Z. Preset
// files, the guide grid and the monitor's tracker are covered as well.
TEST(RotationMaths, KnobStepsTakeTheShortWayAcrossTheSeam) {
    // A difference of more than 180 is taken the other way round: 2 after 358 is -356, plus 360
    // gives 4, and 100 after 300 is -200, which gives 160. Exactly half a turn keeps its sign, so
    // both -180 and 180 occur.
    struct Case {
        int32_t position, previous, step;
    } cases[] = {{190, 180, 10}, {2, 358, 4}, {358, 2, -4}, {0, 180, -180}, {359, 179, 180}, {100, 300, 160}};
    for (const Case& c : cases)
        EXPECT_EQ(KnobStep(c.position, c.previous), c.step) << c.position << " after " << c.previous;
}

TEST(RotationMaths, DisplayFoldingAndHorizonZoom) {
    // The knob shows the rounded angle plus 180, folded into one turn: 190.4 gives 190 + 180 =
    // 370, so 10. The fader counts hundredths of a degree and takes one turn off above 180: 190
    // becomes -170, so -17000, while 180 itself stays 18000. It does not fold large negative
    // angles, so -725 stays -72500.
    struct Case {
        double angle;
        int32_t knob, fader;
    } cases[] = {{0, 180, 0}, {355, 175, -500}, {-5, 175, -500}, {180, 0, 18000}, {190.4, 10, -17000}, {-725, 175, -72500}};
    for (const Case& c : cases) {
        EXPECT_EQ(KnobPositionForAngle(c.angle), c.knob) << c.angle;
        EXPECT_EQ(HorizonFaderPosition(c.angle), c.fader) << c.angle;
    }
    // The same 3721 is expected further down from the editor and from the page, so a change to the
    // zoom formula shows in all three places.
    EXPECT_EQ(HorizonZoomValue(5.0, 720, 576), 3721);
    EXPECT_EQ(HorizonZoomValue(-5.0, 720, 576), 3721) << "the zoom does not depend on the direction";
    EXPECT_EQ(HorizonZoomValue(0.0, 720, 576), 0);
    EXPECT_EQ(HorizonZoomValue(5.0, 720, 0), 0) << "no frame, no zoom";
}

TEST(RotationMaths, TypedNumbersReadDigitsUpToTheFirstOther) {
    // Blanks in front are skipped and one minus is accepted, but a plus or a second minus ends the
    // number before it begins and gives 0. A comma ends it too, so "12,5" is 12. Values beyond 32
    // bits stop at the limits. The lowest one is written as a subtraction because 2147483648 does
    // not fit an int literal.
    struct Case {
        const char* text;
        int32_t value;
    } cases[] = {{"12", 12},    {"  -45 ", -45},  {"12,5", 12},  {"abc", 0},         {"", 0},
                 {"+7", 0},     {"3x4", 3},       {"--2", 0},    {"99999999999", 2147483647},
                 {"-99999999999", -2147483647 - 1}};
    for (const Case& c : cases)
        EXPECT_EQ(ParseSignedInteger(c.text), c.value) << '"' << c.text << '"';
    EXPECT_EQ(ParseSignedInteger(nullptr), 0);
}

TEST_F(EasyFxTest, ADoubleClickMakesTheNextKnobStepAbsolute) {
    PlayListEntry* o = Add(0, 0, 10, SI_VIDEO);
    RotationEditor editor;
    editor.Bind(o, Track(0));
    // The next knob value is then read as an angle from the middle position: 190 - 180 = 10
    // degrees, whatever the object had before.
    editor.SetAbsoluteStep();
    EXPECT_EQ(editor.OnKnob(2, 190, 0), RotationEditor::Result::Changed);
    // 10 degrees are 1820.4 of 65536 units; stored as a whole number that reads back slightly off
    // 10, hence the tolerance.
    EXPECT_NEAR(GetRotationDeg(o, Track(0), 0, RFX_ROTATION_Z), 10.0, 0.01) << "65536 units a turn";
    EXPECT_TRUE(IsObjectEffectActive(o, RFX_ROTATION_Z, 0));
    // Relative again.
    editor.OnKnob(2, 200, 0);
    EXPECT_NEAR(GetRotationDeg(o, Track(0), 0, RFX_ROTATION_Z), 20.0, 0.01);
    // From 358 to 3 the knob moved 5 positions forward, not 355 back, so 20 degrees become 25.
    editor.SetPreviousKnobPosition(358);
    editor.OnKnob(2, 3, 0);
    EXPECT_NEAR(GetRotationDeg(o, Track(0), 0, RFX_ROTATION_Z), 25.0, 0.01) << "5 positions across the seam";
    editor.SetAbsoluteStep();
    editor.OnKnob(2, 180, 0);
    EXPECT_FALSE(IsObjectEffectActive(o, RFX_ROTATION_Z, 0)) << "the angle 0 switches the axis off";

    // This step is relative again. The knob was last at 180, so 190 adds 10 degrees to X, and 10 *
    // 72000 / 360 = 2000 is stored.
    editor.OnKnob(0, 190, 0);
    EXPECT_NEAR(GetRotationDeg(o, Track(0), 0, FX_ROTATION_X), 10.0, 1e-6) << "X counts 72000 a turn";
    EXPECT_EQ(o->ple_FXValues[FX_ROTATION_X], 2000);
}

// One side of 12000 is enough for a refusal, although 12000 x 800 has far fewer pixels than the
// 10920 x 10920 that passes, so it is the side length that counts and not the area. A null object
// passes as well.
TEST_F(EasyFxTest, MediaTooLargeToTurnLeavesTheObjectAndCentresTheKnobs) {
    PlayListEntry* o = Add(0, 0, 10, SI_VIDEO);
    o->ple_OrigSize[0] = 12000;
    o->ple_OrigSize[1] = 800;
    RotationEditor editor;
    editor.Bind(o, Track(0));
    EXPECT_EQ(editor.OnKnob(2, 200, 0), RotationEditor::Result::TooLarge);
    // After a refusal the next relative step counts from the middle, where the knobs are put back,
    // and not from the refused position.
    EXPECT_EQ(editor.PreviousKnobPosition(), kKnobMiddle);
    EXPECT_EQ(editor.OnAngleEdit(0, "30", 0), RotationEditor::Result::TooLarge);
    EXPECT_EQ(editor.OnHorizonEdit("5", 0, 720, 576), RotationEditor::Result::TooLarge);
    EXPECT_EQ(o->ple_FXValues[RFX_ROTATION_Z], GetSFXDefaultValue(RFX_ROTATION_Z, 0));
    EXPECT_EQ(o->ple_FXValues[FX_ROTATION_X], GetSFXDefaultValue(FX_ROTATION_X, 0));
    o->ple_OrigSize[0] = 10920;
    o->ple_OrigSize[1] = 10920;
    EXPECT_TRUE(CheckSourceSizeForRotation(o));
    EXPECT_TRUE(CheckSourceSizeForRotation(nullptr));
}

TEST_F(EasyFxTest, HorizonCorrectionTurnsZoomsAndShowsFolded) {
    PlayListEntry* o = Add(0, 0, 10, SI_VIDEO);
    RotationEditor editor;
    editor.Bind(o, Track(0));
    // -500 on the fader is -5 degrees. One call sets both the Z turn and the zoom that goes with
    // it.
    editor.OnHorizonFader(-500, 0, 720, 576);
    EXPECT_EQ(o->ple_FXValues[RFX_Z_POSITION], 3721);
    EXPECT_TRUE(IsObjectEffectActive(o, RFX_Z_POSITION, 0));
    ASSERT_TRUE(editor.HorizonCorrectionActive(0));
    const RotationDisplay d = editor.Display(0);
    EXPECT_EQ(d.angle[2], -5);
    EXPECT_EQ(d.horizonEdit, -5);
    EXPECT_EQ(d.horizonFader, -500);
    EXPECT_EQ(d.knob[2], 175);

    // The Z turn is written past the editor and the zoom stays on, so the correction still counts
    // as active. The edit shows the stored 355 as it is, while the fader folds it to -5 degrees.
    SetRotationDeg(o, Track(0), 0, RFX_ROTATION_Z, 355.0);
    EXPECT_EQ(editor.Display(0).horizonEdit, 355);
    EXPECT_EQ(editor.Display(0).horizonFader, -500);

    EXPECT_EQ(editor.OnHorizonEdit("0", 0, 720, 576), RotationEditor::Result::Changed);
    EXPECT_EQ(o->ple_FXValues[RFX_Z_POSITION], 0);
    EXPECT_FALSE(IsObjectEffectActive(o, RFX_Z_POSITION, 0)) << "the default zoom goes off";
    EXPECT_EQ(editor.Display(0).horizonFader, 0) << "not active without the zoom";
}

// With no zoom on, the Z turn does not count as a horizon correction and the field shows 0.
// Entering that 0 again must not wipe out the 30 degrees set through the angle field.
TEST_F(EasyFxTest, ZeroInTheHorizonFieldLeavesAPlainZTurn) {
    PlayListEntry* o = Add(0, 0, 10, SI_VIDEO);
    RotationEditor editor;
    editor.Bind(o, Track(0));
    editor.OnAngleEdit(2, "30", 0);
    EXPECT_EQ(editor.OnHorizonEdit(" 0 ", 0, 720, 576), RotationEditor::Result::Unchanged);
    EXPECT_NEAR(GetRotationDeg(o, Track(0), 0, RFX_ROTATION_Z), 30.0, 0.01);
    EXPECT_EQ(editor.Display(0).horizonEdit, 0);
}

// A picture keeps its quarter turns as a count from 0 to 3 in its flags: one back from 0 gives 3,
// two forward then go over 0 to 1, and the Z value stays at its default. A video keeps no such
// count; its Z turn itself goes to -90 degrees.
TEST_F(EasyFxTest, QuarterTurnsCountOnPicturesAndTurnZOnVideos) {
    PlayListEntry* photo = Add(0, 0, 10, SI_PICTURE);
    PlayListEntry* video = Add(1, 0, 10, SI_VIDEO);
    RotationEditor editor;
    editor.Bind(photo, Track(0));
    editor.QuarterTurn(false);
    EXPECT_EQ(photo->ple_FXFlags & PLE_FX_ROTATION_MASK, 3u);
    editor.QuarterTurn(true);
    editor.QuarterTurn(true);
    EXPECT_EQ(photo->ple_FXFlags & PLE_FX_ROTATION_MASK, 1u);
    EXPECT_EQ(photo->ple_FXValues[RFX_ROTATION_Z], GetSFXDefaultValue(RFX_ROTATION_Z, 0));
    editor.Bind(video, Track(1));
    editor.QuarterTurn(false);
    EXPECT_NEAR(GetStaticRotationDeg(video, RFX_ROTATION_Z), -90.0, 0.01);
    EXPECT_EQ(video->ple_FXFlags & PLE_FX_ROTATION_MASK, 0u);
}

TEST_F(EasyFxTest, AnimationAnswerKeepsOrReplacesTheRotationCurves) {
    PlayListEntry* o = Add(0, 0, 10, SI_PICTURE);
    RotationEditor editor;
    editor.Bind(o, Track(0));
    // Z gets a curve with a point at 24000 of 8192, an eighth of a turn, while X below gets a
    // fixed turn without a curve. The two answers treat these differently.
    SimpleFxItem::Make(o, RFX_ROTATION_Z)->SetValue(24000, 8192, true);
    editor.OnAngleEdit(0, "15", 0);
    ASSERT_TRUE(IsObjectEffectActive(o, FX_ROTATION_X, 0));
    // The answer no keeps the Z curve but switches off the fixed X turn.
    EXPECT_FALSE(editor.SetKeyframe(0, false));
    EXPECT_FALSE(IsObjectEffectActive(o, FX_ROTATION_X, 0));
    EXPECT_NE(FindRubberCurve(o, RFX_ROTATION_Z, 0), nullptr) << "kept";

    SimpleFxItem::Make(o, RFX_WIDTH)->SetValue(0, 5000, true);
    // The answer yes starts all three axes anew with curves that are 0 at the given time, so the
    // earlier 8192 on Z is gone.
    EXPECT_TRUE(editor.SetKeyframe(24000, true));
    for (EffectParamId id : kRotationAxisIds) {
        ASSERT_NE(FindRubberCurve(o, id, 0), nullptr) << id;
        EXPECT_EQ(GetRubberValueAt(o, 24000, id), 0) << id;
        EXPECT_TRUE(SimpleFxItem::Make(o, id)->GetCurveFlag()) << "pictures mark their rotation curves";
    }
    EXPECT_EQ(FindRubberCurve(o, RFX_WIDTH, 0), nullptr) << "the geometry curves go";
}

TEST_F(EasyFxTest, MirrorsToggleAndResetClearsTheTurns) {
    PlayListEntry* o = Add(0, 0, 10, SI_VIDEO);
    RotationEditor editor;
    editor.Bind(o, Track(0));
    editor.ToggleMirror(FX_MIRROR_HORIZ);
    EXPECT_TRUE(IsObjectEffectActive(o, FX_MIRROR_HORIZ, 0));
    editor.ToggleMirror(FX_MIRROR_HORIZ);
    EXPECT_FALSE(IsObjectEffectActive(o, FX_MIRROR_HORIZ, 0));
    editor.OnAngleEdit(1, "40", 0);
    editor.Reset();
    EXPECT_EQ(editor.Display(0).angle[1], 0);
    EXPECT_FALSE(IsObjectEffectActive(o, FX_ROTATION_Y, 0));

    // An editor without an object ignores input and shows plain zeros, so even the knob reads 0
    // and not its middle position.
    RotationEditor unbound;
    EXPECT_EQ(unbound.OnKnob(2, 200, 0), RotationEditor::Result::Unchanged);
    EXPECT_EQ(unbound.Display(0).knob[2], 0);
}

TEST(RotationPresets, NamesComeFromTheTranslationFileAndTheFirstFileWins) {
    testsupport::ScopedTempDir dir;
    const auto folder = dir.path();
    // The extension counts in either case, so b_tilt.IFX is listed, while readme.txt is left out.
    for (const char* f : {"a_tilt.ifx", "b_tilt.IFX", "c_flip.ifx", "readme.txt", "plain.ifx"})
        std::ofstream(folder / f) << "x";
    std::ofstream(folder / "translation.ini") << "[a_tilt]\nname=Incliner\n[b_tilt]\nname=Incliner\n"
                                                 "[c_flip]\nname=Retourner\n[plain]\nname=\n";
    const RotationPresetMap presets = LoadRotationPresets(folder.string());
    // Four preset files give three entries, because a_tilt and b_tilt share the name Incliner and
    // the map holds one path for a name.
    ASSERT_EQ(presets.size(), 3u);
    EXPECT_EQ(std::filesystem::path(presets.at("Incliner")).filename(), "a_tilt.ifx");
    EXPECT_TRUE(presets.count("Retourner"));
    EXPECT_TRUE(presets.count("plain")) << "an empty name falls back to the file name";

    std::filesystem::remove(folder / "translation.ini");
    EXPECT_TRUE(LoadRotationPresets(folder.string()).count("b_tilt")) << "without names, file names";
    // A folder that does not exist gives an empty list, not an error.
    EXPECT_TRUE(LoadRotationPresets((folder / "missing").string()).empty());
    EXPECT_FALSE(ApplyRotationPreset(presets, std::string(261, 'x'), nullptr));
}

// The shipped presets: the names crudini reads from their translation.ini are the list's, each
// file is an image effect preset ("SIFX") whose three turns (read by a struct walker) reach the
// object it is applied to; seeding copies them into a folder without overwriting the user's.
TEST_F(EasyFxTest, ShippedRotationPresetsCarryTheirNamesAndTurns) {
    const std::filesystem::path shipped =
        std::filesystem::path(MOVANTO_SOURCE_DIR) / "resources/Plotvane/RotationPresets";
    const RotationPresetMap presets = LoadRotationPresets(shipped.string());
    ASSERT_FALSE(presets.empty());
    std::string sections;
    // Given only the file, crudini prints the section names one to a line; the loop below reads
    // them that way.
    ASSERT_EQ(testsupport::RunCommand("crudini --get '" + (shipped / "translation.ini").string() + "'", &sections),
              0);
    std::istringstream in(sections);
    // The same picture takes every preset in turn, so each one must also overwrite the values left
    // by the one before, including with 0.
    PlayListEntry* picture = Add(0, 0, 10, SI_PICTURE);
    int listed = 0;
    for (std::string section; std::getline(in, section); ++listed) {
        std::string name;
        ASSERT_EQ(testsupport::RunCommand("crudini --get '" + (shipped / "translation.ini").string() + "' " +
                                              section + " name",
                                          &name),
                  0);
        while (!name.empty() && (name.back() == '\n' || name.back() == '\r'))
            name.pop_back();
        ASSERT_TRUE(presets.count(name)) << name;
        EXPECT_EQ(std::filesystem::path(presets.at(name)).stem(), section);
        std::string turns;
        // The expected turns come from a script that reads the file on its own, so a mistake in
        // the program's reader cannot confirm itself.
        ASSERT_EQ(testsupport::RunCommand(testsupport::SystemPython() + " '" + MOVANTO_SOURCE_DIR +
                                              "/tests/movanto/easyfx/data/ifx_turns.py' '" + presets.at(name) + "'",
                                          &turns),
                  0)
            << turns;
        std::istringstream t(turns);
        std::string form;
        int32_t x = 0, y = 0, z = 0;
        t >> form >> x >> y >> z;
        EXPECT_EQ(form, "SIFX");
        // The combined bits are 0 only if all three values are, so a single turned axis is enough.
        EXPECT_NE(x | y | z, 0) << name << " turns the picture";
        ASSERT_TRUE(ApplyRotationPreset(presets, name, picture)) << name;
        EXPECT_EQ(picture->ple_FXValues[FX_ROTATION_X], x) << name;
        EXPECT_EQ(picture->ple_FXValues[FX_ROTATION_Y], y) << name;
        EXPECT_EQ(picture->ple_FXValues[RFX_ROTATION_Z], z) << name;
    }
    EXPECT_EQ(size_t(listed), presets.size()) << "one entry a named file";

    const std::filesystem::path content = folder.path() / "Default/Plotvane/RotationPresets";
    std::filesystem::create_directories(content);
    { std::ofstream(content / "tilt_left.ifx") << "mine"; }
    SeedRotationPresets(shipped.string(), content.string());
    EXPECT_EQ(testsupport::ReadFileText(content / "tilt_left.ifx"), "mine") << "the user's file stays";
    EXPECT_TRUE(std::filesystem::exists(content / "translation.ini"));
    // The sizes agree only because tilt_left.ifx is itself one of the shipped names; a file of
    // another name would add an entry.
    EXPECT_EQ(LoadRotationPresets(content.string()).size(), presets.size());
    SeedRotationPresets(shipped.string(), "relative/folder");
    EXPECT_FALSE(std::filesystem::exists("relative/folder")) << "no content folder, nothing seeded";
}

namespace {

// The page takes its frame from the arrangement, so the size and the square pixels set here decide
// the horizon zoom. The video is selected so that an opened page binds to it.
class RotationPageTest : public easyfxtest::EasyFxPagesTest {
protected:
    void SetUp() override {
        EasyFxPagesTest::SetUp();
        video = Add(0, 0, 10, SI_VIDEO);
        video->ple_Flags |= PLE_SELECTED;
        arrangement->pi_Res[0] = 720;
        arrangement->pi_Res[1] = 576;
        arrangement->pi_AspectRatio = 1.0;
    }
    PlayListEntry* video = nullptr;
};

} // namespace

TEST_F(RotationPageTest, KnobsFieldsAndFaderOfThePageTurnTheSelectedObject) {
    auto* page = Open<CZezaFx_RotSubPage>(IDD_EASYFX_ROTATE);
    ASSERT_EQ(page->GetBoundObject(), video);
    ASSERT_NE(page->GetDlgItem(CZezaFx_RotSubPage::IDC_KNOB_Z), nullptr) << "the skin made the knobs";
    ASSERT_NE(page->GetDlgItem(CZezaFx_RotSubPage::IDC_HORIZON_FADER), nullptr);
    // The double click goes straight to PreTranslateMessage, where the page takes it as the
    // request for an absolute step. Without it 190 would count as a step from the last position.
    MSG dbl{page->GetSafeHwnd(), WM_LBUTTONDBLCLK, 0, 0, 0, {0, 0}};
    page->PreTranslateMessage(&dbl);
    page->SendMessage(WM_WOX_KNOB_VALUE, CZezaFx_RotSubPage::IDC_KNOB_Z, 190);
    EXPECT_NEAR(GetRotationDeg(video, Track(0), 0, RFX_ROTATION_Z), 10.0, 0.01);
    char text[32] = "";
    page->GetDlgItemText(CZezaFx_RotSubPage::IDC_EDIT_Z, text, sizeof text);
    EXPECT_STREQ(text, "10");

    // The text is set without any notification, so the commit is called directly. The number stops
    // at the comma, which leaves 12 degrees.
    page->SetDlgItemText(CZezaFx_RotSubPage::IDC_EDIT_X, "12,5");
    page->OnAngleCommitted(CZezaFx_RotSubPage::IDC_EDIT_X);
    EXPECT_NEAR(GetRotationDeg(video, Track(0), 0, FX_ROTATION_X), 12.0, 1e-6);

    page->OnHorizonFader(500);
    EXPECT_EQ(video->ple_FXValues[RFX_Z_POSITION], 3721) << "720 x 576 with square pixels";
    page->GetDlgItemText(CZezaFx_RotSubPage::IDC_HORIZON_EDIT, text, sizeof text);
    EXPECT_STREQ(text, "5") << "the fader's angle replaces the knob's";

    page->SendMessage(WM_COMMAND, MAKEWPARAM(CZezaFx_RotSubPage::IDC_RESET, BN_CLICKED), 0);
    EXPECT_FALSE(IsObjectEffectActive(video, FX_ROTATION_X, 0));
    EXPECT_FALSE(IsObjectEffectActive(video, RFX_ROTATION_Z, 0));
}

// The first seven lines are horizontal, the other seven vertical. They cut 720 x 576 into eight
// parts each way, 90 and 72 pixels apart. The width alone decides the number of parts: 200 gives
// three, and 99 gives no lines even at a height of 1000.
TEST(GuideGrid, LinesDivideTheAreaInEqualPartsByItsWidth) {
    const std::vector<GridLine> lines = ReticuleGridLines(RECT{0, 0, 720, 576});
    ASSERT_EQ(lines.size(), 14u);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(lines[i].y1, 72 * (i + 1));
        EXPECT_EQ(lines[i].y2, lines[i].y1);
        EXPECT_EQ(lines[i].x2, 720);
        EXPECT_EQ(lines[7 + i].x1, 90 * (i + 1));
        EXPECT_EQ(lines[7 + i].y2, 576);
    }
    EXPECT_TRUE(ReticuleGridLines(RECT{0, 0, 99, 1000}).empty());
    EXPECT_EQ(ReticuleGridLines(RECT{10, 20, 210, 80}).front().y1, 20 + 60 / 3) << "offset by the corner";
}

TEST_F(EasyFxPagesTest, ClicksBetweenTheGridLinesReachTheDisplayBelow) {
    CWnd display;
    // SS_NOTIFY makes the static control answer hit tests. Without it WindowFromPoint would pass
    // over the display and the checks between the lines would fail.
    ASSERT_TRUE(display.CreateEx(0, "Static", "display", WS_CHILD | WS_VISIBLE | SS_NOTIFY, RECT{0, 0, 720, 576}, &parent, 77));
    {
        // The inner block ends the grid's life before the display below it is destroyed.
        CZezaFx_Reticule grid(&display);
        ASSERT_TRUE(grid.GetSafeHwnd());
        EXPECT_EQ(grid.GetParent(), &parent);
        EXPECT_FALSE(grid.IsWindowVisible()) << "made hidden";
        grid.ShowWindow(SW_SHOWNA);
        // WindowFromPoint wants screen coordinates. The point is a copy, so converting it leaves
        // the caller's value alone.
        const auto under = [&](POINT p) {
            parent.ClientToScreen(&p);
            return ::WindowFromPoint(p);
        };
        EXPECT_EQ(under(POINT{90, 150}), grid.GetSafeHwnd()) << "on a vertical line";
        EXPECT_EQ(under(POINT{300, 72}), grid.GetSafeHwnd()) << "on a horizontal line";
        EXPECT_EQ(under(POINT{130, 100}), display.GetSafeHwnd()) << "between the lines";
        EXPECT_EQ(under(POINT{95, 150}), display.GetSafeHwnd()) << "beside a line";
    }
    // Without a display to lie over, no window is made.
    CZezaFx_Reticule none(nullptr);
    EXPECT_FALSE(none.GetSafeHwnd());
    display.DestroyWindow();
}

TEST_F(RotationPageTest, WhileActiveTheMonitorsTrackerShowsTheTurnedFrame) {
    easyfxtest::CFakeTrackerOwner owner;
    owner.mode = 11;
    // Static, because the registered pointer is used after this line by the page and must stay
    // valid until it is replaced at the end.
    static const VideoMonitorTrackerServices services{&easyfxtest::CurrentOwner};
    SetVideoMonitorTrackerServices(&services);
    easyfxtest::g_owner = &owner;
    auto* page = Open<CZezaFx_RotSubPage>(IDD_EASYFX_ROTATE);
    page->Activate(true);
    EXPECT_TRUE(page->IsRotationEditing());
    EXPECT_EQ(owner.mode, MONITOR_TRACKER_MODE_ROTATION);
    const Quadrangle upright = owner.quad;
    EXPECT_NE(upright.pt[1].x, upright.pt[0].x) << "the frame's quadrangle in the preview";
    // Position 270 read as an absolute step is 270 - 180 = 90 degrees. RefreshControls then has to
    // pass the turned frame on to the monitor.
    page->Editor().SetAbsoluteStep();
    page->OnKnob(CZezaFx_RotSubPage::IDC_KNOB_Z, 270);
    page->RefreshControls();
    EXPECT_FALSE(owner.quad == upright) << "turned a quarter";
    EXPECT_EQ(owner.quad.pt[0].x, upright.pt[1].x) << "the top-left corner where the top-right was";
    Quadrangle dragged = owner.quad;
    dragged.pt[0].x += 40;
    // The call reports the drag as handled and writes the current corner back over the dragged
    // one, so the 40 pixels are lost.
    EXPECT_TRUE(page->OnTracking(0, owner.quad, &dragged, true));
    EXPECT_EQ(dragged.pt[0].x, owner.quad.pt[0].x) << "a drag on the monitor changes nothing";
    page->Activate(false);
    EXPECT_FALSE(page->IsRotationEditing());
    EXPECT_EQ(owner.mode, 11) << "the monitor's mode back";
    // The pages close while the owner is still reachable. The global pointer is cleared after
    // that, since the owner is a local of this test and ends with it.
    ClosePages();
    easyfxtest::g_owner = nullptr;
    SetVideoMonitorTrackerServices(nullptr);
}
