// The JPEG 2000 engine "WoxJpx.dll": the interface its export "CreateEngine" hands out, the
// identifiers of its options and properties, and the property record. The engine keeps, per open
// file id, a picture file whose side file ("<picture>.jpx", docs/JpxSideFile.md) holds the
// picture's orientation angle, region and captions, and renders the turn and the region onto the
// frames it is given.
#pragma once

#include <com/guid.h>
#include <com/unknown.h>
#include <windows.h>

#include <cstddef>
#include <cstdint>

struct IWOXVideoFrame;
struct IWOXVideoAllocator;

// Class id of the picture files (Open, SetInputFrame, Process).
// {3FEEE0EF-12FF-4837-948C-479110D0DD7E}
DEFINE_GUID(CLSID_JpxPictureFile, 0x3FEEE0EF, 0x12FF, 0x4837, 0x94, 0x8C, 0x47, 0x91, 0x10, 0xD0, 0xDD, 0x7E);
// Properties of Property: the file name (set, 260 characters), the adjustments flag (get, 4 bytes)
// and the image size (get, two int32: width, height).
// {3AC72F45-91A4-4079-A30D-47B3293EBAFC}
DEFINE_GUID(JPXPROP_FileName, 0x3AC72F45, 0x91A4, 0x4079, 0xA3, 0x0D, 0x47, 0xB3, 0x29, 0x3E, 0xBA, 0xFC);
// {11D36015-E708-404D-807A-62D7BD5D463D}
DEFINE_GUID(JPXPROP_Adjustments, 0x11D36015, 0xE708, 0x404D, 0x80, 0x7A, 0x62, 0xD7, 0xBD, 0x5D, 0x46, 0x3D);
// {17D9771C-F032-40ED-BAF1-FB8A33434D6F}
DEFINE_GUID(JPXPROP_ImageSize, 0x17D9771C, 0xF032, 0x40ED, 0xBA, 0xF1, 0xFB, 0x8A, 0x33, 0x43, 0x4D, 0x6F);
// The two sets of options and GetPropertyEx properties.
// {7E683550-F7B3-4F52-BBD5-D8AEC0D329B1}
DEFINE_GUID(JPXSET_Picture, 0x7E683550, 0xF7B3, 0x4F52, 0xBB, 0xD5, 0xD8, 0xAE, 0xC0, 0xD3, 0x29, 0xB1);
// {BD36D21C-62BE-47E8-943D-AF8B59E8CDE3}
DEFINE_GUID(JPXSET_Text, 0xBD36D21C, 0x62BE, 0x47E8, 0x94, 0x3D, 0xAF, 0x8B, 0x59, 0xE8, 0xCD, 0xE3);
// Option B of the picture set: the side file's picture data apply (0 when a file is opened): with
// it off the angle reads 0, the region is the whole picture and Process copies the frame.
// {891CE262-AFE3-47A7-AD6F-1B3DE9D6E799}
DEFINE_GUID(JPXOPT_PictureData, 0x891CE262, 0xAFE3, 0x47A7, 0xAD, 0x6F, 0x1B, 0x3D, 0xE9, 0xD6, 0xE7, 0x99);
// Option D. In the picture set (1 when opened): the turn is rendered and counts as an adjustment;
// off, only the region does. In the text set (0 when opened): captions drawn into the picture,
// which this engine does not do (setting it to 1 fails with E_NOTIMPL).
// {19F5BC71-8CF8-4041-AA2C-C84719CE4D18}
DEFINE_GUID(JPXOPT_Render, 0x19F5BC71, 0x8CF8, 0x4041, 0xAA, 0x2C, 0xC8, 0x47, 0x19, 0xCE, 0x4D, 0x18);
// GetPropertyEx of the picture set: the orientation angle (double, degrees clockwise) and the
// region (four int32 left, top, right, bottom; read into the caller's rectangle, whose size is the
// picture size the region is scaled to).
// {25C37F4F-879C-4C86-A813-F30362EB28A0}
DEFINE_GUID(JPXPROP_Angle, 0x25C37F4F, 0x879C, 0x4C86, 0xA8, 0x13, 0xF3, 0x03, 0x62, 0xEB, 0x28, 0xA0);
// {B9031DEF-0141-448A-B59E-C81D6D12CE5D}
DEFINE_GUID(JPXPROP_Region, 0xB9031DEF, 0x0141, 0x448A, 0xB5, 0x9E, 0xC8, 0x1D, 0x6D, 0x12, 0xCE, 0x5D);
// GetPropertyEx of the text set: the caption's heading (96 bytes), body (the caller's size) and
// extra line (40 bytes), UTF-8, cut on a character boundary and terminated.
// {8346204B-5BCD-4A5D-8F0B-6696D08D8DEF}
DEFINE_GUID(JPXPROP_CaptionHeading, 0x8346204B, 0x5BCD, 0x4A5D, 0x8F, 0x0B, 0x66, 0x96, 0xD0, 0x8D, 0x8D,
            0xEF);
