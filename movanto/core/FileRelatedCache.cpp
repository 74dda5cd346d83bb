// The storage engine of the side-data cache: the file layer, the record index, records and
// object blocks. Every walk over the file checks each offset against the file length and refuses
// an offset it has seen before, so a damaged file is reset instead of hanging the program.
#include "core/FileRelatedCache.h"

#include "core/Logger.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

namespace {

// Writes the lowest byte first whatever the machine's own order, so the file format is fixed: 300
// becomes 2C 01 00 00. The value -1, which ends the chains, becomes four bytes FF.
void PutInt(uint8_t* p, int32_t v) {
    const uint32_t u = uint32_t(v);
    p[0] = uint8_t(u);
    p[1] = uint8_t(u >> 8);
    p[2] = uint8_t(u >> 16);
    p[3] = uint8_t(u >> 24);
}

int32_t GetInt(const uint8_t* p) {
    // Each byte is widened to unsigned before shifting, as a shift of a plain int by 24 could run
    // into the sign bit.
    return int32_t(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24));
}

std::string RecordName(const TFrcFileRecord& record) {
    return std::string(record.name, strnlen(record.name, kFrcNameSize - 1));
}

// Positions are kept in the file as signed 32-bit numbers, so the file must not grow past
// 2147483647 bytes.
constexpr int64_t kLargestFile = 0x7FFFFFFF;

} // namespace

// The factory stays the caller's: the destructor does not delete it, and it has to live as long as
// this object uses the file.
CFileRelatedCacheObject::CFileRelatedCacheObject(IFileRelatedCacheObjectFileAccessFactory* factory)
    : m_pFactory(factory) {
    m_index.reserve(17);
}

CFileRelatedCacheObject::~CFileRelatedCacheObject() {
    // An exception must not leave a destructor. Framework exceptions arrive as pointers, so the
    // handler has to release them with Delete.
    try {
        CloseCacheFile();
    } catch (CException* e) {
        e->Delete();
    }
    delete m_pFile;
}

// ---------------------------------------------------------------------------------------------
// File layer.

void CFileRelatedCacheObject::Lock(bool forWrite) {
    // The functions below call Lock before they touch m_pFile, so a cache without an open file
    // ends in this exception instead of a null pointer access.
    if (!m_pFile)
        AfxThrowFileException(CFileException::invalidFile);
    m_pFactory->LockCacheFile(m_pFile, forWrite ? TRUE : FALSE);
}

int64_t CFileRelatedCacheObject::FileLength() {
    Lock(false);
    return int64_t(m_pFile->GetLength());
}

void CFileRelatedCacheObject::ReadAt(int64_t offset, void* buffer, uint32_t count) {
    Lock(false);
    // Offsets come from links stored in the file, so a negative one is possible and is refused
    // before the seek.
    if (offset < 0 || int64_t(m_pFile->Seek(offset, CFile::begin)) != offset)
        AfxThrowFileException(CFileException::badSeek, -1, m_strCacheFile);
    // A short read is reported as endOfFile, one of the causes LoadIndex takes as a sign of
    // damage.
    if (m_pFile->Read(buffer, count) != count)
        AfxThrowFileException(CFileException::endOfFile, -1, m_strCacheFile);
}

void CFileRelatedCacheObject::WriteAt(int64_t offset, const void* buffer, uint32_t count) {
    Lock(true);
    if (offset < 0 || int64_t(m_pFile->Seek(offset, CFile::begin)) != offset)
        AfxThrowFileException(CFileException::badSeek, -1, m_strCacheFile);
    m_pFile->Write(buffer, count);
}

TFrcFileHeader CFileRelatedCacheObject::ReadHeader() {
    uint8_t b[kFrcHeaderSize];
    ReadAt(0, b, sizeof b);
    TFrcFileHeader h;
    // The field positions are the file format and must match WriteHeader; the first record is
    // stored as an absolute offset, unlike the links in records and blocks.
    h.headerLength = GetInt(b);
    h.version = GetInt(b + 4);
    h.deadBytes = GetInt(b + 8);
    h.firstRecord = GetInt(b + 12);
    return h;
}

