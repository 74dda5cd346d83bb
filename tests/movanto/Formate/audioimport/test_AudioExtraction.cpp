// The split of a reader's audio judged from outside: six tones merged by sox come out as three
// stereo wave files equal to sox's own remix of the same channels, with the length soxi reads;
// Escape and a full disk leave nothing behind.
#include "Formate/audioimport/AudioExtraction.h"

#include "Formate/import/AudioReader.h"
#include "audio/samples/SbGlobals.h"
#include "model/ProjektConstruction.h"
#include "model/records/CountedList.h"
#include "model/records/ProjektInfo.h"

#include "TestSupport.h"

#include <windows.h>
#include <win32/messagebox.h>
#include <win32/userinject.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Feeds sox-made wave files through SplitReaderAudio and ImportObjectAudio and checks the written
// files with soxi and by comparing decoded samples. The fixture starts the sample base, keeps the
// text of message boxes in shown, and removes leftover projects before the base is freed.
// SpyReader stands between the split and the real wave reader to press Escape or report a huge
// length, while KindReader gives a project a stream kind with that wave reader behind it. A last
// test steps the Escape check of CWorkSimple directly.
std::string Shell(const std::string& command) {
    std::string out;
    EXPECT_EQ(testsupport::RunCommand(command, &out), 0) << command;
    return out;
}

// A file that can't be opened gives an empty string, so comparisons of two results need a size
// check beside them to mean something.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The samples sox decodes from a file, as raw signed 16-bit bytes.
std::string SoxRaw(const testsupport::ScopedTempDir& dir, const std::string& path) {
    // The same scratch file is overwritten on every call; that works because the bytes are already
    // in memory when the function returns.
    const std::string raw = dir.file("decoded.raw");
    // -D turns dithering off, so decoding the same samples twice gives the same bytes.
    Shell("sox -D '" + path + "' -b 16 -e signed -t raw '" + raw + "'");
    return ReadAll(raw);
}

// A reader over the wave reader that presses Escape while it delivers a given buffer, or reports
// a length of its own.
class SpyReader final : public CBasicAudioReaderBase {
public:
    // Takes over the caller's reference to inner and gives it back in the destructor, so the
    // caller must not release inner itself.
    explicit SpyReader(IWOXBasicAudioReader* inner) : m_inner(inner) {}
    ~SpyReader() override {
        // Lets go of the key that GetAudioBuffer may have pressed; a key left down would cancel
        // the work of later tests in the same process.
        win32::InjectKey(VK_ESCAPE, false);
        m_inner->Release();
    }
    STDMETHODIMP CheckAudioFile(const char* path) override { return m_inner->CheckAudioFile(path); }
    STDMETHODIMP OpenAudio(const char* path, const WOXAudioReaderState* state, int32_t flags,
                           IUnknown* ui) override {
        return m_inner->OpenAudio(path, state, flags, ui);
    }
    STDMETHODIMP CloseAudio() override {
        ++closes;
        return m_inner->CloseAudio();
    }
    STDMETHODIMP GetAudioInfo(WOXAudioReaderInfo* info, int32_t mode) override {
        const HRESULT hr = m_inner->GetAudioInfo(info, mode);
        // The block size is raised together with the length: 2147483647 frames of 65520 bytes come
        // to about 140 terabytes. A failed call keeps its result and its untouched info.
        if (SUCCEEDED(hr) && lengthOverride > 0) {
            info->ari_Length = lengthOverride;
            info->ari_Format.nBlockAlign = 0xFFF0;
        }
        return hr;
    }
    STDMETHODIMP BeginAudioRead(int32_t a, int32_t b) override { return m_inner->BeginAudioRead(a, b); }
    STDMETHODIMP EndAudioRead() override { return m_inner->EndAudioRead(); }
    STDMETHODIMP GetAudioBuffer(int64_t start, void* buffer, int32_t bytes, int32_t reserved) override {
        // Counted before the comparison, so escapeAtRead = 2 presses the key during the second
        // read and the default 0 never matches. The buffer of that read is still delivered.
        ++reads;
        if (reads == escapeAtRead)
            win32::InjectKey(VK_ESCAPE, true);
        return m_inner->GetAudioBuffer(start, buffer, bytes, reserved);
    }
    STDMETHODIMP GetAudioFileDetails(void* details) override { return m_inner->GetAudioFileDetails(details); }

    int escapeAtRead = 0;
    int64_t lengthOverride = 0;
    int reads = 0;
    int closes = 0;

private:
    IWOXBasicAudioReader* m_inner;
};

class AudioExtractionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(InitSampleBase(), 1);
        // Answers each question with its default, so that no message box waits for a user, and
        // keeps the text for the checks.
        m_previous = win32::SetAnswerHook([this](const win32::Question& q) {
            shown.push_back(q.text);
            return q.defaultAnswer;
        });
    }
    void TearDown() override {
        win32::SetAnswerHook(m_previous);
        // Takes the first project again on each round, so the loop relies on DeleteProjekt
        // unlinking it. The list belongs to SampleBase and has to be emptied before
        // FreeSampleBase().
        while (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_ProjektList)) {
            p->pi_Flags |= PI_FLAG_KEEP_ON_DISK;
            DeleteProjekt(p);
        }
        FreeSampleBase();
    }
    // One tone per channel (2 s so that the split takes several steps), merged by sox.
    std::string MakeTones(int channels) {
        std::string inputs;
        for (int c = 0; c < channels; ++c) {
            const std::string tone = dir.file("tone" + std::to_string(c) + ".wav");
            // Channel c gets 300 + 150 * c Hz, so six channels run from 300 to 1050 Hz and a
            // swapped or doubled channel shows up in the comparison.
            Shell("sox -n -r 44100 -b 16 -c 1 '" + tone + "' synth 2 sine " + std::to_string(300 + 150 * c) +
                  " vol 0.5");
            inputs += " '" + tone + "'";
        }
        const std::string path = dir.file("source" + std::to_string(channels) + ".wav");
        // -M puts each mono input on a channel of its own, in the order of the inputs. A single
        // tone has nothing to merge with and is copied.
        Shell(channels > 1 ? "sox -M" + inputs + " '" + path + "'" : "cp" + inputs + " '" + path + "'");
        return path;
    }
    // Lists every entry whatever its extension, so an empty result also rules out temporary files.
    std::vector<std::string> WavesIn(const std::string& folder) const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder))
            names.push_back(e.path().filename().string());
        return names;
    }

    testsupport::ScopedTempDir dir;
    std::vector<std::string> shown;

private:
    win32::AnswerHook m_previous;
};

TEST_F(AudioExtractionTest, SixChannelsGiveThreeStereoFilesEqualToSoxRemix) {
    const std::string source = MakeTones(6);
    const std::string out = dir.file("out");
    fs::create_directory(out);
    IWOXBasicAudioReader* reader = CreateACMReader();
    ProjektInfo* made[3] = {};
    ASSERT_TRUE(
        SplitReaderAudio(nullptr, reader, source.c_str(), made, 3, 0, (out + "/Concert.avi").c_str(), 0));
    reader->Release();
    const std::string samples = Shell("soxi -s '" + source + "'");
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(made[i], nullptr);
        EXPECT_STREQ(made[i]->pi_SourceFileName, source.c_str());
        // The extension of the requested name is replaced and a one-based, two-digit number added:
        // Concert.avi becomes Concert_01.WAV to Concert_03.WAV.
        const std::string file = out + "/Concert_0" + std::to_string(i + 1) + ".WAV";
        const std::string ref = dir.file("remix" + std::to_string(i) + ".wav");
        // remix counts channels from 1: output 0 takes channels 1 and 2, output 2 takes 5 and 6.
        Shell("sox '" + source + "' '" + ref + "' remix " + std::to_string(2 * i + 1) + " " +
              std::to_string(2 * i + 2));
        EXPECT_EQ(Shell("soxi -c '" + file + "'"), "2\n");
        EXPECT_EQ(Shell("soxi -s '" + file + "'"), samples);
        const std::string ours = SoxRaw(dir, file);
        // Two 16-bit channels make 4 bytes a sample frame: 2 s at 44100 Hz are 88200 frames and
        // 352800 bytes. stoul stops at the newline that soxi prints.
        EXPECT_EQ(ours.size(), std::stoul(samples) * 4);
        // Compared inside EXPECT_TRUE so that a failure names the file instead of printing the raw
        // sample bytes.
        EXPECT_TRUE(ours == SoxRaw(dir, ref)) << file;
    }
}

TEST_F(AudioExtractionTest, OneOutputKeepsStereoOrMono) {
    struct Case {
        int channels;
        const char* expected;
    };
    for (const Case c : {Case{2, "2\n"}, Case{1, "1\n"}}) {
        SCOPED_TRACE(c.channels);
        const std::string source = MakeTones(c.channels);
        IWOXBasicAudioReader* reader = CreateACMReader();
        ProjektInfo* made[1] = {};
        const std::string target = dir.file("single" + std::to_string(c.channels) + ".wav");
        // Here the reader is the first argument, in the six-channel test the second; the split
        // accepts it in either place.
        ASSERT_TRUE(SplitReaderAudio(reader, nullptr, source.c_str(), made, 1, 0, target.c_str(), 0));
        reader->Release();
        ASSERT_NE(made[0], nullptr);
        // With a single output no number is added, but the extension still changes to upper case,
        // which makes a different name on a case-sensitive file system.
        const std::string file = dir.file("single" + std::to_string(c.channels) + ".WAV");
        EXPECT_EQ(Shell("soxi -c '" + file + "'"), c.expected);
        EXPECT_TRUE(SoxRaw(dir, file) == SoxRaw(dir, source));
    }
}

