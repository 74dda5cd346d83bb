// The disc types with their encoder module and preset, the disc space by type and the bitrate fit.
#include "core/Exceptions.h"
#include "disc/DiscSpace.h"
#include "disc/DiscTypes.h"

#include "FakeEncoderModule.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Checks what choosing a disc type does to the current type, preset, conversion flags and encoder
// module, then how a capacity is checked, how a bitrate is fitted to it and how the last type is
// stored. The disc type state outlives a test, so the DiscTypes fixture resets it before and after
// each one and has modules made by MakeFake, which lists them in g_made. Tests fetch the current
// module with GetDiscEncoderModule and cast it back to FakeModule to read what it recorded. The
// DiscSpace and DiscTypeSettings tests use neither fixture nor fake modules.
std::vector<FakeModule*> g_made;
// While this is set MakeFake returns null and lists nothing. SetUp clears it, so one test's
// setting does not reach the next.
bool g_factoryFails = false;

// The list keeps each module until TearDown deletes it, so a test can still read the released
// count of a module that has been replaced.
IWOXVideoExport* MakeFake(uint32_t moduleClass) {
    if (g_factoryFails)
        return nullptr;
    g_made.push_back(new FakeModule(moduleClass));
    return g_made.back();
}

class DiscTypes : public ::testing::Test {
protected:
    void SetUp() override {
        ResetDiscTypes();
        SetDiscModuleFactory(&MakeFake);
        g_factoryFails = false;
    }
    // The state is reset first, while the modules it may still point to exist. Deleting them
    // before that would leave it with a dangling pointer.
    void TearDown() override {
        ResetDiscTypes();
        SetDiscModuleFactory(nullptr);
        for (FakeModule* m : g_made)
            delete m;
        g_made.clear();
    }
    static int32_t CurrentType() {
        // Starts at -1 so that a call that writes nothing is not mistaken for type 0.
        int32_t t = -1;
        GetCurrentDiscType(&t);
        return t;
    }
    static UINT CurrentId() {
        UINT id = 0;
        GetDiscTypeId(&id, true);
        return id;
    }
};

TEST_F(DiscTypes, EachTypeGetsItsPresetModuleAndName) {
    struct Case {
        int32_t type;
        int32_t preset;
        uint32_t moduleClass;
        UINT id;
    } cases[] = {
        {0, 27, DISC_MODULE_MCMPEG, 2884},  {1, 28, DISC_MODULE_MCMPEG, 2886},
        {2, 29, DISC_MODULE_MCMPEG, 2885},  {3, 31, DISC_MODULE_MCMPEG, 2887},
        {8, 53, DISC_MODULE_WOXEXP, 5842},  {9, 53, DISC_MODULE_WOXEXP, 6117},
        {12, 73, DISC_MODULE_MCMPEG, 7467}, {13, 93, DISC_MODULE_WOXEXP, 5842},
        {14, 92, DISC_MODULE_MPEG4, 5842},
    };
    // The state carries over from case to case. Types 0 to 3 share a module class, and 8, 13 and
    // 14 share the id 5842, so an id alone does not tell the type.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        ASSERT_EQ(ApplyDiscType(c.type, 1, 0), S_OK);
        EXPECT_EQ(CurrentType(), c.type);
        EXPECT_EQ(GetCurrentDiscPreset(), c.preset);
        // The conversion preset is the disc preset with bit 0x400 added: 27 (0x1B) becomes 0x41B.
        // All presets here are below 0x400, so the bit never collides with them.
        EXPECT_EQ(GetConversionPreset(), c.preset | 0x400);
        EXPECT_EQ(GetDiscEncoderModuleClass(), c.moduleClass);
        EXPECT_EQ(CurrentId(), c.id);
        // Without stored settings the module is put on the type's preset.
        ASSERT_NE(GetDiscEncoderModule(), nullptr);
        // A kept module collects the presets of several types, so only the last entry belongs to
        // this case.
        EXPECT_EQ(static_cast<FakeModule*>(GetDiscEncoderModule())->presets.back(), c.preset);
    }
}

