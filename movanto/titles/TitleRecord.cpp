// Title records: the table of the objects' records, their making and freeing, chunk "titl".
#include "titles/TitleRecord.h"

#include "RuViCore/CoreMemory.h"
#include "preview/VideoMonitor.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

namespace {

// The records by object. Render threads read records while the GUI thread makes and frees them.
std::mutex g_TableLock;
// Counts every change of which record an object has (under the lock); never 0.
std::atomic<uint64_t> g_TableChanges{1};
// The map is created on first use and not deleted, so it stays usable while other statics are
// destroyed at exit. Callers hold g_TableLock for as long as they use the reference.
std::unordered_map<const PlayListEntry*, TitleRecord*>& Table() {
    static auto* table = new std::unordered_map<const PlayListEntry*, TitleRecord*>;
    return *table;
}

// Lowest byte first on any processor: 0x11223344 is written as 44 33 22 11.
void Put32(uint8_t* out, size_t offset, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out[offset + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Bytes past the end count as 0: with size 10, a read at offset 8 takes two bytes and leaves the
// upper 16 bits 0.
uint32_t Get32(const uint8_t* in, size_t size, size_t offset) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i)
        if (offset + i < size)
            v |= static_cast<uint32_t>(in[offset + i]) << (8 * i);
    return v;
}

uint32_t FloatBits(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    return v;
}

float BitsFloat(uint32_t v) {
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}

// Records are CoreAlloc memory of the title type, like their texts.
TitleRecord* NewRecord(const TitleRecord& from) {
    // The copy constructor takes over the rtf pointer, not the text, so `from` must come without
    // text or two records would own one block.
    void* block = CoreAlloc(static_cast<int32_t>(sizeof(TitleRecord)), kTitleMemoryType);
    return block ? new (block) TitleRecord(from) : nullptr;
}

void FreeRecord(TitleRecord* record) {
    if (!record)
        return;
    // The text goes first, because the record's destructor does not free rtf. The record must
    // already be out of the table, or never have been in it.
    FreeTitleRecordText(record);
    record->~TitleRecord();
    CoreFree(record, static_cast<int32_t>(sizeof(TitleRecord)), kTitleMemoryType);
}

} // namespace

// Offsets are written out instead of copying the struct, since an 8-byte pointer would shift each
// field behind it. Height comes before width and Y before X for shadow and 3D depth, so the pairs
// must not be swapped. The last field starts at 132 and ends the 136 bytes.
void PackTitleRecord(const TitleRecord& r, uint8_t out[kTitleRecordFileSize]) {
    std::memset(out, 0, kTitleRecordFileSize);
    Put32(out, 0, r.size);
    // 4: the text pointer and 12: the read position mean nothing in a file.
    Put32(out, 8, static_cast<uint32_t>(r.rtfLength));
    Put32(out, 16, r.kept16[0]);
    Put32(out, 20, r.kept16[1]);
    Put32(out, 24, r.monitorHeight);
    Put32(out, 28, r.monitorWidth);
    Put32(out, 32, r.kept32[0]);
    Put32(out, 36, r.kept32[1]);
    Put32(out, 40, r.flags);
    Put32(out, 44, r.kept44[0]);
    Put32(out, 48, r.kept44[1]);
    Put32(out, 52, static_cast<uint32_t>(r.moveStepX));
    Put32(out, 56, static_cast<uint32_t>(r.moveStepY));
    Put32(out, 60, FloatBits(r.oldPosX));
    Put32(out, 64, FloatBits(r.oldPosY));
    for (int i = 0; i < 8; ++i)
        Put32(out, 68 + 4 * static_cast<size_t>(i), r.kept68[i]);
    Put32(out, 100, r.shadowColour);
    Put32(out, 104, static_cast<uint32_t>(r.shadowY));
    Put32(out, 108, static_cast<uint32_t>(r.shadowX));
    Put32(out, 112, r.outlineColour);
    Put32(out, 116, static_cast<uint32_t>(r.outlineWidth));
    Put32(out, 120, static_cast<uint32_t>(r.outlineFilled));
    Put32(out, 124, r.colour3D);
    Put32(out, 128, static_cast<uint32_t>(r.depth3DY));
    Put32(out, 132, static_cast<uint32_t>(r.depth3DX));
}

// The stored text length at offset 8 is skipped on purpose: rtfLength has to match the block that
// rtf points to, because CoreFree is given it. A chunk of 100 bytes fills everything up to kept68
// and sets the fields from shadowColour on to 0; null input sets even the old positions to 0, not
// 0.5.
void UnpackTitleRecord(const uint8_t* in, size_t size, TitleRecord* r) {
    if (!r)
        return;
    if (!in)
        size = 0;
    if (size > kTitleRecordFileSize)
        size = kTitleRecordFileSize;
    auto g = [&](size_t offset) { return Get32(in, size, offset); };
    auto s = [&](size_t offset) { return static_cast<int32_t>(g(offset)); };
    r->size = g(0);
    r->readPosition = 0;
    r->kept16[0] = g(16);
    r->kept16[1] = g(20);
    r->monitorHeight = g(24);
    r->monitorWidth = g(28);
    r->kept32[0] = g(32);
    r->kept32[1] = g(36);
    r->flags = g(40);
    r->kept44[0] = g(44);
    r->kept44[1] = g(48);
    r->moveStepX = s(52);
    r->moveStepY = s(56);
    r->oldPosX = BitsFloat(g(60));
    r->oldPosY = BitsFloat(g(64));
    for (int i = 0; i < 8; ++i)
        r->kept68[i] = g(68 + 4 * static_cast<size_t>(i));
    r->shadowColour = g(100);
    r->shadowY = s(104);
    r->shadowX = s(108);
    r->outlineColour = g(112);
    r->outlineWidth = s(116);
    r->outlineFilled = s(120);
    r->colour3D = g(124);
    r->depth3DY = s(128);
    r->depth3DX = s(132);
}

