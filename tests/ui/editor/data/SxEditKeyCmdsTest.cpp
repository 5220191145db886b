/*
 * Checks the keyboard side of the editor: command names against numbers, the packing of a key and
 * its modifiers into one shortcut value, the keystroke table, and the handler chains that see
 * input first. Most table tests start from a fresh default table, change it through the setters
 * and look the result up again by key, by pair or by index. The storage tests split a table into
 * added and removed bindings against a reference, and read those differences back into a new
 * default table. The handler tests record the order of calls in a vector and use a null sender,
 * which their handlers never touch.
 */
#include "ui/editor/data/SxEditKeyCmds.h"

#include "SxEditTestHost.h"

#include <QSet>

#include <gtest/gtest.h>

#include <set>
#include <tuple>
#include <vector>

using namespace tolvane;

namespace {

// Lookups match the modifiers exactly, so this mask is a different binding from ssCtrl alone:
// Ctrl+Z finds ecUndo and Shift+Ctrl+Z finds ecRedo.
constexpr TShiftState shiftCtrl = ssShift | ssCtrl;

// Returned by value, so a test can edit its table without changing what another test sees.
TSxEditKeyStrokes Defaults()
{
    TSxEditKeyStrokes strokes;
    strokes.LoadDefaults();
    return strokes;
}

} // namespace

TEST(SxEditCommandNames, LookUpsBothWays)
{
    // The odd casing of "ECUNDO" and "ecselectall" is deliberate: a name has to be found whatever
    // its case.
    const struct
    {
        const char *name;
        int value;
    } known[] = {{"ecNone", 0},           {"ECUNDO", 601},           {"ecselectall", 199},
                 {"ecCopy", 201},         {"ecUserFirst", 1001},     {"ecContextHelp", 490},
                 {"ecGotoMarker9", 310},  {"ecSetMarker0", 351},     {"ecString", 630},
                 {"ecImeStr", 550},       {"ecAutoCompletion", 650}, {"ecToggleCaseBlock", 627}};
    for (const auto &c : known) {
        SCOPED_TRACE(c.name);
        // No known command has the number -1, so a lookup that reports success without writing the
        // value fails below.
        int value = -1;
        ASSERT_TRUE(CommandFromName(QString::fromLatin1(c.name), value));
        EXPECT_EQ(value, c.value);
        QString name;
        ASSERT_TRUE(CommandToName(c.value, name));
        // The name comes back in the table's own spelling, which for "ECUNDO" differs from the
        // input, so case is ignored here too.
        EXPECT_EQ(name.compare(QString::fromLatin1(c.name), Qt::CaseInsensitive), 0);
    }
    // A failed lookup must leave the output argument as it was; 7 and "kept" would show a stray
    // write.
    int value = 7;
    EXPECT_FALSE(CommandFromName(QStringLiteral("ecNoSuchCommand"), value));
    EXPECT_EQ(value, 7);
    QString name = QStringLiteral("kept");
    EXPECT_FALSE(CommandToName(624, name));
    EXPECT_EQ(name, QStringLiteral("kept"));
}

TEST(SxEditCommandNames, TextIsTheNameOrTheNumber)
{
    EXPECT_EQ(CommandToText(ecSelectAll), QStringLiteral("ecSelectAll"));
    // Numbers without a table entry become decimal text. 1001 has the name ecUserFirst, but 1002
    // has none.
    EXPECT_EQ(CommandToText(1002), QStringLiteral("1002"));
    EXPECT_EQ(CommandToText(100), QStringLiteral("100"));
}

TEST(SxEditCommandNames, TableHasEveryNumberOnceUnderItsOwnName)
{
    // A repeated number or name would make its set smaller than 101. Names are lowered first
    // because two that differ in case alone would be the same name to the lookup.
    QSet<int> values;
    QSet<QString> names;
    for (const auto &entry : SxEditorCommandNames) {
        values.insert(entry.Value);
        names.insert(QString::fromLatin1(entry.Name).toLower());
    }
    EXPECT_EQ(values.size(), 101);
    EXPECT_EQ(names.size(), 101);
    // The search order puts the user range between the completion and help entries.
    EXPECT_EQ(SxEditorCommandNames[71].Value, ecUserFirst);
    EXPECT_EQ(SxEditorCommandNames[52].Value, ecCopy);
}

