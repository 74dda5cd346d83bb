// The skinned dialog's side of memory drawing: the handler that makes the dialog's drawing
// manager on first use and forwards to it, and the dialog's answers to the manager's calls
// (invalidation, the background under a control, whether memory drawing is on).
#pragma once

#include "WOXGuiConstants.h"
#include "WOXMemoryDrawingManager.h"
#include "Forward.h"

#include <cstdint>

// Handler option bit: compose and hit-test from the last registered control to the first.
constexpr uint32_t WOXRC_HANDLER_REVERSE_ORDER = 0x1;

class IWOXMemoryRCDrawingHandler {
public:
    virtual ~IWOXMemoryRCDrawingHandler() = default;
    virtual bool RegisterDrawer(IWOXMemoryRCDrawer* drawer) = 0;
    virtual bool UnregisterDrawer(IWOXMemoryRCDrawer* drawer) = 0;
    virtual bool Compose(IWOXMemoryRC* target, const RECT& clip, int32_t mode) = 0;
    // The dialog's memory-drawing flag (WOXBDLG_FLG_USE_CONTROL_BLITTING).
    virtual bool IsMemoryDrawing() const = 0;
};

class CWOXMemoryRCDrawingHandler : public IWOXMemoryRCDrawingHandler {
public:
    // The owner is subscribed to the manager with event mask 0 when the manager is made.
    explicit CWOXMemoryRCDrawingHandler(IWOXMemoryRCDrawingManagerListener* owner, uint32_t options = 0);
    CWOXMemoryRCDrawingHandler(const CWOXMemoryRCDrawingHandler&) = delete;
    CWOXMemoryRCDrawingHandler& operator=(const CWOXMemoryRCDrawingHandler&) = delete;
    // Unsubscribes the owner; the manager goes with its last sharer.
    ~CWOXMemoryRCDrawingHandler() override;

    bool RegisterDrawer(IWOXMemoryRCDrawer* drawer) override;
    bool UnregisterDrawer(IWOXMemoryRCDrawer* drawer) override;
    bool Compose(IWOXMemoryRC* target, const RECT& clip, int32_t mode) override;
    bool IsMemoryDrawing() const override;

    // Options take effect when the manager is made.
    void SetOptions(uint32_t options) { m_dwOptions = options; }
    uint32_t GetOptions() const { return m_dwOptions; }
    // The dialog's flags word; IsMemoryDrawing tests its bit.
    void SetDialogFlags(uint32_t flags) { m_dwDialogFlags = flags; }
    uint32_t GetDialogFlags() const { return m_dwDialogFlags; }

    // Makes the manager on first use.
    SmartPointer<CWOXMemoryRCDrawingManager> GetManager();
    bool HasManager() const { return static_cast<bool>(m_manager); }

private:
    IWOXMemoryRCDrawingManagerListener* m_pOwner;
    uint32_t m_dwOptions;
    uint32_t m_dwDialogFlags = 0;
    SmartPointer<CWOXMemoryRCDrawingManager> m_manager;
};

// The dialog's answers to its manager, for a window with a background layer. Memory drawing is
// whatever the handler's flag says; the background is composed only when it was marked dirty.
class CWOXMemoryRCDialogListener : public IWOXMemoryRCDrawingManagerListener {
public:
    CWOXMemoryRCDialogListener(CWnd* window, const CWOXMemoryRCDrawingHandler* handler);

    // The background layer copied under controls (owner client coordinates); may be null.
    void SetBackgroundLayer(const CWOXDCLayer* layer) { m_pBackground = layer; }

    // Marks the background dirty and invalidates the rectangle, erasing; without WS_CLIPCHILDREN
    // the whole client area.
    void InvalidateArea(const CWOX_Sender& sender, const RECT& rect) override;
    // With WS_CLIPCHILDREN only: the background at the rectangle's position into the DC at 0,0.
    void PaintBackground(const CWOX_Sender& sender, CDC* dc, const RECT& rect) override;
    bool QueryManagedDrawing(const CWOX_Sender& sender) override;

    bool IsBackgroundDirty() const { return m_bDirty; }
    void SetBackgroundDirty(bool dirty) { m_bDirty = dirty; }
    // While painting the background: when dirty, composes the controls' surfaces into the
    // target with blit mode 3 and clears the mark. True when it composed.
    bool ComposeIfDirty(CWOXMemoryRCDrawingHandler& handler, IWOXMemoryRC* target, const RECT& clip);

private:
    CWnd* m_pWindow;
    const CWOXMemoryRCDrawingHandler* m_pHandler;
    const CWOXDCLayer* m_pBackground = nullptr;
    bool m_bDirty = false;
};
