/*
 * Runs the destination file view and its controller without real widgets. A plain struct stands
 * for the page's fields: tests write it directly, call a view or controller method, and read the
 * struct back. The fake view reports only real changes of name or encoding, which is what makes
 * the change counts in the controller tests exact. The fixture swaps the global prompter and
 * focuser for recorders, so the outcome of a validation can be read from two lists.
 */
#include "ui/workbench/pages/other/data/UDestFileView.h"

#include "core/model/UDestFileOptions.h"
#include "platform/UFolders.h"
#include "platform/UPrompter.h"
#include "ErrorMessage.h"
#include "QStringPrinter.h"
#include "ui/workbench/pages/other/data/UDestFileController.h"
#include "ui/workbench/pages/other/data/UDestFileUIPackage.h"

#include <QFile>
#include <QObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tolvane {
namespace {

struct TFileControls
{
    // The object names are those of the page's edit and combo box; the two objects only serve as
    // senders of events and targets of focus.
    TFileControls()
    {
        DataFile.setObjectName(QStringLiteral("edtDataFile"));
        Encoding.setObjectName(QStringLiteral("cbbEncoding"));
    }
    QObject DataFile, Encoding;
    QString Name, Ext, Filter, EncodingText;
};

// Holds a reference to the struct and no copy, so the controls must outlive the view. The fixture
// and the package declare or own them accordingly.
class TFakeDestFileView : public TDestFileView
{
public:
    // Passing false gives the base a null file edit, which is how a page without a file field is
    // modelled.
    TFakeDestFileView(TFileControls &controls, bool withFileEdit)
        : TDestFileView(withFileEdit ? &controls.DataFile : nullptr, &controls.Encoding),
          C(controls)
    {
    }
    QString FileName() const override { return C.Name; }
    void SetFileName(const QString &name) override { Set(C.Name, name, DataFileEdit()); }
    QString DefaultExt() const override { return C.Ext; }
    // Extension and filter are stored without an event, so they never add to a change count.
    void SetDefaultExt(const QString &ext) override { C.Ext = ext; }
    void SetFilter(const QString &filter) override { C.Filter = filter; }
    QString EncodingText() const override { return C.EncodingText; }
    void SetEncodingText(const QString &text) override
    {
        Set(C.EncodingText, text, EncodingCombo());
    }

private:
    // Setting an equal value returns before the event, so a test can count one OnChange for each
    // real change. The field is assigned first, so a handler that reads the view back sees the new
    // value.
    void Set(QString &field, const QString &value, QObject *control)
    {
        if (field == value)
            return;
        field = value;
        // A view made without a file edit still stores the name but has no control to fire from.
        if (control)
            FireEvent(control, QStringLiteral("OnChange"));
    }
    TFileControls &C;
};

class TRecordingPrompter : public IPrompter
{
public:
    explicit TRecordingPrompter(QStringList &messages) : FMessages(messages) {}
    // Answers at once with mrOk, so a test never waits for a dialog, and keeps the text for
    // checking.
    int MessageDlg(const QString &text, TMsgDlgType, TMsgDlgButtons) override
    {
        FMessages.append(text);
        return mrOk;
    }
    int ShowModal(QDialog &) override { return mrCancel; }

private:
    QStringList &FMessages;
};

class DestFileViewTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // SetPrompter hands back the previous prompter, which is kept for TearDown. The recorder
        // refers to Messages, so it must be taken out again before the fixture is destroyed.
        FOld = SetPrompter(std::make_unique<TRecordingPrompter>(Messages));
        FOldFocuser = SetControlFocuser([this](QObject *control) { Focused.append(control); });
    }
    void TearDown() override
    {
        SetPrompter(std::move(FOld));
        SetControlFocuser(std::move(FOldFocuser));
    }

    TFileControls Controls;
    // Declared after Controls because it takes their addresses and a reference to them when it is
    // made.
    TFakeDestFileView View{Controls, true};
    QStringList Messages;
    QList<QObject *> Focused;

private:
    std::unique_ptr<IPrompter> FOld;
    TControlFocuser FOldFocuser;
};

