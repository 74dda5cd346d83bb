// The cleaning compound "Denoiser/Dehisser/FFT Filter" with the spectral engine's services: its
// reported delay, and its sound against sox (hiss gated, a filter curve against sox's low-pass)
// and against a noise print.
#include "AudioEffects/AudioEffectFactory.h"
#include "AudioEffects/FillRecords.h"
#include "AudioEffects/FxCleaning.h"
#include "AudioEffects/SpectralEngine.h"
#include "DspNew/CompoundEngineAccess.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

struct Services : testing::Environment {
    void SetUp() override { spectral::RegisterSpectralEngineServices(); }
    void TearDown() override { SetSpectralEngineServices(nullptr); }
};
const auto* const kServices = testing::AddGlobalTestEnvironment(new Services);

std::string RunCommand(const std::string& command, int* status) {
    std::string out;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    char buf[512];
    while (p && fgets(buf, sizeof buf, p))
        out += buf;
    *status = p ? pclose(p) : -1;
    return out;
}

std::string ReadBytes(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

CCompoundDenoisDehiss* NewCompound(int32_t type) {
    auto* c = dynamic_cast<CCompoundDenoisDehiss*>(CreateAudioEffect(type, nullptr, 0, nullptr));
    EXPECT_NE(c, nullptr) << type;
    return c;
}

// Feeds interleaved bytes through the compound in uneven blocks.
void Feed(CCompoundDenoisDehiss* c, std::string& bytes, size_t frameBytes) {
    const int32_t blocks[] = {4096, 333, 1, 2048};
    for (size_t at = 0, call = 0; at < bytes.size(); ++call) {
        const size_t n = std::min(bytes.size() - at, static_cast<size_t>(blocks[call % 4]) * frameBytes);
        ASSERT_EQ(c->UserSynchronCalc(&bytes[at], static_cast<int32_t>(n), nullptr), 0) << call;
        at += n;
    }
}

TEST(CleaningCompound, LatencyFollowsTheDehisserMode) {
    CCompoundDenoisDehiss* c = NewCompound(203);
    ASSERT_NE(c, nullptr);
    const struct {
        float setting;
        int32_t mode, latency;
    } rows[] = {{1, 1, 13240}, {2, 2, 8144}, {7, 2, 8144} /* past its end */};
    for (const auto& r : rows) {
        c->FindDehisser()->SetParameterValueById(15, r.setting, true, true);
        EXPECT_EQ(c->GetDehisserMode(), r.mode);
        EXPECT_EQ(c->UserGetPreviewOffsetInSamples(), r.latency) << r.setting;
    }
    IAudioEffect* dehisser = c->FindDehisser();
    c->RemoveEffect(dehisser, true);
    EXPECT_EQ(c->GetDehisserMode(), 11);
    EXPECT_EQ(c->UserGetPreviewOffsetInSamples(), 8140);
    c->Release();
}

// sox noise under a tone: the dehisser (strength 100, mix 30) takes the noise down by more than
// 10 dB where the tone is silent and keeps the tone (correlation with sox's clean tone, level
// within 1 dB) at exactly the delay the effect reports. Stereo float through 203, mono 16-bit
// through 353.
TEST(CleaningCompound, DehisserGatesSoxNoiseAndKeepsTheTone) {
    struct Case {
        int32_t type;
        bool isFloat;
        int32_t channels;
    } cases[] = {{203, true, 2}, {353, false, 1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "compound " << k.type);
        testsupport::ScopedTempDir dir;
        const std::string tone = dir.file("tone.raw"), noise = dir.file("noise.raw"),
                          mixed = dir.file("mixed.raw");
        const std::string floats =
            " -r 44100 -c " + std::to_string(k.channels) + " -e floating-point -b 32 -t raw ";
        const std::string mixedRaw =
            k.isFloat ? floats
                      : " -r 44100 -c " + std::to_string(k.channels) + " -e signed-integer -b 16 -t raw ";
        int status = 0;
        std::string log =
            RunCommand("sox -D -n" + floats + "'" + tone + "' synth 1 sine 440 vol 0.3 pad 0.5 1.5", &status);
        ASSERT_EQ(status, 0) << log;
        log = RunCommand("sox -D -n" + floats + "'" + noise + "' synth 3 whitenoise vol 0.01", &status);
        ASSERT_EQ(status, 0) << log;
        log = RunCommand("sox -D -m -v 1" + floats + "'" + tone + "' -v 1" + floats + "'" + noise + "'" +
                             mixedRaw + "'" + mixed + "'",
                         &status);
        ASSERT_EQ(status, 0) << log;
        std::string bytes = ReadBytes(mixed);
        const std::string input = bytes, clean = ReadBytes(tone);
        const size_t sampleBytes = k.isFloat ? 4 : 2;
        const size_t samples = bytes.size() / sampleBytes;
        ASSERT_EQ(clean.size() / 4, samples);

        CCompoundDenoisDehiss* c = NewCompound(k.type);
        ASSERT_NE(c, nullptr);
        ASSERT_EQ(c->SetProperty(11, (k.channels == 2 ? 2 : 0) | (k.isFloat ? 1 : 0) | 4), 0);
        IAudioEffect* dehisser = c->FindDehisser();
        dehisser->SetParameterValueById(0, 100.0f, true, true);
        dehisser->SetParameterValueById(1, 30.0f, true, true);
        dehisser->SetPlayMode(0, true);
        const int32_t latency = c->UserGetPreviewOffsetInSamples();
        Feed(c, bytes, sampleBytes * static_cast<size_t>(k.channels));
        c->Release();

        std::vector<float> in(samples), out(samples), ref(samples);
        for (size_t i = 0; i < samples; ++i) {
            if (k.isFloat) {
                std::memcpy(&in[i], &input[4 * i], 4);
                std::memcpy(&out[i], &bytes[4 * i], 4);
            } else {
                int16_t a = 0, b = 0;
                std::memcpy(&a, &input[2 * i], 2);
                std::memcpy(&b, &bytes[2 * i], 2);
                in[i] = a / 32768.0f;
                out[i] = b / 32768.0f;
            }
        }
        std::memcpy(ref.data(), clean.data(), clean.size());
        const size_t lag = static_cast<size_t>(k.channels) * static_cast<size_t>(latency);
        const size_t second = static_cast<size_t>(k.channels) * 44100;
        const size_t quietFrom = 2 * second, quietTo = samples - lag;
        double noiseIn = 0, noiseOut = 0;
        for (size_t i = quietFrom; i < quietTo; ++i) {
            noiseIn += static_cast<double>(in[i]) * in[i];
            noiseOut += static_cast<double>(out[i + lag]) * out[i + lag];
        }
        EXPECT_GT(10 * std::log10(noiseIn / noiseOut), 10.0) << noiseIn << " " << noiseOut;
        double dot = 0, a = 0, b = 0;
        for (size_t i = 7 * second / 10; i < 14 * second / 10; ++i) {
            dot += static_cast<double>(out[i + lag]) * ref[i];
            a += static_cast<double>(out[i + lag]) * out[i + lag];
            b += static_cast<double>(ref[i]) * ref[i];
        }
        EXPECT_GT(dot / std::sqrt(a * b), 0.995);
        EXPECT_LT(std::fabs(10 * std::log10(a / b)), 1.0);
    }
}

// The FFT filter's curve (one gain per bin: bins below 1 kHz kept, the rest dropped) at -6 dB on
// sox white noise, against sox's own 1 kHz low-pass and -6 dB: the same energy within 1 dB and
// closely the same signal at the reported delay.
TEST(CleaningCompound, FilterCurveFollowsSoxLowPass) {
    testsupport::ScopedTempDir dir;
    const std::string noise = dir.file("noise.raw"), low = dir.file("low.raw");
    const std::string raw = " -r 44100 -c 2 -e floating-point -b 32 -t raw ";
    int status = 0;
    std::string log = RunCommand("sox -D -n" + raw + "'" + noise + "' synth 2 whitenoise vol 0.5", &status);
    ASSERT_EQ(status, 0) << log;
    log = RunCommand("sox -D" + raw + "'" + noise + "'" + raw + "'" + low + "' sinc -1000 vol -6dB", &status);
    ASSERT_EQ(status, 0) << log;
    std::string bytes = ReadBytes(noise);
    const std::string theirs = ReadBytes(low);
    ASSERT_EQ(theirs.size(), bytes.size());
    const size_t samples = bytes.size() / 4;

    CCompoundDenoisDehiss* c = NewCompound(363);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->SetProperty(11, FORMAT_STEREOFLOAT), 0);
    IAudioEffect* filter = c->FindFFTFilter();
    filter->SetPlayMode(0, true);
    std::vector<float> curve(2050, 0.0f);
    const int32_t lastBin = static_cast<int32_t>(1000.0 / (44100.0 / 2048.0));
    for (int32_t k = 0; k <= lastBin; ++k)
        curve[static_cast<size_t>(k)] = 1.0f;
    ASSERT_EQ(filter->SetDataParameter(10, curve.data(), static_cast<int32_t>(curve.size() * 4), true), 0);
    filter->SetParameterValueById(7, -6.0f, true, true);
    ASSERT_EQ(c->UserGlobalPlayStart(), 0); // settings and curve are taken at the play start
    const int32_t latency = c->UserGetPreviewOffsetInSamples();
    for (size_t at = 0; at < bytes.size(); at += 8 * 1000)
        ASSERT_EQ(c->UserSynchronCalc(
                      &bytes[at], static_cast<int32_t>(std::min<size_t>(8000, bytes.size() - at)), nullptr),
                  0);
    c->Release();

    std::vector<float> out(samples), ref(samples);
    std::memcpy(out.data(), bytes.data(), bytes.size());
    std::memcpy(ref.data(), theirs.data(), theirs.size());
    const size_t lag = 2 * static_cast<size_t>(latency);
    double dot = 0, a = 0, b = 0;
    for (size_t i = 2 * 4096; i + lag < samples; ++i) {
        dot += static_cast<double>(out[i + lag]) * ref[i];
        a += static_cast<double>(out[i + lag]) * out[i + lag];
        b += static_cast<double>(ref[i]) * ref[i];
    }
    EXPECT_LT(std::fabs(10 * std::log10(a / b)), 1.0) << a << " " << b;
    EXPECT_GT(dot / std::sqrt(a * b), 0.97);
}

