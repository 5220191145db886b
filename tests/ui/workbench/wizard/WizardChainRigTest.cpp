// The import wizards with their real pages against the database rig, driven through the pages'
// controls as a user would: the bundled orders example through every page of the 1-to-1 wizard
// with each load type, a session saved from the run page and opened again at its summary, and
// an N-to-1 import of a folder of two files. Skips without the rig's environment.
#include "WizardChainRig.h"
#include "core/model/USessionContext.h"
#include "platform/UIniFile.h"
#include "ui/workbench/pages/summary/UStringGrid.h"

#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::test;

namespace {

// The orders of the example in two files of a folder "in": the first two orders in a.xml, the
// third in b.xml.
QString WriteOrdersFolder(const QTemporaryDir &dir)
{
    const QString xml = QString::fromUtf8(ReadFileBytes(ExampleXml));
    const qsizetype first = xml.indexOf(QStringLiteral("  <order id=\"1001\""));
    const qsizetype third = xml.indexOf(QStringLiteral("  <order id=\"1003\""));
    EXPECT_TRUE(first > 0 && third > first);
    const QString folder = dir.filePath(QStringLiteral("in"));
    QDir().mkpath(folder);
    WriteFileBytes(folder + QStringLiteral("/a.xml"), (xml.left(third) + QStringLiteral("</orders>\n")).toUtf8(),
                   TFileWrite::Replace);
    WriteFileBytes(folder + QStringLiteral("/b.xml"), (xml.left(first) + xml.mid(third)).toUtf8(),
                   TFileWrite::Replace);
    return folder;
}

// The example's rows with one column's values gone (NULL), by its place in ExampleRows.
QStringList ExampleRowsWithout(int column)
{
    QStringList rows;
    for (const QString &row : ExampleRows) {
        QStringList values;
        // CUSTOMER holds a blank: the values are told apart by their places.
        const QStringList words = row.split(u' ');
        values = words.mid(0, 3) + QStringList{words[3] + u' ' + words[4]} + words.mid(5);
        values[column].clear();
        rows << values.join(u' ');
    }
    return rows;
}

// The example through every page: source file, record path, table, load type, field map,
// summary and run; the rows in the table as the load type leaves them.
TEST_F(WizardChainRig, TheExampleThroughEveryPageWithEachLoadType)
{
    const struct
    {
        const char *loadType;
        int index;
        QStringList before;
        QStringList after;
    } cases[] = {
        {"Append", 0, {}, ExampleRows},
        {"Replace", 1, {QStringLiteral("99 1 x")}, ExampleRows},
        {"Update", 2, {QStringLiteral("3 1 x")}, {QStringLiteral("3 1002 shipped Bj\u00f8rn Dahl Troms\u00f8 2024-03-07 C-300 10 125")}},
        {"Upsert", 3, {QStringLiteral("3 1 x")}, ExampleRows},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.loadType);
        Sql(QStringLiteral("DELETE FROM %1").arg(FTable));
        for (const QString &row : c.before) {
            const QStringList v = row.split(u' ');
            Sql(QStringLiteral("INSERT INTO %1 (\"LINE_ID\", \"ORDER_ID\", \"STATUS\") "
                               "VALUES (%2, %3, '%4')")
                    .arg(FTable, v[0], v[1], v[2]));
        }
        ImportTheExample(c.index, c.index == 0);
        EXPECT_EQ(Rows(), c.after);
        FWizard.reset();
    }
}

