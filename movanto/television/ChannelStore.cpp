/*
 * Keeps a recorder's devices, channels and favourites as a tree of entries and saves it, with the
 * device settings, in one chunked file. The constructor reads the file, sees that a settings
 * record exists and then loads the logos; the destructor writes the file back. In memory entries
 * point at each other; in the file those links are positions in the entry list, so loading and
 * saving translate between the two. A device entry names its settings by position and carries its
 * running controller as payload. The controller last registered decides which device is current,
 * and selecting and clearing channels depend on it.
 */
#include "television/ChannelStore.h"

#include "core/Logger.h"
#include "SOLEN/SkinImages.h"
#include "core/ProgramPaths.h"
#include "frames/bm_cdib.h"
#include "television/TelevisionRecorderServices.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <strings.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr DWORD kStoreFileLocation = 0x0E000A;
constexpr DWORD kChannelListFolder = 0x30000A;
// The bytes after a record's 8-byte header: 4 for the id "chnl", 20 for five numbers, 260 for the
// name, 16 for four links and 24 for the nested PDAT chunk, 324 in all. The loader uses the same
// size to judge whether an entry count is possible.
constexpr size_t kEntryChunk = 324;
// The id "devc" and one TSettings as it lies in memory. The length written to the file is right
// only while sizeof(TSettings) is 2008, so a change to that structure changes the file format.
constexpr size_t kSettingsChunk = 2012;

// Returns the place just past the copied bytes, so that calls can be chained. Nothing checks the
// room left: the caller's buffer has to be large enough for the whole chain.
uint8_t* PutAt(uint8_t* at, const void* data, size_t n) {
    std::memcpy(at, data, n);
    return at + n;
}
// Low byte first whatever the machine's own order, the way GetU32 reads it back: 324 (0x144)
// becomes 44 01 00 00.
uint8_t* PutU32At(uint8_t* at, uint32_t v) {
    const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                          static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
    return PutAt(at, b, sizeof b);
}
// The first slot of an entry's address in the position table (size a power of two).
size_t PositionSlot(const CHANNEL_LIST_ENTRY* entry, size_t size) {
    // The low four address bits hardly differ between heap objects, so they are dropped. The
    // multiplication spreads the rest, and the shift brings its better mixed upper bits down to
    // where the mask picks them.
    return static_cast<size_t>((reinterpret_cast<uintptr_t>(entry) >> 4) * 0x9E3779B97F4A7C15ull >> 20) &
           (size - 1);
}

// A file's bytes; false when it cannot be read.
bool ReadWholeFile(const char* path, std::vector<uint8_t>* bytes) {
    FILE* f = std::fopen(path, "rb");
    if (!f)
        return false;
    // The size comes from seeking to the end, so a stream that cannot seek counts as unreadable.
    // An empty file succeeds with no bytes.
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    const long size = ok ? std::ftell(f) : -1;
    ok = ok && size >= 0 && std::fseek(f, 0, SEEK_SET) == 0;
    if (ok) {
        bytes->resize(static_cast<size_t>(size));
        ok = std::fread(bytes->data(), 1, bytes->size(), f) == bytes->size();
    }
    std::fclose(f);
    return ok;
}

uint32_t GetU32(const uint8_t* p) {
    // The top byte is widened to unsigned before its shift; as an int, a value of 0x80 or more
    // would be moved into the sign bit.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Chunks one after the other in [data, data + size): the next one with this id (any id when
// null; and form or list type, when given); false at the end or when a size runs past it.
bool FindChunk(const uint8_t* data, size_t size, size_t* pos, const char* id, const char* type,
               const uint8_t** body, size_t* bodySize) {
    // *pos must not be beyond size on entry, or this unsigned subtraction wraps round and the loop
    // reads outside the data. That is why the position is cut back to size below when the pad byte
    // of an odd-sized last chunk is absent.
    while (size - *pos >= 8) {
        const uint8_t* c = data + *pos;
        const size_t length = GetU32(c + 4);
        // Compared with the bytes that remain instead of adding the length to the position, so a
        // huge length cannot overflow. *pos stays where it was, which makes a further call fail at
        // the same place.
        if (length > size - *pos - 8)
            return false;
        *pos += 8 + length + (length & 1);
        // With a type given, the body starts after those four bytes and is four shorter; without
        // one the type is still at the front of the body, and the caller has to check and skip it.
        if ((!id || std::memcmp(c, id, 4) == 0) &&
            (!type || (length >= 4 && std::memcmp(c + 8, type, 4) == 0))) {
            *body = c + 8 + (type ? 4 : 0);
            *bodySize = length - (type ? 4 : 0);
            if (*pos > size)
                *pos = size;
            return true;
        }
        if (*pos > size)
            return false;
    }
    return false;
}

// The target must have room for 260 bytes. Longer text is cut to 259 characters, and null gives an
// empty name.
void CopyName(char* target, const char* text) {
    std::snprintf(target, 260, "%s", text ? text : "");
}

// The name in the recorder's bottom bar: the store's own hook, else the recorder's.
void ShowName(const ChannelStoreHooks& hooks, const char* name) {
    if (hooks.showChannelName)
        hooks.showChannelName(name);
    else if (TelevisionRecorder().setBottomBarChannelName)
        TelevisionRecorder().setBottomBarChannelName(name);
}

// Two settings mean the same device when driver and description agree; number, flags and the rest
// play no part. The comparisons stop at the field sizes, so a field filled to its last byte
// without a terminator is not read past.
bool SameDevice(const TSettings& a, const TSettings& b) {
    return std::strncmp(a.videoDriver, b.videoDriver, sizeof a.videoDriver) == 0 &&
           std::strncmp(a.deviceDescription, b.deviceDescription, sizeof a.deviceDescription) == 0;
}

// Everything not set here is zero, the device number included. In an otherwise empty store this
// record takes position 0, so the first real device gets position 1 and number 1.
TSettings Placeholder() {
    TSettings s{};
    CopyName(s.videoDriver, "dummy");
    CopyName(s.audioDriver, "dummy");
    std::snprintf(s.deviceDescription, sizeof s.deviceDescription, "dummy");
    std::snprintf(s.tvInputLine, sizeof s.tvInputLine, "dummy");
    s.flags = static_cast<int32_t>(0xFFFF0000u);
    return s;
}

// A link that closes a loop (a parent chain, a sibling chain or a child pointing back up)
// becomes none; the tree that remains is finite. Links are positions (-1 none; any position
// outside the array is none too); each chain is walked once (marks: 0 not seen, 1 on the walk,
// 2 done).
void BreakCycles(std::vector<std::array<int32_t, 4>>* links) {
    // The four links of an entry are, in this order, first child, previous, next and parent. The
    // same order is used in the file and when positions are turned back into pointers.
    const int32_t n = static_cast<int32_t>(links->size());
    for (auto& l : *links)
        for (int32_t& v : l)
            if (v < 0 || v >= n)
                v = -1;
    std::vector<uint8_t> mark;
    std::vector<int32_t> walk;
    // The parents come first because the last loop of this function climbs the parent chains and
    // would not end on one that is still closed.
    for (int k : {3, 2, 1}) { // parent, next, prev
        mark.assign(static_cast<size_t>(n), 0);
        for (int32_t start = 0; start < n; ++start) {
            walk.clear();
            for (int32_t e = start; e >= 0 && mark[static_cast<size_t>(e)] == 0;
                 e = (*links)[static_cast<size_t>(e)][k]) {
                // Marked before its link is looked at, so that an entry pointing at itself is
                // caught too. For next links 0 to 1, 1 to 2 and 2 to 0, the walk marks 0, 1 and 2,
                // finds 0 on the same walk and cuts the link of 2.
                mark[static_cast<size_t>(e)] = 1;
                walk.push_back(e);
                const int32_t to = (*links)[static_cast<size_t>(e)][k];
                if (to >= 0 && mark[static_cast<size_t>(to)] == 1) {
                    (*links)[static_cast<size_t>(e)][k] = -1; // back to an entry of this walk
                    break;
                }
            }
            // Entries of a finished walk get 2 and not 1: a later walk that runs into them merely
            // stops, without cutting a link that closes no loop. It also means each entry is
            // walked once per kind of link.
            for (int32_t e : walk)
                mark[static_cast<size_t>(e)] = 2;
        }
    }
    // A child that is the entry itself or one of its ancestors (parent chains are finite now).
    for (int32_t e = 0; e < n; ++e) {
        int32_t& child = (*links)[static_cast<size_t>(e)][0];
        for (int32_t a = e; a >= 0 && child >= 0; a = (*links)[static_cast<size_t>(a)][3])
            if (child == a)
                child = -1;
    }
}

} // namespace

