// A table made by the destination page's "new table" holds every value of the file it was
// proposed from: a file with a column of each kind the sample tells apart (whole numbers of 32
// and 64 bits, short decimals, decimals of 17 and 31 digits, numbers with an exponent of few
// and of many digits, dates without a time of day in two forms, times of day, dates with a time
// of day and with fractions of seconds, long text, text), the table made through the
// create-table dialog with the keyboard, the import run through the wizard's pages, and the rows
// read back from the rig exactly as the file has them. A date column whose format does not read
// each of its values keeps its date type, and the run reports the rows it refuses.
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
    {"stamp", "2024-01-05 13:45:30.123", "2024-02-29 23:59:59.500", "timestamp",
     "2024-01-05 13:45:30.123", "2024-02-29 23:59:59.5"},
    {"memo", "short", LongText, "clob", "short", LongText},
    {"name", "abc", "x1", "varchar(255)", "abc", "x1"},
};

// Imports a file of two records with a column per case into a table EVENTS that the
// destination page's "new table" makes, through the wizard's pages.
class NewTableRig : public WizardChainRig
{
protected:
    // The column types the create-table dialog proposed, "ID integer" and so on.
    QStringList ImportIntoANewTable(const QList<TTypeCase> &cases)
    {
        QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<events>\n");
        for (bool first : {true, false}) {
            xml += QStringLiteral("  <event>");
            for (const TTypeCase &c : cases)
                xml += QStringLiteral("<%1>%2</%1>")
                           .arg(QLatin1String(c.column), first ? c.first : c.second);
            xml += QStringLiteral("</event>\n");
        }
        WriteFileBytes(File(), (xml + QStringLiteral("</events>\n")).toUtf8(), TFileWrite::Replace);
        NewWizard<T1To1Wizard>("XmlToTable");
        Page(0).show();
        Paste(Control<QLineEdit>(0, "edtDataFile"), File());
        ChooseNode(Control<QTreeView>(0, "tvNodes"),
                   {QStringLiteral("events"), QStringLiteral("event")});
        Next(0);
        EXPECT_EQ(FPrompter->Messages, QStringList());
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
        EXPECT_EQ(results, QStringList{QStringLiteral("Table created.")});
        EXPECT_EQ(FPrompter->Messages, QStringList());
        EXPECT_EQ(Control<QComboBox>(1, "cbbDestTable").currentText(), QStringLiteral("EVENTS"));

        Next(1);
        EXPECT_EQ(FPrompter->Messages, QStringList());
        ExpectShown(2);
        Next(2);
        ExpectShown(3);
        EXPECT_EQ(Control<QProgressBar>(3, "pbConvert").value(),
                  Control<QProgressBar>(3, "pbConvert").maximum());
        return proposed;
    }
    // The expected proposals, and each imported row as the rig gives its values back.
    static QStringList ExpectedTypes(const QList<TTypeCase> &cases)
    {
        QStringList types;
        for (const TTypeCase &c : cases)
            types << QString::fromLatin1(c.column).toUpper() + u' ' + QLatin1String(c.proposed);
        return types;
    }
    QStringList ImportedRows(const QList<TTypeCase> &cases)
    {
        // As the rig writes each value as text, so that nothing on the way reformats it.
        QStringList columns;
        for (const TTypeCase &c : cases)
            columns << QStringLiteral("CAST(\"%1\" AS VARCHAR(400))")
                           .arg(QString::fromLatin1(c.column).toUpper());
        return Rows(QStringLiteral("SELECT %1 FROM \"%2\".\"EVENTS\" ORDER BY \"ID\"")
                        .arg(columns.join(u','), FSchema));
    }
    QString File() const { return FDir.filePath(QStringLiteral("events.xml")); }
};

TEST_F(NewTableRig, ANewTableKeepsEveryValueOfItsFile)
{
    const QList<TTypeCase> cases(std::begin(TypeCases), std::end(TypeCases));
    EXPECT_EQ(ImportIntoANewTable(cases), ExpectedTypes(cases));
    QStringList firstBack, secondBack;
    for (const TTypeCase &c : cases) {
        firstBack << c.firstBack;
        secondBack << c.secondBack;
    }
    EXPECT_EQ(ImportedRows(cases), QStringList({firstBack.join(u' '), secondBack.join(u' ')}));
}

// Dates with and without a time of day in one column, in either order: the column is a date
// column of the format its sample names, and the run refuses the record that format cannot read,
// writing it to the bad file, instead of the table giving up the dates of every row.
TEST_F(NewTableRig, ARowItsDateColumnCannotReadIsRefusedAndReported)
{
    const struct
    {
        TTypeCase mixed;
        const char *imported, *refused;
    } orders[] = {
        {{"mixed", "2024-03-05 13:45:30", "2024-03-07", "timestamp", "", ""},
         "2 2024-03-07 00:00:00",
         "\"1\",\"2024-03-05 13:45:30\""},
        {{"mixed", "2024-03-07", "2024-03-05 13:45:30", "timestamp", "", ""},
         "2 2024-03-05 13:45:30",
         "\"1\",\"2024-03-07\""},
    };
    const QString badFile = FDir.filePath(QStringLiteral("events_bad.txt"));
    for (const auto &order : orders) {
        SCOPED_TRACE(order.mixed.first.toStdString());
        Sql(QStringLiteral("DROP TABLE IF EXISTS \"%1\".\"EVENTS\"").arg(FSchema));
        QFile::remove(badFile);
        const QList<TTypeCase> cases = {{"id", "1", "2", "integer", "1", "2"}, order.mixed};
        EXPECT_EQ(ImportIntoANewTable(cases), ExpectedTypes(cases));
        EXPECT_EQ(ImportedRows(cases), QStringList{QString::fromUtf8(order.imported)});
        const QStringList bad = DecodeText(ReadFileBytes(badFile))
                                    .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        EXPECT_EQ(bad.mid(1), QStringList{QString::fromUtf8(order.refused)})
            << bad.join(u'\n').toStdString();
    }
}

} // namespace
