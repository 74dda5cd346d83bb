// The declipper and the compound denoiser with its three parts: parameters, presets, commands,
// settings blob and chunks; the declipper's audio (unclipped audio delayed by the latency it
// reports, checked by numpy; sox-clipped sines restored) and the compound's refusal.
#include "AudioEffects/AudioEffectFactory.h"
#include "AudioEffects/EffectChunks.h"
#include "AudioEffects/EffectMemory.h"
#include "AudioEffects/FxCleaning.h"
#include "AudioEffects/FxDeclipper.h"
#include "AudioEffects/FxVirtualDehisser.h"
#include "AudioEffects/FxVirtualDenoiser.h"
#include "AudioEffects/SpectralEngine.h"
#include "DspNew/CompoundEngineAccess.h"
#include "MemoryMmioFiles.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <win32/messagebox.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace {

// Audio the engine finds behind any effect while a test sets it.
std::vector<float> g_audio;
// Hands out a pointer into g_audio itself, not a copy, so the samples stay valid while that vector
// is left unchanged. With no audio set it answers false and writes neither output, which is how a
// test gets "nothing behind the effect".
bool FindTestAudio(IAudioEffect*, const float** samples, int64_t* frames) {
    if (g_audio.empty())
        return false;
    *samples = g_audio.data();
    *frames = static_cast<int64_t>(g_audio.size());
    return true;
}
// Holds test audio in place for one scope. Both the audio and the registered source are global, so
// two of these must not overlap: the inner one's end would take the audio away from the outer one.
struct AudioBehindEffects {
    explicit AudioBehindEffects(std::vector<float> audio) {
        // The audio is in place before the source is registered, so a lookup already finds it.
        g_audio = std::move(audio);
        SetSpectralAudioSource(FindTestAudio);
    }
    ~AudioBehindEffects() {
        // The source is unhooked before the samples go, the reverse of the constructor, so that
        // nothing can be handed a pointer into the cleared vector.
        SetSpectralAudioSource(nullptr);
        g_audio.clear();
    }
};

// Runs a shell command and returns its output with stderr folded in, so that a failing assertion
// can print the reason. The status is what pclose gives, a wait status and not a plain exit code:
// 0 means a normal exit with 0, and -1 also stands for a pipe that could not be opened.
std::string RunCommand(const std::string& command, int* status) {
    std::string out;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    char buf[512];
    // A line longer than the buffer arrives in several pieces, which the appending joins again. A
    // null pipe skips the loop and leaves the output empty.
    while (p && fgets(buf, sizeof buf, p))
        out += buf;
    *status = p ? pclose(p) : -1;
    return out;
}

// Reads the whole file unchanged, binary mode keeping line ends as they are. A file that cannot be
// opened gives an empty string, so callers notice it only through the sizes they compare.
std::string ReadBytes(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Makes a compound through the factory, as the program's effects are made, and checks the class it
// gets. The check is an EXPECT because gtest's ASSERT macros cannot be used in a function that
// returns a value. The caller therefore tests for null itself, and it also owns the reference and
// releases it.
CCompoundDenoisDehiss* NewCompound(int32_t type) {
    IAudioEffect* e = CreateAudioEffect(type, nullptr, 0, nullptr);
    auto* c = dynamic_cast<CCompoundDenoisDehiss*>(e);
    EXPECT_NE(c, nullptr) << type;
    return c;
}

// The spectral engine's services, which stand above the effects (the declipper's processing, the
// analyses), for the tests that run audio or analyse it.
struct DeclipperEngineOn {
    // The services are one global setting. Taking them away again at the end of the scope matters
    // to the test that asserts there are none.
    DeclipperEngineOn() { spectral::RegisterSpectralEngineServices(); }
    ~DeclipperEngineOn() { SetSpectralEngineServices(nullptr); }
};

// The declipper's counterpart of NewCompound, with the same duties for the caller: test for null,
// then release.
CAEDeclipper* NewDeclipper() {
    IAudioEffect* e = CreateAudioEffect(193, nullptr, 0, nullptr);
    auto* d = dynamic_cast<CAEDeclipper*>(e);
    EXPECT_NE(d, nullptr);
    return d;
}

// One expected row of a parameter table, in index order. The ids may have gaps: in the declipper's
// table index 8 is id 10.
struct Param {
    int32_t id;
    const char* name;
    float minimum, maximum, def;
    bool transient;
};

// Compares an effect's parameters with the expected table, row by row. It also expects each
// current value to equal its default, so it has to run on a fresh effect, before a preset or a
// setter has touched it. A failing ASSERT in here leaves only this helper; the calling test goes
// on.
void ExpectParameters(IAudioEffect* e, const std::vector<Param>& table) {
    // The count comes first, since the loop below asks for one index per table row.
    ASSERT_EQ(e->GetParameterCount(), static_cast<int32_t>(table.size())) << e->GetName();
    for (size_t i = 0; i < table.size(); ++i) {
        const Param& p = table[i];
        EXPECT_EQ(e->GetParameterIdByIndex(static_cast<int32_t>(i)), p.id) << p.name;
        EXPECT_STREQ(e->GetParameterNameById(p.id), p.name);
        float lo, hi, def;
        // The three values are uninitialised until this call fills them, so a refused id has to
        // end the helper before they are compared.
        ASSERT_GT(e->GetParameterRangeById(p.id, &lo, &hi, &def), 0) << p.name;
        EXPECT_FLOAT_EQ(lo, p.minimum) << p.name;
        EXPECT_FLOAT_EQ(hi, p.maximum) << p.name;
        EXPECT_FLOAT_EQ(def, p.def) << p.name;
        EXPECT_FLOAT_EQ(e->GetParameterValueById(p.id), p.def) << p.name;
        // Flag 0x1 marks a transient parameter, one that is left out when the settings are stored
        // in chunks.
        EXPECT_EQ(e->TestParameterFlagsById(p.id, 0x1), p.transient) << p.name;
    }
}

} // namespace

// ---- declipper ----------------------------------------------------------------------------------

TEST(Declipper, ParametersPresetsAndIdentity) {
    // The order of the steps counts: the table is compared while the values are still the
    // defaults, then the presets and the clamping change them.
    CAEDeclipper* d = NewDeclipper();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetTypeId(), 193);
    EXPECT_STREQ(d->GetName(), "Declipper");
    EXPECT_STREQ(GetEffectTypeName(193, false), "Declipper");
    EXPECT_EQ(d->UserGetPreviewOffsetInSamples(), kDeclipperDelay);
    ExpectParameters(d, {{0, "DeclipMaxClipSamples", 2, 100, 2, false},
                         {1, "DeclipOutputLevelScale", -15, 0, -0.5f, false},
                         {2, "DeclipClippingLevel", -15, 0, -0.1f, false},
                         {3, "DeclipFlagAdjustMaxLevelTo0dB", 0, 1, 1, false},
                         {4, "DeclipRemDigitalClippingFlag", 0, 2, 2, false},
                         {5, "DeclipSmooth", 0, 10, 1, false},
                         {6, "DeclipFlagInverse", 0, 1, 0, true},
                         {7, "DeclipClippingLevelFound", -15, 0.1f, 0.1f, false},
                         {10, "DeclipVolIn", -50, 12, -50, true},
                         {11, "DeclipVolInMax", -100, 12, -100, true},
                         {12, "DeclipVolOut", -50, 12, -50, true},
                         {13, "DeclipVolOutMax", -100, 12, -100, true},
                         {14, "DeclipClipping", -100, 12, -100, true}});
    // index, name, values of ids 0..5 ("current" is the default)
    struct Preset {
        int32_t index;
        const char* name;
        float v[6];
    } presets[] = {
        {0, "None", {2.01f, -0.5f, -0.1f, 1, 2, 1}},
        {1, "Default", {2, -0.5f, -0.1f, 1, 2, 1}},
        {2, "Reduce Digital Clipping with 0 dB", {2, -1, -0.1f, 1, 1, 1}},
        {3, "Reduce Digital&Analogue Clipping with 0 dB (Voice)", {2, -1, -0.5f, 1, 2, 1}},
        {4, "Reduce Digital&Analogue Clipping with 0 dB (Classic Music)", {1, -1.5f, -1, 1, 0, 1}},
    };
    // Each preset is applied over the one before, so a value that a preset failed to write would
    // show up as the previous preset's. "None" differs from "Default" only in id 0, 2.01 against
    // 2.
    for (const Preset& p : presets) {
        EXPECT_STREQ(d->GetPresetName(p.index, 0), p.name);
        // Preset values are expected exactly as listed, even outside the parameter's range: preset
        // 4 puts 1 into id 0, whose range starts at 2. The setter further down does hold values to
        // the range, turning -5 into 2 for the same id.
        d->ApplyPreset(p.index, 0, 0);
        for (int32_t id = 0; id < 6; ++id)
            EXPECT_FLOAT_EQ(d->GetParameterValueById(id), p.v[id]) << p.name << " id " << id;
    }
    // Values at and past their ends are held to the range; a rate of 0 becomes 44100.
    struct Clamp {
        int32_t id;
        float set, expect;
    } clamps[] = {{0, 1000, 100},  {0, -5, 2},   {1, 3, 0},
                  {2, -1e9f, -15}, {14, 99, 12}, {5, std::numeric_limits<float>::infinity(), 10}};
    // An infinite value is clamped like any other large one: id 5 ends at 10. Id 1 shows a range
    // whose upper end is 0, where 3 becomes 0.
    for (const Clamp& c : clamps) {
        d->SetParameterValueById(c.id, c.set, true, true);
        EXPECT_FLOAT_EQ(d->GetParameterValueById(c.id), c.expect) << c.id;
    }
    d->SetProperty(1, 0);
    int32_t rate = 0;
    d->GetProperty(1, &rate);
    EXPECT_EQ(rate, 44100);
    d->Release();
}

