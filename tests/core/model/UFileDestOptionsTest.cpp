/*
 * Tests a file destination, which joins file options, a format's export options and a list of
 * items, and the folder container that gives each item of a set its own file. The factory here
 * supplies a small CSV format that records what it was given and when. The tests save and reload
 * these parts through an ini file, prepare a writer from them, and pass item names through the
 * container to see which path and settings reach the destination.
 */
#include "core/model/UFileDestOptions.h"

#include "core/model/UFileExportOptions.h"
#include "core/model/UFolderContainOptions.h"
#include "core/write/UTxtWriter.h"
#include "core/model/UConvertSession.h"
#include "core/model/UDestFileOptions.h"
#include "core/model/UDestSetContainOptions.h"
#include "core/model/UDestSetOptions.h"
#include "core/model/UItemMapColumnOptions.h"
#include "core/model/USessionModelFactory.h"
#include "core/read/UTableStruct.h"
#include "platform/UFileIO.h"
#include "platform/UIniFile.h"

#include <QStringPrinter.h>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tolvane;

namespace {

const QString Section = QStringLiteral("Load");

// A delimited-text format with one setting of its own, "Delimiter".
class TCsvExportOptions : public TFileExportOptions
{
public:
    void SaveToFile(TIniFile &ini, const QString &section) override
    {
        ini.WriteString(section, QStringLiteral("Delimiter"), Delimiter);
    }
    void LoadFromFile(const TMyIniFile &ini, const QString &section) override
    {
        // Records the path the format sees while it loads. For a fresh destination this is
        // /out/people.csv after a load, so the destination has to fill in DestFile before it asks
        // the format to read its own keys.
        DestFileAtLoad = DestFile;
        Delimiter = ini.ReadString(section, QStringLiteral("Delimiter"));
    }
    bool SameAs(const TDataConvertModel &other) const override
    {
        // The cast to a reference throws std::bad_cast for another format, so a comparison across
        // formats is an error, not an inequality.
        return Delimiter == dynamic_cast<const TCsvExportOptions &>(other).Delimiter;
    }
    void AssignFrom(const TFileExportOptions &other) override
    {
        Delimiter = dynamic_cast<const TCsvExportOptions &>(other).Delimiter;
    }
    std::unique_ptr<TFileWriter> CreateWriter() override { return std::make_unique<TTxtWriter>(); }
    void ConfigWriter() override
    {
        // Keeps the value Configured has at this moment; the writer test uses it to see that the
        // item's configured state arrives before the writer is set up.
        ConfiguredAsItem = Configured;
        // The unchecked cast relies on CreateWriter, which makes a TTxtWriter; change both
        // together.
        static_cast<TTxtWriter &>(FileWriter()).SetDelimiter(Delimiter);
    }
    void SetItemRefs(const TDestItemRefs &refs) override { ItemRefs = refs.DestName; }
    QString GetFormatDescription() const override { return QStringLiteral("CSV, ") + Delimiter; }
    QString GetFileExt() const override { return QStringLiteral("csv"); }

