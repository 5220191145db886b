#include "ui/editor/data/SxEditKeyCmds.h"

#include <QSet>

#include <gtest/gtest.h>

#include <vector>

using namespace tolvane;

namespace {

constexpr TShiftState shiftCtrl = ssShift | ssCtrl;

TSxEditKeyStrokes Defaults()
{
    TSxEditKeyStrokes strokes;
    strokes.LoadDefaults();
    return strokes;
}

} // namespace

TEST(SxEditCommandNames, LookUpsBothWays)
{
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
        int value = -1;
        ASSERT_TRUE(CommandFromName(QString::fromLatin1(c.name), value));
        EXPECT_EQ(value, c.value);
        QString name;
        ASSERT_TRUE(CommandToName(c.value, name));
        EXPECT_EQ(name.compare(QString::fromLatin1(c.name), Qt::CaseInsensitive), 0);
    }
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
    EXPECT_EQ(CommandToText(1002), QStringLiteral("1002"));
    EXPECT_EQ(CommandToText(100), QStringLiteral("100"));
}

TEST(SxEditCommandNames, TableHasEveryNumberOnceUnderItsOwnName)
{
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
        int key;
        TShiftState shift;
        const char *text;
    } cases[] = {
        {Qt::Key_A, ssCtrl, "Ctrl+A"},
        {Qt::Key_Z, shiftCtrl, "Shift+Ctrl+Z"},
        {Qt::Key_Backspace, ssShift | ssAlt, "Shift+Alt+Backspace"},
        {Qt::Key_5, ssCtrl, "Ctrl+5"},
        {Qt::Key_F1, 0, "F1"},
        {Qt::Key_F12, ssAlt, "Alt+F12"},
        {Qt::Key_PageDown, shiftCtrl, "Shift+Ctrl+PgDown"},
        {Qt::Key_Insert, ssShift, "Shift+Ins"},
        {Qt::Key_Delete, 0, "Del"},
        {Qt::Key_Return, 0, "Return"},
        {Qt::Key_Home, ssCtrl | ssAlt, "Ctrl+Alt+Home"},
        {Qt::Key_Space, ssCtrl, "Ctrl+Space"},
        {Qt::Key_Comma, ssCtrl, "Ctrl+,"},
        {0, ssCtrl, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const TShortCut shortCut = ShortCut(c.key, c.shift);
        EXPECT_EQ(ShortCutToText(shortCut), QString::fromLatin1(c.text));
        int key = -1;
        TShiftState shift = 0xFF;
        ShortCutToKey(shortCut, key, shift);
        EXPECT_EQ(key, c.key);
        EXPECT_EQ(shift, c.shift);
    }
    // The widgets' meaning: a shortcut is the combined Qt key and modifiers.
    EXPECT_EQ(ShortCut(Qt::Key_Down, ssAlt),
              QKeyCombination(Qt::AltModifier, Qt::Key_Down).toCombined());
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
        {Qt::Key_Z, ssCtrl, ecUndo},
        {Qt::Key_Z, shiftCtrl, ecRedo},
        {Qt::Key_Backspace, ssAlt, ecUndo},
        {Qt::Key_Backspace, ssShift | ssAlt, ecRedo},
        {Qt::Key_Insert, ssCtrl, ecCopy},
        {Qt::Key_Delete, ssShift, ecCut},
        {Qt::Key_Up, ssCtrl, ecScrollUp},
        {Qt::Key_End, shiftCtrl, ecSelEditorBottom},
        {Qt::Key_Return, ssShift, ecLineBreak},
        {Qt::Key_M, ssCtrl, ecLineBreak},
        {Qt::Key_C, shiftCtrl, ecColumnSelect},
        {Qt::Key_0, ssCtrl, ecGotoMarker0},
        {Qt::Key_7, ssCtrl, ecGotoMarker7},
        {Qt::Key_9, shiftCtrl, ecSetMarker9},
        {Qt::Key_F1, 0, ecContextHelp},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(CommandToText(c.command).toStdString());
        const int index = strokes.FindKey(c.key, c.shift);
        ASSERT_GE(index, 0);
        EXPECT_EQ(strokes.Items(index).Command(), c.command);
    }
    EXPECT_EQ(strokes.FindKey(Qt::Key_Up, shiftCtrl), -1);
    EXPECT_EQ(strokes.FindKey(Qt::Key_Delete, ssCtrl), -1);
}

