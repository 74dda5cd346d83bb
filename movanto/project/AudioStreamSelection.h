// Media files with several audio streams (a video with more than one language): how many streams
// an object's medium has, which one plays, selecting another for an object and bringing every
// object of the same medium and its waveform overview up to date; and what the media format of a
// reader-backed project is.
//
// The media readers are the import layer's: it registers how the reader of a project is found
// and reopened. Until a reader registers, no project has one: counts are 0 and selecting does
// nothing.
#pragma once

#include "model/Forward.h"

#include <unknwn.h>
#include <windows.h>

#include <cstdint>

// {A25F9623-DCE1-4412-BB49-396960C700CC}: the reader's stream properties.
DEFINE_GUID(IID_IReaderStreamProperties, 0xA25F9623, 0xDCE1, 0x4412, 0xBB, 0x49, 0x39, 0x69, 0x60, 0xC7, 0x00,
            0xCC);
// {C6597FEF-6430-49DD-99FF-5E94765E8B5B}: the property set of the audio streams.
DEFINE_GUID(PROPSET_ReaderAudioStreams, 0xC6597FEF, 0x6430, 0x49DD, 0x99, 0xFF, 0x5E, 0x94, 0x76, 0x5E, 0x8B,
            0x5B);
// {2BD138D9-090E-47EE-9BB7-77FE63150E3B}: the reader's format query.
DEFINE_GUID(IID_IReaderFormatQuery, 0x2BD138D9, 0x090E, 0x47EE, 0x9B, 0xB7, 0x77, 0xFE, 0x63, 0x15, 0x0E,
            0x3B);
// {8D69F388-7DC9-4DAA-9A35-A5CC3E309887}: the reader's stream data.
DEFINE_GUID(IID_IReaderStreamData, 0x8D69F388, 0x7DC9, 0x4DAA, 0x9A, 0x35, 0xA5, 0xCC, 0x3E, 0x30, 0x98,
            0x87);
// {E436EB7E-524F-11CE-9F53-0020AF0BA770}
DEFINE_GUID(MEDIASUBTYPE_RGB32_READER, 0xE436EB7E, 0x524F, 0x11CE, 0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7,
            0x70);

#define READER_PROPERTY_AUDIO_STREAM_COUNT 2
#define READER_PROPERTY_AUDIO_STREAM 5
#define AUDIO_STREAM_LAST 7
#define AUDIO_STREAM_UNSET (-1)
#define AUDIO_STREAM_UNSET2 (-2)

// 4-byte values of a property set.
struct IReaderStreamProperties : public IUnknown {
    virtual HRESULT GetProperty(REFGUID set, DWORD id, void* data, DWORD size, DWORD* returned) = 0;
    virtual HRESULT SetProperty(REFGUID set, DWORD id, const void* data, DWORD size) = 0;
};
// S_OK when the reader delivers frames of the subtype.
struct IReaderFormatQuery : public IUnknown {
    virtual HRESULT QueryFormat(REFGUID subtype, DWORD word1, DWORD word2) = 0;
};
// Opaque data of the selected stream: its size (buffer null) or its bytes; and handing them back.
struct IReaderStreamData : public IUnknown {
    virtual HRESULT GetStreamData(void* buffer, DWORD* size) = 0;
    virtual HRESULT SetStreamData(const void* buffer, DWORD size, DWORD word1, DWORD word2) = 0;
};

struct TMediaReaderServices {
    // The reader of a project with a reference for the caller, or null.
    IUnknown* (*readerOf)(ProjektInfo* project);
    // Reopens the reader on the project's media file: true when it is open again.
    bool (*reopen)(ProjektInfo* project, IUnknown* reader);
    // The reader's wave format has the sample's channel count and bits (the import layer's check).
    bool (*formatLike)(const SampleInfo* sample, IUnknown* reader);
};
// Null removes the readers.
void SetMediaReaderServices(const TMediaReaderServices* services);

bool IsMediaFormatKey(const ProjektInfo* project, uint32_t key);
bool ReaderDeliversRGB32(ProjektInfo* project);
bool IsReaderFormatLike(const SampleInfo* sample, IUnknown* reader);

// Property 2 of the object's reader; 0 without project, reader or property.
int32_t GetAudioStreamCount(PlayListEntry* object);
// Takes property 5 of the object's reader as its stream number when it differs.
void RefreshObjectAudioStream(PlayListEntry* object);
// Selects stream n (at most 7) for the object through the given reader or its own; with reload
// the reader is reopened and every object of the same medium follows (see the source).
void SelectAudioStream(ProjektInfo* arrangement, PlayListEntry* object, IUnknown* reader, int32_t n,
                       bool reload);
