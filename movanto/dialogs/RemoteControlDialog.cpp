#include "dialogs/RemoteControlDialog.h"

#include <algorithm>
#include <mutex>

namespace {
std::mutex g_lock;
TRemoteControlRegistry g_registry{nullptr, nullptr};
std::vector<IRemoteControlReceiver*> g_receivers;
} // namespace

void SetRemoteControlRegistry(const TRemoteControlRegistry* registry) {
    std::lock_guard<std::mutex> g(g_lock);
    g_registry = registry ? *registry : TRemoteControlRegistry{nullptr, nullptr};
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
