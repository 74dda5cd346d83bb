// The keyframe timeline under an effect page: the selected object as a strip of time with a
// cursor and rows of markers (a curve's keyframes, a range's start and end) that the user
// selects, drags, steps through and deletes; the buttons, the zoom fader and the keys around it.
// The hosting page supplies the rows and the range and hears the user's actions through
// CTimeLineCtrlListener. Painting is double-buffered; the rows stay in a cached layer, so that a
// cursor move repaints only the cursor, the positioner and the texts. GUI thread only.
#pragma once

#include "easyfx/TimeLineLayout.h"
#include "easyfx/TimeLineMarkerData.h"

#include "easyfx/EffectItems.h"

#include "WOXDIB.h"
#include "WOXFader.h"
#include "WOXRuviBeautyDialog.h"
#include "WOXToolTip.h"

#include <afxwin.h>

class CWOXIniFileReader;

#include <memory>
#include <set>
#include <string>
#include <vector>

#define IDD_TIMELINE_CTRL 6871

class CTimeLineCtrlListener {
public:
    virtual void OnSetKeyframe(int32_t /*cursor*/) {}
    virtual void OnKeyframesDeleted(int32_t /*cursor*/) {}
    virtual void OnCursorDragged(int32_t /*position*/) {}
    virtual void OnCursorSet(int32_t /*position*/) {}
    virtual void OnResetAll() {}
    virtual void OnUnused() {}
    virtual void OnMarkersMoved() {}
    virtual void OnMarkersDragging(int32_t /*position*/, int32_t /*position2*/) {}
    virtual void OnZoomChanged(double /*zoom*/, double /*offset*/) {}

protected:
    ~CTimeLineCtrlListener() = default;
};

// The colours of the strip ("start.color" ... of the skin's "IDC_TL_MARKER" entry); a row, marker,
// positioner or cursor whose picture the skin does not give is drawn in the colour of its entry.
struct TimeLineColours {
    COLORREF background = RGB(0, 0, 0), start = 0, end = 0, cursor = 0, selected = 0, range = 0, grid = 0,
             startCursor = 0, row = RGB(64, 64, 64), marker = RGB(200, 200, 200),
             markerSelected = RGB(255, 200, 0), startMarker = RGB(0, 200, 0), endMarker = RGB(200, 0, 0);
    int32_t textSize = 15, rangeTextTop = 0;
};

class CTimeLineMarkerCtrl : public CWnd {
public:
    // The width of a marker (the rows keep half of it free at both ends) and the positioner's height
    // when the skin gives no keyframe or positioner picture; a picture gives its own size.
    static constexpr int32_t kMarkerWidth = 9;
    static constexpr int32_t kPositionerHeight = 12;

    CTimeLineMarkerCtrl();
    ~CTimeLineMarkerCtrl() override;

    void AddRow(CountedRef<ITimeLineMarkerData> data, int32_t height);
    void RemoveRow(ITimeLineMarkerData* data);
    void SetRangeObject(IRangeObject* range);
    void SetBackgroundColour(COLORREF colour) { m_colours.background = colour; }
    // The pictures the skin description's "IDC_TL_MARKER" entry names (templates of the dialog's
    // own template file, then of the common one), its colours and the positioner.
    virtual void ApplySkin(CWOXIniFileReader* description,
                           CWOXControlTemplateCacheEntry* dialogTemplates = nullptr,
                           CWOXControlTemplateCacheEntry* controlTemplates = nullptr);
    void SetFlags(uint32_t flags) { m_flags = flags; }
    uint32_t GetFlags() const { return m_flags; }
    void SetMode(int mode) { m_mode = mode; }
    void SetListeners(std::set<CTimeLineCtrlListener*>* listeners) { m_listeners = listeners; }
    // Whether pressing a marker moves the arrangement's cursor to it.
    void SetMarkerClickMovesCursor(bool on) { m_markerClickMovesCursor = on; }
    // Draws from the cached rows layer.
    void RedrawFromCache();
    void RedrawAll();
    double GetZoom() const;
    void SetZoom(double zoom, double offset, bool redraw);

    int RowCount() const { return int(m_rows.size()); }
    const TimeLineRowGeometry& RowGeometry(int i) const { return m_rows[size_t(i)].geometry; }
    ITimeLineMarkerData* RowData(int i) const { return m_rows[size_t(i)].data.Get(); }
    const TimeLineRowGeometry& StripGeometry() const { return m_strip; }
    IRangeObject* GetRange() const { return m_range; }
    bool HasSkin() const { return m_skinned; }
    enum Picture {
        kRowPicture,      // "generic", standard state
        kRangeRowPicture, // "background_range.generic": the row in mode 2 ...
        kRangePicture,    // ... and the range bar
        kMarkerPicture,
        kSelectedMarkerPicture,
        kStartPicture,
        kEndPicture,
        kPositionerPicture,
        kCursorPicture,
        kPictureCount
    };
    const CWOX_DIB* GetPicture(Picture which) const { return m_pictures[which].get(); }

    // The buttons' work (also the tests').
    void SetKeyframeAtCursor();
    void DeleteSelectedKeyframes();
    void StepKeyframe(bool next);
    bool HasCurrentKeyframe() const { return m_currentValid; }
    void ForgetCurrentKeyframe() { m_currentValid = false; }

