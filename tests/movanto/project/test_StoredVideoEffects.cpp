// Stored video-effect records: the "vdfx" form round-trips, the legacy value conversion, the
// switch rules and link ids that keep working after 2038.
#include "project/ProjectChunks.h"
#include "project/ProjectWriter.h"
#include "project/StoredVideoEffects.h"

#include "../model/ArrangementFixture.h"
#include "model/RubberCurves.h"
#include "model/RubberCurvesPoints.h"

#include <climits>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

using arrangementtest::ArrangementTest;

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class StoredVideoEffectsTest : public ArrangementTest {
protected:
    std::string WriteSet(const CVideoEffects& e, const char* name) {
        const std::string path = folder.file(name);
        HMMIO f = mmioOpen(const_cast<char*>(path.c_str()), nullptr, MMIO_CREATE | MMIO_READWRITE);
        EXPECT_NE(f, nullptr);
        MMCKINFO form = {};
        EXPECT_EQ(OpenRiffForm(f, &form, CKID_KVOR), 1);
        EXPECT_EQ(e.Write(f, path.c_str()), 1);
        EXPECT_EQ(CloseChunk(f, &form), 1);
        mmioClose(f, 0);
        return path;
    }
    int ReadSet(const std::string& path, CVideoEffects& e) {
        HMMIO f = mmioOpen(const_cast<char*>(path.c_str()), nullptr, MMIO_READ);
        MMCKINFO form = {}, list = {};
        EXPECT_EQ(mmioDescend(f, &form, nullptr, 0), MMSYSERR_NOERROR);
        EXPECT_EQ(mmioDescend(f, &list, &form, 0), MMSYSERR_NOERROR);
        const int r = e.Read(f, &list, path.c_str());
        mmioClose(f, 0);
        return r;
    }
};

TEST_F(StoredVideoEffectsTest, VdfxRoundTripsWithCurves) {
    ProjektInfo* p = NewArrangement(1);
    ASSERT_NE(p, nullptr);
    PlayListEntry* o = AddObject(p, 0, 0, 4000);
    o->ple_FXValues[9] = -1234;
    o->ple_FXActive = CEffFlags(0x200, 0, 0, 0x8);
    o->ple_PictureFlags = 0x40000000u;
    o->ple_VideoWords[17] = 77;
    RubberCurve* c = FindRubberCurve(o, 6, 1);
    SetRubberCurveActive(o, 6);
    AppendRubberPoint(c, 0, 10, 0, 0.0);
    AppendRubberPoint(c, 3000, 20, 0, 0.75);

    CVideoEffects stored(o, 0);
    EXPECT_EQ(stored.m_MixFlags & VFX_NO_MIX_EFFECT, 0u); // it has a mix effect
    const std::string first = WriteSet(stored, "set.bin");
    const std::vector<uint8_t> bytes = ReadBytes(first);
    // RIFF(12) + LIST(8) + "vdfx" + "vdsi"(8): the record starts at 32.
    ASSERT_GE(bytes.size(), 32u + FILE_VDSI_SIZE);
    EXPECT_EQ(std::memcmp(&bytes[24], "vdsi", 4), 0);
    EXPECT_EQ(bytes[32], 1); // version
    EXPECT_EQ(bytes[36], 1); // one curve follows

    CVideoEffects back;
    ASSERT_EQ(ReadSet(first, back), 1);
    EXPECT_EQ(back.m_Values[9], -1234);
    EXPECT_TRUE(back.SFXCheckActive(9));
    EXPECT_TRUE(back.RFXCheckActive(6));
    EXPECT_EQ(back.m_MixWords[17], 77);
    ASSERT_EQ(back.m_Curves.count, 1);
    EXPECT_EQ(CountedListFirst<RubberCurve>(back.m_Curves)->rc_Points.count, 2);
    EXPECT_EQ(ReadBytes(WriteSet(back, "again.bin")), bytes);

    // Applied to a fresh object, the copy carries the same effects and curve.
    PlayListEntry* other = AddObject(p, 0, 5000, 9000);
    CVideoEffects copy = back;
    copy.SetPLEVideoEffects(other, false);
    EXPECT_EQ(other->ple_FXValues[9], -1234);
    ASSERT_NE(FindRubberCurve(other, 6, 0), nullptr);
}

