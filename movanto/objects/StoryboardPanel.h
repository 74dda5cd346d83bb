// The multi-line storyboard: one slide per video or picture object of the arrangement's first
// track, in timeline order, wrapping over several lines. The list is brought into line with the
// arrangement before every paint, so the model stays the only keeper of the objects; slides are
// selected, reordered by dragging, zoomed in nine steps and offer the object menu. The hint cell
// shows when the arrangement is empty. GUI thread only.
#pragma once

#include "objects/FotoOverViewBase.h"

#include "WOXGuiLibraries/woxgui/Source/WOXDIB.h"

#include <cstdint>
#include <memory>
#include <string>

#define IDR_MENU_VIDEO_OBJECT 1011
#define IDS_STORYBOARD_DROP_HINT 7272

class CWOXRuvi_ToolTip;
#define FOV_HINT_COLOUR_DEFAULT RGB(255, 250, 250)
// The row of a panel's own zoom fader below its content, and the fader's width in it.
constexpr int kZoomFaderRow = 24;
constexpr int kZoomFaderWidth = 160;

class CMultiLineStoryBoard : public CFotoOverViewBase {
public:
    CMultiLineStoryBoard(UINT templateId, CWnd* parent, ProjektInfo* arrangement);
    ~CMultiLineStoryBoard() override;

    // Registers the panel's dialog template (the content placeholder only).
    static void RegisterTemplate();
    // The empty hint cell's colour: the skin's, else RGB(255, 250, 250); read once.
    static COLORREF HintColour();

    BOOL OnInitDialog() override;
    void LoadOverviewSkin() override;
    void ComputeBaseItemSize() override;
    void RefreshList(UINT flags) override;
    void DrawListItem(tagsTLCNDrawData* record) override;
    void DrawListBackground(tagsTLCNDrawData* record) override;
    SIZE MakeItemSize(int32_t width, int32_t height) override;
    bool GetItemRects(TreeElement* item, SlideRects* rects) override;

    // Brings the items into line with the first track's storyboard objects.
    void RebuildList();
    void SyncSelectionToModel(UINT flags);
    // Moves the selected slides in front of the object behind `behind` (TLI_FIRST: the first
    // object; null: the end of the track). True when something moved.
    bool MoveSelectionBehind(TreeElement* behind, TreeElement* const* dragged, int32_t count);
    void EnsureEmptyHint();
    void RemoveEmptyHint();
    bool IsEmptyHintItem(TreeElement* item) override;
    void DrawEmptyHint(tagsTLCNDrawData* record);
    void DrawGridLines(HDC dc);
    void DrawPlayCursor(int32_t position);
    void ForgetCursorObject() { m_lastCursorObject = -1; }
    // The pointer over the list at the screen point: over an unfilled template placeholder the
    // panel's tip asks for the recordings at once (its tool 100 x 100 pixels around the point);
    // elsewhere the tip goes. An unchanged point changes nothing.
    void ShowDropHint(POINT screenPoint);
    // The text that tip shows over the object: empty but for an unfilled placeholder.
    static std::string DropHintText(const PlayListEntry* object);
    // The panel's tip (null until a hint was shown).
    CWOXRuvi_ToolTip* GetDropHintTip() const { return m_tip.get(); }

protected:
    LRESULT OnListNotify(UINT code, LPARAM record) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void ShowContextMenu(const tagsTLCNItemsData* record);
    bool DrawCursorInItem(HDC dc, TreeElement* item, int32_t position);

    bool m_horizontalLines = false;
    bool m_verticalLines = false;
    bool m_useBackgroundColour = false;
    // The picture slide bitmap's size (no bitmap: 0 x 0).
    SIZE m_pictureSlide{0, 0};
    RECT m_textBorders{0, 0, 0, 0};
    int64_t m_lastCursorObject = -1;
    // The style picture and its pressed form.
    std::unique_ptr<CWOX_DIB> m_fov;
    std::unique_ptr<CWOX_DIB> m_fovDown;
    std::unique_ptr<CWOXRuvi_ToolTip> m_tip;
    POINT m_lastHintPoint{0, 0};
    // Set when the zoom fader is the panel's own: it takes a row below the content, right-aligned.
    bool m_zoomFaderRow = false;
};
