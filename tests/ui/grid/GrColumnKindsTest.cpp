#include "data/GridTestHost.h"

#include "platform/UFormatSettings.h"
#include "ui/grid/GrColumnClasses.h"
#include "ui/grid/GrComboBox.h"
#include "ui/grid/GrDisplays.h"
#include "ui/grid/GrSharedDraw.h"
#include "ui/grid/GrThemes.h"

#include "QStringPrinter.h"
#include "UiTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace tolvane {
namespace {

using test::TTestGrid;

TCellInfo TextInfo(const QString &text)
{
    TCellInfo info;
    info.Text = text;
    return info;
}

TCellInfo IntegerInfo(int value)
{
    TCellInfo info;
    info.DataKind = dkInteger;
    info.AsInteger = value;
    return info;
}

QImage Canvas(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

QRgb Pixel(const QImage &image, int x, int y)
{
    return image.pixel(x, y) & 0xFFFFFF;
}

QRgb Rgb(TColor color)
{
    return SysQColor(color).rgb() & 0xFFFFFF;
}

// Switches the themed look for one test and back.
struct TThemedLook
{
    explicit TThemedLook(bool themed) : FWas(IsThemed()) { SetThemed(themed); }
    ~TThemedLook() { SetThemed(FWas); }
    bool FWas;
};

TEST(GrColumnKinds, KindsChooseDataKindSortTypeBehaviourAndDefault)
{
    const struct
    {
        const char *kind;
        std::function<std::unique_ptr<TGrCustomColumn>()> make;
        int dataKind;
        TSortType sortType;
        int behaviour;
        const char *defaultValue;
    } cases[] = {
        {"text", [] { return std::make_unique<TGrTextColumn>(); }, dkText, stAlphabetic, 42, ""},
        {"button", [] { return std::make_unique<TGrButtonColumn>(); }, dkText, stAlphabetic, 42,
         ""},
        {"check box", [] { return std::make_unique<TGrCheckBoxColumn>(); }, dkBoolean, stBoolean,
         11, ""},
        {"combo box", [] { return std::make_unique<TGrComboBoxColumn>(); }, dkText, stAlphabetic,
         42, ""},
        {"list", [] { return std::make_unique<TGrListColumn>(); }, dkInteger, stNumeric, 42, "0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        const auto column = c.make();
        EXPECT_EQ(column->DataKind(), c.dataKind);
        EXPECT_EQ(column->SortType(), c.sortType);
        EXPECT_EQ(column->BehaviourFlags(), c.behaviour);
        EXPECT_EQ(column->DefaultValue(), QString::fromUtf8(c.defaultValue));
    }
    EXPECT_TRUE(TGrTextColumn().Options().testFlag(coShowTextFitHint));
    EXPECT_FALSE(TGrCheckBoxColumn().Options().testFlag(coShowTextFitHint));
}

TEST(GrColumnKinds, TextColumnsFrameAndMaskTheirText)
{
    TGrTextColumn column;
    column.SetTextBefore(QStringLiteral("<"));
    column.SetTextAfter(QStringLiteral(">"));
    EXPECT_EQ(column.CellDrawText(TextInfo(QStringLiteral("abc"))), "<abc>");
    column.SetTextAfter(QString());
    column.SetPasswordChar(u'*');
    EXPECT_EQ(column.CellDrawText(TextInfo(QStringLiteral("abc"))), "****");
    EXPECT_EQ(column.CellEditText(TextInfo(QStringLiteral("abc"))), "****");

    column.SetMaxLength(5);
    column.PrepareEditor();
    TGrCustomEdit &editor = *column.Editor();
    editor.setText(QStringLiteral("secret"));
    EXPECT_EQ(editor.text(), "secre");
    EXPECT_EQ(editor.displayText(), "*****");

    column.SetMaxLength(0); // no limit: a long cell text is edited whole
    column.PrepareEditor();
    const QString longText(40000, u'x');
    editor.setText(longText);
    EXPECT_EQ(editor.text(), longText);
}

TEST(GrColumnKinds, TypedKeysThatStartAnEdit)
{
    TGrTextColumn text;
    TGrComboBoxColumn choice;
    choice.SetStyle(cbsDropDownList);
    choice.Items().SetCommaText(QStringLiteral("INTEGER,\"\",VARCHAR,𝒳ML"));
    TGrComboBoxColumn freeText;
    freeText.Items().Assign(choice.Items());
    TGrListColumn list;
    list.Items().SetCommaText(QStringLiteral("UNIQUE,NON_UNIQUE"));
    const struct { char32_t key; bool text, choice, freeText, list; } cases[] = {
        {U'a', true, false, true, false},
        {U'v', true, true, true, false},
        {U'N', true, false, true, true},
        {U'u', true, false, true, true},
        {U'𝒳', true, true, true, false},
        {U'𝒜', true, false, true, false},
        {U' ', false, false, false, false},
        {U'\b', false, false, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::fromUcs4(&c.key, 1).toStdString());
        EXPECT_EQ(text.IsEditKey(c.key), c.text);
        EXPECT_EQ(choice.IsEditKey(c.key), c.choice);
        EXPECT_EQ(freeText.IsEditKey(c.key), c.freeText);
        EXPECT_EQ(list.IsEditKey(c.key), c.list);
    }
    choice.SetAutoDropDown(true);
    EXPECT_TRUE(choice.IsEditKey(u'a'));
}

TEST(GrColumnKinds, ListColumnsShowTheItemOfTheStoredIndex)
{
    TGrListColumn column;
    column.Items().SetCommaText(QStringLiteral("UNIQUE,NON_UNIQUE"));
    column.SetTextBefore(QStringLiteral("["));
    const struct { int index; const char *text; } cases[] = {
        {0, "[UNIQUE"}, {1, "[NON_UNIQUE"}, {2, ""}, {-1, ""}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(column.CellDrawText(IntegerInfo(c.index)), QString::fromUtf8(c.text));
    }
    const struct { const char *input, *item; } inputs[] = {
        {"1", "NON_UNIQUE"}, {"", ""}, {"x", ""}, {"5", ""}};
    for (const auto &i : inputs) {
        SCOPED_TRACE(i.input);
        column.SetInputValue(QString::fromUtf8(i.input));
        EXPECT_EQ(column.GetInputDrawText(), QString::fromUtf8(i.item));
        EXPECT_EQ(column.GetInputText(), QString::fromUtf8(i.item));
    }
}

TEST(GrColumnKinds, ListColumnEditsStoreTheIndex)
{
    TGrListColumn column;
    column.Items().SetCommaText(QStringLiteral("UNIQUE,NON_UNIQUE"));
    column.PrepareEditor();
    auto *editor = dynamic_cast<TGrComboBox *>(column.Editor());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->Style(), dsDropDownList);
    EXPECT_TRUE(editor->InGrid());
    EXPECT_EQ(editor->Tag, 1);

    const struct { const char *loaded; int index; const char *shown; } cases[] = {
        {"1", 1, "NON_UNIQUE"}, {"", 0, "UNIQUE"}, {"7", 7, "7"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.loaded);
        editor->setText(QString::fromUtf8(c.loaded));
        column.EditorTextLoaded();
        EXPECT_EQ(editor->ItemIndex(), c.index);
        EXPECT_EQ(editor->text(), QString::fromUtf8(c.shown));
        QString stored = editor->text();
        column.EditorValueToText(stored);
        EXPECT_EQ(stored, QString::number(c.index));
    }
    editor->setText(QStringLiteral("x"));
    EXPECT_THROW(column.EditorTextLoaded(), EConvertError);

    // A user editor of another class leaves the edited text alone.
    TGrEdit other;
    column.SetInplaceEdit(&other);
    QString text = QStringLiteral("UNIQUE");
    column.EditorValueToText(text);
    EXPECT_EQ(text, "UNIQUE");
}

// A sorted list column's editor shows its items in sorted order, yet a cell keeps the index
// into the column's own items: the item loaded is the cell's, and the item picked is the one
// stored and drawn. Equal items keep their order.
TEST(GrColumnKinds, ASortedListColumnStoresTheItemPicked)
{
    TGrListColumn column;
    column.Items().SetCommaText(QStringLiteral("UNIQUE,NON_UNIQUE,CHECK,NON_UNIQUE"));
    column.SetSorted(true);
    column.PrepareEditor();
    auto *editor = dynamic_cast<TGrComboBox *>(column.Editor());
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->Items()[0], "CHECK");

    const struct { const char *loaded; int index; const char *shown, *stored; } cases[] = {
        {"0", 3, "UNIQUE", "0"}, {"2", 0, "CHECK", "2"}, {"1", 1, "NON_UNIQUE", "1"},
        {"3", 2, "NON_UNIQUE", "3"}, {"", 3, "UNIQUE", "0"}, {"7", 7, "7", "7"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.loaded);
        editor->setText(QString::fromUtf8(c.loaded));
        column.EditorTextLoaded();
        EXPECT_EQ(editor->ItemIndex(), c.index);
        EXPECT_EQ(editor->text(), QString::fromUtf8(c.shown));
        QString stored = editor->text();
        column.EditorValueToText(stored);
        EXPECT_EQ(stored, QString::fromUtf8(c.stored));
    }
    for (int picked = 0; picked < editor->Items().Count(); ++picked) {
        SCOPED_TRACE(picked);
        editor->SetItemIndex(picked);
        QString stored = editor->text();
        column.EditorValueToText(stored);
        EXPECT_EQ(column.CellDrawText(IntegerInfo(stored.toInt())), editor->text());
    }
}

TEST(GrColumnKinds, ComboColumnsPrepareTheirEditor)
{
    TGrComboBoxColumn column;
    column.Items().SetCommaText(QStringLiteral("CHAR,DATE,INTEGER"));
    column.SetStyle(cbsDropDownList);
    column.SetDropDownCount(5);
    column.SetMaxLength(12);
    column.PrepareEditor();
    auto *editor = dynamic_cast<TGrComboBox *>(column.Editor());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->Items().Count(), 3);
    EXPECT_EQ(editor->DropDownCount(), 5);
    EXPECT_EQ(editor->maxLength(), 12);
    EXPECT_FALSE(editor->ShowPreview());
    editor->setText(QStringLiteral("DATE"));
    column.EditorTextLoaded();
    EXPECT_EQ(editor->ItemIndex(), 1);
    // The column's items are copied: changing the editor's leaves them alone.
    editor->Items().Clear();
    EXPECT_EQ(column.Items().Count(), 3);
}

