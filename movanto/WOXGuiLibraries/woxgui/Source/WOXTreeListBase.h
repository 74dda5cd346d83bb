// The tree-list control's interface as its clients hold it: the records it exchanges, the
// listener interface and the chain of interface versions (each appends operations; every
// operation is abstract here). A client creates the control with CreateWOXTreeListCtrl and
// refuses anything older than CWOXTreeListBaseV1_16.
#pragma once

#include "WOXListener.h"
#include "WOXTreeListManager.h"

#include <afxcmn.h>
#include <afxwin.h>

#include <cstddef>
#include <string>

class CHeadCtrlEx;
class CWOX_ScrollBar;
class CWOX_LabelDlg;

// Writes the text of one element for one header column (item data, buffer, buffer size, the
// column key as decimal text, in-out DrawText format).
typedef void (*TLCSubItemTextCallback)(ULONG_PTR itemData, char* buffer, int size, const char* columnKey,
                                       UINT* format);
// Order of two elements by their item data for a column key.
typedef int (*TLCCompareFunc)(ULONG_PTR a, ULONG_PTR b, LPARAM columnKey);

// The extra value of the last notification sent through the general notifier.
struct tagsTLCNBaseMessageData {
    virtual ~tagsTLCNBaseMessageData() = default;
    INT32 extra = 0;
};

// Elements of a mouse, expand, drag or move notification, and the selection list.
struct tagsTLCNItemsData {
    UINT32 size = sizeof(tagsTLCNItemsData);
    INT32 flags = 0; // selection list: 0x2 the owner vetoes a delete; mouse: the extra value
    INT32 count = 0;
    INT32 x = -1; // screen coordinates
    INT32 y = -1;
    TreeElement** items = nullptr;
    INT_PTR extra = 0; // selection list: 1 when any element is movable
};

struct tagsTLCNDrawData {
    UINT32 size = sizeof(tagsTLCNDrawData);
    HDC hdc = nullptr;
    union {
        RECT area; // background parts and overlay
        struct {
            INT32 column;
            const char* text;
            UINT32 format;
        } columnText; // custom-drawn column text
    };
    RECT rect{};
    UINT32 flags = 0;
    TreeElement* element = nullptr;
    tagsTLCNDrawData() : area{} {}
};

struct tagsTLCNMeasureData {
    INT32 reserved0 = 0;
    INT32 reserved1 = 0;
    TreeElement* element = nullptr;
    INT32 width = -1;
    INT32 height = -1;
    INT32 reserved2 = 0;
};

struct tagsTLCNHitTestData {
    TreeElement* element = nullptr;
    POINT point{}; // content coordinates
    RECT rect{};
    UINT32 flags = 0; // the owner sets 0x1 hit, 0x2 miss
};

struct tagsTLCNKeyData {
    UINT32 size = sizeof(tagsTLCNKeyData);
    UINT32 flags = 0; // 0x1 down, 0x2 up, 0x4 system key
    UINT32 virtualKey = 0;
    UINT32 repeatCount = 0;
    UINT32 keyFlags = 0;
};
static_assert(sizeof(tagsTLCNKeyData) == 20);

struct tagsTLCNLabelData {
    UINT32 size = sizeof(tagsTLCNLabelData);
    const char* text = nullptr;
    INT32 reserved[2] = {};
    TreeElement* element = nullptr;
};

// SetOptions / GetOptions: 108 bytes, no pointer.
struct tagsTLCOptions {
    UINT32 size = sizeof(tagsTLCOptions);
    UINT32 mask = 0;
    COLORREF headerLineColor = 0;   // 0x1
    COLORREF headerTextColor = 0;   // 0x2
    INT32 headerShadowOn = 0;       // 0x4
    COLORREF headerShadowColor = 0; // 0x4
    INT32 headerOwnerValue = 0;     // 0x8
    COLORREF treeLineColor = 0;     // 0x20
    COLORREF dropMarkerColor = 0;   // 0x40
    COLORREF faderColor = 0;        // 0x80
    INT32 faderValue1 = 0;          // 0x80
    INT32 faderValue2 = 0;          // 0x80
    LOGFONTA headerFont{};          // 0x100, set only
};
static_assert(sizeof(tagsTLCOptions) == 108 && offsetof(tagsTLCOptions, headerFont) == 48);