void CFileRelatedCacheObject::WriteHeader(const TFrcFileHeader& h) {
    uint8_t b[kFrcHeaderSize];
    PutInt(b, h.headerLength);
    PutInt(b + 4, h.version);
    PutInt(b + 8, h.deadBytes);
    PutInt(b + 12, h.firstRecord);
    WriteAt(0, b, sizeof b);
}

TFrcFileRecord CFileRelatedCacheObject::ReadRecordAt(int64_t offset) {
    // The whole record must lie behind the header and inside the file. The sum is made in 64 bits,
    // so a large offset cannot wrap around and pass. ThrowDamaged does not return.
    if (offset < kFrcHeaderSize || offset + kFrcRecordSize > FileLength())
        ThrowDamaged();
    uint8_t b[kFrcRecordSize];
    ReadAt(offset, b, sizeof b);
    TFrcFileRecord r;
    r.next = GetInt(b);
    r.firstObject = GetInt(b + 4);
    std::memcpy(r.name, b + 8, kFrcNameSize);
    // The stored name may fill its field without a terminator, so one is forced before the name is
    // used as text.
    r.name[kFrcNameSize - 1] = 0;
    return r;
}

void CFileRelatedCacheObject::WriteRecordAt(int64_t offset, const TFrcFileRecord& r) {
    uint8_t b[kFrcRecordSize];
    PutInt(b, r.next);
    PutInt(b + 4, r.firstObject);
    std::memcpy(b + 8, r.name, kFrcNameSize);
    WriteAt(offset, b, sizeof b);
}

TFrcBlockHeader CFileRelatedCacheObject::ReadBlockHeaderAt(int64_t offset) {
    const int64_t length = FileLength();
    if (offset < kFrcHeaderSize || offset + kFrcBlockHeaderSize > length)
        ThrowDamaged();
    uint8_t b[kFrcBlockHeaderSize];
    ReadAt(offset, b, sizeof b);
    TFrcBlockHeader h;
    h.next = GetInt(b);
    h.id = GetInt(b + 4);
    h.size = GetInt(b + 8);
    // Callers size their buffers by this field, so a damaged size has to be stopped here: the data
    // must end inside the file.
    if (h.size < 0 || offset + kFrcBlockHeaderSize + h.size > length)
        ThrowDamaged();
    return h;
}

void CFileRelatedCacheObject::WriteBlockHeaderAt(int64_t offset, const TFrcBlockHeader& h) {
    uint8_t b[kFrcBlockHeaderSize];
    PutInt(b, h.next);
    PutInt(b + 4, h.id);
    PutInt(b + 8, h.size);
    WriteAt(offset, b, sizeof b);
}

// Empties the file first and then throws, so the caller never gets control back and the contents
// are lost. The cause invalidFile tells LoadIndex that the reset is already done.
void CFileRelatedCacheObject::ThrowDamaged() {
    TraceLog("ERR CFileRelatedCacheObject: %s is damaged and starts over empty\n",
             m_strCacheFile.GetString());
    ResetCacheFile();
    AfxThrowFileException(CFileException::invalidFile, -1, m_strCacheFile);
}

// ---------------------------------------------------------------------------------------------
// Index and records.

void CFileRelatedCacheObject::EndEnumeration() {
    // Moves the position behind the last name, which ends a running enumeration. It is called
    // whenever records are added, rewritten, removed or reloaded, because the gathered names may
    // no longer fit the index.
    m_enumPosition = m_enumNames.size();
}

void CFileRelatedCacheObject::ResetCacheFile() {
    Lock(true);
    // The index and the tail name describe offsets that are about to be cut off, so they must go
    // together with the contents.
    m_index.clear();
    m_tailName.clear();
    EndEnumeration();
    WriteHeader(TFrcFileHeader{});
    m_pFile->SetLength(kFrcHeaderSize);
}

