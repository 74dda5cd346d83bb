// An encoder module for the disc host's tests: it notes the presets it is put on and keeps the
// settings blob it is given.
#pragma once

#include "Formate/ExportInterfaces.h"
#include "Formate/import/ImportInterfaces.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

// An encoder module that notes the presets it is put on.
class FakeModule : public IWOXVideoExport, public IWOXStatus {
public:
    explicit FakeModule(uint32_t moduleClass) : moduleClass(moduleClass) {}
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        *out = nullptr;
        // IUnknown and IWOXVideoExport get the same pointer, so the module's COM identity stays
        // stable. The casts matter because the two bases sit at different addresses in the object
        // and a void pointer keeps no trace of which one it came from.
        if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IWOXVideoExport))
            *out = static_cast<IWOXVideoExport*>(this);
        else if (IsEqualGUID(iid, IID_IWOXStatus))
            *out = static_cast<IWOXStatus*>(this);
        else
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    // Reaching zero deletes nothing: the object belongs to whoever created it, so its recorded
    // fields can still be read after the last release.
    STDMETHODIMP_(ULONG) Release() override {
        const ULONG left = --refs;
        if (!left)
            ++released;
        return left;
    }
    STDMETHODIMP PrepareSettings(void*, uint32_t, int32_t, uint32_t, SettingsBlob*) override { return S_OK; }
    STDMETHODIMP SetAudioFormat(const WAVEFORMATEX*, uint32_t) override { return S_OK; }
    STDMETHODIMP GetExportInfo(ExporterStreamInfo*, SettingsBlob*) override { return E_NOTIMPL; }
    STDMETHODIMP InitWriter(const char*, BITMAPINFOHEADER*, uint64_t, const WAVEFORMATEX*,
                            uint32_t) override {
        return E_NOTIMPL;
    }
    STDMETHODIMP Finish() override { return S_OK; }
    STDMETHODIMP WriteVideoFrame(uint32_t, uint64_t, BITMAPINFOHEADER*, uint32_t*, uint32_t) override {
        return E_NOTIMPL;
    }
    STDMETHODIMP WriteAudioBuffer(uint32_t, uint64_t, const short*, uint32_t, uint32_t*, uint32_t) override {
        return E_NOTIMPL;
    }
    STDMETHODIMP WriteProprietaryData(uint32_t, uint64_t, const void*, uint32_t, uint32_t) override {
        return E_NOTIMPL;
    }
    STDMETHODIMP PlayExportedFile() override { return E_NOTIMPL; }
    // The settings blob, when the test gave the module one.
    STDMETHODIMP GetStatus(void* block, int64_t* size, uint32_t) override {
        if (!size)
            return E_POINTER;
        // Without a blob the size is set to zero as well as the call failing, so a caller that
        // looks only at the size sees nothing to fetch.
        if (blob.empty()) {
            *size = 0;
            return E_NOTIMPL;
        }
        // A null block asks for the size only. With a 12-byte blob, a null block gives 12 and
        // S_OK, while a block with size 8 gives E_FAIL, copies nothing and leaves the 8 as it was.
        if (block) {
            if (*size < static_cast<int64_t>(blob.size()))
                return E_FAIL;
            std::memcpy(block, blob.data(), blob.size());
        }
        *size = static_cast<int64_t>(blob.size());
        return S_OK;
    }
    STDMETHODIMP SetStatus(const void* block, int64_t size, uint32_t code) override {
        if (throws)
            throw std::runtime_error("module fault");
        // No block and size 0 means the code alone selects a preset; a block with a positive size
        // replaces the blob instead. Other combinations record nothing yet still return S_OK.
        if (!block && size == 0)
            presets.push_back(static_cast<int32_t>(code));
        if (block && size > 0) {
            const auto* bytes = static_cast<const uint8_t*>(block);
            blob.assign(bytes, bytes + size);
            blobPresets.push_back(static_cast<int32_t>(code));
        }
        return S_OK;
    }
    STDMETHODIMP SetHostInfo(const WOXHostInfo*) override { return S_OK; }

    uint32_t moduleClass;
    // Starts at one for the creator's own reference, so a single Release without any AddRef
    // already counts in released.
    ULONG refs = 1;
    int released = 0;
    // Makes SetStatus throw before it records anything.
    bool throws = false;
    std::vector<int32_t> presets;
    std::vector<uint8_t> blob;
    std::vector<int32_t> blobPresets; // the presets a blob was set with
};

