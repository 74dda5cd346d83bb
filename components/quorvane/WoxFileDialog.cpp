/*
 * Puts a column of clickable folders at the left of the framework's file box. Folders gather in
 * m_places through AddDirectory; OnInitDone then widens the box and fills a list from them, and
 * OnCommand turns a selected row back into a folder by its index. Rows and m_places must stay in
 * the same order, so folders have to be added before the box opens.
 */
#include "WoxFileDialog.h"

#include <strings.h>

namespace {

constexpr int kPlacesWidth = 120; // pixels

} // namespace

CWoxFileDialog::CWoxFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt, LPCTSTR lpszFileName, DWORD dwFlags,
                               LPCTSTR lpszFilter, CWnd* pParentWnd)
    : CFileDialog(bOpenFileDialog, lpszDefExt, lpszFileName, dwFlags, lpszFilter, pParentWnd) {}

void CWoxFileDialog::AddDirectory(const char* path, int placement) {
    if (!path || !*path)
        return;
    // The comparison ignores case, so "C:\Video" and "c:\video" are one place and the first
    // spelling stays.
    for (const std::string& p : m_places)
        if (strcasecmp(p.c_str(), path) == 0)
            return;
    // With three places, placement 1 inserts before the second; 0, negative values and 3 or more
    // append.
    if (placement > 0 && size_t(placement) < m_places.size())
        m_places.insert(m_places.begin() + placement, path);
    else
        m_places.emplace_back(path);
}

void CWoxFileDialog::OnInitDone() {
    CWnd* box = GetParent();
    if (!box || m_places.empty())
        return;
    // The box grows by the column; its controls move right, the column takes the left edge.
    CRect client;
    box->GetClientRect(&client);
    for (HWND child = ::GetWindow(box->m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (child == m_hWnd)
            continue;
        RECT r;
        ::GetWindowRect(child, &r);
        // SetWindowPos wants the parent's client coordinates, GetWindowRect gives screen ones.
        POINT topLeft{r.left, r.top};
        ::ScreenToClient(box->m_hWnd, &topLeft);
        ::SetWindowPos(child, nullptr, topLeft.x + kPlacesWidth, topLeft.y, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    CRect outer;
    box->GetWindowRect(&outer);
    box->SetWindowPos(nullptr, 0, 0, outer.Width() + kPlacesWidth, outer.Height(),
                      SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    MoveWindow(0, 0, kPlacesWidth, client.Height());
    // Without LBS_SORT the rows keep the order of m_places, which OnCommand relies on.
    HWND list = ::CreateWindowExA(0, "ListBox", "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | LBS_NOTIFY,
                                  6, 6, kPlacesWidth - 10, client.Height() - 12, m_hWnd,
                                  reinterpret_cast<HMENU>(UINT_PTR(IDC_WOXFD_PLACES)), nullptr, nullptr);
    for (const std::string& p : m_places)
        ::SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(p.c_str()));
}

BOOL CWoxFileDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) != IDC_WOXFD_PLACES || HIWORD(wParam) != LBN_SELCHANGE)
        return CFileDialog::OnCommand(wParam, lParam);
    // LB_GETCURSEL gives LB_ERR (-1) when no row is selected, hence the test for negative values.
    const int at = int(::SendMessageA(reinterpret_cast<HWND>(lParam), LB_GETCURSEL, 0, 0));
    CWnd* box = GetParent();
    if (at < 0 || size_t(at) >= m_places.size() || !box)
        return TRUE;
    // The folder is typed into the name field and confirmed: the box enters it.
    box->SendMessage(CDM_SETCONTROLTEXT, edt1, reinterpret_cast<LPARAM>(m_places[size_t(at)].c_str()));
    box->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    return TRUE;
}