TEST(SxEditShortCuts, TextNamesModifiersAndKeys)
{
    const struct
    {
        TKey key;
        TShiftState shift;
        const char *text;
    } cases[] = {
        {'A', ssCtrl, "Ctrl+A"},
        {'Z', shiftCtrl, "Shift+Ctrl+Z"},
        {VK_BACK, ssShift | ssAlt, "Shift+Alt+Backspace"},
        {'5', ssCtrl, "Ctrl+5"},
        {VK_F1, 0, "F1"},
        {VK_F12, ssAlt, "Alt+F12"},
        {VK_NEXT, shiftCtrl, "Shift+Ctrl+PgDn"},
        {VK_INSERT, ssShift, "Shift+Ins"},
        {VK_DELETE, 0, "Del"},
        {VK_RETURN, 0, "Enter"},
        {VK_HOME, ssCtrl | ssAlt, "Ctrl+Alt+Home"},
        {VK_SPACE, ssCtrl, "Ctrl+Space"},
        {VK_NUMPAD0 + 3, ssAlt, "Alt+Num 3"},
        {0, ssCtrl, ""},
    };
    // Every case runs both ways: key and modifiers are packed and turned into text, then unpacked
    // again. In the last case key 0 gives an empty text although Ctrl is set, and Ctrl still
    // survives the round trip.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const TShortCut shortCut = ShortCut(c.key, c.shift);
        EXPECT_EQ(ShortCutToText(shortCut), QString::fromLatin1(c.text));
        // Start values that match none of the cases, so ShortCutToKey has to write both outputs.
        TKey key = 0xFFFF;
        TShiftState shift = 0xFF;
        ShortCutToKey(shortCut, key, shift);
        EXPECT_EQ(key, c.key);
        EXPECT_EQ(shift, c.shift);
    }
    // The platform's meaning: the key code with Shift 0x2000, Ctrl 0x4000 and Alt 0x8000.
    EXPECT_EQ(ShortCut(VK_DOWN, ssAlt), VK_DOWN | 0x8000);
    // Modifier bits add up: 0x2000 for Shift and 0x4000 for Ctrl make 0x6000.
    EXPECT_EQ(ShortCut('Z', ssShift | ssCtrl), 'Z' | 0x6000);
}

TEST(SxEditKeyStrokes, DefaultsFindTheirCommands)
{
    const TSxEditKeyStrokes strokes = Defaults();
    EXPECT_EQ(strokes.Count(), 82);
    const struct
    {
        int key;
        TShiftState shift;
        TSxEditorCommand command;
    } cases[] = {
        {'Z', ssCtrl, ecUndo},
        {'Z', shiftCtrl, ecRedo},
        {VK_BACK, ssAlt, ecUndo},
        {VK_BACK, ssShift | ssAlt, ecRedo},
        {VK_INSERT, ssCtrl, ecCopy},
        {VK_DELETE, ssShift, ecCut},
        {VK_UP, ssCtrl, ecScrollUp},
        {VK_END, shiftCtrl, ecSelEditorBottom},
        {VK_RETURN, ssShift, ecLineBreak},
        {'M', ssCtrl, ecLineBreak},
        {'C', shiftCtrl, ecColumnSelect},
        {'0', ssCtrl, ecGotoMarker0},
        {'7', ssCtrl, ecGotoMarker7},
        {'9', shiftCtrl, ecSetMarker9},
        {VK_F1, 0, ecContextHelp},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(CommandToText(c.command).toStdString());
        const int index = strokes.FindKey(c.key, c.shift);
        // Stops the test on -1, which must not reach Items as an index.
        ASSERT_GE(index, 0);
        EXPECT_EQ(strokes.Items(index).Command(), c.command);
    }
    // Both keys are bound with other modifiers, Up with Ctrl and Delete with Shift, so a near
    // match must not count as a hit.
    EXPECT_EQ(strokes.FindKey(VK_UP, shiftCtrl), -1);
    EXPECT_EQ(strokes.FindKey(VK_DELETE, ssCtrl), -1);
}

