/*
 * Keeps folder records in step with the database: a folder's path is split into drive root and
 * folder text, matched to its T_Directory row, and the object then answers questions from the
 * fields read. When no row matches, the record is filled from its parent folder and, on a local
 * volume, from the attributes on disk; it gets a row when it is committed. Setters gather pending
 * changes that reach the database with Commit, which creates missing parents first, from the root
 * down. Look-ups and inserts run recursively on one shared statement, so a result must be read
 * before the next step prepares new SQL. Failures surface either as exceptions or as a negative
 * status that most getters return beside their value.
 */
#include "DBDirectory.h"

#include "DBAccessMap.h"
#include "DBErrors.h"
#include "DBWork.h"
#include "Retry.h"

#include <win32/shellpath.h>

#include <algorithm>
#include <sstream>

namespace {

constexpr int32_t kNotMounted = static_cast<int32_t>(0x80000014u);
constexpr int32_t kNotNetwork = static_cast<int32_t>(0x80000015u);
constexpr int32_t kExcluded = static_cast<int32_t>(0x80000016u);

// Runs one statement with its values after tracing it, with what as the prefix of the trace line.
// Preparing replaces whatever st held, so a caller must be done with the earlier result; rows or
// output values of this one are read from st afterwards.
void Run(IBPP::Statement& st, const std::string& sql, const CBoundValues& values, const char* what) {
    dbtrace::Line(4, std::string(what) + TraceForm(sql, values));
    st->Prepare(sql);
    BindValues(st, values);
    st->Execute();
}

[[noreturn]] void CommitFails(const std::string& message, int32_t code) {
    throw CIBPPExtensionException("CDBDirectory::Commit", message, code);
}

// The range test relies on the local kinds being numbered without a gap from fixed disk to CD-ROM.
// Adding a kind between them makes it local here and in the look-up.
bool IsLocal(int location) {
    return location >= woxdbvlLocalFixedHD && location <= woxdbvlLocalCDROM;
}

int16_t CurrentUser() {
    return CDBAccessMap::Instance().GetDBAccessPtr()->GetUserID();
}

} // namespace

