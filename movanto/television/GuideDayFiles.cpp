// The guide's day files ("YYYYMMDD.epg": LIST eplc > LIST cllc > RIFF chac, LIST evlc > RIFF esdc
// and the text chunks), the pictures they name, and the guide channel list "channelidentify.ini".
#include "television/GuideData.h"

#include "core/Logger.h"
#include "television/ChannelStore.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The position in this table is the text's index in GuideEventText and its slot among the record's
// lengths, so reordering it would make day files already saved read back with their texts mixed
// up.
constexpr FOURCC kTextCodes[kGuideTextCount] = {
    mmioFOURCC('t', 'i', 't', 'c'), mmioFOURCC('s', 'u', 'b', 'c'), mmioFOURCC('c', 'o', 'l', 'c'),
    mmioFOURCC('c', 'o', 's', 'c'), mmioFOURCC('c', 'a', 'n', 'c'), mmioFOURCC('g', 'e', 'n', 'c'),
    mmioFOURCC('t', 'h', 'e', 'c'), mmioFOURCC('c', 'o', 'u', 'c'), mmioFOURCC('y', 'e', 'a', 'r'),
    mmioFOURCC('m', 'o', 'd', 'c'), mmioFOURCC('s', 't', 'g', 'c'), mmioFOURCC('r', 'e', 'g', 'c'),
    mmioFOURCC('a', 'c', 't', 'c'),
};
constexpr FOURCC kDayList = mmioFOURCC('e', 'p', 'l', 'c');
constexpr FOURCC kChannelList = mmioFOURCC('c', 'l', 'l', 'c');
constexpr FOURCC kChannelHeader = mmioFOURCC('c', 'h', 'a', 'c');
constexpr FOURCC kEventList = mmioFOURCC('e', 'v', 'l', 'c');
constexpr FOURCC kEventRecord = mmioFOURCC('e', 's', 'd', 'c');
// The record is six 32-bit numbers (bytes 0 to 23), a 260-byte picture path (24 to 283) and
// thirteen 32-bit text lengths (284 to 335): 24 + 260 + 13 * 4 = 336. The offsets below and both
// the writer and the readers depend on this layout.
constexpr int kRecordSize = 336;
constexpr int kPictureOffset = 24;
constexpr int kLengthsOffset = 284;
// The channel id in 4 bytes, then the name in a fixed field of 256 bytes including its terminator.
constexpr size_t kChannelHeaderSize = 4 + 256;

// Writes byte by byte, lowest first, so the file layout depends neither on the processor's byte
// order nor on alignment; 336 (0x150) becomes 50 01 00 00.
void PutLe32(unsigned char* at, uint32_t v) {
    at[0] = static_cast<unsigned char>(v);
    at[1] = static_cast<unsigned char>(v >> 8);
    at[2] = static_cast<unsigned char>(v >> 16);
    at[3] = static_cast<unsigned char>(v >> 24);
}