// GetModuleInfo: 272 bytes.
struct tagsTLCModuleInfo {
    UINT32 size = sizeof(tagsTLCModuleInfo);
    UINT32 version = 0;
    UINT32 reserved = 0;
    char path[MAX_PATH] = {};
};
static_assert(sizeof(tagsTLCModuleInfo) == 272 && offsetof(tagsTLCModuleInfo, path) == 12);

// Notification codes (the window message's wparam).
enum TLCNotification : UINT {
    TLCN_DRAGOUT = 0,
    TLCN_DROPOUTSIDE = 1,
    TLCN_LBUTTONDOWN = 2,
    TLCN_RBUTTONDOWN = 3,
    TLCN_LBUTTONUP = 4,
    TLCN_RBUTTONUP = 5,
    TLCN_LBUTTONDBLCLK = 6,
    TLCN_RBUTTONDBLCLK = 7,
    TLCN_ITEMCOLLAPSED = 8,
    TLCN_ITEMEXPANDED = 9,
    TLCN_NOTIFY10 = 10,
    TLCN_SELCHANGED = 11,
    TLCN_VIEWMODECHANGED = 12,
    TLCN_METRICSCHANGED = 13,
    TLCN_ITEMSREMOVED = 15,
    TLCN_DELETEKEY = 17,
    TLCN_DRAWBACKGROUND = 18,
    TLCN_DRAWITEM = 19,
    TLCN_CHECKCHANGED = 20,
    TLCN_ITEMSMOVED = 21,
    TLCN_QUERYCURSOR = 22,
    TLCN_QUERYHASCHILDREN = 23,
    TLCN_NOTIFY25 = 25,
    TLCN_KEY = 26,
    TLCN_RESIZED = 27,
    TLCN_MEASUREITEM = 28,
    TLCN_BEGINMOVEITEM = 30,
    TLCN_BEGINCHECK = 31,
    TLCN_SCROLLBUTTON = 32,
    TLCN_FOCUS = 33,
    TLCN_LABELEDITED = 34,
    TLCN_COLUMNCLICK = 35,
    TLCN_HOVER = 36,
    TLCN_PAINTSTART = 37,
    TLCN_DRAWDROPMARKER = 38,
    TLCN_WINDOWREGION = 39,
    TLCN_HITTEST = 40,
    TLCN_PAINTFINISHED = 41,
    TLCN_DRAWOVERLAY = 42,
    TLCN_CUSTOMDRAWTEXT = 43,
};

