// The choice of effects before an object's video effects are copied or saved as a preset: one
// check box per effect the object holds; the unticked ones are left out of the copy.
#pragma once

#include "WOXRuviBeautyDialog.h"

#include "model/Forward.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#define IDD_EFFECT_SELECTION 9256

namespace easyfx {

// The pieces of a "#"-joined name list; empty pieces are dropped.
std::vector<std::string> SplitEffectNames(const std::string& joined);
// The window height for n rows of the row height.
int EffectSelectionHeight(int rowHeight, int rows);
// The effect bits a copy keeps when the named effects are left out of the object's effects:
// every bit but those of effects that were on and that the names switch off.
void ChosenEffectsWithout(const PlayListEntry* object, const std::vector<std::string>& unticked,
                          uint32_t chosen[4]);
// The selection as the effect copy and the preset writer ask for it: false on cancel.
bool ChooseEffectsWithDialog(const PlayListEntry* object, uint32_t chosen[4]);

} // namespace easyfx

class EffectSelectionDialog : public CWOXRuvi_BeautyDialog {
public:
    enum : UINT { IDC_SELECT_ALL = 9257, IDC_SELECT_NONE = 9258, IDC_ROW_PLACE = 9259 };

    explicit EffectSelectionDialog(UINT templateId = IDD_EFFECT_SELECTION, CWnd* parent = nullptr);
    ~EffectSelectionDialog() override;

    // Before the dialog is shown: a ticked entry without controls.
    void AddEntry(const std::string& name);
    // After it ended: the names of the unticked entries, in entry order.
    void CollectUnticked(std::vector<std::string>& names) const;
    void TickAll(bool ticked);
    size_t EntryCount() const { return m_entries.size(); }
    HWND EntryBox(size_t i) const;

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

protected:
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    struct Entry {
        std::string name;
        std::unique_ptr<CWnd> text, box;
        UINT textId = UINT(-1), boxId = UINT(-1);
        bool ticked = true;
    };
    std::vector<Entry> m_entries;
};
