// Format records, their blocks and the two searches over a list of them.

#include "capture/CaptureFormats.h"

#include <devenum.h>
#include <uuids.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// MPEG subtypes the searches take without a size or rate test: MPEG-2 transport, MPEG-1 video,
// video CD, system and the MPEG-1 packet.
constexpr GUID kMpeg2Transport = {
    0xE06D8023, 0xDB46, 0x11CF, {0xB4, 0xD1, 0x00, 0x80, 0x5F, 0x6C, 0xBB, 0xEA}};
constexpr GUID kMpeg1Video = {0xE436EB86, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
constexpr GUID kMpeg1VideoCD = {0xE436EB85, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
constexpr GUID kMpeg1System = {0xE436EB84, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
constexpr GUID kMpeg1Packet = {0xE436EB82, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};

bool IsNullGuid(REFGUID g) {
    return IsEqualGUID(g, GUID_NULL);
}

// The 48 bytes of a VIDEOINFOHEADER before its bitmap header.
constexpr size_t kVideoInfoHead = offsetof(VIDEOINFOHEADER, bmiHeader);

// A zero GUID in the request lets any value of the entry pass, so a request with both GUIDs zero
// matches whatever the list holds. A nonzero one must be equal.
bool TypeMatches(const CaptureFormatRecord& e, const CaptureFormatRequest& r) {
    if (!IsNullGuid(r.majorType) && !IsEqualGUID(r.majorType, e.mt.majortype))
        return false;
    if (!IsNullGuid(r.subtype) && !IsEqualGUID(r.subtype, e.mt.subtype))
        return false;
    return true;
}

// Both ends of each range count as inside: an entry from 160x120 to 720x576 takes 720x576 and
// refuses 768x576. The capabilities' granularity plays no part here.
bool SizeInRange(const CaptureFormatRecord& e, const CaptureFormatRequest& r) {
    return r.height >= e.caps.MinOutputSize.cy && r.height <= e.caps.MaxOutputSize.cy &&
           r.width >= e.caps.MinOutputSize.cx && r.width <= e.caps.MaxOutputSize.cx;
}

// The entry into the request's result, with the time per frame and the requested size.
void TakeEntry(const CaptureFormatRecord& e, const CaptureFormatRequest& r, int64_t timePerFrame) {
    // A request without a result only wants the yes or no of the search.
    if (!r.result)
        return;
    // The record is plain data, so assigning it would leave two records owning one heap block. The
    // pointer is emptied in a local copy first, the result's old block is freed before it is
    // overwritten, and CopyFormatBlock then gives the result a block of its own.
    CaptureFormatRecord copy = e;
    copy.mt.pbFormat = nullptr;
    copy.mt.cbFormat = 0;
    ClearFormatRecord(r.result);
    *r.result = copy;
    CopyFormatBlock(r.result, e.mt);
    // Only the record's vih gets the requested values; the heap block keeps the entry's bytes.
    // BuildStoredFormatBlock takes the header from vih, so the requested values reach the block it
    // builds.
    r.result->vih.AvgTimePerFrame = timePerFrame;
    r.result->vih.bmiHeader.biWidth = r.width;
    r.result->vih.bmiHeader.biHeight = r.height;
}

} // namespace

const CaptureSizeRate kProbeSizes[14] = {{320, 240},   {352, 288}, {448, 336}, {480, 360},  {640, 480},
                                         {720, 576},   {768, 576}, {800, 600}, {1024, 576}, {1024, 768},
                                         {1280, 1024}, {720, 480}, {352, 576}, {352, 480}};
// Each pair is a rate as numerator and denominator: 30000 over 1001 is 29.97 frames per second,
// 5000 over 1000 is 5.
const int32_t kProbeRates[6][2] = {{5000, 1000},  {7000, 1000},  {12000, 1001},
                                   {15000, 1000}, {25000, 1000}, {30000, 1001}};

// The records have no destructor, so their blocks must be freed one by one before the vector
// forgets them.
void CaptureFormatList::Clear() {
    for (CaptureFormatRecord& r : m_items)
        ClearFormatRecord(&r);
    m_items.clear();
}

void CaptureFormatList::Append(const CaptureFormatRecord& record) {
    // The record goes into the vector without a block and gets its own copy there, so the caller's
    // block and the list's are never the same memory.
    CaptureFormatRecord copy = record;
    copy.mt.pbFormat = nullptr;
    copy.mt.cbFormat = 0;
    m_items.push_back(copy);
    CopyFormatBlock(&m_items.back(), record.mt);
}

void ClearFormatRecord(CaptureFormatRecord* record) {
    if (!record)
        return;
    CoTaskMemFree(record->mt.pbFormat);
    // Zeroing also nulls the block pointer, so clearing a record twice frees nothing twice.
    std::memset(record, 0, sizeof(*record));
}

void StoreFormatBlock(CaptureFormatRecord* record, const AM_MEDIA_TYPE& type) {
    if (!record || !type.pbFormat || type.cbFormat == 0)
        return;
    if (IsEqualGUID(type.formattype, FORMAT_VideoInfo) || IsEqualGUID(type.formattype, FORMAT_MPEGVideo)) {
        if (type.cbFormat < sizeof(VIDEOINFOHEADER))
            return;
        // The six fields between the head and the bitmap header exist only in VIDEOINFOHEADER2.
        // They are zeroed here so that no interlace or aspect values of an earlier format stay
        // behind.
        std::memset(&record->vih, 0, sizeof(record->vih));
        std::memcpy(&record->vih, type.pbFormat, kVideoInfoHead);
        // The bitmap header moves from offset 48 in the source to offset 72 in the record; one
        // straight copy would put it into the interlace and aspect fields.
        std::memcpy(&record->vih.bmiHeader, type.pbFormat + kVideoInfoHead, sizeof(BITMAPINFOHEADER));
    } else if (IsEqualGUID(type.formattype, FORMAT_VideoInfo2) ||
               IsEqualGUID(type.formattype, FORMAT_MPEG2Video)) {
        if (type.cbFormat < sizeof(VIDEOINFOHEADER2))
            return;
        std::memcpy(&record->vih, type.pbFormat, sizeof(VIDEOINFOHEADER2));
    }
}

void CopyFormatBlock(CaptureFormatRecord* record, const AM_MEDIA_TYPE& type) {
    if (!record)
        return;
    // Pointer and size are read before the record changes, because the type may be the record's
    // own media type, whose fields are emptied below.
    BYTE* old = record->mt.pbFormat;
    const BYTE* source = type.pbFormat;
    const ULONG size = type.cbFormat;
    record->mt = type;
    // The record takes no reference on the type's pUnk, so it must not keep the pointer.
    record->mt.pUnk = nullptr;
    record->mt.pbFormat = nullptr;
    record->mt.cbFormat = 0;
    if (source && size) {
        BYTE* copy = static_cast<BYTE*>(CoTaskMemAlloc(size));
        // When the allocation fails, the record stays with a null block and size 0, which is a
        // consistent state; the caller is not told.
        if (copy) {
            std::memcpy(copy, source, size);
            record->mt.pbFormat = copy;
            record->mt.cbFormat = size;
        }
    }
    if (old != source)
        CoTaskMemFree(old);
}

int IsFormatRecordComplete(const CaptureFormatRecord& record) {
    if (IsEqualGUID(record.mt.formattype, FORMAT_None))
        return 0;
    return record.vih.AvgTimePerFrame != 0 && record.caps.MinFrameInterval != 0 &&
                   record.caps.MaxFrameInterval != 0 && record.caps.MaxOutputSize.cx != 0 &&
                   record.caps.MaxOutputSize.cy != 0
               ? 1
               : 0;
}

int IsMpegSubtype(REFGUID subtype) {
    return IsEqualGUID(subtype, MEDIASUBTYPE_MPEG2_VIDEO) ||
                   IsEqualGUID(subtype, MEDIASUBTYPE_MPEG2_PROGRAM) ||
                   IsEqualGUID(subtype, kMpeg2Transport) || IsEqualGUID(subtype, kMpeg1Video) ||
                   IsEqualGUID(subtype, kMpeg1VideoCD) || IsEqualGUID(subtype, kMpeg1System) ||
                   IsEqualGUID(subtype, kMpeg1Packet)
               ? 1
               : 0;
}

// The reverse of StoreFormatBlock: the header comes from vih, with the bitmap header moved back to
// offset 48. Other format types give an empty vector.
std::vector<BYTE> BuildStoredFormatBlock(const CaptureFormatRecord& record) {
    std::vector<BYTE> block;
    const GUID& f = record.mt.formattype;
    if (IsEqualGUID(f, FORMAT_VideoInfo) || IsEqualGUID(f, FORMAT_MPEGVideo)) {
        // The VIDEOINFOHEADER built from the head and the bitmap header; an MPEG-1 block keeps
        // the rest of the stored type's block (start time code, sequence header) behind it.
        VIDEOINFOHEADER head{};
        std::memcpy(&head, &record.vih, kVideoInfoHead);
        head.bmiHeader = record.vih.bmiHeader;
        block.resize(sizeof(head));
        std::memcpy(block.data(), &head, sizeof(head));
        // Bytes behind the 88-byte header come from the heap copy: a 100-byte MPEG-1 block gives
        // 88 bytes from vih and 12 from the stored block.
        if (IsEqualGUID(f, FORMAT_MPEGVideo) && record.mt.pbFormat && record.mt.cbFormat > sizeof(head))
            block.insert(block.end(), record.mt.pbFormat + sizeof(head),
                         record.mt.pbFormat + record.mt.cbFormat);
    } else if (IsEqualGUID(f, FORMAT_VideoInfo2) || IsEqualGUID(f, FORMAT_MPEG2Video)) {
        block.resize(sizeof(VIDEOINFOHEADER2));
        std::memcpy(block.data(), &record.vih, sizeof(VIDEOINFOHEADER2));
        if (IsEqualGUID(f, FORMAT_MPEG2Video) && record.mt.pbFormat && record.mt.cbFormat > block.size())
            block.insert(block.end(), record.mt.pbFormat + sizeof(VIDEOINFOHEADER2),
                         record.mt.pbFormat + record.mt.cbFormat);
    }
    return block;
}

int64_t RequestTimePerFrame(const CaptureFormatRequest& request) {
    if (request.numerator == 0)
        return 0;
    // The product needs 64 bits: 1001 * 10^7 is over ten thousand million. The division truncates,
    // so 30000/1001 gives 333666 and 25/1 gives 400000.
    return int64_t(request.denominator) * 10000000LL / int64_t(request.numerator);
}

int SearchFormatByList(const CaptureFormatList& list, const CaptureFormatRequest& request) {
    int64_t t = RequestTimePerFrame(request);
    // 29.97 frames per second arrive as 333666 and are kept as 333667 by drivers.
    if (t == 333666)
        t = 333667;
    // This looks at the requested subtype, not the entry's, so a zero subtype goes through the
    // size and rate tests.
    const bool mpeg = IsMpegSubtype(request.subtype) != 0;
    for (size_t i = 0; i < list.Count(); ++i) {
        const CaptureFormatRecord& e = list.At(i);
        if (!TypeMatches(e, request))
            continue;
        if (mpeg) {
            TakeEntry(e, request, t);
            return 1;
        }
        if (!SizeInRange(e, request))
            continue;
        // The two bounds are put in order here, so an entry with minimum and maximum interval
        // swapped works as well.
        const int64_t lo = std::min(e.caps.MinFrameInterval, e.caps.MaxFrameInterval);
        const int64_t hi = std::max(e.caps.MinFrameInterval, e.caps.MaxFrameInterval);
        bool take = t >= lo && t <= hi;
        // An entry with one fixed interval gets a tolerance of 0.05 percent: at 400000 the
        // difference must be below 200.
        if (!take && lo == hi && std::llabs(t - lo) < double(lo) * 0.0005)
            take = true;
        // The entry's own frame time is accepted too, even when it lies outside the capability
        // range.
        if (!take && t == e.vih.AvgTimePerFrame)
            take = true;
        if (take) {
            TakeEntry(e, request, t);
            return 1;
        }
    }
    return 0;
}

int SearchFormatByRange(const CaptureFormatList& list, const CaptureFormatRequest& request) {
    // The 333666 of 29.97 frames per second needs no correction here: against a fixed 333667 it
    // differs by 1 and passes the closeness test at the end.
    const int64_t t = RequestTimePerFrame(request);
    int64_t best = 0; // no bound yet
    for (size_t i = 0; i < list.Count(); ++i) {
        const CaptureFormatRecord& e = list.At(i);
        if (!TypeMatches(e, request) || !SizeInRange(e, request))
            continue;
        const int64_t lo = std::min(e.caps.MinFrameInterval, e.caps.MaxFrameInterval);
        const int64_t hi = std::max(e.caps.MinFrameInterval, e.caps.MaxFrameInterval);
        if (t >= lo && t <= hi) {
            // An entry whose range holds the requested time is copied as it stands, with its own
            // frame time and size, unlike the copies made by TakeEntry.
            if (request.result) {
                ClearFormatRecord(request.result);
                CaptureFormatRecord copy = e;
                copy.mt.pbFormat = nullptr;
                copy.mt.cbFormat = 0;
                *request.result = copy;
                CopyFormatBlock(request.result, e.mt);
            }
            return 1;
        }
        for (const int64_t bound : {lo, hi}) {
            // Each nearer bound overwrites the result, so the result goes with best. While best is
            // 0 the distance to beat is t itself, and a tie keeps the earlier bound.
            if (std::llabs(t - bound) < std::llabs(t - best)) {
                best = bound;
                TakeEntry(e, request, bound);
            }
        }
    }
    // The nearest bound counts when it is less than 15 percent off: 24 frames per second is
    // 416666, a fixed 400000 is 16666 away, and the limit is about 62500.
    return best != 0 && std::fabs(double(t - best)) < double(t) * 0.15 ? 1 : 0;
}
