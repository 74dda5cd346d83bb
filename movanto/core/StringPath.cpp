/*
 * Keeps a full path and its four part buffers in step. A new path text goes through Split, which
 * fills the buffers from it; the part setters write the buffers and call Rebuild, which joins them
 * and splits the result again. The part getters read only the buffers, so a change to m_path has
 * to be followed by Split. Parsing and joining are left to pathparts.
 */
#include "core/StringPath.h"

#include "core/PathParts.h"

#include <cstring>
#include <string>

namespace {

// Cuts a value that doesn't fit, without telling the caller: the drive field with N = 3 takes at
// most two characters and the terminator.
template <size_t N> void SetField(char (&field)[N], const std::string& value) {
    const size_t n = value.size() < N ? value.size() : N - 1;
    std::memcpy(field, value.data(), n);
    field[n] = '\0';
}

} // namespace

CStringPath::CStringPath() {
    ClearParts();
}

CStringPath::CStringPath(const char* path) : m_path(path ? path : "") {
    Split();
}

CStringPath::CStringPath(const CStringPath& other) : m_path(other.m_path) {
    Split();
}

CStringPath& CStringPath::operator=(const CStringPath& other) {
    if (this != &other) {
        m_path = other.m_path;
        Split();
    }
    return *this;
}

CStringPath& CStringPath::operator=(const char* path) {
    SetPath(path);
    return *this;
}

CStringPath::~CStringPath() = default;

void CStringPath::SetPath(const char* path) {
    m_path = path ? path : "";
    Split();
}

void CStringPath::ClearParts() {
    m_drive[0] = m_folder[0] = m_name[0] = m_extension[0] = '\0';
}

void CStringPath::Split() {
    ClearParts();
    pathparts::Parts p;
    if (!pathparts::Split(m_path, p))
        return;
    // This holds for extensionless files as well: "/a/README" becomes "/a/README/". An empty name
    // skips the step, so no second separator is added to a folder path.
    if (!p.name.empty() && p.ext.empty()) {
        // A last component without an extension is a folder.
        m_path += '/';
        if (!pathparts::Split(m_path, p))
            return;
    }
    SetField(m_drive, p.drive);
    SetField(m_folder, p.dir);
    SetField(m_name, p.name);
    SetField(m_extension, p.ext);
}

// The joined text passes through the folder rule in Split, so parts can move: folder "/a/" with
// name "b" and no extension ends as folder "/a/b/" with an empty name.
void CStringPath::Rebuild() {
    m_path = pathparts::Make(m_drive, m_folder, m_name, m_extension).c_str();
    Split();
}

CString CStringPath::GetDrive() const {
    return CString(m_drive);
}
CString CStringPath::GetDirectory() const {
    return CString(m_folder);
}
CString CStringPath::GetExtension() const {
    return CString(m_extension);
}
CString CStringPath::GetTitle() const {
    return CString(m_name);
}

CString CStringPath::GetFolder() const {
    return CString((std::string(m_drive) + m_folder).c_str());
}

CString CStringPath::GetFileName() const {
    return CString((std::string(m_name) + m_extension).c_str());
}

CString CStringPath::GetLastFolderName(bool trim) const {
    std::string s = std::string(m_drive) + m_folder;
    // Without this the search below would find the closing separator and give an empty name.
    // "/music/rock/" gives "rock"; "C:/" shrinks to "C:", has no separator left and gives an empty
    // text.
    if (pathparts::EndsWithSep(s))
        s.pop_back();
    const size_t sep = s.find_last_of("/\\");
    if (sep == std::string::npos)
        return CString();
    std::string name = s.substr(sep + 1);
    if (trim) {
        const size_t first = name.find_first_not_of(" \t");
        const size_t last = name.find_last_not_of(" \t");
        name = first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
    }
    return CString(name.c_str());
}

bool CStringPath::SetDrive(const char* drive) {
    const char* d = drive ? drive : "";
    // Too long a drive is refused here, since SetField would silently cut it.
    if (std::strlen(d) > 2)
        return false;
    SetField(m_drive, d);
    Rebuild();
    return true;
}

bool CStringPath::SetFolder(const char* path) {
    pathparts::Parts p;
    // The checks come before the first write, so a refused path changes nothing. pathparts::Split
    // is called directly, without the folder rule of this class: the "b" of "/a/b" counts as a
    // name and is dropped, so a folder should be passed with its closing separator.
    if (path == nullptr || std::strlen(path) >= pathparts::kPathMax || !pathparts::Split(path, p))
        return false;
    SetField(m_drive, p.drive);
    SetField(m_folder, p.dir);
    Rebuild();
    return true;
}

bool CStringPath::SetFileName(const char* fileName) {
    pathparts::Parts p;
    if (fileName == nullptr || std::strlen(fileName) >= 512 || !pathparts::Split(fileName, p))
        return false;
    // A drive or folder in the given text is ignored; the current ones stay.
    SetField(m_name, p.name);
    SetField(m_extension, p.ext);
    Rebuild();
    return true;
}

bool CStringPath::SetName(const char* name) {
    const char* n = name ? name : "";
    if (std::strlen(n) >= pathparts::kNameMax)
        return false;
    // The text is stored unparsed and the current extension is kept. Null empties the name.
    SetField(m_name, n);
    Rebuild();
    return true;
}