TEST_F(DiscTypes, UnsupportedTypesFallBackToDvd) {
    for (int32_t type : {10, 11, 15, -1}) {
        SCOPED_TRACE(type);
        // Type 3 with preset 31 is set first, so that type 0 and preset 27 afterwards come from
        // the fallback and are not left over.
        ASSERT_EQ(ApplyDiscType(3, 0, 0), S_OK);
        EXPECT_EQ(ApplyDiscType(type, 0, 0), S_OK);
        EXPECT_EQ(CurrentType(), 0);
        EXPECT_EQ(GetCurrentDiscPreset(), 27);
        EXPECT_EQ(GetDiscEncoderModuleClass(), DISC_MODULE_MCMPEG);
    }
}

TEST_F(DiscTypes, AModuleOfTheSameClassIsKeptAndAnotherReplaced) {
    ASSERT_EQ(ApplyDiscType(0, 0, 0), S_OK);
    IWOXVideoExport* dvd = GetDiscEncoderModule();
    ASSERT_EQ(ApplyDiscType(12, 0, 0), S_OK);
    // Types 0 and 12 both use DISC_MODULE_MCMPEG, so one object receives 27 and then 73. Type 8
    // needs DISC_MODULE_WOXEXP and forces the change.
    EXPECT_EQ(GetDiscEncoderModule(), dvd);
    EXPECT_EQ(static_cast<FakeModule*>(dvd)->presets, (std::vector<int32_t>{27, 73}));
    ASSERT_EQ(ApplyDiscType(8, 0, 0), S_OK);
    EXPECT_NE(GetDiscEncoderModule(), dvd);
    EXPECT_EQ(static_cast<FakeModule*>(dvd)->released, 1);
}

TEST_F(DiscTypes, PictureAndHdDiscsNeedNoModuleAndKeepTheOne) {
    ASSERT_EQ(ApplyDiscType(0, 0, 0), S_OK);
    IWOXVideoExport* dvd = GetDiscEncoderModule();
    for (int32_t type : {4, 5, 6, 7}) {
        EXPECT_EQ(ApplyDiscType(type, 0, 0), S_OK);
        EXPECT_EQ(CurrentType(), type);
        EXPECT_EQ(GetCurrentDiscPreset(), 0);
        // Preset 0 therefore does not mean that there is no module: the one from type 0 stays
        // available.
        EXPECT_EQ(GetDiscEncoderModule(), dvd);
    }
}

TEST_F(DiscTypes, AnAbsentModuleIsReportedNotPretended) {
    g_factoryFails = true;
    EXPECT_EQ(ApplyDiscType(1, 0, 0), E_POINTER);
    EXPECT_EQ(GetDiscEncoderModule(), nullptr);
    EXPECT_EQ(GetCurrentDiscPreset(), 0);
    EXPECT_EQ(CurrentId(), 2884u); // the name of the type before
}

TEST_F(DiscTypes, AModuleThatThrowsGivesAFailureNotAnException) {
    ASSERT_EQ(ApplyDiscType(0, 0, 0), S_OK);
    // Type 1 has the same module class as type 0, so this module is used again and the exception
    // comes out of a call on it, not out of the factory.
    static_cast<FakeModule*>(GetDiscEncoderModule())->throws = true;
    HRESULT hr = S_OK;
    EXPECT_NO_THROW(hr = ApplyDiscType(1, 0, 0));
    EXPECT_EQ(hr, E_FAIL);
}

TEST_F(DiscTypes, TypeIdsAndContentKindsMapToTypes) {
    EXPECT_TRUE(SelectDiscTypeById(2886));
    EXPECT_EQ(CurrentType(), 1);
    EXPECT_FALSE(SelectDiscTypeById(1234));
    EXPECT_FALSE(SelectDiscTypeById(6942)); // type 10 is not chosen by its id
    // Both refused ids leave the type chosen before in place.
    EXPECT_EQ(CurrentType(), 1);
    struct Case {
        int32_t kind, type;
    } cases[] = {{0, 0}, {2, 2}, {3, 3}, {4, 8}, {6, 12}, {7, 13}, {8, 14}};
    // Kinds and types are numbered differently: kind 4 gives type 8 and kind 6 gives type 12.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(SetDiscTypeForContent(c.kind, 0, 0), S_OK);
        EXPECT_EQ(CurrentType(), c.type);
    }
    // Kind 5 lies between accepted kinds and 9 beyond the last one; both are refused.
    EXPECT_EQ(SetDiscTypeForContent(5, 0, 0), E_FAIL);
    EXPECT_EQ(SetDiscTypeForContent(9, 0, 0), E_FAIL);
}

