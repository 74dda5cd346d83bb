// The system filters of a DV file export: the DV video encoder (RGB24 frames into DV frames,
// PAL 4:2:0 or NTSC 4:1:1, through FFmpeg's dvvideo), the AVI multiplexer (its inputs into one
// AVI byte stream, OpenDML past the first gigabyte, written through FFmpeg's avi muxer) and the
// file writer (the byte stream into a file at the positions its samples carry).
#pragma once

#include "dshow.h"

#include <cstdint>

DEFINE_GUID(CLSID_DVVideoEnc, 0x13AA3650, 0xBB6F, 0x11D0, 0xAF, 0xB9, 0x00, 0xAA, 0x00, 0xB6, 0x7A, 0x42);
DEFINE_GUID(CLSID_AviDest, 0xE2510970, 0xF137, 0x11CE, 0x8B, 0x67, 0x00, 0xAA, 0x00, 0xA3, 0xF1, 0xA6);
DEFINE_GUID(CLSID_FileWriter, 0x8596E5F0, 0x0DA5, 0x11D0, 0xBD, 0x21, 0x00, 0xA0, 0xC9, 0x11, 0xCE, 0x86);
DEFINE_GUID(IID_IDVEnc, 0xD18E17A0, 0xAACB, 0x11D0, 0xAF, 0xB0, 0x00, 0xAA, 0x00, 0xB6, 0x7A, 0x42);
DEFINE_GUID(IID_IFileSinkFilter, 0xA2104830, 0x7C70, 0x11CF, 0x8B, 0xCE, 0x00, 0xAA, 0x00, 0xA3, 0xF1, 0xA6);
DEFINE_GUID(MEDIASUBTYPE_dvsd, 0x64737664, 0x0000, 0x0010, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71);
DEFINE_GUID(MEDIASUBTYPE_Avi, 0xE436EB88, 0x524F, 0x11CE, 0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);

// IDVEnc's values.
#define DVENCODERVIDEOFORMAT_NTSC 2000
#define DVENCODERVIDEOFORMAT_PAL 2001
#define DVENCODERFORMAT_DVSD 2007
#define DVENCODERRESOLUTION_720x480 2012

typedef struct tag_DVINFO {
    DWORD dwDVAAuxSrc;
    DWORD dwDVAAuxCtl;
    DWORD dwDVAAuxSrc1;
    DWORD dwDVAAuxCtl1;
    DWORD dwDVVAuxSrc;
    DWORD dwDVVAuxCtl;
    DWORD dwDVReserved[2];
} DVINFO, *PDVINFO;

struct IDVEnc : public IUnknown {
    STDMETHOD(get_IFormatResolution)
    (int* videoFormat, int* dvFormat, int* resolution, BYTE wantDvInfo, DVINFO* info) PURE;
    STDMETHOD(put_IFormatResolution)
    (int videoFormat, int dvFormat, int resolution, BYTE withDvInfo, DVINFO* info) PURE;
};

struct IFileSinkFilter : public IUnknown {
    STDMETHOD(SetFileName)(LPCOLESTR fileName, const AM_MEDIA_TYPE* mt) PURE;
    STDMETHOD(GetCurFile)(LPOLESTR* fileName, AM_MEDIA_TYPE* mt) PURE;
};

namespace dshow {
// Registers the three filters' class objects (once; S_FALSE when done before).
HRESULT RegisterDvExportFilters();
} // namespace dshow
