/*
 * Collects the values of one file record through setters and writes them to a Firebird database
 * through IBPP. The setters fill optional fields of m_v and gather mark bits; Execute then settles
 * the path, finds or inserts the file row, and runs updates for the fields that were given.
 * ExecuteToAllMatchingFiles instead sends the shareable columns to the rows a condition selects.
 * Both clear m_v when their retries return, so the values must be set anew for the next record.
 * The transaction starts on demand and stays open over several records until Commit or the
 * destructor commits it.
 */
#include "WriteStatement.h"

#include "DBAccessMap.h"
#include "DBErrors.h"
#include "Retry.h"

#include <win32/shellpath.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <sstream>
#include <new>
#include <sys/stat.h>

namespace {

// The literal does not fit a signed 32-bit integer, hence the unsigned form and the cast. The
// result is negative (-2147483626), like the status values tested with "status < 0" below.
constexpr int32_t kExcluded = static_cast<int32_t>(0x80000016u);
// Times the release routine tries a commit that fails.
constexpr int kReleaseCommitTries = 5;
// Windows file times count 100 ns ticks from 1601, Unix times count seconds from 1970; this is the
// distance between the two in ticks.
constexpr int64_t kUnixEpochAsFileTime = 116444736000000000LL;

// Turns a float into bound text. Nine significant digits are enough to get the same float back:
// 0.1f becomes "0.100000001".
CBoundValue Real(float v) {
    CBoundValue b;
    b.kind = CBoundValue::Float;
    char text[64];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(v));
    b.text = text;
    // snprintf follows the C locale, which may write a decimal comma; the text must carry a point
    // whatever the locale is.
    for (char& c : b.text)
        if (c == ',')
            c = '.';
    return b;
}

// Does not return, so callers may dereference a field right after the check that calls it.
[[noreturn]] void Fail(const char* origin, const std::string& message, int32_t code = dbresult::BadValue) {
    throw CIBPPExtensionException(origin, message, code);
}

// A file's last-write time as a Windows file time, from the file system; false when it is gone.
bool LastWriteOf(const std::string& path, int64_t& time, int& error) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        // errno is kept at once, before another call can change it; SettleLocation uses it to tell
        // a missing file from one that could not be read.
        error = errno;
        return false;
    }
    // One second is 10,000,000 ticks and 100 ns are one tick: 1 s and 500 ns after the Unix epoch
    // give the offset plus 10,000,005. Anything below 100 ns is cut off.
    time = static_cast<int64_t>(st.st_mtim.tv_sec) * 10000000LL + st.st_mtim.tv_nsec / 100 + kUnixEpochAsFileTime;
    return true;
}

} // namespace