TEST(GrColumnKinds, CheckBoxPlayTogglesOnSpaceAndOnClicksInsideTheBox)
{
    TThemedLook classic(false);
    TGrCheckBoxColumn column;
    column.SetAlignment(taRightJustify);
    int changes = 0;
    column.OnChange = [&](TGrCheckBoxColumn &) { ++changes; };
    TColumnPlay &play = *column.Play();
    QStringList applied;
    play.OnValueChanged = [&](TColumnPlay &p) { applied << p.Text; };

    play.KeyPress(u'x');
    play.KeyPress(u' ');
    EXPECT_TRUE(play.BoolValue);
    EXPECT_EQ(applied, QStringList{"True"});

    // A 40 × 16 cell: the 11-pixel box sits 2 pixels from the right edge, at x 27 to 37.
    const TRect cell{100, 50, 140, 66};
    // The box grown by one pixel takes the click: x 26 to 38.
    const struct { int x; bool toggles; } clicks[] = {{5, false}, {26, true}, {38, true}, {39, false}};
    for (const auto &c : clicks) {
        SCOPED_TRACE(c.x);
        const bool before = play.BoolValue;
        play.MouseUp(QPoint(c.x, 8), cell);
        EXPECT_EQ(play.BoolValue != before, c.toggles);
    }
    EXPECT_EQ(changes, 3);
}

