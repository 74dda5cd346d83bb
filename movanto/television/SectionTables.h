// The parser and store of the broadcast's service information: raw sections (PAT, CAT, PMT,
// SDT, NIT, EIT, TOT) become records; a parsed PMT and SDT fill a programme's stream list; the
// events leave the table one by one (cleaned, UTF-8) or in event files, one per service, that a
// later run reads back. One object per scan or guide request, used by one thread at a time.
//
// Every section of the long form (and the TOT) must carry a right CRC_32, else it is dropped
// before it reaches a list. Broadcast times are the instants of their UTC fields.
#pragma once

#include "television/BroadcastEvent.h"
#include "television/DvbTypes.h"

#include <afx.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct RAW_DESCRIPTOR {
    uint8_t tag = 0;
    uint8_t length = 0;
    std::vector<uint8_t> payload; // length bytes
};

struct PROGRAM_ELEMENT {
    uint8_t streamType = 0;
    uint16_t elementaryPid = 0;
    uint32_t esInfoLength = 0;
    std::vector<RAW_DESCRIPTOR> descriptors;
};

struct PROGRAMM_MAP_SECTION {
    int valid = 1;
    uint32_t tableId = 0;
    uint8_t headerFlags = 0;
    uint32_t sectionLength = 0;
    uint16_t programNumber = 0;
    uint8_t currentNext = 0;
    uint8_t sectionNumber = 0;
    uint8_t lastSectionNumber = 0;
    uint16_t pcrPid = 0;
    uint16_t programInfoLength = 0;
    std::vector<RAW_DESCRIPTOR> descriptors;
    std::vector<std::unique_ptr<PROGRAM_ELEMENT>> streams;
};

struct CA_DESCRIPTOR {
    uint8_t tag = 0;
    uint8_t length = 0;
    uint16_t caSystemId = 0;
    uint16_t caPid = 0;
    std::vector<uint8_t> privateData;
};

struct CAT_SECTION {
    int valid = 1;
    uint32_t tableId = 0;
    uint8_t headerFlags = 0;
    uint32_t sectionLength = 0;
    uint8_t currentNext = 0;
    uint8_t sectionNumber = 0;
    uint8_t lastSectionNumber = 0;
    std::vector<CA_DESCRIPTOR> descriptors;
};

struct SERVICE_DESCR {
    uint16_t serviceId = 0;
    uint8_t eitSchedule = 0;
    uint8_t eitPresentFollowing = 0;
    uint8_t running = 0;
    uint8_t freeCaMode = 0;
    std::vector<RAW_DESCRIPTOR> descriptors;
};

// Texts are kept as broadcast (8-bit, with their character-table selector); they are cleaned and
// converted when they leave the table.
struct EVENT_INFORMATION {
    uint16_t serviceId = 0;
    uint16_t eventId = 0;
    CTime start;
    uint32_t duration = 0;
    uint8_t runningStatus = 0;
    uint32_t eventIdAgain = 0;
    CTime pdcTime;
    std::string name;
    std::string shortText;
    std::string extendedText;
    std::vector<std::string> itemDescriptions;
    std::vector<std::string> itemTexts;
    uint32_t featureFlags = 0;
};

struct EIT_SECTION_HEADER {
    uint16_t serviceId = 0;
    uint32_t currentNext = 0;
    uint8_t sectionNumber = 0;
    uint8_t lastSectionNumber = 0;
    uint16_t transportStreamId = 0;
    uint16_t originalNetworkId = 0;
    uint8_t segmentLastSectionNumber = 0;
    uint8_t lastTableId = 0;
};

// Feature flags of an event.
constexpr uint32_t kEventBlackAndWhite = 0x0002;
constexpr uint32_t kEventScrambled = 0x0010;
constexpr uint32_t kEventHardOfHearing = 0x0020;
constexpr uint32_t kEventStereo = 0x0040;
constexpr uint32_t kEventSurround = 0x0080;
constexpr uint32_t kEventWide = 0x0100;
constexpr uint32_t kEventLive = 0x0200;

// ---- Parsed descriptors ------------------------------------------------------------------------