void CFileRelatedCacheObject::LoadIndex() {
    Lock(false);
    // An empty index is not taken as loaded, so a cache without records has its header read again
    // on every call.
    if (!m_pFactory->NeedsReload(m_pFile) && !m_index.empty())
        return;
    try {
        const TFrcFileHeader header = ReadHeader();
        m_pFactory->ClearReloadFlag(m_pFile);
        m_index.clear();
        // Room for many records up front saves repeated rehashing while the chain is read.
        m_index.reserve(1237);
        m_tailName.clear();
        EndEnumeration();
        std::unordered_set<int64_t> seen;
        int64_t offset = header.firstRecord;
        int64_t previous = -1;
        while (offset != -1) {
            if (!seen.insert(offset).second)
                ThrowDamaged(); // the chain runs in a circle
            _TChainInfo chain;
            chain.record = ReadRecordAt(offset);
            chain.offset = int32_t(offset);
            chain.previousOffset = int32_t(previous);
            std::string name = RecordName(chain.record);
            m_tailName = name;
            // When two records carry the same name, the later one wins and the earlier one stays
            // only in the file's chain. This is why RemoveRecord compares offsets before it
            // changes an index entry.
            m_index[name] = chain;
            if (chain.record.next == -1)
                break;
            previous = offset;
            // A link counts from the end of its own record: a record at 1000 with a link of 50 is
            // followed by the one at 1000 + kFrcRecordSize + 50.
            offset = offset + kFrcRecordSize + chain.record.next;
        }
    } catch (CFileException* e) {
        // A chain that cannot be read: the file starts over empty (ThrowDamaged reset it already).
        const int cause = e->m_cause;
        e->Delete();
        if (cause != CFileException::invalidFile && cause != CFileException::endOfFile &&
            cause != CFileException::badSeek)
            throw;
        if (cause != CFileException::invalidFile)
            ResetCacheFile();
        m_pFactory->ClearReloadFlag(m_pFile);
    }
}

bool CFileRelatedCacheObject::FindRecord(const std::string& name, _TChainInfo* chain) {
    Lock(false);
    LoadIndex();
    auto it = m_index.find(name);
    if (it == m_index.end())
        return false;
    // The caller receives a copy, which goes stale as soon as the record is moved, relinked or
    // removed.
    if (chain)
        *chain = it->second;
    return true;
}

void CFileRelatedCacheObject::WriteRecord(const std::string& name, _TChainInfo& chain) {
    Lock(true);
    // An offset of -1 marks a record that is not in the file yet; it is appended and linked behind
    // the tail. A known record is just rewritten in place, since records have a fixed size.
    if (chain.offset == -1) {
        LoadIndex();
        const int64_t offset = FileLength();
        // The whole record has to end below the limit, otherwise the casts to 32 bits below would
        // lose part of the offset.
        if (offset + kFrcRecordSize > kLargestFile)
            AfxThrowFileException(CFileException::diskFull, ERROR_DISK_FULL, m_strCacheFile);
        // An empty tail name means that the chain has no records, so the header must point to the
        // new one.
        if (!m_tailName.empty()) {
            auto tail = m_index.find(m_tailName);
            if (tail == m_index.end())
                AfxThrowFileException(CFileException::genericException, -1, m_strCacheFile);
            // The index entry of the tail is changed along with the file, so later links are
            // computed from the current state.
            tail->second.record.next = int32_t(offset - tail->second.offset - kFrcRecordSize);
            WriteRecordAt(tail->second.offset, tail->second.record);
            chain.previousOffset = tail->second.offset;
        } else {
            TFrcFileHeader header = ReadHeader();
            header.firstRecord = int32_t(offset);
            WriteHeader(header);
            chain.previousOffset = -1;
        }
        chain.offset = int32_t(offset);
        m_tailName = name;
    }
    WriteRecordAt(chain.offset, chain.record);
    m_index[name] = chain;
    EndEnumeration();
}

