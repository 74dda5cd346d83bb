// The chunk form of effects and chains over memory mmio files, read back by our reader and by a
// struct walker written from the record tables; damaged trees give null, never a crash.
#include "ChainTestEffects.h"

#include "../model/TraceLogCapture.h"
#include "AudioEffects/EffectChunks.h"
#include "MemoryMmioFiles.h"

#include <cstdio>
#include <fstream>
#include <string>

using namespace chaintest;
using namespace memmmio;

namespace {

std::string Save(IAudioEffect* e) {
    HMMIO h = NewMemoryFile();
    EXPECT_NE(h, nullptr);
    EXPECT_TRUE(e->SaveToRiff(h, 0, static_cast<int32_t>(EFFECT_CHUNK_VERSION)));
    std::string s = Contents(h);
    mmioClose(h, 0);
    return s;
}

// Reads the first LIST "AFXE" of the bytes as an effect.
IAudioEffect* Load(std::string bytes) {
    HMMIO h = OpenBytes(bytes);
    if (!h)
        return nullptr;
    MMCKINFO list{};
    list.fccType = FOURCC_AFXE;
    IAudioEffect* e = nullptr;
    if (mmioDescend(h, &list, nullptr, MMIO_FINDLIST) == MMSYSERR_NOERROR)
        e = LoadEffectFromRiff(h, &list, nullptr, nullptr);
    mmioClose(h, 0);
    return e;
}

void PutLe32At(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s[at + i] = static_cast<char>(v >> (8 * i));
}

size_t Find(const std::string& s, const char* id, size_t from = 0) {
    return s.find(id, from);
}

// A chain of an offset effect with changed values, attachment, data and user block, a switched-off
// echo and an effect that is never written.
class EffectChunkTest : public ChainTest {
protected:
    CAudioEffChain* MakeChain() {
        CAudioEffChain* c = Chain({22, 41, 61});
        auto* a = AsOffset(c->GetEffectAt(0));
        a->SetParameterValueById(0, 3.5f, false, true);
        a->SetParameterValueById(1, 12.25f, false, true);
        a->SetParameterAttachment(1, 7);
        const float curve[3] = {0.5f, -1.0f, 8.0f};
        a->SetDataParameter(20, curve, sizeof curve, true);
        a->user = {1, 2, 3, 4, 5};
        c->GetEffectAt(1)->SetActive(false);
        c->GetEffectAt(2)->SetCapabilities(CAP_NEVER_WRITTEN);
        return c;
    }
};

TEST_F(EffectChunkTest, ChainWrittenReadAndWrittenAgainIsByteIdenticalAndWalksFromOutside) {
    CAudioEffChain* c = MakeChain();
    const std::string first = Save(c);
    ASSERT_GT(first.size(), 100u);

    int status = 0;
    const std::string walk = Walk(first, &status);
    ASSERT_EQ(status, 0) << walk;
    // The chain's header counts the two written effects; each plain header ends in 0x80000000 twice.
    EXPECT_NE(walk.find("LIST AFXE"), std::string::npos) << walk;
    EXPECT_NE(walk.find("version=0d250000 count=2 type=1 typebits=0"), std::string::npos) << walk;
    EXPECT_NE(walk.find("count=2 type=22 typebits=0 play=0 caps=181b r=0,80000000,80000000"),
              std::string::npos)
        << walk;
    EXPECT_NE(walk.find("AFXP 44 id=1 name=Level min=0 max=100 def=50 value=12.25 att=7"), std::string::npos)
        << walk;
    EXPECT_NE(walk.find("FXUH 12 id=20 length=12 kind=2"), std::string::npos) << walk;
    EXPECT_NE(walk.find("FXUD 12 data=0000003f000080bf00000041"), std::string::npos) << walk;
    EXPECT_NE(walk.find("FXUH 12 id=0 length=5 kind=0"), std::string::npos) << walk;
    EXPECT_NE(walk.find("FXUD 5 data=0102030405"), std::string::npos) << walk;
    EXPECT_EQ(walk.find("type=61"), std::string::npos) << "an effect with 0x2000 leaves no trace";

    IAudioEffect* back = Load(first);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(Types(back), (std::vector<int32_t>{22, 41}));
    auto* a = AsOffset(back->GetEffectAt(0));
    ASSERT_NE(a, nullptr);
    EXPECT_FLOAT_EQ(a->GetParameterValueById(0), 3.5f);
    EXPECT_FLOAT_EQ(a->GetParameterValueById(1), 12.25f);
    EXPECT_EQ(a->GetParameterAttachment(1), 7);
    EXPECT_EQ(a->user, (std::vector<uint8_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(a->GetDataParameterSize(20), 12);
    EXPECT_FALSE(back->GetEffectAt(1)->IsActive(false));
    EXPECT_EQ(Save(back), first);
    back->Release();
    c->Release();
}

TEST_F(EffectChunkTest, DamagedTreesGiveNullOrLeaveTheFailedSubEffectOut) {
    CAudioEffChain* c = MakeChain();
    const std::string good = Save(c);
    c->Release();
    const size_t firstSub = Find(good, "AFXE", 12) - 8; // the offset effect's list
    const size_t fxuh = Find(good, "FXUH");

    // Every cut: nothing crashes, and what comes back never holds more than the whole.
    for (size_t n = 1; n < good.size(); ++n) {
        IAudioEffect* e = Load(good.substr(0, n));
        if (e) {
            EXPECT_LE(e->GetEffectCount(), 2) << n;
            e->Release();
        }
    }

    struct Case {
        const char* what;
        size_t at;
        uint32_t value;
        std::vector<int32_t> types; // of the chain read back; empty: null
    };
    const size_t subHeader = Find(good, "FXHD", firstSub) + 8;
    const std::vector<Case> cases = {
        {"a user length above its FXUD fails the sub-effect", fxuh + 8 + 4, 13, {41}},
        {"an unknown type id fails the sub-effect", subHeader + 12, 777, {41}},
        {"capability word 0 from the checked version on fails it", subHeader + 20, 0, {41}},
        {"capability word 0 before that version is accepted", subHeader, 0x07160500, {22, 41}},
    };
    for (const Case& k : cases) {
        std::string bad = good;
        PutLe32At(bad, k.at, k.value);
        if (k.at == subHeader) // the older version with no capability word
            PutLe32At(bad, subHeader + 20, 0);
        IAudioEffect* e = Load(bad);
        ASSERT_NE(e, nullptr) << k.what;
        EXPECT_EQ(Types(e), k.types) << k.what;
        e->Release();
    }
    // Something other than "FXHD" first: no effect.
    std::string noHeader = good;
    noHeader.replace(Find(good, "FXHD"), 4, "XXHD");
    EXPECT_EQ(Load(noHeader), nullptr);
}

TEST_F(EffectChunkTest, ShortParameterRecordIsAcceptedWithAttachmentZero) {
    IAudioEffect* e = CreateAudioEffect(22, nullptr, 0, nullptr);
    auto* a = AsOffset(e);
    a->SetParameterValueById(1, 20.0f, false, true);
    a->SetParameterAttachment(1, 9);
    const std::string bytes = Save(e);
    e->Release();
    // Shorten the second "AFXP" to 40 bytes: size field, and the list sizes around it.
    std::string cut = bytes;
    const size_t p = Find(cut, "AFXP", Find(cut, "AFXP") + 4);
    PutLe32At(cut, p + 4, 40);
    cut.erase(p + 8 + 40, 4);
    // The enclosing lists ("AFXE" at 0, "AFXD") shrink by 4 as well.
    auto shrink = [&](size_t at) {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<uint32_t>(static_cast<unsigned char>(cut[at + 4 + i])) << (8 * i);
        PutLe32At(cut, at + 4, v - 4);
    };
    shrink(0);
    shrink(Find(cut, "AFXD") - 8);
    IAudioEffect* back = Load(cut);
    ASSERT_NE(back, nullptr);
    EXPECT_FLOAT_EQ(back->GetParameterValueById(1), 20.0f);
    EXPECT_EQ(AsOffset(back)->GetParameterAttachment(1), 0);
    back->Release();
}

TEST_F(EffectChunkTest, StoredCapabilitiesWinButForWhatTheClassImplements) {
    modeltest::TraceLogCapture log;
    IAudioEffect* e = CreateAudioEffect(22, nullptr, 0, nullptr);
    std::string bytes = Save(e);
    e->Release();
    // Stored: no stereo (0x8, the class's), invisible (0x80, the file's) and side-chaining (0x1000000).
    const uint32_t stored = (CAP_ASYNCH | CAP_SYNCH | CAP_FLOAT) | 0x80 | 0x1000000;
    PutLe32At(bytes, Find(bytes, "FXHD") + 8 + 20, stored);
    IAudioEffect* back = Load(bytes);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetCapabilities(),
              static_cast<uint32_t>(CAP_ASYNCH | CAP_SYNCH | CAP_STEREO | CAP_FLOAT | 0x80));
    back->Release();
    EXPECT_TRUE(log.Has("some of the effect properties are different than the default properties:"));
    EXPECT_TRUE(log.Has("   - AFX_PROPERTY_FORCE_STEREO_CALC flag"));
    EXPECT_TRUE(log.Has("   - AFX_PROP_INVISIBLE flag"));
    EXPECT_TRUE(log.Has("   - AFX_PROPERTY_SUPPORT_SIDE_CHAINING flag"));
}

TEST(MemoryMmio, LentBuffersKeepTheirSizeAndOwnBuffersGrow) {
    std::string lent(8, 'x');
    MMIOINFO info{};
    info.fccIOProc = FOURCC_MEM;
    info.pchBuffer = lent.data();
    info.cchBuffer = 8;
    HMMIO h = mmioOpenA(nullptr, &info, MMIO_READWRITE);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(mmioWrite(h, "abcdef", 6), 6);
    EXPECT_EQ(mmioWrite(h, "ghij", 4), -1) << "a lent buffer does not grow";
    EXPECT_EQ(mmioSeek(h, 0, SEEK_SET), 0);
    char back[16] = {};
    EXPECT_EQ(mmioRead(h, back, 16), 8);
    EXPECT_EQ(std::string(back, 8), "abcdefxx");
    mmioClose(h, 0);

    HMMIO g = NewMemoryFile();
    ASSERT_NE(g, nullptr);
    std::string big(10000, 'q');
    EXPECT_EQ(mmioWrite(g, big.data(), static_cast<LONG>(big.size())), 10000);
    EXPECT_EQ(win32::MmioFileSize(g), 10000);
    EXPECT_EQ(Contents(g), big);
    mmioClose(g, 0);
}

} // namespace
