// The recent-file list, kept in the settings section "Recent File List" as "File1".."FileN".
#pragma once

#include <afx.h>

class CRecentFileList {
public:
    explicit CRecentFileList(int size = 4);
    // Loads the list from the settings (missing keys end it).
    void ReadList();
    // Writes every entry and removes the keys of empty places.
    bool WriteList() const;
    // Moves the path to the front (an entry that names the same file is removed first).
    void Add(const char* path);
    void Remove(int index);
    // Removes every entry that names the path; false when none did.
    bool Remove(const char* path);
    int GetSize() const { return m_size; }
    int GetCount() const { return m_paths.GetSize(); }
    CString operator[](int index) const { return m_paths[index]; }

private:
    int m_size;
    CStringArray m_paths;
};

// The program's list (created at start-up step 5); null before.
CRecentFileList* GetRecentFileListObject();
void CreateRecentFileList();
void DestroyRecentFileList();
// Adds to the program's list and writes it; nothing before the list exists or for an empty path.
void AddToRecentFileList(const char* path);
// Removes the path from the program's list (a file that is gone) and writes the list.
void RemoveFromRecentFileList(const char* path);
// The recently used files, most recent first.
void GetRecentFileList(CStringArray& out);
