// FormatMessageA and the system's message texts (French edition).
#include "win32/errortext.h"
#include "win32/errors.h"
#include "win32/sysinfo.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// One row of the table below, searched from the top by exact id. The texts end with a line break,
// which callers can have turned into a blank through the width flags.
struct SystemText {
    DWORD id;
    const char* text;
};

// The texts a French system gives for the codes this layer uses.
const SystemText kSystemTexts[] = {
    {ERROR_SUCCESS, "L'opération a réussi.\r\n"},
    {ERROR_INVALID_FUNCTION, "Fonction incorrecte.\r\n"},
    {ERROR_FILE_NOT_FOUND, "Le fichier spécifié est introuvable.\r\n"},
    {ERROR_PATH_NOT_FOUND, "Le chemin d'accès spécifié est introuvable.\r\n"},
    {ERROR_TOO_MANY_OPEN_FILES, "Le système ne peut pas ouvrir le fichier.\r\n"},
    {ERROR_ACCESS_DENIED, "Accès refusé.\r\n"},
    {ERROR_INVALID_HANDLE, "Descripteur non valide.\r\n"},
    {ERROR_NOT_ENOUGH_MEMORY,
     "Les ressources mémoire disponibles sont insuffisantes pour traiter cette commande.\r\n"},
    {ERROR_INVALID_DATA, "Données non valides.\r\n"},
    {ERROR_OUTOFMEMORY,
     "Les ressources mémoire disponibles sont insuffisantes pour mener à bien cette opération.\r\n"},
    {ERROR_INVALID_DRIVE, "Le lecteur spécifié est introuvable.\r\n"},
    {ERROR_CURRENT_DIRECTORY, "Impossible de supprimer le répertoire.\r\n"},
    {ERROR_NOT_SAME_DEVICE, "Le système ne peut pas déplacer le fichier vers une autre unité de disque.\r\n"},
    {ERROR_NO_MORE_FILES, "Il n'y a plus de fichier.\r\n"},
    {ERROR_WRITE_PROTECT, "Le média est protégé en écriture.\r\n"},
    {ERROR_NOT_READY, "Le périphérique n'est pas prêt.\r\n"},
    {ERROR_SEEK, "Le lecteur ne peut pas localiser une zone ou une piste spécifique sur le disque.\r\n"},
    {ERROR_WRITE_FAULT, "Le système ne peut pas écrire sur le périphérique spécifié.\r\n"},
    {ERROR_READ_FAULT, "Le système ne peut pas lire à partir du périphérique spécifié.\r\n"},
    {ERROR_GEN_FAILURE, "Un périphérique attaché au système ne fonctionne pas correctement.\r\n"},
    {ERROR_SHARING_VIOLATION,
     "Le processus ne peut pas accéder au fichier car ce fichier est utilisé par un autre processus.\r\n"},
    {ERROR_LOCK_VIOLATION,
     "Le processus ne peut pas accéder au fichier car un autre processus en a verrouillé une partie.\r\n"},
    {ERROR_HANDLE_EOF, "Fin de fichier atteinte.\r\n"},
    {ERROR_HANDLE_DISK_FULL, "Le disque est plein.\r\n"},
    {ERROR_NOT_SUPPORTED, "Cette demande n'est pas prise en charge.\r\n"},
    {ERROR_FILE_EXISTS, "Le fichier existe.\r\n"},
    {ERROR_CANNOT_MAKE, "Impossible de créer le répertoire ou le fichier.\r\n"},
    {ERROR_INVALID_PARAMETER, "Paramètre incorrect.\r\n"},
    {ERROR_BROKEN_PIPE, "Le canal de communication a été fermé.\r\n"},
    {ERROR_OPEN_FAILED, "Le système ne peut pas ouvrir le périphérique ou le fichier spécifié.\r\n"},
    {ERROR_BUFFER_OVERFLOW, "Le nom de fichier est trop long.\r\n"},
    {ERROR_DISK_FULL, "Espace insuffisant sur le disque.\r\n"},
    {ERROR_CALL_NOT_IMPLEMENTED, "Cette fonction n'est pas prise en charge sur ce système.\r\n"},
    {ERROR_SEM_TIMEOUT, "Le délai de temporisation de sémaphore a expiré.\r\n"},
    {ERROR_INSUFFICIENT_BUFFER, "La zone de données passée à un appel système est insuffisante.\r\n"},
    {ERROR_INVALID_NAME, "La syntaxe du nom de fichier, de répertoire ou de volume est incorrecte.\r\n"},
    {ERROR_MOD_NOT_FOUND, "Le module spécifié est introuvable.\r\n"},
    {ERROR_PROC_NOT_FOUND, "La procédure spécifiée est introuvable.\r\n"},
    {ERROR_NEGATIVE_SEEK,
     "Tentative de positionnement du pointeur de fichier avant le début du fichier.\r\n"},
    {ERROR_DIR_NOT_EMPTY, "Le répertoire n'est pas vide.\r\n"},
    {ERROR_NOT_LOCKED, "Le segment est déjà déverrouillé.\r\n"},
    {ERROR_BAD_ARGUMENTS, "Un ou plusieurs arguments sont incorrects.\r\n"},
    {ERROR_BAD_PATHNAME, "Le chemin d'accès spécifié n'est pas valide.\r\n"},
    {ERROR_BUSY, "La ressource demandée est en cours d'utilisation.\r\n"},
    {ERROR_ALREADY_EXISTS, "Impossible de créer un fichier déjà existant.\r\n"},
    {ERROR_ENVVAR_NOT_FOUND, "Le système n'a pas trouvé l'option d'environnement entrée.\r\n"},
    {ERROR_FILENAME_EXCED_RANGE, "Le nom du fichier ou l'extension est trop long.\r\n"},
    {ERROR_FILE_TOO_LARGE,
     "La taille du fichier dépasse la limite autorisée et ne peut pas être enregistrée.\r\n"},
    {ERROR_MORE_DATA, "Plus de données sont disponibles.\r\n"},
    {WAIT_TIMEOUT, "Dépassement du délai d'attente.\r\n"},
    {ERROR_NO_MORE_ITEMS, "Aucune donnée n'est disponible.\r\n"},
    {ERROR_DIRECTORY, "Nom de répertoire non valide.\r\n"},
    {ERROR_NOT_OWNER, "Tentative de libération d'un mutex qui n'appartient pas à l'appelant.\r\n"},
    {ERROR_TOO_MANY_POSTS, "Trop d'envois ont été effectués vers un sémaphore.\r\n"},
    {ERROR_PARTIAL_COPY,
     "Seule une partie d'une requête ReadProcessMemory ou WriteProcessMemory a été effectuée.\r\n"},
    {ERROR_DISK_TOO_FRAGMENTED, "Le volume est trop fragmenté pour terminer cette opération.\r\n"},
    {ERROR_MR_MID_NOT_FOUND,
     "Le système ne parvient pas à trouver le texte du message pour le numéro de message "
     "0x%1 dans le fichier de messages pour %2.\r\n"},
    {ERROR_INVALID_ADDRESS, "Tentative d'accès à une adresse non valide.\r\n"},
    {ERROR_ARITHMETIC_OVERFLOW, "Le résultat arithmétique a dépassé 32 bits.\r\n"},
    {ERROR_ABANDONED_WAIT_0,
     "Le thread appelant a été abandonné par le propriétaire de l'objet attendu.\r\n"},
    {ERROR_OPERATION_ABORTED,
     "L'opération d'entrée/sortie a été abandonnée en raison de l'arrêt d'un thread ou à "
     "la demande d'une application.\r\n"},
    {ERROR_IO_PENDING, "Opération d'entrée/sortie avec chevauchement en cours d'exécution.\r\n"},
    {ERROR_NOACCESS, "Accès non valide à l'emplacement de mémoire.\r\n"},
    {ERROR_INVALID_FLAGS, "Indicateurs non valides.\r\n"},
    {ERROR_UNRECOGNIZED_VOLUME,
     "Le volume ne contient pas de système de fichiers connu. Vérifiez si tous les "
     "pilotes de système de fichiers nécessaires sont chargés et si le volume n'est pas "
     "endommagé.\r\n"},
    {ERROR_FILE_INVALID,
     "Le volume d'un fichier a été modifié de l'extérieur et le fichier ouvert n'est plus valide.\r\n"},
    {ERROR_CANTOPEN, "La clé de Registre de configuration n'a pas pu être ouverte.\r\n"},
    {ERROR_CANTREAD, "La clé de Registre de configuration n'a pas pu être lue.\r\n"},
    {ERROR_CANTWRITE, "La clé de Registre de configuration n'a pas pu être écrite.\r\n"},
    {ERROR_REGISTRY_CORRUPT,
     "Le Registre est endommagé. La structure de l'un des fichiers contenant des données "
     "du Registre est endommagée, ou l'image système du fichier en mémoire est endommagée, "
     "ou le fichier n'a pas pu être récupéré parce que la copie de substitution ou le "
     "journal est absent ou endommagé.\r\n"},
    {ERROR_REGISTRY_IO_FAILED,
     "Une opération d'E/S initialisée par le Registre a échoué de manière "
     "irrécupérable. Le Registre n'a pas pu lire, écrire ou vider l'un des fichiers "
     "contenant l'image système du Registre.\r\n"},
    {ERROR_KEY_DELETED,
     "Opération non conforme tentée sur une clé de Registre marquée pour suppression.\r\n"},
    {ERROR_KEY_HAS_CHILDREN, "Impossible de créer un lien symbolique dans une clé de Registre qui a déjà des "
                             "sous-clés ou des valeurs.\r\n"},
    {ERROR_SERVICE_DOES_NOT_EXIST, "Le service spécifié n'existe pas en tant que service installé.\r\n"},
    {ERROR_NO_UNICODE_TRANSLATION,
     "Aucun mappage pour le caractère Unicode n'existe dans la page de codes multioctets cible.\r\n"},
    {ERROR_NOT_FOUND, "Élément introuvable.\r\n"},
    {ERROR_REQUEST_ABORTED, "La demande a été annulée.\r\n"},
    {ERROR_INVALID_OWNER, "Cet ID de sécurité ne peut pas être assigné comme propriétaire de cet objet.\r\n"},
    {ERROR_NO_SUCH_PRIVILEGE, "Un privilège spécifié n'existe pas.\r\n"},
    {ERROR_PRIVILEGE_NOT_HELD, "Le client ne dispose pas d'un privilège nécessaire.\r\n"},
    {ERROR_NONE_MAPPED,
     "Le mappage entre les noms de compte et les ID de sécurité n'a pas été effectué.\r\n"},
    {ERROR_INVALID_WINDOW_HANDLE, "Handle de fenêtre non valide.\r\n"},
    {ERROR_INVALID_MENU_HANDLE, "Handle de menu non valide.\r\n"},
    {ERROR_CANNOT_FIND_WND_CLASS, "Impossible de trouver la classe de la fenêtre.\r\n"},
    {ERROR_CLASS_ALREADY_EXISTS, "La classe existe déjà.\r\n"},
    {ERROR_CLASS_DOES_NOT_EXIST, "La classe n'existe pas.\r\n"},
    {ERROR_TIMEOUT, "Cette opération a été interrompue car le délai d'attente a expiré.\r\n"},
    {ERROR_RESOURCE_DATA_NOT_FOUND, "L'image spécifiée ne contient pas de section ressource.\r\n"},
    {ERROR_RESOURCE_TYPE_NOT_FOUND,
     "Le type de ressource spécifié est introuvable dans le fichier image.\r\n"},
    {ERROR_RESOURCE_NAME_NOT_FOUND,
     "Le nom de ressource spécifié est introuvable dans le fichier image.\r\n"},
    {ERROR_RESOURCE_LANG_NOT_FOUND,
     "L'ID de langue de ressource spécifié est introuvable dans le fichier image.\r\n"},
    {ERROR_CANT_RESOLVE_FILENAME_OR_LOOP, "Le nom du fichier ne peut pas être résolu par le système.\r\n"},
    // HRESULTs that are not Windows error codes in disguise.
    {static_cast<DWORD>(E_NOTIMPL), "Non implémenté\r\n"},
    {static_cast<DWORD>(E_NOINTERFACE), "Interface non prise en charge\r\n"},
    {static_cast<DWORD>(E_POINTER), "Pointeur non valide\r\n"},
    {static_cast<DWORD>(E_ABORT), "Opération abandonnée\r\n"},
    {static_cast<DWORD>(E_FAIL), "Erreur non spécifiée\r\n"},
    {static_cast<DWORD>(E_UNEXPECTED), "Défaillance irrémédiable\r\n"},
    {static_cast<DWORD>(CLASS_E_NOAGGREGATION), "Cette classe ne peut pas être créée en tant que partie d'un "
                                                "agrégat.\r\n"},
    {static_cast<DWORD>(CLASS_E_CLASSNOTAVAILABLE),
     "ClassFactory ne peut pas fournir la classe demandée\r\n"},
    {static_cast<DWORD>(REGDB_E_CLASSNOTREG), "Classe non enregistrée\r\n"},
    {static_cast<DWORD>(CO_E_NOTINITIALIZED), "CoInitialize n'a pas été appelé.\r\n"},
};