uint32_t GetLe32(const unsigned char* at) {
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

// Days since 1970-01-01 of a calendar date.
int64_t DaysFromCivil(int64_t y, int m, int d) {
    // Counts years from March, which puts the leap day at the end of the year and lets one formula
    // serve all months. For 2024-03-01: era 5, year of era 24, day of year 0, day of era 24 * 365
    // + 6 = 8766, and 5 * 146097 + 8766 - 719468 = 19783.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// Turns an instant into the day number of its local calendar date. Differences of such numbers
// count calendar days, so a 23 or 25 hour day at a clock change does not shift them.
int64_t LocalDays(int64_t instant) {
    const time_t t = static_cast<time_t>(instant);
    tm local{};
    localtime_r(&t, &local);
    return DaysFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

// The leading decimal digits of `count` characters.
int LeadingNumber(const char* text, size_t count) {
    int value = 0;
    // Stops at the first other character, the terminator included, so a text shorter than `count`
    // is not overrun; without a leading digit the result is 0.
    for (size_t i = 0; i < count && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10 + (text[i] - '0');
    return value;
}

// Owns one mmio handle and closes it at the end of the scope. A failed open leaves the handle
// null, which callers test through the bool conversion.
class MmioFile {
public:
    MmioFile(const char* path, DWORD flags) : m_h(mmioOpenA(const_cast<char*>(path), nullptr, flags)) {}
    // A memory file over the bytes (fixed size).
    MmioFile(std::vector<char>& bytes, DWORD flags) {
        // The handle works directly on the vector's storage, so the vector must outlive it and
        // must not be resized meanwhile. The buffer cannot grow: a write past its end fails. An
        // empty vector gives a null handle.
        MMIOINFO info{};
        info.fccIOProc = FOURCC_MEM;
        info.pchBuffer = bytes.data();
        info.cchBuffer = static_cast<LONG>(bytes.size());
        m_h = bytes.empty() ? nullptr : mmioOpenA(nullptr, &info, flags);
    }
    ~MmioFile() { Close(); }
    // Clearing the handle makes a second call, such as the destructor's after an explicit Close,
    // do nothing and report success.
    bool Close() {
        const bool ok = !m_h || mmioClose(m_h, 0) == MMSYSERR_NOERROR;
        m_h = nullptr;
        return ok;
    }
    HMMIO Get() const { return m_h; }
    explicit operator bool() const { return m_h != nullptr; }

private:
    HMMIO m_h;
};

bool Write(HMMIO h, const void* data, LONG size) {
    return mmioWrite(h, static_cast<const char*>(data), size) == size;
}

bool ReadAll(HMMIO h, void* data, LONG size) {
    return mmioRead(h, static_cast<char*>(data), size) == size;
}

// The whole file, or false.
bool ReadWholeFile(const char* path, std::vector<char>* out) {
    FILE* f = std::fopen(path, "rb");
    if (!f)
        return false;
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    const long size = ok ? std::ftell(f) : -1;
    // The size limit keeps the length within the LONG that the memory file takes. An empty file
    // passes and gives an empty vector, which MmioFile then refuses.
    ok = ok && size >= 0 && size < 0x7FFFFFFF && std::fseek(f, 0, SEEK_SET) == 0;
    if (ok) {
        out->resize(static_cast<size_t>(size));
        ok = std::fread(out->data(), 1, out->size(), f) == out->size();
    }
    std::fclose(f);
    return ok;
}

// What a day's file can take at most: every chunk header, record, text and pad byte.
size_t DayFileBound(const EPGDayEntry& day) {
    // One channel with one event titled with 5 letters: 12 for the outer list, 12 + 12 + 260 + 1 =
    // 285 for the channel, 12 + 12 + 336 = 360 for the event, and 13 * 10 + 5 = 135 for the texts,
    // together 792. The file itself takes 670, because empty texts get no chunk. Any chunk added
    // to the writer must be added here too, since the buffer is fixed.
    size_t bound = 12;
    for (const auto& channel : day.channels) {
        bound += 12 + 12 + kChannelHeaderSize + 1;
        for (const auto& entry : channel->events) {
            bound += 12 + 12 + kRecordSize;
            for (int t = 0; t < kGuideTextCount; ++t)
                bound += 8 + static_cast<size_t>(GuideEventText(*entry->event, t).GetLength()) + 2;
        }
    }
    return bound;
}

// True only for a file directly in the folder, not in a subfolder. Both paths are made canonical
// first, so "Pictures/../x.jpg" counts as lying in the parent of "Pictures". If a path cannot be
// resolved the answer is false, and the caller leaves the file alone.
bool InsideFolder(const std::filesystem::path& file, std::string folder) {
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    std::error_code error;
    const auto parent = std::filesystem::weakly_canonical(file, error).parent_path();
    if (error)
        return false;
    const auto base = std::filesystem::weakly_canonical(folder, error);
    return !error && parent == base;
}

} // namespace

// ---- saving ---------------------------------------------------------------------------------

int CWOXEPG::SaveDayFile(const EPGDayEntry& day, const char* path) {
    // Written under a second name and renamed over the day file at the end, so a failed write
    // leaves the previous day file as it was. The ending ".new" also keeps a leftover from being
    // picked up by LoadDayFiles, which takes only ".epg".
    const std::string temporary = std::string(path) + ".new";
    bool ok = true;
    const size_t bound = DayFileBound(day);
    if (bound >= 0x7FFFFFFF)
        return 0;
    // The day is made in memory and written in one piece.
    std::vector<char> bytes(bound);
    LONG length = 0;
    {
        // The inner scope ends the memory file's use of `bytes` before they are written to disk.
        MmioFile file(bytes, MMIO_READWRITE);
        if (!file)
            return 0;
        HMMIO h = file.Get();
        MMCKINFO top{};
        top.fccType = kDayList;
        // Each chunk is created with an open size, which mmioAscend fills in, adding a pad byte
        // after odd lengths. Chunks must therefore be ascended innermost first; the outer sizes
        // take in everything written inside them.
        ok = mmioCreateChunk(h, &top, MMIO_CREATELIST) == MMSYSERR_NOERROR;
        for (const auto& channel : day.channels) {
            if (!ok)
                break;
            MMCKINFO list{};
            list.fccType = kChannelList;
            MMCKINFO header{};
            header.fccType = kChannelHeader;
            unsigned char head[kChannelHeaderSize] = {};
            PutLe32(head, static_cast<uint32_t>(channel->channelId));
            std::memcpy(head + 4, channel->name, sizeof channel->name);
            // The name field is copied whole, so the last byte is forced to zero to guarantee a
            // terminated string.
            head[4 + 255] = 0;
            ok = mmioCreateChunk(h, &list, MMIO_CREATELIST) == MMSYSERR_NOERROR &&
                 mmioCreateChunk(h, &header, MMIO_CREATERIFF) == MMSYSERR_NOERROR &&
                 Write(h, head, sizeof head) && mmioAscend(h, &header, 0) == MMSYSERR_NOERROR;
            for (const auto& entry : channel->events) {
                if (!ok)
                    break;
                const TWOXEvent& e = *entry->event;
                unsigned char record[kRecordSize] = {};
                // Both times are kept as 32-bit seconds; ReadDayFile goes through int32_t as well,
                // so that the sign survives the round trip.
                PutLe32(record + 0, static_cast<uint32_t>(static_cast<int32_t>(e.start.GetTime())));
                PutLe32(record + 4, static_cast<uint32_t>(static_cast<int32_t>(e.end.GetTime())));
                PutLe32(record + 8, e.numbers[kGuideAgeRating]);
                PutLe32(record + 12, e.featureFlags);
                PutLe32(record + 16, e.numbers[kGuideEpisode]);
                PutLe32(record + 20, e.numbers[kGuideRating]);
                std::snprintf(reinterpret_cast<char*>(record + kPictureOffset), 260, "%s", e.picturePath);
                // Lengths include the terminating zero, so an empty text has length 1 here
                // although no chunk follows for it. ReadDayFile compares these numbers with the
                // chunk sizes.
                for (int t = 0; t < kGuideTextCount; ++t)
                    PutLe32(record + kLengthsOffset + 4 * t,
                            static_cast<uint32_t>(GuideEventText(e, t).GetLength() + 1));
                MMCKINFO eventList{};
                eventList.fccType = kEventList;
                MMCKINFO recordChunk{};
                recordChunk.fccType = kEventRecord;
                ok = mmioCreateChunk(h, &eventList, MMIO_CREATELIST) == MMSYSERR_NOERROR &&
                     mmioCreateChunk(h, &recordChunk, MMIO_CREATERIFF) == MMSYSERR_NOERROR &&
                     Write(h, record, sizeof record) && mmioAscend(h, &recordChunk, 0) == MMSYSERR_NOERROR;
                for (int t = 0; ok && t < kGuideTextCount; ++t) {
                    const CString& text = GuideEventText(e, t);
                    if (text.IsEmpty())
                        continue;
                    MMCKINFO chunk{};
                    chunk.ckid = kTextCodes[t];
                    ok = mmioCreateChunk(h, &chunk, 0) == MMSYSERR_NOERROR &&
                         Write(h, static_cast<const char*>(text), text.GetLength() + 1) &&
                         mmioAscend(h, &chunk, 0) == MMSYSERR_NOERROR;
                }
                ok = ok && mmioAscend(h, &eventList, 0) == MMSYSERR_NOERROR;
            }
            ok = ok && mmioAscend(h, &list, 0) == MMSYSERR_NOERROR;
        }
        ok = ok && mmioAscend(h, &top, 0) == MMSYSERR_NOERROR;
        // With the outermost chunk ascended, the position is the end of the data, and only that
        // much of the larger buffer goes to disk.
        length = ok ? mmioSeek(h, 0, SEEK_CUR) : -1;
        // Close stands first so that it runs even when an earlier step has failed.
        ok = file.Close() && ok && length > 0;
    }
    if (ok) {
        FILE* out = std::fopen(temporary.c_str(), "wb");
        ok = out &&
             std::fwrite(bytes.data(), 1, static_cast<size_t>(length), out) == static_cast<size_t>(length);
        // The result of fclose counts too, because buffered data may fail to reach the disk only
        // at that point.
        if (out)
            ok = std::fclose(out) == 0 && ok;
    }
    std::error_code error;
    if (ok)
        std::filesystem::rename(temporary, path, error);
    if (!ok || error) {
        std::filesystem::remove(temporary, error);
        return 0;
    }
    return 1;
}

// Saves every day in memory and goes on after a failure; the answer is 1 as soon as one day was
// written. The mutex is held throughout, so the tree cannot change between two files, but other
// users of it wait for the disk.
int CWOXEPG::SaveDays() {
    m_progress.store(0);
    SetStatusText("Enregistrement des données...");
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Read once for all days: the keys are relative to "now", and a second reading after 05:00
    // would give the remaining days the wrong dates.
    const int64_t now = Now();
    const int count = static_cast<int>(m_days.size());
    int written = 0;
    std::error_code error;
    std::filesystem::create_directories(static_cast<const char*>(m_guideFolder), error);
    for (int i = 0; i < count; ++i) {
        const EPGDayEntry& day = *m_days[static_cast<size_t>(i)];
        // The name is appended without a separator, so the guide folder must end with a slash.
        const CString path = m_guideFolder + BroadcastDayFileStem(now, day.dayKey) + ".epg";
        if (SaveDayFile(day, path))
            written = 1;
        else
            TraceLog("Guide day file %s not written\n", static_cast<const char*>(path));
        // Whole-number steps: 14 days advance by 7 each. With no days the loop body, and so the
        // division, is not reached.
        m_progress.store((i + 1) * (100 / count));
    }
    return written;
}

// ---- loading --------------------------------------------------------------------------------

int CWOXEPG::ReadDayFile(const char* path, int key) {
    std::vector<char> bytes;
    if (!ReadWholeFile(path, &bytes))
        return 0;
    MmioFile file(bytes, MMIO_READ);
    if (!file)
        return 0;
    HMMIO h = file.Get();
    MMCKINFO top{};
    top.fccType = kDayList;
    if (mmioDescend(h, &top, nullptr, MMIO_FINDLIST) != MMSYSERR_NOERROR)
        return 0;
    // The file's events are filed only once the whole file has been read.
    struct Pending {
        CString name;
        int id;
        std::unique_ptr<EventListEntry> entry;
    };
    std::vector<Pending> pending;
    for (;;) {
        if (m_stopLoading.load())
            return 0;
        MMCKINFO list{};
        list.fccType = kChannelList;
        // No further channel list is the normal end of the file, not an error.
        if (mmioDescend(h, &list, &top, MMIO_FINDLIST) != MMSYSERR_NOERROR)
            break;
        MMCKINFO header{};
        header.fccType = kChannelHeader;
        unsigned char head[kChannelHeaderSize] = {};
        // The header is a RIFF chunk, whose size counts its 4-byte type as well: at least 4 + 260
        // = 264. Larger is accepted, as the ascend skips the rest.
        if (mmioDescend(h, &header, &list, MMIO_FINDRIFF) != MMSYSERR_NOERROR ||
            header.cksize < 4 + kChannelHeaderSize || !ReadAll(h, head, sizeof head) ||
            mmioAscend(h, &header, 0) != MMSYSERR_NOERROR)
            return 0;
        const int id = static_cast<int>(GetLe32(head));
        head[sizeof head - 1] = 0;
        CString name(reinterpret_cast<const char*>(head + 4));
        const uint32_t key32 = static_cast<uint32_t>(id);
        // The name saved in the file is only a fallback: the current one from the channel list or
        // the channel store replaces it if the id is still known there. Ids with 253 in the top
        // byte carry a channel list number in the lower part.
        if (m_store) {
            if (ChannelStore::KeyDevicePart(key32) == -3 ||
                static_cast<uint32_t>(key32 >> 24) == kGuideOnlyDevice) {
                char provider[256] = {};
                if (ProviderNameOfNumber(provider, static_cast<int>(ChannelStore::KeyNumberPart(key32))))
                    name = provider;
            } else if (CHANNEL_LIST_ENTRY* known = m_store->FindDvbService(key32, 0)) {
                name = known->name;
            }
        }
        for (;;) {
            if (m_stopLoading.load())
                return 0;
            MMCKINFO eventList{};
            eventList.fccType = kEventList;
            if (mmioDescend(h, &eventList, &list, MMIO_FINDLIST) != MMSYSERR_NOERROR)
                break;
            MMCKINFO recordChunk{};
            recordChunk.fccType = kEventRecord;
            unsigned char record[kRecordSize] = {};
            // As with the channel header, the size includes the type: 4 + 336 = 340 at least. An
            // event list without a valid record rejects the whole file.
            if (mmioDescend(h, &recordChunk, &eventList, MMIO_FINDRIFF) != MMSYSERR_NOERROR ||
                recordChunk.cksize < 4 + kRecordSize || !ReadAll(h, record, sizeof record) ||
                mmioAscend(h, &recordChunk, 0) != MMSYSERR_NOERROR)
                return 0;
            auto entry = std::make_unique<EventListEntry>();
            entry->event = std::make_unique<TWOXEvent>();
            TWOXEvent& e = *entry->event;
            e.start = CTime(static_cast<int64_t>(static_cast<int32_t>(GetLe32(record + 0))));
            e.end = CTime(static_cast<int64_t>(static_cast<int32_t>(GetLe32(record + 4))));
            e.numbers[kGuideAgeRating] = GetLe32(record + 8);
            e.featureFlags = GetLe32(record + 12);
            e.numbers[kGuideEpisode] = GetLe32(record + 16);
            e.numbers[kGuideRating] = GetLe32(record + 20);
            std::memcpy(e.picturePath, record + kPictureOffset, 259);
            e.picturePath[259] = 0;
            uint32_t lengths[kGuideTextCount];
            for (int t = 0; t < kGuideTextCount; ++t)
                lengths[t] = GetLe32(record + kLengthsOffset + 4 * t);
            // Takes the remaining chunks in whatever order they come. Unknown codes are skipped by
            // the ascend, and a text without a chunk stays empty.
            for (;;) {
                MMCKINFO chunk{};
                if (mmioDescend(h, &chunk, &eventList, 0) != MMSYSERR_NOERROR)
                    break;
                const FOURCC* code = std::find(std::begin(kTextCodes), std::end(kTextCodes), chunk.ckid);
                if (code != std::end(kTextCodes)) {
                    const int t = static_cast<int>(code - std::begin(kTextCodes));
                    // The size must equal the length noted in the record, terminator included:
                    // "News" needs 5 in both places. A mismatch rejects the whole file.
                    if (chunk.cksize != lengths[t] || chunk.cksize == 0)
                        return 0;
                    std::string text(chunk.cksize, '\0');
                    if (ReadAll(h, text.data(), static_cast<LONG>(chunk.cksize)))
                        GuideEventText(e, t) = CString(text.c_str());
                }
                if (mmioAscend(h, &chunk, 0) != MMSYSERR_NOERROR)
                    return 0;
            }
            mmioAscend(h, &eventList, 0);
            pending.push_back({name, id, std::move(entry)});
        }
        mmioAscend(h, &list, 0);
    }
    (void)key;
    // Locked only now, so the parsing does not hold up other users of the tree, and the file's
    // events appear to them together.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (Pending& p : pending) {
        if (p.entry->event->featureFlags & kEventFromProvider)
            m_providerData.store(1);
        // A non-zero answer means the tree has taken the entry, so the pointer is released;
        // otherwise `pending` still owns it and frees it.
        if (AddEventLocked(p.name, p.id, p.entry.get(), -1))
            p.entry.release();
    }
    return 1;
}

// Sorts the files into past, shown and later days by their names. Past days are deleted, days 0 to
// 13 are read, and later days or names that give no date are left untouched. Returns 1 if at least
// one file was read.
int CWOXEPG::LoadDayFiles() {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (std::filesystem::directory_iterator it(static_cast<const char*>(m_guideFolder), error), end;
         !error && it != end; it.increment(error)) {
        const auto& p = it->path();
        if (p.extension() == ".epg" && it->is_regular_file(error))
            files.push_back(p);
    }
    if (files.empty())
        return 0;
    // With names of the form YYYYMMDD, the order of the names is the order of the dates.
    std::sort(files.begin(), files.end());
    m_progress.store(0);
    SetStatusText("Chargement des données...");
    const int64_t now = Now();
    // Counts from the broadcast day, not the calendar day: at 03:00 on 2 March the day began on 1
    // March, so "20240301.epg" has key 0 and is kept, and "20240302.epg" has key 1.
    const int64_t today = LocalDays(BroadcastDayStart(now));
    int handled = 0, loaded = 0;
    for (const auto& path : files) {
        if (m_stopLoading.load())
            break;
        const std::string name = path.filename().string();
        const int year = LeadingNumber(name.c_str(), 4);
        const int month = name.size() >= 6 ? LeadingNumber(name.c_str() + 4, 2) : 0;
        const int day = name.size() >= 8 ? LeadingNumber(name.c_str() + 6, 2) : 0;
        ++handled;
        if (year && month >= 1 && month <= 12 && day >= 1 && day <= 31) {
            const int64_t key = DaysFromCivil(year, month, day) - today;
            if (key < 0)
                DeleteDayFile(path.string().c_str());
            else if (key < kGuideDays) {
                if (ReadDayFile(path.string().c_str(), static_cast<int>(key)))
                    loaded = 1;
                else if (!m_stopLoading.load())
                    TraceLog("Guide day file %s unreadable, skipped\n", path.string().c_str());
            }
        }
        m_progress.store(7 * handled);
    }
    m_progress.store(100);
    return loaded;
}

// Compares the path text exactly; the same file written in another way does not count as a match.
bool CWOXEPG::PictureReferenced(const char* path) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (auto& day : m_days)
        for (auto& channel : day->channels)
            for (auto& entry : channel->events)
                if (std::strcmp(entry->event->picturePath, path) == 0)
                    return true;
    return false;
}

// Collects the picture paths before anything is removed, since the day file is the only place they
// are read from here. An unreadable file is still deleted, just without pictures.
void CWOXEPG::DeleteDayFile(const char* path) {
    std::error_code error;
    if (!path || !std::filesystem::exists(path, error))
        return;
    std::vector<std::string> pictures;
    std::vector<char> bytes;
    if (ReadWholeFile(path, &bytes)) {
        MmioFile file(bytes, MMIO_READ);
        if (file) {
            HMMIO h = file.Get();
            MMCKINFO top{};
            top.fccType = kDayList;
            if (mmioDescend(h, &top, nullptr, MMIO_FINDLIST) == MMSYSERR_NOERROR) {
                MMCKINFO list{};
                list.fccType = kChannelList;
                while (mmioDescend(h, &list, &top, MMIO_FINDLIST) == MMSYSERR_NOERROR) {
                    MMCKINFO eventList{};
                    eventList.fccType = kEventList;
                    while (mmioDescend(h, &eventList, &list, MMIO_FINDLIST) == MMSYSERR_NOERROR) {
                        MMCKINFO recordChunk{};
                        recordChunk.fccType = kEventRecord;
                        unsigned char record[kRecordSize] = {};
                        // A damaged record costs only its own picture; unlike in ReadDayFile, the
                        // walk goes on with the next event.
                        if (mmioDescend(h, &recordChunk, &eventList, MMIO_FINDRIFF) == MMSYSERR_NOERROR &&
                            recordChunk.cksize >= 4 + kRecordSize && ReadAll(h, record, sizeof record)) {
                            record[kPictureOffset + 259] = 0;
                            const char* picture = reinterpret_cast<const char*>(record + kPictureOffset);
                            if (*picture)
                                pictures.emplace_back(picture);
                        }
                        // Ascending the event list moves past all of it, wherever inside the
                        // reading stopped. mmioDescend has filled in the structure, so it is set
                        // up afresh with just the type to look for.
                        mmioAscend(h, &eventList, 0);
                        eventList = MMCKINFO{};
                        eventList.fccType = kEventList;
                    }
                    mmioAscend(h, &list, 0);
                    list = MMCKINFO{};
                    list.fccType = kChannelList;
                }
            }
        }
    }
    // Only pictures of the guide's own folder that no programme in memory still shows.
    const std::string folder =
        static_cast<const char*>(m_picturesFolder.IsEmpty() ? m_guideFolder + "Pictures/" : m_picturesFolder);
    for (const std::string& picture : pictures)
        if (InsideFolder(picture, folder) && !PictureReferenced(picture.c_str()))
            std::filesystem::remove(picture, error);
    std::filesystem::remove(path, error);
}

// ---- the guide channel list -----------------------------------------------------------------

void CWOXEPG::LoadChannelIdentities() {
    // Filled without the lock and moved in at the end, so readers see the old list or the new one,
    // not a partial one. A missing file leaves the guide with an empty list.
    std::vector<EPGChannelIdentity> identities;
    const char* file = m_channelListFile;
    std::error_code error;
    if (file && *file && std::filesystem::is_regular_file(file, error)) {
        const int count = static_cast<int>(GetPrivateProfileIntA("base", "NumOfEntrys", 0, file));
        for (int n = 1; n <= count && n < 100000; ++n) {
            char section[32];
            std::snprintf(section, sizeof section, "Channel%d", n);
            EPGChannelIdentity identity;
            // The number is that of the section, not the place in the vector: if Channel2 has no
            // names it is dropped, and Channel3 keeps number 3. Lookups must compare `number`
            // instead of indexing.
            identity.number = n;
            GetPrivateProfileStringA(section, "dvbname", "", identity.dvbName, sizeof identity.dvbName, file);
            GetPrivateProfileStringA(section, "gistname", "", identity.providerName,
                                     sizeof identity.providerName, file);
            GetPrivateProfileStringA(section, "analogname", "", identity.analogName,
                                     sizeof identity.analogName, file);
            if (identity.dvbName[0] || identity.providerName[0] || identity.analogName[0])
                identities.push_back(identity);
        }
    }
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_identities = std::move(identities);
}

// Works in two steps: the name is matched without regard to case against the channel list, then
// the entry's three names against the channel store. A store channel with a non-zero key gives the
// id; otherwise one is made from the list number. Returns 0 for a name the list does not have,
// leaving `number` untouched.
int CWOXEPG::ResolveChannelName(const char* name, int* number) {
    if (!name || !*name)
        return 0;
    const EPGChannelIdentity* found = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        for (const EPGChannelIdentity& identity : m_identities) {
            // The test for an empty name keeps unset fields out of the comparison.
            auto same = [&](const char* other) { return *other && CString(other).CompareNoCase(name) == 0; };
            if (same(identity.providerName) || same(identity.analogName) || same(identity.dvbName)) {
                found = &identity;
                break;
            }
        }
    }
    if (!found)
        return 0;
    if (number)
        *number = found->number;
    if (m_store) {
        m_store->ResetChannelCursor();
        while (CHANNEL_LIST_ENTRY* channel = m_store->NextChannel(0)) {
            auto same = [&](const char* other) {
                return *other && CString(other).CompareNoCase(channel->name) == 0;
            };
            if (same(found->providerName) || same(found->analogName) || same(found->dvbName)) {
                if (const uint32_t key = m_store->GetServiceKey(channel))
                    return static_cast<int>(key);
                // The first channel with a matching name decides; if it has no key, no later one
                // is tried.
                break;
            }
        }
    }
    // Number 5 gives 0xFD000005, which is negative as an int, so ids must not be tested with
    // "greater than 0". ReadDayFile recognises such ids by the top byte and turns the number back
    // into a name.
    return static_cast<int>((kGuideOnlyDevice << 24) | (static_cast<uint32_t>(found->number) & 0xFFFFFF));
}

