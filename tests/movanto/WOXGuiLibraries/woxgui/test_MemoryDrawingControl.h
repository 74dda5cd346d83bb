// A control that paints off screen in one colour and logs the mouse events routed to it, and an
// owner that records what the drawing manager tells it.
#pragma once

#include "WOXControlBase.h"
#include "WOXMemoryDrawingManager.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace memtest {

class SolidControl : public CWOX_ControlBase, public CWOXMemoryRCDrawer {
public:
    SolidControl(std::string name, RECT rect, uint32_t bgra, std::vector<std::string>* log = nullptr)
        : m_name(std::move(name)), m_bgra(bgra), m_log(log) {
        SetPosition(rect.left, rect.top);
        SetSize(rect.right - rect.left, rect.bottom - rect.top);
        SetVisibility(0);
    }

    // Fills the surface; a colour with alpha below 255 is drawn premultiplied.
    void RedrawSurface() override {
        ++redraws;
        auto& rc = GetControlRC();
        GetRenderContext();
        if (!rc.GetDC())
            return;
        GdiFlush();
        auto* pixels = reinterpret_cast<uint32_t*>(rc.GetBits());
        for (int i = 0; i < rc.GetWidth() * rc.GetHeight(); ++i)
            pixels[i] = m_bgra;
        rc.SetTransparent((m_bgra >> 24) != 0xFF);
    }
    void HandleMouseEvent(WOXMemoryRCMouseEvent& event, bool routed) override {
        if (m_log)
            m_log->push_back(m_name + ":" + std::to_string(event.type) + (routed ? "" : "!"));
    }
    // What the control sends after its window moved.
    void MoveTo(RECT rect) {
        SetPosition(rect.left, rect.top);
        SetSize(rect.right - rect.left, rect.bottom - rect.top);
        FireDrawerMoved(this, rect);
    }
    void SetOpacityValue(BYTE value) { m_opacity = value; }
    BYTE GetOpacity() const override { return m_opacity; }

    int redraws = 0;

private:
    std::string m_name;
    uint32_t m_bgra;
    std::vector<std::string>* m_log;
    BYTE m_opacity = 255;
};

struct OwnerLog : IWOXMemoryRCDrawingManagerListener {
    void InvalidateArea(const CWOX_Sender& sender, const RECT& rect) override {
        owners.push_back(sender.GetOwner());
        invalidated.push_back(rect);
        if (onInvalidate)
            onInvalidate();
    }
    void PaintBackground(const CWOX_Sender&, CDC* dc, const RECT& rect) override {
        backgroundDC = dc;
        backgroundRect = rect;
    }
    bool QueryManagedDrawing(const CWOX_Sender&) override {
        ++queries;
        return answer;
    }

    std::vector<void*> owners;
    std::vector<RECT> invalidated;
    CDC* backgroundDC = nullptr;
    RECT backgroundRect{0, 0, 0, 0};
    int queries = 0;
    bool answer = false;
    std::function<void()> onInvalidate;
};

// RGB of a render context's pixel (BGRA rows, top first), alpha left out.
inline uint32_t RgbAt(CWOXControlRC& rc, int x, int y) {
    GdiFlush();
    return reinterpret_cast<const uint32_t*>(rc.GetBits())[y * rc.GetWidth() + x] & 0xFFFFFFu;
}

inline bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

} // namespace memtest
