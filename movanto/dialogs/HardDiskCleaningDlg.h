// The deletion assistant: a four-page skinned wizard over the hard-disk cleaner. Page 1 chooses
// between deleting chosen files with all that belongs to them and searching for superfluous
// files; page 2 shows the running search; page 3 lists the results (those without remarks
// ticked) and deletes the ticked ones; page 4 says that nothing was found.
//
// Threads: the cleaner fires its notifications on its search thread. The assistant copies each
// into its queue, with the search number, and posts a message to its window; at each message the
// window's thread applies what is queued, in the order it was fired. A notification fired on the
// window's own thread (the clearing at a new search or at the end) is applied at once, after the
// queued ones of the same search; the clearing drops what is queued of older searches, before the
// cleaner deletes their entries.
#pragma once

#include "dialogs/CleaningRemarks.h"
#include "dialogs/CleaningResultList.h"
#include "dialogs/CleaningWizardParts.h"
#include "dialogs/HDCleaningSettings.h"
#include "dialogs/HardDiskCleaner.h"
#include "dialogs/WizardDlg.h"

#include "WOXProgressCtrl.h"

#include <afxcmn.h>
#include <afxwin.h>

#include <string>
#include <unordered_map>
#include <vector>

// The message that tells the window a notification is queued.
#define WM_HDC_CLEANER_EVENT (WM_APP + 0x0431)

class CHardDiskCleaningPage1 : public CWizardPage {
    DECLARE_DYNCREATE(CHardDiskCleaningPage1)
public:
    BOOL LoadSkin() override;
};

class CHardDiskCleaningPage2 : public CWizardPage {
    DECLARE_DYNCREATE(CHardDiskCleaningPage2)
public:
    // Also names the wait text and the assistant's progress bar for the description.
    BOOL LoadSkin() override;

protected:
    // Binds control 5336 to the assistant's progress bar.
    void DoDataExchange(CDataExchange* dx) override;
};

class CHardDiskCleaningPage3 : public CWizardPage {
    DECLARE_DYNCREATE(CHardDiskCleaningPage3)
public:
    BOOL LoadSkin() override;
};

class CHardDiskCleaningPage4 : public CWizardPage {
    DECLARE_DYNCREATE(CHardDiskCleaningPage4)
public:
    BOOL LoadSkin() override;
};

// The assistant's fixed description: template 5299, frame 5298, the four pages.
tWizardDesc MakeHardDiskCleaningWizardDesc();

class CHardDiskCleaningDlg : public CWizardDlg, public CHDCleanerListener, public CWOX_WOXTLCBaseListboxListener {
    DECLARE_DYNAMIC(CHardDiskCleaningDlg)
public:
    explicit CHardDiskCleaningDlg(CWnd* parent);
    ~CHardDiskCleaningDlg() override;

    virtual void InitSettings();
    virtual void InitPageTexts();
    // Sets a new result list up from its skin section (see SetupResultList of the result list).
    virtual BOOL SetupResultList(CWOXControlTemplateCacheEntry* entry, const char* section);

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    BOOL LoadSkin() override;
    void UpdateButtons(int index) override;
    void OnPageActivated(int index) override;
    BOOL CanActivatePage(int index) override;
    int GetPrevPage() override;

    // ---- the steps ----
    // TRUE when there is something to search for: the search mode, chosen files, or files picked
    // in the file box now (which marks the settings so that page 1 forgets them again).
    BOOL EnsureFilesChosen();
    void StartSearch();
    // "Supprimer": the ticked files after the warning and the confirmation, then the emptied
    // disc-image folders. When every file went the assistant closes; when some stayed they are
    // listed and the search runs again.
    void DeleteCheckedFiles();
    void UpdateSummary();
    // Applies every queued notification now.
    void ApplyQueuedEvents();

