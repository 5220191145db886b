// The result grid's model over an in-memory dataset, checked by QAbstractItemModelTester: the
// record numbers, editing a cell, the selection modes and the text each copy gives, and the
// record-number column's width.
#include "ui/workbench/sql/data/UResultGridModel.h"

#include "data/memory/UVirtualTable.h"
#include "platform/UGuard.h"
#include "tests/support/ScriptedPrompter.h"
#include "ui/workbench/sql/data/UDBGridSelectOptions.h"

#include <QAbstractItemModelTester>

#include <functional>

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

class ResultGrid : public testing::Test
{
protected:
    void SetUp() override
    {
        FTable.AddField(QStringLiteral("ID"), ftWideString, 10);
        FTable.AddField(QStringLiteral("NAME"), ftWideString, 20);
        FTable.Open();
        for (const auto &[id, name] : {std::pair{"1", "ann"}, {"2", "bob"}, {"3", ""}}) {
            FTable.Append();
            FTable.FieldByName(QStringLiteral("ID"))->SetAsString(QString::fromUtf8(id));
            if (*name)
                FTable.FieldByName(QStringLiteral("NAME"))->SetAsString(QString::fromUtf8(name));
            FTable.Post();
        }
        FModel.SetDataSet(&FTable);
        FOptions.SetGrid(&FModel);
        FOptions.SetClipboardText = [this](const QString &text) { FClipboard = text; };
    }

    TVirtualTable FTable;
    TResultGridModel FModel;
    QAbstractItemModelTester FTester{&FModel,
                                     QAbstractItemModelTester::FailureReportingMode::Fatal};
    TDBGridSelectOptions FOptions;
    QString FClipboard = QStringLiteral("untouched");
};

// A grid over one record, with the errors the program's handler is given while it lives.
struct OneRecordGrid
{
    struct Field
    {
        const char *name;
        TFieldType type;
        int size;
        const char *value;
    };

    explicit OneRecordGrid(std::initializer_list<Field> fields)
    {
        for (const Field &field : fields)
            Table.AddField(QString::fromUtf8(field.name), field.type, field.size);
        Table.Open();
        Table.Append();
        for (const Field &field : fields)
            Table.FieldByName(QString::fromUtf8(field.name))->SetAsString(QString::fromUtf8(field.value));
        Table.Post();
        Model.SetDataSet(&Table);
    }
    ~OneRecordGrid() { SetExceptionHandler(Previous); }

    TVirtualTable Table;
    TResultGridModel Model;
    QStringList Errors;
    const TExceptionHandler Previous = SetExceptionHandler(
        [this](const std::exception &error) { Errors << QString::fromUtf8(error.what()); });
};

} // namespace

TEST_F(ResultGrid, ShowsTheRowsWithTheirRecordNumbersAndEditsACell)
{
    ASSERT_EQ(FModel.rowCount(), 3);
    ASSERT_EQ(FModel.columnCount(), 2);
    EXPECT_EQ(FModel.headerData(0, Qt::Horizontal).toString(), QStringLiteral("ID"));
    EXPECT_EQ(FModel.headerData(2, Qt::Vertical).toInt(), 3);
    EXPECT_EQ(FModel.index(1, 1).data().toString(), QStringLiteral("bob"));
    EXPECT_EQ(FModel.index(2, 1).data().toString(), QString());
    ASSERT_TRUE(FModel.flags(FModel.index(0, 1)) & Qt::ItemIsEditable);
    ASSERT_TRUE(FModel.setData(FModel.index(0, 1), QStringLiteral("amy")));
    EXPECT_EQ(FModel.index(0, 1).data().toString(), QStringLiteral("amy"));
    EXPECT_EQ(FTable.State(), dsBrowse);
}

// A value the field refuses is said in a plain message box (the user's typing, no fault of the
// program), the record stays as it was, and the next edit is taken: an error thrown out of the
// model left the view's commit of its editor unfinished, and the view dropped every later edit
// without a word.
TEST(ResultGridEdits, ARefusedValueIsSaidAndTheNextEditIsTaken)
{
    OneRecordGrid grid({{"ID", ftInteger, 0, "1"}, {"NAME", ftWideString, 20, "ann"}});
    TVirtualTable &table = grid.Table;
    TResultGridModel &model = grid.Model;
    test::TScriptedPrompterScope prompter;
    EXPECT_FALSE(model.setData(model.index(0, 0), QStringLiteral("abc")));
    EXPECT_EQ(prompter->Messages, QStringList(QStringLiteral("'abc' is not a valid integer value")));
    EXPECT_EQ(grid.Errors, QStringList());
    EXPECT_EQ(model.index(0, 0).data().toString(), QStringLiteral("1"));
    EXPECT_EQ(table.State(), dsBrowse);
    EXPECT_TRUE(model.setData(model.index(0, 1), QStringLiteral("amy")));
    EXPECT_EQ(model.index(0, 1).data().toString(), QStringLiteral("amy"));

    // In the new row the value waits for the post, which says the refusal the same way and
    // keeps the row to be mended.
    prompter->Messages.clear();
    model.InsertNewRow(0);
    EXPECT_TRUE(model.setData(model.index(0, 0), QStringLiteral("abc")));
    EXPECT_EQ(model.PostNewRow(), 0);
    EXPECT_EQ(prompter->Messages, QStringList(QStringLiteral("'abc' is not a valid integer value")));
    EXPECT_EQ(grid.Errors, QStringList());
    EXPECT_EQ(model.NewRow(), 0);
    EXPECT_EQ(table.RecordCount(), 1);
    EXPECT_EQ(table.State(), dsBrowse);
    EXPECT_TRUE(model.setData(model.index(0, 0), QStringLiteral("2")));
    EXPECT_EQ(model.PostNewRow(), 0);
    EXPECT_EQ(table.RecordCount(), 2);
}