// Bad input through the effect: a byte count of no whole frame is the effect's error and leaves
// the buffer alone.
TEST(CleaningCompound, PartialFramesAreRefusedUntouched) {
    CCompoundDenoisDehiss* c = NewCompound(203);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->SetProperty(11, FORMAT_STEREOFLOAT), 0);
    c->FindDehisser()->SetPlayMode(0, true);
    ASSERT_NE(c->GetEngineHost(), nullptr);
    EXPECT_TRUE(c->GetEngineHost()->HasProcessing());
    std::vector<float> block(16, 0.25f);
    EXPECT_EQ(c->UserSynchronCalc(block.data(), 12, nullptr), AE_ERR_FAILED);
    EXPECT_EQ(block[0], 0.25f);
    EXPECT_EQ(c->UserSynchronCalc(block.data(), 64, nullptr), 0);
    c->Release();
}

} // namespace

namespace {

// The bridge's name tables on the compound's parts: a name reads the part's parameter, its alias
// too, the switch names the parts' switches; other names read 0; without a part the fallbacks.
TEST(ParameterBridge, NamesNumbersAndFallbacks) {
    CCompoundDenoisDehiss* c = NewCompound(353);
    ASSERT_NE(c, nullptr);
    spectral::SpectralEngine engine;
    ASSERT_TRUE(engine.SetUp(spectral::ENGINE_COMPOUND, 1, 0, 2048));
    spectral::DspParameterBridge bridge(&engine);
    EXPECT_EQ(bridge.GetValue("ampfaktor"), 0.0f) << "no denoiser yet";
    EXPECT_EQ(bridge.GetDehisserNumbered(6), 1.0f) << "no dehisser: bypassed";
    EXPECT_EQ(bridge.GetFftFilterNumbered(5), 2048.0f);
    EXPECT_EQ(bridge.GetFftFilterNumbered(18), 714.0f) << "the fallback block";
    bridge.denoiser = c->FindDenoiser();
    bridge.dehisser = c->FindDehisser();
    bridge.fftFilter = c->FindFFTFilter();
    const struct {
        const char* name;
        int32_t id;
        float value;
    } rows[] = {{"ampfaktor", 0, 63}, {"mix", 1, 17}, {"Mix", 1, 18}, {"SubBassFilterFlag", 2, 1},
                {"Length", 3, 3000}, {"inversflag", 12, 1}, {"CamcorderNoiseFlag", 26, 0},
                {"LanguageOptimizedFlag", 27, 0}, {"SpektrMax", 51, 2000}};
    for (const auto& r : rows) {
        bridge.SetValue(r.name, r.value);
        EXPECT_EQ(bridge.denoiser->GetParameterValueById(r.id), r.value) << r.name;
        EXPECT_EQ(bridge.GetValue(r.name), r.value) << r.name;
    }
    EXPECT_EQ(bridge.GetValue("ampFaktor"), 0.0f) << "names compare with their case";
    bridge.SetValue("nothing", 5);
    EXPECT_EQ(bridge.GetValue("bypflag"), bridge.denoiser->IsActive(true) ? 0.0f : 1.0f);
    EXPECT_EQ(bridge.GetDehisserValue("ampfaktor"), bridge.dehisser->GetParameterValueById(0));
    EXPECT_EQ(bridge.GetDehisserValue("inversflag"), bridge.dehisser->GetParameterValueById(11));
    EXPECT_EQ(spectral::DspParameterBridge::BufferId("NBQKanal2"), 12);
    EXPECT_EQ(spectral::DspParameterBridge::BufferId("Analysebuffer"), 13);
    EXPECT_EQ(spectral::DspParameterBridge::BufferId("nbqkanal1"), -1);
    // The snapshot carries the values to the processing.
    bridge.Snapshot();
    EXPECT_EQ(engine.settings.denoiserAmp.load(), 63.0f);
    EXPECT_EQ(engine.settings.subBass.load(), 1);
    c->Release();
}

} // namespace

