/*
 * Supplies legacy plug-ins with effect records, function tables and memory, and keeps a ledger of
 * the memory they were given. Plug-ins reach the functions through kCallbacks and kUtilities,
 * whose addresses go into each record. The memory functions enter blocks and handles in g_blocks
 * and g_handles under g_memoryLock, and a pointer is looked up there before it is freed. Records
 * and pixel maps come straight from CoreAlloc and stay outside that ledger. FreePluginHostTables
 * releases maps, blocks and handles, but not records.
 */
#include "vfx/LegacyPluginHost.h"

#include "RuViCore/CoreMemory.h"
#include "core/AppServices.h"
#include "core/Logger.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>
#include <unordered_set>

namespace {

constexpr char kUnit[] = "LegacyPluginHost.cpp";

// Blocks handed to plug-ins with the size they were allocated with; handles handed out. The
// render thread allocates through these during a render, the GUI thread at setup.
std::mutex g_memoryLock;
std::unordered_map<void*, int32_t> g_blocks;
std::unordered_set<void**> g_handles;

// Goes up in NewLegacyEffectData and down in FreeLegacyEffectData; the short-lived record of
// Connect3DEffectDll is not counted.
std::atomic<int32_t> g_dummyUsers{0};
std::atomic<bool> g_renders3DDirect{false};
std::atomic<uint32_t> g_3DOptions{0};

void Trace(const char* text) {
    TraceLog("%s(%ld) %s", kUnit, int32_t(__LINE__), text);
}

// The block is zeroed and its size written into its first four bytes, which is why sizes below 4
// are refused. The host itself relies on g_blocks, since a plug-in can overwrite those bytes.
void* AllocBlock(int32_t size) {
    if (size < 4 || size > VFX_MAX_BLOCK)
        return nullptr;
    void* block = CoreAlloc(size, TMemoryType(VFX_MEMORY_TYPE));
    if (!block)
        return nullptr;
    std::memset(block, 0, size_t(size));
    const uint32_t stored = uint32_t(size);
    std::memcpy(block, &stored, 4);
    std::lock_guard lock(g_memoryLock);
    g_blocks[block] = size;
    return block;
}

// CoreFree needs the allocated size, so it is fetched from the ledger. Lookup and erase share one
// lock, so of two threads freeing the same block only one gets through to CoreFree.
void FreeBlock(void* block) {
    if (!block)
        return;
    int32_t size = 0;
    {
        std::lock_guard lock(g_memoryLock);
        auto it = g_blocks.find(block);
        if (it == g_blocks.end())
            return; // not ours: left alone
        size = it->second;
        g_blocks.erase(it);
    }
    CoreFree(block, size, TMemoryType(VFX_MEMORY_TYPE));
}

int32_t BlockSize(const void* block) {
    if (!block)
        return 0;
    std::lock_guard lock(g_memoryLock);
    auto it = g_blocks.find(const_cast<void*>(block));
    return it == g_blocks.end() ? 0 : it->second;
}

// Tests the address without dereferencing it. The lock is released on return, which the callers
// need: they go on to BlockSize or FreeBlock, and std::mutex must not be locked twice by one
// thread.
bool KnownHandle(void** handle) {
    std::lock_guard lock(g_memoryLock);
    return handle && g_handles.count(handle);
}

// The old block goes before the new one is made, so no content carries over, and *block becomes
// null when newSize is refused. A null *block makes this a plain allocation.
void* MemResize(void** block, int32_t newSize) {
    if (!block)
        return nullptr;
    FreeBlock(*block);
    *block = AllocBlock(newSize);
    return *block;
}

// Each call gives a handle of its own: a block allocated earlier stays with its handle until the
// plug-in disposes of it or the tables go.
void** MemAllocHandle(int32_t size) {
    void* block = AllocBlock(size);
    if (!block)
        return nullptr;
    auto* handle = new (std::nothrow) void*(block);
    if (!handle) {
        FreeBlock(block);
        return nullptr;
    }
    std::lock_guard lock(g_memoryLock);
    g_handles.insert(handle);
    return handle;
}

// Here the new block comes first: if it can't be made, the handle keeps its old block and 0 is
// returned. The new block starts zeroed, apart from its size.
int32_t MemResizeHandle(void** handle, int32_t newSize) {
    if (!KnownHandle(handle))
        return 0;
    void* block = AllocBlock(newSize);
    if (!block)
        return 0;
    FreeBlock(*handle);
    *handle = block;
    return 1;
}

int32_t MemHandleSize(void** handle) {
    return KnownHandle(handle) ? BlockSize(*handle) : 0;
}

void MemDisposeHandle(void** handle) {
    Trace("Aufruf von disposeHandle\n");
    if (!KnownHandle(handle))
        return;
    FreeBlock(*handle);
    {
        // The entry must go before the delete. Otherwise another thread could be given the same
        // address for a new handle, and this erase would remove that handle's entry.
        std::lock_guard lock(g_memoryLock);
        g_handles.erase(handle);
    }
    delete handle;
}

// Source bytes halved into the target: (target rows - 1) rows of the target's row bytes, walking
// both buffers in step, never past the end of either.
void StretchBits(VfxPixelMap** source, VfxPixelMap** target) {
    Trace("Aufruf von StretchBits\n");
    if (!source || !target || !*source || !*target)
        return;
    const VfxPixelMap* s = *source;
    VfxPixelMap* t = *target;
    if (s->size != sizeof(VfxPixelMap) || t->size != sizeof(VfxPixelMap) || !s->pixels || !t->pixels)
        return;
    // With bottom 480 and rowBytes 1280 this wants 479 * 1280 = 613120 bytes, cut to the smaller
    // buffer if need be. A source byte of 200 becomes 100. A bottom of 1 or less, or a negative
    // rowBytes, copies nothing.
    const int64_t rows = std::max<int64_t>(0, int64_t(t->bottom) - 1);
    const uint64_t wanted = uint64_t(rows) * uint64_t(std::max(0, t->rowBytes));
    const uint64_t count = std::min({wanted, s->bytes, t->bytes});
    for (uint64_t i = 0; i < count; ++i)
        t->pixels[i] = uint8_t(s->pixels[i] >> 1);
}

void DistortPolygon() {
    Trace("Aufruf von DistortPolygon\n");
}
void MapPolygon() {
    Trace("Aufruf von MapPolygon\n");
}
void AudioStretch() {
    Trace("Aufruf von AudioStretch\n");
}
void AudioSum() {
    Trace("Aufruf von AudioSum\n");
}
void AudioLimit() {
    Trace("Aufruf von AudioLimit\n");
}
void DistortFixed() {
    Trace("Aufruf von DistortFixed\n");
}
void FixedToFixed() {
    Trace("Aufruf von FixedToFixed\n");
}
int32_t FxCallBack() {
    Trace("Aufruf von FXCallBack\n");
    return 0;
}
void UpdateAllWindows() {
    Trace("Aufruf von updateAllWindows\n");
}
void* GetMainWnd() {
    Trace("Aufruf von getMainWnd\n");
    return GetMainFrameHwnd();
}

// The size must match exactly; for a map of another size the getters answer null or 0, or leave
// bounds untouched.
bool UsableMap(VfxPixelMap** map) {
    return map && *map && (*map)->size == sizeof(VfxPixelMap);
}
uint8_t* PixGetPixels(VfxPixelMap** map) {
    Trace("Aufruf von ppixGetPixels\n");
    return UsableMap(map) ? (*map)->pixels : nullptr;
}
void PixGetBounds(VfxPixelMap** map, int32_t bounds[4]) {
    Trace("Aufruf von ppixGetBounds\n");
    if (!UsableMap(map) || !bounds)
        return;
    bounds[0] = (*map)->left, bounds[1] = (*map)->top, bounds[2] = (*map)->right, bounds[3] = (*map)->bottom;
}
int32_t PixGetRowBytes(VfxPixelMap** map) {
    Trace("Aufruf von ppixGetRowbytes\n");
    return UsableMap(map) ? (*map)->rowBytes : 0;
}

// Filled by position, so the order must follow the fields of VfxCallbackTable; AudioStretch takes
// two neighbouring slots. The tables are constants: their addresses stay valid in records even
// after FreePluginHostTables.
const VfxCallbackTable kCallbacks = {
    sizeof(VfxCallbackTable),
    14,
    0,
    StretchBits,
    DistortPolygon,
    MapPolygon,
    AudioStretch,
    AudioStretch,
    AudioSum,
    AudioLimit,
    DistortFixed,
    FixedToFixed,
};
const VfxMemoryTable kMemory = {
    sizeof(VfxMemoryTable),
    0,
    AllocBlock,
    MemResize,
    BlockSize,
    FreeBlock,
    MemAllocHandle,
    MemResizeHandle,
    MemHandleSize,
    MemDisposeHandle,
};
const VfxWindowTable kWindows = {sizeof(VfxWindowTable), 0, UpdateAllWindows, GetMainWnd};
const VfxPixelMapTable kPixelMaps = {sizeof(VfxPixelMapTable), 0, PixGetPixels, PixGetBounds, PixGetRowBytes};
const VfxUtilityTable kUtilities = {sizeof(VfxUtilityTable), 1, &kMemory, &kWindows, &kPixelMaps};

VfxPixelMap* g_maps[3] = {};

// A zero-filled T of plug-in memory with its size field set, or null.
template <typename T> T* AllocSized() {
    // Not entered in g_blocks, so FreeBlock ignores such memory and CountVfxHostBlocks leaves it
    // out. It has to be freed with the same size and memory type.
    auto* p = static_cast<T*>(CoreAlloc(int32_t(sizeof(T)), TMemoryType(VFX_MEMORY_TYPE)));
    if (!p)
        return nullptr;
    std::memset(p, 0, sizeof *p);
    p->size = sizeof(T);
    return p;
}

VfxEffectRecord* AllocRecord() {
    VfxEffectRecord* r = AllocSized<VfxEffectRecord>();
    if (!r)
        return nullptr;
    r->abiVersion = VFX_ABI_VERSION;
    return r;
}

// Leaves the parameter block alone; the caller frees that first.
void FreeRecord(VfxEffectRecord* r) {
    CoreFree(r, int32_t(sizeof(VfxEffectRecord)), TMemoryType(VFX_MEMORY_TYPE));
}

bool Is3DModule(const char* path) {
    if (!path)
        return false;
    std::string lower(path);
    // The name is matched anywhere in the path and in any case, so "C:\FX\Tiles.DLL" counts. The
    // cast is needed because tolower is undefined for negative char values.
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return lower.find("tiles.dll") != std::string::npos || lower.find("morph.dll") != std::string::npos;
}

} // namespace

