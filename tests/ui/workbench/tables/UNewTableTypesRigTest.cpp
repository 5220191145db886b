// A table made by the destination page's "new table" holds every value of the file it was
// proposed from: a file with a date and time of day and a long text, the table made through the
// create-table dialog with the keyboard, the import run through the wizard's pages, and the rows
// read back from the rig with their time and their whole text. Skips without the rig's
// environment.
#include "tests/ui/workbench/wizard/WizardChainRig.h"


#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::test;

namespace {

const QString LongText = QString(300, u'x') + QStringLiteral(" end");

TEST_F(WizardChainRig, ANewTableKeepsTheTimeOfDayAndTheWholeText)
{
    const QString file = FDir.filePath(QStringLiteral("events.xml"));
    WriteFileBytes(file,
                   (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<events>\n"
                                   "  <event><id>1</id><at>2024-01-05 13:45:30</at><memo>short</memo></event>\n"
                                   "  <event><id>2</id><at>2024-02-29 23:59:59</at><memo>")
                    + LongText
                    + QStringLiteral("</memo></event>\n</events>\n"))
                       .toUtf8(),
                   TFileWrite::Replace);
    NewWizard<T1To1Wizard>("XmlToTable");
    Page(0).show();
    Paste(Control<QLineEdit>(0, "edtDataFile"), file);
    ChooseNode(Control<QTreeView>(0, "tvNodes"), {QStringLiteral("events"), QStringLiteral("event")});
    Next(0);
    ASSERT_EQ(FPrompter->Messages, QStringList());
    ExpectShown(1);
    Choose(Control<QComboBox>(1, "cbbDestSchema"), FSchema);

    QStringList proposed;
    QStringList results;
    FPrompter->OnShowModal = [&](QDialog &dialog) {
        if (auto *message = qobject_cast<TSqlMessageForm *>(&dialog)) {
            results << message->Message();
            return int(mrOk);
        }
        dialog.show();
        // The rows as loaded (the grid's header cannot join the record store's here).
        auto *create = qobject_cast<TCreateTableDlg *>(&dialog);
        EXPECT_TRUE(create);
        if (!create)
            return int(mrCancel);
        for (const TColumnRow &column : create->Controller().Columns)
            proposed << column.Name + u' ' + column.Type;
        auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("edtTableName"));
        name->setFocus();
        name->selectAll();
        QTest::keyClicks(name, QStringLiteral("EVENTS"));
        QTest::keyClick(name, Qt::Key_Return); // OK is the default button
        return dialog.result();
    };
    QTest::mouseClick(&Control<QToolButton>(1, "btnNewTable"), Qt::LeftButton);
    EXPECT_EQ(proposed, QStringList({QStringLiteral("ID integer"), QStringLiteral("AT timestamp"),
                                     QStringLiteral("MEMO clob")}));
    EXPECT_EQ(results, QStringList{QStringLiteral("Table created.")});
    ASSERT_EQ(FPrompter->Messages, QStringList());
    ASSERT_EQ(Control<QComboBox>(1, "cbbDestTable").currentText(), QStringLiteral("EVENTS"));

    Next(1);
    ASSERT_EQ(FPrompter->Messages, QStringList());
    ExpectShown(2);
    Next(2);
    ExpectShown(3);
    EXPECT_EQ(Control<QProgressBar>(3, "pbConvert").value(),
              Control<QProgressBar>(3, "pbConvert").maximum());

    const QStringList rows = Rows(
        QStringLiteral("SELECT \"ID\", \"AT\", \"MEMO\" FROM \"%1\".\"EVENTS\" ORDER BY \"ID\"")
            .arg(FSchema));
    EXPECT_EQ(rows, QStringList({QStringLiteral("1 2024-01-05 13:45:30 short"),
                                 QStringLiteral("2 2024-02-29 23:59:59 ") + LongText}));
}

} // namespace