// Follows one declipper from having no engine to measuring audio. Each step relies on the state
// left by the one before, so the commands cannot be reordered freely.
TEST(Declipper, CommandsMakeTheEngineAndMeasureTheAudioBehindTheEffect) {
    DeclipperEngineOn engineOn;
    CAEDeclipper* d = NewDeclipper();
    ASSERT_NE(d, nullptr);
    struct Case {
        int32_t code, expect;
    } unknown[] = {{0, -1}, {4, -1}, {-3, -1}, {100, -1}};
    // These codes lie outside the commands 1 to 3 used below. They answer -1 and, as the next
    // check shows, do not make an engine on the way.
    for (const Case& c : unknown)
        EXPECT_EQ(d->Command(c.code, nullptr), c.expect) << c.code;
    EXPECT_EQ(d->GetEngineHolder(), nullptr);
    // The first command makes the engine and switches metering on.
    EXPECT_EQ(d->Command(2, nullptr), 0);
    ASSERT_NE(d->GetEngineHolder(), nullptr);
    ASSERT_NE(d->GetEngineHolder()->Engine(), nullptr);
    EXPECT_EQ(d->GetEngineHolder()->Engine()->meters.on, 1);
    EXPECT_EQ(d->Command(3, nullptr), 0);
    EXPECT_EQ(d->GetEngineHolder()->Engine()->meters.on, 0);
    // No audio behind the effect: nothing measured, id 7 stays.
    EXPECT_EQ(d->Command(1, nullptr), -2);
    // 0.1 is the default of id 7 and lies above 0 dB, so it can be told apart from a level
    // measured in ordinary audio.
    EXPECT_FLOAT_EQ(d->GetParameterValueById(DECLIP_CLIPPING_LEVEL_FOUND), 0.1f);
    {
        // The largest magnitude is 0.5, from the negative sample, and the NaN is passed over. The
        // level found is 20*log10(0.5) - 0.1, about -6.12 dB: the threshold is set 0.1 dB under
        // the peak.
        AudioBehindEffects audio({0.1f, -0.5f, 0.25f, std::nanf(""), 0.0f});
        EXPECT_EQ(d->Command(1, nullptr), 0);
        EXPECT_NEAR(d->GetParameterValueById(DECLIP_CLIPPING_LEVEL_FOUND), 20 * std::log10(0.5) - 0.1, 1e-4);
    }
    {
        // Silence has a peak of 0 and so no level in dB. The command answers as it does without
        // audio, and the -3 set beforehand shows that the stored value is not overwritten.
        AudioBehindEffects silence({0.0f, 0.0f});
        d->SetParameterValueById(DECLIP_CLIPPING_LEVEL_FOUND, -3, false, true);
        EXPECT_EQ(d->Command(1, nullptr), -2);
        EXPECT_FLOAT_EQ(d->GetParameterValueById(DECLIP_CLIPPING_LEVEL_FOUND), -3);
    }
    EXPECT_EQ(d->UserQueryCapability(), 3);
    d->Release();
}

// Covers the ways a block is turned away. The two error answers differ: a null buffer or zero
// length gives AE_ERR_NULL, while a block or format the effect cannot work with gives
// AE_ERR_FAILED.
TEST(Declipper, BadBuffersAndFormatsLeaveTheAudioAlone) {
    DeclipperEngineOn engineOn;
    CAEDeclipper* d = NewDeclipper();
    ASSERT_NE(d, nullptr);
    int16_t block[4] = {100, -200, 300, -400};
    // A zero length answers -3 and makes no engine; an inactive effect leaves the buffer.
    EXPECT_EQ(d->UserSynchronCalc(block, 0, nullptr), AE_ERR_NULL);
    EXPECT_EQ(d->UserSynchronCalc(nullptr, 8, nullptr), AE_ERR_NULL);
    EXPECT_EQ(d->GetEngineHolder(), nullptr);
    // The block is 8 bytes, two stereo 16-bit frames. Being inactive is no error: the answer is 0,
    // and no engine is made for audio that is passed through.
    EXPECT_EQ(d->UserSynchronCalc(block, sizeof block, nullptr), 0);
    EXPECT_EQ(d->GetEngineHolder(), nullptr);
    // From here on the refusals come from an effect that would otherwise process the block.
    d->SetActive(true);
    // Under one stereo 16-bit frame: refused, unchanged.
    EXPECT_EQ(d->UserSynchronCalc(block, 2, nullptr), AE_ERR_FAILED);
    EXPECT_EQ(block[0], 100);
    // Setting format 0 is refused, and afterwards even a block of valid length is refused, with
    // its samples left as they were.
    EXPECT_EQ(d->SetProperty(11, 0), AE_ERR_FORMAT);
    EXPECT_EQ(d->UserSynchronCalc(block, sizeof block, nullptr), AE_ERR_FAILED);
    EXPECT_EQ(block[1], -200);
    d->Release();
    // The play start makes the engine, so that no block has to.
    CAEDeclipper* started = NewDeclipper();
    ASSERT_NE(started, nullptr);
    EXPECT_EQ(started->UserGlobalPlayStart(), 0);
    ASSERT_NE(started->GetEngineHolder(), nullptr);
    EXPECT_NE(started->GetEngineHolder()->Engine(), nullptr);
    started->Release();
}

// Sends one block through the declipper and reads the meters. It uses metering switched on, a
// float stereo format and unity output gain, so that samples and levels can be compared with exact
// figures.
TEST(Declipper, MetersFollowTheLevelsAndPlayStopResetsThem) {
    DeclipperEngineOn engineOn;
    CAEDeclipper* d = NewDeclipper();
    ASSERT_NE(d, nullptr);
    d->SetActive(true);
    ASSERT_EQ(d->SetProperty(11, FORMAT_STEREOFLOAT), 0);
    // Command 2 makes the engine and turns metering on, so it comes before the block whose levels
    // are read.
    ASSERT_EQ(d->Command(2, nullptr), 0);
    d->SetParameterValueById(DECLIP_OUTPUT_LEVEL_SCALE, 0.0f, false, true); // unity output
    // NaN, infinity and denormals enter the delay line as silence; the block comes out
    // kDeclipperDelay frames late.
    const int32_t frames = kDeclipperDelay + 700;
    // The block is interleaved, two floats to a frame, and 700 frames longer than the delay. The
    // start of the input therefore comes out within the same call.
    std::vector<float> block(2 * frames, 0.5f);
    block[0] = std::nanf("");
    block[1] = std::numeric_limits<float>::infinity();
    block[2] = std::numeric_limits<float>::denorm_min();
    ASSERT_EQ(d->UserSynchronCalc(block.data(), static_cast<int32_t>(block.size() * 4), nullptr), 0);
    // The delay counts frames while the block is indexed by sample, hence twice the delay for two
    // channels.
    const int32_t lag = 2 * kDeclipperDelay;
    for (int i = 0; i < lag; ++i)
        ASSERT_EQ(block[i], 0.0f) << i;
    // The three damaged samples come out at lag to lag + 2. They are compared with a tiny bound
    // and not with 0, so a minute remainder is accepted, but NaN and infinity are not.
    for (int i = lag; i < lag + 3; ++i)
        ASSERT_TRUE(std::isfinite(block[i]) && std::fabs(block[i]) < 1e-30f) << i;
    // The first undamaged sample. With unity gain it is expected to be exactly 0.5, not just close
    // to it.
    EXPECT_EQ(block[lag + 3], 0.5f);
    // The meters refer to a full scale of 32767 and not 32768, so 0.5 reads as about -6.0203 dB
    // instead of -6.0206. The difference of some 0.00026 dB is larger than the tolerance of 1e-4,
    // so the factor cannot be dropped.
    const float level = static_cast<float>(20 * std::log10(0.5 * 32768 / 32767));
    EXPECT_NEAR(d->GetParameterValueById(DECLIP_VOL_IN), level, 1e-4);
    EXPECT_NEAR(d->GetParameterValueById(DECLIP_VOL_OUT), level, 1e-4);
    EXPECT_NEAR(d->GetParameterValueById(DECLIP_VOL_IN_MAX), level, 1e-4);
    // -6 dB lies under the clipping level of -0.1 dB: no clipping seen.
    EXPECT_FLOAT_EQ(d->GetParameterValueById(DECLIP_CLIPPING), -100);
    // A level of -10 dB sees the constant 0.5 as one long clip it leaves as it is: what it
    // removed stays nothing, and the clipping meter shows nothing.
    d->SetParameterValueById(DECLIP_CLIPPING_LEVEL, -10, false, true);
    // The buffer is processed in place and still holds the first call's output. This second call
    // therefore gets kDeclipperDelay silent frames followed by 0.5.
    ASSERT_EQ(d->UserSynchronCalc(block.data(), static_cast<int32_t>(block.size() * 4), nullptr), 0);
    EXPECT_FLOAT_EQ(d->GetParameterValueById(DECLIP_CLIPPING), -100);
    // Stopping puts the volume meters back to their lower end of -50 dB. The clipping meter has a
    // different lower end, -100 dB.
    EXPECT_EQ(d->UserLocalPlayStop(), 0);
    EXPECT_FLOAT_EQ(d->GetParameterValueById(DECLIP_CLIPPING), -100);
    EXPECT_FLOAT_EQ(d->GetParameterValueById(DECLIP_VOL_IN), -50);
    EXPECT_FLOAT_EQ(d->GetParameterValueById(DECLIP_VOL_OUT), -50);
    d->Release();
}