void CFileRelatedCacheObject::RemoveRecord(const std::string& name, const _TChainInfo& chain) {
    Lock(true);
    std::vector<_TObjInfo> objects;
    // The blocks are listed only to count their bytes. Nothing is cut from the file: the record is
    // unlinked, and its space waits as dead bytes for a compaction.
    EnumObjects(chain, objects, -1, true);
    int64_t dead = kFrcRecordSize;
    for (const _TObjInfo& o : objects)
        dead += int64_t(o.header.size) + kFrcBlockHeaderSize;
    // The link is turned into an absolute offset first, because it has to be expressed again from
    // another base. With records at 1000, 2000 and 3000, removing the middle one leaves the first
    // with 3000 - 1000 - kFrcRecordSize.
    const int64_t following =
        chain.record.next == -1 ? -1 : int64_t(chain.offset) + kFrcRecordSize + chain.record.next;
    std::string previousName;
    if (chain.previousOffset == -1) {
        TFrcFileHeader header = ReadHeader();
        header.firstRecord = int32_t(following);
        WriteHeader(header);
    } else {
        _TChainInfo previous;
        // The previous record is read from the file, as the index may hold another record under
        // the same name.
        previous.record = ReadRecordAt(chain.previousOffset);
        previousName = RecordName(previous.record);
        auto it = m_index.find(previousName);
        if (it == m_index.end())
            AfxThrowFileException(CFileException::badSeek, -1, m_strCacheFile);
        previous.offset = chain.previousOffset;
        previous.previousOffset = it->second.offset == previous.offset ? it->second.previousOffset : -1;
        previous.record.next =
            following == -1 ? -1 : int32_t(following - int64_t(chain.previousOffset) - kFrcRecordSize);
        WriteRecordAt(previous.offset, previous.record);
        if (it->second.offset == previous.offset)
            it->second = previous;
    }
    // When the only record goes, previousName is still empty, and the next new record is then
    // entered in the header.
    if (name == m_tailName)
        m_tailName = previousName;
    if (following != -1) {
        const TFrcFileRecord next = ReadRecordAt(following);
        auto it = m_index.find(RecordName(next));
        // A follower that is missing from the index means that index and file disagree, so the
        // removal stops with an exception.
        if (it == m_index.end())
            AfxThrowFileException(CFileException::badSeek, -1, m_strCacheFile);
        if (it->second.offset == following)
            it->second.previousOffset = chain.previousOffset;
    }
    m_index.erase(name);
    if (m_index.empty())
        m_index.rehash(0);
    EndEnumeration();
    TFrcFileHeader header = ReadHeader();
    // A negative count from the file is taken as 0, and the sum stops at the limit instead of
    // overflowing.
    header.deadBytes =
        int32_t(std::min<int64_t>(kLargestFile, std::max<int64_t>(0, header.deadBytes) + dead));
    WriteHeader(header);
}

// ---------------------------------------------------------------------------------------------
// Objects.

BOOL CFileRelatedCacheObject::EnumObjects(const _TChainInfo& chain, std::vector<_TObjInfo>& list, int id,
                                          bool clear) {
    Lock(false);
    // Without clear the found blocks are appended to what the list already holds.
    if (clear)
        list.clear();
    if (chain.record.firstObject == -1)
        return FALSE;
    std::unordered_set<int64_t> seen;
    // The first link counts from the end of the record, the links between blocks from the end of
    // the block header.
    int64_t offset = int64_t(chain.offset) + kFrcRecordSize + chain.record.firstObject;
    int64_t previous = -1;
    for (;;) {
        if (!seen.insert(offset).second)
            ThrowDamaged(); // the objects run in a circle
        _TObjInfo object;
        object.header = ReadBlockHeaderAt(offset);
        object.offset = int32_t(offset);
        object.previousOffset = int32_t(previous);
        object.chain = chain;
        list.push_back(object);
        // With an id the walk stops at the match, so the list holds the blocks passed on the way
        // and the match as its last entry.
        if (id != -1 && object.header.id == id)
            return TRUE;
        // At the end of the chain an id of -1 means success, as the whole list was wanted; a real
        // id was not found, although the list is filled.
        if (object.header.next == -1)
            return id == -1 ? TRUE : FALSE;
        previous = offset;
        offset = offset + kFrcBlockHeaderSize + object.header.next;
    }
}

