// Registers the conversion of objects and markers of older files with the project reader.
#pragma once

void RegisterOldFileHooks();
void UnregisterOldFileHooks();
