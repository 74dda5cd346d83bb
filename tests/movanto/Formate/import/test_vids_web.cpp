// The web stream source: its ring buffer, the play-list and shortcut resolver (hostile XML
// included), the play list written for direct Windows Media addresses (checked by xmllint), and the
// stream over a scripted streaming reader: forwarding, audio mode, and the audio engine's pulls.
#include "Formate/import/vids_web.h"

#include "Formate/import/WebPlayList.h"
#include "Formate/import/WebStreamReader.h"
#include "TestSupport.h"

#include <mmsystem.h>
#include <objbase.h>
#include <uuids.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Makes test bytes whose pattern shifts by one after each 251 bytes, so it does not repeat at 256:
// byte 0 is 0 while byte 256 is 1792 + 1, which is 1 in eight bits. Data displaced by a whole 256
// bytes would therefore still fail a comparison. A different start value keeps two ramps apart.
Bytes Ramp(size_t n, uint8_t from = 0) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = uint8_t(from + i * 7 + i / 251);
    return b;
}

// WriteQueue has to enlarge the buffer by itself here, since the test never calls Grow. The
// capacity after the write is larger than the 300000 bytes held, and reading exactly that many
// must bring the fill back to zero.
TEST(RingBufferQueue, GrowsByDoublingAndKeepsEveryByte) {
    CRingBufferQueue q;
    ASSERT_EQ(q.Reserve(WEB_QUEUE_START_BYTES), 1);
    const Bytes data = Ramp(300000);
    ASSERT_EQ(q.WriteQueue(data.data(), uint32_t(data.size())), 1);
    EXPECT_EQ(q.Capacity(), 352800u);
    EXPECT_EQ(q.Fill(), 300000u);
    Bytes out(data.size());
    ASSERT_EQ(q.ReadQueue(out.data(), uint32_t(out.size())), 1);
    EXPECT_EQ(out, data);
    EXPECT_EQ(q.Fill(), 0u);
}

TEST(RingBufferQueue, WrappedDataStaysInOrderAcrossGrow) {
    // New capacity after a queue of 10 holding 8 bytes of which 4 wrapped round: less room than
    // the wrapped part, just enough, and more.
    for (const uint32_t grown : {12u, 14u, 40u}) {
        SCOPED_TRACE(grown);
        // With a capacity of 10, writing 8 and reading 6 leaves bytes 6 and 7 at offsets 6 and 7.
        // The next 6 bytes take offsets 8 and 9 and then 0 to 3. Growing to 12 adds 2 places for
        // the 4 wrapped bytes, 14 adds exactly 4, and 40 adds 30.
        CRingBufferQueue q;
        ASSERT_EQ(q.Reserve(10), 1);
        const Bytes data = Ramp(14);
        Bytes scratch(6);
        ASSERT_EQ(q.WriteQueue(data.data(), 8), 1);
        ASSERT_EQ(q.ReadQueue(scratch.data(), 6), 1);
        ASSERT_EQ(q.WriteQueue(data.data() + 8, 6), 1); // 6..13 held, 10..13 at the start
        ASSERT_EQ(q.Grow(grown), 1);
        EXPECT_EQ(q.Capacity(), grown);
        // More data after the grow continues behind the old.
        const Bytes more = Ramp(grown - 8, 100);
        // The 8 bytes held plus grown - 8 new ones fill the queue to the brim, so a wrong write
        // position after the grow would overwrite old data or leave a gap.
        ASSERT_EQ(q.WriteQueue(more.data(), uint32_t(more.size())), 1);
        Bytes out(grown);
        ASSERT_EQ(q.ReadQueue(out.data(), grown), 1);
        // Bytes 0 to 5 were read before the grow, so the old part of the expected data starts at
        // 6.
        Bytes expected(data.begin() + 6, data.end());
        expected.insert(expected.end(), more.begin(), more.end());
        EXPECT_EQ(out, expected);
    }
}

