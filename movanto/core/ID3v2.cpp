/*
 * Loads an ID3v2 tag into memory and uses it to find, and if wanted cut out, bytes standing
 * between the tag and the first audio frame. ReadTag takes header and body from the file, undoes
 * unsynchronisation and walks the frames; the tag object owns those it accepts. Lookups use a
 * numeric key made from the frame id, and texts leave as newly allocated UTF-8 copies.
 * CheckAndRepair compares the tag's total size with the place where audio was found and rewrites
 * the file through ReplaceFileHead.
 */
#include "core/ID3v2.h"

#include "core/AppServices.h"
#include "imaging/MpegAudio.h"
#include "core/TextHelpers.h"

#include "win32/filereplace.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <unistd.h>
#include <vector>

#define IDS_ID3_REPAIR_QUESTION 4149
#define IDS_BUTTON_YES 1638
#define IDS_BUTTON_NO 1940

namespace {

// IdSet splits these lists at single spaces, and adjacent literals are joined, so each piece
// except a list's last must end in a space.
const char* const kIdsV22 = "BUF CNT COM CRA CRM ETC EQU GEO IPL LNK MCI MLL PIC POP REV RVA SLT STC TAL TBP "
                            "TCM TCO TCR TDA TDY TEN TFT "
                            "TIM TKE TLA TLE TMT TOA TOF TOL TOR TOT TP1 TP2 TP3 TP4 TPA TPB TRC TRD TRK TSI "
                            "TSS TT1 TT2 TT3 TXT TXX TYE "
                            "UFI ULT WAF WAR WAS WCM WCP WPB WXX";
const char* const kIdsV24 =
    "AENC APIC ASPI COMM COMR ENCR EQU2 ETCO GEOB GRID LINK MCDI MLLT OWNE PRIV PCNT POPM POSS RBUF RVA2 "
    "RVRB SEEK "
    "SIGN SYLT SYTC TALB TBPM TCOM TCON TCOP TDEN TDLY TDOR TDRC TDRL TDTG TENC TEXT TFLT TIPL TIT1 TIT2 "
    "TIT3 TKEY "
    "TLAN TLEN TMCL TMED TMOO TOAL TOFN TOLY TOPE TOWN TPE1 TPE2 TPE3 TPE4 TPOS TPRO TPUB TRCK TRSN TRSO "
    "TSOA TSOP "
    "TSOT TSRC TSSE TSST TXXX UFID USER USLT WCOM WCOP WOAF WOAR WOAS WORS WPAY WPUB WXXX "
    // dropped by 2.4, still found in 2.3 tags
    "EQUA IPLS RVAD TDAT TIME TORY TRDA TSIZ TYER";

const std::set<std::string>& IdSet(bool v22) {
    auto build = [](const char* list) {
        std::set<std::string> ids;
        for (const char* p = list; *p;) {
            const char* end = strchr(p, ' ');
            ids.emplace(p, end ? size_t(end - p) : strlen(p));
            p = end ? end + 1 : p + strlen(p);
        }
        return ids;
    };
    // Built on the first call and shared afterwards; the references returned stay valid until the
    // program ends.
    static const std::set<std::string> v2 = build(kIdsV22), v4 = build(kIdsV24);
    return v22 ? v2 : v4;
}

// Seven bits count in each byte, the top bit is ignored: 00 00 02 01 gives 2 * 128 + 1 = 257.
int32_t Synchsafe(const uint8_t* p) {
    return int32_t(p[0] & 0x7F) << 21 | int32_t(p[1] & 0x7F) << 14 | int32_t(p[2] & 0x7F) << 7 |
           (p[3] & 0x7F);
}
int32_t Be32(const uint8_t* p) {
    return int32_t(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]);
}
int32_t Be24(const uint8_t* p) {
    return int32_t(p[0]) << 16 | int32_t(p[1]) << 8 | p[2];
}

// The first character goes into the lowest byte, so "TT2" becomes 0x00325454. A three-letter id
// leaves the top byte zero and cannot equal the key of a four-letter one.
int32_t KeyOf(const char* id) {
    uint32_t key = 0;
    for (int i = 0; i < 4 && id[i]; ++i)
        key |= uint32_t(uint8_t(id[i])) << (8 * i);
    return int32_t(key);
}

