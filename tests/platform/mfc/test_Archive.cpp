// CArchive: the bytes of values and strings (walked by Python's struct), objects by class and
// schema, and files that end early or name unknown classes.
#include <afx.h>

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

class CShape : public CObject {
    DECLARE_SERIAL(CShape)
public:
    CShape() = default;
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring()) {
            ar << m_nSides << m_dSize << m_strName << m_pNext;
        } else {
            ar >> m_nSides >> m_dSize >> m_strName;
            CObject* next = nullptr;
            ar >> next;
            m_pNext = static_cast<CShape*>(next);
        }
    }
    int m_nSides = 0;
    double m_dSize = 0;
    CString m_strName;
    CShape* m_pNext = nullptr;
};
IMPLEMENT_SERIAL(CShape, CObject, 3)

// A class that reads its older schema itself.
class CVersioned : public CObject {
    DECLARE_SERIAL(CVersioned)
public:
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring()) {
            ar << m_nValue;
        } else {
            m_nSchema = ar.GetObjectSchema();
            ar >> m_nValue;
        }
    }
    int m_nValue = 0;
    UINT m_nSchema = 0;
};
IMPLEMENT_SERIAL(CVersioned, CObject, VERSIONABLE_SCHEMA | 2)

std::vector<BYTE> Store(void (*write)(CArchive&)) {
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        write(ar);
        ar.Close();
    }
    std::vector<BYTE> bytes(static_cast<size_t>(file.GetLength()));
    file.SeekToBegin();
    file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}

struct Loader {
    explicit Loader(const std::vector<BYTE>& bytes) {
        file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
        file.SeekToBegin();
    }
    CMemFile file;
    CArchive ar{&file, CArchive::load};
};

// The cause of the CArchiveException that f throws, -1 when it throws none.
template <class F> int CauseOf(F f) {
    try {
        f();
    } catch (CArchiveException* e) {
        const int cause = e->m_cause;
        e->Delete();
        return cause;
    }
    return -1;
}

} // namespace

TEST(Archive, ValuesAndStringsHaveTheFrameworksBytes) {
    const std::vector<BYTE> bytes = Store([](CArchive& ar) {
        ar << 21 << static_cast<UINT>(0x1FF) << 0.25 << -1.5 << static_cast<BYTE>(7) << static_cast<WORD>(0xBEEF);
        ar << CString("Titre") << CString(std::string(300, 'x').c_str()) << CString("") << CString("café");
    });
    if (testsupport::SystemPython().empty())
        GTEST_SKIP() << "python3 is needed";
    testsupport::ScopedTempDir dir;
    std::string blob(bytes.begin(), bytes.end());
    testsupport::WriteFileText(dir.file("a.bin"), blob);
    // Read with struct from the form's table: 4-byte little-endian integers, IEEE doubles, and
    // strings with a byte, or 0xFF and a word, of length before their bytes.
    const std::string script =
        "import struct,sys\n"
        "b=open(sys.argv[1],'rb').read();o=0\n"
        "def take(f):\n"
        "  global o\n"
        "  v=struct.unpack_from('<'+f,b,o);o+=struct.calcsize('<'+f);return v[0]\n"
        "def s():\n"
        "  n=take('B')\n"
        "  if n==0xFF: n=take('H')\n"
        "  global o\n"
        "  v=b[o:o+n];o+=n;return v.decode('utf-8')\n"
        "out=[take('i'),take('I'),take('d'),take('d'),take('B'),take('H'),s(),len(s()),s(),s(),o==len(b)]\n"
        "print(' '.join(str(x) for x in out))\n";
    testsupport::WriteFileText(dir.file("walk.py"), script);
    std::string out;
    ASSERT_EQ(testsupport::RunCommand(testsupport::SystemPython() + " " + dir.file("walk.py") + " " + dir.file("a.bin"), &out), 0)
        << out;
    EXPECT_EQ(out, "21 511 0.25 -1.5 7 48879 Titre 300  café True\n");

    Loader l(bytes);
    int level = 0;
    UINT flags = 0;
    double x = 0, y = 0;
    BYTE b = 0;
    WORD w = 0;
    CString a, big, empty, accented;
    l.ar >> level >> flags >> x >> y >> b >> w >> a >> big >> empty >> accented;
    EXPECT_EQ(level, 21);
    EXPECT_EQ(flags, 0x1FFu);
    EXPECT_EQ(x, 0.25);
    EXPECT_EQ(y, -1.5);
    EXPECT_EQ(w, 0xBEEF);
    EXPECT_STREQ(a, "Titre");
    EXPECT_EQ(big.GetLength(), 300);
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_STREQ(accented, "café");
    // The file ends: the next value throws endOfFile, a plain Read answers what is left.
    EXPECT_EQ(CauseOf([&] { l.ar >> level; }), CArchiveException::endOfFile);
    char rest[4];
    EXPECT_EQ(l.ar.Read(rest, sizeof rest), 0u);
}

