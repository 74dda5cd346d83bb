// CFileException: causes from system errors and errno values, and the French texts.
#include "afxexcept.h"

#include <cerrno>

IMPLEMENT_DYNAMIC(CFileException, CException)

// System error codes that only this mapping needs.
#ifndef ERROR_BAD_FORMAT
#define ERROR_BAD_FORMAT 11L
#endif
#ifndef ERROR_INVALID_ACCESS
#define ERROR_INVALID_ACCESS 12L
#endif
#ifndef ERROR_BAD_UNIT
#define ERROR_BAD_UNIT 20L
#endif
#ifndef ERROR_BAD_COMMAND
#define ERROR_BAD_COMMAND 22L
#endif
#ifndef ERROR_CRC
#define ERROR_CRC 23L
#endif
#ifndef ERROR_BAD_LENGTH
#define ERROR_BAD_LENGTH 24L
#endif
#ifndef ERROR_NOT_DOS_DISK
#define ERROR_NOT_DOS_DISK 26L
#endif
#ifndef ERROR_SECTOR_NOT_FOUND
#define ERROR_SECTOR_NOT_FOUND 27L
#endif
#ifndef ERROR_WRONG_DISK
#define ERROR_WRONG_DISK 34L
#endif
#ifndef ERROR_SHARING_BUFFER_EXCEEDED
#define ERROR_SHARING_BUFFER_EXCEEDED 36L
#endif
#ifndef ERROR_BAD_NETPATH
#define ERROR_BAD_NETPATH 53L
#endif
#ifndef ERROR_NETWORK_ACCESS_DENIED
#define ERROR_NETWORK_ACCESS_DENIED 65L
#endif
#ifndef ERROR_BAD_NET_NAME
#define ERROR_BAD_NET_NAME 67L
#endif
#ifndef ERROR_DRIVE_LOCKED
#define ERROR_DRIVE_LOCKED 108L
#endif
#ifndef ERROR_NO_MORE_SEARCH_HANDLES
#define ERROR_NO_MORE_SEARCH_HANDLES 113L
#endif
#ifndef ERROR_INVALID_TARGET_HANDLE
#define ERROR_INVALID_TARGET_HANDLE 114L
#endif
#ifndef ERROR_DIR_NOT_ROOT
#define ERROR_DIR_NOT_ROOT 144L
#endif
#ifndef ERROR_LOCK_FAILED
#define ERROR_LOCK_FAILED 167L
#endif
#ifndef ERROR_SEEK_ON_DEVICE
#define ERROR_SEEK_ON_DEVICE 132L
#endif

namespace {

// GetErrorMessage uses the cause itself as the index, so the entries must stand in the order of
// the cause values, from none to endOfFile. A new cause needs its text at the matching position
// and the range check there widened. The entries after the first hold one %s for the file name;
// the first has none, and the name passed along with it goes unused.
const char* const kCauseText[] = {
    "Aucune erreur ne s'est produite.",
    "Une erreur inattendue s'est produite lors de l'accès à %s.",
    "%s est introuvable.",
    "%s contient un chemin d'accès incorrect.",
    "Impossible d'ouvrir %s : trop de fichiers sont ouverts.",
    "L'accès à %s a été refusé.",
    "Un descripteur de fichier incorrect est associé à %s.",
    "Impossible de supprimer %s : c'est le dossier en cours.",
    "Impossible de créer %s : le dossier est plein.",
    "Le positionnement dans %s a échoué.",
    "Une erreur matérielle d'entrée/sortie s'est produite lors de l'accès à %s.",
    "Une violation de partage s'est produite lors de l'accès à %s.",
    "Une violation de verrouillage s'est produite lors de l'accès à %s.",
    "Le disque est plein lors de l'accès à %s.",
    "Tentative d'accès à %s au-delà de sa fin.",
};

} // namespace

CFileException::CFileException(int cause, LONG osError, LPCTSTR fileName)
    : m_cause(cause), m_lOsError(osError), m_strFileName(fileName) {}

CFileException::~CFileException() = default;

