// IStream over a global memory block that grows as it is written.
#include "com/unknown.h"
#include "objidl.h"
#include "win32/sysinfo.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

DEFINE_GUID(IID_HGlobalStreamImpl, 0x5D1C1E7A, 0x38F2, 0x4B0E, 0x9A, 0x61, 0x0F, 0x6C, 0x2B, 0x7D, 0x44,
            0x19);

// The block and its owner flag are shared by clones, which keep their own position.
struct SharedBlock {
    HGLOBAL global = nullptr;
    bool deleteOnRelease = false;
    LONG refs = 1;
    ULONGLONG size = 0; // the stream's logical size; the block may be larger
};

class HGlobalStream final : public CUnknown, public IStream {
public:
    HGlobalStream(SharedBlock* block, ULONGLONG position)
        : CUnknown("HGlobalStream", nullptr), m_block(block), m_position(position) {}
    ~HGlobalStream() override {
        if (--m_block->refs == 0) {
            if (m_block->deleteOnRelease)
                GlobalFree(m_block->global);
            delete m_block;
        }
    }

    DECLARE_IUNKNOWN

    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        if (riid == IID_IStream || riid == IID_ISequentialStream)
            return GetInterface(static_cast<IStream*>(this), object);
        if (riid == IID_HGlobalStreamImpl) {
            *object = this; // no reference: only GetHGlobalFromStream asks
            return S_OK;
        }
        return CUnknown::NonDelegatingQueryInterface(riid, object);
    }

    HGLOBAL Global() const { return m_block->global; }

    STDMETHODIMP Read(void* buffer, ULONG bytes, ULONG* read) override {
        if (read)
            *read = 0;
        if (!buffer && bytes)
            return STG_E_INVALIDPOINTER;
        ULONG n = 0;
        if (m_position < m_block->size)
            n = static_cast<ULONG>(std::min<ULONGLONG>(bytes, m_block->size - m_position));
        if (n) {
            const BYTE* data = static_cast<const BYTE*>(GlobalLock(m_block->global));
            if (!data)
                return STG_E_READFAULT;
            std::memcpy(buffer, data + m_position, n);
            GlobalUnlock(m_block->global);
            m_position += n;
        }
        if (read)
            *read = n;
        return S_OK;
    }

    STDMETHODIMP Write(const void* buffer, ULONG bytes, ULONG* written) override {
        if (written)
            *written = 0;
        if (!buffer && bytes)
            return STG_E_INVALIDPOINTER;
        if (!bytes)
            return S_OK;
        const ULONGLONG end = m_position + bytes;
        if (end > m_block->size) {
            HRESULT hr = Grow(end);
            if (FAILED(hr))
                return hr;
        }
        BYTE* data = static_cast<BYTE*>(GlobalLock(m_block->global));
        if (!data)
            return STG_E_MEDIUMFULL;
        std::memcpy(data + m_position, buffer, bytes);
        GlobalUnlock(m_block->global);
        m_position = end;
        if (written)
            *written = bytes;
        return S_OK;
    }

    STDMETHODIMP Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override {
        LONGLONG base = 0;
        switch (origin) {
        case STREAM_SEEK_SET:
            base = 0;
            break;
        case STREAM_SEEK_CUR:
            base = static_cast<LONGLONG>(m_position);
            break;
        case STREAM_SEEK_END:
            base = static_cast<LONGLONG>(m_block->size);
            break;
        default:
            return STG_E_INVALIDFUNCTION;
        }
        const LONGLONG target = base + move.QuadPart;
        if (target < 0)
            return STG_E_INVALIDFUNCTION;
        m_position = static_cast<ULONGLONG>(target);
        if (newPosition)
            newPosition->QuadPart = m_position;
        return S_OK;
    }

    STDMETHODIMP SetSize(ULARGE_INTEGER newSize) override {
        if (newSize.QuadPart > m_block->size)
            return Grow(newSize.QuadPart);
        m_block->size = newSize.QuadPart;
        return S_OK;
    }

    STDMETHODIMP CopyTo(IStream* target, ULARGE_INTEGER bytes, ULARGE_INTEGER* read,
                        ULARGE_INTEGER* written) override {
        if (!target)
            return STG_E_INVALIDPOINTER;
        ULONGLONG n = 0;
        if (m_position < m_block->size)
            n = std::min<ULONGLONG>(bytes.QuadPart, m_block->size - m_position);
        ULONGLONG done = 0;
        HRESULT hr = S_OK;
        const BYTE* data = static_cast<const BYTE*>(GlobalLock(m_block->global));
        if (n && !data)
            return STG_E_READFAULT;
        while (done < n) {
            const ULONG piece = static_cast<ULONG>(std::min<ULONGLONG>(n - done, 1u << 30));
            ULONG put = 0;
            hr = target->Write(data + m_position + done, piece, &put);
            done += put;
            if (FAILED(hr) || put < piece)
                break;
        }
        if (data)
            GlobalUnlock(m_block->global);
        m_position += done;
        if (read)
            read->QuadPart = done;
        if (written)
            written->QuadPart = done;
        return hr;
    }

    STDMETHODIMP Commit(DWORD) override { return S_OK; } // memory has nothing to flush
    STDMETHODIMP Revert() override { return S_OK; }      // nor anything to roll back
    STDMETHODIMP LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
    STDMETHODIMP UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
        return STG_E_INVALIDFUNCTION;
    }

    STDMETHODIMP Stat(STATSTG* stat, DWORD) override {
        if (!stat)
            return STG_E_INVALIDPOINTER;
        std::memset(stat, 0, sizeof(*stat));
        stat->type = STGTY_STREAM;
        stat->cbSize.QuadPart = m_block->size;
        return S_OK;
    }

    STDMETHODIMP Clone(IStream** clone) override {
        if (!clone)
            return STG_E_INVALIDPOINTER;
        ++m_block->refs;
        auto* copy = new HGlobalStream(m_block, m_position);
        return GetInterface(static_cast<IStream*>(copy), reinterpret_cast<void**>(clone));
    }

