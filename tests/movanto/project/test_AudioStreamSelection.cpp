// Audio streams through a registered reader: without one nothing is counted or selected; with a
// fake reader of three streams the count, the refresh and the selection reach the reader and
// every object of the same medium, and the stream data go to the video's project.
#include "project/AudioStreamSelection.h"
#include "project/VideoDescriptionFile.h"

#include "model/ModelFileServices.h"
#include "model/ObjectSearch.h"

#include "../model/ArrangementFixture.h"

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// A reader with three audio streams that offers stream properties and stream data as two COM
// interfaces. It records what is set and handed back, and its switches let a test make reads fail
// (failGet) or hide the data interface (withData). The fixture owns it as a plain member, so its
// reference count is only a tally.
class FakeReader : public IReaderStreamProperties, public IReaderStreamData {
public:
    HRESULT QueryInterface(REFIID iid, void** out) override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        // Both bases derive from IUnknown, so a direct cast to it would be ambiguous. Going
        // through the properties interface gives the same pointer each time, as readerOf in SetUp
        // does too.
        if (iid == IID_IUnknown || iid == IID_IReaderStreamProperties)
            *out = static_cast<IReaderStreamProperties*>(this);
        else if (iid == IID_IReaderStreamData && withData)
            *out = static_cast<IReaderStreamData*>(this);
        else
            return E_NOINTERFACE;
        // Reached only when an interface was handed out, so a refused request leaves the count as
        // it was.
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs; }
    // Reaching zero deletes nothing, because the object is a member of the fixture. TearDown
    // checks that the count has returned to zero.
    ULONG Release() override { return --refs; }
    HRESULT GetProperty(REFGUID set, DWORD id, void* data, DWORD size, DWORD* returned) override {
        if (set != PROPSET_ReaderAudioStreams || size != 4 || failGet)
            return E_FAIL;
        // The count property answers 3, and every other id answers the selected stream.
        const int32_t v = id == READER_PROPERTY_AUDIO_STREAM_COUNT ? 3 : selected;
        std::memcpy(data, &v, 4);
        if (returned)
            *returned = 4;
        return S_OK;
    }
    HRESULT SetProperty(REFGUID set, DWORD id, const void* data, DWORD size) override {
        if (set != PROPSET_ReaderAudioStreams || id != READER_PROPERTY_AUDIO_STREAM || size != 4)
            return E_FAIL;
        std::memcpy(&selected, data, 4);
        sets.push_back(selected);
        return S_OK;
    }
    HRESULT GetStreamData(void* buffer, DWORD* size) override {
        // The data are fetched in two calls: a null buffer asks for the size, 6, and the next call
        // copies the bytes. They have no terminator, so the length must be carried along.
        if (!buffer) {
            *size = 6;
            return S_OK;
        }
        std::memcpy(buffer, "stream", 6);
        return S_OK;
    }
    HRESULT SetStreamData(const void* buffer, DWORD size, DWORD, DWORD) override {
        handedBack = std::string(static_cast<const char*>(buffer), size);
        return S_OK;
    }
    std::atomic<int> refs{0};
    int32_t selected = 1;
    bool failGet = false;
    bool withData = true;
    std::vector<int32_t> sets;
    std::string handedBack;
};

// The service functions in SetUp capture nothing, so they reach the reader and the reopen counter
// through these globals. SetUp sets both anew for each test.
FakeReader* g_reader = nullptr;
int g_reopened = 0;

