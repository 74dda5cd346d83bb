// The stored form of a plug-in chain. Every count read from a stream is checked against what is
// left of the chunk or blob before anything is copied: a record that announces more than is
// left is a short stream, and the plug-ins read before it stay.
#include "audio/PlugInPersistence.h"

#include "audio/PlugInRegistry.h"
#include "core/TextHelpers.h"
#include "win32/fileapi.h"
#include "win32/sysinfo.h"

#include <algorithm>
#include <cstring>

// Turns a plug-in chain into a block of bytes and back. WriteGraph emits the header id, the flags,
// a record per plug-in and the end id, then zero filler; ReadRecords takes this layout from a blob
// or a file chunk, while ReadNamedRecords and ReadHeaderless take two others. The readers draw on
// a Source, which refuses to pass the bytes it has left, and rebuild the chain through
// PersistentGraph. A PersistGraf owns its global block, whether it hangs on a graph, in the
// clipboard or with a caller, and FreeGraphBlob ends it. The chain hooks pick the layout from a
// chunk's first bytes.
const GUID kGraphStreamHeaderId = {
    0x13A31AC0, 0x2B0A, 0x11D3, {0x9A, 0x35, 0xAA, 0xFB, 0xE3, 0xAD, 0x7A, 0x1A}};
const GUID kGraphStreamEndId = {0x5FC5E9C0, 0x683F, 0x11D2, {0x9A, 0x34, 0xE5, 0x3A, 0xE9, 0x12, 0x6B, 0x0A}};

namespace {

// The flags word and its two values, four bytes each; written as the count in front of them.
constexpr uint32_t kFlagsBytes = 12;
// 44 + 4 + 8 bytes. A plug-in with 100 bytes of data gets the length field 156; the reader goes by
// n, not by this length.
constexpr uint32_t kRecordFixedBytes = 56; // placement, state and n after the length field
// Least filler behind the end id. It must hold at least the four bytes that the blob reader takes
// as a length before it looks at the id.
constexpr uint64_t kBlobSlack = 92;
constexpr int32_t kMonoProcessing = 1;
const char kMissingText[] =
    "Error loading DirectX filter graph !\nOne or more DirectX Plugins saved with this "
    "project are not installed or initialization failed !";

// The placement is stored as raw memory, so a different size would shift the fields behind it.
static_assert(sizeof(WINDOWPLACEMENT) == 44);

PersistGraf* g_clipboard[2] = {}; // the chain clipboard of the editor's commands: GUI thread only

// A bounded run of bytes: memory or the rest of a file chunk.
class Source {
public:
    // Each operation either does all n bytes and answers true, or answers false; callers stop at
    // the first false read.
    virtual ~Source() = default;
    virtual bool Read(void* out, uint64_t n) = 0;
    virtual bool Skip(uint64_t n) = 0;
    virtual bool Back(uint64_t n) = 0;
    virtual uint64_t Left() const = 0;
    template <class T> bool Get(T* v) { return Read(v, sizeof *v); }
    // n bytes into a new global block and a stream over it (the stream owns the block).
    IStream* Take(uint64_t n) {
        if (n > Left())
            return nullptr;
        // At least one byte is requested, because a moveable allocation of zero bytes gives a
        // discarded block that cannot be locked.
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<SIZE_T>(std::max<uint64_t>(n, 1)));
        if (!h)
            return nullptr;
        void* p = GlobalLock(h);
        const bool ok = p && Read(p, n);
        GlobalUnlock(h);
        IStream* s = nullptr;
        // TRUE makes the stream free the block on its last Release. Until the stream exists the
        // block is still ours, so this path frees it.
        if (!ok || FAILED(CreateStreamOnHGlobal(h, TRUE, &s)) || !s) {
            GlobalFree(h);
            return nullptr;
        }
        ULARGE_INTEGER size{};
        size.QuadPart = n;
        // Without this the plug-in could read past its n bytes into the allocation's rounding;
        // with n = 0 it would see the one byte asked for above.
        s->SetSize(size); // the block may be larger than the data
        return s;
    }
};

