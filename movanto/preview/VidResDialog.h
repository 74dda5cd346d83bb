// The resolution dialog of the video monitor: the width and height of the video area typed in,
// each checked against 160 x 120 and the largest video area the screen gives.
#pragma once

#include <afxwin.h>

#include <string>

#define IDD_VIDEO_RESOLUTION 475
#define IDC_VIDRES_WIDTH 467
#define IDC_VIDRES_HEIGHT 468

class CVidRes : public CDialog {
public:
    // Starts with the present video area size; a caption replaces the template's.
    explicit CVidRes(CWnd* parent = nullptr, const char* caption = nullptr);

    int m_width = 0;
    int m_height = 0;
    // The maxima of the check (GetMaxVideoMonitorSize when the dialog was made).
    int m_maxWidth = 0;
    int m_maxHeight = 0;

    // The template as data, registered once.
    static void RegisterTemplate();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

private:
    std::string m_caption;
};

// The dialog over the main frame; on OK the monitor takes the entered size (SetVideoMonitorSize
// with the current arrangement). True when the size was applied.
bool RunVideoResolutionDialog(CWnd* parent, const char* caption = nullptr);
