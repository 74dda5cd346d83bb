// The output formats the batch export offers: one entry per format with its export type, display
// name, default extension, exporter flags and, when the user changed them, the encoder's settings
// block.
#pragma once

#include "Formate/ExportInterfaces.h"

#include <cstdint>
#include <string>
#include <vector>

struct SEncoder {
    int32_t id = -1;
    char name[260] = {};
    uint8_t* data = nullptr; // owned; null: the format's defaults
    uint32_t size = 0;
    uint32_t exporterFlags = 0;
    char extension[256] = {};

    SEncoder() = default;
    SEncoder(const SEncoder& other) { CopyFrom(other); }
    SEncoder& operator=(const SEncoder& other) {
        if (this != &other)
            CopyFrom(other);
        return *this;
    }
    ~SEncoder() { FreeData(); }

    void Init();
    // Id, flags, extension and name, and a copy of the settings block.
    void CopyFrom(const SEncoder& other);
    // The same without the settings block.
    void AssignWithoutData(const SEncoder& other);
    void SetFromResource(int32_t encoderId, int32_t nameId, const char* ext, uint32_t flags);
    const char* GetExtension() const { return extension; }
    void FreeData();
    // Nothing for null data; the block takes a copy of the bytes.
    void SetData(const void* bytes, uint32_t length);
};

class CEncoders {
public:
    virtual ~CEncoders() = default;
    // The list anew in table order; the settings blocks of the entries it replaces are freed.
    void Build();
    // The first entry of the id; valid until the next Build.
    const SEncoder* Find(int32_t id) const;
    const std::vector<SEncoder>& Entries() const { return m_entries; }

    // The exporter's extension (without its point) and description. E_POINTER without exporter.
    static HRESULT GetExporterTexts(IWOXVideoExport* exporter, std::string* name, std::string* extension,
                                    uint32_t flags);
    // The texts of a new exporter of the entry's type; E_FAIL without one. The entry's extension
    // fills in a missing one.
    static HRESULT GetEncoderTexts(const SEncoder& entry, std::string* name, std::string* extension,
                                   uint32_t flags);

private:
    std::vector<SEncoder> m_entries;
};

CEncoders& GetEncoders();
