/*
 * Reads and writes the channel archive through MFC's CArchive, from a memory copy when loading and
 * to a temporary file when saving. Loading checks the magic, fills the transponders with their
 * programmes and streams, then the channel order and favourites, which are index pairs into those
 * transponders. The settings come after that, and the current channel is checked last, once
 * everything it can refer to is there. Saving writes the same fields in the same order and widths,
 * so a change to one loop needs the same change in the other and a version test in the reader.
 */
#include "television/DvbChannelArchive.h"

#include "core/AppServices.h"

#include <afxarchive.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// With its terminating zero the array has 11 bytes, the same as the stored form of one length byte
// and ten letters, so sizeof kMagic serves as the stored length.
constexpr char kMagic[] = "WOXArchive";
constexpr char kSection[] = "VCR";
// The smallest records, by which a count is checked against the bytes left before anything is
// made.
constexpr size_t kTransponderBytes = 12 * 4 + 4 + 8 * 4 + 2 + 10 * 4 + 4;
// Four words, two empty strings of one length byte each, two 16-bit PIDs and three more words: 34
// bytes.
constexpr size_t kProgramBytes = 4 * 4 + 1 + 1 + 2 + 2 + 4 + 4 + 4;
// Versions from 259 store a further byte and those from 260 a further word per stream. They are
// left out here, or a valid older archive would be refused.
constexpr size_t kStreamBytes = 5 * 4;

// Takes single values from the archive and adds up the bytes they occupied, so that Count can tell
// how much is left. Reading past the end throws out of CArchive and ends in the handler of
// ReadChannelArchive.
class Reader {
public:
    Reader(CArchive& ar, size_t size) : m_ar(ar), m_size(size) {}
    int32_t I32() {
        int v = 0;
        m_ar >> v;
        m_used += 4;
        return v;
    }
    uint16_t U16() {
        WORD v = 0;
        m_ar >> v;
        m_used += 2;
        return v;
    }
    uint8_t U8() {
        BYTE v = 0;
        m_ar >> v;
        m_used += 1;
        return v;
    }
    CString Text() {
        CString s;
        m_ar >> s;
        // The short form of an archive string is one length byte and the characters.
        m_used += static_cast<size_t>(s.GetLength()) + 1;
        return s;
    }
    // A count that the bytes left cannot hold is refused.
    uint32_t Count(size_t each) {
        const int32_t n = I32();
        // The minimum keeps the subtraction from wrapping below zero, and dividing avoids an
        // overflow that n * each could have. With 100 bytes, 30 used and records of 34, 70 / 34
        // gives 2, so a count of 3 is refused.
        if (n < 0 || static_cast<size_t>(n) > (m_size - std::min(m_used, m_size)) / each)
            AfxThrowArchiveException(CArchiveException::badIndex);
        return static_cast<uint32_t>(n);
    }

private:
    CArchive& m_ar;
    size_t m_size;
    size_t m_used = 0;
};

// networkType must be set before the call, since it is part of the key under which the last
// channel is kept. Version 0 reads nothing, and version 256 brings its current channel in the file
// itself. An LNB setting that does not exist leaves the value already in data.
void ReadSettings(int version, DvbChannelData* data) {
    char key[64];
    if (version >= 258)
        data->modulation = CAppServices::ReadSettingInt(kSection, "DVBT_C_Modulation", 1);
    if (version >= 257) {
        std::snprintf(key, sizeof key, "LastActiveChannel_%dPi", data->networkType);
        data->currentProgram = CAppServices::ReadSettingInt(kSection, key, -1);
        std::snprintf(key, sizeof key, "LastActiveChannel_%dTi", data->networkType);
        data->currentTransponder = CAppServices::ReadSettingInt(kSection, key, -1);
        data->lnb2 = CAppServices::ReadSettingInt(kSection, "DVB_UseLNB2", data->lnb2);
        data->lnb3 = CAppServices::ReadSettingInt(kSection, "DVB_UseLNB3", data->lnb3);
        data->lnb4 = CAppServices::ReadSettingInt(kSection, "DVB_UseLNB4", data->lnb4);
    }
}

// Both indexes at -1 mean no current channel. A pair that names no programme, also one with a
// single -1, is reset as a whole so that half a pair never remains.
void CheckCurrent(DvbChannelData* data) {
    if (data->currentProgram == -1 && data->currentTransponder == -1)
        return;
    if (!data->Names(data->currentTransponder, data->currentProgram))
        data->currentProgram = data->currentTransponder = -1;
}

} // namespace

