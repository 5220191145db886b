/*
 * Checks how session files and convert type texts become options: which section counts as the
 * session, which files may hold one, how a type text splits into source and destination, and how
 * options are saved, loaded, cloned and compared. Tests that need a file write it through the
 * shared fixture and pass on its path or a reader opened on it; the rest work on strings alone.
 * Several tests loop over a table of cases, with SCOPED_TRACE naming the row that failed.
 */
#include "core/model/UConvertTypeOptions.h"

#include "QStringPrinter.h"
#include "platform/UFileIO.h"
#include "platform/UIniFile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

class ConvertTypeOptionsTest : public testing::Test
{
protected:
    // Returns the full path, ready to pass on. Loops reuse one name, so each call has to replace
    // what the row before it wrote.
    QString WriteFile(const QString &name, const QByteArray &content)
    {
        const QString path = FDir.filePath(name);
        WriteFileAtomic(path, content);
        return path;
    }

    // GoogleTest builds a new fixture object for each test, so tests never see each other's files;
    // the folder is deleted with the object.
    QTemporaryDir FDir;
};

} // namespace

TEST_F(ConvertTypeOptionsTest, SessionSectionFollowsTheFixedOrderNotTheFile)
{
    // The rows pin Load, Import and Export before Convert, and Import and Unload before Export.
    // Matching ignores case, but the result has the fixed spelling: [UNLOAD] gives "Unload". With
    // no known section the result is empty, not an error.
    const struct
    {
        const char *content, *expected;
    } cases[] = {
        {"[Convert]\nA=1\n[Load]\nB=2\n", "Load"},
        {"[CONVERT]\n[export]\n[Import]\n", "Import"},
        {"[Export]\n[UNLOAD]\n", "Unload"},
        {"[export]\n[convert]\n", "Export"},
        {"[Convert]\n", "Convert"},
        {"[TargetDB]\nServer=h\n", ""},
        {"", ""},
        // Only the bracketed name counts, wherever it stands in the text.
        {"[Other]\nNote=see [LOAD] below\n", "Load"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.content);
        EXPECT_EQ(GetSessionSectionName(WriteFile("s.xif", c.content)),
                  QString::fromUtf8(c.expected));
    }
}