private:
    // Doubles the block at least, so that many small writes stay cheap.
    HRESULT Grow(ULONGLONG end) {
        if (end > std::numeric_limits<SIZE_T>::max() / 2)
            return STG_E_MEDIUMFULL;
        const SIZE_T have = GlobalSize(m_block->global);
        if (end > have) {
            const SIZE_T want = std::max<SIZE_T>(static_cast<SIZE_T>(end), have * 2);
            HGLOBAL grown = GlobalReAlloc(m_block->global, want, GMEM_MOVEABLE);
            if (!grown)
                grown = GlobalReAlloc(m_block->global, static_cast<SIZE_T>(end), GMEM_MOVEABLE);
            if (!grown)
                return STG_E_MEDIUMFULL;
            m_block->global = grown;
        }
        m_block->size = end;
        return S_OK;
    }

    SharedBlock* m_block;
    ULONGLONG m_position;
};

} // namespace

HRESULT CreateStreamOnHGlobal(HGLOBAL global, BOOL deleteOnRelease, LPSTREAM* stream) {
    if (!stream)
        return E_INVALIDARG;
    *stream = nullptr;
    auto* block = new SharedBlock;
    if (global) {
        block->global = global;
        block->size = GlobalSize(global);
    } else {
        block->global = GlobalAlloc(GMEM_MOVEABLE, 0);
        if (!block->global) {
            delete block;
            return E_OUTOFMEMORY;
        }
    }
    block->deleteOnRelease = deleteOnRelease != FALSE;
    auto* object = new HGlobalStream(block, 0);
    return GetInterface(static_cast<IStream*>(object), reinterpret_cast<void**>(stream));
}

HRESULT GetHGlobalFromStream(LPSTREAM stream, HGLOBAL* global) {
    if (!stream || !global)
        return E_INVALIDARG;
    void* impl = nullptr;
    if (FAILED(stream->QueryInterface(IID_HGlobalStreamImpl, &impl)) || !impl)
        return E_INVALIDARG;
    *global = static_cast<HGlobalStream*>(impl)->Global();
    return S_OK;
}