// The listener interface: every operation gets the sender (the control and its window id) and,
// except the sender-only ones, the notification value.
class CWOXTreeListCtrlListener : public CWOX_Listener {
public:
    ~CWOXTreeListCtrlListener() override = default;
    virtual LRESULT OnDragOut(const CWOX_Sender&, LPARAM) { return 0; }
    virtual void OnDropOutside(const CWOX_Sender&, LPARAM) {}
    virtual void OnLButtonDown(const CWOX_Sender&, LPARAM) {}
    virtual void OnRButtonDown(const CWOX_Sender&, LPARAM) {}
    virtual void OnLButtonUp(const CWOX_Sender&, LPARAM) {}
    virtual void OnRButtonUp(const CWOX_Sender&, LPARAM) {}
    virtual void OnLButtonDblClk(const CWOX_Sender&, LPARAM) {}
    virtual void OnRButtonDblClk(const CWOX_Sender&, LPARAM) {}
    virtual void OnItemCollapsed(const CWOX_Sender&, LPARAM) {}
    virtual void OnItemExpanded(const CWOX_Sender&, LPARAM) {}
    virtual void OnNotify10(const CWOX_Sender&) {}
    virtual void OnSelChanged(const CWOX_Sender&, LPARAM) {}
    virtual void OnViewModeChanged(const CWOX_Sender&) {}
    virtual void OnMetricsChanged(const CWOX_Sender&, LPARAM) {}
    virtual void OnItemsRemoved(const CWOX_Sender&, LPARAM) {}
    virtual void OnDeleteKey(const CWOX_Sender&, LPARAM) {}
    virtual void OnDrawBackground(const CWOX_Sender&, LPARAM) {}
    virtual void OnDrawOverlay(const CWOX_Sender&, LPARAM) {}
    virtual void OnDrawItem(const CWOX_Sender&, LPARAM) {}
    virtual void OnCheckChanged(const CWOX_Sender&, LPARAM) {}
    virtual void OnItemsMoved(const CWOX_Sender&, LPARAM) {}
    virtual LRESULT OnQueryCursor(const CWOX_Sender&, LPARAM) { return 0; }
    virtual LRESULT OnQueryHasChildren(const CWOX_Sender&, LPARAM) { return 1; }
    virtual void OnNotify25(const CWOX_Sender&, LPARAM) {}
    virtual void OnKey(const CWOX_Sender&, LPARAM) {}
    virtual void OnResized(const CWOX_Sender&) {}
    virtual LRESULT OnMeasureItem(const CWOX_Sender&, LPARAM) { return 0; }
    virtual void OnBeginMoveItem(const CWOX_Sender&, LPARAM) {}
    virtual void OnBeginCheck(const CWOX_Sender&) {}
    virtual void OnScrollButton(const CWOX_Sender&, LPARAM) {}
    virtual void OnFocus(const CWOX_Sender&, LPARAM) {}
    virtual void OnLabelEdited(const CWOX_Sender&, LPARAM) {}
    virtual void OnColumnClick(const CWOX_Sender&, LPARAM) {}
    virtual void OnHover(const CWOX_Sender&, LPARAM) {}
};

