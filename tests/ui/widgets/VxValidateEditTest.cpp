#include "platform/UFormatSettings.h"
#include "ui/widgets/ULineEditMenu.h"
#include "ui/widgets/UVxFixedPopup.h"
#include "ui/widgets/UVxValidateEditDataConnector.h"
#include "ui/widgets/VxToolEdit.h"
#include "ui/widgets/VxValidateEdit.h"
#include "ui/widgets/data/VxEditRules.h"
#include "ui/widgets/data/UVxDataSetSource.h"
#include "ui/widgets/data/UVxLibException.h"

#include "StringTable.h"
#include "UiTestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

QImage Paint(QWidget &widget, qreal ratio)
{
    QImage image(widget.size() * ratio, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::magenta);
    widget.render(&image);
    return image;
}

// Opens the edit's standard menu, as the right button does with the shared menu off, and
// chooses its Paste entry.
void PasteFromStandardMenu(QLineEdit &edit)
{
    QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(5, 5),
                              edit.mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(&edit, &request);
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QAction *paste = LineEditMenuAction(*menu, "edit-paste", "&Paste");
    ASSERT_NE(paste, nullptr);
    paste->trigger();
    menu->close();
}

// A shown window with the port field as the logon form places it, and an edit after it.
struct TPortFixture : testing::Test
{
    TPortFixture()
    {
        window.resize(240, 80);
        port = new TVxValidateEdit(&window);
        port->setGeometry(10, 10, 120, 24);
        port->SetEditText(QStringLiteral("50000"));
        port->CriticalPoints().SetMaxValueIncluded(false);
        port->CriticalPoints().SetMinValueIncluded(false);
        other = new TVxCustomEdit(&window);
        other->setGeometry(10, 44, 120, 24);
        window.show();
        window.activateWindow();
        QApplication::setActiveWindow(&window);
        port->setFocus();
    }
    QWidget window;
    TVxValidateEdit *port;
    TVxCustomEdit *other;
};

// A table whose empty cells are null fields, as a database gives them.
struct TNullableTable : test::TStringTable
{
    using TStringTable::TStringTable;
    bool GetFieldData(TField *field, void *buffer) override
    {
        const char *active = ActiveBuffer();
        if (active && Rec(active).Values[field->Index()].isEmpty())
            return false;
        return TStringTable::GetFieldData(field, buffer);
    }
};

// An edit that tells where its text cursor stands.
struct TProbeEdit : TVxCustomEdit
{
    using TVxCustomEdit::TVxCustomEdit;
    using QLineEdit::cursorRect;
    using TVxCustomEdit::HandleEraseBackground;
};

} // namespace

TEST_F(TPortFixture, PortTakesOnlyAnIntegerAndGivesItAsValue)
{
    EXPECT_EQ(port->text(), QStringLiteral("50000"));
    EXPECT_TRUE(port->alignment() & Qt::AlignRight);
    EXPECT_EQ(port->Value().VarType(), varInteger);
    EXPECT_EQ(port->Value().AsInteger(), 50000);

    port->clear();
    QTest::keyClicks(port, QStringLiteral("4a4-3"));
    EXPECT_EQ(port->text(), QStringLiteral("443"));
    port->setCursorPosition(0);
    QTest::keyClicks(port, QStringLiteral("--"));
    EXPECT_EQ(port->text(), QStringLiteral("-443"));

    port->SetValue(Variant(443));
    EXPECT_EQ(port->text(), QStringLiteral("443"));
    port->SetMaxValue(100);
    port->SetHasMaxValue(true);
    EXPECT_EQ(port->text(), QStringLiteral("100"));
}

TEST_F(TPortFixture, LeavingValidatesAndEscRestores)
{
    QSignalSpy changed(port, &TVxCustomValidateEdit::OnValueChanged);
    port->selectAll();
    QTest::keyClicks(port, QStringLiteral("12"));
    QTest::keyClick(port, Qt::Key_Escape);
    EXPECT_EQ(port->text(), QStringLiteral("50000"));
    EXPECT_EQ(port->selectedText(), QStringLiteral("50000"));
    EXPECT_EQ(changed.count(), 0);

    port->clear();
    other->setFocus();
    EXPECT_EQ(port->text(), QStringLiteral("0")); // an emptied integer is 0
    EXPECT_EQ(changed.count(), 1);
}

// A number typed up to its exponent mark keeps its value when the edit is left.
TEST_F(TPortFixture, LeavingAfterAnExponentMarkKeepsTheNumber)
{
    const struct
    {
        TVxValidateEditDisplayFormat Format;
        const char *Typed;
        const char *Shown;
        double Value;
    } cases[] = {
        {dfFloatGeneral, "2e", "2", 2},
        {dfFloatGeneral, "-1.5E+", "-1.5", -1.5},
        {dfDecimal, "2e", "2e", 2},
        {dfScientific, "2e", "2.00000000000000E+000", 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Format << " " << c.Typed);
        port->SetDisplayFormat(c.Format);
        port->setFocus();
        port->clear();
        QTest::keyClicks(port, QString::fromLatin1(c.Typed));
        other->setFocus();
        EXPECT_EQ(port->text(), QString::fromLatin1(c.Shown));
        EXPECT_DOUBLE_EQ(port->AsFloat(), c.Value);
        EXPECT_DOUBLE_EQ(port->Value().AsDouble(), c.Value);
    }
}

// A key is judged at the caret's place in the value, past the prefix shown before it.
TEST_F(TPortFixture, KeysAreJudgedPastThePrefix)
{
    port->SetDisplayPrefix(QStringLiteral("No. "));
    ASSERT_EQ(port->text(), QStringLiteral("No. 50000"));
    port->setCursorPosition(4); // before the first digit
    QTest::keyClick(port, u'-');
    EXPECT_EQ(port->text(), QStringLiteral("No. -50000"));
    port->setCursorPosition(6); // between two digits
    QTest::keyClick(port, u'+');
    EXPECT_EQ(port->text(), QStringLiteral("No. -50000"));
    other->setFocus();
    EXPECT_EQ(port->Value().AsInteger(), -50000);
}

// A key typed over a selection is judged where the selection starts, as it replaces the
// selection from there, whichever way the selection was made.
TEST(TVxValidateEdit, AKeyOverASelectionIsJudgedAtItsStart)
{
    struct TCase
    {
        TVxValidateEditDisplayFormat Format;
        const char *Text;
        bool Backwards; // selected from the end towards the start
        char Key;
        const char *Kept;
    };
    const TCase cases[] = {
        {dfInteger, "50000", false, '-', "-"},
        {dfInteger, "-5", false, '-', "-"},
        {dfInteger, "50000", true, '+', "+"},
        {dfIdentifier, "abc", false, '1', "abc"},
        {dfIdentifier, "abc", false, '_', "_"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Text + std::string(" ") + c.Key);
        TVxValidateEdit edit;
        edit.SetDisplayFormat(c.Format);
        edit.SetEditText(QString::fromLatin1(c.Text));
        edit.show();
        QApplication::setActiveWindow(&edit);
        edit.setFocus();
        if (c.Backwards) {
            edit.setCursorPosition(int(edit.text().size()));
            QTest::keyClick(&edit, Qt::Key_Home, Qt::ShiftModifier);
        } else {
            QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
        }
        ASSERT_EQ(edit.selectedText(), edit.text());
        QTest::keyClick(&edit, c.Key);
        EXPECT_EQ(edit.text(), QString::fromLatin1(c.Kept));
    }
}

