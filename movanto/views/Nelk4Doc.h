// The arrangement documents: a document holds one project made from the new-project description
// handed over by its creator, an MDI child frame shows it in a view. The view keeps the project's
// view and frame pointers and shows it in the draw-mode windows every view shares
// (views/DrawModeWindows.h).
#pragma once

#include "layout/LayoutWnd.h"
#include "model/Forward.h"

#include <afxwin.h>

// The frame resource of arrangement documents.
#define IDR_ARRANGEMENT_FRAME 232

class CNelk4Doc : public CDocument {
    DECLARE_DYNCREATE(CNelk4Doc)
public:
    CNelk4Doc() = default;
    // Builds the project from GlobalNewProjekt unless a result is already set, stores it in
    // GlobalNewProjektResult and takes it; without both it says so and fails.
    BOOL OnNewDocument() override;
    // The file goes to the project loader, which makes its own document through OnNewDocument;
    // the one made for this call is always discarded (FALSE).
    BOOL OnOpenDocument(LPCTSTR path) override;
    ProjektInfo* GetProjekt() const { return m_pProjekt; }
    // Modified while its project counts changes since it was loaded or saved.
    BOOL IsModified() override;
    // The project is saved as Ctrl+S saves it (SaveMovieFile); FALSE when that was cancelled or
    // failed.
    BOOL DoFileSave() override;
    // The question before closing names the movie by its name now (a save under another name or a
    // rename changed it since the document was made).
    BOOL SaveModified() override;
    // A closed movie leaves the disc project, unless the disc holds it itself (its menu).
    void OnCloseDocument() override;
    // The audio stream choices of the object menu and the commands of the document's command
    // map (views/DocCommands.h) are the document's.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    // The items of the draw-mode update entries follow the storyboard gate.
    void OnUpdateDrawModeCommands(CCmdUI* ui, UINT id);

protected:
    ProjektInfo* m_pProjekt = nullptr;
};

class CNelk4View : public CView {
    DECLARE_DYNCREATE(CNelk4View)
public:
    CNelk4Doc* GetDocument() const { return static_cast<CNelk4Doc*>(m_pDocument); }
    void OnDraw(CDC* dc) override;
    // The project learns its view and frame.
    void OnInitialUpdate() override;
    // The movie of the active window is the one the user works on: the current arrangement.
    void OnActivateView(BOOL activate, CView* activated, CView* deactivated) override;

protected:
    afx_msg void OnDestroy();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnSize(UINT type, int cx, int cy);
    // The resume timer of a fast wind starts playback again.
    afx_msg void OnTimer(UINT_PTR id);
    // Files dropped on the arrangement go in at the drop point.
    afx_msg void OnDropFiles(HDROP drop);
    // Ctrl with F2 opens the model dump.
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    DECLARE_MESSAGE_MAP()
};

class CNelk4ChildFrame : public CNelkMDIChildLayoutWnd {
    DECLARE_DYNCREATE(CNelk4ChildFrame)
public:
    // Minimised when the description being built asks for an invisible document.
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    // The movie's playback and cursor keys come before the accelerators, wherever the keys of
    // the main frame's window are typed (not into an edit control).
    BOOL PreTranslateMessage(MSG* msg) override;
};

// Makes the arrangement template, adds it to the application (when given) and takes the
// application's commands for the model. The template, or null.
CMultiDocTemplate* RegisterNelk4Documents(CWinApp* app);
// Stops taking commands; the template itself goes with the application that holds it (or is
// deleted here when no application took it).
void UnregisterNelk4Documents();
CMultiDocTemplate* GetArrangementTemplate();
// Saves the movie under its file, or, never saved, under the name the file dialog gives; a failed
// save of a saved movie says so. Ctrl+S and the question before closing both save through it.
bool SaveMovieFile(ProjektInfo* movie);
// The movie's document frame: the arrangement keeps its window handle (pi_FrameWnd), which may
// outlive the window; null when it has none or the window is gone.
CFrameWnd* MovieFrameOf(const ProjektInfo* movie);
