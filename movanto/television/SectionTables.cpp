#include "television/SectionTables.h"

#include "core/Logger.h"
#include "television/DvbText.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <new>

namespace {

uint16_t Be16(const uint8_t* p) {
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}
uint16_t Pid13(const uint8_t* p) {
    return static_cast<uint16_t>(((p[0] & 0x1F) << 8) | p[1]);
}
uint16_t Len12(const uint8_t* p) {
    return static_cast<uint16_t>(((p[0] & 0x0F) << 8) | p[1]);
}
int Bcd(uint8_t b) {
    return 10 * (b >> 4) + (b & 0x0F);
}

// Reads descriptors from `pos` for `loop` bytes, all inside `end`; false when one runs past.
bool ReadDescriptors(const uint8_t* body, size_t* pos, size_t loop, size_t end,
                     std::vector<RAW_DESCRIPTOR>* out) {
    size_t used = 0;
    while (used < loop) {
        if (*pos + 2 > end)
            return false;
        const uint8_t tag = body[*pos];
        const uint8_t length = body[*pos + 1];
        if (*pos + 2 + length > end)
            return false;
        RAW_DESCRIPTOR d;
        d.tag = tag;
        d.length = length;
        d.payload.assign(body + *pos + 2, body + *pos + 2 + length);
        out->push_back(std::move(d));
        *pos += 2u + length;
        used += 2u + length;
    }
    return true;
}

// A string of `length` bytes at `pos` inside `size`; false when it runs past.
bool TakeText(const std::vector<uint8_t>& p, size_t pos, size_t length, std::string* out) {
    if (pos + length > p.size())
        return false;
    out->assign(reinterpret_cast<const char*>(p.data()) + pos, length);
    return true;
}

bool HasDescriptor(const std::vector<RAW_DESCRIPTOR>& list, uint8_t tag) {
    return std::any_of(list.begin(), list.end(), [tag](const RAW_DESCRIPTOR& d) { return d.tag == tag; });
}

int64_t LocalOffsetNow() {
    const time_t now = std::time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    return local.tm_gmtoff;
}

} // namespace

uint32_t SectionCrc32(const uint8_t* data, size_t length) {
    static const auto table = [] {
        std::vector<uint32_t> t(256);
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i << 24;
            for (int k = 0; k < 8; ++k)
                c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : c << 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; ++i)
        crc = (crc << 8) ^ table[((crc >> 24) ^ data[i]) & 0xFF];
    return crc;
}

void DvbTimeToCTime(CTime* out, uint16_t mjd, uint8_t hours, uint8_t minutes, uint8_t seconds) {
    if (!out)
        return;
    const float yp = static_cast<float>(static_cast<int>((mjd - 15078.2) * (1.0 / 365.25)));
    const int ypDays = static_cast<int>(yp * 365.25);
    const int mp = static_cast<int>((mjd - 14956.1 - ypDays) * (1.0 / 30.6001));
    const int day = mjd - 14956 - ypDays - static_cast<int>(mp * 30.6001);
    const int k = (mp == 14 || mp == 15) ? 1 : 0;
    int year = static_cast<int>(yp) + k + 1900;
    int month = mp - 1 - 12 * k;
    struct tm fields {};
    fields.tm_year = std::clamp(year, 1970, 2038) - 1900;
    fields.tm_mon = std::clamp(month, 1, 12) - 1;
    fields.tm_mday = std::clamp(day, 1, 31);
    fields.tm_hour = std::clamp(Bcd(hours), 0, 23);
    fields.tm_min = std::clamp(Bcd(minutes), 0, 59);
    fields.tm_sec = std::clamp(Bcd(seconds), 0, 59);
    *out = CTime(static_cast<int64_t>(timegm(&fields)));
}

int ParseEITSectionHeader(EIT_SECTION_HEADER* h, const uint8_t* s, int length) {
    if (!h || !s || length < 14)
        return 0;
    h->serviceId = Be16(s + 3);
    h->currentNext = s[5] & 1;
    h->sectionNumber = s[6];
    h->lastSectionNumber = s[7];
    h->transportStreamId = Be16(s + 8);
    h->originalNetworkId = Be16(s + 10);
    h->segmentLastSectionNumber = s[12];
    h->lastTableId = s[13];
    return 1;
}

