// The skinned news centre: the panel that drops down under the news button. Its description
// ("mainscreen/NewsFeedControlDlg.ini") places a caption, the position of the shown message, the
// list of message rows (one at a time, paged with "<" and ">"), « Supprimer », « Aide » and
// « Actualiser les actualités ». A message shown for about four seconds, or whose link is used,
// is marked read; the help, update and delete buttons and the links reach the drop-down
// container as commands.
#pragma once

#include "online/newsfeed/NewsCentre.h"
#include "online/newsfeed/NewsCentreRows.h"

#include "WOXRuviBeautyDialog.h"
#include "WOXTLCBaseListbox.h"
#include "WOXTextMarkup.h"

#include <memory>
#include <string>
#include <vector>

class CWOX_NewsFeedCenterDlg : public CWOXRuvi_BeautyDialog,
                               public CWOX_WOXTLCBaseListboxListener,
                               public IGraphicalEntityActionEventListener {
public:
    // Ids of the template (7051) and of its controls.
    enum : UINT {
        IDD = 7051,
        ID_HELP_BUTTON = 7101,
        ID_TITLE = 7127,
        ID_POSITION = 7128,
        ID_UPDATE = 7211,
        ID_ITEMLIST = 7525,
        ID_PREV = 7526,
        ID_NEXT = 7527,
        ID_DELETE = 7528,
    };
    static constexpr int kRowWidth = 355;
    static constexpr int kRowHeight = 70;
    static constexpr char kDescriptionFile[] = "mainscreen/NewsFeedControlDlg.ini";

    struct LastAction {
        int32_t action = 1;
        std::string target;
    };

    explicit CWOX_NewsFeedCenterDlg(CNewsCentre* centre);
    ~CWOX_NewsFeedCenterDlg() override;

    // The template 7051 as the program's resources hold it.
    static void RegisterTemplate();

    // Lists the centre's messages again (or the placeholder row without any) and selects its
    // current one; the caption and the buttons follow.
    void Fill();
    // The shown message was marked read: its row is drawn again with a normal title.
    void RowReadChanged();
    int GetItemCount() const;
    LastAction GetLastAction() const { return m_lastAction; }
    // The text of the position caption ("Actualités: 1/3").
    std::string PositionText() const;

    BOOL OnInitDialog() override;
    void OnCancel() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnOK() override {}

    // The list.
    BOOL OnMeasureItem(const CWOX_Sender&, tagsTLCNMeasureData* record) override;
    BOOL OnDrawItem(const CWOX_Sender&, HDC dc, const RECT& rect, UINT state,
                    CWOX_WOXTLCViewItem* item) override;
    void OnSelectionChanged(const CWOX_Sender&, int cause) override;
    void OnLButtonDown(const CWOX_Sender&, POINT point, CWOX_WOXTLCViewItem* item) override;
    BOOL OnMouseMove(const CWOX_Sender&, POINT screen) override;
    // The rows' links.
    void onHover(const HoverEvent& event) override;
    void onAction(const ActionEvent& event) override;

    // The description's list.
    bool OnCreateCustomControl(const CWOX_Sender& sender, const WOXCustomControlInfo& info,
                               CWnd** control) override;
    bool OnCreateCustomControlWindow(const CWOX_Sender& sender, const WOXCustomControlInfo& info,
                                     HWND* window, UINT* id) override;
    void OnDestroyCustomControl(const CWOX_Sender& sender, const char* name) override;
    // The buttons' tool tips come from the owner (the news button's notice 7).
    bool OnControlToolTipText(const CWOX_Sender& sender, const char* name,
                              WOXToolTipRequest* request) override;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnDestroy();
    afx_msg LRESULT OnDropUndrawable(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    void UpdateCaption();
    void SelectRow(int index);
    CWOX_NFC_WOXTLCViewItem* RowAt(int index) const;
    void RedrawRow(CWOX_WOXTLCViewItem* row);
    // The row under the point, or the one given, hears the pointer in its content's coordinates.
    void MouseOverRow(POINT listPoint, int kind, CWOX_WOXTLCViewItem* under);
    NewsRowStyle RowStyle();

    CNewsCentre* m_centre;
    std::unique_ptr<CWOX_WOXTLCBaseListbox> m_list;
    std::string m_captionTemplate;
    LastAction m_lastAction;
    UINT_PTR m_timer = 0;
    int m_visibleSeconds = 0;
    bool m_filling = false;
    // Messages whose rows could not be drawn, taken off the list after the paint.
    std::vector<INewsFeedItem*> m_undrawable;
};
