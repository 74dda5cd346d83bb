#include "views/Nelk4Doc.h"
#include "views/ModelDumpDialog.h"

#include "shell/AppObject.h"
#include "layout/LayoutAccess.h"
#include "layout/ScreenLayoutManager.h"
#include "model/ModelFileServices.h"
#include "model/NewProjects.h"
#include "model/ProjectSaving.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "project/ProjectLoader.h"
#include "views/ArrangerKeys.h"
#include "views/ArrangerDrawModeWindow.h"
#include "views/ArrangerView.h"
#include "views/ArrangerToolStrip.h"
#include "views/AudioStreamMenu.h"
#include "views/DrawModeSwitch.h"
#include "views/DrawModeWindows.h"
#include "views/FileDrop.h"
#include "views/FilmLoading.h"
#include "views/DocCommands.h"
#include "views/DocObjectServices.h"
#include "views/DocumentInterface.h"
#include "model/TrackViews.h"
#include "model/ViewServices.h"
#include "audio/TransportCommands.h"

#include <afxcmdroute.h>
#include <shellapi.h>

#include <algorithm>
#include <vector>

namespace {

CMultiDocTemplate* g_template = nullptr; // GUI thread only
bool g_templateOwned = false;            // GUI thread only

void HandleAppCommand(UINT command) {
    if (command == ID_NELK_WINDOW_NEW)
        CNelk4App::OnWindowNew();
    else
        RunDocObjectCommand(GetCurrentArrangement(), command);
}

CMDIFrameWnd* MainMDIFrame() {
    CWnd* main = AfxGetMainWnd();
    return main && main->IsKindOf(RUNTIME_CLASS(CMDIFrameWnd)) ? static_cast<CMDIFrameWnd*>(main) : nullptr;
}

// New arrangements beside others: the MDI windows are tiled horizontally (one above another, each
// the whole width). On a screen whose
// layout shows the movie window, the movie windows share the client with the explorer, the
// monitor and the movie selector: they are tiled within the layout's movie place, which stays
// the layout's (tiled over the whole client they would lie under those windows, and the place
// the last one was moved to would become the layout's).
void TileWindows() {
    CMDIFrameWnd* main = MainMDIFrame();
    const HWND client = main ? main->m_hWndMDIClient : nullptr;
    if (!client)
        return;
    CScreenLayoutManager* layout = GetScreenLayoutManager();
    if (!layout || !(GetActiveLayoutWindows() & LAYOUT_WINDOW_VISIBLE_PROJECT)) {
        ::SendMessageA(client, WM_MDITILE, MDITILE_HORIZONTAL, 0);
        return;
    }
    // Every movie window in the movie place first, then one above another within it.
    layout->RecalculateLayout(true);
    const HWND active = reinterpret_cast<HWND>(::SendMessageA(client, WM_MDIGETACTIVE, 0, 0));
    RECT place{};
    if (!active || !::GetWindowRect(active, &place))
        return;
    ::MapWindowPoints(nullptr, client, reinterpret_cast<POINT*>(&place), 2);
    std::vector<HWND> shown;
    for (HWND h = ::GetWindow(client, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT))
        if (::IsWindowVisible(h) && !::IsIconic(h))
            shown.push_back(h);
    const int saving = layout->EnablePositionSaving(0);
    const int n = static_cast<int>(shown.size()), height = place.bottom - place.top;
    for (int i = 0; i < n; ++i)
        ::MoveWindow(shown[size_t(i)], place.left, place.top + height * i / n, place.right - place.left,
                     height * (i + 1) / n - height * i / n, TRUE);
    layout->EnablePositionSaving(saving);
}

// The movie's document takes the name the movie was saved under: its window caption and the
// question before closing name it.
void SetMovieDocumentTitle(ProjektInfo* movie, const char* name) {
    auto* view = static_cast<CView*>(movie ? movie->pi_View : nullptr);
    CDocument* doc = view ? view->GetDocument() : nullptr;
    if (doc && name && *name)
        doc->SetTitle(name);
}

// A new movie's view is set up once more when the movie is finished: by then it has the draw
// mode it starts in, which the program's interface choice (timeline or storyboard) may change.
void InitialViewUpdate(ProjektInfo* movie) {
    auto* view = static_cast<CView*>(movie ? movie->pi_View : nullptr);
    if (view && view->GetSafeHwnd())
        view->OnInitialUpdate();
}

// The main frame shows no menu bar once a movie exists.
void RemoveMainMenu() {
    if (CWnd* main = AfxGetMainWnd()) {
        ::SetMenu(main->GetSafeHwnd(), nullptr);
        ::DrawMenuBar(main->GetSafeHwnd());
    }
}

// The ids the document's routing answers itself: its audio streams' and every id its command
// map names. Each other id goes to CDocument's routing untouched, and the main frame asks the
// document's maps for it in place of this routing.
bool AnswersItself(unsigned id) {
    static const std::vector<UINT> named = [] {
        std::vector<UINT> ids = DocCommandIds();
        std::sort(ids.begin(), ids.end());
        return ids;
    }();
    return views::AudioStreamOfCommand(id) >= 0 || std::binary_search(named.begin(), named.end(), id);
}
[[maybe_unused]] const bool g_ownIdsDeclared =
    (AfxDeclareOwnCommandIds(typeid(CNelk4Doc), &AnswersItself), true);

} // namespace