TEST(SxEditKeyStrokes, DefaultsComeInTheirOrderWithoutDuplicates)
{
    const TSxEditKeyStrokes strokes = Defaults();
    // Samples at the borders of the groups. The ten digits with Ctrl take 58 to 67, the ten with
    // Shift+Ctrl take 68 to 77, and 'N' follows at 78; index 81 is the last of the 82 entries.
    const struct
    {
        int index;
        int key;
        TShiftState shift;
    } order[] = {
        {0, VK_UP, 0},         {2, VK_UP, ssCtrl},       {29, VK_END, shiftCtrl},
        {30, VK_INSERT, 0},    {31, VK_INSERT, ssCtrl},  {32, VK_DELETE, ssShift},
        {33, VK_INSERT, ssShift}, {34, VK_DELETE, 0},    {39, VK_BACK, ssShift | ssAlt},
        {44, VK_F1, 0},        {45, 'A', ssCtrl},       {57, 'Z', shiftCtrl},
        {58, '0', ssCtrl},    {68, '0', shiftCtrl},    {78, 'N', shiftCtrl},
        {81, 'B', shiftCtrl},
    };
    for (const auto &c : order) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(strokes.Items(c.index).Key(), c.key);
        EXPECT_EQ(strokes.Items(c.index).Shift(), c.shift);
    }
    QSet<TShortCut> seen;
    for (int i = 0; i < strokes.Count(); ++i) {
        // With no second key in any default, the first shortcut alone identifies a binding, which
        // lets the set below find duplicates.
        EXPECT_EQ(strokes.Items(i).Key2(), 0);
        seen.insert(strokes.Items(i).ShortCut());
    }
    EXPECT_EQ(seen.size(), strokes.Count());
}

TEST(SxEditKeyStrokes, DuplicateShortcutPairIsRefusedAndLeavesTheKeystroke)
{
    TSxEditKeyStrokes strokes = Defaults();
    const int copy = strokes.FindKey('C', ssCtrl);
    const TShortCut ctrlC = ShortCut('C', ssCtrl);
    auto &other = strokes.Add();
    other.SetShortCut(ShortCut('Q', ssCtrl));
    // Caught by hand instead of with EXPECT_THROW because the message is checked as well.
    try {
        other.SetShortCut(ctrlC);
        FAIL() << "no error";
    } catch (const ESxKeyError &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Shortcut already exists"));
    }
    // The refused call must not have half applied: the old shortcut is still there.
    EXPECT_EQ(other.ShortCut(), ShortCut('Q', ssCtrl));
    // The keystroke that has the pair may set it again.
    EXPECT_NO_THROW(strokes.Items(copy).SetShortCut(ctrlC));
    // A different second key makes a different pair.
    other.SetShortCut2(ShortCut('K', ssCtrl));
    // This works because the second key was set first. With it still 0, the pair would be Ctrl+C
    // alone, which the default copy binding holds.
    EXPECT_NO_THROW(other.SetShortCut(ctrlC));
    EXPECT_EQ(strokes.FindShortcutPair(ctrlC, ShortCut('K', ssCtrl)), strokes.IndexOf(&other));
    EXPECT_EQ(strokes.FindKeyPair('C', ssCtrl, 'K', ssCtrl), strokes.IndexOf(&other));
    // FindKey sees single keys only: the chord does not shadow the Ctrl+C binding.
    EXPECT_EQ(strokes.FindKey('C', ssCtrl), copy);
    // Both halves of a chord are checked.
    auto &third = strokes.Add();
    // The pair without a first key is free, so this call passes; adding Ctrl+C then completes the
    // chord that the earlier keystroke owns, and is refused.
    third.SetShortCut2(ShortCut('K', ssCtrl));
    EXPECT_THROW(third.SetShortCut(ctrlC), ESxKeyError);
    EXPECT_EQ(third.ShortCut(), 0);
    auto &fourth = strokes.Add();
    fourth.SetKey('C'); // the key setters do not check
    fourth.SetShift(ssCtrl);
    // The key setters have just made a second plain Ctrl+C, which SetShortCut would have refused.
    // That leaves the second half as the one step under test: adding Ctrl+K would repeat the
    // existing chord.
    EXPECT_THROW(fourth.SetShortCut2(ShortCut('K', ssCtrl)), ESxKeyError);
    EXPECT_EQ(fourth.ShortCut2(), 0);
}

