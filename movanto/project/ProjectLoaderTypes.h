// The import controller of the loader's own, used while the media import registers none.
#pragma once

#include <cstdint>

class IFileImportController;

// The import type of the file as that controller answers it: -3 missing (or a folder), -2 empty,
// the program's RIFF kinds, 40 a usable WAVE file, 124 Ogg, 48-50 MIDI, the effect and title files
// by extension, 51 pictures, 45 video, 105 other audio, else 0.
int32_t LoaderImportTypeOfFile(const char* path);
// Registers it unless another controller is registered.
void RegisterLoaderImportController();
bool IsLoaderImportController(const IFileImportController* controller);
