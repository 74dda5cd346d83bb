// What the skinned-dialog benchmarks share: the default skin's folder and the description of
// their dialog of labels, faders and buttons, a row of one of each per step.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <ostream>

namespace benchskin {

constexpr char kTemplates[] = "woxgui_templates.ini";

inline std::filesystem::path SkinSource() {
    if (const char* dir = std::getenv("MOVANTO_SKIN_DIR"); dir && *dir)
        return dir;
    return std::filesystem::path(__FILE__).parent_path().parent_path() / "resources" / "skin";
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

} // namespace benchskin