bool CFileRelatedCacheObject::FindObject(const _TChainInfo& chain, int id, _TObjInfo* object) {
    std::vector<_TObjInfo> list;
    // Relies on EnumObjects putting the match last, hence back() below.
    if (!EnumObjects(chain, list, id, true) || list.empty())
        return false;
    if (object)
        *object = list.back();
    return true;
}

// Makes room for newSize bytes and updates chain and object, whose offset the caller needs for
// writing the data. The record must already be in the file, since links are computed from its
// offset. For a block that moves, object.previousOffset must be current, or the new position is
// linked from the wrong place.
void CFileRelatedCacheObject::ResizeObject(_TChainInfo& chain, int32_t newSize, _TObjInfo& object) {
    Lock(true);
    const std::string name = RecordName(chain.record);
    auto linkFrom = [&](int64_t previousBlock, int64_t newOffset) {
        // Without a previous block the link belongs in the record itself; WriteRecord brings the
        // index up to date as well.
        if (previousBlock == -1) {
            chain.record.firstObject = int32_t(newOffset - chain.offset - kFrcRecordSize);
            WriteRecord(name, chain);
        } else {
            TFrcBlockHeader before = ReadBlockHeaderAt(previousBlock);
            before.next = int32_t(newOffset - previousBlock - kFrcBlockHeaderSize);
            WriteBlockHeaderAt(previousBlock, before);
        }
    };
    auto appendBlock = [&]() {
        const int64_t offset = FileLength();
        // The end of the block is checked before the file grows, so a refused size leaves the
        // length unchanged.
        if (newSize < 0 || offset + kFrcBlockHeaderSize + int64_t(newSize) > kLargestFile)
            AfxThrowFileException(CFileException::diskFull, ERROR_DISK_FULL, m_strCacheFile);
        m_pFile->SetLength(ULONGLONG(offset + kFrcBlockHeaderSize + newSize));
        return offset;
    };
    // The header keeps only the present size: a block that shrank from 100 to 40 bytes has to move
    // when it needs 60 again.
    if (object.offset != -1 && newSize <= object.header.size) {
        // Shrinks in place; the bytes behind stay unused.
    } else if (object.offset == -1) {
        std::vector<_TObjInfo> list;
        // The full list is needed to find the last block, behind which the new one is linked.
        EnumObjects(chain, list, -1, true);
        const int64_t offset = appendBlock();
        const int64_t last = list.empty() ? -1 : list.back().offset;
        linkFrom(last, offset);
        object.offset = int32_t(offset);
        object.previousOffset = int32_t(last);
        object.header.next = -1;
    } else {
        // The old data are read first because a growing block moves to the end of the file and
        // must keep its contents.
        std::vector<uint8_t> old(static_cast<size_t>(object.header.size));
        if (!old.empty())
            ReadAt(int64_t(object.offset) + kFrcBlockHeaderSize, old.data(), uint32_t(old.size()));
        TFrcFileHeader header = ReadHeader();
        header.deadBytes = int32_t(std::min<int64_t>(kLargestFile, std::max<int64_t>(0, header.deadBytes) +
                                                                       int64_t(old.size()) + 4));
        WriteHeader(header);
        const int64_t following =
            object.header.next == -1 ? -1 : int64_t(object.offset) + kFrcBlockHeaderSize + object.header.next;
        const int64_t offset = appendBlock();
        if (!old.empty())
            WriteAt(offset + kFrcBlockHeaderSize, old.data(), uint32_t(old.size()));
        // The link can be negative, as the moved block now stands behind its follower. With the
        // block at 9000 and the follower at 700 it is 700 - 9000 - kFrcBlockHeaderSize.
        object.header.next = following == -1 ? -1 : int32_t(following - offset - kFrcBlockHeaderSize);
        linkFrom(object.previousOffset, offset);
        object.offset = int32_t(offset);
    }
    object.header.size = newSize;
    // linkFrom may have changed the record's first link, so the copy inside the object is renewed.
    object.chain = chain;
    WriteBlockHeaderAt(object.offset, object.header);
}

