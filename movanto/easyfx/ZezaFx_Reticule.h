// The guide grid: dotted black lines laid over the monitor's video display window, shaped so that
// only the lines belong to it and clicks between them reach the video below. Its size and shape
// are fixed when it is made.
#pragma once

#include <afxwin.h>

#include <vector>

// The grid of a client rectangle: n = width / 100 lines each way, dividing width and height into
// n + 1 equal parts; none below 100 pixels of width. Each line from (x1, y1) to (x2, y2).
struct GridLine {
    int x1, y1, x2, y2;
};
std::vector<GridLine> ReticuleGridLines(const RECT& client);

class CZezaFx_Reticule : public CWnd {
public:
    // Over the target's client area, as a hidden child of the target's parent; without a target
    // no window is made.
    explicit CZezaFx_Reticule(CWnd* target);
    ~CZezaFx_Reticule() override;
    CWnd* Target() const { return m_target; }

protected:
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnWindowPosChanged(WINDOWPOS* position);
    DECLARE_MESSAGE_MAP()

private:
    void Shape();
    CWnd* m_target;
};
