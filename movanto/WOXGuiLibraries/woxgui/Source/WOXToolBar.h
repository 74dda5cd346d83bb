// The GUI library's skinned tool bar: a child window built like a skinned dialog from a dialog
// description, holding skinned buttons (and the scroll-area controls of its description), that
// reports what happens to them through CWOX_ToolBarListener.
//
// Inside, two nested windows: the button window, a viewport filling the client area less the
// scroll-area strip at the right, and the button sheet, at least as large as the viewport, which
// carries the buttons and moves when the owner scrolls. In outline mode (SetStyle(1)) the buttons
// form the outline of the description's "TREE_ELEMENTS" (TreeAlignmentBuilder.h): a press selects
// a button and opens or closes its group; buttons can be added, removed, moved and renamed.
// Run-time buttons come from the template named by the dialog section's "buttonStandardTemplate".
#pragma once

#include "TreeAlignmentBuilder.h"
#include "WOXBeautyDialog.h"
#include "WOXButtonSheet.h"
#include "WOXLabelDlg.h"
#include "WOXScrollBar.h"
#include "WOXToolBarListener.h"
#include "WOXUniButton.h"

#include <set>
#include <string>
#include <vector>

constexpr DWORD WOXTB_STYLE_OUTLINE = 0x1;
// The sheet scrolls inside the viewport and the description's scroll bars form the scroll area
// as in outline mode, without the outline's selection and groups (SetContentScrolling).
constexpr DWORD WOXTB_STYLE_SCROLLING = 0x2;
constexpr UINT WOXTB_REMOVAL_TIMER = 1;
constexpr UINT WOXTB_REMOVAL_DELAY = 50; // milliseconds
constexpr char WOXTB_WINDOW_NAME[] = "WOX ToolBarControl";
constexpr char WOXTB_BUTTON_WINDOW_NAME[] = "WOX ToolBar Button Window";
constexpr char WOXTB_STANDARD_TEMPLATE_KEY[] = "buttonStandardTemplate";
// Room the sheet keeps below the lowest button and right of the rightmost one.
constexpr int WOXTB_SHEET_BOTTOM_MARGIN = 10;
constexpr int WOXTB_SHEET_RIGHT_MARGIN = 1;

// A copy of the button's caption.
std::string GetCaption(const CWOX_UniButton* button);

