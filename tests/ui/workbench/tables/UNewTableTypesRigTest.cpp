// A table made by the destination page's "new table" holds every value of the file it was
// proposed from: a file with a column of each kind the sample tells apart (whole numbers of 32
// and 64 bits, short decimals, decimals of 17 and 31 digits, numbers with an exponent of few
// and of many digits, dates without a time of day in two forms, times of day, dates with a time
// of day and with fractions of seconds, long text, text), the table made through the
// create-table dialog with the keyboard, the import run through the wizard's pages, and the rows
// read back from the rig exactly as the file has them.
// Skips without the rig's environment.
#include "tests/ui/workbench/wizard/WizardChainRig.h"


#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::test;

namespace {

const QString LongText = QString(300, u'x') + QStringLiteral(" end");

// One column of the file: its values in the two records, the type the new table proposes for
// it, and the values the rig gives back.
struct TTypeCase
{
    const char *column;
    QString first, second;
    const char *proposed;
    QString firstBack, secondBack;
};

const TTypeCase TypeCases[] = {
    {"id", "1", "2", "integer", "1", "2"},
    {"big", "5000000000", "-9223372036854775807", "bigint", "5000000000", "-9223372036854775807"},
    {"amount", "99999999999999999.99", "-0.05", "decimal(31,2)", "99999999999999999.99", "-0.05"},
    {"price", "7.5", "12.25", "double", "7.5", "12.25"},
    {"huge", QString(31, u'9'), "1", "decimal(31,0)", QString(31, u'9'), "1"},
    {"rate", "1e300", "2.5", "double", "1e+300", "2.5"},
    // More significant digits than a double keeps, written with an exponent.
    {"exact", "1.234567890123456789E+2", "-9.87654321098765432109E-3", "decimal(31,23)",
     "123.45678901234567890000000", "-0.00987654321098765432109"},
    {"day", "2024-03-05", "2024-12-31", "timestamp", "2024-03-05 00:00:00", "2024-12-31 00:00:00"},
    {"ordered", "05.03.2024", "31.12.2024", "timestamp", "2024-03-05 00:00:00",
     "2024-12-31 00:00:00"},
    {"clock", "13:45:30", "08:00:00", "time", "13:45:30", "08:00:00"},
    {"at", "2024-01-05 13:45:30", "2024-02-29 23:59:59", "timestamp", "2024-01-05 13:45:30",
     "2024-02-29 23:59:59"},
    // No date format reads both values: text keeps them, where a date would refuse a row.
    {"mixed", "2024-03-05 13:45:30", "2024-03-07", "varchar(255)", "2024-03-05 13:45:30",
     "2024-03-07"},
    {"stamp", "2024-01-05 13:45:30.123", "2024-02-29 23:59:59.500", "timestamp",
     "2024-01-05 13:45:30.123", "2024-02-29 23:59:59.5"},
    {"memo", "short", LongText, "clob", "short", LongText},
    {"name", "abc", "x1", "varchar(255)", "abc", "x1"},
};

TEST_F(WizardChainRig, ANewTableKeepsEveryValueOfItsFile)
{
    const QString file = FDir.filePath(QStringLiteral("events.xml"));
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<events>\n");
    for (bool first : {true, false}) {
        xml += QStringLiteral("  <event>");
        for (const TTypeCase &c : TypeCases)
            xml += QStringLiteral("<%1>%2</%1>").arg(QLatin1String(c.column), first ? c.first : c.second);
        xml += QStringLiteral("</event>\n");
    }
    WriteFileBytes(file, (xml + QStringLiteral("</events>\n")).toUtf8(), TFileWrite::Replace);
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
    QStringList expectedTypes, columns, firstBack, secondBack;
    for (const TTypeCase &c : TypeCases) {
        const QString column = QString::fromLatin1(c.column).toUpper();
        expectedTypes << column + u' ' + QLatin1String(c.proposed);
        // As the rig writes each value as text, so that nothing on the way reformats it.
        columns << QStringLiteral("CAST(\"%1\" AS VARCHAR(400))").arg(column);
        firstBack << c.firstBack;
        secondBack << c.secondBack;
    }
    EXPECT_EQ(proposed, expectedTypes);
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

    const QStringList rows = Rows(QStringLiteral("SELECT %1 FROM \"%2\".\"EVENTS\" ORDER BY \"ID\"")
                                      .arg(columns.join(u','), FSchema));
    EXPECT_EQ(rows, QStringList({firstBack.join(u' '), secondBack.join(u' ')}));
}

} // namespace