int ParseDescriptor(const RAW_DESCRIPTOR& raw, std::unique_ptr<DescriptorRecord>* record) {
    if (!record)
        return 0;
    record->reset();
    const std::vector<uint8_t>& p = raw.payload;
    const size_t n = p.size();
    switch (raw.tag) {
    case 0x41: {
        auto r = std::make_unique<SERVICE_LIST_DESCR>();
        if (n % 3)
            return 0;
        for (size_t i = 0; i + 3 <= n; i += 3) {
            r->serviceIds.push_back(Be16(&p[i]));
            r->serviceTypes.push_back(p[i + 2]);
            TraceLog("\tService ID: %d\n", static_cast<int>(r->serviceIds.back()));
            TraceLog("\tService Type: %d\n", static_cast<int>(r->serviceTypes.back()));
        }
        *record = std::move(r);
        return 0x41;
    }
    case 0x43: {
        if (n != 11)
            return 0;
        auto r = std::make_unique<SAT_DELIVERY_DESCR>();
        uint32_t f = 0;
        for (int i = 0; i < 4; ++i)
            f = f * 100 + static_cast<uint32_t>(Bcd(p[i]));
        r->frequency = f * 10;
        r->orbitalPosition = static_cast<uint16_t>(Bcd(p[4]) * 100 + Bcd(p[5]));
        r->westEast = p[6] >> 7;
        r->polarization = (p[6] >> 5) & 3;
        r->modulation = p[6] & 0x1F;
        uint32_t sr = 0;
        for (int i = 7; i < 10; ++i)
            sr = sr * 100 + static_cast<uint32_t>(Bcd(p[i]));
        sr = sr * 10 + (p[10] >> 4);
        r->symbolRate = sr * 100;
        r->fecInner = p[10] & 0x0F;
        TraceLog("\tFrequency: %d (0x%08X)\n", static_cast<int>(r->frequency),
                 (p[0] << 24) | (p[1] << 16) | (p[2] << 8) | p[3]);
        TraceLog("\tOrbitalPosition: %d (0x%04X)\n", static_cast<int>(r->orbitalPosition),
                 (p[4] << 8) | p[5]);
        TraceLog("\tWestEast: %d\n", static_cast<int>(r->westEast));
        TraceLog("\tPolarisation: %d\n", static_cast<int>(r->polarization));
        TraceLog("\tModulation: %d\n", static_cast<int>(r->modulation));
        TraceLog("\tSymbolRate: %d (0x%08X)\n", static_cast<int>(r->symbolRate),
                 (p[7] << 20) | (p[8] << 12) | (p[9] << 4) | (p[10] >> 4));
        TraceLog("\tInnerFEC: %d\n", static_cast<int>(r->fecInner));
        *record = std::move(r);
        return 0x43;
    }
    case 0x48: {
        if (n < 2)
            return 0;
        auto r = std::make_unique<SERVICE_NAME_DESCR>();
        r->serviceType = p[0];
        const size_t providerLength = p[1];
        if (!TakeText(p, 2, providerLength, &r->providerName) || 2 + providerLength >= n)
            return 0;
        const size_t nameLength = p[2 + providerLength];
        if (!TakeText(p, 3 + providerLength, nameLength, &r->serviceName))
            return 0;
        *record = std::move(r);
        return 0x48;
    }
    case 0x4A: {
        if (n < 7)
            return 0;
        auto r = std::make_unique<LINKAGE_DESCR>();
        r->transportStreamId = Be16(&p[0]);
        r->originalNetworkId = Be16(&p[2]);
        r->serviceId = Be16(&p[4]);
        r->linkageType = p[6];
        size_t pos = 7;
        if (r->linkageType == 0x08) {
            if (n < 10)
                return 0;
            r->handOverType = p[7] >> 4;
            r->originType = p[7] & 1;
            pos = 8;
            if (r->handOverType >= 1 && r->handOverType <= 3) {
                if (pos + 2 > n)
                    return 0;
                r->networkId = Be16(&p[pos]);
                pos += 2;
            }
            if (r->originType == 0) {
                if (pos + 2 > n)
                    return 0;
                r->initialServiceId = Be16(&p[pos]);
                pos += 2;
            }
        }
        r->privateData.assign(p.begin() + static_cast<std::ptrdiff_t>(pos), p.end());
        TraceLog("\tLinkageDesctiptor Length = 2+%d\n", static_cast<int>(n));
        TraceLog("\tTransportStreamID = 0x%04x\n", static_cast<int>(r->transportStreamId));
        TraceLog("\tOriginalNetworkID = 0x%04x\n", static_cast<int>(r->originalNetworkId));
        TraceLog("\tServiceID = 0x%04x\n", static_cast<int>(r->serviceId));
        TraceLog("\tLinkageType = 0x%02x\n", static_cast<int>(r->linkageType));
        TraceLog("\tPrivate Data Length = 0x%02x\n", static_cast<int>(r->privateData.size()));
        *record = std::move(r);
        return 0x4A;
    }
    case 0x4D: {
        if (n < 4)
            return 0;
        auto r = std::make_unique<SHORT_EVENT_DESCR>();
        std::memcpy(r->language, p.data(), 3);
        const size_t nameLength = p[3];
        if (!TakeText(p, 4, nameLength, &r->name) || 4 + nameLength >= n)
            return 0;
        const size_t textLength = p[4 + nameLength];
        if (!TakeText(p, 5 + nameLength, textLength, &r->text))
            return 0;
        *record = std::move(r);
        return 0x4D;
    }
    case 0x4E: {
        if (n < 6)
            return 0;
        auto r = std::make_unique<EXT_EVENT_DESCR>();
        r->descriptorNumber = p[0] & 0xF0;
        r->lastDescriptorNumber = p[0] & 0x0F;
        std::memcpy(r->language, &p[1], 3);
        const size_t itemsLength = p[4];
        size_t pos = 5;
        const size_t itemsEnd = pos + itemsLength;
        if (itemsEnd >= n)
            return 0;
        while (pos < itemsEnd) {
            EXT_EVENT_ITEM item;
            const size_t dl = p[pos];
            if (pos + 1 + dl >= itemsEnd || !TakeText(p, pos + 1, dl, &item.description))
                return 0;
            pos += 1 + dl;
            const size_t il = p[pos];
            if (pos + 1 + il > itemsEnd || !TakeText(p, pos + 1, il, &item.item))
                return 0;
            pos += 1 + il;
            r->items.push_back(std::move(item));
        }
        const size_t textLength = p[pos];
        if (!TakeText(p, pos + 1, textLength, &r->text))
            return 0;
        *record = std::move(r);
        return 0x4E;
    }
    case 0x50: {
        if (n < 6)
            return 0;
        auto r = std::make_unique<COMPONENT_DESCR>();
        r->contentAndType = static_cast<uint16_t>(((p[0] & 0x0F) << 8) | p[1]);
        r->componentTag = p[2];
        std::memcpy(r->language, &p[3], 3);
        r->text.assign(reinterpret_cast<const char*>(p.data()) + 6, n - 6);
        *record = std::move(r);
        return 0x50;
    }
    case 0x54: {
        if (n % 2)
            return 0;
        auto r = std::make_unique<CONTENT_DESCR>();
        for (size_t i = 0; i + 1 < n; i += 2) {
            r->content.push_back(p[i]);
            r->user.push_back(p[i + 1]);
        }
        *record = std::move(r);
        return 0x54;
    }
    case 0x58: {
        auto r = std::make_unique<LTO_DESCR>();
        for (size_t i = 0; i + 13 <= n; i += 13) {
            LTO_DESCRIPTION e;
            std::memcpy(e.country, &p[i], 3);
            e.regionId = p[i + 3] >> 2;
            e.polarity = p[i + 3] & 1;
            e.offset = Be16(&p[i + 4]);
            e.nextOffset = Be16(&p[i + 11]);
            CTime change;
            DvbTimeToCTime(&change, Be16(&p[i + 6]), p[i + 8], p[i + 9], p[i + 10]);
            TraceLog("ISO639langCode:\t%c%c%c\n", e.country[0], e.country[1], e.country[2]);
            TraceLog("bRegionID:\t%d\n", static_cast<int>(e.regionId));
            TraceLog("BLTOPolarity:\t%d\n", static_cast<int>(e.polarity));
            TraceLog("bLTO:\t%X\n", static_cast<unsigned>(e.offset));
            TraceLog("bNextLTO:\t%X\n", static_cast<unsigned>(e.nextOffset));
            TraceLog("Change:\t%s\n", static_cast<const char*>(change.FormatGmt("%d.%m.%Y %H:%M:%S")));
            r->entries.push_back(e);
        }
        *record = std::move(r);
        return 0x58;
    }
    case 0x69: {
        if (n < 3)
            return 0;
        auto r = std::make_unique<PDC_DESCR>();
        const uint32_t label = ((p[0] & 0x0F) << 16) | (p[1] << 8) | p[2];
        const int day = static_cast<int>((label >> 15) & 0x1F);
        const int month = static_cast<int>((label >> 11) & 0x0F);
        const int hour = static_cast<int>((label >> 6) & 0x1F);
        const int minute = static_cast<int>(label & 0x3F);
        const CTime now = CTime::GetCurrentTime();
        r->label = CTime(now.GetYear(), std::clamp(month, 1, 12), std::clamp(day, 1, 31), std::min(hour, 23),
                         std::min(minute, 59), 0);
        *record = std::move(r);
        return 0x69;
    }
    default:
        return 0;
    }
}

