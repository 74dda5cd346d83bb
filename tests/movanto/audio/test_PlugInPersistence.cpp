// The stored form of plug-in chains: written, walked by a struct reader from the layout's table,
// read back bit for bit; the older forms; and damaged streams that lose nothing read before.
#include "audio/PlugInPersistence.h"

#include "PlugInGraphFake.h"
#include "samples/AudioSampleFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using plugintest::FakeGraph;
using plugintest::RegisterTestPlugIns;
using plugintest::TestPlugInClsid;

std::vector<uint8_t> Bytes(std::initializer_list<int> v) {
    std::vector<uint8_t> out;
    for (int b : v)
        out.push_back(static_cast<uint8_t>(b));
    return out;
}

// Appends the value's bytes as they lie in memory, so the argument's type sets the field width.
// That is why callers spell out types such as uint32_t{12}.
template <class T> void Put(std::vector<uint8_t>& out, const T& v) {
    const auto* p = reinterpret_cast<const uint8_t*>(&v);
    out.insert(out.end(), p, p + sizeof v);
}

// A stream with header, the values and one record per (clsid, state, data).
struct Record {
    // One plug-in as Stream writes it. The data length is not a field here; Stream takes it from
    // data.size().
    CLSID clsid;
    int32_t state;
    std::vector<uint8_t> data;
    uint32_t showCmd = 0;
};
// Builds the current form by hand, independently of the code under test. The header takes 32 bytes
// (id 16, four 32-bit fields), each record 76 bytes plus its data, the end id 16, then zero
// filler.
std::vector<uint8_t> Stream(int32_t flags, const std::vector<Record>& records, size_t filler = 92) {
    std::vector<uint8_t> s;
    Put(s, kGraphStreamHeaderId);
    // Equals the size of the three 32-bit values that follow: flags, 5 and -6.
    Put(s, uint32_t{12});
    Put(s, flags);
    Put(s, int32_t{5});
    Put(s, int32_t{-6});
    for (const Record& r : records) {
        Put(s, r.clsid);
        // The 56 covers the rest of the record besides the data: placement 44, state 4 and data
        // length 8. With 4 data bytes the field holds 60.
        Put(s, static_cast<uint32_t>(r.data.size() + 56));
        WINDOWPLACEMENT p{};
        p.length = sizeof p;
        p.showCmd = r.showCmd;
        Put(s, p);
        Put(s, r.state);
        Put(s, static_cast<uint64_t>(r.data.size()));
        s.insert(s.end(), r.data.begin(), r.data.end());
    }
    Put(s, kGraphStreamEndId);
    s.resize(s.size() + filler, 0);
    return s;
}

// Wraps raw bytes as a stored graph for RestoreGraphFromBlob. At least one byte is allocated so
// that the empty prefix also gets a lockable block, while the recorded size stays 0. The caller
// frees the result with FreeGraphBlob.
PersistGraf* BlobOf(const std::vector<uint8_t>& bytes) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, std::max<size_t>(bytes.size(), 1));
    if (!bytes.empty())
        std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
    GlobalUnlock(h);
    return new PersistGraf{0, h, bytes.size()};
}

class PlugInPersistenceTest : public ::testing::Test {
protected:
    // Four plug-ins make TestPlugInClsid(0) to (3) known to the registry; MissingAndRefusedPlugIns
    // uses 99 as one that is not.
    void SetUp() override { RegisterTestPlugIns(4); }
    // The clipboard slots outlive a test, and ClipboardSlots expects to find slot 1 empty.
    void TearDown() override {
        FreeClipboardBlobs();
        ClearPlugInRegistry();
    }
    // Hands the bytes to the Python reader through a file. Its error output is merged into the
    // returned text, so a failed check can show the reason.
    std::string Walk(const std::vector<uint8_t>& bytes, int* rc) {
        const std::string path = dir.file("chain.bin");
        audiotest::WriteBytes(path, std::string(bytes.begin(), bytes.end()));
        std::string out;
        *rc = testsupport::RunCommand(testsupport::SystemPython() + " " + MOVANTO_SOURCE_DIR +
                                          "/tests/movanto/audio/graph_stream_check.py " + path + " 2>&1",
                                      &out);
        return out;
    }
    testsupport::ScopedTempDir dir;
};

