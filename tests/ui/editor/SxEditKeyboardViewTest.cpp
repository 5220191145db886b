// Keys as the window system sends them to the editor widget: characters after command keys,
// Alt with letters and with numeric-pad codes, a column block pasted and undone in each
// selection mode.
#include "SxEditKeys.h"
#include "ui/editor/SxEditView.h"

#include "tests/support/QStringPrinter.h"
#include "tests/ui/editor/data/SxEditTestClipboard.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

class SxEditKeyboardView : public testing::Test
{
protected:
    void SetUp() override
    {
        Edit.resize(600, 200);
        Edit.SetWantTabs(true);
        Edit.show();
        Edit.activateWindow();
        Edit.setFocus();
        QApplication::processEvents();
    }

    void Key(int key, Qt::KeyboardModifiers modifiers, const QString &text = QString())
    {
        test::SendKey(Edit, key, modifiers, text);
    }
    void AltNumpad(const QString &digits)
    {
        test::PressAlt(Edit);
        test::SendAltDigits(Edit, digits);
        test::ReleaseAlt(Edit);
    }
    QString Plain() const { return Edit.Text().replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }

    TSxEdit Edit;
};

TEST_F(SxEditKeyboardView, ACharacterAfterACommandKeyIsTyped)
{
    struct TStep
    {
        Qt::Key Key;  // a command key, or 0 to type Text
        QString Text;
    };
    const struct
    {
        const char *Name;
        std::vector<TStep> Steps;
        QString Expected;
    } cases[] = {
        {"left, comma", {{Qt::Key(0), "ab"}, {Qt::Key_Left, ""}, {Qt::Key(0), ","}}, "a,b"},
        {"backspace, brackets",
         {{Qt::Key(0), "fx"}, {Qt::Key_Backspace, ""}, {Qt::Key(0), "(1)"}}, "f(1)"},
        {"home, accented letter", {{Qt::Key(0), "b"}, {Qt::Key_Home, ""}, {Qt::Key(0), "\u00e9"}},
         "\u00e9b"},
        {"end, semicolon", {{Qt::Key(0), "a"}, {Qt::Key_End, ""}, {Qt::Key(0), ";"}}, "a;"},
        {"enter, comma", {{Qt::Key(0), "a"}, {Qt::Key_Return, ""}, {Qt::Key(0), ","}}, "a\n,"},
        {"tab, period", {{Qt::Key(0), "a"}, {Qt::Key_Tab, ""}, {Qt::Key(0), "."}}, "a       ."},
        {"delete, umlaut", {{Qt::Key(0), "ax"}, {Qt::Key_Left, ""}, {Qt::Key_Delete, ""},
                            {Qt::Key(0), "\u00fc"}}, "a\u00fc"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Edit.ClearAll();
        for (const TStep &step : c.Steps) {
            if (step.Key != 0) {
                Key(step.Key, Qt::NoModifier);
                continue;
            }
            // Punctuation and accented letters have no key code of their own.
            for (const QChar ch : step.Text)
                Key(ch.isLetterOrNumber() && ch.unicode() < 0x80 ? ch.toUpper().unicode() : 0,
                    Qt::NoModifier, QString(ch));
        }
        EXPECT_EQ(Plain(), c.Expected);
    }
}

TEST_F(SxEditKeyboardView, AltWithNumericPadDigitsTypesTheComposedCharacterOnce)
{
    const QString euro = QStringLiteral("\u20ac");
    // No character of the system's own follows.
    AltNumpad(QStringLiteral("8364"));
    Key(Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    EXPECT_EQ(Plain(), euro + u'x');
    // The system sends the composed character after Alt goes up: it is the same, typed once.
    Edit.ClearAll();
    AltNumpad(QStringLiteral("8364"));
    Key(0, Qt::NoModifier, euro);
    Key(Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    EXPECT_EQ(Plain(), euro + u'x');
    // The system composes it while Alt is still held.
    Edit.ClearAll();
    test::PressAlt(Edit);
    test::SendAltDigits(Edit, QStringLiteral("8364"));
    Key(0, Qt::AltModifier, euro);
    test::ReleaseAlt(Edit);
    Key(Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    EXPECT_EQ(Plain(), euro + u'x');
    // Codes below 256 are left to the system: the digits type nothing.
    Edit.ClearAll();
    AltNumpad(QStringLiteral("233"));
    EXPECT_EQ(Plain(), QString());
}

TEST_F(SxEditKeyboardView, AltWithAnUnboundLetterTypesNothing)
{
    Edit.SetText(QStringLiteral("ab"));
    Edit.SetCaretXY(BufferCoord(3, 1));
    for (const Qt::KeyboardModifiers modifiers :
         {Qt::KeyboardModifiers(Qt::AltModifier), Qt::AltModifier | Qt::ShiftModifier})
        Key(Qt::Key_Q, modifiers, QStringLiteral("q"));
    EXPECT_EQ(Plain(), QStringLiteral("ab"));
    // A bound one still runs its command: Alt+Backspace undoes.
    Key(Qt::Key_C, Qt::NoModifier, QStringLiteral("c"));
    Key(Qt::Key_Backspace, Qt::AltModifier);
    EXPECT_EQ(Plain(), QStringLiteral("ab"));
}

// A column block copied and pasted on the first line, with another selection mode active
// while pasting or undoing: undo takes away exactly the pasted pieces, redo puts them back.
TEST_F(SxEditKeyboardView, UndoOfAPastedColumnBlockGivesBackTheTextInEverySelectionMode)
{
    test::TFakeClipboard clipboard;
    SetSxClipboard(&clipboard);
    const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    const QString typed = QStringLiteral("line one\nline two\nline three");
    const QString pasted = QStringLiteral("lineline one\nlineline two\nline three");
    const struct
    {
        const char *Name;
        Qt::Key PasteMode; // the mode key pressed after the copy
        Qt::Key UndoMode; // the mode key pressed after the paste, or 0
    } cases[] = {
        {"pasted and undone in line mode", Qt::Key_L, Qt::Key(0)},
        {"pasted and undone in normal mode", Qt::Key_N, Qt::Key(0)},
        {"pasted and undone in column mode", Qt::Key_C, Qt::Key(0)},
        {"pasted in column mode, undone in line mode", Qt::Key_C, Qt::Key_L},
        {"pasted in line mode, undone in normal mode", Qt::Key_L, Qt::Key_N},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Edit.ClearAll();
        Edit.SetSelectionMode(smNormal);
        QTest::keyClicks(&Edit, QStringLiteral("line one"));
        QTest::keyClick(&Edit, Qt::Key_Return);
        QTest::keyClicks(&Edit, QStringLiteral("line two"));
        QTest::keyClick(&Edit, Qt::Key_Return);
        QTest::keyClicks(&Edit, QStringLiteral("line three"));
        EXPECT_EQ(Plain(), typed);
        // "line" on the first two lines as a column block.
        QTest::keyClick(&Edit, Qt::Key_C, ctrlShift);
        QTest::keyClick(&Edit, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(&Edit, Qt::Key_Down, Qt::ShiftModifier);
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(&Edit, Qt::Key_Right, Qt::ShiftModifier);
        QTest::keyClick(&Edit, Qt::Key_C, Qt::ControlModifier);
        QTest::keyClick(&Edit, c.PasteMode, ctrlShift);
        QTest::keyClick(&Edit, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(&Edit, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(Plain(), pasted);
        if (c.UndoMode != 0)
            QTest::keyClick(&Edit, c.UndoMode, ctrlShift);
        QTest::keyClick(&Edit, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(Plain(), typed);
        QTest::keyClick(&Edit, Qt::Key_Z, ctrlShift);
        EXPECT_EQ(Plain(), pasted);
        QTest::keyClick(&Edit, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(Plain(), typed);
    }
    SetSxClipboard(nullptr);
}

} // namespace