CProgramAssociationTable::CProgramAssociationTable() : m_windowEnd(CTime::GetCurrentTime()) {}

CProgramAssociationTable::~CProgramAssociationTable() = default;

void CProgramAssociationTable::setHeader(const uint8_t* s) {
    m_tableId = s[0];
    m_syntaxIndicator = s[1] >> 7;
    m_privateBit = (s[1] >> 6) & 1;
    m_reservedBits = (s[1] >> 4) & 3;
    m_sectionLength = Len12(s + 1);
}

int CProgramAssociationTable::ParseSections(const uint8_t* buffer, int length) {
    if (!buffer || length < 0)
        return 0;
    int expected = -1; // unknown
    int result = 0;
    const size_t size = static_cast<size_t>(length);
    size_t p = 0;
    while (size - p >= 3) {
        setHeader(buffer + p);
        const size_t sectionLength = m_sectionLength;
        if (sectionLength > size - p - 3)
            return 0;
        // Only long-syntax sections carry their table's last_section_number; the TOT (short
        // syntax) and long-syntax sections carry a CRC_32 that must hold.
        const bool longSyntax = m_syntaxIndicator != 0;
        if ((longSyntax || m_tableId == 0x73) &&
            (sectionLength < 4 || SectionCrc32(buffer + p, sectionLength + 3) != 0)) {
            TraceLog("section of table 0x%02X dropped: CRC_32 does not hold\n",
                     static_cast<unsigned>(m_tableId));
            return 0;
        }
        std::vector<uint8_t> body;
        try {
            body.assign(buffer + p + 3, buffer + p + 3 + sectionLength);
        } catch (const std::bad_alloc&) {
            return 0;
        }
        if (expected < 0 && longSyntax && sectionLength >= 5)
            expected = body[4] + 1;
        result = dispatch(m_tableId, body.data());
        if (!result)
            return 0;
        if (expected > 0)
            --expected;
        if (expected == 0)
            return result;
        p += sectionLength + 3;
    }
    return expected < 0 ? result : 0;
}