TEST(GrColumnKinds, CheckBoxesArePaintedThemedOrClassic)
{
    TGrCheckBoxColumn column;
    column.SetAlignment(taRightJustify);
    auto &display = static_cast<TCheckBoxColumnDisplay &>(column.Display());
    display.CellRect = {0, 0, 40, 17};
    display.Value.AsBoolean = true;
    {
        TThemedLook classic(false);
        EXPECT_EQ(display.ContentWidth(QString(), QFont()), 11);
        QImage image = Canvas(40, 17);
        QPainter painter(&image);
        display.Paint(painter);
        painter.end();
        // Box from x 27 to 37, y 3 to 13: frame in the shadow colour, the tick in window text.
        EXPECT_EQ(Pixel(image, 27, 3), Rgb(clBtnShadow));
        EXPECT_EQ(Pixel(image, 37, 13), Rgb(clBtnShadow));
        EXPECT_EQ(Pixel(image, 28, 4), Rgb(clWindow));
        EXPECT_EQ(Pixel(image, 31, 10), Rgb(clWindowText));
        EXPECT_EQ(Pixel(image, 25, 8), 0xFFFFFFu);
    }
    {
        TThemedLook themed(true);
        EXPECT_EQ(display.ContentWidth(QString(), QFont()), 13);
        QImage image = Canvas(40, 17);
        QPainter painter(&image);
        display.Paint(painter);
        painter.end();
        // The style's indicator covers the 13-pixel box at x 25 to 37, and nothing left of it.
        int drawn = 0;
        for (int x = 25; x < 38; ++x)
            drawn += Pixel(image, x, 8) != 0xFFFFFFu;
        EXPECT_GT(drawn, 0);
        for (int x = 0; x < 24; ++x)
            EXPECT_EQ(Pixel(image, x, 8), 0xFFFFFFu) << x;
    }
}

TEST(GrColumnKinds, AKeptCheckBoxPictureHasTheStylesPixels)
{
    TThemedLook themed(true);
    TGrCheckBoxColumn column;
    column.SetAlignment(taCenter);
    auto &display = static_cast<TCheckBoxColumnDisplay &>(column.Display());
    const TRect cell{3, 2, 43, 19};
    QWidget darker;
    QPalette palette = darker.palette();
    palette.setColor(QPalette::Base, QColor(40, 40, 60));
    palette.setColor(QPalette::Window, QColor(90, 30, 30));
    darker.setPalette(palette);
    QImage::Format format = QImage::Format_ARGB32_Premultiplied;
    const auto picture = [&](const QWidget *widget, QColor background, bool ticked, bool kept) {
        QImage image(48, 24, format);
        image.fill(background);
        QPainter painter(&image);
        display.DrawCheckBox(painter, widget, cell, ticked, false, false,
                             kept ? std::optional<QColor>(background) : std::nullopt);
        return image;
    };
    // On both kinds of surface a window paints on.
    for (const QImage::Format surface : {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32}) {
        format = surface;
        for (const QWidget *widget : {static_cast<const QWidget *>(nullptr),
                                      static_cast<const QWidget *>(&darker)}) {
            for (const QColor background :
                 {QColor(Qt::white), QColor(0, 120, 215), QColor(250, 240, 200)}) {
                for (const bool ticked : {false, true}) {
                    SCOPED_TRACE(testing::Message()
                                 << surface << " " << (widget != nullptr) << " "
                                 << background.name().toStdString() << ticked);
                    const QImage styled = picture(widget, background, ticked, false);
                    EXPECT_TRUE(picture(widget, background, ticked, true) == styled);
                    EXPECT_TRUE(picture(widget, background, ticked, true) == styled); // kept
                }
            }
        }
    }
}

// The width a text needs: a text column adds 5 to the text's width in its display, the other
// kinds 6, and never less than 8.
TEST(GrColumnKinds, ContentWidthAddsTheKindsMarginToTheTextsWidth)
{
    TGrTextColumn text;
    TGrCheckBoxColumn check;
    for (const QString &value : {QStringLiteral("Wide text"), QString()}) {
        SCOPED_TRACE(value.toStdString());
        const int width = text.Display().TextWidth(value, text.Font());
        EXPECT_EQ(text.ContentWidth(value), width + 5);
        EXPECT_EQ(check.ContentWidth(value),
                  std::max(8, check.Display().TextWidth(value, check.Font()) + 6));
    }
    EXPECT_EQ(check.ContentWidth(QString()), 8);
}

TEST(GrColumnKinds, TextDisplaysDrawInsideTheContentRectangle)
{
    TGrTextColumn column;
    column.SetAlignment(taRightJustify);
    TColumnDisplay &display = column.Display();
    display.CellRect = {0, 0, 60, 16};
    display.Value = TextInfo(QStringLiteral("WWW"));
    QImage image = Canvas(60, 16);
    QPainter painter(&image);
    painter.setPen(Qt::black);
    display.Paint(painter);
    painter.end();
    int rightmost = -1;
    for (int x = 0; x < 60; ++x)
        for (int y = 0; y < 16; ++y)
            if (Pixel(image, x, y) != 0xFFFFFFu)
                rightmost = std::max(rightmost, x);
    EXPECT_GE(rightmost, 52);
    EXPECT_LE(rightmost, 57); // 2 pixels inside the cell's right edge
}

