/*
 * Carries moves, copies and deletions of files and folders over into the database records.
 * ReflectFileOperation picks the operation from the form of the paths and the mode, and runs it
 * under WithRetries. A folder move or copy first reads the affected folder rows, then handles each
 * one in a write transaction of its own, so rows finished before a failure stay finished. A file
 * operation looks up the entry's id first and does nothing when there is none.
 */
#include "FileOperations.h"

#include "DBAccessMap.h"
#include "DBDirectory.h"
#include "DBErrors.h"
#include "Filesys.h"
#include "DBWork.h"
#include "Retry.h"

#include <win32/shellpath.h>

#include <cstring>
#include <optional>
#include <sstream>
#include <vector>
#include <string>
#include <strings.h>

namespace {

// "UPPER(C_Directory) STARTING WITH UPPER(?)" under the file names' collation, the prefix bound.
std::string StartingWith(const char* column) {
    // Both sides are upper-cased, so the prefix "/music/" finds "/Music/Rock/" as well as
    // "/Music/" itself. The caller binds the prefix at the place where this text stands in the
    // statement.
    const std::string c = CDBAccessMap::Instance().GetCollation_intern(1);
    return std::string("UPPER(") + column + ") STARTING WITH UPPER(CAST(? AS VARCHAR(252) CHARACTER SET WIN1252)" + c +
           ")";
}

// The condition's values are appended to the caller's list, so the list must already hold the
// values of all placeholders that stand before the clause.
std::string VolumeClause(const woxdba::CDBFileInfo& info, CBoundValues& values) {
    std::ostringstream out;
    info.AppendVolumeCondition(out, values);
    return out.str();
}

// Finds the id of the recorded volume a path lies on. A volume without a row raises BadValue, so a
// folder operation ends before it changes anything.
int32_t SourceVolume(const char* label, const char* path) {
    const woxdba::CDBFileInfo info(path);
    CBoundValues values;
    const std::string sql = "SELECT C_VolumeID FROM t_volume WHERE" + VolumeClause(info, values);
    woxdba::CDBWork work(false);
    work.Run(label, sql, values);
    int id = 0;
    if (!work.st->Fetch())
        throw CIBPPExtensionException(label, "wrong volume ID", dbresult::BadValue);
    if (!work.st->Get(1, id))
        throw CIBPPExtensionException(label, "could not get source volume ID", dbresult::General);
    return id;
}

// The folder text of a folder path, relative to its volume root.
std::string FolderText(const char* path, const char* origin, const char* what) {
    // A path that cannot be taken apart is raised again as BadValue, with the calling operation
    // and the path in the message.
    try {
        return woxdba::CDBFileInfo(path, woxdba::CDBFileInfo::Folder).folder;
    } catch (const CIBPPExtensionException&) {
        throw CIBPPExtensionException(origin, std::string(what) + (path ? path : ""), dbresult::BadValue);
    }
}

// The id of the file entry a path names, 0 when it has none.
int32_t FileIDOf(const char* path) {
    const woxdba::CDBFileInfo info(path, woxdba::CDBFileInfo::Folder, true);
    if (info.location < woxdbvlLocalFixedHD || info.location > woxdbvlNetworkDrive)
        throw CIBPPExtensionException("CopyOrMoveFileEntry::GetFileID", "unexpected Locationtype!", dbresult::BadValue);
    return info.GetFileID(nullptr);
}

bool SameText(const char* a, const char* b) {
    return strcasecmp(a, b) == 0;
}

} // namespace

