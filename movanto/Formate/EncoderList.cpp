/*
 * Builds the list of output formats from a fixed table and finds the texts to show for them. Build
 * turns each table row into an SEncoder, whose name comes from the string resources; Find looks
 * entries up by id. GetEncoderTexts makes a temporary exporter for an entry, has GetExporterTexts
 * query it and falls back to the table's extension. Each SEncoder owns its settings block, so
 * copying an entry copies the block too.
 */
#include "Formate/EncoderList.h"

#include "Formate/ProjectExporter.h"
#include "core/TextHelpers.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace {

// The row order is the list order. The id is also the export type given to GetExportTypeFactory,
// and it must identify the row, since extensions repeat: 38, 39 and 40 are all avi.
const struct {
    int32_t id, nameId;
    const char* extension;
    uint32_t flags;
} kFormats[] = {
    {35, 9220, "bmp", 59}, {37, 9221, "jpg", 60}, {38, 9219, "avi", 0}, {39, 9218, "avi", 0},
    {40, 9217, "avi", 0},  {41, 9215, "mov", 0},  {42, 9214, "wmv", 0}, {43, 9213, "rm", 0},
    {44, 9212, "woxv", 0}, {46, 9211, "mpg", 0},  {58, 9210, "mp4", 0},
};

void Copy(char* out, size_t size, const char* text) {
    std::snprintf(out, size, "%s", text ? text : "");
}

} // namespace

void SEncoder::Init() {
    FreeData();
    id = -1;
    name[0] = 0;
    exporterFlags = 0;
    extension[0] = 0;
}

void SEncoder::CopyFrom(const SEncoder& other) {
    AssignWithoutData(other);
    // The old block is already freed here, so a source without data leaves null. Copying an entry
    // onto itself would lose its block; operator= guards against that.
    SetData(other.data, other.size);
}

void SEncoder::AssignWithoutData(const SEncoder& other) {
    FreeData();
    id = other.id;
    exporterFlags = other.exporterFlags;
    Copy(extension, sizeof extension, other.extension);
    Copy(name, sizeof name, other.name);
}

void SEncoder::SetFromResource(int32_t encoderId, int32_t nameId, const char* ext, uint32_t flags) {
    Init();
    id = encoderId;
    if (nameId > 0)
        Copy(name, sizeof name, LoadResStringDefault(static_cast<UINT>(nameId), ""));
    Copy(extension, sizeof extension, ext);
    exporterFlags = flags;
}

void SEncoder::FreeData() {
    delete[] data;
    data = nullptr;
    size = 0;
}

void SEncoder::SetData(const void* bytes, uint32_t length) {
    if (!bytes || length == 0) {
        if (!bytes)
            return;
        FreeData();
        return;
    }
    // A 16-byte block is overwritten in place by 16 new bytes, but replaced for 24. If the
    // allocation fails, the entry is left without a block, which means the defaults.
    if (length != size)
        FreeData();
    if (!data) {
        data = new (std::nothrow) uint8_t[length];
        if (!data)
            return;
        size = length;
    }
    std::memmove(data, bytes, length);
}

void CEncoders::Build() {
    // The old entries free their settings blocks as they go.
    m_entries.clear();
    // Reserving spares regrowth, which would copy every entry with its block, as SEncoder has no
    // move constructor.
    m_entries.reserve(std::size(kFormats));
    for (const auto& f : kFormats) {
        SEncoder e;
        e.SetFromResource(f.id, f.nameId, f.extension, f.flags);
        m_entries.push_back(e);
    }
}

const SEncoder* CEncoders::Find(int32_t id) const {
    for (const SEncoder& e : m_entries)
        if (e.id == id)
            return &e;
    return nullptr;
}

HRESULT CEncoders::GetExporterTexts(IWOXVideoExport* exporter, std::string* name, std::string* extension,
                                    uint32_t flags) {
    if (!exporter)
        return E_POINTER;
    ExporterStreamInfo info{};
    info.vsi_Size = EXPORTER_STREAM_INFO_SIZE;
    info.vsi_ValidMask = VSI_MASK_EXTENSION;
    info.vsi_Flags = flags;
    if (SUCCEEDED(exporter->GetExportInfo(&info, nullptr)) && extension) {
        std::string ext(info.vsi_Extension, strnlen(info.vsi_Extension, sizeof info.vsi_Extension));
        if (!ext.empty() && ext[0] == '.')
            ext.erase(0, 1);
        *extension = ext;
    }
    // The second query starts from a cleared structure, and its result alone is returned. The
    // extension may therefore be set although the call fails.
    info = ExporterStreamInfo{};
    info.vsi_Size = EXPORTER_STREAM_INFO_SIZE;
    info.vsi_ValidMask = VSI_MASK_EXTENSION | VSI_MASK_DESCRIPTION;
    info.vsi_Flags = flags;
    const HRESULT hr = exporter->GetExportInfo(&info, nullptr);
    if (FAILED(hr))
        return hr;
    const std::string description(info.vsi_Description, strnlen(info.vsi_Description, sizeof info.vsi_Description));
    if (name && (description.empty() || description[0] != '.'))
        *name = description;
    return hr;
}

HRESULT CEncoders::GetEncoderTexts(const SEncoder& entry, std::string* name, std::string* extension,
                                   uint32_t flags) {
    const ExporterFactory factory = GetExportTypeFactory(entry.id);
    IWOXVideoExport* exporter = factory ? factory() : nullptr;
    HRESULT hr = E_FAIL;
    if (exporter) {
        hr = GetExporterTexts(exporter, name, extension, flags);
        exporter->Release();
    }
    // This also runs when no exporter could be made. The caller should pass in an empty string, as
    // leftover text would keep the fallback away.
    if (extension && extension->empty() && entry.extension[0])
        *extension = entry.extension;
    return hr;
}

CEncoders& GetEncoders() {
    // The list is empty until Build is called on it.
    static CEncoders encoders;
    return encoders;
}
