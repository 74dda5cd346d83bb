// The strip of tab buttons at the top of the main screen's explorer window: five buttons switch
// its views, two more ask for the online catalogue. It also knows, per view, which page buttons
// belong to that view's configuration. GUI thread.
#pragma once

#include "WOXRuviBeautyDialog.h"

#include <string>

class CExplorerLayoutWindowHRTQ;

class CExplorerToolBarWindowHRTQ : public CWOXRuvi_BeautyDialog {
public:
    explicit CExplorerToolBarWindowHRTQ(CExplorerLayoutWindowHRTQ* owner);
    ~CExplorerToolBarWindowHRTQ() override;

    // The description of the strip in the explorer folder of the skin.
    static constexpr const char* kSkinFile = "explorer/CExplorerToolBarWindowHRTQ.ini";
    // The strip as a child of parent under the control id, its buttons from the skin folder's
    // description (empty: the program's); FALSE, and no window, when that cannot be read.
    BOOL Create(CWnd* parent, UINT controlId, const std::string& skinFolder);

    // The view a tab button stands for (1391 to 1397); 0 for other names.
    static int ViewOfTabButton(const char* name);
    // The first checked button of the view's page-button bar in the owner's configuration that
    // is no heading and has a page; empty when there is none.
    std::string GetFirstPageButton(int viewId) const;
    // -1 for view -1; 0 without a button for the view; else the view's button is checked (click
    // false) or clicked as a person would (click true), 1.
    int CheckTabButton(int viewId, bool click);
    // The tab metrics of the description's "initialization" section (defaults 104, 1, 5, 135).
    int GetTabButtonWidth() const { return m_tabButtonWidth; }
    int GetTabButtonSpace() const { return m_tabButtonSpace; }
    int GetTabLeftSpace() const { return m_tabLeftSpace; }
    int GetTabRightSpace() const { return m_tabRightSpace; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    CExplorerLayoutWindowHRTQ* m_owner;
    int m_tabButtonWidth = 104;
    int m_tabButtonSpace = 1;
    int m_tabLeftSpace = 5;
    int m_tabRightSpace = 135;
    // The five view tabs side by side from the left space, each of the button width; the two
    // catalogue buttons keep their places.
    void PlaceTabButtons();
};
