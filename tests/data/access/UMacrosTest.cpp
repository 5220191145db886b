/*
 * The tests drive TMacros, which collects the &name references of an SQL text with Scan and puts
 * values in their place with Expand. Scan is called before macros are looked up, since it creates
 * them in text order; a rescan keeps the items whose names are still in the text. Changes reach
 * the owner through the OnChanged callback. Further tests cover the error for a missing macro,
 * copying between update-statement sets, and reading macro values from an older binary property
 * through a TPropertyReader.
 */
#include "data/access/components/UMacros.h"

#include "data/access/components/UDADataSet.h"
#include "data/access/components/UDASQL.h"
#include "data/access/components/UDAUpdateSQL.h"
#include "ErrorMessage.h"
#include "platform/UFiler.h"
#include "platform/dataset/UDatabaseError.h"

#include <QList>
#include <QStringList>
#include "QStringPrinter.h"

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// The names come in item order and in the spelling each item holds, so a comparison checks order
// and case as well as presence.
QStringList Names(const TMacros &macros)
{
    QStringList names;
    for (int i = 0; i < macros.Count(); ++i)
        names << macros.GetItem(i)->Name;
    return names;
}

// One record of the older binary form: the name with a 1-byte length, the value (UTF-8) with a
// 2-byte length, and the active flag of the 'd' form when given.
QByteArray Record(const QByteArray &name, const QByteArray &value, int active = -1)
{
    // Lengths count bytes, not characters, so a UTF-8 value is counted after encoding.
    QByteArray bytes;
    bytes.append(char(name.size())).append(name);
    // The low byte of the value's length goes first: 6 bytes give 06 00, and 1001 bytes give E9
    // 03.
    bytes.append(char(value.size() & 0xff)).append(char(value.size() >> 8)).append(value);
    // Only a negative argument leaves the flag out, so both 0 and 1 are written as a byte.
    if (active >= 0)
        bytes.append(char(active));
    return bytes;
}

} // namespace