// One %n!fmt! insert of a message.
struct Insert {
    // Counts from 1 as in the message text; the argument sits at number - 1.
    int number = 0;
    // A plain "%1" without a format is a string.
    std::string format = "s"; // printf conversion without the '%'
};

// Decides which type is taken from the argument list and handed to snprintf. Unknown marks a
// number that the text skips, Bad a format that makes the whole call fail.
enum class ArgKind { Unknown, String, Int32, UInt32, Int64, UInt64, Char, Pointer, Bad };

ArgKind KindOf(const std::string& fmt) {
    // A '*' would take its width from a further argument, which the one value per insert cannot
    // supply.
    if (fmt.find('*') != std::string::npos || fmt.empty())
        return ArgKind::Bad;
    char conv = fmt.back();
    // Both spellings of a 64-bit size count, "I64" and "ll". A single 'l' stays 32 bits wide, as
    // long is on Windows.
    bool is64 = fmt.find("I64") != std::string::npos || fmt.find("ll") != std::string::npos;
    switch (conv) {
    case 's':
        // A size letter or 'S' points to wide text, which snprintf would misread here.
        return fmt.find_first_of("lwS") == std::string::npos ? ArgKind::String : ArgKind::Bad;
    case 'd':
    case 'i':
        return is64 ? ArgKind::Int64 : ArgKind::Int32;
    case 'u':
    case 'x':
    case 'X':
    case 'o':
        return is64 ? ArgKind::UInt64 : ArgKind::UInt32;
    case 'c':
        return ArgKind::Char;
    case 'p':
        return ArgKind::Pointer;
    default:
        return ArgKind::Bad; // floating point and wide texts are not supported
    }
}

