// "Exporter le film...": the person picks the format of the file the movie is exported to, from
// the export formats whose writer is present in this installation (the video kinds of the batch's
// format list). The settings and the target file follow in the format's own configuration.
#pragma once

#include <afxdialog.h>

#include <cstdint>
#include <string>
#include <vector>

#define IDD_MOVIE_EXPORT_CHOICE 9950
#define IDC_MOVIE_EXPORT_FORMATS 9951

struct MovieExportFormat {
    int32_t type = 0;  // the export type (its command is 34845 + type)
    std::string label; // the line the person reads: name and extension
};

// The formats in the list's order; a format whose writer cannot be made is left out.
std::vector<MovieExportFormat> MovieExportFormats();
// The line of a format preselected when the list opens: MPEG-2, else the first.
size_t DefaultMovieExportFormat(const std::vector<MovieExportFormat>& formats);

class CMovieExportChoiceDlg : public CDialog {
public:
    CMovieExportChoiceDlg(std::vector<MovieExportFormat> formats, CWnd* parent = nullptr);
    // After OK: the chosen type.
    int32_t ChosenType() const { return m_chosen; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnFormatDoubleClick();
    DECLARE_MESSAGE_MAP()

private:
    std::vector<MovieExportFormat> m_formats;
    int32_t m_chosen = 0;
};

// Shows the choice over the main window: the chosen export type, 0 when the person cancelled or
// no format is there (which the person is told).
int32_t ChooseMovieExportFormat();
