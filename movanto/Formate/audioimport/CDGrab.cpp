// The CD track copy: the copier's callbacks on the progress dialog, the error messages and the
// seam of the writer the copy goes into.
#include "Formate/audioimport/CDGrab.h"

#include "core/AppServices.h"
#include "core/Logger.h"
#include "core/MessageDrain.h"
#include "core/ServiceSeams.h"
#include "core/TextHelpers.h"

#include <win32/dialog.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

// Holds its own copy, so the text given to SetCDCopyCaption need not outlive that call.
std::string g_caption;

struct TErrorText {
    int32_t code;
    UINT id;
};
// DAC_OK has no row, so DACErrorMessageId gives 0 for it and ShowDACError stays silent.
const TErrorText kErrors[] = {{DAC_ERR_UNKNOWN_DRIVE, 311},
                              {DAC_ERR_NOT_READY, 312},
                              {DAC_ERR_UNKNOWN_COMMAND, 313},
                              {DAC_ERR_SEEK, 314},
                              {DAC_ERR_SECTOR_NOT_FOUND, 315},
                              {DAC_ERR_READ, 316},
                              {DAC_ERR_GENERAL, 317},
                              {DAC_ERR_NO_CD, 318},
                              {DAC_ERR_CD_CHANGED, 319},
                              {DAC_ERR_DRIVE_NOT_FOUND, 320},
                              {DAC_ERR_NO_MEMORY, 321},
                              {DAC_ERR_INTERNAL, 322},
                              {DAC_ERR_ASPI, 323},
                              {DAC_ERR_USER_ABORT, 324}};

// The null test matters because a std::string must not be built from a null pointer.
std::string Text(UINT id) {
    const char* t = LoadResStringDefault(id, "");
    return t ? t : "";
}

} // namespace

// ---- dialog ---------------------------------------------------------------------------------

void RegisterCopyDialogTemplate() {
    // The template is registered once; further dialogs find it and return here.
    if (win32::FindDialogTemplate(MAKEINTRESOURCE(IDD_CD_COPY)))
        return;
    win32::DialogTemplate t;
    t.caption = "Copie des données audio...";
    t.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT | WS_CLIPCHILDREN;
    t.cx = 204;
    t.cy = 129;
    t.fontFace = "MS Sans Serif";
    t.pointSize = 8;
    // The control ids have to match those that CCopyDlg::OnInitDialog attaches its members to.
    t.AddItem("Static", "", WS_VISIBLE, IDC_PGCOUNTER, 7, 22, 190, 10);
    t.AddItem("Button", "Lecture", WS_VISIBLE | WS_DISABLED | BS_AUTOCHECKBOX, IDC_CBREAD, 7, 38, 60, 10);
    t.AddItem("Button", "Écriture", WS_VISIBLE | WS_DISABLED | BS_AUTOCHECKBOX, IDC_CBWRITE, 72, 38, 60, 10);
    t.AddItem("Button", "Synchronisation", WS_VISIBLE | WS_DISABLED | BS_AUTOCHECKBOX, IDC_CBSYNCH, 135, 38,
              64, 10);
    t.AddItem("ListBox", "", WS_VISIBLE | WS_VSCROLL | WS_BORDER, IDC_NOTICES, 7, 52, 190, 50);
    t.AddItem("Static", "0,0 %", WS_VISIBLE, IDC_STPERCENT, 7, 8, 190, 10);
    t.AddItem("Button", "Annuler", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, IDCANCEL, 77, 108, 50, 14);
    win32::RegisterDialogTemplate(IDD_CD_COPY, t);
}

CCopyDlg::CCopyDlg(CWnd* parent) : CWOXRuvi_BeautyDialog(IDD_CD_COPY, parent) {
    // The template must be registered before Create looks it up. Create makes a modeless dialog
    // and runs OnInitDialog inside the call, so the copy can go on while the window is shown.
    RegisterCopyDialogTemplate();
    Create(IDD_CD_COPY, parent);
}

CCopyDlg::~CCopyDlg() {
    // The control members let go of their windows before the dialog's own window is destroyed. One
    // whose window still exists has its subclassing undone; one with an empty or dead handle is
    // only detached.
    for (CWnd* control :
         {static_cast<CWnd*>(&m_progress), static_cast<CWnd*>(&m_read), static_cast<CWnd*>(&m_write),
          static_cast<CWnd*>(&m_sync), static_cast<CWnd*>(&m_notices), static_cast<CWnd*>(&m_percent)}) {
        if (control->GetSafeHwnd() && ::IsWindow(control->GetSafeHwnd()))
            control->UnsubclassWindow();
        else
            control->Detach();
    }
    if (GetSafeHwnd())
        DestroyWindow();
}

// An id other than the read and write ones gives the synchronisation lamp.
CButton& CCopyDlg::Lamp(UINT id) {
    return id == IDC_CBREAD ? m_read : id == IDC_CBWRITE ? m_write : m_sync;
}

