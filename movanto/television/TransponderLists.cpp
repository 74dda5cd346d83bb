/*
 * Reads transponder lists from ini files and channel lists in VDR format, and turns them into
 * tuning data and channel store entries. A network number from ReadNetworkNames goes to
 * SelectNetwork, which fills a NetworkSelection with transponders or names a .conf channel list
 * instead; NextLnbNetwork then moves the same selection on to the networks of further LNBs.
 * ImportChannelList takes a channel archive or a VDR list, replaces the contents of DvbChannelData
 * with it and rebuilds the device's groups and channels in the store. The two sides are linked by
 * position: a channel's number in the store leads back to its transponder and program index, so
 * the vectors must not be reordered while store entries refer to them.
 */
#include "television/TransponderLists.h"

#include "core/Logger.h"
#include "core/ProgramPaths.h"
#include "television/ChannelStore.h"

#include <windows.h>

#include <win32/profile.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace {

// A text field of a VDR line: at most 255 characters kept.
void CopyField(char (&target)[256], const std::string& text) {
    const size_t n = std::min<size_t>(text.size(), sizeof target - 1);
    std::memcpy(target, text.data(), n);
    target[n] = 0;
}

CString ReadIniString(const char* section, const char* key, const char* fallback, const char* file) {
    // Room for 1024 characters and the closing zero; the profile call cuts longer values off.
    char buffer[1025] = {};
    GetPrivateProfileStringA(section, key, fallback, buffer, sizeof buffer, file);
    return buffer;
}

// The comparison is case-sensitive, so "a.INI" does not end with ".ini".
bool EndsWith(const CString& text, const char* tail) {
    const int n = static_cast<int>(std::strlen(tail));
    return text.GetLength() >= n &&
           std::strcmp(static_cast<const char*>(text) + text.GetLength() - n, tail) == 0;
}

// Takes a code rate written as two digits, 34 for 3/4, and gives its code. The codes are those
// that ParseTransponderLine gets from the position in kRates, for example 45 gives 5 and 78 gives
// 8. Any value not listed gives 0.
int MapCodeRate(int32_t v) {
    switch (v) {
    case 12:
        return 1;
    case 23:
        return 2;
    case 34:
        return 3;
    case 45:
        return 5;
    case 56:
        return 6;
    case 78:
        return 8;
    default:
        return 0;
    }
}

} // namespace

// Reads digits up to the first other character: "120=deu" gives 120, while "-5", an empty text and
// null give 0. The sum is 64 bits wide and checked after each digit, so a long number ends at
// INT32_MAX instead of overflowing.
int32_t LeadingNumber(const char* field) {
    int64_t v = 0;
    for (const char* p = field; p && *p >= '0' && *p <= '9'; ++p) {
        v = v * 10 + (*p - '0');
        if (v > INT32_MAX)
            return INT32_MAX;
    }
    return static_cast<int32_t>(v);
}

