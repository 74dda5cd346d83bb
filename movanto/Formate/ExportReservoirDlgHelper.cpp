/*
 * Fills the export dialogs' combo boxes with standard values and reads the selection back through
 * the 32-bit number stored with each item. The fill methods run inside Fill, which clears the box
 * first and turns a thrown CInfoException into a logged failure. Except for interlace modes, a
 * current value outside the standard list gets its own item, and the current value is then
 * selected. The Get methods go through Selected and leave their outputs untouched when nothing is
 * selected.
 */
#include "Formate/ExportReservoirDlgHelper.h"

#include "Formate/ExportReservoirs.h"
#include "core/Exceptions.h"

#include <functional>
#include <string>

namespace {

// Plain functions, so their addresses can be handed to SetCompareFunction; the ordering rules stay
// with the reservoirs.
int CompareResolution(uint32_t a, uint32_t b) {
    return CExportReservoirResolution::CompareData(a, b);
}
int CompareFrameRate(uint32_t a, uint32_t b) {
    return CExportReservoirFrameRate::CompareData(a, b);
}
int CompareAspect(uint32_t a, uint32_t b) {
    return CExportReservoirAspectRatio::CompareData(a, b);
}
// Orders by number: sorted as text, 8000 would land after 11025.
int CompareSampleRate(uint32_t a, uint32_t b) {
    return CExportReservoirSampleRate::CompareData(a, b);
}

// Throws on refusal, so it belongs inside a Fill callback, where the half-filled box gets cleaned
// up.
void Add(CWOX_DataSortedComboBox* combo, const std::string& text, uint32_t data) {
    if (combo->AddItem(text.c_str(), data) < 0)
        THROW_INFO_EXCEPTION_TEXT(E_FAIL, "the combo box refused an item");
}

// Selects the first item the match accepts; false when none does.
bool SelectFirst(CWOX_DataSortedComboBox* combo, const std::function<bool(uint32_t)>& match) {
    // Sorting may put an item anywhere, so it is found by its data and not by the order of adding.
    for (int i = 0; i < combo->GetCount(); ++i)
        if (match(static_cast<uint32_t>(combo->GetItemData(i)))) {
            combo->SetCurSel(i);
            return true;
        }
    return false;
}

// Runs a fill; a failure is logged, and the box is emptied and disabled.
bool Fill(CWOX_DataSortedComboBox* combo, const std::function<void()>& fill) {
    try {
        if (!combo || !combo->GetSafeHwnd())
            THROW_INFO_EXCEPTION(E_POINTER);
        combo->ResetContent();
        fill();
        return true;
    } catch (const CInfoException& e) {
        // The box is tested again below because its absence may be the very failure caught here.
        // Other exception types pass through to the caller.
        e.Log(1, "CExportReservoirDlgHelper");
        if (combo && combo->GetSafeHwnd()) {
            combo->ResetContent();
            combo->EnableWindow(FALSE);
        }
        return false;
    }
}

bool Selected(CWOX_DataSortedComboBox* combo, uint32_t* data) {
    if (!combo || !combo->GetSafeHwnd())
        return false;
    const int sel = combo->GetCurSel();
    if (sel < 0)
        return false;
    *data = static_cast<uint32_t>(combo->GetItemData(sel));
    return true;
}

} // namespace

void CExportReservoirDlgHelper::InstallResolutionOrder(CWOX_DataSortedComboBox* combo) {
    combo->SetCompareFunction(&CompareResolution);
}
// Frame rates are compared by exact number, aspect ratios with a tolerance.
void CExportReservoirDlgHelper::InstallRealOrder(CWOX_DataSortedComboBox* combo, bool aspect) {
    combo->SetCompareFunction(aspect ? &CompareAspect : &CompareFrameRate);
}
void CExportReservoirDlgHelper::InstallSampleRateOrder(CWOX_DataSortedComboBox* combo) {
    combo->SetCompareFunction(&CompareSampleRate);
}

bool CExportReservoirDlgHelper::FillResolutionCombo(CWOX_DataSortedComboBox* combo, int32_t width, int32_t height) {
    return Fill(combo, [&] {
        // Built anew on every fill, as its entries depend on the default video standard.
        const CExportReservoirResolution list;
        for (int32_t i = 0; i < list.GetCount(); ++i) {
            int32_t w = 0, h = 0;
            if (!list.GetAt(i, &w, &h))
                THROW_INFO_EXCEPTION(E_FAIL);
            Add(combo, CExportReservoirResolution::Format(w, h), CExportReservoirResolution::Pack(w, h));
        }
        if (!list.Contains(width, height))
            Add(combo, CExportReservoirResolution::Format(width, height),
                CExportReservoirResolution::Pack(width, height));
        // 720x576 packs to 576 * 65536 + 720 = 37749456. The item is sure to exist by now, so the
        // result of the selection is not tested.
        const uint32_t wanted = CExportReservoirResolution::Pack(width, height);
        SelectFirst(combo, [wanted](uint32_t d) { return d == wanted; });
    });
}

