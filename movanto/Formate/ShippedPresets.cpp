/*
 * Ties preset names to a writer type and sub-type, and reads the state block a writer reports. A
 * name found in the table leads to a new writer, which is put to its defaults through IWOXStatus;
 * the same interface then hands out its block. The table is built on first use and never changed,
 * so pointers into it stay valid until the static is destroyed at program end.
 */
#include "Formate/ShippedPresets.h"

#include "Formate/DVExport.h"
#include "Formate/ExportPresets.h"
#include "Formate/ExportSettingsStore.h"
#include "Formate/JpegVideoExport.h"
#include "Formate/PictureExport.h"
#include "Formate/WAVExport.h"

#include <cstring>

const std::vector<ShippedPresetKind>& ShippedPresetKinds() {
    static const std::vector<ShippedPresetKind> kinds = {
        {"woxv", VSI_TYPE_JPEG_FRAMES, 0},       {"dv", VSI_TYPE_DV, 0},
        {"wav", VSI_TYPE_WAV, 0},                {"still-bmp", VSI_TYPE_PICTURES, PICTURE_CODE_BMP},
        {"still-jpg", VSI_TYPE_PICTURES, PICTURE_CODE_JPEG}, {"mpeg-dvd", VSI_TYPE_MPEG_AUDIO_CODEC, 27},
        {"mpeg-vcd", VSI_TYPE_MPEG_AUDIO_CODEC, 28},      {"mpeg-svcd", VSI_TYPE_MPEG_AUDIO_CODEC, 29}};
    return kinds;
}

const ShippedPresetKind* FindShippedPresetKind(const char* kind) {
    if (!kind)
        return nullptr;
    for (const ShippedPresetKind& k : ShippedPresetKinds())
        if (std::strcmp(k.kind, kind) == 0)
            return &k;
    return nullptr;
}

HRESULT GetExporterStatusBlock(IUnknown* exporter, std::vector<uint8_t>* block, uint32_t exporterFlags) {
    if (!exporter || !block)
        return E_INVALIDARG;
    IWOXStatus* status = nullptr;
    HRESULT hr = exporter->QueryInterface(IID_IWOXStatus, reinterpret_cast<void**>(&status));
    if (FAILED(hr))
        return hr;
    if (!status)
        return E_POINTER;
    int64_t size = 0;
    // Without a buffer this call asks for the size alone; the second call below fills the block.
    hr = status->GetStatus(nullptr, &size, exporterFlags);
    // The size comes from the exporter, so it is bounded before memory is taken for it.
    if (SUCCEEDED(hr) && (size < 0 || size > int64_t(EXPORT_PRESET_MAX_SIZE)))
        hr = E_FAIL;
    if (SUCCEEDED(hr)) {
        block->assign(static_cast<size_t>(size), 0);
        hr = status->GetStatus(block->data(), &size, exporterFlags);
        // A different length in the second answer would leave the block cut short or padded with
        // zeros, so it counts as a failure. The block is already resized by then: its content
        // counts on success alone.
        if (SUCCEEDED(hr) && size != int64_t(block->size()))
            hr = E_FAIL;
    }
    status->Release();
    return hr;
}

IWOXVideoExport* CreateShippedPresetExporter(const ShippedPresetKind& kind) {
    IWOXVideoExport* exporter = nullptr;
    switch (kind.type) {
    case VSI_TYPE_JPEG_FRAMES:
        exporter = CreateJpegVideoExport();
        break;
    case VSI_TYPE_DV:
        exporter = CreateC1394Export();
        break;
    case VSI_TYPE_WAV:
        exporter = CreateWAVExport();
        break;
    case VSI_TYPE_PICTURES:
        exporter = CreatePictureExport();
        break;
    // The mpeg kinds end here and give null.
    default:
        break;
    }
    if (!exporter)
        return nullptr;
    IWOXStatus* status = nullptr;
    if (FAILED(exporter->QueryInterface(IID_IWOXStatus, reinterpret_cast<void**>(&status))) || !status) {
        // The new writer's reference is given back on failure, so the caller gets one reference or
        // none.
        exporter->Release();
        return nullptr;
    }
    // The picture writer takes its sub-type's defaults from a call without a block (the reset flag
    // would stay in its format code).
    const uint32_t reset = kind.type == VSI_TYPE_PICTURES ? kind.subType : kind.subType | EXPORT_STATUS_RESET;
    HRESULT hr = status->SetStatus(nullptr, 0, reset);
    status->Release();
    if (FAILED(hr)) {
        exporter->Release();
        return nullptr;
    }
    return exporter;
}