// Gathers the live blocks in memory, empties the file and writes them again without gaps. Records
// without objects contribute nothing to the list and are therefore gone afterwards. With
// checkExistence, records whose media file is missing in the folder are dropped too.
void CFileRelatedCacheObject::Compact(bool checkExistence, const char* folder) {
    Lock(true);
    LoadIndex();
    struct Names {
        std::vector<_TObjInfo> objects;
    } gathered;
    bool missing = false;
    for (const auto& entry : m_index) {
        if (checkExistence) {
            const std::string media = std::string(folder ? folder : "") + entry.first;
            if (GetFileAttributesA(media.c_str()) == INVALID_FILE_ATTRIBUTES) {
                missing = true;
                continue;
            }
        }
        std::vector<_TObjInfo> list;
        EnumObjects(entry.second, list, -1, true);
        gathered.objects.insert(gathered.objects.end(), list.begin(), list.end());
    }
    // When no media file is missing, an existence check leaves the file as it is, whatever dead
    // bytes it holds.
    if (checkExistence && !missing)
        return;
    // Blocks lie inside the file, so live data larger than the file means blocks shared by records.
    int64_t total = 0;
    for (const _TObjInfo& o : gathered.objects)
        total += o.header.size;
    // The check also limits the buffer below to the length of the file.
    if (total > FileLength())
        ThrowDamaged();
    std::vector<uint8_t> data(static_cast<size_t>(total));
    std::vector<_TObjInfo> kept;
    std::vector<size_t> where;
    size_t used = 0;
    for (const _TObjInfo& o : gathered.objects) {
        // A block that cannot be read is left out while the others are kept. The position advances
        // only after a successful read, so the next block reuses the space.
        try {
            if (o.header.size > 0)
                ReadAt(int64_t(o.offset) + kFrcBlockHeaderSize, data.data() + used, uint32_t(o.header.size));
            kept.push_back(o);
            where.push_back(used);
            used += size_t(o.header.size);
        } catch (CFileException* e) {
            e->Delete();
        }
    }
    // Everything to be kept must be in memory by now, since the reset cuts the file down to its
    // header.
    ResetCacheFile();
    for (size_t i = 0; i < kept.size(); ++i) {
        const std::string name = RecordName(kept[i].chain.record);
        _TChainInfo chain;
        // The first block of a name creates the record; later blocks of that name find it, with
        // the links as they stand by then.
        if (!FindRecord(name, &chain)) {
            chain = _TChainInfo{};
            std::memcpy(chain.record.name, kept[i].chain.record.name, kFrcNameSize);
            WriteRecord(name, chain);
        }
        _TObjInfo object;
        // The object is a fresh one rather than the gathered one, whose offsets belong to the old
        // layout. Its default offset has to be -1 so that ResizeObject appends a block.
        object.chain = chain;
        object.header.id = kept[i].header.id;
        object.header.size = kept[i].header.size;
        ResizeObject(chain, kept[i].header.size, object);
        // ResizeObject only reserves the space and writes the header, so the data follow here at
        // the new offset.
        if (object.header.size > 0)
            WriteAt(int64_t(object.offset) + kFrcBlockHeaderSize, data.data() + where[i],
                    uint32_t(object.header.size));
    }
}

void CFileRelatedCacheObject::CompactWhenWasteful() {
    const TFrcFileHeader header = ReadHeader();
    // Compacts when more than a quarter of the file is dead: with 1000 bytes, 251 dead ones are
    // enough and 250 are not. The product is made in 64 bits, because four times a large count
    // does not fit an int.
    if (int64_t(header.deadBytes) * 4 > FileLength())
        Compact(false, "");
}