// Money under a currency symbol that holds the decimal point, standing between the sign and the
// amount: left as shown, or with a new amount typed over the shown one, it keeps its value.
TEST(TVxValidateEdit, MoneyBesideAPointedSymbolKeepsItsValueOnLeaving)
{
    const struct
    {
        const char *Symbol;
        int NegCurrFormat;
        const char *Shown;
        const char *Retyped;
    } cases[] = {
        {"B/.", 0, "(B/.2.50)", "(B/.7.25)"}, {"B/.", 1, "-B/.2.50", "-B/.7.25"},
        {"Fr.", 9, "-Fr. 2.50", "-Fr. 7.25"}, {"Fr.", 14, "(Fr. 2.50)", "(Fr. 7.25)"},
        {"B/.", 7, "2.50B/.-", "7.25B/.-"},   {"$", 0, "($2.50)", "($7.25)"},
        {"$", 4, "(2.50$)", "(7.25$)"},       {"$", 15, "(2.50 $)", "(7.25 $)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Symbol << " " << c.NegCurrFormat);
        TFormatSettings settings = FormatSettings();
        settings.DecimalSeparator = u'.';
        settings.ThousandSeparator = u',';
        settings.CurrencyString = QString::fromLatin1(c.Symbol);
        settings.NegCurrFormat = c.NegCurrFormat;
        settings.CurrencyDecimals = 2;
        const TFormatSettingsOverride locale(settings);
        QWidget window;
        auto *money = new TVxValidateEdit(&window);
        money->setGeometry(10, 10, 120, 24);
        auto *other = new TVxCustomEdit(&window);
        other->setGeometry(10, 44, 120, 24);
        money->SetDisplayFormat(dfCurrency);
        money->SetAsFloat(-2.5);
        window.show();
        QApplication::setActiveWindow(&window);
        for (int again = 0; again < 2; ++again) {
            money->setFocus();
            other->setFocus();
            EXPECT_EQ(money->text(), QString::fromLatin1(c.Shown));
            EXPECT_DOUBLE_EQ(money->AsFloat(), -2.5);
        }
        money->setFocus();
        money->setSelection(int(money->text().indexOf(QStringLiteral("2.50"))), 4);
        QTest::keyClicks(money, QStringLiteral("7.25"));
        // Read while the edit still has the focus (a default button's handler), the amount
        // already has its sign.
        EXPECT_DOUBLE_EQ(money->AsFloat(), -7.25) << money->EditText().toStdString();
        EXPECT_DOUBLE_EQ(money->Value().AsDouble(), -7.25);
        other->setFocus();
        EXPECT_EQ(money->text(), QString::fromLatin1(c.Retyped));
        EXPECT_DOUBLE_EQ(money->AsFloat(), -7.25);
        EXPECT_DOUBLE_EQ(money->Value().AsDouble(), -7.25);
    }
}

// The placeholder of an emptied edit is shown, never taken as its value: the edit stays empty
// when it is left and entered again.
TEST(TVxValidateEdit, ThePlaceholderIsNoValue)
{
    const struct
    {
        TVxValidateEditDisplayFormat Format;
        const char *Text;
        const char *Value;
    } cases[] = {{dfInteger, "80", "0"}, {dfNone, "abc", ""}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Format);
        QWidget window;
        auto *edit = new TVxValidateEdit(&window);
        auto *other = new TVxCustomEdit(&window);
        edit->SetDisplayFormat(c.Format);
        edit->SetAllowEmpty(true);
        edit->SetEmptyValue(QStringLiteral("port"));
        edit->SetEditText(QString::fromLatin1(c.Text));
        window.show();
        QApplication::setActiveWindow(&window);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        other->setFocus();
        EXPECT_EQ(edit->text(), QStringLiteral("port"));
        EXPECT_EQ(edit->EditText(), QString());
        EXPECT_EQ(edit->Value().AsString(), QString::fromLatin1(c.Value));
        edit->setFocus();
        EXPECT_EQ(edit->text(), QString());
        EXPECT_EQ(edit->EditText(), QString());
    }
}

// A value that replaces the placeholder is the edit's own text: drawn in the text's colour,
// no longer marked as the placeholder, and kept when the placeholder changes afterwards.
TEST(TVxValidateEdit, AValueReplacesThePlaceholder)
{
    const struct
    {
        const char *Way;
        void (*Give)(TVxValidateEdit &edit, QWidget &other);
    } cases[] = {
        {"value text", [](TVxValidateEdit &e, QWidget &) { e.SetEditText(QStringLiteral("80")); }},
        {"value", [](TVxValidateEdit &e, QWidget &) { e.SetValue(Variant(80)); }},
        {"typed",
         [](TVxValidateEdit &e, QWidget &other) {
             e.setFocus();
             EXPECT_EQ(e.text(), QString());
             EXPECT_EQ(e.FontColor(), clWindowText);
             EXPECT_FALSE(e.IsEmptyValue());
             QTest::keyClicks(&e, QStringLiteral("80"));
             other.setFocus();
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Way);
        QWidget window;
        auto *edit = new TVxValidateEdit(&window);
        auto *other = new TVxCustomEdit(&window);
        edit->SetAllowEmpty(true);
        window.show();
        QApplication::setActiveWindow(&window);
        other->setFocus();
        edit->SetEmptyValue(QStringLiteral("port"));
        ASSERT_EQ(edit->text(), QStringLiteral("port"));
        ASSERT_EQ(edit->FontColor(), clGrayText);
        c.Give(*edit, *other);
        EXPECT_EQ(edit->text(), QStringLiteral("80"));
        EXPECT_EQ(edit->FontColor(), clWindowText);
        EXPECT_FALSE(edit->IsEmptyValue());
        edit->SetEmptyValue(QStringLiteral("none"));
        EXPECT_EQ(edit->text(), QStringLiteral("80"));
        EXPECT_EQ(edit->EditText(), QStringLiteral("80"));
        EXPECT_EQ(edit->Value().AsInteger(), 80);
        // Emptied again, the edit shows the new placeholder in its colour.
        edit->SetEditText(QString());
        EXPECT_EQ(edit->text(), QStringLiteral("none"));
        EXPECT_EQ(edit->FontColor(), clGrayText);
        EXPECT_TRUE(edit->IsEmptyValue());
    }
}

// The placeholder hides a critical point's colour and keeps its own; the value that replaces it
// is drawn in the colour its own critical point gives.
TEST(TVxValidateEdit, APlaceholderOverACriticalPoint)
{
    const struct
    {
        const char *Value;
        bool Below;
    } cases[] = {{"50", false}, {"5", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Value);
        QWidget window;
        auto *edit = new TVxValidateEdit(&window);
        auto *other = new TVxCustomEdit(&window);
        edit->SetAllowEmpty(true);
        edit->CriticalPoints().SetMinValue(10);
        edit->CriticalPoints().SetCheckPoints(cpMinValue);
        const TColor below = edit->CriticalPoints().ColorBelow();
        window.show();
        QApplication::setActiveWindow(&window);
        other->setFocus();
        edit->SetEditText(QStringLiteral("5"));
        ASSERT_EQ(edit->FontColor(), below);
        edit->SetEditText(QString());
        edit->SetEmptyValue(QStringLiteral("port"));
        // Written again, the empty display stays the grey placeholder.
        edit->SetEditText(QString());
        EXPECT_EQ(edit->text(), QStringLiteral("port"));
        EXPECT_EQ(edit->FontColor(), clGrayText);
        edit->SetEditText(QString::fromLatin1(c.Value));
        EXPECT_EQ(edit->FontColor(), c.Below ? below : clWindowText);
    }
}

// A colour the owner gives, by the edit's font colour, by its palette or by the parent's
// palette, is the colour of the text after every text assignment. The placeholder keeps its grey
// meanwhile, and the grey never becomes the text's colour.
TEST(TVxCustomEdit, TheOwnersColourStaysWithTheText)
{
    const struct
    {
        const char *Way;
        void (*Give)(TVxCustomEdit &edit, const QColor &colour);
    } ways[] = {
        {"font colour", [](TVxCustomEdit &e, const QColor &c) { e.SetFontColor(FromQColor(c)); }},
        {"palette",
         [](TVxCustomEdit &e, const QColor &c) {
             QPalette colours = e.palette();
             colours.setColor(QPalette::Text, c);
             e.setPalette(colours);
         }},
        {"parent's palette",
         [](TVxCustomEdit &e, const QColor &c) {
             QWidget &parent = *e.parentWidget();
             QPalette colours = parent.palette();
             colours.setColor(QPalette::Text, c);
             parent.setPalette(colours);
         }},
    };
    const struct
    {
        const char *Kind;
        TVxCustomEdit *(*Make)(QWidget &window);
        void (*Assign)(TVxCustomEdit &edit, const QString &text);
    } kinds[] = {
        {"edit", [](QWidget &w) { return new TVxCustomEdit(&w); },
         [](TVxCustomEdit &e, const QString &t) { e.SetText(t); }},
        {"validating edit",
         [](QWidget &w) -> TVxCustomEdit * {
             auto *edit = new TVxValidateEdit(&w);
             edit->SetAllowEmpty(true);
             return edit;
         },
         [](TVxCustomEdit &e, const QString &t) {
             static_cast<TVxValidateEdit &>(e).SetEditText(t);
         }},
    };
    const QColor grey = ToQColor(clGrayText, QApplication::palette());
    const auto shown = [](const TVxCustomEdit &e) {
        return e.palette().color(QPalette::Active, QPalette::Text);
    };
    for (const auto &kind : kinds)
        for (const auto &way : ways) {
            SCOPED_TRACE(testing::Message() << kind.Kind << ", " << way.Way);
            QWidget window;
            TVxCustomEdit *edit = kind.Make(window);
            QLineEdit other(&window);
            window.show();
            QApplication::setActiveWindow(&window);
            other.setFocus();
            kind.Assign(*edit, QStringLiteral("5"));
            way.Give(*edit, Qt::darkRed);
            EXPECT_EQ(shown(*edit), QColor(Qt::darkRed));
            kind.Assign(*edit, QStringLiteral("6"));
            EXPECT_EQ(shown(*edit), QColor(Qt::darkRed));
            // A colour given while the placeholder shows waits for the text.
            edit->SetEmptyValue(QStringLiteral("none"));
            kind.Assign(*edit, QString());
            ASSERT_TRUE(edit->IsEmptyValue());
            EXPECT_EQ(shown(*edit), grey);
            way.Give(*edit, Qt::darkBlue);
            EXPECT_EQ(shown(*edit), grey);
            kind.Assign(*edit, QStringLiteral("7"));
            EXPECT_FALSE(edit->IsEmptyValue());
            EXPECT_EQ(shown(*edit), QColor(Qt::darkBlue));
            // Entering and leaving an empty edit takes the placeholder down and up again.
            kind.Assign(*edit, QString());
            edit->setFocus();
            EXPECT_EQ(shown(*edit), QColor(Qt::darkBlue));
            other.setFocus();
            EXPECT_EQ(shown(*edit), grey);
            kind.Assign(*edit, QStringLiteral("8"));
            EXPECT_EQ(shown(*edit), QColor(Qt::darkBlue));
        }
}

// The owner's colour is the validating edit's colour inside its critical points: a value past
// one is drawn in that point's colour, also when the owner gives a colour meanwhile, and the
// owner's colour comes back with a value inside.
TEST(TVxValidateEdit, TheOwnersColourIsTheColourInsideTheCriticalPoints)
{
    QWidget window;
    TVxValidateEdit edit(&window);
    edit.CriticalPoints().SetMinValue(10);
    edit.CriticalPoints().SetCheckPoints(cpMinValue);
    const TColor below = edit.CriticalPoints().ColorBelow();
    const TColor first = RGB(0x80, 0, 0), second = RGB(0, 0x80, 0);
    const struct
    {
        TColor Given; // 0: none
        const char *Value; // null: none
        TColor Shown;
    } steps[] = {
        {first, "50", first}, {0, "5", below},       {0, "60", first},
        {0, "4", below},      {second, nullptr, below}, {0, "70", second},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.Value ? step.Value : "colour given");
        if (step.Given)
            edit.SetFontColor(step.Given);
        if (step.Value)
            edit.SetEditText(QString::fromLatin1(step.Value));
        EXPECT_EQ(edit.FontColor(), step.Shown);
        EXPECT_EQ(edit.palette().color(QPalette::Active, QPalette::Text),
                  ToQColor(step.Shown, QApplication::palette()));
    }
}