const VfxCallbackTable* GetVfxCallbackTable() {
    return &kCallbacks;
}
const VfxUtilityTable* GetVfxUtilityTable() {
    return &kUtilities;
}

VfxEffectRecord* NewLegacyEffectData() {
    VfxEffectRecord* r = AllocRecord();
    if (!r)
        return nullptr;
    r->fxCallBack = FxCallBack;
    r->callbacks = &kCallbacks;
    r->utilities = &kUtilities;
    ++g_dummyUsers;
    return r;
}

// Only the parameter block is carried over; the other fields are those of a fresh record. If the
// block can't be allocated, the copy is still returned, with null parameters.
VfxEffectRecord* DuplicateLegacyEffectData(const VfxEffectRecord* record) {
    if (!VfxRecordUsable(record))
        return nullptr;
    VfxEffectRecord* copy = NewLegacyEffectData();
    if (!copy || !record->parameters)
        return copy;
    // A block allocated with 200 bytes gives 200 here, even if the plug-in has since written 5000
    // into its first four bytes.
    const int32_t size = BlockSize(record->parameters);
    if (size <= 0) {
        TraceLog("%s(%ld) DuplicateLegacyEffectData: the parameter block is not the host's - not copied\n",
                 kUnit, int32_t(__LINE__));
        return copy;
    }
    copy->parameters = AllocBlock(size);
    if (copy->parameters)
        std::memcpy(copy->parameters, record->parameters, size_t(size));
    return copy;
}

