// A plug-in graph as the stream's reader and writer see it, over plug-ins whose persisted data
// are plain bytes; the registry entries are the test's.
#pragma once

#include "audio/PlugInPersistence.h"
#include "audio/PlugInRegistry.h"

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace plugintest {

// The reference counts are constants and Release never deletes: the object belongs to the
// unique_ptr of its graph node, and an interface pointer handed out is valid only as long as that
// node keeps it.
class FakePersist final : public IPersistStream {
public:
    FakePersist(CLSID clsid, std::vector<uint8_t> data, uint64_t sizeMax)
        : clsid_(clsid), data(std::move(data)), sizeMax(sizeMax) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        if (riid == IID_IUnknown || riid == IID_IPersistStream) {
            *object = this;
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP GetClassID(CLSID* c) override {
        *c = clsid_;
        return S_OK;
    }
    STDMETHODIMP IsDirty() override { return S_FALSE; }
    STDMETHODIMP Load(IStream* s) override {
        // Replaces the old data and reads until the stream yields nothing, so the stream is
        // consumed to its end: 300 bytes arrive as 256, then 44, then 0. A failure asked for
        // through failLoad is reported only afterwards, with the new data already stored.
        data.clear();
        uint8_t b[256];
        ULONG got = 0;
        while (SUCCEEDED(s->Read(b, sizeof b, &got)) && got > 0)
            data.insert(data.end(), b, b + got);
        return failLoad ? E_UNEXPECTED : S_OK;
    }
    STDMETHODIMP Save(IStream* s, BOOL) override {
        ULONG n = 0;
        return s->Write(data.data(), static_cast<ULONG>(data.size()), &n);
    }
    STDMETHODIMP GetSizeMax(ULARGE_INTEGER* size) override {
        // Answers the configured number, which need not match what Save writes; a test can thus
        // announce a size other than the real one.
        size->QuadPart = sizeMax;
        return S_OK;
    }

    CLSID clsid_;
    std::vector<uint8_t> data;
    uint64_t sizeMax;
    bool failLoad = false;
};

class FakeGraph final : public PersistentGraph {
public:
    struct Node {
        CLSID clsid{};
        std::unique_ptr<FakePersist> persist; // null: no IPersistStream
        uint64_t size = 0;
        WINDOWPLACEMENT placement{};
        int32_t state = PLUGIN_STATE_ACTIVE;
        bool windowOpen = false;
    };
    explicit FakeGraph(int32_t type = 1) : type(type) {}
    // The graph owns whatever blob was put into the pointer that StoredBlob returns by reference.
    ~FakeGraph() { FreeGraphBlob(&blob); }

    // A plug-in as the editor would insert it.
    Node& Add(const CLSID& clsid, std::vector<uint8_t> data, bool persistent = true, uint64_t sizeMax = 0) {
        Node n;
        n.clsid = clsid;
        // A sizeMax of 0 means the real data size. It has to be read here, before the data are
        // moved into the FakePersist below.
        n.size = sizeMax ? sizeMax : data.size();
        if (persistent)
            n.persist = std::make_unique<FakePersist>(clsid, std::move(data), n.size);
        nodes.push_back(std::move(n));
        // The reference points into the vector, so a later Add or InsertStoredPlugIn may
        // invalidate it.
        return nodes.back();
    }

    int32_t GraphType() const override { return type; }
    int32_t GraphKey() const override { return 77; }
    void GetStoredFlags(int32_t* f, int32_t* a, int32_t* b) const override {
        *f = flags;
        *a = value1;
        *b = value2;
    }
    void SetStoredFlags(int32_t f, int32_t a, int32_t b) override {
        flags = f;
        value1 = a;
        value2 = b;
    }
    uint64_t StoredSizeEstimate() const override {
        // A plug-in without a persist object still counts its fixed part: one with 10 bytes and
        // one without persistence give 140 + 214 + 204 = 558.
        uint64_t e = 140;
        for (const Node& n : nodes)
            e += 204 + (n.persist ? n.size : 0);
        return e;
    }
    int32_t PlugInCount() const override { return static_cast<int32_t>(nodes.size()); }
    bool GetPlugIn(int32_t position, PlugIn* out) override {
        // A position out of range is answered with false and leaves *out untouched, whereas the
        // setters go through At, which throws.
        if (position < 0 || position >= PlugInCount())
            return false;
        Node& n = nodes[static_cast<size_t>(position)];
        *out = {n.clsid, n.persist.get(), n.size, n.placement, n.state};
        return true;
    }
    HRESULT InsertStoredPlugIn(int32_t after, int32_t registryIndex) override {
        CLSID clsid{};
        // PlugInClsid gets the zero-based registry index plus one. An unknown or refused index
        // returns 1 before anything is inserted; as an HRESULT that is not negative, so FAILED
        // does not notice it and only a comparison with 0 does.
        if (PlugInClsid(registryIndex + 1, &clsid) != 0 || refused.count(registryIndex))
            return 1;
        Node n;
        n.clsid = clsid;
        n.persist = std::make_unique<FakePersist>(clsid, std::vector<uint8_t>{}, 0);
        // A plug-in inserted while another is solo starts muted, as the graph does.
        for (const Node& o : nodes)
            if (o.state == PLUGIN_STATE_SOLO)
                n.state = PLUGIN_STATE_MUTED;
        // The new node goes right behind position `after`; a negative value means the front, and
        // one past the end is cut to the end. With three nodes, -1 gives 0, 0 gives 1 and 7 gives
        // 3.
        const size_t at = after < 0 ? 0 : std::min(nodes.size(), static_cast<size_t>(after) + 1);
        nodes.insert(nodes.begin() + static_cast<std::ptrdiff_t>(at), std::move(n));
        ++inserts;
        return 0;
    }
    void SetPlugInPlacement(int32_t position, const WINDOWPLACEMENT& p) override {
        At(position).placement = p;
    }
    void ApplyPlugInState(int32_t position, int32_t state) override {
        // Solo mutes all nodes first and then marks its own, so at most this one is solo
        // afterwards. Muting touches just the one node, and any other state, PLUGIN_STATE_ACTIVE
        // included, changes nothing.
        if (state == PLUGIN_STATE_SOLO)
            for (Node& n : nodes)
                n.state = PLUGIN_STATE_MUTED;
        if (state == PLUGIN_STATE_SOLO || state == PLUGIN_STATE_MUTED)
            At(position).state = state;
    }
    void SetPlugInStoredSize(int32_t position, uint64_t size) override { At(position).size = size; }
    HRESULT LoadPlugIn(int32_t position, IStream* s) override {
        Node& n = At(position);
        // failLoadAt must name a node that has a persist object. The flag stays set on that
        // object, so its later loads fail too. A node without persistence succeeds and leaves the
        // stream unread.
        if (failLoadAt == position)
            n.persist->failLoad = true;
        return n.persist ? n.persist->Load(s) : S_OK;
    }
    void OpenPropertyWindow(int32_t position) override { At(position).windowOpen = true; }
    // Resume counts back down, so a value of 0 after an operation shows that the calls were
    // balanced.
    void Suspend() override { ++suspended; }
    void Resume() override { --suspended; }
    void RefreshEditor() override {}
    PersistGraf*& StoredBlob() override { return blob; }

    Node& At(int32_t position) { return nodes.at(static_cast<size_t>(position)); }

    int32_t type;
    int32_t flags = 0, value1 = 0, value2 = 0;
    std::vector<Node> nodes;
    std::set<int32_t> refused; // registry indexes whose insertion fails
    int32_t failLoadAt = -1;
    int32_t inserts = 0;
    int32_t suspended = 0;
    PersistGraf* blob = nullptr;
};

// Registry entries "Plug 0".."Plug n-1" whose CLSIDs TestPlugInClsid gives.
inline CLSID TestPlugInClsid(uint32_t n) {
    CLSID c{};
    // Only Data1 varies with n, which keeps the ids distinct: n = 2 gives 0x51A70002.
    c.Data1 = 0x51A70000u + n;
    c.Data2 = 0x0A0B;
    c.Data3 = 0x0C0D;
    c.Data4[7] = 0x42;
    return c;
}

inline void RegisterTestPlugIns(uint32_t count) {
    ClearPlugInRegistry();
    for (uint32_t i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Plug %u", i);
        AddPlugInToRegistry(name, TestPlugInClsid(i));
    }
}

} // namespace plugintest
