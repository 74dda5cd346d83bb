// Every dialog template of the program, measured at its own font with the faces the program
// draws with: the text of each static, push button, check box, radio button and group box fits
// its rectangle (wrapped where the control wraps), as the control draws it.
#include "dialogs/ArrangementPageServices.h"
#include "dialogs/CleaningDetailsDialog.h"
#include "dialogs/CleaningWizardParts.h"
#include "dialogs/EpisodeProperties.h"
#include "dialogs/HDCleaningExtendedSettingsDlg.h"
#include "dialogs/NewProjectDialog.h"
#include "dialogs/ProjectPropertiesDialog.h"
#include "dialogs/RequesterTemplates.h"
#include "dialogs/SystemSettingsTemplates.h"

#include "AudioEffects/DspFXWindow.h"
#include "Formate/audioimport/CDGrab.h"
#include "audio/PlugInEditorDialog.h"
#include "audio/PlugInPropertyWindow.h"
#include "audio/ReverbDialog.h"
#include "core/LoggerConsoleDialog.h"
#include "frames/CacheMonitor.h"
#include "frames/CacheSettingsDialogs.h"
#include "project/LoadFileMissingDlg.h"
#include "video/CVideoEngineOptionsDialog.h"
#include "video/PerformanceDialog.h"
#include "video/VideoAllocatorDebugDlg.h"

#include <windows.h>

#include "win32/dialog.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <strings.h>

namespace {

void RegisterEveryTemplate() {
    RegisterArrangementPageTemplate();
    RegisterCleaningDetailsTemplate();
    RegisterCleaningWizardTemplates();
    RegisterEpisodePropertiesTemplate();
    RegisterHDCleaningExtendedSettingsTemplate();
    RegisterNewProjectTemplate();
    RegisterProjectPropertiesTemplate();
    RegisterRequesterTemplates();
    RegisterSystemSettingsTemplates();
    RegisterEffectWindowServices();
    RegisterCopyDialogTemplate();
    RegisterPlugInEditorTemplate();
    RegisterPlugInPropertiesTemplate();
    RegisterReverbDialogTemplate();
    CLoggerControlDialog::GetTemplate();
    RegisterCacheMonitorTemplate();
    RegisterCacheSettingsTemplates();
    RegisterLoadFileMissingTemplate();
    RegisterVideoEngineOptionsTemplate();
    RegisterPerformanceMonitorTemplate();
    RegisterVideoAllocatorDebugTemplate();
}

// The label as drawn: single '&' prefixes gone, a doubled one kept once.
std::string Label(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size()) {
            ++i;
        }
        out.push_back(text[i]);
    }
    return out;
}

struct Measure {
    HDC dc = nullptr;
    HFONT font = nullptr;
    int baseX = 6, baseY = 13, lineHeight = 13, leading = 0;

    explicit Measure(const win32::DialogTemplate& t) {
        dc = CreateCompatibleDC(nullptr);
        const int pt = t.pointSize > 0 ? t.pointSize : 8;
        font = CreateFontA(-((pt * 96 + 36) / 72), 0, 0, 0, t.weight > 0 ? t.weight : FW_NORMAL, t.italic, FALSE,
                           FALSE, DEFAULT_CHARSET, 0, 0, 0, 0, t.fontFace.empty() ? "MS Sans Serif" : t.fontFace.c_str());
        SelectObject(dc, font);
        SIZE sz{};
        if (GetTextExtentPoint32A(dc, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &sz) && sz.cx > 0)
            baseX = (sz.cx / 26 + 1) / 2;
        TEXTMETRICA tm{};
        if (GetTextMetricsA(dc, &tm) && tm.tmHeight > 0) {
            baseY = lineHeight = tm.tmHeight;
            leading = tm.tmInternalLeading;
        }
    }
    ~Measure() {
        DeleteDC(dc);
        DeleteObject(font);
    }
    // The text's extent in a box of the given width, wrapped at words or on one line.
    SIZE Extent(const std::string& text, int width, bool wrap) const {
        RECT r{0, 0, wrap ? width : 100000, 0};
        DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r,
                  DT_CALCRECT | DT_NOPREFIX | (wrap ? DT_WORDBREAK : DT_SINGLELINE));
        return SIZE{r.right - r.left, r.bottom - r.top};
    }
};

