// Copying one track of an audio CD into a wave file through "Dac32": the copier with the
// progress dialog it drives ("Copie des données audio...": percentage, three activity lamps,
// notices, Cancel), the messages of the library's error codes, and a wave writer for the copy.
#pragma once

#include "Dac32.h"

#include "WOXProgressCtrl.h"
#include "WOXRuviBeautyDialog.h"

#include <afxctl.h>
#include <afxwin.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#define IDD_CD_COPY 1463
#define IDC_PGCOUNTER 1044
#define IDC_CBREAD 1045
#define IDC_CBWRITE 1046
#define IDC_CBSYNCH 1047
#define IDC_NOTICES 1048
#define IDC_STPERCENT 1049

#define IDS_CD_COPY_CAPTION 310 // "Copie piste CD n° %ld"
#define IDS_CD_NOTICE 8491
#define IDS_CD_NOTICE_AT 8492
#define IDS_CD_NOTICE_AT_SEPARATOR 8493
#define IDS_CD_NOTICE_RANGE_END 8494

#define CD_COPY_SKIN_DESCRIPTION "CCopyDlg.ini"

// Registers the dialog's template (id 1463) unless it is registered.
void RegisterCopyDialogTemplate();

class CCopyDlg : public CWOXRuvi_BeautyDialog {
public:
    // Creates itself modeless.
    explicit CCopyDlg(CWnd* parent);
    ~CCopyDlg() override;

    bool IsCancelled() const { return m_cancel; }
    CWOX_ProgressCtrl& Progress() { return m_progress; }
    CButton& Lamp(UINT id);
    CListBox& Notices() { return m_notices; }
    CStatic& Percent() { return m_percent; }

protected:
    BOOL OnInitDialog() override;
    void OnCancel() override;

private:
    bool m_cancel = false;
    CWOX_ProgressCtrl m_progress;
    CButton m_read, m_write, m_sync;
    CListBox m_notices;
    CStatic m_percent;
};

// The copier of the program: the library's callbacks drive the dialog, and Cancel stops it.
class CMyDAC : public CDAC {
public:
    CMyDAC(CBaseCD* cd, CBaseWave* wave, CCDAdress start, int32_t length);
    ~CMyDAC() override;

    CCopyDlg& Dialog() { return m_dialog; }

    void OnCopyStart() override;
    void OnCopyPercent(float percent) override;
    void OnReadingOn() override;
    void OnReadingOff() override;
    void OnSyncOn() override;
    void OnSyncOff() override;
    void OnWritingOn() override;
    void OnWritingOff() override;
    void OnNotice() override;
    void OnNoticeAt(int32_t a, int32_t b) override;
    void OnNoticeRange(int32_t a, int32_t b) override;
    void OnCopyEnd() override;

private:
    void MessageStep();
    void Lamp(UINT id, bool on);

    CCopyDlg m_dialog;
};

// The caption of the next copy ("Copie piste CD n° %ld" with the track), program-wide.
void SetCDCopyCaption(const char* text);
const char* GetCDCopyCaption();

// The index in the drive table of the drive with the letter index (0 for A:), with its
// description; -1 when the table has none.
int32_t FindCDDriveInfo(TDriveInfo* info, CMapDrive* table, int32_t driveIndex, int useNT);

// 0 when the track was copied into the wave writer, else the library's error code (2 when the
// drive is not in the table).
int32_t GrabCDTrack(int32_t driveIndex, int32_t track, CBaseWave* wave, int useNT);

// Shows the message of an error code; codes without a message show nothing.
void ShowDACError(int32_t code);
// The string resource of an error code's message, 0 for codes without one.
UINT DACErrorMessageId(int32_t code);

// The writer a grabbed track goes into: a WAVE file of 16-bit stereo at 44100 Hz and, beside
// it, its overview file (CdOverviewPath).
class CCdTrackWriter : public CBaseWave {
public:
    // false when the files could not be made (nothing is written then).
    virtual bool IsReady() const = 0;
    // The frames handed to the writer so far.
    virtual int64_t FramesDelivered() const = 0;
    // Completes both files; false when any write failed, and then neither file remains.
    virtual bool Finish() = 0;
    // Closes and removes both files (a cancelled or failed copy).
    virtual void Discard() = 0;
};

// Makes the writer of a track for the WAVE path; null when none can be made.
using CdWaveWriterFactory = std::unique_ptr<CCdTrackWriter> (*)(const char* path);
// Set at start-up by the tempo tools' library, which owns the writer.
void SetCdWaveWriterFactory(CdWaveWriterFactory factory);
// null while no factory is set or when it makes none.
std::unique_ptr<CCdTrackWriter> CreateCdWaveWriter(const char* path);

// The overview file of a WAVE path: its extension replaced by ".H0" (added without one).
std::string CdOverviewPath(const std::string& wavePath);