// The session saved from the run page opens again at its summary with every page filled from
// the file: Back shows its table and load type, and Next from there imports again.
TEST_F(WizardChainRig, ASessionSavedFromTheRunPageOpensAtItsSummary)
{
    ImportTheExample(3, false);
    const QString file = FDir.filePath(QStringLiteral("orders.xif"));
    SaveSessionAs(file);
    FWizard.reset();
    Sql(QStringLiteral("DELETE FROM %1").arg(FTable));

    OpenAtTheSummary(file, [&] {
        ExpectShown(2);
        EXPECT_EQ(Control<QPlainTextEdit>(2, "memSummary").toPlainText(),
                  FWizard->Session().GetDescription().replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        QTest::mouseClick(&Control<QPushButton>(2, "btnBack"), Qt::LeftButton);
        ExpectShown(1);
        EXPECT_EQ(Control<QComboBox>(1, "cbbDestTable").currentText(), QStringLiteral("ORDER_LINES"));
        EXPECT_EQ(Control<QComboBox>(1, "cbbLoadType").currentIndex(), 3);
        EXPECT_EQ(Control<QComboBox>(1, "cbbUpdateKey").currentText(), QStringLiteral("LINE_ID"));
        Next(1);
        Next(2);
        ExpectShown(3);
        EXPECT_EQ(Rows(), ExampleRows);
        FPrompter->Answers = {mrNo};
        QTest::mouseClick(&Control<QPushButton>(3, "btnClose"), Qt::LeftButton);
    });
    for (int i = 0; i < int(FWizard->Pages().size()); ++i)
        EXPECT_FALSE(Page(i).isVisible()) << "page " << i;
}

// A stray Escape offers to save the session with Yes, No and Cancel. Cancel keeps the wizard;
// a Yes on the first page says that no table is chosen yet and keeps it; on the target page a
// Yes whose save dialog is cancelled keeps it, and so does a save that fails, which is shown;
// only No lets the settings go.
TEST_F(WizardChainRig, AStrayEscapeLosesNothingUnlessTheUserLetsTheSessionGo)
{
    NewWizard<T1To1Wizard>("XmlToTable");
    const auto escape = [this](int page) {
        FPrompter->Messages.clear();
        FPrompter->Buttons.clear();
        QWidget *focus = Page(page).focusWidget();
        QTest::keyClick(focus ? focus : &Page(page), Qt::Key_Escape);
    };
    // The save dialog: Escape in it, or OK for the name of a folder, which no session can be
    // written over (the box takes a folder's name as the folder to save in, and a folder is in
    // the way there too).
    const QString folder = FDir.filePath(QStringLiteral("folder.xif"));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/.xif")));
    const auto inSaveDialog = [this](const QString &name) {
        FPrompter->OnShowModal = [name](QDialog &dialog) {
            dialog.show();
            auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("edtSessionFile"));
            if (name.isEmpty()) {
                QTest::keyClick(edit, Qt::Key_Escape);
            } else {
                Paste(*edit, name);
                QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("btnSave")),
                                  Qt::LeftButton);
            }
            return dialog.result();
        };
    };
    bool walked = false;
    QTimer::singleShot(0, [&] {
        walked = true;
        FillSourcePage(0, ExampleXml);
        FPrompter->Answers = {mrYes}; // then OK to the table page's own check
        escape(0);
        ASSERT_EQ(FPrompter->Messages.size(), 2) << FPrompter->Messages.join(u'|').toStdString();
        EXPECT_TRUE(FPrompter->Messages[0].startsWith(QStringLiteral("Save changed session now?\r\n")));
        EXPECT_EQ(FPrompter->Buttons[0], mbYes | mbNo);
        EXPECT_EQ(FPrompter->Messages[1], QStringLiteral("select table name"));
        ExpectShown(0);

        Next(0);
        FillDestPage(1, 0);
        FPrompter->Answers = {mrYes};
        inSaveDialog(QString());
        escape(1);
        EXPECT_EQ(FPrompter->Messages.size(), 1) << FPrompter->Messages.join(u'|').toStdString();
        ExpectShown(1);

        FPrompter->Answers = {mrYes}; // then OK to the error
        inSaveDialog(folder);
        escape(1);
        ASSERT_EQ(FPrompter->Messages.size(), 2) << FPrompter->Messages.join(u'|').toStdString();
        EXPECT_TRUE(FPrompter->Messages[1].contains(QStringLiteral("folder.xif"))) << FPrompter->Messages[1].toStdString();
        ExpectShown(1);
        EXPECT_EQ(Control<QComboBox>(1, "cbbDestTable").currentText(), QStringLiteral("ORDER_LINES"));

        FPrompter->Answers = {mrNo};
        escape(1);
        EXPECT_EQ(FPrompter->Messages.size(), 1);
    });
    FWizard->ShowModal();
    EXPECT_TRUE(walked);
    for (int i = 0; i < int(FWizard->Pages().size()); ++i)
        EXPECT_FALSE(Page(i).isVisible()) << "page " << i;
}

