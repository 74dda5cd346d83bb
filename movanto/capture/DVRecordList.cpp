/*
 * Keeps the recorded takes in two parallel lists: a hidden list box that owns the data and does
 * the drawing, and a tree-list that shows it. A take goes into the box first, and the tree item
 * then carries the address of the box's entry as its key. The tree asks the dialog to draw, and
 * the dialog finds the line with that key and has the box paint it into the tree's device context.
 * Removal runs the other way: the box drops the line once the user and the owner agree, then
 * messages the dialog, which deletes tree items whose key is no longer found.
 */
#include "capture/DVRecordList.h"

#include "WOXGuiLibraries/woxgui/Source/WOXDialogItemHelpers.h"
#include "WOXGuiLibraries/woxgui/Source/WOXTreeListBase.h"
#include "WOXGuiLibraries/woxgui/Source/WOXTreeListCtrl.h"
#include "WOXGuiLibraries/woxgui/Source/WOXTreeListManager.h"
#include "capture/CaptureSystemUtilities.h"
#include "capture/RecordItem.h"
#include "core/Logger.h"
#include "core/TextHelpers.h"
#include "core/UserInterfaceCallback.h"
#include "dialogs/SkinnedRequesters.h"
#include "model/MediaThumbnails.h"

#include "win32/dialog.h"

#include <dshow/MediaFile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/stat.h>

