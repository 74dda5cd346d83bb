/*
 * Runs a reader's query over the catalogue, hands out its rows and counts them. CRead builds the
 * SELECT from its own column set and its condition; Execute must succeed before Fetch, which wraps
 * the statement's current row in a CDataSet. A row reads from the shared statement until the next
 * Fetch or the reader's end detaches it; from then on it queries each value by its file number.
 * Counting uses transactions of its own and leaves the current row alone. WatchEvent adds triggers
 * that report changes, and the destructor drops them.
 */
#include "Read.h"

#include "DBAccessMap.h"
#include "DBErrors.h"
#include "DBWork.h"
#include "Filesys.h"
#include "Retry.h"
#include "SchemaCatalogue.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <sstream>

namespace woxdba {

using namespace woxdbcol;

// One fetched row: read from the reader's statement while it stands on the row, else by the
// row's file number.
class CDataSet : public CCounted<IWOXDBDataSet> {
public:
    // Takes a reference on the reader and shares its statement, so both last at least until Detach
    // or the row's end.
    explicit CDataSet(CRead* reader);
    // Called by the reader before the statement moves on or ends; the row remains usable if its
    // file number is known.
    void Detach();

    int32_t GetFileID(int32_t* v) override { return Value(C_FileID, v); }
    int32_t GetFilename(std::string& v) override { return Value(C_Filename, &v); }
    int32_t GetDirectory(std::string& v) override { return Value(C_Directory, &v); }
    int32_t GetDrive(CSplitPath& v) override;
    int32_t GetDrive(std::string& v) override;
    int32_t GetExtension(std::string& v) override { return Value(C_Extension, &v); }
    int32_t GetPath(CSplitPath& v) override;
    int32_t GetPath(std::string& v) override;
    int32_t GetVolumeName(std::string& v) override { return Value(C_VolumeName, &v); }
    int32_t GetFileSystemName(std::string& v) override { return Value(C_FilesystemName, &v); }
    int32_t GetVolumeSerial(int32_t* v) override { return Value(C_VolumeSerial, v); }
    int32_t GetLocation(int32_t* v) override { return Value(C_Location, v); }
    int32_t GetDirectoryID(int32_t* v) override { return Value(C_RefDirectoryID, v); }
    int32_t GetNetworkRoot(CSplitPath& v) override;
    int32_t GetNetworkRoot(std::string& v) override;
    int32_t GetVolumeID(int32_t* v) override { return Value(C_RefVolumeID, v); }
    int32_t GetFilesize(int64_t* v) override { return Value(C_Filesize, v); }
    int32_t GetLastWriteTime(int64_t* v) override { return Value(C_LastWriteTime, v); }
    int32_t GetJpxLastWrite(int64_t* v) override { return Value(C_JpxLastWrite, v); }
    int32_t GetCreationTime(int64_t* v) override { return Value(C_CreationTime, v); }
    int32_t GetLastDBWriteTime(SYSTEMTIME* v) override;
    int32_t GetFolderType(int32_t* v) override { return GetDirectoryType(v); }
    int32_t GetDirectoryFlags(int32_t* v) override { return Value(C_DirectoryFlags, v); }
    int32_t GetUserSort(int32_t* v) override { return Value(C_UserSort, v); }
    int32_t GetFolderCreationTime(int64_t* v) override { return Value(C_FolderCreationTm, v); }
    // The flag columns are fetched as 64-bit numbers and only the low 32 bits are passed on.
    int32_t GetFileFlags(int32_t* v) override { return Truncated(C_FileFlags, v); }
    int32_t GetFACFlags(int32_t* v) override { return Truncated(C_FACFlags, v); }
    int32_t GetArtist(std::string& v) override { return Value(C_Artist, &v); }
    int32_t GetAlbum(std::string& v) override { return Value(C_Album, &v); }
    int32_t GetGenre(std::string& v) override { return Value(C_Genre, &v); }
    int32_t GetComment(std::string& v) override { return Value(C_Comment, &v); }
    int32_t GetTitle(std::string& v) override { return Value(C_Title, &v); }
    int32_t GetTrackNr(int16_t* v) override { return Narrow(C_TrackNr, v); }
    int32_t GetMediaCreationTime(SYSTEMTIME* v) override;
    int32_t GetYear(int32_t* v) override { return Value(C_Year, v); }
    int32_t GetArtistID(int32_t* v) override { return Value(C_RefArtistID, v); }
    int32_t GetAlbumID(int32_t* v) override { return Value(C_RefAlbumID, v); }
    int32_t GetGenreID(int32_t* v) override { return Value(C_RefGenreID, v); }
    int32_t GetSPInstr(std::string& v) override { return Value(C_SPInstr, &v); }
    int32_t GetSPInstrGroup(std::string& v) override { return Value(C_SPInstrGroup, &v); }
    int32_t GetSPStyle(std::string& v) override { return Value(C_SPStyle, &v); }
    int32_t GetSPStyleGroup(std::string& v) override { return Value(C_SPStyleGroup, &v); }
    int32_t GetSPInstrID(int32_t* v) override { return Value(C_RefSPInstrID, v); }
    int32_t GetSPInstrGroupID(int32_t* v) override { return Value(C_RefSPInstrGroupID, v); }
    int32_t GetSPStyleID(int32_t* v) override { return Value(C_RefSPStyleID, v); }
    int32_t GetSPStyleGroupID(int32_t* v) override { return Value(C_RefSPStyleGroupID, v); }
    int32_t GetUsageCounter(int32_t* v) override { return Value(C_UsageCounter, v); }
    int32_t GetUserRating(uint8_t* v) override;
    int32_t GetMetaDataSource(int32_t* v) override;
    int32_t GetStreamLength(int64_t* v) override { return Value(C_Streamlen, v); }
    int32_t GetTempo(float* v) override;
    int32_t GetAutoLoudness(float* v) override { return Value(C_AutoLoudness, v); }
    int32_t GetInMarker(int64_t* v) override { return Value(C_InMarker, v); }
    int32_t GetOutMarker(int64_t* v) override { return Value(C_OutMarker, v); }
    int32_t GetStreamStart(int64_t* v) override { return Value(C_StreamStart, v); }
    int32_t GetStreamEnd(int64_t* v) override { return Value(C_StreamEnd, v); }
    int32_t GetBitrate(float* v) override { return Value(C_Bitrate, v); }
    int32_t GetBitrateType(int32_t* v) override { return Value(C_BitrateType, v); }
    int32_t GetResolution(int32_t* horizontal, int32_t* vertical) override;
    int32_t GetAspectRatio(float* v) override { return Value(C_AspectRatio, v); }
    int32_t GetBackupTime(int64_t* v) override { return Value(C_BackupTime, v); }
    int32_t IsOwnedByCurrentUser(int32_t* v) override;
    int32_t GetUserName(std::string& v) override { return Value(C_User, &v); }
    int32_t GetCatAssignCount(int16_t* v) override { return Narrow(C_CatAssignCount, v); }
    int32_t GetCategoryList(IWOXDBCategoryList** v) override;
    int32_t GetCount(int32_t* v) override { return Value(C_Count, v); }
    int32_t GetLocAudioID(int64_t* v) override { return Value(C_LocAudioID, v); }
    int32_t GetDirectoryType(int32_t* v) override { return Value(C_DirectoryType, v); }
    int32_t GetMediaCreationTime(int64_t* v) override { return Value(C_MediaCreationTm, v); }

protected:
    // Not public, so code outside cannot delete a row that others still hold.
    ~CDataSet() override;

private:
    // Returns 0 with the value, BadValue for a null pointer or when the row can no longer be
    // identified, General for a NULL or a missing row.
    template <class T> int32_t Value(const CWOXDBCol& column, T* out);
    template <class T> int32_t Narrow(const CWOXDBCol& column, T* out);
    int32_t Truncated(const CWOXDBCol& column, int32_t* out);
    // Reads column n of the statement's row into out; false for NULL.
    static bool Read(IBPP::Statement& st, int n, int32_t* out);
    static bool Read(IBPP::Statement& st, int n, int64_t* out);
    static bool Read(IBPP::Statement& st, int n, float* out);
    static bool Read(IBPP::Statement& st, int n, std::string* out);
    static bool Read(IBPP::Statement& st, int n, IBPP::Timestamp* out);

