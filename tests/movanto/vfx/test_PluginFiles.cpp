// Plug-in files: descriptions against a configparser model of their rules, the recognisers against
// the export tables nm reads, recognising without running a module's code, and loading only from the
// program's plug-in folders.
#include "TestSupport.h"
#include "audio/samples/SbGlobals.h"
#include "model/ModelWalk.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "project/ProjectLoader.h"
#include "vfx/VfxPluginHost.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>

namespace {

struct Description {
    const char* name;
    std::string text;
};

// Puts the section header in front of the body and nothing behind it, so each line of a body has
// to bring its own line end.
std::string Section(const std::string& body) {
    return "[ORVEL VFX Plugin]\n" + body;
}

// A class key in braces, in the form the valid CoCreate rows use. Its first eight hex digits come
// back as Data1 when cocreate.VXX is read below, so the two have to change together.
const std::string kClass = "RegKey={6A1B2C3D-4E5F-4071-8293-A4B5C6D7E8F9}\n";

// Most rows differ from a good description in one point, such as the interface, the creation or
// the path of the module, and some only in upper and lower case. No row states its verdict, since
// that comes from the Python model. Names have to be unique: they are the file names as well as
// the keys of the verdict map, whose size is compared with the table's.
std::vector<Description> DescriptionTable() {
    return {
        {"cocreate.VXX",
         Section("PluginType=transition\nCreation=CoCreate\nInterface=IWOXVFXPlugin\n" + kClass)},
        {"interface.VXX",
         Section("PluginType=Transition\nCreation=CoCreate\nInterface=IWOXOther\n" + kClass)},
        {"type.VXX", Section("PluginType=Filter\nCreation=CoCreate\nInterface=IWOXVFXPlugin\n" + kClass)},
        {"creation.VXX",
         Section("PluginType=Transition\nCreation=Remote\nInterface=IWOXVFXPlugin\n" + kClass)},
        {"regkey.VXX",
         Section("PluginType=Transition\nCreation=CoCreate\nInterface=IWOXVFXPlugin\nRegKey=6A1B2C3D\n")},
        {"comdll.VXX",
         Section("PluginType=Transition\nCreation=ComDll\nInterface=iwoxvfxplugin\nComDll=dissolve.dll\n")},
        {"single.VXX",
         Section("PluginType=SINGLEFX\nCreation=comdll\nInterface=IWOXVFXPlugin\nComDll=brighten.dll\n")},
        {"dllpath.VXX",
         Section("PluginType=Transition\nCreation=ComDll\nInterface=IWOXVFXPlugin\nComDll=../x.dll\n")},
        {"dllfolder.VXX",
         Section("PluginType=Transition\nCreation=ComDll\nInterface=IWOXVFXPlugin\nComDll=/tmp/x.dll\n")},
        {"dllempty.VXX", Section("PluginType=Transition\nCreation=ComDll\nInterface=IWOXVFXPlugin\n")},
        {"longname.VXX",
         Section("PluginType=Transition\nCreation=ComDll\nInterface=IWOXVFXPlugin\nComDll=d.dll\n"
                 "DisplayName=" +
                 std::string(900, 'n') + "\n")},
        {"nosection.VXX", "just text\n"},
        {"nosection.T3D", "just text\n"},
        {"wrong.M3D", Section("PluginType=Nothing\n")},
    };
}

// Runs the rules script once for the whole table and returns its verdict by file name. The files
// have to be written before the call. The paths join the command line unquoted, so names in the
// table must hold no blanks.
std::map<std::string, bool> PythonVerdicts(const testsupport::ScopedTempDir& dir,
                                           const std::vector<Description>& table) {
    std::string cmd = "/usr/bin/python3 " MOVANTO_SOURCE_DIR "/tests/movanto/vfx/vxx_rules.py";
    for (const Description& d : table)
        cmd += " " + dir.file(d.name);
    std::string out;
    // A function that returns a value can't use ASSERT, so a failing script is only noted here.
    // The caller's comparison of sizes then ends the test if verdicts are missing.
    EXPECT_EQ(testsupport::RunCommand(cmd, &out), 0) << cmd;
    std::map<std::string, bool> verdicts;
    std::istringstream lines(out);
    std::string name;
    int valid = 0;
    // The script answers with pairs of a name and a number: "cocreate.VXX 1" gives true, a 0 gives
    // false. Reading stops at the first pair that doesn't parse.
    while (lines >> name >> valid)
        verdicts[name] = valid != 0;
    return verdicts;
}

// Looks for the name as a whole symbol at the end of a line of nm's listing. In "0000000000001139
// T xEffect" the name ends the line and a blank stands before it, whereas "myxEffect" fails on the
// blank. The test for a longer line comes first, as it keeps the index of that blank from going
// below zero.
bool NmExports(const std::string& path, const char* name) {
    std::string out;
    // nm's exit status and error text are dropped on purpose: a text file or an empty one yields
    // no symbol lines, and so counts as exporting nothing.
    testsupport::RunCommand("nm -D --defined-only " + path + " 2>/dev/null", &out);
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        if (line.size() > std::strlen(name) &&
            line.compare(line.size() - std::strlen(name), std::string::npos, name) == 0 &&
            line[line.size() - std::strlen(name) - 1] == ' ')
            return true;
    return false;
}

} // namespace

