/*
 * Connects the requesters with the program's title and the remote control. StartRequesterServices
 * sets the title query and the registry before it initializes the requesters, and
 * StopRequesterServices takes these steps back in reverse order. Through the registry a dialog
 * adds its receiver, which is wrapped in a ReceiverConsumer that passes the commands on until the
 * receiver is removed.
 */
#include "shell/RequesterShellServices.h"

#include "audio/RemoteControl.h"
#include "dialogs/RemoteControlDialog.h"
#include "dialogs/RequesterHost.h"
#include "dialogs/RequesterSetup.h"
#include "shell/ProgramSettings.h"

#include <map>
#include <memory>
#include <mutex>

namespace {

// A dialog's receiver as one of the remote control's consumers.
class ReceiverConsumer : public CRemoteControlConsumer {
public:
    explicit ReceiverConsumer(IRemoteControlReceiver* receiver) : m_receiver(receiver) {}
    void OnRemoteControlCommand(int32_t command, int32_t phase) override {
        m_receiver->OnRemoteControlCommand(command, phase);
    }

private:
    // Not owned: the receiver must stay alive until RemoveReceiver has run for it.
    IRemoteControlReceiver* m_receiver;
};

std::mutex g_lock;
// Owns the wrappers, while the remote control is given plain pointers to them; the receiver's
// address is the key for finding its wrapper again.
std::map<IRemoteControlReceiver*, std::unique_ptr<ReceiverConsumer>> g_consumers; // GUI thread only

bool AddReceiver(IRemoteControlReceiver* receiver) {
    std::lock_guard<std::mutex> g(g_lock);
    auto consumer = std::make_unique<ReceiverConsumer>(receiver);
    // Only a registered wrapper enters the map; a refused one is freed on return.
    if (!AddRemoteControlConsumer(consumer.get()))
        return false;
    g_consumers[receiver] = std::move(consumer);
    return true;
}

bool RemoveReceiver(IRemoteControlReceiver* receiver) {
    std::lock_guard<std::mutex> g(g_lock);
    auto it = g_consumers.find(receiver);
    if (it == g_consumers.end())
        return false;
    // Unregister first: the erase below destroys the wrapper the remote control was given.
    const bool removed = RemoveRemoteControlConsumer(it->second.get());
    g_consumers.erase(it);
    return removed;
}

const TRemoteControlRegistry kRegistry = {&AddReceiver, &RemoveReceiver, &HandleRemoteInput};

} // namespace

const TRemoteControlRegistry* RequesterRemoteControlRegistry() {
    return &kRegistry;
}

bool StartRequesterServices() {
    SetRequesterTitleQuery(&GetShortProgramTitle);
    SetRemoteControlRegistry(&kRegistry);
    return InitRequesters() != FALSE;
}

void StopRequesterServices() {
    ExitRequesters();
    SetRemoteControlRegistry(nullptr);
    SetRequesterTitleQuery(nullptr);
}