// Writes only the members whose field is present and not blank; the others keep what `info` held
// before. For satellite, "11836,h,27500,34" sets frequency 11836, polarisation 1, symbol rate
// 27500 and code rate 3.
void ParseTransponderLine(int networkType, const char* line, TRANSPONDER_INFO* info) {
    if (!line || !info)
        return;
    std::vector<std::string> fields;
    std::string current;
    for (const char* p = line;; ++p) {
        // The closing zero counts as a separator too, so the last field is stored before the loop
        // ends. "a,,b" gives three fields with an empty one in the middle, which keeps later
        // fields at their positions.
        if (*p == ',' || *p == 0) {
            fields.push_back(current);
            current.clear();
            if (*p == 0)
                break;
        } else {
            current += *p;
        }
    }
    // Fields are compared without the blanks around them.
    for (std::string& f : fields) {
        const size_t a = f.find_first_not_of(" \t");
        const size_t b = f.find_last_not_of(" \t");
        f = a == std::string::npos ? std::string() : f.substr(a, b - a + 1);
    }
    // Must be asked before a field is indexed: it covers both a short line and an empty field,
    // whose first character is read below.
    auto has = [&](size_t i) { return i < fields.size() && !fields[i].empty(); };
    if (networkType == kDvbNetSatellite) {
        if (has(0))
            info->frequency = LeadingNumber(fields[0].c_str());
        if (has(1)) {
            const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(fields[1][0])));
            info->polarisation = c == 'H' ? 1 : c == 'V' ? 2 : c == 'L' ? 3 : c == 'R' ? 4 : -1;
        }
        if (has(2))
            info->symbolRate = LeadingNumber(fields[2].c_str());
        if (has(3)) {
            static const char* const kRates[] = {"12", "23", "34", "35", "45", "56", "51", "78"};
            // Only the first two characters count. "56" stands at index 5 and gives 6; a text that
            // is not in the table leaves the code rate as it was.
            const std::string two = fields[3].substr(0, 2);
            for (int i = 0; i < 8; ++i)
                if (two == kRates[i])
                    info->codeRate = i + 1;
        }
    } else if (networkType == kDvbNetTerrestrial) {
        if (has(0))
            info->frequency = LeadingNumber(fields[0].c_str());
        if (has(1))
            info->bandwidth = fields[1][0] == '7' ? 2 : fields[1][0] == '8' ? 3 : 4;
    } else if (networkType == kDvbNetCable) {
        if (has(0))
            info->frequency = LeadingNumber(fields[0].c_str());
        if (has(1))
            info->symbolRate = LeadingNumber(fields[1].c_str());
        if (has(2))
            info->inversion = fields[2][0] == '0' ? 2 : fields[2][0] == '1' ? 3 : -1;
        if (has(3)) {
            static const int kModulation[] = {1, 2, 3, 7, 11};
            const char c = fields[3][0];
            // The digit is an index into the table, so '3' gives 7 and '4' gives 11. Anything else
            // gives -1.
            info->modulation = c >= '0' && c <= '4' ? kModulation[c - '0'] : -1;
        }
        if (has(4)) {
            const char c = fields[4][0];
            info->bandwidth = c >= '0' && c <= '3' ? c - '0' + 1 : -1;
        }
    }
}

CString NetworkListPath(int networkType) {
    const char* name = networkType == kDvbNetCable         ? "DVB_C.ini"
                       : networkType == kDvbNetSatellite   ? "DVB_S.ini"
                       : networkType == kDvbNetTerrestrial ? "DVB_T.ini"
                                                           : nullptr;
    if (!name)
        return CString();
    return GetProgramFolder() + "Bitmaps/Default/" + name;
}

CString TransponderFolder(int networkType) {
    const char* name = networkType == kDvbNetCable         ? "CabFiles/"
                       : networkType == kDvbNetSatellite   ? "SatFiles/"
                       : networkType == kDvbNetTerrestrial ? "TerFiles/"
                                                           : "";
    // The result ends in a slash because SelectNetwork puts the file name directly behind the
    // folder. An unknown type gives the parent folder, not an empty path as NetworkListPath does.
    return GetProgramFolder() + "Bitmaps/Default/" + name;
}

// `filter` is a set of bits: 1 takes .ini files, 2 takes .conf files, 3 takes both and 0 takes
// every section, even one without a file. Cable gives no names, since SelectNetwork reads its
// transponders from the list file itself.
std::vector<NetworkName> ReadNetworkNames(int networkType, const char* listPath, int filter) {
    std::vector<NetworkName> names;
    if (networkType != kDvbNetSatellite && networkType != kDvbNetTerrestrial)
        return names;
    const int count = static_cast<int>(GetPrivateProfileIntA("Base", "Count", 0, listPath));
    for (int i = 0; i < count; ++i) {
        char section[32];
        std::snprintf(section, sizeof section, "NETWORK_%d", i);
        const CString file = ReadIniString(section, "File", "", listPath);
        bool take = filter == 0;
        if ((filter & 1) && EndsWith(file, ".ini"))
            take = true;
        if ((filter & 2) && EndsWith(file, ".conf"))
            take = true;
        // The section number is kept with the name because filtering leaves gaps: if NETWORK_0 is
        // dropped, the first name returned carries 1, and that is the number SelectNetwork needs.
        if (take)
            names.push_back({ReadIniString(section, "NetworkName", "-- ??? --", listPath), i});
    }
    return names;
}