IMPLEMENT_DYNCREATE(CNelk4Doc, CDocument)

BOOL CNelk4Doc::OnNewDocument() {
    if (!CDocument::OnNewDocument())
        return FALSE;
    if (!GlobalNewProjekt && !GlobalNewProjektResult) {
        ShowMessage("No GlobalNewProjekt in OnNewDocument", MB_OK);
        return FALSE;
    }
    if (!GlobalNewProjektResult)
        GlobalNewProjektResult = NewProjekt(GlobalNewProjekt, 0);
    m_pProjekt = GlobalNewProjektResult;
    if (!m_pProjekt)
        return FALSE;
    // A new document shows its whole arrangement: the spans a file kept from its last session
    // (an empty movie's 0 .. 1 among them) are not the views of this one.
    SetCurrentViewOfTracks(m_pProjekt);
    ResetArrangementViews(m_pProjekt);
    UpdateProjektCaption(m_pProjekt);
    SetTitle(m_pProjekt->pi_FileName);
    return TRUE;
}

BOOL CNelk4Doc::OnOpenDocument(LPCTSTR path) {
    if (path && *path)
        LoadProjektFile(path, 1, m_pProjekt, 8, 0, -1, 120.0f, nullptr);
    return FALSE;
}

BOOL CNelk4Doc::IsModified() {
    return CDocument::IsModified() || (m_pProjekt && m_pProjekt->pi_ChangeCount > 0);
}