// Opening a session file that is not there (a recent entry of a file since deleted) says so,
// and no page of either wizard opens.
TEST_F(WizardChainRig, ASessionFileThatIsNotThereOpensNoPage)
{
    const struct
    {
        const char *convertType, *file;
    } cases[] = {{"XmlSetToTable", "gone.xin"}, {"XmlToTable", "gone.xif"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        if (QLatin1String(c.convertType) == QLatin1String("XmlToTable"))
            NewWizard<T1To1Wizard>(c.convertType);
        else
            NewWizard<TNTo1Wizard>(c.convertType);
        FPrompter->Messages.clear();
        // Should a page open after all, the user closes it.
        bool opened = false;
        QTimer closer;
        closer.setSingleShot(true);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            for (int i = 0; i < int(FWizard->Pages().size()); ++i) {
                if (!Page(i).isVisible())
                    continue;
                opened = true;
                FPrompter->Answers = {mrNo};
                QTest::keyClick(&Page(i), Qt::Key_Escape);
            }
        });
        closer.start(0);
        const QString file = FDir.filePath(QLatin1String(c.file));
        FWizard->LoadSessionFile(file);
        EXPECT_EQ(FPrompter->Messages, QStringList{QStringLiteral("Session file \"%1\" not found.").arg(file)});
        QTest::qWait(0);
        EXPECT_FALSE(opened);
        FWizard.reset();
    }
}

// A session whose XML file was moved away names the missing file as it opens, and opens at its
// summary as any other; once the file is back, Return in the box of its source page, two pages
// back, loads it with the session's choices and the pages lead on.
TEST_F(WizardChainRig, ASessionWhoseFileIsGoneNamesItAsItOpens)
{
    const QString xml = FDir.filePath(QStringLiteral("moved.xml"));
    ASSERT_TRUE(QFile::copy(ExampleXml, xml));
    ImportTheExample(0, false, xml);
    const QString records = Control<QLabel>(0, "lblValueNode").text();
    const QString recordOn = Control<QComboBox>(0, "cbbRecordOn").currentText();
    ASSERT_FALSE(recordOn.isEmpty());
    const QString file = FDir.filePath(QStringLiteral("moved.xif"));
    SaveSessionAs(file);
    FWizard.reset();
    ASSERT_TRUE(QFile::remove(xml));
    FPrompter->Messages.clear();

    OpenAtTheSummary(file, [&] {
        ExpectShown(2);
        EXPECT_EQ(FPrompter->Messages, QStringList{"Xml File: \"" + xml + "\" not exists."});
        FPrompter->Messages.clear();
        QTest::mouseClick(&Control<QPushButton>(2, "btnBack"), Qt::LeftButton);
        QTest::mouseClick(&Control<QPushButton>(1, "btnBack"), Qt::LeftButton);
        ExpectShown(0);
        EXPECT_EQ(FPrompter->Messages, QStringList());

        ASSERT_TRUE(QFile::copy(ExampleXml, xml));
        auto &edit = Control<QLineEdit>(0, "edtDataFile");
        edit.setFocus();
        // Return goes on as Next does, which loads the file again with the session's choices
        // in it.
        QTest::keyClick(&edit, Qt::Key_Return);
        EXPECT_EQ(Control<QComboBox>(0, "cbbRecordOn").currentText(), recordOn);
        EXPECT_EQ(Control<QLabel>(0, "lblValueNode").text(), records);
        ExpectShown(1);
        EXPECT_EQ(FieldMap(1), ExampleMap);
        EXPECT_EQ(FPrompter->Messages, QStringList());
        Page(1).close();
    });
}

// A session opened while its XML file is away, the file put back and the run started from the
// summary, imports with the session's own record path, record name and map: every row of the
// file; saved again, it is the session it was.
TEST_F(WizardChainRig, ASessionWhoseFileCameBackRunsWithItsChoicesFromTheSummary)
{
    const QString xml = FDir.filePath(QStringLiteral("moved.xml"));
    ASSERT_TRUE(QFile::copy(ExampleXml, xml));
    ImportTheExample(0, false, xml);
    const QString file = FDir.filePath(QStringLiteral("moved.xif"));
    SaveSessionAs(file);
    FWizard.reset();
    ASSERT_TRUE(QFile::remove(xml));
    Sql(QStringLiteral("DELETE FROM %1").arg(FTable));
    FPrompter->Messages.clear();

    OpenAtTheSummary(file, [&] {
        ExpectShown(2);
        EXPECT_EQ(FPrompter->Messages, QStringList{"Xml File: \"" + xml + "\" not exists."});
        FPrompter->Messages.clear();
        ASSERT_TRUE(QFile::copy(ExampleXml, xml));
        Next(2);
        ExpectShown(3);
        EXPECT_EQ(FPrompter->Messages, QStringList());
        EXPECT_EQ(Rows(), ExampleRows);
        // Saved again, the session is the one it was.
        const QString again = FDir.filePath(QStringLiteral("again.xif"));
        SaveSessionAs(again);
        EXPECT_EQ(FPrompter->Messages, QStringList());
        const auto load = [](const QString &name) {
            TStringList lines;
            TIniFile(name).ReadSectionValues(QStringLiteral("Load"), lines);
            return lines.ToQStringList();
        };
        EXPECT_EQ(load(again), load(file));
        Page(3).close();
    });
}

