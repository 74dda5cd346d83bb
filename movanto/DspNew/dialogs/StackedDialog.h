// A dialog that hosts a stack of child pages in a fixed place (the top-left corner of a
// placeholder control), at most one of them visible. The frame owns the page windows, shows and
// hides them and tells the dialog and the pages of every change; which page means what is the
// derived dialog's. A page ignores Enter and Escape, so they never close it. GUI thread.
#pragma once

#include <afxwin.h>

#include <cstdint>
#include <memory>
#include <vector>

class TStackedPageBeauty : public CDialog {
public:
    TStackedPageBeauty(UINT templateId, CWnd* parent);
    UINT TemplateId() const { return m_templateId; }

    virtual void OnActivatePage() {}
    virtual void OnDeactivatePage() {}
    virtual void OnPageCreated() {}
    virtual void OnPageDestroying() {}
    virtual void UpdatePage(int /*hint*/) {}

protected:
    void OnOK() override {}
    void OnCancel() override {}

private:
    UINT m_templateId;
};

class TStackedDialogBeauty : public CDialog {
public:
    struct PageEntry {
        bool created = false;
        bool active = false;
        UINT id = 0;
        std::unique_ptr<TStackedPageBeauty> page;
    };

    TStackedDialogBeauty(UINT placeholderId, UINT templateId, CWnd* parent);
    ~TStackedDialogBeauty() override;

    PageEntry* AddPage(UINT id);
    void RemovePage(PageEntry* entry);
    void DestroyPageWindow(PageEntry* entry);
    void DestroyAllPages();

    void ShowPage(UINT id);
    void ShowFirstPage();
    void ShowNextPage();
    void ShowPreviousPage();
    void HideActivePage();

    PageEntry* GetFirstPage();
    PageEntry* GetLastPage();
    PageEntry* GetNextPage();
    PageEntry* GetPreviousPage();
    PageEntry* GetActivePage();
    PageEntry* FindPage(UINT id);
    int GetActivePageNumber() const;
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }

    void PlacePageAfter(PageEntry* entry, CWnd* window);
    void UpdatePageEntry(PageEntry* entry, int hint);

protected:
    virtual TStackedPageBeauty* CreatePage(UINT id) = 0;
    virtual void OnPageChanged(UINT /*id*/, bool /*shown*/) {}

    BOOL OnInitDialog() override;
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void Show(PageEntry* e);
    void Hide(PageEntry* e);
    int IndexOfActive() const;

    UINT m_placeholderId;
    std::vector<std::unique_ptr<PageEntry>> m_pages;
};