class MemorySource final : public Source {
public:
    MemorySource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool Read(void* out, uint64_t n) override {
        // Comparing with what is left, not adding n to at_, keeps a huge n from wrapping round. It
        // also makes the casts to size_t below lossless.
        if (n > Left())
            return false;
        std::memcpy(out, data_ + at_, static_cast<size_t>(n));
        at_ += static_cast<size_t>(n);
        return true;
    }
    bool Skip(uint64_t n) override {
        if (n > Left())
            return false;
        at_ += static_cast<size_t>(n);
        return true;
    }
    bool Back(uint64_t n) override {
        if (n > at_)
            return false;
        at_ -= static_cast<size_t>(n);
        return true;
    }
    uint64_t Left() const override { return size_ - at_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

class FileSource final : public Source {
public:
    // The budget is the smaller of the limit and the rest of the file: at offset 400 of 1000
    // bytes, a limit of 900 gives 600. If a query fails it stays 0 and the first read of a field
    // fails.
    FileSource(HANDLE file, uint64_t limit) : file_(file) {
        LARGE_INTEGER size{}, here{}, zero{};
        if (file && GetFileSizeEx(file, &size) && SetFilePointerEx(file, zero, &here, FILE_CURRENT) &&
            size.QuadPart >= here.QuadPart)
            left_ = std::min<uint64_t>(limit, static_cast<uint64_t>(size.QuadPart - here.QuadPart));
    }
    bool Read(void* out, uint64_t n) override {
        // ReadFile takes a 32-bit count, so a larger n is refused, not cut.
        if (n > left_ || n > 0xFFFFFFFFu)
            return false;
        DWORD got = 0;
        if (!ReadFile(file_, out, static_cast<DWORD>(n), &got, nullptr) || got != n)
            return false;
        left_ -= n;
        done_ += n;
        return true;
    }
    bool Skip(uint64_t n) override {
        if (n > left_)
            return false;
        LARGE_INTEGER move{};
        move.QuadPart = static_cast<LONGLONG>(n);
        if (!SetFilePointerEx(file_, move, nullptr, FILE_CURRENT))
            return false;
        left_ -= n;
        done_ += n;
        return true;
    }
    bool Back(uint64_t n) override {
        // Going back is limited to bytes passed since construction, so the position cannot move in
        // front of the chunk.
        if (n > done_)
            return false;
        LARGE_INTEGER move{};
        move.QuadPart = -static_cast<LONGLONG>(n);
        if (!SetFilePointerEx(file_, move, nullptr, FILE_CURRENT))
            return false;
        left_ += n;
        done_ -= n;
        return true;
    }
    uint64_t Left() const override { return left_; }

private:
    HANDLE file_;
    uint64_t left_ = 0;
    uint64_t done_ = 0;
};

// The registry value of the CLSID (2 for the first entry), or 0 when it is not installed.
int32_t RegistryValue(const CLSID& clsid) {
    int32_t value = 0;
    return PlugInIndexFromClsid(clsid, &value) == 0 ? value : 0;
}

// Decides whether a restored plug-in's property window opens again; a zeroed placement does not
// open one.
bool ShowsWindow(const WINDOWPLACEMENT& p) {
    return p.showCmd == 1 || p.showCmd == 5; // SW_SHOWNORMAL, SW_SHOW
}

// Takes the four numbers after the header id and sets the flags before any plug-in goes in. For
// types 2 to 4 the mono bit is cleared: stored flags of 3 arrive as 2. On a short read the graph
// keeps its flags.
void ReadFlags(Source& in, PersistentGraph* graph, int32_t type, bool* ok) {
    uint32_t count = 0;
    int32_t flags = 0, v1 = 0, v2 = 0;
    *ok = in.Get(&count) && in.Get(&flags) && in.Get(&v1) && in.Get(&v2);
    if (!*ok)
        return;
    // Offline graphs never take mono processing from storage.
    if (type >= 2 && type <= 4)
        flags &= ~kMonoProcessing;
    graph->SetStoredFlags(flags, v1, v2);
    graph->RefreshEditor();
}

enum class Reader { Blob, File };

// The stream after its header id. Answers the reader's own results.
HRESULT ReadRecords(Source& in, PersistentGraph* graph, int32_t type, Reader reader) {
    const bool merging = type == GRAPH_STREAM_MERGE;
    // The two readers answer differently: for a blob 0 means done and E_FAIL a short read, while a
    // file gives 0 for a stream that broke off, 1 for one that reached its end id and 2 for a
    // merge that did.
    const HRESULT shortRead = reader == Reader::Blob ? E_FAIL : 0;
    const HRESULT atEnd = reader == Reader::Blob ? 0 : merging ? 2 : 1;
    bool ok = false;
    ReadFlags(in, graph, type, &ok);
    if (!ok)
        return shortRead;
    int32_t position = -1;
    for (;;) {
        GUID id{};
        uint32_t length = 0;
        if (!in.Get(&id))
            return shortRead;
        if (reader == Reader::Blob) {
            // The blob's filler gives the length field behind the end id.
            if (!in.Get(&length))
                return shortRead;
            if (id == kGraphStreamEndId)
                return atEnd;
        } else {
            // In a file the end id may be the last thing in the chunk, so it is tested before a
            // length is asked for.
            if (id == kGraphStreamEndId)
                return atEnd;
            if (!in.Get(&length))
                return shortRead;
        }
        const int32_t value = RegistryValue(id);
        // An unknown CLSID ends the whole read; the plug-ins inserted before it stay. Just a file
        // read that is not a merge tells the user.
        if (value == 0) {
            if (reader == Reader::Blob)
                return 0;
            if (!merging)
                PlugInMessage(kMissingText, nullptr);
            return 0;
        }
        if (value < 1 || value > PlugInCount())
            return reader == Reader::Blob ? 0 : 1;
        // The record is read whole before its plug-in goes in: a damaged one adds nothing.
        WINDOWPLACEMENT placement{};
        int32_t state = 0;
        uint64_t n = 0;
        if (!in.Get(&placement) || !in.Get(&state) || !in.Get(&n) || n > in.Left())
            return shortRead;
        // A merge suspends the graph around each single record, so every way out below this point
        // has to resume it.
        if (merging)
            graph->Suspend();
        const HRESULT inserted = graph->InsertStoredPlugIn(position, value - 2);
        // The data of a refused plug-in is skipped so that the next record starts in the right
        // place. position stays as it was: if the second of three records is refused, the third
        // goes in at position 1.
        if (inserted != 0) {
            in.Skip(n);
            if (merging)
                graph->Resume();
            continue;
        }
        ++position;
        graph->SetPlugInPlacement(position, placement);
        if (!merging)
            graph->ApplyPlugInState(position, state);
        // Set before the data is loaded, so a plug-in whose load fails still keeps the size its
        // record announced.
        graph->SetPlugInStoredSize(position, n);
        IStream* s = in.Take(n);
        if (!s) {
            if (merging)
                graph->Resume();
            return shortRead;
        }
        const HRESULT loaded = graph->LoadPlugIn(position, s);
        s->Release();
        if (merging) {
            graph->ApplyPlugInState(position, state);
            graph->Resume();
        }
        // A failed load stops a blob restore with the plug-in still in the chain; a file read
        // carries on with the next record.
        if (reader == Reader::Blob && FAILED(loaded))
            return loaded;
        if (ShowsWindow(placement))
            graph->OpenPropertyWindow(position);
    }
}

// The named form of older files: name, CLSID, n and the data, up to the end name.
int32_t ReadNamedRecords(Source& in, PersistentGraph* graph) {
    int32_t position = -1;
    for (;;) {
        char name[GRAPH_STREAM_NAME_BYTES];
        if (!in.Read(name, sizeof name))
            return 0;
        // The name comes from the file and may fill the field completely, so it is ended by hand
        // before strcmp. It serves to find the end; the plug-in is identified by its CLSID.
        name[sizeof name - 1] = '\0';
        if (std::strcmp(name, GRAPH_STREAM_NAMED_END) == 0)
            return 1;
        CLSID clsid{};
        if (!in.Get(&clsid))
            return 0;
        const int32_t value = RegistryValue(clsid);
        if (value < 2 || value > PlugInCount())
            return 0;
        uint64_t n = 0;
        if (!in.Get(&n) || n > in.Left())
            return 0;
        const HRESULT inserted = graph->InsertStoredPlugIn(position, value - 2);
        if (inserted != 0) {
            in.Skip(n);
            continue;
        }
        ++position;
        // This layout carries no placement or state, so the plug-in keeps those that its insertion
        // gave it.
        graph->SetPlugInStoredSize(position, n);
        IStream* s = in.Take(n);
        if (!s)
            return 0;
        graph->LoadPlugIn(position, s);
        s->Release();
    }
}

int32_t ReadStream(Source& in, PersistentGraph* graph, int32_t type) {
    if (!graph)
        return 0;
    GUID id{};
    if (!in.Get(&id))
        return 0;
    // A merge accepts the headed layout alone. Otherwise the 16 bytes just read are the start of
    // the first name, so they are handed back before the named reader begins.
    if (id != kGraphStreamHeaderId) {
        if (type == GRAPH_STREAM_MERGE)
            return 2;
        if (!in.Back(sizeof id))
            return 0;
        return ReadNamedRecords(in, graph);
    }
    return static_cast<int32_t>(ReadRecords(in, graph, type, Reader::File));
}

bool WriteAll(IStream* s, const void* data, ULONG n) {
    ULONG written = 0;
    return SUCCEEDED(s->Write(data, n, &written)) && written == n;
}

// The plug-in's own data: exactly n bytes of what its Save wrote into a zeroed block of n bytes.
bool WritePlugInData(IStream* out, IPersistStream* persist, uint64_t n) {
    if (n > 0xFFFFFFFFu)
        return false;
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<SIZE_T>(std::max<uint64_t>(n, 1)));
    IStream* s = nullptr;
    // FALSE leaves the block alive after the stream's Release, so it can be locked and copied out
    // below, and must be freed here.
    if (!h || FAILED(CreateStreamOnHGlobal(h, FALSE, &s)) || !s) {
        if (h)
            GlobalFree(h);
        return false;
    }
    persist->Save(s, TRUE);
    s->Release();
    HGLOBAL now = h;
    bool ok = false;
    if (const void* p = GlobalLock(now)) {
        // The size test keeps the copy from reading past the end of the block.
        ok = GlobalSize(now) >= n && WriteAll(out, p, static_cast<ULONG>(n));
        GlobalUnlock(now);
    }
    GlobalFree(now);
    return ok;
}

// Builds the blob in a block of the estimated size, which the stream enlarges as needed. Any
// failed step frees the block and answers null, so no half-written blob gets out.
PersistGraf* WriteGraph(PersistentGraph* graph) {
    const uint64_t estimate = graph->StoredSizeEstimate();
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(std::max<uint64_t>(estimate, 1)));
    IStream* s = nullptr;
    if (!h || FAILED(CreateStreamOnHGlobal(h, FALSE, &s)) || !s) {
        if (h)
            GlobalFree(h);
        return nullptr;
    }
    int32_t flags = 0, v1 = 0, v2 = 0;
    graph->GetStoredFlags(&flags, &v1, &v2);
    bool ok = WriteAll(s, &kGraphStreamHeaderId, 16) && WriteAll(s, &kFlagsBytes, 4) &&
              WriteAll(s, &flags, 4) && WriteAll(s, &v1, 4) && WriteAll(s, &v2, 4);
    for (int32_t i = 0; ok && i < graph->PlugInCount(); ++i) {
        PersistentGraph::PlugIn p{};
        // A plug-in without a persist interface gets no record; when the chain is read back, those
        // behind it move up.
        if (!graph->GetPlugIn(i, &p) || !p.persist)
            continue;
        // Keeps the sum below within the 32-bit length field.
        if (p.storedSize > 0xFFFFFFFFu - kRecordFixedBytes) {
            ok = false;
            break;
        }
        const uint32_t length = static_cast<uint32_t>(p.storedSize) + kRecordFixedBytes;
        ok = WriteAll(s, &p.clsid, 16) && WriteAll(s, &length, 4) && WriteAll(s, &p.placement, 44) &&
             WriteAll(s, &p.state, 4) && WriteAll(s, &p.storedSize, 8) &&
             WritePlugInData(s, p.persist, p.storedSize);
    }
    ok = ok && WriteAll(s, &kGraphStreamEndId, 16);
    ULARGE_INTEGER end{};
    LARGE_INTEGER zero{};
    // The write position is asked for, not the stream's size, which starts at the size of the
    // block and may lie beyond the data.
    ok = ok && SUCCEEDED(s->Seek(zero, STREAM_SEEK_CUR, &end));
    s->Release();
    if (!ok) {
        GlobalFree(h);
        return nullptr;
    }
    // One plug-in with 100 bytes of data ends at 32 + 176 + 16 = 224, so the blob has at least 316
    // bytes, or the estimate if that is larger.
    const uint64_t size = std::max<uint64_t>(estimate, end.QuadPart + kBlobSlack);
    if (GlobalSize(h) < size) {
        HGLOBAL grown = GlobalReAlloc(h, static_cast<SIZE_T>(size), GMEM_MOVEABLE);
        if (!grown) {
            GlobalFree(h);
            return nullptr;
        }
        h = grown;
    }
    if (auto* p = static_cast<uint8_t*>(GlobalLock(h))) {
        // The block was not zeroed when allocated, so the filler is cleared here; otherwise stray
        // memory would be stored with the chain.
        std::memset(p + end.QuadPart, 0, static_cast<size_t>(size - end.QuadPart));
        GlobalUnlock(h);
    }
    auto* blob = new PersistGraf{graph->GraphKey(), h, size};
    return blob;
}

