/*
 * Writes channel update files, reads them back and applies them to the channel data and the store.
 * A file is a short header followed by records, each holding the old and the new side of one
 * programme that was removed, added or changed. ChannelUpdateWriter must have created its file
 * before records reach it, and then appends them one at a time. The applying functions change
 * DvbChannelData and the store's entries together. Entries name programmes by transponder and
 * programme index, so both lists only grow here and no index ever shifts.
 */
#include "television/ChannelUpdate.h"

#include "core/Logger.h"
#include "core/ProgramPaths.h"
#include "television/ChannelStore.h"
#include "television/TransponderLists.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace {

// The array has 10 bytes with its closing zero, so the code uses sizeof kMagic - 1, which is 9,
// for the text alone.
constexpr char kMagic[] = "WOXUpdate";
constexpr uint16_t kOldestVersion = 258; // a reader takes only later versions

// ---- bytes ----

class Out {
public:
    void U8(uint8_t v) { bytes.push_back(v); }
    // The low byte goes first: 259 is written as 03 01.
    void U16(uint16_t v) {
        U8(static_cast<uint8_t>(v));
        U8(static_cast<uint8_t>(v >> 8));
    }
    void I32(int32_t v) {
        // Shifting the unsigned value keeps negative numbers well defined; -1 becomes four bytes
        // of 0xFF.
        const auto u = static_cast<uint32_t>(v);
        for (int i = 0; i < 4; ++i)
            U8(static_cast<uint8_t>(u >> (8 * i)));
    }
    // The archive's string: a length (one byte below 255, else 0xFF and 16 bits below 0xFFFE,
    // else 0xFF, 0xFFFF and 32 bits), then the characters.
    void Text(const char* s) {
        const size_t n = std::strlen(s);
        // A text of 254 characters has a one-byte length; one of 300 starts with FF 2C 01. The
        // 16-bit form stops below 0xFFFE because MFC archives use that value to mark wide strings.
        if (n < 255) {
            U8(static_cast<uint8_t>(n));
        } else if (n < 0xFFFE) {
            U8(0xFF);
            U16(static_cast<uint16_t>(n));
        } else {
            U8(0xFF);
            U16(0xFFFF);
            I32(static_cast<int32_t>(n));
        }
        bytes.insert(bytes.end(), s, s + n);
    }
    std::vector<uint8_t> bytes;
};

