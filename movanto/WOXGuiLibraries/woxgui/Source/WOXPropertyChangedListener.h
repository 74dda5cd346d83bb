// Property-change notifications of controls.
#pragma once

#include "WOXListener.h"

// Codes passed with PropertyChanged.
enum : int {
    WOX_PROPERTY_FLAGS = 6,
    WOX_PROPERTY_POSITION = 7,
    WOX_PROPERTY_SIZE = 8,
    WOX_PROPERTY_TEXT = 13,
    WOX_PROPERTY_VALUE = 18,
    WOX_PROPERTY_DEFAULT_VALUE = 19,
    WOX_PROPERTY_MINIMUM = 20,
    WOX_PROPERTY_MAXIMUM = 21,
};

class CWOXPropertyChangedListener : public CWOX_Listener {
public:
    virtual void PropertyChanged(const CWOX_Sender& /*sender*/, int /*code*/) {}
};

class CWOXPropertyChangedListenerAccu : public CWOX_ListenerAccu {
public:
    // Event number of PropertyChanged: mask bit 0.
    static constexpr unsigned kPropertyChangedEvent = 0;

    // Nothing while a delivery runs on this accumulator or while it is suspended.
    void FirePropertyChanged(const CWOX_Sender& sender, int code) {
        FireEvent<CWOXPropertyChangedListener>(
            kPropertyChangedEvent,
            [&](CWOXPropertyChangedListener* listener) { listener->PropertyChanged(sender, code); });
    }
};
