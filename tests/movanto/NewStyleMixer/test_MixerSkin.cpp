// The skin description's readers and its three passes: the key readers, the layout record from
// [dialog] and the presence sections, the control passes' placing and dressing of controls by
// section name, track and column, and the bad input the reader refuses; the vocabulary's rows;
// the section moves of the layout operations.
#include "NewStyleMixer/nsm_layout.h"
#include "NewStyleMixer/nsm_skin.h"
#include "NewStyleMixer/nsm_state.h"
#include "NewStyleMixer/nsm_vocab.h"
#include "NewStyleMixer/sctrl.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

namespace {

// The last argument picks the layout record, the one the tests read back with NSMGetLayout(1).
// With the default null tree and table there are no controls to place, so only that record can
// change.
void Parse(const std::string& text, SCtrl* tree = nullptr, const NSMControlDef* table = nullptr) {
    NSMParseSkin(tree, table, text.c_str(), static_cast<int>(text.size()), 1);
}

// A surface with controls the tests address by vocabulary id, index and column.
struct Surface {
    // The child list lives inside the root itself, so it has to be hooked up and initialised
    // before Add can create anything under the root. The flag keeps bitmaps out of the tests; the
    // one that needs them clears it again.
    Surface() {
        root = static_cast<SCtrlSurface*>(SCtrlAlloc(SCTRL_ROOT));
        SCtrlInit(root, SCTRL_ROOT, 0, 0, 600, 400);
        root->children = &root->list;
        ListInit(root->children, &root->count);
        root->surface = root;
        root->windowFlags |= SCW_NOBITMAPS;
    }
    // Pointers returned by Add are borrowed from this tree and must not be used once the Surface
    // has gone.
    ~Surface() { SCtrlFree(root); }
    // Controls start at -100,-100 with size 10 by 10, so a place or size taken from a skin text
    // cannot be mistaken for the starting one. Strip controls carry an index from 2 upwards, panel
    // controls 0xFFFF.
    SCtrl* Add(int32_t kind, int32_t id, int32_t index, int32_t column, SCtrl* parent = nullptr) {
        SCtrl* c = SCtrlCreate(parent ? parent : root, kind, -100, -100, 10, 10);
        SCtrlSetIds(c, id, index, column);
        return c;
    }
    SCtrlSurface* root;
};

} // namespace

TEST(MixerSkinKeys, ReadersTable) {
    long v = 7;
    EXPECT_EQ(NSMGetIntKey("track_width=140", "track_width", &v), 1);
    EXPECT_EQ(v, 140);
    // The read above left 140 here, so the start value is put back to show that a failed number
    // stores nothing.
    v = 7;
    EXPECT_EQ(NSMGetIntKey("track_width=abc", "track_width", &v), 1) << "the key matched";
    EXPECT_EQ(v, 7) << "a malformed number keeps the old value";
    // A key with nothing after "=" counts as absent, unlike "abc" above. A result of 1 therefore
    // means the key was found with some value, not that a number was stored.
    EXPECT_EQ(NSMGetIntKey("track_width=", "track_width", &v), 0);
    EXPECT_EQ(NSMGetIntKey("TRACK_WIDTH=5", "track_width", &v), 0) << "keys do not ignore case";
    COLORREF c = 0;
    EXPECT_EQ(NSMGetColorKey("textcolorRGB=10,20,30", "textcolorRGB", &c), 1);
    EXPECT_EQ(c, RGB(10, 20, 30));
    EXPECT_EQ(NSMGetColorKey("x textcolorRGB = 255", "textcolorRGB", &c), 1);
    // A lone number is taken as the whole COLORREF. Red sits in the low byte, so 255 is the same
    // as RGB(255, 0, 0).
    EXPECT_EQ(c, 255u);
    EXPECT_EQ(NSMGetColorKey("textcolorRGB=1,2", "textcolorRGB", &c), 0) << "two numbers do not match";
    char text[8];
    EXPECT_EQ(NSMGetQuotedKey("text=\"Mute button\"", "text", text, sizeof text), 1);
    // The buffer of 8 holds seven characters and the terminator, so "Mute button" is cut after
    // "Mute bu" and the call still reports success.
    EXPECT_STREQ(text, "Mute bu");
    EXPECT_EQ(NSMGetQuotedKey("text=Mute", "text", text, sizeof text), 0);
    EXPECT_EQ(NSMGetQuotedKey("text=\"open", "text", text, sizeof text), 0);
}