// Undoes the unsynchronisation scheme: every 0xFF 0x00 pair loses its 0x00.
std::vector<uint8_t> Resynchronise(const uint8_t* data, size_t size) {
    std::vector<uint8_t> out;
    out.reserve(size);
    for (size_t i = 0; i < size; ++i) {
        out.push_back(data[i]);
        // Only the zero directly after 0xFF is skipped: FF 00 00 becomes FF 00, and a 0xFF at the
        // very end stays.
        if (data[i] == 0xFF && i + 1 < size && data[i + 1] == 0x00)
            ++i;
    }
    return out;
}

// Appends one code point in one to four bytes; 0xE9, for example, becomes C3 A9.
void AppendUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// The first string of a text frame's body (encoding byte, then the text) as UTF-8.
std::string DecodeText(const uint8_t* data, int32_t size) {
    std::string out;
    if (!data || size < 2)
        return out; // no text at all (an empty frame has not even the encoding byte)
    const uint8_t encoding = data[0];
    const uint8_t* p = data + 1;
    const uint8_t* end = data + size;
    if (encoding == 0 || encoding == 3) {
        for (; p < end && *p; ++p) {
            if (encoding == 3)
                out += char(*p);
            else
                AppendUtf8(out, *p); // ISO-8859-1
        }
        return out;
    }
    if (encoding != 1 && encoding != 2)
        return out;
    // Encoding 2 is big-endian without a byte order mark. Encoding 1 normally starts with a mark,
    // which sets the order and is skipped; without one the text is read as little-endian.
    bool bigEndian = encoding == 2;
    if (encoding == 1 && end - p >= 2) {
        if (p[0] == 0xFF && p[1] == 0xFE) {
            bigEndian = false;
            p += 2;
        } else if (p[0] == 0xFE && p[1] == 0xFF) {
            bigEndian = true;
            p += 2;
        }
    }
    // Stops at a zero unit, which ends the first string, or when fewer than two bytes are left, so
    // an odd last byte is ignored.
    for (; end - p >= 2; p += 2) {
        uint32_t unit = bigEndian ? uint32_t(p[0]) << 8 | p[1] : uint32_t(p[1]) << 8 | p[0];
        if (unit == 0)
            break;
        if (unit >= 0xD800 && unit < 0xDC00 && end - p >= 4) {
            const uint32_t low = bigEndian ? uint32_t(p[2]) << 8 | p[3] : uint32_t(p[3]) << 8 | p[2];
            if (low >= 0xDC00 && low < 0xE000) {
                // Joins a surrogate pair into one code point: D83D DE00 gives 0x10000 + 0xF400 +
                // 0x200 = 0x1F600. The extra step over two bytes skips the low half.
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                p += 2;
            }
        }
        AppendUtf8(out, unit);
    }
    return out;
}

char* NewText(const std::string& text) {
    char* copy = new char[text.size() + 1];
    memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// Puts the read position back afterwards, which CheckAndRepair relies on when it reads the magic
// bytes next. -1 when the seek to the end fails.
int64_t FileSizeOf(FILE* file) {
    const off_t here = ftello(file);
    if (fseeko(file, 0, SEEK_END) != 0)
        return -1;
    const int64_t size = ftello(file);
    fseeko(file, here, SEEK_SET);
    return size;
}

} // namespace

// ---- Frames ----

ID3V2Frame::ID3V2Frame(ID3V2Tag* tag, const char id[4], uint16_t flags, const uint8_t* data, int32_t size)
    : m_flags(flags), m_tag(tag), m_data(nullptr), m_size(size > 0 ? size : 0) {
    // All five bytes are cleared first, so the id is zero-terminated whether three or four
    // characters are copied.
    memset(m_id, 0, sizeof m_id);
    memcpy(m_id, id, tag && tag->GetIdLength() == 3 ? 3 : 4);
    m_key = KeyOf(m_id);
    // At least one byte is allocated, so an empty frame still has non-null data and AddFrame does
    // not refuse it for that.
    m_data = new uint8_t[size_t(m_size > 0 ? m_size : 1)]();
    if (data && m_size > 0)
        memcpy(m_data, data, size_t(m_size));
}

ID3V2Frame::~ID3V2Frame() {
    delete[] m_data;
}

bool ID3V2Frame::IsValid() const {
    return m_data && m_tag && m_tag->IsValidFrameId(m_id);
}

std::string ID3V2Frame::GetText() const {
    // User-defined text frames are left out because their body starts with a description, not with
    // the value.
    if (m_id[0] != 'T' || strcmp(m_id, "TXXX") == 0 || strcmp(m_id, "TXX") == 0)
        return std::string();
    return DecodeText(m_data, m_size);
}

// ---- Tag ----

ID3V2Tag::ID3V2Tag() = default;
ID3V2Tag::~ID3V2Tag() {
    Clear();
}

