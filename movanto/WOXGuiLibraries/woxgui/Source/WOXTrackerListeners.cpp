#include "WOXTrackerListeners.h"

namespace {
// Event numbers: the mask bit of event n is 1 << n.
constexpr unsigned kChanged = 0, kAdjust = 1, kSized = 2, kDestroyed = 3, kClick = 4, kKeyDown = 6;
constexpr unsigned kPipette = 0;
} // namespace

CTrackerOwnerListenerAccu::~CTrackerOwnerListenerAccu() {
    FireEvent<CTrackerOwnerListener>(kDestroyed,
                                     [](CTrackerOwnerListener* l) { l->OnTrackerOwnerDestroyed(); });
}

void CTrackerOwnerListenerAccu::SendQuadrangleChanged(const CWOX_Sender& sender, const Quadrangle& before,
                                                 const Quadrangle& after, UINT flags) {
    FireEvent<CTrackerOwnerListener>(kChanged, [&](CTrackerOwnerListener* l) {
        l->OnTrackerQuadrangleChanged(sender, before, after, flags);
    });
}

bool CTrackerOwnerListenerAccu::SendAdjustQuadrangle(const CWOX_Sender& sender, int handle,
                                                const Quadrangle& before, Quadrangle* dragged,
                                                bool firstBandStep) {
    bool adjusted = false;
    FireEvent<CTrackerOwnerListener>(kAdjust, [&](CTrackerOwnerListener* l) {
        if (l->OnTrackerAdjustQuadrangle(sender, handle, before, dragged, firstBandStep))
            adjusted = true;
    });
    return adjusted;
}

void CTrackerOwnerListenerAccu::SendOwnerSized(const CWOX_Sender& sender, int width, int height) {
    FireEvent<CTrackerOwnerListener>(
        kSized, [&](CTrackerOwnerListener* l) { l->OnTrackerOwnerSized(sender, width, height); });
}

void CTrackerOwnerListenerAccu::SendClick(const CWOX_Sender& sender, POINT point, const RECT& ownerClient) {
    FireEvent<CTrackerOwnerListener>(
        kClick, [&](CTrackerOwnerListener* l) { l->OnTrackerClick(sender, point, ownerClient); });
}

void CTrackerOwnerListenerAccu::SendKeyDown(const CWOX_Sender& sender, UINT key, bool* handled) {
    FireEvent<CTrackerOwnerListener>(
        kKeyDown, [&](CTrackerOwnerListener* l) { l->OnTrackerKeyDown(sender, key, handled); });
}

void CPipetteOwnerListenerAccu::SendPipetteClicked(const CWOX_Sender& sender, int x, int y) {
    FireEvent<CPipetteListener>(kPipette, [&](CPipetteListener* l) { l->OnPipetteClicked(sender, x, y); });
}
