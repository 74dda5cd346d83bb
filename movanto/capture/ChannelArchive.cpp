// The analogue channels of a capture device in the channel store: its external inputs as fixed
// entries, the channels the search finds, the station list file (".dat") written and read, and
// the station-name catalogue of the channel page. GUI thread only.

#include "capture/ChannelStore.h"
#include "capture/DSCaptureCtrl.h"
#include "core/Logger.h"
#include "core/ProgramPaths.h"

#include <afxarchive.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>

namespace {

// Clearing the pointer makes a second call do nothing and leaves no pointer to a released object.
template <typename T> void Drop(T*& p) {
    if (p) {
        p->Release();
        p = nullptr;
    }
}

// Cuts the text to 259 characters plus the terminator; null gives an empty name.
void CopyName(char* target, const char* text) {
    std::snprintf(target, kChannelNameSize, "%s", text ? text : "");
}

// Null for a null or empty group, which is just what the appending code takes as "no previous
// entry".
AnalogChannelEntry* LastChild(AnalogChannelEntry* group) {
    AnalogChannelEntry* last = group ? group->firstChild : nullptr;
    while (last && last->next)
        last = last->next;
    return last;
}

// Appends the store's answer for a new entry at the end of the group; false when the store kept
// an equal entry of its own (the new one is freed).
bool AddAtEnd(IWOXChannelStore* store, AnalogChannelEntry* group, AnalogChannelEntry* entry, DWORD flags,
              AnalogChannelEntry** previous) {
    // The store only takes the entry in; linking it into the group's list is done here, and only
    // when the store kept this very entry. Otherwise the entry is gone and *previous still names
    // the old tail, so the next append stays correct.
    AnalogChannelEntry* kept = store->AddEntry(entry, group, flags);
    if (kept != entry) {
        delete entry;
        return false;
    }
    // *previous carries the tail from call to call, so a series of appends needs no walk through
    // the list. The group's firstChild is set only by the first entry of an empty group.
    entry->previous = *previous;
    if (*previous)
        (*previous)->next = entry;
    entry->parent = group;
    if (!group->firstChild)
        group->firstChild = entry;
    *previous = entry;
    GlobalLogPrintf(1, "Add Channel: %s\n", entry->name);
    return true;
}

// A reader of the class library's archive forms that never reads past the end.
class ArchiveBytes {
public:
    // The bytes are borrowed, not copied, so the buffer must outlive the reader.
    ArchiveBytes(const BYTE* data, size_t size) : m_data(data), m_size(size) {}
    bool U16(uint32_t* v) { return Take(2, v); }
    bool U32(uint32_t* v) { return Take(4, v); }
    // A length-prefixed string: one byte under 255, else 0xFF and 16 bits, 0xFFFF and 32 bits.
    bool String(CString* out, size_t limit) {
        uint32_t length = 0;
        if (!Take(1, &length))
            return false;
        // A length of 16 is stored as the byte 0x10; 300 is stored as FF 2C 01, the marker
        // followed by 16 bits.
        if (length == 0xFF) {
            if (!Take(2, &length))
                return false;
            if (length == 0xFFFF && !Take(4, &length))
                return false;
        }
        // The limit guards the caller's name size, the second test the buffer. m_at never passes
        // m_size, so the subtraction cannot wrap around.
        if (length > limit || length > m_size - m_at)
            return false;
        *out = CString(reinterpret_cast<const char*>(m_data + m_at), static_cast<int>(length));
        m_at += length;
        return true;
    }
    size_t Left() const { return m_size - m_at; }

private:
    bool Take(size_t n, uint32_t* v) {
        if (m_size - m_at < n)
            return false;
        *v = 0;
        // The target was cleared first, so a read of one or two bytes leaves the upper bytes zero.
        std::memcpy(v, m_data + m_at, n); // little-endian, as the file
        m_at += n;
        return true;
    }
    const BYTE* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// Replaces whatever the vector held. False when the file cannot be opened or the stream reports a
// read error.
bool ReadWholeFile(const char* path, std::vector<BYTE>* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

} // namespace

// Reads into a list of its own and hands it over only when each record was complete, so *records
// is unchanged on failure. The version is read to get past it but not compared, and bytes after
// the last record are ignored.
bool ParseChannelArchive(const BYTE* data, size_t size, std::vector<ChannelArchiveRecord>* records) {
    if (!data || !records)
        return false;
    ArchiveBytes in(data, size);
    CString header;
    uint32_t version = 0, count = 0;
    if (!in.String(&header, 255) || header != kChannelArchiveHeader || !in.U16(&version) || !in.U32(&count))
        return false;
    // Each record takes six integers and at least the string's length byte.
    if (count > in.Left() / 25)
        return false;
    std::vector<ChannelArchiveRecord> read;
    read.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        ChannelArchiveRecord r;
        // The order of the fields must stay the one ExportChannelArchive writes. The name limit of
        // 259 is what CopyName can hold, so an imported name is not cut.
        if (!in.U32(&r.reserved) || !in.U32(&r.number) || !in.U32(&r.kind) || !in.U32(&r.flags) ||
            !in.U32(&r.active) || !in.U32(&r.frequency) || !in.String(&r.name, kChannelNameSize - 1))
            return false;
        read.push_back(std::move(r));
    }
    *records = std::move(read);
    return true;
}

STDMETHODIMP CDirectShowController::SetChannelStore(IUnknown* store) {
    if (!store)
        return E_FAIL;
    // The interface is queried before the old references are dropped: if the same store is handed
    // in again, the new reference keeps it alive through both releases. A store without the
    // interface is still held, but m_store is then null and the channel methods return E_FAIL.
    IWOXChannelStore* channels = nullptr;
    if (FAILED(store->QueryInterface(IID_IWOXChannelStore, reinterpret_cast<void**>(&channels))))
        channels = nullptr;
    Drop(m_store);
    Drop(m_channelStore);
    (m_channelStore = store)->AddRef();
    m_store = channels;
    AddInputChannels();
    return S_OK;
}

HRESULT CDirectShowController::FillDeviceGroupEntry(AnalogChannelEntry* entry) {
    if (!entry)
        return E_FAIL;
    CopyName(entry->name, m_videoDeviceName);
    // The owner is an untyped pointer that FindDeviceGroup compares by address. The cast matters,
    // because the IWOXTuner part of the object may lie at another address than the object itself.
    entry->owner = static_cast<IWOXTuner*>(this);
    return S_OK;
}

HRESULT CDirectShowController::AddInputChannels() {
    const int sTotal = CountCrossbarInputs(PHYSCONN_VIDEO_SVIDEO);
    const int cTotal = CountCrossbarInputs(PHYSCONN_VIDEO_COMPOSITE);
    // Set before the group is looked up, so the count also holds when there is no store or no
    // group.
    m_inputChannelCount = sTotal + cTotal;
    AnalogChannelEntry* group = m_store ? m_store->FindDeviceGroup(static_cast<IWOXTuner*>(this)) : nullptr;
    if (!group)
        return E_FAIL;
    AnalogChannelEntry* previous = nullptr;
    // One row for each kind of input. A nameId of 0 means there is no string resource, so the
    // fallback is the name; it also serves when the string cannot be loaded.
    struct Kind {
        int total;
        uint32_t flags, firstNumber, nameId;
        const char* fallback;
    } kinds[] = {{sTotal, kChannelFlagSVideo, 10002, 2773, "S-Vidéo"},
                 {cTotal, kChannelFlagComposite, 10012, 0, "Composite"}};
    for (const Kind& k : kinds) {
        CString base;
        if (k.nameId)
            base.LoadString(k.nameId);
        if (base.IsEmpty())
            base = k.fallback;
        for (int left = k.total; left > 0; --left) {
            auto* entry = new (std::nothrow) AnalogChannelEntry;
            if (!entry)
                return E_FAIL;
            entry->kind = kChannelKindAnalog;
            entry->flags = k.flags;
            entry->active = 1;
            // Numbers rise from the first one of the kind: three S-Video inputs get 10002, 10003
            // and 10004.
            entry->number = static_cast<uint32_t>(k.total - left) + k.firstNumber;
            CString name = base;
            // The last input of a kind keeps the plain name and those before it count from 2:
            // three Composite inputs become "Composite (2)", "Composite (3)" and "Composite".
            if (left != 1)
                name.Format("%s (%d)", static_cast<const char*>(base), k.total - left + 2);
            CopyName(entry->name, name);
            AnalogChannelEntry* kept = m_store->AddEntry(entry, group, 0);
            // When a device is registered again the store answers with the inputs it already has.
            // The new entry is freed and the existing links are left alone.
            if (kept != entry) {
                delete entry;
                continue;
            }
            entry->previous = previous;
            if (previous)
                previous->next = entry;
            entry->parent = group;
            if (!group->firstChild)
                group->firstChild = entry;
            previous = entry;
            GlobalLogPrintf(1, "Add Channel: %s\n", entry->name);
        }
    }
    return S_OK;
}

HRESULT CDirectShowController::AddScannedChannel(long channel, long frequency) {
    AnalogChannelEntry* group = m_store ? m_store->FindDeviceGroup(static_cast<IWOXTuner*>(this)) : nullptr;
    if (!group)
        return E_FAIL;
    // -1 stands for no particular channel: the first one of the tuner's range is taken, or 1 when
    // the range cannot be read.
    if (channel == -1) {
        long first = 0, last = 0;
        channel = SUCCEEDED(GetChannelRange(&first, &last)) ? first : 1;
    }
    auto* entry = new (std::nothrow) AnalogChannelEntry;
    if (!entry)
        return E_FAIL;
    entry->kind = kChannelKindAnalog;
    entry->number = static_cast<uint32_t>(channel);
    entry->frequency = static_cast<uint32_t>(frequency);
    entry->active = 1;
    AnalogChannelEntry* previous = LastChild(group);
    // The entry's name is still empty here; the flag makes the store fill it in before it takes
    // the entry.
    AddAtEnd(m_store, group, entry, kChannelAddGenerateName, &previous);
    m_store->RefreshList();
    return S_OK;
}

HRESULT CDirectShowController::RemoveSelectedChannel() {
    if (!m_store)
        return E_FAIL;
    m_store->RemoveSelectedEntry(nullptr);
    return S_OK;
}

STDMETHODIMP_(int) CDirectShowController::IsChannelArchiveFile(const char* path) {
    if (!path)
        return 0;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return 0;
    // The header has 16 characters, so 17 bytes are read: the length byte and the text. A shorter
    // file fails the read. Only this beginning is checked; ParseChannelArchive checks the rest.
    const size_t n = sizeof kChannelArchiveHeader - 1;
    char head[sizeof kChannelArchiveHeader] = {};
    if (!in.read(head, static_cast<std::streamsize>(n + 1)))
        return 0;
    return static_cast<unsigned char>(head[0]) == n && std::memcmp(head + 1, kChannelArchiveHeader, n) == 0 ? 1 : 0;
}

STDMETHODIMP CDirectShowController::ExportChannelArchive(const char* path) {
    AnalogChannelEntry* group = m_store ? m_store->FindDeviceGroup(static_cast<IWOXTuner*>(this)) : nullptr;
    if (!group || !path)
        return E_FAIL;
    CFile file;
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite))
        return E_FAIL;
    try {
        CArchive ar(&file, CArchive::store);
        uint32_t count = 0;
        // The count stands before the records in the file, so it needs a pass of its own. Both
        // loops must leave out the same entries, or the reader would expect a wrong number of
        // records. Inputs are left out because AddInputChannels makes them from the device.
        for (const AnalogChannelEntry* e = group->firstChild; e; e = e->next)
            count += e->IsInput() ? 0 : 1;
        // The widths must match the reader: a WORD is read back with U16, a UINT with U32.
        ar << CString(kChannelArchiveHeader) << static_cast<WORD>(m_archiveVersion) << static_cast<UINT>(count);
        for (const AnalogChannelEntry* e = group->firstChild; e; e = e->next) {
            if (e->IsInput())
                continue;
            ar << static_cast<UINT>(e->reserved) << static_cast<UINT>(e->number) << static_cast<UINT>(e->kind)
               << static_cast<UINT>(e->flags) << static_cast<UINT>(e->active) << static_cast<UINT>(e->frequency)
               << CString(e->name);
        }
        // Closing writes out what is still buffered. Done inside the try block, a full disk at
        // this point also ends in E_FAIL.
        ar.Close();
    } catch (CException* e) {
        e->Delete();
        file.Close();
        return E_FAIL;
    }
    file.Close();
    return S_OK;
}