class CWOX_ToolBar : public CWOX_BeautyDialog,
                     public CWOX_UniButtonListener,
                     public CWOX_LabelDlgListener,
                     public CWOX_ToolBarListenerAccu,
                     public CWOX_ScrollBarListener,
                     public CWOX_ButtonSheetListener {
public:
    CWOX_ToolBar();
    ~CWOX_ToolBar() override;

    // ---- structure and creation ----
    // Makes the tool bar's window under parent, loads folder + file (only buttons and scroll bars
    // are taken), builds the outline, the button window and the sheet. False without parent, when
    // the window cannot be made or the description not loaded (the object stays the caller's).
    bool Create(const char* folder, const char* file, CWnd* parent);
    bool HasTree() const { return m_tree.hasTree; }
    TreeAlignmentBuilder* GetBuilder() const { return m_tree.builder.Get(); }
    // Switches the standard tool tips of the sheet on or off.
    BOOL EnableToolTips(BOOL enable = TRUE);
    // The id for a control made at run time: the largest first free id of the tool bar, the
    // button window and the sheet, at least 101.
    int GetNewControlID();
    DWORD GetStyleWord() const { return m_dwStyle; }
    const std::string& GetStandardTemplate() const { return m_strStandardTemplate; }

    // ---- layout and scrolling ----
    // Re-parents the buttons (scroll-area ones to the tool bar, the others to the sheet) and
    // sizes the sheet and the viewport.
    void LayoutButtons();
    // Outline mode: moves the sheet by (dx, dy), never right of or below the viewport's origin
    // nor so far that its right or bottom edge comes inside the viewport.
    bool Scroll(int dx, int dy);
    int GetScrollOffset(bool horizontal) const { return horizontal ? m_nSheetX : m_nSheetY; }
    // Names of controls that belong to the scroll area (outline mode); the scroll-area width is
    // then the sum of the client widths of the scroll bars among them.
    void SetScrollAreaControls(const std::vector<std::string>& names);
    bool IsScrollAreaControl(const CWnd* control) const;
    const std::set<const CWnd*>& GetScrollAreaControls() const { return m_scrollAreaControls; }
    // The first scroll bar of the description (outline mode), else null.
    CWOX_ScrollBar* GetScrollBar();
    // Outline mode: horizontal, the last button spanning x = 0 of the tool bar; vertical, the
    // topmost button whose bottom is below 0. Null when none.
    CWOX_UniButton* GetFirstVisibleButton(bool horizontal);
    // Screen rectangles; empty outside outline mode or without the window.
    RECT GetSheetRect() const;
    RECT GetButtonWindowRect() const;
    void InvalidateAll();
    // Outline mode: the tool bar's child of that id, else the sheet's.
    CWnd* GetDlgItem(int id) const;
    CWnd* GetButtonWindow() { return &m_buttonWindow; }
    CWOX_ButtonSheet* GetSheet() { return &m_sheet; }
    int GetScrollAreaWidth() const { return m_nScrollAreaWidth; }
    // A scroll bar of the description reported its position, or the user scrolled it: the owner
    // hears of it once per changed state.
    void OnScrollPositionSet(const CWOX_Sender& sender, const SCROLLINFO& info);
    void OnUserScroll(const CWOX_Sender& sender, const SCROLLINFO& info, int action);
    // The scroll state last reported by a scroll bar (a user's scroll: the position it leads to).
    const SCROLLINFO& GetLastScrollInfo() const { return m_tree.scrollInfo; }
    // The scroll bars' own notifications, passed to the two above.
    void OnScrollPosSet(const CWOX_Sender& sender, const SCROLLINFO& info) override {
        OnScrollPositionSet(sender, info);
    }
    void OnScroll(const CWOX_Sender& sender, const SCROLLINFO& info, UINT action) override {
        OnUserScroll(sender, info, static_cast<int>(action));
    }

    // ---- outline buttons ----
    // Stores the style; the layout's rules without reference then refer to each button's parent.
    bool SetStyle(DWORD style);
    // Switches content scrolling (WOXTB_STYLE_SCROLLING) on or off, the layout left as it is: the
    // scrolling and scroll-area operations then answer as in outline mode, and the arrow buttons
    // of the scroll bars are reported (woxtbScrollBarButtonPressed).
    void SetContentScrolling(bool on);
    bool ScrollsContent() const { return (m_dwStyle & (WOXTB_STYLE_OUTLINE | WOXTB_STYLE_SCROLLING)) != 0; }
    // A button from the standard template (outline mode), placed last in the outline.
    CWOX_UniButton* AddButton(const char* caption, const char* name, const RECT* rect);
    // Removes the named button at once, or after WOXTB_REMOVAL_DELAY (deferred).
    bool RemoveButton(const char* name, bool deferred);
    // Exchanges the button's place with its following (next) or preceding sibling.
    void MoveButton(const char* name, bool next);
    std::string GetSiblingName(const char* name, bool next);
    bool SetCheckedButton(const CWOX_UniButton* button);
    // An in-place editor over the named button (null when it names no skinned button).
    CWOX_LabelDlg* EditButtonLabel(const char* name);
    // The control of the first description of exactly that name.
    CWnd* GetControlByName(const char* name);
    int GetSelectedIndex() const { return m_nSelectedIndex; }
    // Controls waiting for the removal timer.
    size_t GetPendingRemovalCount() const { return m_pendingRemovals.size(); }

    // ---- notifications ----
    void OnLButtonDown(const CWOX_Sender& sender, UINT flags, CPoint point) override;
    void OnLButtonUp(const CWOX_Sender& sender, UINT flags, CPoint point) override;
    void OnRButtonDown(const CWOX_Sender& sender, UINT flags, CPoint point) override;
    void OnLabelDlgClosed(const CWOX_Sender& sender) override;
    void OnToolTipRequest(const CWOX_Sender& sender, int controlId) override;
    bool AcceptControlType(const CWOX_Sender& sender, const char* type) override;
    // The removal timer's work (WM_TIMER of WOXTB_REMOVAL_TIMER); other ids are ignored.
    void OnRemovalTimer(UINT_PTR id);

    BOOL PreTranslateMessage(MSG* pMsg) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    afx_msg LRESULT OnBackgroundRButtonDown(WPARAM wParam, LPARAM lParam);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    DECLARE_MESSAGE_MAP()

private:
    struct TreeState {
        SCROLLINFO scrollInfo{};
        SmartPointer<TreeAlignmentBuilder> builder;
        bool hasTree = false;
        std::string descriptionPath;
    };

    // Builds the outline from the reader after the description's own rules (a new builder
    // replaces the old one); answers the layout manager.
    CWOXLayoutManager* ReadAlignmentRules(CWOXIniFileReader* reader);
    // After a change of the tree: the description's own rules read again and the outline's added;
    // with apply, the rules applied, the buttons laid out and the button window sized.
    void Relayout(bool apply);
    void SizeButtonWindow();
    // woxtbLayoutScrollArea with the client rectangle; the viewport takes the area a listener
    // answering true left, else the client area less the scroll area.
    void PlaceButtonWindow(const RECT& client);
    // The arrow button of a scroll bar the sender is: woxtbScrollBarButtonPressed with 1 for the
    // first and 0 for the second; false for any other sender.
    bool FireArrowButton(const CWOX_Sender& sender);
    CWOX_Sender ToolBarSender() const;
    bool IsOutline() const { return (m_dwStyle & WOXTB_STYLE_OUTLINE) != 0; }
    // The described skinned button a button notification came from; index receives its place.
    CWOX_UniButton* DescribedButton(const CWOX_Sender& sender, int* index = nullptr);
    int IndexOfControl(const CWnd* control);
    RECT ClientRect() const;

    DWORD m_dwStyle = 0;
    std::set<const CWnd*> m_scrollAreaControls;
    int m_nSheetX = 0;
    int m_nSheetY = 0;
    int m_nSelectedIndex = 0;
    std::string m_strStandardTemplate;
    // Controls whose removal waits for the timer, by identity (an index would follow the list as
    // it shifts under other removals).
    std::vector<CWnd*> m_pendingRemovals;
    RECT m_rcLastWindow{0, 0, 0, 0};
    CWnd m_buttonWindow;
    CWOX_ButtonSheet m_sheet;
    int m_nScrollAreaWidth = 0;
    TreeState m_tree;
    // Label editors opened here and not yet closed.
    std::set<CWOX_LabelDlg*> m_openEditors;
};