// Asking for more than is held still succeeds, and the caller gets no count of the bytes
// delivered. Null pointers and zero sizes answer 0 instead.
TEST(RingBufferQueue, ShortReadsAndBadArguments) {
    CRingBufferQueue q;
    EXPECT_EQ(q.Reserve(0), 0);
    ASSERT_EQ(q.Reserve(64), 1);
    const Bytes data = Ramp(40);
    ASSERT_EQ(q.WriteQueue(data.data(), 40), 1);
    // The filler value shows where copying stopped: after a read of 100 from a queue holding 40,
    // bytes 40 to 99 must keep it.
    Bytes out(100, 0xEE);
    EXPECT_EQ(q.ReadQueue(out.data(), 100), 1);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), out.begin()));
    EXPECT_EQ(out[40], 0xEE);
    EXPECT_EQ(out[99], 0xEE);
    EXPECT_EQ(q.WriteQueue(nullptr, 5), 0);
    EXPECT_EQ(q.WriteQueue(data.data(), 0), 0);
    EXPECT_EQ(q.ReadQueue(nullptr, 5), 0);
    EXPECT_EQ(q.ReadQueue(out.data(), 0), 0);
    EXPECT_EQ(q.Grow(0), 0);
    // Reserve empties the queue but keeps a larger buffer.
    ASSERT_EQ(q.WriteQueue(data.data(), 40), 1);
    // A smaller request does not shrink the buffer: the capacity stays at 64 although 16 was asked
    // for, and the 40 bytes just written are dropped.
    ASSERT_EQ(q.Reserve(16), 1);
    EXPECT_EQ(q.Fill(), 0u);
    EXPECT_EQ(q.Capacity(), 64u);
}

// ---------------------------------------------------------------------------------------------

