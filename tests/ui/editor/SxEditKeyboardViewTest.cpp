// Keys as the window system sends them to the editor widget: characters after command keys,
// Alt with letters and with numeric-pad codes.
#include "SxEditKeys.h"
#include "ui/editor/SxEditView.h"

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

} // namespace
