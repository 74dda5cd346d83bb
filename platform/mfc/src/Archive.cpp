// CArchive over CFile and the registry of the classes it creates by name.
#include "afxarchive.h"

#include <algorithm>
#include <cstring>
#include <mutex>

IMPLEMENT_DYNAMIC(CArchiveException, CException)

namespace {

// The causes' texts, in the program's language.
const char* const kArchiveCauseText[] = {
    "Aucune erreur dans l'archive %s.",
    "Erreur inattendue dans l'archive %s.",
    "Écriture impossible : l'archive %s est ouverte en lecture.",
    "Fin de fichier inattendue en lisant l'archive %s.",
    "Lecture impossible : l'archive %s est ouverte en écriture.",
    "Format de données non valide dans l'archive %s.",
    "Classe inattendue dans l'archive %s.",
    "Version de données non prise en charge dans l'archive %s.",
};

constexpr WORD kNullTag = 0;
constexpr WORD kNewClassTag = 0xFFFF;
constexpr WORD kClassTag = 0x8000;
constexpr WORD kBigObjectTag = 0x7FFF;
constexpr DWORD kBigClassTag = 0x80000000u;
constexpr UINT kMaxClassName = 64;
constexpr size_t kReadChunk = 64 * 1024;

std::mutex& RegistryLock() {
    static std::mutex m;
    return m;
}
std::vector<const CRuntimeClass*>& Registry() {
    static std::vector<const CRuntimeClass*> classes;
    return classes;
}

} // namespace

CArchiveException::CArchiveException(int cause, LPCTSTR fileName) : m_cause(cause), m_strFileName(fileName) {}

BOOL CArchiveException::GetErrorMessage(LPTSTR error, UINT maxError, PUINT helpContext) const {
    if (helpContext)
        *helpContext = static_cast<UINT>(m_cause);
    if (!error || maxError == 0)
        return FALSE;
    const int cause = (m_cause >= none && m_cause <= badSchema) ? m_cause : genericException;
    CString text;
    text.Format(kArchiveCauseText[cause], m_strFileName.IsEmpty() ? "sans nom" : static_cast<LPCSTR>(m_strFileName));
    lstrcpynA(error, text, static_cast<int>(maxError));
    return TRUE;
}

void AfxThrowArchiveException(int cause, LPCTSTR fileName) {
    throw new CArchiveException(cause, fileName);
}

void AfxRegisterSerialClass(const CRuntimeClass* runtimeClass) {
    std::lock_guard<std::mutex> g(RegistryLock());
    Registry().push_back(runtimeClass);
}

const CRuntimeClass* AfxFindSerialClass(const char* className) {
    std::lock_guard<std::mutex> g(RegistryLock());
    for (const CRuntimeClass* c : Registry())
        if (className && std::strcmp(c->m_lpszClassName, className) == 0)
            return c;
    return nullptr;
}

CArchive::CArchive(CFile* file, UINT mode, int bufferSize, void*) : m_pFile(file), m_nMode(mode) {
    if (file)
        m_strFileName = file->GetFilePath();
    m_out.reserve(static_cast<size_t>(std::max(bufferSize, 512)));
}

CArchive::~CArchive() {
    if (m_bClosed || !m_pFile)
        return;
    if (IsStoring() && !(m_nMode & bNoFlushOnDelete)) {
        try {
            Flush();
        } catch (CException* e) {
            e->Delete(); // a destructor throws nothing: the caller's Close reports failures
        }
    }
}

void CArchive::fail(int cause) const {
    AfxThrowArchiveException(cause, m_strFileName);
}

void CArchive::checkLoading() const {
    if (!IsLoading())
        fail(CArchiveException::writeOnly);
}

void CArchive::checkStoring() const {
    if (!IsStoring())
        fail(CArchiveException::readOnly);
}

void CArchive::Flush() {
    if (IsStoring() && !m_out.empty() && m_pFile) {
        m_pFile->Write(m_out.data(), static_cast<UINT>(m_out.size()));
        m_out.clear();
    }
}

void CArchive::Close() {
    if (m_bClosed)
        return;
    Flush();
    m_bClosed = true;
}

void CArchive::Abort() {
    m_out.clear();
    m_bClosed = true;
}

void CArchive::Write(const void* buffer, UINT count) {
    checkStoring();
    if (count == 0)
        return;
    if (!buffer)
        AfxThrowInvalidArgException();
    const auto* p = static_cast<const BYTE*>(buffer);
    m_out.insert(m_out.end(), p, p + count);
    if (m_out.size() >= 64 * 1024)
        Flush();
}