TEST_F(DestFileViewTest, AFileTypeSetsExtensionAndFilterAndRenamesAnExtension)
{
    // The type is matched without regard to case, and only the last extension is replaced: a.b.csv
    // with type txt becomes a.b.txt. A name without an extension, or an empty one, stays as it is.
    // The controls are shared by the rows, so the Json row also shows that the filter is emptied:
    // it would otherwise still hold the control file filter of the row before.
    const struct
    {
        const char *type, *file, *expectedFile, *ext, *filter;
    } cases[] = {
        {"xlsx (excel 2007)", "/out/report.txt", "/out/report.xlsx", "xlsx",
         "Excel 2007 file (*.xlsx)|*.xlsx"},
        {"XLSX (Excel 2007)", "/out/report", "/out/report", "xlsx",
         "Excel 2007 file (*.xlsx)|*.xlsx"},
        {"txt", "/out/a.b.csv", "/out/a.b.txt", "txt", "Text file (*.txt)|*.txt"},
        {"CSV", "/out/r.txt", "/out/r.csv", "csv", "CSV file (*.csv)|*.csv"},
        {"tsv", "", "", "tsv", "TSV file (*.tsv)|*.tsv"},
        {"sql", "r.txt", "r.sql", "sql", "Sql file (*.sql)|*.sql"},
        {"xls (excel)", "r.txt", "r.xls", "xls", "Excel file (*.xls)|*.xls"},
        {"html", "r.txt", "r.html", "html", "Html file (*.html)|*.html"},
        {"xml", "r.txt", "r.xml", "xml", "Xml file (*.xml)|*.xml"},
        {"SQL Loader File", "r.txt", "r.ctl", "ctl", "Control file (*.ctl)|*.ctl"},
        {"Json", "/in.d/r", "/in.d/r", "json", ""}, // the point is in the folder's name
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        Controls.Name = QString::fromLatin1(c.file);
        View.SetFileType(QString::fromLatin1(c.type));
        EXPECT_EQ(Controls.Name, QString::fromLatin1(c.expectedFile));
        EXPECT_EQ(Controls.Ext, QString::fromLatin1(c.ext));
        EXPECT_EQ(Controls.Filter, QString::fromLatin1(c.filter));
    }
}