TEST_F(AudioExtractionTest, EscapeDuringTheSplitLeavesNoProjectAndNoFile) {
    const std::string source = MakeTones(6);
    const std::string out = dir.file("escape");
    fs::create_directory(out);
    // The spy owns the wave reader from here on, so one Release() of the spy at the end covers
    // both.
    auto* spy = new SpyReader(CreateACMReader());
    spy->escapeAtRead = 2;
    ProjektInfo* made[3] = {};
    EXPECT_FALSE(
        SplitReaderAudio(spy, nullptr, source.c_str(), made, 3, 0, (out + "/Concert.wav").c_str(), 0));
    // The counters have to be read before Release(), which gives up the test's reference to the
    // spy.
    EXPECT_EQ(spy->reads, 2);  // the step after the press did not run
    EXPECT_EQ(spy->closes, 1); // opened by the split, closed by it
    spy->Release();
    for (ProjektInfo* p : made)
        EXPECT_EQ(p, nullptr);
    EXPECT_EQ(CountedListFirst<ProjektInfo>(SampleBase->sb_ProjektList), nullptr);
    // The message after << is evaluated only when the check fails, so front() isn't called on an
    // empty vector.
    EXPECT_TRUE(WavesIn(out).empty()) << WavesIn(out).front();
}

TEST_F(AudioExtractionTest, TooLittleSpaceIsToldBeforeAnythingIsMade) {
    const std::string source = MakeTones(6);
    const std::string out = dir.file("full");
    fs::create_directory(out);
    auto* spy = new SpyReader(CreateACMReader());
    spy->lengthOverride = INT32_MAX; // 65520 bytes a frame: far beyond any disk here
    ProjektInfo* made[3] = {};
    const std::string target = out + "/Concert.wav";
    EXPECT_FALSE(SplitReaderAudio(spy, nullptr, source.c_str(), made, 3, 0, target.c_str(), 0));
    // No read at all: the space check comes before the first buffer is fetched.
    EXPECT_EQ(spy->reads, 0);
    spy->Release();
    // Has to be an ASSERT, because the next line indexes the first message.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find(target), std::string::npos) << shown[0];
    EXPECT_TRUE(WavesIn(out).empty());
    EXPECT_EQ(CountedListFirst<ProjektInfo>(SampleBase->sb_ProjektList), nullptr);
}

TEST_F(AudioExtractionTest, BadArgumentsGiveNothing) {
    const std::string source = MakeTones(2);
    IWOXBasicAudioReader* reader = CreateACMReader();
    ProjektInfo* made[3] = {};
    const std::string target = dir.file("bad.wav");
    // Two outputs are refused for this stereo source, although one output from the same file is
    // accepted in OneOutputKeepsStereoOrMono.
    EXPECT_FALSE(SplitReaderAudio(nullptr, reader, source.c_str(), made, 2, 0, target.c_str(), 0));
    // One of the two reader arguments must be set.
    EXPECT_FALSE(SplitReaderAudio(nullptr, nullptr, source.c_str(), made, 1, 0, target.c_str(), 0));
    EXPECT_FALSE(SplitReaderAudio(nullptr, reader, nullptr, made, 1, 0, target.c_str(), 0));
    // Three stereo outputs need six channels.
    EXPECT_FALSE(SplitReaderAudio(nullptr, reader, source.c_str(), made, 3, 0, target.c_str(), 0));
    EXPECT_FALSE(
        SplitReaderAudio(nullptr, reader, dir.file("missing.wav").c_str(), made, 1, 0, target.c_str(), 0));
    reader->Release();
    // Looks for the upper-case extension, since that is the name the split would have written for
    // bad.wav.
    EXPECT_FALSE(fs::exists(dir.file("bad.WAV")));
    // The default exporter is the pooled exporter module's.
    IUnknown* exporter = CreateDefaultExporter();
    ASSERT_NE(exporter, nullptr);
    exporter->Release();
}