namespace {

// A loop (local stop and start) keeps the stream's memory and starts it afresh; a global stop
// gives the memory back, and the blocks after it are refused untouched until the next start.
// A source of stereo float frames for the compound's asynchronous fill: a 440 Hz tone.
struct ToneSource {
    int64_t next = 0;
};
int32_t FillTone(TAsynchFillRecord* record) {
    if (!IsFillRecord(record) || !record->ownerRecord || !record->destination)
        return 0;
    ToneSource* source = nullptr;
    std::memcpy(&source, record->ownerRecord->data, sizeof source);
    auto* out = static_cast<float*>(record->destination);
    for (int32_t i = 0; i < record->byteCount / 8; ++i, ++source->next)
        out[2 * i] = out[2 * i + 1] =
            0.3f * static_cast<float>(std::sin(2 * M_PI * 440.0 * source->next / 44100.0));
    return 1;
}

// Played through an object's chain the compound is asked for its blocks: it cleans what its source
// gives, never what the block held before (a block that came back from an earlier pass of the
// play would be cleaned a second time, later than it should be heard).
TEST(CleaningCompound, AskedForABlockItCleansItsSourceNotWhatTheBlockHeld) {
    std::vector<float> results[2];
    const float leftovers[2] = {0.9f, -0.4f};
    std::vector<float> inPlace;
    for (int run = 0; run < 3; ++run) {
        CCompoundDenoisDehiss* c = NewCompound(203);
        ASSERT_NE(c, nullptr);
        c->FindDehisser()->SetPlayMode(0, true);
        constexpr int32_t kFrames = 4096, kBlocks = 6;
        std::vector<float> out;
        if (run == 2) {
            // The same tone cleaned in place, block by block.
            ASSERT_EQ(c->SetProperty(11, FORMAT_STEREOFLOAT), 0);
            ASSERT_EQ(c->UserGlobalPlayStart(), 0);
            ToneSource tone;
            ToneSource* holder = &tone;
            TAEISpecificData owner{4, &holder, static_cast<int32_t>(sizeof(void*)), 0, nullptr};
            TAsynchFillRecord record{};
            for (int32_t b = 0; b < kBlocks; ++b) {
                std::vector<float> block(2 * kFrames);
                InitFillRecord(&record);
                record.ownerRecord = &owner;
                record.destination = block.data();
                record.byteCount = static_cast<int32_t>(block.size() * 4);
                ASSERT_EQ(FillTone(&record), 1);
                ASSERT_EQ(c->UserSynchronCalc(block.data(), record.byteCount, nullptr), 0);
                inPlace.insert(inPlace.end(), block.begin(), block.end());
            }
            c->Release();
            break;
        }
        ToneSource tone;
        ToneSource* holder = &tone;
        TAEISpecificData owner{4, &holder, static_cast<int32_t>(sizeof(void*)), 0, nullptr};
        TAudioEffectSettings settings;
        InitEffectSettings(&settings);
        settings.playScheme = 0x10;
        settings.sampleRate = 44100;
        ASSERT_EQ(c->GlobalPlayStart(&settings), 0);
        for (int32_t b = 0; b < kBlocks; ++b) {
            std::vector<float> block(2 * kFrames, leftovers[run]);
            ASSERT_GE(c->FillAudioBufferAsynchron(block.data(), static_cast<int32_t>(block.size() * 4),
                                                  &owner, 0, 0, FORMAT_STEREOFLOAT, FORMAT_STEREOFLOAT,
                                                  FillTone),
                      0)
                << b;
            out.insert(out.end(), block.begin(), block.end());
        }
        EXPECT_EQ(tone.next, static_cast<int64_t>(kFrames) * kBlocks) << "the source gave every block";
        c->GlobalPlayStop();
        c->Release();
        results[run] = std::move(out);
    }
    ASSERT_EQ(results[0].size(), inPlace.size());
    double energy = 0;
    for (size_t i = 0; i < inPlace.size(); ++i) {
        ASSERT_EQ(results[0][i], results[1][i]) << "frame " << i / 2 << " follows what the block held";
        ASSERT_NEAR(results[0][i], inPlace[i], 1e-6f) << "frame " << i / 2;
        energy += inPlace[i] * inPlace[i];
    }
    EXPECT_GT(energy / static_cast<double>(inPlace.size()), 0.01) << "the tone comes through";
}

TEST(CleaningCompound, LocalStopsKeepTheStreamGlobalStopsEndIt) {
    CCompoundDenoisDehiss* c = NewCompound(203); // its dehisser is the part that runs
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->SetProperty(11, FORMAT_MONOFLOAT), 0);
    c->FindDehisser()->SetPlayMode(0, true);
    ASSERT_EQ(c->UserGlobalPlayStart(), 0);
    std::vector<float> block(4096, 0.25f);
    ASSERT_EQ(c->UserSynchronCalc(block.data(), 4096 * 4, nullptr), 0);
    EXPECT_EQ(c->UserLocalPlayStop(), 0);
    EXPECT_EQ(c->UserLocalPlayStart(), 0);
    std::fill(block.begin(), block.end(), 0.25f);
    ASSERT_EQ(c->UserSynchronCalc(block.data(), 4096 * 4, nullptr), 0);
    EXPECT_EQ(block[0], 0.0f) << "started afresh: the delay's silence comes first";
    EXPECT_EQ(c->UserGlobalPlayStop(), 0);
    std::fill(block.begin(), block.end(), 0.25f);
    EXPECT_EQ(c->UserSynchronCalc(block.data(), 4096 * 4, nullptr), AE_ERR_FAILED);
    EXPECT_EQ(block[0], 0.25f);
    ASSERT_EQ(c->UserGlobalPlayStart(), 0);
    EXPECT_EQ(c->UserSynchronCalc(block.data(), 4096 * 4, nullptr), 0);
    c->Release();
}

} // namespace
