// Opening the quick export configuration over the JPEG-frame writer (every combo box filled
// through DoWithSettings, the presets listed and matched), beside opening the same skinned
// dialog (its template, its skin description, the skinned fader over its placeholder, its
// buttons' icons) with the combo boxes left empty. Both run in one process, many times, answered
// at once through the answer hook; headless.
// No outside program opens this dialog, so the pair is two forms of our own code (the filled
// dialog beside itself left empty): it shows what the filling costs, and names no goal.
#include "SideBySide.h"

#include "Formate/ExportFileDlgHelper.h"
#include "Formate/ExportQuickConfDlg.h"
#include "Formate/JpegVideoExport.h"
#include "WOXRuviBeautyDialog.h"
#include "resources/image_ids.h"
#include "win32/userinject.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

std::vector<double> g_filled, g_empty;

void AnswerAtOnce() {
    static bool set = false;
    if (set)
        return;
    set = true;
    win32::SetAnswerHook([](const win32::Question& q) {
        return q.kind.rfind("Dialog:", 0) == 0 ? int(IDCANCEL) : q.defaultAnswer;
    });
}

void BM_QuickConfFilled(benchmark::State& state) {
    AnswerAtOnce();
    IWOXVideoExport* writer = CreateJpegVideoExport();
    Timed(state, g_filled, [&] {
        QuickConfData data;
        data.exporter = writer;
        std::snprintf(data.target, sizeof data.target, "/tmp/bench.woxv");
        CExportQuickConfDlg dialog;
        if (dialog.Show(&data) != S_FALSE)
            std::exit(1);
    });
    writer->Release();
}

// The quick dialog's skinning without anything of the exporter.
class EmptySkinnedDialog : public CWOXRuvi_BeautyDialog {
public:
    EmptySkinnedDialog() : CWOXRuvi_BeautyDialog(IDD_EXPORT_QUICK_CONF, nullptr) {}

protected:
    BOOL OnInitDialog() override {
        CWOXRuvi_BeautyDialog::OnInitDialog();
        if (LoadDialogDescription("CExportQuickConfDlg_Preset.ini", TRUE, nullptr, TRUE))
            SetControlSkinFont("IDC_TITLE_CAPTION", "woxgui4_0_caption");
        if (HWND placeholder = ::GetDlgItem(m_hWnd, IDC_QC_BITRATE_FADER)) {
            RECT r{};
            ::GetWindowRect(placeholder, &r);
            ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
            ::DestroyWindow(placeholder);
            if (m_fader.CreateFader(r, this, IDC_QC_BITRATE_FADER))
                m_fader.InitControl();
        }
        CenterWindow(GetParent());
        // Its buttons' icons.
        CExportFileDlgHelper::SetButtonIcon(m_hWnd, IDI_EXPORT_TARGET_FOLDER, &m_icons[0], IDC_QC_TARGET_BROWSE);
        CExportFileDlgHelper::SetButtonIcon(m_hWnd, IDI_EXPORT_PRESET_DELETE, &m_icons[1], IDC_QC_PRESET_DELETE);
        CExportFileDlgHelper::SetButtonIcon(m_hWnd, IDI_EXPORT_PRESET_SAVE, &m_icons[2], IDC_QC_PRESET_SAVE);
        SetWindowText("Exportation ORVEL Video");
        return TRUE;
    }

public:
    ~EmptySkinnedDialog() override {
        for (HICON icon : m_icons)
            if (icon)
                DestroyIcon(icon);
    }

private:
    CWOX_Fader m_fader;
    HICON m_icons[3] = {};
};

void BM_SameDialogEmpty(benchmark::State& state) {
    AnswerAtOnce();
    {
        CExportQuickConfDlg registers; // the template
    }
    Timed(state, g_empty, [&] {
        EmptySkinnedDialog dialog;
        if (dialog.DoModal() != IDCANCEL)
            std::exit(1);
    });
}

BENCHMARK(BM_SameDialogEmpty)->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(BM_QuickConfFilled)->Unit(benchmark::kMillisecond)->Iterations(300);

} // namespace

int main(int argc, char** argv) {
    setenv("MOVANTO_HEADLESS", "1", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!g_filled.empty() && !g_empty.empty())
        std::printf("quick configuration filled %.3f ms / same dialog empty %.3f ms: ratio %.2f "
                    "(two forms of our own code, no outside peer, no goal)\n",
                    Median(g_filled) * 1e3, Median(g_empty) * 1e3, Median(g_filled) / Median(g_empty));
    return 0;
}
