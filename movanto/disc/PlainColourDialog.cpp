#include "disc/PlainColourDialog.h"

#include "core/DialogColours.h"
#include "model/PlayListEntry.h"
#include "model/TrackQueries.h"
#include "model/ViewServices.h"
#include "model/records/ProjektInfo.h"
#include "video/ObjectFrames.h"

BEGIN_MESSAGE_MAP(CMyBeautyDialog, CDialog)
ON_WM_ERASEBKGND()
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CMyBeautyDialog::CMyBeautyDialog(UINT templateId, CWnd* parent)
    : CDialog(templateId, parent), m_savedBackground(GetProgramBackgroundColour()),
      m_savedControl(GetProgramControlColour()) {
    SetProgramBackgroundColour(kBackground);
    SetProgramControlColour(kControl);
    m_backgroundBrush.CreateSolidBrush(kBackground);
    m_controlBrush.CreateSolidBrush(kControl);
}

CMyBeautyDialog::~CMyBeautyDialog() {
    // The window goes while the brushes it paints with still exist.
    if (GetSafeHwnd())
        DestroyWindow();
    SetProgramBackgroundColour(m_savedBackground);
    SetProgramControlColour(m_savedControl);
}

BOOL CMyBeautyDialog::OnEraseBkgnd(CDC* dc) {
    CRect client;
    GetClientRect(&client);
    CBrush ground;
    ground.CreateSolidBrush(GetProgramBackgroundColour());
    dc->FillRect(&client, &ground);
    return TRUE;
}

HBRUSH CMyBeautyDialog::OnCtlColor(CDC* dc, CWnd*, UINT type) {
    if (type == CTLCOLOR_EDIT || type == CTLCOLOR_LISTBOX) {
        dc->SetTextColor(0xFFFFFF);
        dc->SetBkColor(GetProgramControlColour());
        return static_cast<HBRUSH>(m_controlBrush.GetSafeHandle());
    }
    dc->SetTextColor(0);
    dc->SetBkColor(GetProgramBackgroundColour());
    return static_cast<HBRUSH>(m_backgroundBrush.GetSafeHandle());
}

void ShowObjectFrame(PlayListEntry* object) {
    if (object)
        DrawPLEFrameToOutput(object, object->ple_StartZeit, 1);
}

void ScrollViewToObject(ProjektInfo* arrangement, PlayListEntry* object) {
    if (!arrangement || !object)
        return;
    TrackViewState* view = GetCurrentTrackView(arrangement);
    if (!view)
        return;
    const int64_t length = static_cast<int64_t>(view->tvs_End) - view->tvs_Start;
    ScrollViewTo(arrangement, view, static_cast<int64_t>(object->ple_StartZeit) - length / 2, 1);
}