BOOL CCopyDlg::OnInitDialog() {
    const BOOL result = CWOXRuvi_BeautyDialog::OnInitDialog();
    CenterWindow(CWnd::FromHandle(GetMainFrameHwnd()));
    // The members are tied to their windows first, so RegisterControl below receives controls that
    // already have one.
    m_progress.SubclassDlgItem(IDC_PGCOUNTER, this);
    m_read.SubclassDlgItem(IDC_CBREAD, this);
    m_write.SubclassDlgItem(IDC_CBWRITE, this);
    m_sync.SubclassDlgItem(IDC_CBSYNCH, this);
    m_notices.SubclassDlgItem(IDC_NOTICES, this);
    m_percent.SubclassDlgItem(IDC_STPERCENT, this);
    RegisterControl("IDC_PGCOUNTER", IDC_PGCOUNTER, &m_progress);
    RegisterControl("IDC_CBREAD", IDC_CBREAD, &m_read);
    RegisterControl("IDC_CBWRITE", IDC_CBWRITE, &m_write);
    RegisterControl("IDC_CBSYNCH", IDC_CBSYNCH, &m_sync);
    RegisterControl("IDC_STPERCENT", IDC_STPERCENT, &m_percent);
    // A skin that does not load is only logged, and the dialog is shown with its plain template.
    if (LoadDialogDescription(CD_COPY_SKIN_DESCRIPTION, TRUE, nullptr, TRUE))
        SetControlSkinFont("IDC_TITLE_CAPTION", "woxgui4_0_caption");
    else
        TraceLog("%s(%d) CCopyDlg::OnInitDialog WARNING the skin description did not load\n", "CDGrab",
                 __LINE__);
    CenterWindow(GetParent());
    ShowWindow(SW_SHOW);
    return result;
}

// The base class's handler is not called and the window is only hidden, because the copier holds
// this dialog as a member and goes on using it.
void CCopyDlg::OnCancel() {
    // The copy stops at its next callback; the dialog lives as long as the copier.
    m_cancel = true;
    ShowWindow(SW_HIDE);
}

// ---- copier ---------------------------------------------------------------------------------

CMyDAC::CMyDAC(CBaseCD* cd, CBaseWave* wave, CCDAdress start, int32_t length)
    : CDAC(cd, wave, start, length, 1, 1, 0, 0), m_dialog(nullptr) {}

CMyDAC::~CMyDAC() = default;

