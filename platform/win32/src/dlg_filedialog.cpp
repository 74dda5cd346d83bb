// The open and save boxes: a dialog of our own with the folder box, the list of sub-folders and
// matching files, the file-name field and the filter box, driven by the same acceptance rules
// whether a person types or the answer hook answers.
#include <commdlg.h>

#include "dlg_internal.h"
#include "win32/present.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fnmatch.h>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace {

// Runs the box from a FileBox on RunFileBox's stack, which the frame window reaches through its
// user pointer. The frame is created hidden and filled, a hook dialog may be added inside it, and
// win32::Ask is consulted; its answer goes into the name field as if typed, or else the frame is
// shown and a local message loop runs. Accept is where names are checked and the caller's record
// is filled, whichever way it is reached. Endings set flags in the FileBox, and RunFileBox turns
// them into the return value and this thread's error code.
thread_local DWORD t_lastError = 0;

// Sub-folders are listed as "[name]". SelectionToField and the double-click code test for the same
// bracket literally, so all of them must change together.
constexpr const char* kFolderMark = "[";

// done ends the message loop, confirmed makes the call succeed, and a non-zero error turns even a
// confirmed box into a failure.
struct FileBox {
    LPOPENFILENAMEA ofn = nullptr;
    bool save = false;
    std::string folder;                                       // without a trailing separator ("/" for the root)
    std::vector<std::pair<std::string, std::string>> filters; // description, patterns
    std::string customPattern;                                // typed with wildcards
    HWND frame = nullptr;
    HWND hook = nullptr;
    bool done = false;
    bool confirmed = false;
    DWORD error = 0;
};

FileBox* BoxOf(HWND frame) {
    return reinterpret_cast<FileBox*>(GetWindowLongPtrA(frame, DWLP_USER));
}