namespace {

// The widest text that keeps the same number of characters from each end of the value (one
// more at the front on an odd count) around the ellipsis character and fits the width.
QString WidestMiddleCut(const QString &value, const QFontMetrics &metrics, int width)
{
    QString widest;
    for (qsizetype kept = 0; kept < value.size(); ++kept) {
        const QString candidate =
            value.left((kept + 1) / 2) + u'\u2026' + value.right(kept / 2);
        if (metrics.horizontalAdvance(candidate) <= width)
            widest = candidate;
    }
    return widest;
}

} // namespace

// A path too long for its cell loses folders from its middle and keeps its file name whole;
// measuring it still counts the whole path.
TEST(GrColumnKinds, PathEllipsisKeepsTheFileNameWhole)
{
    const QFontMetrics metrics{QFont()};
    const QString path = QStringLiteral("/home/user/imports/2024/orders-of-the-year.xml");
    const QString text = QStringLiteral("Customer order reference number");
    const QString longName = QStringLiteral("/in/a-file-name-wider-than-the-cell.xml");
    // A path loses folders and keeps its file name: each shown text is the widest the cell
    // holds, one more character of the folders would not fit. With no folder to drop the middle
    // of the text goes. Both cuts show the same ellipsis character.
    const struct
    {
        QString value;
        QString shown;
        int contentWidth;
    } cases[] = {
        {path, QStringLiteral("/home/user\u2026/orders-of-the-year.xml"),
         metrics.horizontalAdvance(QStringLiteral("/home/user\u2026/orders-of-the-year.xml"))},
        {path, QStringLiteral("/home\u2026/orders-of-the-year.xml"),
         metrics.horizontalAdvance(QStringLiteral("/home\u2026/orders-of-the-year.xml"))},
        {text, WidestMiddleCut(text, metrics, 60), 60},
        {longName, WidestMiddleCut(longName, metrics, 80), 80},
    };
    // At every width from the file name alone to a cut of four characters the file name stays
    // whole, whichever of the ellipsis and the dots the font draws wider. (Closer to the whole
    // path's width the text layout, measuring in fractions, may find the whole path fitting.)
    std::vector<std::remove_const_t<std::remove_all_extents_t<decltype(cases)>>> widths(
        std::begin(cases), std::end(cases));
    const qsizetype slash = path.lastIndexOf(u'/');
    const QString tail = path.mid(slash);
    for (int content = metrics.horizontalAdvance(u'\u2026' + tail);
         content < metrics.horizontalAdvance(path.left(slash - 4) + u'\u2026' + tail); ++content) {
        QString widest;
        for (qsizetype keep = 0; keep <= slash; ++keep) {
            const QString candidate = path.left(keep) + u'\u2026' + tail;
            if (metrics.horizontalAdvance(candidate) <= content)
                widest = candidate;
        }
        widths.push_back({path, widest, content});
    }
    for (const auto &c : widths) {
        const QString &shown = c.shown;
        SCOPED_TRACE(shown.toStdString());
        TGrTextColumn column;
        column.SetWrapKind(wkPathEllipsis);
        TColumnDisplay &display = column.Display();
        // The content rectangle is 2 pixels inside the cell at each side.
        const int width = c.contentWidth + 4;
        display.CellRect = {0, 0, width, 16};
        display.Value = TextInfo(c.value);
        QImage drawn = Canvas(width, 16);
        QPainter painter(&drawn);
        painter.setPen(Qt::black);
        display.Paint(painter);
        painter.end();
        QImage expected = Canvas(width, 16);
        painter.begin(&expected);
        painter.setPen(Qt::black);
        painter.drawText(display.ContentRect().ToQRect(),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::AlignAbsolute |
                             Qt::TextSingleLine,
                         shown);
        painter.end();
        EXPECT_TRUE(drawn == expected);
        EXPECT_GT(display.TextWidth(c.value, QFont()), width);
    }
}

// A column of several lines cuts each line too wide for the cell as its wrap kind says, and
// leaves the lines that fit.
TEST(GrColumnKinds, EachLineOfAMultiLineCellIsCutOnItsOwn)
{
    const QFontMetrics metrics{QFont()};
    const QString wide = QStringLiteral("WWWWWWWWWWWWWWWWWWWW");
    const QString path = QStringLiteral("/home/user/imports/orders.xml");
    const QString pathCut = QStringLiteral("/h\u2026/orders.xml");
    const int content = metrics.horizontalAdvance(pathCut);
    const QString b = QStringLiteral("b");
    const struct
    {
        TWrapKind kind;
        QString value, shown;
    } cases[] = {
        {wkEllipsis, wide + u'\n' + b, metrics.elidedText(wide, Qt::ElideRight, content) + u'\n' + b},
        {wkPathEllipsis, b + u'\n' + path, b + u'\n' + pathCut},
        {wkNone, wide + u'\n' + b, wide + u'\n' + b},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        ASSERT_NE(c.shown.contains(QChar(0x2026)), c.kind == wkNone);
        TGrTextColumn column;
        column.SetMultiLine(true);
        column.SetVerticalAlignment(taAlignTop);
        column.SetWrapKind(c.kind);
        TColumnDisplay &display = column.Display();
        const int width = content + 4;
        display.CellRect = {0, 0, width, 40};
        display.Value = TextInfo(c.value);
        QImage drawn = Canvas(width, 40);
        QPainter painter(&drawn);
        painter.setPen(Qt::black);
        display.Paint(painter);
        painter.end();
        QImage expected = Canvas(width, 40);
        painter.begin(&expected);
        painter.setPen(Qt::black);
        painter.drawText(display.ContentRect().ToQRect(),
                         Qt::AlignLeft | Qt::AlignTop | Qt::AlignAbsolute, c.shown);
        painter.end();
        EXPECT_TRUE(drawn == expected);
    }
}