// A failure sticks: once a read asks for more than is left, Ok() stays false, so callers can read
// a whole record and test once. m_pos never passes m_size, which keeps the subtraction m_size -
// m_pos from wrapping.
class In {
public:
    In(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool AtEnd() const { return m_pos >= m_size; }
    bool Ok() const { return m_ok; }
    uint8_t U8() {
        if (m_pos + 1 > m_size) {
            m_ok = false;
            return 0;
        }
        return m_data[m_pos++];
    }
    uint16_t U16() {
        // The first byte is read in its own statement because C++ doesn't fix the order in which
        // the two sides of an operator are evaluated.
        const uint8_t a = U8();
        return static_cast<uint16_t>(a | (U8() << 8));
    }
    int32_t I32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<uint32_t>(U8()) << (8 * i);
        return static_cast<int32_t>(v);
    }
    CString Text() {
        size_t n = U8();
        if (n == 0xFF) {
            n = U16();
            if (n == 0xFFFF)
                n = static_cast<uint32_t>(I32());
        }
        if (!m_ok || n > m_size - m_pos) {
            m_ok = false;
            return CString();
        }
        CString s(reinterpret_cast<const char*>(m_data + m_pos), static_cast<int>(n));
        m_pos += n;
        return s;
    }
    // A count of records of at least each bytes that the bytes left can hold.
    size_t Count(size_t each) {
        const int32_t n = I32();
        // Dividing avoids an overflowing product. With 50 bytes left and 21 per record, a count of
        // 2 passes and 3 fails, so a damaged count can't start a long loop.
        if (!m_ok || n < 0 || static_cast<size_t>(n) > (m_size - m_pos) / each) {
            m_ok = false;
            return 0;
        }
        return static_cast<size_t>(n);
    }
    void Raw(std::vector<uint8_t>* out, size_t n) {
        if (n > m_size - m_pos) {
            m_ok = false;
            return;
        }
        out->assign(m_data + m_pos, m_data + m_pos + n);
        m_pos += n;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
    bool m_ok = true;
};

// Five 32-bit fields and the tag byte, 21 in all. It must follow the stream loops of WriteSide and
// ReadSide.
constexpr size_t kStreamBytes = 5 * 4 + 1;

// The order and width of the fields are the file format, so ReadSide has to change in step. Both
// sides are written in full even when only one is used; a side with empty texts and no streams
// takes 160 bytes.
void WriteSide(Out* out, const UPDATE_SIDE& side) {
    const int32_t* t = side.tuning.value;
    for (int i = 1; i <= 12; ++i)
        out->I32(t[i]);
    // Only the low byte of this value counts: 0x101 is written as 1, 0x100 as 0.
    out->I32((t[13] & 0xFF) != 0 ? 1 : 0);
    for (int i = 14; i <= 21; ++i)
        out->I32(t[i]);
    // Only 16 bits are kept, and ReadSide widens them without a sign, so -1 would come back as
    // 65535.
    out->U16(static_cast<uint16_t>(t[22]));
    for (int i = 23; i <= 32; ++i)
        out->I32(t[i]);
    const DVB_PROGRAM& p = side.program;
    out->I32(p.scrambled);
    out->I32(p.eitPresentFollowing);
    out->I32(p.eitSchedule);
    out->I32(static_cast<int32_t>(p.flags));
    out->Text(p.provider);
    out->Text(p.name);
    out->U16(p.audioPid);
    out->U16(p.videoPid);
    out->I32(p.pcrPid);
    out->I32(p.serviceId);
    out->I32(static_cast<int32_t>(p.streams.size()));
    for (const DVB_SERVICE& s : p.streams) {
        out->I32(s.kind);
        out->I32(s.streamType);
        out->I32(s.pcrPid);
        out->I32(s.pid);
        out->I32(s.serviceId);
        out->U8(s.componentTag);
    }
}

// Nothing is checked here; after a failed read the side holds zeros or stray values, and the
// caller must test Ok() before using it.
void ReadSide(In* in, UPDATE_SIDE* side) {
    int32_t* t = side->tuning.value;
    for (int i = 1; i <= 12; ++i)
        t[i] = in->I32();
    t[13] = in->I32() != 0 ? 1 : 0;
    for (int i = 14; i <= 21; ++i)
        t[i] = in->I32();
    t[22] = in->U16();
    for (int i = 23; i <= 32; ++i)
        t[i] = in->I32();
    DVB_PROGRAM& p = side->program;
    p.scrambled = in->I32();
    p.eitPresentFollowing = in->I32();
    p.eitSchedule = in->I32();
    p.flags = static_cast<uint32_t>(in->I32());
    p.provider = in->Text();
    p.name = in->Text();
    p.audioPid = in->U16();
    p.videoPid = in->U16();
    p.pcrPid = in->I32();
    p.serviceId = in->I32();
    const size_t count = in->Count(kStreamBytes);
    p.streams.clear();
    for (size_t i = 0; i < count && in->Ok(); ++i) {
        DVB_SERVICE s;
        s.kind = in->I32();
        s.streamType = in->I32();
        s.pcrPid = in->I32();
        s.pid = in->I32();
        s.serviceId = in->I32();
        s.componentTag = in->U8();
        // This field isn't in the file, so it gets a fixed value.
        s.reserved = 0;
        p.streams.push_back(s);
    }
}

// ok tells only whether the file could be opened; an empty file gives true and no bytes.
std::vector<uint8_t> ReadWhole(const char* path, bool* ok) {
    std::ifstream in(path, std::ios::binary);
    *ok = static_cast<bool>(in);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// ---- channel data ----

DVB_PROGRAM* ProgramAt(DvbChannelData* data, int t, int p) {
    // Names has to accept the pair before it is used as indexes. The pointer is borrowed, and it
    // survives growth of the lists because each programme is held by its own unique_ptr.
    return data->Names(t, p)
               ? data->transponders[static_cast<size_t>(t)]->programs[static_cast<size_t>(p)].get()
               : nullptr;
}

// A programme is recognised by network type, frequency, symbol rate, service id, PCR PID, provider
// and name. Other values, such as the audio PID or the streams, may differ in a match.
bool Matches(const DVB_STREAM_INFO* transponder, const DVB_PROGRAM* program, const UPDATE_SIDE& side) {
    if (!transponder || !program)
        return false;
    const int32_t* a = transponder->tuning.value;
    const int32_t* b = side.tuning.value;
    return a[DVB_TUNING_PARAMS::NetworkType] == b[DVB_TUNING_PARAMS::NetworkType] &&
           a[DVB_TUNING_PARAMS::Frequency] == b[DVB_TUNING_PARAMS::Frequency] &&
           a[DVB_TUNING_PARAMS::SymbolRate] == b[DVB_TUNING_PARAMS::SymbolRate] &&
           program->serviceId == side.program.serviceId && program->pcrPid == side.program.pcrPid &&
           program->provider == side.program.provider && program->name == side.program.name;
}

// Only programmes named in the order list count. One taken out by ApplyChannelRemoval still lies
// in its transponder but is not found here, so it can be added again.
bool OrderHoldsMatch(DvbChannelData* data, const UPDATE_SIDE& side) {
    for (const DVB_SIMPLE_LIST& o : data->order)
        if (DVB_PROGRAM* p = ProgramAt(data, o.transponder, o.program))
            if (Matches(data->transponders[static_cast<size_t>(o.transponder)].get(), p, side))
                return true;
    return false;
}

// Returns the first transponder equal in symbol rate, frequency and network type, or -1.
int FindTransponder(const DvbChannelData& data, const DVB_TUNING_PARAMS& tuning) {
    for (size_t i = 0; i < data.transponders.size(); ++i) {
        const int32_t* a = data.transponders[i]->tuning.value;
        if (a[DVB_TUNING_PARAMS::SymbolRate] == tuning.value[DVB_TUNING_PARAMS::SymbolRate] &&
            a[DVB_TUNING_PARAMS::Frequency] == tuning.value[DVB_TUNING_PARAMS::Frequency] &&
            a[DVB_TUNING_PARAMS::NetworkType] == tuning.value[DVB_TUNING_PARAMS::NetworkType])
            return static_cast<int>(i);
    }
    return -1;
}

// The target takes the source's programme data; its flags stay.
void CopyProgramStreams(DVB_PROGRAM* target, const DVB_PROGRAM& source) {
    // The assignment replaces the whole programme, so the flags are put aside first.
    const uint32_t flags = target->flags;
    *target = source;
    target->flags = flags;
}

std::vector<CHANNEL_LIST_ENTRY*> DeviceChannels(ChannelStore* store, const CHANNEL_LIST_ENTRY* device,
                                                uint32_t number) {
    // The matches are collected in a list of their own because callers remove entries while
    // working through them, which would upset a walk by position. One programme can have several
    // entries.
    std::vector<CHANNEL_LIST_ENTRY*> out;
    for (int i = 0; i < store->EntryCount(); ++i) {
        CHANNEL_LIST_ENTRY* e = store->EntryAt(i);
        if (e && e->kind == kEntryChannel && e->number == number && store->GetDeviceOf(e) == device)
            out.push_back(e);
    }
    return out;
}

void Unlink(CHANNEL_LIST_ENTRY* e) {
    // Only an entry without a predecessor can be its parent's first child. The parent pointer
    // itself stays set, so the entry must be linked again or removed afterwards.
    if (e->prev)
        e->prev->next = e->next;
    else if (e->parent && e->parent->firstChild == e)
        e->parent->firstChild = e->next;
    if (e->next)
        e->next->prev = e->prev;
    e->prev = e->next = nullptr;
}

// The entry must come unlinked, either new or from Unlink, since its next pointer isn't touched
// here and would drag old siblings along.
void LinkLast(CHANNEL_LIST_ENTRY* parent, CHANNEL_LIST_ENTRY* e) {
    CHANNEL_LIST_ENTRY* last = parent->firstChild;
    while (last && last->next)
        last = last->next;
    e->parent = parent;
    e->prev = last;
    if (last)
        last->next = e;
    else
        parent->firstChild = e;
}

// Finds the device's group with exactly this name, case included, or makes one at the end of the
// device's children.
CHANNEL_LIST_ENTRY* GroupOf(ChannelStore* store, CHANNEL_LIST_ENTRY* device, const char* name) {
    for (CHANNEL_LIST_ENTRY* g = device->firstChild; g; g = g->next)
        if (g->kind == kEntryGroup && std::strcmp(g->name, name) == 0)
            return g;
    auto* group = new CHANNEL_LIST_ENTRY;
    group->kind = kEntryGroup;
    group->settingsIndex = device->settingsIndex;
    std::snprintf(group->name, sizeof group->name, "%s", name);
    CHANNEL_LIST_ENTRY* got = store->AddEntry(group, device, 0);
    // The store already had an equal entry, so the new one was not taken over and is freed here.
    if (got != group) {
        delete group;
        return got;
    }
    TraceLog("Add Bouquet: %s\n", name);
    LinkLast(device, group);
    return group;
}

} // namespace

bool IsChannelUpdateFile(const char* path) {
    if (!path)
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    // The 12 bytes are the length byte, the 9 characters and the 16-bit version, just as Create
    // writes them.
    uint8_t head[1 + sizeof kMagic - 1 + 2] = {};
    in.read(reinterpret_cast<char*>(head), sizeof head);
    // The count read catches files shorter than the header.
    if (in.gcount() != static_cast<std::streamsize>(sizeof head) || head[0] != sizeof kMagic - 1 ||
        std::memcmp(head + 1, kMagic, sizeof kMagic - 1) != 0)
        return false;
    // The bytes 03 01 give 3 + 256 = 259 and pass; 02 01 give 258 and are refused.
    const uint16_t version = static_cast<uint16_t>(head[sizeof head - 2] | (head[sizeof head - 1] << 8));
    return version > kOldestVersion;
}

std::vector<uint8_t> ChannelUpdateRecordBytes(const UPDATECHANNEL_NFO& record) {
    Out out;
    out.U8(record.networkType);
    out.U8(record.kind);
    WriteSide(&out, record.oldSide);
    WriteSide(&out, record.newSide);
    // The length field has 16 bits, so anything beyond 65535 extra bytes is cut off.
    const size_t n = std::min<size_t>(record.extra.size(), 0xFFFF);
    out.U16(static_cast<uint16_t>(n));
    out.bytes.insert(out.bytes.end(), record.extra.begin(),
                     record.extra.begin() + static_cast<std::ptrdiff_t>(n));
    // A member of a local object isn't moved on return by itself; std::move spares a copy of the
    // bytes.
    return std::move(out.bytes);
}

HRESULT ReadChannelUpdateBytes(const uint8_t* bytes, size_t size, std::vector<UPDATECHANNEL_NFO>* records) {
    // Null with size 0 is let through, as an empty vector may have null data; the header test then
    // refuses it.
    if (!records || (!bytes && size))
        return E_FAIL;
    In in(bytes, size);
    if (in.Text() != kMagic || !in.Ok())
        return E_FAIL;
    const uint16_t version = in.U16();
    if (!in.Ok() || version <= kOldestVersion)
        return E_FAIL;
    size_t read = 0;
    // Records carry neither a length nor a count, so after a bad one there is no place to resume
    // and reading ends with E_FAIL. Records read before it stay in the caller's vector, which is
    // appended to and never cleared.
    while (!in.AtEnd()) {
        UPDATECHANNEL_NFO r;
        r.networkType = in.U8();
        r.kind = in.U8();
        ReadSide(&in, &r.oldSide);
        ReadSide(&in, &r.newSide);
        const uint16_t extra = in.U16();
        if (extra)
            in.Raw(&r.extra, extra);
        if (!in.Ok())
            return E_FAIL;
        // The file doesn't store which sides are valid; the kind tells. A removal has only the old
        // side, an addition only the new one, a change both.
        r.oldSide.valid = r.kind != kUpdateAddition;
        r.newSide.valid = r.kind != kUpdateRemoval;
        records->push_back(std::move(r));
        ++read;
    }
    // A file with a header but no records counts as a failure.
    return read > 0 ? S_OK : E_FAIL;
}

HRESULT ReadChannelUpdateFile(const char* path, std::vector<UPDATECHANNEL_NFO>* records) {
    bool ok = false;
    // A null path leaves ok false and so ends in E_FAIL.
    const std::vector<uint8_t> bytes = path ? ReadWhole(path, &ok) : std::vector<uint8_t>();
    if (!ok)
        return E_FAIL;
    return ReadChannelUpdateBytes(bytes.data(), bytes.size(), records);
}

CString SharedChannelUpdatePath() {
    char base[MAX_PATH] = {};
    if (!GetSpecialWindowsFolder(base, SPECIAL_FOLDER_COMMON_APPDATA) || !base[0])
        return CString();
    std::string folder = std::string(base) + "/ORVEL/Common/DeduzIduziv/";
    std::error_code ec;
    // Asking for the path also creates its folder; one that already exists is no error. An empty
    // result means that the folder can't be used.
    std::filesystem::create_directories(folder, ec);
    if (ec)
        return CString();
    return CString((folder + "ChannelUpdate.dat").c_str());
}

// ---- writer ----------------------------------------------------------------------------------

bool ChannelUpdateWriter::Create(const char* path) {
    // The state is cleared before the first test, so after a failed Create the writer has no path
    // and append() writes nothing.
    m_path.clear();
    m_written = false;
    reset();
    std::error_code ec;
    // An existing file is refused, not overwritten.
    if (!path || std::filesystem::exists(path, ec))
        return false;
    Out out;
    out.Text(kMagic);
    out.U16(kChannelArchiveVersion);
    std::ofstream file(path, std::ios::binary);
    if (!file.write(reinterpret_cast<const char*>(out.bytes.data()),
                    static_cast<std::streamsize>(out.bytes.size())))
        return false;
    // The path is set only once the header is written, so records can't follow a header that
    // failed.
    m_path = path;
    return true;
}

void ChannelUpdateWriter::reset() {
    m_pending = UPDATECHANNEL_NFO();
}

bool ChannelUpdateWriter::take(const DvbChannelData& data, const CHANNEL_LIST_ENTRY* entry,
                               UPDATE_SIDE* side) {
    // The entry's number holds the transponder index in the upper 16 bits and the programme index
    // in the lower: 0x00030005 means transponder 3, programme 5.
    const int t = static_cast<int>(entry->number >> 16), p = static_cast<int>(entry->number & 0xFFFF);
    if (!data.Names(t, p))
        return false;
    // Tuning and programme are copied, so the record keeps this state when the channel data
    // changes later.
    side->tuning = data.transponders[static_cast<size_t>(t)]->tuning;
    side->program = *data.transponders[static_cast<size_t>(t)]->programs[static_cast<size_t>(p)];
    side->valid = true;
    m_pending.networkType = static_cast<uint8_t>(data.networkType);
    m_pending.extra.clear();
    return true;
}

void ChannelUpdateWriter::append() {
    if (m_path.empty())
        return;
    // The file is opened in append mode for each record and closed again on return, so no handle
    // stays open between records.
    std::ofstream file(m_path, std::ios::binary | std::ios::app);
    if (!file)
        return;
    const std::vector<uint8_t> bytes = ChannelUpdateRecordBytes(m_pending);
    if (!file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
        return;
    // The pending record is dropped only after a successful write.
    reset();
    m_written = true;
}

// Must be called while the data still names the programme, since its description is copied from
// there. A half-collected change is discarded.
void ChannelUpdateWriter::RecordRemoved(const DvbChannelData& data, const CHANNEL_LIST_ENTRY* entry) {
    if (!entry)
        return;
    reset();
    m_pending.kind = kUpdateRemoval;
    if (take(data, entry, &m_pending.oldSide))
        append();
}

// Must be called once the programme is in the data, as its new side is read from there.
void ChannelUpdateWriter::RecordAdded(const DvbChannelData& data, const CHANNEL_LIST_ENTRY* entry) {
    if (!entry)
        return;
    reset();
    m_pending.kind = kUpdateAddition;
    if (take(data, entry, &m_pending.newSide))
        append();
}

// Takes the state before a change, so it must run before the data is altered; RecordChangeNew
// takes the state after. Whichever call completes the pair writes the record.
void ChannelUpdateWriter::RecordChangeOld(const DvbChannelData& data, const CHANNEL_LIST_ENTRY* entry) {
    if (!entry ||
        !data.Names(static_cast<int>(entry->number >> 16), static_cast<int>(entry->number & 0xFFFF)))
        return;
    // A half pair is kept so that the other half can join it. A record of another kind, or a full
    // pair left by a failed write, is thrown away first.
    if (m_pending.kind != kUpdateChange || (m_pending.oldSide.valid && m_pending.newSide.valid))
        reset();
    m_pending.kind = kUpdateChange;
    take(data, entry, &m_pending.oldSide);
    if (m_pending.newSide.valid)
        append();
}

void ChannelUpdateWriter::RecordChangeNew(const DvbChannelData& data, const CHANNEL_LIST_ENTRY* entry) {
    // This test comes before any reset, so an entry that names no programme leaves a waiting old
    // side untouched.
    if (!entry ||
        !data.Names(static_cast<int>(entry->number >> 16), static_cast<int>(entry->number & 0xFFFF)))
        return;
    if (m_pending.kind != kUpdateChange || (m_pending.oldSide.valid && m_pending.newSide.valid))
        reset();
    m_pending.kind = kUpdateChange;
    take(data, entry, &m_pending.newSide);
    if (m_pending.oldSide.valid)
        append();
}

// ---- applying ----------------------------------------------------------------------------------

HRESULT ApplyChannelAddition(const UPDATECHANNEL_NFO& record, DvbChannelData* data, ChannelStore* store,
                             CHANNEL_LIST_ENTRY* device) {
    if (!store || !data || record.kind != kUpdateAddition)
        return E_FAIL;
    if (!record.newSide.valid)
        return E_POINTER;
    // An addition already present counts as done, so applying the same file twice doesn't double
    // the channel.
    if (OrderHoldsMatch(data, record.newSide))
        return S_OK;
    int t = FindTransponder(*data, record.newSide.tuning);
    if (t < 0) {
        auto transponder = std::make_unique<DVB_STREAM_INFO>();
        transponder->tuning = record.newSide.tuning;
        data->transponders.push_back(std::move(transponder));
        t = static_cast<int>(data->transponders.size()) - 1;
    }
    auto& programs = data->transponders[static_cast<size_t>(t)]->programs;
    // The programme goes to the end of the list, so the numbers of existing entries stay right.
    programs.push_back(std::make_unique<DVB_PROGRAM>(record.newSide.program));
    if (!device)
        return E_FAIL;
    EnterTransponderChannels(store, device, data, t, static_cast<int>(programs.size()) - 1);
    return S_OK;
}

// Takes each matching programme out of the order list, the favourites and the store. The programme
// itself stays in its transponder, because erasing it would shift the indexes behind it. Finding
// no match is still S_OK.
HRESULT ApplyChannelRemoval(const UPDATECHANNEL_NFO& record, DvbChannelData* data, ChannelStore* store,
                            CHANNEL_LIST_ENTRY* device) {
    if (!store || !data || record.kind != kUpdateRemoval)
        return E_FAIL;
    if (!record.oldSide.valid)
        return E_POINTER;
    for (size_t i = 0; i < data->order.size();) {
        const DVB_SIMPLE_LIST o = data->order[i];
        DVB_PROGRAM* p = ProgramAt(data, o.transponder, o.program);
        if (!p || !Matches(data->transponders[static_cast<size_t>(o.transponder)].get(), p, record.oldSide)) {
            ++i;
            continue;
        }
        const uint32_t number = DvbChannelId(o.transponder, o.program);
        for (CHANNEL_LIST_ENTRY* e : DeviceChannels(store, device, number)) {
            // The neighbours and the parent must let go of the entry before the store removes it.
            Unlink(e);
            store->RemoveEntry(e);
        }
        auto& f = data->favourites;
        f.erase(std::remove_if(f.begin(), f.end(),
                               [&](const DVB_SIMPLE_LIST& x) {
                                   return x.transponder == o.transponder && x.program == o.program;
                               }),
                f.end());
        // The next item moves into position i, so i doesn't advance here.
        data->order.erase(data->order.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return S_OK;
}

// Finds the old state in the order list, moves the programme to another transponder if the tuning
// changed, and then updates entries, favourites and order to its new place.
HRESULT ApplyChannelChange(const UPDATECHANNEL_NFO& record, DvbChannelData* data, ChannelStore* store,
                           CHANNEL_LIST_ENTRY* device) {
    if (!store || !data || record.kind != kUpdateChange)
        return E_FAIL;
    if (!record.oldSide.valid || !record.newSide.valid)
        return E_POINTER;
    if (OrderHoldsMatch(data, record.newSide))
        return S_OK;
    for (DVB_SIMPLE_LIST& o : data->order) {
        DVB_PROGRAM* found = ProgramAt(data, o.transponder, o.program);
        if (!found ||
            !Matches(data->transponders[static_cast<size_t>(o.transponder)].get(), found, record.oldSide))
            continue;
        int target = FindTransponder(*data, record.newSide.tuning);
        const int old = o.transponder;
        // Without a move the key stays the old pair and the programme is changed in place.
        DVB_SIMPLE_LIST key = o;
        if (target != old) {
            if (target < 0) {
                auto transponder = std::make_unique<DVB_STREAM_INFO>();
                transponder->tuning = record.newSide.tuning;
                // found stays valid while this vector grows, since transponders and programmes are
                // held by pointer.
                data->transponders.push_back(std::move(transponder));
                target = static_cast<int>(data->transponders.size()) - 1;
            }
            auto& programs = data->transponders[static_cast<size_t>(target)]->programs;
            int at = -1;
            // The new transponder may already hold this programme, for instance from an earlier
            // move; it is then used again instead of being doubled.
            for (size_t i = 0; i < programs.size(); ++i)
                if (programs[i]->pcrPid == found->pcrPid && programs[i]->serviceId == found->serviceId &&
                    programs[i]->provider == found->provider && programs[i]->name == found->name)
                    at = static_cast<int>(i);
            if (at < 0) {
                // Copying the old programme brings its flags along, which CopyProgramStreams then
                // keeps.
                programs.push_back(std::make_unique<DVB_PROGRAM>(*found));
                at = static_cast<int>(programs.size()) - 1;
            }
            key = {target, at};
        }
        // The programme at the new place (the stored one when it stays) takes the new state.
        DVB_PROGRAM* changed = ProgramAt(data, key.transponder, key.program);
        CopyProgramStreams(changed, record.newSide.program);
        const uint32_t oldNumber = DvbChannelId(o.transponder, o.program);
        const uint32_t newNumber = DvbChannelId(key.transponder, key.program);
        for (CHANNEL_LIST_ENTRY* e : DeviceChannels(store, device, oldNumber)) {
            // The old group is remembered because LinkLast changes the entry's parent. Entries
            // that aren't in a group, such as those in a favourites folder, keep their place and
            // only get the new number and name.
            CHANNEL_LIST_ENTRY* group = e->parent;
            // CString compares the text here, not the addresses.
            if (group && group->kind == kEntryGroup && group->name != changed->provider) {
                Unlink(e);
                CHANNEL_LIST_ENTRY* to = GroupOf(store, device, changed->provider);
                LinkLast(to, e);
                // A group that lost its last channel is removed along with it.
                if (!group->firstChild) {
                    Unlink(group);
                    store->RemoveEntry(group);
                }
            }
            e->number = newNumber;
            std::snprintf(e->name, sizeof e->name, "%s", static_cast<const char*>(changed->name));
        }
        for (DVB_SIMPLE_LIST& f : data->favourites)
            if (f.transponder == o.transponder && f.program == o.program)
                f = key;
        // This comes last: the old pair was still needed to find the favourites.
        o = key;
    }
    return S_OK;
}

// Returns -1 when the file can't be read as an update, else the number of records applied, which
// may be 0. Records that were already in effect count too, as they return S_OK.
int ApplyChannelUpdateFile(const char* path, int networkType, DvbChannelData* data, ChannelStore* store,
                           CHANNEL_LIST_ENTRY* device) {
    std::vector<UPDATECHANNEL_NFO> records;
    if (!IsChannelUpdateFile(path) || ReadChannelUpdateFile(path, &records) != S_OK)
        return -1;
    int applied = 0;
    // Records are applied in file order, so a later one meets the data as earlier ones left it.
    for (const UPDATECHANNEL_NFO& r : records) {
        if (r.networkType != networkType)
            continue;
        // A record of an unknown kind keeps this failure and isn't counted.
        HRESULT hr = E_FAIL;
        if (r.kind == kUpdateAddition)
            hr = ApplyChannelAddition(r, data, store, device);
        else if (r.kind == kUpdateRemoval)
            hr = ApplyChannelRemoval(r, data, store, device);
        else if (r.kind == kUpdateChange)
            hr = ApplyChannelChange(r, data, store, device);
        if (hr == S_OK)
            ++applied;
    }
    return applied;
}