bool IsValidLnbIndex(int index) {
    return index >= 0 && index <= 3;
}

namespace {
int SelectNetworkAt(int networkType, const char* listPath, const char* folder, int network,
                    NetworkSelection* out, int depth);
}

// Returns the number of transponders read. It is 0 when there is nothing to read or when the
// network is a .conf list, which then shows in channelListToImport, and -1 when a multi-LNB file
// does not lead to a usable first network.
int SelectNetwork(int networkType, const char* listPath, const char* folder, int network,
                  NetworkSelection* out) {
    return SelectNetworkAt(networkType, listPath, folder, network, out, 0);
}

namespace {
int SelectNetworkAt(int networkType, const char* listPath, const char* folder, int network,
                    NetworkSelection* out, int depth) {
    if (!out)
        return 0;
    // Cleared before the arguments are checked, so a failed call does not leave the previous
    // network's transponders behind. The LNB members are not touched here; NextLnbNetwork still
    // needs them.
    out->transponders.clear();
    out->scanPosition = -1;
    out->network = network;
    out->channelListToImport.Empty();
    if (networkType < kDvbNetCable || networkType > kDvbNetTerrestrial || !listPath)
        return 0;
    CString file = listPath;
    if (networkType != kDvbNetCable) {
        char section[32];
        std::snprintf(section, sizeof section, "NETWORK_%d", network);
        const CString name = ReadIniString(section, "File", "", listPath);
        // Without a File entry the list file itself is read for the sections below.
        if (!name.IsEmpty())
            file = CString(folder ? folder : "") + name;
        if (EndsWith(name, ".conf")) {
            out->channelListToImport = file;
            return 0;
        }
    }
    // Key "0" holds the number of lines and the lines follow under "1" to that number. The LNB
    // section is built the same way.
    const int count = static_cast<int>(GetPrivateProfileIntA("DVB", "0", 0, file));
    // A file without transponders may instead name one network per LNB. With 0=2, 1=5 and 2=7 in
    // its LNB section, network 5 is loaded now and lnb2 becomes 7 for NextLnbNetwork; lnb3 and
    // lnb4 stay -1.
    if (count <= 0) {
        ReadIniString("SPECIAL", "TYPE", "", file);
        const int lnbs = static_cast<int>(GetPrivateProfileIntA("LNB", "0", 0, file));
        out->lnb2 = out->lnb3 = out->lnb4 = -1;
        if (lnbs <= 0)
            return 0;
        int first = -1;
        for (int k = 1; k <= std::min(lnbs, 4); ++k) {
            char key[16];
            std::snprintf(key, sizeof key, "%d", k);
            const int v = static_cast<int>(GetPrivateProfileIntA("LNB", key, -1, file));
            if (k == 1)
                first = v;
            else if (v != -1)
                (k == 2 ? out->lnb2 : k == 3 ? out->lnb3 : out->lnb4) = v;
        }
        // A multi-LNB file naming multi-LNB networks would never end.
        if (first < 0 || depth > 0)
            return -1;
        // The inner call can overwrite these members if its file has no transponders either, so
        // the outer file's values are kept and put back. `out->network` is not put back: it ends
        // as the first LNB's network, not the number asked for.
        const int32_t l2 = out->lnb2, l3 = out->lnb3, l4 = out->lnb4;
        const int result = SelectNetworkAt(networkType, listPath, folder, first, out, depth + 1);
        out->lnb2 = l2;
        out->lnb3 = l3;
        out->lnb4 = l4;
        return result;
    }
    // Declared outside the loop on purpose of the format: a field left blank takes its value from
    // the line before. After "11836,H,27500,34" the line "12000,V" still has symbol rate 27500 and
    // code rate 3.
    TRANSPONDER_INFO info;
    for (int k = 1; k <= count; ++k) {
        char key[16];
        std::snprintf(key, sizeof key, "%d", k);
        const CString line = ReadIniString("DVB", key, "", file);
        ParseTransponderLine(networkType, line, &info);
        out->transponders.push_back(info);
    }
    return static_cast<int>(out->transponders.size());
}
} // namespace