TitleRecord* GetTitleRecord(const PlayListEntry* object) {
    if (!object)
        return nullptr;
    // The lock covers the lookup, not the caller's later use of the record.
    std::lock_guard<std::mutex> hold(g_TableLock);
    const auto it = Table().find(object);
    return it == Table().end() ? nullptr : it->second;
}

TitleRecord* GetTitleRecord(const PlayListEntry* object, TitleRecordLookup& kept) {
    if (!object)
        return nullptr;
    // A fresh lookup holds 0 and the counter starts at 1, so it cannot match by accident. A kept
    // null record is a valid answer as well. The counter is shared by all objects: if 5 was kept
    // and another object gets a record, it becomes 6 and the next call goes through the lock
    // again.
    if (kept.object == object && kept.tableChanges == g_TableChanges.load(std::memory_order_acquire))
        return kept.record;
    std::lock_guard<std::mutex> hold(g_TableLock);
    const auto it = Table().find(object);
    kept.object = object;
    kept.record = it == Table().end() ? nullptr : it->second;
    kept.tableChanges = g_TableChanges.load(std::memory_order_relaxed);
    return kept.record;
}

int CreateTitleRecord(PlayListEntry* object) {
    if (!object)
        return 0;
    // The old record goes before the new one is allocated, so when memory is short the object ends
    // up without a record.
    FreeTitleRecord(object);
    TitleRecord* record = NewRecord(TitleRecord{});
    if (!record)
        return 0;
    // A negative size would turn into a huge unsigned value, -1 into 4294967295, so it is raised
    // to 0.
    record->monitorWidth = static_cast<uint32_t>(std::max(0, GetVideoMonitorWidth()));
    record->monitorHeight = static_cast<uint32_t>(std::max(0, GetVideoMonitorHeight()));
    std::lock_guard<std::mutex> hold(g_TableLock);
    Table()[object] = record;
    g_TableChanges.fetch_add(1, std::memory_order_release);
    return 1;
}

void FreeTitleRecord(PlayListEntry* object) {
    if (!object)
        return;
    TitleRecord* record = nullptr;
    {
        std::lock_guard<std::mutex> hold(g_TableLock);
        const auto it = Table().find(object);
        if (it == Table().end())
            return;
        record = it->second;
        // Once erased, the record can no longer be looked up, and the raised counter makes kept
        // lookups ask again. The memory is freed after the lock is released.
        Table().erase(it);
        g_TableChanges.fetch_add(1, std::memory_order_release);
    }
    FreeRecord(record);
}

void FreeTitleRecordText(TitleRecord* record) {
    if (!record)
        return;
    if (record->rtf)
        CoreFree(record->rtf, record->rtfLength, kTitleMemoryType);
    record->rtf = nullptr;
    record->rtfLength = 0;
}

// The old text is freed first, so `bytes` must not point into the record's own text. The table's
// counter stays as it is, because the object keeps the same record.
bool SetTitleRecordText(TitleRecord* record, const void* bytes, int32_t length) {
    if (!record)
        return false;
    FreeTitleRecordText(record);
    if (!bytes || length <= 0)
        return true;
    auto* copy = static_cast<char*>(CoreAlloc(length, kTitleMemoryType));
    if (!copy)
        return false;
    std::memcpy(copy, bytes, static_cast<size_t>(length));
    record->rtf = copy;
    record->rtfLength = length;
    return true;
}

bool DuplicateTitleRecord(PlayListEntry* target, const PlayListEntry* source) {
    if (!target || target == source)
        return false;
    const TitleRecord* from = GetTitleRecord(source);
    if (!from) {
        FreeTitleRecord(target);
        return false;
    }
    TitleRecord plain = *from;
    // SetTitleRecordText below first frees what the record holds; with the pointer still set, that
    // would be the source's text.
    plain.rtf = nullptr;
    plain.rtfLength = 0;
    plain.readPosition = 0;
    TitleRecord* copy = NewRecord(plain);
    if (!copy)
        return false;
    if (!SetTitleRecordText(copy, from->rtf, from->rtfLength)) {
        FreeRecord(copy);
        return false;
    }
    TitleRecord* old = nullptr;
    {
        std::lock_guard<std::mutex> hold(g_TableLock);
        // For a target without a record, operator[] inserts null, which FreeRecord accepts. The
        // new record is complete before the swap, so other threads find the old one or the new
        // one, and a shortage of memory above leaves the target's record in place.
        TitleRecord*& slot = Table()[target];
        old = slot;
        slot = copy;
        g_TableChanges.fetch_add(1, std::memory_order_release);
    }
    FreeRecord(old);
    return true;
}

PlayListEntry* FindTitleObject(bool (*match)(const PlayListEntry* object, const void* context), const void* context) {
    if (!match)
        return nullptr;
    // The mutex is not recursive, so `match` must not call functions that take it, such as
    // GetTitleRecord. The map has no order, so which of several matching objects is returned is
    // not defined.
    std::lock_guard<std::mutex> hold(g_TableLock);
    for (const auto& [object, record] : Table())
        if (match(object, context))
            return const_cast<PlayListEntry*>(object);
    return nullptr;
}

std::vector<uint8_t> TitleRecordText(const PlayListEntry* object) {
    const TitleRecord* r = GetTitleRecord(object);
    if (!r || !r->rtf || r->rtfLength <= 0)
        return {};
    // The result is a copy and stays valid after the record's text is replaced or freed.
    return std::vector<uint8_t>(r->rtf, r->rtf + r->rtfLength);
}