TEST(SxEditKeyStrokes, DefaultsComeInTheirOrderWithoutDuplicates)
{
    const TSxEditKeyStrokes strokes = Defaults();
    const struct
    {
        int index;
        int key;
        TShiftState shift;
    } order[] = {
        {0, Qt::Key_Up, 0},         {2, Qt::Key_Up, ssCtrl},       {29, Qt::Key_End, shiftCtrl},
        {30, Qt::Key_Insert, 0},    {31, Qt::Key_Insert, ssCtrl},  {32, Qt::Key_Delete, ssShift},
        {33, Qt::Key_Insert, ssShift}, {34, Qt::Key_Delete, 0},    {39, Qt::Key_Backspace, ssShift | ssAlt},
        {44, Qt::Key_F1, 0},        {45, Qt::Key_A, ssCtrl},       {57, Qt::Key_Z, shiftCtrl},
        {58, Qt::Key_0, ssCtrl},    {68, Qt::Key_0, shiftCtrl},    {78, Qt::Key_N, shiftCtrl},
        {81, Qt::Key_B, shiftCtrl},
    };
    for (const auto &c : order) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(strokes.Items(c.index).Key(), c.key);
        EXPECT_EQ(strokes.Items(c.index).Shift(), c.shift);
    }
    QSet<TShortCut> seen;
    for (int i = 0; i < strokes.Count(); ++i) {
        EXPECT_EQ(strokes.Items(i).Key2(), 0);
        seen.insert(strokes.Items(i).GetShortCut());
    }
    EXPECT_EQ(seen.size(), strokes.Count());
}

TEST(SxEditKeyStrokes, DuplicateShortcutPairIsRefusedAndLeavesTheKeystroke)
{
    TSxEditKeyStrokes strokes = Defaults();
    const int copy = strokes.FindKey(Qt::Key_C, ssCtrl);
    const TShortCut ctrlC = ShortCut(Qt::Key_C, ssCtrl);
    auto &other = strokes.Add();
    other.SetShortCut(ShortCut(Qt::Key_Q, ssCtrl));
    try {
        other.SetShortCut(ctrlC);
        FAIL() << "no error";
    } catch (const ESxKeyError &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Shortcut already exists"));
    }
    EXPECT_EQ(other.GetShortCut(), ShortCut(Qt::Key_Q, ssCtrl));
    // The keystroke that has the pair may set it again.
    EXPECT_NO_THROW(strokes.Items(copy).SetShortCut(ctrlC));
    // A different second key makes a different pair.
    other.SetShortCut2(ShortCut(Qt::Key_K, ssCtrl));
    EXPECT_NO_THROW(other.SetShortCut(ctrlC));
    EXPECT_EQ(strokes.FindShortcutPair(ctrlC, ShortCut(Qt::Key_K, ssCtrl)), strokes.IndexOf(&other));
    EXPECT_EQ(strokes.FindKeyPair(Qt::Key_C, ssCtrl, Qt::Key_K, ssCtrl), strokes.IndexOf(&other));
    // FindKey sees single keys only: the chord does not shadow the Ctrl+C binding.
    EXPECT_EQ(strokes.FindKey(Qt::Key_C, ssCtrl), copy);
    // Both halves of a chord are checked.
    auto &third = strokes.Add();
    third.SetShortCut2(ShortCut(Qt::Key_K, ssCtrl));
    EXPECT_THROW(third.SetShortCut(ctrlC), ESxKeyError);
    EXPECT_EQ(third.GetShortCut(), 0);
    auto &fourth = strokes.Add();
    fourth.SetKey(Qt::Key_C); // the key setters do not check
    fourth.SetShift(ssCtrl);
    EXPECT_THROW(fourth.SetShortCut2(ShortCut(Qt::Key_K, ssCtrl)), ESxKeyError);
    EXPECT_EQ(fourth.GetShortCut2(), 0);
}