UINT CArchive::Read(void* buffer, UINT count) {
    checkLoading();
    if (count && !buffer)
        AfxThrowInvalidArgException();
    auto* out = static_cast<BYTE*>(buffer);
    UINT done = 0;
    while (done < count) {
        if (m_inPos >= m_in.size()) {
            if (m_inEnd || !m_pFile)
                break;
            m_in.resize(kReadChunk);
            const UINT got = m_pFile->Read(m_in.data(), static_cast<UINT>(kReadChunk));
            m_in.resize(got);
            m_inPos = 0;
            if (got == 0) {
                m_inEnd = true;
                break;
            }
        }
        const size_t n = std::min<size_t>(count - done, m_in.size() - m_inPos);
        std::memcpy(out + done, m_in.data() + m_inPos, n);
        m_inPos += n;
        done += static_cast<UINT>(n);
    }
    return done;
}

void CArchive::readExactly(void* buffer, UINT count) {
    if (Read(buffer, count) != count)
        fail(CArchiveException::endOfFile);
}

CArchive& CArchive::operator>>(bool& v) {
    BYTE b = 0;
    get(b);
    v = b != 0;
    return *this;
}

// The length prefix of the string form: a byte below 0xFF, else 0xFF and a word below 0xFFFF,
// else 0xFFFF and a double word below 0xFFFFFFFF, else that and a quad word.
void CArchive::writeCount(ULONGLONG n) {
    if (n < 0xFF) {
        *this << static_cast<BYTE>(n);
        return;
    }
    *this << static_cast<BYTE>(0xFF);
    if (n < 0xFFFE) {
        *this << static_cast<WORD>(n);
        return;
    }
    *this << static_cast<WORD>(0xFFFF);
    if (n < 0xFFFFFFFFu) {
        *this << static_cast<DWORD>(n);
        return;
    }
    *this << static_cast<DWORD>(0xFFFFFFFFu) << n;
}

ULONGLONG CArchive::readStringLength(bool* wide) {
    BYTE b = 0;
    *this >> b;
    if (b < 0xFF)
        return b;
    WORD w = 0;
    *this >> w;
    if (w == 0xFFFE) { // the mark of a string of 16-bit characters: its length follows
        *wide = true;
        return readStringLength(wide);
    }
    if (w < 0xFFFF)
        return w;
    DWORD d = 0;
    *this >> d;
    if (d < 0xFFFFFFFFu)
        return d;
    ULONGLONG q = 0;
    *this >> q;
    return q;
}

CArchive& CArchive::operator<<(const CString& s) {
    const auto n = static_cast<ULONGLONG>(s.GetLength());
    writeCount(n);
    Write(static_cast<LPCSTR>(s), static_cast<UINT>(n));
    return *this;
}

CArchive& CArchive::operator>>(CString& s) {
    bool wide = false;
    const ULONGLONG length = readStringLength(&wide);
    const ULONGLONG bytes = wide ? length * 2 : length;
    // Read piece by piece: a corrupt length ends at the end of the file, not in memory.
    std::string text;
    BYTE chunk[4096];
    for (ULONGLONG left = bytes; left > 0;) {
        const UINT n = static_cast<UINT>(std::min<ULONGLONG>(left, sizeof chunk));
        readExactly(chunk, n);
        text.append(reinterpret_cast<const char*>(chunk), n);
        left -= n;
    }
    if (wide) {
        std::u16string units(text.size() / 2, u'\0');
        std::memcpy(units.data(), text.data(), units.size() * 2);
        const int n = static_cast<int>(units.size());
        std::string out(static_cast<size_t>(n) * 3, '\0');
        const int written = n ? WideCharToMultiByte(CP_UTF8, 0, units.data(), n, out.data(), static_cast<int>(out.size()),
                                                    nullptr, nullptr)
                              : 0;
        out.resize(static_cast<size_t>(std::max(written, 0)));
        text = std::move(out);
    }
    s = CString(text.c_str(), static_cast<int>(text.size()));
    return *this;
}

void CArchive::WriteString(LPCTSTR text) {
    if (text)
        Write(text, static_cast<UINT>(std::strlen(text)));
}

BOOL CArchive::ReadString(CString& line) {
    std::string text;
    char c = 0;
    bool any = false;
    while (Read(&c, 1) == 1) {
        any = true;
        if (c == '\n')
            break;
        text += c;
    }
    if (!text.empty() && text.back() == '\r')
        text.pop_back();
    line = CString(text.c_str(), static_cast<int>(text.size()));
    return any ? TRUE : FALSE;
}