// The headerless form: CLSID, placement, state, n and data per plug-in, up to the end id.
void ReadHeaderless(Source& in, PersistentGraph* graph) {
    int32_t position = -1;
    for (;;) {
        CLSID clsid{};
        if (!in.Get(&clsid) || clsid == kGraphStreamEndId)
            return;
        const int32_t value = RegistryValue(clsid);
        if (value < 2 || value > PlugInCount())
            return;
        WINDOWPLACEMENT placement{};
        int32_t state = 0;
        uint64_t n = 0;
        if (!in.Get(&placement) || !in.Get(&state) || !in.Get(&n) || n > in.Left())
            return;
        const HRESULT inserted = graph->InsertStoredPlugIn(position, value - 2);
        if (inserted != 0) {
            in.Skip(n);
            continue;
        }
        ++position;
        graph->ApplyPlugInState(position, state);
        graph->SetPlugInStoredSize(position, n);
        IStream* s = in.Take(n);
        if (!s)
            return;
        graph->LoadPlugIn(position, s);
        s->Release();
        graph->SetPlugInPlacement(position, placement);
        if (ShowsWindow(placement))
            graph->OpenPropertyWindow(position);
    }
}

} // namespace

// The copy has its own block, so either blob can be freed without touching the other. The whole
// allocation is copied, while pg_Size still tells how much of it counts.
PersistGraf* DuplicateGraphBlob(const PersistGraf* blob) {
    if (!blob || !blob->pg_Memory)
        return nullptr;
    const SIZE_T bytes = GlobalSize(blob->pg_Memory);
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, std::max<SIZE_T>(bytes, 1));
    if (!h)
        return nullptr;
    void* to = GlobalLock(h);
    const void* from = GlobalLock(blob->pg_Memory);
    if (to && from)
        std::memcpy(to, from, bytes);
    GlobalUnlock(blob->pg_Memory);
    GlobalUnlock(h);
    return new PersistGraf{blob->pg_Key, h, blob->pg_Size};
}

