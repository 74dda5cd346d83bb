// The title editor's template list.
#include "titles/TtlPresetList.h"

#include "titles/TitleFiles.h"

#include "core/Logger.h"

#include "WOXDIB.h"
#include "WOXTreeListBase.h"
#include "WOXTreeListCtrl.h"

#include <afxcmn.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <strings.h>

namespace ttl {

namespace {

// Scans a folder tree for title templates and shows them as groups of rows in an owner-drawn tree
// list. Create makes the control and must come before Fill if rows are to appear; Fill scans,
// inserts the rows and then builds their thumbnails. A template row carries a pointer to its path
// as item data, while a group row carries 0, and m_paths owns those strings. OnNotify answers the
// control's measure, draw and activation codes from that data, the look and the two image lists.
constexpr char kUnit[] = "TtlPresetList.cpp";
constexpr DWORD kListStyle = 0x811144; // owner drawn, rows of their own heights, bars shown when needed
constexpr UINT kCodeActivated = 4;
constexpr UINT kCodeDrawItem = 19;
constexpr UINT kCodeMeasureItem = 28;
constexpr int kScrollUpHeight = 25;
constexpr int kScrollDownHeight = 28;

// Puts the number together byte by byte, lowest first, so neither alignment nor the machine's byte
// order matters: 10 02 00 00 in hex gives 0x210, which is 528.
uint32_t Le32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

bool LessText(const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str()) < 0;
}

std::string TrimLeft(const std::string& s) {
    const size_t at = s.find_first_not_of(' ');
    return at == std::string::npos ? std::string() : s.substr(at);
}

// Deep enough for any template tree.
constexpr int kScanDepth = 16;

// The files of kind 2 of one folder added to its group; sub-folders scanned after. A folder met
// again (linked into itself or into a folder above it) is not scanned twice.
void ScanFolder(const std::string& folder, std::vector<PresetGroup>* groups, std::vector<std::string>* seen,
                int depth) {
    std::error_code error;
    // The canonical path resolves links, so two routes to the same folder compare equal in `seen`.
    // A folder that doesn't exist sets the error and ends the scan of this branch.
    const std::string real = std::filesystem::canonical(folder, error).string();
    if (error || depth > kScanDepth || std::find(seen->begin(), seen->end(), real) != seen->end())
        return;
    seen->push_back(real);
    std::vector<std::string> files, folders;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name == "." || name == "..")
            continue;
        if (entry.is_directory(error))
            folders.push_back(name);
        else if (GetTitleFileKind(name.c_str()) == 2)
            files.push_back(name);
    }
    // Directory order is unspecified. Sorting by name first fixes which file names the group and
    // how rows with equal texts are ordered by the stable sort further down.
    std::sort(files.begin(), files.end());
    std::sort(folders.begin(), folders.end());
    PresetGroup group;
    group.folder = folder;
    for (const std::string& name : files) {
        const std::string path = folder + name;
        // The first file in name order gives the group its category. "..." marks a group still
        // without one, which a later subject may fill in.
        if (group.items.empty()) {
            const CString category = GetTitleTranslation(path.c_str(), false, true);
            group.text = category.IsEmpty() ? "..." : category.str();
        }
        const std::string display = RemoveFirstHyphenBlank(GetTitleTranslation(path.c_str(), false, false).str());
        std::string subject, problem;
        // A template that can't be read is still listed. The subject is empty after a failure, so
        // the row falls back to the translated name or the file name.
        if (!ReadTemplateSubject(path, &subject, &problem))
            TraceLog("%s(%ld) ScanTitleTemplates ERROR: %s\n", kUnit, static_cast<int32_t>(__LINE__), problem.c_str());
        PresetItem item;
        item.path = path;
        if (!subject.empty()) {
            // The search starts at position 1, so a colon in first place doesn't count as the end
            // of an empty category. "News: Lower third" gives the category "News", used only if
            // the group has none yet, and the subject "Lower third". A translated name takes
            // precedence over that subject.
            const size_t colon = subject.find(':', 1);
            if (colon != std::string::npos) {
                if (group.text == "...")
                    group.text = subject.substr(0, colon);
                subject = TrimLeft(subject.substr(colon + 1));
            }
            item.text = display.empty() ? subject : display;
        } else {
            item.text = display.empty() ? name : display;
        }
        group.items.push_back(std::move(item));
    }
    if (!group.items.empty()) {
        std::stable_sort(group.items.begin(), group.items.end(),
                         [](const PresetItem& a, const PresetItem& b) { return LessText(a.text, b.text); });
        // Added before the sub-folders are scanned, so a parent's group stays ahead of a
        // sub-folder's group with the same text after the final stable sort. A folder without
        // templates adds no group.
        groups->push_back(std::move(group));
    }
    for (const std::string& name : folders)
        ScanFolder(folder + name + "/", groups, seen, depth + 1);
}