// The first hundred operations.
class CWOXTreeListBase : public CWnd {
public:
    ~CWOXTreeListBase() override = default;
    virtual BOOL SetSubItemTextCallback(TLCSubItemTextCallback callback) = 0;
    virtual INT_PTR Reserved47() = 0;
    virtual BOOL InsertColumn(int position, LPARAM columnKey) = 0;
    virtual BOOL SetPartRect(UINT part, const RECT* rect) = 0;
    virtual BOOL SetBackgroundBitmap(const BITMAPINFOHEADER* source, const void* bits, BOOL pressed) = 0;
    virtual BOOL SetHoverNotification(BOOL enable, UINT delayMs) = 0;
    virtual BOOL GetItem(TVITEMA* item) = 0;
    virtual BOOL SetItem(TVITEMA* item) = 0;
    virtual BOOL GetItemRect(TreeElement* element, RECT* rect, BOOL ignored) = 0;
    virtual int GetCount() = 0;
    virtual int GetIndent() = 0;
    virtual BOOL SetIndent(int pixels) = 0;
    virtual INT_PTR Reserved58() = 0;
    virtual void Reserved59(INT_PTR) = 0;
    virtual TreeElement* GetNextItem(TreeElement* element, UINT code) = 0;
    virtual TreeElement* GetChildItem(TreeElement* element) = 0;
    virtual TreeElement* GetNextSiblingItem(TreeElement* element) = 0;
    virtual TreeElement* GetPrevSiblingItem(TreeElement* element) = 0;
    virtual TreeElement* GetParentItem(TreeElement* element) = 0;
    virtual TreeElement* GetFirstVisibleItem() = 0;
    virtual TreeElement* GetNextVisibleItem(TreeElement* element) = 0;
    virtual TreeElement* GetPrevVisibleItem(TreeElement* element) = 0;
    virtual TreeElement* GetFirstSelectedItem() = 0;
    virtual TreeElement* GetRootItem() = 0;
    virtual BOOL GetItemText(std::string* out, TreeElement* element) = 0;
    virtual ULONG_PTR GetItemData(TreeElement* element) = 0;
    virtual BOOL SetItemText(TreeElement* element, const char* text) = 0;
    virtual BOOL SetItemData(TreeElement* element, ULONG_PTR value) = 0;
    virtual BOOL ItemHasChildren(TreeElement* element) = 0;
    virtual int GetVisibleCount() = 0;
    virtual COLORREF GetBkColor() = 0;
    virtual COLORREF SetBkColor(COLORREF color) = 0;
    virtual COLORREF GetTextColor() = 0;
    virtual COLORREF SetTextColor(COLORREF color) = 0;
    virtual COLORREF GetSelectionColor() = 0;
    virtual COLORREF SetSelectionColor(COLORREF color) = 0;
    virtual int GetItemHeight() = 0;
    virtual int SetItemHeight(SHORT height) = 0;
    virtual int GetSelectedCount() = 0;
    virtual TreeElement* GetNextSelectedItem(TreeElement* element) = 0;
    virtual BOOL SetFont(CFont* font) = 0;
    virtual BOOL SetStyle(DWORD style) = 0;
    virtual DWORD GetStyle() = 0;
    virtual BOOL SetOptions(const tagsTLCOptions* options) = 0;
    virtual BOOL GetOptions(tagsTLCOptions* options) = 0;
    virtual BOOL GetItemImage(TreeElement* element, int* image, int* selectedImage) = 0;
    virtual BOOL SetItemImage(TreeElement* element, int image, int selectedImage) = 0;
    virtual UINT SetItemState(TreeElement* element, UINT state) = 0;
    virtual UINT GetItemState(TreeElement* element) = 0;
    virtual UINT ChangeItemState(TreeElement* element, UINT set, UINT clear) = 0;
    virtual BOOL SetHeaderTextColor(COLORREF color) = 0;
    virtual BOOL DeleteItem(TreeElement* element) = 0;
    virtual BOOL DeleteAllItems() = 0;
    virtual BOOL RemoveItem(TreeElement* element) = 0;
    virtual BOOL Expand(TreeElement* element, UINT action) = 0;
    virtual BOOL ExpandEx(TreeElement* element, UINT action, BOOL recursive) = 0;
    virtual TreeElement* InsertExistingItem(TreeElement* element, TreeElement* parent,
                                            TreeElement* after) = 0;
    virtual TreeElement* InsertItem(const char* text, ULONG_PTR data, TreeElement* parent,
                                    TreeElement* after) = 0;
    virtual TreeElement* InsertDataItem(ULONG_PTR data, TreeElement* parent, TreeElement* after) = 0;
    virtual TreeElement* InsertTextItem(const char* text, TreeElement* parent, TreeElement* after) = 0;
    virtual TreeElement* InsertItemWithState(const char* text, ULONG_PTR data, UINT state,
                                             TreeElement* parent, TreeElement* after) = 0;
    virtual TreeElement* InsertDataItemWithState(ULONG_PTR data, UINT state, TreeElement* parent,
                                                 TreeElement* after) = 0;
    virtual TreeElement* InsertTextItemWithState(const char* text, UINT state, TreeElement* parent,
                                                 TreeElement* after) = 0;
    virtual INT_PTR Reserved109(INT_PTR, INT_PTR, INT_PTR) = 0;
    virtual BOOL SelectItem(TreeElement* element) = 0;
    virtual BOOL SetFirstVisibleItem(TreeElement* element) = 0;
    virtual TreeElement* HitTest(int x, int y, BOOL* outsidePicture) = 0;
    virtual BOOL EnsureVisible(TreeElement* element) = 0;
    virtual int GetColumnsWidth(int count) = 0;
    virtual CImageList* GetImageList(int kind) = 0;
    virtual CImageList* SetImageList(CImageList* list, int kind) = 0;
    virtual BOOL SetViewMode(int mode) = 0;
    virtual int GetViewMode() = 0;
    virtual BOOL SetCellSize(SIZE* previous, int width, int height) = 0;
    virtual BOOL SetCellSizeAlt(SIZE* previous, int width, int height) = 0;
    virtual BOOL GetCellSize(SIZE* size) = 0;
    virtual int SetFlow(int flow) = 0;
    virtual int GetFlow() = 0;
    virtual BOOL SetImageSize(SIZE* previous, BOOL large, int width, int height) = 0;
    virtual BOOL GetImageSize(SIZE* size, BOOL large) = 0;
    virtual BOOL SortChildren(TreeElement* element, BOOL ascending, BOOL recursive) = 0;
    virtual BOOL SortChildrenByColumn(TreeElement* element, LPARAM columnKey, BOOL ascending,
                                      BOOL recursive) = 0;
    virtual HRESULT GetLastError(int index) = 0;
    virtual INT_PTR Reserved129(INT_PTR, INT_PTR) = 0;
    virtual INT_PTR Reserved130() = 0;
    virtual INT_PTR Reserved131(INT_PTR, INT_PTR, INT_PTR) = 0;
    virtual BOOL SetNotifyTarget(int message, HWND window) = 0;
    virtual INT_PTR Reserved133(INT_PTR, INT_PTR) = 0;
    virtual CHeadCtrlEx* GetHeaderCtrl() = 0;
    virtual INT_PTR Reserved135(INT_PTR) = 0;
    virtual BOOL GetModuleInfo(tagsTLCModuleInfo* info) = 0;
    virtual INT_PTR Reserved137(INT_PTR, INT_PTR) = 0;
    virtual BOOL EnableCheckByMouse(BOOL enable) = 0;
    virtual BOOL EnableDragMove(BOOL enable) = 0;
    virtual BOOL SetFontIndirect(const LOGFONTA* font) = 0;
    virtual int SetViewModeEx(int mode, BOOL force) = 0;
    virtual BOOL RedrawItem(TreeElement* element) = 0;
    virtual BOOL SortChildrenEx(TreeElement* element, BOOL ascending, BOOL recursive, INT_PTR ignored) = 0;
    virtual BOOL SortChildrenByColumnEx(TreeElement* element, LPARAM columnKey, BOOL ascending,
                                        BOOL recursive, TLCCompareFunc compare) = 0;
    virtual int GetScrollButton(BOOL* pressed, RECT* rect) = 0;
};