UINT CArchive::GetObjectSchema() {
    const UINT schema = m_nObjectSchema;
    m_nObjectSchema = static_cast<UINT>(-1);
    return schema;
}

void CArchive::WriteObject(const CObject* object) {
    checkStoring();
    auto writeIndex = [this](UINT index, bool isClass) {
        if (index < kBigObjectTag) {
            *this << static_cast<WORD>(isClass ? (kClassTag | index) : index);
        } else {
            *this << kBigObjectTag << static_cast<DWORD>(isClass ? (kBigClassTag | index) : index);
        }
    };
    if (!object) {
        *this << kNullTag;
        return;
    }
    if (auto it = m_storeMap.find(object); it != m_storeMap.end()) {
        writeIndex(it->second, false);
        return;
    }
    const CRuntimeClass* cls = object->GetRuntimeClass();
    if (!cls || cls->m_wSchema == 0xFFFF)
        fail(CArchiveException::badClass); // the class is not serialisable
    if (auto it = m_storeMap.find(cls); it != m_storeMap.end()) {
        writeIndex(it->second, true);
    } else {
        const auto length = static_cast<WORD>(std::strlen(cls->m_lpszClassName));
        *this << kNewClassTag << static_cast<WORD>(cls->m_wSchema & ~VERSIONABLE_SCHEMA) << length;
        Write(cls->m_lpszClassName, length);
        m_storeMap[cls] = static_cast<UINT>(m_storeMap.size() + 1);
    }
    m_storeMap[object] = static_cast<UINT>(m_storeMap.size() + 1);
    const_cast<CObject*>(object)->Serialize(*this);
}

CObject* CArchive::ReadObject(const CRuntimeClass* required) {
    checkLoading();
    if (m_loadClasses.empty()) { // number 0 stands for null
        m_loadClasses.push_back(nullptr);
        m_loadObjects.push_back(nullptr);
    }
    WORD tag = 0;
    *this >> tag;
    DWORD big = tag;
    bool isClass = false;
    if (tag == kBigObjectTag) {
        *this >> big;
        isClass = (big & kBigClassTag) != 0;
        big &= ~kBigClassTag;
    } else if (tag != kNewClassTag) {
        isClass = (tag & kClassTag) != 0;
        big = tag & ~kClassTag;
    }
    if (tag == kNullTag)
        return nullptr;
    const CRuntimeClass* cls = nullptr;
    UINT fileSchema = 0;
    if (tag == kNewClassTag) {
        WORD schema = 0, length = 0;
        *this >> schema >> length;
        if (length == 0 || length > kMaxClassName)
            fail(CArchiveException::badClass);
        char name[kMaxClassName + 1] = {};
        readExactly(name, length);
        cls = AfxFindSerialClass(name);
        if (!cls)
            fail(CArchiveException::badClass);
        m_loadClasses.push_back(cls);
        m_loadObjects.push_back(nullptr);
        fileSchema = schema;
    } else if (isClass) {
        if (big == 0 || big >= m_loadClasses.size() || !m_loadClasses[big])
            fail(CArchiveException::badIndex);
        cls = m_loadClasses[big];
        fileSchema = cls->m_wSchema & ~VERSIONABLE_SCHEMA;
    } else {
        // An object loaded before.
        if (big == 0 || big >= m_loadObjects.size() || !m_loadObjects[big])
            fail(CArchiveException::badIndex);
        CObject* earlier = m_loadObjects[big];
        if (required && !earlier->IsKindOf(required))
            fail(CArchiveException::badClass);
        return earlier;
    }
    const UINT classSchema = cls->m_wSchema & ~VERSIONABLE_SCHEMA;
    if (fileSchema != classSchema) {
        if (!(cls->m_wSchema & VERSIONABLE_SCHEMA))
            fail(CArchiveException::badSchema);
    }
    if (required && !cls->IsDerivedFrom(required))
        fail(CArchiveException::badClass);
    CObject* object = cls->CreateObject();
    if (!object)
        AfxThrowMemoryException();
    const size_t index = m_loadObjects.size();
    m_loadObjects.push_back(object);
    m_loadClasses.push_back(nullptr);
    m_nObjectSchema = fileSchema;
    try {
        object->Serialize(*this);
    } catch (...) {
        m_loadObjects[index] = nullptr;
        delete object;
        throw;
    }
    m_nObjectSchema = static_cast<UINT>(-1);
    return object;
}
