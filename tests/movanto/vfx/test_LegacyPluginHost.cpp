// The host side of the legacy plug-in records: the memory functions' bookkeeping, the bounded
// pixel copy, duplicating and freeing records, a holder's record prepared once and disposed of, and
// the output's size written into a 3D plug-in's block.
#include "model/PlayListEntry.h"
#include "model/records/SampleInfo.h"
#include "vfx/LegacyPluginHost.h"
#include "video/AntiCropping.h"
#include "vfx/VfxPluginHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Describes the vector's memory as a 24-bit pixel map without copying it, so the vector must
// outlive the map and keep its size. The width is whole pixels per row: 8 bytes hold 2 pixels and
// 2 bytes of padding. The last field is the real number of bytes, independent of rows and row
// length.
VfxPixelMap Map(std::vector<uint8_t>& bytes, int32_t rows, int32_t rowBytes) {
    return VfxPixelMap{sizeof(VfxPixelMap), 0,           0, rowBytes / 3, rows, rowBytes, 24, 0,
                       bytes.data(),        bytes.size()};
}

} // namespace

TEST(LegacyPluginHost, MemoryFunctionsKeepTheirOwnSizesAndEveryHandleUntilTheTablesGo) {
    // The tables are shared by the whole process, so the test starts from empty ones; otherwise
    // the counts at its end could include leftovers.
    FreePluginHostTables();
    const VfxMemoryTable* m = GetVfxUtilityTable()->memory;
    void* block = m->alloc(16);
    ASSERT_NE(block, nullptr);
    // A block begins with its size as a little-endian 32-bit word, so 16 reads as 10 00 00 00. The
    // host answers blockSize from its own record, not from this word.
    EXPECT_EQ(std::memcmp(block, "\x10\0\0\0", 4), 0);
    EXPECT_EQ(m->blockSize(block), 16);
    // A plug-in overwriting the size word changes nothing the host trusts.
    std::memcpy(block, "\xff\xff\xff\x7f", 4);
    EXPECT_EQ(m->blockSize(block), 16);
    EXPECT_EQ(m->blockSize(nullptr), 0);
    int foreign = 0;
    EXPECT_EQ(m->blockSize(&foreign), 0);
    m->free(&foreign); // not the host's: left alone
    // Zero and negative sizes are refused, 3 could not hold the four-byte size word, and the last
    // is one above the limit.
    for (int32_t size : {0, 3, -5, VFX_MAX_BLOCK + 1})
        EXPECT_EQ(m->alloc(size), nullptr) << size;
    // Takes the address of the pointer, since the block may move; the calls after it use the
    // updated value.
    EXPECT_NE(m->resize(&block, 64), nullptr);
    EXPECT_EQ(m->blockSize(block), 64);
    m->free(block);
    // Each handle call keeps the blocks handed out before.
    void** first = m->allocHandle(8);
    void** second = m->allocHandle(8);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_EQ(m->handleSize(first), 8);
    EXPECT_EQ(m->resizeHandle(second, 32), 1);
    EXPECT_EQ(m->handleSize(second), 32);
    // A handle that did not come from allocHandle is refused with 0.
    EXPECT_EQ(m->resizeHandle(reinterpret_cast<void**>(&foreign), 32), 0);
    m->disposeHandle(first);
    // Only the first handle was disposed of. The second is left on purpose, to show that
    // FreePluginHostTables collects what a plug-in did not free.
    EXPECT_EQ(CountVfxHostHandles(), 1);
    FreePluginHostTables();
    EXPECT_EQ(CountVfxHostHandles(), 0);
    EXPECT_EQ(CountVfxHostBlocks(), 0);
}