TEST(WebPlayList, ResolvesTheHrefOfPlayListsAndShortcuts) {
    testsupport::ScopedTempDir dir;
    // The list that both shortcuts below point to. Its second entry spells HREF in capitals and
    // has a title after it, so resolving it to second.wma needs a match that ignores case and
    // takes the last address, not the last attribute.
    const std::string asx = dir.file("list.asx");
    testsupport::WriteFileText(asx,
                               "<asx version=\"3.0\"><title>x</title>\n"
                               "<entry><ref href=\"http://h/first.wma\"/></entry>\n"
                               "<entry><ref HREF=\"http://h/second.wma\" title=\"Second\"/></entry></asx>\n");
    struct Case {
        const char* name;
        const char* text; // null: the file is not written
        HRESULT answer;
        // Expected text after the call. It is empty for the failures and also for a well-formed
        // list without an href, which still answers S_OK.
        std::string address;
    };
    const Case cases[] = {
        // The last href of the walk, never a later attribute of its node.
        {"a.ASX", "<asx><entry><ref href=\"http://h/a.wma\" title=\"The title\"/></entry></asx>", S_OK,
         "http://h/a.wma"},
        {"b.xml", "<ruvi><entry><href href=\"mms://h/b.wmv\"/></entry></ruvi>", S_OK, "mms://h/b.wmv"},
        {"c.xml", "<ruvi><entry/></ruvi>", S_OK, ""},
        {"d.url", "[InternetShortcut]\nURL=", S_OK, "http://h/second.wma"}, // URL filled in below
        {"e.url", "[InternetShortcut]\nURL=\n[DEFAULT]\nbaseurl=", S_OK, "http://h/second.wma"},
        {"f.url", "[InternetShortcut]\nURL=ftp://h/list.asx\n", E_FAIL, ""},
        {"g.asx", "<asx><entry><ref href=\"http://h/a.wma\">", E_FAIL, ""},
        {"h.asx", "", E_FAIL, ""},
        {"i.asx", "\x89PNG\r\n\x1a\n", E_FAIL, ""},
        {"j.txt", "<asx><ref href=\"http://h/a.wma\"/></asx>", E_FAIL, ""},
        {"missing.asx", nullptr, E_FAIL, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const std::string path = dir.file(k.name);
        if (k.text) {
            std::string text = k.text;
            // A text ending in "=" is a shortcut waiting for the path of list.asx, which is known
            // only at run time. The size test must come first: for the empty text of h.asx, size()
            // - 1 wraps round and compare would throw std::out_of_range.
            if (text.size() > 2 && text.compare(text.size() - 1, 1, "=") == 0)
                text += asx + "\n";
            testsupport::WriteFileText(path, text);
        }
        // Starting from a non-empty value proves that the resolver clears the address on failure
        // rather than leaving the caller's old one in place.
        std::string address = "old";
        EXPECT_EQ(ResolveWebStreamAddress(path.c_str(), &address), k.answer);
        EXPECT_EQ(address, k.address);
    }
}

TEST(WebPlayList, ExternalEntitiesAndDtdsAreNeverRead) {
    testsupport::ScopedTempDir dir;
    const std::string secret = dir.file("secret.txt");
    testsupport::WriteFileText(secret, "SECRET");
    const std::string dtd = dir.file("evil.dtd");
    testsupport::WriteFileText(dtd, "<!ENTITY fromdtd \"DTDTEXT\">");
    const std::string list = dir.file("x.asx");
    testsupport::WriteFileText(list,
                               "<?xml version=\"1.0\"?>\n<!DOCTYPE asx SYSTEM \"file://" + dtd +
                                   "\" [\n<!ENTITY secret SYSTEM \"file://" + secret +
                                   "\">\n<!ENTITY inner \"INNER\">\n]>\n"
                                   "<asx><entry>&secret;&fromdtd;<ref href=\"http://h/a&amp;b&inner;.wma\"/>"
                                   "</entry></asx>\n");
    std::string address;
    ASSERT_EQ(ResolveWebStreamAddress(list.c_str(), &address), S_OK);
    // Character and built-in references are read; nothing declared is substituted.
    EXPECT_EQ(address, "http://h/a&b.wma");
    // Billions of laughs stay one reference.
    std::string laughs = "<!DOCTYPE a [<!ENTITY l0 \"ha\">";
    // Each level refers four times to the one below, so l11 fully expanded would be 4 to the power
    // 11, or 4194304, copies of "ha": about 8 MB from a few hundred bytes of input.
    for (int i = 1; i < 12; ++i)
        laughs += "<!ENTITY l" + std::to_string(i) + " \"&l" + std::to_string(i - 1) + ";&l" +
                  std::to_string(i - 1) + ";&l" + std::to_string(i - 1) + ";&l" + std::to_string(i - 1) +
                  ";\">";
    laughs += "]><a><r href=\"&l11;\"/>&l11;</a>";
    // Refused as a loop or read with the reference unexpanded: either way no address from it.
    FindPlayListAddress(laughs.data(), laughs.size(), "laughs", &address);
    // The variable still held the address from the first half of the test, so an empty result also
    // shows that the call replaced it.
    EXPECT_EQ(address, "");
}

// Wrapping applies to http and mms addresses ending in wma or wmv, in either case of letters.
// Local paths, other extensions and https stay as they are. The address with "&", "<" and a space
// checks that the written XML is escaped, because it has to come back unchanged.
TEST(WebPlayList, WrappedAddressesGetAPlayListOfTheirOwnThatXmllintAccepts) {
    struct Case {
        const char* path;
        bool wrapped;
    };
    const Case cases[] = {
        {"http://h/clip.wma", true},  {"MMS://h/clip.WMV", true},  {"http://h/a&b <c>.wmv", true},
        {"/home/me/clip.wma", false}, {"mms://h/clip.mp3", false}, {"https://h/clip.wma", false},
    };
    // Path of the last list written. Cases that are not wrapped leave it alone, so after the loop
    // it still names the list from the third case.
    std::string previous;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.path);
        // The address is replaced in place by the path of the list, so the buffer needs room for a
        // full path and not just for the address.
        char buffer[MAX_PATH] = {};
        std::strcpy(buffer, k.path);
        EXPECT_EQ(WrapWindowsMediaAddress(buffer, sizeof buffer), buffer);
        if (!k.wrapped) {
            EXPECT_STREQ(buffer, k.path);
            continue;
        }
        const std::string list = buffer;
        EXPECT_EQ(list, WebStreamPlaylistPath());
        EXPECT_EQ(list.substr(list.size() - 4), ".xml");
        // A new name for each wrapped address keeps a path handed out earlier from silently
        // leading to a different stream.
        EXPECT_NE(list, previous);
        ASSERT_TRUE(std::filesystem::exists(list));
        // The list before is gone: one lives at a time.
        if (!previous.empty()) {
            EXPECT_FALSE(std::filesystem::exists(previous));
        }
        previous = list;
        // The outside check runs only where xmllint is installed. The resolver check further down
        // runs in either case.
        if (testsupport::HaveTool("xmllint")) {
            std::string out;
            EXPECT_EQ(testsupport::RunCommand("xmllint --noout '" + list + "' 2>&1", &out), 0) << out;
            EXPECT_EQ(testsupport::RunCommand(
                          "xmllint --xpath 'string(/ruvi/entry/href/@href)' '" + list + "'", &out),
                      0);
            // xmllint ends its output with a newline that is not part of the address.
            while (!out.empty() && out.back() == '\n')
                out.pop_back();
            EXPECT_EQ(out, k.path);
        }
        // Full circle: the resolver must read from the written list the same address that was
        // wrapped, including its capitals and special characters.
        std::string address;
        ASSERT_EQ(ResolveWebStreamAddress(list.c_str(), &address), S_OK);
        EXPECT_EQ(address, k.path);
    }
    DeleteWebStreamPlaylist();
    EXPECT_FALSE(std::filesystem::exists(previous));
    EXPECT_EQ(WebStreamPlaylistPath(), "");
    // A buffer too small for the list's path is left alone.
    char small[20] = "http://h/x.wma";
    // The address takes 15 bytes with its terminator and fits in the 20, but the path of a list
    // would not. The caller then keeps the original address rather than a cut-off path.
    WrapWindowsMediaAddress(small, sizeof small);
    EXPECT_STREQ(small, "http://h/x.wma");
}

