// The query reader: the columns of interest, a condition, the SELECT it makes, counts and
// statistics, and one result row per fetch with a typed getter per column.
#pragma once

#include "Category.h"
#include "ColCollection.h"
#include "Conditions.h"
#include "DBDirectory.h"
#include "DBErrors.h"
#include "Events.h"
#include "Notify.h"
#include "SplitPath.h"
#include "ibpp/ibpp.h"

#include <windows.h>

#include <cstdint>
#include <new>
#include <ostream>
#include <string>

class IWOXDBDataSet : public IWOXDBA {
public:
    virtual int32_t GetFileID(int32_t* v) = 0;
    virtual int32_t GetFilename(std::string& v) = 0;
    virtual int32_t GetDirectory(std::string& v) = 0;
    virtual int32_t GetDrive(CSplitPath& v) = 0;
    virtual int32_t GetDrive(std::string& v) = 0;
    virtual int32_t GetExtension(std::string& v) = 0;
    virtual int32_t GetPath(CSplitPath& v) = 0;
    virtual int32_t GetPath(std::string& v) = 0;
    virtual int32_t GetVolumeName(std::string& v) = 0;
    virtual int32_t GetFileSystemName(std::string& v) = 0;
    virtual int32_t GetVolumeSerial(int32_t* v) = 0;
    virtual int32_t GetLocation(int32_t* v) = 0;
    virtual int32_t GetDirectoryID(int32_t* v) = 0;
    virtual int32_t GetNetworkRoot(CSplitPath& v) = 0;
    virtual int32_t GetNetworkRoot(std::string& v) = 0;
    virtual int32_t GetVolumeID(int32_t* v) = 0;
    virtual int32_t GetFilesize(int64_t* v) = 0;
    virtual int32_t GetLastWriteTime(int64_t* v) = 0;
    virtual int32_t GetJpxLastWrite(int64_t* v) = 0;
    virtual int32_t GetCreationTime(int64_t* v) = 0;
    virtual int32_t GetLastDBWriteTime(SYSTEMTIME* v) = 0;
    virtual int32_t GetFolderType(int32_t* v) = 0;
    virtual int32_t GetDirectoryFlags(int32_t* v) = 0;
    virtual int32_t GetUserSort(int32_t* v) = 0;
    virtual int32_t GetFolderCreationTime(int64_t* v) = 0;
    virtual int32_t GetFileFlags(int32_t* v) = 0;
    virtual int32_t GetFACFlags(int32_t* v) = 0;
    virtual int32_t GetArtist(std::string& v) = 0;
    virtual int32_t GetAlbum(std::string& v) = 0;
    virtual int32_t GetGenre(std::string& v) = 0;
    virtual int32_t GetComment(std::string& v) = 0;
    virtual int32_t GetTitle(std::string& v) = 0;
    virtual int32_t GetTrackNr(int16_t* v) = 0;
    virtual int32_t GetMediaCreationTime(SYSTEMTIME* v) = 0;
    virtual int32_t GetYear(int32_t* v) = 0;
    virtual int32_t GetArtistID(int32_t* v) = 0;
    virtual int32_t GetAlbumID(int32_t* v) = 0;
    virtual int32_t GetGenreID(int32_t* v) = 0;
    virtual int32_t GetSPInstr(std::string& v) = 0;
    virtual int32_t GetSPInstrGroup(std::string& v) = 0;
    virtual int32_t GetSPStyle(std::string& v) = 0;
    virtual int32_t GetSPStyleGroup(std::string& v) = 0;
    virtual int32_t GetSPInstrID(int32_t* v) = 0;
    virtual int32_t GetSPInstrGroupID(int32_t* v) = 0;
    virtual int32_t GetSPStyleID(int32_t* v) = 0;
    virtual int32_t GetSPStyleGroupID(int32_t* v) = 0;
    virtual int32_t GetUsageCounter(int32_t* v) = 0;
    virtual int32_t GetUserRating(uint8_t* v) = 0;
    virtual int32_t GetMetaDataSource(int32_t* v) = 0;
    virtual int32_t GetStreamLength(int64_t* v) = 0;
    virtual int32_t GetTempo(float* v) = 0;
    virtual int32_t GetAutoLoudness(float* v) = 0;
    virtual int32_t GetInMarker(int64_t* v) = 0;
    virtual int32_t GetOutMarker(int64_t* v) = 0;
    virtual int32_t GetStreamStart(int64_t* v) = 0;
    virtual int32_t GetStreamEnd(int64_t* v) = 0;
    virtual int32_t GetBitrate(float* v) = 0;
    virtual int32_t GetBitrateType(int32_t* v) = 0;
    virtual int32_t GetResolution(int32_t* horizontal, int32_t* vertical) = 0;
    virtual int32_t GetAspectRatio(float* v) = 0;
    virtual int32_t GetBackupTime(int64_t* v) = 0;
    virtual int32_t IsOwnedByCurrentUser(int32_t* v) = 0;
    virtual int32_t GetUserName(std::string& v) = 0;
    virtual int32_t GetCatAssignCount(int16_t* v) = 0;
    virtual int32_t GetCategoryList(IWOXDBCategoryList** v) = 0;
    virtual int32_t GetCount(int32_t* v) = 0;
    virtual int32_t GetLocAudioID(int64_t* v) = 0;
    virtual int32_t GetDirectoryType(int32_t* v) = 0;
    virtual int32_t GetMediaCreationTime(int64_t* v) = 0;
};

