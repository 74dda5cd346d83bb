/*
 * Builds the item lists of the export setting boxes by asking an exporter, value by value, what it
 * accepts, and writes choices back through the same record. Every request is a DoWithSettings call
 * whose action and group are combined in one word, and an answer generally counts only if the
 * group's bit comes back in esv_Handled. Each Offer method describes its setting in an
 * OfferRecipe, and MakeOffer runs the common sequence: capability test, standard values, current
 * value, selection. The functions at the end need no exporter; they give captions and size
 * estimates.
 */
#include "Formate/ExportSettingsOffer.h"

#include "Formate/ExportReservoirs.h"
#include "WOXComboBox.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>

namespace {

// The size is written after the clearing, which would otherwise wipe it. Each request starts from
// such a record, so a set bit in esv_Handled can only come from the exchange itself.
ExportSettingValues Zeroed() {
    ExportSettingValues v;
    std::memset(&v, 0, sizeof v);
    v.esv_Size = sizeof v;
    return v;
}

// Puts the item where a data-sorted combo box would (appended without an order).
void Insert(ExportOffer& offer, ExportOfferItem item, int (*compare)(uint32_t, uint32_t)) {
    const int at = compare ? DataSortedInsertPosition(
                                 int(offer.items.size()), [&](int i) { return offer.items[size_t(i)].data; },
                                 item.data, compare)
                           : int(offer.items.size());
    // Insertion shifts the items behind it and leaves offer.selected alone, so an index found
    // earlier must be looked up again afterwards.
    offer.items.insert(offer.items.begin() + at, std::move(item));
}

int IndexWhere(const ExportOffer& offer, const std::function<bool(uint32_t)>& match) {
    for (size_t i = 0; i < offer.items.size(); ++i)
        if (match(offer.items[i].data))
            return int(i);
    return -1;
}

} // namespace

// For ESV_SET the group bit is put in before the call, so an exporter that returns S_OK and leaves
// esv_Handled alone counts as having taken the value. For the other actions the exporter has to
// set the bit itself.
bool CExportSettingsOffer::Exchange(uint32_t action, uint32_t group, ExportSettingValues* values) const {
    if (!m_settings)
        return false;
    if (action == ESV_SET)
        values->esv_Handled |= group;
    return m_settings->DoWithSettings(values, action | group) == S_OK && (values->esv_Handled & group);
}

uint32_t CExportSettingsOffer::Capabilities() const {
    ExportSettingValues v = Zeroed();
    // The fallback contains all the ESV_CAP_ bits, so without an answer each offer shrinks to the
    // current value at most.
    return Exchange(ESV_CHECK, ESV_CAPABILITIES, &v) ? v.esv_Capabilities : 0x3F00000u;
}

bool CExportSettingsOffer::AutoAspectAllowed() const {
    ExportSettingValues v = Zeroed();
    // The capability words are answered to the check, as every caller of the exporters asks them.
    return Exchange(ESV_CHECK, ESV_CAPABILITIES, &v) && (v.esv_AutoAspectAllowed & ESV_AUTO_ASPECT_ON);
}

// The record is a copy, so the caller's stays unchanged. Clearing esv_Handled drops bits left from
// an earlier exchange; otherwise a reused record could report a group as handled.
bool CExportSettingsOffer::Set(uint32_t group, ExportSettingValues values) const {
    values.esv_Size = sizeof values;
    values.esv_Handled = 0;
    return Exchange(ESV_SET, group, &values);
}

bool CExportSettingsOffer::ChooseAspect(uint32_t itemData) const {
    const bool automatic = itemData == EXPORT_ASPECT_AUTO_DATA;
    // The switch is written for both kinds of choice where the exporter allows it: picking a ratio
    // first turns the automatic one off. If that fails, the ratio is not sent.
    if (AutoAspectAllowed()) {
        ExportSettingValues v = Zeroed();
        v.esv_AutoAspect = automatic ? ESV_AUTO_ASPECT_ON : 0;
        v.esv_AutoAspectAllowed = ESV_AUTO_ASPECT_ON;
        if (!Set(ESV_CAPABILITIES, v))
            return false;
    }
    if (automatic)
        return true;
    ExportSettingValues v = Zeroed();
    // The item data must be decoded with the counterpart of the ToItemData that OfferAspectRatio
    // uses; ratios and frame rates share this one conversion.
    v.esv_AspectRatio = CExportReservoirFrameRate::FromItemData(itemData);
    return Set(ESV_ASPECT, v);
}