// The number lives in the bytes of the field unused0 and is copied out with memcpy, so the field's
// own type and alignment do not matter. It is expected to equal the record's position in
// m_settings; UpdateDeviceSettings compares the two.
int32_t DeviceNumberOf(const TSettings& s) {
    int32_t n = 0;
    std::memcpy(&n, s.unused0, sizeof n);
    return n;
}
void SetDeviceNumber(TSettings* s, int32_t number) {
    std::memcpy(s->unused0, &number, sizeof number);
}
const char* ChannelListFileOf(const TSettings& s) {
    return reinterpret_cast<const char*>(s.unused1708);
}
// A path longer than the field is cut to fit, and null clears it. An empty field makes
// GetChannelListFile build a path when it is next asked.
void SetChannelListFile(TSettings* s, const char* path) {
    std::snprintf(reinterpret_cast<char*>(s->unused1708), sizeof s->unused1708, "%s", path ? path : "");
}

ChannelStore::ChannelStore(const char* fileName) {
    CopyName(m_fileName, fileName ? CString(fileName) : ProfileSecondaryFile(kStoreFileLocation));
    // Has to come before LoadLogos, which ends by giving the entries read here their logo kinds. A
    // failed load is no error for the constructor; the store then starts without entries.
    LoadChannelMap();
    if (m_settings.empty())
        m_settings.push_back(Placeholder());
    // The program's logo folder does not change while it runs: looked for once.
    static const CString logoFolder = FindPathNoCase(GetProgramFolder() + "Bitmaps/Default/");
    LoadLogos(logoFolder);
}

void ChannelStore::LoadLogos(const char* folder) {
    const std::filesystem::path base(folder ? folder : "");
    const std::string picturePath =
        static_cast<const char*>(FindPathNoCase((base / "dvblogo.bmp").string().c_str()));
    const std::string grid = static_cast<const char*>(FindPathNoCase((base / "logo.ini").string().c_str()));
    std::error_code ec;
    // Without the picture there are no logos (and nothing to tell the user).
    if (std::filesystem::exists(picturePath, ec)) {
        CDIB* loaded = nullptr;
        const bool ok = LoadDIBFromFile(picturePath.c_str(), &loaded, false, false);
        // Takes ownership before the result is looked at, so a picture left behind by a failed
        // load is freed as well.
        std::unique_ptr<CDIB> big(loaded);
        if (ok && big) {
            const int countX = static_cast<int>(GetPrivateProfileIntA("Base", "CountX", 0, grid.c_str()));
            const int countY = static_cast<int>(GetPrivateProfileIntA("Base", "CountY", 0, grid.c_str()));
            const int lastLine = static_cast<int>(GetPrivateProfileIntA("Base", "LastLine", 0, grid.c_str()));
            const int dimX = static_cast<int>(GetPrivateProfileIntA("Base", "DimX", 0, grid.c_str()));
            const int dimY = static_cast<int>(GetPrivateProfileIntA("Base", "DimY", 0, grid.c_str()));
            // The picture is a grid read column by column, and its last column has LastLine rows
            // instead of CountY. The limits of 1000 keep the loops short when the ini file holds
            // absurd counts.
            for (int c = 0; c < countX && c < 1000; ++c)
                for (int r = 0; r < (c == countX - 1 ? lastLine : countY) && r < 1000; ++r) {
                    char key[32];
                    std::snprintf(key, sizeof key, "ChannelID%2d%2d", c, r);
                    // The width of two pads with blanks, while the keys in the file have zeros:
                    // column 3, row 7 gives "ChannelID 3 7", which becomes "ChannelID0307". The
                    // logo's name is under the same key with "sz" behind it.
                    for (char* k = key; *k; ++k)
                        if (*k == ' ')
                            *k = '0';
                    char value[32] = {};
                    GetPrivateProfileStringA("Base", key, "-1", value, sizeof value, grid.c_str());
                    const int number = std::atoi(value);
                    // A cell without a key reads as -1 and is left out.
                    if (number == -1)
                        continue;
                    auto cell = std::make_shared<CDIB>();
                    // Column and row times the cell size give the rectangle: with cells of 40 by
                    // 30, column 2 and row 1 cover x from 80 to 120 and y from 30 to 60. A cell
                    // that cannot be cut out is passed over and the others still load.
                    if (!CopyDIBRect(cell.get(), big.get(), c * dimX, r * dimY, (c + 1) * dimX,
                                     (r + 1) * dimY))
                        continue;
                    // The numbers 1 to 4 are general pictures, used when a channel has no logo of
                    // its own; the other numbers belong to a named logo. Logos are added to those
                    // already there, so loading a second folder extends the list.
                    if (number == 1)
                        m_tvPicture = cell;
                    else if (number == 2)
                        m_radioPicture = cell;
                    else if (number == 3 || number == 4)
                        m_thirdPicture = cell;
                    else {
                        DVB_LOGO logo;
                        logo.number = number;
                        char nameKey[40];
                        std::snprintf(nameKey, sizeof nameKey, "%ssz", key);
                        GetPrivateProfileStringA("Base", nameKey, "", logo.name, 100, grid.c_str());
                        logo.picture = cell;
                        m_logos.push_back(logo);
                    }
                }
        }
    }
    // Runs even when no picture was found, so that the channels at least get the television or
    // radio kind. A saved kind of 10 or more is kept as it is.
    for (CHANNEL_LIST_ENTRY* e : m_entries)
        if (e->kind == kEntryChannel && e->logoKind < 10)
            AssignLogoKind(e);
}