namespace woxdba {

// ReadRow takes these columns by position, 1 to 13: the folder text is 1, the flags 8, the
// directory ID 9, the user name 13. A change of order or a column put in the middle must be made
// there as well. The query using the list must call T_Directory D and join T_Volume and T_User.
const char* const CDBDirectory::kSelectList =
    "D.C_Directory,C_Drive,C_VolumeName,C_VolumeSerial,C_FilesystemName,C_Location,D.C_DirectoryType,"
    "D.C_DirectoryFlags,D.C_DirectoryID,D.C_RefVolumeID,D.C_FolderCreationTm,D.C_RefDirUserID,C_User";

CDBDirectory::CDBDirectory(const char* path) {
    const CDBFileInfo info(path, CDBFileInfo::Folder);
    // The failure is only noted, and the look-up below still runs. A matching row sets the status
    // back to 0, so a folder whose volume can't be read now may still be found in the catalogue.
    if (info.location != woxdbvlNetworkDrive && !info.volumeInfoRead)
        m_status = dbresult::General;
    if (info.location == woxdbvlNetworkDrive && info.root.rfind("//", 0) != 0)
        m_status = dbresult::General; // a network mount whose share is not known
    CDBAccess* access = CDBAccessMap::Instance().GetDBAccessPtr();
    if (!access)
        throw CIBPPExtensionException("CDBDirectory::CDBDirectory", "no connection", dbresult::General);
    IBPP::Database db = access->GetDatabase();
    // Only reads happen here, so the transaction is ended with a rollback. The statement is let go
    // first because it belongs to that transaction.
    IBPP::Transaction tr = IBPP::TransactionFactory(db, IBPP::amRead, IBPP::ilConcurrency, IBPP::lrWait);
    tr->Start();
    IBPP::Statement st = IBPP::StatementFactory(db, tr);
    Init(info.folder, 0, info.root, info.volumeName, info.fileSystemName, info.serial, info.location, st);
    st.reset();
    tr->Rollback();
}

CDBDirectory::CDBDirectory(const std::string& folder, int32_t type, const std::string& drive,
                           const std::string& volumeName, const std::string& fileSystemName, int32_t serial,
                           int location, IBPP::Statement& statement) {
    Init(folder, type, drive, volumeName, fileSystemName, serial, location, statement);
}

// The caller must already have fetched the row, and it stays the owner of the statement; the fetch
// position isn't moved here.
CDBDirectory::CDBDirectory(IBPP::Statement& row) {
    ReadRow(row);
    m_inDatabase = true;
}

void CDBDirectory::Init(const std::string& folder, int32_t type, const std::string& drive,
                        const std::string& volumeName, const std::string& fileSystemName, int32_t serial,
                        int location, IBPP::Statement& statement) {
    // This check stands outside the retried block, so an overlong path reaches the constructor's
    // caller as an exception instead of ending up in m_status.
    if (folder.size() > kMaxFolderChars)
        throw CIBPPExtensionException("CDBDirectory::Init", "path-Component too long: " + folder, dbresult::BadValue);
    const int32_t rc = WithRetries([&] {
        // The fields are assigned inside the retried block because Lookup changes some of them,
        // such as the type and the flags. A repeated attempt thus starts from the caller's values
        // again.
        m_directoryType = type;
        m_flags = m_flagsToSet = m_flagsToClear = 0;
        m_directoryID = -1;
        m_directory = folder;
        m_drive = drive;
        m_volumeName = volumeName;
        m_fileSystemName = fileSystemName;
        m_volumeSerial = serial;
        m_location = location;
        try {
            Lookup(statement);
        } catch (const IBPP::Exception&) {
            dbtrace::Line(3, "CDBDirectory::ConstructLocalDir ");
            throw;
        }
        return 0;
    });
    if (rc != 0)
        m_status = rc;
}

// Tries three sources in turn: the folder's own row, then the parent's flags and status, then the
// attributes on disk. A row that is found ends the search, so the disk is consulted only for local
// folders without a record.
void CDBDirectory::Lookup(IBPP::Statement& st) {
    std::string sql = std::string("SELECT ") + kSelectList +
                      " FROM T_Directory D LEFT JOIN T_Volume ON D.C_RefVolumeID=T_Volume.C_VolumeID LEFT JOIN T_User "
                      "ON D.C_RefDirUSerID=T_User.C_UserID WHERE D.C_Directory=?";
    CBoundValues values{BoundText(m_directory)};
    if (IsLocal(m_location)) {
        // A local volume is recognised by serial number and kind, not by its drive root, so the
        // row is still found when the volume is mounted elsewhere. A network share is recognised
        // by its name in C_Drive instead. In both forms the location is the last value bound,
        // which is why it is added after the branches.
        sql += " AND C_RefVolumeID=(SELECT C_VolumeID FROM T_Volume WHERE C_VolumeSerial=? AND C_Location = ?)";
        values.push_back(BoundInteger(m_volumeSerial));
    } else if (m_location == woxdbvlNetworkDrive) {
        sql += " AND C_RefVolumeID=(SELECT C_VolumeID FROM T_Volume WHERE C_Drive=? AND C_Location = ?)";
        values.push_back(BoundText(m_drive));
    } else {
        dbtrace::Line(3, "CDBDirectory::Init invalid volume location : " + std::to_string(m_location));
        return;
    }
    values.push_back(BoundInteger(m_location));
    Run(st, sql, values, "CDBDirectory::Init : ");
    if (st->Fetch()) {
        ReadRow(st);
        m_inDatabase = true;
        return;
    }
    const std::string parentText = ParentOf(m_directory);
    if (!parentText.empty()) {
        // The parent is looked up the same way on the same statement, which is free again as this
        // folder's query gave no row. For "/a/b/" the chain runs through "/a/" to "/", where
        // ParentOf returns an empty text and the recursion ends.
        CDBDirectory* parent = new CDBDirectory(parentText, m_directoryType, m_drive, m_volumeName, m_fileSystemName,
                                                m_volumeSerial, m_location, st);
        // A new object starts with a count of 0, so this reference is what lets the Release below
        // delete it.
        parent->AddRef();
        // The low six flag bits pass to the child, kDirExcluded among them: a parent with 0x62
        // gives 0x22. They go into m_flags only, not into the pending masks, so the UPDATE in
        // Commit doesn't write them.
        m_flags = parent->m_flags & 0x3f;
        m_status = parent->m_status;
        // Exclusion is handed down through unrecorded levels too, so a folder several steps below
        // an excluded one is still refused by Commit.
        m_parentExcluded = (parent->m_flags & kDirExcluded) || parent->m_parentExcluded;
        parent->Release();
    }
    if (!IsLocal(m_location))
        return;
    // Root and folder both bring a separator, so the folder's first one is dropped: "/mnt/a/" and
    // "/music/" give "/mnt/a/music/", and the closing separator goes next. A lone "/" is kept.
    std::string onDisk = m_drive + m_directory.substr(1);
    if (onDisk.size() > 1 && onDisk.back() == '/')
        onDisk.pop_back();
    const DWORD attributes = GetFileAttributesA(onDisk.c_str());
    // A folder that is absent from the disk is no error; the record keeps what it has from its
    // parent.
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return;
    // A plain file is accepted only if the caller said the path may name one.
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) && m_directoryType != kDirTypeMayBeFile) {
        m_status = dbresult::General;
        return;
    }
    if (attributes & FILE_ATTRIBUTE_HIDDEN) {
        // The flag is set twice on purpose: in m_flags so that GetFlags shows it at once, and in
        // the pending mask so that Commit writes it.
        m_flags |= kDirHidden;
        m_flagsToSet |= kDirHidden;
    }
    if (attributes & FILE_ATTRIBUTE_SYSTEM) {
        m_flags |= kDirInvisible;
        m_flagsToSet |= kDirInvisible;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        m_directoryType = 0;
}