class IWOXDBRead : public IWOXDBA {
public:
    virtual int32_t AddColumnOfInterest(const CWOXDBCol& columns, int32_t distinct) = 0;
    virtual int32_t Execute(int32_t ignored) = 0;
    virtual int32_t Fetch(IWOXDBDataSet** out) = 0;
    virtual int32_t Count(int32_t* out) = 0;
    // The rows counted up to limit: the engine stops reading at limit rows, so a count that only
    // has to tell few rows from many costs no more than those rows.
    virtual int32_t CountUpTo(int32_t limit, int32_t* out) = 0;
    virtual int32_t ExecuteStatistic(IWOXDBDataSet** out, int32_t statistic) = 0;
    virtual int32_t WatchEvent(uint8_t kinds, HWND window, UINT message) = 0;
};

namespace woxdba {

class CDataSet;

// A reader tells a window of changes to the records it shows through its receiver (the value of
// each message is the reader's IWOXDBRead address); it is watched and destroyed on one thread.
class CRead : public CCounted<IWOXDBRead>, public CColCollection, public CWindowEvent {
public:
    explicit CRead(IWOXDBCondition* condition);
    int32_t AddColumnOfInterest(const CWOXDBCol& columns, int32_t distinct) override;
    int32_t Execute(int32_t ignored) override;
    int32_t Fetch(IWOXDBDataSet** out) override;
    int32_t Count(int32_t* out) override;
    int32_t CountUpTo(int32_t limit, int32_t* out) override;
    int32_t ExecuteStatistic(IWOXDBDataSet** out, int32_t statistic) override;
    int32_t WatchEvent(uint8_t kinds, HWND window, UINT message) override;
    // The SELECT of the reader; values bound in the statement are appended to values.
    void GetQueryString(std::ostream& out, int statistic, CBoundValues& values);
    void ForgetRow(CDataSet* row);
    IBPP::Statement& Statement() { return m_st; }
    // The dynamic name of the reader's triggers, empty while it does not watch.
    const std::string& DynamicName() const { return m_dynamicName; }
    const CChangeTriggers& Triggers() const { return m_triggers; }

protected:
    ~CRead() override;
    LPARAM OwnAddress() { return reinterpret_cast<LPARAM>(static_cast<IWOXDBRead*>(this)); }
    // A watch that failed keeps nothing: its triggers went with the transaction, the
    // registrations are removed, and the next call tries again. Traced under what; 0x80000000.
    int32_t WatchFailed(const char* what, const IBPP::Exception& e);

    CBaseCondition* m_condition = nullptr;
    IBPP::Transaction m_tr;
    IBPP::Statement m_st;
    CChangeTriggers m_triggers;

private:
    void ExecuteIntern(int statistic);
    void WriteFrom(std::ostream& out, CBoundValues& values);

    bool m_distinct = false;
    CDataSet* m_current = nullptr;
    std::string m_dynamicName;
};

// A new reader of the kind for the condition, one reference the caller's; 0 or 0x80000006.
template <class Reader> int32_t MakeReader(IWOXDBCondition* condition, IWOXDBRead** out) {
    *out = nullptr;
    auto* reader = new (std::nothrow) Reader(condition);
    if (!reader)
        return dbresult::OutOfMemory;
    reader->AddRef();
    *out = reader;
    return 0;
}

} // namespace woxdba

// The reader for a condition (or none), one reference the caller's; 0 or 0x80000006.
int32_t CreateRead(IWOXDBCondition* condition, IWOXDBRead** out);
