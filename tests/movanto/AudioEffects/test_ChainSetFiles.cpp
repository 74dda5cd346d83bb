// Chain sets in LIST "AUFX" over memory mmio files, and the older "FXST" effect states.
#include "ChainTestEffects.h"

#include "AudioEffects/ChainSetFiles.h"
#include "AudioEffects/EffectChunks.h"
#include "MemoryMmioFiles.h"

#include <cstdio>
#include <fstream>
#include <string>

using namespace chaintest;
using namespace memmmio;

namespace {

// Saves a set of chains into a fresh memory file and returns its bytes. Null entries are allowed
// and stand for missing chains. The contents are copied before mmioClose because the handle is no
// longer valid afterwards. The references stay with the caller.
std::string SaveSet(IAudioEffect* const* chains, int32_t count) {
    HMMIO h = NewMemoryFile();
    EXPECT_TRUE(WriteChainSetChunk(h, chains, count, 0));
    std::string s = Contents(h);
    mmioClose(h, 0);
    return s;
}

// Reads the LIST "AUFX" at the start of the bytes into out.
bool ReadSet(std::string bytes, IAudioEffect** out, int32_t count) {
    if (bytes.empty())
        return false;
    HMMIO h = OpenBytes(bytes);
    MMCKINFO list{};
    // MMIO_FINDLIST matches on the list type, so fccType has to be set before the descend. A
    // successful descend leaves the position just behind that type, 12 bytes after the start of
    // the LIST, and ReadChainSet carries on from there.
    list.fccType = FOURCC_AUFX;
    bool ok = mmioDescend(h, &list, nullptr, MMIO_FINDLIST) == MMSYSERR_NOERROR &&
              ReadChainSet(h, &list, out, count, nullptr);
    mmioClose(h, 0);
    return ok;
}

// Loads the set into chains the caller has already made, where ReadSet fills slots with chains
// read from the file. Unlike ReadSet it has no guard for empty input, so pass at least the start
// of a set.
bool LoadSet(std::string bytes, IAudioEffect** targets, int32_t count) {
    HMMIO h = OpenBytes(bytes);
    MMCKINFO list{};
    list.fccType = FOURCC_AUFX;
    bool ok = mmioDescend(h, &list, nullptr, MMIO_FINDLIST) == MMSYSERR_NOERROR &&
              LoadChainSetChunk(h, &list, targets, count, nullptr);
    mmioClose(h, 0);
    return ok;
}

// Lowest byte first, as RIFF sizes are stored: byte i takes the bits from 8 * i up, so 0x102
// becomes 02 01 00 00.
std::string Le32(uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[i] = static_cast<char>(v >> (8 * i));
    return s;
}

// Builds one RIFF chunk. The size field counts the body without its pad byte: a body of "abc"
// gives size 3 but 12 bytes in total, so that the next chunk starts at an even offset. The id must
// have at least four characters.
std::string Chunk(const char* id, const std::string& body) {
    std::string s = std::string(id, 4) + Le32(static_cast<uint32_t>(body.size())) + body;
    if (body.size() & 1)
        s += '\0';
    return s;
}

// Drops one reference for each filled slot and nulls it, so null slots are skipped and a second
// call on the same array does nothing.
void ReleaseAll(IAudioEffect** v, int32_t n) {
    for (int32_t i = 0; i < n; ++i)
        if (v[i]) {
            v[i]->Release();
            v[i] = nullptr;
        }
}

using ChainSetTest = ChainTest;

TEST_F(ChainSetTest, MissingChainIsWrittenAsNoEffectAndTheSetReadsAndWritesBackIdentically) {
    IAudioEffect* set[2] = {Chain({22, 41}), nullptr};
    // The value is set before saving, so finding 2.0 again after the read shows that parameters
    // travel with the effect and not just its type number.
    AsOffset(set[0]->GetEffectAt(0))->SetParameterValueById(0, 2.0f, false, true);
    const std::string first = SaveSet(set, 2);
    int st = 0;
    const std::string walk = Walk(first, &st);
    ASSERT_EQ(st, 0) << walk;
    // With a start position of 0, rfind can match only at the beginning, which makes this a
    // "starts with" test.
    EXPECT_EQ(walk.rfind("LIST AUFX", 0), 0u) << walk;
    EXPECT_NE(walk.find("count=2 type=1 "), std::string::npos) << walk; // the container
    EXPECT_NE(walk.find("type=3 "), std::string::npos) << walk;         // the missing chain

    IAudioEffect* back[2] = {};
    ASSERT_TRUE(ReadSet(first, back, 2));
    ASSERT_NE(back[0], nullptr);
    ASSERT_NE(back[1], nullptr);
    EXPECT_EQ(Types(back[0]), (std::vector<int32_t>{22, 41}));
    EXPECT_FLOAT_EQ(back[0]->GetEffectAt(0)->GetParameterValueById(0), 2.0f);
    EXPECT_EQ(back[1]->GetTypeId(), 3);
    // The slot holds a reference to the "no effect" object, which has to be released before the
    // pointer is overwritten.
    back[1]->Release();
    back[1] = nullptr; // a "no effect" stands for the missing chain again when written
    EXPECT_EQ(SaveSet(back, 2), first);
    ReleaseAll(back, 2);
    ReleaseAll(set, 2);
}

TEST_F(ChainSetTest, MalformedSetsFailAndLeaveTheHeldChainsAlone) {
    IAudioEffect* set[1] = {Chain({22})};
    const std::string good = SaveSet(set, 1);
    ReleaseAll(set, 1);

    // An unknown chunk at the set's level, and every cut of the set.
    std::string unknown = good;
    const std::string extra = Chunk("ZZZZ", "abcd");
    unknown += extra;
    {
        // The LIST size covers what follows its 8-byte header. The extra chunk adds 12 bytes (id,
        // size, "abcd"); without the larger size it would lie behind the list and not be part of
        // the set.
        const uint32_t size = static_cast<uint32_t>(good.size() - 8 + extra.size());
        unknown.replace(4, 4, Le32(size));
    }
    IAudioEffect* held[2] = {Chain({41}), Chain({61})};
    // The pointer itself is kept, because a failed read must leave the very same chain in the
    // slot, not an equal one.
    IAudioEffect* before0 = held[0];
    EXPECT_FALSE(ReadSet(unknown, held, 2));
    EXPECT_EQ(held[0], before0);
    EXPECT_EQ(Types(held[0]), (std::vector<int32_t>{41}));
    // A cut may be refused or accepted; what is fixed is that an accepted one yields at most the
    // single effect written. The slots are released in both cases.
    for (size_t n = 1; n < good.size(); ++n) {
        IAudioEffect* out[2] = {};
        if (ReadSet(good.substr(0, n), out, 2))
            EXPECT_TRUE(!out[0] || Types(out[0]).size() <= 1) << n;
        ReleaseAll(out, 2);
    }
    // "FXHD" and "FXST" at that level are passed over.
    std::string passed = good + Chunk("FXST", "1234");
    // The chunk has already been appended here, so the new list size is simply the total length
    // less the 8-byte header.
    passed.replace(4, 4, Le32(static_cast<uint32_t>(passed.size() - 8)));
    IAudioEffect* out[1] = {};
    EXPECT_TRUE(ReadSet(passed, out, 1));
    ASSERT_NE(out[0], nullptr);
    EXPECT_EQ(Types(out[0]), (std::vector<int32_t>{22}));
    ReleaseAll(out, 1);
    ReleaseAll(held, 2);
}

// The set of a file on disk, written and read in one piece: behind an odd-sized chunk it holds the
// bytes a memory file gets, it reads back with the file's position after it intact, and a copy
// cut short anywhere reads as the same bytes do in memory.
TEST_F(ChainSetTest, SetsOnDiskHoldTheBytesOfMemoryFilesAndReadBack) {
    IAudioEffect* set[2] = {Chain({22, 41}), Chain({61})};
    AsOffset(set[0]->GetEffectAt(0))->SetParameterValueById(0, 2.0f, false, true);
    const std::string inMemory = SaveSet(set, 2);
    testsupport::ScopedTempDir dir;
    // An ASSERT inside this lambda returns from the lambda alone, which is why it returns void;
    // the test itself goes on to the read below.
    auto writeFile = [&](const std::string& path) {
        HMMIO h = mmioOpenA(const_cast<char*>(path.c_str()), nullptr, MMIO_CREATE | MMIO_WRITE | MMIO_ALLOCBUF);
        ASSERT_NE(h, nullptr);
        MMCKINFO form{};
        form.fccType = mmioFOURCC('T', 'E', 'S', 'T');
        ASSERT_EQ(mmioCreateChunk(h, &form, MMIO_CREATERIFF), MMSYSERR_NOERROR);
        MMCKINFO odd{};
        odd.ckid = mmioFOURCC('O', 'D', 'D', ' ');
        ASSERT_EQ(mmioCreateChunk(h, &odd, 0), MMSYSERR_NOERROR);
        // Three bytes make mmioAscend add a pad byte, so the set behind this chunk still starts at
        // an even offset.
        ASSERT_EQ(mmioWrite(h, "abc", 3), 3);
        ASSERT_EQ(mmioAscend(h, &odd, 0), MMSYSERR_NOERROR);
        EXPECT_TRUE(WriteChainSetChunk(h, set, 2, 0));
        MMCKINFO tail{};
        tail.ckid = mmioFOURCC('T', 'A', 'I', 'L');
        ASSERT_EQ(mmioCreateChunk(h, &tail, 0), MMSYSERR_NOERROR);
        ASSERT_EQ(mmioWrite(h, "wxyz", 4), 4);
        ASSERT_EQ(mmioAscend(h, &tail, 0), MMSYSERR_NOERROR);
        // Ascending writes the final chunk size, so the form is closed last, once its inner chunks
        // are complete.
        ASSERT_EQ(mmioAscend(h, &form, 0), MMSYSERR_NOERROR);
        ASSERT_EQ(mmioClose(h, 0), MMSYSERR_NOERROR);
    };
    auto readBytes = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    // Reads the set behind the odd chunk; tailSeen: the chunk after it was found.
    auto readFile = [](const std::string& path, IAudioEffect** out, bool* tailSeen) {
        HMMIO h = mmioOpenA(const_cast<char*>(path.c_str()), nullptr, MMIO_READ | MMIO_ALLOCBUF);
        if (!h)
            return false;
        MMCKINFO form{}, list{}, tail{};
        form.fccType = mmioFOURCC('T', 'E', 'S', 'T');
        list.fccType = FOURCC_AUFX;
        // Passing the form as parent bounds the search to it, and MMIO_FINDLIST steps over the odd
        // chunk on the way to the set.
        bool ok = mmioDescend(h, &form, nullptr, MMIO_FINDRIFF) == MMSYSERR_NOERROR &&
                  mmioDescend(h, &list, &form, MMIO_FINDLIST) == MMSYSERR_NOERROR &&
                  ReadChainSet(h, &list, out, 2, nullptr);
        tail.ckid = mmioFOURCC('T', 'A', 'I', 'L');
        *tailSeen = ok && mmioAscend(h, &list, 0) == MMSYSERR_NOERROR &&
                    mmioDescend(h, &tail, &form, MMIO_FINDCHUNK) == MMSYSERR_NOERROR && tail.cksize == 4;
        mmioClose(h, 0);
        return ok;
    };
    const std::string path = dir.file("sets.riff");
    writeFile(path);
    const std::string bytes = readBytes(path);
    constexpr size_t kSetAt = 12 + 8 + 4; // the form's header, the odd chunk with its pad byte
    ASSERT_GE(bytes.size(), kSetAt + inMemory.size());
    // The set starts at byte 24: 12 for the form's header, 8 for the odd chunk's header and 4 for
    // "abc" with its pad.
    EXPECT_EQ(bytes.substr(kSetAt, inMemory.size()), inMemory);
    IAudioEffect* back[2] = {};
    bool tailSeen = false;
    ASSERT_TRUE(readFile(path, back, &tailSeen));
    EXPECT_TRUE(tailSeen);
    ASSERT_TRUE(back[0] && back[1]);
    EXPECT_EQ(Types(back[0]), (std::vector<int32_t>{22, 41}));
    EXPECT_EQ(Types(back[1]), (std::vector<int32_t>{61}));
    EXPECT_FLOAT_EQ(back[0]->GetEffectAt(0)->GetParameterValueById(0), 2.0f);
    ReleaseAll(back, 2);
    // Cut inside the set: the disk's answer is the memory file's for the same bytes.
    for (const size_t n : {size_t{9}, inMemory.size() / 3, inMemory.size() / 2, inMemory.size() - 2}) {
        SCOPED_TRACE(n);
        const std::string cut = dir.file("cut.riff");
        // The temporary stream is closed at the end of this statement, so the bytes are on disk
        // before readFile opens the path. Opening it truncates the file, which lets each round
        // reuse the name.
        std::ofstream(cut, std::ios::binary) << bytes.substr(0, kSetAt + n);
        IAudioEffect* fromDisk[2] = {};
        IAudioEffect* fromMemory[2] = {};
        bool seen = false;
        const bool disk = readFile(cut, fromDisk, &seen);
        const bool memory = ReadSet(inMemory.substr(0, n), fromMemory, 2);
        EXPECT_EQ(disk, memory);
        // A null slot is compared as an empty list of types, so a missing chain and a chain
        // without effects count as equal here.
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(fromDisk[i] ? Types(fromDisk[i]) : std::vector<int32_t>{},
                      fromMemory[i] ? Types(fromMemory[i]) : std::vector<int32_t>{});
        ReleaseAll(fromDisk, 2);
        ReleaseAll(fromMemory, 2);
    }
    ReleaseAll(set, 2);
}

TEST_F(ChainSetTest, AThirdChainMergesIntoChainZeroReplacingEffectsOfTheSameType) {
    // Three chains go into two targets. The third, {22, 61}, is merged into target 0, which
    // already holds 22 from the first: its 22 takes that place and 61 follows, giving {22, 61} and
    // not {22, 22, 61}. The 7.0 tells the third chain's 22 from the first one's.
    IAudioEffect* written[3] = {Chain({22}), Chain({41}), Chain({22, 61})};
    AsOffset(written[2]->GetEffectAt(0))->SetParameterValueById(0, 7.0f, false, true);
    const std::string bytes = SaveSet(written, 3);
    ReleaseAll(written, 3);

    IAudioEffect* targets[2] = {Chain(), Chain()};
    ASSERT_TRUE(LoadSet(bytes, targets, 2));
    EXPECT_EQ(Types(targets[0]), (std::vector<int32_t>{22, 61}));
    EXPECT_FLOAT_EQ(targets[0]->GetEffectAt(0)->GetParameterValueById(0), 7.0f);
    EXPECT_EQ(Types(targets[1]), (std::vector<int32_t>{41}));
    ReleaseAll(targets, 2);
}

TEST_F(ChainSetTest, EffectStateChunksAreBoundedByTheirSize) {
    // One entry: position 0, legacy id 7 (type 22), play mode 0, one pair setting id 0 to half.
    const std::string entry = Le32(0) + Le32(7) + Le32(0) + Le32(1) + Le32(0x10000000) + Le32(0x80000000u);
    struct Case {
        const char* what;
        std::string body;
        bool ok;
        std::vector<int32_t> types;
    };
    // An entry is six words, 24 bytes, of which a pair takes 8. The large counts are chosen so
    // that 32-bit products wrap: 0x20000000 pairs of 8 bytes, or 0x40000000 entries of 24, come to
    // 0 modulo 2^32. In the last case position 5 lies outside a count of 1, so the load succeeds
    // but slot 0 holds type 3, the "no effect".
    const std::vector<Case> cases = {
        {"one entry", Le32(1) + entry, true, {22}},
        {"a count past the chunk", Le32(0x40000000) + entry, false, {}},
        {"a pair count past the chunk", Le32(1) + Le32(0) + Le32(7) + Le32(0) + Le32(0x20000000), false, {}},
        {"cut in a pair", Le32(1) + entry.substr(0, entry.size() - 2), false, {}},
        {"a position not below the count", Le32(1) + Le32(5) + entry.substr(4), true, {3}},
    };
    for (const Case& k : cases) {
        std::string bytes = Chunk("FXST", k.body);
        HMMIO h = OpenBytes(bytes);
        IAudioEffect* chain = Chain();
        // No descend comes first: the file stands at the chunk's header and there is no parent. A
        // refused chunk must also leave the new chain empty, which the types check confirms.
        EXPECT_EQ(LoadLegacyChain(h, nullptr, chain), k.ok) << k.what;
        EXPECT_EQ(Types(chain), k.types) << k.what;
        chain->Release();
        mmioClose(h, 0);
    }
}

} // namespace
