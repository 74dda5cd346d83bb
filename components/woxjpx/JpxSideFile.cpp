/*
 * Turns a JP2 box file, from memory or from disk, into the picture size, angle, region and
 * captions. Both public readers wrap their bytes in a read function and hand it to one common
 * parser, which lists the top-level boxes, requires the signature and file type boxes first, then
 * takes the single image header and the first XML box that has our root element. Results gather in
 * a local record and reach the caller only after the region has been checked against the picture
 * size, so a failure leaves the caller's record as it was.
 */
#include "JpxSideFile.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace {

// Where the bytes come from: a block in memory or a file read at offsets.
struct Source {
    uint64_t size = 0;
    // Fills the whole buffer or returns false; there is no partial result. The function captures
    // the caller's block or open file, which must outlive the Source.
    std::function<bool(uint64_t offset, void* buffer, size_t count)> read;
};

uint32_t Be32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

uint64_t Be64(const uint8_t* p) {
    return (uint64_t{Be32(p)} << 32) | Be32(p + 4);
}

// The array parameter of five admits just four-character codes and their terminator. Going through
// uint8_t keeps a signed char from spreading its sign bit over the other bytes; "jP  " becomes
// 0x6A502020.
constexpr uint32_t Tag(const char (&t)[5]) {
    return (uint32_t(uint8_t(t[0])) << 24) | (uint32_t(uint8_t(t[1])) << 16) |
           (uint32_t(uint8_t(t[2])) << 8) | uint32_t(uint8_t(t[3]));
}

// One box without its header: a 12-byte box at offset 0 with the short header has content 8 and
// length 4.
struct Box {
    uint32_t type;
    uint64_t content; // offset of the content
    uint64_t length;  // bytes of content
};

// The boxes between begin and end, in order; false with the error on the first fault.
bool WalkBoxes(const Source& source, uint64_t begin, uint64_t end, std::vector<Box>* boxes,
               JpxSideError* error) {
    uint64_t at = begin;
    // at never passes end, so end - at cannot wrap, and each pass advances by at least 8 bytes, so
    // the loop ends.
    while (at < end) {
        uint8_t head[16];
        if (end - at < 8 || !source.read(at, head, 8)) {
            *error = JpxSideError::Truncated;
            return false;
        }
        uint64_t length = Be32(head);
        uint64_t header = 8;
        // The length field counts the header too. The value 1 means that the real length follows
        // the type as 64 bits, which makes the header 16 bytes long.
        if (length == 1) {
            if (end - at < 16 || !source.read(at + 8, head + 8, 8)) {
                *error = JpxSideError::Truncated;
                return false;
            }
            length = Be64(head + 8);
            header = 16;
        } else if (length == 0) {
            length = end - at; // the last box runs to the end
        }
        // Without this test a length of 5 would make length - header wrap to a huge content size.
        if (length < header) {
            *error = JpxSideError::Looping;
            return false;
        }
        // Compared with the bytes left rather than as at + length, because a 64-bit length from
        // the file could overflow that sum.
        if (length > end - at) {
            *error = JpxSideError::Truncated;
            return false;
        }
        boxes->push_back(Box{Be32(head + 4), at + header, length - header});
        at += length;
    }
    return true;
}

// A number that is the whole attribute text.
bool ParseDouble(const char* text, double* out) {
    // Empty text is refused here, since strtod would give 0 for it with end on the terminator,
    // which looks like success below.
    if (!text || !*text)
        return false;
    // strtod sets errno on a range error but does not clear it on success, so an older value must
    // not remain.
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    // The test of *end refuses "90deg", and isfinite refuses "inf" and "nan", which strtod
    // accepts.
    if (errno != 0 || !end || *end != '\0' || !std::isfinite(v))
        return false;
    *out = v;
    return true;
}