// Holds one fetched argument until the text is expanded. Which member counts depends on the kind;
// arguments from an array fill both.
struct ArgValue {
    uint64_t number = 0;
    const void* pointer = nullptr;
};

// The printf form of an insert format: flags, width and precision kept, sizes in C99 spelling.
std::string PrintfFormat(const std::string& fmt, ArgKind kind) {
    std::string body;
    // The loop stops before the last character, the conversion letter, which is added at the end.
    // So "-08I64x" keeps "-08", drops "I64", gains "ll" and becomes "%-08llx".
    for (size_t i = 0; i + 1 < fmt.size(); ++i) {
        char c = fmt[i];
        if (c == 'I' && fmt.compare(i, 3, "I64") == 0) {
            // Two characters are skipped here and the third by the loop's own step.
            i += 2;
            continue;
        }
        // I32 can simply go, since a plain int conversion already reads 32 bits.
        if (c == 'I' && fmt.compare(i, 3, "I32") == 0) {
            i += 2;
            continue;
        }
        // Size letters are dropped because the values are passed as int or unsigned; "lu" becomes
        // "%u". For the 64-bit kinds "ll" is put back below.
        if (c == 'l' || c == 'h' || c == 'w')
            continue;
        body += c;
    }
    // The size must match the long long that FormatInsert passes, or snprintf would read the wrong
    // width.
    if (kind == ArgKind::Int64 || kind == ArgKind::UInt64)
        body += "ll";
    return "%" + body + fmt.back();
}