// Stores a graph with the real writer and has the separate reader print it, so that a mistake
// shared by writer and restorer cannot hide.
TEST_F(PlugInPersistenceTest, StoredChainAsTheStructWalkerReadsIt) {
    if (testsupport::SystemPython().empty())
        GTEST_SKIP() << "python3 is not installed";
    FakeGraph g;
    g.flags = 3;
    g.value1 = 11;
    g.value2 = -12;
    g.Add(TestPlugInClsid(2), Bytes({0xDE, 0xAD, 0xBE, 0xEF})).state = PLUGIN_STATE_MUTED;
    g.Add(TestPlugInClsid(0), {}, false); // without IPersistStream: not written
    // Its data are shorter than announced: the record carries the announced n, zero-padded.
    FakeGraph::Node& open = g.Add(TestPlugInClsid(1), Bytes({1, 2, 3}), true, 6);
    open.placement.length = sizeof(WINDOWPLACEMENT);
    open.placement.showCmd = 1;
    ASSERT_EQ(StoreGraph(&g), 0);
    const std::vector<uint8_t> bytes = GraphBlobBytes(g.blob);
    EXPECT_EQ(bytes.size(), g.StoredSizeEstimate());
    int rc = 0;
    const std::string walked = Walk(bytes, &rc);
    ASSERT_EQ(rc, 0) << walked;
    // Header 32, two records of 76, data of 4 and 6 bytes and the end id of 16 make 210. What the
    // blob holds beyond that is filler.
    const size_t stream = 32 + 2 * 76 + 4 + 6 + 16;
    EXPECT_EQ(walked, "flags 3 11 -12\n"
                      "plugin 51A70002-0A0B-0C0D-0000-000000000042 state 3 show 0 data deadbeef\n"
                      "plugin 51A70001-0A0B-0C0D-0000-000000000042 state 1 show 1 data 010203000000\n"
                      "end filler " +
                          std::to_string(bytes.size() - stream) + "\n");
    // A changed byte of the layout is caught.
    std::vector<uint8_t> broken = bytes;
    // Byte 16 is the first after the header id, the low byte of the 12 that Stream also writes
    // there.
    broken[16] = 13;
    Walk(broken, &rc);
    EXPECT_NE(rc, 0);
}

// Saves one graph and restores it into a fresh one for each type, comparing values, data,
// announced sizes, states and windows.
TEST_F(PlugInPersistenceTest, RoundTripRestoresEveryValueAndState) {
    FakeGraph g;
    g.flags = 1;
    g.value1 = 7;
    g.value2 = 8;
    std::vector<uint8_t> floats(4 * 5);
    const float values[5] = {0.5f, -1.25f, 3.0e-7f, 440.0f, 1.0f / 3.0f};
    std::memcpy(floats.data(), values, sizeof values);
    g.Add(TestPlugInClsid(3), floats).state = PLUGIN_STATE_SOLO;
    g.Add(TestPlugInClsid(1), Bytes({9})).state = PLUGIN_STATE_MUTED;
    FakeGraph::Node& shown = g.Add(TestPlugInClsid(0), Bytes({}));
    shown.placement.length = sizeof(WINDOWPLACEMENT);
    shown.placement.showCmd = 5;
    shown.placement.rcNormalPosition = {10, 20, 300, 400};
    for (const int32_t type : {1, 2}) {
        SCOPED_TRACE(type);
        PersistGraf* blob = nullptr;
        ASSERT_EQ(SaveGraphToBlob(&blob, &g), 0);
        FakeGraph back(type);
        EXPECT_EQ(RestoreGraphFromBlob(blob, type, &back), S_OK);
        FreeGraphBlob(&blob);
        // Offline graphs never take mono processing from storage.
        EXPECT_EQ(back.flags, type == 1 ? 1 : 0);
        EXPECT_EQ(back.value1, 7);
        EXPECT_EQ(back.value2, 8);
        ASSERT_EQ(back.nodes.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(back.nodes[i].clsid, g.nodes[i].clsid);
            EXPECT_EQ(back.nodes[i].persist->data, g.nodes[i].persist->data); // bit for bit
            EXPECT_EQ(back.nodes[i].size, g.nodes[i].size);
        }
        // The solo plug-in comes back solo, the others muted.
        EXPECT_EQ(back.nodes[0].state, PLUGIN_STATE_SOLO);
        EXPECT_EQ(back.nodes[1].state, PLUGIN_STATE_MUTED);
        // This plug-in's state was not set in g; it comes back muted because plug-in 0 is solo.
        EXPECT_EQ(back.nodes[2].state, PLUGIN_STATE_MUTED);
        // It was saved with showCmd 5, and a non-zero value reopens the window. Plug-in 0 kept no
        // placement and stays closed.
        EXPECT_TRUE(back.nodes[2].windowOpen);
        EXPECT_EQ(back.nodes[2].placement.rcNormalPosition.right, 300);
        EXPECT_FALSE(back.nodes[0].windowOpen);
    }
}