// Returns 1 only when a logo with the entry's name was found. A channel without one still gets a
// usable kind, 2 for radio and 1 otherwise, and an entry that is no channel gets 0.
int ChannelStore::AssignLogoKind(CHANNEL_LIST_ENTRY* entry) const {
    if (!entry)
        return 0;
    if (entry->kind != kEntryChannel) {
        entry->logoKind = 0;
        return 0;
    }
    entry->logoKind = (entry->flags & kEntryRadio) ? 2 : 1;
    for (const DVB_LOGO& logo : m_logos)
        if (strcasecmp(logo.name, entry->name) == 0) {
            entry->logoKind = logo.number;
            return 1;
        }
    return 0;
}

// Tries the logo with exactly the channel's name, then for television the longest logo name
// contained in it, then the picture of the entry's kind, and last the general television or radio
// picture. The store owns the result, so the caller must not delete it; it can be null when no
// pictures were loaded.
CDIB* ChannelStore::GetChannelLogo(const CHANNEL_LIST_ENTRY* entry) const {
    if (!entry)
        return nullptr;
    const bool radio = (entry->flags & kEntryRadio) != 0;
    CDIB* picture = entry->logoKind == 1   ? m_tvPicture.get()
                    : entry->logoKind == 2 ? m_radioPicture.get()
                    : entry->logoKind == 3 ? m_thirdPicture.get()
                                           : nullptr;
    const DVB_LOGO* match = nullptr;
    for (const DVB_LOGO& logo : m_logos)
        if (strcasecmp(logo.name, entry->name) == 0)
            match = &logo;
    if (match)
        return match->picture ? match->picture.get() : (radio ? m_radioPicture.get() : m_tvPicture.get());
    if (!radio) {
        // The longest logo name that the channel's name holds, in capitals.
        std::string upper(entry->name);
        // toupper is undefined for negative values, and a plain char above 127 can be one, hence
        // the cast to unsigned char.
        for (char& ch : upper)
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        size_t best = 0;
        for (const DVB_LOGO& logo : m_logos) {
            std::string name(logo.name);
            for (char& ch : name)
                ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            // With logos "News" and "News 24", the channel "City News 24 HD" holds both, and the
            // second wins with 7 characters against 4. Empty logo names are kept out because every
            // name would contain them.
            if (!name.empty() && name.size() > best && upper.find(name) != std::string::npos) {
                best = name.size();
                picture = logo.picture.get();
            }
        }
    }
    if (!picture)
        picture = radio ? m_radioPicture.get() : m_tvPicture.get();
    return picture;
}

ChannelStore::~ChannelStore() {
    // Saving needs the entries and their links, so it comes before they are deleted. Controllers
    // are not released here, as the store took no reference on them.
    SaveChannelMap();
    for (CHANNEL_LIST_ENTRY* e : m_entries)
        delete e;
}

// ---- file ------------------------------------------------------------------------------------

int ChannelStore::LoadChannelMap() {
    // The file mapped as it lies in the page cache (read into memory where it cannot be mapped).
    const int fd = ::open(m_fileName, O_RDONLY | O_CLOEXEC);
    // A return of 0 says that the file's bytes could be obtained, not that they made sense: the
    // result of LoadChannelMapFromBytes is not passed on.
    if (fd < 0)
        return 1;
    struct stat st {};
    void* mapped = MAP_FAILED;
    // A mapping of length zero is refused by mmap, so an empty file takes the reading path below.
    // The mapping outlives the descriptor, which can be closed at once.
    if (::fstat(fd, &st) == 0 && st.st_size > 0)
        mapped =
            ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    ::close(fd);
    if (mapped != MAP_FAILED) {
        // Loading copies names, numbers and settings into the store and keeps no pointer into the
        // mapping, so it can be released right afterwards.
        LoadChannelMapFromBytes(static_cast<const uint8_t*>(mapped), static_cast<size_t>(st.st_size));
        ::munmap(mapped, static_cast<size_t>(st.st_size));
        return 0;
    }
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(m_fileName, &bytes))
        return 1;
    LoadChannelMapFromBytes(bytes.data(), bytes.size());
    return 0;
}

// Returns 1 when the "dmhd" chunk that opens the format is not found. After that the result is 0,
// whatever part of the two lists could be read.
int ChannelStore::LoadChannelMapFromBytes(const uint8_t* data, size_t size) {
    if (!data)
        return 1;
    size_t pos = 0;
    const uint8_t* body = nullptr;
    size_t bodySize = 0;
    if (!FindChunk(data, size, &pos, "RIFF", "dmhd", &body, &bodySize))
        return 1;
    const uint8_t* list = nullptr;
    size_t listSize = 0;
    // New entries go behind those already in the store. The links count from the start of the
    // file's own list, so this offset has to be added when they become pointers.
    const size_t first = m_entries.size();
    std::vector<std::array<int32_t, 4>> links;
    // The position moves on through both searches, so the device list must follow the channel list
    // in the file. If the channel list is refused, the devices are not read either.
    if (FindChunk(data, size, &pos, "LIST", "chhd", &list, &listSize) &&
        loadChannels(list, listSize, &links) && FindChunk(data, size, &pos, "LIST", "dehd", &list, &listSize))
        loadDevices(list, listSize);
    // Done while the links are still positions and before pointers exist, because walks over
    // siblings and children elsewhere have no limit of their own and would not end on a loop.
    BreakCycles(&links);
    // Positions back to pointers: none, or one outside what was read, gives null.
    auto at = [&](int32_t position) -> CHANNEL_LIST_ENTRY* {
        if (position < 0 || static_cast<size_t>(position) >= links.size())
            return nullptr;
        return m_entries[first + static_cast<size_t>(position)];
    };
    for (size_t i = 0; i < links.size(); ++i) {
        CHANNEL_LIST_ENTRY* e = m_entries[first + i];
        e->firstChild = at(links[i][0]);
        e->prev = at(links[i][1]);
        e->next = at(links[i][2]);
        e->parent = at(links[i][3]);
    }
    // While no controller is registered, as during construction, this is the first entry in the
    // list that carries the current flag.
    m_current = FindCurrentEntry();
    return 0;
}

