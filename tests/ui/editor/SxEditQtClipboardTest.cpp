/*
 * Checks that the editor's clipboard functions reach the desktop clipboard in both directions once
 * the Qt clipboard is installed, and that text extents agree with Qt's font metrics.
 */
#include "ui/editor/SxEditQtClipboard.h"
#include "ui/editor/SxEditTextExtent.h"

#include "tests/support/QStringPrinter.h"

#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPainter>

#include <gtest/gtest.h>

using namespace tolvane;

TEST(SxEditQtClipboard, TextGoesThroughTheDesktopClipboard)
{
    TSxQtClipboard clipboard;
    // The installed clipboard is a global pointer to a local object, so it is reset to null before
    // the test ends.
    SetSxClipboard(&clipboard);
    SetClipboardText(QStringLiteral("grüß"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"grüß");

    // QClipboard takes ownership of the mime data, so it is not deleted here.
    auto *mime = new QMimeData;
    mime->setText(QStringLiteral("from elsewhere €"));
    QGuiApplication::clipboard()->setMimeData(mime);
    EXPECT_TRUE(ClipboardHasText());
    EXPECT_EQ(GetClipboardText(), u"from elsewhere €");

    QGuiApplication::clipboard()->clear();
    EXPECT_FALSE(ClipboardHasText());
    SetSxClipboard(nullptr);
}

TEST(SxEditTextExtent, MeasuresTheFirstCharactersInTheFont)
{
    const QFont font(QStringLiteral("DejaVu Sans Mono"), 10);
    const QFontMetrics metrics(font);
    // The count limits the measurement: 3 of "abcdef" must equal the advance of "abc", and 0 gives
    // no width.
    const QSize three = TextExtentOf(metrics, QStringLiteral("abcdef"), 3);
    EXPECT_EQ(three, QSize(metrics.horizontalAdvance(QStringLiteral("abc")), metrics.height()));
    EXPECT_EQ(TextExtentOf(metrics, QStringLiteral("abc"), 0).width(), 0);

    QImage image(10, 10, QImage::Format_ARGB32);
    QPainter painter(&image);
    painter.setFont(font);
    const QSize whole = CanvasTextExtent(painter, QStringLiteral("abcdef"));
    EXPECT_EQ(whole.height(), painter.fontMetrics().height());
    EXPECT_GT(whole.width(), three.width());
}
