// The composer's dialog: modeless, at most one open, on the current arrangement. It lists the
// installed styles and the emotions of the chosen one; creating and keeping music waits for the
// rendering of the style's loops, so those commands stay greyed with a line saying so, and
// "Annuler" closes the dialog leaving the arrangement as it was. GUI thread only.
#pragma once

#include "WOXRuviBeautyDialog.h"

#include "model/Forward.h"

#include <string>
#include <vector>

struct SStyleInfo;

#define IDD_COMPOSER 6351
#define IDC_ECA_STYLES 1002
#define IDC_ECA_EMOTIONS 1003
#define IDC_ECA_AUTO_PREVIEW 1004
#define IDC_ECA_PREVIEW 1005
#define IDC_ECA_VARY_SELECTED 1006
#define IDC_ECA_CREATE 3
#define IDC_ECA_ADD_EMOTION 5765
#define IDC_ECA_REMOVE_EMOTION 5766
#define IDC_ECA_POS_TEXT 6049
#define IDC_ECA_BETWEEN_MARKERS 6050
#define IDC_ECA_AUTO_ADJUST 6054
#define IDC_ECA_WAITING 6058

class CEmotionControlDlg : public CWOXRuvi_BeautyDialog {
public:
    CEmotionControlDlg(ProjektInfo* arrangement, CWnd* parent);
    ~CEmotionControlDlg() override;
    static void RegisterTemplate();

    ProjektInfo* Arrangement() const { return m_arrangement; }
    // The style names in list order, and the emotions shown for the chosen style.
    const std::vector<SStyleInfo*>& Styles() const { return m_styles; }
    // Fills the style list again from the style root.
    void FillStyleList();
    // The combo box's change: the emotions of the chosen style in the user's language.
    void OnStyleChanged();

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void PostNcDestroy() override;
    DECLARE_MESSAGE_MAP()

private:
    ProjektInfo* m_arrangement;
    std::vector<SStyleInfo*> m_styles;
    int m_languageIndex = 0;
};

// Opens the composer on the arrangement (brings the open one to the front); false always, as
// the document's command expects.
bool OpenComposer(ProjektInfo* arrangement);
bool IsComposerOpen();
CEmotionControlDlg* GetComposerDialog();
// Closes the open composer without keeping anything.
void CloseComposer();
// Closes it when it is open on that arrangement's project; true then.
bool CloseComposerForProject(ProjektInfo* project);