// A graph whose only plug-in cannot be saved still gives a complete stream with no records. A
// graph with no plug-ins at all gives no blob, yet StoreGraph answers 0 for it too.
TEST_F(PlugInPersistenceTest, ChainWithoutPersistentPlugInsReadsBackEmpty) {
    FakeGraph g;
    g.Add(TestPlugInClsid(0), {}, false);
    PersistGraf* blob = nullptr;
    ASSERT_EQ(SaveGraphToBlob(&blob, &g), 0);
    const std::vector<uint8_t> bytes = GraphBlobBytes(blob);
    FakeGraph back;
    EXPECT_EQ(RestoreGraphFromBlob(blob, 1, &back), S_OK);
    EXPECT_TRUE(back.nodes.empty());
    // This reader answers 1 when it reaches the end of the stream and 0 when it breaks off, unlike
    // the blob reader with its HRESULT.
    EXPECT_EQ(ReadGraphFromBytes(bytes.data(), bytes.size(), &back, 1, 0), 1);
    EXPECT_TRUE(back.nodes.empty());
    FreeGraphBlob(&blob);
    FakeGraph none;
    EXPECT_EQ(StoreGraph(&none), 0);
    EXPECT_EQ(none.blob, nullptr);
}

// Every prefix of a stream of each form reads without harm, keeps what it read and answers as a
// short stream; a record announcing more than is left is a short stream too.
TEST_F(PlugInPersistenceTest, TruncatedAndOversizedStreams) {
    const std::vector<Record> records = {{TestPlugInClsid(0), 1, Bytes({1, 2, 3, 4})},
                                         {TestPlugInClsid(1), 1, Bytes({5, 6})}};
    // No filler, so the last byte belongs to the end id and each shorter prefix is truly
    // incomplete.
    const std::vector<uint8_t> full = Stream(0, records, 0);
    // The records end at 32 + 76 + 4 = 112 and 112 + 76 + 2 = 190; the whole stream is 206 bytes.
    const size_t firstEnd = 32 + 76 + 4, secondEnd = firstEnd + 76 + 2;
    for (size_t cut = 0; cut < full.size(); ++cut) {
        SCOPED_TRACE(cut);
        // A plug-in counts once its last data byte is there: a cut at 111 gives none, at 112 one,
        // at 190 two. Even with both read, the answer is still a short stream, because the end id
        // is cut.
        const size_t want = cut >= secondEnd ? 2u : cut >= firstEnd ? 1u : 0u;
        FakeGraph file;
        EXPECT_EQ(ReadGraphFromBytes(full.data(), cut, &file, 1, 0), 0);
        EXPECT_EQ(file.nodes.size(), want);
        std::vector<uint8_t> part(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut));
        PersistGraf* blob = BlobOf(part);
        FakeGraph restored;
        const HRESULT r = RestoreGraphFromBlob(blob, 1, &restored);
        EXPECT_EQ(r, E_FAIL) << std::hex << r;
        EXPECT_EQ(restored.nodes.size(), want);
        FreeGraphBlob(&blob);
    }
    // n of the second record far beyond the end: nothing is copied, the first plug-in stays.
    for (const uint64_t n : {uint64_t{3}, uint64_t{1} << 40, ~uint64_t{0}}) {
        SCOPED_TRACE(n);
        std::vector<uint8_t> big = Stream(0, records, 92);
        // The data length lies 68 bytes into a record, after id 16, size 4, placement 44 and state
        // 4, here at 112 + 68 = 180. The largest value would wrap around if it were added to a
        // position before being compared with the end.
        std::memcpy(big.data() + firstEnd + 68, &n, 8);
        FakeGraph file;
        EXPECT_EQ(ReadGraphFromBytes(big.data(), big.size(), &file, 1, 0), 0);
        // The record really has 2 data bytes. With 3 it takes one byte of the end id, which is
        // still inside the buffer, so the plug-in is kept; but the end id is then out of place and
        // the read answers 0.
        EXPECT_EQ(file.nodes.size(), n == 3 ? 2u : 1u);
        PersistGraf* blob = BlobOf(big);
        FakeGraph restored;
        const HRESULT r = RestoreGraphFromBlob(blob, 1, &restored);
        EXPECT_EQ(restored.nodes.size(), n == 3 ? 2u : 1u);
        if (n != 3)
            EXPECT_EQ(r, E_FAIL);
        FreeGraphBlob(&blob);
    }
}