TEST_F(DiscTypes, ConversionFlagsByType) {
    struct Case {
        int32_t type;
        uint32_t high;
    } cases[] = {{0, 1}, {1, 1}, {4, 1}, {13, 1}, {12, 0}, {8, 0}, {14, 0x2001}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        ASSERT_EQ(ApplyDiscType(c.type, 0, 0), S_OK);
        const uint64_t flags = GetConversionFlags();
        // Only the five masked bits of the low half must be set; its other bits are not looked at.
        // The high half is compared whole.
        EXPECT_EQ(static_cast<uint32_t>(flags) & 0xC0001C0u, 0xC0001C0u);
        EXPECT_EQ(static_cast<uint32_t>(flags >> 32), c.high);
    }
}

TEST(DiscSpace, TheCapacityIsCheckedByType) {
    struct Case {
        int32_t type;
        uint64_t reported, counted;
    } cases[] = {
        {0, 1000000000ull, DISC_DVD_DEFAULT_CAPACITY},
        {0, 8500000000ull, 8500000000ull},
        {0, 0, DISC_DVD_DEFAULT_CAPACITY},
        {10, 9500000001ull, DISC_DVD_DEFAULT_CAPACITY},
        {1, 0, DISC_CD_DEFAULT_CAPACITY},
        {2, 734003200ull, 734003200ull},
        {3, 4700000000ull, DISC_CD_DEFAULT_CAPACITY},
        {8, 734003200ull, 734003200ull},
        {13, 50000ull, DISC_DVD_DEFAULT_CAPACITY},
        {14, 8500000000ull, 8500000000ull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.reported);
        // A reported size outside the range of the type's medium is replaced by the default.
        // 1000000000 is below the DVD minimum of 0x3E700000 (1047527424), and 4700000000 is far
        // above the CD maximum.
        EXPECT_EQ(CheckedDiscCapacity(c.type, c.reported), c.counted);
    }
    for (int32_t type : {12, 4, 6, 11}) {
        SCOPED_TRACE(type);
        try {
            CheckedDiscCapacity(type, DISC_DVD_DEFAULT_CAPACITY);
            // Reached only when the call returns. It does not end the test, so the remaining types
            // are still tried.
            ADD_FAILURE() << "no exception";
        } catch (const CInfoException& e) {
            EXPECT_EQ(e.GetResult(), E_FAIL);
            if (type == 12) {
                EXPECT_STREQ(e.GetInfo(), "no disc size for Blu-ray!");
            }
        }
    }
}

TEST(DiscSpace, SizeRangesIncludeTheirBounds) {
    EXPECT_TRUE(IsDvdSize(0x3E700000ull));
    EXPECT_TRUE(IsDvdSize(9500000000ull));
    EXPECT_FALSE(IsDvdSize(0x3E700000ull - 1));
    EXPECT_TRUE(IsCdSize(0x6400000ull));
    // 0x3E700000 is the upper bound for a CD and the lower bound for a DVD, so this one size
    // passes both checks.
    EXPECT_TRUE(IsCdSize(0x3E700000ull));
    EXPECT_FALSE(IsCdSize(0x6400000ull - 1));
}