TEST(Archive, StringsOfSixteenBitCharactersAndCorruptLengths) {
    // 0xFF 0xFFFE marks 16-bit characters; the length follows in the same form.
    Loader wide({0xFF, 0xFE, 0xFF, 0x02, 'h', 0, 0xE9, 0});
    CString s;
    wide.ar >> s;
    EXPECT_STREQ(s, "hé");
    // A length beyond the file ends at the file's end, with nothing allocated for it.
    Loader corrupt({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 'a', 'b'});
    EXPECT_EQ(CauseOf([&] { corrupt.ar >> s; }), CArchiveException::endOfFile);
}

TEST(Archive, ObjectsAreCreatedByClassAndSchema) {
    const std::vector<BYTE> bytes = Store([](CArchive& ar) {
        CShape first, second;
        first.m_nSides = 3;
        first.m_dSize = 1.5;
        first.m_strName = "triangle";
        second.m_nSides = 4;
        second.m_strName = "square";
        first.m_pNext = &second;
        second.m_pNext = &first; // a cycle: the second reference is a number
        ar << &first;
        CVersioned v;
        v.m_nValue = 9;
        ar << &v;
        ar << static_cast<const CObject*>(nullptr);
    });
    Loader l(bytes);
    CShape* shape = nullptr;
    l.ar >> shape;
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->m_nSides, 3);
    EXPECT_STREQ(shape->m_strName, "triangle");
    ASSERT_NE(shape->m_pNext, nullptr);
    EXPECT_EQ(shape->m_pNext->m_nSides, 4);
    EXPECT_EQ(shape->m_pNext->m_pNext, shape);
    CVersioned* v = nullptr;
    l.ar >> v;
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->m_nValue, 9);
    EXPECT_EQ(v->m_nSchema, 2u);
    CObject* none = reinterpret_cast<CObject*>(1);
    l.ar >> none;
    EXPECT_EQ(none, nullptr);
    delete shape->m_pNext;
    delete shape;
    delete v;
}

TEST(Archive, BadClassesSchemasAndIndexesAreRefused) {
    auto newClass = [](const char* name, WORD schema) {
        std::vector<BYTE> b{0xFF, 0xFF, static_cast<BYTE>(schema), static_cast<BYTE>(schema >> 8),
                            static_cast<BYTE>(std::strlen(name)), 0};
        b.insert(b.end(), name, name + std::strlen(name));
        return b;
    };
    struct Case {
        std::vector<BYTE> bytes;
        int cause;
    } cases[] = {
        {newClass("CNoSuchClass", 1), CArchiveException::badClass},
        {newClass("CShape", 2), CArchiveException::badSchema},
        {newClass("CVersioned", 1), CArchiveException::endOfFile}, // a versionable class takes schema 1
        {{0x05, 0x00}, CArchiveException::badIndex},
        {{0x01, 0x80}, CArchiveException::badIndex},
        {{0xFF, 0xFF, 0x03, 0x00, 0x00, 0x00}, CArchiveException::badClass},
        {{0xFF}, CArchiveException::endOfFile},
    };
    for (const Case& c : cases) {
        Loader l(c.bytes);
        EXPECT_EQ(CauseOf([&] {
                      CShape* s = nullptr;
                      CObject* o = nullptr;
                      if (c.cause == CArchiveException::endOfFile && c.bytes.size() > 2)
                          l.ar >> o;
                      else
                          l.ar >> s;
                      delete s;
                      delete o;
                  }),
                  c.cause);
    }
    // A class that is not the one asked for.
    const std::vector<BYTE> bytes = Store([](CArchive& ar) {
        CVersioned v;
        ar << &v;
    });
    Loader l(bytes);
    EXPECT_EQ(CauseOf([&] {
                  CShape* s = nullptr;
                  l.ar >> s;
              }),
              CArchiveException::badClass);
    // Loading archives do not store, and storing ones do not load.
    EXPECT_EQ(CauseOf([&] { l.ar << 1; }), CArchiveException::readOnly);
    CMemFile out;
    CArchive store(&out, CArchive::store);
    int v = 0;
    EXPECT_EQ(CauseOf([&] { store >> v; }), CArchiveException::writeOnly);
    // The exception's text names its cause.
    CArchiveException e(CArchiveException::endOfFile, "titre.tpt");
    char text[200];
    ASSERT_TRUE(e.GetErrorMessage(text, sizeof text));
    EXPECT_NE(std::string(text).find("titre.tpt"), std::string::npos);
}
