// OleCreatePropertyFrame: a modal window holding the pages of the objects, one below the other
// under its title, with OK, Annuler and Appliquer (active while a page has changes).
#include "CaptureFilters.h"

#include <olectl.h>

#include "win32/commctrl.h"
#include "win32/dialog.h"
#include "win32/user.h"

// The page interfaces name the method as it is, not the window library's ANSI form.
#undef TranslateAccelerator

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr int kApply = 0x3021;
constexpr int kMargin = 8, kTitleHeight = 20, kButtonWidth = 90, kButtonHeight = 26;

// A null text gives an empty string, so an absent page title still makes a valid label.
std::string Utf8(LPCOLESTR text) {
    return text ? dshow::Utf8FromWide(text) : std::string();
}

struct Frame;

// The site of one page: its status changes turn Appliquer on.
class CPageSite final : public IPropertyPageSite {
public:
    explicit CPageSite(Frame* frame) : m_frame(frame) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IPropertyPageSite) {
            *object = static_cast<IPropertyPageSite*>(this);
            return S_OK; // lives as long as the frame
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The counts are fixed because the site is a member of Frame and is never deleted by a
    // Release. Pages must therefore drop it before the frame goes, which Destroy sees to with
    // SetPageSite(nullptr).
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP OnStatusChange(DWORD flags) override;
    STDMETHODIMP GetLocaleID(DWORD* locale) override {
        if (!locale)
            return E_POINTER;
        *locale = 0x040C; // French
        return S_OK;
    }
    STDMETHODIMP GetPageContainer(IUnknown** container) override {
        if (container)
            *container = nullptr;
        return E_NOTIMPL;
    }
    // S_FALSE tells the page that the frame did nothing with the key.
    STDMETHODIMP TranslateAccelerator(MSG*) override { return S_FALSE; }

private:
    Frame* m_frame;
};

// The state of one modal run, living on the stack of OleCreatePropertyFrame. objects holds plain
// copies of the caller's pointers with no reference added, so the caller keeps them alive during
// the call. pages holds one reference for each page that was activated, given back in Destroy.
struct Frame {
    std::vector<IUnknown*> objects;
    std::vector<CLSID> classes;
    std::vector<IPropertyPage*> pages;
    CPageSite site{this};
    HWND window = nullptr;
    // The first failure to create a page, used as the answer when no page could be shown.
    HRESULT made = S_OK;

    // Builds the pages from top to bottom, with y as the next free line and width growing to the
    // widest page, then puts the buttons below and fits the window. A page that fails at some step
    // is released and skipped, and the others still appear.
    void Create(HWND dialog) {
        window = dialog;
        int y = kMargin, width = 300;
        for (const CLSID& clsid : classes) {
            IPropertyPage* page = nullptr;
            HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IPropertyPage,
                                          reinterpret_cast<void**>(&page));
            if (FAILED(hr) || !page) {
                // Later failures don't replace the first one. A success code that came without a
                // page counts as E_NOINTERFACE.
                if (SUCCEEDED(made))
                    made = FAILED(hr) ? hr : E_NOINTERFACE;
                continue;
            }
            // The site comes first, so the page has somewhere to report changes from the start.
            page->SetPageSite(&site);
            if (FAILED(page->SetObjects(static_cast<ULONG>(objects.size()), objects.data()))) {
                page->SetPageSite(nullptr);
                page->Release();
                continue;
            }
            // Asked after SetObjects because a page's size can depend on its objects; the picture
            // controls page, for one, counts its rows. Zeroed first, so fields the page leaves
            // alone read as no title and no size.
            PROPPAGEINFO info{};
            info.cb = sizeof info;
            page->GetPageInfo(&info);
            CreateWindowExA(0, "STATIC", Utf8(info.pszTitle).c_str(), WS_CHILD | WS_VISIBLE, kMargin, y, 400,
                            kTitleHeight - 2, dialog, nullptr, nullptr, nullptr);
            // The strings were allocated by the page for its caller, who has to free them. A null
            // pointer is fine here.
            CoTaskMemFree(info.pszTitle);
            CoTaskMemFree(info.pszDocString);
            CoTaskMemFree(info.pszHelpFile);
            y += kTitleHeight;
            // A first page of 420 by 342 starts at y = 8 + 20 = 28 and ends at 370, the next title
            // goes at 378, and the width becomes 420 + 16 = 436.
            const RECT r{kMargin, y, kMargin + info.size.cx, y + info.size.cy};
            if (FAILED(page->Activate(dialog, &r, TRUE))) {
                page->SetPageSite(nullptr);
                page->Release();
                continue;
            }
            page->Show(SW_SHOW);
            pages.push_back(page);
            y += info.size.cy + kMargin;
            width = std::max<int>(width, info.size.cx + 2 * kMargin);
        }
        // One shown page is enough for success, so an earlier failure is forgotten.
        if (!pages.empty())
            made = S_OK;
        // The buttons under the pages, on the right.
        const int bx = width - kMargin - 3 * kButtonWidth - 2 * kMargin;
        const struct {
            const char* text;
            int id;
        } buttons[] = {{"OK", IDOK}, {"Annuler", IDCANCEL}, {"Appliquer", kApply}};
        for (int i = 0; i < 3; ++i) {
            HWND b = CreateWindowExA(0, "BUTTON", buttons[i].text,
                                     WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == 0 ? BS_DEFPUSHBUTTON : 0),
                                     bx + i * (kButtonWidth + kMargin), y, kButtonWidth, kButtonHeight,
                                     dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(buttons[i].id)),
                                     nullptr, nullptr);
            (void)b;
        }
        // Starts off, and CPageSite::OnStatusChange turns it on at the first change.
        EnableWindow(GetDlgItem(dialog, kApply), FALSE);
        RECT frame{0, 0, width, y + kButtonHeight + kMargin};
        // The size so far is the client area; this adds the caption and borders. The left and top
        // can become negative, so the differences are used below.
        AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongA(dialog, GWL_STYLE)), FALSE,
                           static_cast<DWORD>(GetWindowLongA(dialog, GWL_EXSTYLE)));
        RECT now{};
        GetWindowRect(dialog, &now);
        MoveWindow(dialog, now.left, now.top, frame.right - frame.left, frame.bottom - frame.top, TRUE);
    }
    // Every page with changes applies them; Appliquer goes off when all took them.
    void Apply() {
        bool dirty = false;
        // A page that refuses doesn't stop the ones after it. Pages without changes aren't called.
        for (IPropertyPage* p : pages)
            if (p->IsPageDirty() == S_OK && FAILED(p->Apply()))
                dirty = true;
        EnableWindow(GetDlgItem(window, kApply), dirty);
    }
    // Each page closes its window first, then lets go of the objects and the site, and is released
    // last. Clearing the list makes a further call harmless, which matters because the buttons,
    // WM_DESTROY and OleCreatePropertyFrame all call this.
    void Destroy() {
        for (IPropertyPage* p : pages) {
            p->Deactivate();
            p->SetObjects(0, nullptr);
            p->SetPageSite(nullptr);
            p->Release();
        }
        pages.clear();
    }
};

