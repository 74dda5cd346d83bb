// The cleaner's remarks: flags of entries built by hand over folder rules of a made-up tree (no
// file needs to exist: the kind tests read names, the content test finds nothing).
#include "dialogs/CleaningRemarks.h"

#include "audio/samples/SbGlobals.h"
#include "core/TextHelpers.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Each folder ends in a slash because Entries::Add joins folder and name without putting one in
// between.
const char* kProgram = "/hdc-remarks/Programme/";
const char* kDownload = "/hdc-remarks/Telechargements/";
const char* kTemp = "/hdc-remarks/Temp/";
const char* kElsewhere = "/hdc-remarks/Ailleurs/";

// Rule folders go into the rules normalised and case-folded. Entry paths do not pass through here;
// Add hands them over as written.
std::string Folder(const char* f) {
    return FoldPathCase(NormaliseRuleFolder(f).c_str());
}

// kElsewhere is in none of the three lists, so an entry placed there lies outside every folder the
// rules know.
std::shared_ptr<const CHDCFolderRules> Rules() {
    auto r = std::make_shared<CHDCFolderRules>();
    r->program = {Folder(kProgram)};
    r->download = {Folder(kDownload)};
    r->temp = {Folder(kTemp)};
    return r;
}

std::string Text(UINT id) {
    return LoadResString(id);
}

// The in-use text is a format string with a place for the program's short name. When SampleBase is
// null the name is empty, so the cases can still build their expected text.
std::string InUseText() {
    CString t;
    t.Format(LoadResString(5350), SampleBase ? SampleBase->sb_ProgramTextShort : "");
    return (const char*)t;
}

// A small world of entries by name; "folder" is one of the four folders above.
class Entries {
public:
    // The map owns the entry and the caller gets a plain pointer, valid as long as this world
    // lives. Adding the same name twice destroys the first entry and leaves earlier pointers to it
    // dangling, so names must differ within a case even when the folders differ.
    IDelFile* Add(const std::string& name, const char* folder, int flags) {
        auto e = std::make_unique<CDelFileBase>((std::string(folder) + name).c_str(), 0, m_Rules);
        e->SetFlags(flags);
        // Taken before the move, since e is null afterwards.
        IDelFile* raw = e.get();
        m_Entries[name] = std::move(e);
        return raw;
    }
    // at() throws std::out_of_range for an unknown name, where the map's own [] would insert a
    // null entry. X() relies on that exception.
    IDelFile* operator[](const std::string& name) { return m_Entries.at(name).get(); }

private:
    // One set of rules is shared by the entries of a world. It is declared before m_Entries, so it
    // is ready when the first entry is made and outlives the map.
    std::shared_ptr<const CHDCFolderRules> m_Rules = Rules();
    std::map<std::string, std::unique_ptr<CDelFileBase>> m_Entries;
};

// The flags are compared as a whole, so a case fails on a bit too many as well as on one too few.
struct RemarkCase {
    const char* what;
    void (*build)(Entries&); // makes "x" and what it relates to
    int flags;
    // A function and not a string, so the resource is read while the test runs and not while the
    // table is initialised.
    std::string (*text)(); // the remark text shown for "x"
};

// Fills the text column of the rows with flags 0. The test does not call it, because it expects
// text 5320 for those rows.
std::string None() {
    return "";
}

