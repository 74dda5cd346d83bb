/*
 * Owns the mixer's program-wide record, created by the first NSMState call, and the engine's
 * service table, which SetNSMEngineServices replaces as a whole.
 */
#include "NewStyleMixer/nsm_state.h"

#include "WOXGuiLibraries/woxgui/Source/WOXGuiThread.h"
#include "core/ServiceSeams.h"

#include <cmath>

namespace {

NSMEngineServices g_services; // set at start-up

// NaN, infinity and zero give 1.0, so callers can divide by the zoom; a negative factor passes
// unchanged.
double Usable(double zoom) {
    return std::isfinite(zoom) && zoom != 0.0 ? zoom : 1.0;
}

} // namespace

NSMProgramState& NSMState() {
    WOX_ASSERT_GUI_THREAD();
    static NSMProgramState state;
    return state;
}

double NSMZoomX() {
    return Usable(NSMState().zoomX);
}

double NSMZoomY() {
    return Usable(NSMState().zoomY);
}

void NSMSetZoom(double x, double y) {
    NSMProgramState& s = NSMState();
    s.zoomX = Usable(x);
    s.zoomY = Usable(y);
}

void SetNSMEngineServices(const NSMEngineServices& services) {
    NoteServiceSeam("SetNSMEngineServices", true);
    NoteServiceTable("SetNSMEngineServices", &g_services);
    g_services = services;
}

const NSMEngineServices& NSMServices() {
    return g_services;
}
