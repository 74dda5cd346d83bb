// CDocument: title and path, the views, closing and the save question.
#include "win_internal.h"

#include <cstdio>

// Keeps a document's title, path and list of views, and decides when it may close. Each change of
// the view list goes through OnChangedViewList, which renumbers the frames or, once the last view
// is gone, closes an auto-deleting document. Closing first asks SaveModified, then destroys the
// frames and finally may delete the object, so callers must not use the document after
// OnCloseDocument. Reading and writing files is left to derived classes: the base versions of open
// and save fail.
IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)

BEGIN_MESSAGE_MAP(CDocument, CCmdTarget)
ON_COMMAND(ID_FILE_CLOSE, &CDocument::OnFileClose)
ON_COMMAND(ID_FILE_SAVE, &CDocument::OnFileSave)
ON_COMMAND(ID_FILE_SAVE_AS, &CDocument::OnFileSaveAs)
END_MESSAGE_MAP()

namespace {

// String id of the save question ("%1" is the document's name).
constexpr UINT kAskToSave = 0xF002;

// Returns the part after the last slash or backslash: for "docs/a.txt" cut is 4 and the result
// "a.txt". Without a separator cut stays -1 and the whole path is returned.
CString FileTitle(const CString& path) {
    int cut = -1;
    for (int i = 0; i < path.GetLength(); ++i)
        if (path[i] == '/' || path[i] == '\\')
            cut = i;
    return path.Mid(cut + 1);
}

} // namespace

CDocument::~CDocument() {
    // Views that outlive their document no longer point at it.
    POSITION pos = m_viewList.GetHeadPosition();
    while (pos) {
        CView* pView = static_cast<CView*>(m_viewList.GetNext(pos));
        pView->m_pDocument = nullptr;
    }
    m_viewList.RemoveAll();
    AfxCommandRouteChanged();
    // The template keeps its own list of documents and must not be left with a pointer to this
    // one.
    if (m_pDocTemplate)
        m_pDocTemplate->RemoveDocument(this);
}

void CDocument::SetTitle(LPCTSTR lpszTitle) {
    m_strTitle = lpszTitle;
    // The frames show the title, so they have to refresh their captions.
    UpdateFrameCounts();
}

void CDocument::SetPathName(LPCTSTR lpszPathName, BOOL bAddToMRU) {
    m_strPathName = lpszPathName;
    m_bEmbedded = FALSE;
    SetTitle(FileTitle(m_strPathName));
    if (bAddToMRU) {
        if (CWinApp* app = AfxGetApp())
            app->AddToRecentFileList(m_strPathName);
    }
}

void CDocument::ClearPathName() {
    m_strPathName.Empty();
}

POSITION CDocument::GetFirstViewPosition() const {
    return m_viewList.GetHeadPosition();
}

// Moves rPosition to the next view, or to null after the last one. It must not be null on entry.
CView* CDocument::GetNextView(POSITION& rPosition) const {
    return static_cast<CView*>(m_viewList.GetNext(rPosition));
}

// Ignores null and a view already in the list, so no view is entered or notified twice.
void CDocument::AddView(CView* pView) {
    if (!pView || m_viewList.Find(pView))
        return;
    m_viewList.AddTail(pView);
    pView->m_pDocument = this;
    AfxCommandRouteChanged();
    OnChangedViewList();
}

void CDocument::RemoveView(CView* pView) {
    POSITION pos = m_viewList.Find(pView);
    if (!pos)
        return;
    m_viewList.RemoveAt(pos);
    pView->m_pDocument = nullptr;
    AfxCommandRouteChanged();
    // Has to be the last step: if this was the last view of an auto-deleting document, the
    // document no longer exists after the call.
    OnChangedViewList();
}

// Notifies the views except pSender, which normally made the change itself; a null pSender reaches
// all of them. The position has already moved on when OnUpdate runs, so a view may remove itself
// there.
void CDocument::UpdateAllViews(CView* pSender, LPARAM lHint, CObject* pHint) {
    POSITION pos = GetFirstViewPosition();
    while (pos) {
        CView* pView = GetNextView(pos);
        if (pView != pSender)
            pView->OnUpdate(pSender, lHint, pHint);
    }
}

void CDocument::OnChangedViewList() {
    // The last view gone takes an auto-deleting document with it.
    if (m_viewList.IsEmpty() && m_bAutoDelete) {
        // May delete this object, so no member may be touched between here and the return.
        OnCloseDocument();
        return;
    }
    UpdateFrameCounts();
}

void CDocument::UpdateFrameCounts() {
    // Number the frames showing the document 1, 2, ... (0 when there is only one).
    POSITION pos = GetFirstViewPosition();
    while (pos) {
        if (CFrameWnd* pFrame = GetNextView(pos)->GetParentFrame())
            pFrame->m_nWindow = -1;
    }
    // Only a frame still marked -1 gets a number, so a frame holding two views is counted once.
    // With views in frames A, A and B, A becomes 1 and B becomes 2.
    int nFrames = 0;
    pos = GetFirstViewPosition();
    while (pos) {
        CFrameWnd* pFrame = GetNextView(pos)->GetParentFrame();
        if (pFrame && pFrame->m_nWindow == -1)
            pFrame->m_nWindow = ++nFrames;
    }
    // Each frame's title is updated once: after A matched 1, iFrame is 2, and A's second view no
    // longer matches.
    int iFrame = 1;
    pos = GetFirstViewPosition();
    while (pos) {
        CFrameWnd* pFrame = GetNextView(pos)->GetParentFrame();
        if (pFrame && pFrame->m_nWindow == iFrame) {
            if (nFrames == 1)
                pFrame->m_nWindow = 0;
            pFrame->OnUpdateFrameTitle(TRUE);
            iFrame++;
        }
    }
}