// Moves the selection on to the network of a further LNB and returns 1, or 0 when no candidate is
// left. With lnb2 = 7, lnb3 = 9, lnb4 = -1 and lnbInput = 0, the first call selects 7, the second
// 9 and the third returns 0. lnbInput goes up on every call with a selection, also on one that
// returns 0.
int NextLnbNetwork(int networkType, const char* listPath, const char* folder, NetworkSelection* sel) {
    if (!sel)
        return 0;
    const int32_t old = sel->lnbInput++;
    const int32_t candidates[3] = {sel->lnb2, sel->lnb3, sel->lnb4};
    if (old < 0 || old >= 3)
        return 0;
    for (int i = old; i < 3; ++i) {
        if (candidates[i] >= 0) {
            // SelectNetwork works on the same object and sets the LNB members anew if the
            // candidate is itself a multi-LNB file. Without the copies the remaining candidates
            // would be lost. Its result is not passed on: 1 means only that a candidate was tried.
            const int32_t l2 = sel->lnb2, l3 = sel->lnb3, l4 = sel->lnb4, input = sel->lnbInput;
            SelectNetwork(networkType, listPath, folder, candidates[i], sel);
            sel->lnb2 = l2;
            sel->lnb3 = l3;
            sel->lnb4 = l4;
            sel->lnbInput = input;
            return 1;
        }
    }
    return 0;
}

// ---- VDR channel lists --------------------------------------------------------------------------

bool ParseVdrLine(const char* line, struct_VDR_CONF_ENTRY* entry) {
    if (!line || !entry)
        return false;
    std::vector<std::string> fields;
    const char* p = line;
    // A field counts only when a ':' closes it, so a line needs at least twelve colons.
    // "News;Prov:11953:hC34:S19.2E:27500:110:120=deu:130:0:28006:1:1079:0" passes.
    while (fields.size() < 12) {
        const char* colon = std::strchr(p, ':');
        if (!colon)
            break;
        fields.emplace_back(p, colon);
        p = colon + 1;
    }
    // Shorter lines, such as a group heading with a single colon, are refused before `entry` is
    // changed.
    if (fields.size() < 12)
        return false;
    // The text after the twelfth ':' is the radio id, which is not read.
    *entry = struct_VDR_CONF_ENTRY();
    CopyField(entry->name, fields[0]);
    entry->frequency = LeadingNumber(fields[1].c_str());
    CopyField(entry->parameters, fields[2]);
    entry->terrestrial = fields[3] == "T" ? 1 : 0;
    entry->symbolRate = LeadingNumber(fields[4].c_str());
    entry->videoPid = LeadingNumber(fields[5].c_str());
    entry->audioPid = LeadingNumber(fields[6].c_str());
    // The whole text is kept beside its leading number, because AppendVdrTransponders takes
    // further audio tracks from it.
    CopyField(entry->audioPids, fields[6]);
    entry->teletextPid = LeadingNumber(fields[7].c_str());
    entry->caId = LeadingNumber(fields[8].c_str());
    entry->serviceId = LeadingNumber(fields[9].c_str());
    entry->networkId = LeadingNumber(fields[10].c_str());
    entry->transportStreamId = LeadingNumber(fields[11].c_str());
    entry->radioId = 0;
    return true;
}

// Splits a text such as "hC34M2O35" into letter and number pairs: h with 0, c with 34, m with 2. A
// letter outside the list is passed over, and its digits are then skipped one by one as they are
// no letters either. Case does not matter.
std::vector<struct_VDR_CONF_PARAM_ENTRY> ParseVdrParameters(const char* parameters) {
    std::vector<struct_VDR_CONF_PARAM_ENTRY> params;
    static const char kLetters[] = "bcdghilmrtvy";
    for (const char* p = parameters; p && *p;) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
        ++p;
        if (!std::strchr(kLetters, c) || c == 0)
            continue;
        struct_VDR_CONF_PARAM_ENTRY e;
        e.letter = c;
        e.value = LeadingNumber(p);
        while (*p >= '0' && *p <= '9')
            ++p;
        params.push_back(e);
    }
    return params;
}