// Passes on at most one waiting message per callback, which is how a click on the cancel button
// reaches OnCancel while Copy is running. The flag is read after the dispatch, so a click handled
// in this step stops the copy in the same step.
void CMyDAC::MessageStep() {
    MSG msg;
    if (PeekMessageKeepingQuit(&msg, nullptr, 0, 0)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
    if (m_dialog.IsCancelled())
        StopCopy();
}

// A checked box stands for a lit lamp. Lamp changes also run MessageStep, so a cancel is noticed
// between two percent reports.
void CMyDAC::Lamp(UINT id, bool on) {
    CButton& lamp = m_dialog.Lamp(id);
    if (lamp.GetSafeHwnd())
        lamp.SetCheck(on ? BST_CHECKED : BST_UNCHECKED);
    MessageStep();
}

void CMyDAC::OnCopyStart() {
    if (m_dialog.GetSafeHwnd()) {
        m_dialog.SetWindowText(GetCDCopyCaption());
        m_dialog.ShowWindow(SW_SHOW);
    }
    // OnCopyPercent passes percent values straight to the bar, so its range has to be 0 to 100.
    m_dialog.Progress().SetRange32(0, 100);
}

void CMyDAC::OnCopyPercent(float percent) {
    // The bar takes whole percents, cut off and not rounded: 42.7 sets it to 42 while the text
    // reads "42.7 %".
    m_dialog.Progress().SetPos(static_cast<int32_t>(percent));
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %%", static_cast<double>(percent));
    if (m_dialog.Percent().GetSafeHwnd())
        m_dialog.Percent().SetWindowText(text);
    MessageStep();
}

void CMyDAC::OnReadingOn() {
    Lamp(IDC_CBREAD, true);
}
void CMyDAC::OnReadingOff() {
    Lamp(IDC_CBREAD, false);
}
void CMyDAC::OnSyncOn() {
    Lamp(IDC_CBSYNCH, true);
}
void CMyDAC::OnSyncOff() {
    Lamp(IDC_CBSYNCH, false);
}
void CMyDAC::OnWritingOn() {
    Lamp(IDC_CBWRITE, true);
}
void CMyDAC::OnWritingOff() {
    Lamp(IDC_CBWRITE, false);
}

void CMyDAC::OnNotice() {
    if (m_dialog.Notices().GetSafeHwnd())
        m_dialog.Notices().AddString(Text(IDS_CD_NOTICE).c_str());
    MessageStep();
}

// The second argument comes first in the line: a = 5 and b = 9 give the lead text, 9, the
// separator and 5.
void CMyDAC::OnNoticeAt(int32_t a, int32_t b) {
    const std::string line =
        Text(IDS_CD_NOTICE_AT) + std::to_string(b) + Text(IDS_CD_NOTICE_AT_SEPARATOR) + std::to_string(a);
    if (m_dialog.Notices().GetSafeHwnd())
        m_dialog.Notices().AddString(line.c_str());
    MessageStep();
}

// Uses the same swapped order without a lead text: a = 5 and b = 9 give 9, the separator, 5 and
// the end text.
void CMyDAC::OnNoticeRange(int32_t a, int32_t b) {
    const std::string line = std::to_string(b) + Text(IDS_CD_NOTICE_AT_SEPARATOR) + std::to_string(a) +
                             Text(IDS_CD_NOTICE_RANGE_END);
    if (m_dialog.Notices().GetSafeHwnd())
        m_dialog.Notices().AddString(line.c_str());
    MessageStep();
}

// The window is only hidden here; it is destroyed together with the copier.
void CMyDAC::OnCopyEnd() {
    if (m_dialog.GetSafeHwnd())
        m_dialog.ShowWindow(SW_HIDE);
}

// ---- the copy -------------------------------------------------------------------------------

void SetCDCopyCaption(const char* text) {
    g_caption = text ? text : "";
}

// The pointer holds until the next SetCDCopyCaption, which may move the text.
const char* GetCDCopyCaption() {
    return g_caption.c_str();
}

// Returns the position in the table, not the drive's own number: drive 3 found in the second entry
// gives 1. GrabCDTrack needs that position for SetInfo. Without a match the result is -1 and *info
// stays untouched.
int32_t FindCDDriveInfo(TDriveInfo* info, CMapDrive* table, int32_t driveIndex, int) {
    if (!info || !table)
        return -1;
    for (int32_t i = 0; i < table->GetMaxDrives(); ++i) {
        TDriveInfo d{};
        if (table->GetInfo(i, d) && d.di_Words[0] == driveIndex) {
            *info = d;
            return i;
        }
    }
    return -1;
}

// Table, drive and copier are built in that order and deleted in reverse, since the copier works
// on the drive. The first error ends the chain, and the later steps are passed over until the
// common clean-up.
int32_t GrabCDTrack(int32_t driveIndex, int32_t track, CBaseWave* wave, int useNT) {
    auto* table = new CMapDrive(1);
    table->Reset();
    TDriveInfo info{};
    const int32_t index = FindCDDriveInfo(&info, table, driveIndex, useNT);
    if (index < 0) {
        delete table;
        return DAC_ERR_NOT_READY;
    }
    // The change has to be made before CSCSICD is built from the record; the table receives the
    // same record.
    info.di_Words[6] = 1;
    table->SetInfo(index, info);
    auto* cd = new CSCSICD(info);
    TTrackList t;
    // The number is narrowed here, so 300 would become 44. The range test below uses the full
    // value and refuses it before the drive is asked.
    t.TrackNummer = static_cast<uint8_t>(track);
    int32_t result = cd->Lasterror();
    CMyDAC* dac = nullptr;
    // When the drive refuses the track without reporting an error of its own, a fixed code takes
    // its place, so the failure does not come back as DAC_OK.
    if (result == DAC_OK && (track < 1 || track > 99 || !cd->ReadTrackInfo(t)))
        result = cd->Lasterror() != DAC_OK ? cd->Lasterror() : DAC_ERR_SECTOR_NOT_FOUND;
    if (result == DAC_OK) {
        dac = new CMyDAC(cd, wave, t.StartSektor, t.Laenge);
        // An error from the copier's construction is caught here, before Copy starts.
        result = dac->Lasterror();
        if (result == DAC_OK) {
            dac->Copy();
            result = dac->Lasterror();
        }
    }
    // The dialog goes with the copier, then the drive and the table.
    delete dac;
    delete cd;
    delete table;
    return result;
}

UINT DACErrorMessageId(int32_t code) {
    for (const TErrorText& e : kErrors)
        if (e.code == code)
            return e.id;
    return 0;
}

void ShowDACError(int32_t code) {
    if (const UINT id = DACErrorMessageId(code))
        ShowMessageByID(id, MB_OK | MB_ICONEXCLAMATION);
}

// ---- the track's writer --------------------------------------------------------------------

namespace {

CdWaveWriterFactory g_writerFactory = nullptr; // set at start-up

} // namespace

void SetCdWaveWriterFactory(CdWaveWriterFactory factory) {
    // Passing null takes the factory away again, and CreateCdWaveWriter then returns null.
    g_writerFactory = factory;
    NoteServiceSeam("SetCdWaveWriterFactory", factory != nullptr);
}

// Callers have to test the result, as a missing factory and a null path both give null.
std::unique_ptr<CCdTrackWriter> CreateCdWaveWriter(const char* path) {
    if (!g_writerFactory || !path)
        return nullptr;
    return g_writerFactory(path);
}

std::string CdOverviewPath(const std::string& wavePath) {
    const size_t slash = wavePath.find_last_of("/\\");
    const size_t dot = wavePath.find_last_of('.');
    // A dot counts as the start of an extension only after the last slash: "my.cds/take" becomes
    // "my.cds/take.H0", while "cd/take.wav" becomes "cd/take.H0".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return wavePath + ".H0";
    return wavePath.substr(0, dot) + ".H0";
}
