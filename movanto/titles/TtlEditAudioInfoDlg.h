// The small dialog in which the user edits the title, album and artist of a piece of music, with
// the switch that says whether the title's text takes them. Its openers write the texts back.
// GUI thread.
#pragma once

#include "WOXRuviBeautyDialog.h"

#include <string>

#define IDD_EDIT_AUDIO_INFO 2491
#define IDC_AUDIO_INFO_TITLE 814
#define IDC_AUDIO_INFO_ALBUM 186
#define IDC_AUDIO_INFO_ARTIST 187
#define IDC_AUDIO_INFO_APPLY 2493

class CEditAudioInfoDlg : public CWOXRuvi_BeautyDialog {
public:
    CEditAudioInfoDlg(const std::string& title, const std::string& album, const std::string& artist,
                      CWnd* parent = nullptr);
    BOOL OnInitDialog() override;

    std::string m_title, m_album, m_artist;
    int m_applyToTitle = 1;

protected:
    void DoDataExchange(CDataExchange* dx) override;
};
