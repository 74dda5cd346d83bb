// The program's open, save and multi-selection box: the framework's file box with a column of
// places on its left; a click on a place opens that folder.
#pragma once

#include <afxdlgs.h>

#include <string>
#include <vector>

#define IDC_WOXFD_PLACES 0x04A0

class CWoxFileDialog : public CFileDialog {
public:
    CWoxFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt = nullptr, LPCTSTR lpszFileName = nullptr,
                   DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCTSTR lpszFilter = nullptr,
                   CWnd* pParentWnd = nullptr);

    // The dialog's record, to be completed before DoModal.
    OPENFILENAME& GetOpenFileNameA() { return m_ofn; }
    // A folder for the places column; placement 0 appends it. Empty paths and folders already
    // listed are not added.
    void AddDirectory(const char* path, int placement = 0);
    const std::vector<std::string>& GetDirectories() const { return m_places; }

protected:
    void OnInitDone() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    std::vector<std::string> m_places;
};
