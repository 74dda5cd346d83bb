// The notifier thread of wave output and input: the device threads hand done headers over through
// their fixed rings, and this thread tells the callbacks (posted messages, functions, events).
#include "wave_common.h"

#include <semaphore.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <thread>
#include <vector>

namespace win32::audio {
namespace {

// The notifier's rhythm.
constexpr long kNotifierNs = 2000000;

struct Notifier {
    std::recursive_mutex lock;
    std::vector<NotifiedDevice*> devices;
    sem_t wake;
    bool started = false;
};

Notifier& TheNotifier() {
    static auto* n = [] {
        auto* made = new Notifier; // the thread outlives main
        sem_init(&made->wake, 0, 0);
        return made;
    }();
    return *n;
}

void DeliverAll(Notifier& n) {
    std::lock_guard<std::recursive_mutex> g(n.lock);
    // A function callback may open or close a device meanwhile; a closed one was told already.
    for (size_t i = 0; i < n.devices.size(); ++i)
        n.devices[i]->Deliver();
}

void NotifierThread() {
    Notifier& n = TheNotifier();
    timespec due{};
    clock_gettime(CLOCK_REALTIME, &due);
    for (;;) {
        due.tv_nsec += kNotifierNs;
        if (due.tv_nsec >= 1000000000) {
            due.tv_nsec -= 1000000000;
            ++due.tv_sec;
        }
        if (sem_timedwait(&n.wake, &due) != 0 && errno == EINTR)
            continue;
        clock_gettime(CLOCK_REALTIME, &due);
        DeliverAll(n);
    }
}

} // namespace

std::recursive_mutex& NotifierLock() {
    return TheNotifier().lock;
}

void RegisterNotified(NotifiedDevice* device) {
    Notifier& n = TheNotifier();
    std::lock_guard<std::recursive_mutex> g(n.lock);
    n.devices.push_back(device);
    if (!n.started) {
        n.started = true;
        std::thread(NotifierThread).detach();
    }
}

void UnregisterNotified(NotifiedDevice* device) {
    Notifier& n = TheNotifier();
    std::lock_guard<std::recursive_mutex> g(n.lock);
    n.devices.erase(std::remove(n.devices.begin(), n.devices.end(), device), n.devices.end());
}

void WakeNotifier() {
    sem_post(&TheNotifier().wake);
}

void DeliverOutputNotifications() {
    DeliverAll(TheNotifier());
}

} // namespace win32::audio
