// The recorder's status bar: the main zone's lasting, temporary and free-only texts and their
// time-out, the side zones and the clearing, and the fitting of a text with ".." under a measure
// of one pixel a byte (the window's own under the platform's GDI for the path form).
#include "television/RecorderStatusBar.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Ten pixels a zone: a text longer than ten characters is cut.
std::string FitTen(const std::string& text, int, bool) {
    return FitStatusText(text, 10, [](const std::string& t) { return static_cast<int>(t.size()); });
}

int Bytes(const std::string& t) {
    return static_cast<int>(t.size());
}

} // namespace

TEST(RecorderStatusBar, ATooWideTextEndsWithTwoDotsAndFitsWholeCharacters) {
    const struct {
        std::string text;
        int width;
        std::string fitted;
    } cases[] = {
        {"court", 10, "court"},            // fits: unchanged
        {"0123456789", 10, "0123456789"},  // just fits
        {"0123456789A", 10, "01234567.."}, // two off, "..", then one more before ".."
        {"Enregistrement en cours", 12, "Enregistre.."},
        {"abc", 2, ".."}, // only ".." is left
        {"a", 0, ".."},
        {"ééééé", 6, "éé.."}, // "é" stays whole (two bytes)
        {"aéééé", 6, "aé.."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FitStatusText(c.text, c.width, Bytes), c.fitted) << c.text << " in " << c.width;
}

TEST(RecorderStatusBar, TheMainZoneKeepsLastingTemporaryAndFreeOnlyTextsApart) {
    StatusBarTexts bar(&FitTen);
    EXPECT_EQ(bar.Shown(IDC_STATUS_ZONE_MAIN), " ");
    // A lasting text stays; a free-only text does not replace it.
    bar.SetText("Direct", kStatusMain, kStatusLasting);
    bar.SetText("objet.avi", kStatusMain, kStatusIfFree);
    EXPECT_EQ(bar.Shown(IDC_STATUS_ZONE_MAIN), "Direct");
    // An empty lasting text ends it; another empty one while the zone is empty shows " ".
    bar.SetText("", kStatusMain, kStatusLasting);
    EXPECT_EQ(bar.Shown(IDC_STATUS_ZONE_MAIN), " ");
    bar.SetText("objet.avi", kStatusMain, kStatusIfFree);
    EXPECT_EQ(bar.Shown(IDC_STATUS_ZONE_MAIN), "objet.avi");
    // An empty lasting text while none is and the zone shows something: nothing at all.
    bar.SetText("", kStatusMain, kStatusLasting);
    EXPECT_EQ(bar.Shown(IDC_STATUS_ZONE_MAIN), "objet.avi");
    // A long text is fitted to the zone.
    bar.SetText("Enregistrer maintenant", kStatusMain, 0);
    EXPECT_EQ(bar.Shown(IDC_STATUS_ZONE_MAIN), "Enregist..");
    EXPECT_EQ(bar.MainText(), "Enregistrer maintenant");
}

TEST(RecorderStatusBar, ATemporaryTextGoesAtItsTimeOutUnlessAnotherReplacedIt) {
    StatusBarTexts bar(&FitTen);
    bar.SetText("Muet", kStatusMain, kStatusTemporary);
    EXPECT_TRUE(bar.TimerRunning());
    const int first = bar.TimerStarts();
    // A second temporary text restarts the time-out; the first never comes back.
    bar.SetText("Volume", kStatusMain, kStatusTemporary);
    EXPECT_GT(bar.TimerStarts(), first);
    bar.TemporaryTimeOut();
    EXPECT_EQ(bar.Shown(IDC_STATUS_ZONE_MAIN), " ");
    EXPECT_FALSE(bar.TimerRunning());
    // A temporary text replaced by a lasting one: the time-out leaves the lasting one.
    bar.SetText("Timeshift", kStatusMain, kStatusTemporary);
    bar.SetText("Direct", kStatusMain, kStatusLasting);
    bar.TemporaryTimeOut();
    EXPECT_EQ(bar.Shown(IDC_STATUS_ZONE_MAIN), "Direct");
    // While a temporary text shows, a free-only text waits.
    bar.SetText("Pause", kStatusMain, kStatusTemporary);
    bar.SetText("objet.avi", kStatusMain, kStatusIfFree);
    EXPECT_EQ(bar.Shown(IDC_STATUS_ZONE_MAIN), "Pause");
}

TEST(RecorderStatusBar, TheSideZonesShowTheirTextsAndZoneFiveClearsEverything) {
    StatusBarTexts bar(&FitTen);
    bar.SetText("16 X", kStatusRight, 0);
    bar.SetText("TV", kStatusLeft, 0);
    bar.SetText("Chaîne 1", kStatusMain, kStatusTemporary);
    EXPECT_EQ(bar.Shown(IDC_STATUS_ZONE_RIGHT), "16 X");
    EXPECT_EQ(bar.Shown(IDC_STATUS_ZONE_LEFT), "TV");
    bar.SetText("", kStatusRight, 0);
    EXPECT_EQ(bar.Shown(IDC_STATUS_ZONE_RIGHT), " ");
    bar.SetText("x", kStatusClear, 0);
    for (int zone :
         {IDC_STATUS_ZONE_MAIN, IDC_STATUS_ZONE_EXTRA, IDC_STATUS_ZONE_LEFT, IDC_STATUS_ZONE_RIGHT})
        EXPECT_EQ(bar.Shown(zone), " ") << zone;
    EXPECT_FALSE(bar.TimerRunning());
    // Nothing is left to block a free-only text.
    bar.SetText("objet.avi", kStatusMain, kStatusIfFree);
    EXPECT_EQ(bar.Shown(IDC_STATUS_ZONE_MAIN), "objet.avi");
}
