// The sections filter's interfaces: sections and tables of a transport stream by packet id and
// table id, once (IMpeg2Data::GetSection, GetTable: an ISectionList) or as they come
// (GetStreamOfSections: an IMpeg2Stream that fills buffers the caller supplies).
#pragma once

#include "mpeg2demux.h"
#include "strmif.h"

// The sections filter ("Mpeg2 Sections and Tables"): one input pin, connected to a demultiplexer
// output pin whose PID map it drives.
DEFINE_GUID(CLSID_Mpeg2SectionsAndTables, 0xC666E115, 0xBB62, 0x4027, 0xA1, 0x13, 0x82, 0xD6, 0x43, 0xFE, 0x2D,
            0x99);
DEFINE_GUID(IID_IMpeg2Data, 0x9B396D40, 0xF380, 0x4E3C, 0xA5, 0x14, 0x1A, 0x82, 0xBF, 0x6E, 0xBF, 0xE6);
DEFINE_GUID(IID_ISectionList, 0xAFEC1EB5, 0x2A64, 0x46C6, 0xBF, 0x4B, 0xAE, 0x3C, 0xCB, 0x6A, 0xFD, 0xB0);
DEFINE_GUID(IID_IMpeg2Stream, 0x400CC286, 0x32A0, 0x4CE4, 0x90, 0x41, 0x39, 0x57, 0x11, 0x25, 0xA6, 0x35);

typedef WORD PID;
typedef BYTE TID;

// The answers of the sections filter beside the usual ones: the time-out passed without a
// matching section, or the request was cancelled.
#define MPEG2_E_SECTION_NOT_FOUND static_cast<HRESULT>(0x80040F0BL)
#define MPEG2_E_DATA_SOURCE_FAILED static_cast<HRESULT>(0x80040F0FL)
#define MPEG2_E_OUT_OF_BOUNDS static_cast<HRESULT>(0x80040F07L)
#define MPEG2_E_MALFORMED_TABLE static_cast<HRESULT>(0x80040F08L)

#pragma pack(push, 1)

// A section as it came: table_id, then the 16 bits of syntax flags and section_length, then
// section_length bytes (with the CRC_32 at the end of long-syntax sections).
typedef struct {
    TID TableId;
    WORD Header; // as in the stream: big-endian
    BYTE SectionData[1];
} SECTION, *PSECTION;

typedef struct {
    BOOL fSpecifyProtocol;
    BYTE Protocol;
    BOOL fSpecifyType;
    BYTE Type;
    BOOL fSpecifyMessageId;
    WORD MessageId;
    BOOL fSpecifyTransactionId;
    BOOL fUseTrxIdMessageIdMask;
    DWORD TransactionId;
    BOOL fSpecifyModuleVersion;
    BYTE ModuleVersion;
    BOOL fSpecifyBlockNumber;
    WORD BlockNumber;
    BOOL fGetModuleCall;
    WORD NumberOfBlocksInModule;
} DSMCC_FILTER_OPTIONS;

typedef struct {
    BOOL fSpecifyEtmId;
    DWORD EtmId;
} ATSC_FILTER_OPTIONS;

// What a request takes of the sections of its packet id and table id. Version 1 is 124 bytes.
// With fUseRawFilteringBits, Filter[i] is compared under Mask[i] with the section's byte 3 + i
// (from the table_id_extension on); the named fields compare the long-syntax header.
typedef struct {
    BYTE bVersionNumber;
    WORD wFilterSize;
    BOOL fUseRawFilteringBits;
    BYTE Filter[16];
    BYTE Mask[16];
    BOOL fSpecifyTableIdExtension;
    WORD TableIdExtension;
    BOOL fSpecifyVersion;
    BYTE Version;
    BOOL fSpecifySectionNumber;
    BYTE SectionNumber;
    BOOL fSpecifyCurrentNext;
    BOOL fNext; // with fSpecifyCurrentNext: TRUE takes the next tables, FALSE the current ones
    BOOL fSpecifyDsmccOptions;
    DSMCC_FILTER_OPTIONS Dsmcc;
    BOOL fSpecifyAtscOptions;
    ATSC_FILTER_OPTIONS Atsc;
} MPEG2_FILTER, *PMPEG2_FILTER;

#pragma pack(pop)

#define MPEG2_FILTER_VERSION_1_SIZE 124
static_assert(sizeof(MPEG2_FILTER) == MPEG2_FILTER_VERSION_1_SIZE, "MPEG2_FILTER version 1 is 124 bytes");

// A buffer the caller hands a stream of sections: the stream copies one section into it, sets
// hr and dwSizeOfDataRead and signals the stream's event.
typedef struct {
    HRESULT hr;
    DWORD dwDataBufferSize;
    DWORD dwSizeOfDataRead;
    BYTE* pDataBuffer;
} MPEG_STREAM_BUFFER, *PMPEG_STREAM_BUFFER;

// The sections one GetSection or GetTable found, in the order of their section_number.
struct ISectionList : public IUnknown {
    STDMETHOD(CancelPendingRequest)() PURE;
    STDMETHOD(GetNumberOfSections)(WORD* count) PURE;
    // The section at an index (below the count): its whole length (3 + section_length) and a
    // pointer into the list, valid while the list lives.
    STDMETHOD(GetSectionData)(WORD index, DWORD* rawLength, PSECTION* section) PURE;
    STDMETHOD(GetProgramIdentifier)(PID* pid) PURE;
    STDMETHOD(GetTableIdentifier)(TID* tid) PURE;

protected:
    ~ISectionList() = default;
};

// Sections of one packet id and table id as they come, each into the next buffer supplied.
// Buffers wait in the order they were supplied; a section too long for the buffer fills it with
// hr = MPEG2_E_OUT_OF_BOUNDS and dwSizeOfDataRead 0. Sections that come while no buffer waits
// are kept for the next buffers (the last 1024). The stream ends with its last release.
struct IMpeg2Stream : public IUnknown {
    STDMETHOD(SupplyDataBuffer)(PMPEG_STREAM_BUFFER buffer) PURE;

protected:
    ~IMpeg2Stream() = default;
};

// On the sections filter. Time-outs count milliseconds of the graph's clock while it runs (of
// the system clock without one). A filter may be null (any section of that table id). Sections
// whose CRC_32 is wrong are dropped.
struct IMpeg2Data : public IUnknown {
    // The first matching section to come, alone in the list; MPEG2_E_SECTION_NOT_FOUND after
    // the time-out.
    STDMETHOD(GetSection)(PID pid, TID tid, PMPEG2_FILTER filter, DWORD timeout, ISectionList** list) PURE;
    // Every section 0 to last_section_number of one version of the table (a short-syntax table:
    // its one section); MPEG2_E_SECTION_NOT_FOUND when the time-out passes before it is whole.
    STDMETHOD(GetTable)(PID pid, TID tid, PMPEG2_FILTER filter, DWORD timeout, ISectionList** list) PURE;
    // A stream of matching sections; dataReady (an event) is set each time a buffer was filled.
    STDMETHOD(GetStreamOfSections)
    (PID pid, TID tid, PMPEG2_FILTER filter, HANDLE dataReady, IMpeg2Stream** stream) PURE;

protected:
    ~IMpeg2Data() = default;
};
