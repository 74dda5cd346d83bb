// Export presets: saved state blocks of one exporter (its IWOXStatus block, unchanged, no header)
// in files "*.prs" (shipped with the program) and "*.pru" (the user's own), one folder per export
// type and sub-type under "Default/Presets/" of the content folder. A "translation.ini" beside the
// files gives their display names (section = file title, key "name").
#pragma once

#include "Formate/ExportInterfaces.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

class CWOXIniFileReader;

// The largest preset file.
#define EXPORT_PRESET_MAX_SIZE 0x2000000u

// SExportPresetData flags.
#define EXPORT_PRESET_SYSTEM 0x1u
#define EXPORT_PRESET_READONLY 0x2u

// LoadList flags.
#define EXPORT_PRESETS_NO_FILES 0x4u
// Load flags.
#define EXPORT_PRESET_RESET_ON_FAILURE 0x10u
// Save flags.
#define EXPORT_PRESET_REPLACE 0x1u
#define EXPORT_PRESET_NO_ASK 0x2u

struct SExportPresetData {
    char path[MAX_PATH]; // empty: a deleted entry
    char name[MAX_PATH]; // display name
    uint32_t flags;
};

// "Avi", "MPEG", ... of an export type, "0x%x" for an unknown one.
std::string ExportTypeFolderName(uint32_t type);
// "DVD", "VCD", ... of a sub-type (the low byte of the exporter flags), empty for 0 and 67.
std::string ExportSubTypeFolderName(uint32_t subType);
// "<type>[-<sub>]/" of a type and sub-type.
std::string ExportPresetFolderName(uint32_t type, uint32_t subType);
// The preset folder of a type and sub-type: "Default/Presets/<type>[-<sub>]/"; empty when there is
// no content folder.
std::string GetPresetFolder(uint32_t type, uint32_t subType);
// folder + "/" + name without doubled separators; false when it does not fit in size characters.
bool JoinPresetPath(char* out, size_t size, const char* folder, const char* name);
// The shipped presets (the program's data folder "Presets/<folder>") copied into the preset
// folder where it does not have them yet.
void InstallShippedPresets(uint32_t type, uint32_t subType);

class CExportPresets {
public:
    CExportPresets();
    virtual ~CExportPresets();
    CExportPresets(const CExportPresets&) = delete;
    CExportPresets& operator=(const CExportPresets&) = delete;

    virtual HRESULT Apply(int index, IUnknown* exporter, uint32_t flags);
    virtual HRESULT Delete(int index);
    // path holds MAX_PATH characters.
    virtual HRESULT Save(char* path, IUnknown* exporter, uint32_t flags);
    virtual HRESULT SaveEntry(const SExportPresetData* entry, IUnknown* exporter, uint32_t flags);
    virtual HRESULT SaveIndex(int index, IUnknown* exporter, uint32_t flags);
    virtual HRESULT GetPresetData(int index, void* buffer, uint32_t* size, uint32_t flags);
    virtual HRESULT LoadList(uint32_t type, uint32_t subType, uint32_t flags);
    virtual void Clear();
    virtual int GetCount() const;
    virtual HRESULT GetEntry(int index, SExportPresetData* out) const;
    virtual HRESULT GetName(int index, std::string* out) const;
    virtual void GetFolder(std::string* out) const;
    // 0 with the chosen path, 1 when the user cancelled. path holds MAX_PATH characters.
    virtual HRESULT AskSavePath(char* path);
    virtual HRESULT Reserved();
    virtual HRESULT ScanFiles(const char* extension, CWOXIniFileReader* translation);

    uint32_t GetType() const { return m_type; }
    uint32_t GetSubType() const { return m_subType; }
    // The entry of the first candidate path (letter case aside) whose file holds exactly the
    // exporter's current state block, or -1; empty or null candidates are passed over.
    int FindMatchingPreset(IUnknown* exporter, uint32_t exporterFlags,
                           std::initializer_list<const char*> candidates) const;

    // Loads the preset (a path, a name in "Default", or a name in the exporter's preset folder).
    static HRESULT Load(const char* name, IUnknown* exporter, uint32_t exporterFlags, uint32_t flags);
    // The whole file in a new buffer (delete[] by the caller); a buffer held before is freed first.
    static HRESULT GetData(const char* path, uint8_t** buffer, uint32_t* size, uint32_t flags);
    // With a null buffer *size receives the file size; else *size must equal it.
    static HRESULT GetDataFromFile(const char* path, void* buffer, uint32_t* size, uint32_t flags);
    // 0 with the path, 1 (empty path) when no file exists, E_FAIL without room.
    static HRESULT ResolvePresetPath(const char* name, char* out, size_t size, IUnknown* exporter,
                                     uint32_t exporterFlags);

private:
    std::vector<SExportPresetData> m_entries;
    uint32_t m_type = 0;
    uint32_t m_subType = 0;
    std::string m_folder;
};
