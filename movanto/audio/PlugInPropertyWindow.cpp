// The plug-in property window.
#include "audio/PlugInPropertyWindow.h"

#include "audio/Playback.h"
#include "audio/PlugInGraph.h"
#include "audio/PlugInRegistry.h"
#include "audio/PlugInSlots.h"
#include "audio/samples/PlaybackState.h"
#include "core/AppServices.h"

#include "win32/dialog.h"

#include <ocidl.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Hosts a plug-in's own COM property page in a modeless dialog and steps through its pages.
// ShowPlugInProperties finds the node, SelectPropertyPage creates the page object, and
// OpenPropertyPage connects it with the filter, makes or reuses the window and activates the page
// inside it. The node carries the shared state: window, page, page number and count, placement and
// preset index. A page must therefore have been selected before one can be opened. Closing goes
// through WM_CLOSE, whose handler stores the placement, releases the page and clears the node's
// pointers before the window deletes itself.
constexpr int kPageTop = 24; // the page sits below the navigation row

// Null both for a null node and for a node without a window, so callers need one test.
CAMProperties* WindowOf(const PInNode* node) {
    return node ? static_cast<CAMProperties*>(node->pn_PropertyWindow) : nullptr;
}

void Message(const char* text) {
    PlugInMessage(text, nullptr);
}

void ShowPropertyWindow(PInNode* node, int32_t position) {
    if (node && node->pn_Graph)
        ShowPlugInProperties(node->pn_Graph, position, 0);
}

// closeIfOpen is 0 here: asking for a window that is already open brings it to the front instead
// of closing it.
void OpenerHook(FilterGraph* graph, int32_t position) {
    ShowPlugInProperties(graph, position, 0);
}

// The size the page asks for. The strings GetPageInfo hands over are task memory the caller
// owns: they are freed here, as the window uses none of them.
SIZE PageSize(IPropertyPage* page) {
    // The zeroed structure covers a failing GetPageInfo: the size stays 0 x 0 and the strings stay
    // null, which CoTaskMemFree accepts.
    PROPPAGEINFO info{};
    info.cb = sizeof info;
    page->GetPageInfo(&info);
    CoTaskMemFree(info.pszTitle);
    CoTaskMemFree(info.pszDocString);
    CoTaskMemFree(info.pszHelpFile);
    return info.size;
}

// Characters below 0x100 are taken over as single bytes without a code page, others become '?':
// U+00E9 gives byte E9, U+20AC gives '?'. The limit ends a text that has no terminator.
std::string Utf16ToAnsi(const WCHAR* text, size_t limit) {
    std::string out;
    for (size_t i = 0; i < limit && text[i]; ++i)
        out.push_back(text[i] < 0x100 ? static_cast<char>(text[i]) : '?');
    return out;
}

} // namespace

void RegisterPlugInPropertiesTemplate() {
    win32::DialogTemplate t;
    t.caption = "Paramètres plugin";
    // WS_VISIBLE is left out so that the window appears only once OpenPropertyPage has set its
    // title and position. DS_SETFONT makes the font face and size below count.
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT;
    t.cx = 250;
    t.cy = 28;
    t.fontFace = "MS Sans Serif";
    t.pointSize = 8;
    auto add = [&t](const char* cls, const char* text, DWORD style, int id, short x, short y, short cx,
                    short cy) {
        t.items.push_back(win32::DialogItemTemplate{cls, text, WS_CHILD | style, 0, x, y, cx, cy, id});
    };
    // No CBS_SORT: a list position is used directly as the preset index. The height of 100
    // includes the dropped-down list.
    add("ComboBox", "", WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, IDC_PROPERTIES_PRESETS, 4, 4,
        120, 100);
    add("Button", "Retour", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, IDC_PROPERTIES_BACK, 130, 4, 55, 14);
    add("Button", "Continuer", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, IDC_PROPERTIES_NEXT, 190, 4, 55, 14);
    add("Static", "", 0, IDC_PROPERTIES_FRAME, 0, 20, 250, 8);
    win32::RegisterDialogTemplate(IDD_PLUGIN_PROPERTIES, t);
}

