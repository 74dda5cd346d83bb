// The video engine's named log categories, whose levels the user sets in the logging console.
#pragma once

class CLoggerRegistryItem;

// "VideoEngine": the output devices and the engine's frame paths.
CLoggerRegistryItem& VideoEngineLog();
// "Video Allocator": reserved for the frame allocator.
CLoggerRegistryItem& VideoAllocatorLog();
// Registers both at start-up (each with level 1 until the user stored another).
void RegisterVideoLoggers();