bool IsFolder(const std::string& path) {
    struct stat st{};
    // stat follows symbolic links, so a link to a folder counts as a folder.
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(const std::string& path) {
    struct stat st{};
    return !path.empty() && stat(path.c_str(), &st) == 0;
}

// An absolute name replaces the folder altogether. The separator is added only where it is
// missing, so "/" and "a" give "/a", not "//a".
std::string Join(const std::string& folder, const std::string& name) {
    if (name.empty())
        return folder;
    if (name[0] == '/')
        return name;
    if (folder.empty() || folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

// "/usr/lib" gives "/usr" and "/usr" gives "/"; the root is its own parent, and a name without a
// slash gives an empty string. Loops that climb with this must stop at "/" themselves.
std::string ParentOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return {};
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Turns backslashes into slashes and drops trailing ones, so "docs\a\" becomes "docs/a"; a lone
// "/" is kept as the root.
std::string Normalized(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string TextOf(HWND hwnd) {
    const int n = GetWindowTextLengthA(hwnd);
    std::string text(size_t(std::max(n, 0)) + 1, '\0');
    GetWindowTextA(hwnd, text.data(), n + 1);
    // The reported length may exceed the text actually copied, so the string is cut at the
    // terminator.
    text.resize(std::strlen(text.c_str()));
    return text;
}

// The names of the file-name field: quoted names, or the whole text as one name.
std::vector<std::string> NamesOf(const std::string& text) {
    std::vector<std::string> names;
    if (text.find('"') != std::string::npos) {
        size_t at = 0;
        // Each pass takes one quoted pair and ignores what lies between pairs. Empty quotes add no
        // name, and a last quote without a partner ends the search.
        while ((at = text.find('"', at)) != std::string::npos) {
            const size_t end = text.find('"', at + 1);
            if (end == std::string::npos)
                break;
            if (end > at + 1)
                names.push_back(text.substr(at + 1, end - at - 1));
            at = end + 1;
        }
        return names;
    }
    // A single name may contain spaces; only those at its two ends are removed. A blank field
    // gives an empty list.
    size_t b = text.find_first_not_of(' ');
    size_t e = text.find_last_not_of(' ');
    if (b != std::string::npos)
        names.push_back(text.substr(b, e - b + 1));
    return names;
}

// The reverse of NamesOf: one name stays bare, several are quoted and separated by spaces, as in
// "a.txt" "b.txt".
std::string NamesText(const std::vector<std::string>& names) {
    if (names.size() == 1)
        return names[0];
    std::string text;
    for (const std::string& n : names)
        text += (text.empty() ? "\"" : " \"") + n + "\"";
    return text;
}

// The filter string is a run of zero-terminated pairs, description then patterns, closed by an
// empty string. A last description without patterns is dropped.
void ParseFilters(FileBox& box) {
    const char* p = box.ofn->lpstrFilter;
    while (p && *p) {
        std::string description = p;
        p += description.size() + 1;
        if (!*p)
            break;
        std::string patterns = p;
        p += patterns.size() + 1;
        box.filters.emplace_back(std::move(description), std::move(patterns));
    }
}

std::string CurrentPatterns(const FileBox& box) {
    if (!box.customPattern.empty())
        return box.customPattern;
    // The index counts from 1, as in the caller's record. A typed wildcard has already won above;
    // an index out of range falls back to the first filter, and no filters at all to "*".
    const DWORD index = box.ofn->nFilterIndex;
    if (index >= 1 && index <= box.filters.size())
        return box.filters[index - 1].second;
    return box.filters.empty() ? std::string("*") : box.filters[0].second;
}

bool Matches(const std::string& patterns, const std::string& name) {
    size_t at = 0;
    while (at <= patterns.size()) {
        size_t end = patterns.find(';', at);
        if (end == std::string::npos)
            end = patterns.size();
        std::string one = patterns.substr(at, end - at);
        // Removes the blank after a semicolon, so "*.txt; *.md" yields "*.txt" and "*.md". A piece
        // of blanks only becomes empty and matches nothing.
        one.erase(0, one.find_first_not_of(' '));
        // "*.*" matches names without a dot too, as people expect.
        if (one == "*.*" || one == "*" ||
            (!one.empty() && fnmatch(one.c_str(), name.c_str(), FNM_CASEFOLD) == 0))
            return true;
        at = end + 1;
    }
    return false;
}

// Returns what the hook left in DWLP_MSGRESULT, with 0 meaning no objection; without a hook the
// answer is therefore 0.
UINT_PTR Notify(FileBox& box, UINT code) {
    if (!box.hook)
        return 0;
    OFNOTIFYA n{};
    n.hdr.hwndFrom = box.frame;
    n.hdr.idFrom = 0;
    n.hdr.code = code;
    n.lpOFN = box.ofn;
    // Cleared first, so that a hook which ignores this notification does not repeat its answer to
    // an earlier one.
    SetWindowLongPtrA(box.hook, DWLP_MSGRESULT, 0);
    SendMessageA(box.hook, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
    return UINT_PTR(GetWindowLongPtrA(box.hook, DWLP_MSGRESULT));
}

void Fill(FileBox& box) {
    HWND list = GetDlgItem(box.frame, lst1);
    HWND folders = GetDlgItem(box.frame, cmb2);
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    SendMessageA(folders, CB_RESETCONTENT, 0, 0);
    std::vector<std::string> chain;
    // The folder box lists the current folder and then its ancestors: "/home/a", "/home", "/". The
    // current one is thus always entry 0, which the selection code relies on.
    for (std::string f = box.folder; !f.empty(); f = ParentOf(f)) {
        chain.push_back(f);
        if (f == "/")
            break;
    }
    for (const std::string& f : chain)
        SendMessageA(folders, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.c_str()));
    SendMessageA(folders, CB_SETCURSEL, 0, 0);
    std::vector<std::string> subFolders, files;
    const std::string patterns = CurrentPatterns(box);
    // A folder that cannot be opened leaves the list empty and raises no message.
    if (DIR* d = opendir(box.folder.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name == "." || name == ".." || (name[0] == '.' && !(box.ofn->Flags & OFN_FORCESHOWHIDDEN)))
                continue;
            // Sub-folders are listed whatever the filter says, so the user can still move through
            // the tree; only files are matched against the patterns.
            if (IsFolder(Join(box.folder, name)))
                subFolders.push_back(name);
            else if (Matches(patterns, name))
                files.push_back(name);
        }
        closedir(d);
    }
    auto noCase = [](const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; };
    std::sort(subFolders.begin(), subFolders.end(), noCase);
    std::sort(files.begin(), files.end(), noCase);
    // Folders go in before files, each group sorted without regard to case.
    for (const std::string& f : subFolders)
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>((kFolderMark + f + "]").c_str()));
    for (const std::string& f : files)
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.c_str()));
}