// Turns one argument into text. The first attempt uses 64 bytes; if that is too small, snprintf
// has reported the needed length and the second attempt uses exactly that.
std::string FormatInsert(const std::string& fmt, ArgKind kind, const ArgValue& v) {
    std::string f = PrintfFormat(fmt, kind);
    std::vector<char> out(64);
    for (int attempt = 0; attempt < 2; ++attempt) {
        int n = 0;
        switch (kind) {
        case ArgKind::String: {
            // A null string argument prints as a marker, since passing null to %s is undefined.
            const char* s = v.pointer ? static_cast<const char*>(v.pointer) : "(null)";
            n = std::snprintf(out.data(), out.size(), f.c_str(), s);
            break;
        }
        case ArgKind::Int32:
            // Numbers are kept in 64 bits and narrowed here to the type the conversion reads; a
            // stored -1 comes back as -1.
            n = std::snprintf(out.data(), out.size(), f.c_str(), static_cast<int>(v.number));
            break;
        case ArgKind::UInt32:
            n = std::snprintf(out.data(), out.size(), f.c_str(), static_cast<unsigned>(v.number));
            break;
        case ArgKind::Int64:
            n = std::snprintf(out.data(), out.size(), f.c_str(), static_cast<long long>(v.number));
            break;
        case ArgKind::UInt64:
            n = std::snprintf(out.data(), out.size(), f.c_str(), static_cast<unsigned long long>(v.number));
            break;
        case ArgKind::Char:
            n = std::snprintf(out.data(), out.size(), f.c_str(), static_cast<int>(v.number));
            break;
        case ArgKind::Pointer:
            n = std::snprintf(out.data(), out.size(), f.c_str(), v.pointer);
            break;
        default:
            return std::string();
        }
        // snprintf reports a conversion error with a negative value; the insert then becomes empty
        // text.
        if (n < 0)
            return std::string();
        // The length excludes the closing zero, so 64 characters do not fit in 64 bytes and the
        // buffer grows to 65.
        if (static_cast<size_t>(n) < out.size())
            return std::string(out.data(), static_cast<size_t>(n));
        out.resize(static_cast<size_t>(n) + 1);
    }
    return std::string();
}

