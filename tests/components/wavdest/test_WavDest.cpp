// "wavdest.ax" loaded from its file between the export's sound source and the file writer: the
// files it leaves are read back by ffprobe and ffmpeg and must hold exactly the sound sent.
#include "wavdest/WavDest.h"

#include "TestSupport.h"
#include "dshow/DirectShowUtilities.h"
#include "dshow/DvFilters.h"
#include "dshow/graph.h"
#include "qzexport/QzExport.h"

#include <dshow/streams.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Lengths are in sample frames, one value for each channel: 48000 stereo frames are 96000 shorts
// or 192000 bytes.
struct Take {
    int channels;
    int rate;
    int frames;
    bool endOfStream; // else the graph is stopped with no end of stream
};

// Makes the same values for the same seed, and another pitch for another seed, so one take can't
// pass for another. The sine reaches 12000 and the added ramp runs from -48 to 48, so values stay
// within 12048 and fit a short. The index counts values, not frames, so the channels differ and a
// swap would show.
std::vector<short> Sound(const Take& t, int seed) {
    std::vector<short> s(size_t(t.frames) * size_t(t.channels));
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = short(std::lround(12000.0 * std::sin(0.001 * double(i) * (seed + 3)) + double(i % 97) - 48));
    return s;
}

std::string Module() {
    return std::string(WAVDEST_MODULE_DIR) + "/wavdest.ax";
}

// The registrations must come before Rig::Build, which creates the graph, the source and the
// writer by class id. The filter under test is made straight from its module file instead.
class WavDest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        ASSERT_TRUE(SUCCEEDED(dshow::RegisterGraphClasses()));
        ASSERT_TRUE(SUCCEEDED(RegisterQzExportFilters()));
        ASSERT_TRUE(SUCCEEDED(dshow::RegisterDvExportFilters()));
    }
};

// One graph: the export's sound source, the module's filter, the file writer.
class Rig {
public:
    // Gives back the references the rig holds, pins before their filters and the graph last. The
    // null checks matter because Build leaves at its first failed assertion and one case fills in
    // dest alone.
    ~Rig() {
        for (IPin* p : pins)
            p->Release();
        for (IUnknown* u : std::initializer_list<IUnknown*>{control, sound, source, dest, writer, graph})
            if (u)
                u->Release();
    }