// A word-wrapping column breaks lines at word boundaries and a word wider than the cell at the
// cell's edge, measures the lines it breaks, and leaves out a last line that would only partly
// show.
TEST(GrColumnKinds, WordWrapBreaksLikeAnEditControl)
{
    const QFontMetrics metrics{QFont()};
    const int lineHeight = metrics.height();
    // A word of nine W in a cell that holds three of them on a line.
    const QString longWord(9, u'W');
    const int threeWide = 3 * metrics.horizontalAdvance(u'W') + 5;
    const struct
    {
        QString value;
        int width;
        int height;      // of the cell
        int lines;       // the text needs
        int shownLines;  // drawn in the cell
    } cases[] = {
        {longWord, threeWide, 10 * lineHeight, 3, 3},
        {QStringLiteral("two words"), 200, 4 * lineHeight, 1, 1},
        {QStringLiteral("short words that wrap"), metrics.horizontalAdvance(QStringLiteral("short words")) + 8,
         4 * lineHeight, 2, 2},
        {longWord, threeWide, lineHeight * 3 / 2, 3, 1},
        {QStringLiteral("short words that wrap"),
         metrics.horizontalAdvance(QStringLiteral("short words")) + 8, lineHeight * 3 / 2, 2, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.value.toStdString() << " " << c.width << "x"
                                        << c.height);
        TGrTextColumn column;
        column.SetWrapKind(wkWordWrap);
        column.SetVerticalAlignment(taAlignTop);
        TColumnDisplay &display = column.Display();
        display.CellRect = {0, 0, c.width, c.height};
        display.Value = TextInfo(c.value);
        const int contentWidth = display.ContentRect().Width();
        EXPECT_LE(display.TextWidth(c.value, QFont()), contentWidth);
        const int height = display.TextHeight(c.value, QFont());
        EXPECT_GE(height, c.lines * lineHeight - 1);
        EXPECT_LT(height, (c.lines + 1) * lineHeight - 1);

        QImage image = Canvas(c.width, c.height);
        QPainter painter(&image);
        painter.setPen(Qt::black);
        display.Paint(painter);
        painter.end();
        int rightmost = -1;
        int lowest = -1;
        for (int x = 0; x < c.width; ++x)
            for (int y = 0; y < c.height; ++y)
                if (Pixel(image, x, y) != 0xFFFFFFu) {
                    rightmost = std::max(rightmost, x);
                    lowest = std::max(lowest, y);
                }
        EXPECT_LT(rightmost, display.ContentRect().Right);
        EXPECT_GT(lowest, (c.shownLines - 1) * lineHeight);
        EXPECT_LT(lowest, c.shownLines * lineHeight);
    }
}

