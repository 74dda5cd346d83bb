/*
 * Keeps the device records in one vector, in the order of adding, and works on them through
 * DoDeviceAction, which finds a record by its id and copies data in or out. While the list holds a
 * device, exactly one is active: the first one added starts active, activation moves the flag, and
 * removal passes it to the front record. Pointers from Find, Active and Lookup point into the
 * vector, so adding or removing a device can invalidate them.
 */
#include "preview/VideoModeDevices.h"

#include "core/Logger.h"

#include <objbase.h>

#include <cstring>

VideoModeDeviceList::Entry* VideoModeDeviceList::Lookup(const GUID& id) {
    for (Entry& e : m_devices)
        if (IsEqualGUID(e.info.deviceId, id))
            return &e;
    return nullptr;
}

const VideoOutputDeviceInfo* VideoModeDeviceList::Find(const GUID& id) const {
    for (const Entry& e : m_devices)
        if (IsEqualGUID(e.info.deviceId, id))
            return &e.info;
    return nullptr;
}

const VideoOutputDeviceInfo* VideoModeDeviceList::Active() const {
    for (const Entry& e : m_devices)
        if (e.active)
            return &e.info;
    return nullptr;
}

// A 4/3 device with the view window 0, 0, 0.5, 1 gives 4/3 * 0.5 / 1, about 0.67.
double VideoModeDeviceList::EffectiveAspect(const VideoOutputDeviceInfo& d) {
    const double w = d.viewWindow[2] - d.viewWindow[0];
    const double h = d.viewWindow[3] - d.viewWindow[1];
    return d.aspectRatio * w / (h == 0 ? 1.0 : h);
}

void VideoModeDeviceList::Activate(const GUID& id) {
    for (Entry& e : m_devices)
        e.active = false;
    if (Entry* e = Lookup(id)) {
        e->active = true;
        return;
    }
    // All flags are cleared by now, so the front record takes over to keep one device active.
    TraceLog("%s(%d): WARNING! The device should be activated is not present.\n", __FILE__, __LINE__);
    if (!m_devices.empty())
        m_devices.front().active = true;
}

void VideoModeDeviceList::ClearOtherPrimaries(const GUID& id) {
    for (Entry& e : m_devices)
        if (!IsEqualGUID(e.info.deviceId, id))
            e.info.primary = 0;
}

HRESULT VideoModeDeviceList::DoDeviceAction(VideoOutputDeviceInfo* d, int action) {
    // Checked before the pointer, so an action outside the range answers E_NOTIMPL even with a
    // null record. The playback actions 8 and 9 end here too.
    if (action < VMD_ADD || action > VMD_GET_ACTIVE)
        return E_NOTIMPL;
    if (!d)
        return E_POINTER;
    switch (action) {
    case VMD_ADD: {
        Entry e{*d, false};
        e.info.cbSize = sizeof e.info;
        const double* v = e.info.viewWindow;
        // An all-zero view window becomes 0, 0, 1, 1. Left at zero width, it would make
        // EffectiveAspect return 0.
        if (v[0] == 0 && v[1] == 0 && v[2] == 0 && v[3] == 0) {
            e.info.viewWindow[2] = e.info.viewWindow[3] = 1.0;
        }
        // The id is made on the local copy before the list is touched, so a failure adds nothing
        // and leaves the other primary flags alone.
        if (FAILED(CoCreateGuid(&e.info.deviceId)))
            return E_FAIL;
        if (e.info.primary == 1)
            ClearOtherPrimaries(e.info.deviceId);
        const bool first = m_devices.empty();
        m_devices.push_back(e);
        if (first)
            m_devices.back().active = true;
        d->deviceId = e.info.deviceId;
        return S_OK;
    }
    case VMD_UPDATE: {
        Entry* e = Lookup(d->deviceId);
        if (!e)
            return E_INVALIDARG;
        e->info.window = d->window;
        e->info.windowRect = d->windowRect;
        e->info.sourceRect = d->sourceRect;
        std::memcpy(e->info.viewWindow, d->viewWindow, sizeof d->viewWindow);
        e->info.aspectRatio = d->aspectRatio;
        e->info.primary = d->primary;
        if (d->primary == 1)
            ClearOtherPrimaries(d->deviceId);
        return S_OK;
    }
    case VMD_REMOVE: {
        Entry* e = Lookup(d->deviceId);
        if (!e)
            return E_INVALIDARG;
        // Read before the erase, because e points into the vector and no longer refers to this
        // device afterwards.
        const bool wasActive = e->active;
        m_devices.erase(m_devices.begin() + (e - m_devices.data()));
        if (wasActive && !m_devices.empty()) {
            TraceLog(
                "%s(%d): INFO: The active device will be removed, set the first device in list active.\n",
                __FILE__, __LINE__);
            m_devices.front().active = true;
        }
        return S_OK;
    }
    case VMD_GET: {
        const Entry* e = Lookup(d->deviceId);
        if (!e)
            return E_INVALIDARG;
        *d = e->info;
        return S_OK;
    }
    case VMD_ACTIVATE:
        if (!Lookup(d->deviceId))
            return E_INVALIDARG;
        Activate(d->deviceId);
        return S_OK;
    case VMD_GET_ACTIVE: {
        const VideoOutputDeviceInfo* a = Active();
        if (!a)
            return E_FAIL;
        *d = *a;
        return S_OK;
    }
    }
    return E_NOTIMPL;
}
