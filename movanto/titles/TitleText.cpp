// Title text and the hidden title edits.
#include "titles/TitleText.h"

#include "core/AppServices.h"

#include <afxrich.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Moves RTF between a title record and a rich edit through the control's stream messages, and
// keeps one hidden edit per thread to do it in. Each stream call gets a callback and a cookie: a
// record or a byte cursor feeds the edit, a growing vector collects what comes out. The callbacks
// run inside SendMessageA, so locals can serve as cookies. GetSharedTitleEdit joins both halves,
// and each load by LoadTitleText replaces the text the edit held before.
struct ReadCursor {
    const char* bytes;
    size_t size;
    size_t position;
};

// The position is kept in the record, so only one stream may read a record at a time. With
// rtfLength 10, readPosition 8 and 4 bytes wanted it gives 2, then 0, which ends the stream.
DWORD CALLBACK ReadRecord(DWORD_PTR cookie, LPBYTE out, LONG wanted, LONG* given) {
    auto* r = reinterpret_cast<TitleRecord*>(cookie);
    const LONG left = r->rtfLength - r->readPosition;
    const LONG n = std::max<LONG>(0, std::min(wanted, left));
    if (n)
        std::memcpy(out, r->rtf + r->readPosition, static_cast<size_t>(n));
    r->readPosition += n;
    *given = n;
    return 0;
}

DWORD CALLBACK ReadBytes(DWORD_PTR cookie, LPBYTE out, LONG wanted, LONG* given) {
    auto* c = reinterpret_cast<ReadCursor*>(cookie);
    const size_t n = std::min<size_t>(static_cast<size_t>(std::max<LONG>(0, wanted)), c->size - c->position);
    if (n)
        std::memcpy(out, c->bytes + c->position, n);
    c->position += n;
    *given = static_cast<LONG>(n);
    return 0;
}

DWORD CALLBACK Collect(DWORD_PTR cookie, LPBYTE in, LONG size, LONG* taken) {
    auto* out = reinterpret_cast<std::vector<char>*>(cookie);
    // An exception must not travel through the control's window procedure, so it becomes a nonzero
    // result, which stops the stream.
    try {
        out->insert(out->end(), in, in + size);
    } catch (...) {
        *taken = 0;
        return 1;
    }
    *taken = size;
    return 0;
}

// The hidden edit of a thread, destroyed with the thread.
struct WorkEdit {
    HWND edit = nullptr;
    // A child edit may already have gone with the main frame, hence the IsWindow test.
    ~WorkEdit() {
        if (edit && IsWindow(edit))
            DestroyWindow(edit);
    }
};
thread_local WorkEdit t_Edit;

HWND MakeEdit(HWND parent) {
    if (!AfxInitRichEdit())
        return nullptr;
    // The comparison is worth 1 or 0, so WS_CHILD is set only with a parent; without one the edit
    // is a top-level window that stays hidden for lack of WS_VISIBLE.
    return CreateWindowExA(0, RICHEDIT_CLASS20A, "", WS_CHILD * (parent != nullptr) | ES_MULTILINE, 0, 0, 640, 480,
                           parent, nullptr, nullptr, nullptr);
}

} // namespace

LRESULT StoreTitleText(PlayListEntry* object, HWND edit) {
    if (!object || !edit)
        return 0;
    if (!GetTitleRecord(object) && !CreateTitleRecord(object))
        return 0;
    std::vector<char> rtf;
    EDITSTREAM es{reinterpret_cast<DWORD_PTR>(&rtf), 0, Collect};
    const LRESULT result = SendMessageA(edit, EM_STREAMOUT, SF_RTF, reinterpret_cast<LPARAM>(&es));
    TitleRecord* r = GetTitleRecord(object);
    if (!SetTitleRecordText(r, rtf.data(), static_cast<int32_t>(rtf.size())))
        return 0;
    return result;
}

void LoadTitleText(PlayListEntry* object, HWND edit) {
    TitleRecord* r = GetTitleRecord(object);
    if (!r || !edit)
        return;
    // ReadRecord goes on from readPosition, so a value left by an earlier read would cut off the
    // start of the text.
    r->readPosition = 0;
    EDITSTREAM es{reinterpret_cast<DWORD_PTR>(r), 0, ReadRecord};
    SendMessageA(edit, EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&es));
    r->readPosition = 0;
}

bool StreamTextIntoEdit(HWND edit, const char* bytes, size_t size, UINT format) {
    if (!edit || (!bytes && size))
        return false;
    ReadCursor c{bytes, size, 0};
    EDITSTREAM es{reinterpret_cast<DWORD_PTR>(&c), 0, ReadBytes};
    SendMessageA(edit, EM_STREAMIN, format, reinterpret_cast<LPARAM>(&es));
    return es.dwError == 0;
}

HWND GetTitleWorkEdit() {
    if (t_Edit.edit && IsWindow(t_Edit.edit))
        return t_Edit.edit;
    t_Edit.edit = nullptr;
    HWND parent = nullptr;
    if (IsGuiThread()) {
        // The GUI thread's edit belongs to the main frame and goes with it.
        parent = GetMainFrameHwnd();
        // Nothing is cached here, so a later call tries again once the frame exists.
        if (!parent)
            return nullptr;
    }
    t_Edit.edit = MakeEdit(parent);
    return t_Edit.edit;
}

HWND CreateHiddenTitleEdit() {
    return MakeEdit(nullptr);
}

HWND GetSharedTitleEdit(PlayListEntry* object) {
    HWND edit = GetTitleWorkEdit();
    if (edit)
        LoadTitleText(object, edit);
    return edit;
}

void ReleaseTitleWorkEdit() {
    if (t_Edit.edit && IsWindow(t_Edit.edit))
        DestroyWindow(t_Edit.edit);
    t_Edit.edit = nullptr;
}

LONG TitleEditLength(HWND edit) {
    GETTEXTLENGTHEX g{GTL_NUMCHARS | GTL_PRECISE, CP_UTF8};
    return static_cast<LONG>(SendMessageA(edit, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&g), 0));
}

void SelectAllTitleText(HWND edit) {
    SendMessageA(edit, EM_SETSEL, 0, -1);
}

CHARFORMAT2A GetTitleCharFormat(HWND edit, WPARAM scope) {
    CHARFORMAT2A cf{};
    cf.cbSize = sizeof cf;
    SendMessageA(edit, EM_GETCHARFORMAT, scope, reinterpret_cast<LPARAM>(&cf));
    return cf;
}

// The format comes by value, so cbSize is set on a copy; the caller's dwMask decides which
// attributes change.
void SetTitleCharFormat(HWND edit, WPARAM scope, CHARFORMAT2A format) {
    format.cbSize = sizeof format;
    SendMessageA(edit, EM_SETCHARFORMAT, scope, reinterpret_cast<LPARAM>(&format));
}

// Leaves the whole text selected, so a caller that needs its selection must save it first.
void SetTitleAlignment(HWND edit, WORD alignment) {
    SelectAllTitleText(edit);
    PARAFORMAT2 pf{};
    pf.cbSize = sizeof pf;
    pf.dwMask = PFM_ALIGNMENT;
    pf.wAlignment = alignment;
    SendMessageA(edit, EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pf));
}