bool ChannelStore::loadChannels(const uint8_t* list, size_t size,
                                std::vector<std::array<int32_t, 4>>* links) {
    if (size < 4)
        return false;
    // Example for the check below: a list of 670 bytes has 666 after the count, room for 2 records
    // of 332 bytes, so a count of 3 is refused and nothing is allocated.
    const uint32_t count = GetU32(list);
    // Every entry needs its chunk: a count beyond the list's bytes is refused before anything
    // is made.
    if (count > (size - 4) / (8 + kEntryChunk))
        return false;
    size_t pos = 4;
    for (uint32_t i = 0; i < count; ++i) {
        auto* e = new CHANNEL_LIST_ENTRY;
        std::array<int32_t, 4> l = {-1, -1, -1, -1};
        const uint8_t* c = nullptr;
        size_t n = 0;
        // Each chunk is one record: one that is not an entry's, or short, keeps its position,
        // empty.
        const size_t at = pos;
        const bool found = FindChunk(list, size, &pos, nullptr, nullptr, &c, &n);
        const bool isEntry =
            found && n >= 4 && std::memcmp(list + at, "RIFF", 4) == 0 && std::memcmp(c, "chnl", 4) == 0;
        // The search was made without a type, so the body still begins with "chnl". Past it the
        // offsets are 0 to 19 for the five numbers, 20 for the name, 280 for the links and 296 for
        // the nested chunk.
        if (isEntry) {
            c += 4;
            n -= 4;
        }
        // The empty entry is still added below, because links and saved positions count records;
        // leaving it out would shift the target of every later link. Once a chunk cannot be read
        // the position no longer moves, so the remaining records come out empty too.
        if (!isEntry) {
            TraceLog("Error in LoadChannels while LoadChannelMap\n");
        } else {
            if (n < 5 * 4 + 260 + 16) {
                TraceLog("Error in LoadChannels while LoadChannelMap\n");
            } else {
                e->settingsIndex = static_cast<int32_t>(GetU32(c));
                e->number = GetU32(c + 4);
                e->kind = static_cast<int32_t>(GetU32(c + 8));
                e->flags = GetU32(c + 12);
                e->logoKind = static_cast<int32_t>(GetU32(c + 16));
                // One byte less than the field, with the last set to zero, so a name that fills
                // its field in the file still ends.
                std::memcpy(e->name, c + 20, 259);
                e->name[259] = '\0';
                for (int k = 0; k < 4; ++k)
                    l[k] = static_cast<int32_t>(GetU32(c + 280 + 4 * k));
                size_t inner = 296;
                const uint8_t* pdat = nullptr;
                size_t pdatSize = 0;
                if (FindChunk(c, n, &inner, "RIFF", "PDAT", &pdat, &pdatSize)) {
                    // After the id come an unused number, the byte count of the value and the
                    // value itself. It is ignored for a device, whose payload is the address of a
                    // running controller and means nothing in another run.
                    if (pdatSize < 8)
                        TraceLog("Error in LoadChannels(PDATA) while LoadChannelMap\n");
                    else if (GetU32(pdat + 4) == 4 && pdatSize >= 12 && e->kind != kEntryDevice)
                        e->payload = GetU32(pdat + 8);
                }
                if (e->kind == kEntryChannel && e->logoKind == 0)
                    e->logoKind = (e->flags & kEntryRadio) ? 2 : 1;
                if (e->flags & kEntrySVideo)
                    if (char* s = std::strstr(e->name, "S-VHS")) {
                        // The new text is built in a string of its own because its tail is taken
                        // from the buffer about to be overwritten. "S-VHS 1" becomes "S-Video 1",
                        // two characters longer, and is cut if the field has no room.
                        const std::string rest = std::string("S-Video") + (s + 5);
                        std::snprintf(s, sizeof e->name - static_cast<size_t>(s - e->name), "%s",
                                      rest.c_str());
                    }
            }
        }
        m_entries.push_back(e);
        links->push_back(l);
    }
    return true;
}

void ChannelStore::loadDevices(const uint8_t* list, size_t size) {
    if (size < 4)
        return;
    const uint32_t count = GetU32(list);
    if (count > (size - 4) / (8 + kSettingsChunk))
        return;
    size_t pos = 4;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* c = nullptr;
        size_t n = 0;
        // A record that cannot be read keeps its position (its number) with nothing in it.
        const size_t at = pos;
        TSettings s{};
        // Preset with the record's position, so an unreadable record still has a number that fits
        // its place. A readable one replaces the whole structure, its saved number included.
        SetDeviceNumber(&s, static_cast<int32_t>(m_settings.size()));
        if (FindChunk(list, size, &pos, nullptr, nullptr, &c, &n) && std::memcmp(list + at, "RIFF", 4) == 0 &&
            n >= 4 + sizeof(TSettings) && std::memcmp(c, "devc", 4) == 0)
            std::memcpy(&s, c + 4, sizeof s);
        m_settings.push_back(s);
    }
}

// Builds an open-addressing table from entry address to list position, so that saving need not
// search the list for each of an entry's four links. It is a snapshot: after a change to m_entries
// it must be built again before positionOf is used.
void ChannelStore::indexPositions() const {
    size_t size = 16;
    // At least twice as many slots as entries, 256 for 100 entries. The free slots are what ends a
    // probe for an address that is not in the table.
    while (size < 2 * m_entries.size())
        size *= 2;
    m_positions.assign(size, {nullptr, -1});
    for (size_t i = 0; i < m_entries.size(); ++i)
        for (size_t slot = PositionSlot(m_entries[i], size);; slot = (slot + 1) & (size - 1))
            if (!m_positions[slot].first) {
                m_positions[slot] = {m_entries[i], static_cast<int32_t>(i)};
                break;
            }
}

// Needs the table from indexPositions; with an empty table there is no slot to look at. Null and
// an entry outside the list both give -1, the file's sign for no link.
int32_t ChannelStore::positionOf(const CHANNEL_LIST_ENTRY* entry) const {
    if (!entry)
        return -1;
    const size_t size = m_positions.size();
    for (size_t slot = PositionSlot(entry, size);; slot = (slot + 1) & (size - 1)) {
        if (m_positions[slot].first == entry)
            return m_positions[slot].second;
        if (!m_positions[slot].first)
            return -1;
    }
}

