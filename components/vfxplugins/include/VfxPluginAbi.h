// The binary interface between the program and its video-effect plug-in modules of the legacy kind
// (the ones that export "xEffect"): the per-object effect record, the pixel maps and the tables of
// host functions the record points to. Native pointers throughout; every record and table starts
// with its own size, which both sides check before they use a field, so a module built against
// another layout is refused instead of misread.
#pragma once

#include <cstdint>

#define VFX_ABI_VERSION 1u

// Selectors of the entry point.
#define VFX_SELECT_RENDER 0
#define VFX_SELECT_SETUP 1
#define VFX_SELECT_PREPARE 2
#define VFX_SELECT_DISPOSE 3
#define VFX_SELECT_NOTIFY 4
#define VFX_SELECT_CONNECT_3D 5

// Capability flags of a prepared record.
#define VFX_CAPS_PREPARED 0x3u

// A picture handed to a plug-in: 24-bit blue-green-red pixels, rows `rowBytes` apart. `bytes` is
// the size of the buffer at `pixels` as the host allocated it; no access may pass it.
struct VfxPixelMap {
    uint32_t size; // sizeof(VfxPixelMap)
    int32_t left, top, right, bottom;
    int32_t rowBytes;
    int32_t bitsPerPixel;
    int32_t reserved;
    uint8_t* pixels;
    uint64_t bytes;
};

// The host's 3D callback (selector 5): request, data; see the requests of the host.
typedef int32_t (*VfxHost3DCallback)(int32_t request, void* data);
#define VFX_3D_BACKGROUND_REFRESH 0
#define VFX_3D_REPORT_ERROR 1 // data: VfxHost3DError
#define VFX_3D_RENDERS_PLAIN 2
#define VFX_3D_RENDERS_DIRECT 3
#define VFX_3D_DISPLAY_USABLE 5
struct VfxHost3DError {
    uint32_t size;
    int32_t reserved;
    int32_t code;
};

struct VfxCallbackTable;
struct VfxUtilityTable;

// The effect record of one object. The parameter block is owned by the record; its first four
// bytes hold the size the plug-in asked for, but the host trusts only the size it allocated.
struct VfxEffectRecord {
    uint32_t size; // sizeof(VfxEffectRecord)
    uint32_t abiVersion;
    void* parameters;
    VfxPixelMap* inputA;
    VfxPixelMap* inputB;
    VfxPixelMap* output;
    int32_t position;  // samples from the transition's start
    int32_t total;     // samples of the whole transition
    uint8_t direction; // 1: the first object's frame is input A; 2: it is input B
    uint8_t pad[1];
    int16_t prepared; // <= 0: not prepared
    uint32_t capabilities;
    VfxHost3DCallback host3D; // selector 5 only
    int32_t (*fxCallBack)();
    const VfxCallbackTable* callbacks;
    const VfxUtilityTable* utilities;
    const char* sampleFolder; // selector 1
    char* holderName;         // selector 1
    int32_t holderNameSize;   // bytes at holderName
    int32_t reserved;
};

// The entry point "xEffect": selector and the address of the caller's record pointer; 0 for
// success, else an error code of the plug-in.
typedef int16_t (*VfxEntryPoint)(int16_t selector, VfxEffectRecord** record);

struct VfxPixelMapHandle; // a VfxPixelMap* held by the caller

struct VfxCallbackTable {
    uint32_t size;
    uint16_t count; // 14
    uint16_t reserved;
    // Copies the source map's pixels, each byte halved, into the target: at most the rows and row
    // bytes both maps have.
    void (*stretchBits)(VfxPixelMap** source, VfxPixelMap** target);
    void (*distortPolygon)();
    void (*mapPolygon)();
    void (*audioStretch)();
    void (*audioStretch2)();
    void (*audioSum)();
    void (*audioLimit)();
    void (*distortFixed)();
    void (*fixedToFixed)();
};

struct VfxMemoryTable {
    uint32_t size;
    uint32_t reserved;
    void* (*alloc)(int32_t size);                   // zero-filled, its size in its first 4 bytes
    void* (*resize)(void** block, int32_t newSize); // a new zero-filled block in *block
    int32_t (*blockSize)(const void* block);        // 0 for none
    void (*free)(void* block);
    void** (*allocHandle)(int32_t size);                     // a new handle holding a new block
    int32_t (*resizeHandle)(void** handle, int32_t newSize); // 1 on success
    int32_t (*handleSize)(void** handle);
    void (*disposeHandle)(void** handle);
};

struct VfxWindowTable {
    uint32_t size;
    uint32_t reserved;
    void (*updateAllWindows)();
    void* (*getMainWnd)();
};

struct VfxPixelMapTable {
    uint32_t size;
    uint32_t reserved;
    uint8_t* (*getPixels)(VfxPixelMap** map);
    void (*getBounds)(VfxPixelMap** map, int32_t bounds[4]);
    int32_t (*getRowBytes)(VfxPixelMap** map);
};

struct VfxUtilityTable {
    uint32_t size;
    uint32_t version; // 1
    const VfxMemoryTable* memory;
    const VfxWindowTable* windows;
    const VfxPixelMapTable* pixelMaps;
};

// What a plug-in checks before it touches a record the host handed it.
inline bool VfxRecordUsable(const VfxEffectRecord* r) {
    return r && r->size == sizeof(VfxEffectRecord) && r->abiVersion == VFX_ABI_VERSION;
}
inline bool VfxPixelMapUsable(const VfxPixelMap* m) {
    return m && m->size == sizeof(VfxPixelMap) && m->pixels && m->bitsPerPixel == 24 && m->right > m->left &&
           m->bottom > m->top && m->rowBytes >= (m->right - m->left) * 3 &&
           m->bytes >= uint64_t(m->rowBytes) * uint64_t(m->bottom - m->top);
}
