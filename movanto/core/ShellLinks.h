// Shortcuts and the properties of a file.
//
// A shortcut is a desktop entry file (freedesktop.org "Desktop Entry"), which the desktop and
// file managers show and open like the system's own launchers; a link path ending in ".lnk" is
// kept as a ".desktop" file of the same name. The fields the desktop entry has no key for (icon
// index, hot key, show command, the exact target and arguments) are kept in "X-Movanto-" keys so
// that a shortcut reads back exactly as it was written.
#pragma once

#include <afx.h>
#include <windows.h>

struct ShortcutData {
    CString linkPath;
    CString targetPath;
    CString workingFolder;
    CString description;
    CString iconPath;
    CString arguments;
    int32_t iconIndex = 0;
    WORD hotKey = 0;
    int32_t showCommand = 0;
};

class CShortcut : public CObject {
public:
    CShortcut();
    CShortcut(const char* linkPath, BOOL load);
    ~CShortcut() override;

    // Fills every field from the link file; FALSE at the first field that cannot be read (the
    // fields read before it stay filled). A shortcut without a usable icon gives FALSE.
    BOOL Load();
    // Sets every field, marks the shortcut changed and saves it.
    BOOL Assign(const ShortcutData& data);
    // Writes the link when it was changed (a new file beside it, then renamed over it).
    BOOL Save();

    const CString& GetLinkPath() const { return m_linkPath; }
    CString GetTarget() const { return m_targetPath; }
    const CString& GetWorkingFolder() const { return m_workingFolder; }
    const CString& GetDescription() const { return m_description; }
    const CString& GetIconPath() const { return m_iconPath; }
    const CString& GetArguments() const { return m_arguments; }
    int32_t GetIconIndex() const { return m_iconIndex; }
    WORD GetHotKey() const { return m_hotKey; }
    int32_t GetShowCommand() const { return m_showCommand; }
    BOOL IsModified() const { return m_modified; }

private:
    BOOL m_modified = FALSE;
    CString m_linkPath;
    CString m_targetPath, m_workingFolder, m_description, m_iconPath, m_arguments;
    int32_t m_iconIndex = 0;
    WORD m_hotKey = 0;
    int32_t m_showCommand = 0;
};

// The file-system item behind a path, as the shell's identifier lists stand for one.
struct ITEMIDLIST;
typedef ITEMIDLIST* LPITEMIDLIST;

class CShellFolderHelper {
public:
    CShellFolderHelper();
    ~CShellFolderHelper();
    void Release();
    // The item of an existing path (at most MAX_PATH characters), or null. Freed with FreeIDList.
    LPITEMIDLIST PathToIDList(const char* path, HWND hwnd);
    void FreeIDList(LPITEMIDLIST list);
    // Shows the file's properties (name, folder, kind, size, dates, rights) in a message box;
    // a path that cannot be converted shows "Error converting items to an ITEMIDLIST\n".
    void ShowProperties(const char* path, HWND hwnd);
};

// The text ShowProperties shows for an item.
CString DescribeItemProperties(const LPITEMIDLIST item);
