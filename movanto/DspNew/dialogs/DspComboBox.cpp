// The preset list: what it shows for an effect, and the control that shows it.
#include "DspNew/dialogs/DspComboBox.h"

#include "core/TextHelpers.h"

#include <algorithm>
#include <cstring>

namespace dspcombo {

namespace {

constexpr int32_t kDehisser = 201, kNoCompressor = 84, kDeclipper = 193, kDenoiser = 350;
constexpr UINT kNoneText = 2946;

} // namespace

bool HasGroupedPresets(IAudioEffect* effect) {
    return effect && effect->HasPresetBank(1);
}

// Walks the effect's names with its first and next calls until a null or empty name. The first
// call has no underscore to report, so the first preset never opens a group. currentName is
// cleared up front, so a null effect or a missing current preset leaves it empty.
std::vector<PresetName> ReadPresets(IAudioEffect* effect, bool grouped, std::string* currentName) {
    std::vector<PresetName> out;
    if (currentName)
        currentName->clear();
    if (!effect)
        return out;
    const int32_t bank = grouped ? 1 : 0;
    bool dash = false, underscore = false;
    for (const char* name = effect->GetFirstPresetName(&dash, bank); name && *name;
         name = effect->GetNextPresetName(&underscore, &dash, bank)) {
        // Grouped banks mark a new group with the underscore and a header with the dash.
        out.push_back({name, grouped && underscore, grouped && dash});
        // Both flags are cleared before the next call, so one the effect leaves unwritten does not
        // carry over from the previous preset.
        underscore = dash = false;
        // Lists of the effects end with an empty name; a run-away list stops at a sane size.
        if (out.size() > 4096)
            break;
    }
    if (currentName)
        if (const char* current = effect->FindPresetName(bank))
            *currentName = current;
    return out;
}

// A separator takes an item number but gets no entry, so item and preset numbers drift apart: the
// grouped presets A, H (new group and header), B give the items "A", "", "B" and entries with the
// items 0, -1, 2.
Listing BuildListing(int32_t typeId, const std::vector<PresetName>& presets, const std::string& currentName,
                     bool grouped) {
    Listing l;
    const std::string wanted = currentName.substr(0, std::min(currentName.size(), kNameLimit));
    const bool cutOff = currentName.size() > kNameLimit;
    if (grouped) {
        for (const PresetName& p : presets) {
            if (p.newGroup)
                l.items.emplace_back();
            if (p.header) {
                l.entries.push_back({-1, true});
                continue;
            }
            l.entries.push_back({static_cast<int>(l.items.size()), false});
            l.items.push_back(p.name);
        }
    } else {
        const bool skipFirst = typeId == kDehisser || typeId == kNoCompressor || typeId == kDeclipper;
        // A skipped first preset gets no entry either, so entry 0 then stands for presets[1].
        for (size_t i = skipFirst ? 1 : 0; i < presets.size(); ++i) {
            l.entries.push_back({static_cast<int>(l.items.size()), false});
            l.items.push_back(presets[i].name);
        }
    }
    int found = -1;
    // An empty name is not looked up, since it would match a separator item. Among equal names the
    // first item wins.
    if (!cutOff && !wanted.empty())
        for (size_t i = 0; i < l.items.size(); ++i)
            if (l.items[i] == wanted) {
                found = static_cast<int>(i);
                break;
            }
    // A grouped list without a match keeps select at -1 and showNone false, so FillFromEffect only
    // clears the selection.
    if (found >= 0) {
        // The item found is turned into its preset and that preset's item selected.
        const int preset = PresetOfItem(l.entries, found);
        l.select = grouped ? ItemOfPreset(l.entries, preset) : found;
    } else if (!grouped && typeId == kDenoiser && !l.entries.empty()) {
        l.select = l.entries.front().item;
    } else if (!grouped) {
        l.showNone = true;
    }
    return l;
}

int PresetOfItem(const std::vector<TDspComboBoxEntry>& entries, int item) {
    if (item < 0)
        return -1;
    for (size_t k = 0; k < entries.size(); ++k)
        if (!entries[k].hidden && entries[k].item == item)
            return static_cast<int>(k);
    return -1;
}

int ItemOfPreset(const std::vector<TDspComboBoxEntry>& entries, int preset) {
    if (preset < 0 || preset >= static_cast<int>(entries.size()) || entries[preset].hidden)
        return -1;
    return entries[preset].item;
}

std::string NoneText() {
    const char* text = LoadResStringDefault(kNoneText, "None");
    return text && *text ? text : "None";
}

} // namespace dspcombo

// Entries and items are rebuilt together, because item and preset numbers are translated through
// m_entries. Without a window the entries are still built and counted, but no item is added and
// m_itemCount stays 0.
int CDsp_ComboBox::FillFromEffect(IAudioEffect* effect, bool grouped) {
    m_entries.clear();
    if (m_hasItems && GetSafeHwnd())
        ResetContent();
    m_hasItems = false;
    m_itemCount = 0;
    if (!effect)
        return 0;
    std::string current;
    const std::vector<dspcombo::PresetName> presets = dspcombo::ReadPresets(effect, grouped, &current);
    const dspcombo::Listing l = dspcombo::BuildListing(effect->GetTypeId(), presets, current, grouped);
    m_entries = l.entries;
    if (!GetSafeHwnd())
        return static_cast<int>(m_entries.size());
    // The entries hold positions in l.items, so they fit the control only while AddString appends
    // in this order, without sorting.
    for (const std::string& text : l.items) {
        AddString(text.c_str());
        m_hasItems = true;
        ++m_itemCount;
    }
    if (l.select >= 0)
        SetCurSel(l.select);
    else if (l.showNone)
        ShowNone();
    else
        SetCurSel(-1);
    return static_cast<int>(m_entries.size());
}

int CDsp_ComboBox::SelectedPreset() const {
    // No selection gives -1, and so does a separator item, which belongs to no entry.
    return GetSafeHwnd() ? PresetOfItem(GetCurSel()) : -1;
}

void CDsp_ComboBox::SelectPreset(int presetIndex) {
    const int item = ItemOfPreset(presetIndex);
    if (item >= 0)
        SetCurSel(item);
    else
        ShowNone();
}

void CDsp_ComboBox::ShowNone() {
    if (!GetSafeHwnd())
        return;
    // The selection is removed first because doing so also clears the shown text.
    SetCurSel(-1);
    SetWindowText(dspcombo::NoneText().c_str());
}

// The search starts after startAfter and wraps round, so -1 covers the list from its top. It
// ignores case, unlike the name match in BuildListing, and gives -1 when nothing matches.
int CDsp_ComboBox::FindItemExact(int startAfter, const char* text) const {
    return GetSafeHwnd()
               ? static_cast<int>(::SendMessageA(m_hWnd, CB_FINDSTRINGEXACT, static_cast<WPARAM>(startAfter),
                                                 reinterpret_cast<LPARAM>(text ? text : "")))
               : -1;
}