    // The whole strip drawn into a device context of the client's size.
    void Render(HDC dc, bool fromCache);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    struct Row {
        CountedRef<ITimeLineMarkerData> data;
        TimeLineRowGeometry geometry;
        int32_t height = -1;
    };
    void Layout();
    bool Skipped(const Row& row) const;
    RECT CursorHandleRect() const;
    int32_t CursorX() const;
    void DrawRows(HDC dc);
    void DrawText(HDC dc, int32_t position, int x, int y, COLORREF colour);
    // The skin's picture stretched over place, its top fixedTop rows unstretched; false without it.
    bool DrawSkinPicture(HDC dc, Picture which, const RECT& place, int fixedTop) const;
    // The picture over place, or place filled with the colour when the skin gives no picture.
    void DrawPicture(HDC dc, Picture which, const RECT& place, COLORREF colour);
    int32_t MarkerWidth() const;
    int32_t PositionerHeight() const;
    void OnButtonDown(POINT p, bool ctrl);
    void OnMove(POINT p);
    void OnButtonUp(POINT p);
    template <class F> void ForListeners(F f) {
        if (m_listeners)
            for (CTimeLineCtrlListener* l : *m_listeners)
                f(l);
    }

    IRangeObject* m_range = nullptr;
    std::vector<Row> m_rows;
    std::vector<ITimeLineMarkerData*> m_removeLater;
    bool m_deleting = false;
    bool m_fixedHeights = false;
    TimeLineRowGeometry m_strip;
    uint32_t m_flags = 0;
    int m_mode = 1;
    TimeLineColours m_colours;
    bool m_skinned = false, m_positioner = false, m_markerClickMovesCursor = true;
    // Copies of the skin's pictures (the dialog's template file may go before the strip).
    std::unique_ptr<CWOX_DIB> m_pictures[kPictureCount];
    std::set<CTimeLineCtrlListener*>* m_listeners = nullptr;
    // Drag state.
    bool m_cursorDrag = false, m_markerMode = false, m_dragStarted = false, m_moved = false;
    DWORD m_dragStart = 0;
    bool m_hitGroup1 = false, m_hitGroup2 = false, m_hitSelected = false, m_ctrl = false;
    bool m_currentValid = false;
    int32_t m_current = 0;
    // The rows layer of the last full paint.
    HDC m_cacheDc = nullptr;
    HBITMAP m_cacheBitmap = nullptr, m_cacheOld = nullptr;
    SIZE m_cacheSize{0, 0};
    bool m_fromCache = false;
};

class CTimeLineCtrl : public CWOXRuvi_BeautyDialog, public CWOX_FaderListener {
    DECLARE_DYNAMIC(CTimeLineCtrl)
public:
    enum : UINT {
        IDC_SET_KEYFRAME = 6888,
        IDC_DELETE_KEYFRAME = 6889,
        IDC_PREVIOUS_KEYFRAME = 6890,
        IDC_NEXT_KEYFRAME = 6891,
        IDC_RESET_ALL = 402,
        IDC_STRIP = 6892,
        IDC_ZOOM_FADER = 8688
    };

    CTimeLineCtrl();
    ~CTimeLineCtrl() override;

    void SetStyle(uint32_t style);
    uint32_t GetStyle() const { return m_style; }
    BOOL Create(UINT templateId, CWnd* parent);
    bool AddRow(CountedRef<ITimeLineMarkerData> data, int32_t height);
    void RemoveRow(ITimeLineMarkerData* data) { m_strip.RemoveRow(data); }
    // Owned from now on; the previous range is deleted.
    void SetRangeObject(std::unique_ptr<IRangeObject> range);
    void AddListener(CTimeLineCtrlListener* listener) { m_listenerSet.insert(listener); }
    void SetControlsHidden(bool hidden);
    void CheckRangeChanged();
    void UpdateAll();
    CTimeLineMarkerCtrl& Strip() { return m_strip; }

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnDescriptionLoaded(const CWOX_Sender& sender, CWOXIniFileReader* description,
                             CWOXControlTemplateCacheEntry* controlTemplates,
                             CWOXControlTemplateCacheEntry* dialogControlTemplates) override;
    bool GetToolTipText(std::string& text, UINT controlId);
    void OnFaderPositionChanged(const CWOX_Sender& sender, long position, bool byUser) override;
    // Home, End, Left and Right: the cursor to the range's start, its end, a frame back or on.
    bool OnKey(UINT key);

protected:
    afx_msg void OnDestroy();
    afx_msg BOOL OnToolTipNeedText(UINT id, NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    void ApplyVisibility();
    void EnableButtons();
    CWOX_Fader* Fader() const;

    std::unique_ptr<IRangeObject> m_range;
    CTimeLineMarkerCtrl m_strip;
    std::set<CTimeLineCtrlListener*> m_listenerSet;
    uint32_t m_style = 7;
    bool m_hidden = true;
    bool m_faderListened = false;
    int32_t m_seen[4] = {0, 0, 0, 0};
    CWOX_ToolTip m_toolTip;
    char m_tipBuffer[256] = {};
    RECT m_stripPlace{0, 0, 100, 100};
    bool m_stripPlaced = false;
};