    // A counted reference, given back in Detach or the destructor, whichever comes first; null
    // marks a detached row.
    CRead* m_reader = nullptr;
    IBPP::Statement m_st;
    // Whether m_file holds the row's id; without it only columns of the statement can be read.
    bool m_fileKnown = false;
    int32_t m_file = 0;
};

// The overloads for numbers read into a local first, so a NULL leaves the caller's variable as it
// was.
bool CDataSet::Read(IBPP::Statement& st, int n, int32_t* out) {
    int v = 0;
    if (!st->Get(n, v))
        return false;
    *out = v;
    return true;
}

bool CDataSet::Read(IBPP::Statement& st, int n, int64_t* out) {
    int64_t v = 0;
    if (!st->Get(n, v))
        return false;
    *out = v;
    return true;
}

// The number is fetched as text and parsed, so one overload serves any column the driver can
// deliver as a string.
bool CDataSet::Read(IBPP::Statement& st, int n, float* out) {
    std::string text;
    if (!st->Get(n, text))
        return false;
    *out = std::strtof(text.c_str(), nullptr);
    return true;
}

bool CDataSet::Read(IBPP::Statement& st, int n, std::string* out) {
    return st->Get(n, *out);
}

bool CDataSet::Read(IBPP::Statement& st, int n, IBPP::Timestamp* out) {
    return st->Get(n, *out);
}

CDataSet::CDataSet(CRead* reader) : m_reader(reader), m_st(reader->Statement()) {
    m_reader->AddRef();
    // The file number is kept now, while the statement stands on the row, because after Detach it
    // is the only way back. It is taken only when it is the first column of the query.
    if (reader->GetPosition(C_FileID) == 1) {
        int v = 0;
        m_fileKnown = m_st->Get(1, v);
        m_file = v;
    }
}

CDataSet::~CDataSet() {
    // A detached row has already given up its reader and has nothing to do here. Otherwise the
    // reader must drop its plain pointer to this row first, and Release comes last because it may
    // end the reader.
    if (m_reader) {
        m_reader->ForgetRow(this);
        m_st.reset();
        m_reader->Release();
    }
}

void CDataSet::Detach() {
    m_st.reset();
    if (m_reader) {
        CRead* reader = m_reader;
        // Cleared before Release, so the row never points at a reader that the call has ended.
        m_reader = nullptr;
        reader->Release();
    }
}

// Tries the reader's statement first and falls back to a query by file number. The fallback reads
// the catalogue as it is at that moment, so a detached row can give a newer value than the one
// fetched with it.
template <class T> int32_t CDataSet::Value(const CWOXDBCol& column, T* out) {
    if (!out)
        return dbresult::BadValue;
    return WithRetries([&] {
        if (m_reader && m_st) {
            // Positions count from 1; 0 or less means the query did not select the column. A
            // selected column that is NULL returns General at once and does not go on to the
            // fallback.
            const int n = m_reader->GetPosition(column);
            if (n > 0)
                return Read(m_st, n, out) ? 0 : dbresult::General;
        }
        if (!m_fileKnown)
            return dbresult::BadValue;
        const ColumnDef* def = FindColumn(column);
        if (!def)
            throw CIBPPExtensionException("CDataSet::GetValue", "unknown column", dbresult::BadValue);
        dbtrace::Line(4, std::string("WARNING reduced performance - better use  IWOXDBRead::AddColumnOfInterest to add "
                                     "column: ") + def->name);
        // The joins of the column as a reader's set would write them (a volume's through its folder).
        std::ostringstream sql;
        // The column name comes from the catalogue's own definition and is written into the text;
        // the file number is bound.
        sql << "SELECT " << def->name << " FROM T_Files ";
        CColCollection(column).GetJoinString(sql);
        sql << " WHERE C_FileID=?";
        CDBWork work(false);
        // No row here means the file has been deleted since the fetch.
        work.Run("", sql.str(), {BoundInteger(m_file)});
        if (!work.st->Fetch())
            return dbresult::General;
        // The value is taken before Commit, while the transaction that delivered the row is still
        // open.
        const bool present = Read(work.st, 1, out);
        work.Commit();
        return present ? 0 : dbresult::General;
    });
}

// Writes out only on success. The cast keeps the low bits: 70000 read into an int16_t gives 4464.
template <class T> int32_t CDataSet::Narrow(const CWOXDBCol& column, T* out) {
    int32_t wide = 0;
    const int32_t rc = out ? Value(column, &wide) : dbresult::BadValue;
    if (rc == 0)
        *out = static_cast<T>(wide);
    return rc;
}

int32_t CDataSet::Truncated(const CWOXDBCol& column, int32_t* out) {
    // Fetched in full width and then cut: 0x100000003 becomes 3.
    int64_t wide = 0;
    const int32_t rc = out ? Value(column, &wide) : dbresult::BadValue;
    if (rc == 0)
        *out = static_cast<int32_t>(wide);
    return rc;
}

int32_t CDataSet::GetUserRating(uint8_t* v) {
    return Narrow(C_UserRating, v);
}

// Never fails: a NULL, an unreadable value or a missing row counts as source 0, and v may be null.
// The cast through int16_t keeps the sign of a 16-bit value, so 65535 comes out as -1.
int32_t CDataSet::GetMetaDataSource(int32_t* v) {
    int32_t value = 0;
    if (Value(C_MetaDataSource, &value) != 0)
        value = 0;
    if (v)
        *v = static_cast<int16_t>(value);
    return 0;
}

int32_t CDataSet::GetTempo(float* v) {
    // A reader that selected only TempoAsInt already has the tempo in its row, so it is taken from
    // there instead of by a separate query for C_Tempo. A detached row has no reader to ask and
    // goes for C_Tempo.
    if (m_reader && m_reader->GetPosition(C_Tempo) <= 0 && m_reader->GetPosition(TempoAsInt) > 0)
        return Value(TempoAsInt, v);
    return Value(C_Tempo, v);
}

// When only the vertical value is missing, the call fails although horizontal has been written.
int32_t CDataSet::GetResolution(int32_t* horizontal, int32_t* vertical) {
    const int32_t rc = Value(C_HRes, horizontal);
    return rc != 0 ? rc : Value(C_VRes, vertical);
}

int32_t CDataSet::GetLastDBWriteTime(SYSTEMTIME* v) {
    IBPP::Timestamp t;
    const int32_t rc = v ? Value(C_LastDBWriteTime, &t) : dbresult::BadValue;
    if (rc == 0) {
        *v = SYSTEMTIME{};
        v->wYear = static_cast<WORD>(t.year);
        v->wMonth = static_cast<WORD>(t.month);
        v->wDay = static_cast<WORD>(t.day);
        v->wHour = static_cast<WORD>(t.hour);
        v->wMinute = static_cast<WORD>(t.minute);
        v->wSecond = static_cast<WORD>(t.second);
    }
    return rc;
}

int32_t CDataSet::GetMediaCreationTime(SYSTEMTIME* v) {
    int64_t d = 0;
    const int32_t rc = v ? Value(C_MediaCreationTm, &d) : dbresult::BadValue;
    if (rc == 0) {
        // The time is one decimal number, read from the left as year, month, day, hour, minute,
        // second, three digits of milliseconds and one for the weekday. 202403151430251235 is
        // 2024-03-15 14:30:25.123, weekday 5. Each line cuts off the higher digits with % and the
        // lower ones with /.
        v->wYear = static_cast<WORD>(d / 100000000000000LL);
        v->wMonth = static_cast<WORD>(d % 100000000000000LL / 1000000000000LL);
        v->wDay = static_cast<WORD>(d % 1000000000000LL / 10000000000LL);
        v->wHour = static_cast<WORD>(d % 10000000000LL / 100000000LL);
        v->wMinute = static_cast<WORD>(d % 100000000LL / 1000000LL);
        v->wSecond = static_cast<WORD>(d % 1000000LL / 10000LL);
        v->wMilliseconds = static_cast<WORD>(d % 10000LL / 10);
        v->wDayOfWeek = static_cast<WORD>(d % 10);
    }
    return rc;
}

int32_t CDataSet::IsOwnedByCurrentUser(int32_t* v) {
    int32_t owner = 0, me = 0;
    int32_t rc = Value(C_RefUserID, &owner);
    if (rc != 0)
        return rc;
    rc = CDBAccessMap::GetUserID(&me);
    // Only the low 16 bits of both ids are compared. v is written even when GetUserID failed, so
    // it counts only together with a result of 0.
    if (v)
        *v = static_cast<int16_t>(owner) == static_cast<int16_t>(me) ? 1 : 0;
    return rc;
}

// Gives the place where the volume is mounted now, not the one recorded. Local volumes are found
// by serial number and location, network ones by their share.
int32_t CDataSet::GetDrive(std::string& v) {
    int32_t location = 0, serial = 0;
    int32_t rc = GetLocation(&location);
    if (rc != 0)
        return rc;
    CVolumeManager& volumes = CVolumeManager::Instance();
    if (location >= woxdbvlLocalFixedHD && location <= woxdbvlLocalCDROM) {
        // v takes the recorded C_Drive first, and GetDriveBySerial replaces it only on success.
        // For a volume that is not mounted the caller gets the error code and still has the
        // recorded text.
        if ((rc = GetVolumeSerial(&serial)) != 0 || (rc = Value(C_Drive, &v)) != 0)
            return rc;
        return volumes.GetDriveBySerial(static_cast<DWORD>(serial), location, v);
    }
    if (location == woxdbvlNetworkDrive) {
        std::string unc;
        Value(C_Drive, &unc);
        return volumes.GetDriveByUNC(unc.c_str(), v);
    }
    dbtrace::Line(3, "CDataSet::GetDrive unknown drive");
    return dbresult::General;
}

// Unlike the string form, this one succeeds for a network volume that is not mounted, by giving
// its share. A local volume that is missing still returns the error.
int32_t CDataSet::GetDrive(CSplitPath& v) {
    std::string root;
    int32_t location = 0;
    const int32_t rc = GetDrive(root);
    if (rc == 0) {
        v.Set(root.c_str());
        return 0;
    }
    if (GetLocation(&location) == 0 && location == woxdbvlNetworkDrive) {
        // Not mounted here: the share itself.
        std::string unc;
        Value(C_Drive, &unc);
        // SetDrive gets the share without its closing separator: "//srv/music/" becomes
        // "//srv/music".
        while (!unc.empty() && (unc.back() == '/' || unc.back() == '\\'))
            unc.pop_back();
        v.SetDrive(unc.c_str());
        return 0;
    }
    return rc;
}

int32_t CDataSet::GetPath(std::string& v) {
    std::string name, folder, root;
    int32_t rc = GetFilename(name);
    if (rc == 0)
        rc = GetDirectory(folder);
    if (rc == 0)
        rc = GetDrive(root);
    if (rc != 0)
        return rc;
    // The root ends with '/' and the folder starts with one, so one of them is dropped:
    // "/mnt/usb/", "/music/" and "a.mp3" give "/mnt/usb/music/a.mp3".
    v = root + (folder.empty() ? std::string() : folder.substr(1)) + name;
    return 0;
}

// Follows the string form, so it fails for any volume that is not mounted, a network share
// included.
int32_t CDataSet::GetPath(CSplitPath& v) {
    std::string full;
    const int32_t rc = GetPath(full);
    if (rc == 0)
        v.Set(full.c_str());
    return rc;
}

int32_t CDataSet::GetNetworkRoot(std::string& v) {
    int32_t location = 0;
    const int32_t rc = GetLocation(&location);
    if (rc != 0)
        return rc;
    // A local volume has no share. Its separate code lets a caller tell this from a failed read.
    if (location != woxdbvlNetworkDrive)
        return static_cast<int32_t>(0x80000015u);
    return Value(C_Drive, &v);
}

int32_t CDataSet::GetNetworkRoot(CSplitPath& v) {
    std::string root;
    const int32_t rc = GetNetworkRoot(root);
    if (rc == 0)
        v.Set(root.c_str());
    return rc;
}

// On success the caller owns the list and must release it. v is null after every failure.
int32_t CDataSet::GetCategoryList(IWOXDBCategoryList** v) {
    if (!v)
        return dbresult::BadValue;
    *v = nullptr;
    int32_t file = 0;
    int32_t rc = GetFileID(&file);
    if (rc != 0)
        return rc;
    IWOXDBCategoryList* list = nullptr;
    if ((rc = CreateCategoryListForFile(file, &list)) != 0)
        return rc;
    rc = list->Execute(1);
    // Only a negative result is a failure; the list is then released here, as nobody else holds
    // it.
    if (rc < 0) {
        list->Release();
        return rc;
    }
    *v = list;
    return 0;
}

// A null condition, or one not derived from CBaseCondition, leaves m_condition null. The query
// then covers all of T_Files and WatchEvent returns General. Otherwise the reader holds a
// reference until its destructor.
CRead::CRead(IWOXDBCondition* condition) : m_condition(dynamic_cast<CBaseCondition*>(condition)) {
    if (m_condition) {
        m_condition->AddRef();
        m_condition->Prepare();
    }
}

CRead::~CRead() {
    // m_dynamicName is set only when the triggers were committed, so a reader that never watched
    // makes no database call here.
    if (!m_dynamicName.empty()) {
        DropChangeTriggers(m_triggers, 20, "CRead::~CRead");
        m_dynamicName.clear();
    }
    // The triggers go before the events they post. The row is detached next so that it keeps no
    // statement, then the statement goes before its transaction.
    RemoveEvents();
    if (m_current)
        m_current->Detach();
    m_st.reset();
    m_tr.reset();
    if (m_condition)
        m_condition->Release();
}

// Only the current row is of interest; an older one was detached when the next was fetched.
void CRead::ForgetRow(CDataSet* row) {
    if (m_current == row)
        m_current = nullptr;
}

// The distinct mark is set even when the columns are then refused, and no later call clears it.
int32_t CRead::AddColumnOfInterest(const CWOXDBCol& columns, int32_t distinct) {
    if (distinct)
        m_distinct = true;
    if (!AreColumnsKnown(columns))
        return dbresult::General;
    // Volumes are joined through the folder table, so a volume column brings C_Directory with it.
    if ((columns & (C_VolumeName | C_VolumeSerial | C_FilesystemName)).any())
        *this |= columns | C_Directory;
    else
        *this |= columns;
    return 0;
}

// The queries for rows and for counts share this part, so both cover the same files. The bound
// values are appended in the order of their question marks.
void CRead::WriteFrom(std::ostream& out, CBoundValues& values) {
    out << " FROM ";
    if (m_condition) {
        m_condition->GetFromWhereString(out, this, values);
    } else {
        out << " T_Files ";
        GetJoinString(out);
    }
}

void CRead::GetQueryString(std::ostream& out, int statistic, CBoundValues& values) {
    out << "SELECT ";
    if (m_distinct)
        out << " DISTINCT ";
    GetColumnString(out, statistic);
    WriteFrom(out, values);
    out << ";";
}

// Text and values are built anew at each call, so columns added since the last execution are
// included. The restarted transaction lets the query see what was committed meanwhile.
void CRead::ExecuteIntern(int statistic) {
    std::ostringstream sql;
    CBoundValues values;
    GetQueryString(sql, statistic, values);
    RestartReadTransaction(m_tr, m_st);
    dbtrace::Line(4, "Execute_intern: " + TraceForm(sql.str(), values));
    PrepareBound(m_st, sql.str(), values);
    m_st->Execute();
}

int32_t CRead::Execute(int32_t) {
    return WithRetries([&] {
        ExecuteIntern(0);
        return 0;
    });
}

// Query and first Fetch form one step under WithRetries; a caller gets the single row without
// calling Fetch.
int32_t CRead::ExecuteStatistic(IWOXDBDataSet** out, int32_t statistic) {
    return WithRetries([&] {
        ExecuteIntern(statistic);
        return Fetch(out);
    });
}

// The end of the rows and a database error both return General with *out null; only the trace
// tells them apart.
int32_t CRead::Fetch(IWOXDBDataSet** out) {
    if (!out)
        return dbresult::BadValue;
    *out = nullptr;
    if (!m_st)
        return dbresult::General;
    // The old row shares this statement and would show the next row's values once it moves.
    // Detached first, it answers by its file number instead.
    if (m_current) {
        m_current->Detach();
        m_current = nullptr;
    }
    try {
        if (!m_st->Fetch())
            return dbresult::General;
    } catch (const IBPP::Exception& e) {
        dbtrace::Line(3, "CRead::Fetch" + std::string(e.Origin()) + " :\n" + e.ErrorMessage());
        return dbresult::General;
    }
    CDataSet* row = new (std::nothrow) CDataSet(this);
    if (!row)
        return dbresult::OutOfMemory;
    // m_current is a plain pointer that holds no reference; the AddRef is for the caller. The
    // row's destructor calls ForgetRow, so the pointer cannot outlast the row.
    m_current = row;
    row->AddRef();
    *out = row;
    return 0;
}

// Runs on a CDBWork of its own, so a row in use keeps its place.
int32_t CRead::Count(int32_t* out) {
    return WithRetries([&] {
        CDBWork work(false);
        std::ostringstream sql, from;
        CBoundValues values;
        WriteFrom(from, values);
        sql << "SELECT ";
        if (m_distinct) {
            GetColumnString(sql, 0);
            sql << " ";
        } else {
            sql << "COUNT(*)";
        }
        sql << from.str();
        // Grouping by all selected columns leaves one row per distinct combination.
        if (m_distinct) {
            sql << " GROUP BY ";
            GetColumnString(sql, 0);
            // The engine is given the same groups as DISTINCT rows: it drops repeats while it sorts
            // instead of sorting every record first, well over twice as fast on large catalogues.
            std::ostringstream engine;
            engine << "SELECT DISTINCT ";
            GetColumnString(engine, 0);
            engine << from.str();
            // Both texts contain the same FROM part and thus the same question marks, so one set
            // of values serves either.
            work.Run("Execute_intern: ", sql.str(), values, engine.str());
        } else {
            work.Run("Execute_intern: ", sql.str(), values);
        }
        // Distinct: one row per group, counted here.
        int n = 0;
        if (m_distinct) {
            // Five files on two albums, distinct by album, come back as two rows, and n becomes 2.
            while (work.st->Fetch())
                ++n;
        } else if (work.st->Fetch()) {
            work.st->Get(1, n);
        }
        work.Commit();
        if (out)
            *out = n;
        return 0;
    });
}

// A negative limit means no limit. A distinct reader counts everything and caps afterwards: 250
// groups with limit 100 give 100, at the full cost of counting.
int32_t CRead::CountUpTo(int32_t limit, int32_t* out) {
    if (m_distinct || limit < 0) {
        int32_t n = 0;
        const int32_t rc = Count(&n);
        if (rc == 0 && out)
            *out = limit >= 0 ? std::min(n, limit) : n;
        return rc;
    }
    return WithRetries([&] {
        CDBWork work(false);
        std::ostringstream sql;
        CBoundValues values;
        // FIRST holds the engine to that many rows of the joins (the limit is a number of ours).
        sql << "SELECT COUNT(*) FROM (SELECT FIRST " << limit << " 1 AS C_One ";
        WriteFrom(sql, values);
        sql << ")";
        // With limit 100 and 250 matching files the inner query ends after 100 rows and the count
        // is 100; with 40 files it is 40.
        work.Run("Execute_intern: ", sql.str(), values);
        int n = 0;
        if (work.st->Fetch())
            work.st->Get(1, n);
        work.Commit();
        if (out)
            *out = n;
        return 0;
    });
}

int32_t CRead::WatchEvent(uint8_t kinds, HWND window, UINT message) {
    if (!m_condition)
        return dbresult::General;
    // Set before the test below, so a further call redirects the messages to another window while
    // the existing triggers stay, with their first kinds and columns.
    SetTarget(window, message, OwnAddress());
    if (!m_dynamicName.empty())
        return 0;
    try {
        CDBWork work(true);
        // A generator is not rolled back with its transaction, so a number is not handed out twice
        // even if this attempt fails.
        work.Run("CRead::WatchEvent: ", "SELECT GEN_ID( G_DynamicObjects, 1) FROM RDB$DATABASE", {});
        int number = 0;
        if (!work.st->Fetch() || !work.st->Get(1, number))
            return 0;
        char name[32];
        // Number 7 gives DYN_SEL_0007 and the insert trigger DYN_SEL_0007_INS_Trigger. Four digits
        // are a minimum: 12345 is written in full.
        std::snprintf(name, sizeof name, "DYN_SEL_%04i", number);
        // The bodies are written from the columns as they are now; columns added later do not
        // change the triggers.
        const CWOXDBCol columns = *this;
        m_triggers.Make(name, kinds, work.st, *this, work.db, [&](int kind, const std::string& event) {
            return ReadTriggerBody(kind, event, *m_condition, columns);
        });
        m_condition->RegisterEvents(*this);
        work.Commit();
        // Set only after the commit, since the name also tells the destructor and later calls that
        // the triggers exist.
        m_dynamicName = name;
        return 0;
    } catch (const IBPP::Exception& e) {
        return WatchFailed("CRead::WatchEvent ", e);
    }
}

// The triggers were not committed, so their records are forgotten instead of dropped. The events
// go too, and with m_dynamicName still empty a later WatchEvent starts over.
int32_t CRead::WatchFailed(const char* what, const IBPP::Exception& e) {
    dbtrace::Line(2, std::string(what) + e.Origin() + " :\n" + e.ErrorMessage() + "\n");
    m_triggers.Forget();
    RemoveEvents();
    return dbresult::General;
}

} // namespace woxdba

// The reader takes its own reference on the condition, so the caller keeps his and releases it
// himself.
int32_t CreateRead(IWOXDBCondition* condition, IWOXDBRead** out) {
    return woxdba::MakeReader<woxdba::CRead>(condition, out);
}