void CDocument::DeleteContents() {}

// Resets the document to an empty, unnamed and unmodified state. The title is not changed here.
BOOL CDocument::OnNewDocument() {
    DeleteContents();
    m_strPathName.Empty();
    SetModifiedFlag(FALSE);
    return TRUE;
}

// The base class knows no file format, so a derived class has to override this to open anything.
BOOL CDocument::OnOpenDocument(LPCTSTR) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
}

BOOL CDocument::OnSaveDocument(LPCTSTR) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
}

void CDocument::OnCloseDocument() {
    // The document stays while its frames go; the last one would delete it otherwise.
    BOOL bAutoDelete = m_bAutoDelete;
    // Destroying the last frame removes its views, and OnChangedViewList would then come back here
    // and delete the document in the middle of this loop.
    m_bAutoDelete = FALSE;
    // Takes the head anew each time, because destroying one frame can remove several views.
    while (!m_viewList.IsEmpty()) {
        CView* pView = static_cast<CView*>(m_viewList.GetHead());
        CFrameWnd* pFrame = pView->GetParentFrame();
        if (pFrame) {
            PreCloseFrame(pFrame);
            pFrame->DestroyWindow();
        } else {
            pView->DestroyWindow();
        }
        // A view whose window would not go is let go of here.
        if (!m_viewList.IsEmpty() && m_viewList.GetHead() == pView)
            RemoveView(pView);
    }
    // The saved setting is restored for the test below; deleting the object comes last, after its
    // contents have been released.
    m_bAutoDelete = bAutoDelete;
    DeleteContents();
    if (m_bAutoDelete)
        delete this;
}

// A frame may close without a question while the document is shown in several frames, whose
// numbers start at 1. A single frame has number 0, so closing it leads to SaveModified.
BOOL CDocument::CanCloseFrame(CFrameWnd*) {
    POSITION pos = GetFirstViewPosition();
    while (pos) {
        CFrameWnd* pFrame = GetNextView(pos)->GetParentFrame();
        // Another frame still shows the document.
        if (pFrame && pFrame->m_nWindow > 0)
            return TRUE;
    }
    return SaveModified();
}

// Returns TRUE when closing may go on: nothing changed, the save succeeded, or the user chose not
// to save. Cancel and a failed save return FALSE, and the document stays open.
BOOL CDocument::SaveModified() {
    if (!IsModified())
        return TRUE;
    CString name = m_strPathName.IsEmpty() ? m_strTitle : FileTitle(m_strPathName);
    if (name.IsEmpty()) {
        name = afx::LoadResString(AFX_IDS_UNTITLED);
        if (name.IsEmpty())
            name = "Sans titre";
    }
    CString prompt = afx::LoadResString(kAskToSave);
    if (prompt.IsEmpty())
        prompt = "Enregistrer les modifications de %1 ?";
    prompt.Replace("%1", name);
    switch (AfxMessageBox(prompt, MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDCANCEL:
        return FALSE;
    case IDYES:
        return DoFileSave();
    default:
        return TRUE;
    }
}

void CDocument::PreCloseFrame(CFrameWnd*) {}

// Saves under the given path; with bReplace that path becomes the document's own, otherwise a copy
// is written and the old path stays. A null or empty path fails.
BOOL CDocument::DoSave(LPCTSTR lpszPathName, BOOL bReplace) {
    // Without a name there would be a file dialog to ask for one; the program's own dialogs
    // do that.
    CString newName = lpszPathName ? lpszPathName : "";
    if (newName.IsEmpty()) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    if (!OnSaveDocument(newName))
        return FALSE;
    // Only after a successful save, so a failed one keeps the old path and title.
    if (bReplace)
        SetPathName(newName);
    return TRUE;
}

BOOL CDocument::DoFileSave() {
    DWORD attributes = ::GetFileAttributesA(m_strPathName);
    // An unnamed document or a read-only file cannot be saved in place, so no path is passed on.
    // INVALID_FILE_ATTRIBUTES has every bit set and would look read-only, hence the separate test;
    // a file that does not exist yet is saved normally.
    if (m_strPathName.IsEmpty() ||
        (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)))
        return DoSave(nullptr);
    return DoSave(m_strPathName);
}

// Commands the document does not handle go on to its template, if it has one.
BOOL CDocument::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    if (CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return m_pDocTemplate && m_pDocTemplate->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CDocument::OnFileClose() {
    if (!SaveModified())
        return;
    // May delete the document, so nothing can follow it.
    OnCloseDocument();
}

void CDocument::OnFileSave() {
    DoFileSave();
}

void CDocument::OnFileSaveAs() {
    DoSave(nullptr);
}