// Meant for records from NewLegacyEffectData or DuplicateLegacyEffectData, as each call lowers the
// user count. A parameter block the host did not allocate is left alone.
void FreeLegacyEffectData(VfxEffectRecord* record) {
    if (!VfxRecordUsable(record))
        return;
    FreeBlock(record->parameters);
    record->parameters = nullptr;
    FreeRecord(record);
    --g_dummyUsers;
}

int32_t DummyPictureUsers() {
    return g_dummyUsers.load();
}

bool Connect3DEffectDll(const char* path, VfxEntryPoint entry) {
    if (!entry || !Is3DModule(path))
        return false;
    VfxEffectRecord* r = AllocRecord();
    if (!r)
        return false;
    r->host3D = Host3DCallback;
    r->utilities = &kUtilities;
    r->callbacks = &kCallbacks;
    // The record lives only for this call, so the module has to copy the callback pointer if it
    // wants it later. The entry's result is not looked at.
    entry(VFX_SELECT_CONNECT_3D, &r);
    FreeRecord(r);
    return true;
}

int32_t Host3DCallback(int32_t request, void* data) {
    switch (request) {
    case VFX_3D_BACKGROUND_REFRESH:
        return int32_t(g_3DOptions.load() & 1u);
    case VFX_3D_REPORT_ERROR: {
        auto* e = static_cast<const VfxHost3DError*>(data);
        // The error is posted, not sent, so the module does not wait for the window to handle it.
        // Without a main window it is dropped, and the answer is still 1.
        if (e && e->size >= sizeof(VfxHost3DError))
            if (HWND frame = GetMainFrameHwnd())
                PostMessageA(frame, WM_USER + 25, 1, LPARAM(e->code));
        return 1;
    }
    case VFX_3D_RENDERS_PLAIN:
        g_renders3DDirect = false;
        g_3DOptions &= ~1u;
        return 1;
    case VFX_3D_RENDERS_DIRECT:
        g_renders3DDirect = true;
        return 1;
    case VFX_3D_DISPLAY_USABLE:
        return 0; // no display mode of this program renders 3D through the hardware
    default:
        return 1;
    }
}

