// The freehand filter's place in the document: its question answers 33268 alone and passes the
// plug-in host's 32818 on to the answer that stood before; nothing is filtered before an OK.
#include "DspNew/dialogs/SpectralFilterDlg.h"
#include "views/DocCommands.h"

#include <gtest/gtest.h>

namespace {

// Checks the freehand filter from three sides: the chain of answers to a document command, the
// live dialog driven by window messages, and the strings of its tool tips. The dialog tests press
// buttons or move bars and then read the result from TheSpectralFilter(), the settings and curves
// shared by the dialog and the tests, or from the playback state. The fixture has to place and
// select an object in an arrangement before it creates the dialog. Services and presets outlive a
// test, so what a test changes there is put back or removed.
UINT g_asked = 0;

// Stands for the answer that was installed earlier. It notes the id, so a test can tell a question
// passed on from one answered on the spot.
bool HostAnswer(ProjektInfo*, UINT id) {
    g_asked = id;
    return true;
}

TEST(SpectralFilterDlg, TheQuestionPassesOtherCommandsOnAndNothingIsFilteredBeforeAnOk) {
    // The services are shared by the whole process; this copy is put back at the end so that later
    // tests do not meet HostAnswer.
    const DocumentNeighbours saved = GetDocumentNeighbours();
    DocumentNeighbours n = saved;
    n.acceptsProcessing = &HostAnswer;
    // HostAnswer has to be installed before the filter registers, because the filter passes
    // foreign commands to the answer it finds in place.
    SetDocumentNeighbourServices(&n);
    RegisterSpectralFilter();
    const auto ask = GetDocumentNeighbours().acceptsProcessing;
    ASSERT_EQ(ask, &CheckSpectralFilterTarget);
    struct Case {
        UINT id;
        bool answer;
        UINT hostAsked;
    };
    for (const Case& c : {Case{32818, true, 32818}, Case{ID_SPECTRAL_FILTER, false, 0}}) {
        // Cleared for each case; otherwise the second one would still see 32818 from the first and
        // could not show that the host was left out.
        g_asked = 0;
        // Without an arrangement the filter's dialog does not open.
        EXPECT_EQ(ask(nullptr, c.id), c.answer) << c.id;
        EXPECT_EQ(g_asked, c.hostAsked) << c.id;
    }
    EXPECT_FALSE(ReapplySpectralFilter(nullptr, nullptr, 0, 100));
    SetDocumentNeighbourServices(&saved);
}

} // namespace

// ---- the dialog's controls, modeless on an object in sample memory ----

#include "../../model/TraceLogCapture.h"
#include "../../objects/ObjectsFixture.h"

#include "DspNew/SpectralFilterCurves.h"
#include "audio/Playback.h"
#include "audio/samples/PlaybackState.h"
#include "model/ObjectSearch.h"
#include "core/TextHelpers.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace spectral;