// ---- compound -----------------------------------------------------------------------------------

TEST(CleaningCompound, GenerationsNamePartsAndTheOneThatRuns) {
    // Each row is one generation: the compound's type, the types of its three parts and, as plain,
    // the part that really runs. That is a different part each time: the dehisser in 203, the
    // denoiser in 353 and the filter in 363.
    struct Case {
        int32_t type, denoiser, dehisser, filter, plain;
    } cases[] = {{203, 200, 201, 202, 201}, {353, 350, 351, 352, 350}, {363, 360, 361, 362, 362}};
    for (const Case& k : cases) {
        CCompoundDenoisDehiss* c = NewCompound(k.type);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->GetTypeId(), k.type);
        EXPECT_STREQ(c->GetName(), "Denoiser/Dehisser/FFT Filter");
        EXPECT_EQ(c->GetEffectKind(), EFFECT_KIND_COMPOUND);
        ASSERT_EQ(c->GetEffectCount(), 3);
        // The parts come in a fixed order, denoiser, dehisser, filter, which is also the order of
        // their sections in the settings blob.
        const int32_t parts[3] = {k.denoiser, k.dehisser, k.filter};
        const char* names[3] = {"Denoiser", "Dehisser", "FFT Filter"};
        for (int32_t i = 0; i < 3; ++i) {
            IAudioEffect* p = c->GetEffectAt(i);
            EXPECT_EQ(p->GetTypeId(), parts[i]) << k.type;
            EXPECT_STREQ(p->GetName(), names[i]);
            EXPECT_EQ(p->GetEffectKind(), EFFECT_KIND_VIRTUAL);
            // The running part is the one without CAP_MODIFIES. In compound 353 part 350 lacks the
            // capability, while 351 and 352 have it.
            EXPECT_EQ(p->TestCapabilities(CAP_MODIFIES), parts[i] != k.plain) << parts[i];
            EXPECT_FALSE(p->IsActive(true));
        }
        // The dehisser starts on its preset 1 ("Schwach"), reset and unmodified.
        EXPECT_FLOAT_EQ(c->FindDehisser()->GetParameterValueById(0), 30);
        EXPECT_TRUE(c->FindDehisser()->GetStateFlags() & EFFECT_WAS_RESETED);
        EXPECT_FALSE(c->FindDehisser()->GetStateFlags() & EFFECT_MODIFIED);
        // A fresh compound is off and has no engine host; the host appears when a part is switched
        // on or the engine is asked for.
        EXPECT_FALSE(c->IsSwitchedOn());
        EXPECT_EQ(c->GetEngineHost(), nullptr);
        c->Release();
    }
    // The one part that runs switches the compound on; parts standing in for another generation
    // do not.
    CCompoundDenoisDehiss* c = NewCompound(353);
    ASSERT_NE(c, nullptr);
    c->FindDehisser()->SetPlayMode(0, true);
    EXPECT_FALSE(c->IsSwitchedOn());
    c->FindDenoiser()->SetPlayMode(0, true);
    EXPECT_TRUE(c->IsSwitchedOn());
    // Switching the denoiser on has made the host, and the host has recorded which kind of
    // processing it runs.
    ASSERT_NE(c->GetEngineHost(), nullptr);
    EXPECT_TRUE(c->GetEngineHost()->runs[SpectralCompoundHost::RUNS_DENOISER]);
    // Switching the running part off takes the whole compound off again.
    c->FindDenoiser()->SetPlayMode(PLAYMODE_OFF, true);
    EXPECT_FALSE(c->IsSwitchedOn());
    c->Release();
}

// Without the spectral engine's services the compound reports no delay and refuses its audio,
// which stays as it came.
TEST(CleaningCompound, WithoutTheSpectralEngineTheCompoundRefusesItsAudio) {
    // A precondition on the global services: if an earlier test left them registered, the refusals
    // below would not happen.
    ASSERT_EQ(GetSpectralEngineServices(), nullptr);
    CCompoundDenoisDehiss* c = NewCompound(203);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->UserGetPreviewOffsetInSamples(), 0);
    c->FindDehisser()->SetPlayMode(0, true);
    // The host is made even without the services; what it lacks is the processing, so the two are
    // checked separately.
    ASSERT_NE(c->GetEngineHost(), nullptr);
    EXPECT_FALSE(c->GetEngineHost()->HasProcessing());
    std::vector<int16_t> block(64, 321);
    // 64 samples of 16 bits are 128 bytes, or 32 whole stereo frames. The refusal thus cannot come
    // from the block's length.
    EXPECT_EQ(c->UserAsynchronCalc(block.data(), 128, nullptr, nullptr), AE_ERR_FAILED);
    EXPECT_EQ(block[10], 321);
    c->Release();
}

// Takes one compound from no engine through the closed state to the opened one, checking at each
// stage what a block, a part's switch and CreateFXObject answer.
TEST(CleaningCompound, EngineIsMadeOnlyInTheOpenedState) {
    CCompoundDenoisDehiss* c = NewCompound(203);
    ASSERT_NE(c, nullptr);
    std::vector<int16_t> block(8, 7);
    // Four whole stereo frames, refused because there is no engine yet: processing a block does
    // not make one. A length of 0 gives a different error even without an engine, so the length is
    // judged first.
    EXPECT_EQ(c->UserAsynchronCalc(block.data(), 16, nullptr, nullptr), AE_ERR_NOT_INITIALISED);
    EXPECT_EQ(c->UserAsynchronCalc(block.data(), 0, nullptr, nullptr), AE_ERR_FORMAT);
    c->SetState(EFFECT_CLOSED);
    // CreateFXObject answers 0 when no engine could be made and 1 once it has been, as the opened
    // state shows below.
    EXPECT_EQ(c->CreateFXObject(), 0);
    EXPECT_EQ(c->GetEngineHost(), nullptr);
    // A part switched on while the compound cannot make its engine stays off.
    EXPECT_EQ(c->FindDehisser()->SetPlayMode(0, true), PLAYMODE_OFF);
    // SetPlayMode answers the mode the part really ended up in, so a caller can tell that
    // switching on did not work.
    EXPECT_EQ(c->FindDenoiser()->SetPlayMode(0, true), PLAYMODE_OFF);
    EXPECT_EQ(c->FindFFTFilter()->SetPlayMode(0, true), PLAYMODE_OFF);
    c->SetState(EFFECT_OPENED);
    {
        // Opened, the play start makes the engine, so that no block has to.
        CCompoundDenoisDehiss* started = NewCompound(203);
        ASSERT_NE(started, nullptr);
        EXPECT_EQ(started->UserGlobalPlayStart(), 0);
        EXPECT_NE(started->GetEngine(), nullptr);
        started->Release();
    }
    EXPECT_EQ(c->CreateFXObject(), 1);
    ASSERT_NE(c->GetEngine(), nullptr);
    // The dehisser (type 201) is what the first generation's engine reads.
    EXPECT_EQ(c->GetEngine()->GetParameterEffect(), c->FindDehisser());
    // Under one frame: refused, unchanged.
    EXPECT_EQ(c->UserAsynchronCalc(block.data(), 2, nullptr, nullptr), AE_ERR_FAILED);
    EXPECT_EQ(block[0], 7);
    c->Release();
}