BEGIN_MESSAGE_MAP(CAMProperties, CDialog)
ON_CBN_CLOSEUP(IDC_PROPERTIES_PRESETS, &CAMProperties::OnPresetCloseUp)
ON_BN_CLICKED(IDC_PROPERTIES_NEXT, &CAMProperties::OnNext)
ON_BN_CLICKED(IDC_PROPERTIES_BACK, &CAMProperties::OnBack)
ON_WM_CLOSE()
END_MESSAGE_MAP()

CAMProperties::CAMProperties(PInNode* node, FilterGraph* graph)
    : CDialog(IDD_PLUGIN_PROPERTIES, nullptr), m_pNode(node), m_pGraph(graph) {
    // Without pn_Persist the name stays empty, and PreTranslateMessage then does not forward keys
    // to the main window.
    if (node && node->pn_Persist)
        std::snprintf(m_Name, sizeof m_Name, "%s", node->pn_Name);
}

CAMProperties::~CAMProperties() {
    // OnClose normally has released the presets and nulled the pointer already; this catches a
    // window that is deleted without passing through it.
    if (m_pPresets)
        m_pPresets->Release();
}

// Runs inside Create, so m_pPresets has to be set before Create is called, as OpenPropertyPage
// does.
BOOL CAMProperties::OnInitDialog() {
    CDialog::OnInitDialog();
    m_Presets.Attach(::GetDlgItem(m_hWnd, IDC_PROPERTIES_PRESETS));
    LONG count = 0;
    if (m_pPresets && SUCCEEDED(m_pPresets->GetPresetCount(&count)) && count >= 1 &&
        count <= PROPERTIES_MAX_PRESETS) {
        for (LONG i = 0; i < count; ++i) {
            // The extra zeroed character keeps the name terminated. A preset whose name cannot be
            // read still gets an empty row, otherwise all later rows would stand for the wrong
            // preset.
            WCHAR name[PLUGIN_PRESET_NAME_CHARS + 1] = {};
            if (FAILED(m_pPresets->GetPresetName(i, name)))
                name[0] = 0;
            m_Presets.AddString(Utf16ToAnsi(name, PLUGIN_PRESET_NAME_CHARS).c_str());
        }
        // A negative index, meaning no choice was stored, shows the first preset without applying
        // it to the plug-in.
        m_Presets.SetCurSel(std::max(m_pNode->pn_PresetIndex, 0));
    }
    return TRUE;
}

void CAMProperties::PostNcDestroy() {
    // The combo box was only attached to the dialog's control, so it is detached before the object
    // goes. This is the last call for the window: objects of this class must come from new.
    m_Presets.Detach();
    if (m_pNode && m_pNode->pn_PropertyWindow == this)
        m_pNode->pn_PropertyWindow = nullptr;
    delete this;
}

// Sees keys before the dialog's own handling, and TRUE keeps them from being dispatched. Space
// therefore never presses a focused button here. The test main != this prevents endless recursion.
BOOL CAMProperties::PreTranslateMessage(MSG* msg) {
    if (msg && (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN)) {
        // The transport plug-ins ("TC...") are played from their window with the main window's keys.
        if (std::strncmp(m_Name, "TC", 2) == 0)
            if (CWnd* main = CWnd::FromHandlePermanent(GetMainFrameHwnd()))
                if (main != this && main->PreTranslateMessage(msg))
                    return TRUE;
        // The space bar plays and stops, as in the main window.
        if (msg->message == WM_KEYDOWN && msg->wParam == VK_SPACE) {
            TogglePlayback(GetCurrentVIP(), 0);
            return TRUE;
        }
    }
    return CDialog::PreTranslateMessage(msg);
}

