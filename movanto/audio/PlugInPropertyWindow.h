// A plug-in's property window "Paramètres plugin" (dialog 362): the plug-in's own property page in
// a small modeless frame, with page navigation and, when the plug-in offers them, its presets.
#pragma once

#include "audio/Forward.h"

#include <afxwin.h>
#include <strmif.h>

#include <cstdint>

class FilterGraph;
struct PInNode;

#define IDD_PLUGIN_PROPERTIES 362
#define IDC_PROPERTIES_PRESETS 543
#define IDC_PROPERTIES_BACK 577 // "Retour"
#define IDC_PROPERTIES_NEXT 198 // "Continuer"
#define IDC_PROPERTIES_FRAME 1226
// Presets shown at most; a plug-in offering more shows none.
#define PROPERTIES_MAX_PRESETS 128

class CAMProperties : public CDialog {
public:
    CAMProperties(PInNode* node, FilterGraph* graph);
    ~CAMProperties() override;

    CComboBox m_Presets;
    PInNode* m_pNode;
    FilterGraph* m_pGraph;
    IPlugInPresets* m_pPresets = nullptr;
    char m_Name[256] = {};

protected:
    BOOL OnInitDialog() override;
    void PostNcDestroy() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    afx_msg void OnPresetCloseUp();
    afx_msg void OnNext();
    afx_msg void OnBack();
    afx_msg void OnClose();
    DECLARE_MESSAGE_MAP()
};

// The window of the plug-in at the position: 0 (shown), 1 (closed because it was open and
// closeIfOpen is set, or the page could not be shown), an error of the page's selection, or
// E_FAIL for a position outside the chain.
HRESULT ShowPlugInProperties(FilterGraph* graph, int32_t position, int32_t closeIfOpen);
// Releases the current page and makes the one step pages on (0: the current one again): 0, or
// the failure with its message.
HRESULT SelectPropertyPage(PInNode* node, int32_t step);
// Shows the node's page in its window (made unless reopen): 0 shown, 1 without page.
int32_t OpenPropertyPage(PInNode* node, int32_t reopen);
void PlacePropertyWindow(PInNode* node);
void ClosePropertyWindow(PInNode* node);
void RememberPlacement(PInNode* node);
void ClosePropertyWindows(FilterGraph* graph);
// Closes them and opens again those that were shown.
void ReopenPropertyWindows(FilterGraph* graph);

// The slots' plug-in windows open through ShowPlugInProperties (done at the host's start).
void InstallPlugInPropertyWindows();
void RegisterPlugInPropertiesTemplate();