// Checks the blob's layout word by word, loads it into a compound of the same type, then offers it
// to others. The header is five words: word 0 holds the total length in words, word 1 the type,
// word 3 the number of sections and word 4 the words that follow the header.
TEST(CleaningCompound, BlobCarriesAllFourSectionsAndRefusesOtherBlobs) {
    CCompoundDenoisDehiss* c = NewCompound(353);
    ASSERT_NE(c, nullptr);
    // One value is changed in each of the three parts, so that a section that was not carried over
    // would show after loading.
    c->FindDenoiser()->SetParameterValueById(3, 9000, false, true);
    c->FindDehisser()->SetParameterValueById(1, 17, false, true);
    c->FindFFTFilter()->SetParameterValueById(7, -12, false, true);
    int32_t count = 0;
    const uint32_t* blob = c->GetStateBlob(&count);
    ASSERT_NE(blob, nullptr);
    // A copy of the words, which the rest of the test can walk and load independently of the
    // compound that produced them.
    std::vector<uint32_t> words(blob, blob + count);
    EXPECT_EQ(words[0], static_cast<uint32_t>(count));
    EXPECT_EQ(words[1], 353u);
    EXPECT_EQ(words[3], 4u);
    EXPECT_EQ(words[4], static_cast<uint32_t>(count - 5));
    // Walk the sections: index, then a blob whose first word is its length and second its type.
    size_t at = 5;
    const uint32_t types[4] = {350, 351, 352, 353};
    // The parts come first, at indices 0 to 2, and the compound's own settings last, at index 3
    // with type 353.
    for (uint32_t i = 0; i < 4; ++i) {
        // Guards the reads of the section's length and type just below against running past the
        // end.
        ASSERT_LT(at + 2, words.size());
        EXPECT_EQ(words[at], i);
        EXPECT_EQ(words[at + 2], types[i]);
        // One word for the index plus the length of the section's own blob, which counts its
        // length word too. A first section of 40 words, for example, would move from word 5 to
        // word 46.
        at += 1 + words[at + 1];
    }
    // The sections fill the blob exactly, with no words left over and no overrun.
    EXPECT_EQ(at, words.size());

    CCompoundDenoisDehiss* d = NewCompound(353);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->LoadEffectSpecFromDWORDBuf(words.data()), 0);
    EXPECT_FLOAT_EQ(d->FindDenoiser()->GetParameterValueById(3), 9000);
    EXPECT_NEAR(d->FindDehisser()->GetParameterValueById(1), 17, 1e-4);
    EXPECT_NEAR(d->FindFFTFilter()->GetParameterValueById(7), -12, 1e-4);

    // Another generation, a short or cut blob, a wrong section count or index: -2, nothing changed.
    CCompoundDenoisDehiss* other = NewCompound(203);
    ASSERT_NE(other, nullptr);
    // Word 1 says 353 and this compound is a 203, so the blob is refused. Id 3 stays at 2500 and
    // does not become 9000.
    EXPECT_EQ(other->LoadEffectSpecFromDWORDBuf(words.data()), AE_ERR_FAILED);
    EXPECT_FLOAT_EQ(other->FindDenoiser()->GetParameterValueById(3), 2500);
    EXPECT_EQ(other->LoadEffectSpecFromDWORDBuf(nullptr), AE_ERR_NULL);
    struct Damage {
        size_t word;
        uint32_t value;
    } damages[] = {{0, 3}, {3, 3}, {5, 1}, {0, 12}, {6, 0}, {6, 0xFFFFFFF0u}};
    for (const Damage& k : damages) {
        std::vector<uint32_t> bad = words;
        bad[k.word] = k.value;
        EXPECT_EQ(other->LoadEffectSpecFromDWORDBuf(bad.data()), AE_ERR_FAILED) << k.word << "=" << k.value;
    }
    EXPECT_FLOAT_EQ(other->FindFFTFilter()->GetParameterValueById(7), 0);
    other->Release();
    d->Release();
    c->Release();
}

// Marks the parts in different ways (a parameter, a noise-print name, a play mode) and looks for
// each mark in the copy.
TEST(CleaningCompound, CloneCopiesEveryPartAndTheNoisePrintName) {
    CCompoundDenoisDehiss* c = NewCompound(203);
    ASSERT_NE(c, nullptr);
    c->FindDenoiser()->SetParameterValueById(0, 77, false, true);
    c->FindFFTFilter()->SetParameterValueById(1, 33, false, true);
    // Command takes a pointer to non-const data for every code, so a literal needs the cast. Code
    // 1 stores the noise print's name and code 2 reads it back.
    ASSERT_EQ(c->FindDenoiser()->Command(1, const_cast<char*>("Hum")), 0);
    c->FindDehisser()->SetPlayMode(0, true);
    // With 0x4 Clone is expected to give a separate object, which the check against c confirms.
    // Both objects are released on their own at the end.
    IAudioEffect* e = c->Clone(0x4);
    auto* copy = dynamic_cast<CCompoundDenoisDehiss*>(e);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, c);
    EXPECT_FLOAT_EQ(copy->FindDenoiser()->GetParameterValueById(0), 77);
    EXPECT_FLOAT_EQ(copy->FindFFTFilter()->GetParameterValueById(1), 33);
    EXPECT_TRUE(copy->FindDehisser()->IsActive(true));
    EXPECT_EQ(copy->FindDenoiser()->GetCapabilities(), c->FindDenoiser()->GetCapabilities());
    char name[256] = "";
    EXPECT_EQ(copy->FindDenoiser()->Command(2, name), 0);
    EXPECT_STREQ(name, "Hum");
    copy->Release();
    c->Release();
}

// ---- parts --------------------------------------------------------------------------------------

TEST(VirtualDenoiser, NamesCommandsAndNoisePrintList) {
    // The part is reached through its compound, which owns it. Only the compound is released at
    // the end.
    CCompoundDenoisDehiss* c = NewCompound(203);
    ASSERT_NE(c, nullptr);
    auto* n = dynamic_cast<CVirtualDenoiser*>(c->FindDenoiser());
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->GetParameterCount(), 22);
    EXPECT_TRUE(n->TestParameterFlagsById(38, 0x1));
    EXPECT_FALSE(n->TestParameterFlagsById(40, 0x1));
    // Sizes are in bytes: 2049 floats make 8196.
    EXPECT_EQ(n->GetDataParameterSize(11), 2049 * 4);
    EXPECT_EQ(n->GetDataParameterSize(30), 4098 * 4);
    EXPECT_EQ(n->GetDataParameterSize(37), 260);
    char name[256] = "";
    EXPECT_EQ(n->Command(2, name), 0);
    EXPECT_STREQ(name, "Default");
    // An empty name is refused, and the name stored before stays.
    EXPECT_EQ(n->Command(1, const_cast<char*>("")), -1);
    EXPECT_EQ(n->Command(2, name), 0);
    EXPECT_STREQ(name, "Default");
    struct Case {
        int32_t code;
        int32_t expect;
    } cases[] = {{25, -10}, {0, -10}, {-1, -10}, {1, -3},  {2, -3}, {3, -3}, {6, -1}, {10, -2},
                 {11, -2},  {15, -1}, {19, -2},  {20, -2}, {4, 0},  {5, 0},  {14, 0}, {17, -2}};
    // All codes are called with a null argument. 25, 0 and -1 answer -10; 4, 5 and 14 need no
    // argument and succeed. Codes 2, 3, 10, 15, 19 and 20, refused here, succeed below once they
    // are given somewhere to write.
    for (const Case& k : cases)
        EXPECT_EQ(n->Command(k.code, nullptr), k.expect) << k.code;
    int32_t fft = 0;
    EXPECT_EQ(n->Command(10, &fft), 0);
    EXPECT_EQ(fft, 2048);
    void* host = nullptr;
    EXPECT_EQ(n->Command(3, &host), 0);
    EXPECT_EQ(host, c->GetEngineHost());
    // The start value differs from the expected 0, so that the check proves the command really
    // wrote.
    int32_t sample = -5;
    EXPECT_EQ(n->Command(15, &sample), 0);
    EXPECT_EQ(sample, 0);
    char text[16] = "";
    EXPECT_EQ(n->Command(20, text), 0);
    EXPECT_STREQ(text, "Default");
    // The list of the noise-print manager is the preset list: "Default" first.
    int32_t at = -7;
    EXPECT_EQ(n->Command(19, &at), 0);
    EXPECT_EQ(at, 0);
    EXPECT_STREQ(n->GetPresetName(0, 0), "Default");
    // An index past the list's end gives an empty string and not null, so the text can be used
    // without a test.
    EXPECT_STREQ(n->GetPresetName(3, 0), "");
    EXPECT_STREQ(n->GetFirstPresetName(nullptr, 0), "Default");
    EXPECT_STREQ(n->GetNextPresetName(nullptr, nullptr, 0), "");
    n->ApplyPreset(0, 0, 0);
    // The noise-print index is not the preset's number: preset 0 leads to index 1. Without a
    // compound the index is -1.
    EXPECT_EQ(n->GetNoisePrintIndex(), 1);
    EXPECT_TRUE(n->GetStateFlags() & EFFECT_WAS_RESETED);
    EXPECT_STREQ(n->FindPresetName(0), "Default");
    // No stored noise prints: selecting the default one loads nothing.
    EXPECT_EQ(n->Command(18, nullptr), 0);
    c->Release();

    // Without a compound there is no manager: index 0 names the default noise print.
    auto* alone = new CVirtualDenoiser(nullptr, nullptr);
    EXPECT_EQ(alone->GetTypeId(), 200);
    EXPECT_STREQ(alone->GetPresetName(0, 0), "Buzz_50Hz_Bright_1");
    EXPECT_STREQ(alone->GetPresetName(1, 0), "");
    EXPECT_EQ(alone->GetNoisePrintIndex(), -1);
    EXPECT_EQ(alone->UserQueryCapability(), AE_ERR_FAILED);
    alone->Release();
}