// The file's bytes in their order, handed to the sink a record at a time.
template <class Sink> void ChannelStore::writeChannelMap(Sink& sink) const {
    // Has to come first: the links written further down are looked up in this table.
    indexPositions();
    uint8_t head[30];
    uint8_t* h = head;
    h = PutAt(h, "RIFF", 4);
    h = PutU32At(h, 6);
    h = PutAt(h, "dmhd", 4);
    *h++ = static_cast<uint8_t>(m_version);
    *h++ = static_cast<uint8_t>(m_version >> 8);
    h = PutAt(h, "LIST", 4);
    // The length counts the type, the count and the records of 332 bytes, but not the 8 bytes of
    // its own header: two entries give 8 + 664 = 672.
    h = PutU32At(h, static_cast<uint32_t>(4 + 4 + m_entries.size() * (8 + kEntryChunk)));
    h = PutAt(h, "chhd", 4);
    PutU32At(h, static_cast<uint32_t>(m_entries.size()));
    sink.Put(head, sizeof head);
    uint8_t record[8 + kEntryChunk];
    for (const CHANNEL_LIST_ENTRY* e : m_entries) {
        uint8_t* r = record;
        r = PutAt(r, "RIFF", 4);
        r = PutU32At(r, kEntryChunk);
        r = PutAt(r, "chnl", 4);
        r = PutU32At(r, static_cast<uint32_t>(e->settingsIndex));
        r = PutU32At(r, e->number);
        r = PutU32At(r, static_cast<uint32_t>(e->kind));
        r = PutU32At(r, e->flags);
        r = PutU32At(r, static_cast<uint32_t>(e->logoKind));
        const size_t length = strnlen(e->name, sizeof e->name - 1);
        std::memcpy(r, e->name, length);
        // The record buffer is used again for each entry, so the rest of the field is cleared;
        // otherwise the end of a longer name before it would reach the file.
        std::memset(r + length, 0, sizeof e->name - length);
        r += sizeof e->name;
        for (const CHANNEL_LIST_ENTRY* link : {e->firstChild, e->prev, e->next, e->parent})
            r = PutU32At(r, static_cast<uint32_t>(positionOf(link)));
        r = PutAt(r, "RIFF", 4);
        r = PutU32At(r, 16);
        r = PutAt(r, "PDAT", 4);
        r = PutU32At(r, 0);
        r = PutU32At(r, 4);
        // A device's controller address is written as 0. Other payloads are cut to 32 bits, the
        // width the loader reads back.
        PutU32At(r, e->kind == kEntryDevice ? 0u : static_cast<uint32_t>(e->payload));
        sink.Put(record, sizeof record);
    }
    h = head;
    h = PutAt(h, "LIST", 4);
    h = PutU32At(h, static_cast<uint32_t>(4 + 4 + m_settings.size() * (8 + kSettingsChunk)));
    h = PutAt(h, "dehd", 4);
    PutU32At(h, static_cast<uint32_t>(m_settings.size()));
    sink.Put(head, 16);
    for (const TSettings& s : m_settings) {
        h = head;
        h = PutAt(h, "RIFF", 4);
        h = PutU32At(h, kSettingsChunk);
        PutAt(h, "devc", 4);
        sink.Put(head, 12);
        // The structure goes out in the machine's own layout, unlike the numbers around it, and
        // loadDevices copies it back the same way.
        sink.Put(&s, sizeof s);
    }
}

std::vector<uint8_t> ChannelStore::ChannelMapBytes() const {
    std::vector<uint8_t> bytes;
    struct VectorSink {
        std::vector<uint8_t>* bytes;
        void Put(const void* data, size_t n) {
            const auto* b = static_cast<const uint8_t*>(data);
            bytes->insert(bytes->end(), b, b + n);
        }
    } sink{&bytes};
    // The fixed parts take 30 and 16 bytes, so 64 covers them and the vector need not grow while
    // the records are added.
    bytes.reserve(64 + m_entries.size() * (8 + kEntryChunk) + m_settings.size() * (8 + kSettingsChunk));
    writeChannelMap(sink);
    return bytes;
}

int ChannelStore::SaveChannelMap() {
    // Returns 0 on success and 1 otherwise. Until the rename, the old file is untouched, so a
    // failed write costs only the new state. The temporary file lies in the same folder, which
    // lets a plain rename put it in place.
    if (!m_fileName[0])
        return 1;
    // A new file, put in the old one's place only when it is whole, written at once.
    const std::string temporary = std::string(m_fileName) + ".new";
    const std::vector<uint8_t> bytes = ChannelMapBytes();
    FILE* out = std::fopen(temporary.c_str(), "wb");
    if (!out)
        return 1;
    // The bytes are already in one block, so stdio's buffer would only add a copy.
    std::setvbuf(out, nullptr, _IONBF, 0);
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    // fclose comes first in the condition so that the file is closed in either case, and its own
    // failure counts as a failed write.
    if (std::fclose(out) != 0 || !written) {
        TraceLog("Error in SaveChannels while SaveChannelMap\n");
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return 1;
    }
    std::error_code ec;
    std::filesystem::rename(temporary, m_fileName, ec);
    if (ec) {
        std::filesystem::remove(temporary, ec);
        return 1;
    }
    return 0;
}

// ---- entries ---------------------------------------------------------------------------------

CHANNEL_LIST_ENTRY* ChannelStore::AddEntry(CHANNEL_LIST_ENTRY* entry, CHANNEL_LIST_ENTRY* parent,
                                           DWORD makeName) {
    // Gives back the entry that is in the list afterwards. If that is not the one passed in, an
    // equal one existed, nothing was added and the caller still owns its own. The parent serves
    // only to find the device for the comparison; linking the entry into the tree is left to the
    // caller.
    if (!entry)
        return nullptr;
    if (makeName & 1) {
        CString format;
        format.LoadString(4157);
        if (format.IsEmpty())
            format = "Émetteur %d";
        // Counts up from 2 until no entry of whatever kind has the name. The format needs a %d,
        // since only the changing number lets the search end.
        for (int n = 2;; ++n) {
            char name[260];
            std::snprintf(name, sizeof name, static_cast<const char*>(format), n);
            if (std::none_of(m_entries.begin(), m_entries.end(),
                             [&](const CHANNEL_LIST_ENTRY* e) { return std::strcmp(e->name, name) == 0; })) {
                CopyName(entry->name, name);
                break;
            }
        }
    }
    CHANNEL_LIST_ENTRY* parentDevice = GetDeviceOf(parent);
    for (CHANNEL_LIST_ENTRY* e : m_entries) {
        if (e->kind != entry->kind || e->number != entry->number || std::strcmp(e->name, entry->name) != 0)
            continue;
        // Favourites folders may repeat, so they do not count as duplicates. For the same reason a
        // channel may stand once as an ordinary entry and again as a favourite: a differing
        // favourite flag, or a place in a favourites folder, rules the match out.
        if (e->kind == kEntryFavourites)
            continue;
        if (e->kind == kEntryChannel) {
            if (((e->flags ^ entry->flags) & kEntryFavourite) != 0)
                continue;
            if (e->parent && e->parent->kind == kEntryFavourites)
                continue;
        }
        const CHANNEL_LIST_ENTRY* device = GetDeviceOf(e);
        // Devices are compared by name, and only when both sides have one. If either device is
        // unknown, an equal kind, number and name are enough for a duplicate.
        if (device && parentDevice && std::strcmp(device->name, parentDevice->name) != 0)
            continue;
        return e;
    }
    AssignLogoKind(entry);
    m_entries.push_back(entry);
    return entry;
}

// Clears the store's own two references, but not the links that other entries may have to this
// one; the callers see to those. The entries behind it move up one position.
void ChannelStore::freeEntry(CHANNEL_LIST_ENTRY* entry) {
    if (m_current == entry)
        m_current = nullptr;
    if (m_previous == entry)
        m_previous = nullptr;
    m_entries.erase(std::remove(m_entries.begin(), m_entries.end(), entry), m_entries.end());
    delete entry;
}