namespace woxdba {

// Work still open is committed here, not rolled back, so dropping the object is no way to undo an
// Execute.
CWrite::~CWrite() {
    ReleaseTransaction();
}

// Must run before anything uses m_st. Transaction and statement are tested separately because
// Commit drops the statement but keeps the transaction.
void CWrite::EnsureTransaction() {
    IBPP::Database db = CDBAccessMap::Instance().GetDBAccessPtr()->GetDatabase();
    if (!m_tr) {
        // A snapshot transaction that does not wait for locks: a conflict with another writer is
        // raised at once as an exception and left to the retry loop around the caller.
        m_tr = IBPP::TransactionFactory(db, IBPP::amWrite, IBPP::ilConcurrency, IBPP::lrNoWait);
        m_tr->Start();
    }
    if (!m_st)
        m_st = IBPP::StatementFactory(db, m_tr);
}

// Runs one statement on the shared m_st. A result stays readable through m_st until the next Run,
// so callers must take the columns they need before they run anything else.
void CWrite::Run(const std::string& sql, const CBoundValues& values) {
    const std::string trace = TraceForm(sql, values);
    dbtrace::Line(4, "CWrite :  " + trace);
    m_statements.push_back(trace);
    // Keeps the last 64 traces: the 65th statement pushes out the oldest.
    if (m_statements.size() > 64)
        m_statements.erase(m_statements.begin());
    m_st->Prepare(sql);
    BindValues(m_st, values);
    m_st->Execute();
}

// Commits and drops the transaction. A commit that succeeds resets m_tr, which ends the loop; one
// that throws leaves m_tr set and is tried again, up to kReleaseCommitTries times in all.
void CWrite::ReleaseTransaction() {
    for (int attempt = 0; m_tr && attempt < kReleaseCommitTries; ++attempt) {
        try {
            // The statement works in this transaction, so it is let go before the transaction
            // ends.
            m_st.reset();
            m_tr->Commit();
            m_tr.reset();
        } catch (const IBPP::Exception& e) {
            CDBRetryState state;
            HandleDBException(e, state);
            dbtrace::Line(2, "CWrite::~CWrite() execption while commit! %s" + dbtrace::Describe(e) + "\n");
        }
    }
    m_st.reset();
    m_tr.reset(); // given up: dropped uncommitted
}

// Makes the records written so far permanent. Without a transaction nothing has been written, and
// 3 is returned instead of 0.
int32_t CWrite::Commit() {
    if (!m_tr)
        return 3;
    return WithRetries([&] {
        m_st.reset();
        m_tr->Commit();
        // The same transaction object is started again, so m_tr is ready for the next record;
        // EnsureTransaction makes the new statement.
        m_tr->Start();
        return 0;
    });
}

// Writes the collected record. Each attempt runs behind its own savepoint, so a failed one takes
// back its own rows and not those of earlier records in the same open transaction.
int32_t CWrite::Execute() {
    const int32_t rc = WithRetries([&] {
        EnsureTransaction();
        // ExecuteIntern changes m_v as it goes (path, drive, fileID, backupSource). Without this
        // copy a second attempt would start with, for example, the id of a row that has been
        // rolled back.
        const Values saved = m_v;
        // Setting a savepoint under a name already in use replaces the older one, so the fixed
        // name works for record after record.
        m_st->ExecuteImmediate("SAVEPOINT WOX_WRITE");
        try {
            ExecuteIntern();
        } catch (const IBPP::Exception&) {
            // Nothing of a failed attempt stays: its rows go, its values are as before it.
            m_v = saved;
            try {
                m_st->ExecuteImmediate("ROLLBACK TO SAVEPOINT WOX_WRITE");
            } catch (const IBPP::Exception&) {
                // If even the savepoint cannot be reached, the whole transaction is given up,
                // together with earlier uncommitted records. With both pointers empty,
                // EnsureTransaction starts afresh on the next attempt.
                m_st.reset();
                try {
                    m_tr->Rollback();
                } catch (const IBPP::Exception&) {
                }
                m_tr.reset();
            }
            // The exception goes on to WithRetries, which decides whether there is another
            // attempt.
            throw;
        }
        return 0;
    });
    Finish();
    return rc;
}

// Clears the values but keeps the file id aside, since GetFileID is asked after Execute. If no id
// was set, as is usual after ExecuteToAllMatchingFiles, GetFileID has nothing to give.
void CWrite::Finish() {
    const std::optional<int32_t> id = m_v.fileID;
    m_v = Values();
    m_lastFileID = id;
}

// Forgets the collected values and the last file id. The transaction is left alone, so records
// already executed are still committed later.
int32_t CWrite::Reset() {
    m_v = Values();
    m_lastFileID.reset();
    return 0;
}

// Brings path, drive, folder and file name into agreement, fills in missing volume data from the
// disk, and throws if something is still missing. CreateOrFind dereferences these fields without
// testing them and relies on that.
void CWrite::SettleLocation() {
    // A given path wins; the three parts count only when there is none.
    if (!m_v.path || m_v.path->empty()) {
        if (!(m_v.drive && m_v.folder && m_v.fileName))
            Fail("CWrite::Execute_intern", "no valid path!");
        // The folder's first character is dropped because the drive already ends with the
        // separator: "C:/" + "/music/" + "a.mp3" gives "C:/music/a.mp3".
        m_v.path = *m_v.drive + m_v.folder->substr(1) + *m_v.fileName;
    }
    const CDBFileInfo info(m_v.path->c_str(), CDBFileInfo::Folder, true);
    const std::string name = PathFindFileNameA(m_v.path->c_str());
    const size_t dot = name.rfind('.');
    // Requires a name with an extension: "song", "song." and a path ending in "/" are refused,
    // "song.mp3" passes.
    if (name.empty() || name.back() == '/' || dot == std::string::npos || dot + 1 == name.size())
        Fail("CWrite::Execute_intern - no extension: ", *m_v.path);
    // The parts are taken from the path again, replacing those set by the caller, so that lookup
    // and insertion use one spelling.
    m_v.drive = info.root;
    m_v.folder = info.folder;
    m_v.fileName = name;
    const bool unc = PathIsUNCA(m_v.path->c_str());
    const bool incomplete = !m_v.volumeName || !m_v.fileSystemName || !m_v.location || !m_v.volumeSerial ||
                            !m_v.lastWriteTime || !m_v.directoryType;
    const bool localOrUnset = !m_v.location || (*m_v.location >= 1 && *m_v.location <= 3);
    // The disk is asked just when something is missing, the directory type is 0 or unset, and the
    // location is 1 to 3 or unset. A fully described file is therefore recorded without being
    // touched.
    if (incomplete && (!m_v.directoryType || *m_v.directoryType == 0) && localOrUnset) {
        int64_t written = 0;
        int error = 0;
        if (LastWriteOf(*m_v.path, written, error)) {
            // A last-write time given by the caller is kept, whereas the volume fields below are
            // overwritten even when they were given.
            if (!m_v.lastWriteTime)
                m_v.lastWriteTime = written;
            m_v.directoryType = 0;
            if (unc) {
                // A UNC path gets fixed volume values, serial 0 and empty names. They count as
                // given in the checks below, which refuse unset fields and not empty ones.
                m_v.location = woxdbvlNetworkDrive;
                m_v.volumeSerial = 0;
                m_v.volumeName = "";
                m_v.fileSystemName = "";
            } else if (info.volumeInfoRead) {
                m_v.location = info.location;
                m_v.volumeSerial = info.serial;
                m_v.volumeName = info.volumeName;
                m_v.fileSystemName = info.fileSystemName;
            } else {
                // Not an error by itself: if the caller supplied all the volume fields, the checks
                // below still pass.
                dbtrace::Line(3, "CWrite::Execute_intern could not get volume info for: " + info.root);
            }
        } else {
            dbtrace::Line(4, "CWrite::Execute_intern could not find file: " + *m_v.path);
            // Just the two errors that say the path does not exist mark the record as missing; a
            // denied access, for instance, proves nothing about the file.
            if ((error == ENOENT || error == ENOTDIR) && m_v.directoryType && m_v.location)
                MarkMissing();
        }
    }
    // A network file is recorded under its "//" root. A mapped drive letter that could not be
    // turned into one is refused.
    if (m_v.location && *m_v.location == woxdbvlNetworkDrive && m_v.drive->rfind("//", 0) != 0)
        Fail("CWrite::Execute_intern", "could not get UNC path for drive");
    if (!m_v.volumeName)
        Fail("CWrite::Execute_intern", "missing volume name");
    if (!m_v.fileSystemName)
        Fail("CWrite::Execute_intern", "missing filesystem name");
    // 0 is what SetLocation stores for a value it refused, so that mistake ends here even if the
    // caller ignored its result.
    if (!m_v.location || *m_v.location == 0)
        Fail("CWrite::Execute_intern", "missing location id");
    if (!m_v.volumeSerial)
        Fail("CWrite::Execute_intern", "missing volume nr");
    if (!m_v.directoryType)
        Fail("CWrite::Execute_intern", "missing directory type");
}

// Sets the missing bit in the rows that a path condition finds. Finding no row is no error.
void CWrite::MarkMissing() {
    CLocalFileCnd* file = new CLocalFileCnd(m_v.path->c_str());
    // The condition is reference counted: this reference keeps it alive while it writes its text,
    // and Release gives it up.
    file->AddRef();
    std::ostringstream where;
    CBoundValues values;
    // Writes the condition's text and appends its values in the same order, so the two must be
    // passed to Run together.
    file->GetFromWhereString(where, nullptr, values);
    file->Release();
    Run("UPDATE T_Files SET C_FileFlags=bin_or(C_FileFlags," + std::to_string(kFileMissing) + ") WHERE " + where.str(),
        values);
}

// The order matters: CreateOrFind supplies the file id the later steps bind, and the backup step
// comes before WriteInformation because it can change which information records exist.
void CWrite::ExecuteIntern() {
    // Done before CheckBackupInformation, which clears backupSource once the link is written. The
    // bit joins the masks already given and goes out with the file columns.
    if (m_v.backupSource && m_v.backupNoTime)
        m_v.fileFlagsSet = m_v.fileFlagsSet.value_or(0) | 0x40000;
    // A file addressed by its id needs no path or volume data.
    if (!m_v.fileID)
        SettleLocation();
    CreateOrFind();
    CheckBackupInformation();
    WriteFileColumns();
    WriteInformation();
}

// Links the file to the original it is a backup of, and on request stamps the file's own backup
// time.
void CWrite::CheckBackupInformation() {
    if (!m_v.fileID)
        return;
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    // Joins the two 32-bit halves into one tick count. The high half is widened first, since a
    // shift by 32 is not defined on a 32-bit value.
    const int64_t nowTicks = static_cast<int64_t>((static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime);
    if (m_v.backupSource) {
        // With backupNoTime set, 0 is passed to the procedure instead of the current time.
        const int64_t backupTime = m_v.backupNoTime ? 0 : nowTicks;
        std::string folderPath = *m_v.backupSource;
        const std::string name = PathFindFileNameA(folderPath.c_str());
        // Cuts the name off and leaves the folder with its trailing separator: "/a/b.wav" loses
        // the five characters of "b.wav" and becomes "/a/".
        folderPath.resize(folderPath.size() - name.size());
        CDBDirectory* folder = new CDBDirectory(folderPath.c_str());
        folder->AddRef();
        int32_t folderID = -1, status = 0;
        try {
            status = folder->GetDirectoryID(&folderID, m_st);
        } catch (...) {
            // The reference is given back on the failing way too, before the exception goes on.
            folder->Release();
            throw;
        }
        folder->Release();
        // A negative status means the source's folder has no usable id; the link is then not
        // written and backupSource stays set.
        if (status >= 0) {
            int64_t written = 0;
            int error = 0;
            // The original must exist at this moment, because its last-write time is stored with
            // the link.
            if (!LastWriteOf(*m_v.backupSource, written, error))
                Fail("CWrite::Execute_intern", "could not find original file for backupinfo!");
            Run("execute procedure SP_SET_BACKUP_OF(?,?,?,?,?)",
                {BoundInteger(*m_v.fileID), BoundText(name), BoundInteger(folderID), BoundInteger(written),
                 BoundInteger(backupTime)});
            m_v.backupSource.reset();
            if (m_v.visualToWrite || m_v.streamToWrite) {
                // The procedure may have copied the source's information.
                m_v.visualExists = m_v.streamExists = false;
                // Asks again which information records exist, replacing what CreateOrFind found.
                // With stale flags WriteInformation would insert a second record instead of
                // updating the one the procedure made.
                Run("SELECT T_StreamInfo.C_RefFileID,T_VisualInfo.C_RefFileID FROM T_Files LEFT JOIN T_StreamInfo ON "
                    "T_StreamInfo.C_RefFileID=C_FileID LEFT JOIN T_VisualInfo ON T_VisualInfo.C_RefFileID=C_FileID "
                    "WHERE C_FileID=?",
                    {BoundInteger(*m_v.fileID)});
                int id = 0;
                if (m_st->Fetch()) {
                    m_v.streamExists = m_st->Get(1, id);
                    m_v.visualExists = m_st->Get(2, id);
                }
            }
        }
    }
    if (m_v.markBackup) {
        // An existing backup row keeps its name and folder and gets a new time. A new row points
        // to the file's own name and folder, read from T_Files by the id.
        Run("SELECT C_RefFileID FROM T_BackupInfo WHERE C_RefFileID=?", {BoundInteger(*m_v.fileID)});
        if (m_st->Fetch())
            Run("UPDATE T_BackupInfo SET C_BackupTime=? WHERE C_RefFileID=?",
                {BoundInteger(nowTicks), BoundInteger(*m_v.fileID)});
        else
            Run("INSERT INTO T_BackupInfo (C_RefFileID,C_BackupTime,C_FilenameID,C_DirectoryID) VALUES(?,?,(SELECT "
                "C_RefFilenameID FROM T_Files WHERE C_FileID=?),(SELECT C_RefDirectoryID FROM T_Files WHERE C_FileID=?))",
                {BoundInteger(*m_v.fileID), BoundInteger(nowTicks), BoundInteger(*m_v.fileID), BoundInteger(*m_v.fileID)});
        m_v.backupNoTime = 0;
    }
}

// Ends with fileID set, by finding the row or by inserting it along with a missing folder. It also
// learns whether the file changed and whether its information records exist, which steer the later
// writes.
void CWrite::CreateOrFind() {
    m_v.visualExists = m_v.streamExists = m_v.fileChanged = false;
    // The extra columns are selected just for the records to be written, visual before stream;
    // readInformation must read them in the same order.
    const std::string info = std::string(m_v.visualToWrite ? ",T_VisualInfo.C_RefFileID" : "") +
                             (m_v.streamToWrite ? ",T_StreamInfo.C_RefFileID" : "");
    const std::string joins =
        std::string(m_v.visualToWrite ? " LEFT JOIN T_VisualInfo ON T_VisualInfo.C_RefFileID=C_FileID" : "") +
        (m_v.streamToWrite ? " LEFT JOIN T_StreamInfo ON T_StreamInfo.C_RefFileID=C_FileID" : "");
    // Takes the first extra column's number and advances for each one present: from 7, visual is 7
    // and stream 8, but stream alone is 7.
    auto readInformation = [&](int column) {
        int id = 0;
        if (m_v.visualToWrite)
            m_v.visualExists = m_st->Get(column++, id);
        if (m_v.streamToWrite)
            m_v.streamExists = m_st->Get(column++, id);
    };
    if (m_v.fileID) {
        Run("SELECT C_LastWriteTime" + info + " FROM T_Files" + joins + " WHERE C_FileID=?", {BoundInteger(*m_v.fileID)});
        // An unknown id is an error; nothing is inserted under an id the caller chose.
        if (!m_st->Fetch())
            Fail("CWrite::CreateOrFind", "no file of id " + std::to_string(*m_v.fileID));
        int64_t stored = 0;
        // A change can be told only when both the stored and the given time are there; otherwise
        // the file counts as unchanged.
        if (m_st->Get(1, stored) && m_v.lastWriteTime)
            m_v.fileChanged = stored != *m_v.lastWriteTime;
        readInformation(2);
        // Comes last because it runs another statement on m_st and so ends the result read above.
        WriteDirFlags(" WHERE C_DirectoryID=(SELECT C_RefDirectoryID FROM T_Files WHERE C_FileID=?)", BoundInteger(*m_v.fileID));
        return;
    }
    std::ostringstream volume;
    CBoundValues volumeValues;
    AppendVolumeCondition(volume, volumeValues, *m_v.location, *m_v.volumeSerial, *m_v.drive);
    // Values are bound by position: folder, file name and directory type in the order of their
    // marks, then those of the volume condition, whose text stands at the end.
    CBoundValues values{BoundText(*m_v.folder), BoundText(*m_v.fileName), BoundInteger(*m_v.directoryType)};
    values.insert(values.end(), volumeValues.begin(), volumeValues.end());
    // The left joins let one row tell how much is already recorded: a folder id with a null file
    // id means a known folder without this file.
    Run("SELECT C_VolumeID,C_DirectoryID,C_DirectoryFlags,C_FileID,C_LastWriteTime,(SELECT C_Filename FROM T_Filename "
        "WHERE C_FilenameID=t_files.C_RefFilenameID)" +
            info +
            " FROM T_Volume left JOIN T_Directory on (C_VolumeID=C_RefVolumeID AND C_Directory=?) left JOIN t_files ON "
            "(C_RefDirectoryID=C_DirectoryID AND C_RefFilenameID=(SELECT C_FileNameID FROM T_Filename WHERE "
            "C_Filename=?))" +
            joins + " WHERE C_DirectoryType=? AND" + volume.str(),
        values);
    int folderID = 0, folderFlags = 0, fileID = 0;
    bool folderExists = false, fileExists = false;
    int64_t stored = 0;
    bool storedTime = false;
    std::string storedName;
    // Without a row the defaults stand, and both folder and file are created below.
    if (m_st->Fetch()) {
        folderExists = m_st->Get(2, folderID);
        m_st->Get(3, folderFlags);
        fileExists = m_st->Get(4, fileID);
        storedTime = m_st->Get(5, stored);
        m_st->Get(6, storedName);
        readInformation(7);
    }
    // Checked before anything is written, and with a code of its own, so a caller can tell an
    // excluded folder from bad input.
    if (folderFlags & kDirExcluded)
        Fail("CDBDirectory::Commit", "parent directory is excluded from DB!", kExcluded);
    if (fileExists && storedName != *m_v.fileName) {
        // Found through the collation under another case.
        dbtrace::Line(2, "CWrite::CreateOrFind " + *m_v.fileName + " differs only in case from " + storedName);
        Fail("CWrite::CreateOrFind", "name differs only in case from a recorded one: " + storedName);
    }
    if (fileExists && storedTime && m_v.lastWriteTime) {
        m_v.fileChanged = stored != *m_v.lastWriteTime;
        // An older time is traced but still written; it also counts as a change.
        if (*m_v.lastWriteTime < stored)
            dbtrace::Line(4, "WOXDBA tries to write on older date than still in DB\n");
    }
    // Flags for a known folder are written here; a new folder gets them before its Commit further
    // down.
    if (folderExists)
        WriteDirFlags(" WHERE C_DirectoryID=?", BoundInteger(folderID));
    if (fileExists) {
        m_v.fileID = fileID;
        return;
    }
    if (folderExists) {
        // Names compare without regard to case: one that differs from a recorded name of the same
        // folder only in case would stand for the same file.
        Run("SELECT FIRST 1 N.C_Filename FROM T_Files F JOIN T_Filename N ON N.C_FilenameID=F.C_RefFilenameID WHERE "
            "F.C_RefDirectoryID=? AND UPPER(N.C_Filename)=UPPER(CAST(? AS VARCHAR(252) CHARACTER SET WIN1252))",
            {BoundInteger(folderID), BoundText(*m_v.fileName)});
        if (m_st->Fetch()) {
            m_st->Get(1, storedName);
            dbtrace::Line(2, "CWrite::CreateOrFind " + *m_v.fileName + " differs only in case from " + storedName);
            Fail("CWrite::CreateOrFind", "name differs only in case from a recorded one: " + storedName);
        }
    }
    // The folder object receives everything needed to create the row and works on m_st, so it
    // takes part in this transaction and its savepoint.
    if (!folderExists) {
        CDBDirectory* folder = new CDBDirectory(*m_v.folder, *m_v.directoryType, *m_v.drive, *m_v.volumeName,
                                                *m_v.fileSystemName, *m_v.volumeSerial, *m_v.location, m_st);
        folder->AddRef();
        if (m_v.dirFlagsSet)
            folder->SetFlags(*m_v.dirFlagsSet);
        if (m_v.dirFlagsClear)
            folder->ClearFlags(*m_v.dirFlagsClear);
        int32_t status = 0;
        try {
            folder->Commit(m_st);
            // The id is asked after the commit, when the folder has its row; it goes into the file
            // row below.
            status = folder->GetDirectoryID(&folderID);
        } catch (...) {
            folder->Release();
            throw;
        }
        folder->Release();
        if (status < 0)
            Fail("CWrite::CreateOrFind", "could not insert dir!");
    }
    // The order follows the marks of the INSERT: name, folder id, then the time if there is one.
    CBoundValues insert{BoundText(*m_v.fileName), BoundInteger(folderID)};
    std::string sql = "INSERT INTO T_Files( C_FileID,C_RefFilenameID,C_RefDirectoryID,C_LastWriteTime,C_FACFlags,"
                      "C_FileFlags) VALUES((SELECT GEN_ID( G_PrimFileID, 1) FROM RDB$DATABASE),(SELECT result FROM "
                      "SP_GET_FILENAMEID2(?)),?,";
    if (m_v.lastWriteTime) {
        sql += "?";
        insert.push_back(BoundInteger(*m_v.lastWriteTime));
    } else {
        // A missing time is written as a literal null, so no mark and no value may be added for
        // it.
        sql += "null";
    }
    sql += ",0,null) RETURNING C_FileID";
    Run(sql, insert);
    int id = 0;
    // INSERT with RETURNING delivers its one row with the execution, so the id is read without a
    // Fetch.
    if (!m_st->Get(1, id))
        Fail("CWrite::CreateOrFind", "no FileID after insertion!");
    m_v.fileID = id;
    // A new file counts as changed, which makes AddFACFlags assign its bits instead of merging
    // them.
    m_v.fileChanged = true;
}

// The where text must hold exactly one mark, for the id, which is therefore bound after the masks.
void CWrite::WriteDirFlags(const char* where, const CBoundValue& id) {
    if (!m_v.dirFlagsSet && !m_v.dirFlagsClear)
        return;
    CBoundValues values;
    std::string sql = "UPDATE T_Directory SET C_DirectoryFlags=";
    // Both masks: one assignment on the old value, the clear mask winning for a bit in both.
    if (m_v.dirFlagsSet && m_v.dirFlagsClear) {
        // Example: stored 1, set 6, clear 4. The or gives 7, the and with ~4 gives 3, so bit 4
        // ends up cleared although it was also to be set.
        sql += "bin_and(bin_or(C_DirectoryFlags,?),?)";
        values = {BoundInteger(*m_v.dirFlagsSet), BoundInteger(~*m_v.dirFlagsClear)};
    } else if (m_v.dirFlagsClear) {
        sql += "bin_and(C_DirectoryFlags,?)";
        values = {BoundInteger(~*m_v.dirFlagsClear)};
    } else {
        sql += "bin_or(C_DirectoryFlags,?)";
        values = {BoundInteger(*m_v.dirFlagsSet)};
    }
    values.push_back(id);
    Run(sql + where, values);
}

// The assignments of one UPDATE and their values.
struct Assignments {
    // Texts and values grow together: the marks in the joined text must match the values in number
    // and order.
    std::vector<std::string> set;
    CBoundValues values;
    // The list needs one value for each "?" in the text, and is empty for an assignment such as
    // "C_UserRating=null".
    void Add(const std::string& text, std::initializer_list<CBoundValue> v) {
        set.push_back(text);
        values.insert(values.end(), v);
    }
    std::string Joined() const {
        std::string out;
        for (size_t i = 0; i < set.size(); ++i)
            out += (i ? "," : "") + set[i];
        return out;
    }
};

// Usage, rating and file flags, the columns every matching file may share.
void CWrite::AddSharedCounters(Assignments& a) const {
    const Values& v = m_v;
    // The engine adds to the stored counter itself, so the old value need not be read first.
    if (v.usageIncrement)
        a.Add("C_UsageCounter=C_UsageCounter+?", {BoundInteger(*v.usageIncrement)});
    // Three cases: a rating is stored, a null passed to SetUserRating empties the column, and
    // without a call the column stays as it is.
    if (v.userRating)
        a.Add("C_UserRating=?", {BoundInteger(*v.userRating)});
    else if (v.userRatingGiven)
        a.Add("C_UserRating=null", {});
}

void CWrite::AddFileFlags(Assignments& a) const {
    const Values& v = m_v;
    // As for the folder flags, clearing wins: stored 8, set 3 and clear 1 give 11, then 10.
    if (v.fileFlagsSet && v.fileFlagsClear)
        a.Add("C_FileFlags=bin_and(bin_or(C_FileFlags,?),?)", {BoundInteger(*v.fileFlagsSet), BoundInteger(~*v.fileFlagsClear)});
    else if (v.fileFlagsClear)
        a.Add("C_FileFlags=bin_and(C_FileFlags,?)", {BoundInteger(~*v.fileFlagsClear)});
    else if (v.fileFlagsSet)
        a.Add("C_FileFlags=bin_or(C_FileFlags,?)", {BoundInteger(*v.fileFlagsSet)});
}

// Genre, artist, album, instrument and style through their procedures, then the media creation
// time and the comment.
void CWrite::AddNamesAndTimes(Assignments& a) const {
    const Values& v = m_v;
    // The name is turned into its id by the procedure inside the UPDATE, so no separate query is
    // needed.
    if (v.genre)
        a.Add("C_RefGenreID=(SELECT RESULT FROM SP_GET_GENREID(?))", {BoundText(*v.genre)});
    if (v.artist)
        a.Add("C_RefArtistID=(SELECT RESULT FROM SP_GET_ARTISTID(?))", {BoundText(*v.artist)});
    if (v.album)
        a.Add("C_RefAlbumID=(SELECT RESULT FROM SP_GET_ALBUMID(?))", {BoundText(*v.album)});
    if (v.spInstrument) {
        // Without a group the procedure gets a literal null, and just one value is bound.
        if (v.spInstrumentGroup)
            a.Add("C_RefSPInstrID=(SELECT LocInstrID FROM SP_GET_SPINSTRID(?,?))",
                  {BoundText(*v.spInstrument), BoundText(*v.spInstrumentGroup)});
        else
            a.Add("C_RefSPInstrID=(SELECT LocInstrID FROM SP_GET_SPINSTRID(?,null))", {BoundText(*v.spInstrument)});
    }
    if (v.spStyle) {
        if (v.spStyleGroup)
            a.Add("C_RefSPStyleID=(SELECT LocStyleID FROM SP_GET_SPSTYLEID(?,?))",
                  {BoundText(*v.spStyle), BoundText(*v.spStyleGroup)});
        else
            a.Add("C_RefSPStyleID=(SELECT LocStyleID FROM SP_GET_SPSTYLEID(?,null))", {BoundText(*v.spStyle)});
    }
    // A given time comes before the wish for null; with neither, the column is not touched.
    if (v.mediaCreationTime)
        a.Add("C_MediaCreationTm=?", {BoundInteger(*v.mediaCreationTime)});
    else if (v.mediaCreationTimeNull)
        a.Add("C_MediaCreationTm=null", {});
    if (v.comment)
        a.Add("C_Comment=?", {BoundText(*v.comment)});
}

void CWrite::AddFACFlags(Assignments& a, bool assignWhenChanged) const {
    const Values& v = m_v;
    // For a new or changed file the stored bits are replaced, not merged: set 5 and clear 1 store
    // 4. With no bits given this still stores 0, so old bits do not survive a change.
    if (assignWhenChanged && v.fileChanged)
        a.Add("C_FACFlags=?", {BoundInteger(v.facSet & ~v.facClear)});
    else if (v.facSet && v.facClear)
        a.Add("C_FACFlags=bin_and( bin_or(C_FACFlags,?), ?)", {BoundInteger(v.facSet), BoundInteger(~v.facClear)});
    else if (v.facSet)
        a.Add("C_FACFlags=bin_or(C_FACFlags,?)", {BoundInteger(v.facSet)});
    else if (v.facClear)
        a.Add("C_FACFlags=bin_and(C_FACFlags,?)", {BoundInteger(~v.facClear)});
}

// Builds one UPDATE from the fields that were given; a column whose field is unset is not
// mentioned and keeps its value.
void CWrite::WriteFileColumns() {
    Assignments a;
    const Values& v = m_v;
    if (v.lastWriteTime)
        a.Add("C_LastWriteTime=?", {BoundInteger(*v.lastWriteTime)});
    if (v.creationTime)
        a.Add("C_CreationTime=?", {BoundInteger(*v.creationTime)});
    AddSharedCounters(a);
    if (v.fileSize)
        a.Add("C_Filesize=?", {BoundInteger(*v.fileSize)});
    AddFileFlags(a);
    if (v.title)
        a.Add("C_Title=?", {BoundText(*v.title)});
    AddNamesAndTimes(a);
    if (v.userSort)
        a.Add("C_UserSort=?", {BoundInteger(*v.userSort)});
    AddFACFlags(a, true);
    if (v.trackNr)
        a.Add("C_TrackNr=?", {BoundInteger(*v.trackNr)});
    // Descriptive values written without a source reset the source to 0, so an earlier source is
    // not left standing beside new values.
    if (v.metaDataSource)
        a.Add("C_MetaDataSource=?", {BoundInteger(*v.metaDataSource)});
    else if (v.title || v.artist || v.album || v.comment || v.trackNr || v.mediaCreationTime || v.genre ||
             v.mediaCreationTimeNull)
        a.Add("C_MetaDataSource=0", {});
    if (v.user) {
        // The number given is just a switch: anything but 0 stores the id of the connected user, 0
        // empties the column.
        if (*v.user)
            a.Add("C_RefUserID=?", {BoundInteger(CDBAccessMap::Instance().GetDBAccessPtr()->GetUserID())});
        else
            a.Add("C_RefUserID=null", {});
    }
    if (v.locAudioID)
        a.Add("C_LocAudioID=?", {BoundInteger(*v.locAudioID)});
    else if (v.locAudioIDNull)
        a.Add("C_LocAudioID=NULL", {});
    // Reached with nothing to set when no column was given and the file is unchanged; an UPDATE
    // without assignments would be bad SQL.
    if (a.set.empty())
        return;
    // The id belongs to the last mark, after all assignments.
    a.values.push_back(BoundInteger(*m_v.fileID));
    Run("UPDATE T_Files SET " + a.Joined() + " WHERE C_FileID=?", a.values);
}

void CWrite::WriteInformation() {
    const Values& v = m_v;
    // Writes one information record, as UPDATE or INSERT according to the flag found earlier. The
    // UPDATE needs at least one column, so a setter that asks for a record must also fill one of
    // the fields listed below.
    auto write = [&](const char* table, bool exists, std::vector<std::pair<const char*, CBoundValue>> columns) {
        CBoundValues values;
        std::string sql;
        if (exists) {
            sql = std::string("UPDATE ") + table + " SET ";
            for (size_t i = 0; i < columns.size(); ++i) {
                sql += std::string(i ? "," : "") + columns[i].first + "=?";
                values.push_back(columns[i].second);
            }
            sql += " WHERE C_RefFileID=?";
            values.push_back(BoundInteger(*m_v.fileID));
        } else {
            sql = std::string("INSERT INTO ") + table + " (C_RefFileID";
            std::string marks = "?";
            // In the INSERT the id comes first, in the UPDATE last. Two columns C_HRes and C_VRes
            // give "(C_RefFileID,C_HRes,C_VRes) VALUES (?,?,?)" with the id as first value.
            values.push_back(BoundInteger(*m_v.fileID));
            for (const auto& [name, value] : columns) {
                sql += std::string(",") + name;
                marks += ",?";
                values.push_back(value);
            }
            sql += ") VALUES (" + marks + ")";
        }
        Run(sql, values);
    };
    if (v.visualToWrite) {
        std::vector<std::pair<const char*, CBoundValue>> c;
        if (v.hRes)
            c.push_back({"C_HRes", BoundInteger(*v.hRes)});
        if (v.vRes)
            c.push_back({"C_VRes", BoundInteger(*v.vRes)});
        if (v.aspectRatio)
            c.push_back({"C_AspectRatio", Real(*v.aspectRatio)});
        write("T_VisualInfo", v.visualExists, c);
    }
    if (v.streamToWrite) {
        // The markers in their order, before anything is written.
        int64_t bound = 0;
        if (v.streamStart) {
            if (*v.streamStart < 0)
                Fail("CWrite::Execute_intern", "invalid streamstart");
            bound = *v.streamStart;
        }
        const std::pair<const std::optional<int64_t>*, const char*> ordered[] = {
            {&v.inMarker, "invalid in marker"}, {&v.outMarker, "invalid out marker"}, {&v.streamEnd, "invalid streamend marker"}};
        // Each given marker must be no smaller than the last one given before it; missing ones are
        // skipped. Start 100, out 300 and end 200 fail at the end marker. Values already stored in
        // the database are not compared.
        for (const auto& [value, message] : ordered) {
            if (!*value)
                continue;
            if (**value < bound)
                Fail("CWrite::Execute_intern", message);
            bound = **value;
        }
        // A missing length counts as the largest number and passes. A given one may equal the last
        // marker but not lie below it.
        if (v.streamLength.value_or(INT64_MAX) < bound)
            Fail("CWrite::Execute_intern", "invalid streamend marker");
        std::vector<std::pair<const char*, CBoundValue>> c;
        if (v.streamLength)
            c.push_back({"C_Streamlen", BoundInteger(*v.streamLength)});
        if (v.bitrate)
            c.push_back({"C_Bitrate", Real(*v.bitrate)});
        if (v.bitrateType)
            c.push_back({"C_BitrateType", BoundInteger(*v.bitrateType)});
        if (v.streamStart)
            c.push_back({"C_StreamStart", BoundInteger(*v.streamStart)});
        if (v.streamEnd)
            c.push_back({"C_StreamEnd", BoundInteger(*v.streamEnd)});
        if (v.tempo)
            c.push_back({"C_Tempo", Real(*v.tempo)});
        if (v.inMarker)
            c.push_back({"C_InMarker", BoundInteger(*v.inMarker)});
        if (v.outMarker)
            c.push_back({"C_OutMarker", BoundInteger(*v.outMarker)});
        if (v.autoLoudness)
            c.push_back({"C_AutoLoudness", Real(*v.autoLoudness)});
        write("T_StreamInfo", v.streamExists, c);
    }
    // The base path is split into folder and name, by which the procedure gets the base file; this
    // file is passed by its id.
    if (v.hardLinkBase) {
        const CDBFileInfo base(v.hardLinkBase->c_str(), CDBFileInfo::Folder, true);
        Run("EXECUTE PROCEDURE SP_LINK_HARD(?,?,?)",
            {BoundText(base.folder), BoundText(base.entryName), BoundInteger(*m_v.fileID)});
    }
}

// Writes the shareable columns to all rows the condition selects. A null pointer or a condition
// not derived from CBaseCondition is refused, and the collected values then stay for another call.
int32_t CWrite::ExecuteToAllMatchingFiles(IWOXDBCondition* condition) {
    auto* own = dynamic_cast<CBaseCondition*>(condition);
    if (!own)
        return dbresult::BadValue;
    own->Prepare();
    // No savepoint or copy of the values is needed, unlike in Execute: the work is one UPDATE,
    // which the engine undoes as a whole when it fails, and m_v is not changed.
    const int32_t rc = WithRetries([&] {
        EnsureTransaction();
        ExecuteToAllMatchingFilesIntern(own);
        return 0;
    });
    Finish();
    return rc;
}

void CWrite::ExecuteToAllMatchingFilesIntern(CBaseCondition* condition) {
    const Values& v = m_v;
    // These columns describe a single file; setting them on all matches would give different files
    // the same title or size.
    if (v.lastWriteTime || v.creationTime || v.fileSize || v.title || v.userSort || v.trackNr)
        Fail("CWrite::ExecuteToAllMatchingFiles", "file individual column!");
    Assignments a;
    AddSharedCounters(a);
    AddFileFlags(a);
    AddNamesAndTimes(a);
    // Tested before the FAC bits are added, so those bits alone do not count as something to set.
    if (a.set.empty())
        Fail("CWrite::ExecuteToAllMatchingFiles", "nothing to set!");
    // The bits are merged into those of each row, since fileChanged speaks about one file and not
    // about a set of matches.
    AddFACFlags(a, false);
    std::ostringstream where;
    // The condition appends its values behind those of the assignments, as its marks follow theirs
    // in the statement.
    condition->GetFromWhereString(where, nullptr, a.values);
    Run("UPDATE T_Files SET " + a.Joined() + " WHERE " + where.str(), a.values);
}

// A null pointer is allowed and just asks whether there is an id.
int32_t CWrite::GetFileID(int32_t* id) {
    if (!m_lastFileID)
        return dbresult::General;
    if (id)
        *id = *m_lastFileID;
    return 0;
}

// Doubles the single quotes and cuts the result to kMaxCommentChars bytes, leaving neither half a
// character nor half a quote pair at the end.
std::string CWrite::EscapeComment(const char* text) {
    std::string escaped;
    for (const char* p = text; *p; ++p) {
        escaped += *p;
        if (*p == '\'')
            escaped += '\'';
    }
    if (escaped.size() > kMaxCommentChars) {
        escaped.resize(kMaxCommentChars);
        // A cut inside a character of the UTF-8 text drops the character: the engine refuses a
        // broken sequence, and the whole record with it.
        size_t lead = escaped.size();
        // Steps back over UTF-8 continuation bytes (10xxxxxx), so that lead ends up just behind
        // the byte that starts the last character.
        while (lead > 0 && (static_cast<unsigned char>(escaped[lead - 1]) & 0xC0) == 0x80)
            --lead;
        if (lead > 0) {
            const auto c = static_cast<unsigned char>(escaped[lead - 1]);
            // The first byte tells the character's length. For E2 82 AC cut after 82 it says 3
            // while 2 bytes are left, so both are dropped.
            const size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            if (escaped.size() - (lead - 1) < length)
                escaped.resize(lead - 1);
        }
        // A cut inside a doubled quote drops its first half too.
        size_t quotes = 0;
        for (size_t i = escaped.size(); i > 0 && escaped[i - 1] == '\''; --i)
            ++quotes;
        // Uncut quotes come in pairs, so an odd run at the end means the cut split one: "it'"
        // becomes "it".
        if (quotes % 2)
            escaped.pop_back();
    }
    return escaped;
}

// Packs a time into one decimal number, year first, so that later times compare greater.
// 2004-05-06 07:08:09.010 on a Thursday (4) gives 200405060708090104. A part out of range gives
// -1, as it would spill into the digits of its neighbour.
int64_t CWrite::MediaCreationDigits(const SYSTEMTIME& t) {
    if (t.wYear > 9999 || t.wMonth < 1 || t.wMonth > 12 || t.wDay < 1 || t.wDay > 31 || t.wHour > 23 ||
        t.wMinute > 59 || t.wSecond > 59 || t.wMilliseconds > 999 || t.wDayOfWeek > 6)
        return -1;
    return ((((((static_cast<int64_t>(t.wYear) * 100 + t.wMonth) * 100 + t.wDay) * 100 + t.wHour) * 100 + t.wMinute) *
                 100 +
             t.wSecond) *
                1000 +
            t.wMilliseconds) *
               10 +
           t.wDayOfWeek;
}

// The setters: each puts its value into its field and marks the FAC bits and the record (stream
// or visual) that the value asks to be written; a text or value that is not given is refused.
namespace {

// Names the information record a value belongs to: Stream goes to T_StreamInfo, Visual to
// T_VisualInfo, and None asks for neither.
enum class Record { None, Stream, Visual };
constexpr Record kStream = Record::Stream;
constexpr Record kVisual = Record::Visual;

// The defaults mark nothing, so a setter without marks changes its field alone.
struct Marks {
    int32_t fac = 0;
    Record record = Record::None;
};

// The field is chosen by a member pointer. A second call replaces the value, while the FAC bits
// add up: SetDirFlags with 1 and then 2 leaves 2, unlike SetFileFlags, which would leave 3.
template <class V, class T, class U>
int32_t Store(V& v, std::optional<T> V::*field, U value, Marks marks = {}) {
    v.*field = value;
    v.facSet |= marks.fac;
    if (marks.record == Record::Stream)
        v.streamToWrite = true;
    else if (marks.record == Record::Visual)
        v.visualToWrite = true;
    return 0;
}

// The text is copied, so the caller's buffer may go afterwards. A null text leaves field and marks
// as they were.
template <class V>
int32_t StoreText(V& v, std::optional<std::string> V::*field, const char* text, Marks marks = {}) {
    return text ? Store(v, field, std::string(text), marks) : dbresult::General;
}

template <class V, class T>
int32_t StoreGiven(V& v, std::optional<T> V::*field, const T* value, Marks marks = {}) {
    return value ? Store(v, field, *value, marks) : dbresult::General;
}

} // namespace

// The setters that store one value, a row each: the setter, its parameter, how it stores (a value;
// a text or a pointed-to value, refused when not given), the field and the marks.
#define STORING_SETTER(Setter, Parameter, Storing, Field, ...)                                               \
    int32_t CWrite::Setter(Parameter value) {                                                                \
        return Storing(m_v, &Values::Field, value, Marks{__VA_ARGS__});                                      \
    }
// clang-format off
STORING_SETTER(SetFileID,         int32_t,        Store,      fileID)
STORING_SETTER(SetPath,           const char*,    StoreText,  path)
STORING_SETTER(SetFileName,       const char*,    StoreText,  fileName)
STORING_SETTER(SetDirectory,      const char*,    StoreText,  folder)
STORING_SETTER(SetDrive,          const char*,    StoreText,  drive)
STORING_SETTER(SetVolumeSerial,   int32_t,        Store,      volumeSerial)
STORING_SETTER(SetDirectoryType,  int32_t,        Store,      directoryType)
STORING_SETTER(SetVolumeName,     const char*,    StoreText,  volumeName)
STORING_SETTER(SetFileSystemName, const char*,    StoreText,  fileSystemName)
STORING_SETTER(SetDirFlags,       int32_t,        Store,      dirFlagsSet)
STORING_SETTER(ClearDirFlags,     int32_t,        Store,      dirFlagsClear)
STORING_SETTER(SetHardLinkBase,   const char*,    StoreText,  hardLinkBase)
STORING_SETTER(SetFileSize,       int64_t,        Store,      fileSize,       0x8000)
STORING_SETTER(SetLastWriteTime,  const int64_t*, StoreGiven, lastWriteTime)
STORING_SETTER(SetCreationTime,   const int64_t*, StoreGiven, creationTime,   0x10000)
STORING_SETTER(SetUserSort,       int32_t,        Store,      userSort)
STORING_SETTER(SetArtist,         const char*,    StoreText,  artist,         0x4)
STORING_SETTER(SetAlbum,          const char*,    StoreText,  album,          0x8)
STORING_SETTER(SetGenre,          const char*,    StoreText,  genre,          0x2)
STORING_SETTER(SetTitle,          const char*,    StoreText,  title,          0x1)
STORING_SETTER(SetTrackNr,        uint16_t,       Store,      trackNr,        0x20000)
STORING_SETTER(AddUsageCount,     int32_t,        Store,      usageIncrement)
STORING_SETTER(SetMetaDataSource, int32_t,        Store,      metaDataSource)
STORING_SETTER(SetStreamLength,   int64_t,        Store,      streamLength,   0x40, kStream)
STORING_SETTER(SetTempo,          float,          Store,      tempo,          0x200, kStream)
STORING_SETTER(SetAutoLoudness,   float,          Store,      autoLoudness,   0x200000, kStream)
STORING_SETTER(SetStreamStart,    int64_t,        Store,      streamStart,    0x400, kStream)
STORING_SETTER(SetStreamEnd,      int64_t,        Store,      streamEnd,      0x800, kStream)
STORING_SETTER(SetInMarker,       int64_t,        Store,      inMarker,       0, kStream)
STORING_SETTER(SetOutMarker,      int64_t,        Store,      outMarker,      0, kStream)
STORING_SETTER(SetBitrate,        float,          Store,      bitrate,        0x80, kStream)
STORING_SETTER(SetBitrateType,    int32_t,        Store,      bitrateType,    0x100, kStream)
STORING_SETTER(SetAspectRatio,    float,          Store,      aspectRatio,    0x4000, kVisual)
STORING_SETTER(SetUser,           int32_t,        Store,      user)
// clang-format on
#undef STORING_SETTER

int32_t CWrite::SetLocation(int32_t location) {
    if (location < 1 || location > 4) {
        m_v.location = 0;
        return dbresult::BadValue;
    }
    m_v.location = location;
    return 0;
}
// A null text is refused, but it also withdraws a comment set earlier, together with its bit.
int32_t CWrite::SetComment(const char* text) {
    if (!text) {
        m_v.comment.reset();
        m_v.facSet &= ~0x10;
        return dbresult::General;
    }
    // The stored comment is the text itself; the cut is where the doubled form reaches the limit.
    const std::string escaped = EscapeComment(text);
    std::string plain;
    // Takes one quote of each pair, so "it''s" becomes "it's". This relies on EscapeComment
    // leaving no single half at the end.
    for (size_t i = 0; i < escaped.size(); ++i) {
        plain += escaped[i];
        if (escaped[i] == '\'')
            ++i;
    }
    m_v.comment = plain;
    m_v.facSet |= 0x10;
    return 0;
}
int32_t CWrite::SetMediaCreationTime(const SYSTEMTIME* time) {
    // Null asks for an empty column and sets no FAC bit.
    if (!time) {
        m_v.mediaCreationTime.reset();
        m_v.mediaCreationTimeNull = true;
        return 0;
    }
    const int64_t digits = MediaCreationDigits(*time);
    // A time out of range leaves an earlier value in place.
    if (digits < 0)
        return dbresult::BadValue;
    m_v.mediaCreationTime = digits;
    m_v.mediaCreationTimeNull = false;
    m_v.facSet |= 0x20;
    return 0;
}
// A null pointer is a valid call that empties the stored rating; userRatingGiven tells it apart
// from no call at all.
int32_t CWrite::SetUserRating(const uint8_t* rating) {
    m_v.userRatingGiven = true;
    if (rating)
        m_v.userRating = *rating;
    else
        m_v.userRating.reset();
    return 0;
}
int32_t CWrite::SetSPInstrument(const char* instrument, const char* group) {
    if (!instrument)
        return dbresult::General;
    m_v.spInstrument = instrument;
    // A group from an earlier call does not linger: without a new one it is emptied, and the
    // procedure gets null.
    m_v.spInstrumentGroup = group ? std::optional<std::string>(group) : std::nullopt;
    m_v.facSet |= 0x400000;
    return 0;
}
int32_t CWrite::SetSPStyle(const char* style, const char* group) {
    if (!style)
        return dbresult::General;
    m_v.spStyle = style;
    // Handled like the instrument's group: an omitted one removes the one set before.
    m_v.spStyleGroup = group ? std::optional<std::string>(group) : std::nullopt;
    m_v.facSet |= 0x800000;
    return 0;
}
// Both sizes are always set together, and the visual record is asked for with them.
int32_t CWrite::SetResolution(int32_t horizontal, int32_t vertical) {
    m_v.hRes = horizontal;
    m_v.vRes = vertical;
    m_v.visualToWrite = true;
    m_v.facSet |= 0x3000;
    return 0;
}
// Masks of several calls add up. A bit in both the set and the clear mask ends up cleared,
// whatever the order of the calls.
int32_t CWrite::ClearFileFlags(int32_t mask) {
    m_v.fileFlagsClear = m_v.fileFlagsClear.value_or(0) | mask;
    return 0;
}
int32_t CWrite::SetFileFlags(int32_t mask) {
    m_v.fileFlagsSet = m_v.fileFlagsSet.value_or(0) | mask;
    return 0;
}
// Adds bits to those the value setters mark, without a value of their own.
int32_t CWrite::SetFACFlags(int32_t mask) {
    m_v.facSet |= mask;
    return 0;
}
// The source is just noted here; Execute looks it up and fails if the file is gone by then.
int32_t CWrite::SetBackupOf(const char* source, int32_t noTime) {
    if (!source)
        return dbresult::General;
    m_v.backupSource = source;
    m_v.backupNoTime = noTime;
    return 0;
}
// The backup time is the moment of Execute, not of this call.
int32_t CWrite::MarkBackedUp() {
    m_v.markBackup = true;
    return 0;
}
int32_t CWrite::SetLocAudioID(const int64_t* id) {
    // Null empties the column and asks for the FAC bit to be cleared, where a value asks for it to
    // be set.
    if (!id) {
        m_v.locAudioID.reset();
        m_v.locAudioIDNull = true;
        m_v.facClear |= 0x1000000;
        return 0;
    }
    m_v.locAudioID = *id;
    m_v.locAudioIDNull = false;
    m_v.facSet |= 0x1000000;
    return 0;
}

} // namespace woxdba

int32_t CreateWrite(IWOXDBWrite** out) {
    *out = nullptr;
    // Lack of memory becomes a result code, as the caller expects a code and not an exception; the
    // output pointer is then null.
    auto* write = new (std::nothrow) woxdba::CWrite;
    if (!write)
        return dbresult::OutOfMemory;
    // The caller receives this reference and must release it; releasing the last one lets the
    // destructor commit open work.
    write->AddRef();
    *out = write;
    return 0;
}