// The skin's numbers are pixels and colour parts: each is read within [low, high], and a value
// outside that range (or one too long for a number) leaves the key's fallback.
constexpr long kMaxPixels = 4096;

// count comma-separated whole numbers of the key, each within [low, high]: false otherwise.
bool IniNumbers(const char* ini, const char* key, int count, long low, long high, long* out) {
    // On failure `out` may already hold the first numbers, so callers must use it only when the
    // result is true. A missing key reads as an empty text, in which no number is found, and so
    // ends in the caller's fallback.
    char value[64] = {};
    GetPrivateProfileStringA("initialization", key, "", value, sizeof value, ini);
    const char* p = value;
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            // strtol skips blanks before a number but not after it, so those ahead of the comma
            // are skipped here: "255 , 128,0" reads as 255, 128 and 0. Text after the last number
            // is ignored.
            while (*p == ' ')
                ++p;
            if (*p++ != ',')
                return false;
        }
        char* end = nullptr;
        // strtol sets errno on overflow but doesn't clear it on success, so an old ERANGE would
        // otherwise reject a good number.
        errno = 0;
        const long v = std::strtol(p, &end, 10);
        if (end == p || errno == ERANGE || v < low || v > high)
            return false;
        out[i] = v;
        p = end;
    }
    return true;
}

int IniInt(const char* ini, const char* key, int fallback, long low = 0) {
    long v = 0;
    return IniNumbers(ini, key, 1, low, kMaxPixels, &v) ? int(v) : fallback;
}

COLORREF IniColour(const char* ini, const char* key, COLORREF fallback) {
    long c[3] = {};
    return IniNumbers(ini, key, 3, 0, 255, c) ? RGB(c[0], c[1], c[2]) : fallback;
}

RECT IniRect(const char* ini, const char* key, RECT fallback) {
    long r[4] = {};
    return IniNumbers(ini, key, 4, -kMaxPixels, kMaxPixels, r)
               ? RECT{LONG(r[0]), LONG(r[1]), LONG(r[2]), LONG(r[3])}
               : fallback;
}

// The rows of the control in tree order.
template <class Visit>
void WalkRows(CWOXTreeListBase* list, Visit visit) {
    for (TreeElement* e = list->GetRootItem(); e;) {
        visit(e);
        if (TreeElement* child = list->GetNextItem(e, 4)) {
            e = child;
            continue;
        }
        // At the end of a branch it climbs until an ancestor has a next sibling. Climbing past the
        // last root leaves null, which ends the walk.
        while (e && !list->GetNextItem(e, 1))
            e = list->GetNextItem(e, 3);
        e = e ? list->GetNextItem(e, 1) : nullptr;
    }
}

// The picture's colours row by row from the top, each as GetPixel reads it.
std::vector<COLORREF> PixelsOf(const CWOX_DIB& picture) {
    // A DIB's height may be negative to mark its row order, so only its size counts here.
    const int w = picture.GetWidth(), h = std::abs(picture.GetHeight());
    std::vector<COLORREF> out(static_cast<size_t>(w) * static_cast<size_t>(h));
    const int bitCount = picture.GetBitCount();
    // Pixels that don't fill whole bytes can't be stepped through with a byte pointer, so these
    // pictures go through GetPixel one by one.
    if (bitCount <= 0 || bitCount % 8 != 0) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                out[static_cast<size_t>(y) * w + x] = picture.GetPixel(POINT{x, y});
        return out;
    }
    const int bytes = bitCount / 8;
    for (int y = 0; y < h; ++y) {
        const uint8_t* p = picture.GetRowPointer(y);
        COLORREF* row = out.data() + static_cast<size_t>(y) * w;
        // Bytes lie in blue, green, red order. For 32-bit pixels the step is 4 and the fourth byte
        // is ignored.
        for (int x = 0; x < w; ++x, p += bytes)
            row[x] = bytes >= 3 ? RGB(p[2], p[1], p[0]) : bytes == 2 ? RGB(0, p[1], p[0]) : RGB(0, 0, p[0]);
    }
    return out;
}

