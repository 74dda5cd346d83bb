// Docking of the free windows of a layout: edges snap while a window is dragged, touching edges
// are kept as links, sizing a linked edge sizes the neighbours, moving the main frame carries the
// free windows inside it, and sizing the MDI client scales the free windows inside it.
#pragma once

#include "layout/LayoutTypes.h"

#include <map>
#include <vector>

class CScreenLayoutManager;
class CLayout;
class CLayoutWnd;

#define DOCK_EDGE_LEFT 0
#define DOCK_EDGE_TOP 4
#define DOCK_EDGE_RIGHT 8
#define DOCK_EDGE_BOTTOM 12
#define DOCK_EDGE_NONE 4095

struct CDblRect {
    double left = 0, top = 0, right = 0, bottom = 0;
};

// The edge of a RECT by its byte offset.
int& RectEdge(RECT& rect, int edge);
int RectEdge(const RECT& rect, int edge);

struct DockInfo {
    int edge = DOCK_EDGE_NONE;
    std::map<tLayoutWndID, int> links; // other window -> its linked edge
};

struct DockEdges {
    DockInfo edges[4]; // left, top, right, bottom
    DockEdges();
    DockInfo* Edge(int edge);
};

class CLayoutDockInfo {
public:
    bool Link(tLayoutWndID a, int edgeA, tLayoutWndID b, int edgeB);
    bool Unlink(tLayoutWndID a, int edgeA, tLayoutWndID b, int edgeB);
    bool IsLinked(tLayoutWndID a, int edgeA, tLayoutWndID b, int edgeB, tLayoutWndID excluded, bool chains) const;
    int FindLinkEdge(tLayoutWndID a, int edgeA, tLayoutWndID b) const;
    void Clear() { m_map.clear(); }

private:
    bool IsLinkedVisit(tLayoutWndID a, int edgeA, tLayoutWndID b, int edgeB, tLayoutWndID excluded, int depth) const;
    DockInfo* Find(tLayoutWndID id, int edge);
    const DockInfo* Find(tLayoutWndID id, int edge) const;
    std::map<tLayoutWndID, DockEdges> m_map;
};

struct tTempDockInfo {
    int edge = DOCK_EDGE_NONE;
    CLayoutWnd* window = nullptr;
    int linkedEdge = DOCK_EDGE_NONE;
};

class CLayoutDock {
public:
    CLayoutDock(CScreenLayoutManager* manager, CLayout* layout);

    void OnEnterSizeMove(CLayoutWnd* window);
    void OnSizing(CLayoutWnd* window, UINT sizing, RECT* rect);
    void OnMoving(CLayoutWnd* window, RECT* rect);
    void OnMoved(CLayoutWnd* window, POINT position);
    void OnSized(CLayoutWnd* window);
    void OnExitSizeMove() {}
    void RebuildAllLinks();
    void UpdateLinks(CLayoutWnd* window, const RECT& rect);
    void SnapMovingRect(CLayoutWnd* window, RECT* rect);
    void SnapSizingRect(CLayoutWnd* window, const int* edges, RECT* rect);
    bool ResizeDragged(CLayoutWnd* window, const RECT& rect, const int* edges);
    void CollectDragged(CLayoutWnd* window, const int* edges);
    void MoveContainedWindows(CLayoutWnd* window, POINT oldPosition, POINT newPosition);
    void ScaleInMdiClient(CLayoutWnd* window, const RECT& oldRect, const RECT& newRect);
    static bool CanDock(const CLayoutWnd* a, const CLayoutWnd* b);

    CScreenLayoutManager* m_manager;
    CLayout* m_layout;
    int m_snapDistance = 20;
    CLayoutDockInfo m_links;
    RECT m_startRect{};
    POINT m_startCursor{};
    BYTE m_firstSizingStep = 0;
    std::vector<tTempDockInfo> m_dragged;
    std::map<CLayoutWnd*, POINT> m_lastPoint;
    std::map<CLayoutWnd*, RECT> m_lastRect;
    std::map<CLayoutWnd*, CDblRect> m_relRect;

private:
    bool InWindowSet(const CLayoutWnd* window) const;
    bool InAllowedSet(const CLayoutWnd* window) const;
    // Applies the rectangles in one deferred batch; false (nothing moved) when it failed.
    bool ApplyBatch(const std::vector<std::pair<CLayoutWnd*, RECT>>& moves, bool log);
};