    QString Delimiter = QStringLiteral(",");
    QString DestFileAtLoad;
    QString ItemRefs;
    bool ConfiguredAsItem = false;
};

// The file kind "Csv" and the folder container of N-to-N sessions.
class TFileFactory : public ISessionModelFactory
{
public:
    std::unique_ptr<TDataConvertModel> NewSourceSetOptions(const TConvertTypeOptions &) override { return nullptr; }
    std::unique_ptr<TDataConvertModel> NewDestSetOptions(const TConvertTypeOptions &) override { return nullptr; }
    std::unique_ptr<TDataConvertModel> NewItemMapOptions(const TConvertTypeOptions &) override { return nullptr; }
    std::unique_ptr<TDataConvertModel> NewRowsSelectOptions() override { return nullptr; }
    std::unique_ptr<TDataConvertModel> NewMiscOptions() override { return nullptr; }
    std::unique_ptr<TConvertSession> NewSessionByType(std::unique_ptr<TConvertTypeOptions>) override
    {
        return nullptr;
    }
    QString GetConvertTypeOfExt(const QString &) const override { return QString(); }
    std::unique_ptr<TFileExportOptions> NewFileExportOptions(const QString &) override
    {
        // The type name is ignored, so each file kind gets the CSV format.
        return std::make_unique<TCsvExportOptions>();
    }
    std::unique_ptr<TDestOptions> NewDestOptions(const QString &type) override
    {
        // The factory passes itself on, because the destination gets its export options from it.
        return TDestOptions::Create<TFileDestOptions>(*this, type);
    }
    std::unique_ptr<TDestSetContainOptions> NewDestSetContainOptions(const QString &type) override
    {
        return std::make_unique<TFolderContainOptions>(*this, type);
    }
};

TDestItemInfo Item(const char *name, const char *format, const char *nullIf, bool key = false)
{
    return {QString::fromUtf8(name), QString::fromUtf8(format), QString::fromUtf8(nullIf), key};
}

TCsvExportOptions &Csv(TFileExportOptions &options)
{
    return dynamic_cast<TCsvExportOptions &>(options);
}

class TFileDestOptionsTest : public testing::Test
{
protected:
    std::unique_ptr<TFileDestOptions> NewDest()
    {
        return TDestOptions::Create<TFileDestOptions>(FFactory, QStringLiteral("Csv"));
    }
    // The destination with two items, one of them a date column with a NULL-if text.
    std::unique_ptr<TFileDestOptions> FilledDest()
    {
        auto dest = NewDest();
        dest->DestFileOptions().DestFile = QStringLiteral("/out/people.csv");
        dest->DestFileOptions().Encoding = QStringLiteral("UTF-8");
        Csv(dest->ExportOptions()).Delimiter = QStringLiteral(";");
        dest->AddItem(Item("ID", "", "", true));
        dest->AddItem(Item("BORN", "yyyy-mm-dd", "N/A"));
        return dest;
    }
    void WriteSession(const QByteArray &keys)
    {
        // Replaces the whole file, so each call starts from a section with only the given keys.
        WriteFileAtomic(Path(), "[Load]\n" + keys);
    }
    QString Path() const { return FDir.filePath(QStringLiteral("s.ini")); }

    QTemporaryDir FDir;
    // A member, so it outlives the destinations a test makes from it.
    TFileFactory FFactory;
};

} // namespace

TEST_F(TFileDestOptionsTest, SavedOptionsReadBackEqual)
{
    const auto dest = FilledDest();
    {
        TIniFile ini(Path());
        dest->SaveToFile(ini, Section);
    }
    const TMyIniFile ini(Path());
    // An item is stored as four parts joined by *, with | between items: the name, a second part
    // left empty here, the data format and the NULL-if text. ID has neither text and becomes
    // ID***; its key flag leaves no mark in the list.
    EXPECT_EQ(ini.ReadString(Section, QStringLiteral("Fields")),
              QStringLiteral("ID***|BORN**yyyy-mm-dd*N/A"));
    auto back = NewDest();
    back->LoadFromFile(ini, Section);
    EXPECT_TRUE(back->SameAs(*dest));
    EXPECT_EQ(Csv(back->ExportOptions()).DestFileAtLoad, QStringLiteral("/out/people.csv"));
    EXPECT_EQ(back->GetItemDataFormat(1), QStringLiteral("yyyy-mm-dd"));

    // Each part takes part in the comparison: the file, the format and the items.
    Csv(back->ExportOptions()).Delimiter = QStringLiteral(",");
    EXPECT_FALSE(back->SameAs(*dest));
    // Loading again brings the delimiter back to ; so the next comparison fails because of the
    // encoding alone.
    back->LoadFromFile(ini, Section);
    back->DestFileOptions().Encoding = QStringLiteral("ANSI");
    EXPECT_FALSE(back->SameAs(*dest));
    back->LoadFromFile(ini, Section);
    back->ClearItems();
    EXPECT_FALSE(back->SameAs(*dest));
}

// Separators, backslashes and edge blanks inside a name, format or NULL-if text come back
// exactly: "N*A" stays "N*A" (not "N", which would turn every value "N" into NULL), and
// "N/A|-" loads instead of breaking the list.
TEST_F(TFileDestOptionsTest, TextsHoldingSeparatorsComeBackExactly)
{
    auto dest = FilledDest();
    dest->ClearItems();
    dest->AddStoredItem(Item("A|B", "yyyy*mm", "N*A"));
    dest->AddStoredItem(Item(" C", "", "N/A|-"));
    // In memory this is a backslash, N and a blank, so one text covers both the backslash and a
    // blank at the end.
    dest->AddStoredItem(Item("D", "", "\\N "));
    {
        TIniFile ini(Path());
        dest->SaveToFile(ini, Section);
    }
    auto back = NewDest();
    back->LoadFromFile(TMyIniFile(Path()), Section);
    EXPECT_TRUE(back->SameAs(*dest));
    ASSERT_EQ(back->GetItemCount(), 3);
    EXPECT_EQ(back->GetItemName(0), QStringLiteral("A|B"));
    EXPECT_EQ(back->GetItemDataFormat(0), QStringLiteral("yyyy*mm"));
    EXPECT_EQ(back->GetItemNullIf(0), QStringLiteral("N*A"));
    EXPECT_EQ(back->GetItemName(1), QStringLiteral(" C"));
    EXPECT_EQ(back->GetItemNullIf(1), QStringLiteral("N/A|-"));
    EXPECT_EQ(back->GetItemNullIf(2), QStringLiteral("\\N "));
}

