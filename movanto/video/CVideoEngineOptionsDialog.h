// "Video Engine Options" (dialog 2492): edits the engine's option word live, every click taking
// effect in the next rendered frame; modeless, it deletes itself when its window is destroyed.
#pragma once

#include "video/VideoEngineFlags.h"

#include <afxwin.h>

#include <cstdint>

#define IDD_VIDEO_ENGINE_OPTIONS 2492
#define IDC_VEO_SUPERSAMPLE 2499
#define IDC_VEO_DEFAULT 2500
#define IDC_VEO_HQ_SUBPIXEL_MOVE 2501
#define IDC_VEO_HQ_SUBPIXEL_DYN 2502
#define IDC_VEO_SUBPIXEL_DYN 2503
#define IDC_VEO_KERNEL_PLAIN 5809
#define IDC_VEO_KERNEL_SSE2 5810
#define IDC_VEO_KERNEL_DP4_V1 5811
#define IDC_VEO_KERNEL_DP4_V2 5812
#define IDC_VEO_KERNEL_DP4_V3 5813

// The view the space key goes to while the dialog has the focus; registered by the arranger
// views (none: the key is dropped).
typedef HWND (*TActiveArrangerViewQuery)();
void SetActiveArrangerViewQuery(TActiveArrangerViewQuery query);
// The active arranger view by the registered query; null without one.
HWND QueryActiveArrangerView();

class CVideoEngineOptionsDialog : public CDialog {
public:
    // The dialog clears *ownerSlot (the owner's pointer to it) when it closes.
    CVideoEngineOptionsDialog(CWnd* owner, CVideoEngineOptionsDialog** ownerSlot);

    void ReadFlagsToControls();
    void SelectKernelRadio();
    void UpdateEnabling();
    void EnableKernelRadios(bool enable);
    uint32_t GetKernelCode() const;
    void WriteControlsToFlags();
    // The processor's SSE2 as the dialog sees it (tests replace it).
    static bool (*s_hasSSE2)();
    // The space key goes to the active arranger view (or nowhere), never to the dialog.
    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void PostNcDestroy() override;
    afx_msg void OnClose();
    afx_msg void OnDefault();
    afx_msg void OnControlClicked();
    DECLARE_MESSAGE_MAP()

private:
    void CloseAndStore();
    bool Checked(int id) const;
    void Check(int id, bool on);
    CVideoEngineOptionsDialog** m_ownerSlot;
};

void RegisterVideoEngineOptionsTemplate();