TEST_F(TPortFixture, PasteKeepsTheValidCharacters)
{
    port->clear();
    QApplication::clipboard()->setText(QStringLiteral("5a0-0"));
    QTest::keySequence(port, QKeySequence::Paste);
    EXPECT_EQ(port->text(), QStringLiteral("500"));
    EXPECT_EQ(port->EditText(), QStringLiteral("500"));
}

// Every road a paste takes gets the same handling: the standard menu's entry, the keys and the
// clipboard command of the shared menu keep only the valid characters, and the value reads them.
TEST_F(TPortFixture, EveryPasteKeepsTheValidCharacters)
{
    enum TWay { wStandardMenu, wKey, wShiftInsert, wCommand };
    for (const TWay way : {wStandardMenu, wKey, wShiftInsert, wCommand}) {
        SCOPED_TRACE(way);
        port->SetUseFixedPopup(way != wStandardMenu);
        port->clear();
        QApplication::clipboard()->setText(QStringLiteral("5a0-0"));
        switch (way) {
        case wStandardMenu:
            PasteFromStandardMenu(*port);
            break;
        case wKey:
            QTest::keySequence(port, QKeySequence::Paste);
            break;
        case wShiftInsert:
            QTest::keyClick(port, Qt::Key_Insert, Qt::ShiftModifier);
            break;
        case wCommand: {
            TVxClipboardEvent command(caPaste);
            QApplication::sendEvent(port, &command);
            break;
        }
        }
        // The menu takes the focus as it opens, so the empty edit shows "0" before the paste.
        EXPECT_EQ(port->text(), QStringLiteral("500"));
        EXPECT_EQ(port->EditText(), way == wStandardMenu ? QStringLiteral("0500")
                                                         : QStringLiteral("500"));
        EXPECT_EQ(port->Value().AsInteger(), 500);
    }
}

// Text dropped on the edit passes the same filter as a paste.
TEST_F(TPortFixture, ADropKeepsTheValidCharacters)
{
    port->clear();
    QMimeData dropped;
    dropped.setText(QStringLiteral("5a0-0"));
    const QPoint at(5, 5);
    QDragEnterEvent enter(at, Qt::CopyAction, &dropped, Qt::LeftButton, {});
    QApplication::sendEvent(port, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &dropped, Qt::LeftButton, {});
    QApplication::sendEvent(port, &drop);
    EXPECT_EQ(port->text(), QStringLiteral("500"));
    EXPECT_EQ(port->EditText(), QStringLiteral("500"));
}

TEST_F(TPortFixture, ConnectorWritesTheValueBackAndShowsTheField)
{
    TNullableTable table{{"PORT"}, {{"50001"}, {""}}};
    table.Open();
    TDataSource dataSource{&table};
    TVxDataSetSource source{&dataSource};
    auto &connector = static_cast<TVxValidateEditDataConnector &>(port->DataConnector());
    connector.SetDataField(QStringLiteral("PORT"));
    connector.SetDataSource(&source);
    EXPECT_EQ(port->text(), QStringLiteral("50001"));

    port->selectAll();
    QTest::keyClicks(port, QStringLiteral("8080"));
    EXPECT_TRUE(connector.Modified());
    other->setFocus(); // leaving writes the value back
    EXPECT_EQ(table.FieldByName(QStringLiteral("PORT"))->AsString(), QStringLiteral("8080"));

    table.MoveBy(1); // a null field empties the edit, or shows the null value
    EXPECT_TRUE(table.FieldByName(QStringLiteral("PORT"))->IsNull());
    EXPECT_EQ(port->EditText(), QString());
    connector.SetNullValue(Variant(7));
    EXPECT_EQ(port->text(), QStringLiteral("7"));
}

TEST(TVxCustomEdit, PixelLimitCutsWhatIsTooWide)
{
    QWidget window;
    TVxCustomEdit edit(&window);
    const QFontMetrics metrics(edit.font());
    struct TCase
    {
        int Length;
        const char *Typed;
        const char *Kept;
    };
    const int wide = metrics.horizontalAdvance(QStringLiteral("WWW"));
    const TCase cases[] = {{0, "WWWWWWWW", "WWWWWWWW"}, {wide, "WWW", "WWW"},
                           {wide, "WWWW", "WWW"}, {1, "W", ""}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Typed);
        edit.MaxPixel().SetLength(c.Length);
        edit.clear();
        QTest::keyClicks(&edit, QString::fromUtf8(c.Typed));
        EXPECT_EQ(edit.text(), QString::fromUtf8(c.Kept));
    }
    edit.MaxPixel().SetLength(0);
    edit.setText(QStringLiteral("WWWWW"));
    edit.setCursorPosition(5);
    edit.MaxPixel().SetLength(wide); // a new limit cuts the text at once
    EXPECT_EQ(edit.text(), QStringLiteral("WWW"));
    EXPECT_EQ(edit.cursorPosition(), 3);
}

// The cut keeps whole characters: a limit that falls inside a character outside the basic
// plane (two UTF-16 units) drops the whole character, never half of it.
TEST(TVxCustomEdit, PixelLimitCutsWholeCharacters)
{
    const QFontMetrics metrics(QApplication::font());
    const QString face = QString::fromUcs4(U"\U0001F600");
    const QString a = QStringLiteral("a");
    ASSERT_GT(metrics.horizontalAdvance(a + face), metrics.horizontalAdvance(a));
    struct TCase
    {
        int Length;
        QString Kept;
    };
    const TCase cases[] = {
        {metrics.horizontalAdvance(a + face), a + face},
        {metrics.horizontalAdvance(a + face) - 1, a},
        {metrics.horizontalAdvance(a), a},
        {-1, QString()},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Length);
        QString text = a + face + face;
        EXPECT_TRUE(CutTextToPixels(text, metrics, c.Length));
        EXPECT_EQ(text, c.Kept);
    }
    QString fits = a + face;
    EXPECT_FALSE(CutTextToPixels(fits, metrics, metrics.horizontalAdvance(fits)));
    EXPECT_EQ(fits, a + face);
}

// A long text put into a limited edit is cut at once to what fits.
TEST(TVxCustomEdit, PixelLimitCutsALongTextQuickly)
{
    QWidget window;
    TVxCustomEdit edit(&window);
    const QFontMetrics metrics(edit.font());
    edit.MaxPixel().SetLength(metrics.horizontalAdvance(QStringLiteral("WWW")));
    edit.setText(QString(30000, u'W'));
    EXPECT_EQ(edit.text(), QStringLiteral("WWW"));

    QString text(100000, u'W'); // longer than the edit itself takes
    EXPECT_TRUE(CutTextToPixels(text, metrics, edit.MaxPixel().Length()));
    EXPECT_EQ(text, QStringLiteral("WWW"));
}