namespace {

// 'iavs'
constexpr uint32_t kInterleavedStream = 0x73766169;
// The tree-list's look: owner-drawn lines, a vertical bar shown when needed, its keys, no dragging.
constexpr DWORD kTreeStyle = 8425796;
constexpr DWORD kTreeExStyle = 9437184;
// The record dialog's question before a take and its files go.
constexpr UINT kAskRemoveTake = 8556;

// Called from the window's constructor, so the template is there before the dialog is created. A
// second window finds it registered and leaves it alone.
void RegisterRecordListTemplate() {
    if (win32::FindDialogTemplate(MAKEINTRESOURCE(IDD_DV_RECORD_LIST)))
        return;
    win32::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
    t.cx = 170;
    t.cy = 200;
    t.caption = "Liste d'enregistrements";
    t.AddItem("Static", "Liste d'enregistrements", SS_LEFT | WS_VISIBLE, 4284, 7, 4, 130, 10);
    t.AddItem("Button", "x", BS_PUSHBUTTON | WS_VISIBLE, IDC_DVLIST_CLOSE, 150, 3, 14, 11);
    t.AddItem("Button", "annuler les sélections", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, IDC_DVLIST_REMOVE,
              7, 180, 110, 14);
    win32::RegisterDialogTemplate(IDD_DV_RECORD_LIST, t);
}

// Tests that the path names an existing regular file; a null or empty path, a folder or a device
// gives false. The file is not opened, so a locked one still passes.
bool Readable(const char* path) {
    struct stat st {};
    return path && *path && ::stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

// Both kinds of slash count as separators. The folder is cut off before the dot is looked for, so
// a dot in a folder name does no harm, and just the last extension goes: "C:\dv.old\take.01.avi"
// gives "take.01".
std::string FileTitle(const char* path) {
    std::string name = path ? path : "";
    const size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos)
        name = name.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// The numbers are not padded: 1 minute, 5 seconds and 3 frames read "Start Time: 0 : 1 : 5 : 3".
std::string TimeText(const char* label, uint32_t position, double frameRate) {
    int h = 0, m = 0, s = 0, f = 0;
    DvUnitsToTimecode(position, frameRate, &h, &m, &s, &f);
    char text[96];
    std::snprintf(text, sizeof text, "%s: %d : %d : %d : %d", label, h, m, s, f);
    return text;
}

} // namespace

namespace dvlist {

// Works out where a picture goes in the cell so that it covers it; the offsets turn negative when
// it is larger than the cell. With the 48 x 36 cell, an aspect of 1.0 gives 48 x 48 at y = -6, so
// six rows are lost above and below. An aspect of 16:9 would give 27 rows, which the lower limit
// raises to 36. An aspect of 0 or less fills the cell exactly.
ThumbnailPlacement PlaceThumbnail(double aspect) {
    int width = kThumbWidth, height = kThumbHeight;
    if (aspect > 0) {
        if (aspect >= 1.0) {
            width = kThumbWidth;
            height = std::max(int(kThumbWidth / aspect), kThumbHeight);
        } else {
            height = kThumbHeight;
            width = std::max(int(kThumbHeight / aspect), kThumbWidth);
        }
    }
    return {(kThumbWidth - width) / 2, (kThumbHeight - height) / 2, width, height};
}

std::string StartTimeText(uint32_t position, double frameRate) {
    return TimeText("Start Time", position, frameRate);
}

std::string StopTimeText(uint32_t position, double frameRate) {
    return TimeText("Stop Time", position, frameRate);
}

} // namespace dvlist

// ---------------------------------------------------------------------------------------------
// The entries and their drawing

CQZDVListBox::~CQZDVListBox() {
    // Gives back the one reference AddLine took for each entry still listed. Bitmaps are freed
    // here too, including those a refresh has replaced; a slot may be null after a failed add.
    for (Entry& entry : m_entries)
        if (entry.take)
            entry.take->Release();
    for (HBITMAP image : m_images)
        if (image)
            ::DeleteObject(image);
}

// The owner is kept as a plain pointer and has to outlive its use here; without one RemoveLine
// refuses. A rate of zero or below falls back to 25 so that the time texts have a usable rate.
void CQZDVListBox::SetOwner(IWOXUserInterfaceCallback* owner, double frameRate) {
    m_owner = owner;
    m_frameRate = frameRate > 0 ? frameRate : 25.0;
}

namespace {

// Draws the picture (bottom-up 24-bit rows of width x height) into a new 48 x 36 bitmap at the
// placement; null when no bitmap could be made.
HBITMAP CellBitmap(const BITMAPINFOHEADER& header, const void* bits, const dvlist::ThumbnailPlacement& at) {
    HDC screen = ::GetDC(nullptr);
    HDC dc = ::CreateCompatibleDC(screen);
    // Made from the screen's context, not from the new memory one: a memory context starts with a
    // monochrome bitmap, and a bitmap compatible with it would be monochrome as well.
    HBITMAP picture = ::CreateCompatibleBitmap(screen, dvlist::kThumbWidth, dvlist::kThumbHeight);
    ::ReleaseDC(nullptr, screen);
    if (dc && picture) {
        // The old bitmap is selected back before the context is deleted, so that the returned one
        // is free for DrawLine to select. The caller owns the result.
        HGDIOBJ old = ::SelectObject(dc, picture);
        const RECT cell{0, 0, dvlist::kThumbWidth, dvlist::kThumbHeight};
        ::FillRect(dc, &cell, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
        // The picture centred in the cell; what lies outside it is cut.
        const int rows = header.biHeight < 0 ? -header.biHeight : header.biHeight;
        ::StretchDIBits(dc, at.x, at.y, at.width, at.height, 0, 0, header.biWidth, rows, bits,
                        reinterpret_cast<const BITMAPINFO*>(&header), DIB_RGB_COLORS, SRCCOPY);
        ::SelectObject(dc, old);
    } else if (picture) {
        ::DeleteObject(picture);
        picture = nullptr;
    }
    if (dc)
        ::DeleteDC(dc);
    return picture;
}

// The picture of a video file: its frame 120 (or its last, for a shorter take) decoded at the
// size its cell shows it.
HBITMAP VideoCell(const char* path) {
    std::unique_ptr<dshow::MediaFile> file = dshow::MediaFile::Open(path);
    if (!file)
        return nullptr;
    for (int stream = 0; stream < file->StreamCount(); ++stream) {
        // A picture stream, or a type-1 DV file's one interleaved stream (no size of its own).
        const int64_t frames = file->FrameCount(stream);
        const dshow::MediaStreamInfo& info = file->Stream(stream);
        if (frames <= 0 || (info.width <= 0 && info.type != kInterleavedStream))
            continue;
        // Buffer, pitch and header below are all derived from this one size, so a change to it has
        // to reach all three.
        const dvlist::ThumbnailPlacement at = dvlist::PlaceThumbnail(kThumbnailNoAspect);
        const int32_t pitch = dshow::MediaMinimumPitch(dshow::MediaPixelFormat::Bgr24, at.width);
        std::vector<uint8_t> rows(
            size_t(dshow::MediaPictureBytes(dshow::MediaPixelFormat::Bgr24, at.width, at.height, pitch)));
        // Frames count from 0, so a take of 50 frames uses frame 49. A stream that fails to decode
        // is passed over and the next one is tried.
        if (FAILED(file->GetVideoFrame(stream, std::min<int64_t>(120, frames - 1),
                                       dshow::MediaPixelFormat::Bgr24, rows.data(), pitch, at.width,
                                       at.height)))
            continue;
        BITMAPINFOHEADER header{};
        header.biSize = sizeof header;
        header.biWidth = at.width;
        // A positive height tells GDI that the rows run bottom-up.
        header.biHeight = at.height;
        header.biPlanes = 1;
        header.biBitCount = 24;
        header.biCompression = BI_RGB;
        header.biSizeImage = DWORD(rows.size());
        return CellBitmap(header, rows.data(), {0, 0, at.width, at.height});
    }
    return nullptr;
}

} // namespace

// Returns a bitmap the caller owns, or null when no loader can make a picture of the file. The
// media core is tried first, then the video and the image thumbnail loaders.
HBITMAP CQZDVListBox::MakeThumbnail(const char* path) const {
    if (!Readable(path))
        return nullptr;
    if (HBITMAP video = VideoCell(path))
        return video;
    // A still picture (or a file the media core does not read) through the thumbnail loaders.
    double aspect = kThumbnailNoAspect;
    int32_t length = 0;
    BITMAPINFOHEADER* frame = LoadVideoThumbnail(path, &length, 0, nullptr, &aspect);
    if (!frame)
        frame = LoadImageThumbnail(path, &length, TRUE);
    // A negative height is let through, since CellBitmap takes its absolute value for top-down
    // rows. A frame without any extent is still freed before leaving.
    if (!frame || frame->biWidth <= 0 || frame->biHeight == 0) {
        if (frame)
            FreeThumbnailDIB(frame, length);
        return nullptr;
    }
    // The pixels are taken to start right behind the header, which holds for a DIB without a
    // colour table or masks. CellBitmap copies them, so the frame can be freed straight after.
    HBITMAP picture = CellBitmap(*frame, reinterpret_cast<const uint8_t*>(frame) + frame->biSize,
                                 dvlist::PlaceThumbnail(aspect));
    FreeThumbnailDIB(frame, length);
    return picture;
}

// Adds the line and its entry together or not at all; -1 means nothing was added and no reference
// taken. The take must not be null, and an image of -1 means no picture.
int CQZDVListBox::AddLine(RecordItem* take, int image) {
    const std::string title = FileTitle(take->Info().basePath[0] ? take->Info().basePath : take->Info().name);
    // The box is created without LBS_SORT, so the string lands at the end and the line numbers
    // stored in earlier entries stay right.
    const int line = AddString(title.c_str());
    if (line < 0)
        return -1;
    try {
        // If storing the entry throws, the string just added is taken out again, otherwise the box
        // would hold a line without an entry.
        m_entries.push_back(Entry{image, line, take});
    } catch (...) {
        DeleteString(UINT(line));
        return -1;
    }
    take->AddRef();
    // The entry's address becomes the line's data and later the tree item's key. This relies on
    // m_entries being a linked list, whose nodes stay put while others come and go.
    SetItemDataPtr(line, &m_entries.back());
    SetCaretIndex(line);
    return line;
}

// A file without a picture gets no line at all; AddTakeWithoutThumbnail is the way to list a take
// before its file can be shown.
int CQZDVListBox::AddTakeWithThumbnail(const char* path, RecordItem* take) {
    if (!take)
        return -1;
    HBITMAP picture = MakeThumbnail(path);
    if (!picture) {
        GlobalLogPrintfOwnLevel("DV record list: no picture of %s, no line", path ? path : "(none)");
        return -1;
    }
    m_images.push_back(picture);
    const int line = AddLine(take, int(m_images.size()) - 1);
    if (line < 0) {
        ::DeleteObject(picture);
        // The slot is emptied, not removed; DrawLine and the destructor both check for null.
        m_images.back() = nullptr;
    }
    return line;
}

int CQZDVListBox::AddTakeWithoutThumbnail(RecordItem* take) {
    return take ? AddLine(take, -1) : -1;
}

// Gives a listed take a new picture and returns its line, or -1 when the take is not listed or no
// picture can be made; in that case the old picture stays.
int CQZDVListBox::RefreshThumbnail(const char* path, RecordItem* take) {
    auto entry =
        std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.take == take; });
    if (!take || entry == m_entries.end())
        return -1;
    HBITMAP picture = MakeThumbnail(path);
    if (!picture) {
        GlobalLogPrintfOwnLevel("DV record list: no picture of %s", path ? path : "(none)");
        return -1;
    }
    m_images.push_back(picture);
    // The entry just points to the new slot. Indexes of other entries do not shift, and the former
    // bitmap stays owned by m_images until the box is destroyed.
    entry->image = int(m_images.size()) - 1;
    const int line = LineOfEntry(&*entry);
    if (line >= 0)
        SetCaretIndex(line);
    return line;
}