TEST(PluginFiles, DescriptionsAreValidExactlyWhereTheRulesModelSaysSo) {
    testsupport::ScopedTempDir dir;
    const std::vector<Description> table = DescriptionTable();
    for (const Description& d : table)
        testsupport::WriteFileText(dir.file(d.name), d.text);
    const std::map<std::string, bool> python = PythonVerdicts(dir, table);
    // Has to hold before the loop, because at() throws for a name the script left out.
    ASSERT_EQ(python.size(), table.size());
    for (const Description& d : table) {
        VfxPluginDescription description;
        // Both sides read the same file on disk, so a rule changed in the reader needs the same
        // change in vxx_rules.py.
        EXPECT_EQ(ReadPluginDescription(dir.file(d.name).c_str(), &description), python.at(d.name)) << d.name;
    }
    // What the valid ones hold.
    VfxPluginDescription d;
    ASSERT_TRUE(ReadPluginDescription(dir.file("cocreate.VXX").c_str(), &d));
    EXPECT_EQ(d.pluginType, VFX_TYPE_TRANSITION);
    EXPECT_EQ(d.creation, VFX_CREATE_COCREATE);
    EXPECT_EQ(d.classId.Data1, 0x6A1B2C3Du);
    EXPECT_TRUE(IsEqualGUID(d.interfaceId, IID_IWOXVFXPlugin));
    ASSERT_TRUE(ReadPluginDescription(dir.file("longname.VXX").c_str(), &d));
    // The 900 letters are cut to the size of the field less one for the terminating zero, and the
    // description stays valid.
    EXPECT_EQ(std::strlen(d.displayName), sizeof d.displayName - 1);
    // With no section to read, the .T3D extension alone supplies the module and the way it is
    // created.
    ASSERT_TRUE(ReadPluginDescription(dir.file("nosection.T3D").c_str(), &d));
    EXPECT_STREQ(d.comDll, "tiles.dll");
    EXPECT_EQ(d.creation, VFX_CREATE_COMDLL);
    // An unknown PluginType doesn't make an .M3D file unreadable: it falls back to its own module.
    // IsUsable3DFile still turns the same file down below, so being readable and being usable are
    // two different answers.
    ASSERT_TRUE(ReadPluginDescription(dir.file("wrong.M3D").c_str(), &d));
    EXPECT_STREQ(d.comDll, "morph.dll");
    EXPECT_FALSE(ReadPluginDescription(dir.file("missing.VXX").c_str(), &d));
    // The recognisers of 3D and series files.
    EXPECT_TRUE(IsUsable3DFile(dir.file("nosection.T3D").c_str()));
    EXPECT_FALSE(IsUsable3DFile(dir.file("wrong.M3D").c_str()));
    // These paths name no existing file, so the answer rests on the name alone, whatever the case
    // of the extension. A .T3D file is not counted in this group.
    EXPECT_TRUE(Is3DOrSeriesFile("a/b/series.s3d"));
    EXPECT_TRUE(Is3DOrSeriesFile("x.M3D"));
    EXPECT_FALSE(Is3DOrSeriesFile("x.T3D"));
    EXPECT_TRUE(IsVideoEffectPluginFile(dir.file("comdll.VXX").c_str()));
    EXPECT_FALSE(IsVideoEffectPluginFile(dir.file("interface.VXX").c_str()));
}

// Takes nm's view of the export table as the truth for real modules, a text file and an empty
// file. The last two show that a module's extension alone doesn't make a plug-in.
TEST(PluginFiles, ModulesArePluginsExactlyWhenTheirExportTableHasTheEntry) {
    testsupport::ScopedTempDir dir;
    testsupport::WriteFileText(dir.file("text.vfx"), "not a module");
    testsupport::WriteFileText(dir.file("empty.dll"), "");
    const std::vector<std::string> files = {
        VFX_PLUGIN_DIR "/wipe.vfx",   VFX_PLUGIN_DIR "/tiles.dll",
        VFX_PLUGIN_DIR "/morph.dll",  VFX_PLUGIN_DIR "/dissolve.dll",
        VFX_PROBE_DIR "/failing.dll", VFX_REGMODULE_DIR "/WOX3dVfx_Manager.dll",
        dir.file("text.vfx"),         dir.file("empty.dll"),
    };
    int plugins = 0;
    for (const std::string& f : files) {
        const bool exports = NmExports(f, "xEffect");
        plugins += exports;
        EXPECT_EQ(IsVideoEffectPluginFile(f.c_str()), exports) << f;
    }
    // Keeps the comparison from passing emptily: if nm were missing, it would report no exports at
    // all, and files that are rejected throughout would still agree with it.
    EXPECT_EQ(plugins, 4) << "the table holds plug-ins and other files";
}