TEST(TVxCaret, SettingsAndChanges)
{
    EXPECT_THROW(
        {
            try {
                TVxCaret caret(nullptr);
            } catch (const EVxLibException &error) {
                EXPECT_EQ(error.Message(),
                          QStringLiteral("TVxCaret: cannot be created without a valid Owner"));
                throw;
            }
        },
        EVxLibException);
    QWidget owner;
    TVxCaret caret(&owner);
    int changes = 0;
    caret.OnChanged = [&] { ++changes; };
    caret.SetWidth(4);
    caret.SetGray(true);
    EXPECT_EQ(changes, 2);
    QPixmap shape(3, 8);
    shape.fill(Qt::white);
    caret.SetBitmap(shape);
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(caret.Width(), 0);
    EXPECT_FALSE(caret.Gray());
    TVxCaret copy(&owner);
    int copyChanges = 0;
    copy.OnChanged = [&] { ++copyChanges; };
    caret.SetHeight(5);
    copy.Assign(caret);
    EXPECT_EQ(copyChanges, 1);
    EXPECT_EQ(copy.Height(), 5);
}

// The block carets invert the box's white: all of it solid, every other pixel gray.
TEST(TVxCaret, BlockCaretsArePaintedOverTheText)
{
    struct TCase
    {
        bool Gray;
        int Inverted; // of the 4 x 10 block's 40 pixels
    };
    for (const TCase c : {TCase{false, 40}, TCase{true, 20}}) {
        SCOPED_TRACE(c.Gray);
        QWidget window;
        window.resize(200, 60);
        TProbeEdit edit(&window);
        edit.setGeometry(10, 10, 150, 30);
        window.show();
        QApplication::setActiveWindow(&window);
        edit.setFocus();
        edit.Caret().SetWidth(4);
        edit.Caret().SetHeight(10);
        edit.Caret().SetGray(c.Gray);
        ASSERT_TRUE(edit.Caret().CaretCreated());
        const QImage image = edit.grab().toImage();
        // The line edit places its text (and cursor) when it paints: ask after the grab.
        const QRect block = edit.Caret().CaretRect(edit.cursorRect());
        int inverted = 0;
        for (int y = block.top(); y <= block.bottom(); ++y)
            for (int x = block.left(); x <= block.right(); ++x)
                inverted += qGray(image.pixel(x, y)) < 64;
        EXPECT_EQ(inverted, c.Inverted);
        edit.Caret().SetGray(false);
        edit.Caret().SetWidth(0);
        edit.Caret().SetHeight(0); // the default caret again: the block is gone
        const QImage plain = edit.grab().toImage();
        EXPECT_GT(qGray(plain.pixel(block.right(), block.bottom())), 128);
    }
}

TEST(TVxCustomEdit, PlaceholderShowsOnlyWhenEmptyAndUnfocused)
{
    QWidget window;
    TVxCustomEdit edit(&window);
    QLineEdit other(&window);
    window.show();
    QApplication::setActiveWindow(&window);
    other.setFocus();
    // Set again, the placeholder replaces the one shown, which never becomes the edit's text.
    for (const char *placeholder : {"(old)", "(none)", "(none)"}) {
        edit.SetEmptyValue(QString::fromLatin1(placeholder));
        EXPECT_EQ(edit.text(), QString::fromLatin1(placeholder));
        EXPECT_EQ(edit.Text(), QString());
        EXPECT_TRUE(edit.IsEmptyValue());
        EXPECT_EQ(edit.FontColor(), clGrayText);
    }
    edit.setFocus();
    EXPECT_EQ(edit.text(), QString());
    EXPECT_EQ(edit.FontColor(), clWindowText);
    QTest::keyClicks(&edit, QStringLiteral("x"));
    other.setFocus();
    EXPECT_EQ(edit.text(), QStringLiteral("x"));
    EXPECT_FALSE(edit.IsEmptyValue());
    edit.SetText(QString());
    EXPECT_EQ(edit.text(), QStringLiteral("(none)"));
}

TEST(TVxCustomEdit, EditsOfAGroupClearEachOther)
{
    QWidget window;
    TVxCustomEdit first(&window), second(&window), loner(&window);
    first.SetGroupIndex(3);
    second.SetGroupIndex(3);
    second.setText(QStringLiteral("second"));
    loner.setText(QStringLiteral("loner"));
    QTest::keyClicks(&first, QStringLiteral("a"));
    EXPECT_EQ(second.text(), QString());
    EXPECT_EQ(loner.text(), QStringLiteral("loner"));
    second.setText(QStringLiteral("again"));
    QApplication::clipboard()->setText(QStringLiteral("p"));
    QTest::keySequence(&first, QKeySequence::Paste);
    EXPECT_EQ(second.text(), QString());
    first.SetUseFixedPopup(false);
    second.setText(QStringLiteral("menu"));
    PasteFromStandardMenu(first);
    EXPECT_EQ(second.text(), QString());
    QTest::keyClicks(&loner, QStringLiteral("b"));
    EXPECT_EQ(first.text(), QStringLiteral("app"));
    // Text typed through an input method (a dead key, a compose sequence) comes as a commit
    // and not as key presses: it clears the group when committed, not while composed.
    second.setText(QStringLiteral("composed"));
    QInputMethodEvent composing(QStringLiteral("e"), {});
    QApplication::sendEvent(&first, &composing);
    EXPECT_EQ(second.text(), QStringLiteral("composed"));
    QInputMethodEvent committed;
    committed.setCommitString(QStringLiteral("\u00e9"));
    QApplication::sendEvent(&first, &committed);
    EXPECT_EQ(first.text(), QStringLiteral("app\u00e9"));
    EXPECT_EQ(second.text(), QString());
}

// Esc brings the field's value back into a bound edit; the key clears the group all the same.
TEST(TVxCustomEdit, EscBringsTheFieldBackAndClearsTheGroup)
{
    test::TStringTable table{{"NAME"}, {{"stored"}}};
    table.Open();
    TDataSource dataSource{&table};
    TVxDataSetSource source{&dataSource};
    QWidget window;
    TVxCustomEdit bound(&window), second(&window);
    bound.SetGroupIndex(3);
    second.SetGroupIndex(3);
    bound.DataConnector().SetDataField(QStringLiteral("NAME"));
    bound.DataConnector().SetDataSource(&source);
    bound.selectAll();
    QTest::keyClicks(&bound, QStringLiteral("typed"));
    second.setText(QStringLiteral("second"));
    QTest::keyClick(&bound, Qt::Key_Escape);
    EXPECT_EQ(bound.text(), QStringLiteral("stored"));
    EXPECT_EQ(bound.selectedText(), QStringLiteral("stored"));
    EXPECT_EQ(second.text(), QString());
}

TEST(TVxCustomEdit, ClipboardCommandsSetReadOnly)
{
    TVxCustomEdit edit;
    edit.SetClipboardCommands(ClipboardCommandBit(caCopy));
    EXPECT_TRUE(edit.isReadOnly());
    edit.SetClipboardCommands(AllClipboardCommands);
    EXPECT_FALSE(edit.isReadOnly());
}

TEST(TVxCustomEdit, DisabledColoursPaintTheBox)
{
    QWidget window;
    window.resize(160, 40);
    TVxCustomEdit stock(&window), coloured(&window);
    stock.setGeometry(0, 0, 80, 24);
    coloured.setGeometry(80, 0, 80, 24);
    stock.setEnabled(false);
    coloured.setEnabled(false);
    coloured.SetDisabledColor(clYellow);
    const QImage image = coloured.grab().toImage();
    EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() / 2), QColor(Qt::yellow));
    EXPECT_NE(image.pixelColor(0, image.height() / 2), QColor(Qt::yellow)) << "the frame stays";
    const QImage plain = stock.grab().toImage();
    EXPECT_NE(plain.pixelColor(plain.width() / 2, plain.height() / 2), QColor(Qt::yellow));
}

// Erasing a disabled edit fills its client area, inside the border it shows, and leaves the
// border to the frame.
TEST(TVxCustomEdit, DisabledEraseFillsTheClientArea)
{
    for (const bool flat : {false, true}) {
        SCOPED_TRACE(flat ? "flat" : "framed");
        TProbeEdit edit;
        edit.resize(80, 24);
        edit.SetFlat(flat);
        edit.SetDisabledColor(clYellow);
        edit.setEnabled(false);
        const int border = flat ? 1 : EditFrameWidth(edit);
        ASSERT_GT(border, 0);
        QImage image(edit.size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            EXPECT_TRUE(edit.HandleEraseBackground(painter, 0));
        }
        const int middle = image.height() / 2;
        EXPECT_EQ(image.pixelColor(border - 1, middle), QColor(Qt::white));
        EXPECT_EQ(image.pixelColor(image.width() - border, middle), QColor(Qt::white));
        EXPECT_EQ(image.pixelColor(image.width() / 2, border - 1), QColor(Qt::white));
        EXPECT_EQ(image.pixelColor(border, middle), QColor(Qt::yellow));
        EXPECT_EQ(image.pixelColor(image.width() - border - 1, middle), QColor(Qt::yellow));
        EXPECT_EQ(image.pixelColor(image.width() / 2, border), QColor(Qt::yellow));
    }
}