TEST_F(TFileDestOptionsTest, FieldsOfFewerThanFourPartsRaiseAndLoadNoItem)
{
    // Splitting at | and then at * gives BORN three parts, the lone ID one, and NAME two. In the
    // first and last list a complete ID item comes before the broken one, so a loader that stored
    // items as it went would leave a count other than 2.
    const char *broken[] = {"Fields=ID***|BORN**yyyy", "Fields=ID", "Fields=ID***|NAME*"};
    for (const char *keys : broken) {
        SCOPED_TRACE(keys);
        WriteSession(keys);
        auto dest = FilledDest();
        try {
            dest->LoadFromFile(TMyIniFile(Path()), Section);
            ADD_FAILURE() << "no error";
        } catch (const Exception &error) {
            EXPECT_EQ(error.Message(),
                      QStringLiteral("TFileDestOptions.LoadFromFile, Parse Fields Error."));
        }
        EXPECT_EQ(dest->GetItemCount(), 2); // the items held are kept
    }
    // The second part is never read; parts after the fourth are ignored.
    WriteSession("Fields=A*x*f*n*extra|B***\n");
    auto dest = NewDest();
    dest->LoadFromFile(TMyIniFile(Path()), Section);
    ASSERT_EQ(dest->GetItemCount(), 2);
    // A*x*f*n*extra splits into five parts, of which the third is the format and the fourth the
    // NULL-if text. B*** is the shortest item that loads: four parts, three of them empty.
    EXPECT_EQ(dest->GetItemDataFormat(0), QStringLiteral("f"));
    EXPECT_EQ(dest->GetItemNullIf(0), QStringLiteral("n"));
    EXPECT_EQ(dest->GetItemName(1), QStringLiteral("B"));
}

TEST_F(TFileDestOptionsTest, PrepareDataWriterHandsTheItemsToTheFormat)
{
    auto dest = FilledDest();
    dest->DestFileOptions().DestFile = QStringLiteral("/out/#yyyy#.csv");
    // Set before PrepareConvert, since the format reads the state while the writer is configured;
    // setting it later would leave ConfiguredAsItem false.
    dest->ItemConfigured = true;
    dest->PrepareConvert();
    TFileWriter &writer = dest->ExportOptions().FileWriter();
    EXPECT_EQ(dest->DataWriter(), &writer);
    EXPECT_EQ(writer.FileName(), QStringLiteral("/out/#yyyy#.csv"));
    // FileName keeps the pattern as typed, while EffectiveFileName has the #yyyy# part replaced.
    EXPECT_FALSE(writer.EffectiveFileName().contains(u'#'));
    EXPECT_EQ(writer.Encoding(), QStringLiteral("UTF-8"));
    EXPECT_EQ(dest->ExportOptions().DestFile, QStringLiteral("/out/#yyyy#.csv"));
    const TTableStruct &tableStruct = dest->ExportOptions().TableStruct();
    EXPECT_EQ(tableStruct.SelectedFieldNames().ToQStringList(), (QStringList{"ID", "BORN"}));
    // Formats and NULL-if texts are looked up by column name, so the item list has been turned
    // into name and value pairs here.
    EXPECT_EQ(tableStruct.DateFormats().Values(QStringLiteral("BORN")), QStringLiteral("yyyy-mm-dd"));
    EXPECT_EQ(dest->ExportOptions().TableStruct().NullIfs().Values(QStringLiteral("BORN")),
              QStringLiteral("N/A"));
    EXPECT_EQ(tableStruct.NumericColumns().ToQStringList(), QStringList{"ID"});
    EXPECT_TRUE(Csv(dest->ExportOptions()).ConfiguredAsItem);

    // After this call the writer reference taken above must not be used: the destination returns
    // null and the format throws when asked for its writer.
    dest->FreeWriters();
    EXPECT_EQ(dest->DataWriter(), nullptr);
    EXPECT_THROW(dest->ExportOptions().FileWriter(), Exception);
}

