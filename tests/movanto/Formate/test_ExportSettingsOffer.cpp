// The offer of the quick export configuration against a mock exporter: what it accepts is offered
// in the combo boxes' order with the current value selected, a fixed or failing setting shows its
// value alone, "Auto" only where allowed; and the size estimate and captions as tables.
#include "Formate/ExportReservoirs.h"
#include "Formate/ExportModules.h"
#include "Formate/ExportSettingsOffer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Accepts what its rules accept; answers the current values it holds.
class MockSettings : public IWOXExportSettings {
public:
    // COM expects the out pointer to be null when an interface is refused.
    STDMETHODIMP QueryInterface(REFIID, void** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The counts are constants because the tests keep the mock on the stack; a Release must not
    // delete it.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    // One entry point serves reading, checking and setting. The capability group is answered
    // first, so neither failRead nor the accept rule affects it, and the "unreadable" case fails
    // only in reading the value.
    STDMETHODIMP DoWithSettings(ExportSettingValues* v, uint32_t mode) override {
        // The low byte is the action and the remaining bits name the group: a mode of 0x0402 would
        // split into action 0x02 and group 0x0400.
        const uint32_t action = mode & 0xFF, group = mode & ~0xFFu;
        if (group == ESV_CAPABILITIES) {
            if (action == ESV_SET) {
                autoAspect = v->esv_AutoAspect & ESV_AUTO_ASPECT_ON;
                return S_OK;
            }
            v->esv_Capabilities = capabilities;
            v->esv_AutoAspect = autoAspect ? ESV_AUTO_ASPECT_ON : 0;
            v->esv_AutoAspectAllowed = autoAllowed ? ESV_AUTO_ASPECT_ON : 0;
            // Leaving this bit out is how the mock plays an exporter that reports no capability
            // word, even though the call succeeds.
            v->esv_Handled |= reportCapabilities ? ESV_CAPABILITIES : 0;
            return S_OK;
        }
        if (failRead && action == ESV_READ)
            return E_FAIL;
        if (action == ESV_CHECK) {
            // A refused check still returns S_OK; the answer lies only in whether the group's bit
            // was added to esv_Handled.
            if (accept(group, *v))
                v->esv_Handled |= group;
            return S_OK;
        }
        if (action == ESV_READ) {
            *v = current;
            // This has to follow the copy of the whole structure, which would otherwise overwrite
            // it with the bits held in current.
            v->esv_Handled = group;
            return S_OK;
        }
        if (action == ESV_SET) {
            // Refused sets leave before the recording, so the list holds accepted ones only.
            if (!accept(group, *v))
                return E_FAIL;
            sets.push_back(group);
            // Only the aspect ratio is taken over into the current values; other groups are merely
            // recorded.
            if (group == ESV_ASPECT)
                current.esv_AspectRatio = v->esv_AspectRatio;
            return S_OK;
        }
        return E_FAIL;
    }
    STDMETHODIMP ShowSettingsDialog(uintptr_t, uintptr_t, uintptr_t, uintptr_t) override { return E_NOTIMPL; }

    std::function<bool(uint32_t, const ExportSettingValues&)> accept = [](uint32_t, const ExportSettingValues&) {
        return true;
    };
    // Starting state for each test: 720x576, 4:3 and 25 frames per second.
    ExportSettingValues current{64, 720, 576, 0, 4.0 / 3.0, 25.0, 0, {}, 0, 0, 0, 0};
    uint32_t capabilities = 0;
    bool reportCapabilities = true, autoAllowed = false, autoAspect = false, failRead = false;
    // Groups set successfully, in call order. Switching the automatic aspect ratio goes through
    // the capability group and does not appear here.
    std::vector<uint32_t> sets;
};

std::vector<std::string> Texts(const ExportOffer& o) {
    std::vector<std::string> t;
    for (const auto& i : o.items)
        t.push_back(i.text);
    return t;
}

// A negative index means nothing is selected and must not reach the item list.
std::string SelectedText(const ExportOffer& o) {
    return o.selected >= 0 ? o.items[size_t(o.selected)].text : std::string("(none)");
}

} // namespace