bool Vfx3DRendersDirect() {
    return g_renders3DDirect.load();
}

// Gives the same map on each call until FreePluginHostTables. A failed allocation leaves the slot
// null, so the next call tries again.
VfxPixelMap* GetVfxPixelMap(int32_t index) {
    if (index < 0 || index > 2)
        return nullptr;
    if (!g_maps[index])
        g_maps[index] = AllocSized<VfxPixelMap>();
    return g_maps[index];
}

void FreePluginHostTables() {
    for (VfxPixelMap*& m : g_maps) {
        if (m)
            CoreFree(m, int32_t(sizeof(VfxPixelMap)), TMemoryType(VFX_MEMORY_TYPE));
        m = nullptr;
    }
    std::unordered_set<void**> handles;
    std::unordered_map<void*, int32_t> blocks;
    {
        // The ledger is emptied under the lock and the memory freed after it. A handle's block is
        // in g_blocks too, so the first loop deletes only the handles and the second frees each
        // block once.
        std::lock_guard lock(g_memoryLock);
        handles.swap(g_handles);
        blocks.swap(g_blocks);
    }
    for (void** h : handles)
        delete h;
    for (auto& [block, size] : blocks)
        CoreFree(block, size, TMemoryType(VFX_MEMORY_TYPE));
}

int32_t VfxHostBlockSize(const void* block) {
    return BlockSize(block);
}
// Blocks behind handles count here as well: one MemAllocHandle raises both this and the handle
// count by one.
int32_t CountVfxHostBlocks() {
    std::lock_guard lock(g_memoryLock);
    return int32_t(g_blocks.size());
}
int32_t CountVfxHostHandles() {
    std::lock_guard lock(g_memoryLock);
    return int32_t(g_handles.size());
}