namespace woxdba {

void MoveLocalDir(const char* oldPath, const char* newPath) {
    MoveDir(SourceVolume("woxdba::MoveLocalDir: ", oldPath), oldPath, newPath);
}

// Gives each folder row below the old path its new text, volume and parent. The rows keep their
// ids, so file entries that refer to them follow without being rewritten.
void MoveDir(int32_t volumeID, const char* oldPath, const char* newPath) {
    // Both texts are worked out before the first write, so a wrong path leaves the records as they
    // were.
    const std::string from = FolderText(oldPath, "woxdba::MoveDir", "wrong old path: ");
    const std::string to = FolderText(newPath, "woxdba::MoveDir", "wrong new path: ");
    // The destination folder and its parents are recorded first.
    CDBDirectory* destination = new CDBDirectory(newPath);
    destination->AddRef();
    destination->Commit();
    destination->Release();
    const CDBFileInfo target(newPath);
    struct Row {
        int id;
        std::string folder;
        int location;
    };
    // The rows are collected and the reading unit ends before the first change, so the loop below
    // does not alter what an open cursor is reading.
    std::vector<Row> rows;
    {
        woxdba::CDBWork read(false);
        // The order puts a folder before its subfolders: when "/A/x/" is handled, "/A/" already
        // has its new text and can be found as the parent.
        read.Run("woxdba::MoveDir: ",
                 "SELECT C_DirectoryID,C_Directory,C_Location FROM T_Volume LEFT JOIN t_directory ON C_RefVolumeID = "
                 "C_VolumeID WHERE C_VolumeID=? AND " +
                     StartingWith("C_Directory") + " ORDER BY C_Directory",
                 {BoundInteger(volumeID), BoundText(from)});
        while (read.st->Fetch()) {
            Row r;
            if (read.st->Get(1, r.id) && read.st->Get(2, r.folder) && read.st->Get(3, r.location))
                rows.push_back(r);
        }
    }
    for (const Row& r : rows) {
        const bool clearInvisible = r.location != woxdbvlLocalFixedHD && target.location == woxdbvlLocalFixedHD;
        // Only the prefix is exchanged: with "/A/" moved to "/B/", the row "/A/x/" becomes
        // "/B/x/". Cutting by length also works where the row's letter case differs from the given
        // path.
        const std::string moved = to + r.folder.substr(from.size());
        woxdba::CDBWork work(true);
        // The volume clause is used in several statements below; its values are kept apart in v1
        // so that each list can insert them where the clause stands.
        CBoundValues v1;
        const std::string destinationVolume = VolumeClause(target, v1);
        CBoundValues values{BoundText(moved)};
        values.insert(values.end(), v1.begin(), v1.end());
        values.push_back(BoundText(r.folder));
        values.push_back(BoundInteger(volumeID));
        // Entries already recorded at the destination that a moved entry replaces.
        work.Run("woxdba::MoveDir: ",
                 "DELETE FROM T_Files WHERE C_RefDirectoryID=(SELECT C_DirectoryID FROM T_Directory WHERE C_Directory=? "
                 "AND C_RefVolumeID=(SELECT C_VolumeID FROM T_Volume WHERE" +
                     destinationVolume +
                     ")) AND C_RefFilenameID IN (SELECT C_RefFilenameID FROM T_Files WHERE C_RefDirectoryID=(SELECT "
                     "C_DirectoryID FROM T_Directory WHERE C_Directory=? AND C_RefVolumeID=?))",
                 values);
        // The other entries of a destination folder row join the moved folder.
        CBoundValues join{BoundInteger(r.id), BoundText(moved)};
        join.insert(join.end(), v1.begin(), v1.end());
        // This has to follow the delete above, or two entries with the same file name could meet
        // in one folder.
        work.Run("woxdba::MoveDir: ",
                 "UPDATE T_Files SET C_RefDirectoryID=? WHERE C_RefDirectoryID=(SELECT C_DirectoryID FROM T_Directory "
                 "WHERE C_Directory=? AND C_RefVolumeID=(SELECT C_VolumeID FROM T_Volume WHERE" +
                     destinationVolume + "))",
                 join);
        // Applies when a folder comes to a local fixed disk from another kind of location. The
        // mask -2 clears the lowest bit and keeps the rest, so 5 becomes 4.
        if (clearInvisible)
            work.Run("woxdba::MoveDir: ", "UPDATE T_Files SET C_FileFlags=bin_and(C_FileFlags,-2) WHERE C_RefDirectoryID=?",
                     {BoundInteger(r.id)});
        CBoundValues drop{BoundText(moved)};
        drop.insert(drop.end(), v1.begin(), v1.end());
        // The destination's old row goes only now, as the statements above find its files through
        // it. It must be gone before the update below gives the same text and volume to the moved
        // row.
        work.Run("woxdba::MoveDir: ",
                 "DELETE FROM T_Directory WHERE C_Directory=? AND C_RefVolumeID=(SELECT C_VolumeID FROM T_Volume WHERE" +
                     destinationVolume + ")",
                 drop);
        // The parent: the moved folder's parent folder at the destination, when it is no root.
        std::optional<int32_t> parent;
        if (moved.size() > 1) {
            // The search starts before the closing slash: for "/B/x/" it finds the slash at index
            // 2 and gives "/B/". The text "/" is a root and is kept out by the size check.
            const std::string parentText = moved.substr(0, moved.rfind('/', moved.size() - 2) + 1);
            CDBDirectory* p = new CDBDirectory(parentText, 0, target.root, target.volumeName, target.fileSystemName,
                                               target.serial, target.location, work.st);
            p->AddRef();
            int32_t id = -1;
            // A parent that is not recorded leaves the optional empty, and the row then gets null
            // as its parent.
            if (p->InDatabase() && p->GetDirectoryID(&id) >= 0)
                parent = id;
            p->Release();
        }
        CBoundValues update{BoundText(moved)};
        std::string sql = "UPDATE T_Directory SET C_Directory=?, C_RefParentDirID=";
        if (parent) {
            sql += "?";
            update.push_back(BoundInteger(*parent));
        } else {
            sql += "null";
        }
        sql += ", ";
        if (clearInvisible)
            sql += "C_DirectoryFlags=bin_and(C_DirectoryFlags,-2), ";
        sql += "C_RefVolumeID=(SELECT C_VolumeID FROM T_Volume WHERE" + destinationVolume +
               ") WHERE C_RefVolumeID=? AND  C_Directory=?";
        // The values follow the placeholders: new text, parent when there is one, destination
        // volume, then the old volume and old text that find the row.
        update.insert(update.end(), v1.begin(), v1.end());
        update.push_back(BoundInteger(volumeID));
        update.push_back(BoundText(r.folder));
        work.Run("woxdba::MoveDir: ", sql, update);
        // Each row is committed by itself. It no longer starts with the old text when the
        // destination lies outside the old folder, so a repeated call goes on with the rows that
        // are left.
        work.Commit();
    }
}

void CopyLocalDir(const char* oldPath, const char* newPath) {
    CopyDir(SourceVolume("woxdba::CopyLocalDir: ", oldPath), oldPath, newPath);
}

// Records a copy of each folder row of type 0 below the old path, then copies its file entries.
// The source rows stay unchanged.
void CopyDir(int32_t volumeID, const char* oldPath, const char* newPath) {
    const std::string from = FolderText(oldPath, "woxdba::CopyDir", "wrong old path: ");
    struct Row {
        int id, type;
        std::string folder;
        std::optional<int64_t> created;
    };
    std::vector<Row> rows;
    {
        woxdba::CDBWork read(false);
        read.Run("woxdba::CopyDir: ",
                 "SELECT C_DirectoryID,C_Directory,C_DirectoryType,C_FolderCreationTm FROM t_directory WHERE "
                 "C_RefVolumeID=? AND " +
                     StartingWith("C_Directory"),
                 {BoundInteger(volumeID), BoundText(from)});
        while (read.st->Fetch()) {
            Row r{};
            int64_t created = 0;
            if (!read.st->Get(1, r.id) || !read.st->Get(2, r.folder) || !read.st->Get(3, r.type) || r.type != 0)
                continue;
            // A missing creation time stays apart from a time of 0, and the copy is then made
            // without one.
            if (read.st->Get(4, created))
                r.created = created;
            rows.push_back(r);
        }
    }
    // The base stays a full path because CDBDirectory is given a path here, not a folder text.
    // With "/A/" copied to a base ending in "/B/", the row "/A/x/" gives that base followed by
    // "x/".
    std::string base = newPath;
    if (base.empty() || base.back() != '/')
        base += '/';
    for (const Row& r : rows) {
        woxdba::CDBWork work(true);
        const std::string copy = base + r.folder.substr(from.size());
        CDBDirectory* folder = new CDBDirectory(copy.c_str());
        folder->AddRef();
        // The time is set before the id is asked for, so that it is known if that call has to
        // record the folder.
        if (r.created)
            folder->SetFolderCreationTime(&*r.created);
        int32_t id = -1;
        int32_t rc = 0;
        // The reference is counted by hand, so it is released on the exception path as well.
        try {
            rc = folder->GetDirectoryID(&id, work.st);
        } catch (...) {
            folder->Release();
            throw;
        }
        folder->Release();
        if (rc < 0)
            throw CIBPPExtensionException("woxdba::CopyLocalDir", "NewDir.GetDirectoryID_insert failed", dbresult::General);
        // The source folder's id comes first, the copy's id second.
        work.Run("woxdba::CopyLocalDir: ", "EXECUTE PROCEDURE SP_COPY_DIRECTORY2(?,?)", {BoundInteger(r.id), BoundInteger(id)});
        work.Commit();
    }
}

void RemoveDir(const char* path) {
    const CDBFileInfo info(path, CDBFileInfo::Folder, true);
    // The folder prefix is bound first and the volume's values after it; both statements below
    // have their placeholders in that order and share the list.
    CBoundValues values{BoundText(info.folder)};
    const std::string volume = VolumeClause(info, values);
    woxdba::CDBWork work(true);
    // File entries go first because they are found through their folder rows; with those rows
    // deleted, the inner select would find nothing. The prefix match takes in the subfolders.
    work.Run("woxdba::RemoveDir: ",
             "DELETE FROM T_Files WHERE C_RefDirectoryID IN (SELECT C_DirectoryID FROM T_Directory WHERE " +
                 StartingWith("C_Directory") + " AND C_RefVolumeID=(SELECT C_VolumeID FROM T_Volume WHERE" + volume +
                 "))",
             values);
    work.Run("woxdba::RemoveDir: ",
             "DELETE FROM T_Directory WHERE " + StartingWith("C_Directory") +
                 " AND C_RefVolumeID=(SELECT C_VolumeID FROM T_Volume WHERE " + volume + ")",
             values);
    work.Commit();
}

// A path ending in "/" is a folder, any other a file. Without a new path the records are removed;
// with one, mode 1 moves and any other mode copies. An empty path, or a new path that differs at
// most in letter case, returns 0 with no change; combinations that cannot happen return BadValue.
int32_t ReflectFileOperation(const char* path, const char* newPath, int mode) {
    if (!path || !*path)
        return 0;
    const bool isFile = path[std::strlen(path) - 1] != '/';
    const bool hasNew = newPath && *newPath;
    std::string target = hasNew ? newPath : "";
    if (hasNew && SameText(path, newPath))
        return 0;
    // For example, "/a/song.mp3" with the destination "/b/" becomes "/b/song.mp3". The length is
    // checked again because the name was added here.
    if (isFile && hasNew && target.back() == '/') {
        // A folder as destination: the file keeps its name there.
        target += PathFindFileNameA(path);
        if (target.size() > kMaxPathChars)
            return dbresult::BadValue;
    }
    if (!isFile && hasNew && target.back() != '/')
        return dbresult::BadValue; // a folder cannot become a file
    // Nor can it go below itself: no file system moves or copies a folder into its own subtree,
    // and the records would lose their parents.
    if (!isFile && hasNew && strncasecmp(target.c_str(), path, std::strlen(path)) == 0)
        return dbresult::BadValue;
    // A retry runs the whole operation from its start, so ids and rows are read again and not
    // carried over from the failed attempt.
    return WithRetries([&] {
        if (isFile && hasNew)
            CopyOrMoveFile(path, target.c_str(), mode);
        else if (isFile)
            RemoveFileEntry(path);
        else if (hasNew && mode == 1)
            MoveLocalDir(path, target.c_str());
        else if (hasNew)
            CopyLocalDir(path, target.c_str());
        else
            RemoveDir(path);
        return 0;
    });
}

} // namespace woxdba