namespace {

// The common shape of an offer: the standard values the exporter accepts, then the current one
// selected (added when missing); the current value alone, disabled, when fixed or failing.
struct OfferRecipe {
    uint32_t group;
    uint32_t fixedBit;
    int (*compare)(uint32_t, uint32_t);
    // Fills both the record to be checked and the item to be shown for index i; returning false
    // ends the list, so it must do so at some index.
    std::function<bool(int32_t, ExportSettingValues*, ExportOfferItem*)> standard; // the i-th value
    std::function<ExportOfferItem(const ExportSettingValues&)> current;
    // Decides on item data whether a listed value is the current one. It may be looser than
    // equality, so that a nearly equal value selects the standard item instead of adding a second.
    std::function<bool(uint32_t, uint32_t)> same;
    // When false, reading the current value needs only S_OK; checking the standard values still
    // needs the group bit.
    bool requireGroupOnRead = true;
};

} // namespace

static ExportOffer MakeOffer(IWOXExportSettings* settings, const OfferRecipe& r, uint32_t capabilities) {
    auto exchange = [&](uint32_t action, ExportSettingValues* v) {
        return settings && settings->DoWithSettings(v, action | r.group) == S_OK &&
               (!r.requireGroupOnRead || action != ESV_READ || (v->esv_Handled & r.group));
    };
    auto accepted = [&](ExportSettingValues* v) {
        return settings && settings->DoWithSettings(v, ESV_CHECK | r.group) == S_OK && (v->esv_Handled & r.group);
    };
    // Gives one item, selected but disabled, or an empty offer with selected at -1 when the
    // current value cannot be read either.
    auto alone = [&]() {
        ExportOffer result;
        ExportSettingValues v = Zeroed();
        if (exchange(ESV_READ, &v)) {
            result.items.push_back(r.current(v));
            result.selected = 0;
        }
        return result;
    };
    if (capabilities & r.fixedBit)
        return alone();
    ExportOffer result;
    for (int32_t i = 0;; ++i) {
        // A fresh record for each value keeps what the exporter wrote while checking one from
        // reaching the next.
        ExportSettingValues v = Zeroed();
        ExportOfferItem item;
        if (!r.standard(i, &v, &item))
            break;
        if (accepted(&v))
            Insert(result, item, r.compare);
    }
    ExportSettingValues now = Zeroed();
    // Without a current value nothing could be selected, so the accepted values are dropped.
    // alone() then tries the read once more.
    if (!exchange(ESV_READ, &now))
        return alone();
    const ExportOfferItem mine = r.current(now);
    result.selected = IndexWhere(result, [&](uint32_t d) { return r.same(d, mine.data); });
    // The current value is listed even if the check refused it. For example, two accepted values
    // and a different current one give three items. The second search is needed because the
    // comparison, not this code, determines where the item lands.
    if (result.selected < 0) {
        Insert(result, mine, r.compare);
        result.selected = IndexWhere(result, [&](uint32_t d) { return r.same(d, mine.data); });
    }
    if (result.selected < 0)
        return alone();
    // A box with a single item offers no choice and stays disabled.
    result.enabled = result.items.size() > 1;
    return result;
}

ExportOffer CExportSettingsOffer::OfferResolution() const {
    // The recipe's lambda holds this list by reference, so it must live until MakeOffer returns.
    const CExportReservoirResolution list;
    OfferRecipe r{ESV_RESOLUTION, ESV_CAP_RESOLUTION_FIXED, &CExportReservoirResolution::CompareData,
                  [&list](int32_t i, ExportSettingValues* v, ExportOfferItem* item) {
                      if (!list.GetAt(i, &v->esv_Width, &v->esv_Height))
                          return false;
                      *item = {CExportReservoirResolution::Format(v->esv_Width, v->esv_Height),
                               CExportReservoirResolution::Pack(v->esv_Width, v->esv_Height)};
                      return true;
                  },
                  [](const ExportSettingValues& v) {
                      return ExportOfferItem{CExportReservoirResolution::Format(v.esv_Width, v.esv_Height),
                                             CExportReservoirResolution::Pack(v.esv_Width, v.esv_Height)};
                  },
                  [](uint32_t a, uint32_t b) { return a == b; }};
    return MakeOffer(m_settings, r, Capabilities());
}