// Fills the record from one row. The first six columns must hold values, and since the volume is
// joined with LEFT JOIN, a folder without a volume row fails here. The later columns may be null
// and then become -1, 0 or an empty optional.
void CDBDirectory::ReadRow(IBPP::Statement& row) {
    m_flagsToSet = m_flagsToClear = 0;
    // Each entry fills either a text or a number, and its place in the table is the column's
    // position less one.
    struct Required {
        std::string* text;
        int32_t* number;
        const char* message;
    } required[] = {{&m_directory, nullptr, "no dir!"},        {&m_drive, nullptr, "no drive!"},
                    {&m_volumeName, nullptr, "no volumename!"}, {nullptr, &m_volumeSerial, "no volume nr!"},
                    {&m_fileSystemName, nullptr, "no FS name!"}, {nullptr, &m_location, "no valid location!"}};
    for (int c = 1; c <= 6; ++c) {
        const Required& r = required[c - 1];
        int number = 0;
        const bool present = r.text ? row->Get(c, *r.text) : row->Get(c, number);
        if (!present)
            throw CIBPPExtensionException("CDBDirectory::CDBDirectory", r.message, dbresult::BadValue);
        if (r.number)
            *r.number = number;
    }
    int value = 0;
    // A null type leaves the value the caller gave, unlike the flags, which fall back to 0.
    if (row->Get(7, value))
        m_directoryType = value;
    m_flags = row->Get(8, value) ? value : 0;
    m_directoryID = row->Get(9, value) ? value : -1;
    m_volumeID = row->Get(10, value) ? value : -1;
    int64_t time = 0;
    m_creationTime = row->Get(11, time) ? std::optional<int64_t>(time) : std::nullopt;
    m_ownedByCurrentUser.reset();
    // Ownership stays unknown, which is different from false, when the folder has no user or the
    // current user can't be determined.
    if (row->Get(12, value)) {
        int32_t user = 0;
        if (CDBAccessMap::GetUserID(&user) == 0)
            m_ownedByCurrentUser = value == user;
    }
    std::string name;
    m_userName = row->Get(13, name) ? std::optional<std::string>(name) : std::nullopt;
    m_status = 0;
}