// A media file's reader as the source project carries it: its stream kind, and the wave reader
// behind it for the audio.
class KindReader final : public IWOXVideoStream {
public:
    // Takes over the reference to audio, which the destructor releases.
    KindReader(uint32_t kind, IWOXBasicAudioReader* audio) : m_kind(kind), m_audio(audio) {}
    ~KindReader() { m_audio->Release(); }
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IWOXBasicAudioReader) {
            // The caller releases the interface it receives, so it needs a reference of its own
            // besides the one held here.
            m_audio->AddRef();
            *out = m_audio;
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The counts are fixed because the object lives on the test's stack; Release() must not delete
    // it.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP CheckFile(const char*, uint32_t*, uint32_t*) override { return S_OK; }
    STDMETHODIMP InitVideoStream(const char*, GUID, uint32_t) override { return S_OK; }
    STDMETHODIMP CloseVideoStream() override { return S_OK; }
    STDMETHODIMP GetStreamInfo(VideoStreamInfo* info) override {
        // Writes the kind and leaves the other fields as the caller set them.
        info->vsi_FormatCode = m_kind;
        return S_OK;
    }
    STDMETHODIMP BeginFrameRead(uint32_t, uint32_t, uint32_t) override { return S_OK; }
    STDMETHODIMP EndFrameRead() override { return S_OK; }
    STDMETHODIMP GetVideoFrame(uint32_t, int64_t*, int64_t*, BITMAPINFOHEADER**, uint32_t,
                               uint32_t) override {
        return E_NOTIMPL;
    }
    STDMETHODIMP QueryState(uint32_t, uint32_t, uint32_t, uint32_t) override { return E_NOTIMPL; }
    STDMETHODIMP GetStreamTime(uint32_t, uint32_t, int64_t*) override { return E_NOTIMPL; }

private:
    uint32_t m_kind;
    IWOXBasicAudioReader* m_audio;
};

TEST_F(AudioExtractionTest, SixChannelMediaOfTheSplitKindsBecomeThreeProjects) {
    const std::string six = MakeTones(6);
    const std::string two = MakeTones(2);
    struct Case {
        uint32_t kind;
        const std::string* media;
        int32_t result;
    };
    // Three projects need both six channels and one of the kinds multichannel, mixed or surround.
    // Six channels of kind none or plain give 1, and so does a multichannel kind with two
    // channels.
    const Case cases[] = {{AUDIO_KIND_MULTICHANNEL, &six, 3}, {AUDIO_KIND_MIXED, &six, 3},
                          {AUDIO_KIND_SURROUND, &six, 3},     {AUDIO_KIND_NONE, &six, 1},
                          {AUDIO_KIND_MULTICHANNEL, &two, 1}, {AUDIO_KIND_PLAIN, &six, 1}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + *c.media);
        KindReader reader(c.kind, CreateACMReader());
        // Declared after reader, so it is destroyed first and its pi_VideoReader never outlives
        // the reader it points to.
        auto source = std::make_unique<ProjektInfo>();
        source->pi_VideoReader = &reader;
        ProjektInfo* made = nullptr;
        // The running number gives each case file names of its own, so a file left by an earlier
        // case can't satisfy the check below.
        const std::string target = dir.file("media" + std::to_string(++n) + ".mts");
        EXPECT_EQ(ImportObjectAudio(c.media->c_str(), nullptr, nullptr, 0, source.get(), &made, 0,
                                    target.c_str(), 0),
                  c.result);
        // A result of 1 leaves both the pointer and the imported flag unset; they change together
        // with the result 3.
        EXPECT_EQ(made != nullptr, c.result == 3);
        EXPECT_EQ((source->pi_Flags & PI_FLAG_AUDIO_IMPORTED) != 0, c.result == 3);
        if (made) {
            EXPECT_EQ(Shell("soxi -c '" + dir.file("media" + std::to_string(n) + "_03.WAV") + "'"), "2\n");
        }
    }
    // No reader: nothing to copy.
    auto bare = std::make_unique<ProjektInfo>();
    ProjektInfo* made = nullptr;
    // Without a reader the result is 1 as well, the same as for media that isn't split.
    EXPECT_EQ(ImportObjectAudio(six.c_str(), nullptr, nullptr, 0, bare.get(), &made, 0, nullptr, 0), 1);
    EXPECT_EQ(made, nullptr);
}

TEST_F(AudioExtractionTest, WorkStepStopsTheModuleOnEscape) {
    CWorkSimple work;
    EXPECT_EQ(work.WorkStart(0, 0, 0, 100, 0, 0), 0);
    EXPECT_EQ(work.WorkStep(10, 0), 0);
    win32::InjectKey(VK_ESCAPE, true);
    // A step reports E_FAIL while the key is down. The abort isn't remembered: once the key is up,
    // the next step returns 0 again.
    EXPECT_EQ(work.WorkStep(20, 0), E_FAIL);
    win32::InjectKey(VK_ESCAPE, false);
    EXPECT_EQ(work.WorkStep(30, 0), 0);
    EXPECT_EQ(work.WorkEnd(), 0);
}

} // namespace
