/*
 * Holds a constant tree of 49 curve parameters and their groups, and answers lookups by row index
 * or by parameter number. The tree is flat: a row points to its group through the parent number,
 * and groups stand before the rows that refer to them. The table is built once, on the first call
 * of any accessor, when text ids are resolved through the single-effect table. Afterwards it is
 * only read, so references to rows stay valid until the program ends.
 */
#include "objects/CurveParameterTable.h"

#include "frames/SingleEffects.h"

#include <array>
#include <cstddef>

namespace {

constexpr uint32_t kWhite = 0xFFFFFFu;
constexpr int32_t kMax = 32767, kMin = -32768;
// The top-level groups and "Fusion" have no text in the string table: their names are the rows' own.
constexpr int32_t kAudioText = -1, kVideoText = -1;

// The text id of a parameter or group as the single-effect table names it.
int32_t TextOf(int32_t number) {
    // A number that the single-effect table does not know gives -1, the same value the two
    // top-level groups carry.
    const int32_t index = FindSFXInfoIndex(number);
    return index >= 0 ? sfxInfo[index].name : -1;
}

// The source form of a row. Its textId has three cases: -2 asks for a lookup by number, -1 means
// no text, and any other value is used as it stands, so the row of number 101 keeps 6208.
struct Row {
    int32_t parent, number, textId;
    uint32_t colour;
    int32_t value;
    const char* name;
};

const std::array<CurveParameterRow, 49>& Table() {
    static const std::array<CurveParameterRow, 49> table = [] {
        const Row rows[] = {
            {-1, 209, kAudioText, 0, 0, "Audio"},
            {-1, 210, kVideoText, 0, 0, "Vidéo"},
            {210, 200, -2, 0, 0, "Taille/Position"},
            {210, 201, -2, 0, 0, "Contrôle des couleurs"},
            {210, 202, -2, 0, 0, "Effets 2D"},
            {210, 203, -2, 0, 0, "Fusion"},
            {209, 0, -2, kWhite, kMax, "Volume"},
            {209, 3, -2, kWhite, kMin, "Distorsion"},
            {209, 4, -2, kWhite, 0, "AUX 1"},
            {209, 5, -2, kWhite, 0, "AUX 2"},
            {209, 1, -2, kWhite, kMax, "Filtre Atténuation"},
            {209, 2, -2, kWhite, 0, "Filtre Accentuation"},
            {209, 30, -2, kWhite, 0, "Panorama"},
            {200, 6, -2, kWhite, 0, "X-pos."},
            {200, 7, -2, kWhite, 0, "Y-pos."},
            {200, 8, -2, kWhite, 0, "Zoom"},
            {200, 9, -2, kWhite, 0, "Largeur"},
            {200, 10, -2, kWhite, 0, "Hauteur"},
            {200, 11, -2, kWhite, 0, "Rotation"},
            {200, 101, 6208, kWhite, 0, ""},
            {200, 102, 6183, kWhite, 0, ""},
            {200, 103, 2144, kWhite, 0, ""},
            {200, 104, 2145, kWhite, 0, ""},
            {200, 105, 2155, kWhite, 0, ""},
            {200, 106, 2156, kWhite, 0, ""},
            {201, 12, -2, kWhite, 0, "Luminosité"},
            {201, 13, -2, kWhite, 0, "Saturation"},
            {201, 14, -2, kWhite, 0, "Angle de couleurs"},
            {201, 15, -2, kWhite, 0, "Contraste"},
            {201, 76, -2, kWhite, 0, "Luminosité sélective (Gamma)"},
            {201, 65, -2, kWhite, 0, "Rouge"},
            {201, 66, -2, kWhite, 0, "Vert"},
            {201, 67, -2, kWhite, 0, "Bleu"},
            {201, 47, -2, kWhite, kMax, "Niveau vidéo"},
            {201, 78, 3308, 0x00FF80u, 0, "Angle de couleurs"},
            {201, 79, -2, 0xFF8080u, 0, "Niveau de correction de couleur"},
            {202, 16, -2, kWhite, 0, "Whirlpool"},
            {202, 17, -2, kWhite, 0, "Fish-eye"},
            {202, 18, -2, kWhite, kMin, "Verre"},
            {202, 19, -2, kWhite, kMin, "Flou"},
            {202, 20, -2, kWhite, kMin, "Grain"},
            {202, 21, -2, kWhite, kMin, "Erosion"},
            {202, 22, -2, kWhite, kMin, "Dilatation"},
            {202, 24, -2, kWhite, kMin, "Mosaïque"},
            {202, 26, -2, kWhite, kMin, "Atténuation"},
            {202, 23, -2, kWhite, kMin, "Papier gaufré"},
            {202, 25, -2, kWhite, kMin, "Solarisation"},
            {202, 27, -2, kWhite, kMin, "Poster"},
            {203, 28, -2, kWhite, 0, "Fusionner l'original avec un effet statique"},
        };
        // The size of rows follows from the initialiser, but out has a fixed 49 entries. A row
        // added or removed without changing the count stops the build here instead of being
        // dropped or read past the end.
        static_assert(sizeof(rows) / sizeof(rows[0]) == 49);
        std::array<CurveParameterRow, 49> out{};
        for (std::size_t i = 0; i < out.size(); ++i) {
            const Row& r = rows[i];
            // -2: the text the single-effect table gives the number.
            out[i] = {r.parent, r.number, r.textId == -2 ? TextOf(r.number) : r.textId,
                      r.colour, r.value,  r.name};
        }
        return out;
    }();
    return table;
}

} // namespace

int32_t GetCurveParameterCount() {
    return static_cast<int32_t>(Table().size());
}

// An index outside the table gives row 0 rather than an error, so both -1 and 49 return the row of
// number 209.
const CurveParameterRow& GetCurveParameterRow(int32_t row) {
    return Table().at(static_cast<std::size_t>(row >= 0 && row < GetCurveParameterCount() ? row : 0));
}

// A linear search that returns the first match. Result 0 is ambiguous: number 209 really is row 0,
// while 999 is not in the table and gives 0 too. Number 0 is found at row 6.
int32_t FindCurveParameterRow(int32_t number) {
    for (int32_t i = 0; i < GetCurveParameterCount(); ++i)
        if (Table()[static_cast<std::size_t>(i)].number == number)
            return i;
    return 0;
}

// Unlike GetCurveParameterRow, a bad index is reported: row 1 gives 210, row 49 gives -1.
int32_t GetCurveParameterNumber(int32_t row) {
    return row >= 0 && row < GetCurveParameterCount() ? Table()[static_cast<std::size_t>(row)].number : -1;
}