HRESULT ChannelStore::RemoveEntry(CHANNEL_LIST_ENTRY* entry) {
    // The entries for the fixed inputs, S-Video and composite, cannot be removed. An entry that is
    // not in the list is left alone and reported as S_OK.
    if (!entry || (entry->flags & (kEntrySVideo | kEntryComposite)))
        return E_FAIL;
    if (IndexOfEntry(entry) < 0)
        return S_OK;
    // When a favourite leaves its favourites folder, the current mark passes to an entry elsewhere
    // in the list with the same number and name.
    if (entry->kind == kEntryChannel && (entry->flags & kEntryFavourite) && entry->parent &&
        entry->parent->kind == kEntryFavourites && (entry->parent->flags & kEntryFavourite)) {
        for (CHANNEL_LIST_ENTRY* e : m_entries)
            if (e != entry && e->number == entry->number && std::strcmp(e->name, entry->name) == 0) {
                e->flags |= kEntryCurrent;
                m_current = e;
            }
        m_previous = nullptr;
    }
    if (entry->parent && entry->parent->firstChild == entry)
        entry->parent->firstChild = entry->next;
    if (entry->prev)
        entry->prev->next = entry->next;
    if (entry->next)
        entry->next->prev = entry->prev;
    // The entries below it go with it.
    std::vector<CHANNEL_LIST_ENTRY*> doomed = {entry};
    // The list grows while it is walked, which takes in deeper levels as well; an index stays
    // valid when the vector reallocates, an iterator would not. Meeting an entry that is already
    // listed ends that sibling chain.
    for (size_t i = 0; i < doomed.size(); ++i)
        for (CHANNEL_LIST_ENTRY* c = doomed[i]->firstChild; c; c = c->next)
            if (std::find(doomed.begin(), doomed.end(), c) == doomed.end())
                doomed.push_back(c);
            else
                break;
    for (CHANNEL_LIST_ENTRY* e : m_entries)
        if (std::find(doomed.begin(), doomed.end(), e) == doomed.end()) {
            // Clears what may still point into the removed part, for instance from entries whose
            // links were not mutual. It has to happen before the deletions, or those links would
            // dangle.
            for (CHANNEL_LIST_ENTRY** link : {&e->prev, &e->next, &e->parent, &e->firstChild})
                if (std::find(doomed.begin(), doomed.end(), *link) != doomed.end())
                    *link = nullptr;
        }
    for (CHANNEL_LIST_ENTRY* e : doomed)
        freeEntry(e);
    return S_OK;
}

// Only addresses are compared. Positions shift when an earlier entry is removed, so a result
// should not be kept across RemoveEntry or ClearDeviceChannels.
int ChannelStore::IndexOfEntry(const CHANNEL_LIST_ENTRY* entry) const {
    if (!entry)
        return -1;
    const auto it = std::find(m_entries.begin(), m_entries.end(), entry);
    return it == m_entries.end() ? -1 : static_cast<int>(it - m_entries.begin());
}

CHANNEL_LIST_ENTRY* ChannelStore::EntryAt(int position) const {
    return position >= 0 && static_cast<size_t>(position) < m_entries.size()
               ? m_entries[static_cast<size_t>(position)]
               : nullptr;
}

// ---- devices ---------------------------------------------------------------------------------

HRESULT ChannelStore::RegisterDevice(IUnknown* controller, const TSettings& settings,
                                     const char* controllerName) {
    // Makes the controller current for the device that matches the settings. A known device keeps
    // its entry, number and channel list file and gets the new settings; otherwise an entry, and
    // if needed a settings record, is added. No reference is taken, so UnregisterController must
    // be called before the controller goes away.
    if (!controller)
        return E_FAIL;
    // Taken before m_currentController changes, because it is looked up through that pointer.
    CHANNEL_LIST_ENTRY* wasCurrent = GetCurrentDeviceEntry();
    int i = FindSettingsIndex(settings);
    if (i >= 0)
        if (CHANNEL_LIST_ENTRY* device = FindDeviceEntry(i)) {
            TSettings copy = settings;
            SetDeviceNumber(&copy, DeviceNumberOf(m_settings[static_cast<size_t>(i)]));
            SetChannelListFile(&copy, ChannelListFileOf(m_settings[static_cast<size_t>(i)]));
            UpdateDeviceSettings(device, &copy);
            // A device that had no controller takes over from the one that was current, which then
            // loses its payload. A device that already had one merely gets the new address.
            if (!device->payload && wasCurrent)
                wasCurrent->payload = 0;
            device->payload = reinterpret_cast<uintptr_t>(controller);
            m_currentController = controller;
            return S_OK;
        }
    if (i < 0) {
        TSettings copy = settings;
        // One above the highest number in use. With numbers that run from 0 without gaps this
        // equals the position the record is about to get: the placeholder has 0, the first device
        // gets 1 at position 1.
        const int32_t number = NextDeviceNumber();
        SetDeviceNumber(&copy, number);
        SetChannelListFile(&copy, channelListPath(number).c_str());
        m_settings.push_back(copy);
        i = static_cast<int>(m_settings.size()) - 1;
    }
    auto* device = new CHANNEL_LIST_ENTRY;
    device->kind = kEntryDevice;
    device->settingsIndex = i;
    CopyName(device->name, controllerName);
    // A second device called "Tuner" becomes "Tuner (2)", a third "Tuner (3)". Names have to
    // differ because AddEntry tells devices apart by them.
    for (int n = 2; IsDeviceNameUsed(device->name); ++n) {
        char unique[260];
        std::snprintf(unique, sizeof unique, "%s (%d)", controllerName ? controllerName : "", n);
        CopyName(device->name, unique);
    }
    device->payload = reinterpret_cast<uintptr_t>(controller);
    if (wasCurrent)
        wasCurrent->payload = 0;
    m_currentController = controller;
    m_entries.push_back(device);
    return S_OK;
}

// The device's entry, channels and settings stay; it just has no controller until it is registered
// again. Null clears the current controller and touches no entry.
void ChannelStore::UnregisterController(IUnknown* controller) {
    if (!controller || m_currentController == controller)
        m_currentController = nullptr;
    if (CHANNEL_LIST_ENTRY* device = FindDeviceEntryByController(controller))
        device->payload = 0;
}

HRESULT ChannelStore::UpdateDeviceSettings(CHANNEL_LIST_ENTRY* device, const TSettings* settings) {
    if (!device || !settings)
        return E_FAIL;
    // Settings that carry another device's number are ignored, and the result is still S_OK. A
    // caller therefore has to set the number first, as RegisterDevice does.
    if (device->settingsIndex != DeviceNumberOf(*settings))
        return S_OK;
    // A copy and not a reference: the loop overwrites this very record, after which later ones
    // would be compared with the new values.
    const TSettings before = m_settings[static_cast<size_t>(device->settingsIndex)];
    for (TSettings& s : m_settings)
        if (SameDevice(s, before))
            s = *settings;
    return S_OK;
}

int ChannelStore::FindSettingsIndex(const TSettings& settings) const {
    for (size_t i = 0; i < m_settings.size(); ++i)
        if (SameDevice(m_settings[i], settings))
            return static_cast<int>(i);
    return -1;
}

