#include "dialogs/RemoteControlDialog.h"

#include "win32/rawinput.h"

#include <algorithm>
#include <mutex>

namespace {
std::mutex g_lock;
TRemoteControlRegistry g_registry{nullptr, nullptr, nullptr};
std::vector<IRemoteControlReceiver*> g_receivers;
} // namespace

void SetRemoteControlRegistry(const TRemoteControlRegistry* registry) {
    std::lock_guard<std::mutex> g(g_lock);
    g_registry = registry ? *registry : TRemoteControlRegistry{nullptr, nullptr, nullptr};
}

bool RegisterRemoteControlReceiver(IRemoteControlReceiver* receiver) {
    if (!receiver)
        return false;
    std::lock_guard<std::mutex> g(g_lock);
    if (!g_registry.add || !g_registry.remove || !g_registry.add(receiver))
        return false;
    g_receivers.push_back(receiver);
    return true;
}

bool UnregisterRemoteControlReceiver(IRemoteControlReceiver* receiver) {
    std::lock_guard<std::mutex> g(g_lock);
    auto it = std::find(g_receivers.begin(), g_receivers.end(), receiver);
    if (it == g_receivers.end())
        return false;
    g_receivers.erase(it);
    return g_registry.remove ? g_registry.remove(receiver) : false;
}

int CountRemoteControlReceivers() {
    std::lock_guard<std::mutex> g(g_lock);
    return static_cast<int>(g_receivers.size());
}

bool OfferRemoteControlInput(const MSG& msg, bool digitsAllowed) {
    UINT message = 0;
    LPARAM param = 0;
    switch (msg.message) {
    case WM_KEYDOWN:
        message = WM_KEYDOWN;
        param = static_cast<LPARAM>(msg.wParam);
        break;
    case WM_APPCOMMAND:
        message = WM_APPCOMMAND;
        param = GET_APPCOMMAND_LPARAM(msg.lParam);
        break;
    case WM_INPUT:
        if ((msg.wParam & 0xFF) != RIM_INPUT) // input while the window is in the background is not taken
            return false;
        message = WM_INPUT;
        param = msg.lParam;
        break;
    default:
        return false;
    }
    bool (*input)(UINT, LPARAM, bool) = nullptr;
    {
        std::lock_guard<std::mutex> g(g_lock);
        input = g_registry.input;
    }
    // Called without the lock: the commands it hands out may make dialogs come and go.
    return input && input(message, param, digitsAllowed);
}

void ActOnRemoteControlCommand(HWND dialog, int32_t command, int32_t phase) {
    if (phase != 0 || !dialog || !IsWindow(dialog) || !IsWindowEnabled(dialog))
        return;
    HWND focus = GetFocus();
    const bool focusInside = focus && (focus == dialog || IsChild(dialog, focus));
    if (!focusInside && GetActiveWindow() != dialog)
        return;
    switch (command) {
    case kRemoteExit:
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        break;
    case kRemoteCursorLeft:
    case kRemoteCursorUp:
        SendMessageA(dialog, WM_NEXTDLGCTL, TRUE, FALSE);
        break;
    case kRemoteCursorRight:
    case kRemoteCursorDown:
        SendMessageA(dialog, WM_NEXTDLGCTL, FALSE, FALSE);
        break;
    case kRemoteEnter:
        if (focusInside && focus != dialog)
            SendMessageA(focus, BM_CLICK, 0, 0);
        break;
    default:
        break;
    }
}