TEST(SxEditKeyStrokes, DisplayNameShowsCommandAndKeys)
{
    TSxEditKeyStrokes strokes = Defaults();
    EXPECT_EQ(strokes.Items(strokes.FindKey('A', ssCtrl)).GetDisplayName(),
              QStringLiteral("ecSelectAll - Ctrl+A"));
    auto &chord = strokes.Add();
    // A number without a name, so the display name starts with "1005"; the second key follows the
    // first after a space.
    chord.SetCommand(1005);
    chord.SetShortCut(ShortCut('K', ssCtrl));
    chord.SetShortCut2(ShortCut('B', 0));
    EXPECT_EQ(chord.GetDisplayName(), QStringLiteral("1005 - Ctrl+K B"));
}

TEST(SxEditKeyStrokes, AssignCopiesEveryKeystrokeInOrder)
{
    const TSxEditKeyStrokes source = Defaults();
    TSxEditKeyStrokes target;
    // An entry that must vanish: Assign replaces the old content, and if it appended instead, the
    // count would be one too high.
    target.AddKey(ecUndo, 'Q', ssAlt);
    target.Assign(source);
    ASSERT_EQ(target.Count(), source.Count());
    for (int i = 0; i < source.Count(); ++i) {
        EXPECT_EQ(target.Items(i).GetDisplayName(), source.Items(i).GetDisplayName());
        // Different addresses show that the keystrokes were copied and are not shared between the
        // tables.
        EXPECT_NE(&target.Items(i), &source.Items(i));
    }
    // The copies belong to the new table: its duplicate check sees them.
    auto &extra = target.Add();
    EXPECT_THROW(extra.SetShortCut(ShortCut('V', ssCtrl)), ESxKeyError);
}

namespace {

using TBinding = std::tuple<TSxEditorCommand, TShortCut, TShortCut>;

// Collects the bindings without their order. A set also swallows duplicates, so callers that care
// about them must compare Count as well.
std::set<TBinding> Bindings(const TSxEditKeyStrokes &table)
{
    std::set<TBinding> bindings;
    for (int i = 0; i < table.Count(); ++i) {
        const TSxEditKeyStroke &item = table.Items(i);
        bindings.insert({item.Command(), item.ShortCut(), item.ShortCut2()});
    }
    return bindings;
}

// Finds the keystroke that has the shortcut as a single key, with 0 for no second key. The
// shortcut must be bound, since the index goes to Items unchecked.
TSxEditKeyStroke &Bound(TSxEditKeyStrokes &table, TShortCut shortCut)
{
    return table.Items(table.FindShortcutPair(shortCut, 0));
}

} // namespace

