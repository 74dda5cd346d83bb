// The preset list of the cleaning pages and of the advanced denoiser: a skinned drop-down list
// that keeps, beside its items, which list item shows which preset of the effect (some presets
// are not listed, grouped lists carry empty separator items). GUI thread.
#pragma once

#include "AudioEffects/IAudioEffect.h"

#include "WOXComboBox.h"

#include <string>
#include <vector>

// One preset of the effect: its list item (-1: none) and whether it is a hidden group header.
struct TDspComboBoxEntry {
    int item = -1;
    bool hidden = false;
};

namespace dspcombo {

// A preset as the effect lists it.
struct PresetName {
    std::string name;
    bool newGroup = false; // a separator item goes before it (grouped lists)
    bool header = false;   // not listed (grouped lists)
};

// What the list shows: its items in order, the entry of every listed or hidden preset, the item
// to select (-1: none) and, with none selected, whether the list shows "Aucun".
struct Listing {
    std::vector<std::string> items;
    std::vector<TDspComboBoxEntry> entries;
    int select = -1;
    bool showNone = false;
};

// The longest current-preset name looked up; a longer one is cut and so not found.
constexpr size_t kNameLimit = 62;

// The presets of the effect in order (bank 1 for grouped lists) and its current preset name.
std::vector<PresetName> ReadPresets(IAudioEffect* effect, bool grouped, std::string* currentName);
// The list for the effect type's presets: the dehisser (201), "no compressor" (84) and declipper
// (193) list no first preset; the denoiser (350) falls back to its first print.
Listing BuildListing(int32_t typeId, const std::vector<PresetName>& presets, const std::string& currentName,
                     bool grouped);
// The first preset whose entry shows the item and is not hidden; -1 for none.
int PresetOfItem(const std::vector<TDspComboBoxEntry>& entries, int item);
int ItemOfPreset(const std::vector<TDspComboBoxEntry>& entries, int preset);
// Whether the effect reports grouped presets (it keeps a second preset bank).
bool HasGroupedPresets(IAudioEffect* effect);

} // namespace dspcombo

class CDsp_ComboBox : public CWOX_ComboBox {
public:
    // Rebuilds the list from the effect's presets and selects the current one; the number of
    // entries. A null effect empties the list.
    int FillFromEffect(IAudioEffect* effect, bool grouped);
    int ItemOfPreset(int presetIndex) const { return dspcombo::ItemOfPreset(m_entries, presetIndex); }
    int PresetOfItem(int item) const { return dspcombo::PresetOfItem(m_entries, item); }
    // The preset of the selected item, -1 for none.
    int SelectedPreset() const;
    // Selects the preset's item; without one no item is selected and the list shows "Aucun".
    void SelectPreset(int presetIndex);
    void ShowNone();
    int FindItemExact(int startAfter, const char* text) const;
    const std::vector<TDspComboBoxEntry>& Entries() const { return m_entries; }
    int ItemCount() const { return m_itemCount; }

private:
    std::vector<TDspComboBoxEntry> m_entries;
    bool m_hasItems = false;
    int m_itemCount = 0;
};