TEST_F(DestFileViewTest, ABaseNameIsMadeSafeInTheCurrentFolderOrTheDocuments)
{
    // The extension comes from the view's default, as the last row shows: with no current file,
    // Query still becomes query.csv.
    Controls.Ext = QStringLiteral("csv");
    // The base name is put in lower case and characters unfit for a file name are replaced. In the
    // second row the backslash, the slash and the bar each give an underscore while the quotes
    // give nothing, so the result is a_b_c_d. The folder is that of the current file, or the
    // documents folder when there is none.
    const struct
    {
        const char *current, *name;
        QString expected;
    } cases[] = {
        {"/out/old.csv", "My*File", QStringLiteral("/out/my_file.csv")},
        {"/out/old.csv", "a\\b/c|\"D\"", QStringLiteral("/out/a_b_c_d.csv")},
        {"", "Query", GetMyDocumentsFolder() + QStringLiteral("/query.csv")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Controls.Name = QString::fromLatin1(c.current);
        View.SetFileBaseName(QString::fromLatin1(c.name));
        EXPECT_EQ(Controls.Name, c.expected);
    }
}

TEST_F(DestFileViewTest, ValidateWantsAnExistingOrCreatableFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString existing = dir.filePath(QStringLiteral("there.csv"));
    // Opening for writing and closing at once leaves an empty file on disk, which is all the
    // existing case needs.
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // The folder named missing is never made, so creating a file in it has to fail.
    const QString uncreatable = dir.filePath(QStringLiteral("missing/out.csv"));

    const struct
    {
        QString name;
        bool valid;
        QString message;
    } cases[] = {
        {QString(), false, QStringLiteral("Please input data file name.")},
        {existing, true, QString()},
        {dir.filePath(QStringLiteral("new.csv")), true, QString()},
        {uncreatable, false,
         QStringLiteral("Can not create data file \"") + uncreatable + QStringLiteral("\" : ")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // Both recorders are emptied for each row, or the single message expected below would be
        // counted together with earlier ones.
        Messages.clear();
        Focused.clear();
        Controls.Name = c.name;
        EXPECT_EQ(View.Validate(), c.valid);
        if (c.valid) {
            EXPECT_TRUE(Messages.isEmpty());
            continue;
        }
        ASSERT_EQ(Messages.size(), 1);
        // Only the start is compared, because the text after the last colon is not fixed by the
        // test.
        EXPECT_TRUE(Messages[0].startsWith(c.message)) << Messages[0].toStdString();
        EXPECT_EQ(Focused, QList<QObject *>({&Controls.DataFile}));
    }
    // Validating a name that can be created must leave no file behind, so the trial is without
    // trace.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("new.csv"))));

    // The same empty name that failed in the first row passes here, because there is no file edit
    // to fill in.
    TFakeDestFileView withoutEdit(Controls, false);
    Controls.Name.clear();
    EXPECT_TRUE(withoutEdit.Validate());
}

// The view made here refers to the package's own Controls, so the tests declare the package before
// the controller and it is destroyed after it.
class TFakeDestFilePackage : public TDestFileUIPackage
{
public:
    std::unique_ptr<TDestFileView> NewView() override
    {
        return std::make_unique<TFakeDestFileView>(Controls, true);
    }
    TFileControls Controls;
};

TEST(DestFileController, ANewDestinationTakesTheViewsFileAndSavesAndLoadsBoth)
{
    TDestFileOptions options;
    TFakeDestFilePackage package;
    package.Controls.Name = QStringLiteral("/out/proposed.csv");
    TDestFileController controller;
    controller.SetModel(&options);
    // The options have no file yet, so Init copies the name the view proposes into them.
    controller.Init(&package);
    EXPECT_EQ(options.DestFile, QStringLiteral("/out/proposed.csv"));

    int changes = 0;
    controller.OnChange = [&](QObject *) { ++changes; };
    options.DestFile = QStringLiteral("/out/stored.txt");
    options.Encoding = QStringLiteral("UTF-8");
    // Both values differ from those in the controls, so the fake view does try to fire OnChange
    // for each; the count of zero shows that events are held back during loading.
    controller.LoadAllSessionOptions();
    EXPECT_EQ(package.Controls.Name, QStringLiteral("/out/stored.txt"));
    EXPECT_EQ(package.Controls.EncodingText, QStringLiteral("UTF-8"));
    EXPECT_EQ(changes, 0); // loading is not input

    // Renaming stored.txt to stored.csv fires OnChange, and the options follow without an explicit
    // save.
    controller.SetFileType(QStringLiteral("csv"));
    EXPECT_EQ(options.DestFile, QStringLiteral("/out/stored.csv")); // the change was saved
    controller.SetFileBaseName(QStringLiteral("Orders"));
    package.Controls.EncodingText = QStringLiteral("Latin-1");
    // The encoding was written straight into the struct, with no event, so only this save can
    // bring it into the options.
    controller.SaveAllSessionOptions();
    EXPECT_EQ(options.DestFile, QStringLiteral("/out/orders.csv"));
    EXPECT_EQ(options.Encoding, QStringLiteral("Latin-1"));
    // One change for the new extension and one for the new base name; loading, saving and the
    // direct write add none.
    EXPECT_EQ(changes, 2);
}

TEST(DestFileController, AnExistingFileIsKeptAtCreation)
{
    TDestFileOptions options;
    options.DestFile = QStringLiteral("/out/kept.csv");
    TFakeDestFilePackage package;
    package.Controls.Name = QStringLiteral("/out/proposed.csv");
    TDestFileController controller;
    controller.SetModel(&options);
    controller.Init(&package);
    // A file already in the options wins over the view's proposal, unlike the empty one in the
    // test above.
    EXPECT_EQ(options.DestFile, QStringLiteral("/out/kept.csv"));
}

} // namespace
} // namespace tolvane