TEST(TMacros, ScanFindsReferencesOutsideStringsInOrder)
{
    // Names that differ only in case give one macro with the first spelling, so "&TAB, &tab"
    // yields just TAB. An ampersand followed by a space starts no reference, and a reserved word
    // such as select is still accepted as a name.
    const struct
    {
        const char *sql;
        QStringList names;
    } cases[] = {
        {"SELECT * FROM &tab WHERE &cond", {"tab", "cond"}},
        {"SELECT 'a&b' FROM T", {}},
        {"SELECT * FROM &TAB, &tab", {"TAB"}},
        {"SELECT &select, & x FROM T", {"select"}},
        {"SELECT 1 -- &c\n/* &d */", {}},
        {"SELECT &1 FROM T", {}}, // the SQL lexer allows no number as a macro name
        {"SELECT 1", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        // A new object for each row keeps the macros of the previous text out of the comparison.
        TMacros macros;
        macros.Scan(QString::fromUtf8(c.sql));
        EXPECT_EQ(Names(macros), c.names);
    }
}

TEST(TMacros, ExpandReplacesReferencesAndKeepsTheRest)
{
    TMacros macros;
    const QString sql = QStringLiteral("SELECT * FROM &tab WHERE &cond");
    macros.Scan(sql);
    // The lookup ignores case: TAB finds the macro scanned as tab. Since cond has no value yet, it
    // expands to nothing and the space before it stays.
    macros.FindMacro(QStringLiteral("TAB"))->SetValue(QStringLiteral("ORDERS"));
    EXPECT_EQ(macros.Expand(sql), QStringLiteral("SELECT * FROM ORDERS WHERE "));

    macros.MacroByName(QStringLiteral("cond"))->SetValue(QStringLiteral("ID = 1"));
    EXPECT_EQ(macros.Expand(sql), QStringLiteral("SELECT * FROM ORDERS WHERE ID = 1"));
    // Item 1 is cond, the second reference of the scanned text. While inactive it expands to
    // nothing although a value was set.
    macros.GetItem(1)->SetActive(false);
    EXPECT_EQ(macros.Expand(sql), QStringLiteral("SELECT * FROM ORDERS WHERE "));

    // Expand also takes a text other than the scanned one. An unknown &none becomes empty text,
    // which leaves two spaces before FROM, while the string, the comment and the lone ampersand
    // stay as they are.
    EXPECT_EQ(macros.Expand(QStringLiteral("SELECT 'a&tab' /* &tab */, & 1, &none FROM &TAB")),
              QStringLiteral("SELECT 'a&tab' /* &tab */, & 1,  FROM ORDERS"));
    // A text without references must come back unchanged, line ends included.
    const QString plain = QStringLiteral("no macro\r\n here");
    EXPECT_EQ(macros.Expand(plain), plain);
}

TEST(TMacros, RescanKeepsValuesAndTellsTheOwnerOnlyOfChanges)
{
    TMacros macros;
    QList<TMacro *> changes;
    // Each notification adds one entry to the list, so its size counts the notices and its last
    // entry tells which item was passed.
    macros.OnChanged = [&](TMacro *item) { changes << item; };
    macros.Scan(QStringLiteral("SELECT * FROM &tab WHERE &cond"));
    // Finding two new macros at once gives one notification, not one for each macro.
    ASSERT_EQ(changes.size(), 1);
    TMacro *tab = macros.GetItem(0);
    tab->SetValue(QStringLiteral("T1"));
    tab->SetValue(QStringLiteral("T1")); // the same value notifies nothing
    // Assigning Name notifies nobody: the count stays at 2, one from the scan and one from the
    // first SetValue.
    tab->Name = QStringLiteral("renamed back below");
    tab->Name = QStringLiteral("tab");
    EXPECT_EQ(changes.size(), 2);
    EXPECT_EQ(changes.back(), tab);

    changes.clear();
    macros.Scan(QStringLiteral("SELECT *\nFROM &tab\nWHERE &cond")); // the same references
    EXPECT_TRUE(changes.isEmpty());
    // The same pointer means that the item itself survived the rescan, so a pointer held by a
    // caller stays usable while the name remains in the text.
    EXPECT_EQ(macros.GetItem(0), tab);
    // A reference in another case is the same macro, which keeps its own name.
    macros.Scan(QStringLiteral("SELECT * FROM &TAB WHERE &Cond"));
    EXPECT_TRUE(changes.isEmpty());
    EXPECT_EQ(macros.GetItem(0), tab);
    EXPECT_EQ(Names(macros), QStringList({"tab", "cond"}));

    macros.Scan(QStringLiteral("SELECT * FROM &cond, &tab")); // another order
    // The items follow the order of the new text, while the value T1 moves along with its name.
    EXPECT_EQ(Names(macros), QStringList({"cond", "tab"}));
    EXPECT_EQ(macros.FindMacro(QStringLiteral("tab"))->Value(), QStringLiteral("T1"));
    macros.Scan(QStringLiteral("SELECT * FROM &tab"));
    EXPECT_EQ(Names(macros), QStringList({"tab"}));
    macros.Scan(QStringLiteral("SELECT 1"));
    EXPECT_EQ(macros.Count(), 0);
    // Three notices since the list was cleared: the new order, the removal of cond and the removal
    // of tab.
    EXPECT_EQ(changes.size(), 3);

    try {
        // After the last scan no macro is left, so MacroByName must raise.
        macros.MacroByName(QStringLiteral("tab"));
        ADD_FAILURE();
    } catch (const EDatabaseError &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Macro tab not found"));
    }
}

// The error text starts with the data set's name when it has one; an unnamed data set and a
// command give the bare message.
TEST(TMacros, AMissingMacroIsReportedForTheComponentHoldingTheStatement)
{
    TCustomDADataSet named(QStringLiteral("Orders"));
    TCustomDADataSet unnamed;
    TCustomDASQL command;
    const struct
    {
        // These point into the components declared above, which therefore have to outlive the
        // table.
        TMacros *macros;
        const char *message;
    } cases[] = {{&named.Macros(), "Orders: Macro cond not found"},
                 {&unnamed.Macros(), "Macro cond not found"},
                 {&command.Macros(), "Macro cond not found"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        c.macros->Scan(QStringLiteral("SELECT * FROM &tab"));
        // A successful lookup in another case shows that the scan reached this component's own
        // macros before the missing name is tried.
        EXPECT_EQ(c.macros->MacroByName(QStringLiteral("TAB"))->Name, QStringLiteral("tab"));
        EXPECT_EQ(test::MessageOf([&] { c.macros->MacroByName(QStringLiteral("cond")); }),
                  QString::fromUtf8(c.message));
    }
}

TEST(TMacros, AssignAndEquality)
{
    TMacros source;
    source.Scan(QStringLiteral("&a &b"));
    source.GetItem(1)->SetValue(QStringLiteral("x"));
    TMacros copy;
    int notified = 0;
    copy.OnChanged = [&](TMacro *) { ++notified; };
    copy.Assign(source);
    EXPECT_EQ(notified, 1); // one notice for the whole assignment
    EXPECT_TRUE(copy.IsEqual(source));
    // Only the active flag differs now, so equality has to compare it along with names and values.
    copy.GetItem(1)->SetActive(false);
    EXPECT_FALSE(copy.IsEqual(source));
}

TEST(TCustomDAUpdateSQL, StatementsByKindAndAssignLeavesTheLockStatement)
{
    TCustomDAUpdateSQL source;
    const TStatementType types[] = {stInsert, stUpdate, stDelete, stLock, stRefresh};
    // Each text carries the number of its statement type, so the checks below show which type a
    // kind maps to: ukModify gives "statement 2", the text stored under stUpdate.
    for (TStatementType type : types)
        source.SetSQL(type, QStringLiteral("statement %1").arg(int(type)));
    EXPECT_EQ(source.GetSQL(ukModify), QStringLiteral("statement 2"));
    EXPECT_EQ(source.GetSQL(ukInsert), QStringLiteral("statement 1"));
    EXPECT_EQ(source.GetSQL(ukDelete), QStringLiteral("statement 3"));
    // A type that was never set reads as an empty text rather than raising.
    EXPECT_EQ(source.SQL(stRecCount), QString());

    TCustomDAUpdateSQL target;
    // The target gets its lock statement before the assignment, so that overwriting it would show.
    target.SetSQL(stLock, QStringLiteral("own lock"));
    source.AssignTo(target);
    EXPECT_EQ(target.InsertSQL(), source.InsertSQL());
    EXPECT_EQ(target.ModifySQL(), source.ModifySQL());
    EXPECT_EQ(target.DeleteSQL(), source.DeleteSQL());
    EXPECT_EQ(target.RefreshSQL(), source.RefreshSQL());
    EXPECT_EQ(target.LockSQL(), QStringLiteral("own lock"));
}

// Records are applied one after another, and a failure does not undo those already read: with
// "nope" as the second record, tab still holds A.
TEST(TMacros, TheOlderBinaryFormSetsTheValuesOfTheMacrosByName)
{
    // The plain form leads with one byte; the flagged form leads with 'd' and a second byte, and
    // each of its records ends in an active flag.
    const QByteArray plain("\x01");
    const QByteArray flagged("d\x07");
    // In "ends in a value" the full cond record has 1 + 4 + 2 + 4 = 11 bytes. Cutting it to 7
    // leaves the name and the length but no byte of the value. The 1001-byte value is refused
    // although all its bytes are there.
    const struct
    {
        const char *Case;
        QByteArray Data;
        // These are the values expected after the read, also when it fails part of the way.
        const char *Tab, *Cond;
        bool TabActive;
        const char *Message; // the read's error, when it fails
    } cases[] = {
        {"plain", plain + Record("tab", "ORDERS") + Record("cond", "A > 1"), "ORDERS", "A > 1",
         true, nullptr},
        {"flags", flagged + Record("TAB", "T2", 0) + Record("Cond", "", 1), "T2", "", false,
         nullptr},
        {"UTF-8 and bytes beyond the records", plain + Record("cond", "Stra\xc3\x9f" "e") +
                                                   Record("tab", "x") + "\xff\xff",
         "x", "Stra\u00dfe", true, nullptr},
        {"unknown macro", plain + Record("tab", "A") + Record("nope", "B"), "A", "", true,
         "Macro nope not found"},
        {"ends in a value", plain + Record("tab", "A") + Record("cond", "long").left(7), "A", "",
         true, "Stream read error"},
        {"ends before the flag", flagged + Record("tab", "A"), "A", "", true,
         "Stream read error"},
        {"value beyond 1000 bytes", plain + Record("tab", QByteArray(1001, 'v')), "", "", true,
         "Stream read error"},
        {"empty", QByteArray(), "", "", true, "Stream read error"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Case);
        TMacros macros;
        macros.Scan(QStringLiteral("SELECT * FROM &tab WHERE &cond"));
        TPropertyReader reader(QStringLiteral("Data"), Variant::FromBytes(c.Data));
        // MessageOf gives "<no error>" when nothing is raised, so one comparison serves both
        // outcomes.
        EXPECT_EQ(test::MessageOf([&] { macros.DefineProperties(reader); }),
                  c.Message ? QString::fromUtf8(c.Message) : QStringLiteral("<no error>"));
        // The property counts as found even when its content cannot be read.
        EXPECT_TRUE(reader.Found());
        EXPECT_EQ(macros.GetItem(0)->Value(), QString::fromUtf8(c.Tab));
        EXPECT_EQ(macros.GetItem(1)->Value(), QString::fromUtf8(c.Cond));
        EXPECT_EQ(macros.GetItem(0)->Active(), c.TabActive);
        // No row turns cond off: its record carries flag 1, has no flag, or is never applied.
        EXPECT_TRUE(macros.GetItem(1)->Active());
    }

    // The older form is never written.
    TMacros macros;
    macros.Scan(QStringLiteral("&tab"));
    TPropertyWriter writer;
    // The same method serves reading and writing; handed a writer, it must add no property.
    macros.DefineProperties(writer);
    EXPECT_TRUE(writer.Properties().empty());
}
