// Document templates (CDocTemplate, CMultiDocTemplate) and the application's CDocManager.
#include "win_internal.h"

#include <cstdio>

IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)
IMPLEMENT_DYNAMIC(CMultiDocTemplate, CDocTemplate)

namespace {

CString Extension(const CString& path) {
    int slash = -1;
    for (int i = 0; i < path.GetLength(); ++i)
        if (path[i] == '/' || path[i] == '\\')
            slash = i;
    int dot = path.ReverseFind('.');
    return dot > slash ? path.Mid(dot) : CString();
}

} // namespace

CDocTemplate::CDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                           CRuntimeClass* pViewClass)
    : m_nIDResource(nIDResource), m_pDocClass(pDocClass), m_pFrameClass(pFrameClass),
      m_pViewClass(pViewClass) {
    LoadTemplate();
}

CDocTemplate::~CDocTemplate() {
    AfxCommandRouteChanged();
}

void CDocTemplate::LoadTemplate() {
    if (m_strDocStrings.IsEmpty())
        m_strDocStrings = afx::LoadResString(m_nIDResource);
}

BOOL CDocTemplate::GetDocString(CString& rString, enum DocStringIndex index) const {
    // The parts are separated by '\n'.
    int start = 0;
    for (int i = 0; i < static_cast<int>(index); ++i) {
        int next = m_strDocStrings.Find('\n', start);
        if (next < 0) {
            rString.Empty();
            return FALSE;
        }
        start = next + 1;
    }
    int end = m_strDocStrings.Find('\n', start);
    rString = end < 0 ? m_strDocStrings.Mid(start) : m_strDocStrings.Mid(start, end - start);
    return TRUE;
}

void CDocTemplate::AddDocument(CDocument* pDoc) {
    if (pDoc)
        pDoc->m_pDocTemplate = this;
    AfxCommandRouteChanged();
}

void CDocTemplate::RemoveDocument(CDocument* pDoc) {
    if (pDoc && pDoc->m_pDocTemplate == this)
        pDoc->m_pDocTemplate = nullptr;
    AfxCommandRouteChanged();
}

CDocument* CDocTemplate::CreateNewDocument() {
    if (!m_pDocClass || !m_pDocClass->IsDerivedFrom(RUNTIME_CLASS(CDocument))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    CDocument* pDocument = static_cast<CDocument*>(m_pDocClass->CreateObject());
    if (!pDocument)
        return nullptr;
    AddDocument(pDocument);
    return pDocument;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther) {
    if (!m_pFrameClass || !m_pFrameClass->IsDerivedFrom(RUNTIME_CLASS(CFrameWnd))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    CCreateContext context;
    context.m_pCurrentFrame = pOther;
    context.m_pCurrentDoc = pDoc;
    context.m_pNewViewClass = m_pViewClass;
    context.m_pNewDocTemplate = this;
    CFrameWnd* pFrame = static_cast<CFrameWnd*>(m_pFrameClass->CreateObject());
    if (!pFrame)
        return nullptr;
    // A frame that fails to load deletes itself.
    if (!pFrame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, &context))
        return nullptr;
    return pFrame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible) {
    if (pFrame)
        pFrame->InitialUpdateFrame(pDoc, bMakeVisible);
}

BOOL CDocTemplate::SaveAllModified() {
    POSITION pos = GetFirstDocPosition();
    while (pos) {
        CDocument* pDoc = GetNextDoc(pos);
        if (!pDoc->SaveModified())
            return FALSE;
    }
    return TRUE;
}

void CDocTemplate::CloseAllDocuments(BOOL) {
    POSITION pos = GetFirstDocPosition();
    while (pos) {
        CDocument* pDoc = GetNextDoc(pos);
        pDoc->OnCloseDocument();
    }
}

CDocTemplate::Confidence CDocTemplate::MatchDocType(LPCTSTR lpszPathName, CDocument*& rpDocMatch) {
    rpDocMatch = nullptr;
    CString path(lpszPathName ? lpszPathName : "");
    POSITION pos = GetFirstDocPosition();
    while (pos) {
        CDocument* pDoc = GetNextDoc(pos);
        if (!pDoc->GetPathName().IsEmpty() && pDoc->GetPathName().CompareNoCase(path) == 0) {
            rpDocMatch = pDoc;
            return yesAlreadyOpen;
        }
    }
    CString filters;
    if (GetDocString(filters, CDocTemplate::filterExt) && !filters.IsEmpty()) {
        // The filter may name several extensions: "*.abc;*.def".
        CString ext = Extension(path);
        int start = 0;
        for (;;) {
            CString token = filters.Tokenize(";", start);
            if (start < 0)
                break;
            token.TrimLeft('*');
            if (!ext.IsEmpty() && token.CompareNoCase(ext) == 0)
                return yesAttemptNative;
        }
    }
    return yesAttemptForeign;
}

void CDocTemplate::OnIdle() {
    POSITION pos = GetFirstDocPosition();
    while (pos)
        GetNextDoc(pos)->OnIdle();
}

// ---------------------------------------------------------------------------------------------

CMultiDocTemplate::CMultiDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                                     CRuntimeClass* pViewClass)
    : CDocTemplate(nIDResource, pDocClass, pFrameClass, pViewClass) {}