class CWOXTreeListBaseV1_1 : public CWOXTreeListBase {
public:
    virtual CWOX_LabelDlg* EditLabel(TreeElement* element, const char* text, const RECT* rect) = 0;
    BOOL PreTranslateMessage(MSG* msg) override = 0;
};
class CWOXTreeListBaseV1_2 : public CWOXTreeListBaseV1_1 {
public:
    virtual UINT GetTextFormat() = 0;
    virtual UINT SetTextFormat(UINT flags) = 0;
};
class CWOXTreeListBaseV1_3 : public CWOXTreeListBaseV1_2 {
public:
    virtual BOOL SetExStyle(DWORD exStyle) = 0;
    virtual DWORD GetExStyle() = 0;
};
class CWOXTreeListBaseV1_4 : public CWOXTreeListBaseV1_3 {
public:
    virtual tagsTLCNBaseMessageData* GetNotifyData() = 0;
    virtual CWOX_ScrollBar* GetScrollBar(int which) = 0;
};
class CWOXTreeListBaseV1_5 : public CWOXTreeListBaseV1_4 {
public:
    virtual BOOL HideHeader(BOOL hide) = 0;
    virtual DWORD ChangeFaderStyle(BOOL horizontal, BOOL second, DWORD set, DWORD clear) = 0;
    virtual DWORD GetFaderStyle(BOOL horizontal, BOOL second) = 0;
};
class CWOXTreeListBaseV1_6 : public CWOXTreeListBaseV1_5 {
public:
    virtual BOOL ShowGridDropMarker(int x, int y) = 0;
    virtual BOOL GetPartRect(UINT part, RECT* rect) = 0;
};
class CWOXTreeListBaseV1_7 : public CWOXTreeListBaseV1_6 {
public:
    virtual BOOL SetCornerSize(SIZE size) = 0;
    virtual BOOL GetCornerSize(SIZE* size) = 0;
};
class CWOXTreeListBaseV1_8 : public CWOXTreeListBaseV1_7 {
public:
    virtual BOOL GetPaintPosition(int* rowIndex, int* depth) = 0;
};
class CWOXTreeListBaseV1_9 : public CWOXTreeListBaseV1_8 {
public:
    virtual COLORREF SetMarkedTextColor(COLORREF color) = 0;
    virtual COLORREF GetMarkedTextColor() = 0;
};
class CWOXTreeListBaseV1_10 : public CWOXTreeListBaseV1_9 {
public:
    virtual BOOL SetItemMargins(TreeElement* element, const RECT* margins) = 0;
    virtual BOOL GetItemContentRect(TreeElement* element, RECT* rect) = 0;
    virtual BOOL SetItemMarginsFromClip(TreeElement* element, const RECT* clip) = 0;
};
class CWOXTreeListBaseV1_11 : public CWOXTreeListBaseV1_10 {
public:
    virtual TreeElement* GetLastVisibleItem() = 0;
    virtual BOOL ResetItemHeights(TreeElement* element) = 0;
};
class CWOXTreeListBaseV1_12 : public CWOXTreeListBaseV1_11 {
public:
    virtual BOOL SetScrollPosition(POINT point, BOOL redraw) = 0;
    virtual POINT GetScrollPosition() = 0;
};
class CWOXTreeListBaseV1_13 : public CWOXTreeListBaseV1_12 {
public:
    virtual BOOL GetContentSize(SIZE* size) = 0;
    virtual BOOL CalcWindowRect(RECT* rect) = 0;
};
class CWOXTreeListBaseV1_14 : public CWOXTreeListBaseV1_13 {
public:
    virtual BOOL EnsureVisibleEx(TreeElement* element, BOOL smooth) = 0;
};
class CWOXTreeListBaseV1_15 : public CWOXTreeListBaseV1_14 {
public:
    virtual BOOL RemoveItemQuiet(TreeElement* element) = 0;
};
class CWOXTreeListBaseV1_16 : public CWOXTreeListBaseV1_15 {
public:
    virtual BOOL SetItemCustomDraw(TreeElement* element, INT_PTR ignored, BOOL on) = 0;
};