const RemarkCase kCases[] = {
    {"in use and used by a kept project: only the in-use text",
     [](Entries& w) {
         w.Add("x", kProgram, HDC_FLAG_IN_USE)->AddUser(w.Add("A.OVZ", kProgram, HDC_FLAG_KEPT));
     },
     HDC_REMARK_IN_USE | HDC_REMARK_USED_BY_KEPT, &InUseText},
    {"used by two kept projects and one that goes: both kept names, one line each",
     [](Entries& w) {
         // The kept names come in the order the users were added, and Gone.OVZ between them leaves
         // no line. Noel.MFI lies in another folder, yet just its name is shown.
         IDelFile* x = w.Add("x", kProgram, 0);
         x->AddUser(w.Add("Vacances.OVZ", kProgram, HDC_FLAG_KEPT));
         x->AddUser(w.Add("Gone.OVZ", kProgram, 0));
         x->AddUser(w.Add("Noel.MFI", kElsewhere, HDC_FLAG_KEPT));
     },
     HDC_REMARK_USED_BY_KEPT, [] { return Text(5321) + " \tVacances.OVZ\r\n \tNoel.MFI\r\n"; }},
    {"a disc-image file in the temporary folder", [](Entries& w) { w.Add("x.VOB", kTemp, HDC_FLAG_MEDIA); },
     HDC_REMARK_DISC_IMAGE, [] { return Text(5353); }},
    {"a disc-image extension outside the disc-image folders",
     [](Entries& w) { w.Add("x.VOB", kProgram, HDC_FLAG_MEDIA); }, 0, &None},
    {"a foreign file outside the program folders", [](Entries& w) { w.Add("x.JPG", kElsewhere, 0); },
     HDC_REMARK_FOREIGN, [] { return Text(5360); }},
    {"a foreign file examined as media only", [](Entries& w) { w.Add("x.JPG", kElsewhere, HDC_FLAG_MEDIA); },
     0, &None},
    {"a foreign media file an arrangement references",
     [](Entries& w) { w.Add("x.JPG", kElsewhere, HDC_FLAG_MEDIA | HDC_FLAG_ARRANGEMENT); },
     HDC_REMARK_FOREIGN, [] { return Text(5360); }},
    {"a foreign media file found as obsolete",
     [](Entries& w) { w.Add("x.JPG", kElsewhere, HDC_FLAG_MEDIA | HDC_FLAG_OBSOLETE); }, HDC_REMARK_FOREIGN,
     [] { return Text(5360); }},
    {"a foreign file the user listed", [](Entries& w) { w.Add("x.JPG", kElsewhere, HDC_FLAG_LISTED); }, 0,
     &None},
    {"a foreign file inside a program folder", [](Entries& w) { w.Add("x.JPG", kProgram, 0); }, 0, &None},
    {"an own project file outside the program folders", [](Entries& w) { w.Add("x.OVZ", kElsewhere, 0); }, 0,
     &None},
    {"a downloaded media file", [](Entries& w) { w.Add("x.MPG", kDownload, HDC_FLAG_MEDIA); },
     HDC_REMARK_DOWNLOADED, [] { return Text(5491); }},
    {"a wave project in the download folder", [](Entries& w) { w.Add("x.HDP", kDownload, 0); }, 0, &None},
    {"a .WAV whose media parent is kept",
     [](Entries& w) {
         // The parent must be kept and be a media file: the same .WAV under the kept P.OVZ further
         // down gets no flag.
         w.Add("x.WAV", kProgram, HDC_FLAG_MEDIA)->SetParent(w.Add("Film.AVI", kProgram, HDC_FLAG_KEPT));
     },
     HDC_REMARK_PART_OF_MEDIA, [] { return Text(5492); }},
    {"the same .WAV without parent", [](Entries& w) { w.Add("x.WAV", kProgram, HDC_FLAG_MEDIA); }, 0, &None},
    {"a wave project whose media parent has a remark of its own",
     [](Entries& w) { w.Add("x.HDP", kProgram, 0)->SetParent(w.Add("Film.AVI", kElsewhere, 0)); },
     HDC_REMARK_PART_OF_MEDIA, [] { return Text(5492); }},
    {"a .WAV whose kept parent is an own project file",
     [](Entries& w) {
         w.Add("x.WAV", kProgram, HDC_FLAG_MEDIA)->SetParent(w.Add("P.OVZ", kProgram, HDC_FLAG_KEPT));
     },
     0, &None},
    {"a .WAV whose parent goes without remarks",
     [](Entries& w) { w.Add("x.WAV", kProgram, HDC_FLAG_MEDIA)->SetParent(w.Add("Film.AVI", kProgram, 0)); },
     0, &None},
    {"a disc project requiring a file that goes and has a remark",
     [](Entries& w) {
         // Three required files, one listed: Fond.JPG goes and is foreign, Menu.JPG goes but has
         // no remark in the program folder, Logo.JPG is foreign but kept.
         IDelFile* x = w.Add("x.DIP", kProgram, 0);
         x->AddRequired(w.Add("Fond.JPG", kElsewhere, 0));
         x->AddRequired(w.Add("Menu.JPG", kProgram, 0));
         x->AddRequired(w.Add("Logo.JPG", kElsewhere, HDC_FLAG_KEPT));
     },
     HDC_REMARK_REQUIRES_OTHERS, [] { return Text(5493) + " \tFond.JPG\r\n"; }},
    {"a disc project whose required files are all kept",
     [](Entries& w) {
         IDelFile* x = w.Add("x.DIP", kProgram, 0);
         x->AddRequired(w.Add("Fond.JPG", kElsewhere, HDC_FLAG_KEPT));
         x->AddRequired(w.Add("Logo.JPG", kElsewhere, HDC_FLAG_KEPT));
     },
     0, &None},
    {"required files with remarks matter only for disc projects",
     [](Entries& w) { w.Add("x.OVZ", kProgram, 0)->AddRequired(w.Add("Fond.JPG", kElsewhere, 0)); }, 0,
     &None},
    {"a cycle of parents ends",
     [](Entries& w) {
         // Neither file has a remark of its own or is kept, so the answer hangs on the parents
         // alone. A walk that did not notice the circle would never return.
         IDelFile* x = w.Add("x.WAV", kProgram, HDC_FLAG_MEDIA);
         IDelFile* y = w.Add("y.WAV", kProgram, HDC_FLAG_MEDIA);
         x->SetParent(y);
         y->SetParent(x);
     },
     0, &None},
    {"a cycle of required disc projects ends",
     [](Entries& w) {
         IDelFile* x = w.Add("x.DIP", kProgram, 0);
         IDelFile* y = w.Add("y.DIP", kProgram, 0);
         x->AddRequired(y);
         y->AddRequired(x);
     },
     0, &None},
};

