// Stored video-effect records: the "vdfx" form round-trips, the legacy value conversion, the
// switch rules and link ids that keep working after 2038.
#include "project/ObjectKeptChunks.h"
#include "project/ProjectChunks.h"
#include "project/ProjectObjectChunks.h"
#include "project/ProjectWriter.h"
#include "project/StoredVideoEffects.h"

#include "../model/ArrangementFixture.h"
#include "model/EffectParams.h"
#include "model/RubberCurves.h"
#include "model/RubberCurvesPoints.h"

#include <climits>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

using arrangementtest::ArrangementTest;

// Reads in binary mode, so that no byte is translated and two files can be compared exactly.
std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class StoredVideoEffectsTest : public ArrangementTest {
protected:
    // Wraps the set in a KVOR form, because Write adds only its own list to a file that is already
    // open. The form is closed before the file, since closing a chunk is what puts its final size
    // into the header.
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
    // Read expects to be called with its list already entered, hence the two descents: first the
    // form, then the first chunk inside it. It returns Read's own result, so the caller decides
    // what counts as success.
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
    // 0x200 is bit 9 of the first word, which switches on the effect whose value was set just
    // above.
    o->ple_FXActive = CEffFlags(0x200, 0, 0, 0x8);
    o->ple_PictureFlags = 0x40000000u;
    o->ple_VideoWords[17] = 77;
    RubberCurve* c = FindRubberCurve(o, 6, 1);
    // Having a curve and having it switched on are separate states; both must survive the round
    // trip, and they are checked separately below.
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
    // These two checks look at the lowest byte of little-endian fields, which is enough for values
    // this small.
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
    // Writing the set that was read must give the same file byte for byte. This also covers stored
    // fields that have no check of their own above: whatever Read dropped or altered would change
    // the second file.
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
    // Sets the bit directly, without going through the set's own switch rules. Switching 109 off
    // then reports success although the bit stays, so a caller cannot take the result as proof
    // that the effect is off.
    e.m_RubberActive = CEffFlags::FromFlagNumber(109);
    EXPECT_TRUE(e.RFXSetPassive(109));
    EXPECT_TRUE(e.RFXCheckActive(109)); // never cleared
    // 119 and -1 are no effect numbers: switching on is refused and the query answers no.
    EXPECT_FALSE(e.SFXSetActive(119));
    EXPECT_FALSE(e.SFXCheckActive(-1));

    int32_t values[PLE_FX_COUNT] = {};
    values[8] = 1000;
    struct Case {
        int32_t kind;
        int32_t expected;
    };
    // Only kind 1 is rescaled: 1000 is moved to the range from 0, 33768, divided by ten in
    // integers to 3376 and moved back to -29392. Kinds 3 and 15 keep 1000.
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
    // Both are switched on, but only 76 may reach the object. 75 is left off on purpose: its value
    // has to travel with 76 all the same.
    for (int32_t fx : {76, 84})
        e.SFXSetActive(fx);
    e.m_Values[75] = 5;
    e.m_Values[76] = 6;
    e.m_Values[84] = 7;
    // Two mix bits at once, of which the object receives only 0x40000000.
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
    // All three effects start alike, with 100 in the old preset and in the object and 200 in the
    // new preset. The lines after the loop then make 6 differ in the object and switch 7 off in
    // the new preset, so each number stands for one rule.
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
    // The new set comes before the old one. Both have the same type, so swapped arguments would
    // still compile.
    CVideoEffects::ApplyChangedVideoEffects(o, now, old);
    EXPECT_EQ(o->ple_FXValues[5], 200);
    EXPECT_EQ(o->ple_FXValues[6], 150);
    EXPECT_FALSE(o->ple_FXActive.IsSet(7));
    EXPECT_TRUE(o->ple_FXActive.IsSet(5));
}