// A graph that has a stored blob gives a copy of that; otherwise the live chain is written. Since
// *out is cleared first, it must not still hold a blob, which would then never be freed.
int32_t SaveGraphToBlob(PersistGraf** out, PersistentGraph* graph) {
    if (!out)
        return 1;
    *out = nullptr;
    if (!graph)
        return 1;
    *out = graph->StoredBlob() ? DuplicateGraphBlob(graph->StoredBlob()) : WriteGraph(graph);
    return *out ? 0 : 1;
}

int32_t StoreGraph(PersistentGraph* graph) {
    if (!graph || graph->PlugInCount() == 0)
        return 0;
    // The old blob has to go first, or SaveGraphToBlob would not write the chain as it is now. An
    // empty chain returned above and keeps its blob.
    FreeGraphBlob(&graph->StoredBlob());
    return SaveGraphToBlob(&graph->StoredBlob(), graph);
}

int32_t FreeGraphBlob(PersistGraf** blob) {
    if (!blob || !*blob)
        return 1;
    if ((*blob)->pg_Memory)
        GlobalFree((*blob)->pg_Memory);
    delete *blob;
    *blob = nullptr;
    return 0;
}

// GlobalSize may be larger than what was asked for, so the smaller of it and pg_Size counts. An
// empty result means no blob, no memory or a failed lock.
std::vector<uint8_t> GraphBlobBytes(const PersistGraf* blob) {
    std::vector<uint8_t> bytes;
    if (!blob || !blob->pg_Memory)
        return bytes;
    const SIZE_T have = GlobalSize(blob->pg_Memory);
    const uint64_t n = std::min<uint64_t>(have, blob->pg_Size);
    if (const auto* p = static_cast<const uint8_t*>(GlobalLock(blob->pg_Memory))) {
        bytes.assign(p, p + n);
        GlobalUnlock(blob->pg_Memory);
    }
    return bytes;
}