TEST_F(TFileDestOptionsTest, DescriptionAndNameComeFromTheFile)
{
    const auto dest = FilledDest();
    EXPECT_EQ(dest->GetDestDescription(), QStringLiteral("File: /out/people.csv CSV, ;"));
    EXPECT_EQ(dest->GetDestName(), QStringLiteral("people.csv"));
    EXPECT_EQ(dest->GetDestFile(), QStringLiteral("/out/people.csv"));
}

TEST(TDestSetContainOptions, MakeSafeNameKeepsTheNameOnePathPart)
{
    TFileFactory factory;
    const TFolderContainOptions folder(factory, QStringLiteral("Csv"));
    // Slashes and backslashes each become one underscore. Dots stay, because without a separator
    // ../etc/passwd is the single name .._etc_passwd and no longer climbs out of a folder; an
    // empty name stays empty.
    const struct { const char *name, *expected; } cases[] = {
        {"people", "people"}, {"a/b\\c", "a_b_c"}, {"../etc/passwd", ".._etc_passwd"}, {"", ""}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(folder.MakeSafeName(QString::fromUtf8(c.name)), QString::fromUtf8(c.expected));
    }
    EXPECT_EQ(folder.GetItemCount(), 0);
}

TEST_F(TFileDestOptionsTest, FolderContainerPointsEachItemAtItsOwnFile)
{
    TNItemDestSetOptions set(FFactory, QStringLiteral("Csv"));
    auto &folder = dynamic_cast<TFolderContainOptions &>(set.ContainOptions());
    folder.FolderOptions().DestFolder = QStringLiteral("/out/tables");
    folder.FolderOptions().Encoding = QStringLiteral("Unicode");
    Csv(folder.ExportOptions()).Delimiter = QStringLiteral("|");

    // This step copies the container's settings to the destination, so they are set first. The
    // path is the folder, the name made fit for one path part and the format's extension:
    // sales/2024 becomes /out/tables/sales_2024.csv, while the format still receives the name with
    // its slash.
    set.SetItemRefs({QStringLiteral("sales/2024"), {}});
    auto &dest = dynamic_cast<TFileDestOptions &>(set.DestOptions());
    EXPECT_EQ(dest.GetDestFile(), QStringLiteral("/out/tables/sales_2024.csv"));
    EXPECT_EQ(dest.DestFileOptions().Encoding, QStringLiteral("Unicode"));
    EXPECT_EQ(Csv(dest.ExportOptions()).Delimiter, QStringLiteral("|"));
    EXPECT_EQ(Csv(dest.ExportOptions()).ItemRefs, QStringLiteral("sales/2024"));
    EXPECT_EQ(set.GetDestDescription(), QStringLiteral("/out/tables"));

    // Only a file destination has a file to point at.
    struct TNoFileDest : TDestOptions
    {
        void SaveToFile(TIniFile &, const QString &) override {}
        void LoadFromFile(const TMyIniFile &, const QString &) override {}
        void CreateWriters() override {}
        void PrepareDataWriter() override {}
        QString GetDestDescription() const override { return QString(); }
        QString GetDestName() const override { return QString(); }
        void InitDefaultItems() override {}
    } table;
    // ConfigItem needs a file destination and throws for another kind instead of leaving it
    // without a path.
    EXPECT_THROW(folder.ConfigItem(table, {}), Exception);
}

TEST_F(TFileDestOptionsTest, FolderSetSavedReadsBackEqual)
{
    TNItemDestSetOptions set(FFactory, QStringLiteral("Csv"));
    auto &folder = dynamic_cast<TFolderContainOptions &>(set.ContainOptions());
    folder.FolderOptions().DestFolder = QStringLiteral("/out/tables");
    folder.FolderOptions().Encoding = QStringLiteral("UTF-8");
    Csv(folder.ExportOptions()).Delimiter = QStringLiteral(";");
    {
        TIniFile ini(Path());
        set.SaveToFile(ini, Section);
    }
    TNItemDestSetOptions back(FFactory, QStringLiteral("Csv"));
    back.LoadFromFile(TMyIniFile(Path()), Section);
    EXPECT_TRUE(back.SameAs(set));
    // This reference is used again after the second load, so LoadFromFile has to refill the
    // container it has, not replace it with a new one.
    auto &backFolder = dynamic_cast<TFolderContainOptions &>(back.ContainOptions());
    Csv(backFolder.ExportOptions()).Delimiter = QStringLiteral(",");
    EXPECT_FALSE(back.SameAs(set));
    back.LoadFromFile(TMyIniFile(Path()), Section);
    backFolder.FolderOptions().DestFolder = QStringLiteral("/elsewhere");
    EXPECT_FALSE(back.SameAs(set));
}