STDMETHODIMP CPageSite::OnStatusChange(DWORD flags) {
    if ((flags & PROPPAGESTATUS_DIRTY) && m_frame->window)
        EnableWindow(GetDlgItem(m_frame->window, kApply), TRUE);
    return S_OK;
}

INT_PTR CALLBACK FrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Null until WM_INITDIALOG has stored the pointer, so messages that arrive earlier must not
    // use it.
    auto* frame = reinterpret_cast<Frame*>(GetWindowLongPtrA(hwnd, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG:
        frame = reinterpret_cast<Frame*>(lParam);
        SetWindowLongPtrA(hwnd, DWLP_USER, lParam);
        frame->Create(hwnd);
        // With nothing to show the dialog ends at once, and IDABORT tells OleCreatePropertyFrame
        // to answer a failure.
        if (frame->pages.empty())
            EndDialog(hwnd, IDABORT);
        return TRUE;
    case WM_COMMAND:
        if (!frame)
            break;
        switch (LOWORD(wParam)) {
        case IDOK:
            // Apply must come before Destroy, which empties the page list.
            frame->Apply();
            frame->Destroy();
            EndDialog(hwnd, IDOK);
            return TRUE;
        // The window's close box arrives here too. Changes not applied are dropped, but nothing
        // undoes what Appliquer already sent.
        case IDCANCEL:
            frame->Destroy();
            EndDialog(hwnd, IDCANCEL);
            return TRUE;
        case kApply:
            frame->Apply();
            return TRUE;
        }
        break;
    case WM_DESTROY:
        if (frame)
            frame->Destroy();
        break;
    }
    return FALSE;
}

} // namespace

extern "C" HRESULT WINAPI OleCreatePropertyFrame(HWND owner, UINT x, UINT y, LPCOLESTR caption,
                                                 ULONG objectCount, IUnknown** objects, ULONG pageCount,
                                                 const CLSID* pages, LCID, DWORD, void*) {
    if ((objectCount && !objects) || (pageCount && !pages))
        return E_POINTER;
    if (!objectCount || !pageCount)
        return E_INVALIDARG;
    Frame frame;
    frame.objects.assign(objects, objects + objectCount);
    frame.classes.assign(pages, pages + pageCount);
    win32::DialogTemplate tmpl;
    tmpl.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    tmpl.caption = caption && *caption ? Utf8(caption) : "Propriétés";
    tmpl.x = static_cast<short>(x);
    tmpl.y = static_cast<short>(y);
    // A provisional size in dialog units; Create replaces it once the pages are known.
    tmpl.cx = 220;
    tmpl.cy = 120;
    // An owner that is no window leaves the frame without one.
    const INT_PTR answer = DialogBoxIndirectParamA(nullptr, &tmpl, owner && IsWindow(owner) ? owner : nullptr,
                                                   &FrameProc, reinterpret_cast<LPARAM>(&frame));
    frame.Destroy();
    // -1 means the dialog itself couldn't be made. In that case, made may still be S_OK, hence
    // E_FAIL. Cancelling isn't a failure and gives S_OK like OK does.
    if (answer == IDABORT || answer == -1)
        return FAILED(frame.made) ? frame.made : E_FAIL;
    return S_OK;
}
