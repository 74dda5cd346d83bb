// The frame grabber ("FrameGrab.ax" of "RegModule", "FrameGrab Filter"): a video pass-through
// that hands the next sample passing it to the snapshot callback registered through its
// callback control, once, and the snapshot callback's interface.
#pragma once

#include <amvideo.h>
#include <dshow.h>

// {8AB3F8C7-4AEB-4F2F-94E6-10A986B6F522}
DEFINE_GUID(CLSID_FrameGrabFilter, 0x8AB3F8C7, 0x4AEB, 0x4F2F, 0x94, 0xE6, 0x10, 0xA9, 0x86, 0xB6, 0xF5,
            0x22);
// {8AB3F8C6-4AEB-4F2F-94E6-10A986B6F522}
DEFINE_GUID(IID_IQZGrabberCallbackControl, 0x8AB3F8C6, 0x4AEB, 0x4F2F, 0x94, 0xE6, 0x10, 0xA9, 0x86, 0xB6,
            0xF5, 0x22);
// {12A9BBAE-47A2-41A1-8501-45E87E864ADB}
DEFINE_GUID(IID_ISnapShot, 0x12A9BBAE, 0x47A2, 0x41A1, 0x85, 0x01, 0x45, 0xE8, 0x7E, 0x86, 0x4A, 0xDB);

// The snapshot callback: the grabbed sample, and the formats of the grabber's input (its media
// type and video header, which stay valid while the grabber is connected).
struct ISnapShot : public IUnknown {
    STDMETHOD(BufferCB)(IMediaSample* sample) PURE;
    STDMETHOD(SetFormats)(const AM_MEDIA_TYPE* type, const VIDEOINFOHEADER* header) PURE;
};

// The grabbing filter's callback control: the next sample goes to the callback given (null:
// none). The grabber holds a reference to the callback until it has handed over the sample or
// the callback is replaced; when connected it hands its formats to the callback at once
// (SetFormats), before the sample. VFW_E_NOT_CONNECTED when the input is not connected.
struct IQZGrabberCallbackControl : public IUnknown {
    STDMETHOD(SetSnapshotCallback)(ISnapShot* callback) PURE;
};