// A wrapped text taller than its cell, centred or at the bottom, moves up by the free space: the
// lines its alignment brings into the cell show, a last line that would only partly show does
// not, and some line always shows.
TEST(GrColumnKinds, AWrappedTextTallerThanItsCellShowsTheLinesItsAlignmentBrings)
{
    const QFontMetrics metrics{QFont()};
    const int lineHeight = metrics.height();
    const QString longWord(9, u'W');
    const int threeWide = 3 * metrics.horizontalAdvance(u'W') + 5;
    const QString twoLines = QStringLiteral("short words that wrap");
    const int twoWide = metrics.horizontalAdvance(QStringLiteral("short words")) + 8;
    const struct
    {
        const char *name;
        QString value;
        int width;
        TVerticalAlignment vertical;
        int bandTop, bandBottom; // in quarters of a line: rows that hold ink
        int blankFrom;           // in quarters of a line: no ink from here down
    } cases[] = {
        {"three lines at the top", longWord, threeWide, taAlignTop, 0, 4, 4},
        {"three lines centred", longWord, threeWide, taVerticalCenter, 1, 5, 5},
        {"three lines at the bottom", longWord, threeWide, taAlignBottom, 2, 6, 6},
        {"two lines centred", twoLines, twoWide, taVerticalCenter, 0, 3, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TGrTextColumn column;
        column.SetWrapKind(wkWordWrap);
        column.SetVerticalAlignment(c.vertical);
        TColumnDisplay &display = column.Display();
        const int height = lineHeight * 3 / 2;
        display.CellRect = {0, 0, c.width, height};
        display.Value = TextInfo(c.value);
        QImage image = Canvas(c.width, height);
        QPainter painter(&image);
        painter.setPen(Qt::black);
        display.Paint(painter);
        painter.end();
        const auto inked = [&](int from, int to) {
            int count = 0;
            for (int x = 0; x < c.width; ++x)
                for (int y = std::max(from, 0); y < std::min(to, height); ++y)
                    count += Pixel(image, x, y) != 0xFFFFFFu;
            return count;
        };
        EXPECT_GT(inked(c.bandTop * lineHeight / 4 + 1, c.bandBottom * lineHeight / 4 - 1), 0);
        EXPECT_EQ(inked(c.blankFrom * lineHeight / 4 + 1, height), 0);
    }
}

// Right-to-left reading keeps the side the column's alignment names.
TEST(GrColumnKinds, RightToLeftTextKeepsTheColumnsAlignment)
{
    const struct
    {
        TBiDiMode mode;
        TAlignment alignment;
        bool atRight;
    } cases[] = {
        {bdLeftToRight, taLeftJustify, false},
        {bdRightToLeft, taLeftJustify, false},
        {bdRightToLeft, taRightJustify, true},
        {bdRightToLeftReadingOnly, taLeftJustify, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << c.alignment);
        TGrTextColumn column;
        column.SetBiDiMode(c.mode);
        column.SetAlignment(c.alignment);
        TColumnDisplay &display = column.Display();
        display.CellRect = {0, 0, 120, 16};
        display.Value = TextInfo(QStringLiteral("WWW"));
        QImage image = Canvas(120, 16);
        QPainter painter(&image);
        painter.setPen(Qt::black);
        display.Paint(painter);
        painter.end();
        int leftmost = 120;
        int rightmost = -1;
        for (int x = 0; x < 120; ++x)
            for (int y = 0; y < 16; ++y)
                if (Pixel(image, x, y) != 0xFFFFFFu) {
                    leftmost = std::min(leftmost, x);
                    rightmost = std::max(rightmost, x);
                }
        ASSERT_GE(rightmost, 0);
        if (c.atRight)
            EXPECT_GE(leftmost, 60);
        else
            EXPECT_LT(rightmost, 60);
    }
}

struct TStyleDisplayTest : ::testing::Test
{
    TStyleDisplayTest()
    {
        grid.Host.Width = 200;
        first = &grid.Add<TGrTextColumn>(60);
        second = &grid.Add<TGrTextColumn>(60);
        first->Header().SetCaption(QStringLiteral("Name"));
    }
    QImage PaintHeader(TStyleDisplay &display, TGrCustomColumn &column, bool themed,
                       int width = 60)
    {
        QImage image = Canvas(240, 18);
        QPainter painter(&image);
        display.Painter = &painter;
        display.Themed = themed;
        display.DrawHeader(column, {0, 0, width, 18});
        painter.end();
        return image;
    }

    TTestGrid grid;
    TGrTextColumn *first;
    TGrTextColumn *second;
};

TEST_F(TStyleDisplayTest, DefaultHeadersClassicHaveTheirEdges)
{
    TDefaultStyleDisplay display(nullptr);
    EXPECT_EQ(display.GetCapabilities(), scInvertPressed);
    const QImage image = PaintHeader(display, *first, false);
    EXPECT_EQ(Pixel(image, 10, 0), Rgb(clBtnHighlight));
    EXPECT_EQ(Pixel(image, 0, 5), Rgb(clBtnHighlight)); // first column: full left line
    EXPECT_EQ(Pixel(image, 30, 17), Rgb(clBtnShadow));
    EXPECT_EQ(Pixel(image, 59, 1), Rgb(clBtnFace)); // shortened right line between columns
    EXPECT_EQ(Pixel(image, 59, 5), Rgb(clBtnShadow));
    EXPECT_EQ(Pixel(image, 55, 9), Rgb(clBtnFace));
    display.Themed = true;
    EXPECT_EQ(display.GetCapabilities(), scHotTrack);
    EXPECT_EQ(display.GetHeaderIndent(*first), 11);
    display.DrawSortArrows = false;
    EXPECT_EQ(display.GetHeaderIndent(*first), 0);
}

TEST_F(TStyleDisplayTest, ThePressedHeaderIsInvertedInTheClassicLook)
{
    TDefaultStyleDisplay display(nullptr);
    grid.Host.Pressed = 0;
    const QImage classic = PaintHeader(display, *first, false);
    EXPECT_EQ(Pixel(classic, 10, 0), ~Rgb(clBtnHighlight) & 0xFFFFFFu);
    EXPECT_EQ(Pixel(classic, 30, 17), ~Rgb(clBtnShadow) & 0xFFFFFFu);
    // Between columns the right edge stays out of the inverted area.
    EXPECT_EQ(Pixel(classic, 59, 5), Rgb(clBtnShadow));
}

TEST_F(TStyleDisplayTest, SortArrowsShowWhereTheyFitOrWhenNotHidden)
{
    TDefaultStyleDisplay display(nullptr);
    // The arrow of a short caption sits 19 pixels after the text: its apex is at x + 4.
    first->SetSorted(true);
    QImage image = PaintHeader(display, *first, true, 100);
    const int textWidth = QFontMetrics(QApplication::font()).horizontalAdvance("Name") + 2;
    const int x = 2 + textWidth + 19;
    EXPECT_EQ(Pixel(image, x + 4, 7), Rgb(clGrayText));
    // In a narrower header it would not fit: hidden unless HideArrow is off.
    auto greyPixels = [](const QImage &picture) {
        int count = 0;
        for (int px = 0; px < picture.width(); ++px)
            count += Pixel(picture, px, 7) == Rgb(clGrayText);
        return count;
    };
    EXPECT_EQ(greyPixels(PaintHeader(display, *first, true, x + 8)), 0);
    first->Header().SetHideArrow(false);
    EXPECT_GT(greyPixels(PaintHeader(display, *first, true, x + 8)), 0);
}

TEST_F(TStyleDisplayTest, FootersFormatTheirCaption)
{
    TColumnFooter &footer = first->Footer();
    footer.SetCaption(QStringLiteral("n/a"));
    footer.SetFormatMaskKind(mkFloat);
    footer.SetFormatMask(QStringLiteral("#,##0.00"));
    footer.SetTextBefore(QStringLiteral("= "));
    EXPECT_EQ(TStyleDisplay::FooterText(footer), "= 0.00");
    footer.SetCaption(QStringLiteral("1234.5"));
    EXPECT_EQ(TStyleDisplay::FooterText(footer), "= 1,234.50");
    // A float mask is a whole float format: leading zeros, optional places, literal texts.
    footer.SetTextBefore(QString());
    const struct { const char *mask, *caption, *text; } floats[] = {
        {"0000", "5", "0005"}, {"0.##", "1.5", "1.5"}, {"0.00 EUR", "12.5", "12.50 EUR"},
        {"'$'#,##0", "1234", "$1,234"}, {"0.0;(0.0)", "-2.5", "(2.5)"}};
    for (const auto &f : floats) {
        SCOPED_TRACE(f.mask);
        footer.SetFormatMask(QString::fromUtf8(f.mask));
        footer.SetCaption(QString::fromUtf8(f.caption));
        EXPECT_EQ(TStyleDisplay::FooterText(footer), QString::fromUtf8(f.text));
    }

    footer.SetTextBefore(QString());
    footer.SetFormatMaskKind(mkText);
    const struct { const char *mask, *caption, *text; } masks[] = {
        {"(999) 000-0000;0;_", "5551234567", "(555) 123-4567"},
        {"(999) 000-0000;1;_", "(555) 123-4567", "(555) 123-4567"},
        {">LL-00", "ab12", "AB-12"},
        // A short text leaves the mask's blank in the places it does not reach; a mask that
        // names none leaves spaces.
        {"\\A-00", "7", "A-7 "},
        {"00;0;", "1", "1 "},
        {"000-000;0;*", "12", "12*-***"},
        // "!" leaves the blanks of a short text at the start, the literals in their places.
        {"(999) 000;0;_", "5551", "(555) 1__"},
        {"!(999) 000;0;_", "5551", "(__5) 551"},
        {"!(999) 000;1;_", "5) 551", "(__5) 551"},
        {"!>LL-00", "b12", " B-12"},
    };
    for (const auto &m : masks) {
        SCOPED_TRACE(m.mask);
        footer.SetFormatMask(QString::fromUtf8(m.mask));
        footer.SetCaption(QString::fromUtf8(m.caption));
        EXPECT_EQ(TStyleDisplay::FooterText(footer), QString::fromUtf8(m.text));
    }
}

TEST_F(TStyleDisplayTest, EveryLookPaintsItsHeaderBackground)
{
    const struct
    {
        const char *look;
        std::function<std::unique_ptr<TStyleDisplay>()> make;
        int x, y;
        QRgb expected;
    } cases[] = {
        {"flat", [] { return std::make_unique<TFlatStyleDisplay>(nullptr); }, 59, 5,
         Rgb(clGrayText)},
        {"old", [] { return std::make_unique<TOldStyleDisplay>(nullptr); }, 59, 5,
         Rgb(clWindowFrame)},
        {"outlook", [] { return std::make_unique<TOutlookStyleDisplay>(nullptr); }, 30, 17,
         Rgb(clBtnShadow)},
        {"vista", [] { return std::make_unique<TVistaStyleDisplay>(nullptr); }, 40, 10,
         0xF0F0F0u},
        {"office 2007", [] { return std::make_unique<TOffice2007StyleDisplay>(nullptr); }, 30, 17,
         Rgb(SchemeColor(2))},
        {"office 2010", [] { return std::make_unique<TOffice2010StyleDisplay>(nullptr); }, 30, 0,
         Rgb(SchemeColor(6))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.look);
        const auto display = c.make();
        const QImage image = PaintHeader(*display, *second, false);
        EXPECT_EQ(Pixel(image, c.x, c.y), c.expected);
    }
}

TEST_F(TStyleDisplayTest, ScreenshotOfTheSevenLooks)
{
    // One band per look: the indicator box, a sorted header, a pressed one and the empty space;
    // classic on the left, themed on the right.
    const std::function<std::unique_ptr<TStyleDisplay>()> looks[] = {
        [] { return std::make_unique<TDefaultStyleDisplay>(nullptr); },
        [] { return std::make_unique<TFlatStyleDisplay>(nullptr); },
        [] { return std::make_unique<TOffice2007StyleDisplay>(nullptr); },
        [] { return std::make_unique<TOffice2010StyleDisplay>(nullptr); },
        [] { return std::make_unique<TOldStyleDisplay>(nullptr); },
        [] { return std::make_unique<TOutlookStyleDisplay>(nullptr); },
        [] { return std::make_unique<TVistaStyleDisplay>(nullptr); },
    };
    first->SetSorted(true);
    grid.Host.Pressed = 1;
    QImage image = Canvas(2 * 200, 7 * 20);
    QPainter painter(&image);
    painter.setFont(first->Font());
    for (int look = 0; look < 7; ++look) {
        const auto display = looks[look]();
        display->Painter = &painter;
        for (int themed = 0; themed < 2; ++themed) {
            display->Themed = themed;
            const int x = themed * 200;
            const int y = look * 20;
            display->DrawIndicatorBox({x, y, x + 12, y + 18}, false);
            display->DrawHeader(*first, {x + 12, y, x + 82, y + 18});
            display->DrawHeader(*second, {x + 82, y, x + 152, y + 18});
            display->DrawHeaderSpace({x + 152, y, x + 196, y + 18});
        }
    }
    painter.end();
    const QString folder = QStringLiteral(TOLVANE_ARTIFACT_DIR);
    QDir().mkpath(folder);
    EXPECT_TRUE(image.save(folder + QStringLiteral("/grid-header-looks.png")));
    // Every look paints its headers and the space beside them: the second header's face and
    // the space's middle are not left as the white canvas in any band.
    for (int look = 0; look < 7; ++look)
        for (int themed = 0; themed < 2; ++themed) {
            SCOPED_TRACE(look * 2 + themed);
            const int x = themed * 200;
            const int y = look * 20;
            const int painted = [&] {
                int count = 0;
                for (int px = x; px < x + 196; ++px)
                    count += image.pixelColor(px, y + 1) != QColor(Qt::white);
                return count;
            }();
            EXPECT_GT(painted, 0);
        }
}

// A multi-line caption starts at the top of its header, each line cut with an ellipsis where it
// is too wide.
TEST_F(TStyleDisplayTest, AMultiLineCaptionStartsAtTheTopAndCutsEachLine)
{
    TDefaultStyleDisplay display(nullptr);
    display.DrawHeaderBackgrounds = false;
    first->Header().SetMultiLine(true);
    first->Header().SetCaption(QStringLiteral("Ab\nWWWWWWWWWWWWWWWW"));
    const QImage image = [&] {
        QImage drawn = Canvas(120, 100);
        QPainter painter(&drawn);
        display.Painter = &painter;
        display.DrawHeader(*first, {0, 0, 120, 100});
        return drawn;
    }();
    // The text's pixels are those unlike the header's face, away from its frame.
    const QRgb face = Pixel(image, 60, 90);
    int top = -1, right = -1;
    for (int y = 2; y < 96; ++y)
        for (int x = 2; x < 116; ++x)
            if (Pixel(image, x, y) != face) {
                top = top < 0 ? y : top;
                right = std::max(right, x);
            }
    const QFontMetrics metrics(QApplication::font());
    EXPECT_GE(top, 0);
    EXPECT_LT(top, metrics.height()) << "drawn from the top, not centred";
    // The second line is cut to the header: it fills it without running to its edge.
    EXPECT_GT(right, 60);
    EXPECT_LT(right, 115);
}

// A caption keeps to its side when read right to left, and a multi-line one breaks at a carriage
// return, a line feed or both alike.
TEST_F(TStyleDisplayTest, ACaptionKeepsItsSideAndBreaksAtEveryLineEnd)
{
    TDefaultStyleDisplay display(nullptr);
    display.DrawHeaderBackgrounds = false;
    const auto draw = [&](const QString &caption, bool multiLine, bool rightToLeft) {
        first->Header().SetMultiLine(multiLine);
        first->Header().SetCaption(caption);
        display.RightToLeft = rightToLeft;
        QImage drawn = Canvas(120, 60);
        QPainter painter(&drawn);
        display.Painter = &painter;
        display.DrawHeader(*first, {0, 0, 120, 60});
        return drawn;
    };
    EXPECT_TRUE(draw(QStringLiteral("WW"), false, true) == draw(QStringLiteral("WW"), false, false))
        << "right to left moved the caption to the other side";
    // Drawn and measured alike: a right-aligned sorted caption places its text and arrow by the
    // width of its widest line.
    for (const bool sorted : {false, true}) {
        first->SetAlignment(sorted ? taRightJustify : taLeftJustify);
        first->SetSorted(sorted);
        const QImage lineFeed = draw(QStringLiteral("Ab\nCd"), true, false);
        for (const char *ending : {"\r", "\r\n"}) {
            SCOPED_TRACE(testing::Message() << (ending == std::string("\r") ? "CR" : "CR LF")
                                            << (sorted ? ", sorted to the right" : ""));
            EXPECT_TRUE(draw(QStringLiteral("Ab") + QLatin1String(ending) + QStringLiteral("Cd"),
                             true, false) == lineFeed);
        }
    }
    first->SetAlignment(taLeftJustify);
    first->SetSorted(false);
}

// A cell of several lines measures the lines it draws, whichever line ends part them: aligned to
// the bottom its lines all show, and its height counts them.
TEST(GrColumnKinds, ACellsLinesAreMeasuredAsTheyAreDrawn)
{
    for (const char *ending : {"\n", "\r", "\r\n"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(ending)));
        TGrTextColumn column;
        column.SetMultiLine(true);
        column.SetVerticalAlignment(taAlignBottom);
        TColumnDisplay &display = column.Display();
        display.CellRect = {0, 0, 80, 40};
        const QString value = QStringLiteral("Ab") + QLatin1String(ending) + QStringLiteral("Cd");
        const QFontMetrics metrics{QFont()};
        EXPECT_EQ(display.TextHeight(value, QFont()), 2 * metrics.height());
        display.Value = TextInfo(value);
        QImage drawn = Canvas(80, 40);
        QPainter painter(&drawn);
        painter.setPen(Qt::black);
        display.Paint(painter);
        painter.end();
        int top = -1;
        for (int y = 0; y < 40 && top < 0; ++y)
            for (int x = 0; x < 80; ++x)
                if (Pixel(drawn, x, y) != 0xFFFFFFu) {
                    top = y;
                    break;
                }
        EXPECT_LT(top, 40 - metrics.height()) << "both lines show above the bottom";
    }
}

TEST_F(TStyleDisplayTest, IndicatorMarksTheSelectedRow)
{
    TDefaultStyleDisplay display(nullptr);
    QImage image = Canvas(12, 17);
    QPainter painter(&image);
    display.Painter = &painter;
    display.DrawIndicator({0, 0, 12, 17}, 1, false, true);
    display.DrawIndicatorState({0, 0, 12, 17}, true, false);
    painter.end();
    EXPECT_EQ(Pixel(image, 0, 5), Rgb(clBtnHighlight));
    EXPECT_EQ(Pixel(image, 11, 5), Rgb(clBtnShadow));
    EXPECT_EQ(Pixel(image, 4, 8), Rgb(clWindowText)); // inside the triangle
    EXPECT_EQ(Pixel(image, 9, 2), Rgb(clBtnFace));
}

} // namespace
} // namespace tolvane