TEST(LegacyPluginHost, StretchBitsHalvesRowsBoundedByBothMaps) {
    const VfxCallbackTable* c = GetVfxCallbackTable();
    ASSERT_EQ(c->count, 14);
    // The two fill values tell the bytes apart: a copied 0xF0 arrives halved as 0x78, while 0x11
    // marks a byte that was not written.
    std::vector<uint8_t> source(64, 0xF0), target(64, 0x11);
    VfxPixelMap s = Map(source, 8, 8), t = Map(target, 3, 8);
    // The callback takes pointers to map pointers, so each map needs a pointer variable of its
    // own.
    VfxPixelMap *sp = &s, *tp = &t;
    c->stretchBits(&sp, &tp);
    for (size_t i = 0; i < target.size(); ++i)
        EXPECT_EQ(target[i], i < 16 ? 0x78 : 0x11) << i; // (3 - 1) rows of 8 bytes
    // A source smaller than the target's rows is never read past its end.
    std::vector<uint8_t> small(5, 0x40), big(80, 0);
    // The source has 5 bytes while the target has 10 rows of 8. Bytes 0 to 4 arrive halved, 0x40
    // as 0x20, and byte 5 keeps its 0, so the copy ends with the source's byte count.
    VfxPixelMap ss = Map(small, 1, 3), bt = Map(big, 10, 8);
    ss.bytes = small.size();
    sp = &ss, tp = &bt;
    c->stretchBits(&sp, &tp);
    EXPECT_EQ(big[4], 0x20);
    EXPECT_EQ(big[5], 0);
    // A null source has to be tolerated; the test only needs the call to return.
    c->stretchBits(nullptr, &tp);
}

TEST(LegacyPluginHost, RecordsDuplicateTheirBlockByTheHostsSizeAndCountTheirUsers) {
    // The number of users is process-wide, so the test compares it with this starting value and
    // not with fixed numbers.
    const int32_t users = DummyPictureUsers();
    VfxEffectRecord* r = NewLegacyEffectData();
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(VfxRecordUsable(r));
    EXPECT_EQ(r->callbacks, GetVfxCallbackTable());
    EXPECT_EQ(r->utilities->version, 1u);
    EXPECT_EQ(DummyPictureUsers(), users + 1);
    // Bytes 0 to 3 are the size word and the text goes to 8 to 15, so overwriting the word below
    // leaves the text intact for the comparison.
    r->parameters = r->utilities->memory->alloc(24);
    std::memcpy(static_cast<uint8_t*>(r->parameters) + 8, "settings", 8);
    std::memcpy(r->parameters, "\0\0\0\x40", 4); // claims 1 GB
    VfxEffectRecord* copy = DuplicateLegacyEffectData(r);
    ASSERT_NE(copy, nullptr);
    // The copy is 24 bytes, the size the host recorded. Sized by the overwritten word, it would
    // read far beyond the source block.
    EXPECT_EQ(VfxHostBlockSize(copy->parameters), 24);
    EXPECT_EQ(std::memcmp(static_cast<uint8_t*>(copy->parameters) + 8, "settings", 8), 0);
    EXPECT_EQ(copy->position, 0);
    // A block the host did not allocate is not copied.
    int foreign[8] = {32};
    // A plain copy that shares the pointers of r and is not counted as a user, so it must not be
    // freed like the other records.
    VfxEffectRecord other = *r;
    other.parameters = foreign;
    VfxEffectRecord* none = DuplicateLegacyEffectData(&other);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->parameters, nullptr);
    FreeLegacyEffectData(none);
    FreeLegacyEffectData(copy);
    FreeLegacyEffectData(r);
    EXPECT_EQ(DummyPictureUsers(), users);
    EXPECT_EQ(DuplicateLegacyEffectData(nullptr), nullptr);
}

