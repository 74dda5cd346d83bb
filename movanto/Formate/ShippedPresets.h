// The presets shipped with the program: the default state blocks of the built-in writers and of
// the MPEG exporter module, one per kind, in the preset folder of the writer's type and sub-type.
#pragma once

#include "Formate/ExportInterfaces.h"

#include <cstdint>
#include <string>
#include <vector>

struct ShippedPresetKind {
    const char* kind;  // "woxv", "dv", "wav", "still-bmp", "still-jpg", "mpeg-dvd", "mpeg-vcd", "mpeg-svcd"
    uint32_t type;     // export type (ExporterStreamInfo type code)
    uint32_t subType;  // low byte of the exporter flags
};

// Every shipped kind.
const std::vector<ShippedPresetKind>& ShippedPresetKinds();
// The kind of a name, or null.
const ShippedPresetKind* FindShippedPresetKind(const char* kind);
// The built-in writer of a kind set to its defaults for the kind (one reference); null for the
// MPEG module's kinds, whose blocks the module's own settings give.
IWOXVideoExport* CreateShippedPresetExporter(const ShippedPresetKind& kind);
// The exporter's IWOXStatus block; the failure code of the query otherwise.
HRESULT GetExporterStatusBlock(IUnknown* exporter, std::vector<uint8_t>* block, uint32_t exporterFlags);