// A case names its entry "x" plus the extension the rules are to judge, and makes one such name.
// Unknown names throw and the next is tried; with none found the null result stops the test at its
// ASSERT.
IDelFile* X(Entries& w) {
    for (const char* n : {"x", "x.VOB", "x.JPG", "x.OVZ", "x.MPG", "x.HDP", "x.WAV", "x.DIP"})
        try {
            return w[n];
        } catch (const std::out_of_range&) {
        }
    return nullptr;
}

} // namespace

TEST(CleaningRemarks, FlagsAndTextOfTheLowestBitTable) {
    for (const RemarkCase& c : kCases) {
        SCOPED_TRACE(c.what);
        // A new world for each row, so users, parents and required files of one case cannot reach
        // the next.
        Entries w;
        c.build(w);
        IDelFile* x = X(w);
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(ComputeRemarkFlags(x), c.flags);
        // The three functions must agree: flags of 0 mean HasNoRemarks is TRUE and BuildRemarks
        // FALSE. Even then the shown text is not empty but the sentence of 5320.
        EXPECT_EQ(HasNoRemarks(x), c.flags == 0 ? TRUE : FALSE);
        CString shown;
        EXPECT_EQ(BuildRemarks(shown, nullptr, x, FALSE, nullptr), c.flags != 0 ? TRUE : FALSE);
        EXPECT_EQ(std::string((const char*)shown), c.flags ? c.text() : Text(5320));
    }
}

TEST(CleaningRemarks, NullEntryHasNoRemarks) {
    EXPECT_EQ(ComputeRemarkFlags(nullptr), 0);
    EXPECT_EQ(HasNoRemarks(nullptr), TRUE);
    // A flag given by hand yields no text without an entry to go with it.
    EXPECT_TRUE(RemarkTextForFlags(nullptr, HDC_REMARK_FOREIGN).IsEmpty());
}