int32_t WriteGraphBlob(PersistentGraph* graph, HANDLE file, const char*) {
    const PersistGraf* blob = graph ? graph->StoredBlob() : nullptr;
    const std::vector<uint8_t> bytes = GraphBlobBytes(blob);
    // The empty test comes first because it also covers a null blob, which the next test would
    // dereference. A block shorter than pg_Size is refused, not written in part.
    if (bytes.empty() || bytes.size() != blob->pg_Size || bytes.size() > 0xFFFFFFFFu)
        return 1;
    DWORD written = 0;
    return WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                   written == bytes.size()
               ? 0
               : 1;
}

int32_t WriteGraphChunk(HANDLE file, const char* fileName, PersistentGraph* graph) {
    if (!graph)
        return 1;
    StoreGraph(graph);
    return WriteGraphBlob(graph, file, fileName);
}

HRESULT RestoreGraphFromBlob(const PersistGraf* blob, int32_t type, PersistentGraph* graph) {
    if (!blob || !blob->pg_Memory || !graph)
        return 1;
    // The reader works on its own copy, so the blob's block is not locked while plug-ins are
    // inserted and loaded.
    const std::vector<uint8_t> bytes = GraphBlobBytes(blob);
    MemorySource in(bytes.data(), bytes.size());
    GUID id{};
    if (!in.Get(&id))
        return E_FAIL;
    if (id != kGraphStreamHeaderId)
        return 1;
    return ReadRecords(in, graph, type, Reader::Blob);
}

