// Listeners of the explorer's path histories and configurations, with their accumulators.
#pragma once

#include "WOXListener.h"

// Events of a path history. Masks: 1 forward entries dropped, 2 navigated, 4 position changed.
class CWOXExplorerPathHistoryListener : public CWOX_Listener {
public:
    virtual void OnForwardEntriesDropped(CWOX_Sender* sender) { (void)sender; }
    virtual void OnHistoryNavigated(CWOX_Sender* sender, const char* path) {
        (void)sender;
        (void)path;
    }
    virtual void OnHistoryPositionChanged(CWOX_Sender* sender, int age) {
        (void)sender;
        (void)age;
    }
};

// An event raised while the same event is being delivered is dropped.
class CWOXExplorerPathHistoryListenerAccu : public CWOX_ListenerAccu {
public:
    enum { kForwardDroppedEvent = 0, kNavigatedEvent = 1, kPositionEvent = 2 };

protected:
    void FireForwardEntriesDropped(CWOX_Sender* sender) {
        FireEvent<CWOXExplorerPathHistoryListener>(
            kForwardDroppedEvent,
            [&](CWOXExplorerPathHistoryListener* l) { l->OnForwardEntriesDropped(sender); });
    }
    void FireHistoryNavigated(CWOX_Sender* sender, const char* path) {
        FireEvent<CWOXExplorerPathHistoryListener>(kNavigatedEvent, [&](CWOXExplorerPathHistoryListener* l) {
            l->OnHistoryNavigated(sender, path);
        });
    }
    void FireHistoryPositionChanged(CWOX_Sender* sender, int age) {
        FireEvent<CWOXExplorerPathHistoryListener>(kPositionEvent, [&](CWOXExplorerPathHistoryListener* l) {
            l->OnHistoryPositionChanged(sender, age);
        });
    }
};

// The place a configuration announces (mask 1).
class CWOX_ExplorerConfigListener : public CWOX_Listener {
public:
    virtual void OnConfigPathChanged(CWOX_Sender* sender, const char* path) {
        (void)sender;
        (void)path;
    }
};

class CWOX_ExplorerConfigListenerAccu : public CWOX_ListenerAccu {
public:
    enum { kPathChangedEvent = 0 };

protected:
    void FireConfigPathChanged(CWOX_Sender* sender, const char* path) {
        FireEvent<CWOX_ExplorerConfigListener>(
            kPathChangedEvent, [&](CWOX_ExplorerConfigListener* l) { l->OnConfigPathChanged(sender, path); });
    }
};