// Gives each test an open dialog on a one-second tone, with helpers that act on it through its
// control ids.
class SpectralFilterControls : public objectstest::ObjectsTest {
protected:
    void SetUp() override {
        ObjectsTest::SetUp();
        arrangement = NewArrangement(2);
        ASSERT_TRUE(arrangement);
        ProjektInfo* wave = MemoryWave(48000, 1, 16, "Tone.wav");
        ASSERT_TRUE(wave);
        wave->pi_Periods = 48000;
        // 48000 samples at 48000 Hz hold 1000 cycles of 48 samples each. The amplitude of 10000
        // stays well inside the 16-bit limit of 32767.
        std::vector<int32_t> v(48000);
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = int32_t(10000 * std::sin(2 * M_PI * 1000.0 * double(i) / 48000));
        SetValues(Track(wave, 0), v);
        PlayListEntry* o = Place(arrangement, wave, 0, 0);
        ASSERT_TRUE(o);
        o->ple_Flags |= PLE_SELECTED;
        preset = SpectralFilterPresetBase(true);
        // Noted before any button can save, so that TearDown can tell a preset that was already
        // there from one written by the test.
        hadPreset = std::filesystem::exists(preset + ".tfi");
        dialog = std::make_unique<CDSP6_TN>(arrangement, nullptr);
        ASSERT_TRUE(dialog->Create(IDD_SPECTRAL_FILTER, nullptr));
        ASSERT_TRUE(TheSpectralFilter().Ready());
    }
    // GoogleTest runs this even after a failed ASSERT in SetUp, so the dialog may be null or have
    // no window. The dialog goes before the base class cleans up, as it was built on the
    // arrangement.
    void TearDown() override {
        if (dialog && dialog->GetSafeHwnd())
            dialog->DestroyWindow();
        dialog.reset();
        // The preset the buttons wrote into the per-user folder goes again.
        if (wrotePreset && !hadPreset) {
            // With an error_code, remove reports a missing file without throwing, so it does not
            // matter which of the two files was written.
            std::error_code e;
            std::filesystem::remove(preset + ".tfi", e);
            std::filesystem::remove(preset + ".tfix", e);
        }
        ObjectsTest::TearDown();
    }
    // SendMessage returns only after the dialog has handled the command, so results can be read at
    // once. The button itself receives no click; a check mark seen afterwards was set by the
    // dialog.
    void Press(int id) { dialog->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
    // A control that does not exist counts as disabled.
    bool Enabled(int id) { return dialog->GetDlgItem(id) && dialog->GetDlgItem(id)->IsWindowEnabled(); }
    bool Checked(int id) { return dialog->IsDlgButtonChecked(id) == BST_CHECKED; }
    ProjektInfo* arrangement = nullptr;
    std::unique_ptr<CDSP6_TN> dialog;
    std::string preset;
    bool hadPreset = false, wrotePreset = false;
};

// The opening traces the gain zoom after the defaults, before the analyses and after the preset;
// each analysis names the project it reads.
TEST_F(SpectralFilterControls, TheOpeningTracesTheGainZoomAndTheAnalysesTheirProject) {
    // The fixture's dialog is closed before the capture begins, so the counts below belong to the
    // second opening alone.
    dialog->DestroyWindow();
    modeltest::TraceLogCapture log;
    dialog = std::make_unique<CDSP6_TN>(arrangement, nullptr);
    ASSERT_TRUE(dialog->Create(IDD_SPECTRAL_FILTER, nullptr));
    ASSERT_TRUE(log.Has("orginal Tone.wav"));
    EXPECT_TRUE(log.Has("signal Tone.wav"));
    ASSERT_TRUE(log.Has("m_scrollyfilter 500"));
    std::string text;
    // Searches the captured text by reference, so each call counts in whatever text holds at that
    // moment.
    const auto count = [&](const std::string& what) {
        int n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    };
    // The logger writes from its own thread: the last line may come a little later.
    for (int i = 0; i < 300 && count("m_scrollyfilter ") < 3; ++i) {
        // Waits at most 300 x 10 ms, three seconds. text starts empty, so the log is read at least
        // once.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        text = log.Text();
    }
    EXPECT_EQ(count("fftfilter.zoomyfilter "), 3) << text;
    EXPECT_EQ(count("m_scrollyfilter "), 3) << text;
}

// "Lire objet" plays the current object's wave project over its whole length at the
// arrangement's tempo; a running preview is stopped by it and by "Arrêt" instead.
TEST_F(SpectralFilterControls, PlayingTheObjectAloneAndStoppingThePreview) {
    RegisterSpectralFilter(); // the preview's source, as at start-up
    PlayListEntry* object = GetCurrentObject(arrangement);
    ASSERT_TRUE(object);
    ProjektInfo* wave = object->ple_PI;
    // The tempo is set on the arrangement only; finding it in the wave afterwards shows that the
    // button copied it over.
    arrangement->pi_BPM = 97.0;
    Press(IDC_SPECTRAL_FILTER_PLAY_OBJECT);
    EXPECT_TRUE(IsPlaying(nullptr, 0));
    EXPECT_EQ(PlayUnits[0].pu_Project, wave);
    EXPECT_EQ(wave->pi_PlayObjects[0], object);
    EXPECT_EQ(wave->pi_BPM, 97.0);
    EXPECT_EQ(wave->RangeInfo.ri_Left, 0);
    EXPECT_EQ(wave->RangeInfo.ri_Right, wave->pi_Size);
    EXPECT_EQ(GetPlayModeWord(wave), PLAYMODE_STOP_AT_END);
    Press(IDC_SPECTRAL_FILTER_PLAY_OBJECT); // a second press stops it
    EXPECT_FALSE(IsPlayingFlagSet());
    for (int id : {IDC_SPECTRAL_FILTER_STOP, IDC_SPECTRAL_FILTER_PLAY_OBJECT}) {
        // Started afresh for each button. While the preview runs, the play button must act as a
        // stop only, so the wave must not turn up in the play unit.
        Press(IDC_SPECTRAL_FILTER_PREVIEW);
        ASSERT_TRUE(IsPlayingFlagSet()) << id;
        Press(id);
        EXPECT_FALSE(IsPlayingFlagSet()) << id;
        EXPECT_NE(PlayUnits[0].pu_Project, wave) << "nothing else started";
    }
    Press(IDC_SPECTRAL_FILTER_STOP); // nothing runs: nothing happens
    EXPECT_FALSE(IsPlaying(nullptr, 0));
}

TEST_F(SpectralFilterControls, ZoomStepsOnTheLogarithmicAxisAndBack) {
    SpectralFilterSettings& s = TheSpectralFilter().settings;
    // The expected zooms hold for the logarithmic axis alone, so another starting axis ends the
    // test here.
    ASSERT_EQ(s.Freq_lin_vs_log, 2);
    // Zoom in from step 0: 2^z, up to 1000; past step 11 a press only steps back to 10.
    const int16_t in[] = {2, 4, 8, 16, 32, 64, 128, 256, 512, 1000, 1000, 1000};
    // Presses 1 to 9 give 2 to 512. Press 10 would give 1024 and is held at 1000, press 11 reaches
    // step 11 with the same 1000, and press 12 falls back to step 10, which is why one zoom out
    // then lands on 512.
    for (int16_t want : in) {
        Press(IDC_SPECTRAL_FILTER_ZOOM_IN);
        EXPECT_EQ(s.Zoomx, want);
    }
    Press(IDC_SPECTRAL_FILTER_ZOOM_OUT); // from step 10 to 9
    EXPECT_EQ(s.Zoomx, 512);
    Press(IDC_SPECTRAL_FILTER_ZOOM_WHOLE); // to step 0, the step kept
    EXPECT_EQ(s.Zoomx, 0);
    Press(IDC_SPECTRAL_FILTER_ZOOM_WHOLE); // back to the kept step
    EXPECT_EQ(s.Zoomx, 512);
    // The linear axis: step x 100, and the note names cannot be chosen there.
    Press(IDC_SPECTRAL_FILTER_LINEAR_FREQUENCY);
    EXPECT_EQ(s.Freq_lin_vs_log, 1);
    // The step survives the change of axis: step 9, which was 2^9 = 512, becomes 9 x 100 = 900.
    EXPECT_EQ(s.Zoomx, 900);
    EXPECT_FALSE(Enabled(IDC_SPECTRAL_FILTER_NOTES));
    EXPECT_TRUE(Checked(IDC_SPECTRAL_FILTER_HERTZ));
    Press(IDC_SPECTRAL_FILTER_LOG_FREQUENCY);
    EXPECT_TRUE(Enabled(IDC_SPECTRAL_FILTER_NOTES));
    Press(IDC_SPECTRAL_FILTER_NOTES);
    EXPECT_EQ(s.Notes_vs_kHz, 2);
    EXPECT_TRUE(Checked(IDC_SPECTRAL_FILTER_NOTES));
}

TEST_F(SpectralFilterControls, TheFaderScalesTheCurvesAndTheRadiosAndSweepSetTheirSettings) {
    SpectralFilterCurves& f = TheSpectralFilter();
    // Only the first set is changed, so the same fader move can be followed from two starting
    // values: 0.5 here and 1 in sets[2].
    f.sets[0].G[10] = 0.5f;
    // The fader's own message: position 41 is +1 dB.
    dialog->SendMessage(WM_SPECTRAL_FADER, IDC_SPECTRAL_FILTER_VOLUME, 41);
    // 1 dB is a factor of 10^(1/20), about 1.122, so the gain of 0.5 becomes about 0.561.
    const float up = std::pow(10.0f, 0.05f);
    EXPECT_FLOAT_EQ(f.settings.Vol, 1.0f);
    // After the move Vol reads 1 again and Volold carries the factor that went into the curves.
    EXPECT_FLOAT_EQ(f.settings.Volold, up);
    EXPECT_NEAR(f.sets[0].G[10], 0.5f * up, 1e-6);
    EXPECT_NEAR(f.sets[2].G[10], up, 1e-6);
    // R is the product of A and G and has to follow when the fader changes G.
    EXPECT_NEAR(f.sets[0].R[10], f.sets[0].A[10] * f.sets[0].G[10], 1e-3);
    dialog->SendMessage(WM_SPECTRAL_FADER, 725, 60); // another control's position is not the volume
    EXPECT_FLOAT_EQ(f.settings.Vol, 1.0f);
    Press(IDC_SPECTRAL_FILTER_RESET);
    EXPECT_FLOAT_EQ(f.settings.Volold, 1.0f);
    EXPECT_EQ(f.sets[0].G[10], 1.0f);

    struct Case {
        int id;
        // A pointer to member lets one loop check settings that live in different fields.
        int16_t SpectralFilterSettings::*field;
        int16_t value;
    };
    // Each setting is pressed to one value and then to another, so at least the second press is a
    // real change. The last row leaves Mode at 1, where the sweep checks below begin.
    for (const Case& c : {Case{IDC_SPECTRAL_FILTER_BARS, &SpectralFilterSettings::Drawmode, 2},
                          Case{IDC_SPECTRAL_FILTER_LINES, &SpectralFilterSettings::Drawmode, 1},
                          Case{IDC_SPECTRAL_FILTER_LINEAR_LEVEL, &SpectralFilterSettings::dB_lin_vs_log, 1},
                          Case{IDC_SPECTRAL_FILTER_DB, &SpectralFilterSettings::dB_lin_vs_log, 2},
                          Case{IDC_SPECTRAL_FILTER_EDIT_TARGET, &SpectralFilterSettings::Edit_Mode, 3},
                          Case{IDC_SPECTRAL_FILTER_EDIT_NONE, &SpectralFilterSettings::Edit_Mode, 1},
                          Case{IDC_SPECTRAL_FILTER_MODE_END, &SpectralFilterSettings::Mode, 3},
                          Case{IDC_SPECTRAL_FILTER_MODE_FILTER, &SpectralFilterSettings::Mode, 1}}) {
        Press(c.id);
        EXPECT_EQ(f.settings.*c.field, c.value) << c.id;
        EXPECT_TRUE(Checked(c.id)) << c.id;
    }
    // The sweep: the check box gives Mode 2 and greys the whole-object analysis; again Mode 1.
    Press(IDC_SPECTRAL_FILTER_SWEEP);
    EXPECT_TRUE(dialog->Sweeping());
    EXPECT_EQ(f.settings.Mode, 2);
    EXPECT_FALSE(Enabled(IDC_SPECTRAL_FILTER_ANALYSE_ALL));
    Press(IDC_SPECTRAL_FILTER_SWEEP);
    EXPECT_FALSE(dialog->Sweeping());
    EXPECT_EQ(f.settings.Mode, 1);
    EXPECT_TRUE(Enabled(IDC_SPECTRAL_FILTER_ANALYSE_ALL));
    Press(IDC_SPECTRAL_FILTER_SWEEP_END);
    // Sweeping is not tied to Mode 2: this button gives Mode 3 and the dialog still counts as
    // sweeping.
    EXPECT_TRUE(dialog->Sweeping());
    EXPECT_EQ(f.settings.Mode, 3);
}

TEST_F(SpectralFilterControls, TheScrollBarsSetTheScrollAndTheZooms) {
    SpectralFilterSettings& s = TheSpectralFilter().settings;
    // Packs the message as a real scroll bar does: code in the low word, position in the high
    // word, the bar's window in LPARAM. The position has 16 bits, and only the thumb codes use it.
    const auto scroll = [&](UINT message, int id, UINT code, UINT position) {
        dialog->SendMessage(message, MAKEWPARAM(code, position),
                            LPARAM(dialog->GetDlgItem(id)->GetSafeHwnd()));
    };
    struct Case {
        UINT message;
        int id;
        UINT code, position;
        // Exactly one of the two member pointers is set in each row, as some settings are float
        // and others int16_t.
        float SpectralFilterSettings::*real;
        int16_t SpectralFilterSettings::*whole;
        float want;
    };
    // Each bar shows its value v at maximum - v: the gain zoom starts at 1000 - 500, the level
    // zoom at 1000 - 600, the scroll at (1000 - 1) x 10.
    const Case cases[] = {
        {WM_VSCROLL, IDC_SPECTRAL_FILTER_GAIN_ZOOM, SB_PAGEUP, 0, &SpectralFilterSettings::Zoomy_Filter,
         nullptr, 490},
        {WM_VSCROLL, IDC_SPECTRAL_FILTER_GAIN_ZOOM, SB_LINEDOWN, 0, &SpectralFilterSettings::Zoomy_Filter,
         nullptr, 491},
        {WM_VSCROLL, IDC_SPECTRAL_FILTER_LEVEL_ZOOM, SB_THUMBPOSITION, 300, nullptr,
         &SpectralFilterSettings::Zoomy, 300},
        {WM_VSCROLL, IDC_SPECTRAL_FILTER_LEVEL_ZOOM, SB_TOP, 0, nullptr, &SpectralFilterSettings::Zoomy, 0},
        {WM_HSCROLL, IDC_SPECTRAL_FILTER_SCROLL, SB_LINEDOWN, 0, &SpectralFilterSettings::Scrollx, nullptr,
         1.1f},
        {WM_HSCROLL, IDC_SPECTRAL_FILTER_SCROLL, SB_THUMBTRACK, 5000, &SpectralFilterSettings::Scrollx,
         nullptr, 500},
        {WM_HSCROLL, IDC_SPECTRAL_FILTER_SCROLL, SB_BOTTOM, 0, &SpectralFilterSettings::Scrollx, nullptr,
         1000},
    };
    // The rows run in order on one dialog and build on each other: a page up takes the gain zoom
    // from 500 to 490, and the line down then gives 491. The horizontal bar counts in tenths, so a
    // thumb at 5000 means a scroll of 500.
    for (const Case& c : cases) {
        scroll(c.message, c.id, c.code, c.position);
        const float got = c.real ? s.*c.real : float(s.*c.whole);
        EXPECT_NEAR(got, c.want, 1e-3) << c.id << " code " << c.code;
    }
}

TEST_F(SpectralFilterControls, SavedPresetLoadsBackItsSettingsAndCurves) {
    SpectralFilterCurves& f = TheSpectralFilter();
    Press(IDC_SPECTRAL_FILTER_BARS);
    f.sets[0].G[40] = 0.25f;
    // Set before the press, so the files are removed even if the test ends early.
    wrotePreset = true;
    Press(IDC_SPECTRAL_FILTER_SAVE);
    Press(IDC_SPECTRAL_FILTER_LINES);
    // Draw mode and gain are both moved away from the saved values, so finding them again can only
    // come from the load.
    f.sets[0].G[40] = 1.0f;
    Press(IDC_SPECTRAL_FILTER_LOAD);
    EXPECT_EQ(f.settings.Drawmode, 2);
    EXPECT_TRUE(Checked(IDC_SPECTRAL_FILTER_BARS));
    EXPECT_FLOAT_EQ(f.sets[0].G[40], 0.25f);
    // The load must also leave R in step with the restored gain, not just bring G back.
    EXPECT_NEAR(f.sets[0].R[40], 0.25f * f.sets[0].A[40], 1e-3);
}

} // namespace