HRESULT RestoreGraph(PersistentGraph* graph) {
    if (!graph || !graph->StoredBlob())
        return 0;
    return RestoreGraphFromBlob(graph->StoredBlob(), graph->GraphType(), graph);
}

int32_t ReadGraphFromFile(HANDLE file, const char*, PersistentGraph* graph, int32_t type, int32_t,
                          uint64_t limit) {
    FileSource in(file, limit);
    return ReadStream(in, graph, type);
}

int32_t ReadGraphFromBytes(const uint8_t* data, size_t size, PersistentGraph* graph, int32_t type, int32_t) {
    MemorySource in(data, data ? size : 0);
    return ReadStream(in, graph, type);
}

int32_t LoadGraphFromBytes(const uint8_t* data, size_t size, PersistentGraph* graph) {
    if (!graph)
        return 0;
    // Null data counts as an empty source, whatever size says, and the first read then fails.
    MemorySource in(data, data ? size : 0);
    GUID id{};
    if (!in.Get(&id))
        return 0;
    if (id == kGraphStreamHeaderId) {
        // The reader's result is dropped: this function answers 0 in each case, so a caller has to
        // look at the graph to see what was loaded.
        ReadRecords(in, graph, graph->GraphType(), Reader::File);
        return 0;
    }
    in.Back(sizeof id);
    ReadHeaderless(in, graph);
    return 0;
}