ExportOffer CExportSettingsOffer::OfferFrameRate() const {
    OfferRecipe r{ESV_FRAME_RATE, ESV_CAP_FRAME_RATE_FIXED, &CExportReservoirFrameRate::CompareData,
                  [](int32_t i, ExportSettingValues* v, ExportOfferItem* item) {
                      if (!CExportReservoirFrameRate::GetAt(i, &v->esv_FrameRate))
                          return false;
                      *item = {FormatExportNumber(v->esv_FrameRate),
                               CExportReservoirFrameRate::ToItemData(v->esv_FrameRate)};
                      return true;
                  },
                  [](const ExportSettingValues& v) {
                      return ExportOfferItem{FormatExportNumber(v.esv_FrameRate),
                                             CExportReservoirFrameRate::ToItemData(v.esv_FrameRate)};
                  },
                  [](uint32_t a, uint32_t b) {
                      // The data words are turned back into rates before comparing, so two
                      // different words can still stand for the same rate.
                      return CExportReservoirFrameRate::AreEquivalent(CExportReservoirFrameRate::FromItemData(a),
                                                                      CExportReservoirFrameRate::FromItemData(b));
                  }};
    return MakeOffer(m_settings, r, Capabilities());
}

ExportOffer CExportSettingsOffer::OfferAspectRatio() const {
    OfferRecipe r{ESV_ASPECT, ESV_CAP_ASPECT_FIXED, &CExportReservoirAspectRatio::CompareData,
                  [](int32_t i, ExportSettingValues* v, ExportOfferItem* item) {
                      if (!CExportReservoirAspectRatio::GetAt(i, &v->esv_AspectRatio))
                          return false;
                      *item = {CExportReservoirAspectRatio::Format(v->esv_AspectRatio),
                               CExportReservoirFrameRate::ToItemData(v->esv_AspectRatio)};
                      return true;
                  },
                  [](const ExportSettingValues& v) {
                      return ExportOfferItem{CExportReservoirAspectRatio::Format(v.esv_AspectRatio),
                                             CExportReservoirFrameRate::ToItemData(v.esv_AspectRatio)};
                  },
                  [](uint32_t a, uint32_t b) { return CExportReservoirAspectRatio::CompareData(a, b) == 0; }};
    const uint32_t capabilities = Capabilities();
    ExportOffer result = MakeOffer(m_settings, r, capabilities);
    if (!(capabilities & ESV_CAP_ASPECT_FIXED) && AutoAspectAllowed()) {
        char text[64] = "Auto";
        LoadStringA(nullptr, 5761, text, sizeof text);
        // The text is remembered instead of the index, because inserting "Auto" can move the
        // selected item.
        const std::string selectedText =
            result.selected >= 0 ? result.items[size_t(result.selected)].text : std::string();
        Insert(result, {text[0] ? text : "Auto", EXPORT_ASPECT_AUTO_DATA}, &CExportReservoirAspectRatio::CompareData);
        ExportSettingValues v = Zeroed();
        const bool automatic =
            Exchange(ESV_CHECK, ESV_CAPABILITIES, &v) && (v.esv_AutoAspect & ESV_AUTO_ASPECT_ON);
        // With a manual ratio this finds nothing and resets the selection to -1; the loop below
        // then restores it by text, passing over the "Auto" item.
        result.selected = IndexWhere(result, [&](uint32_t d) {
            return automatic ? d == EXPORT_ASPECT_AUTO_DATA : false;
        });
        if (!automatic)
            for (size_t i = 0; i < result.items.size(); ++i)
                if (result.items[i].text == selectedText && result.items[i].data != EXPORT_ASPECT_AUTO_DATA)
                    result.selected = int(i);
        // Counted again because "Auto" adds an item: a lone current ratio, disabled by MakeOffer,
        // becomes two items and the box is enabled.
        result.enabled = result.items.size() > 1;
    }
    return result;
}

