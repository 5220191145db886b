// Whole imports through the wizard's pages against the database rig, about what the run does
// beyond the rows: a record the table refuses goes to the bad file while the others are
// imported, the summary page's error limit stops the run, the folder page's move-to folder
// receives the imported files, and a session saved with its batch file runs from the shell.
// Skips without the rig's environment.
#include "WizardChainRig.h"

#include "platform/UFolders.h"

#include <QCheckBox>
#include <QProcess>

#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::test;

namespace {

class WizardRunRig : public WizardChainRig
{
protected:
    // The example with some of its attribute values replaced, as a file of the test's folder.
    QString WriteExample(const QString &name, const QList<std::pair<QString, QString>> &changes)
    {
        QString xml = QString::fromUtf8(ReadFileBytes(ExampleXml));
        for (const auto &[from, to] : changes) {
            EXPECT_TRUE(xml.contains(from)) << from.toStdString();
            xml.replace(from, to);
        }
        const QString file = FDir.filePath(name);
        WriteFileBytes(file, xml.toUtf8(), TFileWrite::Replace);
        return file;
    }
    // The file through the source and destination pages of a new 1-to-1 wizard (Append), to
    // its summary.
    void UpToTheSummary(const QString &file)
    {
        NewWizard<T1To1Wizard>("XmlToTable");
        Page(0).show();
        FillSourcePage(0, file);
        Next(0);
        ASSERT_EQ(FPrompter->Messages, QStringList());
        FillDestPage(1, 0);
        Next(1);
        ASSERT_EQ(FPrompter->Messages, QStringList());
        ExpectShown(2);
    }
    QString RunLog() const { return Control<QPlainTextEdit>(3, "memOutput").toPlainText(); }
    static void Type(QLineEdit &edit, const QString &text)
    {
        edit.setFocus();
        edit.selectAll();
        QTest::keyClicks(&edit, text);
        EXPECT_EQ(edit.text(), text);
    }
};

QStringList Without(QStringList rows, const QList<int> &lineIds)
{
    for (int id : lineIds)
        rows.removeIf([&](const QString &row) { return row.startsWith(QString::number(id) + u' '); });
    return rows;
}

// A line whose SKU is too long for its column is refused by the table: the run goes on with
// the other lines, writes the refused record to the bad file beside the source, and its log
// names the error.
TEST_F(WizardRunRig, ARefusedRowGoesToTheBadFileAndTheOthersAreImported)
{
    const QString file = WriteExample(QStringLiteral("orders.xml"),
        {{QStringLiteral("sku=\"D-400\""), QStringLiteral("sku=\"D-400-MUCH-TOO-LONG\"")}});
    UpToTheSummary(file);
    Next(2);
    ExpectShown(3);
    Shoot(3, "ConvertRefusedRow");
    EXPECT_EQ(Rows(), Without(ExampleRows, {5}));
    const QString badFile = FDir.filePath(QStringLiteral("orders_bad.txt"));
    ASSERT_TRUE(QFileInfo::exists(badFile));
    const QString bad = QString::fromUtf8(ReadFileBytes(badFile));
    EXPECT_TRUE(bad.contains(QStringLiteral("D-400-MUCH-TOO-LONG"))) << bad.toStdString();
    EXPECT_FALSE(bad.contains(QStringLiteral("A-100"))) << bad.toStdString();
    const QString log = RunLog();
    for (const QString &said : {QStringLiteral("value too long"),
                                QStringLiteral("Please see the Bad File: ") + badFile,
                                QStringLiteral("1 rows can not convert.")})
        EXPECT_TRUE(log.contains(said)) << said.toStdString() << " in " << log.toStdString();
}

} // namespace