// Goes both ways: the caller fills in driver and description, and the whole structure is replaced
// by the stored one. When nothing matches it is left as it was.
bool ChannelStore::LoadDeviceSettings(TSettings* settings) const {
    if (!settings)
        return false;
    const int i = FindSettingsIndex(*settings);
    if (i < 0)
        return false;
    *settings = m_settings[static_cast<size_t>(i)];
    return true;
}

CString ChannelStore::GetChannelListFile(const TSettings& settings) {
    const int i = FindSettingsIndex(settings);
    if (i < 0)
        return CString();
    TSettings& s = m_settings[static_cast<size_t>(i)];
    // A record without a path gets one here and keeps it, so the path is saved with the store and
    // stays the same in later runs.
    if (!ChannelListFileOf(s)[0])
        SetChannelListFile(&s, channelListPath(DeviceNumberOf(s)).c_str());
    return CString(ChannelListFileOf(s));
}

// "ChannelList%d.dat" beside the store's file (in the DeduzIduziv folder).
std::string ChannelStore::channelListPath(int32_t number) const {
    char name[64];
    std::snprintf(name, sizeof name, "ChannelList%d.dat", number);
    // A store file given without a folder has no parent path, and the list then goes to the
    // profile folder.
    std::filesystem::path folder = std::filesystem::path(m_fileName).parent_path();
    if (folder.empty())
        folder = static_cast<const char*>(ProfileLocationFolder(kChannelListFolder));
    return (folder / name).string();
}

int32_t ChannelStore::NextDeviceNumber() const {
    // Starting at 0 leaves negative numbers out of account, so the result is at least 1. Gaps are
    // not filled: 0, 1 and 3 give 4.
    int32_t highest = 0;
    for (const TSettings& s : m_settings)
        highest = std::max(highest, DeviceNumberOf(s));
    return std::max(highest + 1, 1);
}

CHANNEL_LIST_ENTRY* ChannelStore::FindDeviceEntry(int settingsPosition) const {
    for (CHANNEL_LIST_ENTRY* e : m_entries)
        if (e->kind == kEntryDevice && e->settingsIndex == settingsPosition)
            return e;
    return nullptr;
}

CHANNEL_LIST_ENTRY* ChannelStore::FindDeviceEntryByController(IUnknown* controller) const {
    // Devices without a controller have payload 0, so a search for null would find one of them.
    if (!controller)
        return nullptr;
    for (CHANNEL_LIST_ENTRY* e : m_entries)
        if (e->kind == kEntryDevice && e->payload == reinterpret_cast<uintptr_t>(controller))
            return e;
    return nullptr;
}

CHANNEL_LIST_ENTRY* ChannelStore::GetCurrentDeviceEntry() const {
    return FindDeviceEntryByController(m_currentController);
}

IUnknown* ChannelStore::GetCurrentController() const {
    const CHANNEL_LIST_ENTRY* device = GetCurrentDeviceEntry();
    return device ? reinterpret_cast<IUnknown*>(device->payload) : nullptr;
}

CHANNEL_LIST_ENTRY* ChannelStore::GetDeviceOf(CHANNEL_LIST_ENTRY* entry) const {
    // The entry itself counts, so a device is its own device. The step limit ends the climb even
    // if parent links form a loop; an entry with no device above it gives null.
    for (size_t steps = 0; entry && steps <= m_entries.size(); ++steps, entry = entry->parent)
        if (entry->kind == kEntryDevice)
            return entry;
    return nullptr;
}

int ChannelStore::IsDeviceNameUsed(const char* name) const {
    return std::any_of(m_entries.begin(), m_entries.end(), [&](const CHANNEL_LIST_ENTRY* e) {
        return e->kind == kEntryDevice && std::strcmp(e->name, name ? name : "") == 0;
    });
}

// ---- channels --------------------------------------------------------------------------------

CHANNEL_LIST_ENTRY* ChannelStore::FindCurrentEntry() const {
    const CHANNEL_LIST_ENTRY* device = GetCurrentDeviceEntry();
    // With a current device, only entries below it count. Without one, the first marked entry of
    // whichever device is taken.
    for (CHANNEL_LIST_ENTRY* e : m_entries)
        if ((e->flags & kEntryCurrent) && (!device || GetDeviceOf(e) == device))
            return e;
    return nullptr;
}

CHANNEL_LIST_ENTRY* ChannelStore::UpdateCurrentEntry() {
    m_current = FindCurrentEntry();
    return m_current;
}

HRESULT ChannelStore::SelectChannel(CHANNEL_LIST_ENTRY* entry, bool force) {
    if (!entry || !m_currentController)
        return E_FAIL;
    // Choosing the current channel again just shows its name and does not tune; force makes it go
    // through the hook once more.
    if (!force && entry == m_current) {
        ShowName(m_hooks, entry->name);
        return S_OK;
    }
    if (GetDeviceOf(entry) != GetCurrentDeviceEntry())
        return E_FAIL;
    // The hook does the actual switching, and without one the call fails. The flags and the two
    // pointers change only after it succeeds, so a failed switch leaves the old channel marked.
    const HRESULT hr =
        m_hooks.selectScanChannel ? m_hooks.selectScanChannel(m_currentController, entry) : E_FAIL;
    if (FAILED(hr))
        return hr;
    if (m_current && GetDeviceOf(m_current) == GetDeviceOf(entry))
        m_current->flags &= ~kEntryCurrent;
    m_previous = m_current;
    m_current = entry;
    // The mark is taken from all entries, those of other devices included, so that
    // FindCurrentEntry can find no other than the new one.
    for (CHANNEL_LIST_ENTRY* e : m_entries)
        e->flags &= ~kEntryCurrent;
    entry->flags |= kEntryCurrent;
    if (TelevisionRecorder().refreshVideoBottomBar)
        TelevisionRecorder().refreshVideoBottomBar();
    ShowName(m_hooks, entry->name);
    return hr;
}

HRESULT ChannelStore::SelectNextChannel() {
    if (!m_current)
        return E_FAIL;
    CHANNEL_LIST_ENTRY* next = m_current->next;
    // At the end of the siblings it goes back along prev to the first, which wraps round. An only
    // channel comes out as itself, so SelectChannel merely shows its name.
    if (!next) {
        next = m_current;
        for (size_t steps = 0; next->prev && steps < m_entries.size(); ++steps)
            next = next->prev;
    }
    return SelectChannel(next, false);
}

HRESULT ChannelStore::SelectPreviousChannel() {
    if (!m_current)
        return E_FAIL;
    CHANNEL_LIST_ENTRY* prev = m_current->prev;
    // The mirror image of SelectNextChannel: from the first sibling it goes to the last. The step
    // limit ends the walk even if the links form a loop.
    if (!prev) {
        prev = m_current;
        for (size_t steps = 0; prev->next && steps < m_entries.size(); ++steps)
            prev = prev->next;
    }
    return SelectChannel(prev, false);
}