// True when the first name field holds printable ASCII followed by zeros up to its end. "Echo" and
// then zeros passes; a field filled to the last byte, or with anything but zero behind the text,
// does not.
bool IsNamedGraphForm(const uint8_t* data, size_t size) {
    if (!data || size < GRAPH_STREAM_NAME_BYTES || data[0] == 0)
        return false;
    size_t i = 0;
    while (i < GRAPH_STREAM_NAME_BYTES && data[i] >= 0x20 && data[i] < 0x7F)
        ++i;
    if (i == GRAPH_STREAM_NAME_BYTES)
        return false;
    for (; i < GRAPH_STREAM_NAME_BYTES; ++i)
        if (data[i] != 0)
            return false;
    return true;
}

namespace {

// Null from constant initialisation, so a registration made during another source file's static
// initialisation is not overwritten later.
const PlugInChainGraphs* g_chainGraphs = nullptr;

bool ReadChainHook(const PlugInChainOwner& owner, const uint8_t* data, uint32_t size) {
    PersistentGraph* graph = g_chainGraphs ? g_chainGraphs->graphOf(owner, true) : nullptr;
    if (!graph)
        return false;
    const bool header = size >= 16 && std::memcmp(data, &kGraphStreamHeaderId, 16) == 0;
    if (header || IsNamedGraphForm(data, size))
        ReadGraphFromBytes(data, size, graph, graph->GraphType(), 0);
    else
        LoadGraphFromBytes(data, size, graph);
    // The graph may have been created just for this chunk, so an owner left without plug-ins is
    // offered for closing. This comes last, as graph may not be valid afterwards.
    if (g_chainGraphs->closeIfEmpty)
        g_chainGraphs->closeIfEmpty(owner);
    // True says that a graph took the chunk, not that all its plug-ins were loaded.
    return true;
}

bool WriteChainHook(const PlugInChainOwner& owner, std::vector<uint8_t>* payload) {
    // Saving passes false so that an empty slot does not get a graph; without a graph or plug-ins
    // there is no chunk to write.
    PersistentGraph* graph = g_chainGraphs ? g_chainGraphs->graphOf(owner, false) : nullptr;
    if (!graph || graph->PlugInCount() == 0)
        return false;
    StoreGraph(graph);
    *payload = GraphBlobBytes(graph->StoredBlob());
    return !payload->empty();
}

const TPlugInChainHooks kChainHooks{ReadChainHook, WriteChainHook};

} // namespace

void SetPlugInChainGraphs(const PlugInChainGraphs* graphs) {
    // The pointer is kept, not the table, so the table must outlive its registration. Null, or a
    // table without graphOf, takes the hooks out again.
    g_chainGraphs = graphs;
    SetPlugInChainHooks(graphs && graphs->graphOf ? &kChainHooks : nullptr);
}

int32_t CopyGraphToClipboard(PersistentGraph* graph, int32_t slot) {
    if (slot < 1 || slot > 2 || !graph)
        return 1;
    // Frees the slot's previous blob before its pointer is overwritten. Slots count from 1, so
    // slot 2 is g_clipboard[1]. If saving fails, the slot is left empty.
    FreeGraphBlob(&g_clipboard[slot - 1]);
    return SaveGraphToBlob(&g_clipboard[slot - 1], graph);
}

HRESULT PasteGraphFromClipboard(PersistentGraph* graph, int32_t slot) {
    if (slot < 1 || slot > 2 || !graph)
        return 1;
    // The blob stays in the clipboard and can be pasted again; an empty slot gives 1. The target's
    // own type decides whether the mono flag is taken over.
    return RestoreGraphFromBlob(g_clipboard[slot - 1], graph->GraphType(), graph);
}

// A slot number outside 1 and 2 counts as empty.
bool IsClipboardEmpty(int32_t slot) {
    return slot < 1 || slot > 2 || !g_clipboard[slot - 1];
}

void FreeClipboardBlobs() {
    FreeGraphBlob(&g_clipboard[0]);
    FreeGraphBlob(&g_clipboard[1]);
}