// Comes each time the list closes, even with the choice unchanged, so picking the same preset
// again applies it again. The index is kept in the node for the next window's list.
void CAMProperties::OnPresetCloseUp() {
    const int sel = m_Presets.GetCurSel();
    if (!m_pPresets || sel < 0)
        return;
    m_pPresets->SelectPreset(sel);
    m_pNode->pn_PresetIndex = sel;
    // The page reads its values again.
    if (m_pNode->pn_Page) {
        IUnknown* filter = m_pNode->pn_Filter;
        m_pNode->pn_Page->SetObjects(1, &filter);
    }
}

// Steps forward and reuses this window (reopen 1). With 3 pages, going from page 2 selects page 3,
// and 3 >= 3 then disables the button. If no page could be made, OpenPropertyPage finds none and
// leaves the frame as it is.
void CAMProperties::OnNext() {
    PInNode* n = m_pNode;
    if (n->pn_CurrentPage < n->pn_PageCount) {
        SelectPropertyPage(n, 1);
        OpenPropertyPage(n, 1);
    }
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_PROPERTIES_BACK), TRUE);
    if (n->pn_CurrentPage >= n->pn_PageCount)
        ::EnableWindow(::GetDlgItem(m_hWnd, IDC_PROPERTIES_NEXT), FALSE);
}

// Mirror of OnNext: from page 2 the step -1 gives page 1, which disables the back button.
void CAMProperties::OnBack() {
    PInNode* n = m_pNode;
    if (n->pn_CurrentPage >= 2) {
        SelectPropertyPage(n, -1);
        OpenPropertyPage(n, 1);
    }
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_PROPERTIES_NEXT), TRUE);
    if (n->pn_CurrentPage <= 1)
        ::EnableWindow(::GetDlgItem(m_hWnd, IDC_PROPERTIES_BACK), FALSE);
}

void CAMProperties::OnClose() {
    PInNode* n = m_pNode;
    // The window is modeless and may outlast its graph, so this block uses the node only while
    // IsFilterGraph still knows the pointer.
    if (n && m_pGraph && IsFilterGraph(m_pGraph)) {
        // Has to precede the clearing of pn_PropertyWindow below, because it finds the window
        // through the node.
        RememberPlacement(n);
        if (m_pPresets) {
            m_pPresets->Release();
            m_pPresets = nullptr;
        }
        ShowWindow(SW_HIDE);
        // Plug-in code runs here; an exception from it must not keep the window from being
        // destroyed. Deactivate comes before Release so that the page takes down its child window
        // while the frame still exists.
        try {
            if (n->pn_Page) {
                n->pn_Page->Deactivate();
                n->pn_Page->Release();
                n->pn_Page = nullptr;
            }
        } catch (...) {
        }
        n->pn_PropertyWindow = nullptr;
        // The next opening selects with step 0, which makes this the page it starts with.
        n->pn_CurrentPage = 1;
    }
    DestroyWindow();
}

// ---------------------------------------------------------------------------------------------