// The stream holds plug-ins 0, 2, an unregistered one and 1, in that order, so reading stops with
// two plug-ins and never gets to the last.
TEST_F(PlugInPersistenceTest, MissingAndRefusedPlugIns) {
    CLSID unknown = TestPlugInClsid(99);
    const std::vector<uint8_t> s = Stream(0, {{TestPlugInClsid(0), 1, Bytes({1})},
                                              {TestPlugInClsid(2), 1, Bytes({2, 2})},
                                              {unknown, 1, Bytes({3})},
                                              {TestPlugInClsid(1), 1, Bytes({4})}});
    {
        // The file reader says so and keeps the chain so far.
        audiotest::ShownMessages shown;
        FakeGraph g;
        EXPECT_EQ(ReadGraphFromBytes(s.data(), s.size(), &g, 1, 0), 0);
        EXPECT_EQ(g.nodes.size(), 2u);
        ASSERT_EQ(shown.texts.size(), 1u);
        EXPECT_EQ(shown.texts[0],
                  "Error loading DirectX filter graph !\nOne or more DirectX Plugins saved with "
                  "this project are not installed or initialization failed !");
    }
    {
        // Merging: no message.
        audiotest::ShownMessages shown;
        FakeGraph g;
        // Same answer as without merging: 0, because the chain broke off at the unknown plug-in.
        EXPECT_EQ(ReadGraphFromBytes(s.data(), s.size(), &g, GRAPH_STREAM_MERGE, 0), 0);
        EXPECT_TRUE(shown.texts.empty());
        EXPECT_EQ(g.suspended, 0); // every suspend was resumed
    }
    {
        // The blob reader stops quietly.
        audiotest::ShownMessages shown;
        PersistGraf* blob = BlobOf(s);
        FakeGraph g;
        // An unknown plug-in still answers S_OK here, whereas a truncated stream answers E_FAIL,
        // so callers cannot tell from S_OK that the chain is whole.
        EXPECT_EQ(RestoreGraphFromBlob(blob, 1, &g), S_OK);
        EXPECT_EQ(g.nodes.size(), 2u);
        EXPECT_TRUE(shown.texts.empty());
        FreeGraphBlob(&blob);
    }
    {
        // A plug-in that will not insert is stepped over with its data.
        FakeGraph g;
        g.refused.insert(2);
        EXPECT_EQ(ReadGraphFromBytes(s.data(), s.size(), &g, 1, 0), 0);
        // Plug-in 0 went in, 2 was refused and the unknown one ended the read. Stepping over the
        // refused one's two data bytes is what keeps the next record aligned.
        ASSERT_EQ(g.nodes.size(), 1u);
        EXPECT_EQ(g.nodes[0].persist->data, Bytes({1}));
    }
    {
        // The blob reader answers a failing Load; the file reader goes on.
        const std::vector<uint8_t> two =
            Stream(0, {{TestPlugInClsid(0), 1, Bytes({1})}, {TestPlugInClsid(1), 1, Bytes({4})}});
        PersistGraf* blob = BlobOf(two);
        FakeGraph g;
        g.failLoadAt = 0;
        // The plug-in's own error is passed on and the second record is not read. The first
        // plug-in stays in the graph although its Load failed.
        EXPECT_EQ(RestoreGraphFromBlob(blob, 1, &g), E_UNEXPECTED);
        EXPECT_EQ(g.nodes.size(), 1u);
        FreeGraphBlob(&blob);
        FakeGraph f;
        f.failLoadAt = 0;
        // The same failure does not count for the file reader: it reads on to the end id, answers
        // 1 and has both plug-ins.
        EXPECT_EQ(ReadGraphFromBytes(two.data(), two.size(), &f, 1, 0), 1);
        EXPECT_EQ(f.nodes.size(), 2u);
    }
}