TEST(DiscSpace, TheBitrateIsFittedToTheDisc) {
    const uint64_t dvd = DISC_DVD_DEFAULT_CAPACITY;
    struct Case {
        const char* what;
        TBitrateFit fit;
        HRESULT result;
        uint32_t total;
    } cases[] = {
        // One hour at 6 Mbit/s and 224 kbit/s: about 2.8 GB, fits as it is.
        {"fits", {6224000, dvd, 2000000, 3600, 224000, 6000000, 1000000, 9800000}, 1, 0},
        // Three hours at 8 Mbit/s: fitted below the maximum.
        {"fitted",
         {8224000, dvd, 2000000, 10800, 224000, 8000000, 1000000, 9800000},
         S_OK,
         static_cast<uint32_t>(
             static_cast<int64_t>((static_cast<double>(dvd - 2000000) / 10800 / 1.08 - 28000) * 8)) +
             224000},
        // Ten hours: even the minimum does not fit.
        {"below the minimum", {8224000, dvd, 2000000, 36000, 224000, 8000000, 1000000, 9800000}, E_FAIL, 0},
        // The fixed data alone is beyond the capacity: the rate is negative, never the maximum.
        {"fixed beyond the capacity",
         {8224000, dvd, dvd + 500000000, 3600, 224000, 8000000, 1000000, 9800000},
         E_FAIL,
         0},
        {"no time", {8224000, dvd, 0, 0, 224000, 8000000, 1000000, 9800000}, E_FAIL, 0},
        {"no capacity", {8224000, 0, 0, 3600, 224000, 8000000, 1000000, 9800000}, E_FAIL, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uint32_t total = 0;
        EXPECT_EQ(FitBitrateToDisc(c.fit, &total), c.result);
        // The result is 1 when the wanted rate fits unchanged, S_OK when a fitted total was
        // written and E_FAIL when no rate is possible. The total is compared only for S_OK.
        if (c.result == S_OK) {
            EXPECT_EQ(total, c.total);
            EXPECT_LE(total, c.fit.videoMaximum + c.fit.audioBitrate);
        }
    }
    // Room for more than the maximum: the maximum.
    TBitrateFit capped{20224000, 100000000, 0, 60, 224000, 20000000, 1000000, 10000000};
    uint32_t total = 0;
    // 100000000 bytes over 60 seconds, divided by 1.08, are about 1543210 bytes a second. Less
    // 28000 for audio and times 8 that is about 12.1 Mbit/s of video, so the maximum of 10000000
    // applies, plus 224000 for audio.
    EXPECT_EQ(FitBitrateToDisc(capped, &total), S_OK);
    EXPECT_EQ(total, 10224000u);
}

TEST(DiscSpace, WithoutAComponentTheMetricsFail) {
    TDiscMetrics metrics{};
    EXPECT_EQ(GetDiscMetrics(&metrics, true), E_FAIL);
    // The size field is filled in even though the call fails.
    EXPECT_EQ(metrics.cbSize, sizeof metrics);
    EXPECT_THROW(ComputeDiscSpace(nullptr, nullptr, nullptr), CInfoException);
    // The exception must not leave the collecting state switched on.
    EXPECT_FALSE(IsCollectingDiscSpace());
}

} // namespace

namespace {

TEST(DiscTypeSettings, TheLastTypeIsStoredAndOnlyPersistentTypesComeBack) {
    const std::string key = GetDiscMakerKey();
    ASSERT_FALSE(key.empty());
    EXPECT_EQ(key.substr(0, 9), "Software\\");
    EXPECT_EQ(key.substr(key.size() - 10), "\\DiscMaker");
    const std::string web = GetEncoderStateKey(14, DISC_MODULE_MPEG4);
    // The key ends in the type as two hex digits (14 is 0e), followed by the module class.
    EXPECT_EQ(web, key + "\\EncoderState-0e-07000000");
    struct Case {
        int32_t stored, loaded;
    } cases[] = {{0, 0}, {1, 1}, {3, 3}, {8, 8}, {12, 12}, {13, 13}, {14, 14}, {5, 0}, {9, 0}, {11, 0}, {-1, 0}};
    for (const Case& c : cases) {
        SaveLastDiscType(c.stored);
        // Type 5 follows 14 in the table, so its 0 also shows that the 14 stored before does not
        // come back.
        EXPECT_EQ(LoadLastDiscType(), c.loaded) << c.stored;
    }
}

} // namespace
