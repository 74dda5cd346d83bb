// A video monitor preview for the geometry pages' tests: it records the tracker mode, quadrangle
// and tools the pages ask for and delivers tracker and pipette events to their listeners.
#pragma once

#include "easyfx/ZezaFx_SizePos.h"

#include <utility>

namespace easyfxtest {

// A monitor preview that records what the pages ask of it.
class CFakeTrackerOwner : public CEasyFxTrackerOwner {
public:
    CTrackerOwnerListenerAccu& TrackerListeners() override { return tracker; }
    CPipetteOwnerListenerAccu& PipetteListeners() override { return pipette; }
    int GetTrackerMode() override { return mode; }
    int SetTrackerMode(int m) override {
        ++modeCalls;
        return std::exchange(mode, m);
    }
    bool GetTrackerQuadrangle(Quadrangle* out) override {
        *out = quad;
        return true;
    }
    bool SetTrackerQuadrangle(const Quadrangle& q, int) override {
        quad = q;
        return true;
    }
    bool GetTrackerViewRect(RECT* out) override {
        *out = view;
        return true;
    }
    void SetPipetteMode(bool on) override { pipetteOn = on; }
    void SetRectangleTool(bool on) override { rectangleOn = on; }

    CTrackerOwnerListenerAccu tracker;
    CPipetteOwnerListenerAccu pipette;
    int mode = 0, modeCalls = 0;
    Quadrangle quad{};
    RECT view{0, 0, 384, 216};
    bool pipetteOn = false, rectangleOn = false;
};

inline CFakeTrackerOwner* g_owner = nullptr;
inline CEasyFxTrackerOwner* CurrentOwner() {
    return g_owner;
}

} // namespace easyfxtest
