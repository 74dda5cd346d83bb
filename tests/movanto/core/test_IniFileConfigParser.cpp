// Ini files written through CWOXIniFile, read back by Python's configparser.
#include "core/IniFile.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(IniFileConfigParser, PythonReadsStringsNumbersAndBinaryParts) {
    std::string python = testsupport::SystemPython();
    if (python.empty())
        GTEST_SKIP() << "python3 is not installed";
    testsupport::ScopedTempDir dir;
    std::string path = dir.file("check.ini");
    // 2345 bytes make 4690 hex digits: four parts of 1000 and one of 690, the five parts the
    // script counts. The script rebuilds the bytes with the same formula, so both must change
    // together.
    std::vector<BYTE> data(2345);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<BYTE>((i * 131 + 17) & 0xFF);
    ASSERT_TRUE(InitIniFileRegistry());
    {
        CWOXIniFile* ini = new CWOXIniFile;
        ini->AddRef();
        ASSERT_TRUE(ini->Open(path.c_str(), nullptr));
        ini->WriteString("Texts", "Name", "Vidéo de l'été");
        ini->WriteString("Texts", "Spaces", "a b  c");
        ini->WriteInt("Numbers", "Negative", -42);
        // This is 2^53 + 1, which a double cannot hold, so a detour through floating point on the
        // way would change the last digit.
        ini->WriteInt64("Numbers", "Big", 9007199254740993LL);
        ini->WriteUInt("Numbers", "Flags", 13);
        ini->WriteBinary("Binary", "Small", data.data(), 16);
        ini->WriteBinary("Binary", "Block", data.data(), static_cast<DWORD>(data.size()));
        ASSERT_TRUE(ini->Save());
        // The proxy is released before the registry is freed, and both are done before Python
        // opens the file.
        ini->Release();
    }
    FreeIniFileRegistry();

    std::string script = dir.file("check.py");
    // The parser's defaults would get in the way: it lowers key names, treats % as interpolation
    // and rejects duplicate entries. The three settings at the top of the script turn that off.
    testsupport::WriteFileText(script, R"(import configparser, sys
c = configparser.ConfigParser(strict=False, interpolation=None)
c.optionxform = str
with open(sys.argv[1], encoding='utf-8') as f:
    c.read_file(f)
assert c['Texts']['Name'] == "Vidéo de l'été", c['Texts']['Name']
assert c['Texts']['Spaces'] == 'a b  c'
assert c.getint('Numbers', 'Negative') == -42
assert c.getint('Numbers', 'Big') == 9007199254740993
assert c.getint('Numbers', 'Flags') == 13
expected = bytes(((i * 131 + 17) & 0xFF) for i in range(2345))
assert bytes.fromhex(c['Binary']['Small']) == expected[:16]
assert 'Block' not in c['Binary']
parts = []
i = 0
while ('Block_%d' % i) in c['Binary']:
    parts.append(c['Binary']['Block_%d' % i])
    i += 1
assert len(parts) == 5, len(parts)
assert all(len(p) <= 1000 and len(p) % 2 == 0 for p in parts)
assert all(len(p) == 1000 for p in parts[:-1])
assert bytes.fromhex(''.join(parts)) == expected
print('ok')
)");
    std::string out;
    int status = testsupport::RunCommand(python + " " + script + " " + path, &out);
    EXPECT_EQ(status, 0) << out << testsupport::ReadFileText(path);
    // The script prints "ok" as its last step, so this output shows that it ran through all its
    // asserts.
    EXPECT_EQ(out, "ok\n");
}
