// The effect curves dialog: which effect parameters of one arrangement object follow a rubber
// curve, with a category tree, the list of the category's curves, the list of active curves and
// a vertical value slider. At most one exists; it and its controls reach each other through the
// current-dialog pointer.
#pragma once

#include <afxcmn.h>
#include <afxwin.h>

#include <cstdint>
#include <string>
#include <vector>

struct PlayListEntry;
struct ProjektInfo;

class CDynamicFXDlg;

class CRFXTreeCtrl : public CTreeCtrl {
public:
    HTREEITEM m_items[6] = {}; // one per category row
protected:
    afx_msg void OnClick(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    DECLARE_MESSAGE_MAP()
};

class CRFXListCtrl : public CListCtrl {
protected:
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnKeyDown(UINT, UINT, UINT) {}
    DECLARE_MESSAGE_MAP()
};

class CRFXActiveListCtrl : public CListCtrl {
protected:
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT, CPoint) {}
    afx_msg void OnKeyDown(UINT, UINT, UINT) {}
    DECLARE_MESSAGE_MAP()
};

class CRFXSliderCtrl : public CSliderCtrl {
public:
    bool m_dragging = false;
    bool m_spare = false;
    DWORD m_lastPress = 0;
    // The press the value edit simulates skips the double-press test.
    void Press(CPoint point, bool simulated);
protected:
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()
};

class CDynamicFXDlg : public CDialog {
public:
    enum { IDD = 856 };
    enum : UINT {
        IDC_CURVE_LIST = 196,
        IDC_INVERT = 399,
        IDC_SLIDER = 584,
        IDC_TREE = 832,
        IDC_ACTIVE_LIST = 833,
        IDC_RESET = 834,
        IDC_CREATE = 835,
        IDC_SAVE_PRESET = 836,
        IDC_MODE_GESTURE = 837,
        IDC_MODE_EDIT = 838,
        IDC_LOAD_PRESET = 839,
        IDC_HEADING = 841,
        IDC_CLOSE = 937,
        IDC_CURVE_FLAG = 2153,
        IDC_VALUE = 2284,
    };
    static constexpr uint32_t kDialogOpenFlag = 0x40000000u;

    CDynamicFXDlg() : CDialog(IDD) {}

    CRFXTreeCtrl m_tree;
    CRFXListCtrl m_curves;
    CRFXActiveListCtrl m_active;
    CRFXSliderCtrl m_slider;
    CButton m_curveFlag;
    CEdit m_value;
    bool m_hasValueEdit = false;

    int32_t m_mode = 0;      // 0 edit, 1 gesture
    int32_t m_boundKind = 1; // an arrangement object
    PlayListEntry* m_object = nullptr;
    ProjektInfo* m_arrangement = nullptr;
    std::vector<int32_t> m_gestureTimes, m_gestureValues;

    void FillTree();
    void FillCurveList(HTREEITEM item);
    void FillActiveList();
    void RefreshSlider();
    int32_t SliderValue() const;
    // The curve whose row is named by a list item's text.
    int32_t CurveOfText(const CString& text) const;
    // The selected curve of the object; the model keeps none in this edition.
    int32_t SelectedCurve() const;
    void ClearSelection();
    void SelectCurve(int32_t curve, const CString& text);
    void SwitchOn(int32_t curve);
    void SwitchOff(int32_t curve);
    void RecordUndo();
    bool CommitValue();
    bool RefuseWithoutSelectedCurve(bool tell) const;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void PostNcDestroy() override;
    void OnOK() override {}
    void OnCancel() override { CloseDialog(); }

    afx_msg void OnClose() { CloseDialog(); }
    afx_msg void OnCloseButton() { CloseDialog(); }
    afx_msg void OnModeEdit();
    afx_msg void OnModeGesture();
    afx_msg void OnCreateCurve();
    afx_msg void OnInvert();
    afx_msg void OnReset();
    afx_msg void OnCurveFlag();
    afx_msg void OnSavePreset();
    afx_msg void OnUpdateSavePreset(CCmdUI* pCmdUI);
    afx_msg void OnLoadPreset();
    afx_msg void OnUpdateLoadPreset(CCmdUI* pCmdUI);
    afx_msg void OnValueKillFocus() { CommitValue(); }
    afx_msg void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
    DECLARE_MESSAGE_MAP()

private:
    void CloseDialog();
};

namespace easyfx {

// Document command 33438 with the command's object; the dialog sits at the right edge of the
// main window (null: the application's).
void OpenEffectCurvesDialog(PlayListEntry* object, CWnd* mainWindow = nullptr);
void CloseEffectCurvesDialog();
// Object notification 1: the dialog closes when its arrangement or object went (null: any).
void OnCurveObjectGone(ProjektInfo* arrangement, PlayListEntry* object);
// Object notification 19: the dialog follows another object.
void OnCurveObjectSwitched(PlayListEntry* object);
void SetCurveDialogMode(bool gesture);
// True only for a dialog bound to no object, which never happens here.
bool IsCurveDialogOnEffectSet(int32_t set);
CDynamicFXDlg* CurrentCurveDialog();
// The dialog's template 856 (also registered when the first dialog opens).
void RegisterDynamicFXTemplate();

} // namespace easyfx

// The mixer, told when curves of an arrangement's objects were switched on or off, so that it
// checks the tracks' and objects' AUX curves again.
struct EffectCurveMixerServices {
    void (*refreshForArrangement)(ProjektInfo* arrangement);
};
void SetEffectCurveMixerServices(const EffectCurveMixerServices* services); // null: none
// Tells the mixer; false while no mixer is connected (the first such try is logged).
bool RefreshMixerForArrangement(ProjektInfo* arrangement);