// Expects a closing separator and removes it before looking for the previous one: "/a/b/" becomes
// "/a/b", cut after position 2, which gives "/a/". The root "/" and an empty text have no parent
// and give an empty text.
std::string CDBDirectory::ParentOf(const std::string& folder) {
    if (folder.size() < 2)
        return std::string();
    std::string parent = folder.substr(0, folder.size() - 1);
    const size_t cut = parent.rfind('/');
    if (cut == std::string::npos)
        return std::string();
    return parent.substr(0, cut + 1);
}

// Inserts the record if it has no row yet, then writes the pending changes to it. It neither
// commits nor rolls back; the caller's transaction decides whether the work lasts.
void CDBDirectory::Commit(IBPP::Statement& st) {
    if (m_parentExcluded)
        CommitFails("parent directory is excluded from DB!", kExcluded);
    if (!m_inDatabase) {
        if (m_location < woxdbvlLocalFixedHD || m_location > woxdbvlNetworkDrive)
            CommitFails("wrong location!", dbresult::BadValue);
        if (m_location == woxdbvlNetworkDrive) {
            // A share must look like "//server/share/", which has exactly four separators. The
            // shortest form that passes is "//a/b/", six characters.
            const auto separators = std::count(m_drive.begin(), m_drive.end(), '/');
            if (m_drive.size() < 6 || m_drive.rfind("//", 0) != 0 || separators != 4 || m_directory.empty() ||
                m_directory.back() != '/')
                CommitFails("wrong network drive! : " + m_drive, dbresult::BadValue);
        } else {
            if (m_drive.empty() || m_drive[0] != '/' || m_drive.back() != '/')
                CommitFails("wrong drive!", dbresult::BadValue);
            if (m_directory.find("//") != std::string::npos)
                CommitFails("wrong path. Double backslash!", dbresult::BadValue);
        }
        if (m_directory.empty() || m_directory.front() != '/' || m_directory.back() != '/')
            CommitFails("wrong directory string! : " + m_directory, dbresult::BadValue);
        CBoundValues values{BoundText(m_directory),      BoundInteger(m_directoryType), BoundText(m_volumeName), BoundInteger(m_volumeSerial),
                            BoundText(m_fileSystemName), BoundInteger(m_location),      BoundText(m_drive)};
        // The procedure takes seven values and the parent's ID. The root has no parent and passes
        // null, so an insert always needs the parent's ID before its own call.
        std::string sql = "EXECUTE PROCEDURE SP_GET_DIRID(?,?,?,?,?,?,?,";
        if (m_directory.size() < 2) {
            sql += "null)";
        } else {
            // A missing parent commits itself first and does the same for its own parent, so rows
            // come into being from the root downwards. This reuses st, which is possible because
            // this folder's call isn't prepared until the parent is finished.
            CDBDirectory* parent = new CDBDirectory(ParentOf(m_directory), m_directoryType, m_drive, m_volumeName,
                                                    m_fileSystemName, m_volumeSerial, m_location, st);
            parent->AddRef();
            try {
                if (!parent->m_inDatabase)
                    parent->Commit(st);
            } catch (...) {
                // Without this release the parent would leak when its insert throws.
                parent->Release();
                throw;
            }
            // Both values are copied out first, as the release deletes the parent.
            const int32_t parentStatus = parent->m_status, parentID = parent->m_directoryID;
            parent->Release();
            if (parentStatus < 0)
                CommitFails("no parent id!", dbresult::BadValue);
            sql += "?)";
            values.push_back(BoundInteger(parentID));
        }
        Run(st, sql, values, "");
        int id = -1;
        // The procedure's output is read directly after Execute, without a Fetch. If no ID comes
        // back, the record counts as not inserted and the check below throws.
        m_inDatabase = st->Get(1, id);
        m_directoryID = id;
    }
    if (!m_inDatabase)
        CommitFails("could not insert dir!", dbresult::General);
    std::vector<std::string> assignments;
    CBoundValues values;
    // The masks are applied to the stored value inside the UPDATE, so bits named in neither mask
    // stay as the database has them. Setting comes before clearing, so a bit in both ends up
    // clear: stored 0x01, set 0x02 and clear 0x03 give 0.
    if (m_flagsToSet && m_flagsToClear) {
        assignments.push_back("C_DirectoryFlags=bin_and(bin_or(C_DirectoryFlags,?),?)");
        values.push_back(BoundInteger(m_flagsToSet));
        values.push_back(BoundInteger(~m_flagsToClear));
    } else if (m_flagsToClear) {
        assignments.push_back("C_DirectoryFlags=bin_and(C_DirectoryFlags,?)");
        values.push_back(BoundInteger(~m_flagsToClear));
    } else if (m_flagsToSet) {
        assignments.push_back("C_DirectoryFlags=bin_or(C_DirectoryFlags,?)");
        values.push_back(BoundInteger(m_flagsToSet));
    }
    if (m_newCreationTime) {
        assignments.push_back("C_FolderCreationTm=?");
        values.push_back(BoundInteger(*m_newCreationTime));
    }
    if (m_newUserAssignment) {
        if (*m_newUserAssignment) {
            assignments.push_back("C_RefDirUserID=?");
            values.push_back(BoundInteger(CurrentUser()));
        } else {
            assignments.push_back("C_RefDirUserID=null");
        }
    }
    if (!assignments.empty()) {
        // Assignments and values were added in the same order, so the placeholders match, and the
        // ID for the WHERE clause must come last.
        std::string sql = "UPDATE T_Directory SET ";
        for (size_t i = 0; i < assignments.size(); ++i)
            sql += (i ? "," : "") + assignments[i];
        sql += " WHERE C_DirectoryID=?";
        values.push_back(BoundInteger(m_directoryID));
        Run(st, sql, values, "");
    }
    // The row itself was handled by the UPDATE above; the procedure is called in addition when the
    // change was asked for recursively. Null as its second argument stands for no user.
    if (m_newUserAssignment && m_assignRecursively) {
        CBoundValues recursive{BoundInteger(m_directoryID)};
        std::string sql = "EXECUTE PROCEDURE SP_RECURSIVE_ASSIGN_TO_USER(?,";
        if (*m_newUserAssignment) {
            sql += "?)";
            recursive.push_back(BoundInteger(CurrentUser()));
        } else {
            sql += "null)";
        }
        st->Prepare(sql);
        BindValues(st, recursive);
        st->Execute();
    }
    m_newUserAssignment.reset();
}

