// The style wizard's advanced settings ("Paramètres avancés"): which entries of the style are
// active at the chosen intensity, each switched on or off in a list with check boxes, the
// intensity fader, and the scene detection. The entries' flags change in place; "Annuler" gives
// them back as they were. GUI thread only.
#pragma once

#include "wizards/StyleFiles.h"

#include "WOXFader.h"
#include "WOXListCtrl.h"
#include "WOXRuviBeautyDialog.h"

#include <cstdint>

#define IDD_EFFECT_TUNING 1116
#define IDC_ET_LIST 2255
#define IDC_ET_SELECT_ALL 2270
#define IDC_ET_SELECT_NONE 2271
#define IDC_ET_INTENSITY 2254
#define IDS_ET_SCENE_ITEM 8240
#define WM_LEGACY_FADER_CHANGED 1230

class CEffectTuningDlg : public CWOXRuvi_BeautyDialog, public CWOX_FaderListener {
public:
    explicit CEffectTuningDlg(CWnd* parent = nullptr);
    static void RegisterTemplate();

    // In before DoModal; intensity, first/last active and scene detection out after "OK".
    VideoStyleListEntry* m_style = nullptr;
    int32_t m_intensity = 50;
    int32_t m_firstActive = 0;
    int32_t m_lastActive = 0;
    int32_t m_sceneOption = 1;
    int32_t m_sceneDetection = 1;

    CWOX_ListCtrl& List() { return m_list; }
    void OnFaderPositionChanged(const CWOX_Sender& sender, long position, bool byUser) override;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    afx_msg void OnSelectAll();
    afx_msg void OnSelectNone();
    afx_msg void OnDestroy();
    afx_msg LRESULT OnLegacyFaderChanged(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    void FillEffectList(bool initial);
    void ReadEffectChecks();
    void CheckAll(bool on);
    CWOX_Fader* Fader() const;

    CWOX_ListCtrl m_list;
    int32_t m_listMode = 2;
    bool m_filled = false;
};
