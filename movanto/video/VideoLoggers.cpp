#include "video/VideoLoggers.h"

#include "core/LoggerRegistry.h"

// Made on first use and kept to the end of the process: lines may be written while static
// objects go away.
CLoggerRegistryItem& VideoEngineLog() {
    static auto* item = new CLoggerRegistryItem("VideoEngine", 1);
    return *item;
}

CLoggerRegistryItem& VideoAllocatorLog() {
    static auto* item = new CLoggerRegistryItem("Video Allocator", 1);
    return *item;
}

void RegisterVideoLoggers() {
    VideoEngineLog();
    VideoAllocatorLog();
}