// Runs the other Commit in a write transaction of its own, a new one for every attempt. With
// lrNoWait a lock conflict fails at once instead of blocking. The final result is also kept in
// m_status if it isn't 0, so later getters report it.
int32_t CDBDirectory::Commit() {
    const int32_t rc = WithRetries([&] {
        IBPP::Database db = CDBAccessMap::Instance().GetDBAccessPtr()->GetDatabase();
        IBPP::Transaction tr = IBPP::TransactionFactory(db, IBPP::amWrite, IBPP::ilConcurrency, IBPP::lrNoWait);
        tr->Start();
        IBPP::Statement st = IBPP::StatementFactory(db, tr);
        try {
            Commit(st);
        } catch (...) {
            // Nothing of a failed attempt stays: the next one starts over.
            st.reset();
            tr->Rollback();
            throw;
        }
        st.reset();
        tr->Commit();
        return 0;
    });
    if (rc != 0)
        m_status = rc;
    return rc;
}

// A record without a row counts as deleted already. The rows of its files go first because they
// refer to the directory, and both deletions share one transaction.
int32_t CDBDirectory::DeleteRecord() {
    if (!m_inDatabase)
        return 0;
    return WithRetries([&] {
        IBPP::Database db = CDBAccessMap::Instance().GetDBAccessPtr()->GetDatabase();
        IBPP::Transaction tr = IBPP::TransactionFactory(db, IBPP::amWrite, IBPP::ilConcurrency, IBPP::lrNoWait);
        tr->Start();
        IBPP::Statement st = IBPP::StatementFactory(db, tr);
        Run(st, "DELETE FROM T_Files WHERE C_RefDirectoryID=?", {BoundInteger(m_directoryID)}, "");
        Run(st, "DELETE FROM T_Directory WHERE C_DirectoryID=?", {BoundInteger(m_directoryID)}, "");
        st.reset();
        tr->Commit();
        return 0;
    });
}