bool ParseInt(const char* text, int32_t* out) {
    if (!text || !*text)
        return false;
    errno = 0;
    char* end = nullptr;
    // Parsed in a wider type so that the range is tested before narrowing: "2147483648" is refused
    // instead of wrapping.
    const long long v = std::strtoll(text, &end, 10);
    if (errno != 0 || !end || *end != '\0' || v < INT32_MIN || v > INT32_MAX)
        return false;
    *out = static_cast<int32_t>(v);
    return true;
}

// The attribute's value, or an empty string when it is missing (and *present false).
std::string Attribute(xmlNode* node, const char* name, bool* present) {
    // libxml2 returns an allocated copy, which has to be freed after it is copied into the string.
    xmlChar* v = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    *present = v != nullptr;
    std::string s = v ? reinterpret_cast<const char*>(v) : "";
    xmlFree(v);
    return s;
}

bool IsElement(xmlNode* node, const char* name) {
    return node->type == XML_ELEMENT_NODE &&
           std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// Collects the text of the element and its descendants. False means that it exceeds the limit,
// counted in bytes and not characters: 65536 pass, 65537 do not.
bool ElementText(xmlNode* node, std::string* out) {
    xmlChar* v = xmlNodeGetContent(node);
    *out = v ? reinterpret_cast<const char*>(v) : "";
    xmlFree(v);
    return out->size() <= kJpxMaxTextBytes;
}

// NotOurs lets the search go on to the next XML box, Ours ends it, and Broken fails the whole side
// file.
enum class XmlResult { NotOurs, Ours, Broken };

// May leave data half filled when it returns Broken, so the caller passes a scratch record. The
// caller also limits the size, which keeps the cast to int in range.
XmlResult ParseOurXml(const std::vector<uint8_t>& bytes, JpxSideData* data) {
    if (bytes.empty())
        return XmlResult::Broken;
    // No network, no DTD loading, no entity expansion.
    xmlDoc* doc =
        xmlReadMemory(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()), "side.xml",
                      nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    // Whose XML it is shows only after parsing, so a malformed box of any origin counts as broken.
    if (!doc)
        return XmlResult::Broken;
    struct DocGuard {
        xmlDoc* d;
        ~DocGuard() { xmlFreeDoc(d); }
    } guard{doc};
    xmlNode* root = xmlDocGetRootElement(doc);
    // Tested before the document type, so that foreign XML with a DTD is skipped and not treated
    // as an error.
    if (!root || !IsElement(root, "movanto-jpx"))
        return XmlResult::NotOurs;
    // A document type (and with it any entity declaration) has no place in our form.
    if (doc->intSubset || doc->extSubset)
        return XmlResult::Broken;
    bool present = false;
    if (Attribute(root, "version", &present) != "1")
        return XmlResult::Broken;
    bool sawPicture = false, sawCaption = false;
    for (xmlNode* n = root->children; n; n = n->next) {
        if (n->type == XML_ENTITY_REF_NODE)
            return XmlResult::Broken;
        if (IsElement(n, "picture")) {
            if (sawPicture)
                return XmlResult::Broken;
            sawPicture = true;
            const std::string angle = Attribute(n, "angle", &present);
            if (present) {
                double a = 0.0;
                // The upper end is open: 359.9 passes and 360 is refused.
                if (!ParseDouble(angle.c_str(), &a) || a < 0.0 || a >= 360.0)
                    return XmlResult::Broken;
                data->hasAngle = true;
                data->angle = a;
            }
            bool sawRegion = false;
            for (xmlNode* c = n->children; c; c = c->next) {
                if (!IsElement(c, "region"))
                    continue;
                if (sawRegion)
                    return XmlResult::Broken;
                sawRegion = true;
                // The order matches region[0] to region[3], and all four are required. Their
                // relation to the picture size is checked later in Parse, because the image header
                // may come after this box.
                static const char* const names[4] = {"left", "top", "right", "bottom"};
                for (int i = 0; i < 4; ++i) {
                    const std::string v = Attribute(c, names[i], &present);
                    if (!present || !ParseInt(v.c_str(), &data->region[i]))
                        return XmlResult::Broken;
                }
                data->hasRegion = true;
            }
        } else if (IsElement(n, "caption")) {
            if (sawCaption)
                return XmlResult::Broken;
            sawCaption = true;
            bool sawHeading = false, sawBody = false, sawExtra = false;
            for (xmlNode* c = n->children; c; c = c->next) {
                // Each known caption element selects its text field and its "seen" flag together,
                // so one test below handles duplicates and overlong text for all three. Unknown
                // elements are skipped.
                std::string* target = nullptr;
                bool* seen = nullptr;
                if (IsElement(c, "heading"))
                    target = &data->heading, seen = &sawHeading;
                else if (IsElement(c, "body"))
                    target = &data->body, seen = &sawBody;
                else if (IsElement(c, "extra"))
                    target = &data->extra, seen = &sawExtra;
                else
                    continue;
                if (*seen || !ElementText(c, target))
                    return XmlResult::Broken;
                *seen = true;
            }
        }
    }
    return XmlResult::Ours;
}

bool Parse(const Source& source, JpxSideData* out, JpxSideError* error) {
    std::vector<Box> top;
    if (!WalkBoxes(source, 0, source.size, &top, error))
        return false;
    // The signature box, 12 bytes with its fixed content, then the file type box.
    uint8_t signature[4];
    if (top.size() < 2 || top[0].type != Tag("jP  ") || top[0].length != 4 ||
        !source.read(top[0].content, signature, 4) || Be32(signature) != 0x0D0A870Au ||
        top[1].type != Tag("ftyp")) {
        *error = JpxSideError::NotJp2;
        return false;
    }
    JpxSideData data;
    // Counts "ihdr" boxes over all "jp2h" boxes, so a second one is an error wherever it stands.
    int headers = 0;
    bool ours = false;
    for (size_t i = 2; i < top.size(); ++i) {
        const Box& box = top[i];
        if (box.type == Tag("jp2h")) {
            std::vector<Box> inner;
            // The sum cannot overflow, because the outer walk has already kept the box within
            // source.size.
            if (!WalkBoxes(source, box.content, box.content + box.length, &inner, error))
                return false;
            for (const Box& b : inner) {
                if (b.type != Tag("ihdr"))
                    continue;
                if (++headers > 1) {
                    *error = JpxSideError::NoHeader;
                    return false;
                }
                uint8_t ihdr[14];
                if (b.length != 14 || !source.read(b.content, ihdr, 14)) {
                    *error = JpxSideError::BadHeader;
                    return false;
                }
                // Height comes before width: the bytes 00 00 01 2C 00 00 01 90 give height 300 and
                // width 400. The INT32_MAX limit lets users of the size hold it in signed 32-bit
                // fields.
                data.height = Be32(ihdr);
                data.width = Be32(ihdr + 4);
                if (data.width == 0 || data.height == 0 || data.width > INT32_MAX ||
                    data.height > INT32_MAX) {
                    *error = JpxSideError::BadHeader;
                    return false;
                }
            }
        } else if (box.type == Tag("xml ") && !ours) {
            // Checked before the buffer is allocated, so a length from the file cannot ask for an
            // arbitrary amount of memory.
            if (box.length > kJpxMaxXmlBytes) {
                *error = JpxSideError::Oversized;
                return false;
            }
            std::vector<uint8_t> bytes(static_cast<size_t>(box.length));
            if (!bytes.empty() && !source.read(box.content, bytes.data(), bytes.size())) {
                *error = JpxSideError::Truncated;
                return false;
            }
            JpxSideData parsed;
            switch (ParseOurXml(bytes, &parsed)) {
            case XmlResult::Broken:
                *error = JpxSideError::BadXml;
                return false;
            case XmlResult::NotOurs:
                break;
            case XmlResult::Ours:
                ours = true;
                // Copied field by field, since assigning the whole record would overwrite the
                // width and height when the header box came first.
                data.hasAngle = parsed.hasAngle;
                data.angle = parsed.angle;
                data.hasRegion = parsed.hasRegion;
                std::memcpy(data.region, parsed.region, sizeof data.region);
                data.heading = std::move(parsed.heading);
                data.body = std::move(parsed.body);
                data.extra = std::move(parsed.extra);
                break;
            }
        }
    }
    if (headers != 1) {
        *error = JpxSideError::NoHeader;
        return false;
    }
    // Right and bottom are exclusive. In a 400 x 300 picture {0, 0, 400, 300} passes, {0, 0, 401,
    // 300} reaches outside and {10, 20, 10, 70} is empty. The casts are sound because right and
    // bottom are already known to be positive.
    if (data.hasRegion) {
        const int32_t* r = data.region;
        if (r[0] < 0 || r[1] < 0 || r[0] >= r[2] || r[1] >= r[3] || uint32_t(r[2]) > data.width ||
            uint32_t(r[3]) > data.height) {
            *error = JpxSideError::BadXml;
            return false;
        }
    }
    *out = std::move(data);
    *error = JpxSideError::None;
    return true;
}

} // namespace