void ChangeFolder(FileBox& box, const std::string& folder) {
    box.folder = Normalized(folder);
    // A wildcard typed in the previous folder does not carry over. It has to be cleared before
    // Fill, which would otherwise list by it.
    box.customPattern.clear();
    Fill(box);
    // Sent after the refill, so the hook already finds the new folder and list.
    Notify(box, CDN_FOLDERCHANGE);
}

// Copies text for a CDM_ query.
LRESULT Answer(const std::string& text, WPARAM size, LPARAM buffer) {
    // Returns the size needed with the terminator, whether or not anything was copied, so a caller
    // can ask again with a larger buffer: "abc" needs 4.
    const size_t needed = text.size() + 1;
    if (buffer && size >= needed)
        std::memcpy(reinterpret_cast<char*>(buffer), text.c_str(), needed);
    return LRESULT(needed);
}

// yes is the button id that counts as agreement; any other answer is a no.
bool Ask(const std::string& text, UINT type, int yes) {
    return MessageBoxA(nullptr, text.c_str(), nullptr, type) == yes;
}

void Refuse(const std::string& path, const char* why) {
    MessageBoxA(nullptr, (path + "\n" + why).c_str(), nullptr, MB_OK | MB_ICONEXCLAMATION);
}

// What the confirmation of the field's text does: false while the box stays open.
bool Accept(FileBox& box) {
    HWND edit = GetDlgItem(box.frame, edt1);
    std::vector<std::string> names = NamesOf(TextOf(edit));
    if (names.empty())
        return false;
    OPENFILENAMEA& ofn = *box.ofn;
    // A single name may be a place or a pattern instead of a file. A folder is opened and a
    // wildcard refilters the list; both leave the box open. The folder test comes first.
    if (names.size() == 1) {
        const std::string only = Normalized(names[0]);
        const std::string full = Join(box.folder, only);
        if (IsFolder(full)) {
            SetWindowTextA(edit, "");
            ChangeFolder(box, full);
            return false;
        }
        if (only.find_first_of("*?") != std::string::npos) {
            box.customPattern = only;
            Fill(box);
            return false;
        }
    } else if (!(ofn.Flags & OFN_ALLOWMULTISELECT)) {
        Refuse(NamesText(names), "Nom de fichier non valide.");
        return false;
    }
    std::vector<std::string> paths;
    // One refused name stops the whole confirmation before anything has been written to the
    // caller's record.
    for (std::string name : names) {
        name = Normalized(name);
        std::string path = Join(box.folder, name);
        const size_t slash = path.find_last_of('/');
        const std::string file = path.substr(slash + 1);
        // Added only when the name has no dot at all, and before the existence tests so that they
        // look at the final path: "report" with "txt" becomes "report.txt", while "a.b" stays.
        if (ofn.lpstrDefExt && *ofn.lpstrDefExt && file.find('.') == std::string::npos)
            path += std::string(".") + ofn.lpstrDefExt;
        if (file.empty() || file.find_first_of("*?\"<>|") != std::string::npos) {
            Refuse(path, "Nom de fichier non valide.");
            return false;
        }
        // Requiring the file to exist also requires its folder, and the folder is tested first so
        // that the message names the actual trouble.
        if ((ofn.Flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) && !IsFolder(ParentOf(path))) {
            Refuse(path, "Chemin d'accès introuvable.\nVérifiez le chemin d'accès.");
            return false;
        }
        if (!box.save && (ofn.Flags & OFN_FILEMUSTEXIST) && !Exists(path)) {
            Refuse(path, "Fichier introuvable.\nVérifiez le nom de fichier.");
            return false;
        }
        if (box.save && (ofn.Flags & OFN_OVERWRITEPROMPT) && Exists(path) &&
            !Ask(path + " existe déjà.\nVoulez-vous le remplacer ?", MB_YESNO | MB_ICONEXCLAMATION, IDYES))
            return false;
        paths.push_back(path);
    }
    // The result: one path, or the common folder and the names.
    std::string result;
    WORD offset = 0;
    const std::string common = ParentOf(paths[0]);
    bool sameFolder = paths.size() > 1;
    for (const std::string& p : paths)
        sameFolder = sameFolder && ParentOf(p) == common;
    if (paths.size() > 1 && sameFolder) {
        // For "/d/a.txt" and "/d/b.txt" the result is "/d", "a.txt", "b.txt", each closed by a
        // zero, and the offset 3 points at the "a" of the first name.
        result.append(common).push_back('\0');
        offset = WORD(common.size() + 1);
        for (const std::string& p : paths)
            result.append(p.substr(p.find_last_of('/') + 1)).push_back('\0');
    } else if (paths.size() > 1) {
        // Names from different folders: each is kept whole behind an empty folder part.
        result.push_back('\0');
        offset = 1;
        for (const std::string& p : paths)
            result.append(p).push_back('\0');
    } else {
        result.append(paths[0]).push_back('\0');
        offset = WORD(paths[0].find_last_of('/') + 1);
    }
    // With multiple selection allowed the list ends in a second zero, even when it holds one path,
    // so a reader can find its end.
    if (ofn.Flags & OFN_ALLOWMULTISELECT)
        result.push_back('\0');
    // The size counts all terminators. The 0xFFFF limit is there because the offsets in the record
    // are 16-bit values.
    if (!ofn.lpstrFile || result.size() > ofn.nMaxFile || result.size() > 0xFFFF) {
        if (ofn.lpstrFile && ofn.nMaxFile >= 2) {
            // The first two bytes of the buffer tell the caller the size needed, low byte first:
            // 300 is stored as 0x2C, 0x01.
            const size_t needed = std::min<size_t>(result.size(), 0xFFFF);
            ofn.lpstrFile[0] = char(needed & 0xFF);
            ofn.lpstrFile[1] = char(needed >> 8);
        }
        box.error = FNERR_BUFFERTOOSMALL;
        // The box closes here, but with error set, so RunFileBox returns FALSE and the caller can
        // read the code.
        box.done = true;
        return true;
    }
    // The record is filled before CDN_FILEOK so that the hook can inspect the choice. If the hook
    // then refuses, these values stay in the record while the box remains open.
    std::memcpy(ofn.lpstrFile, result.data(), result.size());
    ofn.nFileOffset = offset;
    const std::string first = paths[0].substr(paths[0].find_last_of('/') + 1);
    const size_t dot = first.find_last_of('.');
    // The offset points just past the last dot: in "/d/a.txt" it is 3 + 1 + 1 = 5, the "t". It is
    // 0 when there is no dot or more than one path.
    ofn.nFileExtension = paths.size() == 1 && dot != std::string::npos ? WORD(offset + dot + 1) : 0;
    if (ofn.lpstrFileTitle && ofn.nMaxFileTitle > 0)
        std::snprintf(ofn.lpstrFileTitle, ofn.nMaxFileTitle, "%s", first.c_str());
    if (Notify(box, CDN_FILEOK))
        return false; // the hook keeps the box open
    box.confirmed = true;
    box.done = true;
    return true;
}