HRESULT SelectPropertyPage(PInNode* node, int32_t step) {
    if (!node || !node->pn_Filter)
        return E_POINTER;
    // The old page goes before the new one is tried, so after any failure below the node has no
    // page.
    if (node->pn_Page) {
        if (FAILED(node->pn_Page->Deactivate()))
            Message("Closing property page failed!");
        node->pn_Page->Release();
        node->pn_Page = nullptr;
    }
    ISpecifyPropertyPages* specify = nullptr;
    if (FAILED(
            node->pn_Filter->QueryInterface(IID_ISpecifyPropertyPages, reinterpret_cast<void**>(&specify))) ||
        !specify) {
        Message("No special property page available!");
        return E_NOINTERFACE;
    }
    CAUUID pages{};
    HRESULT hr = specify->GetPages(&pages);
    specify->Release();
    if (FAILED(hr) || pages.cElems == 0) {
        CoTaskMemFree(pages.pElems);
        Message("No special property page available!");
        return FAILED(hr) ? hr : E_FAIL;
    }
    node->pn_PageCount = static_cast<int32_t>(pages.cElems);
    // Page numbers count from 1. With 3 pages, page 3 and step 1 stay at 3; a fresh 0 with step 0
    // becomes 1. The clamp also covers a plug-in that now reports fewer pages.
    node->pn_CurrentPage = std::clamp(node->pn_CurrentPage + step, 1, node->pn_PageCount);
    hr = CoCreateInstance(pages.pElems[node->pn_CurrentPage - 1], nullptr, CLSCTX_INPROC_SERVER,
                          IID_IPropertyPage, reinterpret_cast<void**>(&node->pn_Page));
    // The array belongs to the caller and can go only after the page's CLSID has been read from
    // it.
    CoTaskMemFree(pages.pElems);
    if (FAILED(hr) || !node->pn_Page) {
        node->pn_Page = nullptr;
        Message("Property Page creation failed!");
        return FAILED(hr) ? hr : E_FAIL;
    }
    return 0;
}

int32_t OpenPropertyPage(PInNode* node, int32_t reopen) {
    if (!node || !node->pn_Page)
        return 1;
    CAMProperties* window = WindowOf(node);
    // An open window without reopen is only raised; its page is neither reconnected nor activated
    // again.
    if (window && !reopen) {
        window->ShowWindow(SW_SHOW);
        ::BringWindowToTop(window->m_hWnd);
        return 0;
    }
    // The page must know its filter before Activate, since it fills its controls from that object.
    // A failure is reported, but the page is shown all the same.
    IUnknown* filter = node->pn_Filter;
    if (FAILED(node->pn_Page->SetObjects(1, &filter)))
        Message("Connection with Filter failed!");
    const SIZE pageSize = PageSize(node->pn_Page);
    if (!reopen || !window) {
        if (!win32::FindDialogTemplate(MAKEINTRESOURCE(IDD_PLUGIN_PROPERTIES)))
            RegisterPlugInPropertiesTemplate();
        window = new CAMProperties(node, node->pn_Graph);
        // Stays null for a plug-in without this interface, which leaves the preset list empty. It
        // must precede Create, which already runs OnInitDialog.
        node->pn_Filter->QueryInterface(IID_IPlugInPresets, reinterpret_cast<void**>(&window->m_pPresets));
        if (!window->Create(IDD_PLUGIN_PROPERTIES, AfxGetMainWnd())) {
            delete window;
            return 0;
        }
        // Set only after Create has succeeded, so WindowOf does not hand out a window that was
        // never made.
        node->pn_PropertyWindow = window;
    }
    char title[512];
    std::snprintf(title, sizeof title, "%s", node->pn_Name);
    PlugInWindowTitle(node->pn_Graph, title);
    window->SetWindowText(title);
    PlacePropertyWindow(node);
    window->ShowWindow(SW_SHOW);
    // Only a new window gets its buttons set here; on a page change OnNext and OnBack do it after
    // this call.
    if (!reopen) {
        ::EnableWindow(::GetDlgItem(window->m_hWnd, IDC_PROPERTIES_BACK), FALSE);
        if (node->pn_PageCount <= 1)
            ::EnableWindow(::GetDlgItem(window->m_hWnd, IDC_PROPERTIES_NEXT), FALSE);
    }
    // Client coordinates in pixels: a page of 300 x 200 gets the rectangle 0, 24, 300, 224.
    const RECT page = {0, kPageTop, pageSize.cx, kPageTop + pageSize.cy};
    node->pn_Page->Activate(window->m_hWnd, &page, FALSE);
    node->pn_Page->Show(SW_SHOW);
    return 0;
}