// A flat edit is framed by one line in the window-frame colour, enabled or disabled.
TEST(TVxCustomEdit, AFlatEditHasASingleLineFrame)
{
    TVxCustomEdit edit;
    edit.resize(80, 24);
    edit.SetFlat(true);
    const QRgb frame = ToQColor(clWindowFrame, edit.palette()).rgb();
    for (const bool enabled : {true, false}) {
        SCOPED_TRACE(enabled);
        edit.setEnabled(enabled);
        edit.SetDisabledColor(enabled ? clWindow : clYellow);
        const QImage image = edit.grab().toImage();
        EXPECT_EQ(image.pixel(0, image.height() / 2), frame);
        EXPECT_EQ(image.pixel(image.width() / 2, 0), frame);
        EXPECT_NE(image.pixel(1, image.height() / 2), frame);
    }
}

// Typing keeps the undo history: Ctrl+Z takes back what was typed over the selection.
TEST(TVxValidateEdit, UndoTakesBackTyping)
{
    TVxValidateEdit edit;
    edit.SetEditText(QStringLiteral("3"));
    edit.show();
    QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&edit, Qt::Key_7);
    ASSERT_EQ(edit.text(), QStringLiteral("7"));
    QTest::keyClick(&edit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(edit.text(), QStringLiteral("3"));
}

TEST(TVxValidateEdit, SmokeAtScaleOneAndTwo)
{
    for (const qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        QWidget window;
        window.resize(300, 110);
        QLineEdit before(&window);
        before.setGeometry(10, 10, 130, 24);
        TVxValidateEdit port(&window);
        port.setGeometry(10, 44, 130, 24);
        port.setAccessibleName(QStringLiteral("Port"));
        port.SetEditText(QStringLiteral("50000"));
        TVxValidateEdit money(&window);
        money.SetDisplayFormat(dfFloatFixed);
        money.SetDecimalPlaces(2);
        money.SetAsFloat(1234.5);
        money.setGeometry(160, 44, 130, 24);
        money.setAccessibleName(QStringLiteral("Amount"));
        TVxCustomEdit placeholder(&window);
        placeholder.setGeometry(10, 78, 130, 24);
        placeholder.setAccessibleName(QStringLiteral("Name"));
        placeholder.SetEmptyValue(QStringLiteral("(no name)"));
        window.show();
        QApplication::setActiveWindow(&window);
        before.setFocus();
        QTest::keyClick(&before, Qt::Key_Tab);
        EXPECT_TRUE(port.hasFocus());
        QTest::keyClick(&port, Qt::Key_Tab);
        EXPECT_TRUE(money.hasFocus());
        port.Caret().SetWidth(6);
        EXPECT_EQ(port.accessibleName(), QStringLiteral("Port"));
        EXPECT_GE(port.width(), port.fontMetrics().horizontalAdvance(port.text()));
        const QImage image = Paint(window, ratio);
        EXPECT_EQ(image.size(), window.size() * ratio);
        QDir().mkpath(QStringLiteral(TOLVANE_ARTIFACT_DIR));
        image.save(QStringLiteral(TOLVANE_ARTIFACT_DIR "/VxValidateEdit-%1x.png").arg(int(ratio)));
    }
}

// The automatic hint shows the whole text where it does not fit, never a hidden password.
TEST(TVxCustomEdit, AutoHintShowsTextWiderThanTheBox)
{
    struct TCase
    {
        const char *Name;
        bool AutoHint;
        const char *Text;
        QChar PasswordChar;
        bool Shown;
    };
    const QString wide = QStringLiteral("a text far too wide for the box");
    const TCase cases[] = {{"wide", true, "a text far too wide for the box", QChar(), true},
                           {"fits", true, "ab", QChar(), false},
                           {"off", false, "a text far too wide for the box", QChar(), false},
                           {"password", true, "a text far too wide for the box", u'*', false}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        QWidget window;
        TVxCustomEdit edit(&window);
        edit.setGeometry(10, 10, 60, 24);
        edit.setToolTip(QStringLiteral("own tip"));
        edit.SetAutoHint(c.AutoHint);
        edit.SetPasswordChar(c.PasswordChar);
        edit.SetText(QString::fromUtf8(c.Text));
        TVxHintInfo info;
        info.HintStr = edit.toolTip();
        TVxHintShowEvent ask(info);
        QApplication::sendEvent(&edit, &ask);
        EXPECT_EQ(info.HintStr, c.Shown ? QString::fromUtf8(c.Text) : QStringLiteral("own tip"));
        if (c.Shown) {
            // (-2, height - 2) of the client area, which starts inside the frame.
            const int border = EditFrameWidth(edit);
            EXPECT_EQ(info.HintPos,
                      edit.mapToGlobal(QPoint(border - 2, border + edit.height() - 2)));
        }
    }
}

// The hint measures the text against the client area inside the frame, not the whole box.
TEST(TVxCustomEdit, AutoHintMeasuresTheClientArea)
{
    QWidget window;
    TVxCustomEdit edit(&window);
    edit.SetAutoHint(true);
    const QString text = QStringLiteral("a text of some width");
    // One pixel wider than the text: the client area is narrower than it by the frame.
    edit.setGeometry(10, 10, edit.fontMetrics().horizontalAdvance(text) + 1, 24);
    ASSERT_GT(EditFrameWidth(edit), 0);
    edit.SetText(text);
    TVxHintInfo info;
    TVxHintShowEvent ask(info);
    QApplication::sendEvent(&edit, &ask);
    EXPECT_EQ(info.HintStr, text);
}

// Password protection refuses copy and cut, by key, by command and from the edit's own menu, and
// lets paste through.
TEST(TVxCustomEdit, ProtectedPasswordIsNeitherCopiedNorCut)
{
    enum TWay { wKey, wCommand, wOwnMenu };
    struct TCase
    {
        const char *Name;
        bool Protect;
        TVxClipboardCommand Command;
        TWay Way;
        const char *Clipboard; // afterwards
        const char *Text;      // afterwards
    };
    const TCase cases[] = {
        {"copy key", true, caCopy, wKey, "before", "secret"},
        {"cut key", true, caCut, wKey, "before", "secret"},
        {"copy command", true, caCopy, wCommand, "before", "secret"},
        {"cut command", true, caCut, wCommand, "before", "secret"},
        {"copy from the own menu", true, caCopy, wOwnMenu, "before", "secret"},
        {"cut from the own menu", true, caCut, wOwnMenu, "before", "secret"},
        {"paste key", true, caPaste, wKey, "before", "before"},
        {"unprotected copy", false, caCopy, wKey, "secret", "secret"},
        {"unprotected cut", false, caCut, wCommand, "secret", ""},
        {"unprotected cut from the own menu", false, caCut, wOwnMenu, "secret", ""},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TVxCustomEdit edit;
        edit.SetProtectPassword(c.Protect);
        edit.SetUseFixedPopup(false);
        edit.SetText(QStringLiteral("secret"));
        edit.show();
        edit.selectAll();
        QApplication::clipboard()->setText(QStringLiteral("before"));
        switch (c.Way) {
        case wKey: {
            const QKeySequence::StandardKey key = c.Command == caCopy ? QKeySequence::Copy
                                                  : c.Command == caCut ? QKeySequence::Cut
                                                                       : QKeySequence::Paste;
            QTest::keySequence(&edit, key);
            break;
        }
        case wCommand: {
            TVxClipboardEvent command(c.Command);
            QApplication::sendEvent(&edit, &command);
            break;
        }
        case wOwnMenu: {
            QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(5, 5),
                                      edit.mapToGlobal(QPoint(5, 5)));
            QApplication::sendEvent(&edit, &request);
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            const QString caption = c.Command == caCopy ? QStringLiteral("&Copy")
                                                        : QStringLiteral("Cu&t");
            QAction *entry = nullptr;
            for (QAction *action : menu->actions())
                if (action->text().section(u'\t', 0, 0) == caption)
                    entry = action;
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(entry->isEnabled(), !c.Protect);
            entry->trigger();
            menu->close();
            break;
        }
        }
        EXPECT_EQ(QApplication::clipboard()->text(), QString::fromUtf8(c.Clipboard));
        EXPECT_EQ(edit.text(), QString::fromUtf8(c.Text));
    }
}

// A password character of its own shows in place of each character.
TEST(TVxCustomEdit, PasswordCharacterHidesTheText)
{
    TVxCustomEdit edit;
    edit.SetText(QStringLiteral("secret"));
    edit.SetPasswordChar(u'*');
    EXPECT_EQ(edit.displayText(), QStringLiteral("******"));
    edit.SetPasswordChar(QChar());
    EXPECT_EQ(edit.displayText(), QStringLiteral("secret"));
}