// Creates the row if needed, so the ID is usable in further statements of the same transaction. It
// lasts only if the caller commits, and exceptions from the insert pass through.
int32_t CDBDirectory::GetDirectoryID(int32_t* id, IBPP::Statement& statement) {
    if (!m_inDatabase)
        Commit(statement);
    return GetDirectoryID(id);
}

int32_t CDBDirectory::GetLocation(int32_t* location) {
    if (location)
        *location = m_location;
    return m_status;
}

int32_t CDBDirectory::GetVolumeSerial(int32_t* serial) {
    if (serial)
        *serial = m_volumeSerial;
    return m_status;
}

int32_t CDBDirectory::GetVolumeName(std::string& name) {
    name = m_volumeName;
    return m_status;
}

int32_t CDBDirectory::GetFileSystemName(std::string& name) {
    name = m_fileSystemName;
    return m_status;
}

// Asks the volume manager where the volume is reached now, instead of returning the recorded
// m_drive, which may be out of date for a local volume.
int32_t CDBDirectory::GetDrive(std::string& root) {
    if (m_status < 0)
        return m_status;
    CVolumeManager& volumes = CVolumeManager::Instance();
    if (IsLocal(m_location))
        return volumes.GetDriveBySerial(static_cast<DWORD>(m_volumeSerial), m_location, root);
    if (m_location == woxdbvlNetworkDrive) {
        // A share mounted here is reached through its mount; one that is not, by its own name.
        const int32_t rc = volumes.GetDriveByUNC(m_drive.c_str(), root);
        return rc;
    }
    dbtrace::Line(3, "CDBDirectory::GetDrive unknown drive");
    return dbresult::General;
}

// The caller's path is changed only on success.
int32_t CDBDirectory::GetDrive(CSplitPath& path) {
    std::string root;
    const int32_t rc = GetDrive(root);
    if (rc == 0)
        path.Set(root.c_str());
    return rc;
}

int32_t CDBDirectory::GetUNCName(std::string& name) {
    if (m_location != woxdbvlNetworkDrive)
        return kNotNetwork;
    name = m_drive;
    return m_status;
}

int32_t CDBDirectory::GetVolumeID(int32_t* id) {
    if (id)
        *id = m_volumeID;
    return m_status;
}

int32_t CDBDirectory::GetDirectory(std::string& folder) {
    folder = m_directory;
    return m_status;
}

// Joins the current root and the folder text. An empty folder is first made "/", so cutting the
// first character is always possible: root "/mnt/a/" and folder "/" give "/mnt/a/".
int32_t CDBDirectory::GetPath(std::string& path) {
    std::string folder, root;
    int32_t rc = GetDirectory(folder);
    if (rc < 0)
        return rc;
    rc = GetDrive(root);
    if (rc < 0)
        return rc;
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    path = root + folder.substr(1);
    return 0;
}

int32_t CDBDirectory::GetPath(CSplitPath& path) {
    std::string full;
    const int32_t rc = GetPath(full);
    if (rc == 0)
        path.Set(full.c_str());
    return rc;
}

int32_t CDBDirectory::GetDirectoryType(int32_t* type) {
    if (type)
        *type = m_directoryType;
    return m_status;
}

int32_t CDBDirectory::GetFlags(int32_t* flags) {
    if (flags)
        *flags = m_flags;
    return m_status;
}