TEST(MixerSkinLayout, DialogKeysAndPresenceSections) {
    // The layout records outlive a test, so each test that depends on them starts from the
    // defaults.
    NSMLayoutDefaults(-1);
    NSMLayout* l = NSMGetLayout(1);
    EXPECT_EQ(l->trackWidth, 132);
    EXPECT_EQ(l->trackHeight, 419);
    EXPECT_EQ(l->masterWidth, 107);
    EXPECT_EQ(l->mixerHeight, 435);
    // The default follows the same sum as the computed width further down: 8 * 132 / 2 + 107 =
    // 635.
    EXPECT_EQ(l->panelWidth, 635);
    EXPECT_EQ(l->sectionHeight[2], 286);
    Parse("; comment\n[dialog]\ntrack_width=140\r\ninput_height=40\naux_height2=oops\ntracks_single=1\n"
          "fader_minDB=-80\n[GROUP_HEAD]\n[HIDEFX_BUTTON]\n[clip_button]\n[SNAPSHOT_SCREEN]\n");
    EXPECT_EQ(l->trackWidth, 140);
    EXPECT_EQ(l->sectionHeight[7], 40);
    EXPECT_EQ(l->sectionHeight[8], 0) << "malformed: the old value";
    EXPECT_TRUE(l->flagsB & NSMB_TRACKS_SINGLE);
    // The two values tried do not act alike: -80 ends as -70 here, while -90 below is stored as
    // given.
    EXPECT_FLOAT_EQ(l->faderMinDB, -70.0f);
    EXPECT_TRUE(l->flagsA & NSMA_HIDEFX_BUTTON) << "in the head group";
    EXPECT_FALSE(l->flagsA & NSMA_SNAPSHOT_SCREEN) << "only in the tail group";
    EXPECT_TRUE(l->flagsB & NSMB_CLIP_BUTTON) << "section names ignore case";
    // Parsing adds to the record and does not reset it: the 140 from the first text is still there
    // for the width sum below, and a flag key with 0 clears its bit.
    Parse("[dialog]\nfader_minDB=-90\ntracks_single=0\n");
    EXPECT_FLOAT_EQ(l->faderMinDB, -90.0f);
    EXPECT_FALSE(l->flagsB & NSMB_TRACKS_SINGLE);
    NSMComputeLayoutWidths(l);
    EXPECT_EQ(l->panelWidth, 8 * 140 / 2 + 107);
    // A line longer than the line buffer is not read at all.
    Parse("[dialog]\ntrack_width=150" + std::string(100, ' ') + "\n");
    EXPECT_EQ(l->trackWidth, 140);
    // A NUL ends the text.
    const char withNul[] = "[dialog]\ntrack_width=160\0\ntrack_width=170\n";
    // Called directly because Parse would build its string from the array and cut it at the first
    // NUL. The length given here reaches past the NUL, so it is the reader that has to stop there.
    NSMParseSkin(nullptr, nullptr, withNul, sizeof withNul - 1, 1);
    EXPECT_EQ(l->trackWidth, 160);
    NSMLayoutDefaults(-1);
}

