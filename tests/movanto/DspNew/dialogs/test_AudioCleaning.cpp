// The audio cleaning dialog run on an arrangement of sox-made wave objects: its working chains
// and their backups (Cancel restores every object touched, OK keeps), applying to all, the
// messages without arrangement or object; the preset list's entries; the linked drag, the
// balance, the slider mapping and the texts; the noise print taken at a position and the
// settings kept beside it, read back by Python's configparser.
#include "../../objects/ObjectsFixture.h"
#include "../../model/ModelTestSupport.h"

#include "AudioEffects/AudioFXMainRuVi.h"
#include "AudioEffects/FxVirtualDenoiser.h"
#include "AudioEffects/SpectralEngine.h"
#include "DspNew/CompoundEngineAccess.h"
#include "DspNew/dialogs/AudioCleaningDlg.h"
#include "DspNew/dialogs/NoiseView.h"
#include "core/AppServices.h"
#include "model/UndoHistory.h"

#include <win32/messagebox.h>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace objectstest;
using namespace audiocleaning;

namespace {

// ---- the window-free rules ----

TEST(AudioCleaningRules, LinkedDragMovesTheNeighboursByHalf) {
    const struct {
        int band, to;
        int start[kBands];
        int expect[kBands];
    } cases[] = {
        // Band 0 moves itself and band 1 only; band 9 itself and band 8.
        {0,
         160,
         {120, 120, 120, 120, 120, 120, 120, 120, 120, 120},
         {160, 140, 120, 120, 120, 120, 120, 120, 120, 120}},
        {9,
         80,
         {120, 120, 120, 120, 120, 120, 120, 120, 120, 120},
         {120, 120, 120, 120, 120, 120, 120, 120, 100, 80}},
        // Band 4 by +40: bands 3 and 5 by +20; a neighbour at 230 stops at 240.
        {4, 160, {0, 0, 0, 100, 120, 230, 0, 0, 0, 0}, {0, 0, 0, 120, 160, 240, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        LinkedDrag drag;
        int positions[kBands];
        std::copy(std::begin(c.start), std::end(c.start), positions);
        DragLinkedBand(drag, c.band, c.to, positions);
        EXPECT_TRUE(std::equal(std::begin(c.expect), std::end(c.expect), positions)) << "band " << c.band;
    }
    // The same band dragged on keeps the start positions: the neighbours follow from them.
    LinkedDrag drag;
    int positions[kBands] = {120, 120, 120, 120, 120, 120, 120, 120, 120, 120};
    DragLinkedBand(drag, 4, 140, positions);
    DragLinkedBand(drag, 4, 160, positions);
    EXPECT_EQ(positions[3], 140);
    EXPECT_EQ(positions[5], 140);
    // Another band starts afresh from what the sliders show now.
    DragLinkedBand(drag, 5, 150, positions);
    EXPECT_EQ(positions[4], 165);
    EXPECT_EQ(positions[6], 125);
}

TEST(AudioCleaningRules, BalanceAndLevels) {
    const struct {
        int position;
        float left, right;
    } positions[] = {{50, 0, 0}, {100, -50, 0}, {0, 0, -50}, {51, -1, 0}, {49, 0, -1}};
    for (const auto& c : positions) {
        float l = 99, r = 99;
        LevelsFromBalance(c.position, &l, &r);
        EXPECT_EQ(l, c.left) << c.position;
        EXPECT_EQ(r, c.right) << c.position;
    }
    const struct {
        float left, right;
        int position;
        float leftAfter, rightAfter;
    } levels[] = {{-3, 0, 53, -3, 0},
                  {0, -3, 47, 0, -3},
                  {0, 0, 50, 0, 0},
                  // Above the maximum: taken down to it.
                  {10, 0, 44, 6, 0},
                  // Both below 0: the higher one becomes 0.
                  {-2, -5, 45, 0, -5}};
    for (const auto& c : levels) {
        float l = c.left, r = c.right;
        EXPECT_EQ(BalanceFromLevels(&l, &r, 6, 6), c.position) << c.left << " " << c.right;
        EXPECT_EQ(l, c.leftAfter);
        EXPECT_EQ(r, c.rightAfter);
    }
}

TEST(AudioCleaningRules, SliderPositionsTextsAndNumbers) {
    // The slider's maximum is the end of the last object, never beyond; half up between.
    EXPECT_EQ(SliderToPosition(240, 0, 240, 1000, 49000, true), 49000);
    EXPECT_EQ(SliderToPosition(0, 0, 240, 1000, 49000, true), 1000);
    EXPECT_EQ(SliderToPosition(1, 0, 2, 0, 3, true), 2);
    EXPECT_EQ(SliderToPosition(300, 0, 240, 1000, 49000, true), 49000);
    EXPECT_EQ(SliderToPosition(10, 0, 240, 1000, 49000, false), -1);

    const struct {
        float hertz;
        const char* text;
    } labels[] = {{60, "60"}, {999.9f, "999"}, {1000, "1K"}, {12000, "12K"}, {16000, "16K"}};
    for (const auto& c : labels)
        EXPECT_EQ(BandLabel(c.hertz), c.text);

    // 3.33 on -12.5 .. 12.5 is stored on the slider step below it.
    EXPECT_EQ(TypedBandPosition(3.33, -12.5, 12.5), 151);
    EXPECT_EQ(TypedBandPosition(99, -12.5, 12.5), 240);

    const struct {
        const char* text;
        double value;
    } numbers[] = {{"7x", 7}, {"", 0}, {"abc", 0}, {" 2.5", 2.5}, {"-1e3", -1000}, {"nan", 0}};
    for (const auto& c : numbers)
        EXPECT_EQ(ParseNumber(c.text), c.value) << c.text;

    EXPECT_EQ(ObjectNameTip(std::string(28, 'a').c_str()), std::string(28, 'a'));
    EXPECT_EQ(ObjectNameTip(std::string(29, 'a').c_str()), std::string(29, 'a') + "...");
}

TEST(AudioCleaningRules, TheSettingsFileStaysInTheFolder) {
    const struct {
        const char* name;
        const char* path;
    } cases[] = {{"Camera", "F/Camera.nsa"},
                 {"..\\..\\evil", "F/evil.nsa"},
                 {"a/b/c:d*e", "F/cde.nsa"},
                 {"..", ""},
                 {"", ""},
                 {nullptr, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(NoiseSettingsPath("F", c.name), c.path) << (c.name ? c.name : "null");
}

// ---- the preset list ----

TEST(AudioCleaningLists, EntriesOfPresetLists) {
    using dspcombo::BuildListing;
    using dspcombo::PresetName;
    // A dehisser with off, weak and strong lists the last two; item 0 is preset 1.
    const std::vector<PresetName> dehisser = {{"Aus"}, {"Faible"}, {"Fort"}};
    dspcombo::Listing l = BuildListing(kDehisser, dehisser, "Fort", false);
    EXPECT_EQ(l.items, (std::vector<std::string>{"Faible", "Fort"}));
    EXPECT_EQ(dspcombo::PresetOfItem(l.entries, 0), 0);
    EXPECT_EQ(l.select, 1);
    // Every other effect lists all its presets.
    l = BuildListing(kEqualiser, dehisser, "Aus", false);
    EXPECT_EQ(l.items.size(), 3u);
    EXPECT_EQ(l.select, 0);
    // A current name that is not listed: no selection and "Aucun", except for the denoiser.
    l = BuildListing(kEqualiser, dehisser, "Autre", false);
    EXPECT_EQ(l.select, -1);
    EXPECT_TRUE(l.showNone);
    l = BuildListing(kDenoiser, dehisser, "Autre", false);
    EXPECT_EQ(l.select, 0);
    EXPECT_FALSE(l.showNone);
    // A name of 63 characters is cut to 62 and so not found, even when listed whole.
    const std::string longName(63, 'n');
    l = BuildListing(kEqualiser, {{longName}}, longName, false);
    EXPECT_EQ(l.select, -1);
    l = BuildListing(kEqualiser, {{longName.substr(0, 62)}}, longName.substr(0, 62), false);
    EXPECT_EQ(l.select, 0);
    // Grouped: a separator before each new group, headers hidden, separators map to no preset.
    const std::vector<PresetName> grouped = {
        {"Voix", false, true}, {"Homme"}, {"Femme"}, {"Bruit", true, true}, {"Vent"}};
    l = BuildListing(kDenoiser, grouped, "Vent", true);
    EXPECT_EQ(l.items, (std::vector<std::string>{"Homme", "Femme", "", "Vent"}));
    ASSERT_EQ(l.entries.size(), 5u);
    EXPECT_TRUE(l.entries[0].hidden);
    EXPECT_EQ(dspcombo::ItemOfPreset(l.entries, 0), -1);
    EXPECT_EQ(dspcombo::ItemOfPreset(l.entries, 4), 3);
    EXPECT_EQ(dspcombo::PresetOfItem(l.entries, 2), -1);
    EXPECT_EQ(dspcombo::PresetOfItem(l.entries, 3), 4);
    EXPECT_EQ(l.select, 3);
    EXPECT_EQ(dspcombo::ItemOfPreset(l.entries, 9), -1);
}

// ---- the dialog on an arrangement ----

class AudioCleaningDialog : public ObjectsTest {
protected:
    void SetUp() override {
        ObjectsTest::SetUp();
        spectral::RegisterSpectralEngineServices();
        a = NewArrangement(2);
        ASSERT_NE(a, nullptr);
        SetCurrentArrangement(a);
        // The tone-and-noise fixture: white noise, a 1 kHz tone from 1 s on.
        const std::string noise = Sox("noise.wav", "-r 48000 -c 1 -b 16", "synth 3 whitenoise vol 0.05");
        const std::string tone = Sox("tone.wav", "-r 48000 -c 1 -b 16", "synth 2 sine 1000 vol 0.25 pad 1 0");
        mixed = dir.file("mixed.wav");
        ASSERT_EQ(testsupport::RunCommand("sox -D -R -m '" + tone + "' '" + noise + "' '" + mixed + "'"), 0);
        for (int i = 0; i < 3; ++i) {
            ProjektInfo* w = LoadWave(mixed);
            ASSERT_NE(w, nullptr);
            objects.push_back(Place(a, w, i == 2 ? 1 : 0, i == 1 ? 200000 : 0));
            ASSERT_NE(objects.back(), nullptr);
            objects.back()->ple_Flags &= ~0x1u;
        }
        objects[0]->ple_Flags |= 0x1u;
        PushUndoProjekt(a);
    }
    void TearDown() override {
        win32::SetAnswerHook({});
        ObjectsTest::TearDown();
    }
    // Runs the dialog on the object; act works in it before the answer ends it.
    bool Run(PlayListEntry* o, int answer, const std::function<void(CDlgAudioCleaning&)>& act) {
        messages.clear();
        bool shown = false;
        win32::SetAnswerHook([&](const win32::Question& q) {
            if (q.kind.rfind("Dialog:", 0) != 0) {
                messages.push_back(q.text);
                return q.buttons.empty() ? IDOK : 1;
            }
            if (CDlgAudioCleaning* d = GetOpenAudioCleaningDialog(); d && !shown) {
                shown = true;
                act(*d);
            }
            return answer;
        });
        const bool ran = OpenAudioCleaningDialog(a, o);
        win32::SetAnswerHook({});
        return ran && shown;
    }
    static float Mix(PlayListEntry* o) {
        IAudioEffect* e = GetObjectChainEffect(o, kDenoiser, false, nullptr, nullptr);
        return e ? e->GetParameterValueById(1) : -1.0f;
    }
    ProjektInfo* a = nullptr;
    std::string mixed;
    std::vector<PlayListEntry*> objects;
    std::vector<std::string> messages;
};

TEST_F(AudioCleaningDialog, CancelRestoresEveryObjectTouchedAndOkKeeps) {
    float before = 0;
    // An object without chains gets none made for it by a cancelled dialog.
    FreeObjectAudioFX(objects[2]);
    std::vector<bool> hadChains;
    for (PlayListEntry* o : objects)
        hadChains.push_back(GetObjectChains(o) != nullptr);
    ASSERT_TRUE(Run(objects[0], IDCANCEL, [&](CDlgAudioCleaning& d) {
        IAudioEffect* denoiser = d.ChainEffect(kDenoiser);
        ASSERT_NE(denoiser, nullptr);
        // The page was handed the object's denoiser.
        auto* page = static_cast<CACDenoiserDehisser*>(d.Page(0));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->Denoiser(), denoiser);
        before = denoiser->GetParameterValueById(1);
        denoiser->SetParameterValueById(1, 33.0f, true, true);
        denoiser->SetActive(true);
        // The other objects with sound take the settings, each backed up first.
        ASSERT_TRUE(d.ApplyToAllObjects(false));
        EXPECT_EQ(Mix(objects[1]), 33.0f);
        EXPECT_EQ(Mix(objects[2]), 33.0f);
        EXPECT_EQ(d.BackedUpObjects().size(), 3u);
    }));
    for (size_t i = 0; i < objects.size(); ++i) {
        EXPECT_EQ(GetObjectChains(objects[i]) != nullptr, hadChains[i]) << i;
        if (hadChains[i]) {
            EXPECT_EQ(Mix(objects[i]), before) << i;
        }
    }
    // The next run starts from chains of every object, as a new object's.
    for (PlayListEntry* o : objects)
        GetObjectChainEffect(o, kDenoiser, true, nullptr, a);
    before = Mix(objects[1]);

    ASSERT_TRUE(Run(objects[0], IDOK, [&](CDlgAudioCleaning& d) {
        d.ChainEffect(kDenoiser)->SetParameterValueById(1, 21.0f, true, true);
        // The bypass of all effects is switched back off at OK; the effect's own switch stays.
        d.SetBypassAll(true);
        EXPECT_TRUE(d.ChainEffect(kDenoiser)->IsBypassed(true));
    }));
    EXPECT_EQ(Mix(objects[0]), 21.0f);
    EXPECT_EQ(Mix(objects[1]), before);
    IAudioEffect* kept = GetObjectChainEffect(objects[0], kDenoiser, false, nullptr, nullptr);
    EXPECT_FALSE(kept->IsBypassed(true));
    // No backup is left behind.
    IAudioEffect** chains = GetObjectChains(objects[0]);
    for (int32_t i = 0; i < GetObjectChainCount(objects[0]); ++i)
        EXPECT_FALSE(chains[i]->HasBackup()) << i;
}

TEST_F(AudioCleaningDialog, SteppingReusesTheBackupAndCancelRestoresOnce) {
    for (PlayListEntry* o : objects)
        GetObjectChainEffect(o, kDenoiser, true, nullptr, a);
    const float before = Mix(objects[0]);
    ASSERT_TRUE(Run(objects[0], IDCANCEL, [&](CDlgAudioCleaning& d) {
        d.ChainEffect(kDenoiser)->SetParameterValueById(1, 30.0f, true, true);
        d.StepObject(false);
        EXPECT_EQ(d.CurrentObject(), objects[1]);
        d.MarkVisited(objects[0]);
        d.ChainEffect(kDenoiser)->SetParameterValueById(1, 5.0f, true, true);
        d.StepObject(true);
        d.MarkVisited(objects[1]);
        EXPECT_EQ(d.CurrentObject(), objects[0]);
        EXPECT_EQ(d.ChainEffect(kDenoiser)->GetParameterValueById(1), 30.0f);
        EXPECT_EQ(d.BackedUpObjects().size(), 2u);
    }));
    EXPECT_EQ(Mix(objects[0]), before);
    EXPECT_EQ(Mix(objects[1]), before);
}

TEST_F(AudioCleaningDialog, NoArrangementOrNoObjectIsTold) {
    messages.clear();
    win32::SetAnswerHook([&](const win32::Question& q) {
        messages.push_back(q.text);
        return IDOK;
    });
    EXPECT_FALSE(OpenAudioCleaningDialog(nullptr, nullptr));
    // An arrangement whose first object has no sound.
    ProjektInfo* empty = NewArrangement(1);
    EXPECT_FALSE(OpenAudioCleaningDialog(empty, nullptr));
    win32::SetAnswerHook({});
    EXPECT_EQ(messages,
              (std::vector<std::string>{"Aucun film actuel trouvé.", "Veuillez sélectionner un objet."}));
}

TEST_F(AudioCleaningDialog, WithoutObjectTheFirstObjectOfTheFirstTrackIsCleaned) {
    PlayListEntry* cleaned = nullptr;
    ASSERT_TRUE(Run(nullptr, IDCANCEL, [&](CDlgAudioCleaning& d) { cleaned = d.CurrentObject(); }));
    EXPECT_EQ(cleaned, objects[0]);
}

// ---- the noise print and its settings ----

TEST_F(AudioCleaningDialog, TheNoisePrintIsTakenAtThePositionAndItsSettingsKept) {
    PlayListEntry* o = objects[0];
    auto* denoiser = dynamic_cast<CVirtualDenoiser*>(GetObjectChainEffect(o, kDenoiser, true, nullptr, a));
    ASSERT_NE(denoiser, nullptr);
    // The lead (noise alone) gives a print; the print of the tone's part stands far above it at 1 kHz.
    std::vector<float> lead(2049), toned(2049);
    ASSERT_TRUE(denoiser->LearnNoisePrintAt(o->ple_Sample, 0, 48000));
    ASSERT_GT(ReadEffectFloats(denoiser, 11, lead.data(), 2049), 1000);
    ASSERT_TRUE(denoiser->LearnNoisePrintAt(o->ple_Sample, 96000, 48000));
    ASSERT_GT(ReadEffectFloats(denoiser, 11, toned.data(), 2049), 1000);
    int32_t n = 2048;
    denoiser->Command(10, &n);
    const size_t bin = static_cast<size_t>(std::lround(1000.0 * n / 48000));
    EXPECT_GT(lead[bin], 0.0f);
    EXPECT_GT(toned[bin], 10 * lead[bin]) << "bin " << bin << " of " << n;
    // Past the sample's end nothing is read; a range wholly past it learns nothing.
    EXPECT_TRUE(denoiser->LearnNoisePrintAt(o->ple_Sample, 140000, 48000));
    EXPECT_FALSE(denoiser->LearnNoisePrintAt(o->ple_Sample, 200000, 48000));

    // The settings beside the print, read by Python's configparser.
    denoiser->SetParameterValueById(0, 37.25f, true, true);
    denoiser->SetParameterValueById(1, 17.0f, true, true);
    std::string path;
    ASSERT_EQ(StoreNoiseSettings(denoiser, dir.path(), &path), NoiseSettingsResult::Written);
    std::string out;
    ASSERT_EQ(testsupport::RunCommand(
                  "/usr/bin/python3 -c \"import configparser,sys; c=configparser.ConfigParser(); "
                  "c.optionxform=str; c.read(sys.argv[1]); s=c['NoiseSampleAdditions']; "
                  "print(' '.join(s[k] for k in ('NoiseLevel','NoiseReduction','HumNoiseRatio',"
                  "'CamcorderNoiseFlag','LanguageOptimizedFlag')))\" '" +
                      path + "'",
                  &out),
              0);
    char expected[128];
    std::snprintf(expected, sizeof expected, "%3.1f %3.1f %3.1f %d %d\n", denoiser->GetParameterValueById(0),
                  denoiser->GetParameterValueById(1), denoiser->GetParameterValueById(28),
                  static_cast<int>(denoiser->GetParameterValueById(26)),
                  static_cast<int>(denoiser->GetParameterValueById(27)));
    EXPECT_EQ(out, expected);
    // The settings by their numbers: noise level 0, reduction 1, hum ratio 28, and the two flags
    // 26 and 27 as a new denoiser has them (on).
    EXPECT_EQ(out.rfind("37.2 17.0 ", 0), 0u) << out;
    EXPECT_EQ(out.substr(out.size() - 4), "1 1\n") << out;
    // Not a denoiser, or nothing: nothing is written.
    EXPECT_EQ(StoreNoiseSettings(nullptr, dir.path(), nullptr), NoiseSettingsResult::NoEffect);
    IAudioEffect* eq = GetObjectChainEffect(o, kEqualiser, true, nullptr, a);
    if (eq) {
        EXPECT_EQ(StoreNoiseSettings(eq, dir.path(), nullptr), NoiseSettingsResult::NotDenoiser);
    }
}

// A print folder that cannot be written (here a file stands where the folder should be: the
// checks run as root, whom a read-only folder does not stop) is told as a failure; the file, the
// denoiser's print and its settings stay as they were.
TEST_F(AudioCleaningDialog, AnUnwritablePrintFolderFailsAndLosesNothing) {
    PlayListEntry* o = objects[0];
    auto* denoiser = dynamic_cast<CVirtualDenoiser*>(GetObjectChainEffect(o, kDenoiser, true, nullptr, a));
    ASSERT_NE(denoiser, nullptr);
    ASSERT_TRUE(denoiser->LearnNoisePrintAt(o->ple_Sample, 0, 48000));
    denoiser->SetParameterValueById(0, 41.5f, true, true);
    std::vector<float> before(2049), after(2049);
    ASSERT_GT(ReadEffectFloats(denoiser, 11, before.data(), 2049), 1000);
    const std::string blocked = dir.file("blocked");
    modeltest::WriteBytes(blocked, "kept");
    std::string path = "unset";
    EXPECT_EQ(StoreNoiseSettingsAt(denoiser, blocked + "/Camera.nsa"), NoiseSettingsResult::WriteFailed);
    EXPECT_NE(StoreNoiseSettings(denoiser, blocked, &path), NoiseSettingsResult::Written);
    EXPECT_EQ(path, "");
    EXPECT_EQ(modeltest::ReadBytes(blocked), "kept");
    ASSERT_GT(ReadEffectFloats(denoiser, 11, after.data(), 2049), 1000);
    EXPECT_EQ(after, before);
    EXPECT_FLOAT_EQ(denoiser->GetParameterValueById(0), 41.5f);
}

// A sound whose values cannot be read as audio gives no noise print: "Créer échantillon de bruit"
// and the first "Suivant" say so (string 287) and take nothing; the same object read as audio
// again gives its print.
TEST_F(AudioCleaningDialog, AnUnusableSoundIsToldAndGivesNoPrint) {
    PlayListEntry* o = objects[0];
    auto* denoiser = dynamic_cast<CVirtualDenoiser*>(GetObjectChainEffect(o, kDenoiser, true, nullptr, a));
    ASSERT_NE(denoiser, nullptr);
    const uint32_t kinds = o->ple_Sample->si_Flags;
    for (bool usable : {false, true}) {
        SCOPED_TRACE(usable);
        o->ple_Sample->si_Flags = usable ? kinds : (kinds & ~SI_AUDIO_MASK) | SI_PICTURE;
        std::vector<float> before(2049, -1.0f), after(2049, -1.0f);
        const int32_t had = ReadEffectFloats(denoiser, 11, before.data(), 2049);
        CDlgDenoisAdv dlg(denoiser, o, nullptr);
        messages.clear();
        bool acted = false;
        const spectral::NoiseStretch* found = nullptr;
        win32::SetAnswerHook([&](const win32::Question& q) {
            if (q.kind.rfind("Dialog:", 0) != 0) {
                messages.push_back(q.text);
                return IDOK;
            }
            if (!acted) {
                acted = true;
                ::CheckRadioButton(dlg.m_hWnd, 5003, 5004, 5003);
                dlg.SendMessage(WM_COMMAND, MAKEWPARAM(5003, BN_CLICKED), 0);
                dlg.SendMessage(WM_COMMAND, MAKEWPARAM(938, BN_CLICKED), 0);
                ::CheckRadioButton(dlg.m_hWnd, 5003, 5004, 5004);
                dlg.SendMessage(WM_COMMAND, MAKEWPARAM(5004, BN_CLICKED), 0);
                dlg.SendMessage(WM_COMMAND, MAKEWPARAM(834, BN_CLICKED), 0);
                found = dlg.Finder().GetCurrent();
            }
            return IDCANCEL;
        });
        dlg.DoModal();
        win32::SetAnswerHook({});
        ASSERT_TRUE(acted);
        const int32_t has = ReadEffectFloats(denoiser, 11, after.data(), 2049);
        const int told =
            static_cast<int>(std::count_if(messages.begin(), messages.end(), [](const std::string& m) {
                return m.rfind("Du fait du format du matériel audio existant", 0) == 0;
            }));
        if (!usable) {
            EXPECT_EQ(told, 2);
            EXPECT_EQ(found, nullptr);
            EXPECT_EQ(has, had);
            EXPECT_EQ(after, before) << "a print was taken from a sound that cannot give one";
        } else {
            EXPECT_EQ(told, 0);
            ASSERT_GT(has, 1000);
            EXPECT_NE(after, before) << "the usable sound gave no print";
        }
    }
    o->ple_Sample->si_Flags = kinds;
}

// The advanced denoiser's search mode: "Suivant" finds the noise gap between sox tone bursts and
// shows its range, "Créer échantillon de bruit" learns the print from that stretch; an object of
// digital silence yields none and says so.
TEST_F(AudioCleaningDialog, SuivantFindsTheNoiseGapAndThePrintIsLearnedFromIt) {
    const std::string tone = Sox("burst.wav", "-r 48000 -c 1 -b 16", "synth 1 sine 1000 vol 0.5");
    const std::string gap = Sox("gap.wav", "-R -r 48000 -c 1 -b 16", "synth 0.6 whitenoise vol -45dB");
    const std::string silence = Sox("silence.wav", "-r 48000 -c 1 -b 16", "trim 0 2");
    const std::string bursts = dir.file("bursts.wav");
    ASSERT_EQ(testsupport::RunCommand("sox '" + tone + "' '" + gap + "' '" + tone + "' '" + bursts + "'"), 0);
    struct Case {
        const std::string* file;
        bool found;
    } cases[] = {{&bursts, true}, {&silence, false}};
    // The noise-print folder as the settings name it.
    const std::string prints = dir.file("NoisePrintSamples"), settings = dir.file("settings.ini");
    CAppServices::SetSettingsFile(settings.c_str());
    struct Forget {
        ~Forget() { CAppServices::SetSettingsFile(""); }
    } forget;
    CAppServices::WriteSettingString("Paths", "NoisePrintSamplesDirectory", prints.c_str());
    int32_t position = 600000;
    for (const Case& k : cases) {
        ProjektInfo* w = LoadWave(*k.file);
        ASSERT_NE(w, nullptr);
        PlayListEntry* o = Place(a, w, 1, position);
        position += 400000;
        ASSERT_NE(o, nullptr);
        auto* denoiser =
            dynamic_cast<CVirtualDenoiser*>(GetObjectChainEffect(o, kDenoiser, true, nullptr, a));
        ASSERT_NE(denoiser, nullptr);
        denoiser->SetParameterValueById(0, 33.3f, true, true);
        denoiser->SetParameterValueById(1, 11.0f, true, true);
        CDlgDenoisAdv dlg(denoiser, o, nullptr);
        messages.clear();
        bool acted = false;
        std::string shown;
        std::vector<float> spectrum(2049, 0.0f);
        int32_t learned = 0;
        bool previousEnabled = true;
        const std::string print = prints + "/Bruit_User";
        std::string proposed;
        bool saveEnabled = false;
        int printed = 0;
        // The freehand editor over the display shows the print as a gain curve in dB: the column
        // of each first element that falls into it is at that element's level.
        int curveColumns = 0, curveOff = 0, curveShown = 0;
        float lowest = 1e9f, highest = -1e9f;
        win32::SetAnswerHook([&](const win32::Question& q) {
            if (q.kind == "FileDialog" && q.pathAnswer) {
                proposed = q.text;
                *q.pathAnswer = print;
                return IDOK;
            }
            if (q.kind.rfind("Dialog:", 0) != 0) {
                messages.push_back(q.text);
                return IDOK;
            }
            if (!acted) {
                acted = true;
                ::CheckRadioButton(dlg.m_hWnd, 5003, 5004, 5004);
                dlg.SendMessage(WM_COMMAND, MAKEWPARAM(5004, BN_CLICKED), 0);
                dlg.SendMessage(WM_COMMAND, MAKEWPARAM(834, BN_CLICKED), 0);
                char text[64] = "";
                dlg.GetDlgItemText(5076, text, sizeof text);
                shown = text;
                previousEnabled = dlg.GetDlgItem(401) && dlg.GetDlgItem(401)->IsWindowEnabled();
                dlg.SendMessage(WM_COMMAND, MAKEWPARAM(938, BN_CLICKED), 0);
                learned = ReadEffectFloats(denoiser, 11, spectrum.data(), 2049);
                if (const WR_Freehand* curve = dlg.GainCurve(); curve && learned > 1) {
                    const auto& columns = curve->GetCurve(0).columns;
                    const double k = double(curve->Columns() - 1) / (learned - 1);
                    for (int32_t i = 0; i < learned; ++i) {
                        const long c = std::lround(i * k);
                        if (i > 0 && std::lround((i - 1) * k) == c)
                            continue;
                        // Levels of 16-bit values, shown against full scale.
                        const float v = spectrum[size_t(i)] > 0
                                            ? 20 * std::log10(spectrum[size_t(i)] / 32768.0f)
                                            : -100.0f;
                        lowest = std::min(lowest, v);
                        highest = std::max(highest, v);
                        ++curveColumns;
                        curveOff += std::fabs(curve->ValueOf(columns[size_t(c)].y) - v) > 0.01f;
                        curveShown += columns[size_t(c)].y >= curve->Plot().top &&
                                      columns[size_t(c)].y <= curve->Plot().bottom;
                    }
                }
                // The display draws the print (into a bitmap of its own here).
                HDC screen = ::GetDC(nullptr);
                HDC mem = ::CreateCompatibleDC(screen);
                HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 320, 60);
                ::ReleaseDC(nullptr, screen);
                HGDIOBJ old = ::SelectObject(mem, bitmap);
                DRAWITEMSTRUCT item{};
                item.CtlType = ODT_STATIC;
                item.CtlID = 1104;
                item.hDC = mem;
                item.rcItem = RECT{0, 0, 320, 60};
                dlg.SendMessage(WM_DRAWITEM, 1104, LPARAM(&item));
                for (int y = 0; y < 60; ++y)
                    for (int x = 0; x < 320; ++x)
                        printed += ::GetPixel(mem, x, y) == spectral::kNoiseViewInput;
                ::SelectObject(mem, old);
                ::DeleteObject(bitmap);
                ::DeleteDC(mem);
                saveEnabled = dlg.GetDlgItem(1107) && dlg.GetDlgItem(1107)->IsWindowEnabled();
                if (saveEnabled)
                    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(1107, BN_CLICKED), 0);
            }
            return IDCANCEL;
        });
        dlg.DoModal();
        win32::SetAnswerHook({});
        ASSERT_TRUE(acted);
        EXPECT_FALSE(previousEnabled) << "nothing lies before the first stretch";
        const spectral::NoiseStretch* st = dlg.Finder().GetCurrent();
        if (!k.found) {
            EXPECT_FALSE(saveEnabled) << "no sample was taken";
            EXPECT_EQ(st, nullptr);
            EXPECT_EQ(shown, "");
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0], "Aucune plage audio utilisable n'a été trouvée!");
            continue;
        }
        ASSERT_NE(st, nullptr);
        // Within the gap (1 s to 1.6 s at 48 kHz), half a second long.
        EXPECT_GE(st->first, 48000);
        EXPECT_LE(st->last, 48000 + 28800 - 1);
        EXPECT_EQ(st->last - st->first + 1, 24000);
        char expect[64];
        std::snprintf(expect, sizeof expect, "%.2f - %.2f s", st->first / 48000.0, (st->last + 1) / 48000.0);
        EXPECT_EQ(shown, expect);
        EXPECT_TRUE(messages.empty());
        // The print is the noise's: no 1 kHz peak above its neighbours.
        ASSERT_GT(learned, 1000);
        EXPECT_GT(printed, 300) << "the display drew no print";
        EXPECT_GT(curveColumns, 100) << "no gain curve on the display";
        EXPECT_EQ(curveOff, 0) << "the curve's columns are not the print's levels";
        EXPECT_GT(curveShown, curveColumns * 9 / 10) << "the print lies outside the display's -140 .. -20 dB";
        std::printf("the print's levels on the gain curve: %.1f to %.1f dB; %d pixels of it drawn\n", lowest,
                    highest, printed);
        int32_t n = 2048;
        denoiser->Command(10, &n);
        const size_t bin = static_cast<size_t>(std::lround(1000.0 * n / 48000));
        EXPECT_GT(spectrum[bin], 0.0f);
        EXPECT_LT(spectrum[bin], 4 * spectrum[bin + 8]) << "bin " << bin;
        // Saved under the chosen name: the stretch as a ".WAV" (soxi, sox stats) and its settings
        // beside it (configparser); the box was offered in the noise-print folder.
        ASSERT_TRUE(saveEnabled);
        EXPECT_EQ(proposed.rfind(prints + "/PrivateNoisePrintSample.WAV\n", 0), 0u) << proposed;
        std::string out;
        ASSERT_EQ(testsupport::RunCommand("for o in -c -r -s; do soxi $o '" + print + ".WAV'; done", &out),
                  0);
        EXPECT_EQ(out, "1\n48000\n24000\n");
        out.clear();
        ASSERT_EQ(testsupport::RunCommand("sox '" + print + ".WAV' -n stats 2>&1 | grep 'Pk lev dB'", &out),
                  0);
        EXPECT_LE(std::strtod(out.c_str() + 9, nullptr), -40.0) << out;
        out.clear();
        ASSERT_EQ(testsupport::RunCommand(
                      "/usr/bin/python3 -c \"import configparser,sys; c=configparser.ConfigParser(); "
                      "c.optionxform=str; c.read(sys.argv[1]); "
                      "print(','.join(c['NoiseSampleAdditions']))\" '" +
                          print + ".nsa'",
                      &out),
                  0);
        EXPECT_EQ(out, "NoiseLevel,NoiseReduction,HumNoiseRatio,CamcorderNoiseFlag,LanguageOptimizedFlag\n");

        // Another object's denoiser lists the stored print and, when it is picked, learns the same
        // print from its file and takes its settings.
        auto* other =
            dynamic_cast<CVirtualDenoiser*>(GetObjectChainEffect(objects[0], kDenoiser, true, nullptr, a));
        ASSERT_NE(other, nullptr);
        CDlgDenoisAdv again(other, objects[0], nullptr);
        std::vector<float> loaded(2049, 0.0f);
        int listed = -1;
        win32::SetAnswerHook([&](const win32::Question& q) {
            if (q.kind.rfind("Dialog:", 0) == 0 && listed == -1) {
                listed = static_cast<int>(
                    again.SendDlgItemMessage(812, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM("Bruit_User")));
                if (listed >= 0) {
                    again.SendDlgItemMessage(812, CB_SETCURSEL, WPARAM(listed), 0);
                    again.SendMessage(WM_COMMAND, MAKEWPARAM(812, CBN_SELCHANGE),
                                      LPARAM(again.GetDlgItem(812)->m_hWnd));
                    ReadEffectFloats(other, 11, loaded.data(), 2049);
                }
            }
            return IDCANCEL;
        });
        again.DoModal();
        win32::SetAnswerHook({});
        ASSERT_GE(listed, 0) << "the stored print is not in the list";
        for (size_t i = 1; i < 1000; ++i)
            ASSERT_NEAR(loaded[i], spectrum[i], 1e-3f * std::max(1.0f, spectrum[i])) << "bin " << i;
        EXPECT_NEAR(other->GetParameterValueById(0), 33.3f, 0.05f);
        EXPECT_NEAR(other->GetParameterValueById(1), 11.0f, 0.05f);

        // The noise-print manager itself loads the stored print through the loader the cleaning
        // dialogs register.
        RegisterAudioCleaningServices();
        auto* third =
            dynamic_cast<CVirtualDenoiser*>(GetObjectChainEffect(objects[1], kDenoiser, true, nullptr, a));
        ASSERT_NE(third, nullptr);
        third->GetFirstPresetName(nullptr, 0);
        CDSP1* manager = third->GetNoisePrintManager();
        ASSERT_NE(manager, nullptr);
        manager->FillNoisePrintList(prints);
        manager->List().SetCurSel(manager->List().FindStringExact(0, "Bruit_User"));
        EXPECT_TRUE(manager->LoadSelectedNoisePrint());
        std::vector<float> managed(2049, 0.0f);
        ASSERT_GT(ReadEffectFloats(third, 11, managed.data(), 2049), 1000);
        for (size_t i = 1; i < 1000; ++i)
            ASSERT_NEAR(managed[i], spectrum[i], 1e-3f * std::max(1.0f, spectrum[i])) << "bin " << i;
        manager->List().SetCurSel(manager->List().FindStringExact(0, "Default"));
        EXPECT_FALSE(manager->LoadSelectedNoisePrint()) << "no Default print in the folder";
    }
}

} // namespace
