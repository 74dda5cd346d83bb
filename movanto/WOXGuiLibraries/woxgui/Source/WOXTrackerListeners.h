// What a tracker owner (a preview monitor with a quadrangle tracker) tells the pages that edit
// geometry, and the clicks of its colour pipette. Every event carries the sender first; a
// listener registered with mask 0 gets all events, else those whose mask bit is set.
#pragma once

#include "WOXListener.h"
#include "WOXQuadrangleTracker.h"

// Mask bits of the tracker events.
#define TRACKER_EVENT_CHANGED 0x1u
#define TRACKER_EVENT_ADJUST 0x2u
#define TRACKER_EVENT_OWNER_SIZED 0x4u
#define TRACKER_EVENT_OWNER_DESTROYED 0x8u
#define TRACKER_EVENT_CLICK 0x10u
#define TRACKER_EVENT_KEY_DOWN 0x40u

class CTrackerOwnerListener : public CWOX_Listener {
public:
    virtual void OnTrackerQuadrangleChanged(const CWOX_Sender& /*sender*/, const Quadrangle& /*before*/,
                                            const Quadrangle& /*after*/, UINT /*flags*/) {}
    // True when the listener adjusted the dragged quadrangle itself.
    virtual bool OnTrackerAdjustQuadrangle(const CWOX_Sender& /*sender*/, int /*handle*/,
                                           const Quadrangle& /*before*/, Quadrangle* /*dragged*/,
                                           bool /*firstBandStep*/) {
        return false;
    }
    virtual void OnTrackerOwnerSized(const CWOX_Sender& /*sender*/, int /*width*/, int /*height*/) {}
    virtual void OnTrackerOwnerDestroyed() {}
    virtual void OnTrackerClick(const CWOX_Sender& /*sender*/, POINT /*point*/, const RECT& /*ownerClient*/) {
    }
    virtual void OnTrackerKeyDown(const CWOX_Sender& /*sender*/, UINT /*key*/, bool* /*handled*/) {}
};

// The tracker owner's listener list. Its destructor tells every listener that the owner goes.
class CTrackerOwnerListenerAccu : public CWOX_ListenerAccu {
public:
    ~CTrackerOwnerListenerAccu() override;
    void SendQuadrangleChanged(const CWOX_Sender& sender, const Quadrangle& before, const Quadrangle& after,
                               UINT flags);
    // True when any listener adjusted the quadrangle (later answers do not reset it).
    bool SendAdjustQuadrangle(const CWOX_Sender& sender, int handle, const Quadrangle& before,
                              Quadrangle* dragged, bool firstBandStep);
    void SendOwnerSized(const CWOX_Sender& sender, int width, int height);
    void SendClick(const CWOX_Sender& sender, POINT point, const RECT& ownerClient);
    void SendKeyDown(const CWOX_Sender& sender, UINT key, bool* handled);
};

class CPipetteListener : public CWOX_Listener {
public:
    virtual void OnPipetteClicked(const CWOX_Sender& /*sender*/, int /*x*/, int /*y*/) {}
};

class CPipetteOwnerListenerAccu : public CWOX_ListenerAccu {
public:
    void SendPipetteClicked(const CWOX_Sender& sender, int x, int y);
};