int CProgramAssociationTable::dispatch(uint32_t tableId, const uint8_t* body) {
    switch (tableId) {
    case 0x00:
        return parsePat(body);
    case 0x01:
        return parseCat(body);
    case 0x02:
        return parsePmt(body);
    case 0x40:
    case 0x41:
        return parseNit(body);
    case 0x42:
        return parseSdt(body);
    case 0x4E:
        return parseEit(body);
    case 0x73:
        return parseTot(body);
    default:
        return 0;
    }
}

int CProgramAssociationTable::ParseProgramMapSections(const uint8_t* buffer, int length, int pid) {
    if (!m_patPresent)
        return 0;
    const auto wanted = static_cast<uint16_t>(pid);
    for (uint32_t entry : m_programs)
        if ((entry & 0xFFFF) == wanted)
            return ParseSections(buffer, length);
    return 0;
}

int CProgramAssociationTable::ParseSection(const SECTION_HEADER_RECORD* header) {
    if (!header || !header->body)
        return 0;
    m_tableId = header->tableId;
    m_syntaxIndicator = (header->headerFlags >> 7) & 1;
    m_privateBit = (header->headerFlags >> 6) & 1;
    m_reservedBits = (header->headerFlags >> 4) & 3;
    m_sectionLength = header->sectionLength;
    switch (header->tableId) {
    case 0x00:
    case 0x01:
    case 0x02:
    case 0x4E:
        return dispatch(header->tableId, header->body);
    default:
        return 0;
    }
}

int CProgramAssociationTable::parsePat(const uint8_t* body) {
    const uint32_t length = m_sectionLength;
    if (length < 5 || (length - 5) % 4 != 0)
        return 0;
    const uint32_t count = (length - 5) / 4;
    if (count < 2) // the last four bytes are the CRC_32
        return 0;
    m_programs.clear();
    m_cat.clear();
    m_patPresent = 1;
    m_transportStreamId = Be16(body);
    m_patCurrentNext = body[2] & 1;
    m_patSectionNumber = body[3];
    m_patLastSectionNumber = body[4];
    for (uint32_t i = 0; i + 1 < count; ++i) {
        const uint8_t* e = body + 5 + 4 * i;
        const uint16_t number = Be16(e);
        const uint16_t pid = Pid13(e + 2);
        m_programs.push_back((static_cast<uint32_t>(number) << 16) | pid);
        TraceLog(
            "Program Number: %d(TUNE_RESULT.wProgramNumber) - Program Map PID: %d(TUNE_RESULT.wServiceID)\n",
            static_cast<int>(number), static_cast<int>(pid));
    }
    return 1;
}