// Deletes the frames the tag owns, so pointers from GetFrame end here; the header fields keep
// their values.
void ID3V2Tag::Clear() {
    for (auto& entry : m_frames)
        delete entry.second;
    m_frames.clear();
}

bool ID3V2Tag::ReadHeader(FILE* stream) {
    uint8_t bytes[TId3v2Header::kSize];
    TId3v2Header header;
    if (!stream || fread(bytes, 1, sizeof bytes, stream) != sizeof bytes || ferror(stream) ||
        !ReadId3v2Header(bytes, sizeof bytes, &header))
        return false;
    // The members change only once the whole header has been accepted, so a failed read leaves the
    // tag as it was.
    m_version = header.version;
    m_revision = header.revision;
    m_flags = header.flags;
    m_size = header.size;
    m_total = header.total;
    return true;
}

// Zero for an unsupported version makes IsValidFrameId refuse every id, and with it AddFrame every
// frame.
int ID3V2Tag::GetIdLength() const {
    if (m_version == 2)
        return 3;
    return m_version == 3 || m_version == 4 ? 4 : 0;
}

bool ID3V2Tag::IsValidFrameId(const char* id) const {
    const int length = GetIdLength();
    // Looking at no more than five characters is enough to refuse an id that is too long, without
    // reading on to its end.
    if (!id || length == 0 || strnlen(id, 5) != size_t(length))
        return false;
    for (int i = 0; i < length; ++i)
        if (!((id[i] >= 'A' && id[i] <= 'Z') || (id[i] >= '0' && id[i] <= '9')))
            return false;
    // ID3v2 reserves these first letters for experimental frames, so no list can name them.
    if (id[0] == 'X' || id[0] == 'Y' || id[0] == 'Z')
        return true;
    return IdSet(length == 3).count(std::string(id, size_t(length))) != 0;
}

bool ID3V2Tag::AddFrame(ID3V2Frame* frame) {
    if (!frame || !frame->GetData() || !IsValidFrameId(frame->GetId())) {
        delete frame;
        return false;
    }
    m_frames.emplace(frame->GetKey(), frame); // equal keys keep their order
    return true;
}

// Compares keys only, so the id must have the form of the tag's version: "TIT2" finds nothing in a
// 2.2 tag, where the title is "TT2".
ID3V2Frame* ID3V2Tag::GetFrame(const char* id) const {
    if (!id)
        return nullptr;
    auto it = m_frames.find(KeyOf(id));
    return it == m_frames.end() ? nullptr : it->second;
}

// ---- The tag of a file ----

ID3V2Tags::ID3V2Tags() = default;

// The tag object exists even when the file cannot be opened, so the getters then return empty
// texts.
ID3V2Tags::ID3V2Tags(const char* path) : m_path(path ? path : ""), m_tag(std::make_unique<ID3V2Tag>()) {
    FILE* file = path ? fopen(path, "rb") : nullptr;
    if (!file)
        return;
    const int64_t fileSize = FileSizeOf(file);
    int64_t end = 0;
    m_hasTag = ReadTag(file, fileSize, &end);
    if (!m_hasTag)
        m_tag = std::make_unique<ID3V2Tag>();
    fclose(file);
}

ID3V2Tags::~ID3V2Tags() = default;