// Why an item's text does not fit, empty when it does.
std::string Misfit(const Measure& m, const win32::DialogItemTemplate& item) {
    if (item.text.empty() || item.cx <= 1 || item.cy <= 1)
        return {}; // no text, or a control kept only for the dialog manager's keys
    const int w = (item.x + item.cx) * m.baseX / 4 - item.x * m.baseX / 4;
    const int h = (item.y + item.cy) * m.baseY / 8 - item.y * m.baseY / 8;
    const DWORD style = item.style;
    int room = w, roomHeight = h;
    bool wrap = false;
    std::string text = item.text;
    if (!strcasecmp(item.className.c_str(), "Static")) {
        const DWORD type = style & SS_TYPEMASK;
        if (type != SS_LEFT && type != SS_CENTER && type != SS_RIGHT && type != SS_SIMPLE &&
            type != SS_LEFTNOWORDWRAP)
            return {};
        if (style & SS_WORDELLIPSIS)
            return {}; // shortened on purpose
        wrap = (type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT) && !(style & SS_CENTERIMAGE);
        if (!(style & SS_NOPREFIX))
            text = Label(text);
    } else if (!strcasecmp(item.className.c_str(), "Button")) {
        const DWORD type = style & BS_TYPEMASK;
        text = Label(text);
        wrap = (style & BS_MULTILINE) != 0;
        if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON) {
            room = w - 4; // inside the raised edge
            roomHeight = h - 4;
        } else if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE ||
                   type == BS_AUTO3STATE || type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) {
            room = w - 17; // the 13-pixel box and the gap before the text
        } else if (type == BS_GROUPBOX) {
            room = w - 16;
            roomHeight = m.lineHeight;
            wrap = false;
        } else {
            return {};
        }
        if (style & (BS_ICON | BS_BITMAP))
            return {};
    } else {
        return {};
    }
    SIZE e = m.Extent(text, room, wrap);
    e.cy -= m.leading; // the blank above the tallest letters may be cut
    std::ostringstream why;
    if (e.cx > room)
        why << "needs " << e.cx << " px across, has " << room;
    else if (e.cy > roomHeight)
        why << "needs " << e.cy << " px down, has " << roomHeight;
    return why.str();
}

TEST(TemplateTextFits, EveryLabelFitsItsControlAtTheProgramFaces) {
    RegisterEveryTemplate();
    int templates = 0;
    for (UINT id = 1; id <= 0xFFFF; ++id) {
        const win32::DialogTemplate* t = win32::FindDialogTemplate(MAKEINTRESOURCE(id));
        if (!t)
            continue;
        ++templates;
        const Measure m(*t);
        for (const win32::DialogItemTemplate& item : t->items) {
            const std::string why = Misfit(m, item);
            EXPECT_TRUE(why.empty()) << "template " << id << " (" << t->caption << "), control " << item.id
                                     << " \"" << item.text << "\": " << why;
        }
    }
    EXPECT_GT(templates, 20);
}

// The measure itself: a label that is one letter too long for its box is caught, one that fits
// passes, and a wrapping static may take more lines only where its box is tall enough.
TEST(TemplateTextFits, MisfitCatchesTheLetterTooMany) {
    win32::DialogTemplate t;
    const Measure m(t);
    const std::string text = "Enregistrer";
    const int px = m.Extent(text, 0, false).cx;
    const short fitting = static_cast<short>((px + 17) * 4 / m.baseX + 1);
    win32::DialogItemTemplate check;
    check.className = "Button";
    check.style = WS_CHILD | BS_AUTOCHECKBOX;
    check.text = text;
    check.cx = fitting;
    check.cy = 10;
    EXPECT_EQ(Misfit(m, check), "");
    check.text = text + "s";
    check.cx = static_cast<short>((px + 17) * 4 / m.baseX - 1);
    EXPECT_NE(Misfit(m, check), "");

    win32::DialogItemTemplate note;
    note.className = "Static";
    note.style = WS_CHILD | SS_LEFT;
    note.text = "Un texte assez long pour aller sur deux lignes";
    note.cx = static_cast<short>(m.Extent(note.text, 0, false).cx * 4 / m.baseX * 2 / 3);
    note.cy = 8;
    EXPECT_NE(Misfit(m, note), "");
    note.cy = 20;
    EXPECT_EQ(Misfit(m, note), "");
}

} // namespace