TEST(MixerSkinControls, PlacesAndDressesBySectionTrackAndColumn) {
    NSMLayoutDefaults(-1);
    Surface s;
    // Two strips (tracks 2 and 3), each read on its own as the strip pass reads them.
    SCtrl* strip2 = s.Add(SCTRL_GROUP, 704, 2, 0);
    SCtrl* strip3 = s.Add(SCTRL_GROUP, 704, 3, 0);
    SCtrl* even = s.Add(SCTRL_VFADER, 200, 2, 0, strip2);
    SCtrl* knob1 = s.Add(SCTRL_KNOB, 202, 2, 1, strip2);
    SCtrl* odd = s.Add(SCTRL_VFADER, 200, 3, 0, strip3);
    SCtrl* panel = s.Add(SCTRL_BUTTON, 405, 0xFFFF, 0);
    const std::string strips = "[volume_fader]\nbbox=1,2,3,4\n" // no track: strip controls stay
                               "[VOLUME_FADER]\ntrack=0\nbbox=10,20,+30,40\nvbox=0,44,50,14\ntextsize=1\n"
                               "[VOLUME_FADER]\ntrack=1\nbbox=76,20,30,60\n"
                               "[AUX_KNOB]\ntrack=0\ncolumn=1\nbbox=5,6,+7,8\nvisualgroup=aux\nr_outside=14\n"
                               "[UNKNOWN_SECTION]\nbbox=0,0,1,1\n";
    // The same text is read once per strip. Index 2 is even and takes the track=0 sections, index
    // 3 is odd and takes the track=1 ones.
    Parse(strips, strip2, NSMTrackControls());
    Parse(strips, strip3, NSMTrackControls());
    EXPECT_EQ(even->relX, 10);
    EXPECT_EQ(even->relY, 20);
    // A plus before the third bbox number makes the last two a width and height, here 30 and 40.
    // Without it they are the right and bottom edges: 76,20,30,60 gives 30 - 76 = -46, held at 0,
    // and 60 - 20 = 40.
    EXPECT_EQ(even->width, 30);
    EXPECT_EQ(even->height, 40);
    EXPECT_EQ(SCtrlAsFader(even)->box[1], 44);
    EXPECT_TRUE(SCtrlAsFader(even)->faderFlags & 1u);
    EXPECT_TRUE(even->style & SCS_SMALLFONT);
    EXPECT_EQ(odd->relX, 76) << "track 1 addresses the odd strips";
    EXPECT_EQ(odd->width, 0) << "right of 30 before a left of 76: a negative size counts as none";
    EXPECT_EQ(odd->height, 40);
    EXPECT_EQ(knob1->width, 7);
    EXPECT_EQ(knob1->visualGroup, -1);
    EXPECT_EQ(SCtrlAsFader(knob1)->geometry[kKOuter], 14);
    Parse("[STEREORESET_BUTTON]\nbbox=4,4,+48,16\ntext=\"Reset\"\ntextcolorRGB=232,236,240\n"
          "[STEREORESET_BUTTON]\ntrack=0\nbbox=9,9,9,9\n",
          s.root, NSMMasterControls());
    // The second section names a track, so it does not reach a panel control and its 9,9,9,9 is
    // ignored.
    EXPECT_EQ(panel->relX, 4);
    EXPECT_EQ(panel->height, 16);
    EXPECT_STREQ(panel->text, "Reset");
    EXPECT_EQ(panel->colours[2], static_cast<int32_t>(RGB(232, 236, 240)));
    // With "tracks_single" a section for track 1 changes nothing.
    Parse("[dialog]\ntracks_single=1\n");
    // The single-track flag was set by a separate parse and acts here through the shared layout
    // record.
    Parse("[VOLUME_FADER]\ntrack=1\nbbox=1,1,+1,1\n", strip3, NSMTrackControls());
    EXPECT_EQ(odd->relX, 76);
    // Puts back the single-track flag, which would otherwise carry over into tests that do not
    // reset the layout themselves.
    NSMLayoutDefaults(-1);
}