// The network type, LNB inputs and modulation stay. The transponders own their programmes, so a
// DVB_PROGRAM pointer taken earlier is invalid after this.
void DvbChannelData::Clear() {
    transponders.clear();
    order.clear();
    favourites.clear();
    currentTransponder = currentProgram = -1;
}

// Negative indexes are refused before the casts, and the programme is looked up only once the
// transponder index is known to be in range.
bool DvbChannelData::Names(int transponder, int program) const {
    return transponder >= 0 && static_cast<size_t>(transponder) < transponders.size() && program >= 0 &&
           static_cast<size_t>(program) < transponders[static_cast<size_t>(transponder)]->programs.size();
}

bool IsChannelArchive(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    char head[1 + sizeof kMagic] = {};
    in.read(head, sizeof kMagic); // the length byte and the ten letters
    return in.gcount() == static_cast<std::streamsize>(sizeof kMagic) && head[0] == sizeof kMagic - 1 &&
           std::memcmp(head + 1, kMagic, sizeof kMagic - 1) == 0;
}

int ReadChannelArchive(const uint8_t* bytes, size_t size, DvbChannelData* data, bool* cut) {
    data->Clear();
    if (cut)
        *cut = false;
    if (!bytes || size < sizeof kMagic || bytes[0] != sizeof kMagic - 1 ||
        std::memcmp(bytes + 1, kMagic, sizeof kMagic - 1) != 0)
        return 0;
    int version = 0;
    try {
        // CMemFile wants a writable buffer, but an archive opened for loading only reads it.
        CMemFile file(const_cast<BYTE*>(bytes), static_cast<UINT>(size));
        CArchive ar(&file, CArchive::load);
        Reader in(ar, size);
        in.Text();
        version = in.U16();
        // The oldest layout has the current channel here, programme first. Later versions have it
        // in the settings, so reading it for them would shift all that follows.
        if (version < 257) {
            data->currentProgram = in.I32();
            data->currentTransponder = in.I32();
        }
        const uint32_t transponders = in.Count(kTransponderBytes);
        for (uint32_t t = 0; t < transponders; ++t) {
            auto info = std::make_unique<DVB_STREAM_INFO>();
            // The tuning block is used from word 1 to word 32. Word 13 is reduced to 0 or 1, and
            // word 22 takes only 16 bits in the file.
            int32_t* v = info->tuning.value;
            for (int i = 1; i <= 12; ++i)
                v[i] = in.I32();
            v[13] = in.I32() != 0 ? 1 : 0;
            for (int i = 14; i <= 21; ++i)
                v[i] = in.I32();
            v[22] = in.U16();
            for (int i = 23; i <= 32; ++i)
                v[i] = in.I32();
            // Stored before its programmes are read, as each programme is before its streams, so
            // an exception further on keeps what was complete until then.
            data->transponders.push_back(std::move(info));
            DVB_STREAM_INFO& current = *data->transponders.back();
            const uint32_t programs = in.Count(kProgramBytes);
            for (uint32_t p = 0; p < programs; ++p) {
                auto program = std::make_unique<DVB_PROGRAM>();
                program->scrambled = in.I32();
                program->eitPresentFollowing = in.I32();
                program->eitSchedule = in.I32();
                program->flags = static_cast<uint32_t>(in.I32());
                // Before version 258 a favourite counts as wanting guide information too.
                if (version < 258 && (program->flags & kDvbProgramFavourite))
                    program->flags |= kDvbProgramGuideWanted;
                program->provider = in.Text();
                program->name = in.Text();
                program->audioPid = in.U16();
                program->videoPid = in.U16();
                program->pcrPid = in.I32();
                program->serviceId = in.I32();
                current.programs.push_back(std::move(program));
                DVB_PROGRAM& owner = *current.programs.back();
                const uint32_t streams = in.Count(kStreamBytes);
                for (uint32_t s = 0; s < streams; ++s) {
                    DVB_SERVICE st;
                    st.kind = in.I32();
                    st.streamType = in.I32();
                    st.pcrPid = in.I32();
                    st.pid = in.I32();
                    st.serviceId = in.I32();
                    st.componentTag = version >= 259 ? in.U8() : 0;
                    st.reserved = version >= 260 ? in.I32() : 0;
                    owner.streams.push_back(st);
                }
            }
        }
        // The lists follow the transponders because each pair is checked against them. Pairs that
        // name no programme are dropped, so a list can end up shorter than its stored count.
        for (std::vector<DVB_SIMPLE_LIST>* list : {&data->order, &data->favourites}) {
            const uint32_t n = in.Count(8);
            for (uint32_t i = 0; i < n; ++i) {
                DVB_SIMPLE_LIST e;
                e.program = in.I32();
                e.transponder = in.I32();
                if (data->Names(e.transponder, e.program))
                    list->push_back(e);
            }
        }
        ar.Close();
    } catch (CException* ex) {
        // MFC throws its exceptions by pointer, and Delete releases them. The version stays as
        // read, or 0 when the data ended before it.
        ex->Delete();
        if (cut)
            *cut = true;
    }
    return version;
}