// Positions of the oldest files, in per mille of a 720 × 576 monitor.
TEST(LegacyPosition, PerMilleOfTheMonitor) {
    struct Case {
        int32_t x, y, w, h;
        VideoMonitorSize monitor;
        int32_t e9, e10, e6, e7; // INT32_MIN: not switched on
    };
    // Cannot be mistaken for a result, as the converted values in the table start at -32768.
    const int32_t off = INT32_MIN;
    // Worked through: a width of 500 per mille is 360 pixels and gives 49151 - 32768 = 16383. An x
    // of 250 is 180 pixels and gives 16383 - 32768 = -16385. A y of 500 is 288 pixels and gives
    // 32767 - 32768 = -1. The divisions are integer divisions, so fractions are cut off. A field
    // of -1 is not set and leaves its effect off.
    const Case cases[] = {
        {-1, -1, 500, -1, {720, 576}, off, off, (360 + 720) * 65535 / 1440 - 32768, off},
        {250,
         500,
         -1,
         500,
         {720, 576},
         180 * 65535 / 720 - 32768,
         288 * 65535 / 576 - 32768,
         off,
         288 * 65535 / 864 - 32768},
        {250, 500, 500, 500, {0, 0}, off, off, off, off}, // a monitor without size converts nothing
    };
    for (const Case& c : cases) {
        CFileRecord r(FILE_EFFECTS_SIZE);
        r.PutI32(12, c.x);
        r.PutI32(16, c.y);
        r.PutI32(20, c.w);
        r.PutI32(24, c.h);
        CEffFlags active;
        int32_t values[PLE_FX_COUNT] = {};
        ConvertLegacyPosition(r, c.monitor, active, values);
        const std::pair<int32_t, int32_t> expected[] = {{9, c.e9}, {10, c.e10}, {6, c.e6}, {7, c.e7}};
        for (auto [effect, value] : expected) {
            SCOPED_TRACE(effect);
            EXPECT_EQ(active.IsSet(effect), value != off);
            // An effect that is not converted must also keep the 0 its value started with.
            EXPECT_EQ(values[effect], value != off ? value : 0);
        }
    }
}

// An "oeff" of version 1: the old mix bits and preprocessing bits go, the legacy bits become
// effects, the scaled values are cleared and the crop values taken; a null record changes nothing.
TEST(StoredVideoEffectsLegacy, ReadFileEffectsOfAnOldVersion) {
    CVideoEffects e;
    e.m_Values[11] = 77;
    CFileRecord r(FILE_EFFECTS_SIZE);
    // Three fates in one word: 0x4000400 is dropped, 0x8000 stays as the only mix flag, and 0x2
    // turns into an effect.
    r.PutU32(0, 0x4000400u | 0x8000u | 0x2u); // bit 0x2: effect 42
    r.PutU32(8, 0x1u);                        // effect 21 with 12
    // The four position fields at 12 to 24 are marked as not set, so the position conversion adds
    // no effects of its own.
    for (int i = 0; i < 4; ++i)
        r.PutI32(12 + 4 * i, -1);
    r.PutI32(40, 99); // first mix word
    r.PutFloat(64, 2.0f);
    r.PutU32(184 + 8, 1u << (77 - 64));
    // 184 + 8 is the flag word for effects 64 to 95. The word is read back and extended, because a
    // plain second write would lose the bit of 77. Of the three bits only 70 may survive the
    // reading.
    r.PutU32(184 + 8, r.GetU32(192) | (1u << (84 - 64)) | (1u << (70 - 64)));
    r.PutU32(200, 0x13u);
    r.PutI32(204, 15);
    r.PutI32(220, 1);
    r.PutU32(224, 0x3u);
    // The null call has to come first: it must leave the 77 alone, whereas the real record
    // afterwards resets the same value to 0.
    e.ReadFileEffects(nullptr, 15);
    EXPECT_EQ(e.m_Values[11], 77);
    e.ReadFileEffects(&r, 15);
    EXPECT_EQ(e.m_MixFlags, 0x8000u);
    EXPECT_EQ(e.m_Flags3, 0u);
    EXPECT_TRUE(e.SFXCheckActive(42));
    EXPECT_TRUE(e.SFXCheckActive(21));
    EXPECT_EQ(e.m_Values[21], 12);
    EXPECT_TRUE(e.SFXCheckActive(70));
    EXPECT_FALSE(e.SFXCheckActive(77));
    EXPECT_FALSE(e.SFXCheckActive(84));
    EXPECT_EQ(e.m_Preprocessing, 0x3u);
    EXPECT_EQ(e.m_Values[11], 0);
    EXPECT_EQ(e.m_Values[86], 15);
    EXPECT_EQ(e.m_MixWords[0], 99);
    EXPECT_FLOAT_EQ(e.m_TimeStretch, 2.0f);
    EXPECT_FLOAT_EQ(e.m_Resample, 1.0f);
    EXPECT_EQ(e.m_Options & (FLAG_APPLY_ALL | FLAG_RESET_EXISTING_OVERLAYS),
              FLAG_APPLY_ALL | FLAG_RESET_EXISTING_OVERLAYS);
}