HRESULT ShowPlugInProperties(FilterGraph* graph, int32_t position, int32_t closeIfOpen) {
    PInNode* node = nullptr;
    if (!graph || FAILED(graph->FindNodeByPosition(position, &node)) || !node)
        return E_FAIL;
    // The page pointer is the mark for "open": OnClose releases it and sets it to null.
    if (!node->pn_Page) {
        const HRESULT hr = SelectPropertyPage(node, 0);
        if (FAILED(hr))
            return hr;
    } else if (closeIfOpen) {
        ClosePropertyWindow(node);
        return 1;
    }
    const int32_t result = OpenPropertyPage(node, 0);
    if (result != 0)
        ClosePropertyWindow(node);
    return result;
}

void PlacePropertyWindow(PInNode* node) {
    CAMProperties* window = WindowOf(node);
    if (!window)
        return;
    // A length of 0 marks a placement that was never filled in; it is dropped so that the default
    // position below applies.
    if (node->pn_Placement && node->pn_Placement->length == 0) {
        delete node->pn_Placement;
        node->pn_Placement = nullptr;
    }
    if (node->pn_Placement) {
        ::SetWindowPlacement(window->m_hWnd, node->pn_Placement);
    } else {
        // The window is larger than the page to hold the frame and the navigation row: a 300 x 200
        // page gives 320 x 270 at 0, 40.
        const SIZE pageSize = node->pn_Page ? PageSize(node->pn_Page) : SIZE{};
        ::SetWindowPos(window->m_hWnd, nullptr, 0, 40, pageSize.cx + 20, pageSize.cy + 70,
                       SWP_NOZORDER | SWP_NOACTIVATE);
    }
    RECT r{};
    ::GetWindowRect(window->m_hWnd, &r);
    // These are the primary screen's measures. A window even partly outside it, so also one on a
    // second monitor, moves to the top left corner with its size kept.
    const int screenWidth = ::GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = ::GetSystemMetrics(SM_CYSCREEN);
    if (r.left < 0 || r.top < 0 || r.right > screenWidth || r.bottom > screenHeight)
        ::SetWindowPos(window->m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Without a window the earlier placement is kept. The node owns the allocated structure.
void RememberPlacement(PInNode* node) {
    CAMProperties* window = WindowOf(node);
    if (!window || !window->m_hWnd)
        return;
    if (!node->pn_Placement)
        node->pn_Placement = new WINDOWPLACEMENT{};
    // GetWindowPlacement needs the length set beforehand.
    node->pn_Placement->length = sizeof(WINDOWPLACEMENT);
    ::GetWindowPlacement(window->m_hWnd, node->pn_Placement);
}

// SendMessage returns only after OnClose has run, so the window object is gone by then and must
// not be used again.
void ClosePropertyWindow(PInNode* node) {
    if (CAMProperties* window = WindowOf(node))
        window->SendMessage(WM_CLOSE);
}

void ClosePropertyWindows(FilterGraph* graph) {
    if (!graph)
        return;
    for (POSITION pos = graph->GetHeadPosition(); pos;) {
        PInNode* node = graph->GetNext(pos);
        // OnClose stores the placement too, but only while IsFilterGraph accepts the graph; here
        // it is stored in either case.
        RememberPlacement(node);
        ClosePropertyWindow(node);
    }
}

void ReopenPropertyWindows(FilterGraph* graph) {
    if (!graph)
        return;
    ClosePropertyWindows(graph);
    int32_t position = 0;
    for (POSITION pos = graph->GetHeadPosition(); pos; ++position) {
        PInNode* node = graph->GetNext(pos);
        // 1 is SW_SHOWNORMAL and 5 is SW_SHOW; a window that was minimised (2) or maximised (3) is
        // not opened again.
        if (node->pn_Placement && (node->pn_Placement->showCmd == 1 || node->pn_Placement->showCmd == 5))
            ShowPropertyWindow(node, position);
    }
}

void InstallPlugInPropertyWindows() {
    SetPlugInWindowOpener(&OpenerHook);
}