// Reads "%n" or "%nn" and an optional "!fmt!" at text[i] (just after the '%'); returns the
// length consumed, 0 when it is not an insert.
size_t ParseInsert(const char* text, Insert& insert) {
    size_t i = 0;
    // An insert starts with 1 to 9. "%0" is left to the caller, where it ends the message.
    if (text[i] < '1' || text[i] > '9')
        return 0;
    int n = text[i++] - '0';
    // At most two digits belong to the number, so "%123" is insert 12 followed by the character 3.
    if (text[i] >= '0' && text[i] <= '9')
        n = n * 10 + (text[i++] - '0');
    insert.number = n;
    insert.format = "s";
    // For "12!d!" the number is 12, the format "d" and the returned length 5. Without a closing
    // '!' the mark stays ordinary text and the format remains "s".
    if (text[i] == '!') {
        const char* end = std::strchr(text + i + 1, '!');
        if (end) {
            insert.format.assign(text + i + 1, end);
            i = static_cast<size_t>(end - text) + 1;
        }
    }
    return i;
}

// Breaks lines longer than width at their last blank, which the line break replaces. With width 5,
// "ab cd ef" becomes "ab cd" and "ef": the blank after "cd" makes six characters and is itself the
// break. Words longer than the width are not cut.
void WrapLines(std::string& s, unsigned width) {
    std::string out;
    // Both positions refer to the output, which grows faster than the input once breaks are
    // inserted.
    size_t lineStart = 0, lastSpace = std::string::npos;
    for (size_t i = 0; i < s.size(); ++i) {
        out += s[i];
        // A break already in the text starts a new line, so counting begins again and older blanks
        // are forgotten.
        if (s[i] == '\n') {
            lineStart = out.size();
            lastSpace = std::string::npos;
            continue;
        }
        if (s[i] == ' ')
            lastSpace = out.size() - 1;
        // Without a blank on the current line nothing happens; the line runs on until one arrives.
        if (out.size() - lineStart > width && lastSpace != std::string::npos && lastSpace >= lineStart) {
            out.replace(lastSpace, 1, "\r\n");
            // The new line starts after the two characters of the break, and the text that
            // followed the blank already counts towards it.
            lineStart = lastSpace + 2;
            lastSpace = std::string::npos;
        }
    }
    s = out;
}

} // namespace