void SelectionToField(FileBox& box) {
    HWND list = GetDlgItem(box.frame, lst1);
    const int count = int(SendMessageA(list, LB_GETCOUNT, 0, 0));
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        if (SendMessageA(list, LB_GETSEL, WPARAM(i), 0) <= 0)
            continue;
        char text[MAX_PATH * 2] = {};
        // LB_GETTEXT takes no buffer size, so an entry that would not fit is skipped before it is
        // copied.
        if (SendMessageA(list, LB_GETTEXTLEN, WPARAM(i), 0) >= LRESULT(sizeof text))
            continue;
        SendMessageA(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
        if (text[0] != '[')
            names.push_back(text);
    }
    // When only folders are selected the field keeps its text, so a name typed for saving is not
    // lost while browsing.
    if (!names.empty())
        SetWindowTextA(GetDlgItem(box.frame, edt1), NamesText(names).c_str());
    Notify(box, CDN_SELCHANGE);
}

INT_PTR CALLBACK FrameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrA(hwnd, DWLP_USER, lParam);
        FileBox* box = reinterpret_cast<FileBox*>(lParam);
        box->frame = hwnd;
        return TRUE;
    }
    FileBox* box = BoxOf(hwnd);
    // Messages that arrive before WM_INITDIALOG has stored the pointer get default handling.
    if (!box)
        return FALSE;
    // A dialog procedure passes a message's result through DWLP_MSGRESULT and returns TRUE to say
    // that it is set; returning the value itself would not reach the sender.
    auto result = [hwnd](LRESULT value) {
        SetWindowLongPtrA(hwnd, DWLP_MSGRESULT, value);
        return TRUE;
    };
    switch (message) {
    case CDM_GETSPEC:
        return result(Answer(TextOf(GetDlgItem(hwnd, edt1)), wParam, lParam));
    case CDM_GETFOLDERPATH:
        return result(Answer(box->folder, wParam, lParam));
    case CDM_GETFILEPATH: {
        const std::vector<std::string> names = NamesOf(TextOf(GetDlgItem(hwnd, edt1)));
        std::string text = box->folder;
        // An absolute name in the field replaces the folder. Several names are quoted behind the
        // folder, as in /d/"a.txt" "b.txt".
        if (names.size() == 1)
            text = Join(box->folder, Normalized(names[0]));
        else if (names.size() > 1)
            text = Join(box->folder, NamesText(names));
        return result(Answer(text, wParam, lParam));
    }
    case CDM_SETCONTROLTEXT:
        return result(SetDlgItemTextA(hwnd, int(wParam), reinterpret_cast<LPCSTR>(lParam)));
    case CDM_HIDECONTROL:
        if (HWND item = GetDlgItem(hwnd, int(wParam)))
            ShowWindow(item, SW_HIDE);
        return result(0);
    case CDM_SETDEFEXT:
        return result(0);
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        const int code = HIWORD(wParam);
        if (id == IDOK) {
            // The result can be ignored: Accept sets done itself when the box is to close, and the
            // message loop watches that.
            Accept(*box);
        } else if (id == IDCANCEL) {
            box->done = true;
        } else if (id == lst1 && code == LBN_SELCHANGE) {
            SelectionToField(*box);
        } else if (id == lst1 && code == LBN_DBLCLK) {
            HWND list = GetDlgItem(hwnd, lst1);
            // The caret index names the double-clicked entry in single and extended selection
            // lists alike.
            const int at = int(SendMessageA(list, LB_GETCARETINDEX, 0, 0));
            char text[MAX_PATH * 2] = {};
            if (at >= 0 && SendMessageA(list, LB_GETTEXTLEN, WPARAM(at), 0) < LRESULT(sizeof text)) {
                SendMessageA(list, LB_GETTEXT, WPARAM(at), reinterpret_cast<LPARAM>(text));
                std::string name = text;
                if (name.size() > 2 && name[0] == '[') {
                    // Takes the brackets off: "[docs]" has 6 characters, and the 4 after the first
                    // are "docs".
                    ChangeFolder(*box, Join(box->folder, name.substr(1, name.size() - 2)));
                } else {
                    // A double-clicked file goes through the field and the same checks as a typed
                    // name.
                    SetDlgItemTextA(hwnd, edt1, text);
                    Accept(*box);
                }
            }
        } else if (id == cmb2 && code == CBN_SELCHANGE) {
            HWND folders = GetDlgItem(hwnd, cmb2);
            const int at = int(SendMessageA(folders, CB_GETCURSEL, 0, 0));
            char text[MAX_PATH * 4] = {};
            // Entry 0 is the current folder, so choosing it changes nothing.
            if (at > 0 && SendMessageA(folders, CB_GETLBTEXTLEN, WPARAM(at), 0) < LRESULT(sizeof text)) {
                SendMessageA(folders, CB_GETLBTEXT, WPARAM(at), reinterpret_cast<LPARAM>(text));
                ChangeFolder(*box, text);
            }
        } else if (id == cmb1 && code == CBN_SELCHANGE) {
            const int at = int(SendMessageA(GetDlgItem(hwnd, cmb1), CB_GETCURSEL, 0, 0));
            if (at >= 0) {
                // The choice is kept in the caller's record, counted from 1. CurrentPatterns reads
                // it from there during Fill, and the caller finds the last choice there
                // afterwards.
                box->ofn->nFilterIndex = DWORD(at + 1);
                box->customPattern.clear();
                Fill(*box);
                Notify(*box, CDN_TYPECHANGE);
            }
        }
        return TRUE;
    }
    case WM_CLOSE:
        // Only marks the end; RunFileBox destroys the window once it has read the outcome.
        box->done = true;
        return TRUE;
    default:
        return FALSE;
    }
}