// What may be written as a session, by the name alone and as read settings: a file with a session's
// section or a logon's holding settings, in any encoding the settings are read in, an empty file and one not
// there yet; not a file that only names such a section in its text, nor a program or a folder.
TEST_F(ConvertTypeOptionsTest, OnlyAFileWithASessionsSectionMayHoldASession)
{
    // Little-endian UTF-16: the mark FF FE, then each ASCII character followed by a zero byte, so
    // "[" becomes 5B 00.
    QByteArray utf16 = "\xFF\xFE";
    for (const char c : QByteArray("[Load]\r\nConvertType=XmlToTable\r\n"))
        utf16 += QByteArray(1, c) + QByteArray(1, '\0');
    const struct
    {
        const char *name;
        // Bytes with a length rather than a C string, because the program row contains zeros: its
        // size of 10 is given explicitly, or it would end after six bytes. A header needs a real
        // key below it, so a comment or a line with nothing before the sign doesn't count, though
        // a wholly empty file passes.
        QByteArray content;
        bool may;
    } cases[] = {
        {"session", "[Load]\nConvertType=XmlToTable\n", true},
        {"after a mark and another section", "\xEF\xBB\xBF[TargetDB]\nx=1\n [ convert ] \nA=1\n", true},
        {"after a mark", "\xEF\xBB\xBF[Load]\r\nConvertType=XmlToTable\r\n", true},
        // written for a batch before its session was saved into it
        {"a logon alone", "[TargetDB]\nDBType=DB2\nDatabase=sample\n", true},
        {"only a comment", "[Load]\n;ConvertType=XmlToTable\n", false},
        {"no name before the sign", "[Load]\n=XmlToTable\n", false},
        {"lines ending in CR", "[Load]\rConvertType=XmlToTable\r", true},
        {"utf-16", utf16, true},
        {"empty", "", true},
        {"named in a text", "<notes>See [Load] and [Export]</notes>\nx=1\n", false},
        {"header alone", "<x>\n[Load]\n<y/>\n", false},
        {"program", QByteArray("\x7f" "ELF\x02\x01\0\0\0\x01", 10), false},
        {"a large file", "[Load]\nConvertType=XmlToTable\n" + QByteArray(9 * 1024 * 1024, 'x'), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = WriteFile(QString::fromUtf8(c.name), c.content);
        EXPECT_EQ(MayHoldSession(file), c.may);
        // The overload taking read settings must agree with the one taking a path on every row.
        EXPECT_EQ(MayHoldSession(TMyIniFile(file)), c.may);
    }
    // A path that doesn't exist can still become a session, while an existing folder can't.
    EXPECT_TRUE(MayHoldSession(FDir.filePath(QStringLiteral("not there yet"))));
    EXPECT_FALSE(MayHoldSession(FDir.path()));
}

TEST_F(ConvertTypeOptionsTest, SessionSectionOfAMissingFileRaises)
{
    // Unlike an empty file, which gives an empty name, a missing one throws.
    EXPECT_THROW(GetSessionSectionName(FDir.filePath("none.xif")), EFOpenError);
}

TEST(ConvertTypeOptions, KindsFromTheConvertType)
{
    // The kind follows from which sides end in "Set". "Xml" has no "To", so both types stay empty,
    // and with no set on either side it still counts as one to one.
    const struct
    {
        const char *convertType, *source, *dest;
        bool is1To1, isNTo1, isNToN;
    } cases[] = {
        {"XmlToTable", "Xml", "Table", true, false, false},
        {"XmlSetToTable", "XmlSet", "Table", false, true, false},
        {"TableSetToTableSet", "TableSet", "TableSet", false, false, true},
        // A set destination fed from one source is none of the kinds.
        {"XmlToTableSet", "Xml", "TableSet", false, false, false},
        // Split at the first "To" only.
        {"XmlToTableToX", "Xml", "TableToX", true, false, false},
        {"Xml", "", "", true, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.convertType);
        const auto options = TConvertTypeOptions::CreateFromType(QString::fromUtf8(c.convertType));
        EXPECT_EQ(options->SourceType(), QString::fromUtf8(c.source));
        EXPECT_EQ(options->DestType(), QString::fromUtf8(c.dest));
        // The convert type says nothing about the store, so this stays empty until set separately.
        EXPECT_TRUE(options->SourceStoreType().isEmpty());
        EXPECT_EQ(options->Is1To1(), c.is1To1);
        EXPECT_EQ(options->IsNTo1(), c.isNTo1);
        EXPECT_EQ(options->IsNToN(), c.isNToN);
    }
}

TEST(ConvertTypeOptions, SetTypeTexts)
{
    EXPECT_TRUE(IsSetType(QStringLiteral("XmlSet")));
    // The suffix is case-sensitive.
    EXPECT_FALSE(IsSetType(QStringLiteral("Xmlset")));
    EXPECT_EQ(GetSetItemType(QStringLiteral("XmlSet")), QStringLiteral("Xml"));
    // A type that is no set has no item type; the text itself isn't handed back.
    EXPECT_EQ(GetSetItemType(QStringLiteral("Xml")), QString());
    EXPECT_EQ(GetSetItemNoun(QStringLiteral("TableSet")), QStringLiteral("tables"));
    EXPECT_EQ(GetSetItemNoun(QStringLiteral("MongoCollectionSet")), QStringLiteral("collections"));
    EXPECT_EQ(GetSetItemNoun(QStringLiteral("XmlSet")), QStringLiteral("files"));
}

TEST_F(ConvertTypeOptionsTest, SavedOptionsLoadBackEqualAndCompareExactly)
{
    const QString file = FDir.filePath("s.xif");
    auto options = TConvertTypeOptions::CreateFromType(QStringLiteral("XmlToTable"));
    options->SetSourceStoreType(QStringLiteral("Url"));
    TIniFile ini(file);
    options->SaveToFile(ini, QStringLiteral("Load"));

    TConvertTypeOptions loaded;
    // Read through a second object while ini is still alive, so the saved values must already be
    // visible in the file. The lower-case "load" also checks that the section is found regardless
    // of case.
    loaded.LoadFromFile(TMyIniFile(file), QStringLiteral("load"));
    EXPECT_TRUE(loaded.SameAs(*options));
    EXPECT_EQ(loaded.GetTypesText(), QStringLiteral("ConvertType: XmlToTable, SourceType: Xml, "
                                                    "DestType: Table, SourceStoreType: Url"));

    // Differs from "Table" in case only, which is enough to make the options unequal.
    loaded.SetDestType(QStringLiteral("table"));
    EXPECT_FALSE(loaded.SameAs(*options));
}

TEST_F(ConvertTypeOptionsTest, CreateFromSessionFileNeedsASectionAndBothTypes)
{
    // The second row lacks DestType and gives null, although its ConvertType would split into
    // XmlSet and Table: the types must be stored, not derived.
    const struct
    {
        const char *content;
        bool found;
    } cases[] = {
        {"[Load]\nConvertType=XmlSetToTable\nSourceType=XmlSet\nDestType=Table\n", true},
        {"[Load]\nConvertType=XmlSetToTable\nSourceType=XmlSet\n", false},
        {"[Other]\nSourceType=XmlSet\nDestType=Table\n", false},
        // The section that counts is "Load", even though the keys stand in "Convert".
        {"[Convert]\nSourceType=Xml\nDestType=Table\n[Load]\nX=1\n", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.content);
        const auto options = TConvertTypeOptions::CreateFromSessionFile(WriteFile("s.xin", c.content));
        EXPECT_EQ(options != nullptr, c.found);
    }
}

TEST(ConvertTypeOptions, CloneFillsEmptyTypesFromTheConvertType)
{
    TConvertTypeOptions options;
    options.SetConvertType(QStringLiteral("XmlSetToTable"));
    options.SetDestType(QStringLiteral("Other"));
    options.SetSourceStoreType(QStringLiteral("Url"));
    // SourceType was never set, so the copy's "XmlSet" comes from splitting XmlSetToTable, while
    // the explicit "Other" wins over the "Table" that split would give.
    const auto copy = options.Clone();
    EXPECT_EQ(copy->SourceType(), QStringLiteral("XmlSet"));
    EXPECT_EQ(copy->DestType(), QStringLiteral("Other"));
    EXPECT_EQ(copy->SourceStoreType(), QStringLiteral("Url"));
}

TEST_F(ConvertTypeOptionsTest, SelectedFileTypeAndSourceStoreType)
{
    // A concrete DestType wins over FileType; with SelectFile or no DestType, FileType decides,
    // and csv is reported as "Txt".
    const struct
    {
        const char *content, *expected;
    } cases[] = {
        {"[Unload]\nDestType=Json\nFileType=Xml\n", "Json"},
        {"[Unload]\nDestType=SelectFile\nFileType=csv\n", "Txt"},
        {"[Unload]\nFileType=Excel\n", "Excel"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.content);
        EXPECT_EQ(TConvertTypeOptions::ReadSelectedFileType(WriteFile("s.xif", c.content)),
                  QString::fromUtf8(c.expected));
    }

    TConvertTypeOptions options;
    // Only a path is passed, so the section is found from the file itself.
    options.LoadSourceStoreType(WriteFile("u.xif", "[Load]\nSourceStoreType=Url\n"));
    EXPECT_EQ(options.SourceStoreType(), QStringLiteral("Url"));
}