// {83F85503-280F-4CF5-9A93-8BCC011E0B85}
DEFINE_GUID(JPXPROP_CaptionBody, 0x83F85503, 0x280F, 0x4CF5, 0x9A, 0x93, 0x8B, 0xCC, 0x01, 0x1E, 0x0B, 0x85);
// {16D5044C-3E8B-4466-A680-0E28BCCD4A4B}
DEFINE_GUID(JPXPROP_CaptionExtra, 0x16D5044C, 0x3E8B, 0x4466, 0xA6, 0x80, 0x0E, 0x28, 0xBC, 0xCD, 0x4A, 0x4B);

// Directions of Property and GetPropertyEx.
#define JPX_PROPERTY_SET 1u
#define JPX_PROPERTY_GET 2u

// Data types of the property record.
#define JPX_DATA_RECT 5u
#define JPX_DATA_DOUBLE 6u
#define JPX_DATA_TEXT 7u
#define JPX_DATA_FIXED_TEXT 8u

// Sizes of the fixed properties.
#define JPX_FILE_NAME_SIZE 260u
#define JPX_CAPTION_HEADING_SIZE 96u
#define JPX_CAPTION_EXTRA_SIZE 40u

// The record GetPropertyEx reads into. recordSize is sizeof(JpxPropertyRecord) of this build
// (the pointer has the native width): the engine refuses any other record size, and the caller
// checks that the engine left it so.
struct JpxPropertyRecord {
    uint32_t recordSize;
    uint32_t dataSize;
    uint32_t dataType; // JPX_DATA_*
    uint32_t reserved[2];
    void* data;
};
static_assert(offsetof(JpxPropertyRecord, data) == 24 && sizeof(JpxPropertyRecord) == 24 + sizeof(void*),
              "the record's pointer follows the five 32-bit fields");

// A file of the engine: 16 bytes handed out by Open.
typedef GUID JPXFILEID;

struct IJpxEngine : public IUnknown {
    // Opens a picture file slot (reserved must be GUID_NULL, classId CLSID_JpxPictureFile): its
    // file name is given next through Property (JPXPROP_FileName). *value receives 0.
    STDMETHOD(Open)(REFGUID reserved, JPXFILEID* id, REFCLSID classId, DWORD reserved2, DWORD* value) PURE;
    STDMETHOD(Close)(const JPXFILEID& id, DWORD reserved) PURE;
    STDMETHOD(GetOption)
    (const JPXFILEID& id, REFGUID set, REFGUID option, DWORD reserved1, DWORD reserved2, DWORD* value) PURE;
    STDMETHOD(SetOption)
    (const JPXFILEID& id, REFGUID set, REFGUID option, DWORD reserved1, DWORD reserved2, DWORD value) PURE;
    STDMETHOD(GetPropertyEx)
    (const JPXFILEID& id, REFGUID set, REFGUID property, DWORD direction, DWORD reserved,
     JpxPropertyRecord* record) PURE;
    // The frame to render onto (uncompressed 24-bit); one reference is kept until Close.
    STDMETHOD(SetInputFrame)
    (const JPXFILEID& id, DWORD reserved, REFCLSID classId, IWOXVideoFrame* frame) PURE;
    // *size must be the property's size; the data lie at *data.
    STDMETHOD(Property)
    (const JPXFILEID& id, REFGUID property, DWORD direction, void** data, DWORD* size) PURE;
    STDMETHOD(SetAllocator)(const JPXFILEID& id, IWOXVideoAllocator* allocator, DWORD reserved) PURE;
    // Renders region and turn of the input frame into a new frame of the allocator.
    STDMETHOD(Process)(const JPXFILEID& id, DWORD reserved, REFCLSID classId) PURE;
    // The rendered frame with one reference for the caller.
    STDMETHOD(GetOutputFrame)(const JPXFILEID& id, DWORD reserved, IWOXVideoFrame** frame) PURE;

protected:
    ~IJpxEngine() = default;
};

// The module's exports.
typedef HRESULT (*JpxCreateEngineFn)(DWORD reserved, IJpxEngine** engine);
typedef HRESULT (*JpxCanUnloadNowFn)();