int CProgramAssociationTable::parseCat(const uint8_t* body) {
    const size_t length = m_sectionLength;
    if (length <= 4)
        return 0;
    CAT_SECTION cat;
    cat.tableId = m_tableId;
    cat.headerFlags =
        static_cast<uint8_t>((m_syntaxIndicator << 7) | (m_privateBit << 6) | (m_reservedBits << 4));
    cat.sectionLength = m_sectionLength;
    if (length < 5)
        return 0;
    cat.currentNext = body[2] & 1;
    cat.sectionNumber = body[3];
    cat.lastSectionNumber = body[4];
    size_t pos = 5;
    const size_t end = length - 4;
    while (pos < end) {
        if (pos + 2 > end)
            return 0;
        const uint8_t dl = body[pos + 1];
        if (pos + 2 + dl > end || dl < 4)
            return 0;
        CA_DESCRIPTOR d;
        d.tag = body[pos];
        d.length = dl;
        d.caSystemId = Be16(body + pos + 2);
        d.caPid = Pid13(body + pos + 4);
        d.privateData.assign(body + pos + 6, body + pos + 2 + dl);
        cat.descriptors.push_back(std::move(d));
        pos += 2u + dl;
    }
    if (length - pos != 4)
        return 0;
    m_cat.push_back(std::move(cat));
    return 1;
}

int CProgramAssociationTable::parsePmt(const uint8_t* body) {
    const size_t length = m_sectionLength;
    if (length < 9 + 4)
        return 0;
    auto pmt = std::make_unique<PROGRAMM_MAP_SECTION>();
    pmt->tableId = m_tableId;
    pmt->headerFlags =
        static_cast<uint8_t>((m_syntaxIndicator << 7) | (m_privateBit << 6) | (m_reservedBits << 4));
    pmt->sectionLength = m_sectionLength;
    pmt->programNumber = Be16(body);
    pmt->currentNext = body[2] & 1;
    pmt->sectionNumber = body[3];
    pmt->lastSectionNumber = body[4];
    pmt->pcrPid = Pid13(body + 5);
    pmt->programInfoLength = Len12(body + 7);
    TraceLog("Programm Number: %d , PCR_PID: %d\n", static_cast<int>(pmt->programNumber),
             static_cast<int>(pmt->pcrPid));
    const size_t end = length - 4;
    size_t pos = 9;
    if (!ReadDescriptors(body, &pos, pmt->programInfoLength, end, &pmt->descriptors))
        return 0;
    while (pos < end) {
        if (pos + 5 > end)
            return 0;
        auto element = std::make_unique<PROGRAM_ELEMENT>();
        element->streamType = body[pos];
        element->elementaryPid = Pid13(body + pos + 1);
        element->esInfoLength = Len12(body + pos + 3);
        pos += 5;
        if (!ReadDescriptors(body, &pos, element->esInfoLength, end, &element->descriptors))
            return 0;
        pmt->streams.push_back(std::move(element));
    }
    if (pos != end)
        return 0;
    m_pmt.push_back(std::move(pmt));
    return 1;
}

int CProgramAssociationTable::parseSdt(const uint8_t* body) {
    const size_t length = m_sectionLength;
    if (length < 9)
        return 0;
    m_sdtTransportStreamId = Be16(body);
    m_sdtSectionNumber = body[3];
    m_sdtLastSectionNumber = body[4];
    m_sdtOriginalNetworkId = Be16(body + 5);
    if (length <= 12)
        return 1;
    const size_t end = length - 4;
    size_t pos = 8;
    std::vector<std::unique_ptr<SERVICE_DESCR>> services;
    while (pos < end) {
        if (pos + 5 > end)
            return 0;
        auto s = std::make_unique<SERVICE_DESCR>();
        s->serviceId = Be16(body + pos);
        s->eitSchedule = (body[pos + 2] >> 1) & 1;
        s->eitPresentFollowing = body[pos + 2] & 1;
        s->running = (body[pos + 3] >> 5) != 0;
        s->freeCaMode = (body[pos + 3] >> 4) & 1;
        const size_t loop = Len12(body + pos + 3);
        pos += 5;
        if (!ReadDescriptors(body, &pos, loop, end, &s->descriptors))
            return 0;
        services.push_back(std::move(s));
    }
    if (pos != end)
        return 0;
    for (auto& s : services)
        m_sdt.push_back(std::move(s));
    return 1;
}