// A stored form keeps only the differences from the reference and reads them back into it.
TEST(SxEditKeyStrokes, StoredDifferencesRebuildTheTable)
{
    const TShortCut ctrlA = ShortCut('A', ssCtrl), ctrlC = ShortCut('C', ssCtrl);
    const TShortCut ctrlQ = ShortCut('Q', ssCtrl), ctrlW = ShortCut('W', ssCtrl);
    const struct
    {
        const char *name;
        std::function<void(TSxEditKeyStrokes &)> edit;
        // The differences expected against the defaults. The command is part of a binding, so
        // giving Ctrl+C to ecUndo counts twice: the ecUndo binding is added and the ecCopy binding
        // is removed.
        std::set<TBinding> added, removed;
    } cases[] = {
        {"unchanged", [](TSxEditKeyStrokes &) {}, {}, {}},
        {"a binding removed",
         [&](TSxEditKeyStrokes &t) {
             // The binding is dropped by copying all the others to a second table and assigning
             // that back.
             TSxEditKeyStrokes rest;
             for (int i = 0; i < t.Count(); ++i) {
                 if (t.Items(i).ShortCut() != ctrlA)
                     rest.Add().Assign(t.Items(i));
             }
             t.Assign(rest);
         },
         {},
         {{ecSelectAll, ctrlA, 0}}},
        {"a key bound to another command",
         [&](TSxEditKeyStrokes &t) { Bound(t, ctrlC).SetCommand(ecUndo); },
         {{ecUndo, ctrlC, 0}},
         {{ecCopy, ctrlC, 0}}},
        {"a two-key binding added",
         [&](TSxEditKeyStrokes &t) {
             TSxEditKeyStroke &item = t.Add();
             item.SetCommand(ecSelectAll);
             item.SetShortCut(ctrlQ);
             item.SetShortCut2(ctrlW);
         },
         {{ecSelectAll, ctrlQ, ctrlW}},
         {}},
    };
    const TSxEditKeyStrokes reference = Defaults();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TSxEditKeyStrokes table = Defaults();
        c.edit(table);
        const auto added = table.AddedKeystrokes(reference);
        const auto removed = table.RemovedKeystrokes(reference);
        EXPECT_EQ(Bindings(*added), c.added);
        EXPECT_EQ(Bindings(*removed), c.removed);

        TSxEditKeyStrokes read = Defaults();
        // Removals are read first, so Ctrl+C is taken from ecCopy before the added ecUndo binding
        // claims it.
        read.ReadRemovedKeystrokes(*removed);
        read.ReadAddedKeystrokes(*added);
        EXPECT_EQ(Bindings(read), Bindings(table));
        // Catches a binding that was read twice, which the comparison of sets would hide.
        EXPECT_EQ(read.Count(), table.Count());
    }
}

TEST(SxEditKeyStrokes, ReadRemovedFreesOnlyABindingWithTheSameCommand)
{
    TSxEditKeyStrokes removed;
    removed.AddKey(ecUndo, 'C', ssCtrl); // Ctrl+C is bound to ecCopy
    removed.AddKey(ecSelectAll, 'A', ssCtrl);
    removed.AddKey(ecCopy, 'J', ssCtrl); // unbound
    TSxEditKeyStrokes table = Defaults();
    const int before = table.Count();
    table.ReadRemovedKeystrokes(removed);
    // Of the three entries just Ctrl+A matches in both key and command, so one keystroke goes.
    // Ctrl+C stays because the entry names ecUndo, and Ctrl+J has nothing to remove.
    EXPECT_EQ(table.Count(), before - 1);
    EXPECT_GE(table.FindKey('C', ssCtrl), 0);
    EXPECT_LT(table.FindKey('A', ssCtrl), 0);
}