TEST(PluginFiles, RecognisingRunsNoCodeAndOnlyThePluginFoldersAreLoadedFrom) {
    testsupport::ScopedTempDir dir;
    const std::string marker = dir.file("loaded");
    // The probe module leaves a file at this path once its code runs, which makes loading visible
    // from outside.
    setenv("MOVANTO_VFX_MARKER", marker.c_str(), 1);
    const std::string outside = VFX_PROBE_DIR "/marker.vfx";
    EXPECT_TRUE(IsVideoEffectPluginFile(outside.c_str()));
    SampleInfo sample{};
    EXPECT_FALSE(AttachPluginToSample(&sample, outside.c_str())) << "outside the plug-in folders";
    // Has to be checked before the module is loaded further down, since that load creates the same
    // marker.
    EXPECT_FALSE(std::filesystem::exists(marker)) << "the module's code ran";
    // Inside a plug-in folder the same module loads (and so marks).
    std::filesystem::create_directories(dir.path() / "components/VfxPlugins");
    std::filesystem::copy_file(outside, dir.path() / "components/VfxPlugins/marker.vfx");
    // Makes the temporary folder the component folder, so its VfxPlugins folder counts as a
    // plug-in folder. The variable has to stay set until the attach call is over.
    setenv("MOVANTO_COMPONENT_DIR", dir.file("components").c_str(), 1);
    EXPECT_TRUE(AttachPluginToSample(&sample, dir.file("components/VfxPlugins/marker.vfx").c_str()));
    unsetenv("MOVANTO_COMPONENT_DIR");
    unsetenv("MOVANTO_VFX_MARKER");
    EXPECT_TRUE(std::filesystem::exists(marker));
    const VfxPluginSample* data = GetPluginSample(&sample);
    ASSERT_NE(data, nullptr);
    EXPECT_NE(data->entry, nullptr);
    // The sample keeps the bare file name, without the folder.
    EXPECT_EQ(data->name, "marker.vfx");
    DetachPluginFromSample(&sample);
    EXPECT_EQ(GetPluginSample(&sample), nullptr);
    // A file that is neither module nor description is no plug-in.
    testsupport::WriteFileText(dir.file("plain.dll"), "x");
    EXPECT_FALSE(AttachPluginToSample(&sample, dir.file("plain.dll").c_str()));
}

TEST(PluginFiles, APluginSampleProjectCarriesItsModuleUntilItIsFreed) {
    // The sample base is shared by the tests of this program, so it is set up only by the first
    // test that needs it.
    if (!SampleBase)
        ASSERT_EQ(InitSampleBase(), 1);
    // The host services stay registered while the project is loaded and deleted, and are taken
    // back at the end so that later tests start without a host.
    RegisterVfxHostServices();
    ProjektInfo* project = LoadPluginSample(VFX_PLUGIN_DIR "/wipe.vfx", nullptr);
    ASSERT_NE(project, nullptr);
    SampleInfo* sample = modelwalk::FirstTrack(project);
    ASSERT_NE(sample, nullptr);
    EXPECT_TRUE(sample->si_Flags & SI_EFFECTLIB);
    EXPECT_EQ(project->pi_LoopEnd, -1);
    const VfxPluginSample* data = GetPluginSample(sample);
    ASSERT_NE(data, nullptr);
    EXPECT_NE(data->entry, nullptr);
    EXPECT_EQ(data->name, "wipe.vfx");
    // Deleting the project also gives up the plug-in data of its sample, so this test makes no
    // detach call of its own.
    DeleteProjekt(project);
    EXPECT_EQ(GetPluginSample(sample), nullptr) << "given back with the project";
    EXPECT_EQ(LoadPluginSample("/no/such/plugin.vfx", nullptr), nullptr);
    UnregisterVfxHostServices();
}

// The project loader makes an effect project of a module of the program's plug-in folders only,
// and only while the plug-in host is there: a copy elsewhere is no registered plug-in.
TEST(PluginFiles, TheProjectLoaderMakesEffectProjectsOfThePlugInFoldersModules) {
    if (!SampleBase)
        ASSERT_EQ(InitSampleBase(), 1);
    testsupport::ScopedTempDir dir;
    const std::string elsewhere = dir.file("wipe.vfx");
    // The copy has the same content and name as the original, which leaves the folder as the only
    // difference between the two loads.
    std::filesystem::copy_file(VFX_PLUGIN_DIR "/wipe.vfx", elsewhere);
    // Fixes the other arguments, so the three loads differ only in the path and in whether the
    // host is registered.
    const auto load = [](const std::string& path) { return LoadProjektFile(path.c_str(), PLM_ALONE, nullptr, 0, 0, -1, 120.0f, nullptr); };
    RegisterVfxHostServices();
    ProjektInfo* project = load(VFX_PLUGIN_DIR "/wipe.vfx");
    ASSERT_NE(project, nullptr) << "an effect module has no length, and is loaded all the same";
    EXPECT_NE(GetPluginSample(modelwalk::FirstTrack(project)), nullptr);
    DeleteProjekt(project);
    EXPECT_EQ(load(elsewhere), nullptr);
    UnregisterVfxHostServices();
    // The same path loaded a few lines earlier, so the refusal can only come from the host being
    // gone.
    EXPECT_EQ(load(VFX_PLUGIN_DIR "/wipe.vfx"), nullptr) << "no host, no plug-in";
}
