// A path text with its drive, folder, name and extension kept in step, and the variant that knows
// the localized display names of folders.
#pragma once

#include <windows.h>
#include <afx.h>

class CStringPath {
public:
    enum { kDriveSize = 3, kFolderSize = 256, kNameSize = 256, kExtensionSize = 256 };

    CStringPath();
    explicit CStringPath(const char* path);
    CStringPath(const CStringPath& other);
    CStringPath& operator=(const CStringPath& other);
    CStringPath& operator=(const char* path);
    virtual ~CStringPath();

    // The full path.
    const CString& GetPath() const { return m_path; }
    void SetPath(const char* path);
    operator const char*() const { return m_path; }

    // Splits the full path into the parts. A last component without an extension is taken as a
    // folder: a separator is appended to the full path and it is split again.
    void Split();
    void ClearParts();

    CString GetDrive() const;
    CString GetDirectory() const;
    CString GetExtension() const;
    CString GetFolder() const;   // drive and folder
    CString GetFileName() const; // name and extension
    CString GetTitle() const;    // the name alone
    // The last component of drive plus folder; blanks trimmed with trim; empty without a separator.
    CString GetLastFolderName(bool trim) const;

    // Each setter rebuilds the full path from the parts and splits it again.
    bool SetDrive(const char* drive);       // at most 2 characters
    bool SetFolder(const char* path);       // drive and folder of a path shorter than 260
    bool SetFileName(const char* fileName); // name and extension of a text shorter than 512
    bool SetName(const char* name);         // the name alone, shorter than 256

protected:
    void Rebuild();

    CString m_path;
    char m_drive[kDriveSize];
    char m_folder[kFolderSize];
    char m_name[kNameSize];
    char m_extension[kExtensionSize];
};

// Knows the localized display names of folders. Here the shell has none of its own: a folder's
// "desktop.ini" may give a plain LocalizedResourceName; module references are never loaded.
class CWOXLocalizedPath : public CStringPath {
public:
    CWOXLocalizedPath();
    explicit CWOXLocalizedPath(const char* path);
    CWOXLocalizedPath(const CWOXLocalizedPath& other);
    CWOXLocalizedPath& operator=(const CWOXLocalizedPath& other) = default;
    ~CWOXLocalizedPath() override;

    // The folder path with its last component replaced by the localized name; empty when there
    // is none. Answers are cached per folder for all instances.
    CString GetLocalizedPath() const;
    // The last component of the localized path (empty when there is none).
    CString GetLocalizedName() const;

    // Live instances (diagnostics and tests).
    static LONG GetInstanceCount();

private:
    static void AddInstance();
};