struct DescriptorRecord {
    explicit DescriptorRecord(uint8_t t) : tag(t) {}
    virtual ~DescriptorRecord() = default;
    uint8_t tag;
};
struct SERVICE_LIST_DESCR : DescriptorRecord {
    SERVICE_LIST_DESCR() : DescriptorRecord(0x41) {}
    std::vector<uint16_t> serviceIds;
    std::vector<uint8_t> serviceTypes;
};
struct SAT_DELIVERY_DESCR : DescriptorRecord {
    SAT_DELIVERY_DESCR() : DescriptorRecord(0x43) {}
    uint32_t frequency = 0; // kHz
    uint16_t orbitalPosition = 0;
    uint8_t westEast = 0, polarization = 0, modulation = 0, fecInner = 0;
    uint32_t symbolRate = 0; // symbols per second
};
struct SERVICE_NAME_DESCR : DescriptorRecord {
    SERVICE_NAME_DESCR() : DescriptorRecord(0x48) {}
    uint32_t serviceType = 0;
    std::string providerName; // as broadcast, at most 255 bytes
    std::string serviceName;
};
struct LINKAGE_DESCR : DescriptorRecord {
    LINKAGE_DESCR() : DescriptorRecord(0x4A) {}
    uint16_t transportStreamId = 0, originalNetworkId = 0, serviceId = 0;
    uint8_t linkageType = 0, handOverType = 0, originType = 0;
    uint16_t networkId = 0, initialServiceId = 0;
    std::vector<uint8_t> privateData;
};
struct SHORT_EVENT_DESCR : DescriptorRecord {
    SHORT_EVENT_DESCR() : DescriptorRecord(0x4D) {}
    char language[3] = {};
    std::string name;
    std::string text;
};
struct EXT_EVENT_ITEM {
    std::string description;
    std::string item;
};
struct EXT_EVENT_DESCR : DescriptorRecord {
    EXT_EVENT_DESCR() : DescriptorRecord(0x4E) {}
    uint8_t descriptorNumber = 0; // high nibble kept in place
    uint8_t lastDescriptorNumber = 0;
    char language[3] = {};
    std::vector<EXT_EVENT_ITEM> items;
    std::string text;
};
struct COMPONENT_DESCR : DescriptorRecord {
    COMPONENT_DESCR() : DescriptorRecord(0x50) {}
    uint16_t contentAndType = 0; // stream_content << 8 | component_type
    uint8_t componentTag = 0;
    char language[3] = {};
    std::string text;
};
struct CONTENT_DESCR : DescriptorRecord {
    CONTENT_DESCR() : DescriptorRecord(0x54) {}
    std::vector<uint8_t> content;
    std::vector<uint8_t> user;
};
struct LTO_DESCRIPTION {
    char country[3] = {};
    uint8_t regionId = 0, polarity = 0;
    uint16_t offset = 0, nextOffset = 0;
};
struct LTO_DESCR : DescriptorRecord {
    LTO_DESCR() : DescriptorRecord(0x58) {}
    std::vector<LTO_DESCRIPTION> entries;
};
struct PDC_DESCR : DescriptorRecord {
    PDC_DESCR() : DescriptorRecord(0x69) {}
    CTime label;
};

// The tag and the record for the tags above; 0 and no record for others and for a descriptor that
// fails its own length rules.
int ParseDescriptor(const RAW_DESCRIPTOR& raw, std::unique_ptr<DescriptorRecord>* record);

// 0 for a null argument or fewer than 14 bytes; else the fields of section bytes 3 to 13.
int ParseEITSectionHeader(EIT_SECTION_HEADER* header, const uint8_t* section, int length);

// The instant of a broadcast's UTC date (modified Julian date) and BCD time, clamped to
// 1970-2038 and valid fields.
void DvbTimeToCTime(CTime* out, uint16_t mjd, uint8_t hours, uint8_t minutes, uint8_t seconds);

// CRC_32 of MPEG-2 sections (0 over a whole section with its CRC).
uint32_t SectionCrc32(const uint8_t* data, size_t length);

struct SECTION_HEADER_RECORD {
    uint32_t tableId = 0;
    uint32_t headerFlags = 0;
    uint32_t sectionLength = 0;
    const uint8_t* body = nullptr; // the bytes after the 3-byte header
};

class CGenericTable {
public:
    virtual ~CGenericTable() = default;
    virtual int ParseSection(const SECTION_HEADER_RECORD* header) = 0;
};

class CProgramAssociationTable : public CGenericTable {
public:
    CProgramAssociationTable();
    ~CProgramAssociationTable() override;
    CProgramAssociationTable(const CProgramAssociationTable&) = delete;
    CProgramAssociationTable& operator=(const CProgramAssociationTable&) = delete;

    // ---- Sections ----
    int ParseSections(const uint8_t* buffer, int length);
    int ParseProgramMapSections(const uint8_t* buffer, int length, int pid);
    // The body goes to the PAT, CAT, PMT or EIT parser; the CRC is the walk's business.
    int ParseSection(const SECTION_HEADER_RECORD* header) override;
    // One whole EIT section of the tables 0x4E-0x6F of the requested service.
    int ParseEITSection(const uint8_t* section, int length);

    void ResetProgramIteration() { m_programCursor = 0; }
    int GetNextProgram(uint16_t* programNumber, uint16_t* pid);
    int FillProgramStreams(DVB_PROGRAM* program) const;