// Translates the pairs into the numeric codes of the tuning slots. Slots without a letter in
// `params` keep their value, and where two pairs write the same slot the later one wins, as with
// h, v, l and r, which share slot 12. Polarisation, inversion and modulation use the same codes as
// ParseTransponderLine.
void ApplyVdrParameters(const std::vector<struct_VDR_CONF_PARAM_ENTRY>& params, DVB_TUNING_PARAMS* tuning) {
    if (!tuning)
        return;
    int32_t* t = tuning->value;
    for (const struct_VDR_CONF_PARAM_ENTRY& p : params) {
        const int32_t v = p.value;
        switch (p.letter) {
        case 'b':
            t[14] = v == 6 ? 1 : v == 7 ? 2 : v == 8 ? 3 : 4;
            break;
        case 'c':
            t[4] = MapCodeRate(v);
            break;
        case 'd':
            t[7] = MapCodeRate(v);
            break;
        case 'g':
            t[15] = v == 4 ? 4 : v == 8 ? 3 : v == 16 ? 2 : v == 32 ? 1 : 0;
            break;
        case 'h':
            t[12] = 1;
            break;
        case 'v':
            t[12] = 2;
            break;
        case 'l':
            t[12] = 3;
            break;
        case 'r':
            t[12] = 4;
            break;
        case 'i':
            t[18] = v == 0 ? 2 : v == 1 ? 3 : 0;
            break;
        case 'm':
            t[5] = v == 16 ? 1 : v == 32 ? 2 : v == 64 ? 3 : v == 128 ? 7 : v == 256 ? 11 : 0;
            break;
        case 't':
            t[17] = v == 2 ? 1 : v == 8 ? 2 : 0;
            break;
        case 'y':
            t[16] = v == 1 ? 1 : v == 2 ? 2 : v == 4 ? 3 : 0;
            break;
        default:
            break;
        }
    }
}

// Splits at any run of CR and LF, so both line-end styles work and blank lines vanish. The text
// needs no closing zero, and a last line without a line end is parsed as well. Lines that
// ParseVdrLine refuses are dropped without notice.
void ParseVdrText(const char* text, size_t size, std::vector<struct_VDR_CONF_ENTRY>* entries) {
    if (!entries)
        return;
    size_t start = 0;
    while (start < size) {
        size_t end = start;
        while (end < size && text[end] != '\r' && text[end] != '\n')
            ++end;
        if (end > start) {
            const std::string line(text + start, end - start);
            struct_VDR_CONF_ENTRY entry;
            if (ParseVdrLine(line.c_str(), &entry))
                entries->push_back(entry);
        }
        start = end;
        while (start < size && (text[start] == '\r' || text[start] == '\n'))
            ++start;
    }
}

// True means only that the file could be opened; `entries` may still be empty, which
// ImportChannelList tests for itself.
bool ReadVdrChannelList(const char* path, std::vector<struct_VDR_CONF_ENTRY>* entries) {
    if (!path || !entries)
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    // Blocks of 1023 bytes; a line waits until its end (or the file's) has been read.
    std::string pending;
    char block[1023];
    // The last, shorter block makes read() fail although bytes have arrived, so gcount() has to be
    // asked too. The next round then gets 0 bytes and ends the loop.
    while (in.read(block, sizeof block) || in.gcount() > 0) {
        pending.append(block, static_cast<size_t>(in.gcount()));
        const size_t last = pending.find_last_of("\r\n");
        if (last == std::string::npos)
            continue;
        // Everything up to the last line end is parsed and the rest waits. If a block ends between
        // CR and LF, the LF starts the next text and is skipped there as a blank line.
        ParseVdrText(pending.data(), last + 1, entries);
        pending.erase(0, last + 1);
    }
    ParseVdrText(pending.data(), pending.size(), entries);
    return true;
}

