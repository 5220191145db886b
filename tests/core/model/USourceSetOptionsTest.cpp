/*
 * Checks how a set of source files is loaded from a session section, listed, sampled, run item by
 * item and tidied up after the run. A test puts files into a temporary input folder, writes a
 * session that names that folder, and loads a set from it; loading scans the folder and reads a
 * sample, so the files have to be there first. The set then hands out its folder options and its
 * source options, and ConfigOne points those same source options at one item after another.
 * AfterConvert gets the full paths of the imported files and moves them if the session asks for
 * it. The last test does the same for a set of one single file.
 */
#include "core/model/USourceSetOptions.h"

#include "QStringPrinter.h"
#include "SourceTestFakes.h"
#include "core/base/ULog.h"
#include "core/model/UFolderChoiceOptions.h"
#include "platform/UIniFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::test;

namespace {

// Has to match the "[Load]" header that the tests write by hand, or a load would find none of the
// keys.
const QString Section = QStringLiteral("Load");

// Gives each test its own folder tree and the helpers to fill it. FFactory and FDir are members,
// so they outlive the sets, which the tests hold as locals.
class SourceSetTest : public testing::Test
{
protected:
    // QTemporaryDir makes just the root, so both folders are made here. They lie side by side: a
    // recursive scan of the input folder does not find files that were moved to the other one.
    void SetUp() override
    {
        FIn = FDir.filePath(QStringLiteral("in"));
        FDone = FDir.filePath(QStringLiteral("done"));
        QDir().mkpath(FIn);
        QDir().mkpath(FDone);
    }
    // Returns the full path, the form AfterConvert takes. The default text gives two records.
    // Writing a name a second time replaces the file, which some tests use to change it after a
    // scan.
    QString Source(const char *name, const QByteArray &text = "ID,Name\n1,one\n2,two\n")
    {
        return WriteTestFile(FIn, QString::fromUtf8(name), text);
    }
    QString SessionFile() const { return FDir.filePath(QStringLiteral("session.xin")); }
    // Replaces the whole session, so nothing of an earlier call is left. The keys follow the
    // DataFolder line directly, and each needs its own line end.
    void WriteSession(const QByteArray &keys) const
    {
        WriteFileAtomic(SessionFile(), "[Load]\nDataFolder=" + FIn.toUtf8() + "\n" + keys);
    }
    // Scans and samples during the load, so an error in the files comes out of this call. The set
    // type decides, among other things, whether the selected columns of the session are kept.
    std::unique_ptr<TNItemSourceSetOptions> LoadSet(const char *setType = SetTypeNTo1)
    {
        auto set = std::make_unique<TNItemSourceSetOptions>(FFactory, QStringLiteral("Xml"),
                                                            QString::fromLatin1(setType));
        set->LoadFromFile(TMyIniFile(SessionFile()), Section);
        return set;
    }
    // The cast is to a reference: a set with another kind of choice options throws std::bad_cast
    // and fails the test.
    static TFolderChoiceOptions &Folder(TNItemSourceSetOptions &set)
    {
        return dynamic_cast<TFolderChoiceOptions &>(set.ChoiceOptions());
    }
    // The factory of these tests answers "Xml" with a source that reads comma-separated lines,
    // which is why the .xml files here hold text such as "ID,Name".
    static TLinesSourceOptions &Lines(TSourceSetOptions &set)
    {
        return dynamic_cast<TLinesSourceOptions &>(set.SourceOptions());
    }

