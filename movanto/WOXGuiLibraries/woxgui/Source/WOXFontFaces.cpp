// The faces of the outside UI font library, as that library announced them when it loaded.
#include "WOXFontFaces.h"

#include "core/IniFileReaderNames.h"

#include <string>
#include <vector>

namespace {

struct CUIFontLibraryFaces {
    std::vector<std::string> faces;
    bool usable = false;
};

// Built on first use, so a call made during another file's static initialisation finds it ready.
CUIFontLibraryFaces& Faces() {
    static CUIFontLibraryFaces faces;
    return faces;
}

} // namespace

void SetUIFontLibraryFaces(const char* const* faces, int count, bool usable) {
    CUIFontLibraryFaces& known = Faces();
    // Each announcement replaces the earlier list; null entries are skipped.
    known.faces.clear();
    for (int i = 0; faces && i < count; ++i)
        if (faces[i])
            known.faces.emplace_back(faces[i]);
    known.usable = usable;
}

bool IsFontFaceUsable(const char* face) {
    if (!face)
        return false;
    const CUIFontLibraryFaces& known = Faces();
    // The comparison ignores case. A listed face follows the library's flag, and an unlisted one
    // counts as usable.
    for (const std::string& f : known.faces)
        if (iniReader::CompareNoCase(f.c_str(), face) == 0)
            return known.usable;
    return true;
}