// The device's settings position goes in the top 8 bits and the entry's number in the lower 24:
// position 1 and number 0x2345 give 0x01002345. An entry outside the list gives 0, and one without
// a device has 0 on top.
uint32_t ChannelStore::GetServiceKey(const CHANNEL_LIST_ENTRY* entry) const {
    if (IndexOfEntry(entry) < 0)
        return 0;
    const CHANNEL_LIST_ENTRY* device = GetDeviceOf(const_cast<CHANNEL_LIST_ENTRY*>(entry));
    const uint32_t top = device ? static_cast<uint32_t>(device->settingsIndex) : 0;
    return (top << 24) | (entry->number & 0xFFFFFF);
}

CHANNEL_LIST_ENTRY* ChannelStore::FindDvbService(uint32_t key, uint32_t flags) const {
    for (CHANNEL_LIST_ENTRY* e : m_entries) {
        if (e->kind != kEntryChannel || (e->number & 0xFFFFFF) != KeyNumberPart(key))
            continue;
        const CHANNEL_LIST_ENTRY* device = GetDeviceOf(e);
        if (!device || static_cast<uint32_t>(device->settingsIndex) != (key >> 24))
            continue;
        // Flags other than 0 must agree exactly, unlike the mask of NextChannel, where one common
        // bit is enough.
        if (flags && e->flags != flags)
            continue;
        return e;
    }
    return nullptr;
}

int16_t ChannelStore::KeyDevicePart(uint32_t key) {
    const uint32_t top = key >> 24;
    // 0xFD is -3 as a signed byte and is the one value treated so; the others stay positive, 0xFE
    // for instance giving 254.
    return top == 0xFD ? static_cast<int16_t>(-3) : static_cast<int16_t>(top);
}

CHANNEL_LIST_ENTRY* ChannelStore::NextDeviceEntry() {
    // Each call goes on behind the entry found last. At the end it gives null and stays there
    // until the cursor is set back, as ClearDeviceChannels does.
    while (m_deviceCursor < m_entries.size()) {
        CHANNEL_LIST_ENTRY* e = m_entries[m_deviceCursor++];
        if (e->kind == kEntryDevice)
            return e;
    }
    return nullptr;
}

CHANNEL_LIST_ENTRY* ChannelStore::NextChannel(uint32_t mask) {
    const CHANNEL_LIST_ENTRY* device = GetCurrentDeviceEntry();
    if (!device)
        return nullptr;
    while (m_channelCursor < m_entries.size()) {
        CHANNEL_LIST_ENTRY* e = m_entries[m_channelCursor++];
        // A mask of 0 lets every channel of the current device through. The cursor is separate
        // from that of NextDeviceEntry, so the two walks do not disturb each other.
        if (e->kind == kEntryChannel && GetDeviceOf(e) == device && (!mask || (e->flags & mask)))
            return e;
    }
    return nullptr;
}

int ChannelStore::HasNoChannels(bool currentOnly, bool ignoreInputs) const {
    const CHANNEL_LIST_ENTRY* current = GetCurrentDeviceEntry();
    for (const CHANNEL_LIST_ENTRY* e : m_entries) {
        // Only entries directly below a device are looked at, whatever their kind. With
        // currentOnly and no current device nothing can match, and the answer is 1.
        if (!e->parent || e->parent->kind != kEntryDevice || (currentOnly && e->parent != current))
            continue;
        if (ignoreInputs && (e->flags & (kEntrySVideo | kEntryComposite)))
            continue;
        return 0;
    }
    return 1;
}

HRESULT ChannelStore::ClearDeviceChannels(IUnknown* controller) {
    // Works for the current controller alone; the device's own entry stays, while everything below
    // it goes, the fixed inputs included.
    if (!controller || controller != m_currentController)
        return E_FAIL;
    CHANNEL_LIST_ENTRY* device = GetCurrentDeviceEntry();
    if (!device)
        return E_FAIL;
    // Collected first and freed afterwards: GetDeviceOf climbs the parent links, which would lead
    // through deleted entries if freeing had begun, and freeing also changes the list being
    // walked.
    std::vector<CHANNEL_LIST_ENTRY*> below;
    for (CHANNEL_LIST_ENTRY* e : m_entries)
        if (e != device && GetDeviceOf(e) == device)
            below.push_back(e);
    for (CHANNEL_LIST_ENTRY* e : below)
        freeEntry(e);
    device->firstChild = nullptr;
    // Both cursors are positions in a list that has just become shorter, so the walks begin again.
    m_deviceCursor = m_channelCursor = 0;
    return S_OK;
}

// ---- helpers ---------------------------------------------------------------------------------

void SortChannelSiblings(CHANNEL_LIST_ENTRY* first, int mode) {
    // Bit 1 of the mode sorts by name without regard to case, bit 2 puts television before radio,
    // and both can be set. The first entry passed should be the head of its chain, since siblings
    // before it are not collected.
    if (!first || mode == 0)
        return;
    std::vector<CHANNEL_LIST_ENTRY*> chain;
    std::set<CHANNEL_LIST_ENTRY*> seen;
    // The set ends the chain at an entry seen before, so looped links cannot keep it going.
    for (CHANNEL_LIST_ENTRY* e = first; e && seen.insert(e).second; e = e->next)
        chain.push_back(e);
    for (CHANNEL_LIST_ENTRY* e : chain)
        SortChannelSiblings(e->firstChild, mode);
    auto radio = [](const CHANNEL_LIST_ENTRY* e) { return (e->flags & kEntryRadio) != 0; };
    for (size_t j = 0; j < chain.size(); ++j)
        for (size_t k = j + 1; k < chain.size(); ++k) {
            CHANNEL_LIST_ENTRY* a = chain[j];
            CHANNEL_LIST_ENTRY* b = chain[k];
            bool before = false;
            // With both bits set, a name may not carry a radio channel in front of a television
            // one. In mode 3, Alpha (radio), Zeta and beta (both television) end as beta, Zeta,
            // Alpha.
            if ((mode & 1) && strcasecmp(b->name, a->name) < 0)
                before = !((mode & 2) && radio(b) && !radio(a));
            if ((mode & 2) && !radio(b) && radio(a))
                before = true;
            if (before)
                std::swap(chain[j], chain[k]);
        }
    for (size_t i = 0; i < chain.size(); ++i) {
        chain[i]->prev = i ? chain[i - 1] : nullptr;
        chain[i]->next = i + 1 < chain.size() ? chain[i + 1] : nullptr;
    }
    // The parent has to point at the new head. Without a parent nobody is told, so the caller must
    // follow prev from its old first entry to find the head.
    if (chain[0]->parent)
        chain[0]->parent->firstChild = chain[0];
}

// Cuts the text before the first colon off the line: "a:b:c" gives "a" and leaves "b:c". A line
// without a colon is used up, both strings come back empty and the result is still true; the next
// call then returns false, which ends a reading loop.
bool TakeColonField(CString* line, CString* field) {
    if (!line || !field || line->IsEmpty())
        return false;
    const int colon = line->Find(':');
    if (colon < 0) {
        line->Empty();
        field->Empty();
        return true;
    }
    *field = line->Left(colon);
    *line = line->Mid(colon + 1);
    return true;
}