// Kind 0 of the user state is the noise print's name as text; kinds 1 to 3 are float buffers. The
// test writes and reads both sorts, then tries kinds that do not exist.
TEST(VirtualDenoiser, UserStateDataKinds) {
    CCompoundDenoisDehiss* c = NewCompound(203);
    ASSERT_NE(c, nullptr);
    auto* n = dynamic_cast<CVirtualDenoiser*>(c->FindDenoiser());
    ASSERT_NE(n, nullptr);
    int32_t size = -1;
    const void* p = n->GetUserStateData(&size, 0);
    ASSERT_NE(p, nullptr);
    // The size includes the terminating zero: seven letters and one byte.
    EXPECT_EQ(size, 8);
    EXPECT_STREQ(static_cast<const char*>(p), "Default");
    EXPECT_EQ(n->SetUserStateData("Tape", 0, 0), AE_ERR_FAILED);
    // The length given covers the four letters without a terminator, and the part adds one:
    // reading back gives a size of 5. A length of 0 is refused.
    EXPECT_EQ(n->SetUserStateData("Tape", 4, 0), 0);
    EXPECT_STREQ(static_cast<const char*>(n->GetUserStateData(&size, 0)), "Tape");
    EXPECT_EQ(size, 5);
    // Kinds 1..3 are the noise-print buffers, written whole or refused.
    std::vector<float> curve(2049, 0.25f);
    EXPECT_EQ(n->SetUserStateData(curve.data(), 2049 * 4, 2), 0);
    n->ClearStateFlags(EFFECT_DEFAULT);
    p = n->GetUserStateData(&size, 2);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(size, 2049 * 4);
    // The last of the 2049 values is checked, so a buffer cut short would be noticed.
    EXPECT_FLOAT_EQ(static_cast<const float*>(p)[2048], 0.25f);
    EXPECT_EQ(n->SetUserStateData(curve.data(), 4, 9), AE_ERR_FAILED);
    // An unknown kind gives null and also sets the size to 0, so the 8196 from the call before
    // does not remain.
    EXPECT_EQ(n->GetUserStateData(&size, 7), nullptr);
    EXPECT_EQ(size, 0);
    c->Release();
}

TEST(VirtualDehisser, CommandsAndSwitching) {
    CCompoundDenoisDehiss* c = NewCompound(203);
    ASSERT_NE(c, nullptr);
    IAudioEffect* h = c->FindDehisser();
    EXPECT_EQ(h->GetParameterCount(), 15);
    EXPECT_TRUE(h->TestParameterFlagsById(38, 0x1));
    // An unknown code answers -10, while the known code 1 without a place to write answers
    // AE_ERR_NULL.
    EXPECT_EQ(h->Command(2, nullptr), -10);
    EXPECT_EQ(h->Command(1, nullptr), AE_ERR_NULL);
    void* host = nullptr;
    EXPECT_EQ(h->Command(1, &host), 0);
    EXPECT_EQ(host, c->GetEngineHost());
    EXPECT_NE(host, nullptr);
    // UserQueryCapability belongs to CAudioEffect and not to the interface the Find methods give,
    // hence the cast.
    for (IAudioEffect* part : {c->FindDehisser(), c->FindDenoiser(), c->FindFFTFilter()})
        EXPECT_EQ(dynamic_cast<CAudioEffect*>(part)->UserQueryCapability(), 3) << part->GetName();
    struct Preset {
        int32_t index;
        const char* name;
        float strength;
    } presets[] = {
        {0, "None", 54}, {1, "Schwach", 30}, {2, "Mittel", 55}, {3, "Stark", 75}, {4, "Sehr stark", 95}};
    // The presets differ in id 0, the strength, and share the value 6 for id 1. "None" is not zero
    // strength but 54, next to the 55 of "Mittel".
    for (const Preset& p : presets) {
        EXPECT_STREQ(h->GetPresetName(p.index, 0), p.name);
        h->ApplyPreset(p.index, 0, 0);
        EXPECT_FLOAT_EQ(h->GetParameterValueById(0), p.strength);
        EXPECT_FLOAT_EQ(h->GetParameterValueById(1), 6);
    }
    c->Release();
}

// Uses generation 363, where the filter is the part that runs. The services are registered first,
// since the analysis further down needs them. The test then builds one state, saves it, overwrites
// it and loads it back.
TEST(VirtualFFTFilter, CurveCommandsAndTheLoadAfterAnAnalysis) {
    DeclipperEngineOn engineOn;
    CCompoundDenoisDehiss* c = NewCompound(363);
    ASSERT_NE(c, nullptr);
    auto* f = dynamic_cast<CVirtualFFT_Filter*>(c->FindFFTFilter());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetDataParameterSize(10), 2050 * 4);
    // The curve a new filter starts with is flat, so there is nothing to process.
    EXPECT_FALSE(f->IsProcessingNeeded());
    struct Case {
        int32_t code, expect;
    } cases[] = {{0, -1}, {12, -1}, {1, -1}, {3, -2}, {4, -1}, {5, -1}, {2, -2}, {11, -2}, {9, -2}};
    for (const Case& k : cases)
        EXPECT_EQ(f->Command(k.code, nullptr), k.expect) << k.code;
    int32_t fft = 0;
    EXPECT_EQ(f->Command(11, &fft), 0);
    EXPECT_EQ(fft, 2048);
    SpectralEngine* engine = c->GetEngine();
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->GetParameterEffect(), f);

    // A curve that is not flat needs processing.
    std::vector<float> curve(2050, 1.0f);
    // One bin away from 1 is enough to count as not flat. The same bin serves as the mark that the
    // saved file is expected to bring back.
    curve[100] = 0.5f;
    ASSERT_EQ(f->SetDataParameter(10, curve.data(), 2050 * 4, false), 0);
    EXPECT_TRUE(f->IsProcessingNeeded());
    EXPECT_EQ(f->SetPlayMode(0, true), 0u);
    f->SetParameterValueById(7, -6, true, true);

    testsupport::ScopedTempDir dir;
    const std::string file = dir.file("filter.frf");
    // Command 9 gets a writable buffer of MAX_PATH and not a literal, and the path in it is
    // expected to be the same afterwards.
    char saved[MAX_PATH];
    std::snprintf(saved, sizeof saved, "%s", file.c_str());
    // The file now holds bin 100 at 0.5 and id 7 at -6, the values the load below looks for.
    EXPECT_EQ(f->Command(9, saved), 0);
    EXPECT_EQ(std::string(saved), file);
    // The temporary string lives until the end of the full expression, so its pointer is valid
    // throughout the call.
    EXPECT_EQ(f->Command(8, const_cast<char*>(dir.file("missing.ini").c_str())), -2);
    // No audio object behind the filter: the analysis fails and none counts as made.
    EXPECT_EQ(f->Command(6, nullptr), -2);
    EXPECT_FALSE(f->AnalysisMade());
    {
        // The sine has 256 whole periods in 2048 samples, so in an FFT of that length its energy
        // lies on bin 256 and not between two bins. 8192 samples hold four such lengths.
        std::vector<float> tone(8192);
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = 0.5f * static_cast<float>(std::sin(2 * M_PI * 256.0 * static_cast<double>(i) / 2048.0));
        AudioBehindEffects audio(tone);
        EXPECT_EQ(f->Command(6, nullptr), 0);
        EXPECT_TRUE(f->AnalysisMade());
        // The analysis lands in buffer 13, its peak at bin 256.
        std::vector<float> analysis(2048);
        ASSERT_EQ(f->GetDataParameterSize(13), 2048 * 4);
        ASSERT_EQ(ReadEffectFloats(f, 13, analysis.data(), 2048), 2048);
        // Only the first 1024 of the 2048 values are searched for the peak.
        EXPECT_EQ(std::max_element(analysis.begin(), analysis.begin() + 1024) - analysis.begin(), 256);
        // A load after an analysis answers the load's result.
        f->SetParameterValueById(7, 10, false, true);
        // Both saved values are overwritten, the curve made flat and id 7 set to 10, so that -6
        // and 0.5 can only come from the file.
        curve[100] = 1.0f;
        f->SetDataParameter(10, curve.data(), 2050 * 4, false);
        EXPECT_EQ(f->Command(8, const_cast<char*>(file.c_str())), 0);
        EXPECT_NEAR(f->GetParameterValueById(7), -6, 1e-5);
        std::vector<float> loaded(2050);
        ASSERT_EQ(ReadEffectFloats(f, 10, loaded.data(), 2050), 2050);
        EXPECT_EQ(loaded[100], 0.5f);
        // Having an analysis does not hide a failed load: the missing file answers -2 as it did
        // before the analysis.
        EXPECT_EQ(f->Command(8, const_cast<char*>(dir.file("missing.ini").c_str())), -2);
    }
    EXPECT_EQ(f->Command(7, nullptr), 0);
    // Deleting is confirmed first; the file gone, nothing is left to delete.
    win32::SetAnswerHook([](const win32::Question&) { return 1; });
    // The hook answers the confirmation with 1, which lets the deletion go ahead without anyone at
    // the screen. The same command again finds no file and answers -2.
    EXPECT_EQ(f->Command(10, const_cast<char*>(file.c_str())), 0);
    EXPECT_EQ(f->Command(10, const_cast<char*>(file.c_str())), -2);
    // The hook is global, so it is emptied here to keep later tests from having their questions
    // answered.
    win32::SetAnswerHook({});
    c->Release();
}