// ---------------------------------------------------------------------------------------------

// A streaming reader that records what it is asked and answers as the test sets it.
struct ScriptedReader final : IWOXVideoStream, IWOXAudioStream {
    // Starts at zero because the factory's QueryInterface call takes the first reference, leaving
    // a new reader at exactly one.
    ULONG refs = 0;
    // Points to a flag outside the object, so a test can still ask about the reader after it has
    // deleted itself.
    bool* destroyed = nullptr;
    std::string opened;
    GUID subtype = {};
    // Starts at a value the tests never pass, so a reader that was never opened cannot be mistaken
    // for one opened with mode 0.
    uint32_t mode = 0xFFFFFFFF;
    uint32_t frameFlags = 0;
    IWOXStreamingBufferCallback* callback = nullptr;
    HRESULT status = WEBSTREAM_STATUS_OPENED;
    int64_t durationMs = 10000;

    // IUnknown is inherited twice, so the cast has to pick one base, and IUnknown always goes
    // through the video interface to give one identity. Both interfaces share one count. Other
    // interfaces are refused, which the tests rely on when they ask for the status interface.
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IWOXVideoStream))
            *object = static_cast<IWOXVideoStream*>(this);
        else if (IsEqualGUID(riid, IID_IWOXAudioStream))
            *object = static_cast<IWOXAudioStream*>(this);
        else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        ++refs;
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override {
        // The new count is kept in a local because members can no longer be read once the object
        // has deleted itself.
        const ULONG n = --refs;
        if (n == 0) {
            if (destroyed)
                *destroyed = true;
            delete this;
        }
        return n;
    }
    STDMETHODIMP CheckFile(const char*, uint32_t*, uint32_t*) override { return S_OK; }
    // Keeps the arguments as they arrive, so the tests can see what the stream turned the caller's
    // path, subtype and flags into.
    STDMETHODIMP InitVideoStream(const char* path, GUID s, uint32_t flags) override {
        opened = path;
        subtype = s;
        mode = flags;
        return S_OK;
    }
    STDMETHODIMP CloseVideoStream() override { return S_OK; }
    STDMETHODIMP GetStreamInfo(VideoStreamInfo*) override { return E_NOTIMPL; }
    STDMETHODIMP BeginFrameRead(uint32_t, uint32_t, uint32_t) override { return S_OK; }
    STDMETHODIMP EndFrameRead() override { return S_OK; }
    STDMETHODIMP GetVideoFrame(uint32_t, int64_t*, int64_t*, BITMAPINFOHEADER**, uint32_t,
                               uint32_t flags) override {
        frameFlags = flags;
        return E_NOTIMPL;
    }
    STDMETHODIMP QueryState(uint32_t, uint32_t, uint32_t, uint32_t) override { return S_OK; }
    // Answers in unit 2 only, so a caller using a different unit gets an error instead of a wrong
    // length. The end is the duration the test has set, and other kinds give 0.
    STDMETHODIMP GetStreamTime(uint32_t kind, uint32_t unit, int64_t* time) override {
        if (unit != 2)
            return WOX_E_UNSUPPORTED_UNIT;
        *time = kind == WOX_STREAM_TIME_END ? durationMs : 0;
        return S_OK;
    }
    // Only the byte rate is filled in. 176400 bytes per second times the default 10 seconds gives
    // the 1764000 bytes that mark the end of the stream in the pull test.
    STDMETHODIMP GetAudioFormat(void* format) override {
        WAVEFORMATEX f = {};
        f.nAvgBytesPerSec = 176400;
        std::memcpy(format, &f, sizeof f);
        return S_OK;
    }
    // The argument is an address passed as an integer, and the answer is written through it. The
    // stream later gives out this 64000 as its ReportedValue.
    STDMETHODIMP Operation4(uintptr_t out) override {
        *reinterpret_cast<uint32_t*>(out) = 64000;
        return S_OK;
    }
    STDMETHODIMP GetStatusCode(HRESULT* s) override {
        *s = status;
        return S_OK;
    }
    // Stores the pointer without taking a reference, so the reader does not keep the stream alive.
    // The pointer is good only as long as the stream exists.
    STDMETHODIMP SetStreamingBufferCallback(IWOXStreamingBufferCallback* c) override {
        callback = c;
        return S_OK;
    }
};

