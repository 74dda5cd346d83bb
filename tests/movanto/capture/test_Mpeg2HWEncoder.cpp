// The hardware MPEG-2 encoder's controller beside a stand-in card that answers the encoder
// property set: the format read back (sizes by standard, bit rate, audio rate), the writes of each
// preset (mode, resolution, bit rate, audio index), none for the custom preset, and the answers
// of its fixed slots.
#include "TestSupport.h"
#include "capture/CMPEG2HWEncoderController.h"
#include "capture/CapturePresets.h"

#include <devenum.h>
#include <dshow/streams.h>

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

namespace {

// A filter with the encoder property set only: reads answer the stored bytes, writes store them.
class StandInCard final : public CBaseFilter, public IKsPropertySet {
public:
    StandInCard() : CBaseFilter("StandInCard", nullptr, &m_lock, GUID_NULL) {}
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override {
        if (riid == IID_IKsPropertySet)
            return GetInterface(static_cast<IKsPropertySet*>(this), object);
        return CBaseFilter::NonDelegatingQueryInterface(riid, object);
    }
    int GetPinCount() override { return 0; }
    CBasePin* GetPin(int) override { return nullptr; }
    STDMETHODIMP Set(REFGUID set, DWORD id, LPVOID, DWORD, LPVOID data, DWORD size) override {
        if (set != KSPROPSETID_EncoderSettings)
            return E_PROP_SET_UNSUPPORTED;
        const auto* b = static_cast<const BYTE*>(data);
        values[id].assign(b, b + size);
        writes.push_back(id);
        return S_OK;
    }
    STDMETHODIMP Get(REFGUID set, DWORD id, LPVOID, DWORD, LPVOID data, DWORD size, DWORD* returned) override {
        if (set != KSPROPSETID_EncoderSettings || !values.count(id))
            return E_PROP_ID_UNSUPPORTED;
        const std::vector<BYTE>& v = values[id];
        std::memcpy(data, v.data(), std::min<size_t>(size, v.size()));
        if (returned)
            *returned = static_cast<DWORD>(v.size());
        return S_OK;
    }
    STDMETHODIMP QuerySupported(REFGUID, DWORD, DWORD* support) override {
        if (support)
            *support = KSPROPERTY_SUPPORT_GET | KSPROPERTY_SUPPORT_SET;
        return S_OK;
    }
    uint32_t U32(DWORD id) const {
        uint32_t v = 0;
        std::memcpy(&v, values.at(id).data(), 4);
        return v;
    }
    std::map<DWORD, std::vector<BYTE>> values;
    std::vector<DWORD> writes;

private:
    CCritSec m_lock;
};

class CardController : public CMPEG2HWEncoderController {
public:
    CardController() : CMPEG2HWEncoderController(nullptr, nullptr, nullptr) {}
    ~CardController() override { m_captureFilter = nullptr; }
    void Attach(IBaseFilter* card) { m_captureFilter = card; }
    void SetStandard(long standard) { m_videoStandard = standard; }
    void AddCardPreset(uint32_t key, int32_t width, int32_t sampleRate) {
        CCapturePresetData p;
        p.kind = 1024;
        p.key = key;
        p.width = width;
        p.sampleRate = sampleRate;
        m_presets.push_back(p);
    }
};

void SetU32(StandInCard& card, DWORD id, uint32_t v) {
    card.values[id].assign(reinterpret_cast<BYTE*>(&v), reinterpret_cast<BYTE*>(&v) + 4);
}

TEST(Mpeg2HWEncoder, TheCardsFormatIsReadBackByStandard) {
    StandInCard* card = new StandInCard;
    card->NonDelegatingAddRef();
    CardController c;
    c.Attach(card);
    struct Case {
        long standard;
        uint32_t index;
        int32_t width, height;
        int64_t frame;
    } cases[] = {
        {16, 0, 720, 576, 400000}, {16, 1, 480, 576, 400000}, {16, 2, 352, 288, 400000}, {16, 7, 720, 576, 400000},
        {1, 0, 720, 480, 333667},  {1, 1, 480, 480, 333667},  {1, 2, 352, 240, 333667},
    };
    for (const Case& k : cases) {
        c.SetStandard(k.standard);
        SetU32(*card, kEncoderResolution, k.index);
        CaptureFormatRecord f{};
        ASSERT_EQ(S_OK, c.QueryEncoderFormat(&f, kQueryResolution, nullptr));
        EXPECT_EQ(k.width, f.vih.bmiHeader.biWidth) << k.standard << " " << k.index;
        EXPECT_EQ(k.height, f.vih.bmiHeader.biHeight) << k.standard << " " << k.index;
        EXPECT_EQ(k.frame, f.vih.AvgTimePerFrame);
    }
    // The bit rate's 16-bit field times 2700, and the audio index into the preset.
    card->values[kEncoderBitRate] = {0, 0, 0, 0, 0x2A, 0x08, 0, 0, 0, 0}; // 2090 x 2700
    SetU32(*card, kEncoderAudioRate, 2);
    c.SetStandard(16);
    CCapturePresetData preset;
    CaptureFormatRecord f{};
    ASSERT_EQ(S_OK, c.QueryEncoderFormat(&f, kQueryResolution | kQueryBitRate | kQueryAudioRate, &preset));
    EXPECT_EQ(2090u * 2700u, f.vih.dwBitRate);
    EXPECT_EQ(32000, preset.sampleRate);
    EXPECT_DOUBLE_EQ(25.0, preset.frameRate);
    // A card that does not answer gives an all-zero entry.
    card->values.erase(kEncoderBitRate);
    f.vih.bmiHeader.biWidth = 5;
    EXPECT_EQ(E_FAIL, c.QueryEncoderFormat(&f, kQueryBitRate, nullptr));
    EXPECT_EQ(0, f.vih.bmiHeader.biWidth);
    EXPECT_EQ(0u, f.vih.dwBitRate);
    c.Attach(nullptr);
    card->NonDelegatingRelease();
}

TEST(Mpeg2HWEncoder, EachPresetProgramsTheCardAndTheCustomOneNothing) {
    struct Case {
        int32_t width, sampleRate;
        uint32_t mode, resolution, bitRate, audio;
    } cases[] = {
        {720, 48000, 10, 0, 6000000, 1}, {480, 44100, 12, 1, 2500000, 0}, {352, 32000, 11, 2, 1140000, 2},
        {352, 22050, 11, 2, 1140000, 1}, {640, 48000, 0, 0, 6000000, 1},
    };
    for (const Case& k : cases) {
        StandInCard* card = new StandInCard;
        card->NonDelegatingAddRef();
        CardController c;
        c.Attach(card);
        c.AddCardPreset(46, k.width, k.sampleRate);
        c.SelectPresetIndex(0);
        EXPECT_EQ(S_OK, c.SetCaptureFormat(nullptr)) << k.width;
        EXPECT_EQ(k.mode, card->U32(kEncoderMode)) << k.width;
        EXPECT_EQ(k.resolution, card->U32(kEncoderResolution)) << k.width;
        EXPECT_EQ(k.audio, card->U32(kEncoderAudioRate)) << k.sampleRate;
        const std::vector<BYTE>& rate = card->values[kEncoderBitRate];
        ASSERT_EQ(10u, rate.size());
        uint16_t units16 = 0;
        uint32_t units32 = 0, zero = 1;
        std::memcpy(&zero, rate.data(), 4);
        std::memcpy(&units16, rate.data() + 4, 2);
        std::memcpy(&units32, rate.data() + 6, 4);
        EXPECT_EQ(0u, zero);
        EXPECT_EQ(k.bitRate / 2700, units16);
        EXPECT_EQ(k.bitRate / 2700, units32);
        EXPECT_EQ(10, card->values[kEncoderProperty5].at(0));
        EXPECT_EQ(15u, card->U32(kEncoderProperty6));
        c.Attach(nullptr);
        card->NonDelegatingRelease();
    }
    StandInCard* card = new StandInCard;
    card->NonDelegatingAddRef();
    CardController c;
    c.Attach(card);
    c.AddCardPreset(CMPEG2HWEncoderController::kCustomPresetKey, 720, 48000);
    c.SelectPresetIndex(0);
    EXPECT_EQ(S_OK, c.SetCaptureFormat(nullptr));
    EXPECT_TRUE(card->writes.empty()) << "the custom preset keeps the card's own settings";
    EXPECT_EQ(1, c.IsHardwareEncoder());
    EXPECT_EQ(1, c.IsFormatSupportedByList(CaptureFormatRequest{}));
    EXPECT_EQ(1, c.ShowPresetSettingsDialog(nullptr));
    EXPECT_EQ(E_NOTIMPL, c.SetupPreview(0)) << "no demultiplexer yet: no preview answers success";
    c.SelectPresetIndex(-1);
    EXPECT_EQ(E_FAIL, c.SetCaptureFormat(nullptr)) << "no preset selected";
    c.Attach(nullptr);
    card->NonDelegatingRelease();
}

} // namespace

