// The skinned requester windows' common part: template 168 with the skin of the message box, the
// six layout metrics of its description, the system icon, the layout that sizes the window to its
// contents, the icon painting and the question put to the answer hook before the window runs.
#pragma once

#include "dialogs/RemoteControlDialog.h"
#include "dialogs/RequesterIds.h"

#include "WOXRuviBeautyDialog.h"
#include "WOXStatic.h"
#include "WOXUniButton.h"

#include "win32/messagebox.h"

#include <memory>
#include <string>

// The metrics of the requester layout, read from the section "WOXGUIRequester" of the skin.
struct ReqMetrics {
    int border = 10;  // B
    int margin = 12;  // M
    int title = 5;    // T
    int button = 3;   // G
    int subline = 5;  // S
    int inset = 1;    // I
};

// The controls the layout places, in client coordinates.
enum ReqSlot {
    REQ_FRAME, REQ_UPPER, REQ_BAND, REQ_CAPTION, REQ_CLOSE, REQ_SEPARATOR, REQ_ICON, REQ_MESSAGE, REQ_CHECK,
    REQ_BUTTON1, REQ_BUTTON2, REQ_BUTTON3, REQ_BUTTON4, REQ_HELP, REQ_SLOT_COUNT
};
extern const int kReqSlotIds[REQ_SLOT_COUNT];

struct ReqLayout {
    RECT rects[REQ_SLOT_COUNT]{};
    bool shown[REQ_SLOT_COUNT]{}; // for the icon, message, check box, buttons and help
    int iconWidth = 0, iconHeight = 0;
    bool captionRule = true; // the caption text and close box widen the window (message box only)
    int width = 0, height = 0; // the computed client size
};

// Places the controls as the message box does and sets width and height.
void ComputeRequesterLayout(const ReqMetrics& metrics, ReqLayout* layout);

// A skinned push button or check box of the requesters. The dialog's keys and the button
// messages (BM_CLICK, BM_GETCHECK, BM_SETCHECK, WM_GETDLGCODE) work on it as on the system's
// button: Tab moves on, Return presses the focused push button, Escape cancels, the space bar
// presses the button (a check box toggles), and the check state is the one the skin draws.
class CReqButton : public CWOX_UniButton {
public:
    explicit CReqButton(bool checkBox = false) : m_checkBox(checkBox) {}
    bool IsCheckBox() const { return m_checkBox; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    bool m_checkBox;
    bool m_spaceDown = false;
};

// A template item the skin description turns into the skinned control bound to it.
struct ReqSkinnedItem {
    const char* name; // the item's section in the description
    int id;
    CWnd* control;
};
// Binds the controls to the dialog's template items and loads the description of the requester
// skin folder (and, when given, the caption's skin font): the items keep their template places,
// enabled and check states and texts; a skinned text is drawn in the template's font. TRUE when
// the description (and the font) loaded.
BOOL LoadSkinOverTemplate(CWOXRuvi_BeautyDialog& dialog, const ReqSkinnedItem* items, size_t count,
                          const char* description, const char* captionFont);

class CRequesterWindow : public CRemoteControlDialog<CWOXRuvi_BeautyDialog> {
public:
    explicit CRequesterWindow(CWnd* parent);
    ~CRequesterWindow() override;

    const ReqMetrics& GetMetrics() const { return m_metrics; }
    // True when the skin description loaded (with its caption font).
    bool IsSkinLoaded() const { return m_skinLoaded; }
    HICON GetIcon() const { return m_icon; }

protected:
    // The icon by its system id (0: none); its size is SM_CXICON x SM_CYICON.
    void LoadRequesterIcon(int iconId);
    // Registers the caption name and loads "CReqWOXGUI.ini" (the vcr form while the recorder
    // shows) with the caption font; true when both succeeded.
    bool LoadRequesterSkin();
    // Widens the buttons whose texts are wider than the template's buttons.
    void WidenButtonsToTheirTexts();
    void ShowItem(int id, bool show);
    // Reads the rectangles, applies the layout, sizes the window to it and moves the controls.
    void ApplyLayout(ReqLayout* layout);
    // Asks the answer hook (when there is one, or headless) before the window runs: 0 when the
    // window is to run, else the hook's answer.
    int AskFirst(win32::Question& question);
    void OnDescriptionLoaded(const CWOX_Sender& sender, CWOXIniFileReader* description,
                             CWOXControlTemplateCacheEntry* controlTemplates,
                             CWOXControlTemplateCacheEntry* dialogControlTemplates) override;

    // The skinned background, then the icon at the top left of its place holder.
    void PaintBackground(CDC* pDC, const RECT& rect) override;

    ReqMetrics m_metrics;
    // The skinned controls the description binds to the template's items: buttons 1-4 and help,
    // the close box, the check box and the message text. Made when the skin loads: a requester
    // that only carries its content to the GUI thread, or is answered before its window runs,
    // never builds them.
    struct SkinnedControls {
        CReqButton buttons[5];
        CReqButton close;
        CReqButton check{true};
        CWOX_Static messageText;
    };
    std::unique_ptr<SkinnedControls> m_controls;
    HICON m_icon = nullptr;
    int m_iconWidth = 0, m_iconHeight = 0;
    bool m_iconShown = false;
    bool m_skinLoaded = false;
};