ExportOffer CExportSettingsOffer::OfferContent() const {
    OfferRecipe r{ESV_CONTENT, ESV_CAP_CONTENT_FIXED, nullptr,
                  [](int32_t i, ExportSettingValues* v, ExportOfferItem* item) {
                      // The content values are the indices 0, 1 and 2 themselves, and with no
                      // comparison they keep that order.
                      if (i > 2)
                          return false;
                      v->esv_Content = i;
                      *item = {CExportReservoirContent::Format(i), uint32_t(i)};
                      return true;
                  },
                  [](const ExportSettingValues& v) {
                      const int32_t kind = CExportReservoirContent::Normalize(v.esv_Content);
                      return ExportOfferItem{CExportReservoirContent::Format(kind), uint32_t(kind)};
                  },
                  [](uint32_t a, uint32_t b) { return a == b; }, false};
    return MakeOffer(m_settings, r, Capabilities());
}

ExportOffer CExportSettingsOffer::OfferInterlace() const {
    OfferRecipe r{ESV_INTERLACE, ESV_CAP_INTERLACE_FIXED, nullptr,
                  [](int32_t i, ExportSettingValues* v, ExportOfferItem* item) {
                      int32_t mode = 0;
                      // Here the index is only a position in the list, and GetAt supplies the
                      // mode. The current mode is normalized below before it is compared, and goes
                      // to the end if it is not listed.
                      if (!CExportReservoirInterlace::GetAt(i, &mode))
                          return false;
                      v->esv_Interlace = mode;
                      *item = {CExportReservoirInterlace::Format(mode), uint32_t(mode)};
                      return true;
                  },
                  [](const ExportSettingValues& v) {
                      const int32_t mode = CExportReservoirInterlace::Normalize(v.esv_Interlace);
                      return ExportOfferItem{CExportReservoirInterlace::Format(mode), uint32_t(mode)};
                  },
                  [](uint32_t a, uint32_t b) { return a == b; }};
    return MakeOffer(m_settings, r, Capabilities());
}

std::string ExportTypeCaption(uint32_t type) {
    static const struct {
        uint32_t type;
        const char* text;
    } kCaptions[] = {{1, "Exportation AVI"},
                     {2, "Exportation Quicktime Movie"},
                     {4, "Exportation MPEG"},
                     {0x10000, "Exportation MPEG"},
                     {0x2000000, "Exportation MPEG"},
                     {8, "Exportation DV"},
                     {32, "Exportation Windows Media"},
                     {256, "Exportation Real Media"},
                     {1024, "Exportation ORVEL Video"},
                     {8192, "Exportation MPEG 2"},
                     {0x20000, "Exportation Bitmap Series"},
                     {0x40000, "Exportation AVI (non comprimé)"},
                     {0x7000000, "Exportation MPEG 2"},
                     {0x9000000, "Exportation de GIF animés"}};
    // Types are matched as whole values, not as bit masks: 0x7000000 has its own caption although
    // it contains the bit of 0x2000000, and a combination such as 5 gets none.
    for (const auto& c : kCaptions)
        if (c.type == type)
            return c.text;
    return {};
}

double ExportOverheadFactor(uint32_t type) {
    return type == 32 ? 1.18 : 1.1;
}

int64_t EstimateExportSize(uint32_t type, uint32_t totalBitsPerSecond, double seconds) {
    // The negated comparison also turns away a duration that is not a number.
    if (totalBitsPerSecond == 0 || !(seconds > 0))
        return -1;
    // For example, type 4 at 8,000,000 bits/s over 60 seconds gives 1.1 x 8,000,000 x 60 / 8,
    // about 66,000,000 bytes; type 32 gives about 70,800,000.
    return int64_t(ExportOverheadFactor(type) * double(totalBitsPerSecond) * seconds * 0.125);
}

// The name depends on the exact unit, and others read " ?Byte"; a unit of 0 divides by 1. Halves
// round away from zero, so 1500 bytes in units of 1000 give " 2 kByte". The -1 of an unknown
// estimate has no special text and must be sorted out beforehand.
std::string FormatExportSize(int64_t bytes, uint32_t unit) {
    const char* name = unit == 1 ? " Byte"
                       : unit == 1000 || unit == 1024 ? " kByte"
                       : unit == 1000000 || unit == 1024000 || unit == 0x100000 ? " MByte"
                                                                                 : " ?Byte";
    char text[48];
    std::snprintf(text, sizeof text, " %d%s", int(std::llround(double(bytes) / double(unit ? unit : 1))), name);
    return text;
}