TEST(SxEditKeyStrokes, DisplayNameShowsCommandAndKeys)
{
    TSxEditKeyStrokes strokes = Defaults();
    EXPECT_EQ(strokes.Items(strokes.FindKey(Qt::Key_A, ssCtrl)).GetDisplayName(),
              QStringLiteral("ecSelectAll - Ctrl+A"));
    auto &chord = strokes.Add();
    chord.SetCommand(1005);
    chord.SetShortCut(ShortCut(Qt::Key_K, ssCtrl));
    chord.SetShortCut2(ShortCut(Qt::Key_B, 0));
    EXPECT_EQ(chord.GetDisplayName(), QStringLiteral("1005 - Ctrl+K B"));
}

TEST(SxEditKeyStrokes, AssignCopiesEveryKeystrokeInOrder)
{
    const TSxEditKeyStrokes source = Defaults();
    TSxEditKeyStrokes target;
    target.AddKey(ecUndo, Qt::Key_Q, ssAlt);
    target.Assign(source);
    ASSERT_EQ(target.Count(), source.Count());
    for (int i = 0; i < source.Count(); ++i) {
        EXPECT_EQ(target.Items(i).GetDisplayName(), source.Items(i).GetDisplayName());
        EXPECT_NE(&target.Items(i), &source.Items(i));
    }
    // The copies belong to the new table: its duplicate check sees them.
    auto &extra = target.Add();
    EXPECT_THROW(extra.SetShortCut(ShortCut(Qt::Key_V, ssCtrl)), ESxKeyError);
}

TEST(SxEditKbdHandler, KeyHandlersRunLastFirstUntilTheKeyIsUsed)
{
    TSxEditKbdHandler handler;
    std::vector<int> calls;
    handler.KeyDownHandlers.Add([&](TCustomSxEdit *, int &, TShiftState) { calls.push_back(1); });
    handler.KeyDownHandlers.Add([&](TCustomSxEdit *, int &key, TShiftState) {
        calls.push_back(2);
        key = 0;
    });
    handler.KeyDownHandlers.Add([&](TCustomSxEdit *, int &, TShiftState) { calls.push_back(3); });
    int key = Qt::Key_A;
    handler.RunKeyDown(nullptr, key, 0);
    EXPECT_EQ(calls, (std::vector<int>{3, 2}));
    EXPECT_EQ(key, 0);

    calls.clear();
    handler.KeyPressHandlers.Add([&](TCustomSxEdit *, QChar &) { calls.push_back(1); });
    handler.KeyPressHandlers.Add([&](TCustomSxEdit *, QChar &c) {
        calls.push_back(2);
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
        handler.RunMouseDown(sender, button, shift, x, y); // fed back: ignored
    });
    handler.RunMouseDown(nullptr, mbLeft, 0, 3, 4);
    EXPECT_EQ(calls, (std::vector<int>{2, 1}));

    // The flag is cleared when a handler raises.
    handler.KeyUpHandlers.Add([&](TCustomSxEdit *, int &, TShiftState) {
        calls.push_back(9);
        throw ESxError(QStringLiteral("boom"));
    });
    int key = Qt::Key_B;
    EXPECT_THROW(handler.RunKeyUp(nullptr, key, 0), ESxError);
    EXPECT_THROW(handler.RunKeyUp(nullptr, key, 0), ESxError);

    int cursor = 0;
    handler.MouseCursorHandlers.Add(
        [](TCustomSxEdit *, const TBufferCoord &position, int &c) { c = position.Line; });
    handler.RunMouseCursor(nullptr, BufferCoord(1, -4), cursor);
    EXPECT_EQ(cursor, -4);
}