namespace {

TEST(SpectralFilterDlg, TheControlsToolTipsAreTheirStrings) {
    struct Case {
        UINT control;
        const char* text;
    };
    for (const Case& c : {Case{IDC_SPECTRAL_FILTER_NO_CLIPPING, "Empêcher clipping"},
                          Case{IDC_SPECTRAL_FILTER_RESET, "Redéfinit la courbe de filtres"},
                          Case{IDC_SPECTRAL_FILTER_VOLUME, "Correction du volume"},
                          Case{IDC_SPECTRAL_FILTER_SWEEP, "(Dé)activer mode balayage"},
                          Case{IDC_SPECTRAL_FILTER_PLAY_OBJECT, "Lire objet modulateur"},
                          Case{IDC_SPECTRAL_FILTER_STOP, "Lecture de l'objet porteur"}}) {
        // An id of 0 means that the control has no tip. The empty default makes a string missing
        // from the resources fail the comparison, which is byte by byte, accents included.
        const UINT id = SpectralFilterToolTipString(c.control);
        ASSERT_NE(id, 0u) << c.control;
        EXPECT_STREQ(LoadResStringDefault(id, ""), c.text) << c.control;
    }
    EXPECT_EQ(SpectralFilterToolTipString(IDOK), 0u);
}

} // namespace
