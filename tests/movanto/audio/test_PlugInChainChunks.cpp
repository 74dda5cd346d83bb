// The project file's plug-in chains go to the engine's graphs once it registers them, and stay
// bytes without it; written chunks carry the stored stream as the struct walker reads it.
#include "audio/PlugInGraphStore.h"
#include "audio/PlugInPersistence.h"

#include "PlugInGraphFake.h"
#include "model/ObjectsOnTracksServices.h"
#include "model/PlayListEntry.h"
#include "project/KeptChunks.h"
#include "project/ObjectKeptChunks.h"
#include "project/PlugInChainChunks.h"
#include "project/ProjectChunks.h"
#include "project/ProjectHeaderChunks.h"
#include "samples/AudioSampleFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

using plugintest::FakeGraph;
using plugintest::TestPlugInClsid;

// The slots' graphs, by owner and chunk id.
struct Slots {
    // The map is a function-local static, so it outlives each test. Entries stay until
    // CloseIfEmpty erases them or TearDown clears the map.
    static std::map<std::pair<const void*, FOURCC>, std::unique_ptr<FakeGraph>>& Graphs() {
        static std::map<std::pair<const void*, FOURCC>, std::unique_ptr<FakeGraph>> g;
        return g;
    }
    // An object wins over a track, and a track over the project. The chunk id is part of the key,
    // so one owner can hold several chains side by side.
    static std::pair<const void*, FOURCC> Key(const PlugInChainOwner& o) {
        const void* who = o.object  ? static_cast<const void*>(o.object)
                          : o.track ? static_cast<const void*>(o.track)
                                    : o.project;
        return {who, o.id};
    }
    // Returns null when the slot has no graph and create is false. The lookup uses operator[], so
    // even then an entry with a null pointer stays in the map, and CloseIfEmpty has to test the
    // pointer before it looks at the nodes.
    static PersistentGraph* GraphOf(const PlugInChainOwner& o, bool create) {
        auto& g = Graphs()[Key(o)];
        if (!g && create)
            g = std::make_unique<FakeGraph>();
        return g.get();
    }
    // Drops the whole entry, not just the graph, so a later count() for the key gives 0. Graphs
    // with at least one node are left alone.
    static void CloseIfEmpty(const PlugInChainOwner& o) {
        auto it = Graphs().find(Key(o));
        if (it != Graphs().end() && it->second && it->second->nodes.empty())
            Graphs().erase(it);
    }
};
const PlugInChainGraphs kSlots{Slots::GraphOf, Slots::CloseIfEmpty};

// The bytes are taken into a vector before the blob is freed, so the result doesn't depend on the
// blob's lifetime.
std::vector<uint8_t> StreamOf(FakeGraph& g) {
    PersistGraf* blob = nullptr;
    EXPECT_EQ(SaveGraphToBlob(&blob, &g), 0);
    std::vector<uint8_t> bytes = GraphBlobBytes(blob);
    FreeGraphBlob(&blob);
    return bytes;
}

class PlugInChainChunksTest : public ::testing::Test {
protected:
    void SetUp() override {
        plugintest::RegisterTestPlugIns(3);
        // The two nodes differ in state and in data length, so a reader that swapped them or lost
        // the state would show up in the checks.
        source.Add(TestPlugInClsid(1), {1, 2, 3}).state = PLUGIN_STATE_MUTED;
        source.Add(TestPlugInClsid(2), {4});
        stream = StreamOf(source);
    }
    void TearDown() override {
        RegisterPlugInChainChunks(); // the slots' graphs again
        // Keys are addresses of the tests' local variables. A later test could get the same
        // address on the stack and would then find an old graph.
        Slots::Graphs().clear();
        ClearPlugInRegistry();
    }
    FakeGraph source;
    std::vector<uint8_t> stream;
    testsupport::ScopedTempDir dir;
};

