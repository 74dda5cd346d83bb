// The program's skinned wizard: a modal skinned dialog that shows one of its page dialogs inside a
// frame control of its own template and moves between them with "Retour" and "Continuer". The
// pages are modeless child dialogs made from run-time classes; commands, notifications and data
// exchange of their controls all reach the wizard, so a derived wizard treats every page control
// as its own.
#pragma once

#include "WOXRuviBeautyDialog.h"

#include <afxdialog.h>
#include <afxtempl.h>

#include <cstdint>

#define IDC_WIZARD_BACK 5301 // "Retour"
#define IDC_WIZARD_NEXT 5302 // "Continuer"

// Captions of the closing buttons.
#define IDS_WIZARD_FINISH 1631 // "Terminer"
#define IDS_WIZARD_CANCEL 1583 // "Annuler"

class CWizardPage;

constexpr int kMaxWizardPages = 5;

struct tWizardPageEntry {
    int32_t pageTemplateId = 0;
    // The class the page is made from; it must describe a CWizardPage or a class derived from it.
    CRuntimeClass* pageClass = nullptr;
};

// The fixed description of a wizard, copied whole into it.
struct tWizardDesc {
    int32_t templateId = 0; // the wizard window's own template
    int32_t frameId = 0;    // the control of that template inside which the pages are placed
    int32_t pageCount = 0;  // used entries (at most kMaxWizardPages)
    tWizardPageEntry pages[kMaxWizardPages];
};

class CWizardDlg : public CWOXRuvi_BeautyDialog {
    DECLARE_DYNAMIC(CWizardDlg)
public:
    CWizardDlg(const tWizardDesc& desc, CWnd* parent);
    ~CWizardDlg() override;

    // ---- what a derived wizard overrides ----
    // TRUE in the base; a derived wizard loads its skin description here.
    virtual BOOL LoadSkin();
    // Makes a page for every description entry whose window can be created (in the frame
    // control) and shows the first one.
    virtual void CreatePages();
    // Centres every page in the frame control.
    virtual void CenterPages();
    // Deletes every page (and its window).
    virtual void DestroyPages();
    // The captions and enabling of "Retour", "Continuer", IDOK and IDCANCEL for the page index.
    virtual void UpdateButtons(int index);
    virtual void OnPageActivated(int index);
    // Asked before the page index is shown; FALSE keeps everything as it is.
    virtual BOOL CanActivatePage(int index);
    virtual int GetPrevPage();
    virtual int GetNextPage();
    // "Continuer" on the last page.
    virtual void OnFinish();

    // ---- pages ----
    // Shows the page index: nothing happens for an index out of range or one that
    // CanActivatePage refuses.
    void SetActivePage(int index);
    // The same for a page of the list; a page not in it changes nothing.
    void SetActivePage(CWizardPage* page);
    // The control with that id on the wizard or, failing that, on the first page whose window
    // holds it; null without a window or when nobody holds it.
    CWnd* FindControl(int id) const;
    // The first page whose window holds a child with that id, or null.
    CWizardPage* GetPageWithControl(int id) const;
    // The radio-group exchange for a group on the wizard or on a page. FALSE (nothing done) when
    // no page holds the group; a failure brings its page forward before it is thrown on.
    BOOL DDX_RadioOnPage(CDataExchange* dx, int id, int& value);

    // The pages whose windows were made, in description order.
    int GetPageCount() const { return static_cast<int>(m_pages.GetSize()); }
    CWizardPage* GetPage(int index) const;
    int GetPageIndex(const CWizardPage* page) const;
    int GetCurrentPageIndex() const { return m_nCurrentPage; }
    const tWizardDesc& GetWizardDesc() const { return m_desc; }

    BOOL OnInitDialog() override;

    afx_msg void OnBack();
    afx_msg void OnNext();

protected:
    DECLARE_MESSAGE_MAP()

    // Moves the page (size and stacking kept) to the middle of the frame's client area.
    static void CenterPageInFrame(CWizardPage* page, CWnd* frame);
    CWnd* GetFrameControl() const;

private:
    tWizardDesc m_desc;
    CArray<CWizardPage*, CWizardPage*&> m_pages;
    int m_nCurrentPage = 0;
};

class CWizardPage : public CWOXRuvi_BeautyDialog {
    DECLARE_DYNCREATE(CWizardPage)
public:
    // The template is given when the window is created.
    CWizardPage();
    ~CWizardPage() override;

    // TRUE in the base; a page class loads its own skin description here.
    virtual BOOL LoadSkin();

    // Without its skin the page stays bare (no base initialisation).
    BOOL OnInitDialog() override;

    // The first window up the parent chain that is a wizard; null when there is none.
    CWizardDlg* GetWizard() const;

protected:
    // Commands, notifications, scroll and click messages and the command-help message go to the
    // wizard; the page handles them itself only when it has no wizard above it.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};
