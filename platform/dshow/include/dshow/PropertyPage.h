// The common half of a property page object: the interface answer, the page site, the page's
// child window (shown, moved, destroyed on Deactivate), the dirty state told to the site, and the
// page information with its title. A page fills in its objects (SetObjects), its window
// (Activate) and Apply; its destructor calls Deactivate and SetObjects(0, nullptr) itself.
#pragma once

#include "com/unknown.h"
#include "ocidl.h"
#include "win32/strings.h"
#include "win32/user.h"

#include <cstring>

// The page interfaces name the method as it is, not the window library's ANSI form.
#undef TranslateAccelerator

class CPropertyPageBase : public CUnknown, public IPropertyPage {
public:
    explicit CPropertyPageBase(const char* name) : CUnknown(name, nullptr) {}
    ~CPropertyPageBase() override {
        DestroyPageWindow();
        if (m_site)
            m_site->Release();
    }
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        if (riid == IID_IPropertyPage)
            return GetInterface(static_cast<IPropertyPage*>(this), object);
        return CUnknown::NonDelegatingQueryInterface(riid, object);
    }
    STDMETHODIMP SetPageSite(IPropertyPageSite* site) override {
        if (site)
            site->AddRef();
        if (m_site)
            m_site->Release();
        m_site = site;
        return S_OK;
    }
    STDMETHODIMP Deactivate() override {
        DestroyPageWindow();
        return S_OK;
    }
    STDMETHODIMP Show(UINT command) override {
        if (!m_window)
            return E_UNEXPECTED;
        ShowWindow(m_window, static_cast<int>(command));
        return S_OK;
    }
    STDMETHODIMP Move(const RECT* rect) override {
        if (!rect)
            return E_POINTER;
        if (!m_window)
            return E_UNEXPECTED;
        MoveWindow(m_window, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, TRUE);
        return S_OK;
    }
    STDMETHODIMP IsPageDirty() override { return m_dirty ? S_OK : S_FALSE; }
    STDMETHODIMP Help(LPCOLESTR) override { return E_NOTIMPL; }
    STDMETHODIMP TranslateAccelerator(MSG*) override { return S_FALSE; }

protected:
    // The page information: the title (UTF-8, handed over in task memory) and the size.
    static HRESULT FillPageInfo(PROPPAGEINFO* info, const char* title, SIZE size) {
        if (!info)
            return E_POINTER;
        *info = PROPPAGEINFO{};
        info->cb = sizeof(PROPPAGEINFO);
        const int n = MultiByteToWideChar(CP_UTF8, 0, title, -1, nullptr, 0);
        if (n <= 0)
            return E_INVALIDARG;
        info->pszTitle = static_cast<LPOLESTR>(CoTaskMemAlloc(sizeof(WCHAR) * static_cast<size_t>(n)));
        if (!info->pszTitle)
            return E_OUTOFMEMORY;
        MultiByteToWideChar(CP_UTF8, 0, title, -1, info->pszTitle, n);
        info->size = size;
        return S_OK;
    }
    // A change on the page: dirty, and the site told.
    void MarkDirty() {
        m_dirty = true;
        if (m_site)
            m_site->OnStatusChange(PROPPAGESTATUS_DIRTY);
    }
    void DestroyPageWindow() {
        if (m_window) {
            SetWindowLongPtrA(m_window, GWLP_USERDATA, 0);
            DestroyWindow(m_window);
            m_window = nullptr;
        }
    }

    IPropertyPageSite* m_site = nullptr;
    HWND m_window = nullptr;
    bool m_dirty = false;
};