// The other tests compare resource texts with themselves and would pass if both sides were wrong
// alike. Here some are pinned to their wording, and the in-use text must have its %s replaced.
TEST(CleaningRemarks, TextsAreTheProgramsOwn) {
    EXPECT_EQ(Text(5320), "Aucune remarque.");
    EXPECT_EQ(Text(5492),
              "Ce fichier appartient à un fichier média que vous souhaitez peut-être utiliser.\r\n");
    EXPECT_NE(InUseText().find("ouvert dans "), std::string::npos);
    EXPECT_EQ(InUseText().find("%s"), std::string::npos);
}

TEST(CleaningRemarks, BuildRemarksWithHeaderFileLineOrTheWholeList) {
    Entries w;
    IDelFile* plain = w.Add("Menu.JPG", kProgram, 0);
    IDelFile* foreign = w.Add("Photo.JPG", kElsewhere, 0);
    IDelFile* downloaded = w.Add("Clip.MPG", kDownload, HDC_FLAG_MEDIA);
    const std::string foreignPath = std::string(kElsewhere) + "Photo.JPG";

    CString out;
    // With a header and the file line the result is header, path, line break, remark.
    EXPECT_TRUE(BuildRemarks(out, "Avant\r\n", foreign, TRUE, nullptr));
    EXPECT_EQ(std::string((const char*)out), "Avant\r\n" + foreignPath + "\r\n" + Text(5360));
    // An entry without remarks leaves the header alone, with neither path nor the "no remarks"
    // sentence. The text of the call before is gone from out, so the buffer can be reused.
    EXPECT_FALSE(BuildRemarks(out, "Avant\r\n", plain, TRUE, nullptr));
    EXPECT_EQ(std::string((const char*)out), "Avant\r\n");

    // Without entry: the hint when any result has remarks; items without entry are passed over.
    const CHDCResultEntries withRemarks = {nullptr, plain, downloaded};
    const CHDCResultEntries without = {plain, nullptr};
    // Clip.MPG stands last, behind a null and an entry without remarks, so the search must get
    // past both to find it.
    EXPECT_TRUE(BuildRemarks(out, nullptr, nullptr, FALSE, &withRemarks));
    EXPECT_EQ(std::string((const char*)out), Text(5319));
    EXPECT_FALSE(BuildRemarks(out, nullptr, nullptr, FALSE, &without));
    EXPECT_EQ(std::string((const char*)out), "Aucune remarque.");
    EXPECT_FALSE(BuildRemarks(out, nullptr, nullptr, FALSE, nullptr));
    EXPECT_EQ(std::string((const char*)out), "Aucune remarque.");
}

TEST(CleaningRemarks, CollectAllRemarksInListOrder) {
    Entries w;
    IDelFile* plain = w.Add("Menu.JPG", kProgram, 0);
    IDelFile* foreign = w.Add("Photo.JPG", kElsewhere, 0);
    IDelFile* downloaded = w.Add("Clip.MPG", kDownload, HDC_FLAG_MEDIA);

    CString all;
    const CHDCResultEntries results = {downloaded, plain, nullptr, foreign};
    // Each entry with a remark gives its path, a line break, the remark and another line break.
    // Menu.JPG and the null leave no trace, not even a blank line.
    EXPECT_TRUE(CollectAllRemarks(all, &results));
    EXPECT_EQ(std::string((const char*)all), std::string(kDownload) + "Clip.MPG\r\n" + Text(5491) + "\r\n" +
                                                 kElsewhere + "Photo.JPG\r\n" + Text(5360) + "\r\n");

    const CHDCResultEntries quiet = {plain};
    // TRUE says that there was a list to go through, not that a remark was found; callers must
    // look at the text for that.
    EXPECT_TRUE(CollectAllRemarks(all, &quiet));
    EXPECT_TRUE(all.IsEmpty());
    // Filled beforehand to show that the text is cleared even when the null list makes the call
    // return FALSE.
    all = "old";
    EXPECT_FALSE(CollectAllRemarks(all, nullptr));
    EXPECT_TRUE(all.IsEmpty());
}