// A themed password hides the text behind the system's character; a character of the edit's
// own shows in its place, and #0 shows the text, themed or not. A form keeps only an own
// character of an edit that is not themed.
TEST(TVxCustomEdit, ThemedPasswordAndPasswordCharacter)
{
    TVxCustomEdit edit;
    edit.SetText(QStringLiteral("secret"));
    edit.SetThemedPassword(true);
    const QChar system = edit.PasswordChar();
    EXPECT_FALSE(system.isNull());
    EXPECT_EQ(edit.displayText(), QString(6, system));
    EXPECT_FALSE(edit.PasswordCharStored());

    edit.SetPasswordChar(u'*');
    EXPECT_EQ(edit.PasswordChar(), u'*');
    EXPECT_EQ(edit.displayText(), QStringLiteral("******"));
    EXPECT_FALSE(edit.PasswordCharStored());
    edit.SetThemedPassword(false);
    EXPECT_EQ(edit.displayText(), QStringLiteral("******"));
    EXPECT_TRUE(edit.PasswordCharStored());

    TVxCustomEdit themed;
    themed.SetText(QStringLiteral("secret"));
    themed.SetThemedPassword(true);
    themed.SetPasswordChar(QChar());
    EXPECT_TRUE(themed.PasswordChar().isNull());
    EXPECT_EQ(themed.displayText(), QStringLiteral("secret"));
    themed.SetThemedPassword(false);
    EXPECT_EQ(themed.displayText(), QStringLiteral("secret"));
}

TEST(TVxCustomEdit, ThemedPasswordShowsTheSystemFontAtTheHeightOfTheEditsOwn)
{
    const QString own = QStringLiteral("Courier");
    ASSERT_NE(QApplication::font().family(), own);
    TVxCustomEdit edit;
    edit.setFont(QFont(own, 12));
    edit.SetThemedPassword(true);
    EXPECT_EQ(edit.font().family(), QApplication::font().family());
    EXPECT_EQ(edit.font().pointSizeF(), 12);
    edit.setFont(QFont(own, 20)); // assigned while themed: shown themed as well
    EXPECT_EQ(edit.font().family(), QApplication::font().family());
    EXPECT_EQ(edit.font().pointSizeF(), 20);
    edit.SetThemedPassword(false);
    EXPECT_EQ(edit.font().family(), own);
    EXPECT_EQ(edit.font().pointSizeF(), 20);

    QFont pixelSized(own);
    pixelSized.setPixelSize(30);
    edit.setFont(pixelSized);
    edit.SetThemedPassword(true);
    EXPECT_EQ(edit.font().pixelSize(), 30);
    EXPECT_EQ(edit.font().family(), QApplication::font().family());
}

TEST(TVxValidateEdit, YearFormatLimitsTypingWithoutCuttingTheValue)
{
    TVxValidateEdit edit;
    edit.SetDisplayFormat(dfInteger);
    edit.SetAsInteger(123456);
    edit.SetDisplayFormat(dfYear);
    EXPECT_EQ(edit.text(), QStringLiteral("123456"));
    EXPECT_EQ(edit.EditText(), QStringLiteral("123456"));
    edit.SetAsInteger(987654);
    EXPECT_EQ(edit.text(), QStringLiteral("987654"));
    edit.end(false);
    QTest::keyClicks(&edit, QStringLiteral("1"));
    EXPECT_EQ(edit.text(), QStringLiteral("987654")); // already beyond four digits
    edit.clear();
    QTest::keyClicks(&edit, QStringLiteral("20245"));
    EXPECT_EQ(edit.text(), QStringLiteral("2024"));
    edit.SetDisplayFormat(dfInteger);
    edit.clear();
    QTest::keyClicks(&edit, QStringLiteral("20245"));
    EXPECT_EQ(edit.text(), QStringLiteral("20245"));
}

// The owner's maximum length decides whether a year is widened and stays what the owner set,
// while the line edit's own limit never cuts the text shown.
TEST(TVxValidateEdit, KeepsTheOwnersMaxLength)
{
    struct TCase
    {
        int MaxLength;
        const char *Text;
        const char *Shown;
        int LineLimit;
    };
    const TCase cases[] = {{2, "26", "26", 2},        {0, "26", "2026", 32767},
                           {4, "26", "2026", 4},      {2, "2026", "2026", 4},
                           {3, "123456", "123456", 6}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.MaxLength << " " << c.Text);
        TVxValidateEdit edit;
        edit.SetDisplayFormat(dfYear);
        edit.setMaxLength(c.MaxLength);
        edit.SetEditText(QString::fromUtf8(c.Text));
        EXPECT_EQ(edit.text(), QString::fromUtf8(c.Shown));
        EXPECT_EQ(edit.MaxLength(), c.MaxLength);
        EXPECT_EQ(edit.QLineEdit::maxLength(), c.LineLimit);
    }

    TVxValidateEdit edit;
    edit.SetMaxLength(5);
    QTest::keyClicks(&edit, QStringLiteral("1234567"));
    EXPECT_EQ(edit.text(), QStringLiteral("12345"));
    QTest::keyClick(&edit, Qt::Key_Backspace);
    QTest::keyClicks(&edit, QStringLiteral("89"));
    EXPECT_EQ(edit.text(), QStringLiteral("12348"));
    EXPECT_EQ(edit.MaxLength(), 5);
    edit.SetAsInteger(1234567); // a longer value set from outside stays whole
    EXPECT_EQ(edit.text(), QStringLiteral("1234567"));
    EXPECT_EQ(edit.MaxLength(), 5);
    edit.clear();
    QTest::keyClicks(&edit, QStringLiteral("1234567"));
    EXPECT_EQ(edit.text(), QStringLiteral("12345"));

    edit.SetDisplayFormat(dfYear);
    EXPECT_EQ(edit.MaxLength(), 4);
    edit.SetDisplayFormat(dfInteger);
    EXPECT_EQ(edit.MaxLength(), 0);
    edit.clear();
    QTest::keyClicks(&edit, QStringLiteral("1234567"));
    EXPECT_EQ(edit.text(), QStringLiteral("1234567"));
}

// A value shorter than the one shown before it is held as it is shown: the limit a longer value
// raised never cuts the new one.
TEST(TVxValidateEdit, AShorterValueAfterALongerOneIsHeldAsShown)
{
    struct TCase
    {
        TVxValidateEditDisplayFormat Format;
        int MaxLength; // 0 leaves the format's own
        int64_t Longer;
        const char *Shorter; // set as value text
        const char *Shown;
        int LineLimit;
    };
    const TCase cases[] = {{dfInteger, 5, 1234567, "12", "12", 5},
                           {dfInteger, 5, 1234567, "123456", "123456", 6},
                           {dfYear, 0, 123456, "1999", "1999", 4},
                           {dfYear, 0, 123456, "99", "1999", 4},
                           {dfHex, 3, 0xABCDEF, "1F", "1F", 3}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Format << " " << c.Longer << " " << c.Shorter);
        TVxValidateEdit edit;
        edit.SetDisplayFormat(c.Format);
        if (c.MaxLength > 0)
            edit.SetMaxLength(c.MaxLength);
        edit.SetAsInteger(c.Longer);
        edit.SetEditText(QString::fromUtf8(c.Shorter));
        EXPECT_EQ(edit.text(), QString::fromUtf8(c.Shown));
        EXPECT_EQ(edit.EditText(), QString::fromUtf8(c.Shown));
        EXPECT_EQ(edit.QLineEdit::maxLength(), c.LineLimit);
    }

    TVxValidateEdit edit;
    edit.SetMaxLength(5);
    edit.SetAsInteger(1234567);
    edit.SetAsInteger(12);
    EXPECT_EQ(edit.text(), QStringLiteral("12"));
    EXPECT_EQ(edit.AsInteger(), 12);
    EXPECT_EQ(edit.Value().AsInteger(), 12);
}

// While a value longer than MaxLength is shown, deleting in it is ordinary editing: the caret
// stays where the deletion leaves it and the deletion can be undone. Once the text fits
// MaxLength, typing is held to it again.
TEST(TVxValidateEdit, DeletingInAnOverlongValueKeepsTheCaret)
{
    struct TCase
    {
        int Caret;
        Qt::Key Key;
        int Presses;
        const char *Text;
        int CaretAfter;
    };
    const TCase cases[] = {{3, Qt::Key_Backspace, 2, "14567", 1},
                           {3, Qt::Key_Backspace, 1, "124567", 2},
                           {1, Qt::Key_Delete, 2, "14567", 1},
                           {0, Qt::Key_Delete, 1, "234567", 0},
                           {7, Qt::Key_Backspace, 1, "123456", 6}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Caret << " " << c.Key << " x" << c.Presses);
        TVxValidateEdit edit;
        edit.SetMaxLength(5);
        edit.SetAsInteger(1234567);
        edit.setCursorPosition(c.Caret);
        for (int i = 0; i < c.Presses; ++i)
            QTest::keyClick(&edit, c.Key);
        EXPECT_EQ(edit.text(), QString::fromUtf8(c.Text));
        EXPECT_EQ(edit.cursorPosition(), c.CaretAfter);
        EXPECT_EQ(edit.EditText(), QString::fromUtf8(c.Text));
    }

    TVxValidateEdit edit;
    edit.SetMaxLength(5);
    edit.SetAsInteger(1234567);
    edit.setCursorPosition(3);
    QTest::keyClick(&edit, Qt::Key_Backspace);
    ASSERT_TRUE(edit.isUndoAvailable());
    edit.undo();
    EXPECT_EQ(edit.text(), QStringLiteral("1234567"));
    EXPECT_EQ(edit.EditText(), QStringLiteral("1234567"));
    edit.setCursorPosition(3);
    QTest::keyClicks(&edit, QStringLiteral("9")); // the longer value cannot grow
    EXPECT_EQ(edit.text(), QStringLiteral("1234567"));
    QTest::keyClick(&edit, Qt::Key_Backspace);
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.text(), QStringLiteral("14567"));
    EXPECT_EQ(edit.cursorPosition(), 1);
    QTest::keyClicks(&edit, QStringLiteral("9"));
    EXPECT_EQ(edit.text(), QStringLiteral("14567"));
    EXPECT_EQ(edit.QLineEdit::maxLength(), 5);
}