// The whole file is read and checked before the list changes: a damaged list leaves the
// channels as they were.
STDMETHODIMP CDirectShowController::ImportChannelArchive(const char* path) {
    if (!m_store || !path || !IsChannelArchiveFile(path))
        return E_FAIL;
    AnalogChannelEntry* group = m_store->FindDeviceGroup(static_cast<IWOXTuner*>(this));
    if (!group)
        return E_FAIL;
    std::vector<BYTE> bytes;
    std::vector<ChannelArchiveRecord> records;
    if (!ReadWholeFile(path, &bytes) || !ParseChannelArchive(bytes.data(), bytes.size(), &records))
        return E_FAIL;
    for (AnalogChannelEntry* e = group->firstChild; e;) {
        // RemoveEntry frees the entry, so its successor is fetched first.
        AnalogChannelEntry* next = e->next;
        if (!e->IsInput() && FAILED(m_store->RemoveEntry(e)))
            return E_FAIL;
        e = next;
    }
    // With the tuner channels gone, this is the last input or null, and the imported channels
    // follow it in file order.
    AnalogChannelEntry* previous = LastChild(group);
    for (const ChannelArchiveRecord& r : records) {
        // Input records are skipped, since the loop above left this device's own inputs in the
        // list.
        if (r.flags & kChannelInputFlags)
            continue;
        auto* entry = new (std::nothrow) AnalogChannelEntry;
        if (!entry)
            return E_FAIL;
        entry->reserved = r.reserved;
        entry->number = r.number;
        entry->kind = r.kind;
        entry->flags = r.flags;
        entry->active = r.active;
        entry->frequency = r.frequency;
        CopyName(entry->name, r.name);
        // No flag is passed, so the name from the file is kept. A record the store finds equal to
        // an entry it already has is merged and adds nothing.
        AddAtEnd(m_store, group, entry, 0, &previous);
    }
    m_store->RefreshList();
    return S_OK;
}