    TSourceFactory FFactory;
    QTemporaryDir FDir;
    QString FIn, FDone;
};

TEST_F(SourceSetTest, FolderSourceRunsEachMatchingFileOfTheTree)
{
    // The name sorts before a.xml, so the sample has to step over an empty file to reach the first
    // one with records.
    Source("0-empty.xml", "");
    Source("b.xml", "ID,Name\n2,two\n");
    Source("a.xml", "ID,Name\n1,one\n");
    Source("sub/c.xml", "ID,Name\n3,three\n");
    Source("notes.txt");
    WriteSession("Filter=*.xml\nRecursive=1\n");

    auto set = LoadSet();
    EXPECT_EQ(set->GetItemCount(), 4);
    // The files were written in another order, so the list is sorted. Names are relative to the
    // data folder, and notes.txt is kept out by the filter.
    EXPECT_EQ(set->GetItemNames(),
              QStringList({QStringLiteral("0-empty.xml"), QStringLiteral("a.xml"),
                           QStringLiteral("b.xml"), QStringLiteral("sub/c.xml")}));
    // The source name of an item is the data folder, even for a file in a subfolder.
    EXPECT_EQ(set->GetSourceName(3), FIn);
    // The sample of the first file that is not empty stands for the set.
    TLinesSourceOptions &source = Lines(*set);
    EXPECT_EQ(source.SetType(), QStringLiteral("SetTypeNTo1"));
    EXPECT_EQ(source.GetSourceFile(), FIn + QStringLiteral("/a.xml"));
    EXPECT_EQ(source.SampleRows(),
              TSampleRows{QStringList({QStringLiteral("1"), QStringLiteral("one")})});

    // These settings change after the load and show up once ConfigOne reads the next item. The
    // name column comes last, and "sub/c.xml" gives just "c": the folder goes as well as the
    // extension.
    Folder(*set).SetFileNameAsColumn(true);
    Folder(*set).SetWithoutExt(true);
    set->ConfigOne(3);
    EXPECT_EQ(source.GetSourceFile(), FIn + QStringLiteral("/sub/c.xml"));
    EXPECT_EQ(source.OriginColumnNames().last(), QStringLiteral("FileName"));
    EXPECT_EQ(source.SampleRows().first(),
              QStringList({QStringLiteral("3"), QStringLiteral("three"), QStringLiteral("c")}));

    // An empty file is an item too; it fails when its turn comes.
    EXPECT_THROW(set->ConfigOne(0), Exception);
    // Four items have the indexes 0 to 3, so 4 is the first one past the end.
    EXPECT_THROW(set->ConfigOne(4), Exception);
}

TEST_F(SourceSetTest, ImportedFilesMoveAfterTheRunWhenAsked)
{
    const QString a = Source("a.xml");
    const QString b = Source("sub/b.xml");
    const QString c = Source("c.xml");
    // The target folder is given while MoveFiles is 0, so it is the switch and not the folder that
    // holds the files back.
    WriteSession(("Filter=*.xml\nRecursive=1\nMoveFiles=0\nMoveToFolder=" + FDone + "\n").toUtf8());

    auto set = LoadSet();
    set->AfterConvert({a, b});
    EXPECT_TRUE(QFile::exists(a)) << "moving is off";

    Folder(*set).SetMoveFiles(true);
    set->AfterConvert({a, b}); // c failed: it stays for the next run
    EXPECT_FALSE(QFile::exists(a));
    EXPECT_FALSE(QFile::exists(b));
    EXPECT_TRUE(QFile::exists(c));
    EXPECT_TRUE(QFile::exists(FDone + QStringLiteral("/a.xml")));
    // Subfolders are not rebuilt at the target: "sub/b.xml" arrives as "b.xml".
    EXPECT_TRUE(QFile::exists(FDone + QStringLiteral("/b.xml")));

    set->Refresh();
    EXPECT_EQ(set->GetItemNames(), QStringList{QStringLiteral("c.xml")});
}

// The session's folder, not the current one, holds a relative Move To folder: files of a run
// started elsewhere land where the session says.
TEST_F(SourceSetTest, ARelativeMoveToFolderIsTheSessionFilesFolders)
{
    const QString a = Source("a.xml");
    WriteSession("Filter=*.xml\nMoveFiles=1\nMoveToFolder=done\n");

    auto set = LoadSet();
    // The options hand out the resolved path: the session lies in FDir, so "done" becomes FDir's
    // "done" folder.
    EXPECT_EQ(Folder(*set).MoveToFolder(), FDone);
    set->AfterConvert({a});
    EXPECT_TRUE(QFile::exists(FDone + QStringLiteral("/a.xml")));
}

TEST_F(SourceSetTest, FileThatCannotBeMovedIsReportedAndFailsTheRun)
{
    const QString a = Source("a.xml");
    const QString b = Source("b.xml");
    const QString c = Source("c.xml");
    // This file takes the name that b.xml would get. As b stands between a and c in the run, the
    // test also shows that the move goes on after a failure.
    WriteTestFile(FDone, QStringLiteral("b.xml"), "imported yesterday");
    WriteSession(("Filter=*.xml\nMoveFiles=1\nMoveToFolder=" + FDone + "\n").toUtf8());
    auto set = LoadSet();

    TMemoryLogAppender errors;
    errors.SetErrorLevel();
    TLog::GetGlobalLogger().AddAppender(&errors);
    // A command-line run: the result goes where the session said, no application object needed.
    TRecordingResultSink run;
    // The first value says whether there is a window, the second where the exit code is noted. The
    // sink is a local and is passed by address, so it has to live until AfterConvert is done.
    set->SetSessionContext(TSessionContext{false, &run});
    try {
        set->AfterConvert({a, b, c});
        ADD_FAILURE() << "the file left behind was not reported";
    } catch (const EMoveFileError &error) {
        // Just the start is compared, because the reason after the colon comes from outside the
        // test.
        EXPECT_TRUE(error.Message().startsWith(QStringLiteral("Cannot move file ") + b
                                               + QStringLiteral(" to ") + FDone
                                               + QStringLiteral("/b.xml: ")));
        EXPECT_FALSE(error.Message().contains(QStringLiteral("a.xml")));
    }
    // The global logger was given the address of a local, so it has to be taken out before the
    // test returns.
    TLog::GetGlobalLogger().RemoveAppender(&errors);
    EXPECT_TRUE(errors.GetText().contains(QStringLiteral("[error]\tCannot move file ") + b));
    // One failed file notes one failed result, and the two that moved add nothing.
    EXPECT_EQ(run.Noted, std::vector<TExitCode>{ecFailed});
    // The others moved; the one at the target was not replaced.
    EXPECT_FALSE(QFile::exists(a));
    EXPECT_FALSE(QFile::exists(c));
    EXPECT_TRUE(QFile::exists(b));
    EXPECT_EQ(ReadFileBytes(FDone + QStringLiteral("/b.xml")), QByteArray("imported yesterday"));
}

TEST_F(SourceSetTest, AFolderLinkedFromOutsideIsNeitherImportedNorMoved)
{
    const QString a = Source("a.xml");
    QTemporaryDir outside;
    const QString payroll = WriteTestFile(outside.path(), QStringLiteral("payroll.xml"), "x");
    // The first argument is what the link leads to, the second the link itself. With Recursive=1
    // the scan would enter "hr" if a linked folder counted as a subfolder.
    ASSERT_TRUE(QFile::link(outside.path(), FIn + QStringLiteral("/hr")));
    WriteSession(("Filter=*.xml\nRecursive=1\nMoveFiles=1\nMoveToFolder=" + FDone + "\n").toUtf8());
    auto set = LoadSet();
    EXPECT_EQ(set->GetItemNames(), QStringList{QStringLiteral("a.xml")});
    // Even when asked to, the move takes only what was listed.
    EXPECT_THROW(set->AfterConvert({a, FIn + QStringLiteral("/hr/payroll.xml")}), EMoveFileError);
    // The call threw for the other path, yet a.xml was moved: one refused file does not hold back
    // the rest.
    EXPECT_TRUE(QFile::exists(FDone + QStringLiteral("/a.xml")));
    EXPECT_TRUE(QFile::exists(payroll));
    EXPECT_FALSE(QFile::exists(FDone + QStringLiteral("/payroll.xml")));
}

// An import folder may be shared: a name swapped after the scan (for a link to another user's
// file, or for another file) is not read, at the item's start nor at any later read of it. A
// link inside the folder that the scan followed is read as long as it leads to the same file.
TEST_F(SourceSetTest, AFileSwappedAfterTheScanIsNeverRead)
{
    QTemporaryDir outside;
    const QString secret =
        WriteTestFile(outside.path(), QStringLiteral("private.xml"), "ID,Name\n9,secret\n");
    Source("a.xml", "ID,Name\n1,one\n");
    Source("b.xml", "ID,Name\n2,two\n");
    // The .dat files do not match the filter, so they get into the list just through the .xml
    // links made below. The link targets are relative and are resolved from the folder the links
    // are in.
    Source("c.dat", "ID,Name\n3,three\n");
    Source("d.dat", "ID,Name\n4,four\n");
    ASSERT_TRUE(QFile::link(QStringLiteral("c.dat"), FIn + QStringLiteral("/c.xml")));
    ASSERT_TRUE(QFile::link(QStringLiteral("d.dat"), FIn + QStringLiteral("/d.xml")));
    WriteSession("Filter=*.xml\n");
    auto set = LoadSet();
    ASSERT_EQ(set->GetItemNames(), QStringList({"a.xml", "b.xml", "c.xml", "d.xml"}));
    // The old name has to go first, as QFile::link does not replace an existing file. An ASSERT in
    // here leaves the lambda and not the test.
    const auto swapForLink = [&](const char *name) {
        const QString path = FIn + u'/' + QLatin1String(name);
        ASSERT_TRUE(QFile::remove(path));
        ASSERT_TRUE(QFile::link(secret, path));
    };
    swapForLink("a.xml");
    Source("b.xml", "ID,Name\n2,planted\n"); // a new file renamed over the listed one
    swapForLink("c.xml");
    // Three kinds of swap: a file for a link, a file for another file, and a link for a link to
    // somewhere else.
    for (int item = 0; item < 3; ++item) {
        SCOPED_TRACE(item);
        try {
            set->ConfigOne(item);
            ADD_FAILURE() << "read " << Lines(*set).SampleRows().value(0).join(u',').toStdString();
        } catch (const Exception &error) {
            EXPECT_EQ(error.Message(),
                      QStringLiteral("The file has changed since the folder was scanned: ")
                          + FIn + u'/' + set->GetItemNames().at(item));
        }
    }

    // d.xml is a link too, but it still leads to the file it led to during the scan, so it is
    // read.
    set->ConfigOne(3);
    EXPECT_EQ(Lines(*set).SampleRows(),
              TSampleRows{QStringList({QStringLiteral("4"), QStringLiteral("four")})});
    // The run reads the file again after the item started: that read is held to it too.
    swapForLink("d.xml");
    EXPECT_THROW(Lines(*set).Reader().Open(), EFOpenError);
    // A refused open leaves the reader closed.
    EXPECT_FALSE(Lines(*set).Reader().IsOpen);
}

TEST_F(SourceSetTest, MovingWithoutAMoveToFolderIsReported)
{
    const QString a = Source("a.xml");
    WriteSession("Filter=*.xml\nMoveFiles=1\n");
    auto set = LoadSet();
    EXPECT_THROW(set->AfterConvert({a}), EMoveFileError);
    EXPECT_TRUE(QFile::exists(a));
}

TEST_F(SourceSetTest, OldExtensionKeyGivesTheMask)
{
    Source("a.xml");
    Source("b.txt");
    // Ext=xml turns into the mask "*.xml", while "all" or no key at all gives "*.*", which takes
    // both files. If Filter is there too, it wins: "*.txt" with Ext=xml finds b.txt alone.
    const struct
    {
        const char *keys, *filter;
        int items;
    } cases[] = {
        {"Ext=xml\n", "*.xml", 1},
        {"Ext=all\n", "*.*", 2},
        {"", "*.*", 2},
        {"Filter=*.txt\nExt=xml\n", "*.txt", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.keys);
        WriteSession(c.keys);
        auto set = LoadSet();
        EXPECT_EQ(Folder(*set).Filter(), QString::fromUtf8(c.filter));
        EXPECT_EQ(set->GetItemCount(), c.items);
    }
}

TEST_F(SourceSetTest, SavedSetReadsBackEqual)
{
    Source("a.xml");
    WriteSession("");
    auto set = LoadSet();
    TFolderChoiceOptions &folder = Folder(*set);
    folder.SetFilter(QStringLiteral("*.xml"));
    folder.SetRecursive(true);
    folder.SetMoveFiles(true);
    folder.SetMoveToFolder(FDone);
    Lines(*set).AddSelectedColumn(1, QStringLiteral("Name"));
    Lines(*set).SetMapColumns(true);
    TMyIniFile ini(SessionFile());
    set->SaveToFile(ini, Section);

    EXPECT_EQ(ini.ReadString(Section, QStringLiteral("MoveToFolder")), FDone);
    // The column index counts from 0 in memory and from 1 in the session, so index 1 is saved as
    // 2.
    EXPECT_EQ(ini.ReadString(Section, QStringLiteral("Columns")), QStringLiteral("2"));
    auto loaded = LoadSet();
    EXPECT_TRUE(Folder(*loaded).MoveFiles());
    EXPECT_TRUE(loaded->SameAs(*set));
    // folder still belongs to the first set, so this changes one side only, and the comparison has
    // to notice it.
    folder.SetRecursive(false);
    EXPECT_FALSE(loaded->SameAs(*set));
}

TEST_F(SourceSetTest, EmptyFolderLoadsWithoutItems)
{
    WriteSession("Filter=*.xml\n");
    auto set = LoadSet();
    EXPECT_EQ(set->GetItemCount(), 0);
    // Having no file to sample is no error at load; the source file simply stays unset.
    EXPECT_TRUE(Lines(*set).GetSourceFile().isEmpty());
}

// A run that moves the files it imported leaves the damaged ones behind, and one of them may
// now come first: the set still loads, its sample read from the next file that reads.
TEST_F(SourceSetTest, UnreadableFirstFileLeavesTheSampleToTheNextOne)
{
    Source("a.xml", "ID,Name\n1\n"); // a short line: the file cannot be read
    Source("b.xml", "");
    Source("c.xml", "ID,Name\n3,three\n");
    WriteSession("Filter=*.xml\n");
    auto set = LoadSet();
    // The damaged and the empty file still count as items; skipping them concerns the sample
    // alone.
    EXPECT_EQ(set->GetItemCount(), 3);
    EXPECT_EQ(Lines(*set).GetSourceFile(), FIn + QStringLiteral("/c.xml"));
    EXPECT_EQ(Lines(*set).SampleRows(),
              TSampleRows{QStringList({QStringLiteral("3"), QStringLiteral("three")})});
    EXPECT_THROW(set->ConfigOne(0), Exception) << "it fails as an item when its turn comes";

    // With no file that reads, the first file's error stands.
    Source("c.xml", "ID,Name\n3\n");
    EXPECT_THROW(LoadSet(), Exception);
}

TEST_F(SourceSetTest, FilesWithoutTheRecordsOpenInTheWindowOnTheFirstFile)
{
    Source("a.xml", "#no records\n");
    Source("b.xml", "#no records\n");
    WriteSession("Filter=*.xml\n");
    for (const bool gui : {true, false}) {
        SCOPED_TRACE(gui ? "window" : "command line");
        auto set = std::make_unique<TNItemSourceSetOptions>(FFactory, QStringLiteral("Xml"),
                                                            QString::fromLatin1(SetTypeNTo1));
        // The context has to be set before the load, because the load decides by it whether files
        // without the records are an error. LoadSet loads at once, so it is no use here.
        set->SetSessionContext(TSessionContext{gui});
        if (gui) {
            // The user opens the session to pick the records of these files.
            set->LoadFromFile(TMyIniFile(SessionFile()), Section);
            EXPECT_EQ(Lines(*set).GetSourceFile(), FIn + QStringLiteral("/a.xml"));
        } else {
            EXPECT_THROW(set->LoadFromFile(TMyIniFile(SessionFile()), Section), ERecordPathError);
        }
    }
}

TEST_F(SourceSetTest, SetOfNToNKeepsColumnsOnlyWhenMapped)
{
    Source("a.xml");
    Source("b.xml", "Name,ID\none,1\n");
    // For this set type a selection without a MapColumns key is dropped on load. With the key it
    // is kept, even if its value is 0: what counts at load is that the key is there.
    WriteSession("Filter=*.xml\nColumns=2\nSelectedColumnNames=Name\n");
    auto set = LoadSet(SetTypeNToN);
    EXPECT_TRUE(Lines(*set).SelectedColumnNames().isEmpty()) << "no MapColumns= in the file";

    WriteSession("Filter=*.xml\nColumns=2\nSelectedColumnNames=Name\nMapColumns=0\n");
    set = LoadSet(SetTypeNToN);
    EXPECT_EQ(Lines(*set).SelectedColumnNames(), QStringList{QStringLiteral("Name")});
    // With mapping off, the next item drops the selection and takes its columns from its own file,
    // where Name comes first.
    set->ConfigOne(1);
    EXPECT_TRUE(Lines(*set).SelectedColumnNames().isEmpty()) << "unmapped: each file its own";
    EXPECT_EQ(Lines(*set).OriginColumnNames().first(), QStringLiteral("Name"));
}

TEST_F(SourceSetTest, FolderNamesTurnBetweenRelativeAndFull)
{
    Source("a.xml");
    Source("sub/b.xml");
    WriteSession("Filter=*.xml\nRecursive=1\n");
    auto set = LoadSet();
    const TFolderChoiceOptions &folder = Folder(*set);
    const QString b = FIn + QStringLiteral("/sub/b.xml");
    EXPECT_EQ(folder.MakeRelativeName(b), QStringLiteral("sub/b.xml"));
    // A path outside the data folder has no relative form and comes back as it is.
    EXPECT_EQ(folder.MakeRelativeName(QStringLiteral("/elsewhere/b.xml")),
              QStringLiteral("/elsewhere/b.xml"));
    // A leading slash does not make the name absolute: it is put below the data folder, unless the
    // path already starts there, as in the next check.
    EXPECT_EQ(folder.MakeFullName(QStringLiteral("/sub/b.xml")), b);
    EXPECT_EQ(folder.MakeFullName(b), b);
    // Only the extension goes; the subfolder stays in the base name.
    EXPECT_EQ(set->GetItemBaseName(QStringLiteral("sub/b.xml")), QStringLiteral("sub/b"));
    EXPECT_EQ(set->IndexOfItem(QStringLiteral("sub/b.xml")), 1);
    EXPECT_EQ(set->IndexOfItem(QStringLiteral("c.xml")), -1);
}

// A run of a folder that is not there fails before any item; an empty folder runs, with nothing.
TEST_F(SourceSetTest, ARunOfAFolderThatIsNotThereFails)
{
    const QString gone = FDir.filePath(QStringLiteral("no such dir"));
    // An empty error text means that FetchSource is expected not to throw.
    const struct
    {
        QByteArray folder;
        QString error;
    } cases[] = {
        {FIn.toUtf8(), QString()},
        {gone.toUtf8(), QStringLiteral("The Data Folder \"%1\" not exists.").arg(gone)},
        {"", QStringLiteral("Please select data folder.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        // Written directly, because WriteSession would put in the existing input folder.
        WriteFileAtomic(SessionFile(), "[Load]\nFilter=*.xml\nDataFolder=" + c.folder + "\n");
        auto set = LoadSet();
        // A missing folder does not fail the load, which merely finds no items; the error waits
        // for FetchSource.
        EXPECT_EQ(set->GetItemCount(), 0);
        QString error;
        try {
            set->FetchSource();
        } catch (const Exception &e) {
            error = e.Message();
        }
        EXPECT_EQ(error, c.error);
    }
}

TEST_F(SourceSetTest, FolderWithoutANameScansNothing)
{
    // No folder is set. QDir takes an empty path for the current folder, so a scan that went ahead
    // would list whatever the tests are started in.
    TFolderChoiceOptions folder;
    folder.SetFilter(QStringLiteral("*.*"));
    folder.SetRecursive(true);
    folder.Refresh();
    EXPECT_EQ(folder.GetItemCount(), 0);
}

TEST_F(SourceSetTest, SingleSourceIsOneItemReadOnLoad)
{
    const QString a = Source("a.xml");
    WriteFileAtomic(SessionFile(), "[Load]\nSourceFile=" + a.toUtf8() + "\n");
    T1ItemSourceSetOptions set(FFactory, QStringLiteral("Xml"));
    set.LoadFromFile(TMyIniFile(SessionFile()), Section);
    EXPECT_EQ(set.GetItemCount(), 1);
    // With a single file the source name is the file itself, where a folder set gives its folder.
    EXPECT_EQ(set.GetSourceName(0), a);
    EXPECT_EQ(Lines(set).SampleRows().size(), 2);
    set.ConfigOne(0);
    EXPECT_EQ(Lines(set).GetSourceFile(), a);

    T1ItemSourceSetOptions other(FFactory, QStringLiteral("Xml"));
    // This set is never loaded, just pointed at the file, and it still equals the loaded one.
    // b.xml has the same content as a.xml, so the difference below comes from the name.
    Lines(other).SetSourceFile(a);
    EXPECT_TRUE(set.SameAs(other));
    Lines(other).SetSourceFile(Source("b.xml"));
    EXPECT_FALSE(set.SameAs(other));
}

} // namespace
