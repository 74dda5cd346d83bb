// Folder records: one row of T_Directory with its volume, looked up from a path or its parts,
// written with its missing parents through SP_GET_DIRID, with pending flag, time and user changes.
#pragma once

#include "Filesys.h"
#include "SplitPath.h"
#include "ibpp/ibpp.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class IWOXDBA {
public:
    virtual int32_t AddRef() = 0;
    virtual int32_t Release() = 0;

protected:
    virtual ~IWOXDBA() = default;
};

namespace woxdba {
// The reference count of a library object: the maker takes the first reference, the last
// release deletes it.
template <class Interface> class CCounted : public Interface {
public:
    int32_t AddRef() override { return ++m_refs; }
    int32_t Release() override {
        const int32_t left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    ~CCounted() override = default;

private:
    std::atomic<int32_t> m_refs{0};
};
} // namespace woxdba

class IWOXDBVolume : public IWOXDBA {
public:
    virtual int32_t GetLocation(int32_t* location) = 0;
    virtual int32_t GetVolumeSerial(int32_t* serial) = 0;
    virtual int32_t GetVolumeName(std::string& name) = 0;
    virtual int32_t GetFileSystemName(std::string& name) = 0;
    virtual int32_t GetDrive(CSplitPath& path) = 0;
    virtual int32_t GetDrive(std::string& root) = 0;
    virtual int32_t GetUNCName(std::string& name) = 0;
    virtual int32_t GetVolumeID(int32_t* id) = 0;
};

class IWOXDBDirectory : public IWOXDBVolume {
public:
    virtual int32_t GetDirectory(std::string& folder) = 0;
    virtual int32_t GetPath(CSplitPath& path) = 0;
    virtual int32_t GetPath(std::string& path) = 0;
    virtual int32_t GetDirectoryType(int32_t* type) = 0;
    virtual int32_t GetFlags(int32_t* flags) = 0;
    virtual int32_t GetDirectoryID(int32_t* id) = 0;
    virtual int32_t GetFolderCreationTime(int64_t* time) = 0;
    virtual int32_t SetFolderCreationTime(const int64_t* time) = 0;
    virtual int32_t SetUserAssignment(int32_t assign, int32_t recursive) = 0;
    virtual int32_t IsOwnedByCurrentUser(int32_t* owned) = 0;
    virtual int32_t GetUserName(std::string& name) = 0;
    virtual int32_t GetOtherUsers(int32_t* onlyCurrentUser, std::string* names) = 0;
    virtual int32_t SetFlags(int32_t mask) = 0;
    virtual int32_t ClearFlags(int32_t mask) = 0;
    virtual int32_t Commit() = 0;
    virtual int32_t DeleteRecord() = 0;
};

namespace woxdba {

// Directory flags.
constexpr int32_t kDirInvisible = 0x1;
constexpr int32_t kDirHidden = 0x2;
constexpr int32_t kDirExcluded = 0x20;
// Directory type of a record that may stand for a file.
constexpr int32_t kDirTypeMayBeFile = 2;

class CDBDirectory : public CCounted<IWOXDBDirectory> {
public:
    // From a path naming a folder (a trailing '/' optional). Throws CIBPPExtensionException
    // 0x8000000B for a path the catalogue cannot hold.
    explicit CDBDirectory(const char* path);
    // From parts, looked up on the caller's statement.
    CDBDirectory(const std::string& folder, int32_t type, const std::string& drive, const std::string& volumeName,
                 const std::string& fileSystemName, int32_t serial, int location, IBPP::Statement& statement);
    // From the current row of a statement that selected kSelectList.
    explicit CDBDirectory(IBPP::Statement& row);

    static const char* const kSelectList;

    int32_t GetLocation(int32_t* location) override;
    int32_t GetVolumeSerial(int32_t* serial) override;
    int32_t GetVolumeName(std::string& name) override;
    int32_t GetFileSystemName(std::string& name) override;
    int32_t GetDrive(CSplitPath& path) override;
    int32_t GetDrive(std::string& root) override;
    int32_t GetUNCName(std::string& name) override;
    int32_t GetVolumeID(int32_t* id) override;
    int32_t GetDirectory(std::string& folder) override;
    int32_t GetPath(CSplitPath& path) override;
    int32_t GetPath(std::string& path) override;
    int32_t GetDirectoryType(int32_t* type) override;
    int32_t GetFlags(int32_t* flags) override;
    int32_t GetDirectoryID(int32_t* id) override;
    int32_t GetFolderCreationTime(int64_t* time) override;
    int32_t SetFolderCreationTime(const int64_t* time) override;
    int32_t SetUserAssignment(int32_t assign, int32_t recursive) override;
    int32_t IsOwnedByCurrentUser(int32_t* owned) override;
    int32_t GetUserName(std::string& name) override;
    int32_t GetOtherUsers(int32_t* onlyCurrentUser, std::string* names) override;
    int32_t SetFlags(int32_t mask) override;
    int32_t ClearFlags(int32_t mask) override;
    int32_t Commit() override;
    int32_t DeleteRecord() override;

    int32_t GetStatus() const { return m_status; }
    bool InDatabase() const { return m_inDatabase; }
    // Writes the record (and its missing parents) and its pending changes on the caller's
    // statement; exceptions leave it.
    void Commit(IBPP::Statement& statement);
    int32_t GetDirectoryID(int32_t* id, IBPP::Statement& statement);

protected:
    ~CDBDirectory() override = default;

private:
    CDBDirectory() = default;
    void Init(const std::string& folder, int32_t type, const std::string& drive, const std::string& volumeName,
              const std::string& fileSystemName, int32_t serial, int location, IBPP::Statement& statement);
    void Lookup(IBPP::Statement& statement);
    void ReadRow(IBPP::Statement& row);
    static std::string ParentOf(const std::string& folder);

    std::string m_directory, m_drive, m_volumeName, m_fileSystemName;
    int32_t m_directoryType = 0, m_flags = 0, m_flagsToSet = 0, m_flagsToClear = 0, m_volumeSerial = 0;
    int32_t m_status = 0;
    int m_location = 0;
    int32_t m_directoryID = -1, m_volumeID = -1;
    bool m_inDatabase = false;
    std::optional<int64_t> m_creationTime, m_newCreationTime;
    int32_t m_parentExcluded = 0;
    std::optional<bool> m_ownedByCurrentUser, m_newUserAssignment;
    bool m_assignRecursively = false;
    std::optional<std::string> m_userName;
};

} // namespace woxdba

class IWOXDBDirIterator : public IWOXDBA {
public:
    virtual int32_t Execute() = 0;
    virtual int32_t Fetch(IWOXDBDirectory** out) = 0;
};

namespace woxdba {

// The recorded folders of one folder's subtree on its volume, the folder itself among them.
class CDBDirIterator : public CCounted<IWOXDBDirIterator> {
public:
    explicit CDBDirIterator(IWOXDBDirectory* folder);
    int32_t Execute() override;
    // 0 and a new folder record; 0x80000000 at the end or on a failure.
    int32_t Fetch(IWOXDBDirectory** out) override;

protected:
    ~CDBDirIterator() override = default;

private:
    IBPP::Transaction m_tr;
    IBPP::Statement m_st;
    std::string m_sql;
    CBoundValues m_values;
};

// The recorded folders whose path holds text as the database compares CONTAINING (case aside),
// each as its id and its path, read from the folder table alone; 0, else the failure's code.
int32_t FindFoldersContaining(const std::string& text, std::vector<std::pair<int32_t, std::string>>* found);

} // namespace woxdba
