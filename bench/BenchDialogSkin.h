// What the skinned-dialog benchmarks share: the default skin's folder, the description of their
// dialog of labels, faders and buttons (a row of one of each per step), and the sample build of
// bench/gui_dialog_build.cpp: 60 described controls (20 buttons, 20 statics, 20 faders, with
// placement rules) built from the default skin's templates in a 640 x 580 dialog, then destroyed.
#pragma once

#include <windows.h>

#include "WOXBeautyDialogDesignerCache.h"
#include "WOXDialogDescriptionCache.h"
#include "WOXRuviBeautyDialog.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

namespace benchskin {

constexpr char kTemplates[] = "woxgui_templates.ini";

// The default skin's source folder: MOVANTO_SKIN_DIR when set, else the source tree's (its path
// given at build time: a file name the compiler records may be relative to the build folder).
inline std::filesystem::path SkinSource() {
    if (const char* dir = std::getenv("MOVANTO_SKIN_DIR"); dir && *dir)
        return dir;
    return std::filesystem::path(MOVANTO_SOURCE_DIR) / "resources" / "skin";
}

// The sections of rows IDC_LABELi, IDC_FADERi and IDC_BUTTONi, 28 pixels apart.
inline void WriteControlRows(std::ostream& out, int rows) {
    for (int i = 0; i < rows; ++i) {
        const int top = 10 + 28 * i;
        out << "[IDC_LABEL" << i
            << "]\ntype=CWOX_Static\ntemplate=staticDefault\nstyle=WS_VISIBLE\ntext=Piste " << i
            << "\nrect=10," << top << ",90," << top + 20 << "\n";
        out << "[IDC_FADER" << i << "]\ntype=CWOX_Fader\ntemplate=faderDefault\nstyle=WS_VISIBLE\nrect=100,"
            << top << ",540," << top + 24 << "\n";
        out << "[IDC_BUTTON" << i
            << "]\ntype=CWOX_UniButton\ntemplate=btnDefault\nstyle=WS_VISIBLE\ntext=Muet\nrect=550," << top
            << ",630," << top + 24 << "\n";
    }
}

// The sample build's description: the dialog's template, its placement rules (buttons keep their
// distance to the right edge, faders follow the width) and its rows.
inline void WriteSampleDescription(std::ostream& out, int rows) {
    out << "[dialog]\ncontrolTemplateFile=" << kTemplates << "\ntemplate=dlgDefault\n";
    for (int i = 0; i < rows; ++i) {
        out << "ALIGNMENT" << 2 * i + 1 << "=IDC_BUTTON" << i
            << ",,WOXGUI_RIGHT,0,WOXGUI_RIGHT,0,0,90,0,10,0\n";
        out << "ALIGNMENT" << 2 * i + 2 << "=IDC_FADER" << i
            << ",,WOXGUI_LEFT,0,WOXGUI_RIGHT,0,WOXGUI_SIZEX,-200,0,100,0\n";
    }
    WriteControlRows(out, rows);
}

// The sample build: a private copy of the skin with the description beside it, and the dialog
// the controls are built in.
class SampleBuild {
public:
    static constexpr UINT kTemplateId = 7460;
    static constexpr char kDescription[] = "CBenchDialog.ini";
    static constexpr int kPerKind = 20;
    static constexpr int kControls = 3 * kPerKind;

    SampleBuild() {
        char name[] = "/tmp/bench_dialog_build_XXXXXX";
        if (!mkdtemp(name))
            return;
        dir_ = name;
        folder_ = dir_.string() + "/";
        std::error_code ec;
        std::filesystem::copy(SkinSource(), dir_, std::filesystem::copy_options::recursive, ec);
        if (ec || !std::filesystem::exists(dir_ / kTemplates)) {
            std::fprintf(stderr, "default skin not found at %s\n", SkinSource().c_str());
            return;
        }
        std::ofstream out(dir_ / kDescription, std::ios::binary);
        WriteSampleDescription(out, kPerKind);
        out.close();
        if (!out)
            return;
        win32::DialogTemplate t;
        t.style = WS_POPUP | WS_CLIPCHILDREN;
        t.cx = 160;
        t.cy = 150;
        win32::RegisterDialogTemplate(kTemplateId, t);
        dialog_ = new Dialog;
        if (!dialog_->CreateModeless(kTemplateId, nullptr)) {
            delete dialog_;
            dialog_ = nullptr;
            return;
        }
        dialog_->SetWindowPos(nullptr, 0, 0, 640, 580, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ~SampleBuild() {
        Close();
        std::error_code ec;
        if (!dir_.empty())
            std::filesystem::remove_all(dir_, ec);
    }
    SampleBuild(const SampleBuild&) = delete;
    SampleBuild& operator=(const SampleBuild&) = delete;

    // Destroys the dialog (before the program's windows go); the build is not ready any more.
    void Close() {
        if (dialog_) {
            dialog_->DestroyWindow();
            delete dialog_;
            dialog_ = nullptr;
        }
    }

    bool Ready() const { return dialog_ != nullptr; }
    const std::filesystem::path& Dir() const { return dir_; }
    const char* Folder() const { return folder_.c_str(); }
    CWOXRuvi_BeautyDialog* GetDialog() const { return dialog_; }

    // One build: the description loaded (controls created, templates applied, rules read and
    // applied), then the controls destroyed and the description released.
    bool Build() const {
        const bool built = dialog_->LoadDescription(Folder(), kDescription) != FALSE &&
                           dialog_->GetDesigner().GetControlCount() == kControls;
        dialog_->GetDesigner().DestroyAllControls();
        dialog_->ReleaseDescription();
        DropDesignerUse();
        return built;
    }

    // A cold build also parses the description anew.
    bool BuildCold() const {
        FlushDialogDescriptionCache();
        return Build();
    }

    // The description read alone (no window): where the build's time goes besides the windows.
    bool Describe() const {
        CWOX_BeautyDialogDesigner& designer = dialog_->GetDesigner();
        const bool read = designer.LoadDescription(Folder(), kDescription, nullptr) &&
                          designer.GetControlCount() == kControls;
        designer.ReleaseDescription();
        DropDesignerUse();
        return read;
    }

    // Holds one use of the skin's template file for as long as it lives, so builds find it loaded.
    class WarmCache {
    public:
        explicit WarmCache(const SampleBuild& build)
            : folder_(build.Folder()), entry_(GetControlTemplateCacheEntry(folder_, kTemplates)) {}
        ~WarmCache() {
            if (entry_)
                RemoveControlTemplateCacheEntry(folder_, kTemplates);
        }
        WarmCache(const WarmCache&) = delete;
        WarmCache& operator=(const WarmCache&) = delete;

    private:
        const char* folder_;
        CWOXControlTemplateCacheEntry* entry_;
    };

private:
    class Dialog : public CWOXRuvi_BeautyDialog {
    public:
        Dialog() : CWOXRuvi_BeautyDialog(kTemplateId, nullptr) {}
    };

    // The designer keeps its use of the shared template file after releasing a description (for
    // the next dialog); giving that use back after each build keeps the count balanced, so without
    // a WarmCache the entry and its bitmaps go and every build starts cold.
    void DropDesignerUse() const { RemoveControlTemplateCacheEntry(Folder(), kTemplates); }

    std::filesystem::path dir_;
    std::string folder_; // ends with '/'
    Dialog* dialog_ = nullptr;
};

} // namespace benchskin