TEST(MixerSkinControls, OffsetsBlanksCommentsAndChangedTextsReadAsWritten) {
    NSMLayoutDefaults(-1);
    Surface s;
    SCtrl* strip = s.Add(SCTRL_GROUP, 704, 2, 0);
    SCtrl* fader = s.Add(SCTRL_VFADER, 200, 2, 0, strip);
    SCtrl* knob = s.Add(SCTRL_KNOB, 202, 2, 0, strip);
    // The offsets of a section the strip table has no row for still move what follows; blanks
    // before "=" and a second "=" in a value read as the text says; a comment is no key.
    Parse("[GROUP_HEAD]\nx_offset=100\ny_offset \t= 7\n"
          "[VOLUME_FADER]\ntrack=0\n;bbox=1,1,+1,+1\nbbox \t= 10,20,+30,40\n"
          "[AUX_KNOB]\ntrack=0\nbbox=1,2,+3,4\ntextcolorRGB=1,2,3=4\n",
          strip, NSMTrackControls());
    // The offsets add to the bbox origin: 100 + 10 = 110 across and 7 + 20 = 27 down. The knob
    // gets 100 + 1 = 101, so they last beyond the next section.
    EXPECT_EQ(fader->relX, 110);
    EXPECT_EQ(fader->relY, 27);
    EXPECT_EQ(fader->width, 30);
    EXPECT_EQ(knob->relX, 101);
    EXPECT_EQ(SCtrlAsFader(knob)->textColours[0], static_cast<int32_t>(RGB(1, 2, 3)));
    // A text of the same length as the one before but another number is read anew.
    for (int x : {5, 7}) {
        Parse("[VOLUME_FADER]\ntrack=0\nbbox=" + std::to_string(x) + ",5,+6,6\n", strip, NSMTrackControls());
        // The offset of 100 from the earlier text is gone: offsets last for one parse only.
        EXPECT_EQ(fader->relX, x);
    }
}

TEST(MixerSkinControls, BitmapPartsTakeTheRememberedSize) {
    Surface s;
    s.root->windowFlags &= ~SCW_NOBITMAPS;
    const std::string folder = std::string(MOVANTO_SOURCE_DIR) + "/resources/Bitmaps/";
    NSMInitBitmapCache(&s.root->cache, folder.c_str());
    SCtrl* fader = s.Add(SCTRL_VFADER, 210, 0xFFFF, 0);
    // The bitmap line gives only a corner, 0,0. The size comes from the bbox before it, so the
    // part spans 0 to 30 across and 0 to 40 down.
    Parse("[MASTER_VOLUME_FADER]\nbbox=10, 20, +30, 40\nbitmap1=fader_thumb.bmp, 0, 0\n", s.root,
          NSMMasterControls());
    EXPECT_EQ(fader->width, 30);
    EXPECT_EQ(fader->height, 40);
    const RECT& part = fader->parts[1];
    EXPECT_EQ(part.left, 0);
    EXPECT_EQ(part.right, 30);
    EXPECT_EQ(part.bottom, 40);
    ASSERT_NE(fader->bitmaps[1], nullptr);
    EXPECT_EQ(SCtrlAsFader(fader)->geometry[kVThumbLength], 40) << "the part's height";
}

TEST(MixerSkinFiles, MissingEmptyAndOversizedFilesLeaveTheDefaults) {
    NSMLayoutDefaults(-1);
    testsupport::ScopedTempDir dir;
    const std::string folder = dir.str() + "/";
    // With no tree to supply a cache, the file is looked up in the folder of the shared one, so
    // that must point at the temporary directory first.
    NSMInitBitmapCache(&NSMState().sharedCache, folder.c_str());
    EXPECT_EQ(NSMLoadSkinFile(nullptr, "mixer.ini", nullptr, 1), 0) << "missing";
    testsupport::WriteFileText(dir.file("mixer.ini"), "");
    EXPECT_EQ(NSMLoadSkinFile(nullptr, "mixer.ini", nullptr, 1), 1);
    EXPECT_EQ(NSMGetLayout(1)->trackWidth, 132);
    std::string big = "[dialog]\ntrack_width=99\n";
    // The padding forms one long comment line, so the file grows to the limit without gaining any
    // keys.
    big.resize(65535, ';');
    testsupport::WriteFileText(dir.file("mixer.ini"), big);
    // The result is 1 here too, so it does not tell a skipped file from one that was read; only
    // the layout shows the difference.
    EXPECT_EQ(NSMLoadSkinFile(nullptr, "mixer.ini", nullptr, 1), 1);
    EXPECT_EQ(NSMGetLayout(1)->trackWidth, 132) << "a file of 65535 bytes is not read";
    big.resize(65534);
    testsupport::WriteFileText(dir.file("mixer.ini"), big);
    NSMLoadSkinFile(nullptr, "mixer.ini", nullptr, 1);
    EXPECT_EQ(NSMGetLayout(1)->trackWidth, 99);
    NSMLayoutDefaults(-1);
}