class AudioStreamTest : public arrangementtest::ArrangementTest {
protected:
    void SetUp() override {
        ArrangementTest::SetUp();
        g_reader = &reader;
        g_reopened = 0;
        TMediaReaderServices s{};
        s.readerOf = [](ProjektInfo* p) -> IUnknown* {
            // An object without a medium leads to a null project and so to no reader, which is why
            // the third object counts 0 streams.
            if (!p || !g_reader)
                return nullptr;
            // The caller gets a reference of its own and has to release it. One that is kept shows
            // up as a non-zero count in TearDown.
            g_reader->AddRef();
            return static_cast<IReaderStreamProperties*>(g_reader);
        };
        s.reopen = [](ProjektInfo*, IUnknown*) {
            ++g_reopened;
            return true;
        };
        s.formatLike = [](const SampleInfo*, IUnknown*) { return true; };
        SetMediaReaderServices(&s);
        arrangement = NewArrangement(2);
        medium = NewArrangement(1); // stands for the medium's wave project
        first = AddObject(arrangement, 0, 0, 100);
        second = AddObject(arrangement, 1, 200, 300);
        other = AddObject(arrangement, 1, 400, 500);
        // The first two objects share the medium although they lie on different tracks. The third
        // shares the track of the second but has no medium, so it must stay untouched by every
        // selection.
        first->ple_PI = second->ple_PI = medium;
        first->ple_AudioStream = second->ple_AudioStream = other->ple_AudioStream = AUDIO_STREAM_UNSET;
    }
    void TearDown() override {
        SetMediaReaderServices(nullptr);
        g_reader = nullptr;
        // The links to the medium are cut before the base class takes the projects down.
        for (PlayListEntry* o : {first, second, other})
            o->ple_PI = nullptr;
        EXPECT_EQ(reader.refs.load(), 0); // every reference given back
        ArrangementTest::TearDown();
    }
    FakeReader reader;
    ProjektInfo* arrangement = nullptr;
    ProjektInfo* medium = nullptr;
    PlayListEntry* first = nullptr;
    PlayListEntry* second = nullptr;
    PlayListEntry* other = nullptr;
};

TEST_F(AudioStreamTest, WithoutAReaderNothingIsCountedOrSelected) {
    SetMediaReaderServices(nullptr);
    EXPECT_EQ(GetAudioStreamCount(first), 0);
    RefreshObjectAudioStream(first);
    SelectAudioStream(arrangement, first, nullptr, 2, true);
    EXPECT_EQ(first->ple_AudioStream, AUDIO_STREAM_UNSET);
    EXPECT_FALSE(ReaderDeliversRGB32(medium));
    EXPECT_FALSE(IsMediaFormatKey(medium, 5));
}

TEST_F(AudioStreamTest, CountAndRefreshReadTheReadersProperties) {
    EXPECT_EQ(GetAudioStreamCount(first), 3);
    EXPECT_EQ(GetAudioStreamCount(other), 0); // no medium
    RefreshObjectAudioStream(first);
    EXPECT_EQ(first->ple_AudioStream, 1);
    reader.failGet = true;
    EXPECT_EQ(GetAudioStreamCount(first), 0);
    // 2 differs from the 1 the reader has selected, so a refresh that wrote anything in spite of
    // the failed read would be seen.
    first->ple_AudioStream = 2;
    RefreshObjectAudioStream(first);
    EXPECT_EQ(first->ple_AudioStream, 2); // a failed read changes nothing
}

// Each case lists the numbers that must reach the reader, in order, then the stream of both
// objects and the number of reopenings. With reload, stream 2 is set once and both objects take
// it. Without reload it is set twice and only the object asked for changes.
TEST_F(AudioStreamTest, SelectionReachesTheReaderAndEveryObjectOfTheMedium) {
    struct Case {
        int32_t n;
        bool reload;
        std::vector<int32_t> sets;
        int32_t firstStream, secondStream;
        int reopened;
    } cases[] = {
        {8, true, {}, AUDIO_STREAM_UNSET, AUDIO_STREAM_UNSET, 0}, // beyond the last stream
        {2, true, {2}, 2, 2, 1},
        {2, false, {2, 2}, 2, AUDIO_STREAM_UNSET, 1},   // without reload: set again and reopened
        {-1, false, {-1, 0}, 0, AUDIO_STREAM_UNSET, 1}, // an unset number becomes 0
    };
    for (const Case& c : cases) {
        // The trace number joins the two inputs: 21 is stream 2 with reload, 20 the same without
        // it, and -10 is stream -1 without it.
        SCOPED_TRACE(c.n * 10 + c.reload);
        // The recorded calls, the streams of the objects and the reader's own selection are put
        // back, so each case starts from stream 1 and unset objects.
        reader.sets.clear();
        g_reopened = 0;
        first->ple_AudioStream = second->ple_AudioStream = AUDIO_STREAM_UNSET;
        reader.selected = 1;
        SelectAudioStream(arrangement, first, nullptr, c.n, c.reload);
        EXPECT_EQ(reader.sets, c.sets);
        EXPECT_EQ(first->ple_AudioStream, c.firstStream);
        EXPECT_EQ(second->ple_AudioStream, c.secondStream);
        EXPECT_EQ(g_reopened, c.reopened);
        EXPECT_EQ(other->ple_AudioStream, AUDIO_STREAM_UNSET);
    }
    // Without an arrangement or without an object the call just has to return. TearDown still
    // checks that no reference was kept.
    SelectAudioStream(nullptr, first, nullptr, 1, true);
    SelectAudioStream(arrangement, nullptr, nullptr, 1, true);
}