// The style leaves out WS_VISIBLE because the box may be answered without being shown; RunFileBox
// shows the frame when it is needed. The control ids are those FrameProc and Fill look up.
win32::DialogTemplate FrameTemplate(const FileBox& box, const std::string& title) {
    win32::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    t.cx = 280;
    t.cy = 190;
    t.caption = title;
    const DWORD multi = (box.ofn->Flags & OFN_ALLOWMULTISELECT) ? LBS_EXTENDEDSEL : 0;
    t.AddItem("Static", "Regarder dans :", WS_VISIBLE | SS_LEFT, stc4, 7, 8, 50, 10);
    t.AddItem("ComboBox", "", WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST | CBS_HASSTRINGS | WS_VSCROLL, cmb2, 60,
              6, 213, 120);
    t.AddItem("ListBox", "", WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | multi, lst1, 7, 24,
              266, 110);
    t.AddItem("Static", "Nom du fichier :", WS_VISIBLE | SS_LEFT, stc3, 7, 142, 55, 10);
    t.AddItem("Edit", "", WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, edt1, 64, 140, 150, 12);
    t.AddItem("Static", "Type :", WS_VISIBLE | SS_LEFT, stc2, 7, 160, 55, 10);
    t.AddItem("ComboBox", "", WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST | CBS_HASSTRINGS | WS_VSCROLL, cmb1, 64,
              158, 150, 80);
    t.AddItem("Button", box.save ? "Enregistrer" : "Ouvrir", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, 220,
              139, 53, 14);
    t.AddItem("Button", "Annuler", WS_VISIBLE | WS_TABSTOP, IDCANCEL, 220, 157, 53, 14);
    return t;
}