CQZDVListBox::Entry* CQZDVListBox::EntryOfLine(int line) const {
    // The range is checked first because a list box answers LB_ERR (-1), not null, for a line it
    // does not have, and that would pass for a pointer. A caret of -1 ends here too.
    if (line < 0 || line >= GetCount())
        return nullptr;
    return static_cast<Entry*>(GetItemDataPtr(line));
}

int CQZDVListBox::LineOfEntry(const Entry* entry) const {
    for (int line = 0; line < GetCount(); ++line)
        if (GetItemDataPtr(line) == entry)
            return line;
    return -1;
}

// The pointer is lent: no reference is added, so it is good for as long as the line stays in the
// box.
RecordItem* CQZDVListBox::TakeOfLine(int line) const {
    const Entry* entry = EntryOfLine(line);
    return entry ? entry->take : nullptr;
}

// Removes a take after the user's yes and the owner's success, and returns false with the list
// unchanged otherwise. The list's own reference keeps the take alive during the owner's call.
bool CQZDVListBox::RemoveLine(int line) {
    Entry* entry = EntryOfLine(line);
    RecordItem* take = TakeOfLine(line);
    if (!entry || !take || !m_owner)
        return false;
    // The take's files go with it: the user says so first.
    char question[1024];
    std::snprintf(question, sizeof question, LoadResText(kAskRemoveTake).c_str(),
                  FileTitle(take->Info().basePath).c_str());
    if (!reqdlg::AskQuestion(question, 1638, 1940, 0))
        return false;
    struct {
        int32_t one;
        RecordItem* take;
    } removal{1, take};
    // The owner is asked before anything here changes, so a failure leaves line, entry and picture
    // as they were.
    if (FAILED(m_owner->SetMode(4, &removal, int32_t(sizeof removal))))
        return false;
    DeleteString(UINT(line));
    for (Entry& e : m_entries)
        if (e.line > line)
            --e.line;
    // Released while the entry still exists, since the next statement destroys it.
    entry->take->Release();
    m_entries.remove_if([&](const Entry& e) { return &e == entry; });
    const int count = GetCount();
    if (count > 0)
        SetCaretIndex(std::min(line, count - 1));
    // Sent last, because SyncTree compares the tree with the lines left in the box. SendMessage
    // waits, so the tree is already up to date when this method returns.
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_DVLIST_LINES_CHANGED);
    return true;
}