TEST(LegacyPluginHost, AHoldersRecordIsPreparedOnceAndDisposedWithTheHolder) {
    SampleInfo sample{};
    sample.si_Flags = SI_EFFECTLIB;
    ASSERT_TRUE(AttachPluginToSample(&sample, VFX_PLUGIN_DIR "/morph.dll"));
    PlayListEntry holder{};
    holder.ple_Sample = &sample;
    holder.ple_StartZeit = 1000, holder.ple_EndZeit = 5000;
    // Creates the record in ple_pEffectData and has the module prepare it, during which the module
    // gets its parameter block.
    PrepareLegacyRecord(&holder);
    auto* r = static_cast<VfxEffectRecord*>(holder.ple_pEffectData);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->prepared, 4);
    EXPECT_EQ(r->capabilities, VFX_CAPS_PREPARED);
    void* parameters = r->parameters;
    ASSERT_NE(parameters, nullptr) << "the module keeps its block";
    PrepareLegacyRecord(&holder);
    EXPECT_EQ(r->parameters, parameters) << "no second preparation";
    // At 2000 in a holder from 1000 to 5000 the record's position is 2000 - 1000 = 1000 and its
    // total 5000 - 1000 = 4000.
    VfxRenderRecord* record = BuildRenderRecord(&holder, 2000, nullptr);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(r->position, 1000);
    EXPECT_EQ(r->total, 4000);
    EXPECT_EQ(record->direction, 1);
    EXPECT_EQ(record->target.left, -1);
    EXPECT_FALSE(record->isVfxFile);
    FreeRenderRecord(record);
    // Counted after the render record is gone, so the difference of one below belongs to the
    // holder's parameter block alone.
    const int32_t blocks = CountVfxHostBlocks();
    // Comes before the plug-in is detached, because the module itself has to free its block when
    // the record is disposed of.
    FreeObjectPluginData(&holder);
    EXPECT_EQ(holder.ple_pEffectData, nullptr);
    EXPECT_EQ(CountVfxHostBlocks(), blocks - 1) << "the module freed its block on disposal";
    DetachPluginFromSample(&sample);
}

TEST(LegacyPluginHost, PluginErrorsMapToTheirStrings) {
    struct Case {
        int32_t code, string;
    };
    // Codes -1, -3 and -8 follow 5262 - code, so -3 gives 5265. Codes -9 and -10 follow 6544 -
    // code, so -10 gives 6554. The remaining cases, 7, 0 and -11, fall back to 5263, the string of
    // -1.
    for (const Case& c : {Case{-10, 6554}, Case{-9, 6553}, Case{-1, 5263}, Case{-3, 5265}, Case{-8, 5270},
                          Case{7, 5263}, Case{0, 5263}, Case{-11, 5263}})
        EXPECT_EQ(TransitionPluginErrorString(c.code), c.string) << c.code;
}

TEST(LegacyPluginHost, TheHostsThreeDCallbackAnswersItsRequests) {
    // This request and the plain one below switch the state that Vfx3DRendersDirect reads. The
    // order leaves it off for later tests.
    EXPECT_EQ(Host3DCallback(VFX_3D_RENDERS_DIRECT, nullptr), 1);
    EXPECT_TRUE(Vfx3DRendersDirect());
    EXPECT_EQ(Host3DCallback(VFX_3D_RENDERS_PLAIN, nullptr), 1);
    EXPECT_FALSE(Vfx3DRendersDirect());
    EXPECT_EQ(Host3DCallback(VFX_3D_BACKGROUND_REFRESH, nullptr), 0);
    VfxHost3DError error{sizeof(VfxHost3DError), 0, -3};
    EXPECT_EQ(Host3DCallback(VFX_3D_REPORT_ERROR, &error), 1); // no main window: nothing posted
    EXPECT_EQ(Host3DCallback(VFX_3D_REPORT_ERROR, nullptr), 1);
    EXPECT_EQ(Host3DCallback(77, nullptr), 1);
    // Only the 3D modules are handed the callback.
    EXPECT_FALSE(Connect3DEffectDll("/x/wipe.vfx", [](int16_t, VfxEffectRecord**) -> int16_t { return 0; }));
    // The file name decides: the wipe was refused although its entry answers 0. This entry answers
    // 0 only for the connect selector with the host's callback in the record, so true shows that
    // both reached it.
    EXPECT_TRUE(Connect3DEffectDll("/x/TILES.DLL", [](int16_t selector, VfxEffectRecord** r) -> int16_t {
        return selector == VFX_SELECT_CONNECT_3D && (*r)->host3D == Host3DCallback ? 0 : 1;
    }));
}