#include <dshow/CaptureDevices.h>
#include <dshow/graph.h>

namespace {

// The WinPVR's picture passes the card's colour converter, which only the card's driver brings:
// on the test camera the opening fails with the converter's error and leaves no graph.
TEST(HauppaugeWinPVR, WithoutTheCardsColourConverterTheDeviceDoesNotOpen) {
    setenv("MOVANTO_TEST_CAPTURE", "1", 1);
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    ASSERT_TRUE(SUCCEEDED(dshow::RegisterGraphClasses()));
    CHauppaugeWinPVR c("pvr", nullptr, nullptr);
    int count = 0;
    c.EnumerateDevices(&count, 2 | 8);
    WOXVideoDevice d{};
    d.size = WOX_VIDEO_DEVICE_SIZE;
    ASSERT_EQ(S_OK, c.GetDevice(0, &d));
    WOXDeviceOpenRecord open{};
    open.size = 40;
    open.flags = WOX_OPEN_MONIKER | 0x10u;
    open.moniker = d.moniker;
    EXPECT_EQ(REGDB_E_CLASSNOTREG, c.OpenVideoDevice(&open));
    EXPECT_EQ(nullptr, c.Graph());
    EXPECT_EQ(nullptr, c.CaptureFilter());
    unsetenv("MOVANTO_TEST_CAPTURE");
}

} // namespace