std::string FilterText(const FileBox& box) {
    std::string text;
    // Gives the filters as one line, for example "Text|*.txt|".
    for (const auto& f : box.filters)
        text += f.first + "|" + f.second + "|";
    return text;
}

// Applies a path answered by the hook as typed input: the first path's folder becomes the
// current one, the names go into the field.
void ApplyAnswer(FileBox& box, const std::string& answer) {
    std::vector<std::string> names;
    size_t at = 0;
    // The answer holds one path per line; blank lines are skipped.
    while (at <= answer.size()) {
        size_t end = answer.find('\n', at);
        if (end == std::string::npos)
            end = answer.size();
        std::string one = Normalized(answer.substr(at, end - at));
        if (!one.empty())
            names.push_back(one);
        at = end + 1;
    }
    if (names.empty())
        return;
    // A relative first name leaves the folder as it is, and Accept later joins it to that folder.
    if (names[0][0] == '/') {
        const std::string folder = ParentOf(names[0]);
        if (folder != box.folder && IsFolder(folder))
            ChangeFolder(box, folder);
    }
    std::vector<std::string> field;
    // Names inside the current folder are shortened; the others stay whole, and Join in Accept
    // leaves absolute ones unchanged.
    for (const std::string& n : names)
        field.push_back(ParentOf(n) == box.folder ? n.substr(n.find_last_of('/') + 1) : n);
    SetDlgItemTextA(box.frame, edt1, NamesText(field).c_str());
    Notify(box, CDN_SELCHANGE);
}