// An audio object under its video: the stream data are asked, handed back and kept with the
// video's project, whose recorded-audio link and description file follow; a stream some object
// already played asks nothing.
TEST_F(AudioStreamTest, AFirstSelectionKeepsTheStreamDataWithTheVideo) {
    ProjektInfo* sound = NewArrangement(1);
    std::strcpy(sound->pi_FileName, "Clip.WAV");
    std::strcpy(sound->pi_DirName, folder.path().c_str());
    std::strcpy(medium->pi_FileName, "Clip.avi");
    std::strcpy(medium->pi_DirName, folder.path().c_str());
    testsupport::WriteFileText(folder.file("Clip.avi"), "media");
    SampleInfo* videoSample = Track(medium, 0);
    SampleInfo* audioSample = Track(sound, 0);
    // The samples' flags are changed for this test only. They are kept here and put back at the
    // end, before the fixture is taken down.
    const uint32_t videoFlags = videoSample->si_Flags, audioFlags = audioSample->si_Flags;
    // The same group of bits is cleared on both samples before each gets a single bit, 0x10 for
    // the video and 0x01 for the audio. The remaining bits keep their values.
    videoSample->si_Flags = (videoFlags & ~0x2033u) | 0x10u;
    audioSample->si_Flags = (audioFlags & ~0x2033u) | 0x01u;
    PlayListEntry* audio = AddObject(arrangement, 1, 0, 100);
    audio->ple_PI = sound;
    audio->ple_Sample = audioSample;
    // These two positions come back below as the source words of the video's project.
    audio->ple_StartSample = 480;
    audio->ple_EndSample = 9600;
    audio->ple_AudioStream = AUDIO_STREAM_UNSET;
    first->ple_Sample = videoSample;
    first->ple_Group = audio->ple_Group = 7; // partners
    RegisterVideoDescriptionServices();

    SelectAudioStream(arrangement, audio, nullptr, 2, true);
    EXPECT_EQ(reader.handedBack, "stream");
    ASSERT_NE(medium->pi_StreamData, nullptr);
    // The stored bytes are not terminated, so the string is built with an explicit length of 6.
    EXPECT_EQ(std::string(static_cast<const char*>(medium->pi_StreamData), 6), "stream");
    EXPECT_EQ(medium->pi_StreamDataSize, 6);
    EXPECT_STREQ(medium->pi_RecordedAudioFilePath, folder.file("Clip.WAV").c_str());
    EXPECT_TRUE(medium->pi_Flags & 0x20000000u);
    EXPECT_EQ(medium->pi_SourceWords[0], 480);
    EXPECT_EQ(medium->pi_SourceWords[1], 9600);
    // In the name of the description file the dot of "Clip.avi" becomes an underscore, so the
    // extension of the medium stays visible.
    EXPECT_TRUE(std::filesystem::exists(folder.file("Clip_avi.AVD")));

    // The record is emptied first, so an empty string after the second call proves that
    // SetStreamData was not called again.
    reader.handedBack.clear();
    SelectAudioStream(arrangement, audio, nullptr, 2, true); // stream 2 already plays
    EXPECT_EQ(reader.handedBack, "");

    // The services registered in this test are removed and the borrowed samples unhooked here.
    // TearDown cuts the medium links of its own three objects only, so the link of the extra audio
    // object has to be cut as well.
    SetModelFileServices(nullptr);
    videoSample->si_Flags = videoFlags;
    audioSample->si_Flags = audioFlags;
    first->ple_Sample = nullptr;
    audio->ple_Sample = nullptr;
    audio->ple_PI = nullptr;
}

} // namespace