int LoadChannelArchive(const char* path, DvbChannelData* data) {
    data->Clear();
    if (!IsChannelArchive(path))
        return 0;
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    bool cut = false;
    const int version = ReadChannelArchive(bytes.data(), bytes.size(), data, &cut);
    // The settings may name a channel that this file does not hold, hence the check after them.
    ReadSettings(version, data);
    // Also after a cut: what was read decides.
    CheckCurrent(data);
    return version;
}

bool SaveChannelArchive(const char* path, const DvbChannelData& data) {
    if (!path || !*path)
        return false;
    // In the same folder as the target, so the rename does not have to cross volumes.
    const std::string temporary = std::string(path) + ".new";
    try {
        CFile file;
        if (!file.Open(temporary.c_str(), CFile::modeCreate | CFile::modeWrite))
            return false;
        {
            // The inner block ends the archive's life before the file it writes to is closed.
            CArchive ar(&file, CArchive::store);
            ar << CString(kMagic) << static_cast<WORD>(kChannelArchiveVersion);
            ar << static_cast<int>(data.transponders.size());
            for (const auto& t : data.transponders) {
                const int32_t* v = t->tuning.value;
                for (int i = 1; i <= 12; ++i)
                    ar << static_cast<int>(v[i]);
                ar << static_cast<int>(v[13] ? 1 : 0);
                for (int i = 14; i <= 21; ++i)
                    ar << static_cast<int>(v[i]);
                ar << static_cast<WORD>(v[22]);
                for (int i = 23; i <= 32; ++i)
                    ar << static_cast<int>(v[i]);
                ar << static_cast<int>(t->programs.size());
                for (const auto& p : t->programs) {
                    ar << static_cast<int>(p->scrambled) << static_cast<int>(p->eitPresentFollowing)
                       << static_cast<int>(p->eitSchedule) << static_cast<UINT>(p->flags) << p->provider
                       << p->name << static_cast<WORD>(p->audioPid) << static_cast<WORD>(p->videoPid)
                       << static_cast<int>(p->pcrPid) << static_cast<int>(p->serviceId)
                       << static_cast<int>(p->streams.size());
                    for (const DVB_SERVICE& s : p->streams)
                        ar << static_cast<int>(s.kind) << static_cast<int>(s.streamType)
                           << static_cast<int>(s.pcrPid) << static_cast<int>(s.pid)
                           << static_cast<int>(s.serviceId) << static_cast<BYTE>(s.componentTag)
                           << static_cast<int>(s.reserved);
                }
            }
            for (const std::vector<DVB_SIMPLE_LIST>* list : {&data.order, &data.favourites}) {
                ar << static_cast<int>(list->size());
                for (const DVB_SIMPLE_LIST& e : *list)
                    ar << static_cast<int>(e.program) << static_cast<int>(e.transponder);
            }
            // Flushes the buffer, so a write error such as a full disk throws here and reaches the
            // handler.
            ar.Close();
        }
        file.Close();
    } catch (CException* ex) {
        ex->Delete();
        // Leaving the try block has destroyed the CFile and so closed it, which lets the temporary
        // file be removed.
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return false;
    }
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        std::filesystem::remove(temporary, ec);
        return false;
    }
    // Written only once the new file is in place, so a failed save leaves the settings matching
    // the old archive.
    char key[64];
    CAppServices::WriteSettingInt(kSection, "DVBT_C_Modulation", data.modulation);
    std::snprintf(key, sizeof key, "LastActiveChannel_%dPi", data.networkType);
    CAppServices::WriteSettingInt(kSection, key, data.currentProgram);
    std::snprintf(key, sizeof key, "LastActiveChannel_%dTi", data.networkType);
    CAppServices::WriteSettingInt(kSection, key, data.currentTransponder);
    CAppServices::WriteSettingInt(kSection, "DVB_UseLNB2", data.lnb2);
    CAppServices::WriteSettingInt(kSection, "DVB_UseLNB3", data.lnb3);
    CAppServices::WriteSettingInt(kSection, "DVB_UseLNB4", data.lnb4);
    return true;
}