int32_t CDBDirectory::GetDirectoryID(int32_t* id) {
    if (id)
        *id = m_directoryID;
    return m_status;
}

// Reports the time read from the row. One set with SetFolderCreationTime is kept apart as pending
// and doesn't show here.
int32_t CDBDirectory::GetFolderCreationTime(int64_t* time) {
    if (!m_creationTime)
        return dbresult::General;
    if (time)
        *time = *m_creationTime;
    return m_status;
}

// Null withdraws a pending change; it doesn't empty the column.
int32_t CDBDirectory::SetFolderCreationTime(const int64_t* time) {
    if (time)
        m_newCreationTime = *time;
    else
        m_newCreationTime.reset();
    return 0;
}

// The database is changed only by Commit, but the ownership answer changes at once. After
// unassigning it becomes unknown, so IsOwnedByCurrentUser then fails instead of answering 0.
int32_t CDBDirectory::SetUserAssignment(int32_t assign, int32_t recursive) {
    m_newUserAssignment = assign != 0;
    m_assignRecursively = recursive != 0;
    if (assign)
        m_ownedByCurrentUser = true;
    else
        m_ownedByCurrentUser.reset();
    return 0;
}

int32_t CDBDirectory::IsOwnedByCurrentUser(int32_t* owned) {
    if (!m_ownedByCurrentUser)
        return dbresult::General;
    if (owned)
        *owned = *m_ownedByCurrentUser ? 1 : 0;
    return m_status;
}

int32_t CDBDirectory::GetUserName(std::string& name) {
    if (!m_userName)
        return dbresult::General;
    name = *m_userName;
    return m_status;
}

namespace {

// A null list is allowed, for callers that want only the yes-or-no answer. Names are joined as "A,
// B".
void AddName(std::string* names, const std::string& name) {
    if (!names)
        return;
    if (names->empty())
        *names = name;
    else if (names->find(name) == std::string::npos)
        *names += ", " + name;
}

} // namespace

// Combines the folder's own user, the folders below and the files directly in it. found records
// whether any assignment was seen at all, and only drops to 0 at the first one that is someone
// else's. With no assignment anywhere the result is a failure code, not "only the current user".
int32_t CDBDirectory::GetOtherUsers(int32_t* onlyCurrentUser, std::string* names) {
    if (!m_inDatabase)
        return dbresult::General;
    int32_t only = 1;
    bool found = false;
    if (m_ownedByCurrentUser) {
        found = true;
        if (!*m_ownedByCurrentUser) {
            only = 0;
            if (m_userName)
                AddName(names, *m_userName);
        }
    }
    // The folders below, each reporting its own subtree.
    CDBDirIterator* below = new CDBDirIterator(this);
    below->AddRef();
    if (below->Execute() == 0) {
        IWOXDBDirectory* folder = nullptr;
        while (below->Fetch(&folder) == 0) {
            int32_t id = -1;
            folder->GetDirectoryID(&id);
            // The iterator also lists the folder itself, and calling GetOtherUsers on it again
            // would never end.
            if (id != m_directoryID) {
                int32_t theirs = 1;
                // A negative result also means that nothing is assigned in that subtree, so it is
                // passed over.
                if (folder->GetOtherUsers(&theirs, names) >= 0) {
                    found = true;
                    if (!theirs)
                        only = 0;
                }
            }
            folder->Release();
        }
    }
    below->Release();
    // The files of this folder.
    const int32_t rc = WithRetries([&] {
        CDBWork work(false);
        work.Run("", "SELECT DISTINCT C_UserID,C_User FROM T_Files LEFT JOIN T_User ON C_RefUserID=C_UserID WHERE  "
                     "C_refUserID IS NOT NULL AND C_RefDirectoryID=?",
                 {BoundInteger(m_directoryID)});
        const int16_t me = CurrentUser();
        while (work.st->Fetch()) {
            int user = 0;
            // The user comes from a LEFT JOIN, so the ID is null when the file's user has no
            // T_User row; such files are ignored.
            if (!work.st->Get(1, user))
                continue;
            found = true;
            if (user == me)
                continue;
            only = 0;
            std::string name;
            if (work.st->Get(2, name))
                AddName(names, name);
        }
        work.Commit();
        return 0;
    });
    if (onlyCurrentUser)
        *onlyCurrentUser = only;
    // An error while reading the files is returned only if nothing was found before it; otherwise
    // the answer gathered so far stands.
    if (rc != 0 && !found)
        return rc;
    return found ? 0 : dbresult::General;
}