// True means that a header was accepted, not that frames were read. *end is 0 without a header, 10
// when the frames were not read, and otherwise the place where the walk stopped.
bool ID3V2Tags::ReadTag(FILE* file, int64_t fileSize, int64_t* end) {
    char magic[3];
    *end = 0;
    if (fseeko(file, 0, SEEK_SET) != 0 || fread(magic, 1, 3, file) != 3 || memcmp(magic, "ID3", 3) != 0)
        return false;
    fseeko(file, 0, SEEK_SET);
    auto tag = std::make_unique<ID3V2Tag>();
    if (!tag->ReadHeader(file))
        return false;
    m_tag = std::move(tag);
    *end = 10;
    const int version = m_tag->GetVersion();
    if (version < 2 || version > 4 || fileSize < m_tag->GetTotalSize())
        return true; // the header is kept, the frames are not read

    // The body into memory; a tag unsynchronised as a whole (2.2, 2.3) is resynchronised.
    std::vector<uint8_t> body(size_t(m_tag->GetSize()));
    if (!body.empty() && fread(body.data(), 1, body.size(), file) != body.size())
        return true;
    const bool wholeUnsync = (m_tag->GetFlags() & 0x80) != 0;
    if (wholeUnsync && version < 4)
        body = Resynchronise(body.data(), body.size());

    size_t pos = 0;
    // Bit 0x40 announces an extended header only from 2.3 on. A stored size of 6 skips 10 bytes in
    // 2.3 and 6 in 2.4; the clamp keeps a wrong size inside the body.
    if (version >= 3 && (m_tag->GetFlags() & 0x40) && body.size() >= 4) {
        // 2.3: a plain size without its own four bytes; 2.4: synchsafe, with them.
        const int64_t extended =
            version == 3 ? int64_t(uint32_t(Be32(body.data()))) + 4 : Synchsafe(body.data());
        pos = size_t(std::clamp<int64_t>(extended, 4, int64_t(body.size())));
    }
    const int idLength = m_tag->GetIdLength();
    // 2.2 has three id and three size bytes; later versions have four of each and two flag bytes.
    const size_t headerLength = version == 2 ? 6 : 10;
    while (pos + headerLength <= body.size()) {
        const uint8_t* h = body.data() + pos;
        if (h[0] == 0)
            break; // padding
        char id[5] = {};
        memcpy(id, h, size_t(idLength));
        // The same bytes 00 00 02 01 mean 513 in 2.3 and 257 in 2.4. The unsigned cast keeps a
        // huge 2.3 size positive, so the bounds check below refuses it.
        int64_t size = version == 2 ? Be24(h + 3) : version == 3 ? uint32_t(Be32(h + 4)) : Synchsafe(h + 4);
        const uint16_t flags = version == 2 ? 0 : uint16_t(h[8] << 8 | h[9]);
        if (size < 0 || pos + headerLength + uint64_t(size) > body.size())
            break; // a frame past the tag's end: the frames read so far stay
        const uint8_t* data = h + headerLength;
        // Steps by the size stored in the file, before resynchronising or the length indicator
        // makes the data shorter. A frame refused by the check above does not move pos, so *end
        // then points at that frame's header.
        pos += headerLength + size_t(size);
        if (!m_tag->IsValidFrameId(id))
            continue; // an unknown frame is skipped by its size
        // Must outlive the frame's construction, since data may point into it; the constructor
        // copies the bytes.
        std::vector<uint8_t> own;
        if (version == 4) {
            if ((flags & 0x0002) || wholeUnsync) {
                own = Resynchronise(data, size_t(size));
                data = own.data();
                size = int64_t(own.size());
            }
            if ((flags & 0x0001) && size >= 4) { // data length indicator in front
                data += 4;
                size -= 4;
            }
        }
        ID3V2Frame* frame;
        // The classes add no behaviour of their own: GetText decides by the id, not by the class.
        if (strcmp(id, "COMM") == 0)
            frame = new CommentFrame(m_tag.get(), id, flags, data, int32_t(size));
        else if (strcmp(id, "TDRC") == 0 || strcmp(id, "TYER") == 0)
            frame = new TimeStampFrame(m_tag.get(), id, flags, data, int32_t(size));
        else if (id[0] == 'T' && strcmp(id, "TXXX") != 0)
            frame = new TextFrame(m_tag.get(), id, flags, data, int32_t(size));
        else
            frame = new ID3V2Frame(m_tag.get(), id, flags, data, int32_t(size));
        m_tag->AddFrame(frame);
    }
    // Positions in a resynchronised body are not file positions: the walk then ends at the tag.
    *end = wholeUnsync && version < 4 ? m_tag->GetTotalSize() : 10 + int64_t(pos);
    return true;
}

bool ID3V2Tags::AddFrame(ID3V2Frame* frame) {
    if (!m_tag)
        m_tag = std::make_unique<ID3V2Tag>();
    return m_tag->AddFrame(frame);
}

char* ID3V2Tags::TextOf(const char* id) const {
    // In a 2.2 tag only these three ids are translated; another id gives an empty text.
    static const struct {
        const char* v24;
        const char* v22;
    } kOldIds[] = {{"TIT2", "TT2"}, {"TPE1", "TP1"}, {"TALB", "TAL"}};
    const ID3V2Frame* frame = nullptr;
    if (m_tag && m_tag->GetVersion() == 2) {
        for (const auto& pair : kOldIds)
            if (strcmp(pair.v24, id) == 0)
                frame = m_tag->GetFrame(pair.v22);
    } else {
        frame = GetFrame(id);
    }
    return NewText(frame ? frame->GetText() : std::string());
}

char* ID3V2Tags::GetTitle() const {
    return TextOf("TIT2");
}
char* ID3V2Tags::GetArtist() const {
    return TextOf("TPE1");
}
char* ID3V2Tags::GetAlbum() const {
    return TextOf("TALB");
}