    // Source -> WavDest -> FileWriter on path, in a fresh graph.
    void Build(const std::string& path, const Take& t) {
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                         reinterpret_cast<void**>(&graph)));
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_QZWavSourceFilter, nullptr, CLSCTX_INPROC_SERVER,
                                         IID_IBaseFilter, reinterpret_cast<void**>(&source)));
        ASSERT_EQ(S_OK, source->QueryInterface(IID_IQZWavSource, reinterpret_cast<void**>(&sound)));
        ASSERT_EQ(S_OK, dshow::CreateFilterFromModule(Module().c_str(), CLSID_WavDest, &dest));
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_FileWriter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                         reinterpret_cast<void**>(&writer)));
        // The filters have to be in the graph before ConnectDirect can join their pins.
        graph->AddFilter(source, u"Sound");
        graph->AddFilter(dest, WAVDEST_FILTER_NAME);
        graph->AddFilter(writer, u"WaveFileWriter");
        // Set before the pins are joined, since connecting is when both sides agree on a media
        // type.
        ASSERT_EQ(S_OK, sound->SetMediaType(&PcmType(t)));
        IFileSinkFilter* sink = nullptr;
        ASSERT_EQ(S_OK, writer->QueryInterface(IID_IFileSinkFilter, reinterpret_cast<void**>(&sink)));
        // Widens byte by byte, which gives the right name for a path of plain ASCII.
        std::u16string name(path.begin(), path.end());
        ASSERT_EQ(S_OK, sink->SetFileName(name.c_str(), nullptr));
        sink->Release();
        // ConnectDirect joins exactly these two pins and puts no converter between them, so the
        // filter gets the source's sound unchanged.
        ASSERT_EQ(S_OK, graph->ConnectDirect(Pin(source, PINDIR_OUTPUT), Pin(dest, PINDIR_INPUT), nullptr));
        ASSERT_EQ(S_OK, graph->ConnectDirect(Pin(dest, PINDIR_OUTPUT), Pin(writer, PINDIR_INPUT), nullptr));
        ASSERT_EQ(S_OK, graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control)));
    }

    // One run: the sound sent in pieces, then an end of stream or a plain stop.
    void Record(const Take& t, const std::vector<short>& s) {
        ASSERT_EQ(S_OK, control->Run());
        const int piece = 1000;
        // The position counts frames while the pointer moves by frames times channels. 30001
        // stereo frames go out as 30 pieces of 1000 and a last one of 1, which starts at value
        // 60000.
        for (int at = 0; at < t.frames; at += piece)
            ASSERT_EQ(S_OK, sound->DeliverSamples(s.data() + size_t(at) * size_t(t.channels),
                                                  uint32_t(std::min(piece, t.frames - at))));
        if (t.endOfStream) {
            // A null pointer with no frames is how the source is told that the stream ends.
            ASSERT_EQ(S_OK, sound->DeliverSamples(nullptr, 0));
            IMediaEvent* events = nullptr;
            ASSERT_EQ(S_OK, graph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&events)));
            LONG code = 0;
            // Waits up to ten seconds for the graph to report completion, so that Stop doesn't cut
            // off sound still on its way to the writer.
            EXPECT_EQ(S_OK, events->WaitForCompletion(10000, &code));
            EXPECT_EQ(EC_COMPLETE, code);
            events->Release();
        }
        // Without an end of stream, Stop is the only signal the filters get that the sound is
        // over, and the file must be complete all the same.
        ASSERT_EQ(S_OK, control->Stop());
    }

    // Returns a reference to the rig's own member, so callers can take its address, but the next
    // call overwrites it.
    const CMediaType& PcmType(const Take& t) {
        WAVEFORMATEX wf{};
        wf.wFormatTag = WAVE_FORMAT_PCM;
        wf.nChannels = WORD(t.channels);
        wf.nSamplesPerSec = DWORD(t.rate);
        wf.wBitsPerSample = 16;
        // Two bytes for each 16-bit value: stereo gives blocks of 4 bytes, and at 48000 Hz 192000
        // bytes a second.
        wf.nBlockAlign = WORD(2 * t.channels);
        wf.nAvgBytesPerSec = wf.nSamplesPerSec * wf.nBlockAlign;
        type = CMediaType();
        type.SetType(&MEDIATYPE_Audio);
        type.SetSubtype(&MEDIASUBTYPE_PCM);
        type.SetFormatType(&FORMAT_WaveFormatEx);
        type.SetFormat(reinterpret_cast<const BYTE*>(&wf), sizeof wf);
        return type;
    }
    // Finds the first pin of the given direction, or null when there is none. The result is
    // borrowed: the rig keeps the reference until it is destroyed, so callers must not release it.
    IPin* Pin(IBaseFilter* f, PIN_DIRECTION dir) {
        IEnumPins* list = nullptr;
        f->EnumPins(&list);
        IPin* p = nullptr;
        while (list && list->Next(1, &p, nullptr) == S_OK) {
            PIN_DIRECTION d;
            p->QueryDirection(&d);
            // Leaves the loop before the Release below, so the matching pin keeps the reference
            // that Next gave; the others are let go.
            if (d == dir)
                break;
            p->Release();
            p = nullptr;
        }
        if (list)
            list->Release();
        if (p)
            pins.push_back(p);
        return p;
    }

    IGraphBuilder* graph = nullptr;
    IBaseFilter* source = nullptr;
    IQZWavSource* sound = nullptr;
    IBaseFilter* dest = nullptr;
    IBaseFilter* writer = nullptr;
    IMediaControl* control = nullptr;
    std::vector<IPin*> pins;
    CMediaType type;
};

// What ffprobe says of the file's first stream, and its sound decoded by ffmpeg.
struct Read {
    // Codec, rate, channels and length, parted by commas. For a WAV file the length is counted in
    // sample frames, so a second of 48000 Hz stereo reads "pcm_s16le,48000,2,48000".
    std::string probe;
    std::vector<short> pcm;
};