// ---- audio through the engine, checked from outside ---------------------------------------------

namespace {

// One run of ProcessFile: the effect, its sample format and a name for messages. dehisserMode is
// read for compounds and ignored for type 193.
struct DelayCase {
    const char* what;
    int32_t effectType; // 193 or a compound type
    int32_t dehisserMode;
    bool isFloat;
    int32_t channels;
};

// Feeds the raw file through the effect in blocks of uneven size and writes the output; the
// latency the effect reports, or -1.
int32_t ProcessFile(const DelayCase& k, const std::string& in, const std::string& out) {
    std::string bytes = ReadBytes(in);
    // Bit 0 stands for float and bit 1 for stereo, with 4 set in either case: stereo 16-bit gives
    // 6 and mono float gives 5. Both have frames of 4 bytes.
    const int32_t format = (k.channels == 2 ? 2 : 0) | (k.isFloat ? 1 : 0) | 4;
    const int32_t frameBytes = BytesPerFrame(format);
    int32_t latency = -1;
    IAudioEffect* e = nullptr;
    if (k.effectType == 193) {
        CAEDeclipper* d = NewDeclipper();
        d->SetActive(true);
        d->SetProperty(11, format);
        d->SetParameterValueById(DECLIP_OUTPUT_LEVEL_SCALE, 0.0f, false, true); // unity output
        latency = d->UserGetPreviewOffsetInSamples();
        e = d;
    } else {
        CCompoundDenoisDehiss* c = NewCompound(k.effectType);
        c->FindDehisser()->SetParameterValueById(15, static_cast<float>(k.dehisserMode), true, true);
        // The format is set before the part is switched on and before the latency is asked for.
        c->SetProperty(11, format);
        c->FindDehisser()->SetPlayMode(0, true);
        latency = c->UserGetPreviewOffsetInSamples();
        e = c;
    }
    // Counted after the setup, so that the effect's own creation is not taken for an allocation
    // made while processing.
    const int64_t countBefore = EffectAllocationCount();
    int64_t afterFirst = -1;
    // Sizes in frames, from a single one up to 4096, so that block borders fall at changing places
    // of the delay line. 1.2 seconds at 44100 Hz are 52920 frames: seven rounds of 7478 frames
    // leave 574 for the last block.
    const int32_t blocks[] = {1000, 1, 4096, 333, 2048};
    size_t at = 0;
    for (int32_t call = 0; at < bytes.size(); ++call) {
        // Multiplying by the frame size keeps each block on frame borders, and the minimum cuts
        // the last block to what is left.
        size_t n = std::min(bytes.size() - at, static_cast<size_t>(blocks[call % 5]) * frameBytes);
        int32_t r = k.effectType == 193 ? static_cast<CAEDeclipper*>(e)->UserSynchronCalc(
                                              &bytes[at], static_cast<int32_t>(n), nullptr)
                                        : static_cast<CCompoundDenoisDehiss*>(e)->UserAsynchronCalc(
                                              &bytes[at], static_cast<int32_t>(n), nullptr, nullptr);
        EXPECT_EQ(r, 0) << k.what << " call " << call;
        if (call == 0)
            afterFirst = EffectAllocationCount();
        // Processing is in place, so the bytes passed are already output; at the end the whole
        // string is the result.
        at += n;
    }
    // Only the first block allocates (the delay line).
    EXPECT_GT(afterFirst, countBefore) << k.what;
    EXPECT_EQ(EffectAllocationCount(), afterFirst) << k.what;
    e->Release();
    // The unnamed stream is closed at the end of this statement, so the file is complete before
    // the checker reads it.
    std::ofstream(out, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return latency;
}

} // namespace

// Audio that never reaches the clipping level (sox noise at 0.4, which stays under it) comes out of
// the declipper as it went in, delayed by the latency the effect reports.
TEST(CleaningAudio, UnclippedAudioIsTheInputDelayedByTheReportedLatency) {
    DeclipperEngineOn engineOn;
    const DelayCase cases[] = {
        {"declipper stereo 16-bit", 193, 0, false, 2},
        {"declipper mono float", 193, 0, true, 1},
    };
    const std::string checker =
        std::string(MOVANTO_SOURCE_DIR) + "/tests/movanto/AudioEffects/delay_check.py";
    for (const DelayCase& k : cases) {
        // Each case gets its own folder, so a file left by one cannot pass for the output of the
        // next.
        testsupport::ScopedTempDir dir;
        const std::string in = dir.file("in.raw"), out = dir.file("out.raw");
        int status = 0;
        // The sox encodings have to match both the format ProcessFile sets and the numpy types
        // given to the checker: 16-bit integers with '<i2', 32-bit floats with '<f4'.
        const std::string encoding = k.isFloat ? "-e floating-point -b 32" : "-e signed-integer -b 16";
        std::string log = RunCommand("sox -n -r 44100 -c " + std::to_string(k.channels) + " " + encoding +
                                         " -t raw '" + in + "' synth 1.2 whitenoise vol 0.4",
                                     &status);
        ASSERT_EQ(status, 0) << log;
        const int32_t latency = ProcessFile(k, in, out);
        ASSERT_GT(latency, 0) << k.what;
        log = RunCommand("/usr/bin/python3 '" + checker + "' '" + in + "' '" + out + "' " +
                             (k.isFloat ? "'<f4'" : "'<i2'") + " " + std::to_string(k.channels) + " " +
                             std::to_string(latency),
                         &status);
        EXPECT_EQ(status, 0) << k.what << ": " << log;
        // The whole output has to be this one line. As stderr is part of the log, a warning from
        // the checker fails the test as well.
        EXPECT_EQ(log, "lag=" + std::to_string(latency) + "\n") << k.what;
    }
}

// Sines that sox makes, raises by 1.8 (to 1.27 times full scale) and clips writing them as
// 16-bit: the declipper redraws the clipped peaks close to 1.8 times the sines sox made.
TEST(CleaningAudio, DeclipperRestoresPeaksSoxClipped) {
    DeclipperEngineOn engineOn;
    testsupport::ScopedTempDir dir;
    const std::string clipped = dir.file("clipped.raw"), exact = dir.file("exact.raw");
    const std::string raw = " -r 44100 -c 2 -t raw ";
    int status = 0;
    // -D turns off sox's dither, so the files differ by the gain and the clipping and not by added
    // noise. The float file keeps the sines unclipped as the reference.
    std::string log = RunCommand(
        "sox -D -n -e floating-point -b 32" + raw + "'" + exact + "' synth 1 sine 441 sine 300", &status);
    ASSERT_EQ(status, 0) << log;
    log = RunCommand("sox -D -e floating-point -b 32" + raw + "'" + exact + "' -e signed-integer -b 16" +
                         raw + "'" + clipped + "' vol 1.8",
                     &status);
    ASSERT_EQ(status, 0) << log;
    std::string in = ReadBytes(clipped);
    const std::string ref = ReadBytes(exact);
    const size_t samples = in.size() / 2;
    // Two bytes a sample in one file and four in the other. The counts have to agree, because the
    // comparison pairs the samples by index.
    ASSERT_EQ(ref.size() / 4, samples);

    CAEDeclipper* d = NewDeclipper();
    ASSERT_NE(d, nullptr);
    d->SetActive(true);
    ASSERT_EQ(d->SetProperty(11, FORMAT_STEREO16), 0);
    // By the figure above, the peaks reach 1.27 times full scale; -3 dB multiplies by 0.708 and
    // brings them to about 0.90, which 16 bits can hold.
    const float gainDb = -3.0f; // room for the restored peaks
    d->SetParameterValueById(DECLIP_OUTPUT_LEVEL_SCALE, gainDb, false, true);
    // Blocks of 4096 bytes are 1024 stereo frames. They are overwritten in place, so from here on
    // the string holds the declipper's output.
    for (size_t at = 0; at < in.size(); at += 4096)
        ASSERT_EQ(d->UserSynchronCalc(&in[at], static_cast<int32_t>(std::min<size_t>(4096, in.size() - at)),
                                      nullptr),
                  0);
    // Read before the release, since the engine goes with its effect.
    const int64_t repaired = d->GetEngineHolder()->Engine()->GetRepairedRuns();
    d->Release();

    std::vector<int16_t> out(samples), original(samples);
    std::vector<float> truth(samples);
    std::memcpy(out.data(), in.data(), in.size());
    // The clipped input is read from the file again, because the string it was first read into has
    // been overwritten.
    std::memcpy(original.data(), ReadBytes(clipped).data(), in.size());
    std::memcpy(truth.data(), ref.data(), ref.size());
    const double gain = std::pow(10.0, gainDb / 20.0);
    const size_t lag = static_cast<size_t>(kDeclipperDelay) * 2;
    double ours = 0, unrepaired = 0;
    // The last lag samples of the input are still in the delay line at the end, so the loop stops
    // before them. Output i + lag belongs to input i.
    for (size_t i = 0; i + lag < samples; ++i) {
        // The wanted sample in 16-bit units: the factor 1.8, the scale of 32768 and the output
        // gain together come to about 41756 times the reference.
        const double want = 1.8 * truth[i] * 32768.0 * gain;
        ours = std::max(ours, std::fabs(out[i + lag] - want));
        // The clipped input gets the same gain, so that the two errors are measured on one scale.
        unrepaired = std::max(unrepaired, std::fabs(original[i] * gain - want));
    }
    EXPECT_GT(repaired, 50);
    EXPECT_GT(unrepaired, 3000.0); // the clipping is there to be seen
    // The worst error left has to be under a tenth of the worst error clipping made, a bound that
    // follows the signal instead of a fixed figure.
    EXPECT_LT(ours, 0.1 * unrepaired) << "worst " << ours << " against " << unrepaired << " clipped";
}

// ---- chunks -------------------------------------------------------------------------------------

namespace {

// Stores an effect in a memory file and returns the bytes. They are taken out before the file is
// closed, because the handle is of no use afterwards.
std::string SaveChunks(IAudioEffect* e) {
    HMMIO h = memmmio::NewMemoryFile();
    EXPECT_NE(h, nullptr);
    EXPECT_TRUE(e->SaveToRiff(h, 0, static_cast<int32_t>(EFFECT_CHUNK_VERSION)));
    std::string s = memmmio::Contents(h);
    mmioClose(h, 0);
    return s;
}

// Reads an effect back from stored bytes. It gives null when the bytes cannot be opened or hold no
// effect list; otherwise the caller owns the effect and releases it.
IAudioEffect* LoadChunks(std::string bytes) {
    HMMIO h = memmmio::OpenBytes(bytes);
    if (!h)
        return nullptr;
    MMCKINFO list{};
    // MMIO_FINDLIST searches for a list of this type, so it is set before the descent.
    list.fccType = FOURCC_AFXE;
    IAudioEffect* e = nullptr;
    if (mmioDescend(h, &list, nullptr, MMIO_FINDLIST) == MMSYSERR_NOERROR)
        e = LoadEffectFromRiff(h, &list, nullptr, nullptr);
    mmioClose(h, 0);
    return e;
}

} // namespace

TEST(CleaningChunks, StoredSettingsLeaveTransientParametersOutAndLoadBack) {
    CAEDeclipper* d = NewDeclipper();
    ASSERT_NE(d, nullptr);
    d->SetParameterValueById(DECLIP_MAX_CLIP_SAMPLES, 17, false, true);
    d->SetParameterValueById(DECLIP_SMOOTH, 4.5f, false, true);
    // Id 10 is transient. Its 3 is set so that the load below can show it was not stored.
    d->SetParameterValueById(DECLIP_VOL_IN, 3, false, true);
    const std::string bytes = SaveChunks(d);
    int status = 0;
    const std::string walk = memmmio::Walk(bytes, &status);
    ASSERT_EQ(status, 0) << walk;
    EXPECT_NE(walk.find("type=193"), std::string::npos) << walk;
    // Names are stored with at most 18 characters, so "DeclipMaxClipSamples" appears as
    // "DeclipMaxClipSampl".
    EXPECT_NE(walk.find("id=0 name=DeclipMaxClipSampl min=2 max=100 def=2 value=17"), std::string::npos)
        << walk;
    EXPECT_NE(walk.find("id=5 name=DeclipSmooth min=0 max=10 def=1 value=4.5"), std::string::npos) << walk;
    // The id matters here: cut to 18 characters, ids 2 and 7 have the same name,
    // "DeclipClippingLeve".
    EXPECT_NE(walk.find("id=7 name=DeclipClippingLeve min=-15 max=0.1"), std::string::npos) << walk;
    // The searched text ends in a space, so "DeclipVolIn" is not confused with "DeclipVolInMax",
    // nor "DeclipClipping" with the stored "DeclipClippingLeve".
    for (const char* transient :
         {"DeclipFlagInverse", "DeclipVolIn", "DeclipVolOut", "DeclipClipping", "DeclipVolInMax"})
        EXPECT_EQ(walk.find(std::string("name=") + transient + " "), std::string::npos) << transient;
    IAudioEffect* back = LoadChunks(bytes);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetTypeId(), 193);
    EXPECT_FLOAT_EQ(back->GetParameterValueById(DECLIP_MAX_CLIP_SAMPLES), 17);
    EXPECT_FLOAT_EQ(back->GetParameterValueById(DECLIP_SMOOTH), 4.5f);
    // A parameter absent from the chunks comes back with its default, -50, and not the 3 set
    // before saving.
    EXPECT_FLOAT_EQ(back->GetParameterValueById(DECLIP_VOL_IN), -50);
    back->Release();
    d->Release();