// Folds many system codes into the few causes, so the result can't be turned back into the code.
// ThrowOsError therefore hands on the original code beside the cause. A code that belongs to no
// group ends as genericException.
int CFileException::OsErrorToException(LONG osError) {
    switch (osError) {
    case NO_ERROR:
        return none;
    case ERROR_FILE_NOT_FOUND:
    // An invalid handle counts as a file not found here, while ErrnoToException turns EBADF into
    // invalidFile. The same failure can thus carry a different cause depending on which mapping it
    // came through.
    case ERROR_INVALID_HANDLE:
    case ERROR_NO_MORE_FILES:
        return fileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_NOT_SAME_DEVICE:
    case ERROR_WRONG_DISK:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_BUFFER_OVERFLOW:
    case ERROR_INVALID_NAME:
    case ERROR_DIR_NOT_ROOT:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
    case ERROR_CANT_RESOLVE_FILENAME_OR_LOOP:
        return badPath;
    case ERROR_TOO_MANY_OPEN_FILES:
    case ERROR_SHARING_BUFFER_EXCEEDED:
    case ERROR_NO_MORE_SEARCH_HANDLES:
        return tooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_INVALID_ACCESS:
    case ERROR_WRITE_PROTECT:
    case ERROR_WRITE_FAULT:
    case ERROR_NETWORK_ACCESS_DENIED:
    // Creating something that already exists is reported as a refused access; EEXIST gets the same
    // cause in ErrnoToException.
    case ERROR_FILE_EXISTS:
    case ERROR_CANNOT_MAKE:
    case ERROR_BUSY:
    case ERROR_ALREADY_EXISTS:
    case ERROR_PRIVILEGE_NOT_HELD:
        return accessDenied;
    case ERROR_BAD_FORMAT:
    case ERROR_NOT_DOS_DISK:
    case ERROR_INVALID_TARGET_HANDLE:
    case ERROR_FILE_INVALID:
    case ERROR_UNRECOGNIZED_VOLUME:
        return invalidFile;
    case ERROR_CURRENT_DIRECTORY:
    // Both codes stand for a folder that can't be removed and share one cause, so a caller who
    // must tell them apart has to look at m_lOsError.
    case ERROR_DIR_NOT_EMPTY:
        return removeCurrentDir;
    case ERROR_BAD_LENGTH:
    case ERROR_SEEK:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_READ_FAULT:
    case ERROR_NEGATIVE_SEEK:
    case ERROR_SEEK_ON_DEVICE:
        return badSeek;
    case ERROR_BAD_UNIT:
    case ERROR_NOT_READY:
    case ERROR_BAD_COMMAND:
    case ERROR_CRC:
    case ERROR_GEN_FAILURE:
    case ERROR_OPERATION_ABORTED:
    case ERROR_IO_PENDING:
        return hardIO;
    case ERROR_SHARING_VIOLATION:
        return sharingViolation;
    case ERROR_LOCK_VIOLATION:
    case ERROR_DRIVE_LOCKED:
    case ERROR_LOCK_FAILED:
        return lockViolation;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL:
    // A file over the size limit shares the cause of a full disk, as EFBIG does in the errno
    // mapping.
    case ERROR_FILE_TOO_LARGE:
        return diskFull;
    case ERROR_HANDLE_EOF:
        return endOfFile;
    default:
        return genericException;
    }
}

// The counterpart of OsErrorToException for C library errors. It maps errno straight to a cause
// without going through a system code, so a change to one switch doesn't carry over to the other.
int CFileException::ErrnoToException(int errnoValue) {
    switch (errnoValue) {
    case 0:
        return none;
    case EPERM:
    case EACCES:
    case EROFS:
    case EEXIST:
        return accessDenied;
    case ENOENT:
    case ENXIO:
        return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return badPath;
    case EMFILE:
    case ENFILE:
        return tooManyOpenFiles;
    case EBADF:
        return invalidFile;
    case EIO:
        return hardIO;
    case ENOSPC:
    case EFBIG:
        return diskFull;
    case ESPIPE:
    // A seek to a negative offset fails with EINVAL, hence badSeek. EINVAL from another kind of
    // call gets the same cause, since the value alone doesn't tell where it arose.
    case EINVAL:
        return badSeek;
    case ENOTEMPTY:
    case EBUSY:
        return removeCurrentDir;
    case EDEADLK:
    case ENOLCK:
        return lockViolation;
    default:
        return genericException;
    }
}

void CFileException::ThrowOsError(LONG osError, LPCTSTR fileName) {
    // Zero means success and returns normally, so a caller may pass a result on without testing it
    // first. ERROR_SHARING_VIOLATION, for example, is thrown with the cause sharingViolation and
    // the code itself.
    if (osError != 0)
        AfxThrowFileException(OsErrorToException(osError), osError, fileName);
}

void CFileException::ThrowErrno(int errnoValue, LPCTSTR fileName) {
    // The cause comes from errno directly; the translated system code is kept only as the detail
    // that goes with it. Zero returns without throwing.
    if (errnoValue != 0)
        AfxThrowFileException(ErrnoToException(errnoValue),
                              static_cast<LONG>(Win32ErrorFromErrno(errnoValue)), fileName);
}

BOOL CFileException::GetErrorMessage(LPTSTR error, UINT maxError, PUINT helpContext) const {
    // The help context is filled before the buffer is checked, so a caller can ask for it alone
    // and still gets it when the result is FALSE.
    if (helpContext)
        *helpContext = static_cast<UINT>(m_cause);
    if (!error || maxError == 0)
        return FALSE;
    // Keeps the index inside the table. A cause outside the range, such as -1 or 200, takes the
    // text of genericException, while the help context above still shows the raw value.
    int cause = (m_cause >= none && m_cause <= endOfFile) ? m_cause : genericException;
    CString name = m_strFileName.IsEmpty() ? CString("un fichier sans nom") : m_strFileName;
    CString text;
    // The text goes through a variable argument list, where nothing converts the CString by
    // itself; the cast passes the plain character pointer that %s expects.
    text.Format(kCauseText[cause], static_cast<LPCSTR>(name));
    // Copies at most maxError - 1 characters and ends the text with a zero. With maxError 10 a
    // longer message is cut to 9 characters, and the result is still TRUE.
    lstrcpynA(error, text, static_cast<int>(maxError));
    return TRUE;
}