int CProgramAssociationTable::parseNit(const uint8_t* body) {
    const size_t length = m_sectionLength;
    if (length < 13)
        return 0;
    const size_t end = length - 4;
    auto walk = [&](size_t* pos, size_t loop) {
        while (loop != 0) {
            TraceLog("DescriptorLength: %d\n", static_cast<int>(loop));
            if (*pos + 2 > end || *pos + 2 + body[*pos + 1] > end || 2u + body[*pos + 1] > loop)
                return false;
            RAW_DESCRIPTOR raw;
            raw.tag = body[*pos];
            raw.length = body[*pos + 1];
            raw.payload.assign(body + *pos + 2, body + *pos + 2 + raw.length);
            std::unique_ptr<DescriptorRecord> record;
            ParseDescriptor(raw, &record);
            switch (raw.tag) {
            case 0x40:
                TraceLog("Network Name Descriptor (not supported yet)\n");
                break;
            case 0x41:
                TraceLog("Service List Descriptor (not supported yet)\n");
                break;
            case 0x42:
                TraceLog("Stuffing Descriptor (not supported yet)\n");
                break;
            case 0x43:
                TraceLog("Satellite Delivery System Descriptor (not supported yet)\n");
                break;
            case 0x44:
                TraceLog("Cable Delivery System Descriptor (not supported yet)\n");
                break;
            case 0x4A:
                TraceLog("Linkage Descriptor (not supported yet)\n");
                break;
            case 0x5A:
                TraceLog("Terrestrial Delivery System Descriptor (not supported yet)\n");
                break;
            case 0x5B:
                TraceLog("Multilingual Network Name Descriptor (not supported yet)\n");
                break;
            case 0x5F:
                TraceLog("Private Data Specifier Descriptor (not supported yet)\n");
                break;
            case 0x62:
                TraceLog("Frequency List Descriptor (not supported yet)\n");
                break;
            case 0x6C:
                TraceLog("Cell List Descriptor (not supported yet)\n");
                break;
            case 0x6D:
                TraceLog("Cell Frequency Link Descriptor (not supported yet)\n");
                break;
            case 0x73:
                TraceLog("Default Authority Descriptor (not supported yet)\n");
                break;
            case 0x77:
                TraceLog("Time Slice FEQ Identifier Descriptor (not supported yet)\n");
                break;
            default:
                TraceLog("%X Unknown Descriptor (not supported yet)\n", static_cast<unsigned>(raw.tag));
                break;
            }
            loop -= 2u + raw.length;
            *pos += 2u + raw.length;
        }
        return true;
    };
    size_t pos = 7;
    if (!walk(&pos, Len12(body + 5)))
        return 0;
    if (pos + 2 > end)
        return 0;
    size_t tsLoop = Len12(body + pos);
    pos += 2;
    while (tsLoop != 0) {
        TraceLog("***************************** New Transport Stream Descriptor Loop\nTSLoopLength: %d\n",
                 static_cast<int>(tsLoop));
        if (pos + 6 > end || tsLoop < 6)
            return 0;
        const size_t loop = Len12(body + pos + 4);
        if (loop + 6 > tsLoop)
            return 0;
        tsLoop -= loop + 6;
        pos += 6;
        if (!walk(&pos, loop))
            return 0;
        TraceLog("******************************************************************\n");
    }
    TraceLog("SUCCEEDED\n");
    return 1;
}