// `pixels` must hold kThumbWidth * kThumbHeight colours, as there is no check of its size. The
// caller owns the returned bitmap, which is null if Windows could not make it.
HBITMAP MakeBitmap(const std::vector<COLORREF>& pixels) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = kThumbWidth;
    // A negative height makes the bitmap top-down, so row 0 in memory is the top row, as in
    // `pixels`.
    info.bmiHeader.biHeight = -kThumbHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap || !bits)
        return bitmap;
    // DIB rows are padded to a multiple of 4 bytes: a width of 85 would need 255 bytes and take
    // 256.
    const int stride = (kThumbWidth * 3 + 3) & ~3;
    auto* out = static_cast<uint8_t*>(bits);
    for (int y = 0; y < kThumbHeight; ++y)
        for (int x = 0; x < kThumbWidth; ++x) {
            const COLORREF c = pixels[static_cast<size_t>(y * kThumbWidth + x)];
            uint8_t* p = out + y * stride + x * 3;
            p[0] = GetBValue(c);
            p[1] = GetGValue(c);
            p[2] = GetRValue(c);
        }
    return bitmap;
}

} // namespace

// Only the first chunk of the form is looked at. True with an empty subject means a sound form
// whose first chunk is not a subject; false means the file could not be read as a form, and
// `error` says why.
bool ReadTemplateSubject(const std::string& path, std::string* subject, std::string* error) {
    subject->clear();
    std::ifstream in(path, std::ios::binary);
    uint8_t head[12];
    if (!in.read(reinterpret_cast<char*>(head), sizeof head) || std::memcmp(head, "RIFF", 4) != 0 ||
        std::memcmp(head + 8, "KVOR", 4) != 0) {
        *error = "no template form: " + path;
        return false;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff end = in.tellg();
    if (end < 0) {
        *error = "no template form: " + path;
        return false;
    }
    const uint64_t fileSize = static_cast<uint64_t>(end);
    const uint64_t claimedEnd = 8 + uint64_t{Le32(head + 4)};
    // The form ends where its header says or where the file ends, whichever comes first, so a size
    // field that is too large can't lead past the file.
    const uint64_t formEnd = std::min<uint64_t>(claimedEnd, fileSize);
    // 12 bytes of form header and 8 of chunk header make 20. A form that claims less has no room
    // for even one chunk.
    if (claimedEnd < 20)
        return true; // an empty form: no subject
    in.seekg(12);
    uint8_t chunk[8];
    if (formEnd < 20 || !in.read(reinterpret_cast<char*>(chunk), sizeof chunk)) {
        *error = "a chunk runs past its form: " + path; // the file ends in the first chunk's head
        return false;
    }
    const uint64_t size = Le32(chunk + 4);
    // The sum is 64 bits wide, so a chunk size near 4 GB can't wrap round. This check must precede
    // the allocation of the text, which it limits to the bytes the file really has.
    if (20 + size > formEnd) {
        *error = "a chunk runs past its form: " + path;
        return false;
    }
    if (std::memcmp(chunk, "ISBJ", 4) != 0)
        return true;
    std::string text(static_cast<size_t>(size), '\0');
    if (!in.read(text.data(), static_cast<std::streamsize>(size))) {
        *error = "short subject: " + path;
        return false;
    }
    // Cuts the text at its first zero byte, dropping the terminator and any padding stored with
    // it.
    text.resize(std::strlen(text.c_str()));
    *subject = text;
    return true;
}

// Removes the first "- " wherever it stands, not just at the start: "A - B" becomes "A B".
std::string RemoveFirstHyphenBlank(std::string text) {
    const size_t at = text.find("- ");
    if (at != std::string::npos)
        text.erase(at, 2);
    return text;
}

std::vector<PresetGroup> ScanTitleTemplates(const std::string& folder) {
    std::vector<PresetGroup> groups;
    // Besides saving a scan, this guards folder.back() below, which is undefined on an empty
    // string.
    if (folder.empty())
        return groups;
    std::vector<std::string> seen;
    ScanFolder(folder.back() == '/' ? folder : folder + "/", &groups, &seen, 0);
    std::stable_sort(groups.begin(), groups.end(),
                     [](const PresetGroup& a, const PresetGroup& b) { return LessText(a.text, b.text); });
    return groups;
}

PresetListLook ReadPresetListLook(const char* ini) {
    PresetListLook look;
    if (!ini)
        return look;
    // Each key falls back to the look's own default, so a skin may give just some of them. Row
    // heights must be at least 1, while the fader width may be 0.
    look.groupHeight = IniInt(ini, "woxtlc_preset_heightgroup", look.groupHeight, 1);
    look.titleHeight = IniInt(ini, "woxtlc_preset_heighttitle", look.titleHeight, 1);
    look.faderWidth = IniInt(ini, "woxtlc_preset_vfaderwidth", look.faderWidth);
    look.groupText = IniColour(ini, "woxtlc_preset_textcolorgroup", look.groupText);
    look.titleText = IniColour(ini, "woxtlc_preset_textcolortitle", look.titleText);
    look.selected = IniColour(ini, "woxtlc_preset_textcolortitleselected", look.selected);
    look.background = IniColour(ini, "woxtlc_preset_bkgcolor", look.background);
    look.iconMargins = IniRect(ini, "woxtlc_preset_iconmargins", look.iconMargins);
    // The size is written as a rectangle, of which only the differences count: 10,10,90,70 gives
    // an icon of 80 by 60.
    const RECT size = IniRect(ini, "woxtlc_preset_iconsize", RECT{0, 0, look.iconSize.cx, look.iconSize.cy});
    // An icon of no or of negative size keeps the one before.
    if (size.right - size.left > 0 && size.bottom - size.top > 0)
        look.iconSize = SIZE{size.right - size.left, size.bottom - size.top};
    return look;
}

// `pixel` is called only with coordinates inside the picture, in the branch that scales as well,
// since x stays below kThumbWidth and y below kThumbHeight.
std::vector<COLORREF> ComposeThumbnail(int width, int height, const std::function<COLORREF(int, int)>& pixel,
                                       COLORREF background) {
    std::vector<COLORREF> out(static_cast<size_t>(kThumbWidth * kThumbHeight), background);
    if (width <= 0 || height <= 0)
        return out;
    // One side too large is enough to scale both, so the picture fills the whole thumbnail and its
    // proportions may change. Each target pixel takes one source pixel without blending: in a
    // picture twice as wide as the thumbnail, column 10 reads column 20.
    if (width > kThumbWidth || height > kThumbHeight) {
        for (int y = 0; y < kThumbHeight; ++y)
            for (int x = 0; x < kThumbWidth; ++x)
                out[static_cast<size_t>(y * kThumbWidth + x)] = pixel(x * width / kThumbWidth, y * height / kThumbHeight);
        return out;
    }
    // A picture that fits keeps its size, centred across and placed at the top; the background
    // stays visible around it.
    const int left = (kThumbWidth - width) / 2;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            out[static_cast<size_t>(y * kThumbWidth + left + x)] = pixel(x, y);
    return out;
}

// For "T/News.x" it tries "T/Icons/News.jpg" and then "T/Icons/_default_.jpg". An empty result
// leaves the row with the blank image at index 0. The checks take an error code, so an unreadable
// folder counts as no file instead of throwing.
std::string ThumbnailFileOf(const std::string& templatePath) {
    const std::filesystem::path p(templatePath);
    const std::filesystem::path icons = p.parent_path() / "Icons";
    std::error_code error;
    const std::filesystem::path own = icons / (p.stem().string() + ".jpg");
    if (std::filesystem::is_regular_file(own, error))
        return own.string();
    const std::filesystem::path fallback = icons / "_default_.jpg";
    if (std::filesystem::is_regular_file(fallback, error))
        return fallback.string();
    return {};
}

CTitlePresetList::CTitlePresetList() = default;

CTitlePresetList::~CTitlePresetList() {
    Destroy();
}

bool CTitlePresetList::Create(CWnd* dialog, const RECT& area, const PresetListLook& look) {
    // A second call starts afresh: the rows, images and control of the first are released before
    // anything new is made.
    Destroy();
    if (!dialog || !dialog->GetSafeHwnd())
        return false;
    m_look = look;
    // The GUI library's own control; no module is looked for on the search path.
    m_list = CreateWOXTreeListCtrl(dialog, RECT{0, 0, 500, 500}, nullptr, nullptr, 0, 0, 0, 0);
    if (!m_list) {
        TraceLog("%s(%ld) CTitlePresetList::Create ERROR: no tree-list\n", kUnit, static_cast<int32_t>(__LINE__));
        return false;
    }
    m_list->SetStyle(kListStyle);
    // The rows' light texts stand on the skin's dark face.
    m_list->SetBkColor(m_look.background);
    SIZE previous{};
    m_list->SetImageSize(&previous, FALSE, m_look.iconSize.cx, m_look.iconSize.cy);
    // Notifications go to the dialog's window as kPresetListMessage, not to this object. OnNotify
    // does its work only when they are handed on to it.
    m_list->SetNotifyTarget(static_cast<int>(kPresetListMessage), dialog->GetSafeHwnd());
    // An empty area still counts as success: the control exists, but its parts get no places.
    if (area.right <= area.left || area.bottom <= area.top)
        return true;
    // For an area of 300 by 400 at the origin and a fader width of 16, the rows end at x 284. In
    // the strip to their right the upper arrow takes y 0 to 25, the fader 25 to 372 and the lower
    // arrow 372 to 400.
    const int v = m_look.faderWidth, h = ::GetSystemMetrics(SM_CYHSCROLL);
    // The whole control, the rows, the horizontal bar, the scroll arrows and the vertical fader.
    const struct {
        UINT code;
        RECT rect;
    } parts[] = {{1, area},
                 {3, {area.left, area.top, area.right - v, area.bottom - h}},
                 {5, {area.left, area.bottom - h, area.right, area.bottom}},
                 {7, {area.right - v, area.top, area.right, area.top + kScrollUpHeight}},
                 {8, {area.right - v, area.bottom - kScrollDownHeight, area.right, area.bottom}},
                 {0x80000004u, {area.right - v, area.top + kScrollUpHeight, area.right, area.bottom - kScrollDownHeight}}};
    for (const auto& part : parts)
        m_list->SetPartRect(part.code, &part.rect);
    return true;
}

void CTitlePresetList::FreeItems() {
    // The rows go first, because their item data points to the strings deleted next. m_selected
    // refers to one of these rows and has to be cleared with them.
    if (m_list)
        m_list->DeleteAllItems();
    for (std::string* p : m_paths)
        delete p;
    m_paths.clear();
    m_selected = nullptr;
}

// May be called repeatedly, also before Create, since the pointers are null once released. The
// control lets go of the image lists and is destroyed before the lists themselves are deleted.
void CTitlePresetList::Destroy() {
    FreeItems();
    if (m_list) {
        m_list->SetImageList(nullptr, 0);
        m_list->SetImageList(nullptr, 2);
        DestroyWOXTreeListCtrl(m_list);
        m_list = nullptr;
    }
    delete m_normal;
    delete m_selectedImages;
    m_normal = m_selectedImages = nullptr;
    m_thumbs.clear();
}

void CTitlePresetList::Fill(const std::string& folder, const std::string& currentPath) {
    FreeItems();
    m_groups = ScanTitleTemplates(folder);
    // Without a control the groups are still scanned and kept in m_groups; only the rows and
    // thumbnails are left out.
    if (!m_list)
        return;
    for (const PresetGroup& g : m_groups) {
        TreeElement* group = m_list->InsertItem(g.text.c_str(), 0, TLI_ROOT, TLI_LAST);
        if (!group)
            continue;
        for (const PresetItem& item : g.items) {
            // The row holds just the address, so the string needs a place of its own that doesn't
            // move when m_paths grows. m_paths takes ownership once the row exists; if the
            // insertion fails the string is deleted here.
            auto* path = new std::string(item.path);
            TreeElement* row = m_list->InsertItem(item.text.c_str(), reinterpret_cast<ULONG_PTR>(path), group, TLI_LAST);
            if (!row) {
                delete path;
                continue;
            }
            m_paths.push_back(path);
            // Letter case is ignored, so the current template is found even if its path was stored
            // in another case. If none matches, no row is selected and m_selected stays null.
            if (!currentPath.empty() && strcasecmp(item.path.c_str(), currentPath.c_str()) == 0) {
                m_list->SelectItem(row);
                m_list->EnsureVisible(row);
                m_selected = row;
            }
        }
    }
    BuildThumbnails();
}

void CTitlePresetList::BuildThumbnails() {
    delete m_normal;
    delete m_selectedImages;
    m_thumbs.clear();
    m_normal = new CImageList;
    m_selectedImages = new CImageList;
    // Both lists start with room for the default image and grow by the number of templates, so one
    // enlargement is enough for all. The minimum of 1 covers an empty list.
    const int grow = std::max<int>(1, static_cast<int>(m_paths.size()));
    m_normal->Create(kThumbWidth, kThumbHeight, ILC_COLOR24 | ILC_MASK, 1, grow);
    m_selectedImages->Create(kThumbWidth, kThumbHeight, ILC_COLOR24 | ILC_MASK, 1, grow);
    // Index 0 of both: the default thumbnail.
    for (CImageList* list : {m_normal, m_selectedImages}) {
        CBitmap blank;
        // The CBitmap owns the attached handle and frees it at the end of each round; the image
        // list keeps its own copy of the pixels.
        blank.Attach(MakeBitmap(std::vector<COLORREF>(kThumbWidth * kThumbHeight, m_look.background)));
        list->Add(&blank, COLORREF{0});
    }
    WalkRows(m_list, [&](TreeElement* e) {
        const auto* path = reinterpret_cast<const std::string*>(m_list->GetItemData(e));
        int normalIndex = 0, selectedIndex = 0;
        // Group rows carry 0, and a pointer is followed only if m_paths holds it. Rows that fail
        // this, or whose picture doesn't load, keep index 0, the default image.
        if (path && std::find(m_paths.begin(), m_paths.end(), path) != m_paths.end()) {
            const std::string file = ThumbnailFileOf(*path);
            CWOX_DIB picture;
            if (!file.empty() && picture.LoadFile(file.c_str()) && picture.GetWidth() > 0) {
                const int w = picture.GetWidth(), h = std::abs(picture.GetHeight());
                std::vector<COLORREF> pixels = PixelsOf(picture);
                // Refers to `pixels` without copying it, and `pixels` is emptied when a picture of
                // exactly the thumbnail's size is moved into `t`. In that case the test for the
                // selected image picks t.normal, so the emptied vector isn't read.
                auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y) * w + x]; };
                // A picture of the thumbnail's size is the thumbnail.
                Thumbs t{*path,
                         w == kThumbWidth && h == kThumbHeight ? std::move(pixels)
                                                               : ComposeThumbnail(w, h, at, m_look.background),
                         {}};
                // Only a smaller picture shows the background, which differs in the selected image.
                t.selected = w >= kThumbWidth && h >= kThumbHeight ? t.normal : ComposeThumbnail(w, h, at, m_look.selected);
                CBitmap normal, selected;
                normal.Attach(MakeBitmap(t.normal));
                selected.Attach(MakeBitmap(t.selected));
                normalIndex = m_normal->Add(&normal, COLORREF{0});
                selectedIndex = m_selectedImages->Add(&selected, COLORREF{0});
                m_thumbs.push_back(std::move(t));
            }
        }
        m_list->SetImageList(m_normal, 0);
        m_list->SetImageList(m_selectedImages, 2);
        // Add returns -1 when it fails; raising that to 0 shows the default image instead.
        m_list->SetItemImage(e, std::max(normalIndex, 0), std::max(selectedIndex, 0));
    });
}