// Makes one transponder for each distinct frequency, in the order of first appearance, and adds it
// behind those already in `data`. The list is taken by value because entries are erased from it.
// For a terrestrial network only entries marked "T" remain.
void AppendVdrTransponders(std::vector<struct_VDR_CONF_ENTRY> entries, int networkType,
                           const char* defaultProvider, DvbChannelData* data) {
    if (!data)
        return;
    if (networkType == kDvbNetTerrestrial)
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [](const struct_VDR_CONF_ENTRY& e) { return e.terrestrial == 0; }),
                      entries.end());
    std::vector<bool> taken(entries.size(), false);
    for (size_t first = 0; first < entries.size(); ++first) {
        if (taken[first])
            continue;
        // The group's first entry supplies the tuning for the whole transponder; the entries that
        // join it are compared by frequency alone.
        const struct_VDR_CONF_ENTRY& head = entries[first];
        auto transponder = std::make_unique<DVB_STREAM_INFO>();
        DVB_TUNING_PARAMS& tuning = transponder->tuning;
        tuning.value[DVB_TUNING_PARAMS::NetworkType] = head.terrestrial ? kDvbNetTerrestrial : 0;
        tuning.value[DVB_TUNING_PARAMS::Frequency] = head.frequency;
        tuning.value[DVB_TUNING_PARAMS::SymbolRate] = head.symbolRate;
        ApplyVdrParameters(ParseVdrParameters(head.parameters), &tuning);
        for (size_t i = first; i < entries.size(); ++i) {
            const struct_VDR_CONF_ENTRY& e = entries[i];
            if (taken[i] || e.frequency != head.frequency)
                continue;
            taken[i] = true;
            auto program = std::make_unique<DVB_PROGRAM>();
            // "News;Prov" gives the name "News" and the provider "Prov". Without a semicolon the
            // whole text is the name and the default provider is used.
            const char* semicolon = std::strchr(e.name, ';');
            if (semicolon) {
                program->name = CString(e.name, static_cast<int>(semicolon - e.name));
                program->provider = semicolon + 1;
            } else {
                program->name = e.name;
                program->provider = defaultProvider ? defaultProvider : "";
            }
            program->audioPid = static_cast<uint16_t>(e.audioPid);
            program->videoPid = static_cast<uint16_t>(e.videoPid);
            program->eitSchedule = 1;
            program->eitPresentFollowing = 1;
            program->serviceId = e.serviceId;
            program->pcrPid = e.videoPid;
            DVB_SERVICE audio;
            audio.kind = 2;
            audio.streamType = 3;
            audio.serviceId = e.serviceId;
            audio.pcrPid = e.videoPid;
            // Without a separator there is at most one track, and 0 means none.
            if (!std::strchr(e.audioPids, ',') && !std::strchr(e.audioPids, ';')) {
                if (e.audioPid != 0) {
                    audio.pid = e.audioPid;
                    program->streams.push_back(audio);
                }
            } else {
                bool ac3 = false;
                // "101=deu,102=eng;103=deu" gives 101 and 102 with stream type 3 and 103 with
                // stream type 6, since everything behind the first ';' counts as AC-3. The text
                // after '=' is skipped up to the next separator, so digits in it are not taken for
                // a PID.
                for (const char* p = e.audioPids; *p;) {
                    if (*p == ';') {
                        ac3 = true;
                        ++p;
                    } else if (*p == '=') {
                        while (*p && *p != ',' && *p != ';')
                            ++p;
                    } else if (*p >= '0' && *p <= '9') {
                        audio.pid = LeadingNumber(p);
                        audio.streamType = ac3 ? 6 : 3;
                        program->streams.push_back(audio);
                        while (*p >= '0' && *p <= '9')
                            ++p;
                    } else {
                        ++p;
                    }
                }
            }
            // A video PID of 0 adds no video stream; EnterTransponderChannels then marks the
            // channel as radio.
            if (e.videoPid != 0) {
                DVB_SERVICE video;
                video.kind = 1;
                video.streamType = 1;
                video.pid = e.videoPid;
                program->streams.push_back(video);
            }
            transponder->programs.push_back(std::move(program));
        }
        data->transponders.push_back(std::move(transponder));
    }
}

// ---- channel store ----------------------------------------------------------------------------

