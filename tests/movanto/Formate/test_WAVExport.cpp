// The WAV writer, fed directly and through the engine, checked from outside: soxi for the format,
// a RIFF walker with numpy for the samples, ffprobe for the 5.1 layout, sox remix for the channel
// files, sox rate -v for the sample-rate change.
#include "ExportFixture.h"

#include "Formate/WAVExport.h"

#include <fstream>

using namespace exporttest;

namespace {

WAVEFORMATEX Format(uint16_t channels, uint32_t rate, uint16_t bits = 16) {
    WAVEFORMATEX f{};
    f.wFormatTag = 1;
    f.nChannels = channels;
    f.nSamplesPerSec = rate;
    f.wBitsPerSample = bits;
    f.nBlockAlign = uint16_t(channels * bits / 8);
    f.nAvgBytesPerSec = rate * f.nBlockAlign;
    return f;
}

// The 16-bit samples of a sox-made file.
std::vector<int16_t> Raw(const std::string& path) {
    std::vector<int16_t> v;
    std::string bytes;
    testsupport::RunCommand("sox '" + path + "' -t s16 " + path + ".raw", nullptr);
    std::ifstream in(path + ".raw", std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    v.resize(bytes.size() / 2);
    std::memcpy(v.data(), bytes.data(), v.size() * 2);
    return v;
}

std::string Soxi(const std::string& flag, const std::string& path) {
    std::string out;
    testsupport::RunCommand("soxi " + flag + " '" + path + "'", &out);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

} // namespace

// Mono, stereo and 5.1 sources written buffer by buffer come out as the sources, in 16 bits at their
// rate; 5.1 in the extensible layout with mask 0x3F.
TEST_F(ExportTest, WavFilesOfSoxSources) {
    for (const int channels : {1, 2, 6}) {
        SCOPED_TRACE(channels);
        const std::string src = Sox("src" + std::to_string(channels) + ".wav", channels,
                                    "synth 0.5 sine 300 sine 500 sine 700 sine 900 sine 1100 sine 1300");
        const std::vector<int16_t> samples = Raw(src);
        const std::string out = dir.file("out" + std::to_string(channels) + ".wav");
        CWAVExport* w = new CWAVExport();
        const WAVEFORMATEX f = Format(uint16_t(channels), 44100);
        ASSERT_EQ(w->InitWriter(out.c_str(), nullptr, 0, &f, 0), S_OK);
        const size_t frames = samples.size() / size_t(channels);
        for (size_t at = 0; at < frames; at += 1764) {
            const uint32_t n = uint32_t(std::min<size_t>(1764, frames - at));
            uint32_t written = 0;
            ASSERT_EQ(w->WriteAudioBuffer(4, at, samples.data() + at * size_t(channels), n, &written, 0),
                      S_OK);
            EXPECT_EQ(written, n * uint32_t(channels) * 2);
        }
        ASSERT_EQ(w->Finish(), S_OK);
        w->Release();
        EXPECT_EQ(Soxi("-r", out), "44100");
        EXPECT_EQ(Soxi("-c", out), std::to_string(channels));
        EXPECT_EQ(Soxi("-b", out), "16");
        EXPECT_EQ(Soxi("-s", out), std::to_string(frames));
        EXPECT_EQ(testsupport::RunCommand(Check("equal " + out + " " + src + " 0 " + std::to_string(frames))),
                  0);
        std::string fmt;
        testsupport::RunCommand(Check("fmt " + out), &fmt);
        if (channels == 6) {
            EXPECT_EQ(fmt.rfind("65534 6 44100 16 63 ", 0), 0u) << fmt;
            std::string layout;
            testsupport::RunCommand(
                "ffprobe -v error -show_entries stream=channel_layout -of csv=p=0 '" + out + "'", &layout);
            EXPECT_EQ(layout.substr(0, 3), "5.1") << layout;
        } else {
            EXPECT_EQ(fmt.rfind("1 " + std::to_string(channels) + " 44100 16 - ", 0), 0u) << fmt;
        }
    }
}

// Split mode writes one mono file per channel, each sox's remix of that channel; only the final
// ".wav" of the target gives way to the channel number.
TEST_F(ExportTest, WavChannelFilesEqualSoxRemix) {
    const std::string src =
        Sox("six.wav", 6, "synth 0.3 sine 300 sine 500 sine 700 sine 900 sine 1100 sine 1300");
    const std::vector<int16_t> samples = Raw(src);
    CWAVExport* w = new CWAVExport();
    const WavExportStatus status{6, 44100, 1};
    ASSERT_EQ(w->SetStatus(&status, sizeof status, 0), S_OK);
    const std::string target = dir.file("clip.wav.wav");
    const WAVEFORMATEX f = Format(6, 44100);
    ASSERT_EQ(w->InitWriter(target.c_str(), nullptr, 0, &f, 0), S_OK);
    ASSERT_EQ(w->WriteAudioBuffer(4, 0, samples.data(), uint32_t(samples.size() / 6), nullptr, 0), S_OK);
    ASSERT_EQ(w->Finish(), S_OK);
    w->Release();
    for (int k = 1; k <= 6; ++k) {
        const std::string file = dir.file("clip.wav_" + std::to_string(k) + ".wav");
        std::string fmt;
        testsupport::RunCommand(Check("fmt " + file), &fmt);
        EXPECT_EQ(fmt.rfind("1 1 44100 16 - ", 0), 0u) << fmt;
        EXPECT_EQ(testsupport::RunCommand(Check("remix " + file + " " + src + " " + std::to_string(k))), 0)
            << k;
    }
}

// Refusals: 24 bits and 4 channels, a second InitWriter, buffers of a pre-pass, a size member the
// writer clears.
TEST_F(ExportTest, WavWriterRefusals) {
    CWAVExport* w = new CWAVExport();
    const std::string out = dir.file("r.wav");
    const WAVEFORMATEX bits24 = Format(2, 44100, 24), four = Format(4, 44100), ok = Format(2, 44100);
    EXPECT_EQ(w->InitWriter(out.c_str(), nullptr, 0, &bits24, 0), E_INVALIDARG);
    EXPECT_EQ(w->InitWriter(out.c_str(), nullptr, 0, &four, 0), E_INVALIDARG);
    EXPECT_EQ(w->InitWriter(out.c_str(), nullptr, 0, nullptr, 0), E_FAIL);
    ASSERT_EQ(w->InitWriter(out.c_str(), nullptr, 0, &ok, 0), S_OK);
    EXPECT_EQ(w->InitWriter(out.c_str(), nullptr, 0, &ok, 0), E_FAIL);
    const int16_t samples[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(w->WriteAudioBuffer(4, 0, samples, 4, nullptr, WAB_AUDIO_PREPASS), S_OK);
    ASSERT_EQ(w->Finish(), S_OK);
    EXPECT_EQ(Soxi("-s", out), "0");
    ExporterStreamInfo info{};
    info.vsi_Size = 608;
    ASSERT_EQ(w->GetExportInfo(&info, nullptr), S_OK);
    EXPECT_EQ(info.vsi_Size, 0u);
    EXPECT_EQ(info.vsi_ValidMask, 0x1CBu);
    EXPECT_EQ(std::string(info.vsi_Extension), "wav");
    EXPECT_EQ(w->SetAudioFormat(&ok, 0), E_FAIL);
    int64_t size = 0;
    EXPECT_EQ(w->GetStatus(nullptr, &size, 0), S_OK);
    EXPECT_EQ(size, 12);
    EXPECT_EQ(w->SetStatus(samples, 8, 0), E_FAIL);
    w->Release();
}

// Through the engine: a range of the arrangement as it sounds, and each mono side.
TEST_F(ExportTest, WavExportOfARangeAndItsMonoSides) {
    ProjektInfo* a = Arrangement();
    const std::string src = Sox("lr.wav", 2, "synth 1 sine 440 sine 660 vol 0.7");
    ASSERT_NE(Place(a, src, 0, 0), nullptr);
    IWOXVideoExport* w = CreateWAVExport();
    const std::string out = dir.file("range.wav");
    ExportJobParams job = Job(a, w, out);
    job.ejp_RangeMode = EJR_EXPLICIT;
    job.ejp_RangeStart = 4410;
    job.ejp_RangeLength = 17640;
    CExport run;
    ASSERT_EQ(run.Run(&job), S_OK);
    EXPECT_EQ(Soxi("-s", out), "17640");
    EXPECT_EQ(testsupport::RunCommand(Check("equal " + out + " " + src + " 4410 17640")), 0);
    struct Side {
        uint32_t flags;
        const char* mode;
    } sides[] = {{EJM_MONO_LEFT, "left"}, {EJM_MONO_RIGHT, "right"}, {0, "mean"}};
    for (const Side& s : sides) {
        SCOPED_TRACE(s.mode);
        const WavExportStatus mono{1, 44100, 0};
        IWOXStatus* status = nullptr;
        ASSERT_EQ(w->QueryInterface(IID_IWOXStatus, reinterpret_cast<void**>(&status)), S_OK);
        ASSERT_EQ(status->SetStatus(&mono, sizeof mono, 0), S_OK);
        status->Release();
        const std::string m = dir.file(std::string("mono_") + s.mode + ".wav");
        ExportJobParams monoJob = Job(a, w, m);
        monoJob.ejp_ModeFlags |= EJM_PREPARED | s.flags;
        monoJob.ejp_RangeMode = EJR_EXPLICIT;
        monoJob.ejp_RangeStart = 4410;
        monoJob.ejp_RangeLength = 17640;
        CExport monoRun;
        ASSERT_EQ(monoRun.Run(&monoJob), S_OK);
        EXPECT_EQ(Soxi("-c", m), "1");
        EXPECT_EQ(testsupport::RunCommand(
                      Check(std::string("mono ") + m + " " + src + " " + s.mode + " 4410 17640")),
                  0);
    }
    w->Release();
}

// 44.1 kHz to 48 kHz: the length is round(n x 48000 / 44100) within a frame, a 1 kHz sine keeps its
// peak with an SNR of at least 45 dB against sox rate -v, and a full-scale square does not wrap.
TEST_F(ExportTest, WavExportResampledTo48k) {
    struct Case {
        const char* name;
        const char* effect;
        const char* check;
    } cases[] = {{"sine", "synth 2 sine 1000 vol 0.5", "resample"},
                 {"square", "synth 2 square 100", "square"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProjektInfo* a = Arrangement();
        const std::string src = Sox(std::string(c.name) + ".wav", 2, c.effect);
        ASSERT_NE(Place(a, src, 0, 0), nullptr);
        IWOXVideoExport* w = CreateWAVExport();
        const WavExportStatus at48{2, 48000, 0};
        IWOXStatus* status = nullptr;
        ASSERT_EQ(w->QueryInterface(IID_IWOXStatus, reinterpret_cast<void**>(&status)), S_OK);
        ASSERT_EQ(status->SetStatus(&at48, sizeof at48, 0), S_OK);
        status->Release();
        const std::string out = dir.file(std::string(c.name) + "48.wav");
        ExportJobParams job = Job(a, w, out);
        job.ejp_ModeFlags |= EJM_PREPARED;
        CExport run;
        ASSERT_EQ(run.Run(&job), S_OK);
        w->Release();
        EXPECT_EQ(Soxi("-r", out), "48000");
        EXPECT_EQ(testsupport::RunCommand(Check(std::string(c.check) + " " + out + " " + src + " 48000")), 0);
        DeleteProjekt(a);
    }
}

// Without a target the user names one; a file there that the user agrees to overwrite is moved
// aside, goes once the export succeeded and comes back when it failed.
TEST_F(ExportTest, OverwrittenFileComesBackWhenTheExportFails) {
    ProjektInfo* a = ToneMovie("synth 0.2 sine 440");
    ASSERT_NE(a, nullptr);
    const std::string target = dir.file("chosen.wav");
    std::vector<std::string> questions;
    const win32::AnswerHook previous = win32::SetAnswerHook([&](const win32::Question& q) {
        questions.push_back(q.kind);
        if (q.kind == "SaveFileName" && q.pathAnswer) {
            *q.pathAnswer = target;
            return IDOK;
        }
        return q.kind == "MessageBox" ? IDOK : q.defaultAnswer;
    });
    for (const bool fail : {true, false}) {
        SCOPED_TRACE(fail);
        std::ofstream(target) << "OLD";
        MockExporter failing;
        failing.initResult = E_FAIL;
        IWOXVideoExport* wav = CreateWAVExport();
        ExportJobParams job = Job(a, fail ? static_cast<IWOXVideoExport*>(&failing) : wav, "");
        CExport run;
        EXPECT_EQ(run.Run(&job), fail ? E_FAIL : S_OK);
        wav->Release();
        std::ifstream in(target);
        const std::string content((std::istreambuf_iterator<char>(in)), {});
        if (fail)
            EXPECT_EQ(content, "OLD");
        else
            EXPECT_EQ(Soxi("-s", target), std::to_string(a->pi_Size));
        EXPECT_EQ(GetFileAttributesA((target + ".export-old").c_str()), INVALID_FILE_ATTRIBUTES);
    }
    EXPECT_NE(std::find(questions.begin(), questions.end(), "MessageBox"), questions.end());
    win32::SetAnswerHook(previous);
}