BOOL CNelk4Doc::DoFileSave() {
    if (!m_pProjekt)
        return CDocument::DoFileSave();
    if (!SaveMovieFile(m_pProjekt))
        return FALSE;
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CNelk4Doc::SaveModified() {
    if (m_pProjekt && m_pProjekt->pi_FileName[0] && GetTitle() != m_pProjekt->pi_FileName)
        SetTitle(m_pProjekt->pi_FileName);
    return CDocument::SaveModified();
}

void CNelk4Doc::OnCloseDocument() {
    // A movie the disc holds itself (its menu) stays on it; a record already gone is on no disc.
    ProjektInfo* p = m_pProjekt;
    if (p && IsOpenArrangement(p) && !(p->pi_Flags2 & PI2_MENU_PENDING))
        if (auto remove = NewProjectServices().removeFromDiscProject)
            remove(p);
    CDocument::OnCloseDocument();
}

BOOL CNelk4Doc::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    // What the document declares it answers is all it answers itself.
    if (!AnswersItself(nID))
        return CDocument::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    if (views::AudioStreamOfCommand(nID) >= 0) {
        if (pHandlerInfo)
            return TRUE;
        if (nCode == CN_COMMAND)
            return views::RunAudioStreamCommand(m_pProjekt, nID) ? TRUE : FALSE;
        if (nCode == CN_UPDATE_COMMAND_UI && pExtra) {
            static_cast<CCmdUI*>(pExtra)->Enable(m_pProjekt != nullptr);
            return TRUE;
        }
    }
    // The document's command map decides every command it names.
    if (nCode == CN_COMMAND && HasDocCommandHandler(nID)) {
        if (!pHandlerInfo)
            RunDocCommand(m_pProjekt, nID);
        return TRUE;
    }
    if (nCode == CN_UPDATE_COMMAND_UI && pExtra && !pHandlerInfo &&
        UpdateDocCommand(m_pProjekt, static_cast<CCmdUI*>(pExtra), nID))
        return TRUE;
    return CDocument::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CNelk4Doc::OnUpdateDrawModeCommands(CCmdUI* ui, UINT id) {
    if (ui)
        ui->Enable(views::DrawModeCommandEnabled(id, views::IsStoryboardDrawMode(m_pProjekt)));
}

IMPLEMENT_DYNCREATE(CNelk4View, CView)
BEGIN_MESSAGE_MAP(CNelk4View, CView)
ON_WM_DESTROY()
ON_WM_ERASEBKGND()
ON_WM_SIZE()
ON_WM_TIMER()
ON_WM_DROPFILES()
ON_WM_KEYDOWN()
END_MESSAGE_MAP()

void CNelk4View::OnDraw(CDC*) {}

BOOL CNelk4View::OnEraseBkgnd(CDC* dc) {
    // A movie's window beside the active one holds no track area (the active view has it): it
    // shows the arranger's background, not an unpainted area.
    RECT client{};
    ::GetClientRect(GetSafeHwnd(), &client);
    HBRUSH brush = ::CreateSolidBrush(ARRANGER_BACKGROUND);
    ::FillRect(dc ? dc->GetSafeHdc() : nullptr, &client, brush);
    ::DeleteObject(brush);
    return TRUE;
}

void CNelk4View::OnInitialUpdate() {
    if (ProjektInfo* p = GetDocument() ? GetDocument()->GetProjekt() : nullptr) {
        p->pi_View = this;
        CFrameWnd* frame = GetParentFrame();
        p->pi_FrameWnd = frame ? frame->GetSafeHwnd() : nullptr;
        // The rows live in the track area of the draw-mode windows every view shares: this view
        // adopts them and shows the window of the movie's draw mode.
        views::AttachDrawModeWindows(GetSafeHwnd(), p);
        views::PlaceDrawModeWindows(GetSafeHwnd());
        // The program's interface choice (timeline or storyboard) holds for this movie too.
        views::ApplyGlobalDrawMode();
        views::ShowArrangementDrawMode(p, GetSafeHwnd());
        // Files dropped on the rows (which accept none themselves) come to the view.
        ::DragAcceptFiles(GetSafeHwnd(), TRUE);
    }
    CView::OnInitialUpdate();
}

void CNelk4View::OnSize(UINT type, int cx, int cy) {
    CView::OnSize(type, cx, cy);
    views::PlaceDrawModeWindows(GetSafeHwnd());
    // A new movie's window gets its size from the screen layout after it was made: tracks too
    // low there to edit a curve on are chosen afresh for the new size.
    if (ProjektInfo* p = GetDocument() ? GetDocument()->GetProjekt() : nullptr)
        if (IsOpenArrangement(p) && p->pi_View == this)
            views::RefitLowTracks(p);
}

void CNelk4View::OnTimer(UINT_PTR id) {
    if (id != IDT_RESUME_PLAYBACK) {
        CView::OnTimer(id);
        return;
    }
    ::KillTimer(GetSafeHwnd(), IDT_RESUME_PLAYBACK);
    // Playback stopped for a fast wind goes on from the new position.
    if (TakeResumeAfterWind())
        if (ProjektInfo* p = GetDocument() ? GetDocument()->GetProjekt() : nullptr)
            TransportPlay(p);
}

void CNelk4View::OnKeyDown(UINT key, UINT repeat, UINT flags) {
    if (!OpenModelDumpOnKey(GetDocument() ? GetDocument()->GetProjekt() : nullptr, key))
        CView::OnKeyDown(key, repeat, flags);
}

void CNelk4View::OnDropFiles(HDROP drop) {
    views::OnDropFiles(GetDocument() ? GetDocument()->GetProjekt() : nullptr, GetSafeHwnd(), drop);
}

void CNelk4View::OnActivateView(BOOL activate, CView* activated, CView* deactivated) {
    CView::OnActivateView(activate, activated, deactivated);
    if (!activate || activated != this)
        return;
    if (ProjektInfo* p = GetDocument() ? GetDocument()->GetProjekt() : nullptr)
        if (IsOpenArrangement(p)) {
            // The shared draw-mode windows come into the active view and show its movie.
            views::ReparentDrawModeWindows(GetSafeHwnd(), p, true);
            views::PlaceDrawModeWindows(GetSafeHwnd());
            SetCurrentArrangement(p);
        }
}

void CNelk4View::OnDestroy() {
    views::ReleaseDrawModeWindows(GetSafeHwnd());
    // The project may already be gone when its document closes it first.
    if (ProjektInfo* p = GetDocument() ? GetDocument()->GetProjekt() : nullptr) {
        if (IsOpenArrangement(p) && p->pi_View == this) {
            p->pi_View = nullptr;
            p->pi_FrameWnd = nullptr;
        }
        // A record made later at the same address must not become current by chance.
        if (GetCurrentArrangement() == p)
            SetCurrentArrangement(nullptr);
    }
    CView::OnDestroy();
}

IMPLEMENT_DYNCREATE(CNelk4ChildFrame, CMDIChildWnd)

BOOL CNelk4ChildFrame::PreCreateWindow(CREATESTRUCT& cs) {
    if (GlobalNewProjekt && GlobalNewProjekt->pd_Reserved1 == 0)
        cs.style |= WS_MINIMIZE;
    return CMDIChildWnd::PreCreateWindow(cs);
}

BOOL CNelk4ChildFrame::PreTranslateMessage(MSG* msg) {
    if (msg && (msg->message == WM_KEYDOWN || msg->message == WM_KEYUP)) {
        CWnd* main = AfxGetMainWnd();
        const HWND root = msg->hwnd ? ::GetAncestor(msg->hwnd, GA_ROOT) : nullptr;
        auto* view = dynamic_cast<CNelk4View*>(GetActiveView());
        ProjektInfo* p = view && view->GetDocument() ? view->GetDocument()->GetProjekt() : nullptr;
        if (main && root == main->GetSafeHwnd() && views::RouteArrangerKey(*msg, p))
            return TRUE;
    }
    return CMDIChildWnd::PreTranslateMessage(msg);
}

void CNelk4App::OnWindowNew() {
    // The command without a description handed over is the person's "Nouvelle fenêtre": a new
    // movie in a window of its own, beside the others, made from the default description.
    if (!GlobalNewProjekt && !GlobalNewProjektResult) {
        CreateNewArrangement(nullptr, 0, nullptr);
        return;
    }
    SetRememberedDrawMode(1);
    if (GlobalNewProjekt && GlobalNewProjekt->pd_Type == PI_TYPE_WAVE &&
        (GlobalNewProjekt->pd_CreationFlags & PD_CREATE_UNLISTED))
        return;
    if (!g_template)
        return;
    const BOOL visible = !GlobalNewProjekt || GlobalNewProjekt->pd_Reserved1 != 0;
    g_template->OpenDocumentFile(nullptr, visible);
}

CMultiDocTemplate* RegisterNelk4Documents(CWinApp* app) {
    if (!g_template) {
        g_template = new CMultiDocTemplate(IDR_ARRANGEMENT_FRAME, RUNTIME_CLASS(CNelk4Doc),
                                           RUNTIME_CLASS(CNelk4ChildFrame), RUNTIME_CLASS(CNelk4View));
        g_templateOwned = app == nullptr;
        if (app)
            app->AddDocTemplate(g_template);
    }
    SetAppCommandHandler(&HandleAppCommand);
    AddDocCommandKeys();
    SetDocCommandMenus(true);
    SetArrangementWindowCloser(&CloseMovieFrame);
    views::RegisterArrangerViews();
    TNewProjectServices services = NewProjectServices();
    services.tileWindows = &TileWindows;
    services.removeMainMenu = &RemoveMainMenu;
    services.initialViewUpdate = &InitialViewUpdate;
    SetNewProjectServices(&services);
    TModelFileServices files = ModelFileServices();
    files.setDocumentTitle = &SetMovieDocumentTitle;
    SetModelFileServices(&files);
    views::RegisterFilmLoading();
    RegisterModelDumpWindow();
    return g_template;
}

void UnregisterNelk4Documents() {
    SetAppCommandHandler(nullptr);
    SetDocCommandMenus(false);
    SetArrangementWindowCloser(nullptr);
    views::UnregisterFilmLoading();
    UnregisterModelDumpWindow();
    views::UnregisterArrangerViews();
    TNewProjectServices services = NewProjectServices();
    services.tileWindows = nullptr;
    services.removeMainMenu = nullptr;
    services.initialViewUpdate = nullptr;
    SetNewProjectServices(&services);
    TModelFileServices files = ModelFileServices();
    files.setDocumentTitle = nullptr;
    SetModelFileServices(&files);
    if (g_templateOwned)
        delete g_template;
    g_template = nullptr;
    g_templateOwned = false;
}

CFrameWnd* MovieFrameOf(const ProjektInfo* movie) {
    HWND window = movie ? static_cast<HWND>(movie->pi_FrameWnd) : nullptr;
    if (!window || !::IsWindow(window))
        return nullptr;
    return dynamic_cast<CFrameWnd*>(CWnd::FromHandlePermanent(window));
}

CMultiDocTemplate* GetArrangementTemplate() {
    return g_template;
}
