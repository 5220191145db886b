/*
 * Drives the dialog that picks the default column type for DB2, from the list it offers to the
 * code that uses the choice. A type picked or typed in the combo box goes through the OK handler
 * into the DefaultFieldType key of config.ini. The tests read it back from that file, through
 * TDBImportSettings, in a newly built dialog, or as the type given to a column that has none. The
 * setting is state shared by all the tests, so the fixture blanks it before and after each one.
 */
#include "ui/workbench/shell/ULoadOptionDlg.h"

#include "core/db/dialect/UDBObjectFactory.h"
#include "core/db/sql/UTableCreator.h"
#include "platform/UFolders.h"
#include "platform/UIniFile.h"
#include "platform/UStringList.h"
#include "ui/workbench/tables/UCreateTableDlg.h"
#include "tests/ui/workbench/shell/ShellTestSupport.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

class LoadOption : public testing::Test
{
protected:
    void SetUp() override
    {
        TDBObjectFactory::KeepDB2Classes();
        TDBImportSettings::SaveDefaultFieldType(QString());
    }
    void TearDown() override { TDBImportSettings::SaveDefaultFieldType(QString()); }

    // Reads the file through its own TIniFile, not through TDBImportSettings, so it sees what was
    // really written. A missing key and a blank one both come back as an empty string.
    static QString Saved()
    {
        return TIniFile(AppDataFolder() + QStringLiteral("/config.ini"))
            .ReadString(QStringLiteral("DBImport"), QStringLiteral("DefaultFieldType"), QString());
    }
};

} // namespace

TEST_F(LoadOption, OffersTheBulkTypesAndSelectsTheDefaultWhenItIsOne)
{
    // An empty setting falls back to varchar(255). The list is matched exactly and with case:
    // varchar(1000) is not in it, and CLOB does not match clob, so neither selects an item.
    const struct
    {
        const char *saved, *selected; // selected nullptr: none
    } cases[] = {
        {"", "varchar(255)"}, {"clob", "clob"}, {"varchar(1000)", nullptr}, {"CLOB", nullptr}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.saved);
        TDBImportSettings::SaveDefaultFieldType(QString::fromUtf8(c.saved));
        TLoadOptionController controller;
        controller.FillFieldTypes(QStringLiteral("DB2"));
        EXPECT_EQ(controller.Items(), QStringList({"varchar(255)", "clob"}));
        // The expected index is looked up in the list itself, giving 0 for varchar(255) and 1 for
        // clob; -1 means no selection.
        EXPECT_EQ(controller.ItemIndex(),
                  c.selected ? controller.Items().indexOf(QString::fromUtf8(c.selected)) : -1);
    }
}

TEST_F(LoadOption, OkSavesWhatWasTypedUnchangedAndCancelSavesNothing)
{
    {
        TLoadOptionDlg dialog(QStringLiteral("DB2"));
        auto *combo = dialog.findChild<QComboBox *>(QStringLiteral("cbbDefaultFieldType"));
        EXPECT_EQ(combo->count(), 2);
        EXPECT_EQ(combo->currentText(), QStringLiteral("varchar(255)"));
        dialog.show();
        combo->setFocus();
        // Selecting the preset varchar(255) first makes the typed text replace it instead of being
        // added to it.
        combo->lineEdit()->selectAll();
        QTest::keyClicks(combo, QStringLiteral("VarChar(4000)"));
        QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("btnCancelBtn")), Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        // SetUp blanked the setting, so an empty result here shows that Cancel wrote nothing.
        EXPECT_EQ(Saved(), QString());
    }
    TLoadOptionDlg dialog(QStringLiteral("DB2"));
    auto *combo = dialog.findChild<QComboBox *>(QStringLiteral("cbbDefaultFieldType"));
    dialog.show();
    combo->setFocus();
    combo->lineEdit()->selectAll();
    QTest::keyClicks(combo, QStringLiteral("VarChar(4000)"));
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("btnOKBtn")), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(Saved(), QStringLiteral("VarChar(4000)"));
    EXPECT_EQ(TDBImportSettings::DefaultFieldType(), QStringLiteral("VarChar(4000)"));
    // A new table's string columns take it from now on.
    EXPECT_EQ(TDBObjectFactory::CreateTableCreator(QStringLiteral("DB2"))->DefaultType(),
              QStringLiteral("VarChar(4000)"));
}