bool ParseJpxSideFile(const uint8_t* data, size_t size, JpxSideData* out, JpxSideError* error) {
    JpxSideError ignored;
    if (!error)
        error = &ignored;
    // A null block of size 0 is let through; it holds no boxes and ends as NotJp2.
    if (!out || (!data && size)) {
        *error = JpxSideError::Unreadable;
        return false;
    }
    Source source;
    source.size = size;
    source.read = [data, size](uint64_t offset, void* buffer, size_t count) {
        // The count is compared with what is left after offset, so the test cannot wrap.
        if (offset > size || count > size - offset)
            return false;
        std::memcpy(buffer, data + offset, count);
        return true;
    };
    return Parse(source, out, error);
}

bool ReadJpxSideFile(const char* path, JpxSideData* out, JpxSideError* error) {
    JpxSideError ignored;
    if (!error)
        error = &ignored;
    *error = JpxSideError::Unreadable;
    // The early returns from here on report the Unreadable set above; Parse replaces it with its
    // own result.
    if (!path || !*path || !out)
        return false;
    FILE* f = std::fopen(path, "rb");
    if (!f)
        return false;
    struct FileGuard {
        FILE* f;
        ~FileGuard() { std::fclose(f); }
    } guard{f};
    if (fseeko(f, 0, SEEK_END) != 0)
        return false;
    const off_t end = ftello(f);
    if (end < 0)
        return false;
    Source source;
    source.size = static_cast<uint64_t>(end);
    source.read = [f](uint64_t offset, void* buffer, size_t count) {
        // off_t is signed, so an offset beyond INT64_MAX must be refused before the cast.
        if (offset > static_cast<uint64_t>(INT64_MAX) || fseeko(f, static_cast<off_t>(offset), SEEK_SET) != 0)
            return false;
        return std::fread(buffer, 1, count, f) == count;
    };
    return Parse(source, out, error);
}

const char* JpxSideErrorText(JpxSideError error) {
    switch (error) {
    case JpxSideError::None:
        return "no error";
    case JpxSideError::Unreadable:
        return "the side file cannot be read";
    case JpxSideError::NotJp2:
        return "not a JP2 box file";
    case JpxSideError::Truncated:
        return "a box is truncated";
    case JpxSideError::Oversized:
        return "a box is too large";
    case JpxSideError::Looping:
        return "a box is shorter than its header";
    case JpxSideError::NoHeader:
        return "no single image header box";
    case JpxSideError::BadHeader:
        return "a bad image header box";
    case JpxSideError::BadXml:
        return "the XML box is broken";
    }
    // Reached just for a value outside the enumeration, since the switch handles each enumerator.
    return "unknown error";
}