// The bundled session names its XML file relative to itself and leaves out the field map's
// column keys, which the window fills in. Opened and cancelled at once it closes without a
// question; after a change the user made (a column unticked, another load type) Cancel asks to
// save it. The file stays as it was (No).
TEST_F(WizardChainRig, AnOpenedSessionAsksToBeSavedOnlyWhenTheUserChangedIt)
{
    ASSERT_TRUE(QFile::copy(ExampleXml, FDir.filePath(QStringLiteral("orders.xml"))));
    QString text = QString::fromUtf8(ReadFileBytes(QStringLiteral(TOLVANE_SOURCE_DIR "/examples/orders.xif")));
    ASSERT_TRUE(text.contains(QStringLiteral("\nSourceFile=orders.xml\n")));
    ASSERT_FALSE(text.contains(QStringLiteral("Columns=")));
    text.replace(QStringLiteral("\nDestSchema=\n"), QStringLiteral("\nDestSchema=%1\n").arg(FSchema));
    const QString file = FDir.filePath(QStringLiteral("orders.xif"));
    WriteFileBytes(file, text.toUtf8(), TFileWrite::Replace);
    const QByteArray bytes = ReadFileBytes(file);

    const auto back = [this] {
        QTest::mouseClick(&Control<QPushButton>(2, "btnBack"), Qt::LeftButton);
        ExpectShown(1);
        ASSERT_EQ(FieldMap(1), ExampleMap);
    };
    const struct
    {
        const char *change;
        std::function<void()> edit;
        int page; // where Cancel is pressed
        bool asks;
    } cases[] = {
        {"none", [] {}, 2, false},
        {"none, on the target page", back, 1, false},
        {"a column unticked",
         [&] {
             back();
             ToggleInclude(1, QStringLiteral("customer.city"));
         },
         1, true},
        {"another load type",
         [&] {
             back();
             Choose(Control<QComboBox>(1, "cbbLoadType"), QStringLiteral("Replace"));
         },
         1, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.change);
        FPrompter->Messages.clear();
        OpenAtTheSummary(file, [&] {
            ExpectShown(2);
            c.edit();
            FPrompter->Answers = {mrNo};
            QTest::mouseClick(&Control<QPushButton>(c.page, "btnCancel"), Qt::LeftButton);
            if (c.asks)
                EXPECT_EQ(FPrompter->Messages,
                          QStringList{QStringLiteral("Save changed session now?\r\n") + file});
            else
                EXPECT_EQ(FPrompter->Messages, QStringList());
        });
        for (int i = 0; i < int(FWizard->Pages().size()); ++i)
            EXPECT_FALSE(Page(i).isVisible()) << "page " << i;
        EXPECT_EQ(ReadFileBytes(file), bytes);
        FWizard.reset();
    }
}