// The shared edit menu answers the right button while UseFixedPopup is on; off, the edit's
// own menu does.
TEST(TVxCustomEdit, UseFixedPopupSwitchesTheSharedMenu)
{
    QWidget window;
    window.resize(200, 80);
    TVxCustomEdit edit(&window), other(&window);
    edit.setGeometry(10, 10, 120, 24);
    other.setGeometry(10, 44, 120, 24);
    window.show();
    QMenu &shared = THiddenPopupObject::Instance().PopupMenu();
    const auto askForMenu = [](QWidget &target) {
        QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(5, 5),
                                  target.mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(&target, &request);
    };
    const auto closeMenus = [] {
        while (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
    };
    EXPECT_TRUE(edit.UseFixedPopup());
    askForMenu(edit);
    EXPECT_EQ(THiddenPopupObject::Instance().Edit(), &edit);
    EXPECT_TRUE(shared.isVisible());
    closeMenus();

    askForMenu(other); // the menu now belongs to the other edit
    closeMenus();
    edit.SetUseFixedPopup(false);
    askForMenu(edit);
    EXPECT_EQ(THiddenPopupObject::Instance().Edit(), &other);
    EXPECT_FALSE(shared.isVisible());
    QWidget *own = QApplication::activePopupWidget();
    EXPECT_NE(own, nullptr); // the line edit's standard menu
    closeMenus();

    edit.SetUseFixedPopup(true);
    askForMenu(edit);
    EXPECT_EQ(THiddenPopupObject::Instance().Edit(), &edit);
    closeMenus();
}


// A read-only edit's text does not change through a cut, paste, clear or undo command, which the
// line edit itself would let through.
TEST(VxEditClipboard, CommandsLeaveAReadOnlyTextAlone)
{
    for (const TVxClipboardCommand command : {caCut, caPaste, caClear, caUndo}) {
        SCOPED_TRACE(int(command));
        TVxCustomEdit edit;
        edit.SetText(QStringLiteral("abc"));
        edit.insert(QStringLiteral("d"));
        edit.setReadOnly(true);
        edit.selectAll();
        QApplication::clipboard()->setText(QStringLiteral("pasted"));
        TVxClipboardEvent event(command);
        QApplication::sendEvent(&edit, &event);
        EXPECT_EQ(edit.text(), QStringLiteral("abcd"));
    }
}


// The keypad's decimal key types the separator whichever character the keyboard layout gives it:
// a "," keypad (German layout) as well as a "." one.
TEST(VxValidateEditKeys, TheKeypadDecimalKeyTypesTheSeparator)
{
    const QChar separator = TVxValidateLocale::Current().DecimalSeparator;
    for (const auto &[key, text] : {std::pair{Qt::Key_Comma, ","}, std::pair{Qt::Key_Period, "."}}) {
        SCOPED_TRACE(text);
        TVxValidateEdit edit;
        edit.SetDisplayFormat(dfFloat);
        edit.show();
        QApplication::setActiveWindow(&edit);
        edit.setFocus();
        edit.SetEditText(QStringLiteral("1"));
        edit.setCursorPosition(1);
        QKeyEvent press(QEvent::KeyPress, key, Qt::KeypadModifier, QString::fromLatin1(text));
        QApplication::sendEvent(&edit, &press);
        QTest::keyClick(&edit, Qt::Key_5);
        EXPECT_EQ(edit.text(), QStringLiteral("1") + separator + QStringLiteral("5"));
    }
}

namespace {

// A shown window with a validating edit holding a committed value, and an edit beside it
// (of the same group) to move the focus to.
struct TFocusedEditFixture : testing::Test
{
    TFocusedEditFixture()
    {
        window.resize(240, 80);
        edit = new TVxValidateEdit(&window);
        edit->setGeometry(10, 10, 120, 24);
        edit->SetGroupIndex(3);
        other = new TVxCustomEdit(&window);
        other->setGeometry(10, 44, 120, 24);
        other->SetGroupIndex(3);
        window.show();
        window.activateWindow();
        QApplication::setActiveWindow(&window);
        edit->setFocus();
    }
    // Types the text over the whole value without committing it.
    void TypeOver(const QString &typed)
    {
        edit->selectAll();
        QTest::keyClicks(edit, typed);
    }
    // Leaves the edit and comes back to it.
    void PassThrough()
    {
        other->setFocus();
        edit->setFocus();
    }
    QWidget window;
    TVxValidateEdit *edit;
    TVxCustomEdit *other;
};

// The number text with the locale's decimal separator in place of ".".
QString Number(const char *text)
{
    return QString::fromLatin1(text).replace(u'.', TVxValidateLocale::Current().DecimalSeparator);
}

// A validating edit that refuses the digit 7 in every format.
struct TNoSevenEdit : TVxValidateEdit
{
    using TVxValidateEdit::TVxValidateEdit;
    bool IsValidChar(const QString &text, QChar &key, int position) override
    {
        return key != u'7' && TVxValidateEdit::IsValidChar(text, key, position);
    }
};

} // namespace

// Every key that goes down clears the other edits of the group, also Esc and a key the format
// refuses.
TEST_F(TFocusedEditFixture, EveryKeyClearsTheOtherEditsOfTheGroup)
{
    struct TCase
    {
        Qt::Key Key;
        const char *Shown;
    };
    const TCase cases[] = {
        {Qt::Key_A, "12"},      // refused by the integer format
        {Qt::Key_Escape, "12"}, // back to the committed value
        {Qt::Key_5, "125"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(int(c.Key));
        edit->SetEditText(QStringLiteral("12"));
        edit->end(false);
        other->setText(QStringLiteral("other"));
        QTest::keyClick(edit, c.Key);
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.Shown));
        EXPECT_EQ(other->text(), QString());
    }
}

// A setter that changes nothing leaves the text being typed alone: no new display, no value
// change and the same value for Esc to go back to. One that changes the value commits it.
TEST_F(TFocusedEditFixture, SettersThatChangeNothingLeaveTheTypedTextAlone)
{
    struct TCase
    {
        const char *Name;
        std::function<void(TVxValidateEdit &)> Set;
        const char *Shown;
        int ValueChanges;
    };
    const TCase cases[] = {
        {"maximum on, value below it", [](auto &e) { e.SetHasMaxValue(true); }, "1.5", 0},
        {"minimum on, value above it", [](auto &e) { e.SetHasMinValue(true); }, "1.5", 0},
        {"maximum moved, value below it",
         [](auto &e) {
             e.SetHasMaxValue(true);
             e.SetMaxValue(50);
         },
         "1.5", 0},
        {"maximum moved, limit off", [](auto &e) { e.SetMaxValue(1); }, "1.5", 0},
        {"minimum moved, limit off", [](auto &e) { e.SetMinValue(-20); }, "1.5", 0},
        {"same decimal places", [](auto &e) { e.SetDecimalPlaces(2); }, "1.5", 0},
        {"check characters of another format", [](auto &e) { e.SetCheckChars(QStringLiteral("xy")); }, "1.5", 0},
        {"same zero rule", [](auto &e) { e.SetZeroEmpty(false); }, "1.5", 0},
        {"same decimal trimming", [](auto &e) { e.SetTrimDecimals(false); }, "1.5", 0},
        {"same prefix", [](auto &e) { e.SetDisplayPrefix(QString()); }, "1.5", 0},
        {"same suffix", [](auto &e) { e.SetDisplaySuffix(QString()); }, "1.5", 0},
        {"same format", [](auto &e) { e.SetDisplayFormat(dfFloat); }, "1.5", 0},
        {"maximum on, value above it", [](auto &e) { e.SetMaxValue(1); e.SetHasMaxValue(true); },
         "1.00", 1},
        {"other decimal places", [](auto &e) { e.SetDecimalPlaces(3); }, "1.500", 1},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        edit->SetHasMaxValue(false);
        edit->SetHasMinValue(false);
        edit->SetMinValue(0);
        edit->SetMaxValue(100);
        edit->SetDisplayFormat(dfFloat);
        edit->SetDecimalPlaces(2);
        edit->SetAsFloat(5);
        ASSERT_EQ(edit->text(), Number("5.00"));
        TypeOver(Number("1.5"));
        QSignalSpy changed(edit, &TVxCustomValidateEdit::OnValueChanged);
        c.Set(*edit);
        EXPECT_EQ(edit->text(), Number(c.Shown));
        EXPECT_EQ(changed.count(), c.ValueChanges);
        if (c.ValueChanges == 0) {
            QTest::keyClick(edit, Qt::Key_Escape);
            EXPECT_EQ(edit->text(), Number("5.00"));
        }
    }
}