// The description names what the record holds; the same names switch it off again.
TEST_F(StoredVideoEffectsTest, DescriptionNamesWhatRemovalSwitchesOff) {
    std::vector<int32_t> named;
    // Takes the first two effects that have a display name, so the test does not depend on
    // particular entries. 109 is passed over because its curve switch cannot be cleared, which
    // would leave the description non-empty at the end.
    for (int32_t id = 0; id < PLE_FX_COUNT && named.size() < 2; ++id)
        if (id != 11 && id != 109 && !GetSFXDisplayName(id).empty())
            named.push_back(id);
    ASSERT_EQ(named.size(), 2u);
    const std::string first = GetSFXDisplayName(named[0]), second = GetSFXDisplayName(named[1]);
    CVideoEffects e;
    e.SFXSetActive(named[0]);
    e.m_MixFlags |= 0x8000u;
    e.m_Preprocessing |= 0x10u;
    e.m_TimeStretch = 1.5f;
    e.m_Resample = 0.5f;
    e.m_FadeIn = 10;
    RubberCurve* c = CreateRubberCurve(named[1]);
    ASSERT_NE(c, nullptr);
    // The list holds the curve from here on, so the test does not free it.
    AddCurveToList(&e.m_Curves, c);
    e.m_RubberActive.AtomicSetBit(named[1]);
    // The order is fixed: static effects, mix, preprocessing, speed with resampling, fades, then
    // the curves with their prefix.
    EXPECT_EQ(e.GetEffectsDescription(", "), first +
                                                 ", Nuances de gris, désentrelacement, Vitesse de lecture "
                                                 "speed=1.5, resample=0.5, fondu en entrée, dynamique " +
                                                 second);
    // Names are passed without their values, and "resample" is a name of its own although the
    // description prints it inside the speed entry. "unknown" matches nothing and must not disturb
    // the others.
    e.RemoveEffectsByName({first, "Nuances de gris", "désentrelacement", "Vitesse de lecture", "resample",
                           "fondu en entrée", "dynamique " + second, "unknown"});
    EXPECT_EQ(e.GetEffectsDescription(", "), "");
    EXPECT_FALSE(e.SFXCheckActive(named[0]));
    EXPECT_FALSE(e.RFXCheckActive(named[1]));
    EXPECT_EQ(e.m_FadeIn, 0);
}

TEST(StoredVideoEffectsLog, DescribesEveryPart) {
    CVideoEffects e;
    e.SFXSetActive(5);
    e.m_Values[5] = 42;
    e.m_MixFlags = 0x8000u | 0x40000000u;
    e.m_Preprocessing = 0x2u | 0x10u;
    e.m_FadeOut = 7;
    const std::string log = e.DescribeForLog();
    char line[128];
    // Built with the same padding as the log line, since the name of effect 5 comes from a
    // function and its length is not known here.
    std::snprintf(line, sizeof line, "\t\t%-32s %3ld with EffectValue = %5ld\n", GetEffectIdName(5), 5L, 42L);
    // Each part is searched for separately, so the order of the sections is not tested.
    for (const std::string& part :
         {std::string("\tstatic video fx:\n") + line,
          std::string("\t\tGRAPHIC_GRAY\t\t(RGB to Gray Scale Effect)\n"),
          std::string("\t\tGRAPHIC_ROTATION_180_DEGREES\n\t\tGRAPHIC_DEINTERLACE\n"),
          std::string("\t fade out length = 7\n"), std::string("\tdynamic video fx:\n"),
          std::string("\tmix effect is mix flags 0x40000000\n")})
        EXPECT_NE(log.find(part), std::string::npos) << part;
    // The factors were left at their defaults, so the log must not have a line about them.
    EXPECT_EQ(log.find("time stretch"), std::string::npos);
    EXPECT_NE(CVideoEffects().DescribeForLog().find("\tno mix effect\n"), std::string::npos);
}

TEST(LinkIds, CountUpWrapAndNeverGiveUpAfter2038) {
    struct Case {
        // 64 bits wide, so that a start beyond the 32-bit limit can be passed in without being cut
        // first.
        int64_t start;
        std::vector<int32_t> used;
        int32_t expected;
    };
    const int64_t after2038 = int64_t{INT32_MAX} + 1000;
    // 5 and 6 are in use, so 5 leads to 7. After INT32_MAX the count goes on at 1, never at 0 or a
    // negative number. The last case starts beyond 32 bits with both INT32_MAX and 1 in use and
    // comes out at 2.
    for (const Case& k : {Case{1000000000, {}, 1000000000}, Case{5, {5, 6}, 7},
                          Case{INT32_MAX, {INT32_MAX}, 1}, Case{after2038, {INT32_MAX, 1}, 2}}) {
        EXPECT_EQ(NewLinkIdFrom(k.start, k.used), k.expected) << k.start;
    }
}

} // namespace