// A 3D plug-in's parameter block takes the output's title-safe rectangle, the engine's value and
// the pass at their offsets, only for the 3D files, a block of the host's larger than 295 bytes
// and a block version above 1; every other block stays as it was.
TEST(LegacyPluginHost, ThreeDBlocksLearnTheOutputsTitleSafeRectangle) {
    FreePluginHostTables();
    const VfxMemoryTable* m = GetVfxUtilityTable()->memory;
    struct Case {
        const char* name;
        const char* file;
        int32_t blockSize, version;
        bool secondPass, written;
    } cases[] = {
        {"a .T3D block", "cube.T3D", 300, 2, false, true},
        {"an .M3D block, second pass", "flip.m3d", 296, 5, true, true},
        {"a block of 295 bytes", "cube.T3D", 295, 2, false, false},
        {"block version 1", "cube.T3D", 300, 1, false, false},
        {"a wipe's block", "wipe.vfx", 300, 2, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* block = static_cast<uint8_t*>(m->alloc(c.blockSize));
        ASSERT_NE(block, nullptr);
        // The version sits at offset 4, right behind the host's size word.
        std::memcpy(block + 4, &c.version, 4);
        // The four bytes end at 292, so a block must be larger than 291 to hold them. The value 6
        // leaves bit 0 clear, the bit that the second pass sets.
        if (c.blockSize > 291)
            std::memcpy(block + 288, "\x06\0\0\0", 4); // other flags the plug-in keeps
        std::vector<uint8_t> before(block, block + c.blockSize);
        VfxEffectRecord legacy{};
        legacy.parameters = block;
        VfxRenderRecord record{};
        std::snprintf(record.file, sizeof record.file, "/plugins/%s", c.file);
        record.legacy = &legacy;
        EXPECT_EQ(SetRenderTarget3D(&record, nullptr, 720, 576, 1.25, c.secondPass), c.written);
        if (c.written) {
            RECT safe{};
            // The expected rectangle comes from the same margin function, so the test checks the
            // placing of the values and not the margins themselves.
            ApplyAntiCroppingMargins(&safe, nullptr, RECT{0, 0, 720, 576});
            int32_t rect[4];
            // The written range is 264 to 291: four 32-bit edges at 264, a double at 280 and the
            // flags at 288. The values are copied out by memcpy, as the block is only bytes.
            std::memcpy(rect, block + 264, sizeof rect);
            EXPECT_EQ(rect[0], safe.left);
            EXPECT_EQ(rect[1], safe.top);
            EXPECT_EQ(rect[2], safe.right);
            EXPECT_EQ(rect[3], safe.bottom);
            double value = 0;
            std::memcpy(&value, block + 280, sizeof value);
            EXPECT_EQ(value, 1.25);
            // The pass goes into bit 0 and the other flags stay: 6 | 1 = 7 on the second pass, 6
            // otherwise.
            EXPECT_EQ(block[288], c.secondPass ? 7 : 6);
            // Nothing else of the block moved.
            EXPECT_TRUE(std::equal(block, block + 264, before.begin()));
            EXPECT_TRUE(std::equal(block + 292, block + c.blockSize, before.begin() + 292));
        } else {
            EXPECT_TRUE(std::equal(block, block + c.blockSize, before.begin()));
        }
        m->free(block);
    }
    VfxRenderRecord none{};
    EXPECT_FALSE(SetRenderTarget3D(&none, nullptr, 720, 576, 1.0, false)) << "no legacy record";
    FreePluginHostTables();
}