// A type of the user's own shows after a restart (a new dialog), and OK by the keyboard keeps
// it.
TEST_F(LoadOption, ATypedTypeShowsAgainAndOkKeepsIt)
{
    for (const char *typed : {"VarChar(4000)", "varchar(1000)"}) {
        SCOPED_TRACE(typed);
        TDBImportSettings::SaveDefaultFieldType(QLatin1String(typed));
        TLoadOptionDlg dialog(QStringLiteral("DB2"));
        auto *combo = dialog.findChild<QComboBox *>(QStringLiteral("cbbDefaultFieldType"));
        // Still two entries: a type of the user's own is shown in the edit field but not added to
        // the list.
        EXPECT_EQ(combo->count(), 2);
        EXPECT_EQ(combo->currentText(), QLatin1String(typed));
        dialog.show();
        combo->setFocus();
        QTest::keyClick(combo, Qt::Key_Return);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(Saved(), QLatin1String(typed));
    }
}

TEST_F(LoadOption, ChoosingAListedTypeSavesIt)
{
    TLoadOptionDlg dialog(QStringLiteral("DB2"));
    auto *combo = dialog.findChild<QComboBox *>(QStringLiteral("cbbDefaultFieldType"));
    combo->setCurrentIndex(1);
    dialog.btnOKBtnClick();
    EXPECT_EQ(Saved(), QStringLiteral("clob"));
    TLoadOptionDlg next(QStringLiteral("DB2"));
    EXPECT_EQ(next.findChild<QComboBox *>(QStringLiteral("cbbDefaultFieldType"))->currentText(),
              QStringLiteral("clob"));
}

TEST_F(LoadOption, ANewColumnOfTheCreateTableDialogTakesTheChosenType)
{
    // Taking 1 before 0 makes each pass a real change: the first dialog opens on varchar(255) and
    // picks clob, the second opens on clob and picks varchar(255).
    for (const int choice : {1, 0}) {
        TLoadOptionDlg options(QStringLiteral("DB2"));
        auto *combo = options.findChild<QComboBox *>(QStringLiteral("cbbDefaultFieldType"));
        combo->setCurrentIndex(choice);
        const QString chosen = combo->currentText();
        SCOPED_TRACE(chosen.toStdString());
        options.btnOKBtnClick();
        EXPECT_EQ(Saved(), chosen);

        // A column that comes without a type, as the import's field list gives it.
        const std::unique_ptr<TTableCreator> creator = TDBObjectFactory::CreateTableCreator(QStringLiteral("DB2"));
        TStringList fields;
        // Entries are name=type. The one for id has a type and must keep it, while note has
        // nothing after the equals sign and must get the default.
        fields.AddStrings(QStringList{"id=integer", "note="});
        // Declared after the creator and the field list, which it receives as pointers, so it is
        // destroyed before them.
        TCreateTableDlg createTable;
        createTable.SetTableCreator(creator.get());
        createTable.SetFieldList(&fields);
        createTable.LoadFieldList();
        // An assert, because the checks below index both columns and would read out of range if
        // one were missing.
        ASSERT_EQ(createTable.Controller().Columns.size(), 2u);
        EXPECT_EQ(createTable.Controller().Columns[0].Type, QStringLiteral("integer"));
        EXPECT_EQ(createTable.Controller().Columns[1].Type, chosen);
    }
}

TEST_F(LoadOption, SmokeAtScaleOneAndTwo)
{
    TLoadOptionDlg dialog(QStringLiteral("DB2"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Options"));
    EXPECT_EQ(dialog.size(), QSize(362, 190));
    test::SmokeForm(dialog, {"cbbDefaultFieldType", "btnOKBtn", "btnCancelBtn", "cbbDefaultFieldType"},
                    QStringLiteral("LoadOptionDlg"));
}
