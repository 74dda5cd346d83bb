// The video component host as the settings dialog sees it: the registered video components with
// their descriptions and flag words (bit 0x1 switches a component off). Until the frame cache
// registers its host, the host holds no components: the dialog's list stays empty and nothing is
// written. Tests install a host of their own.
#pragma once

#include <windows.h>
#include <objbase.h>

#include <string>

#define VIDEO_COMPONENT_OFF 0x1u

struct VideoComponentDescription {
    std::string name;
    GUID classId{};
    GUID category{};
};

class VideoComponentHost {
public:
    virtual ~VideoComponentHost() = default;
    virtual int GetComponentCount() const = 0;
    // False for an index out of range.
    virtual bool GetComponentDescription(int index, VideoComponentDescription* out) const = 0;
    // The flag word of a class id; 0 for an unknown one.
    virtual DWORD GetComponentFlags(const GUID& classId) const = 0;
    // False when the class id is unknown.
    virtual bool SetComponentFlags(const GUID& classId, DWORD flags) = 0;
};

// The registered host, else the empty one (never null).
VideoComponentHost& GetVideoComponentHost();
// Registers the host (null: back to the empty one); the caller keeps it alive while registered.
void SetVideoComponentHost(VideoComponentHost* host);

// The category whose components the settings dialog's box 5401 switches together.
extern const GUID kVideoComponentCategoryOfBox5401;