void CTitlePresetList::ForEachRow(const std::function<void(TreeElement* row)>& visit) const {
    if (m_list)
        WalkRows(m_list, visit);
}

// Compares the path exactly, including case. False, with both outputs untouched, also covers a
// template that shows only the default image.
bool CTitlePresetList::RowThumbnails(const std::string& path, std::vector<COLORREF>* normal,
                                     std::vector<COLORREF>* selected) const {
    for (const Thumbs& t : m_thumbs)
        if (t.path == path) {
            *normal = t.normal;
            *selected = t.selected;
            return true;
        }
    return false;
}

LRESULT CTitlePresetList::OnNotify(WPARAM code, LPARAM data) {
    if (!m_list || !data)
        return 0;
    if (code == kCodeMeasureItem) {
        auto* r = reinterpret_cast<tagsTLCNMeasureData*>(data);
        // A row counts as a template only if it has item data and no children. Everything else, a
        // missing element included, gets the group height.
        const bool template_ = r->element && !m_list->ItemHasChildren(r->element) && m_list->GetItemData(r->element);
        r->height = template_ ? m_look.titleHeight : m_look.groupHeight;
        return 0;
    }
    if (code == kCodeActivated) {
        auto* r = reinterpret_cast<tagsTLCNItemsData*>(data);
        if (r->count <= 0 || !r->items || !r->items[0])
            return 0;
        TreeElement* e = r->items[0];
        const auto* path = reinterpret_cast<const std::string*>(m_list->GetItemData(e));
        // The data is checked against m_paths before it is used as a string. For a template,
        // m_selected is set before onApply runs, so the callback already sees the new selection;
        // other rows are passed to Expand.
        if (path && std::find(m_paths.begin(), m_paths.end(), path) != m_paths.end()) {
            m_selected = e;
            if (onApply)
                onApply(*path);
        } else {
            m_list->Expand(e, 3);
        }
        return 0;
    }
    if (code == kCodeDrawItem) {
        auto* r = reinterpret_cast<tagsTLCNDrawData*>(data);
        if (!r->hdc || !r->element)
            return 0;
        std::string text;
        m_list->GetItemText(&text, r->element);
        // Works on a copy moved by one pixel, so the rectangle in the notification stays as it
        // came.
        RECT row = r->rect;
        ::OffsetRect(&row, 1, 1);
        const bool isTemplate = m_list->GetItemData(r->element) != 0;
        const bool selected = (r->flags & 0x2) != 0;
        ::SetBkMode(r->hdc, TRANSPARENT);
        if (isTemplate) {
            // The bar is painted before the image and the text because it covers the full row. Its
            // colour is also the one behind small pictures in the selected image list, so the two
            // blend.
            if (selected) {
                HBRUSH brush = ::CreateSolidBrush(m_look.selected);
                ::FillRect(r->hdc, &row, brush);
                ::DeleteObject(brush);
            }
            int image = 0, selectedImage = 0;
            m_list->GetItemImage(r->element, &image, &selectedImage);
            CImageList* list = selected ? m_selectedImages : m_normal;
            if (list)
                list->Draw(CDC::FromHandle(r->hdc), selected ? selectedImage : image,
                           CPoint(row.left + 5, row.top + 2), ILD_NORMAL);
            // The text starts right of the icon with 5 pixels on either side: with an icon 80
            // wide, 90 pixels from the row's left edge. It may wrap over several lines, whereas a
            // group's text is one centred line.
            RECT textRect{row.left + 5 + m_look.iconSize.cx + 5, row.top, row.right - 10, row.bottom};
            ::SetTextColor(r->hdc, m_look.titleText);
            ::DrawTextA(r->hdc, text.c_str(), -1, &textRect, DT_WORDBREAK | DT_NOCLIP | DT_NOPREFIX | DT_END_ELLIPSIS);
        } else {
            RECT textRect{row.left + 35, row.top, row.right - 15, row.bottom - 2};
            ::SetTextColor(r->hdc, m_look.groupText);
            ::DrawTextA(r->hdc, text.c_str(), -1, &textRect,
                        DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP | DT_END_ELLIPSIS);
        }
        return 0;
    }
    return 0;
}

} // namespace ttl