// `out` must have room for 256 characters. An entry without a provider name still counts as found
// and gives an empty text with the answer 1.
int CWOXEPG::ProviderNameOfNumber(char* out, int number) {
    if (!out || number <= 0)
        return 0;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (const EPGChannelIdentity& identity : m_identities)
        if (identity.number == number) {
            std::snprintf(out, 256, "%s", identity.providerName);
            return 1;
        }
    return 0;
}

int CWOXEPG::NameOfNumber(char* out, int receptionCode, int number) {
    if (!out)
        return 0;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (const EPGChannelIdentity& identity : m_identities)
        if (identity.number == number) {
            // The code selects which of the three names is wanted: -6 and -5 the DVB name, -4 the
            // analogue one, -3 the provider's. Any other code returns 0 and leaves `out`, which
            // needs 256 characters, unchanged.
            const char* name = receptionCode == -6 || receptionCode == -5 ? identity.dvbName
                               : receptionCode == -4                      ? identity.analogName
                               : receptionCode == -3                      ? identity.providerName
                                                                          : nullptr;
            if (!name)
                return 0;
            std::snprintf(out, 256, "%s", name);
            return 1;
        }
    return 0;
}

int CWOXEPG::ChannelIdOf(const CHANNEL_LIST_ENTRY* entry) {
    // 0 stands for "no id", the same meaning ResolveChannelName gives to a zero key.
    return m_store && entry ? static_cast<int>(m_store->GetServiceKey(entry)) : 0;
}