// A run that found its XML file gone leaves the field map as the user made it: another load
// type keeps it while the file is away, and once the file is back the run imports with it.
TEST_F(WizardChainRig, TheMapOutlivesARunWhoseFileWasGone)
{
    const QString xml = FDir.filePath(QStringLiteral("away.xml"));
    ASSERT_TRUE(QFile::copy(ExampleXml, xml));
    NewWizard<T1To1Wizard>("XmlToTable");
    Page(0).show();
    FillSourcePage(0, xml);
    Next(0);
    FillDestPage(1, 1);
    ToggleInclude(1, QStringLiteral("customer.city"));
    const QStringList map = Unticked(ExampleMap, QStringLiteral("customer.city"));
    ASSERT_EQ(FieldMap(1), map);
    Next(1);
    ExpectShown(2);
    ASSERT_TRUE(QFile::rename(xml, xml + QStringLiteral(".gone")));
    Next(2);
    ExpectShown(3);
    EXPECT_EQ(Rows(), QStringList());
    QTest::mouseClick(&Control<QPushButton>(3, "btnBack"), Qt::LeftButton);
    QTest::mouseClick(&Control<QPushButton>(2, "btnBack"), Qt::LeftButton);
    ExpectShown(1);
    EXPECT_EQ(FieldMap(1), map);
    Choose(Control<QComboBox>(1, "cbbLoadType"), QStringLiteral("Append"));
    EXPECT_EQ(FieldMap(1), map);

    ASSERT_TRUE(QFile::rename(xml + QStringLiteral(".gone"), xml));
    FPrompter->Messages.clear();
    RunFromTheDestPage(1);
    EXPECT_EQ(Rows(), ExampleRowsWithout(4));
}

// The orders of the example in two files of a folder, imported into the one table by the
// N-to-1 wizard: the folder, the first file's record path, the table, the summary and the run.
// "new table" on the destination page proposes a table from the source's columns; the one
// created is listed and chosen.
TEST_F(WizardChainRig, NewTableCreatesATableFromTheSourceAndChoosesIt)
{
    NewWizard<T1To1Wizard>("XmlToTable");
    Page(0).show();
    FillSourcePage(0, ExampleXml);
    Next(0);
    ASSERT_EQ(FPrompter->Messages, QStringList());
    Choose(Control<QComboBox>(1, "cbbDestSchema"), FSchema);
    QStringList shown;
    FPrompter->OnShowModal = [&](QDialog &dialog) {
        shown << QString::fromLatin1(dialog.metaObject()->className());
        if (qobject_cast<TCreateTableDlg *>(&dialog)) {
            dialog.show();
            auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("edtTableName"));
            name->setText(QStringLiteral("NEW_LINES"));
            QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("OKBtn")), Qt::LeftButton);
            return dialog.result();
        }
        if (auto *message = dialog.findChild<QLabel *>(QStringLiteral("txtMessage")))
            shown << message->text();
        return int(mrOk); // the "Table created." message form
    };
    QTest::mouseClick(&Control<QToolButton>(1, "btnNewTable"), Qt::LeftButton);
    EXPECT_EQ(shown, QStringList({QStringLiteral("tolvane::TCreateTableDlg"),
                                  QStringLiteral("tolvane::TSqlMessageForm"),
                                  QStringLiteral("Table created.")}));
    EXPECT_EQ(FPrompter->Messages, QStringList());
    EXPECT_EQ(Control<QComboBox>(1, "cbbDestTable").currentText(), QStringLiteral("NEW_LINES"));
    TUniQuery query;
    query.SetConnection(&FApp->TargetDBFactory()->GetConnection());
    query.SQL().SetText(QStringLiteral("SELECT * FROM \"%1\".\"NEW_LINES\"").arg(FSchema));
    ASSERT_NO_THROW(query.Open()) << "the table is in the page's schema";
    EXPECT_GT(query.Fields().Count(), 5) << "a column per field of the source";
}

TEST_F(WizardChainRig, TheFilesOfAFolderIntoOneTable)
{
    const QString folder = WriteOrdersFolder(FDir);
    NewWizard<TNTo1Wizard>("XmlSetToTable");
    ASSERT_EQ(FWizard->Pages().size(), 5u);
    Page(0).show();
    Paste(Control<QLineEdit>(0, "edtDataFolder"), folder);
    Choose(Control<QComboBox>(0, "cbbFilter"), QStringLiteral("*.xml"));
    Shoot(0, "SourceSet");
    Next(0);
    ASSERT_EQ(FPrompter->Messages, QStringList());
    ExpectShown(1);
    EXPECT_FALSE(Control<QLineEdit>(1, "edtDataFile").isEnabled());
    FillSourcePage(1, QString());
    Shoot(1, "SourceFirst");
    Next(1);
    ASSERT_EQ(FPrompter->Messages, QStringList());
    ExpectShown(2);
    FillDestPage(2, 0);
    Next(2);
    ASSERT_EQ(FPrompter->Messages, QStringList());
    ExpectShown(3);
    Next(3);
    ExpectShown(4);
    Shoot(4, "ConvertAll");
    EXPECT_EQ(Rows(), ExampleRows);
}