// Stands in for the streaming reader's class factory. It is a member of the fixture and not on the
// heap, so AddRef and Release return constants and never delete it.
struct ScriptedFactory final : IClassFactory {
    // Not an owning pointer: the reader deletes itself on its last Release, after which only
    // lastDestroyed may be looked at.
    ScriptedReader* last = nullptr;
    bool lastDestroyed = false;
    STDMETHODIMP QueryInterface(REFIID, void** object) override {
        *object = this;
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    // The flag is reset and attached before the reference is handed out. QueryInterface then takes
    // the one reference that belongs to the caller.
    STDMETHODIMP CreateInstance(IUnknown*, REFIID riid, void** object) override {
        last = new ScriptedReader;
        lastDestroyed = false;
        last->destroyed = &lastDestroyed;
        return last->QueryInterface(riid, object);
    }
    STDMETHODIMP LockServer(BOOL) override { return S_OK; }
};

// Registers the scripted factory under the streaming reader's class id, so that CreateWebStream
// receives a ScriptedReader which the test can reach through factory.last.
class WebStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        // COM must be initialised before the class object is registered. TearDown goes the other
        // way round and revokes it while COM is still up.
        CoInitialize(nullptr);
        ASSERT_EQ(CoRegisterClassObject(CLSID_WOXStreamingReader, &factory, CLSCTX_INPROC_SERVER,
                                        REGCLS_MULTIPLEUSE, &cookie),
                  S_OK);
    }
    void TearDown() override {
        CoRevokeClassObject(cookie);
        CoUninitialize();
    }
    // Writes a play list with a single entry and returns its path. The address goes into the XML
    // unescaped, so it must not contain "&", "<" or a quotation mark.
    std::string List(const std::string& name, const std::string& address) {
        const std::string path = dir.file(name);
        testsupport::WriteFileText(path, "<asx><entry><ref href=\"" + address + "\"/></entry></asx>");
        return path;
    }
    ScriptedFactory factory;
    DWORD cookie = 0;
    testsupport::ScopedTempDir dir;
};