namespace {

bool HasStreamOfKind(const DVB_PROGRAM& p, int kind) {
    return std::any_of(p.streams.begin(), p.streams.end(),
                       [&](const DVB_SERVICE& s) { return s.kind == kind; });
}

CHANNEL_LIST_ENTRY* LastChild(CHANNEL_LIST_ENTRY* parent) {
    CHANNEL_LIST_ENTRY* e = parent ? parent->firstChild : nullptr;
    // The step limit ends the walk even if the links form a ring.
    for (int guard = 0; e && e->next && guard < 1000000; ++guard)
        e = e->next;
    return e;
}

// The store's equal entry, or the new one linked as the parent's last child.
CHANNEL_LIST_ENTRY* AddChild(ChannelStore* store, CHANNEL_LIST_ENTRY* parent, int32_t kind, const char* name,
                             uint32_t number, uint32_t flags, bool* added) {
    auto* entry = new CHANNEL_LIST_ENTRY;
    entry->kind = kind;
    entry->flags = flags;
    std::snprintf(entry->name, sizeof entry->name, "%s", name);
    entry->number = number;
    entry->settingsIndex = parent->settingsIndex;
    CHANNEL_LIST_ENTRY* got = store->AddEntry(entry, parent, 0);
    *added = got == entry;
    // A different pointer means that the store did not take the new entry, so it is still owned
    // here and has to be deleted.
    if (got != entry) {
        delete entry;
        return got;
    }
    // Looked up before the new entry is linked; afterwards the entry would find itself as its own
    // predecessor.
    CHANNEL_LIST_ENTRY* last = LastChild(parent);
    entry->parent = parent;
    entry->prev = last;
    if (last)
        last->next = entry;
    else
        parent->firstChild = entry;
    return entry;
}

} // namespace

// Enters one transponder's programs as channels, each under a group named after its provider.
// Scrambled programs and those without an audio stream are left out. A negative `onlyProgram`
// takes all, otherwise only the program at that index. The result counts the programs entered,
// including those whose channel the store already had.
int EnterTransponderChannels(ChannelStore* store, CHANNEL_LIST_ENTRY* device, DvbChannelData* data, int t,
                             int onlyProgram) {
    if (!store || !device || !data || t < 0 || t >= static_cast<int>(data->transponders.size()))
        return 0;
    int added = 0;
    const auto& programs = data->transponders[static_cast<size_t>(t)]->programs;
    for (size_t i = 0; i < programs.size(); ++i) {
        const DVB_PROGRAM& p = *programs[i];
        if (onlyProgram >= 0 && static_cast<int>(i) != onlyProgram)
            continue;
        if (p.scrambled || !HasStreamOfKind(p, 2))
            continue;
        bool newGroup = false, newChannel = false;
        // A known provider gives back its existing group, so its channels come together even
        // across transponders.
        CHANNEL_LIST_ENTRY* group = AddChild(store, device, kEntryGroup, p.provider, 0, 0, &newGroup);
        if (newGroup)
            TraceLog("Add Bouquet: %s\n", static_cast<const char*>(p.provider));
        const uint32_t flags = (HasStreamOfKind(p, 1) ? 0 : kEntryRadio) |
                               ((p.flags & kDvbProgramFavourite) ? kEntryFavourite : 0);
        AddChild(store, group, kEntryChannel, p.name, DvbChannelId(t, static_cast<int>(i)), flags,
                 &newChannel);
        data->order.push_back({t, static_cast<int32_t>(i)});
        ++added;
    }
    return added;
}

// Marks all the device's channels as favourites, but only if none is marked yet. They are
// collected first and changed afterwards, so finding one favourite leaves everything as it was.
void AddAllToFavouritesWhenNone(ChannelStore* store, CHANNEL_LIST_ENTRY* device, DvbChannelData* data) {
    if (!store || !device || !data)
        return;
    std::vector<CHANNEL_LIST_ENTRY*> channels;
    for (int i = 0; i < store->EntryCount(); ++i) {
        CHANNEL_LIST_ENTRY* e = store->EntryAt(i);
        if (e && e->kind == kEntryChannel && store->GetDeviceOf(e) == device) {
            if (e->flags & kEntryFavourite)
                return;
            channels.push_back(e);
        }
    }
    for (CHANNEL_LIST_ENTRY* e : channels) {
        e->flags |= kEntryFavourite;
        // The upper 16 bits are the transponder and the lower 16 the program: 0x00020005 means
        // transponder 2, program 5. The favourite is recorded in the store entry, the program's
        // flags and the favourites list, which have to agree.
        const int32_t t = static_cast<int32_t>(e->number >> 16), p = static_cast<int32_t>(e->number & 0xFFFF);
        if (t < static_cast<int32_t>(data->transponders.size()) &&
            p < static_cast<int32_t>(data->transponders[static_cast<size_t>(t)]->programs.size())) {
            data->transponders[static_cast<size_t>(t)]->programs[static_cast<size_t>(p)]->flags |=
                kDvbProgramFavourite;
            data->favourites.push_back({t, p});
        }
    }
}