CString ChannelCataloguePath() {
    char path[MAX_PATH] = "";
    GetProgramFilePath(path, "Bitmaps\\Default\\WOX_ChannelList.ini", sizeof path);
    return path;
}

std::vector<ChannelCatalogueEntry> ReadChannelCatalogue(const char* path) {
    std::vector<ChannelCatalogueEntry> out;
    if (!path || !*path)
        return out;
    if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) {
        // Opening the stream for writing is what creates the file. The list is empty this time
        // whether or not that worked.
        std::ofstream created(path, std::ios::binary);
        return out;
    }
    // A missing key gives 0, and with 0 or a negative number the loop below does not run.
    const int count = static_cast<int>(GetPrivateProfileIntA("INTERNAL", "EntrySize", 0, path));
    // At most one entry for every 16 bytes of the file: a count beyond it is damage, not entries.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    const long long size = in ? static_cast<long long>(in.tellg()) : 0;
    // A file of 1600 bytes allows 100 entries, whatever count it claims, and 100000 is the ceiling
    // for a file of any size. The smaller value is chosen in 64 bits, so the cast cannot cut it.
    const int limit = static_cast<int>(std::min<long long>(size / 16, 100000));
    for (int i = 0; i < count && i < limit; ++i) {
        char section[32];
        std::snprintf(section, sizeof section, "INTERNAL%d", i);
        ChannelCatalogueEntry e;
        // Sections are numbered from 0. One that is missing still gives an entry, with both
        // numbers 0 and "-" for the names, so later entries keep their positions.
        e.tvUid = static_cast<int32_t>(GetPrivateProfileIntA(section, "TVUID", 0, path));
        e.svUid = static_cast<int32_t>(GetPrivateProfileIntA(section, "SVUID", 0, path));
        GetPrivateProfileStringA(section, "CH_SHORT", "-", e.shortName, 256, path);
        GetPrivateProfileStringA(section, "CH_LONG", "-", e.longName, 256, path);
        out.push_back(e);
    }
    return out;
}