// The load type (even chosen again), the update key and the table chosen again keep the map the
// user made: a row the user unticked stays unticked, and the run leaves its column empty.
TEST_F(WizardChainRig, LoadTypeAndUpdateKeyKeepTheUsersMap)
{
    NewWizard<T1To1Wizard>("XmlToTable");
    Page(0).show();
    FillSourcePage(0, ExampleXml);
    Next(0);
    ExpectShown(1);
    Choose(Control<QComboBox>(1, "cbbDestSchema"), FSchema);
    Choose(Control<QComboBox>(1, "cbbDestTable"), QStringLiteral("ORDER_LINES"));
    ASSERT_EQ(FieldMap(1), ExampleMap);
    ToggleInclude(1, QStringLiteral("customer.city"));
    const QStringList map = Unticked(ExampleMap, QStringLiteral("customer.city"));
    ASSERT_EQ(FieldMap(1), map);

    auto &loadType = Control<QComboBox>(1, "cbbLoadType");
    loadType.setFocus();
    for (const char *type : {"Replace", "Update", "Upsert"}) {
        SCOPED_TRACE(type);
        QTest::keyClick(&loadType, Qt::Key_Down);
        ASSERT_EQ(loadType.currentText(), QLatin1String(type));
        EXPECT_EQ(FieldMap(1), map);
    }
    Choose(Control<QComboBox>(1, "cbbDestTable"), QStringLiteral("ORDER_LINES"));
    EXPECT_EQ(FieldMap(1), map);
    auto &key = Control<QComboBox>(1, "cbbUpdateKey");
    key.setFocus();
    QTest::keyClicks(&key, QStringLiteral("LINE_ID"));
    EXPECT_EQ(FieldMap(1), map);

    RunFromTheDestPage(1);
    EXPECT_EQ(Rows(), ExampleRowsWithout(4));
}