int CProgramAssociationTable::parseEit(const uint8_t* body) {
    const size_t length = m_sectionLength;
    if (length < 11)
        return 0;
    const uint16_t serviceId = Be16(body);
    if (length < 16)
        return 1;
    const size_t end = length - 4;
    size_t pos = 11;
    while (pos < end) {
        if (pos + 12 > end)
            return 0;
        const uint8_t* e = body + pos;
        auto info = std::make_unique<EVENT_INFORMATION>();
        info->serviceId = serviceId;
        info->eventId = Be16(e);
        DvbTimeToCTime(&info->start, Be16(e + 2), e[4], e[5], e[6]);
        info->duration = static_cast<uint32_t>(Bcd(e[7]) * 3600 + Bcd(e[8]) * 60 + Bcd(e[9]));
        info->runningStatus = e[10] >> 5;
        if (e[10] & 0x10)
            info->featureFlags |= kEventScrambled;
        size_t loop = Len12(e + 10);
        pos += 12;
        while (loop != 0) {
            if (pos + 2 > end || pos + 2 + body[pos + 1] > end || 2u + body[pos + 1] > loop)
                return 0;
            RAW_DESCRIPTOR raw;
            raw.tag = body[pos];
            raw.length = body[pos + 1];
            raw.payload.assign(body + pos + 2, body + pos + 2 + raw.length);
            loop -= 2u + raw.length;
            pos += 2u + raw.length;
            std::unique_ptr<DescriptorRecord> record;
            switch (ParseDescriptor(raw, &record)) {
            case 0x4D: {
                auto* d = static_cast<SHORT_EVENT_DESCR*>(record.get());
                info->name = d->name;
                info->shortText = d->text;
                break;
            }
            case 0x4E: {
                auto* d = static_cast<EXT_EVENT_DESCR*>(record.get());
                info->extendedText += d->text;
                for (const EXT_EVENT_ITEM& item : d->items) {
                    info->itemTexts.push_back(item.item);
                    info->itemDescriptions.push_back(item.description);
                }
                break;
            }
            case 0x50: {
                const uint16_t v = static_cast<COMPONENT_DESCR*>(record.get())->contentAndType;
                const uint8_t content = v >> 8, type = v & 0xFF;
                if (v == 0x0241)
                    info->featureFlags |= kEventHardOfHearing;
                if (v == 0x0203)
                    info->featureFlags |= kEventStereo;
                if (v == 0x0205 || (content == 0x04 && type <= 0x7F))
                    info->featureFlags |= kEventSurround;
                if (content == 0x01 && ((type >= 0x02 && type <= 0x04) || (type >= 0x06 && type <= 0x08) ||
                                        (type >= 0x0A && type <= 0x0C) || (type >= 0x0E && type <= 0x10)))
                    info->featureFlags |= kEventWide;
                break;
            }
            case 0x54:
                for (uint8_t c : static_cast<CONTENT_DESCR*>(record.get())->content) {
                    if (c == 0xB1)
                        info->featureFlags |= kEventBlackAndWhite;
                    if (c == 0xB3)
                        info->featureFlags |= kEventLive;
                }
                break;
            case 0x69:
                info->pdcTime = static_cast<PDC_DESCR*>(record.get())->label;
                break;
            case 0x4A:
                TraceLog("Linkage Descriptor (not supported yet)\n");
                break;
            default:
                break;
            }
        }
        info->eventIdAgain = info->eventId;
        const bool known = std::any_of(m_events.begin(), m_events.end(),
                                       [&](const auto& other) { return other->eventId == info->eventId; });
        if (known)
            continue;
        const int64_t w0 = m_windowStart.GetTime();
        const int64_t w1 = w0 + m_windowLength.GetTimeSpan();
        const int64_t s = info->start.GetTime();
        const int64_t d = info->duration;
        int64_t covers = 0;
        if (s < w0 && w0 - s < d)
            covers = s + d - w0;
        else if (s >= w0 && s < w1)
            covers = std::min(d, w1 - s);
        m_coveredSeconds += covers;
        if (m_windowLength.GetTimeSpan() > 0)
            m_progress = static_cast<int>(
                std::min<double>(100.0, static_cast<double>(m_coveredSeconds) /
                                            (static_cast<double>(m_windowLength.GetTimeSpan()) * 0.01)));
        m_events.push_back(std::move(info));
    }
    return 1;
}

int CProgramAssociationTable::parseTot(const uint8_t* body) {
    if (m_sectionLength < 7)
        return 0;
    const size_t length = m_sectionLength;
    CTime time;
    DvbTimeToCTime(&time, Be16(body), body[2], body[3], body[4]);
    std::vector<RAW_DESCRIPTOR> descriptors;
    size_t pos = 7;
    const size_t loop = Len12(body + 5);
    if (!ReadDescriptors(body, &pos, loop, length >= 4 ? length - 4 : length, &descriptors))
        return 0;
    for (const RAW_DESCRIPTOR& d : descriptors) {
        std::unique_ptr<DescriptorRecord> record;
        ParseDescriptor(d, &record);
    }
    m_totTableId = m_tableId;
    m_totFlags = static_cast<uint8_t>((m_syntaxIndicator << 7) | (m_privateBit << 6) | (m_reservedBits << 4));
    m_totSectionLength = m_sectionLength;
    m_totTime = time;
    m_totDescriptors = std::move(descriptors);
    return 1;
}

int CProgramAssociationTable::ParseEITSection(const uint8_t* section, int length) {
    if (!section || length < 3)
        return 0;
    const uint8_t tableId = section[0];
    if (tableId < 0x4E || tableId > 0x6F)
        return 0;
    const size_t sectionLength = Len12(section + 1);
    if (static_cast<size_t>(length) < sectionLength + 3 || sectionLength < 11)
        return 0;
    if (SectionCrc32(section, sectionLength + 3) != 0)
        return 0;
    if (Be16(section + 3) != static_cast<uint16_t>(m_requestedService))
        return 0;
    setHeader(section);
    std::vector<uint8_t> body(section + 3, section + 3 + sectionLength);
    return parseEit(body.data());
}