TEST(SxEditKeyStrokes, EditorStoresKeystrokesOnlyWhenTheyDifferFromTheReference)
{
    test::TSxEditTestHost edit;
    // Without an ancestor the reference is the default table, which a new editor matches.
    EXPECT_FALSE(edit.KeystrokesStored(nullptr));
    edit.Keystrokes().AddKey(ecSelectAll, 'Q', ssCtrl);
    EXPECT_TRUE(edit.KeystrokesStored(nullptr));
    EXPECT_EQ(edit.Keystrokes().AddedKeystrokes(*edit.KeystrokesReference(nullptr))->Count(), 1);

    test::TSxEditTestHost ancestor;
    ancestor.SetKeystrokes(&edit.Keystrokes());
    // The ancestor now has the same extra Ctrl+Q, so nothing differs from it and nothing needs
    // storing.
    EXPECT_FALSE(edit.KeystrokesStored(&ancestor));
    ancestor.ResetDefaultKeystrokes();
    // The reset takes Ctrl+Q from the ancestor but not from the editor, so the two must hold
    // separate tables after SetKeystrokes.
    EXPECT_TRUE(edit.KeystrokesStored(&ancestor));
}

TEST(SxEditKbdHandler, KeyHandlersRunLastFirstUntilTheKeyIsUsed)
{
    TSxEditKbdHandler handler;
    std::vector<int> calls;
    handler.KeyDownHandlers.Add([&](TCustomSxEdit *, TKey &, TShiftState) { calls.push_back(1); });
    handler.KeyDownHandlers.Add([&](TCustomSxEdit *, TKey &key, TShiftState) {
        calls.push_back(2);
        key = 0;
    });
    handler.KeyDownHandlers.Add([&](TCustomSxEdit *, TKey &, TShiftState) { calls.push_back(3); });
    TKey key = 'A';
    handler.RunKeyDown(nullptr, key, 0);
    // The handler added last runs first. The second one sets the key to 0, which marks it as used
    // and ends the chain before the first handler; the caller sees the 0 through the reference.
    EXPECT_EQ(calls, (std::vector<int>{3, 2}));
    EXPECT_EQ(key, 0);

    calls.clear();
    handler.KeyPressHandlers.Add([&](TCustomSxEdit *, QChar &) { calls.push_back(1); });
    handler.KeyPressHandlers.Add([&](TCustomSxEdit *, QChar &c) {
        calls.push_back(2);
        // For a typed character the null QChar plays the part that key 0 plays above.
        c = QChar();
    });
    QChar c = u'x';
    handler.RunKeyPress(nullptr, c);
    EXPECT_EQ(calls, (std::vector<int>{2}));
}

TEST(SxEditKbdHandler, MouseHandlersAllRunAndReentryIsIgnored)
{
    TSxEditKbdHandler handler;
    std::vector<int> calls;
    handler.MouseDownHandlers.Add(
        [&](TCustomSxEdit *, TMouseButton, TShiftState, int, int) { calls.push_back(1); });
    handler.MouseDownHandlers.Add([&](TCustomSxEdit *sender, TMouseButton button,
                                      TShiftState shift, int x, int y) {
        calls.push_back(2);
        // Without the guard this call would start the chain again from inside itself and never
        // end.
        handler.RunMouseDown(sender, button, shift, x, y); // fed back: ignored
    });
    handler.RunMouseDown(nullptr, mbLeft, 0, 3, 4);
    EXPECT_EQ(calls, (std::vector<int>{2, 1}));

    // The flag is cleared when a handler raises.
    handler.KeyUpHandlers.Add([&](TCustomSxEdit *, TKey &, TShiftState) {
        calls.push_back(9);
        throw ESxError(QStringLiteral("boom"));
    });
    TKey key = 'B';
    EXPECT_THROW(handler.RunKeyUp(nullptr, key, 0), ESxError);
    // The second call is the real check: with the flag still set it would be ignored as re-entry
    // and throw nothing.
    EXPECT_THROW(handler.RunKeyUp(nullptr, key, 0), ESxError);

    int cursor = 0;
    handler.MouseCursorHandlers.Add(
        [](TCustomSxEdit *, const TBufferCoord &position, int &c) { c = position.Line; });
    handler.RunMouseCursor(nullptr, BufferCoord(1, -4), cursor);
    // The handler gets the position unclamped, even with a negative line, and its result comes
    // back through the reference.
    EXPECT_EQ(cursor, -4);
}