TEST_F(PlugInPersistenceTest, OlderFormsStillRead) {
    // Named records up to "END_OF_FILTERGRAF".
    std::vector<uint8_t> named;
    auto name = [&](const char* text) {
        // The name field has a fixed size and is zero-filled, so the next field starts at the same
        // offset whatever the length of the name.
        char n[GRAPH_STREAM_NAME_BYTES] = {};
        std::snprintf(n, sizeof n, "%s", text);
        named.insert(named.end(), n, n + sizeof n);
    };
    name("Plug 1");
    // A named record is name, class id, data length and data. It has neither state nor window
    // placement.
    Put(named, TestPlugInClsid(1));
    Put(named, uint64_t{2});
    named.push_back(7);
    named.push_back(8);
    name("Plug 3");
    Put(named, TestPlugInClsid(3));
    Put(named, uint64_t{0});
    // The end is marked by a name field with this text instead of an end id.
    name(GRAPH_STREAM_NAMED_END);
    FakeGraph g;
    EXPECT_EQ(ReadGraphFromBytes(named.data(), named.size(), &g, 1, 0), 1);
    ASSERT_EQ(g.nodes.size(), 2u);
    EXPECT_EQ(g.nodes[0].persist->data, Bytes({7, 8}));
    EXPECT_EQ(g.nodes[1].clsid, TestPlugInClsid(3));
    // Merging stops at the named form.
    FakeGraph m;
    EXPECT_EQ(ReadGraphFromBytes(named.data(), named.size(), &m, GRAPH_STREAM_MERGE, 0), 2);
    EXPECT_TRUE(m.nodes.empty());

    // Headerless records up to the end id.
    std::vector<uint8_t> old;
    // These records differ from the ones Stream writes in having no size field between the class
    // id and the placement, and no header goes before them.
    Put(old, TestPlugInClsid(2));
    WINDOWPLACEMENT p{};
    p.showCmd = 1;
    Put(old, p);
    Put(old, int32_t{PLUGIN_STATE_MUTED});
    Put(old, uint64_t{1});
    old.push_back(0x55);
    Put(old, kGraphStreamEndId);
    FakeGraph h;
    // LoadGraphFromBytes answers 0 for the complete stream and for the cut ones below alike, so
    // only the graph shows how much was read.
    EXPECT_EQ(LoadGraphFromBytes(old.data(), old.size(), &h), 0);
    ASSERT_EQ(h.nodes.size(), 1u);
    EXPECT_EQ(h.nodes[0].state, PLUGIN_STATE_MUTED);
    EXPECT_EQ(h.nodes[0].persist->data, Bytes({0x55}));
    EXPECT_TRUE(h.nodes[0].windowOpen);
    // Cut anywhere, it keeps what it read.
    for (size_t cut = 0; cut < old.size(); ++cut) {
        FakeGraph c;
        EXPECT_EQ(LoadGraphFromBytes(old.data(), cut, &c), 0);
        EXPECT_LE(c.nodes.size(), 1u);
    }
}

// Slots 1 and 2 are separate: filling the first leaves the second empty. Pasting from an empty
// slot and copying to slot 3 both answer 1.
TEST_F(PlugInPersistenceTest, ClipboardSlots) {
    FakeGraph g;
    g.Add(TestPlugInClsid(1), Bytes({4, 5}));
    EXPECT_TRUE(IsClipboardEmpty(1));
    EXPECT_EQ(CopyGraphToClipboard(&g, 1), 0);
    EXPECT_FALSE(IsClipboardEmpty(1));
    EXPECT_TRUE(IsClipboardEmpty(2));
    FakeGraph target;
    EXPECT_EQ(PasteGraphFromClipboard(&target, 1), S_OK);
    ASSERT_EQ(target.nodes.size(), 1u);
    EXPECT_EQ(target.nodes[0].persist->data, Bytes({4, 5}));
    EXPECT_EQ(PasteGraphFromClipboard(&target, 2), 1); // empty slot
    EXPECT_EQ(CopyGraphToClipboard(&g, 3), 1);
}

} // namespace
