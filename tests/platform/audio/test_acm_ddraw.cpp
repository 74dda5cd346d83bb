// The compression manager's metrics and DirectDraw's vertical blank.
#include <ddraw.h>
#include <msacm.h>

#include "com/unknown.h"

#include <gtest/gtest.h>

#include <windows.h>

TEST(AcmMetrics, LargestFormatAndRefusals) {
    DWORD v = 0;
    ASSERT_EQ(acmMetrics(nullptr, ACM_METRIC_MAX_SIZE_FORMAT, &v), MMSYSERR_NOERROR);
    // Every format the devices take fits, the extensible one included (40 bytes), and so does the
    // largest of the manager's own decoders: Microsoft ADPCM with its seven coefficient pairs.
    EXPECT_EQ(v, 50u);
    EXPECT_EQ(acmMetrics(nullptr, ACM_METRIC_COUNT_CODECS, &v), MMSYSERR_NOERROR);
    EXPECT_EQ(v, 1u); // the manager's own driver
    EXPECT_EQ(acmMetrics(nullptr, ACM_METRIC_MAX_SIZE_FORMAT, nullptr), MMSYSERR_INVALPARAM);
    EXPECT_EQ(acmMetrics(reinterpret_cast<HACMOBJ>(1), ACM_METRIC_MAX_SIZE_FORMAT, &v), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(acmMetrics(nullptr, 999, &v), MMSYSERR_NOTSUPPORTED);
}

TEST(DirectDraw, VerticalBlankIsTheStartOfEachRefresh) {
    struct Case {
        uint64_t ns;
        DWORD hz;
        bool blank;
    } cases[] = {
        {0, 60, true},
        {16666666 / 20 - 1, 60, true},
        {16666666 / 20, 60, false},
        {16666666 - 1, 60, false},
        {16666666, 60, true}, // the next refresh
        {10000000 + 1, 100, true},
        {5, 0, false}, // no rate, no blank
    };
    for (const Case& c : cases)
        EXPECT_EQ(win32::audio::IsInVerticalBlankAt(c.ns, c.hz), c.blank) << c.ns << " " << c.hz;
}

TEST(DirectDraw, HeadlessDisplayRefreshesAt60Hz) {
    const LONG before = CBaseObject::ObjectsActive();
    IDirectDraw* dd = nullptr;
    ASSERT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
    DWORD hz = 0;
    EXPECT_EQ(dd->GetMonitorFrequency(&hz), DD_OK);
    EXPECT_EQ(hz, 60u);
    BOOL blank = 2;
    EXPECT_EQ(dd->GetVerticalBlankStatus(&blank), DD_OK);
    EXPECT_TRUE(blank == TRUE || blank == FALSE);
    EXPECT_EQ(dd->GetVerticalBlankStatus(nullptr), DDERR_INVALIDPARAMS);
    EXPECT_EQ(dd->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr), DD_OK);
    EXPECT_EQ(dd->WaitForVerticalBlank(0, nullptr), DDERR_UNSUPPORTED);
    EXPECT_EQ(dd->Release(), 0u);
    EXPECT_EQ(CBaseObject::ObjectsActive(), before);
    GUID other{};
    other.Data1 = 7;
    EXPECT_EQ(DirectDrawCreate(&other, &dd, nullptr), DDERR_INVALIDPARAMS);
    EXPECT_EQ(dd, nullptr);
}
