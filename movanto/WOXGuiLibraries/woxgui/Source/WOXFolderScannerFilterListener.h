// The folder filter's listeners: each may keep or drop one scanned entry.
#pragma once

#include "WOXListener.h"

class CWOX_FolderScannerFilterListener : public CWOX_Listener {
public:
    // TRUE keeps the entry. `sender` is the filter; folder and file name are the entry's.
    virtual BOOL OnFilterEntry(void* sender, const char* folder, const char* fileName) {
        (void)sender;
        (void)folder;
        (void)fileName;
        return TRUE;
    }
};

// The filter's accumulator: listeners with their masks, asked for the entry-filter event
// (mask value 1). While a listener is being asked, a nested question is not delivered.
class CWOX_FolderScannerFilterListenerAccu : public CWOX_ListenerAccu {
public:
    enum { kFilterEntryEvent = 0 };

    // Whether a question is being delivered now.
    bool IsAsking() const { return IsDelivering(kFilterEntryEvent); }

protected:
    // TRUE when no listener refused (also without listeners); the walk stops at the first
    // refusal. A nested question answers TRUE.
    BOOL AskFilterEntry(void* sender, const char* folder, const char* fileName) {
        if (IsAsking())
            return TRUE;
        return FireConsent<CWOX_FolderScannerFilterListener>(
                   kFilterEntryEvent,
                   [&](CWOX_FolderScannerFilterListener* listener) {
                       return listener->OnFilterEntry(sender, folder, fileName) != FALSE;
                   })
                   ? TRUE
                   : FALSE;
    }
};