    int BeginEventRequest(uint16_t serviceId, CTimeSpan window, CTime windowStart, int* expected = nullptr);
    int GetTOTTime(CTime* out) const;

    // ---- Events ----
    void ResetEventIteration() { m_eventCursor = 0; }
    int GetNextEvent(TWOXEvent* out, int serviceId);
    void SortEventsByStart();

    // ---- Event files (in the event folder: the guide folder unless set) ----
    void SetEventFolder(const CString& folder) { m_eventFolder = folder; }
    const CString& EventFolder() const { return m_eventFolder; }
    CString EventFilePath(int serviceId) const;
    CString IndexFilePath() const;
    BOOL SaveTable(const CString& path);
    int InformationAlwaysThere(int serviceId) const;
    void ClearInformation(int serviceId) const;
    void GetCurrentEvents(std::vector<TWOXEvent>* events, int serviceId) const;
    void GetEvents(IBroadcastEventSink* guide, int serviceId) const;

    // ---- What was parsed ----
    bool HasPat() const { return m_patPresent != 0; }
    uint16_t TransportStreamId() const { return m_transportStreamId; }
    const std::vector<uint32_t>& Programs() const { return m_programs; }
    const std::vector<CAT_SECTION>& CaSections() const { return m_cat; }
    const std::vector<std::unique_ptr<PROGRAMM_MAP_SECTION>>& ProgramMaps() const { return m_pmt; }
    const std::vector<std::unique_ptr<SERVICE_DESCR>>& Services() const { return m_sdt; }
    const std::vector<std::unique_ptr<EVENT_INFORMATION>>& Events() const { return m_events; }
    uint16_t SdtTransportStreamId() const { return m_sdtTransportStreamId; }
    uint16_t SdtOriginalNetworkId() const { return m_sdtOriginalNetworkId; }
    int Progress() const { return m_progress; }
    const std::vector<RAW_DESCRIPTOR>& TotDescriptors() const { return m_totDescriptors; }

private:
    int parsePat(const uint8_t* body);
    int parseCat(const uint8_t* body);
    int parsePmt(const uint8_t* body);
    int parseSdt(const uint8_t* body);
    int parseNit(const uint8_t* body);
    int parseEit(const uint8_t* body);
    int parseTot(const uint8_t* body);
    int dispatch(uint32_t tableId, const uint8_t* body);
    void setHeader(const uint8_t* section);

    int32_t m_localTimeOffset = 0;
    // event request
    int m_requestActive = 0;
    uint32_t m_requestedService = 0;
    CTime m_windowStart;
    CTimeSpan m_windowLength;
    int64_t m_coveredSeconds = 0;
    int m_progress = 0;
    int m_expectedScheduleSections = 0;
    CTime m_windowEnd;
    size_t m_programCursor = 0;
    size_t m_eventCursor = 0;
    // the last TOT
    uint32_t m_totTableId = 0;
    uint8_t m_totFlags = 0;
    uint32_t m_totSectionLength = 0;
    CTime m_totTime;
    std::vector<RAW_DESCRIPTOR> m_totDescriptors;
    // the section being parsed
    uint32_t m_tableId = 0;
    uint8_t m_syntaxIndicator = 0;
    uint8_t m_privateBit = 0;
    uint8_t m_reservedBits = 0;
    uint32_t m_sectionLength = 0;
    // PAT
    int m_patPresent = 0;
    uint16_t m_transportStreamId = 0;
    uint8_t m_patCurrentNext = 0;
    uint8_t m_patSectionNumber = 0;
    uint8_t m_patLastSectionNumber = 0;
    std::vector<uint32_t> m_programs; // program_number << 16 | PID
    std::vector<CAT_SECTION> m_cat;
    std::vector<std::unique_ptr<PROGRAMM_MAP_SECTION>> m_pmt;
    uint16_t m_sdtTransportStreamId = 0;
    uint16_t m_sdtOriginalNetworkId = 0;
    uint8_t m_sdtSectionNumber = 0;
    uint8_t m_sdtLastSectionNumber = 0;
    std::vector<std::unique_ptr<SERVICE_DESCR>> m_sdt;
    std::vector<std::unique_ptr<EVENT_INFORMATION>> m_events;
    CString m_eventFolder;
};

// ---- Event files -------------------------------------------------------------------------------

// What an event file holds: version 1 or 2, the events, the oldest time.
struct EventFileContents {
    int version = 0;
    std::vector<TWOXEvent> events;
    int64_t oldest = 0;
};
// Reads an event file's bytes; false with the archive's cause (CArchiveException) for a wrong
// version, a count beyond the bytes, or bytes cut.
bool ReadEventFile(const BYTE* data, size_t size, EventFileContents* contents, int* cause);
// Reads the file; false and the cause when it cannot be read (cause 0: no file).
bool LoadEventFile(const char* path, EventFileContents* contents, int* cause);