// Takes only the text and the volume ID from the folder and keeps no reference to it, so the
// folder may be released before Execute.
CDBDirIterator::CDBDirIterator(IWOXDBDirectory* folder) {
    int32_t volume = -1;
    std::string text;
    if (folder->GetVolumeID(&volume) < 0 || folder->GetDirectory(text) < 0)
        return; // nothing to list: Execute fails
    // The folder and what lies below it: its text, closing separator included, begins theirs (a
    // sibling whose name merely continues this one's is no part of it).
    m_sql = std::string("SELECT ") + CDBDirectory::kSelectList +
            " FROM T_Directory D LEFT JOIN T_Volume ON D.C_RefVolumeID=T_Volume.C_VolumeID LEFT JOIN T_User ON "
            "D.C_RefDirUSerID=T_User.C_UserID WHERE D.C_Directory STARTING WITH ? AND C_RefVolumeID=?";
    m_values = {BoundText(text), BoundInteger(volume)};
}

// May be called again to list from the start. The statement stays open in m_st afterwards, since
// Fetch reads its rows from there.
int32_t CDBDirIterator::Execute() {
    return WithRetries([&] {
        if (m_sql.empty())
            throw CIBPPExtensionException("CDBDirIterator::Execute_intern", "no folder to list", dbresult::General);
        RestartReadTransaction(m_tr, m_st);
        dbtrace::Line(4, "CDBDirIterator::Execute_intern: " + TraceForm(m_sql, m_values));
        m_st->Prepare(m_sql);
        BindValues(m_st, m_values);
        m_st->Execute();
        return 0;
    });
}

// Fails if Execute hasn't prepared a statement yet. Each folder returned carries one reference,
// which the caller must release; at the end or on a caught error the output is null.
int32_t CDBDirIterator::Fetch(IWOXDBDirectory** out) {
    if (!out || !m_st)
        return dbresult::General;
    *out = nullptr;
    try {
        if (!m_st->Fetch())
            return dbresult::General;
        CDBDirectory* folder = new CDBDirectory(m_st);
        folder->AddRef();
        *out = folder;
        return 0;
    } catch (const IBPP::Exception& e) {
        dbtrace::Line(3, "CDBDirIterator::Fetch" + std::string(e.Origin()) + " :\n" + e.ErrorMessage());
        return dbresult::General;
    }
}

// Only the pending mask grows; GetFlags keeps reporting the value from the look-up. Repeated calls
// add up.
int32_t CDBDirectory::SetFlags(int32_t mask) {
    m_flagsToSet |= mask;
    return m_status;
}

int32_t CDBDirectory::ClearFlags(int32_t mask) {
    m_flagsToClear |= mask;
    return m_status;
}

int32_t FindFoldersContaining(const std::string& text, std::vector<std::pair<int32_t, std::string>>* found) {
    found->clear();
    return WithRetries([&] {
        // Emptied again for each attempt, so a retry after some rows were read doesn't list them
        // twice.
        found->clear();
        CDBWork work(false);
        work.Run("FindFoldersContaining: ",
                 "SELECT C_DirectoryID, C_Directory FROM T_Directory WHERE C_Directory CONTAINING ?",
                 {BoundText(text)});
        while (work.st->Fetch()) {
            int id = 0;
            std::string folder;
            if (work.st->Get(1, id) && work.st->Get(2, folder))
                found->emplace_back(id, folder);
        }
        work.Commit();
        return 0;
    });
}

} // namespace woxdba
