// One path split into drive, directory, file name and extension, with the joined full path. Three
// forms: native paths (no drive; the directory keeps its leading and trailing separator), network
// paths ("//server/share" is the drive) and URLs ("scheme://host" is the drive).
#pragma once

#include <afxstr.h>

class CSplitPath {
public:
    CSplitPath() = default;
    CSplitPath(LPCSTR path) { Set(path); }
    CSplitPath(const CString& path) { Set(path); }
    virtual ~CSplitPath() = default;

    virtual void Assign(const CSplitPath& other);
    virtual void Set(const CString& path);
    virtual void Set(LPCSTR path) { Set(CString(path ? path : "")); }

    // Normalises the parts (separators around the directory, the extension's dot, the name's
    // leading blanks), joins them and splits the result again.
    void Make(const CString& drive, const CString& directory, const CString& fileName, const CString& extension);
    void Make(LPCSTR drive, LPCSTR directory, LPCSTR fileName, LPCSTR extension);
    bool GetParts(CString& drive, CString& directory, CString& fileName, CString& extension) const;
    // The name with its extension; the part from its last dot on becomes the extension.
    void SetFileName(const CString& nameWithExtension);
    void SetDrive(const CString& drive);

    const CString& GetDrive() const { return m_drive; }
    const CString& GetDirectory() const { return m_directory; }
    const CString& GetExtension() const { return m_extension; }
    const CString& GetFullPath() const { return m_fullPath; }
    CString GetFolderPath() const { return m_drive + m_directory; }
    CString GetFileName() const { return m_fileName + m_extension; }
    const CString& GetFileTitle() const { return m_fileName; }

    // Removes "." and ".." from the directory; false (nothing changed) for an empty or root
    // directory or a result of MAX_PATH characters or more.
    bool Canonicalize();
    bool IsUNC() const;

private:
    void SplitNative(const CString& path, bool dropDrive);
    void SplitURL(const CString& url);
    CString m_drive, m_directory, m_fileName, m_extension, m_fullPath;
};