// The creation pair. The full form takes the resource ids of the default button images and
// of the two drag cursors (0: none).
CWOXTreeListBase* CreateWOXTreeListCtrl(CWnd* parent, const RECT& rect, const char* backgroundFile,
                                        const char* pressedFile, UINT id, UINT imageListId, UINT dropCursorId,
                                        UINT noDropCursorId);
BOOL DestroyWOXTreeListCtrl(CWOXTreeListBase* control);

// The entry points other subsystems bind by name from the library "WOXTLC": the four-argument
// form (parent, rectangle, background file, pressed file; the window id is the first unused one
// of the parent), the form with a window id, and the destruction.
typedef CWOXTreeListBase* (*PFN_CreateWOXTreeListCtrl)(CWnd* parent, const RECT* rect,
                                                       const char* backgroundFile, const char* pressedFile);
typedef CWOXTreeListBase* (*PFN_CreateWOXTreeListCtrl_ID)(CWnd* parent, const RECT* rect,
                                                          const char* backgroundFile, const char* pressedFile,
                                                          UINT id);
typedef BOOL (*PFN_DestroyWOXTreeListCtrl)(CWOXTreeListBase* control);
// Makes LoadLibraryA("WOXTLC") and GetProcAddress answer those entry points in process.
void RegisterWOXTLCModule();