void CopyOrMoveFile(const char* path, const char* newPath, int mode) {
    const int32_t id = FileIDOf(path);
    if (id)
        CopyOrMoveFileEntry(id, newPath, mode);
}

// The new path must name a file: "/b/song.mp3" is split into the folder "/b/", with its slash
// kept, and the name "song.mp3".
void CopyOrMoveFileEntry(int32_t fileID, const char* newPath, int mode) {
    std::string folderPath = newPath;
    const std::string name = PathFindFileNameA(newPath);
    folderPath.resize(folderPath.size() - name.size());
    woxdba::CDBWork work(true);
    woxdba::CDBDirectory* folder = new woxdba::CDBDirectory(folderPath.c_str());
    folder->AddRef();
    int32_t folderID = -1, flags = 0;
    int32_t rc = 0;
    try {
        // The folder's flags are read while the object is still held, since the move below copies
        // two of them into the entry.
        rc = folder->GetDirectoryID(&folderID, work.st);
        if (rc >= 0)
            rc = folder->GetFlags(&flags);
    } catch (...) {
        folder->Release();
        throw;
    }
    folder->Release();
    // Without a folder id there is nowhere to put the entry; the call ends without an exception
    // and the entry stays as it is.
    if (rc < 0) {
        work.Commit();
        return;
    }
    work.Run("CopyOrMoveFileEntry : ", "EXECUTE PROCEDURE SP_GET_FILENAMEID(?)", {BoundText(name)});
    int nameID = 0;
    work.st->Get(1, nameID);
    if (mode == 1) {
        // An entry already at the destination is replaced; the moved one keeps its id.
        work.Run("CopyOrMoveFileEntry : ", "DELETE FROM T_Files WHERE C_RefDirectoryID=? AND C_RefFilenameID=? AND C_FileID<>?",
                 {BoundInteger(folderID), BoundInteger(nameID), BoundInteger(fileID)});
        // The mask -4 clears the entry's two lowest flag bits, and the folder's own two take their
        // place: entry flags 13 and folder flags 2 give 12, then 14.
        work.Run("CopyOrMoveFileEntry : ",
                 "UPDATE T_Files SET C_RefFileNameID=?, C_RefDirectoryID=?, C_FileFlags=bin_or(bin_and(C_FileFlags,-4),?) "
                 "WHERE C_FileID=?",
                 {BoundInteger(nameID), BoundInteger(folderID), BoundInteger(flags & 3), BoundInteger(fileID)});
    } else {
        work.Run("CopyOrMoveFileEntry : ", "EXECUTE PROCEDURE SP_COPY_ENTRY(?,?,?)",
                 {BoundInteger(fileID), BoundInteger(folderID), BoundInteger(nameID)});
    }
    work.Commit();
}

void RemoveFileEntry(const char* path) {
    // The look-up comes before the write unit, so a path without an entry starts no write
    // transaction.
    const int32_t id = FileIDOf(path);
    if (!id)
        return;
    woxdba::CDBWork work(true);
    work.Run("RemoveFileEntry : ", "DELETE FROM T_Files WHERE C_FILEID=?", {BoundInteger(id)});
    work.Commit();
}
