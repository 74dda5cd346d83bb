// One programme of the guide as the broadcast event store hands it on, and the receiver of the
// events read back from the event files (the guide data object). Texts are UTF-8.
#pragma once

#include <afx.h>

#include <cstdint>

struct TWOXEvent {
    CTime start; // left as they are by a new record: their owner sets them
    CTime end;
    CString title;
    CString subtitle;
    CString description;
    CString shortDescription;
    CString moreTexts[9];
    uint32_t featureFlags = 0;
    uint32_t numbers[3] = {};
    char picturePath[260] = {};
};

// Takes ownership of each event handed to it.
class IBroadcastEventSink {
public:
    virtual ~IBroadcastEventSink() = default;
    virtual void AddBroadcastEvent(TWOXEvent* event, int serviceId) = 0;
};