// A hook or a window that took the box over may end it with EndDialog on the box: IDOK confirms
// what the record holds, anything else cancels.
bool EndedWith(HWND frame, FileBox& box) {
    // The window is tested first, as a hook may have destroyed it along with its state.
    const win32::dlg::DialogState* st = IsWindow(frame) ? win32::dlg::StateOf(frame) : nullptr;
    if (!st || !st->ended)
        return false;
    // An outcome already decided by Accept or by cancelling is not overruled.
    if (!box.done) {
        box.done = true;
        box.confirmed = st->result == IDOK;
    }
    return true;
}

BOOL RunFileBox(LPOPENFILENAMEA ofn, bool save) {
    t_lastError = 0;
    if (!ofn || ofn->lStructSize != sizeof(OPENFILENAMEA)) {
        t_lastError = CDERR_STRUCTSIZE;
        return FALSE;
    }
    if (!ofn->lpstrFile || ofn->nMaxFile == 0) {
        t_lastError = CDERR_INITIALIZATION;
        return FALSE;
    }
    FileBox box;
    box.ofn = ofn;
    box.save = save;
    ParseFilters(box);
    // Brings the index into range before the filter box is filled: 5 with two filters becomes 1,
    // and without filters it is 0.
    if (ofn->nFilterIndex == 0 || ofn->nFilterIndex > box.filters.size())
        ofn->nFilterIndex = box.filters.empty() ? 0 : 1;
    // The length is bounded by the buffer size in case the caller's text has no terminator.
    std::string proposed(ofn->lpstrFile, strnlen(ofn->lpstrFile, ofn->nMaxFile));
    proposed = Normalized(proposed);
    std::string folder = ofn->lpstrInitialDir ? Normalized(ofn->lpstrInitialDir) : std::string();
    // A folder within the proposed name takes precedence over lpstrInitialDir if it exists:
    // "/d/a.txt" opens "/d" and proposes "a.txt".
    if (!proposed.empty() && proposed.find('/') != std::string::npos && IsFolder(ParentOf(proposed))) {
        folder = ParentOf(proposed);
        proposed = proposed.substr(proposed.find_last_of('/') + 1);
    }
    // An unusable start folder is replaced by the current directory, or by the root if that cannot
    // be read.
    if (!IsFolder(folder)) {
        char cwd[4096] = {};
        folder = getcwd(cwd, sizeof cwd) ? cwd : "/";
    }
    box.folder = folder;
    const std::string title = ofn->lpstrTitle ? ofn->lpstrTitle : (save ? "Enregistrer sous" : "Ouvrir");

    const win32::DialogTemplate t = FrameTemplate(box, title);
    // The owner is raised to its top-level window, since disabling a mere child would leave the
    // rest of that window usable.
    HWND owner = ofn->hwndOwner && IsWindow(ofn->hwndOwner) ? GetAncestor(ofn->hwndOwner, GA_ROOT) : nullptr;
    HWND frame = CreateDialogIndirectParamA(nullptr, &t, owner, FrameProc, reinterpret_cast<LPARAM>(&box));
    if (!frame) {
        t_lastError = CDERR_DIALOGFAILURE;
        return FALSE;
    }
    for (const auto& f : box.filters)
        SendDlgItemMessageA(frame, cmb1, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.first.c_str()));
    SendDlgItemMessageA(frame, cmb1, CB_SETCURSEL, WPARAM(ofn->nFilterIndex ? ofn->nFilterIndex - 1 : 0), 0);
    SetDlgItemTextA(frame, edt1, proposed.c_str());
    // Possible only now: Fill needs box.frame, which WM_INITDIALOG set during creation, and the
    // folder and filter index settled above.
    Fill(box);
    if ((ofn->Flags & OFN_ENABLEHOOK) && (ofn->Flags & OFN_EXPLORER) && ofn->lpfnHook) {
        win32::DialogTemplate child;
        child.style = WS_CHILD | WS_VISIBLE | DS_CONTROL | DS_3DLOOK;
        // The hook's dialog is an empty child of the frame and receives the caller's record in
        // WM_INITDIALOG. It is made after the fill, so it starts with a box that already has its
        // contents.
        box.hook = CreateDialogIndirectParamA(nullptr, &child, frame, reinterpret_cast<DLGPROC>(ofn->lpfnHook),
                                              reinterpret_cast<LPARAM>(ofn));
        if (!box.hook) {
            DestroyWindow(frame);
            t_lastError = FNERR_SUBCLASSFAILURE;
            return FALSE;
        }
    }
    // Must follow the assignment of box.hook, since Notify sends nothing without it.
    Notify(box, CDN_INITDONE);

    std::string answer;
    win32::Question q;
    q.kind = save ? "SaveFileName" : "OpenFileName";
    q.caption = title;
    // The question carries the folder, the filters and the proposed name on three lines.
    q.text = box.folder + "\n" + FilterText(box) + "\n" + proposed;
    q.defaultAnswer = win32::GetPresenterMode() == win32::PresenterMode::Display ? 0 : IDCANCEL;
    q.pathAnswer = &answer;
    const int said = win32::Ask(q);
    if (said == IDOK) {
        ApplyAnswer(box, answer);
        // An answer the box does not accept (a missing file, a refused name) counts as a cancel.
        if (!Accept(box) && !EndedWith(frame, box))
            box.done = true;
    } else if (said != 0) {
        box.done = true;
    } else {
        // The owner is re-enabled later only if it was enabled here; one that was already disabled
        // must stay so, and clearing the variable records that.
        if (owner && IsWindowEnabled(owner))
            EnableWindow(owner, FALSE);
        else
            owner = nullptr;
        ShowWindow(frame, SW_SHOWNORMAL);
        UpdateWindow(frame);
        // The name field has the focus unless the hook gave it to a control of its own.
        HWND focus = GetFocus();
        if (!focus || !IsChild(frame, focus) || !IsWindowVisible(focus))
            SetFocus(GetDlgItem(frame, edt1));
        while (!box.done && IsWindow(frame) && !EndedWith(frame, box)) {
            MSG msg;
            const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
            if (got == 0) {
                // WM_QUIT is meant for the program's outer loop, so it is posted again before this
                // one is left; the box then counts as cancelled unless it was already confirmed.
                PostQuitMessage(int(msg.wParam));
                break;
            }
            if (got < 0)
                break;
            // Gives the frame its Tab, Enter and Escape handling; only messages it does not use
            // are dispatched normally.
            if (!IsDialogMessageA(frame, &msg)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
        }
        // The owner is enabled before the frame is destroyed, so that activation can return to it
        // rather than to another program's window.
        if (owner && IsWindow(owner))
            EnableWindow(owner, TRUE);
    }
    // Picks up an EndDialog made outside the loop's own test, such as during the question. It has
    // to run before DestroyWindow, after which the state can no longer be read.
    EndedWith(frame, box);
    if (IsWindow(frame))
        DestroyWindow(frame);
    t_lastError = box.error;
    return box.confirmed && !box.error ? TRUE : FALSE;
}

} // namespace

BOOL GetOpenFileNameA(LPOPENFILENAMEA ofn) {
    return RunFileBox(ofn, false);
}

BOOL GetSaveFileNameA(LPOPENFILENAMEA ofn) {
    return RunFileBox(ofn, true);
}

// Gives the outcome of the latest common dialog call on the calling thread; each such call starts
// by resetting the code to 0.
DWORD CommDlgExtendedError() {
    return t_lastError;
}

namespace win32::dlg {
// The other common dialogs of this library (the colour box) report through the same code.
void SetCommonDialogError(DWORD code) {
    t_lastError = code;
}
} // namespace win32::dlg