    // ---- for the tool and the tests ----
    HDCleaningSettings& Settings() { return m_settings; }
    CHardDiskCleaner& Cleaner() { return m_cleaner; }
    CHDCleaningWOXTLCListBox* GetResultList() const { return m_listHost.GetList(); }
    CWOX_ProgressCtrl& Progress() { return m_progress; }
    CImageList* GetImageList() const { return m_images; }
    CWOX_ToolTip* GetResultTip() const { return m_listHost.GetTip(); }
    // The files that stayed at the last deletion.
    const std::vector<std::string>& GetStayedFiles() const { return m_stayed; }
    // Whether the last "Supprimer" ran the deletion.
    bool DeletionRan() const { return m_deletionRan; }

    // ---- the cleaner's notifications (any thread) ----
    void OnResultAdded(const CWOX_Sender&, IDelFile* entry) override;
    void OnResultRemoved(const CWOX_Sender&, IDelFile* entry) override;
    void OnResultsCleared(const CWOX_Sender&) override;
    void OnProgressRange(const CWOX_Sender&, int low, int high) override;
    void OnProgressStep(const CWOX_Sender&) override;
    void OnFileVisited(const CWOX_Sender&, const WIN32_FIND_DATAA&) override {}
    void OnSearchFinished(const CWOX_Sender&) override;
    void OnFolderChanged(const CWOX_Sender&, const char* path) override;
    void OnSearchPhase(const CWOX_Sender&, int phase) override;

    // ---- the result list's notifications ----
    void OnSelectionChanged(const CWOX_Sender&, int) override;
    void OnMouseMoved(const CWOX_Sender&, LPARAM point) override;
    void OnItemHover(const CWOX_Sender&, CWOX_WOXTLCViewItem* item) override;
    void OnCheckChanged(const CWOX_Sender&, CWOX_WOXTLCViewItem* item, BOOL, BOOL) override;

    // ---- the designer's custom control: the result list ----
    bool OnCreateCustomControl(const CWOX_Sender& sender, const WOXCustomControlInfo& info,
                               CWnd** control) override;
    bool OnCreateCustomControlWindow(const CWOX_Sender& sender, const WOXCustomControlInfo& info, HWND* window,
                                     UINT* id) override;
    void OnDestroyCustomControl(const CWOX_Sender& sender, const char* name) override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnDestroy();
    afx_msg void OnAdvanced();
    afx_msg void OnModeClicked();
    afx_msg void OnAllRemarks();
    afx_msg void OnNextButton();
    afx_msg void OnStop();
    afx_msg void OnRefresh();
    afx_msg void OnSelectAll();
    afx_msg void OnSelectNone();
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnNcLButtonDown(UINT hitTest, CPoint point);
    afx_msg LRESULT OnCleanerEvent(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    void Deliver(THDCEvent e);
    void Apply(const THDCEvent& e);
    void ApplyAdded(const THDCEvent& e);
    void ApplyFinished();
    void ApplyPhase(int phase);
    // The items depth-first.
    std::vector<CHDCleaningWOXTLCItem*> Items() const;
    CHDCResultEntries ResultEntries() const;
    void ShowGeneralRemarks();
    void ShowRemarksOfCurrentItem();
    void CheckAll(BOOL state);
    CWnd* ResultsPage() const;

    CHardDiskCleaner m_cleaner;
    CHDCResultListHost m_listHost;
    HDCleaningSettings m_settings;
    CWOX_ProgressCtrl m_progress;
    CImageList* m_images = nullptr;
    CHDCEventQueue m_queue;
    DWORD m_windowThread;
    std::vector<std::string> m_stayed;
    bool m_deletionRan = false;
    std::string m_listTemplate; // the result list's template name in the description
    // The item of each entry in the list, so that a search of many results is not walked for each.
    std::unordered_map<const IDelFile*, CHDCleaningWOXTLCItem*> m_itemOf;
    // While many rows change at once (ticks, the clearing) the list's notices are not followed
    // one by one; the summary and the remarks are made once at the end.
    bool m_quiet = false;
};

// Runs the assistant modally over the main window and deletes it; its result.
INT_PTR RunHardDiskCleaningWizard();
