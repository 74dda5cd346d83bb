// The title editor's list of title templates: one group per folder of the template folder tree
// that holds templates, one row per template with a 48 x 36 thumbnail, shown in the GUI library's
// tree-list. Activating a row applies its template; activating a group opens or closes it.
// GUI thread.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

class CWnd;
class CImageList;
class CWOXTreeListBase;
struct TreeElement;

namespace ttl {

inline constexpr int kThumbWidth = 48;
inline constexpr int kThumbHeight = 36;
// The message the list notifies the dialog with.
inline constexpr UINT kPresetListMessage = WM_USER + 0x306;

struct PresetItem {
    std::string path; // the template's full path
    std::string text; // the row's text
};
struct PresetGroup {
    std::string folder; // with its trailing slash
    std::string text;
    std::vector<PresetItem> items;
};

// The subject text of a template file: the first top-level chunk "ISBJ" of its "KVOR" form. Empty
// without one; false (with the file named in error) when the file is no such form or a chunk
// runs past the form's end.
bool ReadTemplateSubject(const std::string& path, std::string* subject, std::string* error);
// The text with its first "- " taken out.
std::string RemoveFirstHyphenBlank(std::string text);
// The groups of the folder tree (the folder ends with a slash), each group's rows and the groups
// sorted by their text. Templates are the files of title kind 2 (".tfx", ".cfx").
std::vector<PresetGroup> ScanTitleTemplates(const std::string& folder);

// The look values of the list, from the section "initialization" of the editor's skin.
struct PresetListLook {
    int groupHeight = 26;
    int titleHeight = 44;
    int faderWidth = 17;
    COLORREF groupText = RGB(246, 246, 246);
    COLORREF titleText = RGB(108, 116, 129);
    COLORREF selected = RGB(255, 214, 146);
    COLORREF background = RGB(0, 0, 0);
    RECT iconMargins{8, 2, 8, 2};
    SIZE iconSize{48, 36};
};
PresetListLook ReadPresetListLook(const char* iniPath);

// A 48 x 36 thumbnail (pixels row by row from the top, COLORREF) of a picture of the size: a
// bigger picture is stretched over it, a smaller one drawn at its size at x = (48 - width) / 2,
// y = 0 on the background. pixel(x, y) gives the picture's colours.
std::vector<COLORREF> ComposeThumbnail(int width, int height, const std::function<COLORREF(int x, int y)>& pixel,
                                       COLORREF background);
// The thumbnail file of a template: its own in the "Icons" sub-folder, else that folder's
// "_default_.jpg", else "".
std::string ThumbnailFileOf(const std::string& templatePath);

// The list in the dialog, on the GUI library's tree-list.
class CTitlePresetList {
public:
    CTitlePresetList();
    ~CTitlePresetList();
    CTitlePresetList(const CTitlePresetList&) = delete;
    CTitlePresetList& operator=(const CTitlePresetList&) = delete;

    // The control over the area of the dialog (client coordinates). False when the tree-list
    // module cannot be had or gives no control.
    bool Create(CWnd* dialog, const RECT& area, const PresetListLook& look);
    void Destroy();
    bool IsCreated() const { return m_list != nullptr; }
    // The rows of the folder tree; the row of currentPath (ignoring case) selected.
    void Fill(const std::string& folder, const std::string& currentPath);
    // A notification of the list (message kPresetListMessage): activation runs onApply with a
    // template's path or toggles a group; the measure and draw records are answered.
    LRESULT OnNotify(WPARAM code, LPARAM data);
    std::function<void(const std::string& path)> onApply;

    // What the list holds, for the dialog and its tests.
    const std::vector<PresetGroup>& Groups() const { return m_groups; }
    CWOXTreeListBase* Control() const { return m_list; }
    TreeElement* SelectedRow() const { return m_selected; }
    // Every row of the control in tree order (groups and templates).
    void ForEachRow(const std::function<void(TreeElement* row)>& visit) const;
    // The thumbnails of a row (normal, selected), 48 x 36 each.
    bool RowThumbnails(const std::string& path, std::vector<COLORREF>* normal, std::vector<COLORREF>* selected) const;

private:
    void FreeItems();
    void BuildThumbnails();

    CWOXTreeListBase* m_list = nullptr;
    PresetListLook m_look;
    std::vector<PresetGroup> m_groups;
    std::vector<std::string*> m_paths; // the rows' data
    TreeElement* m_selected = nullptr;
    CImageList* m_normal = nullptr;
    CImageList* m_selectedImages = nullptr;
    struct Thumbs {
        std::string path;
        std::vector<COLORREF> normal, selected;
    };
    std::vector<Thumbs> m_thumbs;
};

} // namespace ttl