// Passing through the edit without typing keeps the value that the display rounds.
TEST_F(TFocusedEditFixture, PassingThroughKeepsTheRoundedValue)
{
    struct TCase
    {
        TVxValidateEditDisplayFormat Format;
        unsigned DecimalPlaces;
        const char *ValueText;
        double Value;
    };
    const TCase cases[] = {
        {dfFloat, 0, "2.5", 2.5},           {dfFloatFixed, 1, "3.25", 3.25},
        {dfPercent, 0, "12.75", 12.75},     {dfFloatGeneral, 2, "2.55", 2.55},
        {dfScientific, 2, "1234.5", 1234.5}, {dfCurrency, 1, "9.99", 9.99},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(int(c.Format));
        edit->SetDisplayFormat(c.Format);
        edit->SetDecimalPlaces(c.DecimalPlaces);
        edit->SetEditText(Number(c.ValueText));
        QSignalSpy changed(edit, &TVxCustomValidateEdit::OnValueChanged);
        PassThrough();
        PassThrough();
        EXPECT_DOUBLE_EQ(edit->AsFloat(), c.Value) << edit->text().toStdString();
        EXPECT_EQ(changed.count(), 0);
    }
    // What is typed is taken as it stands, and then kept.
    edit->SetDisplayFormat(dfFloat);
    edit->SetDecimalPlaces(0);
    TypeOver(Number("7.5"));
    PassThrough();
    PassThrough();
    EXPECT_DOUBLE_EQ(edit->AsFloat(), 7.5);
}

// The edit's own character rule, overridden, decides what a value text and a paste keep.
TEST(TVxValidateEdit, AnOverriddenCharacterRuleDecidesWhatIsKept)
{
    struct TCase
    {
        const char *Name;
        std::function<void(TNoSevenEdit &)> Set;
    };
    const TCase cases[] = {
        {"value text", [](auto &e) { e.SetEditText(QStringLiteral("17a75")); }},
        {"value", [](auto &e) { e.SetValue(Variant(1775)); }},
        {"paste", [](auto &e) {
             QApplication::clipboard()->setText(QStringLiteral("17a75"));
             QTest::keySequence(&e, QKeySequence::Paste);
         }},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TNoSevenEdit edit;
        c.Set(edit);
        EXPECT_EQ(edit.text(), QStringLiteral("15"));
        EXPECT_EQ(edit.AsInteger(), 15);
    }
}

// Text that comes whole, as a key of several characters or an input method's commit (dead keys,
// compose sequences, full-width digits), is judged character by character as typed keys are:
// the characters the format refuses are swallowed, and the group is cleared all the same.
TEST_F(TFocusedEditFixture, TextTypedAtOnceIsJudgedCharacterByCharacter)
{
    enum TRoute { Key, AltGrKey, Commit };
    struct TCase
    {
        const char *Name;
        TVxValidateEditDisplayFormat Format;
        TRoute Route;
        const char *Before;
        bool OverAll; // typed over the whole text, else at its end
        const char16_t *Typed;
        const char *Shown;
    };
    const TCase cases[] = {
        {"commit with a letter and a dead key", dfInteger, Commit, "12", false, u"5a^", "125"},
        {"full-width digits", dfInteger, Commit, "50000", true,
         u"\uff15\uff10\uff10\uff10\uff10", "50000"},
        {"dead key and space", dfInteger, Commit, "50000", true, u"^", "50000"},
        {"signs past the first place", dfInteger, Commit, "0", true, u"-5-3", "-53"},
        {"sign over a signed selection", dfInteger, Commit, "-5", true, u"-7-", "-7"},
        {"key of digits and a letter", dfInteger, Key, "12", false, u"3x4", "1234"},
        {"key beyond 16 bits", dfInteger, Key, "12", false, u"\U0001D7D8ab", "12"},
        {"key beyond 16 bits, free text", dfNone, Key, "ab", false, u"\U0001D7D8", "ab\U0001D7D8"},
        {"commit beyond 16 bits, free text", dfNone, Commit, "ab", false, u"\U0001D7D8c",
         "ab\U0001D7D8c"},
        // Control+Alt types as AltGr does.
        {"AltGr key of a refused character", dfInteger, AltGrKey, "50000", false, u".", "50000"},
        {"AltGr key of a digit", dfInteger, AltGrKey, "12", false, u"3", "123"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        edit->SetDisplayFormat(c.Format);
        edit->SetEditText(QString::fromLatin1(c.Before));
        if (c.OverAll)
            edit->selectAll();
        else
            edit->end(false);
        other->setText(QStringLiteral("other"));
        const QString typed = QString::fromUtf16(c.Typed);
        if (c.Route != Commit) {
            const Qt::KeyboardModifiers modifiers =
                c.Route == AltGrKey ? Qt::ControlModifier | Qt::AltModifier : Qt::NoModifier;
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, modifiers, typed);
            QApplication::sendEvent(edit, &press);
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(typed);
            QApplication::sendEvent(edit, &commit);
        }
        EXPECT_EQ(edit->text(), QString::fromUtf8(c.Shown));
        EXPECT_EQ(edit->EditText(), QString::fromUtf8(c.Shown));
        EXPECT_EQ(other->text(), QString());
    }
}

// The keypad's decimal key stands for the separator only in what it types: held down while a
// value is set or the focus leaves, it changes nothing else.
TEST_F(TFocusedEditFixture, TheKeypadSeparatorTurnsOnlyItsOwnKey)
{
    for (const TVxValidateEditDisplayFormat format : {dfInteger, dfFloat}) {
        SCOPED_TRACE(int(format));
        edit->SetDisplayFormat(format);
        edit->SetEditText(QStringLiteral("12"));
        edit->end(false);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Period, Qt::KeypadModifier, QStringLiteral("."));
        QApplication::sendEvent(edit, &press); // no release: the key is held
        edit->SetEditText(QStringLiteral("345"));
        EXPECT_EQ(edit->EditText(), QStringLiteral("345"));
        other->setFocus();
        EXPECT_EQ(edit->EditText(), QStringLiteral("345"));
    }
}

// A limit's setter enforces that limit alone: a typed value the other limit refuses stays as
// typed, with no value change and the same value for Esc to go back to.
TEST_F(TFocusedEditFixture, ALimitSetterLeavesTheOtherLimitToTheValueText)
{
    struct TCase
    {
        const char *Name;
        bool HasMin, HasMax;
        const char *Typed;
        std::function<void(TVxValidateEdit &)> Set;
        const char *Shown;
        int ValueChanges;
    };
    const TCase cases[] = {
        {"maximum moved, below the minimum", true, false, "3", [](auto &e) { e.SetMaxValue(50); },
         "3", 0},
        {"maximum on, below the minimum", true, false, "3", [](auto &e) { e.SetHasMaxValue(true); },
         "3", 0},
        {"minimum moved, above the maximum", false, true, "300", [](auto &e) { e.SetMinValue(5); },
         "300", 0},
        {"minimum on, above the maximum", false, true, "300",
         [](auto &e) { e.SetHasMinValue(true); }, "300", 0},
        {"minimum raised past the value", true, false, "3", [](auto &e) { e.SetMinValue(15); },
         "15", 1},
        {"maximum lowered past the value", false, true, "300", [](auto &e) { e.SetMaxValue(90); },
         "90", 1},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        edit->SetHasMaxValue(false);
        edit->SetHasMinValue(false);
        edit->SetMinValue(10);
        edit->SetMaxValue(100);
        edit->SetAsInteger(20);
        edit->SetHasMinValue(c.HasMin);
        edit->SetHasMaxValue(c.HasMax);
        ASSERT_EQ(edit->text(), QStringLiteral("20"));
        TypeOver(QString::fromLatin1(c.Typed));
        QSignalSpy changed(edit, &TVxCustomValidateEdit::OnValueChanged);
        c.Set(*edit);
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.Shown));
        EXPECT_EQ(changed.count(), c.ValueChanges);
        if (c.ValueChanges == 0) {
            QTest::keyClick(edit, Qt::Key_Escape);
            EXPECT_EQ(edit->text(), QStringLiteral("20"));
        }
    }
}