TEST_F(PlugInChainChunksTest, ChainsAreKeptAsBytesUntilTheEngineTakesThem) {
    ProjektInfo a{};
    PlayListEntry object{};
    // The order matters: the pass without graphs leaves kept bytes on the object, and the second
    // pass must not add to them.
    for (const bool engine : {false, true}) {
        SCOPED_TRACE(engine);
        SetPlugInChainGraphs(engine ? &kSlots : nullptr);
        // Clears what the first pass kept for the project, so the lookup below sees this pass
        // alone. The object isn't cleared, which is why its count stays at 1 in both passes.
        ForgetKeptChunks(&a);
        EXPECT_EQ(
            ReadProjectSettingsChunk(&a, CKID_q2dx, stream.data(), static_cast<uint32_t>(stream.size())), 1);
        EXPECT_EQ(FindKeptChunk(&a, {CKID_q2dx, 0}) != nullptr, !engine);
        // "obdx" of older files reads as "nodx".
        EXPECT_TRUE(KeepObjectChunk(&object, CKID_obdx, stream.data(), static_cast<uint32_t>(stream.size())));
        EXPECT_EQ(CountKeptObjectChunks(&object), 1); // the bytes of the first reading only
    }
    // The object's chain was read as CKID_obdx but is looked up under CKID_nodx. These asserts
    // also guard the loop below, where operator[] on a missing key would give a null graph.
    ASSERT_EQ(Slots::Graphs().count({&a, CKID_q2dx}), 1u);
    ASSERT_EQ(Slots::Graphs().count({&object, CKID_nodx}), 1u);
    for (FakeGraph* g :
         {Slots::Graphs()[{&a, CKID_q2dx}].get(), Slots::Graphs()[{&object, CKID_nodx}].get()}) {
        ASSERT_EQ(g->nodes.size(), 2u);
        EXPECT_EQ(g->nodes[0].state, PLUGIN_STATE_MUTED);
        EXPECT_EQ(g->nodes[0].persist->data, (std::vector<uint8_t>{1, 2, 3}));
        EXPECT_EQ(g->nodes[1].persist->data, (std::vector<uint8_t>{4}));
    }
    // A chain naming no installed plug-in leaves no graph behind.
    std::vector<uint8_t> unknown = stream;
    // The graphs are still registered from the last pass; emptying the registry makes both class
    // ids in the stream unknown.
    ClearPlugInRegistry();
    audiotest::ShownMessages shown;
    PlayListEntry other{};
    // The read still succeeds. The stream names two plug-ins, yet a single message is expected.
    EXPECT_TRUE(KeepObjectChunk(&other, CKID_nodx, unknown.data(), static_cast<uint32_t>(unknown.size())));
    EXPECT_EQ(Slots::Graphs().count({&other, CKID_nodx}), 0u);
    EXPECT_EQ(shown.texts.size(), 1u);
    ForgetKeptChunks(&a);
    GetObjectPartServices().freeFileBlock(&object, 0);
    GetObjectPartServices().freeFileBlock(&other, 0);
}

// The written "mdrx" and "nodx" chunks, walked with struct from the file.
TEST_F(PlugInChainChunksTest, WrittenChunksHoldTheStream) {
    if (testsupport::SystemPython().empty())
        GTEST_SKIP() << "python3 is not installed";
    SetPlugInChainGraphs(&kSlots);
    ProjektInfo a{};
    PlayListEntry object{};
    ASSERT_EQ(ReadProjectSettingsChunk(&a, CKID_mdrx, stream.data(), static_cast<uint32_t>(stream.size())),
              1);
    ASSERT_TRUE(KeepObjectChunk(&object, CKID_nodx, stream.data(), static_cast<uint32_t>(stream.size())));
    const std::string path = dir.file("chains.riff");
    HMMIO f = mmioOpen(const_cast<char*>(path.c_str()), nullptr, MMIO_CREATE | MMIO_READWRITE);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(WriteTrackProcessingChunks(&a, f, path.c_str()), 1);
    EXPECT_EQ(WriteKeptObjectChunks(f, &object, path.c_str(), {CKID_AUFX, CKID_nodx, CKID_obdx}), 1);
    // The file must be closed before the script opens it, so that everything written has reached
    // it.
    mmioClose(f, 0);
    for (const char* id : {"mdrx", "nodx"}) {
        SCOPED_TRACE(id);
        std::string out;
        // Error output is merged into the captured text, so a failing script's message appears in
        // the assert below.
        const int rc = testsupport::RunCommand(testsupport::SystemPython() + " " + MOVANTO_SOURCE_DIR +
                                                   "/tests/movanto/audio/graph_stream_check.py --chunk " +
                                                   id + " " + path + " 2>&1",
                                               &out);
        ASSERT_EQ(rc, 0) << out;
        // Only the text before "end filler" is compared. The muted node prints as state 3, the
        // other as state 1, and the data is in hex: {1, 2, 3} becomes 010203.
        EXPECT_EQ(out.substr(0, out.find("end filler")),
                  "flags 0 0 0\n"
                  "plugin 51A70001-0A0B-0C0D-0000-000000000042 state 3 show 0 data 010203\n"
                  "plugin 51A70002-0A0B-0C0D-0000-000000000042 state 1 show 0 data 04\n");
    }
    ForgetKeptChunks(&a);
}

TEST(GraphStreamForms, NamedOrHeaderless) {
    // Twelve characters followed by zeros up to the end of the buffer.
    std::vector<uint8_t> named(200, 0);
    std::memcpy(named.data(), "Some Plug-In", 12);
    std::vector<uint8_t> clsidFirst(200, 0);
    clsidFirst[0] = 0x12;
    clsidFirst[1] = 0x00;
    clsidFirst[5] = 0xFE; // a CLSID's bytes: not text followed by zeros
    // No zero anywhere, so the text never ends within the buffer.
    std::vector<uint8_t> noEnd(200, 'a');
    EXPECT_TRUE(IsNamedGraphForm(named.data(), named.size()));
    EXPECT_FALSE(IsNamedGraphForm(clsidFirst.data(), clsidFirst.size()));
    EXPECT_FALSE(IsNamedGraphForm(noEnd.data(), noEnd.size()));
    // The same bytes are refused at length 100 although the name and its terminator lie well
    // inside it, so the length decides too.
    EXPECT_FALSE(IsNamedGraphForm(named.data(), 100));
}

} // namespace