    CCompoundDenoisDehiss* c = NewCompound(353);
    ASSERT_NE(c, nullptr);
    // Id 40 is stored and id 38 is transient, so after loading one is 4096 and the other is back
    // at 50 in place of 90.
    c->FindDenoiser()->SetParameterValueById(40, 4096, false, true);
    c->FindDenoiser()->SetParameterValueById(38, 90, false, true);
    const std::string compound = SaveChunks(c);
    const std::string tree = memmmio::Walk(compound, &status);
    ASSERT_EQ(status, 0) << tree;
    EXPECT_NE(tree.find("type=353"), std::string::npos) << tree;
    EXPECT_NE(tree.find("name=NoisePrintFFTSize min=512 max=32768 def=2048 value=4096"), std::string::npos)
        << tree;
    EXPECT_EQ(tree.find("name=CurrentOutput"), std::string::npos) << tree;
    IAudioEffect* again = LoadChunks(compound);
    ASSERT_NE(again, nullptr);
    auto* loaded = dynamic_cast<CCompoundDenoisDehiss*>(again);
    ASSERT_NE(loaded, nullptr);
    EXPECT_FLOAT_EQ(loaded->FindDenoiser()->GetParameterValueById(40), 4096);
    EXPECT_FLOAT_EQ(loaded->FindDenoiser()->GetParameterValueById(38), 50);
    again->Release();
    c->Release();
}

