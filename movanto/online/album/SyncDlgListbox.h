// The two lists of the online album dialog: the row of both (`CWoxOXUSyncDlgTreeViewItem`, a
// media-kind icon or a thumbnail), the list box that lays a pulsing waiting picture with its text
// over the media list while the dialog loads (`CWoxOXUSyncDlgBaseListbox`), and their fixed sizes.
#pragma once

#include "WOXDIB.h"
#include "WOXTLCBaseListbox.h"
#include "WOXTLCViewItem.h"
#include "online/album/AlbumSyncRules.h"

#include <afxwin.h>
#include <win32/commctrl.h>

#include <map>
#include <memory>

class CDIB;

inline constexpr SIZE kSyncDlgMinTrackSize{600, 550};
inline constexpr SIZE kSyncDlgTreeIconSize{16, 16};
inline constexpr SIZE kSyncDlgCheckBoxSize{12, 12};
inline constexpr SIZE kSyncDlgKindIconSize{48, 36};
inline constexpr SIZE kSyncDlgThumbnailArea{70, 52};
inline constexpr SIZE kSyncDlgMediaItemSize{70 + 2 * 12, 52 + 2 * 12};
// The media-kind icons of the explorer's large strip.
int SyncDlgKindIconIndex(int32_t kind);
// The list fonts: the folder tree's (weight 500) and the media list's (weight 700).
LOGFONTA SyncDlgListFont(bool mediaList);

class CWoxOXUSyncDlgTreeViewItem : public CWOX_WOXTLCViewItem {
public:
    CWoxOXUSyncDlgTreeViewItem() = default;
    ~CWoxOXUSyncDlgTreeViewItem() override;

    BOOL DrawPicture(HDC dc, int left, int top, int right, int bottom, UINT flags, RECT* used) override;
    // Folders and albums have the expand button; media do not.
    BOOL MayHaveChildren() override { return m_kind == 0; }

    void SetNode(std::unique_ptr<TOXUNode> node) { m_node = std::move(node); }
    TOXUNode* GetNode() const { return m_node.get(); }
    void SetSourceItem(CWoxOXUSyncDlgTreeViewItem* item) { m_source = item; }
    CWoxOXUSyncDlgTreeViewItem* GetSourceItem() const { return m_source; }
    void SetDisplayMode(int mode) { m_mode = mode; }
    int GetDisplayMode() const { return m_mode; }
    void SetIconList(HIMAGELIST icons) { m_icons = icons; }
    HIMAGELIST GetIconList() const { return m_icons; }
    void SetMediaKind(int32_t kind) { m_kind = kind; }
    int32_t GetMediaKind() const { return m_kind; }
    // Reads the picture at the path as the thumbnail when it is one; otherwise nothing changes.
    bool LoadThumbnail(const char* path);
    bool HasThumbnail() const { return m_thumbnail != nullptr; }

private:
    std::unique_ptr<TOXUNode> m_node;            // folder-tree items
    CWoxOXUSyncDlgTreeViewItem* m_source = nullptr; // media-list items
    std::unique_ptr<CWOX_DIB> m_thumbnail;
    int m_mode = 1; // 1 the folder tree, 2 the media list
    HIMAGELIST m_icons = nullptr;
    int32_t m_kind = 0;
};

class CWoxOXUSyncDlgBaseListbox : public CWOX_WOXTLCBaseListbox {
public:
    CWoxOXUSyncDlgBaseListbox();
    ~CWoxOXUSyncDlgBaseListbox() override;

    // The list at the rectangle, with hover reports after 1000 ms (the tool tips); 0 on success.
    int CreateAndShow(CWnd* parent, const RECT& rect, UINT id);
    // A copy of the picture blended towards the background by the opacity, the key colour left
    // as background; null clears it.
    void SetWaitPicture(const CDIB* picture, COLORREF key, COLORREF background, double opacity);
    RECT GetWaitPictureRect();
    void DrawWaitPicture(HDC dc, const RECT& rect);
    void RedrawWaitPicture();
    // Takes the picture and its text away: the list's control draws its rows again where they lay.
    void RemoveWaitPicture();
    bool HasWaitPicture() const { return m_wait != nullptr; }
    // The blended copies kept for the picture in use (one per opacity of the pulse).
    size_t BlendedCopies() const { return m_blended.size(); }
    COLORREF GetWaitTextColour() const { return m_textColour; }
    LRESULT OnTreeListNotify(WPARAM code, LPARAM record) override;

private:
    HFONT m_font = nullptr;
    CDIB* m_wait = nullptr; // the copy shown, one of m_blended
    // The copies of the picture in use by opacity (in thousandths), for its key and background:
    // the pulse repeats its few opacities, each blended once.
    const CDIB* m_source = nullptr;
    COLORREF m_blendKey = 0, m_blendBackground = 0;
    std::map<int, std::unique_ptr<CDIB>> m_blended;
    COLORREF m_textColour = 0;
    COLORREF m_background = RGB(255, 255, 255);
};

// The waiting text's colour: per channel (1 - opacity) x background + opacity x text, rounded.
COLORREF BlendWaitTextColour(COLORREF background, COLORREF text, double opacity);
// The view record both lists receive.
WOXTLCViewTemplate SyncDlgViewSettings();
