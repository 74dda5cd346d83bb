#include "SplitPath.h"

#include "win32/crt.h"
#include "win32/shellpath.h"

namespace {

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

bool EndsWithSeparator(const CString& text) {
    return !text.IsEmpty() && IsSeparator(text[text.GetLength() - 1]);
}

// The last position of '/' or '\\' in text, -1 for none; first instead of last when asked.
int FindSeparator(const CString& text, bool last) {
    const int slash = last ? text.ReverseFind('/') : text.Find('/');
    const int backslash = last ? text.ReverseFind('\\') : text.Find('\\');
    if (slash < 0 || backslash < 0)
        return slash < 0 ? backslash : slash;
    return last ? std::max(slash, backslash) : std::min(slash, backslash);
}

} // namespace

void CSplitPath::Assign(const CSplitPath& other) {
    m_drive = other.m_drive;
    m_directory = other.m_directory;
    m_fileName = other.m_fileName;
    m_extension = other.m_extension;
    m_fullPath = other.m_fullPath;
}

void CSplitPath::Set(const CString& path) {
    m_drive.Empty();
    m_directory.Empty();
    m_fileName.Empty();
    m_extension.Empty();
    if (path.IsEmpty()) {
        m_fullPath.Empty();
        return;
    }
    if (PathIsUNCA(path)) {
        if (PathIsUNCServerA(path) || PathIsUNCServerShareA(path)) {
            m_drive = path;
            if (PathIsUNCServerShareA(path))
                m_directory = "/";
        } else {
            const LPCSTR afterRoot = PathSkipRootA(path);
            const int root = afterRoot ? std::max(0, static_cast<int>(afterRoot - path.GetString()) - 1) : 0;
            m_drive = path.Left(root);
            SplitNative(path.Mid(root), true);
        }
    } else if (PathIsURLA(path)) {
        SplitURL(path);
    } else {
        SplitNative(path, false);
    }
    m_fullPath = m_drive + m_directory + m_fileName + m_extension;
}

void CSplitPath::SplitNative(const CString& path, bool dropDrive) {
    char drive[_MAX_DRIVE], dir[_MAX_DIR], name[_MAX_FNAME], ext[_MAX_EXT];
    _splitpath(path, drive, dir, name, ext);
    if (!dropDrive)
        m_drive = drive;
    m_directory = dir;
    m_fileName = name;
    m_extension = ext;
}

void CSplitPath::SplitURL(const CString& url) {
    const int a = url.Find("://");
    const CString rest = url.Mid(a + 3);
    const int b = FindSeparator(rest, false);
    if (b < 0) {
        m_drive = url;
        return;
    }
    const int c = FindSeparator(rest, true);
    int d = rest.ReverseFind('.');
    if (d < c)
        d = -1;
    m_drive = url.Left(a + 3 + b);
    m_directory = rest.Mid(b, c - b + 1);
    if (c + 1 < rest.GetLength()) {
        // A last component that begins with its only dot is kept whole as the extension, as
        // the native split keeps it.
        if (d == c + 1)
            m_extension = rest.Mid(d);
        else
            m_fileName = d >= 0 ? rest.Mid(c + 1, d - c - 1) : rest.Mid(c + 1);
        if (d > c + 1)
            m_extension = rest.Mid(d);
    }
}

void CSplitPath::Make(const CString& driveIn, const CString& directoryIn, const CString& fileNameIn,
                      const CString& extensionIn) {
    CString drive = driveIn, directory = directoryIn, fileName = fileNameIn, extension = extensionIn;
    if (EndsWithSeparator(directory)) {
        directory.TrimRight("/\\");
        // The root alone stays the root: a native path has no drive to stand for it.
        if (directory.IsEmpty())
            directory = "/";
    }
    directory.TrimRight();
    if (!directory.IsEmpty() && !EndsWithSeparator(directory))
        directory += '/';
    if (!drive.IsEmpty()) {
        if (directory.IsEmpty())
            directory = "/";
        if (!IsSeparator(directory[0]))
            directory.Insert(0, '/');
        const bool unc = PathIsUNCA(drive), url = PathIsURLA(drive);
        // A native drive is the root of a mount: the directory's separator joins them.
        if (!unc && !url)
            drive.TrimRight("/\\");
        if (unc && EndsWithSeparator(drive))
            directory.TrimLeft("/\\");
    }
    if (!extension.IsEmpty() && extension[0] != '.')
        extension.Insert(0, '.');
    fileName.TrimLeft();
    Set(drive + directory + fileName + extension);
}

void CSplitPath::Make(LPCSTR drive, LPCSTR directory, LPCSTR fileName, LPCSTR extension) {
    Make(CString(drive ? drive : ""), CString(directory ? directory : ""), CString(fileName ? fileName : ""),
         CString(extension ? extension : ""));
}

bool CSplitPath::GetParts(CString& drive, CString& directory, CString& fileName, CString& extension) const {
    drive = m_drive;
    directory = m_directory;
    fileName = m_fileName;
    extension = m_extension;
    return true;
}

void CSplitPath::SetFileName(const CString& nameWithExtension) {
    const int dot = nameWithExtension.ReverseFind('.');
    if (dot < 0)
        Make(m_drive, m_directory, nameWithExtension, CString());
    else
        Make(m_drive, m_directory, nameWithExtension.Left(dot), nameWithExtension.Mid(dot));
}

void CSplitPath::SetDrive(const CString& drive) {
    Make(drive, m_directory, m_fileName, m_extension);
}

bool CSplitPath::Canonicalize() {
    if (m_directory.IsEmpty() || (m_directory.GetLength() == 1 && IsSeparator(m_directory[0])))
        return false;
    char buffer[MAX_PATH];
    if (!PathCanonicalizeA(buffer, m_directory))
        return false;
    CString directory(buffer);
    if (!EndsWithSeparator(directory))
        directory += '/';
    m_directory = directory;
    m_fullPath = m_drive + m_directory + m_fileName + m_extension;
    return true;
}

bool CSplitPath::IsUNC() const {
    return PathIsUNCA(m_fullPath) != FALSE;
}