TEST(MixerVocabulary, TablesAndRows) {
    EXPECT_EQ(NSMTableRows(NSMTrackControls()), 37);
    EXPECT_EQ(NSMTableRows(NSMMasterControls()), 74);
    // Row 0 stands for "not found", which is why real rows are counted from 1. The lookup ignores
    // case.
    EXPECT_EQ(NSMFindTableRow(NSMTrackControls(), "volume_fader"), 1);
    EXPECT_EQ(NSMFindTableRow(NSMTrackControls(), "NO_SUCH_ROW"), 0);
    EXPECT_EQ(NSMFindTableRow(NSMMasterControls(), "GROUP_TAIL"), 73);
    int instances = 0;
    // A row with id 0 ends the table, so the walk needs no row count.
    for (int r = 1; NSMTrackControls()[r].id != 0; ++r)
        instances += NSMTrackControls()[r].count;
    EXPECT_EQ(instances, 58) << "the track link table never overflows";
}

TEST(MixerLayoutMoves, MovesBySectionAndClosesSections) {
    NSMLayoutDefaults(-1);
    Surface s;
    SCtrl* a = s.Add(SCTRL_BUTTON, 421, 0xFFFF, 0);
    SCtrl* b = s.Add(SCTRL_BUTTON, 422, 0xFFFF, 0);
    // A negative visual group holds the section number with its sign turned: -7 puts the control
    // in section 7, -2 in section 2.
    a->visualGroup = -7;
    b->visualGroup = -2;
    SCtrlMove(s.root, 0, 5, 0, 7);
    EXPECT_EQ(a->top, -95);
    EXPECT_FALSE(a->state & SCF_VISIBLE);
    EXPECT_EQ(b->top, -100) << "another section stays";
    SCtrlMove(s.root, 3, 0, -1, 0);
    EXPECT_EQ(b->left, -97) << "section 0 moves everything";
    // Root and child both went 3 to the right, so the distance between them is unchanged.
    EXPECT_EQ(b->relX, -100) << "moved with its parent, its place in the parent stays";
    SCtrlMove(b, 3, 0, -1, 0);
    EXPECT_EQ(b->relX, -97) << "moved alone, its place in the parent changes";
    // Closing section 7 (input, 40 high) with flags 3: its bit set, later sections up by 40.
    NSMLayout* l = NSMGetLayout(1);
    l->sectionHeight[7] = 40;
    const int before = b->top;
    // The result is the change in height, negative on closing. Flags 3 and 2 differ in the lowest
    // bit, which asks for the section to be closed.
    EXPECT_EQ(NSMToggleSection(s.root, 7, 3), -40);
    EXPECT_EQ(b->top, before - 40) << "section 2 comes after 7 in the order";
    EXPECT_FALSE(a->state & SCF_VISIBLE);
    // Reopening gives back the full 40, so closing must leave the section's height recoverable.
    EXPECT_EQ(NSMToggleSection(s.root, 7, 2), 40);
    EXPECT_EQ(b->top, before);
    EXPECT_TRUE(a->state & SCF_VISIBLE);
    NSMLayoutDefaults(-1);
}