TEST(ExportSettingsOffer, ResolutionsTheExporterAccepts) {
    MockSettings m;
    // Other groups pass, so only the resolution rule shapes the result.
    m.accept = [](uint32_t group, const ExportSettingValues& v) {
        return group != ESV_RESOLUTION || (v.esv_Height == 576 && (v.esv_Width == 720 || v.esv_Width == 704));
    };
    CExportSettingsOffer offer(&m);
    ExportOffer r = offer.OfferResolution();
    EXPECT_EQ(Texts(r), (std::vector<std::string>{"704x576", "720x576"}));
    EXPECT_EQ(SelectedText(r), "720x576");
    EXPECT_TRUE(r.enabled);

    // Only the current one accepted: alone and disabled; a current value outside the list is added.
    m.accept = [](uint32_t g, const ExportSettingValues& v) { return g != ESV_RESOLUTION || v.esv_Width == 1; };
    m.current.esv_Width = 500;
    m.current.esv_Height = 300;
    // The same offer object is asked again after the mock changed, so the offer has to be worked
    // out anew at each call.
    r = offer.OfferResolution();
    EXPECT_EQ(Texts(r), (std::vector<std::string>{"500x300"}));
    EXPECT_EQ(r.selected, 0);
    EXPECT_FALSE(r.enabled);
}