TEST_F(WebStreamTest, DescribesItselfAndChecksByExtensionAndAddress) {
    IWOXVideoImportPlugIn* plugIn = CreateWebStream();
    ASSERT_NE(plugIn, nullptr);
    auto* web = static_cast<CWebStream*>(plugIn);
    ImportModuleInfo info = {};
    ASSERT_EQ(plugIn->GetModuleInfo(&info), S_OK);
    EXPECT_STREQ(info.imi_Name, "Internal WEB Stream Import");
    EXPECT_STREQ(info.imi_IncludeExtensions, "ASX|XML|URL");
    EXPECT_EQ(info.imi_KindFlags, 21u);
    EXPECT_TRUE(IsEqualGUID(info.imi_ModuleId, CLSID_WOXStreamingReader));
    // The strings in the module info are allocated for the caller, who has to free them with
    // CoTaskMemFree.
    CoTaskMemFree(info.imi_IncludeExtensions);
    CoTaskMemFree(info.imi_Name);
    EXPECT_EQ(plugIn->GetModuleInfo(nullptr), E_POINTER);

    const std::string broken = dir.file("broken.asx");
    testsupport::WriteFileText(broken, "<asx><ref href=");
    // The address inside the list decides the kind: 125 for a wma address and 123 for wmv. A list
    // that cannot be parsed is still accepted by its extension and gets 123. The last two paths
    // fail on the extension, and no such files are written.
    struct Case {
        std::string path;
        HRESULT answer;
        uint32_t kind;
    };
    const Case cases[] = {
        {List("a.asx", "http://h/Clip.WMA"), S_OK, 125},
        {List("b.xml", "http://h/clip.wmv"), S_OK, 123},
        {broken, S_OK, 123},
        {dir.file("c.wma"), E_FAIL, 0},
        {dir.file("noext"), E_FAIL, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.path);
        // The 9 shows that the first output is set to 0 even when the file is refused.
        uint32_t reserved = 9, kind = 0;
        EXPECT_EQ(web->CheckFile(k.path.c_str(), &reserved, &kind), k.answer);
        EXPECT_EQ(reserved, 0u);
        EXPECT_EQ(kind, k.kind);
    }
    plugIn->Release();
}

TEST_F(WebStreamTest, OpensSoundAddressesInAudioModeAndLivesWithItsReader) {
    IWOXVideoImportPlugIn* plugIn = CreateWebStream();
    ASSERT_NE(plugIn, nullptr);
    auto* web = static_cast<CWebStream*>(plugIn);
    ScriptedReader* inner = factory.last;
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->refs, 1u);
    // Interfaces: the stream's own parts, the status asked from the reader (which has none).
    void* object = nullptr;
    ASSERT_EQ(web->QueryInterface(IID_IWOXStreamingBufferCallback, &object), S_OK);
    auto* callback = static_cast<IWOXStreamingBufferCallback*>(object);
    // A reference taken on the stream is passed on to the reader, so the reader's count rises from
    // 1 to 2 although nobody asked the reader for anything.
    EXPECT_EQ(inner->refs, 2u); // mirrored
    ASSERT_EQ(web->QueryInterface(IID_IWOXAudioStream, &object), S_OK);
    auto* audio = static_cast<IWOXAudioStream*>(object);
    EXPECT_EQ(web->QueryInterface(IID_IWOXStatus, &object), E_NOINTERFACE);
    EXPECT_EQ(web->QueryInterface(IID_IWOXColorFormatSupport, &object), E_NOINTERFACE);
    EXPECT_EQ(audio->SetStreamingBufferCallback(callback), E_NOTIMPL);
    EXPECT_EQ(audio->Operation4(0), E_NOTIMPL);
    HRESULT status = 0;
    // The audio interface can be had before opening, but its status call has nothing to forward to
    // until InitVideoStream has run. The same call succeeds below.
    EXPECT_EQ(audio->GetStatusCode(&status), E_FAIL); // no inner audio stream yet

    ASSERT_EQ(
        web->InitVideoStream(List("s.asx", "http://h/Radio.WMA?x=1").c_str(), MEDIASUBTYPE_RGB24, 0x1234),
        S_OK);
    // The query part reaches the reader intact, yet the address still counts as sound, so the
    // extension is recognised in front of "?x=1" and in capitals. The caller's RGB24 and 0x1234
    // give way to PCM and the audio-only mode.
    EXPECT_EQ(inner->opened, "http://h/Radio.WMA?x=1");
    EXPECT_TRUE(IsEqualGUID(inner->subtype, MEDIASUBTYPE_PCM));
    EXPECT_EQ(inner->mode, uint32_t(WEB_OPEN_AUDIO_ONLY));
    // The reader is given the stream's own callback interface, the same pointer that
    // QueryInterface returned above. This is how sound data gets into the stream's queue.
    EXPECT_EQ(inner->callback, callback);
    EXPECT_EQ(web->DurationMs(), 10000);
    EXPECT_EQ(web->ReportedValue(), 64000u);
    EXPECT_EQ(audio->GetStatusCode(&status), S_OK);
    EXPECT_EQ(status, WEBSTREAM_STATUS_OPENED);
    // Frames are read with the sixth argument 1 whatever the caller passes.
    int64_t at = 0;
    BITMAPINFOHEADER* bmp = nullptr;
    web->GetVideoFrame(2, &at, nullptr, &bmp, 0, 0x6);
    EXPECT_EQ(inner->frameFlags, 1u);

    // A video address: normal mode with the caller's subtype; a broken list: its error, unopened.
    ASSERT_EQ(web->InitVideoStream(List("v.asx", "http://h/clip.wmv").c_str(), MEDIASUBTYPE_RGB24, 0), S_OK);
    EXPECT_EQ(inner->mode, 0u);
    EXPECT_TRUE(IsEqualGUID(inner->subtype, MEDIASUBTYPE_RGB24));
    // The sound address opened earlier had set a callback. Opening a video address on the same
    // stream has to take it away again.
    EXPECT_EQ(inner->callback, nullptr);
    const std::string broken = dir.file("broken.asx");
    testsupport::WriteFileText(broken, "<asx");
    // Clears the video address from the previous opening, so the check below proves that the
    // reader was not called for the broken list.
    inner->opened.clear();
    EXPECT_EQ(web->InitVideoStream(broken.c_str(), MEDIASUBTYPE_RGB24, 0), E_FAIL);
    EXPECT_EQ(inner->opened, "");

    callback->Release();
    audio->Release();
    // Releasing both extra interfaces brings the mirrored count back to one. The stream's last
    // Release then destroys the reader, so inner must not be used after it and the result is read
    // from the factory.
    EXPECT_EQ(inner->refs, 1u);
    plugIn->Release();
    EXPECT_TRUE(factory.lastDestroyed);
}