int CProgramAssociationTable::GetNextProgram(uint16_t* programNumber, uint16_t* pid) {
    if (!m_patPresent || m_programCursor >= m_programs.size())
        return 0;
    const uint32_t entry = m_programs[m_programCursor++];
    if (programNumber)
        *programNumber = static_cast<uint16_t>(entry >> 16);
    if (pid)
        *pid = static_cast<uint16_t>(entry & 0xFFFF);
    return 1;
}

int CProgramAssociationTable::FillProgramStreams(DVB_PROGRAM* program) const {
    if (!program)
        return 0;
    program->name.Empty();
    program->provider.Empty();
    for (const auto& pmt : m_pmt) {
        if (pmt->programNumber != static_cast<uint16_t>(program->serviceId))
            continue;
        for (const auto& element : pmt->streams) {
            DVB_SERVICE service;
            const uint8_t type = element->streamType;
            const bool ac3 = HasDescriptor(element->descriptors, 0x6A);
            if (type == 0x01 || type == 0x02 || type == 0x1B)
                service.kind = 1;
            else if (type == 0x03 || type == 0x04)
                service.kind = 2;
            else
                service.kind = ac3 ? 2 : -1;
            if (ac3 && type != 0x06)
                TraceLog("!!! find AC3-Stream with Streamtype %d (%s - %s)\n", static_cast<int>(type),
                         static_cast<const char*>(program->name),
                         static_cast<const char*>(program->provider));
            service.streamType = type;
            service.pid = element->elementaryPid;
            service.serviceId = pmt->programNumber;
            service.pcrPid = pmt->pcrPid;
            for (const RAW_DESCRIPTOR& d : element->descriptors)
                if (d.tag == 0x52 && !d.payload.empty())
                    service.componentTag = d.payload[0];
            service.reserved = 0;
            program->streams.push_back(service);
            if ((type == 0x01 || type == 0x02 || type == 0x1B) && program->videoPid == 0)
                program->videoPid = element->elementaryPid;
            if ((type == 0x03 || type == 0x04) && program->audioPid == 0)
                program->audioPid = element->elementaryPid;
        }
        program->pcrPid = pmt->pcrPid;
        for (const auto& sdt : m_sdt) {
            if (sdt->serviceId != static_cast<uint16_t>(program->serviceId))
                continue;
            program->scrambled = sdt->freeCaMode;
            program->eitSchedule = sdt->eitSchedule;
            program->eitPresentFollowing = sdt->eitPresentFollowing;
            for (const RAW_DESCRIPTOR& d : sdt->descriptors) {
                std::unique_ptr<DescriptorRecord> record;
                if (ParseDescriptor(d, &record) == 0x48) {
                    auto* names = static_cast<SERVICE_NAME_DESCR*>(record.get());
                    program->name = DvbTextToUtf8(names->serviceName);
                    program->provider = DvbTextToUtf8(names->providerName);
                }
            }
            if (program->serviceId == 10020 && program->provider == "Deutshe Welle" &&
                program->name == "DW-TV")
                program->provider = "Deutsche Welle";
        }
    }
    TraceLog("%s - %s\n", static_cast<const char*>(program->provider),
             static_cast<const char*>(program->name));
    return 1;
}

int CProgramAssociationTable::BeginEventRequest(uint16_t serviceId, CTimeSpan window, CTime windowStart,
                                                int* expected) {
    m_events.clear();
    m_requestActive = 1;
    m_requestedService = serviceId;
    m_windowStart = windowStart;
    m_windowLength = window;
    m_coveredSeconds = 0;
    m_progress = 0;
    m_localTimeOffset = static_cast<int32_t>(LocalOffsetNow());
    m_expectedScheduleSections = 0;
    // Hours from today's local midnight to the window start.
    const time_t now = std::time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    local.tm_hour = local.tm_min = local.tm_sec = 0;
    local.tm_isdst = -1;
    const int64_t midnight = static_cast<int64_t>(mktime(&local));
    const int64_t h = (windowStart.GetTime() - midnight) / 3600;
    if (h >= 3)
        m_expectedScheduleSections = static_cast<int>(8 * (h / 3));
    if (expected)
        *expected = m_expectedScheduleSections;
    m_windowEnd = windowStart + window;
    return 1;
}

int CProgramAssociationTable::GetTOTTime(CTime* out) const {
    if (!out || m_totTableId != 0x73 || m_totSectionLength == 0)
        return 0;
    *out = m_totTime;
    return 1;
}
