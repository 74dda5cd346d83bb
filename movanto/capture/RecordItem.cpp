// Takes and the take list.

#include "capture/RecordItem.h"

#include <new>

// The destructor frees every marker with delete, so a marker handed to AddSceneMarker must come
// from new and have no other owner.
CPhysFile::~CPhysFile() {
    for (SceneMarkerInfo* m : markers)
        delete m;
}

RecordItem::RecordItem(const char* name, IUnknown* outer, HRESULT* result) : CUnknown(name, outer, result) {
    if (result)
        *result = S_OK;
}

RecordItem::~RecordItem() {
    for (CPhysFile* f : m_files)
        delete f;
}

STDMETHODIMP RecordItem::NonDelegatingQueryInterface(REFIID iid, void** out) {
    if (!out)
        return E_POINTER;
    if (IsEqualGUID(iid, IID_IWOXRecordItem))
        return GetInterface(static_cast<IWOXRecordItem*>(this), out);
    return CUnknown::NonDelegatingQueryInterface(iid, out);
}

STDMETHODIMP RecordItem::GetTakeInfo(RecordTakeInfo* out) {
    if (!out)
        return E_POINTER;
    *out = static_cast<const RecordTakeInfo&>(m_info);
    return S_OK;
}

// Hands out a pointer into the take itself, not a copy: writes through it change the take, and it
// is valid only while the take lives. The caller's pointer must be null on entry, or the call
// fails.
STDMETHODIMP RecordItem::GetBaseInfoPtr(RecordItemBaseInfo** out) {
    if (!out || *out)
        return E_FAIL;
    *out = &m_info;
    return S_OK;
}

STDMETHODIMP RecordItem::StartRecording() {
    m_info.state = (m_info.state & ~0x3u) | kTakeRecording;
    return S_OK;
}

STDMETHODIMP RecordItem::AddPhysFile(const char* path, int32_t value) {
    CPhysFile* f = new (std::nothrow) CPhysFile;
    if (!f)
        return E_FAIL;
    try {
        f->path = path ? path : "";
        f->value = value;
        // Until push_back succeeds the record belongs to this method, so the handler frees it;
        // afterwards m_files owns it.
        m_files.push_back(f);
    } catch (const std::bad_alloc&) {
        delete f;
        return E_FAIL;
    }
    return S_OK;
}

// The records and their markers go with the entries.
STDMETHODIMP RecordItem::ClearPhysFiles() {
    for (CPhysFile* f : m_files)
        delete f;
    m_files.clear();
    return S_OK;
}

STDMETHODIMP RecordItem::UpdateTakeState() {
    // With files, a state of 0x4 becomes 0x8. Without files the whole state drops to 0, higher
    // bits included.
    m_info.state = m_files.empty() ? 0u : ((m_info.state & ~0x7u) | kTakeHasFiles);
    return S_OK;
}

STDMETHODIMP RecordItem::GetStartPosition(uint64_t* out) {
    // A position is given only for a non-empty span; GetEndPosition applies the same test, so both
    // succeed or fail together.
    if (!out || m_info.plannedOrEnd == 0 || !(m_info.start < m_info.plannedOrEnd))
        return E_FAIL;
    *out = m_info.start;
    return S_OK;
}

STDMETHODIMP RecordItem::GetEndPosition(uint64_t* out) {
    if (!out || m_info.plannedOrEnd == 0 || !(m_info.start < m_info.plannedOrEnd))
        return E_FAIL;
    *out = m_info.plannedOrEnd;
    return S_OK;
}

// On false the caller still owns the marker.
bool RecordItem::AddSceneMarker(size_t file, SceneMarkerInfo* marker) {
    if (!marker || file >= m_files.size())
        return false;
    m_files[file]->markers.push_back(marker);
    return true;
}

RecordItem* CreateRecordItem() {
    HRESULT hr = E_FAIL;
    RecordItem* take = new (std::nothrow) RecordItem(nullptr, nullptr, &hr);
    // CUnknown starts its count at 0, so this makes the creator's single reference.
    if (take)
        take->AddRef();
    return take;
}

CCaptureFileManager::~CCaptureFileManager() {
    for (RecordItem* t : m_takes)
        t->Release();
}

void CCaptureFileManager::AddTake(RecordItem* take) {
    if (!take)
        return;
    m_takes.push_front(take);
    take->AddRef();
}

// The pointer is borrowed: no reference is added, so a caller that keeps it past the take's
// removal needs its own AddRef.
BOOL CCaptureFileManager::GetTake(int index, RecordItem** out) const {
    if (!out || index < 0 || index >= int(m_takes.size()))
        return FALSE;
    *out = m_takes[size_t(index)];
    return TRUE;
}

void CCaptureFileManager::RemoveItemWithFiles(RecordItem* take) {
    if (!take || m_takes.empty())
        return;
    for (size_t i = m_takes.size(); i-- > 0;) {
        if (m_takes[i] != take)
            continue;
        // The paths are read from the take, so Release comes last: it may destroy the take and its
        // file records.
        const RecordItemBaseInfo& info = take->Info();
        if (info.secondPath[0])
            DeleteFileA(info.secondPath);
        for (const CPhysFile* f : take->PhysFiles())
            if (!f->path.empty())
                DeleteFileA(f->path.c_str());
        m_takes.erase(m_takes.begin() + std::ptrdiff_t(i));
        take->Release();
        return;
    }
}

BOOL CCaptureFileManager::TakeHasFiles(RecordItem* take) const {
    // Compares the whole state, not one bit: 0xC, files present and recording started again,
    // answers FALSE.
    return take && take->Info().state == kTakeHasFiles ? TRUE : FALSE;
}
