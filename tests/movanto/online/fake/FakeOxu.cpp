// A client module for the host object's tests: its version comes from OXU_FAKE_VERSION
// ("major.minor"), its product record offers pictures, MP3, WMV and MP4; every action it is asked
// to run is logged, and the album actions read the album names through the program's callback.
#include "orveloxu.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// One log serves every client object of this module: RunAction appends to it and FakeOxuTakeLog
// empties it, so entries outlive the client that wrote them until the log is taken.
std::vector<std::string> g_log;

// Both interfaces sit in one object under one reference count. The count starts at 1, which is the
// creator's reference.
struct FakeClient final : IWoxOXU, IWoxOXUProductData {
    LONG refs = 1;
    uint8_t product[525] = {};
    FakeClient() {
        // The record is laid out byte by byte: its size in the first four bytes, the number of
        // types at 265, the types themselves from 269 to 284. memcpy is used because offsets 265
        // and 269 are not aligned for an int32_t.
        const int32_t size = 525;
        std::memcpy(product, &size, 4);
        const int32_t types[] = {1, 2, 4, 11};
        const int32_t count = 4;
        std::memcpy(product + 265, &count, 4);
        std::memcpy(product + 269, types, sizeof types);
    }
    STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
        // Each base brings its own IUnknown, so the cast must name one; CreateOXUInstance hands
        // out the same one. Setting OXU_FAKE_NO_PRODUCT, even to an empty text, hides the product
        // interface.
        if (riid == IID_IUnknown) {
            *out = static_cast<IWoxOXU*>(this);
        } else if (riid == IID_IWoxOXUProductData && !std::getenv("OXU_FAKE_NO_PRODUCT")) {
            *out = static_cast<IWoxOXUProductData*>(this);
        } else {
            *out = nullptr;
            // Leaves before the count goes up, so a refused query owes no Release.
            return E_NOINTERFACE;
        }
        ++refs;
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++refs); }
    STDMETHODIMP_(ULONG) Release() override {
        // The count is kept in a local because the object may be gone by the time it is returned.
        const LONG left = --refs;
        if (left == 0)
            delete this;
        return static_cast<ULONG>(left);
    }
    STDMETHODIMP GetVersionInfo(TOXUVersionInfo* info) override {
        const char* version = std::getenv("OXU_FAKE_VERSION");
        // These defaults stand for whatever sscanf does not read: without the variable the version
        // is 2.1, and "3" alone gives 3.1.
        int major = 2, minor = 1;
        if (version)
            std::sscanf(version, "%d.%d", &major, &minor);
        info->major = major;
        info->minor = minor;
        info->build = 7;
        info->revision = 9;
        return S_OK;
    }
    STDMETHODIMP RunAction(IUnknown* callback, int32_t action, uint32_t flags) override {
        char line[64];
        std::snprintf(line, sizeof line, "action %d flags 0x%x", action, flags);
        g_log.push_back(line);
        if (action == 0 && callback) {
            IWoxOXUCB_AlbumEx* album = nullptr;
            if (SUCCEEDED(
                    callback->QueryInterface(IID_IWoxOXUCB_AlbumEx, reinterpret_cast<void**>(&album)))) {
                int32_t count = 0;
                album->GetAlbumCount(&count);
                for (int32_t a = 0; a < count; ++a) {
                    char name[256];
                    // Set afresh for each album, since the call gets it by pointer and may change
                    // it.
                    int32_t size = sizeof name;
                    if (album->GetAlbumName(a, name, &size) == S_OK)
                        g_log.push_back(std::string("album ") + name);
                }
                album->Release();
            }
        }
        // When the interface is offered, this branch returns the answer of SetMandators itself,
        // and OXU_FAKE_ANSWER is not consulted.
        if (flags == kOxuFlagImpersonations && callback) {
            // The entries of OXU_FAKE_MANDATORS ("size,size,..."), each filled with its number,
            // in a block of OXU_FAKE_BLOCK bytes (default: their sum).
            IWoxOXUCB_Impersonation* imp = nullptr;
            if (SUCCEEDED(
                    callback->QueryInterface(IID_IWoxOXUCB_Impersonation, reinterpret_cast<void**>(&imp)))) {
                std::vector<int32_t> sizes;
                if (const char* list = std::getenv("OXU_FAKE_MANDATORS"))
                    for (const char* at = list; *at;) {
                        char* end = nullptr;
                        sizes.push_back(static_cast<int32_t>(std::strtol(at, &end, 10)));
                        at = *end == ',' ? end + 1 : end;
                    }
                std::vector<uint8_t> block;
                for (size_t i = 0; i < sizes.size(); ++i) {
                    // An entry has at least four bytes, since its size is written over its start.
                    // "40,60" gives 40 bytes filled with 1 and 60 filled with 2, a block of 100; a
                    // size of 2 gives a four-byte entry that still says 2.
                    std::vector<uint8_t> entry(static_cast<size_t>(std::max(sizes[i], 4)),
                                               static_cast<uint8_t>(i + 1));
                    std::memcpy(entry.data(), &sizes[i], 4);
                    block.insert(block.end(), entry.begin(), entry.end());
                }
                const char* limit = std::getenv("OXU_FAKE_BLOCK");
                // Taken before the block grows by 600 bytes, so the default is the true sum.
                // OXU_FAKE_BLOCK changes the size that is claimed, not the bytes that are there.
                const int32_t blockSize = limit ? std::atoi(limit) : static_cast<int32_t>(block.size());
                block.resize(block.size() + 600, 0xEE); // what lies behind the block is not the client's
                const HRESULT hr =
                    imp->SetMandators(block.data(), static_cast<int32_t>(sizes.size()), blockSize);
                imp->Release();
                return hr;
            }
        }
        const char* answer = std::getenv("OXU_FAKE_ANSWER");
        // Base 0 lets the variable be written in decimal or with a leading 0x.
        return answer ? static_cast<HRESULT>(std::strtol(answer, nullptr, 0)) : S_OK;
    }
    STDMETHODIMP RootSlot5() override { return E_NOTIMPL; }
    STDMETHODIMP GetLanguageRecord(TOXULanguageRecord* record) override {
        std::memset(record, 0, sizeof *record);
        return S_OK;
    }
    STDMETHODIMP ProductSlot3() override { return E_NOTIMPL; }
    STDMETHODIMP ProductSlot4() override { return E_NOTIMPL; }
    // The caller gets a pointer into this object, good for as long as the client lives.
    STDMETHODIMP GetProductRecord(int32_t, const void** record) override {
        *record = product;
        return S_OK;
    }
    STDMETHODIMP GetMenuRecord(TOXUMenuRecord* record) override {
        record->size = 516;
        std::snprintf(record->caption1, sizeof record->caption1, "Album en ligne...");
        std::snprintf(record->caption2, sizeof record->caption2, "Communauté vidéo...");
        return S_OK;
    }
};

} // namespace

// The caller takes over the first reference and gives it back with Release.
extern "C" __attribute__((visibility("default"))) IUnknown* CreateOXUInstance() {
    return static_cast<IWoxOXU*>(new FakeClient());
}

// The actions run since the last call, one per line; the log is emptied.
extern "C" __attribute__((visibility("default"))) const char* FakeOxuTakeLog() {
    // Static, so the returned pointer stays good until the next call rewrites the text.
    static std::string text;
    text.clear();
    for (const auto& line : g_log)
        text += line + "\n";
    g_log.clear();
    return text.c_str();
}