int ID3V2Tags::CheckAndRepair(const char* path, BOOL noQuestion) {
    m_path = path ? path : "";
    m_hasTag = false;
    m_tag = std::make_unique<ID3V2Tag>();
    FILE* file = path ? fopen(path, "rb") : nullptr;
    if (!file)
        return 0;
    const int64_t fileSize = FileSizeOf(file);
    int64_t pos = 0;
    char magic[3] = {};
    const bool tagged = fread(magic, 1, 3, file) == 3 && memcmp(magic, "ID3", 3) == 0;
    if (tagged) {
        m_hasTag = ReadTag(file, fileSize, &pos);
        const int version = m_tag->GetVersion();
        // The same test with which ReadTag gives up on the frames; here it keeps a file with an
        // unsupported version or a tag longer than the file from being cut.
        if (version < 2 || version > 4 || fileSize < m_tag->GetTotalSize()) {
            fclose(file);
            return 0; // no check is made
        }
    }
    // The search starts where the frames end, not where the tag claims to end, so it also finds
    // audio that an oversized tag size would cover. With frames up to 310 and a total of 1010,
    // audio at 1010 is sound, at 5000 there is a gap, and at 700 the tag overruns it.
    const int64_t start = FindAudioStart(file, pos, fileSize);
    fclose(file);
    // Zero when no tag was accepted, so the audio must then start at the first byte of the file.
    const int64_t expected = GetTotalSize();
    if (start == expected)
        return 1;
    if (start < 0)
        return 0; // no audio frame at all: nothing a repair could keep

    if (!noQuestion) {
        char text[2048];
        snprintf(text, sizeof text, LoadResString(IDS_ID3_REPAIR_QUESTION), path);
        if (AskQuestion(text, IDS_BUTTON_YES, IDS_BUTTON_NO, MB_ICONWARNING) != 1)
            return 0;
    }
    // A readable tag is kept in front of the audio; only what lies between them goes. A tag
    // whose size runs into the audio is not readable as it stands and goes too.
    bool ok;
    // With a total of 1010 and audio at 5000, the first 1010 bytes are saved and 5000 are cut, so
    // the new file is 3990 bytes shorter.
    if (m_hasTag && expected > 0 && start > expected) {
        std::vector<uint8_t> head(static_cast<size_t>(expected));
        FILE* in = fopen(path, "rb");
        ok = in && fread(head.data(), 1, head.size(), in) == head.size();
        if (in)
            fclose(in);
        ok = ok && ReplaceFileHead(path, start, head.data(), int32_t(head.size()));
    } else {
        ok = ReplaceFileHead(path, start, nullptr, 0);
        if (ok) {
            // The tag was cut off with the rest, so the object must no longer report it.
            m_hasTag = false;
            m_tag = std::make_unique<ID3V2Tag>();
        }
    }
    return ok ? 1 : 0;
}

BOOL HasID3v2Tag(const char* path) {
    return ID3V2Tags(path).HasTag() ? TRUE : FALSE;
}
// Opens and parses the file anew on each call; the text is a separate copy and outlives the
// temporary object.
char* GetID3v2Title(const char* path) {
    return ID3V2Tags(path).GetTitle();
}
char* GetID3v2Artist(const char* path) {
    return ID3V2Tags(path).GetArtist();
}
char* GetID3v2Album(const char* path) {
    return ID3V2Tags(path).GetAlbum();
}

bool ReplaceFileHead(const char* path, int64_t cutLength, const void* data, int32_t dataLength) {
    if (!path || cutLength < 0 || dataLength < 0 || (dataLength > 0 && !data))
        return false;
    FILE* in = fopen(path, "rb");
    if (!in)
        return false;
    // Seeking beyond the end succeeds and then nothing is copied, so a cut longer than the file
    // leaves only the new data.
    bool ok = fseeko(in, cutLength, SEEK_SET) == 0;
    ok = ok && win32::ReplaceFileContent(path, [&](win32::FileReplacement& out) {
             if (dataLength > 0 && !out.Write(data, size_t(dataLength)))
                 return false;
             std::vector<char> buffer(1 << 16);
             size_t n;
             while ((n = fread(buffer.data(), 1, buffer.size(), in)) > 0)
                 if (!out.Write(buffer.data(), n))
                     return false;
             // fread returns 0 at the end and on an error alike; without this test a read error
             // would pass a shortened copy off as complete.
             return !ferror(in);
         });
    fclose(in);
    return ok;
}
