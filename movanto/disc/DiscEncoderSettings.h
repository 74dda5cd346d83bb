// A disc project remembers its disc type, the encoder module's settings blob and the host's disc
// settings record: as chunks "DPLS", "DPES", "DPSH" of a movie file's disc-project list, under
// "ENCODERSETTINGS" of an ini-format project file, or (the record alone, per disc type) under
// "DiscMaker" of the program's settings file.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

// "%s-%.2x" of a key and a disc type.
std::string DiscSettingsKeyName(const char* key, int32_t type);
// The type a stored disc type reads as (types without a table row read as 0), its encoder preset
// and whether the encoder's blob is stored with it.
int32_t StoredDiscType(int32_t type);
int32_t StoredDiscTypePreset(int32_t type);
bool StoredDiscTypeHasBlob(int32_t type);

// Writes the current disc type, blob and record into the chunk target (the open movie file) or,
// without it, into the ini-format file. 0 or the failure code.
HRESULT SaveDiscEncoderSettings(const char* file, HMMIO target);
// Switches to the disc type of the texts (null: read from the ini-format file) and loads the
// blob and record they hold. 0 or the failure code; the type switch stays when a later step fails.
HRESULT LoadDiscEncoderSettings(const char* file, const char* type, const char* blob, const char* record);
// The record as chunk id of target, as key "SettingsHost" of file, or without file into the
// program's settings file under the current disc type.
HRESULT SaveDiscSettingsRecord(const char* file, HMMIO target, FOURCC id);
HRESULT LoadDiscSettingsRecord(const char* file, const char* record);

// While the host loads or saves a disc project the component may ask for the settings of the file
// it opens; this path (null none) is the one in work.
void SetDiscProjectFileInWork(const char* path);
const char* GetDiscProjectFileInWork();
// Callback 34: 0, or 1 after a failure (the disc type then goes back to 0).
int32_t CBLoadDiscEncoderSettings(void* reserved, const char* file);