// The field map sorted by a click on a header of the destination page, with or without a row
// unticked: the summary's preview shows each column's own values under its table field, and
// only the unticked column is hidden.
TEST_F(WizardChainRig, TheSummaryPreviewFollowsASortedMap)
{
    // The first line's value of each table field, in the file's order.
    const QStringList first{QStringLiteral("ORDER_ID=1001"),   QStringLiteral("STATUS=new"),
                            QStringLiteral("CUSTOMER=Ann Lee"), QStringLiteral("CITY=Oslo"),
                            QStringLiteral("ORDERED=2024-03-05"), QStringLiteral("LINE_ID=1"),
                            QStringLiteral("SKU=A-100"),        QStringLiteral("QTY=2"),
                            QStringLiteral("PRICE_CENTS=950")};
    const struct
    {
        const char *what;
        int header, clicks;
        // The row unticked before the sort, and its table field.
        const char *unticked, *hiddenField;
        // The map's first row after the sort; any order but the file's when none is given.
        const char *firstRow;
    } cases[] = {
        {"File Column ascending", 1, 1, nullptr, "", "customer.city=CITY"},
        {"File Column descending", 1, 2, nullptr, "", "status=STATUS"},
        {"File Column ascending, customer.city unticked", 1, 1, "customer.city", "CITY",
         "customer.city=-"},
        {"File Column descending, id unticked", 1, 2, "id", "ORDER_ID", "status=STATUS"},
        {"Include, status unticked", 0, 1, "status", "STATUS", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        NewWizard<T1To1Wizard>("XmlToTable");
        Page(0).show();
        FillSourcePage(0, ExampleXml);
        Next(0);
        ExpectShown(1);
        Choose(Control<QComboBox>(1, "cbbDestSchema"), FSchema);
        Choose(Control<QComboBox>(1, "cbbDestTable"), QStringLiteral("ORDER_LINES"));
        ASSERT_EQ(FieldMap(1), ExampleMap);
        QStringList fileOrder = ExampleMap;
        if (c.unticked) {
            ToggleInclude(1, QLatin1String(c.unticked));
            fileOrder = Unticked(ExampleMap, QLatin1String(c.unticked));
        }
        for (int click = 0; click < c.clicks; ++click)
            test::ClickHeader(Page(1), c.header);
        QStringList map = FieldMap(1);
        if (c.firstRow) {
            ASSERT_EQ(map.first(), QLatin1String(c.firstRow)) << map.join(u' ').toStdString();
        }
        ASSERT_NE(map, fileOrder);
        map.sort();
        fileOrder.sort();
        ASSERT_EQ(map, fileOrder);
        Next(1);
        ASSERT_EQ(FPrompter->Messages, QStringList());
        ExpectShown(2);

        // The preview's columns stand in the file's order; the hidden one has no width.
        auto &preview = Control<TStringGrid>(2, "grdPreview");
        QStringList shown;
        for (int column = 1; column < preview.ColCount(); ++column)
            if (preview.ColWidth(column) > 0)
                shown << preview.Cell(column, 0) + u'=' + preview.Cell(column, 1);
        QStringList expected = first;
        expected.removeIf([&](const QString &field) {
            return field.startsWith(QLatin1String(c.hiddenField) + u'=');
        });
        EXPECT_EQ(shown, expected);
        FWizard.reset();
    }
}

// A saved session opened on a file whose columns stand elsewhere in its selection, or that
// lacks a column the session selects: each row of the field map shows its own column's table
// field, Next keeps that pairing, and the run writes each value into its own column.
TEST_F(WizardChainRig, ASessionOnMovedOrMissingColumnsPairsEachRowWithItsOwnColumn)
{
    ImportTheExample(0, false);
    const QString saved = FDir.filePath(QStringLiteral("orders.xif"));
    SaveSessionAs(saved);
    FWizard.reset();
    const QStringList lines = QString::fromUtf8(ReadFileBytes(saved)).split(u'\n');
    const auto value = [&lines](const QString &key) {
        for (const QString &line : lines)
            if (line.startsWith(key + u'='))
                return line.mid(key.size() + 1).split(u'|');
        return QStringList();
    };
    const QStringList names = value(QStringLiteral("SelectedColumnNames"));
    const QStringList fields = value(QStringLiteral("DestFields"));
    ASSERT_EQ(names.size(), 9) << lines.join(u'\n').toStdString();
    ASSERT_EQ(fields.size(), 9);
    // The session written with the selection given by names alone.
    const auto write = [&](const QString &file, const QStringList &selected, const QStringList &items) {
        QStringList out;
        for (const QString &line : lines) {
            if (line.startsWith(QLatin1String("Columns=")))
                continue;
            if (line.startsWith(QLatin1String("SelectedColumnNames=")))
                out << QStringLiteral("SelectedColumnNames=") + selected.join(u'|');
            else if (line.startsWith(QLatin1String("DestFields=")))
                out << QStringLiteral("DestFields=") + items.join(u'|');
            else
                out << line;
        }
        WriteFileBytes(file, out.join(u'\n').toUtf8(), TFileWrite::Replace);
    };
    // Reordered: the selection runs backwards and leaves out status, so it has fewer items
    // than the file has columns.
    QStringList reversedNames, reversedFields;
    for (qsizetype i = names.size() - 1; i >= 0; --i) {
        if (names[i] == QLatin1String("status"))
            continue;
        reversedNames << names[i];
        reversedFields << fields[i];
    }
    const QString reordered = FDir.filePath(QStringLiteral("reordered.xif"));
    write(reordered, reversedNames, reversedFields);
    // Missing: the session selects a column "gone" that the file does not have, in the place
    // of customer.city.
    QStringList gone = names;
    gone[names.indexOf(QStringLiteral("customer.city"))] = QStringLiteral("gone");
    const QString missing = FDir.filePath(QStringLiteral("missing.xif"));
    write(missing, gone, fields);

    const struct
    {
        QString file, column;
        int rowColumn;
    } cases[] = {{reordered, QStringLiteral("status"), 2}, {missing, QStringLiteral("customer.city"), 4}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        Sql(QStringLiteral("DELETE FROM %1").arg(FTable));
        FPrompter->Messages.clear();
        OpenAtTheSummary(c.file, [&] {
            QTest::mouseClick(&Control<QPushButton>(2, "btnBack"), Qt::LeftButton);
            ExpectShown(1);
            EXPECT_EQ(FieldMap(1), Unticked(ExampleMap, c.column));
            RunFromTheDestPage(1);
            EXPECT_EQ(Rows(), ExampleRowsWithout(c.rowColumn));
            FPrompter->Answers = {mrNo};
            QTest::mouseClick(&Control<QPushButton>(3, "btnClose"), Qt::LeftButton);
        });
        FWizard.reset();
    }
}

// Back on the folder page, Preview and Next find the file the next page shows: its record
// path, the table and the map the user made stay.
TEST_F(WizardChainRig, BackOnTheFolderPagePreviewKeepsTheLaterPages)
{
    const QString folder = WriteOrdersFolder(FDir);
    NewWizard<TNTo1Wizard>("XmlSetToTable");
    Page(0).show();
    Paste(Control<QLineEdit>(0, "edtDataFolder"), folder);
    Choose(Control<QComboBox>(0, "cbbFilter"), QStringLiteral("*.xml"));
    Next(0);
    FillSourcePage(1, QString());
    const QString records = Control<QLabel>(1, "lblValueNode").text();
    Next(1);
    FillDestPage(2, 0);
    ToggleInclude(2, QStringLiteral("customer.city"));
    const QStringList map = FieldMap(2);
    ASSERT_EQ(map, Unticked(ExampleMap, QStringLiteral("customer.city")));

    QTest::mouseClick(&Control<QPushButton>(2, "btnBack"), Qt::LeftButton);
    QTest::mouseClick(&Control<QPushButton>(1, "btnBack"), Qt::LeftButton);
    ExpectShown(0);
    QTest::mouseClick(&Control<QPushButton>(0, "btnPreview"), Qt::LeftButton);
    Next(0);
    ExpectShown(1);
    EXPECT_EQ(Control<QLabel>(1, "lblValueNode").text(), records);
    EXPECT_EQ(Control<QComboBox>(1, "cbbRecordOn").currentText(), QStringLiteral("lines.line"));
    Next(1);
    ExpectShown(2);
    EXPECT_EQ(Control<QComboBox>(2, "cbbDestTable").currentText(), QStringLiteral("ORDER_LINES"));
    EXPECT_EQ(FieldMap(2), map);
    RunFromTheDestPage(2);
    EXPECT_EQ(Rows(), ExampleRowsWithout(4));
}

// A URL session starts at the URL page, before the source page, whose Back then shows.
TEST_F(WizardChainRig, AUrlSessionStartsAtItsUrlPage)
{
    auto options = TConvertTypeOptions::CreateFromType(QStringLiteral("XmlToTable"));
    options->SetSourceStoreType(QStringLiteral("Url"));
    FWizard = TConvertWizard::Create<T1To1Wizard>(FPages, TSessionWindowFactory::Global(),
                                                  std::move(options));
    ASSERT_EQ(FWizard->Pages().size(), 5u);
    Page(0).show();
    EXPECT_EQ(Page(0).windowTitle(), QStringLiteral("Url"));
    EXPECT_FALSE(Control<QPushButton>(0, "btnBack").isVisibleTo(&Page(0)));
    EXPECT_TRUE(Control<QPushButton>(1, "btnBack").isVisibleTo(&Page(1)));
    Paste(Control<QLineEdit>(0, "edtUrl"), QStringLiteral("http://127.0.0.1:9/orders.xml"));
    Shoot(0, "Url");
}

// A download that fails behind the URL page's Next is reported, and the page stays (the error
// does not unwind through the dispatch of the click, which leaked Qt's event).
TEST_F(WizardChainRig, AFailedDownloadKeepsTheUrlPage)
{
    auto options = TConvertTypeOptions::CreateFromType(QStringLiteral("XmlToTable"));
    options->SetSourceStoreType(QStringLiteral("Url"));
    FWizard = TConvertWizard::Create<T1To1Wizard>(FPages, TSessionWindowFactory::Global(),
                                                  std::move(options));
    QStringList reported;
    const TExceptionHandler previous = SetExceptionHandler(
        [&](const std::exception &error) { reported << QString::fromUtf8(error.what()); });
    Page(0).show();
    Paste(Control<QLineEdit>(0, "edtUrl"), QStringLiteral("http://127.0.0.1:9/orders.xml"));
    // A part of an earlier download is there: Next fetches it again, which fails.
    const QString saveTo = FDir.filePath(QStringLiteral("orders.xml"));
    WriteFileBytes(saveTo, "<orders>", TFileWrite::Replace);
    Paste(Control<QLineEdit>(0, "edtSaveToFileName"), saveTo);
    Next(0);
    SetExceptionHandler(previous);
    EXPECT_EQ(reported.size(), 1) << reported.join(u'|').toStdString();
    ExpectShown(0);
}

} // namespace