namespace win32 {

// Returns a pointer into the constant table, which the caller must not free, or null for an
// unknown id. The full id is tried first, so an HRESULT with its own row gets that text.
const char* SystemMessageText(DWORD id) {
    for (const SystemText& t : kSystemTexts)
        if (t.id == id)
            return t.text;
    // An HRESULT made from a Windows error code has that code's text.
    if ((id & 0xFFFF0000u) == 0x80070000u) {
        // The low half is the Windows code: 0x80070005 gives 5, the text of ERROR_ACCESS_DENIED.
        DWORD code = id & 0xFFFFu;
        for (const SystemText& t : kSystemTexts)
            if (t.id == code)
                return t.text;
    }
    return nullptr;
}

} // namespace win32

// Works in stages: choose the text, fetch the arguments its inserts need, expand the text, wrap
// it, then hand it over. Returns the length without the closing zero. On failure it returns 0 with
// the last error set, and nothing is written to the buffer.
DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPSTR buffer, DWORD size,
                     va_list* arguments) {
    const char* text = nullptr;
    // A text from the caller takes precedence over the system texts when both flags are given.
    if (flags & FORMAT_MESSAGE_FROM_STRING) {
        text = static_cast<const char*>(source);
        if (!text) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
    } else if (flags & (FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_FROM_HMODULE)) {
        WORD primary = PRIMARYLANGID(languageId);
        // The texts exist in French alone. Zero, neutral and French are accepted; a request for
        // another language fails, so a caller can retry with 0.
        if (languageId != 0 && primary != LANG_NEUTRAL && primary != LANG_FRENCH) {
            SetLastError(ERROR_RESOURCE_LANG_NOT_FOUND);
            return 0;
        }
        // A named module fails by itself, but together with FORMAT_MESSAGE_FROM_SYSTEM, or with a
        // null module, the system texts are searched.
        if ((flags & FORMAT_MESSAGE_FROM_HMODULE) && source && !(flags & FORMAT_MESSAGE_FROM_SYSTEM)) {
            SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND); // modules carry no message tables here
            return 0;
        }
        text = win32::SystemMessageText(messageId);
        if (!text) {
            SetLastError(ERROR_MR_MID_NOT_FOUND);
            return 0;
        }
    } else {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const bool ignoreInserts = (flags & FORMAT_MESSAGE_IGNORE_INSERTS) != 0;
    const bool argArray = (flags & FORMAT_MESSAGE_ARGUMENT_ARRAY) != 0;
    // The low bits of the flags carry the line width: 0 leaves line breaks alone, the full mask
    // removes them without wrapping, other values wrap.
    const unsigned width = flags & FORMAT_MESSAGE_MAX_WIDTH_MASK;

    // Collect the inserts first: a va_list must be read in order, whatever order the text uses.
    std::vector<ArgValue> values;
    if (!ignoreInserts) {
        // Holds the kind of argument n at index n - 1.
        std::vector<ArgKind> kinds;
        for (const char* p = text; *p; ++p) {
            if (*p != '%' || !p[1])
                continue;
            Insert insert;
            size_t used = ParseInsert(p + 1, insert);
            if (!used) {
                // Skips the escaped character as well, so in "%%1" the 1 is not taken for an
                // insert.
                ++p;
                continue;
            }
            ArgKind k = KindOf(insert.format);
            // An unsupported format is refused before an argument is read.
            if (k == ArgKind::Bad) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return 0;
            }
            // A text with just "%3" gives three entries, the first two Unknown, because the
            // arguments before the third must still be stepped over.
            if (kinds.size() < static_cast<size_t>(insert.number))
                kinds.resize(static_cast<size_t>(insert.number), ArgKind::Unknown);
            // When a number occurs more than once, its first format decides how the argument is
            // read.
            if (kinds[static_cast<size_t>(insert.number) - 1] == ArgKind::Unknown)
                kinds[static_cast<size_t>(insert.number) - 1] = k;
            p += used;
        }
        // A text with inserts needs arguments. The system text for ERROR_MR_MID_NOT_FOUND contains
        // %1 and %2, so it needs them too, or FORMAT_MESSAGE_IGNORE_INSERTS.
        if (!kinds.empty() && !arguments) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        values.resize(kinds.size());
        for (size_t i = 0; i < kinds.size(); ++i) {
            if (argArray) {
                // With this flag the pointer leads to an array of pointer-sized values, not to a
                // va_list. Both members are filled, since the same slot may hold a number or an
                // address.
                auto raw = reinterpret_cast<const DWORD_PTR*>(arguments)[i];
                values[i].number = raw;
                values[i].pointer = reinterpret_cast<const void*>(raw);
                continue;
            }
            switch (kinds[i]) {
            case ArgKind::Int32:
            // A char is promoted to int when passed through variable arguments, so both kinds are
            // read as int.
            case ArgKind::Char:
                values[i].number = static_cast<uint64_t>(va_arg(*arguments, int));
                break;
            case ArgKind::UInt32:
                values[i].number = va_arg(*arguments, unsigned);
                break;
            case ArgKind::Int64:
                values[i].number = static_cast<uint64_t>(va_arg(*arguments, long long));
                break;
            case ArgKind::UInt64:
                values[i].number = va_arg(*arguments, unsigned long long);
                break;
            default:
                values[i].pointer = va_arg(*arguments, const void*);
                break; // strings, pointers, gaps
            }
        }
    }

    std::string out;
    // This pass recognises inserts and escapes by the same steps as the first, so the value for
    // each insert is there. Inserted text is added as it is; percent signs in it are not expanded.
    for (const char* p = text; *p; ++p) {
        char c = *p;
        if (c == '%') {
            char d = p[1];
            // A lone '%' at the end of the text is dropped.
            if (!d)
                break;
            Insert insert;
            size_t used = ParseInsert(p + 1, insert);
            if (used) {
                // The insert is copied as written, including its percent sign: for "%1!d!" used is
                // 4 and five characters are copied.
                if (ignoreInserts)
                    out.append(p, used + 1);
                else
                    out += FormatInsert(insert.format, KindOf(insert.format),
                                        values[static_cast<size_t>(insert.number) - 1]);
                p += used;
                continue;
            }
            ++p;
            if (d == '0')
                break; // ends the message without a line break
            // This break is written directly to the output, so it survives a width setting that
            // turns the text's own breaks into blanks.
            if (d == 'n')
                out += "\r\n";
            else if (d == 'r')
                out += '\r';
            else if (d == 't')
                out += '\t';
            else
                out += d; // "%%", "%.", "%!", "% " and anything else give the character
            continue;
        }
        // A CR LF pair counts as one break, so "a\r\nb" becomes "a b" with a single blank.
        if (width != 0 && (c == '\r' || c == '\n')) {
            // With a width the text's own line breaks become blanks.
            if (c == '\r' && p[1] == '\n')
                ++p;
            out += ' ';
            continue;
        }
        out += c;
    }
    // Wrapping comes after expansion, so the length of the inserted values counts.
    if (width != 0 && width != FORMAT_MESSAGE_MAX_WIDTH_MASK)
        WrapLines(out, width);

    if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
        if (!buffer) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        // Here size is a minimum: a 20-character text gets 21 bytes for size 0 and 256 bytes for
        // size 256.
        SIZE_T bytes = out.size() + 1 > size ? out.size() + 1 : size;
        auto* block = static_cast<char*>(static_cast<void*>(LocalAlloc(LMEM_FIXED, bytes)));
        if (!block) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return 0;
        }
        // With this flag the buffer parameter is really the address of a pointer, which receives
        // the new block. The caller owns the block and releases it with LocalFree.
        std::memcpy(block, out.c_str(), out.size() + 1);
        *reinterpret_cast<LPSTR*>(buffer) = block;
        return static_cast<DWORD>(out.size());
    }
    // The closing zero must fit too: 20 characters need a size of 21. A buffer that is too small
    // receives no part of the text.
    if (!buffer || out.size() + 1 > size) {
        SetLastError(buffer ? ERROR_INSUFFICIENT_BUFFER : ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::memcpy(buffer, out.c_str(), out.size() + 1);
    return static_cast<DWORD>(out.size());
}
