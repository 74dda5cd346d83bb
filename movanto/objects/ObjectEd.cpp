// The object properties dialog around its pages, and its opening.
#include "objects/ObjectEd.h"

#include "Formate/import/FrameFetch.h"
#include "core/TextHelpers.h"
#include "dialogs/OrvelPropertyDialog.h"
#include "model/ModelWalk.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/RequesterServices.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "objects/ObjectCopies.h"
#include "objects/ObjectEdTexts.h"
#include "objects/ObjectLengthDlg.h"
#include "views/DocCommands.h"
#include "video/SampleGeometry.h"

#include "WOXUniButton.h"

#include <win32/dialog.h>

#include <afxcmn.h>

#include <cstring>
#include <vector>

namespace {

// Runs the object properties dialog from opening to the follow-up question. The constructor picks
// the object, and OnInitDialog creates the information page plus at most one second page,
// interlace or tempo, as children of the tab control. Tab notifications then switch between them
// through ShowTab. On OK each page that has a window writes its controls to the object, and its
// change bits are gathered in m_changes, which HasChanges and ApplyToObject read.
// ShowObjectProperties wraps the modal run and compares the interlace mode before and after it.
// The last part hooks the dialogs into the document's entries and hands other transition commands
// on.
constexpr char kSkinFile[] = "ObjectedDlg.ini";

// Each dialog constructor calls this, so it returns early once the template is registered. It has
// to have run before DoModal creates the window from the id.
void RegisterObjectEdTemplate() {
    if (win32::FindDialogTemplate(MAKEINTRESOURCE(IDD_OBJECT_ED)))
        return;
    win32::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER | WS_CLIPCHILDREN;
    t.caption = "Propriétés de l'objet ";
    t.cx = 316;
    t.cy = 262;
    t.AddItem(WC_TABCONTROLA, "", WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS, IDC_OBJECT_ED_TABS, 4, 4, 308, 234);
    t.AddItem("Button", "OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, 196, 244, 54, 14);
    t.AddItem("Button", "Annuler", WS_VISIBLE | WS_TABSTOP, IDCANCEL, 256, 244, 54, 14);
    win32::RegisterDialogTemplate(IDD_OBJECT_ED, t);
}

// The object the dialog shows: the first selected one of the current arrangement. A media file's
// reader description is made from its reader when it has none yet.
PlayListEntry* ObjectToShow() {
    PlayListEntry* o = FindFirstSelectedInCurrent();
    // Filled before the pages exist, because the information page shows the comment from this
    // description and also stores it there.
    if (o && o->ple_PI && o->ple_PI->pi_VideoReader && !o->ple_PI->pi_ReaderDescription)
        FillReaderDescription(&o->ple_PI->pi_ReaderDescription, o->ple_PI->pi_VideoReader);
    return o;
}

void HideControl(CWnd& page, int id) {
    if (CWnd* w = page.GetDlgItem(id))
        w->ShowWindow(SW_HIDE);
}

} // namespace

// The pages receive m_object, so it must stay declared before them in the class: members are
// initialised in declaration order, whatever this list says.
CObjectEd::CObjectEd()
    : CObjectPrevNextDialog(IDD_OBJECT_ED), m_object(ObjectToShow()), m_page1(m_object), m_page2(m_object),
      m_page3(m_object) {
    RegisterObjectEdTemplate();
}

CObjectEd::~CObjectEd() {
    m_tabs.GetListeners().RemoveListener(static_cast<CWOX_TabCtrlListener*>(this));
}

// The exchange runs several times in the dialog's life, so the tab control is subclassed just
// once, while m_tabs has no window yet.
void CObjectEd::DoDataExchange(CDataExchange* dx) {
    CObjectPrevNextDialog::DoDataExchange(dx);
    if (!m_tabs.GetSafeHwnd() && GetDlgItem(IDC_OBJECT_ED_TABS))
        m_tabs.SubclassDlgItem(IDC_OBJECT_ED_TABS, this);
}

bool CObjectEd::IsCandidate(PlayListEntry* object) {
    return prevnext::IsDefaultCandidate(m_prevNext, object) && m_object && object->ple_PI != m_object->ple_PI;
}

// A missing skin, of a page or of the dialog itself, turns skinned false and ends the dialog as
// cancelled. SetUpTabs comes last because it needs the finished m_pageSet and the look kept in
// m_tabLook.
BOOL CObjectEd::OnInitDialog() {
    if (!m_object) {
        EndDialog(IDCANCEL);
        return FALSE;
    }
    m_pageSet = OBJED_PAGE_INFORMATION;
    // -1 belongs to no page, so the first ShowTab has nothing to hide.
    m_shownPage = -1;
    CObjectPrevNextDialog::OnInitDialog();
    UpdateData(FALSE);
    // CreatePage runs the page's OnInitDialog before it returns, and that loads the page's skin;
    // IsSkinned is therefore valid right after it.
    bool skinned = m_tabs.GetSafeHwnd() && m_page1.CreatePage(&m_tabs) && m_page1.IsSkinned();
    if (skinned)
        m_page1.SetWindowPos(nullptr, 2, 25, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // A video reader takes precedence over sound, so the tempo and interlace pages never exist
    // together. PageOfTab relies on this.
    if (skinned && m_object->ple_PI && m_object->ple_PI->pi_VideoReader) {
        skinned = m_page3.CreatePage(&m_tabs) && m_page3.IsSkinned();
        if (skinned)
            m_page3.SetWindowPos(nullptr, 2, 25, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        // The bit is set even if the page failed; the dialog then ends before SetUpTabs reads it.
        m_pageSet |= OBJED_PAGE_INTERLACE;
    } else if (skinned && modelwalk::IsKind(m_object, SI_AUDIO_MASK)) {
        // A sound object: its tempo and how the arrangement adapts it.
        skinned = m_page2.CreatePage(&m_tabs) && m_page2.IsSkinned();
        if (skinned)
            m_page2.SetWindowPos(nullptr, 2, 25, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        m_pageSet |= OBJED_PAGE_TEMPO;
    }
    if (skinned) {
        if (modelwalk::IsKind(m_object, SI_PICTURE | SI_VIDEO)) {
            if (CWnd* combo = m_page1.GetDlgItem(IDC_OBJED_ASPECT)) {
                const CString text = FormatAspectRatio(GetPLEAspectRatio(m_object), 0.01);
                // These are suggestions: the page's Save parses whatever text stands in the field.
                for (const char* ratio : {"4:3", "16:9", "1:1", "2.21:1"})
                    combo->SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(ratio));
                combo->SetWindowText(text);
            }
        } else {
            HideControl(m_page1, IDC_OBJED_ASPECT_LABEL);
            HideControl(m_page1, IDC_OBJED_ASPECT);
        }
        // Hidden controls still exist and are found by id, so the page's Save checks the object's
        // kind again before it reads them.
        if (!modelwalk::IsKind(m_object, 0x23u)) {
            HideControl(m_page1, IDC_OBJED_SAMPLE_RATE_LABEL);
            HideControl(m_page1, IDC_OBJED_SAMPLE_RATE);
            HideControl(m_page1, IDC_OBJED_SAMPLE_RATE_UNIT);
        }
        skinned = LoadDialogDescription(kSkinFile, TRUE, nullptr, TRUE) != FALSE;
    }
    if (!skinned) {
        // Without its looks the dialog is not shown.
        EndDialog(IDCANCEL);
        return FALSE;
    }
    UpdateData(TRUE);
    SetUpTabs();
    return TRUE;
}

void CObjectEd::OnControlAnnounced(const CWOX_Sender& sender, const char* section, const char* name,
                                   const RECT& placement, DWORD flags, HWND* window, UINT* id,
                                   const void* templateRecord) {
    CObjectPrevNextDialog::OnControlAnnounced(sender, section, name, placement, flags, window, id, templateRecord);
    std::unique_ptr<WOXUniButtonTemplate> look = TakeTabButtonTemplate(*this, name, templateRecord);
    if (!look)
        return;
    m_tabLook = std::move(look);
    // The entry carries the look only.
    if (window && *window)
        ::ShowWindow(*window, SW_HIDE);
}

void CObjectEd::SetUpTabs() {
    if (!m_tabs.GetSafeHwnd())
        return;
    m_tabs.SetTabOptions(CWOX_TabCtrl::kOptSkinnedButtons | CWOX_TabCtrl::kOptButtonShowsText);
    m_tabCount = 0;
    const auto addTab = [&](UINT button, UINT text) {
        const int index = m_tabs.InsertTab(m_tabCount, "");
        if (index < 0)
            return;
        MakeTabButton(m_tabs, index, button, m_tabLook.get(), LoadResText(text).c_str());
        ++m_tabCount;
    };
    if (m_pageSet & OBJED_PAGE_INFORMATION)
        addTab(IDC_OBJECT_ED_TAB_FIRST, IDS_OBJED_TAB_INFORMATION);
    // The second page takes the first button when there is no information page. With page set 0x5
    // the information tab gets the first button and tempo the second.
    const UINT second = (m_pageSet & OBJED_PAGE_INFORMATION) ? IDC_OBJECT_ED_TAB_SECOND : IDC_OBJECT_ED_TAB_FIRST;
    if (m_pageSet & OBJED_PAGE_TEMPO)
        addTab(second, IDS_OBJED_TAB_TEMPO);
    else if (m_pageSet & OBJED_PAGE_INTERLACE)
        addTab(second, IDS_OBJED_TAB_INTERLACE);
    else if (CWnd* unused = GetDlgItem(IDC_OBJECT_ED_TAB_SECOND))
        unused->ShowWindow(SW_HIDE);
    // Selecting a tab by code sends no TCN_SELCHANGE in a Windows tab control, so the page is
    // shown explicitly.
    m_tabs.SetCurSel(0);
    ShowTab(0);
    m_tabs.GetListeners().AddListenerWithMask(static_cast<CWOX_TabCtrlListener*>(this), 0);
}

// Index 1 means tempo with page set 0x5 and interlace with 0x3. With 0x1 the interlace page has no
// window, so the result is null, as it is for an index other than 0 and 1.
CWnd* CObjectEd::PageOfTab(int index) {
    CWnd* page = nullptr;
    if (index == 0)
        page = &m_page1;
    else if (index == 1)
        page = (m_pageSet & OBJED_PAGE_TEMPO) ? static_cast<CWnd*>(&m_page2) : &m_page3;
    return page && page->GetSafeHwnd() ? page : nullptr;
}

void CObjectEd::ShowTab(int index) {
    if (CWnd* old = PageOfTab(m_shownPage))
        old->ShowWindow(SW_HIDE);
    m_shownPage = index;
    if (CWnd* page = PageOfTab(index))
        page->ShowWindow(SW_SHOW);
}

LRESULT CObjectEd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NOTIFY && lParam && m_tabs.GetSafeHwnd()) {
        const auto* nm = reinterpret_cast<const NMHDR*>(lParam);
        if (nm->hwndFrom == m_tabs.GetSafeHwnd() && nm->code == static_cast<UINT>(TCN_SELCHANGE)) {
            ShowTab(m_tabs.GetCurSel());
            return 0;
        }
    }
    if (message == WM_ERASEBKGND) {
        // The base class erases first; an edge drawn before that would be painted over.
        const LRESULT result = CObjectPrevNextDialog::WindowProc(message, wParam, lParam);
        // The edge around the frame control of a skin that has one.
        if (HWND frame = ::GetDlgItem(m_hWnd, IDC_OBJECT_ED_FRAME)) {
            RECT r;
            ::GetWindowRect(frame, &r);
            ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
            ::DrawEdge(reinterpret_cast<HDC>(wParam), &r, EDGE_SUNKEN, BF_RECT);
        }
        return result;
    }
    return CObjectPrevNextDialog::WindowProc(message, wParam, lParam);
}

void CObjectEd::OnPaintTabArea(const CWOX_Sender& sender, CDC* dc, const CRect& rect) {
    if (sender.GetOwner() == static_cast<void*>(&m_tabs))
        PaintSkinnedTabArea(dc, m_tabs, rect, DialogBackgroundColour(*this));
}

void CObjectEd::OnOK() {
    if (!UpdateData(TRUE))
        return;
    // Collected anew on each OK, since a page that refuses its input leaves the dialog open for
    // another try. The set must be complete before the base class runs, because HasChanges reads
    // it.
    m_changes = 0;
    // Information, tempo, interlace: each page that has a window takes its controls.
    CObjectEdPage* pages[] = {&m_page1, &m_page2, &m_page3};
    for (CObjectEdPage* page : pages) {
        if (!page->GetSafeHwnd())
            continue;
        if (!page->UpdateData(TRUE))
            return;
        m_changes |= page->GetChanges();
    }
    CObjectPrevNextDialog::OnOK();
}

// The tempo buttons change the object at once, so cancelling has to put the old factor back.
void CObjectEd::OnCancel() {
    if (m_page2.GetSafeHwnd())
        m_page2.RestoreTempo();
    CObjectPrevNextDialog::OnCancel();
}

// Copies from the shown object, so its pages must have been saved before. The aspect ratio also
// needs IsCandidate, which leaves out objects of the same source project; the interlace mode goes
// over without that test.
void CObjectEd::ApplyToObject(PlayListEntry* other) {
    if (!other || !m_object)
        return;
    if ((m_changes & OBJED_CHANGED_ASPECT) && IsCandidate(other))
        SetPLEAspectRatio(other, GetPLEAspectRatio(m_object));
    if (m_changes & OBJED_CHANGED_INTERLACE)
        other->ple_InterlaceMode = m_object->ple_InterlaceMode;
}

int ShowObjectProperties(ProjektInfo* arrangement) {
    if (!arrangement)
        return 0;
    PlayListEntry* current = GetCurrentObject(arrangement);
    if (!current)
        return 0;
    // Remembered before the dialog can change it. The comparison after DoModal needs no dialog
    // result, and 1 is returned after Annuler too.
    const uint8_t interlace = current->ple_InterlaceMode;
    CObjectEd dialog;
    const uint32_t flags = modelwalk::IsKind(current, OBJED_KIND_MASK) ? PREVNEXT_MULTI_MODE : 0u;
    dialog.InitPrevNext(arrangement, current, OBJED_KIND_MASK, flags, nullptr);
    dialog.DoModal();
    if (current->ple_InterlaceMode != interlace)
        CheckInterlaceFlagsForAllPLEsSamePI(arrangement, current);
    return 1;
}

void CheckInterlaceFlagsForAllPLEsSamePI(ProjektInfo* arrangement, PlayListEntry* object) {
    if (!arrangement || !object || !object->ple_PI)
        return;
    std::vector<PlayListEntry*> same;
    for (SampleInfo* t = modelwalk::FirstTrack(arrangement); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
            if (o != object && o->ple_PI && o->ple_PI == object->ple_PI)
                same.push_back(o);
    // Nobody else plays this source, so no question is asked.
    if (same.empty())
        return;
    // The object's file, else its source project's.
    std::string file(object->ple_SourceFileName, strnlen(object->ple_SourceFileName, MAX_PATH));
    if (file.empty())
        file.assign(object->ple_PI->pi_SourceFileName, strnlen(object->ple_PI->pi_SourceFileName, MAX_PATH));
    if (file.empty())
        file.assign(object->ple_PI->pi_FileName, strnlen(object->ple_PI->pi_FileName, MAX_PATH));
    // The question names the file without its folder: "C:\Films\a.avi" becomes "a.avi".
    const size_t slash = file.find_last_of("/\\");
    if (slash != std::string::npos)
        file = file.substr(slash + 1);
    const std::string yes = LoadResText(IDS_OBJED_INTERLACE_YES);
    CString message;
    message.Format(LoadResText(IDS_OBJED_INTERLACE_QUESTION).c_str(), file.c_str(), yes.c_str());
    if (!GetPrevNextModelCalls().ask(IDS_OBJED_INTERLACE_YES, IDS_PREVNEXT_CANCEL, message.GetString(),
                                     "CheckInterlaceFlagsForAllPLEsSamePI", false))
        return;
    for (PlayListEntry* o : same)
        o->ple_InterlaceMode = object->ple_InterlaceMode;
}

// ---- the document's entries ----

namespace {

CDocumentNeighbourTakeover g_neighbours; // GUI thread only

void OpenObjectProperties(ProjektInfo* arrangement) {
    ShowObjectProperties(arrangement);
}

// The length dialogs; the other transition commands go where they went before.
void TransitionOrLengthCommand(ProjektInfo* arrangement, PlayListEntry* object, UINT id) {
    if (id == IDM_OBJECT_LENGTH) {
        OpenObjectLengthDialog(arrangement, object);
    } else if (id == IDM_TRANSITION_LENGTH) {
        // Without a given object the transition length falls back to the current one; the object
        // length above passes on what it got.
        OpenTransitionLengthDialog(arrangement, object ? object : GetCurrentObject(arrangement));
    } else {
        CallDocNeighbour(g_neighbours.Before().transitionCommand, "transitions", id, arrangement, object, id);
    }
}

} // namespace

// Take keeps the earlier entries, which TransitionOrLengthCommand still calls through Before, and
// UnregisterObjectDialogs puts them back.
void RegisterObjectDialogs() {
    g_neighbours.Take(&DocumentNeighbours::openObjectProperties, &OpenObjectProperties,
                      &DocumentNeighbours::transitionCommand, &TransitionOrLengthCommand);
}

void UnregisterObjectDialogs() {
    g_neighbours.GiveBack();
}