CMultiDocTemplate::~CMultiDocTemplate() {
    while (!m_docList.IsEmpty())
        CMultiDocTemplate::RemoveDocument(static_cast<CDocument*>(m_docList.GetHead()));
    if (m_hMenuShared)
        ::DestroyMenu(m_hMenuShared);
}

POSITION CMultiDocTemplate::GetFirstDocPosition() const {
    return m_docList.GetHeadPosition();
}

CDocument* CMultiDocTemplate::GetNextDoc(POSITION& rPos) const {
    return static_cast<CDocument*>(m_docList.GetNext(rPos));
}

void CMultiDocTemplate::AddDocument(CDocument* pDoc) {
    CDocTemplate::AddDocument(pDoc);
    if (pDoc && !m_docList.Find(pDoc))
        m_docList.AddTail(pDoc);
}

void CMultiDocTemplate::RemoveDocument(CDocument* pDoc) {
    CDocTemplate::RemoveDocument(pDoc);
    if (POSITION pos = m_docList.Find(pDoc))
        m_docList.RemoveAt(pos);
}

CDocument* CMultiDocTemplate::OpenDocumentFile(LPCTSTR lpszPathName, BOOL bMakeVisible) {
    CDocument* pDocument = CreateNewDocument();
    if (!pDocument)
        return nullptr;
    // The document must survive a frame that fails half-way.
    BOOL bAutoDelete = pDocument->m_bAutoDelete;
    pDocument->m_bAutoDelete = FALSE;
    CFrameWnd* pFrame = CreateNewFrame(pDocument, nullptr);
    pDocument->m_bAutoDelete = bAutoDelete;
    if (!pFrame) {
        delete pDocument;
        return nullptr;
    }
    if (!lpszPathName) {
        SetDefaultTitle(pDocument);
        if (!bMakeVisible)
            pDocument->m_bEmbedded = TRUE;
        if (!pDocument->OnNewDocument()) {
            // The frame takes the view and so the document with it.
            pFrame->DestroyWindow();
            return nullptr;
        }
        m_nUntitledCount++;
    } else {
        if (!pDocument->OnOpenDocument(lpszPathName)) {
            pFrame->DestroyWindow();
            return nullptr;
        }
        pDocument->SetPathName(lpszPathName);
    }
    InitialUpdateFrame(pFrame, pDocument, bMakeVisible);
    return pDocument;
}

void CMultiDocTemplate::SetDefaultTitle(CDocument* pDocument) {
    CString strDocName;
    if (GetDocString(strDocName, docName) && !strDocName.IsEmpty()) {
        strDocName.AppendFormat("%u", m_nUntitledCount + 1);
    } else {
        strDocName = afx::LoadResString(AFX_IDS_UNTITLED);
        if (strDocName.IsEmpty())
            strDocName = "Sans titre";
    }
    pDocument->SetTitle(strDocName);
}

// ---------------------------------------------------------------------------------------------

