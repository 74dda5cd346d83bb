// The output devices of a mode that shows its picture in several windows: the device records by
// id in the order they were added, the active device and the primary flag, and the device
// actions 0 to 5 over them. A mode keeps its own per-device resources beside the records.
#pragma once

#include "video/VideoModeInterfaces.h"

#include <vector>

class VideoModeDeviceList {
public:
    // Actions 0 to 5; E_NOTIMPL for the others, E_INVALIDARG for an unknown device id,
    // E_POINTER without a record. Adding gives the device a new id (returned in the record).
    HRESULT DoDeviceAction(VideoOutputDeviceInfo* device, int action);
    // The active device's record, or null.
    const VideoOutputDeviceInfo* Active() const;
    size_t Count() const { return m_devices.size(); }
    const VideoOutputDeviceInfo* Find(const GUID& id) const;
    // The effective aspect: the aspect times the view window's width over its height (a zero
    // height counting as 1).
    static double EffectiveAspect(const VideoOutputDeviceInfo& device);

private:
    struct Entry {
        VideoOutputDeviceInfo info;
        bool active;
    };
    Entry* Lookup(const GUID& id);
    void Activate(const GUID& id);
    void ClearOtherPrimaries(const GUID& id);
    std::vector<Entry> m_devices;
};