// The exit codes of the two tools are not looked at. If the decoder writes no file, the sound
// comes back empty and the comparison in the test fails.
Read ReadBack(const std::string& path) {
    Read r;
    testsupport::RunCommand(
        "ffprobe -v error -show_entries stream=codec_name,sample_rate,channels,duration_ts "
        "-of csv=p=0 " +
            path,
        &r.probe);
    while (!r.probe.empty() && (r.probe.back() == '\n' || r.probe.back() == '\r'))
        r.probe.pop_back();
    const std::string raw = path + ".raw";
    testsupport::RunCommand("ffmpeg -nostdin -loglevel error -y -i " + path + " -f s16le -c:a pcm_s16le " +
                            raw);
    std::ifstream in(raw, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    r.pcm.resize(bytes.size() / 2);
    // Copies the raw bytes into shorts as they are, which relies on the machine being
    // little-endian like the s16le data.
    std::memcpy(r.pcm.data(), bytes.data(), r.pcm.size() * 2);
    return r;
}

TEST_F(WavDest, TheFileHoldsExactlyTheSoundSentHoweverTheRunEnds) {
    const Take takes[] = {
        {2, 48000, 48000, true},  // a second of stereo ended by its stream
        {2, 48000, 30001, false}, // stopped plainly, an odd length
        {1, 44100, 2500, true},   // mono, pieces shorter than the writer's buffers
        {2, 32000, 1, false},     // one sample frame
    };
    for (const Take& t : takes) {
        SCOPED_TRACE(testing::Message() << t.channels << " ch " << t.rate << " Hz " << t.frames
                                        << (t.endOfStream ? " ended" : " stopped"));
        testsupport::ScopedTempDir dir;
        const std::string path = dir.file("take.wav");
        // Declared after the directory, so the rig is destroyed first and lets go of the file
        // before the directory goes.
        Rig rig;
        rig.Build(path, t);
        // The seed comes from the length: 48000 frames give 1 and 30001 give 6.
        const std::vector<short> s = Sound(t, t.frames % 7);
        rig.Record(t, s);
        // Read while the graph still exists, so the file must be complete once Stop returns, not
        // only after the filters are released.
        const Read r = ReadBack(path);
        EXPECT_EQ(r.probe, "pcm_s16le," + std::to_string(t.rate) + "," + std::to_string(t.channels) + "," +
                               std::to_string(t.frames));
        // Compared as a plain truth value so that a failure prints the two sizes and not thousands
        // of samples.
        EXPECT_TRUE(r.pcm == s) << "decoded " << r.pcm.size() << " values of " << s.size();
    }
}

TEST_F(WavDest, ARunFromStoppedStartsANewFile) {
    testsupport::ScopedTempDir dir;
    const std::string path = dir.file("again.wav");
    // The second take is the shorter one, so anything left of the first 20000 frames would show in
    // the length or the sound.
    const Take first{2, 48000, 20000, true}, second{2, 48000, 5000, false};
    Rig rig;
    rig.Build(path, first);
    rig.Record(first, Sound(first, 1));
    const std::vector<short> s = Sound(second, 2);
    // Runs the same connected graph again without rebuilding it; the file name is not set a second
    // time.
    rig.Record(second, s);
    const Read r = ReadBack(path);
    EXPECT_EQ(r.probe, "pcm_s16le,48000,2,5000");
    EXPECT_TRUE(r.pcm == s);
}

TEST_F(WavDest, TheInputTakesLinearSoundOnly) {
    struct Case {
        const GUID* major;
        WORD tag;
        WORD bits;
        bool taken;
    } cases[] = {
        {&MEDIATYPE_Audio, WAVE_FORMAT_PCM, 16, true},
        {&MEDIATYPE_Audio, WAVE_FORMAT_IEEE_FLOAT, 32, true},
        {&MEDIATYPE_Audio, 0x0055 /* MPEG layer 3 */, 0, false},
        {&MEDIATYPE_Audio, WAVE_FORMAT_PCM, 0, false},
        {&MEDIATYPE_Video, WAVE_FORMAT_PCM, 16, false},
    };
    Rig rig;
    // No graph is built here: the rig only owns the filter and its pin, and the pin is asked while
    // unconnected.
    ASSERT_EQ(S_OK, dshow::CreateFilterFromModule(Module().c_str(), CLSID_WavDest, &rig.dest));
    IPin* in = rig.Pin(rig.dest, PINDIR_INPUT);
    ASSERT_TRUE(in);
    for (const Case& c : cases) {
        WAVEFORMATEX wf{};
        wf.wFormatTag = c.tag;
        wf.nChannels = 2;
        wf.nSamplesPerSec = 48000;
        wf.wBitsPerSample = c.bits;
        // Two channels of 16 bits give 4 bytes and of 32 bits 8; the rows with 0 bits give 0.
        wf.nBlockAlign = WORD(2 * c.bits / 8);
        CMediaType mt;
        // The subtype is left unset, so the answer has to rest on the major type and the wave
        // format. The video row carries a good PCM format, which leaves its major type as the only
        // ground for refusal.
        mt.SetType(c.major);
        mt.SetFormatType(&FORMAT_WaveFormatEx);
        mt.SetFormat(reinterpret_cast<const BYTE*>(&wf), sizeof wf);
        // A refused type is answered with S_FALSE, which is a success code, so a check with
        // SUCCEEDED would not tell the two apart.
        EXPECT_EQ(c.taken ? S_OK : S_FALSE, in->QueryAccept(&mt)) << "tag " << c.tag << " bits " << c.bits;
    }
}

} // namespace