// A text its field would cut is refused and said in a plain message box, not reported as a
// fault of the program, in a record and in the new row alike, and the cell keeps its value: a
// wide field counts characters, another the bytes of their UTF-8, and the message says which.
TEST(ResultGridEdits, ATextLongerThanItsFieldIsRefusedNotCut)
{
    OneRecordGrid grid({{"WIDE", ftWideString, 5, "w"}, {"BYTES", ftString, 5, "b"}});
    TVirtualTable &table = grid.Table;
    TResultGridModel &model = grid.Model;
    test::TScriptedPrompterScope prompter;
    const struct
    {
        const char *name;
        int column;
        bool newRow;
        const char *value;
        bool taken;
    } cases[] = {
        {"five characters", 0, false, "abcde", true},
        {"six characters", 0, false, "abcdef", false},
        {"six characters into the new row", 0, true, "abcdef", false},
        {"five umlauts in a wide field", 0, false, "\xc3\xa4\xc3\xb6\xc3\xbc\xc3\xa4\xc3\xb6", true},
        {"four bytes of UTF-8", 1, false, "\xc3\xa4" "bc", true},
        {"six bytes of UTF-8", 1, false, "\xc3\xa4\xc3\xb6\xc3\xbc", false},
        {"six bytes into the new row", 1, true, "\xc3\xa4\xc3\xb6\xc3\xbc", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        prompter->Messages.clear();
        if (c.newRow)
            model.InsertNewRow(0);
        const QModelIndex cell = model.index(0, c.column);
        const QString before = cell.data().toString();
        const QString value = QString::fromUtf8(c.value);
        EXPECT_EQ(model.setData(cell, value), c.taken);
        EXPECT_EQ(cell.data().toString(), c.taken ? value : before);
        EXPECT_EQ(prompter->Messages,
                  c.taken ? QStringList()
                          : QStringList(c.column == 0 ? "Field 'WIDE' holds at most 5 characters"
                                                      : "Field 'BYTES' holds at most 5 bytes"));
        EXPECT_EQ(grid.Errors, QStringList());
        EXPECT_EQ(table.State(), dsBrowse);
        model.CancelNewRow();
    }
}

// A value's own line breaks reach the clipboard as they stand, whatever the copy: pasted back,
// the value is unchanged. Only the lines a column or all copy makes end with the system's break.
TEST(ResultGridCopies, AValuesOwnLineBreaksAreCopiedAsTheyStand)
{
    OneRecordGrid grid({{"ID", ftWideString, 10, "1"}, {"NOTE", ftWideString, 20, "a\r\nb\nc\r"}});
    const struct
    {
        const char *name;
        std::function<void(TDBGridSelectOptions &)> select;
        QString copied;
    } cases[] = {
        {"column", [](TDBGridSelectOptions &o) { o.SelectColumn(1); }, "NOTE\na\r\nb\nc\r\n"},
        {"row", [](TDBGridSelectOptions &o) { o.SelectRow(1); }, "1\ta\r\nb\nc\r"},
        {"cell", [](TDBGridSelectOptions &o) { o.SelectCell(1, 0); }, "a\r\nb\nc\r"},
        {"all", [](TDBGridSelectOptions &o) { o.SelectAll(); }, "ID\tNOTE\n1\ta\r\nb\nc\r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TDBGridSelectOptions options;
        options.SetGrid(&grid.Model);
        QString clipboard;
        options.SetClipboardText = [&](const QString &text) { clipboard = text; };
        c.select(options);
        options.CopyToClipboard();
        EXPECT_EQ(clipboard, c.copied);
    }
}

// A new record opened before a row is a row of its own while it is filled, the dataset staying
// as it is; deleting a record above it, posting it and dropping one keep the rows in step (the
// tester checks each change).
TEST_F(ResultGrid, ANewRecordIsARowOfItsOwnUntilPosted)
{
    const auto ids = [this] {
        QStringList shown;
        for (int row = 0; row < FModel.rowCount(); ++row)
            shown << FModel.index(row, 0).data().toString();
        return shown;
    };
    const auto numbers = [this] {
        QStringList shown;
        for (int row = 0; row < FModel.rowCount(); ++row)
            shown << FModel.headerData(row, Qt::Vertical, Qt::DisplayRole).toString();
        return shown;
    };
    FModel.InsertNewRow(2);
    EXPECT_EQ(ids(), QStringList({"1", "2", "", "3"}));
    EXPECT_EQ(numbers(), QStringList({"1", "2", "", "3"})) << "each record keeps its number";
    EXPECT_FALSE(FModel.MoveTo(2));
    ASSERT_TRUE(FModel.setData(FModel.index(2, 0), QStringLiteral("9")));
    EXPECT_EQ(FTable.RecordCount(), 3);
    EXPECT_EQ(FTable.State(), dsBrowse);

    FModel.DeleteRecord(0);
    EXPECT_EQ(ids(), QStringList({"2", "9", "3"}));
    EXPECT_EQ(FModel.NewRow(), 1);
    EXPECT_EQ(FModel.PostNewRow(), 1);
    EXPECT_EQ(ids(), QStringList({"2", "9", "3"}));
    EXPECT_EQ(FTable.RecordCount(), 3);
    EXPECT_EQ(FModel.NewRow(), -1);

    FModel.InsertNewRow(0);
    FModel.LeaveNewRow(); // nothing typed: dropped
    EXPECT_EQ(ids(), QStringList({"2", "9", "3"}));
    EXPECT_EQ(FTable.RecordCount(), 3);
}

TEST_F(ResultGrid, EachSelectionModeCopiesItsText)
{
    // The clipboard gets the system's line breaks.
    const QString lf = QStringLiteral("\n");
    FOptions.SelectColumn(1);
    EXPECT_TRUE(FModel.ColumnMarked(1));
    EXPECT_FALSE(FModel.ColumnMarked(0));
    FOptions.CopyToClipboard();
    EXPECT_EQ(FClipboard, "NAME" + lf + "ann" + lf + "bob" + lf + lf);

    FOptions.SelectRow(2);
    EXPECT_TRUE(FModel.Options().testFlag(dgRowSelect));
    EXPECT_FALSE(FModel.ColumnMarked(1));
    FOptions.CopyToClipboard();
    EXPECT_EQ(FClipboard, QStringLiteral("2\tbob"));

    FOptions.SelectCell(0, 2);
    EXPECT_FALSE(FModel.Options().testFlag(dgRowSelect));
    FOptions.CopyToClipboard();
    EXPECT_EQ(FClipboard, QStringLiteral("3"));
    FOptions.SelectCell(1, 2); // an empty value replaces the text copied before
    FOptions.CopyToClipboard();
    EXPECT_EQ(FClipboard, QString());
    FOptions.SetCurrentRow(0); // moved by the keyboard: the copy follows
    FOptions.CopyToClipboard();
    EXPECT_EQ(FClipboard, QStringLiteral("ann"));
    // A column beyond those of the result shown (chosen in an earlier, wider one) copies nothing.
    FOptions.SelectColumn(2);
    FOptions.CopyToClipboard();
    EXPECT_EQ(FClipboard, QStringLiteral("ann"));
    FOptions.SelectCell(2, 0);
    FOptions.CopyToClipboard();
    EXPECT_EQ(FClipboard, QStringLiteral("ann"));

    FOptions.SelectRow(1);
    FOptions.SelectAll();
    EXPECT_FALSE(FModel.Options().testFlag(dgRowSelect));
    EXPECT_TRUE(FModel.ColumnMarked(0) && FModel.ColumnMarked(1));
    FTable.SetRecNo(2);
    FOptions.CopyToClipboard();
    EXPECT_EQ(FClipboard, "ID\tNAME" + lf + "1\tann" + lf + "2\tbob" + lf + "3\t" + lf);
    // The copies put the dataset back where it stood.
    EXPECT_EQ(FTable.RecNo(), 2);

    // The new row, not posted yet, copies what was typed into it.
    FModel.InsertNewRow(1);
    ASSERT_TRUE(FModel.setData(FModel.index(1, 1), QStringLiteral("new")));
    FOptions.SelectRow(2); // the row chosen on the indicator, counted from 1
    FOptions.CopyToClipboard();
    EXPECT_EQ(FClipboard, QStringLiteral("\tnew"));
    FOptions.SelectCell(1, 1);
    FOptions.CopyToClipboard();
    EXPECT_EQ(FClipboard, QStringLiteral("new"));
    FModel.CancelNewRow();
}

TEST_F(ResultGrid, CopyWithoutSelectionOrRecordsLeavesTheClipboard)
{
    FOptions.CopyToClipboard();
    EXPECT_EQ(FClipboard, QStringLiteral("untouched"));
    FOptions.SelectAll();
    while (!FTable.IsEmpty())
        FTable.Delete();
    FModel.Reset();
    FOptions.CopyToClipboard();
    EXPECT_EQ(FClipboard, QStringLiteral("untouched"));
}

TEST(ResultGridIndicator, WidthFitsTheDigitsOfTheRecordNumber)
{
    const struct
    {
        int recordNumber, pointSize, width;
    } cases[] = {{1, 8, 19}, {999, 8, 35}, {1000, 8, 43}, {1000000, 9, 74}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.recordNumber);
        EXPECT_EQ(NeededIndicatorWidth(c.recordNumber, c.pointSize), c.width);
    }
}
