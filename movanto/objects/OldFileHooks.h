// Registers the conversion of objects and markers of older files with the project reader, and
// their size and position geometry with the video engine.
#pragma once

void RegisterOldFileHooks();
void UnregisterOldFileHooks();