bool CExportReservoirDlgHelper::GetResolutionFromCombo(CWOX_DataSortedComboBox* combo, int32_t* width,
                                                       int32_t* height) {
    uint32_t data = 0;
    if (!Selected(combo, &data))
        return false;
    CExportReservoirResolution::Unpack(data, width, height);
    return true;
}

bool CExportReservoirDlgHelper::FillFrameRateCombo(CWOX_DataSortedComboBox* combo, double rate) {
    return Fill(combo, [&] {
        double r = 0;
        for (int32_t i = 0; CExportReservoirFrameRate::GetAt(i, &r); ++i)
            Add(combo, FormatExportNumber(r), CExportReservoirFrameRate::ToItemData(r));
        // The test is exact: 30000/1001 is not the listed 29.97 and gets its own item with number
        // 299700300 beside 299700000.
        if (!CExportReservoirFrameRate::IsStandard(rate))
            Add(combo, FormatExportNumber(rate), CExportReservoirFrameRate::ToItemData(rate));
        const uint32_t wanted = CExportReservoirFrameRate::ToItemData(rate);
        SelectFirst(combo, [wanted](uint32_t d) { return d == wanted; });
    });
}

bool CExportReservoirDlgHelper::FillAspectRatioCombo(CWOX_DataSortedComboBox* combo, double ratio) {
    return Fill(combo, [&] {
        double r = 0;
        for (int32_t i = 0; CExportReservoirAspectRatio::GetAt(i, &r); ++i)
            Add(combo, CExportReservoirAspectRatio::Format(r), CExportReservoirFrameRate::ToItemData(r));
        if (!CExportReservoirAspectRatio::IsStandard(ratio))
            Add(combo, CExportReservoirAspectRatio::Format(ratio), CExportReservoirFrameRate::ToItemData(ratio));
        const uint32_t wanted = CExportReservoirFrameRate::ToItemData(ratio);
        // IsStandard is tolerant, so 1.777778 adds no item although its number 17777780 differs
        // from 17777778 for 16:9. Matching by equal numbers would then select nothing.
        SelectFirst(combo, [wanted](uint32_t d) { return CExportReservoirAspectRatio::CompareData(d, wanted) == 0; });
    });
}

// Serves frame rates and aspect ratios alike, since both are stored in steps of 1e-7.
bool CExportReservoirDlgHelper::GetRealFromCombo(CWOX_DataSortedComboBox* combo, double* value) {
    uint32_t data = 0;
    if (!Selected(combo, &data))
        return false;
    *value = CExportReservoirFrameRate::FromItemData(data);
    return true;
}

bool CExportReservoirDlgHelper::FillInterlaceCombo(CWOX_DataSortedComboBox* combo, int32_t mode) {
    return Fill(combo, [&] {
        int32_t m = 0;
        for (int32_t i = 0; CExportReservoirInterlace::GetAt(i, &m); ++i)
            Add(combo, CExportReservoirInterlace::Format(m), uint32_t(m));
        // A mode outside 0 to 2 gets no item of its own; the throw makes Fill empty and disable
        // the box and return false.
        if (!SelectFirst(combo, [mode](uint32_t d) { return int32_t(d) == mode; }))
            THROW_INFO_EXCEPTION_TEXT(E_FAIL, "no such interlace mode");
    });
}

// Item data other than 1 or 2 comes back as 0.
bool CExportReservoirDlgHelper::GetInterlaceFromCombo(CWOX_DataSortedComboBox* combo, int32_t* mode) {
    uint32_t data = 0;
    if (!Selected(combo, &data))
        return false;
    *mode = CExportReservoirInterlace::Normalize(int32_t(data));
    return true;
}

bool CExportReservoirDlgHelper::FillSampleRateCombo(CWOX_DataSortedComboBox* combo, uint32_t rate) {
    return Fill(combo, [&] {
        uint32_t r = 0;
        for (int32_t i = 0; CExportReservoirSampleRate::GetAt(i, &r); ++i)
            Add(combo, CExportReservoirSampleRate::Format(r), r);
        // The rate itself is the item number, so no conversion is needed in either direction.
        if (!CExportReservoirSampleRate::IsStandard(rate))
            Add(combo, CExportReservoirSampleRate::Format(rate), rate);
        SelectFirst(combo, [rate](uint32_t d) { return d == rate; });
    });
}

bool CExportReservoirDlgHelper::GetSampleRateFromCombo(CWOX_DataSortedComboBox* combo, uint32_t* rate) {
    uint32_t data = 0;
    if (!Selected(combo, &data))
        return false;
    *rate = data;
    return true;
}
