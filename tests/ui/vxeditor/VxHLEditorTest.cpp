/*
 * Draws an SQL editor into images and looks for the comment colour in chosen character cells, at
 * pixel ratios 1 and 2. The helper turns a column and row into device pixels and scans them, so
 * each check depends on what was painted rather than on highlighter state. The test then closes
 * the block comment by typing and draws again, to show that the line below is recoloured.
 */
#include "ui/vxeditor/VxHLEditor.h"

#include "UiTestSupport.h"
#include "ui/base/data/UColors.h"

#include <QApplication>
#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

namespace tolvane::test {
namespace {

// Whether some pixel of the cell is near the colour (the solid pixels of a coloured glyph).
bool CellHasColour(const QImage &image, const TVxEditor &editor, int col, int row, const QColor &colour)
{
    const QRect r = editor.CalcCellRect(col, row);
    const qreal ratio = image.devicePixelRatio();
    for (int y = qRound(r.top() * ratio); y < qRound((r.top() + r.height()) * ratio); ++y)
        for (int x = qRound(r.left() * ratio); x < qRound((r.left() + r.width()) * ratio); ++x)
        {
            // The three channel differences are summed: 19 off in each gives 57 and matches, 20 in
            // each gives 60 and does not.
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                    std::abs(c.blue() - colour.blue()) < 60)
                return true;
        }
    return false;
}

// The SQL message form's editor: SQL colouring with the scheme's colours, filled through Lines.
TEST(VxHLEditorTest, SqlColouringAtScaleOneAndTwo)
{
    TVxHLEditor editor;
    editor.resize(440, 160);
    QFont font(QStringLiteral("Courier New"));
    font.setPixelSize(13);
    editor.setFont(font);
    editor.SetHighlighter(TVxHighlighter::hlSql);
    editor.Lines().SetText(QStringLiteral(
        "-- the rows read\r\nselect name, 12 /* open\r\n still comment */ from t\r\n where kind = 'T'"));
    editor.show();
    QApplication::processEvents();
    EXPECT_EQ(editor.GetHighlighter(), TVxHighlighter::hlSql);
    EXPECT_EQ(editor.accessibleName(), QStringLiteral("Editor"));
    const QColor comment = ToQColor(editor.GetColors().Comment.ForeColor, editor.palette());
    for (const int ratio : {1, 2}) {
        QImage image(editor.size() * ratio, QImage::Format_RGB32);
        image.setDevicePixelRatio(ratio);
        // Magenta marks what the editor leaves unpainted, so the checks never read uninitialised
        // pixels.
        image.fill(Qt::magenta);
        editor.render(&image);
        EXPECT_TRUE(CellHasColour(image, editor, 4, 0, comment));
        EXPECT_TRUE(CellHasColour(image, editor, 3, 2, comment)) << "inside the block comment";
        // Column 19 is the r of "from", since the comment's end mark takes columns 15 and 16.
        EXPECT_FALSE(CellHasColour(image, editor, 19, 2, comment)) << "'from' after its end";
        const QString path = QStringLiteral(TOLVANE_ARTIFACT_DIR) +
                             QStringLiteral("/vxhleditor-sql-x%1.png").arg(ratio);
        QDir().mkpath(QStringLiteral(TOLVANE_ARTIFACT_DIR));
        EXPECT_TRUE(image.save(path)) << path.toStdString();
    }

    // Typing the comment's end on the first line of it ends it there.
    editor.Editor().MoveCaret(24, 1);
    QTest::keyClicks(&editor, QStringLiteral(" */"));
    editor.repaint();
    QImage image(editor.size(), QImage::Format_RGB32);
    editor.render(&image);
    EXPECT_FALSE(CellHasColour(image, editor, 3, 2, comment));
}

} // namespace
} // namespace tolvane::test