// The caret stops at both ends without wrapping. In an empty box the arrows do nothing, and
// RemoveLine turns down a caret that names no line.
void CQZDVListBox::HandleKey(UINT key) {
    const int caret = GetCaretIndex();
    const int count = GetCount();
    switch (key) {
    case VK_DOWN:
        if (caret + 1 < count)
            SetCaretIndex(caret + 1);
        break;
    case VK_UP:
        if (caret > 0)
            SetCaretIndex(caret - 1);
        break;
    case VK_DELETE:
        RemoveLine(caret);
        break;
    default:
        break;
    }
}

LRESULT CQZDVListBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Every key press is taken here and not passed on, so the list box's built-in key handling
    // does not move the caret a second time.
    if (message == WM_KEYDOWN) {
        HandleKey(UINT(wParam));
        return 0;
    }
    return CListBox::WindowProc(message, wParam, lParam);
}

// Paints into whatever context and rectangle it is handed, which lets the tree-list use it for its
// own items. Text colour and background mode are put back afterwards, as the context belongs to
// the caller.
void CQZDVListBox::DrawLine(const DRAWITEMSTRUCT* item) {
    if (!item || !item->hDC)
        return;
    const Entry* entry = EntryOfLine(int(item->itemID));
    HDC dc = item->hDC;
    const RECT& r = item->rcItem;
    const bool selected = (item->itemState & ODS_SELECTED) != 0;
    if ((item->itemAction & ODA_DRAWENTIRE) && entry) {
        ::FillRect(dc, &r, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
        const int oldMode = ::SetBkMode(dc, TRANSPARENT);
        const COLORREF oldColour = ::SetTextColor(dc, RGB(0, 0, 0));
        CString title;
        GetText(int(item->itemID), title);
        // The take's state picks the word behind the title: text 150 once it has files, text 149
        // before that.
        const bool ready = (entry->take->Info().state & kTakeHasFiles) != 0;
        const std::string head = std::string(title.GetString()) + " " + LoadResText(ready ? 150 : 149);
        ::TextOutA(dc, r.left + 3, r.top + 3, head.c_str(), int(head.size()));
        const std::string start = dvlist::StartTimeText(uint32_t(entry->take->Info().start), m_frameRate);
        const std::string stop =
            dvlist::StopTimeText(uint32_t(entry->take->Info().plannedOrEnd), m_frameRate);
        ::TextOutA(dc, r.left + 58, r.top + 21, start.c_str(), int(start.size()));
        ::TextOutA(dc, r.left + 58, r.top + 36, stop.c_str(), int(stop.size()));
        // An index of -1 (a line added without a picture) or an emptied slot leaves the picture
        // area white.
        if (entry->image >= 0 && entry->image < int(m_images.size()) && m_images[size_t(entry->image)]) {
            HDC source = ::CreateCompatibleDC(dc);
            HGDIOBJ old = ::SelectObject(source, m_images[size_t(entry->image)]);
            ::BitBlt(dc, r.left + 3, r.top + 18, dvlist::kThumbWidth, dvlist::kThumbHeight, source, 0, 0,
                     SRCCOPY);
            ::SelectObject(source, old);
            ::DeleteDC(source);
        }
        ::SetTextColor(dc, oldColour);
        ::SetBkMode(dc, oldMode);
        // A full repaint starts from white, so one inversion gives the selected look. The branch
        // below relies on the line already being drawn, since inverting again undoes it.
        if (selected)
            ::InvertRect(dc, &r);
    } else if (item->itemAction & ODA_SELECT) {
        // A change of selection alone: the line turns over.
        ::InvertRect(dc, &r);
    }
}

// ---------------------------------------------------------------------------------------------
// The window

BEGIN_MESSAGE_MAP(CDVRecordList, CWOXRuvi_BeautyDialog)
ON_WM_DESTROY()
ON_MESSAGE(WM_DVLIST_TREE_NOTIFY, &CDVRecordList::OnTreeNotify)
ON_MESSAGE(WM_DVLIST_LINES_CHANGED, &CDVRecordList::OnLinesChanged)
END_MESSAGE_MAP()

CDVRecordList::CDVRecordList(IWOXUserInterfaceCallback* owner, CWnd* parent, double frameRate)
    : CWOXRuvi_BeautyDialog(IDD_DV_RECORD_LIST, parent), m_owner(owner), m_frameRate(frameRate) {
    RegisterRecordListTemplate();
}

CDVRecordList::~CDVRecordList() = default;

BOOL CDVRecordList::OnInitDialog() {
    CWOXRuvi_BeautyDialog::OnInitDialog();
    // The caption font is set just when the skin description could be loaded.
    if (LoadDialogDescription("CDVRecordList.ini", TRUE, nullptr, TRUE))
        SetControlSkinFont("IDC_STATIC_TITLE_CAPTION", "woxgui4_0_caption");
    CRect client;
    GetClientRect(&client);
    // Leaves strips of 24 pixels at the top and 34 at the bottom for the dialog's other controls.
    RECT area{8, 24, client.Width() - 8, client.Height() - 34};
    // The entries' store, never shown; the tree-list stands where it is.
    m_lines.Create(WS_CHILD | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY, area, this, IDC_DVLIST_LINES);
    m_lines.SetOwner(m_owner, m_frameRate);
    m_treeModule = ::LoadLibraryA("WOXTLC.dll");
    // If the control's DLL cannot be loaded by name, the module is registered by the program and
    // asked for again. The handle obtained is given back in OnDestroy.
    if (!m_treeModule) {
        RegisterWOXTLCModule();
        m_treeModule = ::LoadLibraryA("WOXTLC.dll");
    }
    auto create = m_treeModule ? reinterpret_cast<PFN_CreateWOXTreeListCtrl_ID>(reinterpret_cast<void*>(
                                     ::GetProcAddress(m_treeModule, "CreateWOXTreeListCtrl_ID")))
                               : nullptr;
    CWOXTreeListBase* made = create ? create(this, &area, nullptr, nullptr, 0) : nullptr;
    // A control that does not offer this interface version gives null and is destroyed again. The
    // dialog still opens: takes are kept in the box, and the other methods check m_tree before
    // using it.
    m_tree = dynamic_cast<CWOXTreeListBaseV1_16*>(made);
    if (!m_tree) {
        GlobalLogPrintfOwnLevel("DV record list: no tree-list control");
        if (made)
            DestroyWOXTreeListCtrl(made);
        return TRUE;
    }
    // Its background is ours too (white behind the lines): a line that went leaves nothing.
    m_tree->SetStyle(kTreeStyle | TLS_OWNERBACKGROUND);
    m_tree->SetExStyle(kTreeExStyle);
    m_tree->SetItemHeight(SHORT(dvlist::kLineHeight));
    m_tree->SetBkColor(RGB(255, 255, 255));
    // From here on the tree's drawing requests and its delete key arrive in OnTreeNotify.
    m_tree->SetNotifyTarget(WM_DVLIST_TREE_NOTIFY, GetSafeHwnd());
    return TRUE;
}

void CDVRecordList::OnDestroy() {
    // The control goes before its module is unloaded, because its code lives there. m_tree is
    // cleared so that later calls find no tree. The takes stay referenced beyond this point, until
    // the list box object itself is destroyed.
    if (m_tree && m_treeModule) {
        m_tree->DeleteAllItems();
        auto destroy = reinterpret_cast<PFN_DestroyWOXTreeListCtrl>(
            reinterpret_cast<void*>(::GetProcAddress(m_treeModule, "DestroyWOXTreeListCtrl")));
        if (destroy)
            destroy(m_tree);
    }
    m_tree = nullptr;
    if (m_treeModule)
        ::FreeLibrary(m_treeModule);
    m_treeModule = nullptr;
    CWOXRuvi_BeautyDialog::OnDestroy();
}

LRESULT CDVRecordList::OnTreeNotify(WPARAM code, LPARAM value) {
    if (code == TLCN_DRAWITEM && m_tree) {
        const auto* record = reinterpret_cast<const tagsTLCNDrawData*>(value);
        if (!record || !record->element)
            return 0;
        // The key is compared as a number and not followed as a pointer, so an item whose entry
        // has gone is simply not drawn.
        const ULONG_PTR data = m_tree->GetItemData(record->element);
        int line = -1;
        for (int i = 0; i < m_lines.GetCount() && line < 0; ++i)
            if (ULONG_PTR(m_lines.GetItemDataPtr(i)) == data)
                line = i;
        if (line < 0)
            return 0;
        // Dresses the tree's request up as a list box's draw message, so that DrawLine serves
        // both.
        DRAWITEMSTRUCT item{};
        item.CtlType = ODT_LISTBOX;
        item.CtlID = IDC_DVLIST_LINES;
        item.itemID = UINT(line);
        // Flag 0x2 marks a selected item and has the same value as ODA_SELECT, so it can be passed
        // on as it is. ODA_DRAWENTIRE is set as well, which makes DrawLine repaint the whole line
        // and not merely invert it.
        item.itemAction = ODA_DRAWENTIRE | (record->flags & 0x2u);
        item.itemState = (record->flags & 0x2u) ? ODS_SELECTED : 0;
        item.hwndItem = m_lines.GetSafeHwnd();
        item.hDC = record->hdc;
        item.rcItem = record->rect;
        item.itemData = data;
        m_lines.DrawLine(&item);
        return 1;
    }
    // Answers the TLS_OWNERBACKGROUND style set in OnInitDialog; without this fill, the area of a
    // removed line would keep its old pixels.
    if (code == TLCN_DRAWBACKGROUND) {
        const auto* record = reinterpret_cast<const tagsTLCNDrawData*>(value);
        if (record && record->hdc)
            ::FillRect(record->hdc, &record->rect, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
        return 1;
    }
    if (code == TLCN_DELETEKEY) {
        RemoveSelectedTake();
        return 0;
    }
    return 0;
}

int CDVRecordList::AddTakeEntry(const char* path, RecordItem* take, int mode) {
    // Bit 0x2 wins over 0x1, so mode 3 refreshes too. The 0 returned here is no line number and
    // comes back even when no new picture could be made.
    if (mode & 0x2) {
        m_lines.RefreshThumbnail(path, take);
        Redraw();
        return 0;
    }
    // Bit 0x1 lists the take without a picture; without it, a take whose picture fails gets no
    // line and -1 is returned.
    const int line =
        (mode & 0x1) ? m_lines.AddTakeWithoutThumbnail(take) : m_lines.AddTakeWithThumbnail(path, take);
    if (line >= 0 && m_tree) {
        CString text;
        m_lines.GetText(line, text);
        // The tree item shares the box line's data pointer, and this is the one link between the
        // two lists.
        TreeElement* element =
            m_tree->InsertItem(text.GetString(), ULONG_PTR(m_lines.GetItemDataPtr(line)), TLI_ROOT, TLI_LAST);
        if (element)
            m_tree->EnsureVisible(element);
    }
    return line;
}

// Goes by the tree's selection, not by the hidden box's caret, and translates it into a box line
// through the shared key.
void CDVRecordList::RemoveSelectedTake() {
    if (!m_tree)
        return;
    TreeElement* selected = m_tree->GetFirstSelectedItem();
    if (!selected)
        return;
    // Read before the removal: SyncTree deletes the tree item while RemoveLine is still running,
    // so the element must not be used afterwards. The loop ends there as well, since the line
    // numbers have changed.
    const ULONG_PTR data = m_tree->GetItemData(selected);
    for (int line = 0; line < m_lines.GetCount(); ++line)
        if (ULONG_PTR(m_lines.GetItemDataPtr(line)) == data) {
            m_lines.RemoveLine(line); // the visible line follows (SyncTree)
            return;
        }
}

// Only takes items out; new ones are put in by AddTakeEntry.
void CDVRecordList::SyncTree() {
    if (!m_tree)
        return;
    // Items are collected first and deleted after the walk, because the next item is reached from
    // the current one.
    std::vector<TreeElement*> gone;
    for (TreeElement* e = m_tree->GetFirstVisibleItem(); e; e = m_tree->GetNextVisibleItem(e)) {
        const ULONG_PTR data = m_tree->GetItemData(e);
        bool kept = false;
        for (int line = 0; line < m_lines.GetCount() && !kept; ++line)
            kept = ULONG_PTR(m_lines.GetItemDataPtr(line)) == data;
        if (!kept)
            gone.push_back(e);
    }
    for (TreeElement* e : gone)
        m_tree->DeleteItem(e);
    Redraw();
}

LRESULT CDVRecordList::OnLinesChanged(WPARAM, LPARAM) {
    SyncTree();
    return 0;
}

// Both handles are checked, so this may be called before the windows exist or after they are gone.
void CDVRecordList::Redraw() {
    if (m_tree && m_tree->GetSafeHwnd())
        m_tree->Invalidate(TRUE);
    if (GetSafeHwnd())
        Invalidate(FALSE);
}

BOOL CDVRecordList::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam);
    if (HIWORD(wParam) == BN_CLICKED) {
        if (id == IDC_DVLIST_REMOVE) {
            RemoveSelectedTake();
            return TRUE;
        }
        if (id == IDC_DVLIST_CLOSE) {
            // Hiding keeps the entries and pictures, so the list comes back as it was when shown
            // again.
            ShowWindow(SW_HIDE);
            return TRUE;
        }
    }
    return CWOXRuvi_BeautyDialog::OnCommand(wParam, lParam);
}

// The window only hides: it lives as long as the record dialog.
void CDVRecordList::OnCancel() {
    ShowWindow(SW_HIDE);
}

// The base class would end the dialog on Enter; here it hides like the close button.
void CDVRecordList::OnOK() {
    ShowWindow(SW_HIDE);
}
