// The file properties: path, media length, audio format, tempo, key, comment, software and
// copyright of a media file or of the wave project behind an object, in a plain modal dialog that
// a right click closes. GUI thread only.
#pragma once

#include "model/Forward.h"

#include <afxdialog.h>

#include <string>

#define IDD_WAVE_INFO 263
#define IDC_WAVE_INFO_PATH 334
#define IDC_WAVE_INFO_COPYRIGHT 335
#define IDC_WAVE_INFO_SOFTWARE 337
#define IDC_WAVE_INFO_COMMENT 338
#define IDC_WAVE_INFO_NAME 333
#define IDC_WAVE_INFO_KEY 245
#define IDC_WAVE_INFO_TEMPO 244
#define IDC_WAVE_INFO_FORMAT 469
#define IDC_WAVE_INFO_LENGTH 941

// The nine texts the dialog shows.
struct WaveInfoFields {
    std::string path, copyright, software, comment, name, key, tempo, format, length;
};

// The texts for the wave project, else for the file at the path (read through the program's
// multimedia file layer; a file that cannot be opened or read leaves them empty). The name of a
// file's "INAM" chunk becomes the comment. Key, tempo, copyright and software that stay empty
// read "---".
WaveInfoFields CollectWaveInfo(ProjektInfo* waveProject, const char* path);

class CWaveInfo : public CDialog {
public:
    explicit CWaveInfo(CWnd* parent = nullptr);
    void DoDataExchange(CDataExchange* dx) override;

    CString m_path, m_copyright, m_software, m_comment, m_name, m_key, m_tempo, m_format, m_length;

protected:
    afx_msg void OnRButtonUp(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()
};

// Registers template 263 (once).
void RegisterWaveInfoTemplate();

// Builds the dialog under the main window, fills it and runs it; its result.
INT_PTR ShowWaveInfoDialog(ProjektInfo* waveProject, const char* path, int reserved1 = 0, int reserved2 = 0);