// Copies to "<target>.new" first and renames only a complete copy, so a copy that fails halfway
// leaves the old target in place. The calls report through `ec` instead of throwing.
bool ReplaceWithCopy(const char* source, const char* target) {
    if (!source || !target)
        return false;
    const std::string fresh = std::string(target) + ".new";
    std::error_code ec;
    if (!std::filesystem::copy_file(source, fresh, std::filesystem::copy_options::overwrite_existing, ec)) {
        std::filesystem::remove(fresh, ec);
        return false;
    }
    std::filesystem::rename(fresh, target, ec);
    if (ec) {
        std::filesystem::remove(fresh, ec);
        return false;
    }
    return true;
}

namespace {

void RemoveDeviceChannels(ChannelStore* store, CHANNEL_LIST_ENTRY* device) {
    if (!store || !device)
        return;
    while (device->firstChild) {
        CHANNEL_LIST_ENTRY* child = device->firstChild;
        // The successor is linked in before RemoveEntry is called, because the child may not be
        // used after that. Each round takes the new first child, and a failed removal ends the
        // loop.
        device->firstChild = child->next;
        if (child->next)
            child->next->prev = nullptr;
        child->next = nullptr;
        if (store->RemoveEntry(child) != S_OK)
            break;
    }
}

} // namespace

// Replaces the channels in `data` and in the store with those of an archive or a VDR list. `store`
// and `device` may be null: the helpers then return at once and only `data` is filled.
HRESULT ImportChannelList(const char* path, int networkType, const char* archivePath, DvbChannelData* data,
                          ChannelStore* store, CHANNEL_LIST_ENTRY* device) {
    if (!path || !data)
        return E_FAIL;
    if (IsChannelArchive(path)) {
        if (!archivePath || !ReplaceWithCopy(path, archivePath))
            return E_FAIL;
        // Loaded into a separate object so that `data` and the store keep their channels if the
        // archive yields nothing.
        DvbChannelData fresh;
        fresh.networkType = data->networkType;
        if (LoadChannelArchive(archivePath, &fresh) == 0)
            return E_FAIL;
        *data = std::move(fresh);
        RemoveDeviceChannels(store, device);
        // The archive's own order stays; the store shows its channels.
        const std::vector<DVB_SIMPLE_LIST> order = data->order;
        for (size_t t = 0; t < data->transponders.size(); ++t)
            EnterTransponderChannels(store, device, data, static_cast<int>(t));
        data->order = order;
        return S_OK;
    }
    std::vector<struct_VDR_CONF_ENTRY> entries;
    if (!ReadVdrChannelList(path, &entries))
        return E_FAIL;
    // Neither an archive nor a list of channel lines: nothing changes, the caller says so.
    if (entries.empty())
        return E_FAIL;
    {
        data->transponders.clear();
        data->order.clear();
        data->favourites.clear();
        // The old positions would point into the transponders just cleared.
        data->currentTransponder = data->currentProgram = -1;
        RemoveDeviceChannels(store, device);
    }
    // The file name without its extension serves as provider for channels that name none:
    // "lists/south.conf" gives "south".
    const std::string provider = std::filesystem::path(path).stem().string();
    const size_t before = data->transponders.size();
    AppendVdrTransponders(std::move(entries), networkType, provider.c_str(), data);
    for (size_t t = before; t < data->transponders.size(); ++t)
        EnterTransponderChannels(store, device, data, static_cast<int>(t));
    if (networkType == kDvbNetTerrestrial)
        AddAllToFavouritesWhenNone(store, device, data);
    return S_OK;
}