TEST(ExportSettingsOffer, FixedFailingAndEquivalentValues) {
    // An empty items list means that the row does not compare the texts, only the selection and
    // the enabled state.
    const struct {
        const char* name;
        std::function<void(MockSettings&)> setup;
        std::vector<std::string> items;
        std::string selected;
        bool enabled;
    } cases[] = {
        {"29.97 is selected for 30000/1001", [](MockSettings& m) { m.current.esv_FrameRate = 30000.0 / 1001; },
         {}, "29.97", true},
        {"frame rate fixed", [](MockSettings& m) { m.capabilities = ESV_CAP_FRAME_RATE_FIXED; }, {"25.00"},
         "25.00", false},
        {"no capability word: everything fixed", [](MockSettings& m) { m.reportCapabilities = false; }, {"25.00"},
         "25.00", false},
        {"unreadable", [](MockSettings& m) { m.failRead = true; }, {}, "(none)", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MockSettings m;
        c.setup(m);
        const ExportOffer o = CExportSettingsOffer(&m).OfferFrameRate();
        if (!c.items.empty())
            EXPECT_EQ(Texts(o), c.items);
        EXPECT_EQ(SelectedText(o), c.selected);
        EXPECT_EQ(o.enabled, c.enabled);
    }
    // The frame rates offered are in ascending order, each once.
    MockSettings m;
    const ExportOffer o = CExportSettingsOffer(&m).OfferFrameRate();
    // Strictly smaller neighbours prove both the order and the absence of duplicates. The decoded
    // rates are compared, not the packed item data.
    for (size_t i = 1; i < o.items.size(); ++i)
        EXPECT_LT(CExportReservoirFrameRate::FromItemData(o.items[i - 1].data),
                  CExportReservoirFrameRate::FromItemData(o.items[i].data));
}

TEST(ExportSettingsOffer, AutoAspectOnlyWhereAllowed) {
    MockSettings m;
    CExportSettingsOffer offer(&m);
    ExportOffer a = offer.OfferAspectRatio();
    for (const auto& item : a.items)
        EXPECT_NE(item.data, EXPORT_ASPECT_AUTO_DATA);
    EXPECT_EQ(SelectedText(a), "4:3");

    m.autoAllowed = true;
    a = offer.OfferAspectRatio();
    ASSERT_FALSE(a.items.empty());
    EXPECT_EQ(a.items.back().data, EXPORT_ASPECT_AUTO_DATA) << "Auto sorts behind every ratio";
    // Being allowed does not select Auto; the exporter's own state has to be on.
    EXPECT_EQ(SelectedText(a), "4:3");
    // Choosing Auto switches the automatic ratio on and sets no ratio.
    ASSERT_TRUE(offer.ChooseAspect(EXPORT_ASPECT_AUTO_DATA));
    EXPECT_TRUE(m.autoAspect);
    EXPECT_TRUE(m.sets.empty());
    a = offer.OfferAspectRatio();
    // The mock still holds 4:3 as its ratio here, so the automatic state takes precedence over it
    // in the selection.
    EXPECT_EQ(a.items[size_t(a.selected)].data, EXPORT_ASPECT_AUTO_DATA);
    // A ratio switches it off again and is set.
    ASSERT_TRUE(offer.ChooseAspect(CExportReservoirFrameRate::ToItemData(16.0 / 9.0)));
    EXPECT_FALSE(m.autoAspect);
    EXPECT_EQ(m.sets, std::vector<uint32_t>{ESV_ASPECT});
    // A refused set reports it and changes nothing.
    m.accept = [](uint32_t, const ExportSettingValues&) { return false; };
    EXPECT_FALSE(offer.Set(ESV_ASPECT, m.current));
}

// The program's MPEG writer answers its capability words to the check: "Auto" is offered, chosen
// it is the writer's own state and selected, and after a ratio it is still offered.
TEST(ExportSettingsOffer, TheMpegWriterOffersAutoAndKeepsOfferingIt) {
    IWOXVideoExport* writer = CreateWoxMcmpegExporter();
    ASSERT_NE(writer, nullptr) << "woxmcmpeg.dll is built into the component folder";
    IWOXExportSettings* settings = nullptr;
    ASSERT_EQ(writer->QueryInterface(IID_IWOXExportSettings, reinterpret_cast<void**>(&settings)), S_OK);
    CExportSettingsOffer offer(settings);
    // With false it is enough that Auto is in the list; with true it must also be the selected
    // item.
    auto offersAuto = [&](bool selected) {
        const ExportOffer a = offer.OfferAspectRatio();
        for (size_t i = 0; i < a.items.size(); ++i)
            if (a.items[i].data == EXPORT_ASPECT_AUTO_DATA)
                return !selected || int(i) == a.selected;
        return false;
    };
    EXPECT_TRUE(offersAuto(false));
    ASSERT_TRUE(offer.ChooseAspect(EXPORT_ASPECT_AUTO_DATA));
    EXPECT_TRUE(offersAuto(true));
    ASSERT_TRUE(offer.ChooseAspect(CExportReservoirFrameRate::ToItemData(16.0 / 9.0)));
    EXPECT_TRUE(offersAuto(false));
    // Together with the line before, this shows Auto still listed but no longer selected.
    EXPECT_FALSE(offersAuto(true));
    EXPECT_EQ(SelectedText(offer.OfferAspectRatio()), "16:9");
    // The queried interface holds a reference of its own, so both pointers are released.
    settings->Release();
    writer->Release();
}

TEST(ExportSettingsOffer, ContentAndInterlace) {
    MockSettings m;
    // Refusing content 2 leaves two of the kinds the offer tries.
    m.accept = [](uint32_t g, const ExportSettingValues& v) { return g != ESV_CONTENT || v.esv_Content != 2; };
    m.current.esv_Interlace = 7; // no mode: progressive
    CExportSettingsOffer offer(&m);
    const ExportOffer c = offer.OfferContent();
    EXPECT_EQ(c.items.size(), 2u);
    EXPECT_EQ(c.selected, 0);
    const ExportOffer i = offer.OfferInterlace();
    EXPECT_EQ(i.items.size(), 3u);
    // The unknown value 7 selects the item with data 0, and the list itself stays complete.
    EXPECT_EQ(i.items[size_t(i.selected)].data, 0u);
}

TEST(ExportSettingsOffer, SizeEstimateAndCaptions) {
    // 1000000 bits per second over 60 seconds are 7500000 bytes. The expected size is 1.18 times
    // that for type 32 and 1.1 times for type 4. A zero bit rate or a negative duration gives -1,
    // and those rows have no text to compare.
    const struct {
        uint32_t type, bits;
        double seconds;
        int64_t bytes;
        const char* text;
    } sizes[] = {{32, 1000000, 60, 8850000, " 8850 kByte"},
                 {4, 1000000, 60, 8250000, " 8250 kByte"},
                 {4, 0, 60, -1, nullptr},
                 {4, 1000000, -1.0, -1, nullptr}};
    for (const auto& s : sizes) {
        EXPECT_EQ(EstimateExportSize(s.type, s.bits, s.seconds), s.bytes) << s.type;
        if (s.text)
            EXPECT_EQ(FormatExportSize(s.bytes), s.text);
    }
    // The second argument is the unit's divisor: 2000000 / 1000000 gives 2 MByte, while the
    // default gives kByte, as in the table. A divisor without a known unit shows "?", and 5 / 7
    // appears as 1, not 0. The leading space belongs to the text.
    EXPECT_EQ(FormatExportSize(2000000, 1000000), " 2 MByte");
    EXPECT_EQ(FormatExportSize(5, 7), " 1 ?Byte");
    EXPECT_EQ(ExportTypeCaption(1024), "Exportation ORVEL Video");
    EXPECT_EQ(ExportTypeCaption(0x2000000), "Exportation MPEG");
    // A type without a caption gives an empty text.
    EXPECT_EQ(ExportTypeCaption(0x123), "");
}