CDocManager::~CDocManager() {
    POSITION pos = m_templateList.GetHeadPosition();
    while (pos) {
        POSITION current = pos;
        CDocTemplate* pTemplate = static_cast<CDocTemplate*>(m_templateList.GetNext(pos));
        if (pTemplate->m_bAutoDelete) {
            m_templateList.RemoveAt(current);
            AfxCommandRouteChanged();
            delete pTemplate;
        }
    }
}

void CDocManager::AddDocTemplate(CDocTemplate* pTemplate) {
    if (!pTemplate || m_templateList.Find(pTemplate))
        return;
    pTemplate->LoadTemplate();
    m_templateList.AddTail(pTemplate);
    AfxCommandRouteChanged();
}

POSITION CDocManager::GetFirstDocTemplatePosition() const {
    return m_templateList.GetHeadPosition();
}

CDocTemplate* CDocManager::GetNextDocTemplate(POSITION& pos) const {
    return static_cast<CDocTemplate*>(m_templateList.GetNext(pos));
}

CDocument* CDocManager::OpenDocumentFile(LPCTSTR lpszFileName) {
    if (!lpszFileName || !*lpszFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    CDocTemplate::Confidence bestMatch = CDocTemplate::noAttempt;
    CDocTemplate* pBestTemplate = nullptr;
    CDocument* pOpenDocument = nullptr;
    POSITION pos = m_templateList.GetHeadPosition();
    while (pos) {
        CDocTemplate* pTemplate = static_cast<CDocTemplate*>(m_templateList.GetNext(pos));
        CDocument* pMatch = nullptr;
        CDocTemplate::Confidence match = pTemplate->MatchDocType(lpszFileName, pMatch);
        if (match > bestMatch) {
            bestMatch = match;
            pBestTemplate = pTemplate;
        }
        if (match == CDocTemplate::yesAlreadyOpen) {
            pOpenDocument = pMatch;
            break;
        }
    }
    if (pOpenDocument) {
        // An open document is brought forward instead of opened twice.
        POSITION viewPos = pOpenDocument->GetFirstViewPosition();
        if (viewPos) {
            if (CFrameWnd* pFrame = pOpenDocument->GetNextView(viewPos)->GetParentFrame()) {
                pFrame->ActivateFrame();
                CWnd* pMainWnd = AfxGetMainWnd();
                if (pFrame->GetParent() && pMainWnd && pMainWnd != pFrame &&
                    pMainWnd->IsKindOf(RUNTIME_CLASS(CFrameWnd)))
                    static_cast<CFrameWnd*>(pMainWnd)->ActivateFrame();
            }
        }
        return pOpenDocument;
    }
    if (!pBestTemplate) {
        SetLastError(ERROR_NOT_FOUND);
        return nullptr;
    }
    return pBestTemplate->OpenDocumentFile(lpszFileName);
}

BOOL CDocManager::SaveAllModified() {
    POSITION pos = m_templateList.GetHeadPosition();
    while (pos) {
        if (!GetNextDocTemplate(pos)->SaveAllModified())
            return FALSE;
    }
    return TRUE;
}

void CDocManager::CloseAllDocuments(BOOL bEndSession) {
    POSITION pos = m_templateList.GetHeadPosition();
    while (pos)
        GetNextDocTemplate(pos)->CloseAllDocuments(bEndSession);
}

int CDocManager::GetOpenDocumentCount() {
    int count = 0;
    POSITION pos = m_templateList.GetHeadPosition();
    while (pos) {
        CDocTemplate* pTemplate = GetNextDocTemplate(pos);
        POSITION docPos = pTemplate->GetFirstDocPosition();
        while (docPos) {
            pTemplate->GetNextDoc(docPos);
            count++;
        }
    }
    return count;
}

void CDocManager::OnFileNew() {
    if (m_templateList.IsEmpty()) {
        SetLastError(ERROR_NOT_FOUND);
        return;
    }
    static_cast<CDocTemplate*>(m_templateList.GetHead())->OpenDocumentFile(nullptr);
}

void CDocManager::OnIdle() {
    POSITION pos = m_templateList.GetHeadPosition();
    while (pos)
        GetNextDocTemplate(pos)->OnIdle();
}
