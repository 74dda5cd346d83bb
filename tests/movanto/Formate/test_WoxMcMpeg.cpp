// The MPEG exporter module made through its factory: its description by sub-type, the status
// block's checks, the bitrate ranges and the parameters it offers.
#include "Formate/ExportModules.h"
#include "woxmcmpeg/McMpegStatus.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

template <typename T> struct Released {
    void operator()(T* p) const { p->Release(); }
};
template <typename T> using Ref = std::unique_ptr<T, Released<T>>;

template <typename T> Ref<T> Query(IWOXVideoExport* e, REFIID iid) {
    T* p = nullptr;
    EXPECT_EQ(e->QueryInterface(iid, reinterpret_cast<void**>(&p)), S_OK);
    return Ref<T>(p);
}

} // namespace

TEST(WoxMcMpeg, SubTypesBitratesAndParameters) {
    Ref<IWOXVideoExport> e(CreateWoxMcmpegExporter());
    ASSERT_NE(e, nullptr) << "woxmcmpeg.dll is built into the component folder";
    auto status = Query<IWOXStatus>(e.get(), IID_IWOXStatus);
    auto rates = Query<IWOXBitrateInfoAndControl>(e.get(), IID_IWOXBitrateInfoAndControl);
    auto parameters = Query<IWOXParameter>(e.get(), IID_IWOXParameter);

    struct Case {
        uint32_t subType, ntsc;
        LONG width, height;
        uint32_t diskType;
    } cases[] = {{MCMPEG_SUBTYPE_DVD, 0, 720, 576, 1},
                 {MCMPEG_SUBTYPE_VCD, 1, 352, 240, 3},
                 {MCMPEG_SUBTYPE_SVCD, 0, 480, 576, 4},
                 {MCMPEG_SUBTYPE_MINIDVD, 1, 352, 480, 2}};
    for (const Case& c : cases) {
        const McMpegStatus s{sizeof(McMpegStatus), c.subType, c.ntsc, 0, MCMPEG_AUDIO_MP2, 0};
        ASSERT_EQ(status->SetStatus(&s, sizeof s, 0), S_OK) << c.subType;
        ExporterStreamInfo info{};
        ASSERT_EQ(e->GetExportInfo(&info, nullptr), S_OK);
        EXPECT_EQ(info.vsi_FormatCode, 0x2000000u);
        EXPECT_EQ(info.vsi_Source.right, c.width) << c.subType;
        EXPECT_EQ(info.vsi_Source.bottom, c.height) << c.subType;
        uint32_t type = 0, size = 4, disk = 0;
        ASSERT_EQ(parameters->GetParameter(MCMPEG_PARAM_DISK_TYPE, &type, &disk, &size, 0), S_OK);
        EXPECT_EQ(disk, c.diskType) << c.subType;
        // An unset bitrate becomes the sub-type's default, inside its range.
        uint32_t current = 0, low = 0, high = 0;
        ASSERT_EQ(rates->GetBitrate(&current, nullptr, &low, &high, 2), S_OK);
        EXPECT_GE(current, low);
        EXPECT_LE(current, high);
    }
    const McMpegStatus dvd{sizeof(McMpegStatus), MCMPEG_SUBTYPE_DVD, 0, 1, MCMPEG_AUDIO_MP2, 8000000};
    ASSERT_EQ(status->SetStatus(&dvd, sizeof dvd, 0), S_OK);
    uint32_t total = 0;
    ASSERT_EQ(rates->GetBitrate(&total, nullptr, nullptr, nullptr, 3), S_OK);
    EXPECT_EQ(total, 8000000u + 192000u);
    EXPECT_EQ(rates->SetBitrate(20000000, 2), E_INVALIDARG);
    EXPECT_EQ(rates->SetBitrate(5000000, 2), S_OK);
    EXPECT_EQ(rates->GetBitrate(nullptr, nullptr, nullptr, nullptr, 9), E_INVALIDARG);

    McMpegStatus bad = dvd;
    bad.mms_SubType = 7;
    EXPECT_EQ(status->SetStatus(&bad, sizeof bad, 0), E_FAIL);
    bad = dvd;
    bad.mms_AudioCodec = 2;
    EXPECT_EQ(status->SetStatus(&bad, sizeof bad, 0), E_FAIL);
    EXPECT_EQ(status->SetStatus(&dvd, sizeof dvd - 1, 0), E_INVALIDARG);

    const uint32_t ac3 = MCMPEG_AUDIO_AC3, other = 3, on = 1;
    EXPECT_EQ(parameters->SetParameter(MCMPEG_PARAM_AUDIO_CODEC, 8, &ac3, 4, 0), S_OK);
    uint32_t type = 0, size = 4, codec = 0;
    ASSERT_EQ(parameters->GetParameter(MCMPEG_PARAM_AUDIO_CODEC, &type, &codec, &size, 0), S_OK);
    EXPECT_EQ(codec, MCMPEG_AUDIO_AC3);
    EXPECT_EQ(type, 8u);
    EXPECT_EQ(parameters->SetParameter(MCMPEG_PARAM_AUDIO_CODEC, 8, &other, 4, 0), E_INVALIDARG);
    EXPECT_EQ(parameters->SetParameter(PAI_ENC_MPEG_DP4_GOP_COPY_SET, 5, &on, 4, 0), E_FAIL)
        << "GOP copying is not offered";
    ExporterStreamInfo info{};
    info.vsi_ValidMask = VSI_MASK_DESCRIPTION | VSI_MASK_ASPECT;
    e->GetExportInfo(&info, nullptr);
    EXPECT_DOUBLE_EQ(info.vsi_AspectRatio, 16.0 / 9);
    EXPECT_NE(std::string(info.vsi_Description).find("AC-3"), std::string::npos) << info.vsi_Description;
    // No path or a frame of another size: nothing is opened.
    EXPECT_EQ(e->InitWriter("", nullptr, 0, nullptr, 0), E_FAIL);
}
