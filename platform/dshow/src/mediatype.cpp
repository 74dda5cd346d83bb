// Media types and the helpers that copy and free them.
#include "dshow/streams.h"

#include <cstring>

// Manages AM_MEDIA_TYPE values that own two things: a format block from CoTaskMemAlloc and a
// counted reference in pUnk. CopyMediaType gives the target its own of both and FreeMediaType
// gives them back, so each successful copy needs one free. CMediaType wraps the pair: its
// constructors and assignments go through Set, and its destructor frees.
void FreeMediaType(AM_MEDIA_TYPE& mt) {
    if (mt.cbFormat != 0 || mt.pbFormat)
        CoTaskMemFree(mt.pbFormat);
    mt.cbFormat = 0;
    mt.pbFormat = nullptr;
    if (mt.pUnk) {
        mt.pUnk->Release();
        mt.pUnk = nullptr;
    }
}

void DeleteMediaType(AM_MEDIA_TYPE* mt) {
    if (!mt)
        return;
    FreeMediaType(*mt);
    CoTaskMemFree(mt);
}

// Writes over the target without freeing what it held, so a target that owns a block must be freed
// first, as Set does.
HRESULT CopyMediaType(AM_MEDIA_TYPE* target, const AM_MEDIA_TYPE* source) {
    if (!target || !source)
        return E_POINTER;
    *target = *source;
    if (source->cbFormat) {
        target->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(source->cbFormat));
        if (!target->pbFormat) {
            // The struct copy above brought over the source's pUnk without a reference. Clearing
            // it stops a later free from releasing one that belongs to the source.
            target->cbFormat = 0;
            target->pUnk = nullptr;
            return E_OUTOFMEMORY;
        }
        std::memcpy(target->pbFormat, source->pbFormat, source->cbFormat);
    } else {
        target->pbFormat = nullptr;
    }
    if (target->pUnk)
        target->pUnk->AddRef();
    return S_OK;
}

AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE* source) {
    auto* mt = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
    if (!mt)
        return nullptr;
    if (FAILED(CopyMediaType(mt, source))) {
        // The block alone is freed: with a null source its fields are still uninitialised, and
        // DeleteMediaType would read them.
        CoTaskMemFree(mt);
        return nullptr;
    }
    return mt;
}

CMediaType::CMediaType() : AM_MEDIA_TYPE{} {
    bFixedSizeSamples = TRUE;
    lSampleSize = 1;
}

// The base is zeroed first because Set frees the old contents, which would otherwise be stray
// pointers.
CMediaType::CMediaType(const AM_MEDIA_TYPE& other) : AM_MEDIA_TYPE{} {
    Set(other);
}

CMediaType::CMediaType(const CMediaType& other) : AM_MEDIA_TYPE{} {
    Set(other);
}

CMediaType::~CMediaType() {
    FreeMediaType(*this);
}

CMediaType& CMediaType::operator=(const AM_MEDIA_TYPE& other) {
    Set(other);
    return *this;
}

CMediaType& CMediaType::operator=(const CMediaType& other) {
    Set(other);
    return *this;
}

HRESULT CMediaType::Set(const AM_MEDIA_TYPE& other) {
    // Without this, self-assignment would free the format block and then copy from it.
    if (&other == this)
        return S_OK;
    FreeMediaType(*this);
    HRESULT hr = CopyMediaType(this, &other);
    if (FAILED(hr))
        *static_cast<AM_MEDIA_TYPE*>(this) = AM_MEDIA_TYPE{};
    return hr;
}

bool CMediaType::operator==(const CMediaType& other) const {
    return majortype == other.majortype && subtype == other.subtype && formattype == other.formattype &&
           cbFormat == other.cbFormat &&
           (cbFormat == 0 || std::memcmp(pbFormat, other.pbFormat, cbFormat) == 0);
}

// Copies before freeing, so a failed allocation leaves the old format untouched and the input may
// lie inside the current block.
bool CMediaType::SetFormat(const BYTE* format, ULONG length) {
    BYTE* copy = nullptr;
    if (length) {
        copy = static_cast<BYTE*>(CoTaskMemAlloc(length));
        if (!copy)
            return false;
        std::memcpy(copy, format, length);
    }
    CoTaskMemFree(pbFormat);
    pbFormat = copy;
    cbFormat = length;
    return true;
}

void CMediaType::SetSampleSize(ULONG size) {
    if (size == 0) {
        bFixedSizeSamples = FALSE;
    } else {
        bFixedSizeSamples = TRUE;
        lSampleSize = size;
    }
}

void CMediaType::ResetFormatBuffer() {
    CoTaskMemFree(pbFormat);
    pbFormat = nullptr;
    cbFormat = 0;
}

// A GUID_NULL field in partial matches anything. Once partial names a format type, the format
// blocks must also agree byte for byte.
bool CMediaType::MatchesPartial(const CMediaType* partial) const {
    if (partial->majortype != GUID_NULL && partial->majortype != majortype)
        return false;
    if (partial->subtype != GUID_NULL && partial->subtype != subtype)
        return false;
    if (partial->formattype != GUID_NULL) {
        if (partial->formattype != formattype || partial->cbFormat != cbFormat)
            return false;
        if (cbFormat && std::memcmp(pbFormat, partial->pbFormat, cbFormat) != 0)
            return false;
    }
    return true;
}

bool CMediaType::IsPartiallySpecified() const {
    return majortype == GUID_NULL || formattype == GUID_NULL;
}

// Old pointers in mt are overwritten, not freed. Without setFormat, pbFormat and cbFormat keep the
// caller's values.
HRESULT CreateAudioMediaType(const WAVEFORMATEX* format, AM_MEDIA_TYPE* mt, BOOL setFormat) {
    if (!format || !mt)
        return E_POINTER;
    mt->majortype = MEDIATYPE_Audio;
    mt->subtype = format->wFormatTag == WAVE_FORMAT_IEEE_FLOAT ? MEDIASUBTYPE_IEEE_FLOAT : MEDIASUBTYPE_PCM;
    mt->formattype = FORMAT_WaveFormatEx;
    mt->bFixedSizeSamples = TRUE;
    mt->bTemporalCompression = FALSE;
    mt->lSampleSize = format->nBlockAlign;
    mt->pUnk = nullptr;
    if (setFormat) {
        // The extra bytes follow the struct directly: a cbSize of 22 makes the block 22 bytes
        // longer than WAVEFORMATEX.
        const ULONG bytes = sizeof(WAVEFORMATEX) + format->cbSize;
        mt->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(bytes));
        if (!mt->pbFormat) {
            mt->cbFormat = 0;
            return E_OUTOFMEMORY;
        }
        std::memcpy(mt->pbFormat, format, bytes);
        mt->cbFormat = bytes;
    }
    return S_OK;
}