// Plays the part of the audio engine: data goes in through the reader's callback, and
// FillWebStreamAudioBuffer takes it out into one of three play buffers. The return value is 1 when
// stream data was delivered and 0 otherwise.
TEST_F(WebStreamTest, PullsFillPlayBuffersAndStopAtTheEnd) {
    IWOXVideoImportPlugIn* plugIn = CreateWebStream();
    ASSERT_NE(plugIn, nullptr);
    auto* web = static_cast<CWebStream*>(plugIn);
    ScriptedReader* inner = factory.last;
    ASSERT_EQ(web->InitVideoStream(List("s.asx", "http://h/a.wma").c_str(), MEDIASUBTYPE_RGB24, 0), S_OK);
    ASSERT_EQ(web->BeginFrameRead(2, 0, 0), S_OK);
    ASSERT_NE(inner->callback, nullptr);

    const int32_t size = 4096;
    std::vector<std::vector<char>> buffers(3, std::vector<char>(size, char(0xAA)));
    char* pointers[3] = {buffers[0].data(), buffers[1].data(), buffers[2].data()};
    // The play unit holds pointers to these locals, so the fill reports its progress by changing
    // them. The counters start at 5 to make the reset of the first one visible.
    int32_t index = 0, counters[2] = {5, 5};
    int64_t played = 0;
    int stops = 0;
    WebStreamPlayUnit unit;
    unit.reader = static_cast<IWOXVideoStream*>(web);
    unit.buffers = pointers;
    unit.bufferBytes = size;
    unit.bufferCount = 3;
    unit.bufferIndex = &index;
    unit.counters = counters;
    unit.playedBytes = &played;
    // A lambda without captures can serve as a plain function pointer. The number of stops travels
    // through the context pointer.
    unit.stopPlayback = [](void* c) { ++*static_cast<int*>(c); };
    unit.context = &stops;

    // A short read: the bytes at the end, silence before them.
    const Bytes data = Ramp(1000);
    inner->callback->OnStreamData(0, 0, 0, 0, data.data(), 1000);
    ASSERT_EQ(FillWebStreamAudioBuffer(&unit), 1);
    // The index moves on before the buffer is filled, so the first pull goes to buffer 1 and not
    // to buffer 0.
    EXPECT_EQ(index, 1);
    EXPECT_EQ(counters[0], 0);
    const std::vector<char>& b = buffers[1];
    // With 1000 bytes for a buffer of 4096, the first 3096 bytes are silence and the data ends
    // flush with the buffer.
    EXPECT_TRUE(std::all_of(b.begin(), b.begin() + (size - 1000), [](char c) { return c == 0; }));
    EXPECT_EQ(std::memcmp(b.data() + size - 1000, data.data(), 1000), 0);
    // Only the 1000 bytes of real data count as played, not the silence in front of them. The read
    // position follows the same rule.
    EXPECT_EQ(played, 1000);
    int64_t position = 0;
    IWOXStreamingBufferCallback* queue = inner->callback;
    queue->GetReadPosition(&position);
    EXPECT_EQ(position, 1000);

    // An empty queue: by status, position and duration (10 s = 1764000 bytes).
    struct Case {
        HRESULT status;
        int64_t position;
        int64_t durationMs;
        // Bytes of silence that count as played. A playing or buffering stream counts the full
        // 4096, while an opened stream still at position 0 counts nothing, so its clock does not
        // start before the sound does.
        int64_t counted;
        int stops;
    };
    const Case cases[] = {
        {WEBSTREAM_STATUS_PLAYING, 1000, 10000, size, 0},
        {WEBSTREAM_STATUS_BUFFERING, 0, 10000, size, 0},
        {WEBSTREAM_STATUS_OPENED, 0, 10000, 0, 0},
        {WEBSTREAM_STATUS_OPENED, 8, 10000, size, 0},
        {WEBSTREAM_STATUS_END, 1000, 10000, 0, 1},
        {WEBSTREAM_STATUS_FAILED, 0, 10000, 0, 1},
        {WEBSTREAM_STATUS_STOPPED, 0, 10000, 0, 1},
        {23, 0, 10000, 0, 1},
        {33, 0, 10000, 0, 1},
        {WEBSTREAM_STATUS_PLAYING, 1764000, 10000, 0, 1},
        {WEBSTREAM_STATUS_PLAYING, 1764000, 0, size, 0}, // a live stream has no end to reach
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.status << " at " << k.position);
        inner->status = k.status;
        inner->durationMs = k.durationMs;
        // Sets the position directly instead of playing up to it: 1764000 is exactly 10 seconds at
        // 176400 bytes per second, which counts as the end even while the status still says
        // playing.
        queue->SetReadPosition(k.position);
        stops = 0;
        played = 0;
        // All three buffers get the filler again because the index carries over from case to case.
        // Whichever buffer it names after the pull must then be completely silent.
        std::fill(buffers[0].begin(), buffers[0].end(), char(0xAA));
        std::fill(buffers[1].begin(), buffers[1].end(), char(0xAA));
        std::fill(buffers[2].begin(), buffers[2].end(), char(0xAA));
        EXPECT_EQ(FillWebStreamAudioBuffer(&unit), 0);
        EXPECT_EQ(stops, k.stops);
        EXPECT_EQ(played, k.counted);
        queue->GetReadPosition(&position);
        EXPECT_EQ(position, k.position + k.counted);
        // Nothing stale is played again.
        const std::vector<char>& filled = buffers[size_t(index)];
        EXPECT_TRUE(std::all_of(filled.begin(), filled.end(), [](char c) { return c == 0; }));
    }
    // A reader without the stream's interfaces is not pulled from.
    unit.reader = static_cast<IWOXVideoStream*>(inner);
    EXPECT_EQ(FillWebStreamAudioBuffer(&unit), 0);
    EXPECT_EQ(FillWebStreamAudioBuffer(nullptr), 0);
    ASSERT_EQ(web->EndFrameRead(), S_OK);
    plugIn->Release();
}

} // namespace

namespace {

// Does not use the fixture, so no class object is registered here, and the component directory is
// pointed at an empty folder. Creation must then give null rather than a stream without a reader.
TEST(WebStream, WithoutTheStreamingReaderNoStreamIsMade) {
    CoInitialize(nullptr);
    testsupport::ScopedTempDir empty;
    const char* before = std::getenv("MOVANTO_COMPONENT_DIR");
    // The value is copied because setenv may invalidate the text getenv returned. Afterwards the
    // old pointer is only compared with null, to tell a variable that was unset from one that was
    // empty.
    const std::string saved = before ? before : "";
    setenv("MOVANTO_COMPONENT_DIR", empty.str().c_str(), 1);
    EXPECT_EQ(CreateWebStream(), nullptr);
    if (before)
        setenv("MOVANTO_COMPONENT_DIR", saved.c_str(), 1);
    else
        unsetenv("MOVANTO_COMPONENT_DIR");
    CoUninitialize();
}

} // namespace