TEST_F(StoredVideoEffectsTest, SwitchRulesAndLegacyScaling) {
    CVideoEffects e;
    e.m_RubberActive = CEffFlags::FromFlagNumber(109);
    EXPECT_TRUE(e.RFXSetPassive(109));
    EXPECT_TRUE(e.RFXCheckActive(109)); // never cleared
    EXPECT_FALSE(e.SFXSetActive(119));
    EXPECT_FALSE(e.SFXCheckActive(-1));

    int32_t values[PLE_FX_COUNT] = {};
    values[8] = 1000;
    struct Case {
        int32_t kind;
        int32_t expected;
    };
    for (const Case& k : {Case{1, (1000 + 32768) / 10 - 32768}, Case{3, 1000}, Case{15, 1000}}) {
        CVideoEffects r;
        r.ReadFileEffectArray(values, k.kind, true);
        EXPECT_EQ(r.m_Values[8], k.expected) << "kind " << k.kind;
    }
}

TEST_F(StoredVideoEffectsTest, AddingTakesSwitchedOnEffectsAndOneMix) {
    ProjektInfo* p = NewArrangement(1);
    ASSERT_NE(p, nullptr);
    PlayListEntry* o = AddObject(p, 0, 0, 1000);
    o->ple_FXValues[3] = 11;
    o->ple_FXActive.AtomicSetBit(3);
    CVideoEffects e;
    for (int32_t fx : {76, 84})
        e.SFXSetActive(fx);
    e.m_Values[75] = 5;
    e.m_Values[76] = 6;
    e.m_Values[84] = 7;
    e.m_MixFlags = 0x40000000u | 0x2000u;
    e.AddToPLEVideoEffects(o);
    EXPECT_TRUE(o->ple_FXActive.IsSet(3)); // the object's own effects stay
    EXPECT_EQ(o->ple_FXValues[3], 11);
    EXPECT_TRUE(o->ple_FXActive.IsSet(76));
    EXPECT_EQ(o->ple_FXValues[75], 5); // companion value
    EXPECT_FALSE(o->ple_FXActive.IsSet(84));
    EXPECT_NE(o->ple_FXValues[84], 7);
    EXPECT_EQ(o->ple_PictureFlags & (0x40000000u | 0x2000u), 0x40000000u);
}

// A preset changed after it was applied: objects take the change only where they still hold
// the preset's old value.
TEST_F(StoredVideoEffectsTest, ChangedPresetReachesOnlyUntouchedValues) {
    ProjektInfo* p = NewArrangement(1);
    ASSERT_NE(p, nullptr);
    PlayListEntry* o = AddObject(p, 0, 0, 1000);
    CVideoEffects old, now;
    for (int32_t fx : {5, 6, 7}) {
        old.SFXSetActive(fx);
        now.SFXSetActive(fx);
        o->ple_FXActive.AtomicSetBit(fx);
        old.m_Values[fx] = 100;
        now.m_Values[fx] = 200;
        o->ple_FXValues[fx] = 100;
    }
    o->ple_FXValues[6] = 150; // edited by hand
    now.SFXSetPassive(7);
    CVideoEffects::ApplyChangedVideoEffects(o, now, old);
    EXPECT_EQ(o->ple_FXValues[5], 200);
    EXPECT_EQ(o->ple_FXValues[6], 150);
    EXPECT_FALSE(o->ple_FXActive.IsSet(7));
    EXPECT_TRUE(o->ple_FXActive.IsSet(5));
}

TEST(LinkIds, CountUpWrapAndNeverGiveUpAfter2038) {
    struct Case {
        int64_t start;
        std::vector<int32_t> used;
        int32_t expected;
    };
    const int64_t after2038 = int64_t{INT32_MAX} + 1000;
    for (const Case& k : {Case{1000000000, {}, 1000000000}, Case{5, {5, 6}, 7},
                          Case{INT32_MAX, {INT32_MAX}, 1}, Case{after2038, {INT32_MAX, 1}, 2}}) {
        EXPECT_EQ(NewLinkIdFrom(k.start, k.used), k.expected) << k.start;
    }
}

} // namespace
