// A window larger than its place: the content window is put into a clipping viewport (a skinned
// static) and moved under it by a horizontal and a vertical skinned scroll bar. The view is a
// skinned dialog whose description gives the viewport (a control of the class "unknown"), the
// bars and their arrangement; it keeps the bars' ranges, pages and positions in step with the
// sizes and positions of viewport and content, shows only the bars that are needed and tells its
// layout which ones show (variant 0 both, 1 the vertical only, 2 the horizontal only, 3 none).
#pragma once

#include "WOXBeautyDialog.h"
#include "WOXPropertyChangedListener.h"
#include "WOXStatic.h"

#include <string>

#include "WOXScrollBar.h"

constexpr char WOXSV_WINDOW_NAME[] = "WOX ScrollView Control";

struct ScrollViewDescription {
    std::string path;      // the dialog description file
    CWnd* pContent = nullptr;
};

class CWOX_ScrollView : public CWOX_BeautyDialog,
                        public CWOX_ScrollBarListener,
                        public CWOXPropertyChangedListener {
public:
    // Creates the view's window under parent (the first free id from 101; none without parent).
    explicit CWOX_ScrollView(CWnd* parent);
    ~CWOX_ScrollView() override;

    // Loads the description (false without record or path, or when it cannot be read), takes
    // its bars and, when the record names one, the content.
    bool LoadDescription(const ScrollViewDescription* description);
    using CWOX_BeautyDialog::LoadDescription;
    // Installs the scrolled window (false, and no content, without one).
    bool SetContent(CWnd* content);
    CWnd* GetContent() const { return m_pContent; }
    CWOX_Static& GetViewport() { return m_viewport; }
    UINT GetViewportId() const { return m_nViewportId; }
    CWOX_ScrollBar* GetHorizontalBar() const { return m_pHorizontalBar; }
    CWOX_ScrollBar* GetVerticalBar() const { return m_pVerticalBar; }
    // Shows the bars that are needed and gives them range, page and position; with relayout
    // the view is laid out again.
    void UpdateScrollBars(bool relayout);
    // A bar moved: the content's top (vertical bar) or left (horizontal) becomes -position.
    void ScrollContent(const CWnd* bar, const SCROLLINFO& info);

    void OnScroll(const CWOX_Sender& sender, const SCROLLINFO& info, UINT action) override;
    void PropertyChanged(const CWOX_Sender& sender, int code) override;
    bool OnCreateCustomControl(const CWOX_Sender& sender, const WOXCustomControlInfo& info,
                               CWnd** control) override;
    bool OnQueryControlParent(const CWOX_Sender& sender, HWND* parent, UINT* id) override;
    void OnConstrainPosition(const CWOX_Sender& sender, HWND window, WOXWindowPosition* position) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // The viewport's rectangle in the view's client coordinates (empty without its window).
    RECT ViewportRect() const;
    // The content's rectangle in the viewport's client coordinates.
    RECT ContentRect() const;
    void MoveContent(int x, int y);
    bool IsOwnedBy(const CWOX_Sender& sender, const CWnd* window) const;

    CWOX_Static m_viewport;
    CWnd* m_pContent = nullptr;
    RECT m_rcViewport{0, 0, 0, 0};
    UINT m_nViewportId = 0;
    CWOX_ScrollBar* m_pHorizontalBar = nullptr; // the designer's, not owned
    CWOX_ScrollBar* m_pVerticalBar = nullptr;
    bool m_bBusy = false;
};