TEST(NoisePrintList, SelectionSearchAndCopy) {
    CComboBoxList list;
    for (const char* t : {"Default", "Hum", "hiss", "Tape"})
        list.AddString(t);
    EXPECT_EQ(list.GetCurSel(), -1);
    struct Case {
        int32_t start;
        const char* text;
        int32_t expect;
    } finds[] = {{-1, "HUM", 1},   {1, "hum", 1},   {0, "Default", 0}, {2, "default", 0},
                 {-1, "none", -1}, {99, "Tape", 3}, {-1, nullptr, -1}, {3, "hiss", 2}};
    // The search begins after the start index, wraps round and ends with the start entry itself,
    // ignoring case. From 3, "hiss" is found at 2; from 0, "Default" is found at 0 again. A start
    // past the end, like 99, searches from the front, and a null text finds nothing.
    for (const Case& k : finds)
        EXPECT_EQ(list.FindStringExact(k.start, k.text), k.expect)
            << (k.text ? k.text : "null") << " after " << k.start;
    // Selections: 0..count-1 and -1 (none) are taken, anything else answers -1 and keeps the old.
    struct Selection {
        int32_t index, answer, kept;
    } selections[] = {{2, 2, 2}, {4, -1, 2}, {5, -1, 2}, {-2, -1, 2}, {3, 3, 3}, {-1, -1, -1}, {0, 0, 0}};
    // The rows share one list, so kept is the selection after all rows so far: with four entries,
    // index 4 is refused and 2 stays selected.
    for (const Selection& k : selections) {
        EXPECT_EQ(list.SetCurSel(k.index), k.answer) << k.index;
        EXPECT_EQ(list.GetCurSel(), k.kept) << k.index;
    }
    // A selection other than the first, so the copy below can show that Assign takes it along.
    list.SetCurSel(3);
    std::string text;
    EXPECT_TRUE(list.GetText(3, &text));
    EXPECT_EQ(text, "Tape");
    EXPECT_FALSE(list.GetText(4, &text));
    EXPECT_FALSE(list.GetText(-1, &text));
    // GetText refuses -1, but GetAt takes it as the first entry, not the selected one: index 3 is
    // selected and the answer is "Default". Past the end GetAt answers false and empties the text.
    EXPECT_TRUE(list.GetAt(-1, &text));
    EXPECT_EQ(text, "Default");
    EXPECT_FALSE(list.GetAt(4, &text));
    EXPECT_EQ(text, "");
    CComboBoxList copy;
    // Assign replaces the contents, so this entry has to be gone: the count becomes 4 and not 5.
    copy.AddString("old");
    copy.Assign(list);
    EXPECT_EQ(copy.GetCount(), 4);
    EXPECT_EQ(copy.GetCurSel(), 3);
    EXPECT_EQ(copy.First(), "Default");
    // Assigning a list to itself keeps its entries, where clearing the target first would lose
    // them. The walk begun by First also goes on, with Next giving "Hum".
    copy.Assign(copy);
    EXPECT_EQ(copy.GetCount(), 4);
    EXPECT_EQ(copy.Next(), "Hum");
}

// The prints of the folder join the list: the user's right after the in-memory print's entry, the
// others at the end, each once; "NoiseSample" never; whether "Default" is there.
TEST(NoisePrintList, ThePrintFolderFillsTheList) {
    testsupport::ScopedTempDir dir;
    // The names mix both spellings of the extension, one file that is no wave file and two user
    // prints created out of order.
    for (const char* f :
         {"Default.WAV", "Hum.wav", "NoiseSample.WAV", "b_User.WAV", "a_User.wav", "notes.txt", "Tape.WAV"})
        std::ofstream(dir.file(f)) << "x";
    struct Case {
        // The first row has no in-memory print, so the user's prints go to the front. In the
        // second they follow "NoisePrint*", and "Hum" is not added twice. In the third "a_User"
        // keeps its place and only "b_User" is put after "NoisePrint".
        std::vector<const char*> before;
        const char* after;
        bool defaultSeen;
    } cases[] = {
        {{"Default"}, "a_User,b_User,Default,Hum,Tape", true},
        {{"Default", "NoisePrint*", "Hum"}, "Default,NoisePrint*,a_User,b_User,Hum,Tape", true},
        {{"a_User", "NoisePrint"}, "a_User,NoisePrint,b_User,Default,Hum,Tape", true},
    };
    for (const Case& k : cases) {
        CDSP1 manager(nullptr);
        // A new manager's list already holds one entry, so it is emptied before the row's own
        // entries go in.
        manager.List().ResetContent();
        for (const char* t : k.before)
            manager.List().AddString(t);
        EXPECT_EQ(manager.FillNoisePrintList(dir.str()), k.defaultSeen);
        std::string joined, t;
        // GetText answers false past the last entry, which ends the loop without asking for the
        // count.
        for (int32_t i = 0; manager.List().GetText(i, &t); ++i)
            joined += (i ? "," : "") + t;
        EXPECT_EQ(joined, k.after);
        manager.FillNoisePrintList(dir.str());
        // The expected count is the number of commas plus one: four commas in the first row make
        // five entries.
        EXPECT_EQ(manager.List().GetCount(),
                  static_cast<int32_t>(std::count(k.after, k.after + std::strlen(k.after), ',') + 1))
            << "a second fill adds nothing";
    }
    CDSP1 empty(nullptr);
    // A missing folder counts as "Default" not seen, and the list keeps the one entry it started
    // with.
    EXPECT_FALSE(empty.FillNoisePrintList(dir.file("missing")));
    EXPECT_EQ(empty.List().GetCount(), 1);
}

// Insertions answer the index the entry really got; deletions the index it had.
TEST(NoisePrintList, InsertionsAndDeletionsAnswerTheRealIndex) {
    struct Case {
        const char* op; // "i" insert, "d" delete
        int32_t index;
        const char* text;
        int32_t answer;
        const char* after; // the list's texts joined by ','
    } cases[] = {
        {"i", 5, "NoisePrint", 3, "a,b,c,NoisePrint"},
        {"i", 0, "First_User", 0, "First_User,a,b,c,NoisePrint"},
        {"i", 2, "Mid", 2, "First_User,a,Mid,b,c,NoisePrint"},
        {"i", -1, "z", 6, "First_User,a,Mid,b,c,NoisePrint,z"},
        {"i", 7, "end", 7, "First_User,a,Mid,b,c,NoisePrint,z,end"},
        {"d", 0, "noiseprint", 5, "First_User,a,Mid,b,c,z,end"},
        {"d", 0, "absent", -1, "First_User,a,Mid,b,c,z,end"},
        {"d", 0, "FIRST_USER", 0, "a,Mid,b,c,z,end"},
    };
    // One list goes through all rows, so each row starts from the text the row before ended with,
    // and the rows cannot be moved.
    CComboBoxList list;
    for (const char* t : {"a", "b", "c"})
        list.AddString(t);
    for (const Case& k : cases) {
        // Index 5 in a list of three is past the end, so the entry is appended and the answer is
        // 3; -1 appends too. Deletion goes by text, ignoring case, and does not use the row's
        // index: "noiseprint" removes the entry at 5, and an absent text answers -1.
        const int32_t answer =
            k.op[0] == 'i' ? list.InsertString(k.index, k.text) : list.DeleteString(k.text);
        EXPECT_EQ(answer, k.answer) << k.op << " " << k.text;
        std::string joined, t;
        for (int32_t i = 0; list.GetText(i, &t); ++i)
            joined += (i ? "," : "") + t;
        EXPECT_EQ(joined, k.after) << k.op << " " << k.text;
    }
    list.SetCurSel(2);
    list.RemoveAll();
    EXPECT_EQ(list.GetCount(), 0);
    // RemoveAll takes the entries but not the selection, which still reads 2 on an empty list.
    // Code that uses it afterwards has to check the index against the count.
    EXPECT_EQ(list.GetCurSel(), 2);
}

TEST(VirtualFFTFilter, PresetFilesOfTheSimulatorAreNotDeletedAndEmptyPathsAreRefused) {
    CCompoundDenoisDehiss* c = NewCompound(203);
    ASSERT_NE(c, nullptr);
    IAudioEffect* f = c->FindFFTFilter();
    testsupport::ScopedTempDir dir;
    const std::string file = dir.file("simulator.ini");
    // The deletion is decided by this key in the file: with UserSaved at 0 the command answers -2
    // and, as the next check shows, the file is still there.
    ASSERT_TRUE(WritePrivateProfileStringA("FFT-Filter-Parameter", "UserSaved", "0", file.c_str()));
    EXPECT_EQ(f->Command(10, const_cast<char*>(file.c_str())), -2);
    EXPECT_NE(GetFileAttributesA(file.c_str()), INVALID_FILE_ATTRIBUTES);
    // An empty path and a null one get the same answer, for loading and for deleting alike.
    EXPECT_EQ(f->Command(8, const_cast<char*>("")), -2);
    EXPECT_EQ(f->Command(10, const_cast<char*>("")), -2);
    EXPECT_EQ(f->Command(8, nullptr), -2);
    c->Release();
}

// A part handing a change on to its compound gives back the reference it took for that.
TEST(CleaningCompound, PartsHandingChangesOnKeepTheCompoundsReferenceCount) {
    CCompoundDenoisDehiss* c = NewCompound(203);
    ASSERT_NE(c, nullptr);
    // GetEffectAt gives a borrowed pointer: nothing is released for it here, and the count at the
    // end still comes to 0.
    IAudioEffect* part = c->GetEffectAt(0);
    for (int i = 0; i < 3; ++i)
        part->ApplyDeferredChange(part, 1);
    // Release answers the references left. Three rounds that each kept one would leave 3; 0 means
    // the compound is gone, so neither it nor the part may be used after this.
    EXPECT_EQ(c->Release(), 0);
}
