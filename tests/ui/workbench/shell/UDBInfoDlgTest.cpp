// The database information dialog: what the memo lists for the connected sides, and its copy
// that never depends on the user's selection.
#include "ui/workbench/shell/UDBInfoDlg.h"

#include "QStringPrinter.h"
#include "UiTestSupport.h"
#include "ui/workbench/shell/UDBInfoText.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QImage>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// The lines are parted by CRLF here, while the memo and clipboard texts expected below have a bare
// LF, so these tests also cover that conversion.
const QString Target = QStringLiteral("DB Type: DB2\r\nVersion: DB2/LINUXX8664 11.05.0900");

// Renders the widget at a given device pixel ratio. The image gets size times ratio pixels, and
// the ratio set on it keeps the painting in logical coordinates: a 300 x 200 widget at 2.0 gives
// 600 x 400 pixels with the same layout.
QImage Paint(QWidget &widget, qreal ratio)
{
    QImage image(widget.size() * ratio, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    // QImage starts with uninitialised pixels; the fill makes them defined, and an area the widget
    // leaves unpainted stands out in the picture.
    image.fill(Qt::magenta);
    widget.render(&image);
    return image;
}

} // namespace

TEST(DBInfoText, TheMemoListsTheConnectedSides)
{
    const QString source = QStringLiteral("DB Type: Access\r\nVersion: 4.0");
    // An empty string stands for a side that is not connected and drops its whole section, heading
    // included. The source comes before the target, and each section ends with a blank line.
    const struct { QString source, target, memo; } cases[] = {
        {QString(), QString(), QString()},
        {QString(), Target,
         QStringLiteral("[Target DB]\nDB Type: DB2\nVersion: DB2/LINUXX8664 11.05.0900\n\n")},
        {source, Target,
         QStringLiteral("[Source DB]\nDB Type: Access\nVersion: 4.0\n\n"
                        "[Target DB]\nDB Type: DB2\nVersion: DB2/LINUXX8664 11.05.0900\n\n")},
        {source, QString(), QStringLiteral("[Source DB]\nDB Type: Access\nVersion: 4.0\n\n")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.memo.toStdString());
        EXPECT_EQ(TDBInfoText::MemoText(c.source, c.target), c.memo);
    }
}

TEST(DBInfoDlg, CopyTakesTheWholeMemoWhateverIsSelected)
{
    // The clipboard gets the memo plus one more line feed: the target's section ends with two, so
    // three are expected, and an empty memo still copies one.
    const struct { QString target, clipboard; } cases[] = {
        {Target,
         QStringLiteral("[Target DB]\nDB Type: DB2\nVersion: DB2/LINUXX8664 11.05.0900\n\n\n")},
        {QString(), QStringLiteral("\n")}, // not connected: an empty line
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.clipboard.toStdString());
        TDBInfoDlg dialog(QString(), c.target);
        dialog.show();
        auto *memo = dialog.findChild<QPlainTextEdit *>(QStringLiteral("memInfo"));
        ASSERT_TRUE(memo);
        EXPECT_EQ(memo->toPlainText() + u'\n', c.clipboard);
        // The user selected a word; the copy is still the whole text.
        QTextCursor cursor = memo->textCursor();
        cursor.movePosition(QTextCursor::NextWord, QTextCursor::KeepAnchor);
        memo->setTextCursor(cursor);
        // A known text goes in first, so a click that copies nothing is caught whatever the
        // clipboard held before.
        QApplication::clipboard()->setText(QStringLiteral("before"));
        QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("btnCopy")),
                          Qt::LeftButton);
        EXPECT_EQ(QApplication::clipboard()->text(), c.clipboard);
        QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("btnClose")),
                          Qt::LeftButton);
        EXPECT_FALSE(dialog.isVisible());
    }
}

TEST(DBInfoDlg, SmokeAtScaleOneAndTwo)
{
    TDBInfoDlg dialog(QString(), Target);
    dialog.show();
    // A widget has the focus only in the active window, so the hasFocus checks below depend on
    // this call.
    QApplication::setActiveWindow(&dialog);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Database Information"));
    auto *pages = dialog.findChild<QTabWidget *>();
    ASSERT_TRUE(pages);
    EXPECT_EQ(pages->tabText(0), QStringLiteral(" Info"));
    auto *memo = dialog.findChild<QPlainTextEdit *>(QStringLiteral("memInfo"));
    auto *hidden = dialog.findChild<QPlainTextEdit *>(QStringLiteral("memHide"));
    auto *close = dialog.findChild<QPushButton *>(QStringLiteral("btnClose"));
    auto *copy = dialog.findChild<QPushButton *>(QStringLiteral("btnCopy"));
    ASSERT_TRUE(memo && hidden && close && copy);
    EXPECT_TRUE(memo->isReadOnly());
    // This tells something only because the dialog is shown: before show() a child reports false
    // in any case.
    EXPECT_FALSE(hidden->isVisible());
    EXPECT_EQ(close->toolTip(), QStringLiteral("Close"));
    EXPECT_EQ(copy->toolTip(), QStringLiteral("Copy"));
    EXPECT_FALSE(memo->accessibleName().isEmpty());

    // Tab has to leave the read-only memo, then go to Close and on to Copy.
    memo->setFocus();
    QTest::keyClick(memo, Qt::Key_Tab);
    EXPECT_TRUE(close->hasFocus());
    QTest::keyClick(close, Qt::Key_Tab);
    EXPECT_TRUE(copy->hasFocus());
    for (QPushButton *button : {close, copy}) {
        EXPECT_GE(button->width(), button->sizeHint().width());
        EXPECT_TRUE(dialog.rect().contains(button->geometry()));
    }
    for (const qreal ratio : {1.0, 2.0}) {
        // QImage::save does not create folders, so the path is made first; mkpath also succeeds
        // when it exists. The files end in -1x.png and -2x.png.
        QDir().mkpath(QStringLiteral(TOLVANE_ARTIFACT_DIR));
        EXPECT_TRUE(Paint(dialog, ratio).save(
            QStringLiteral(TOLVANE_ARTIFACT_DIR "/DBInfoDlg-%1x.png").arg(int(ratio))));
    }
}
