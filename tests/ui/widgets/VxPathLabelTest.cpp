// The path label: a long path never widens it or its window; on one line it shows the path
// shortened to its width with the file name whole, word-wrapped it breaks the path into lines.
#include "ui/widgets/VxPathLabel.h"

#include "tests/support/UiTestSupport.h"

#include "WidgetTestSupport.h"

#include <QFontMetrics>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>

namespace tolvane {
namespace {

const QString FileName = QStringLiteral("/o1.xml");

// "First File : " and a path of about 250 characters: folders of 40 and one of 60 without a
// blank.
QString LongText()
{
    QString path;
    for (int i = 0; i < 4; ++i)
        path += QStringLiteral("/folder number %1 with a rather long name").arg(i);
    path += u'/' + QString(60, u'x');
    return QStringLiteral("First File : ") + path + FileName;
}

struct TLabelWindow
{
    explicit TLabelWindow(bool wrapped)
    {
        auto *layout = new QVBoxLayout(&Window);
        Label = new TVxPathLabel(&Window);
        Label->setWordWrap(wrapped);
        layout->addWidget(Label);
        layout->addWidget(new QPushButton(QStringLiteral("Next >"), &Window));
    }
    QWidget Window;
    TVxPathLabel *Label;
};

TEST(VxPathLabel, ALongPathWidensNeitherTheLabelNorItsWindow)
{
    for (const bool wrapped : {false, true}) {
        SCOPED_TRACE(wrapped ? "wrapped" : "one line");
        TLabelWindow shortOne(wrapped);
        shortOne.Label->setText(QStringLiteral("First File :"));
        TLabelWindow longOne(wrapped);
        longOne.Label->setText(LongText());
        const QFontMetrics metrics(longOne.Label->font());
        EXPECT_LT(longOne.Label->minimumSizeHint().width(), metrics.horizontalAdvance(FileName));
        EXPECT_LE(longOne.Label->sizeHint().width(),
                  metrics.averageCharWidth() * 80 + 2 * longOne.Label->margin());
        EXPECT_EQ(longOne.Window.minimumSizeHint().width(),
                  shortOne.Window.minimumSizeHint().width());
        // Nor does it make the window tall: a wrapped path asks for the lines of its own width.
        EXPECT_LE(longOne.Label->minimumSizeHint().height(), 6 * metrics.height());
        EXPECT_LE(longOne.Window.minimumSizeHint().height(), 10 * metrics.height());
        EXPECT_EQ(longOne.Label->text(), LongText());
    }
}

TEST(VxPathLabel, OnOneLineTheFileNameStaysWholeAndTheTextFitsEachWidth)
{
    TVxPathLabel label;
    label.setText(LongText());
    const QFontMetrics metrics(label.font());
    int previous = metrics.horizontalAdvance(LongText());
    for (const int width : {500, 300, 180}) {
        SCOPED_TRACE(width);
        label.resize(width, label.height());
        const QString shown = label.ShownText();
        EXPECT_TRUE(shown.startsWith(QStringLiteral("First File : "))) << shown.toStdString();
        EXPECT_TRUE(shown.endsWith(QStringLiteral("...") + FileName)) << shown.toStdString();
        EXPECT_LE(metrics.horizontalAdvance(shown), label.contentsRect().width());
        EXPECT_LT(metrics.horizontalAdvance(shown), previous);
        previous = metrics.horizontalAdvance(shown);
        EXPECT_EQ(label.text(), LongText());
    }
    label.setText(QStringLiteral("First File : /in/a.xml"));
    EXPECT_EQ(label.ShownText(), QStringLiteral("First File : /in/a.xml"));
}

// The 60 characters of one folder name fit no line of 150 pixels: the path still breaks, into
// at least as many lines as its width needs, and a text that fits stays on one line.
TEST(VxPathLabel, WrappedALongPathBreaksIntoLinesOfTheWidth)
{
    TVxPathLabel label;
    label.setWordWrap(true);
    label.setText(LongText());
    ASSERT_TRUE(label.hasHeightForWidth());
    const QFontMetrics metrics(label.font());
    const int oneLine = label.heightForWidth(100000);
    EXPECT_LT(oneLine, 2 * metrics.lineSpacing());
    for (const int width : {400, 150}) {
        SCOPED_TRACE(width);
        const int needed =
            int(std::ceil(double(metrics.horizontalAdvance(LongText())) / width));
        EXPECT_GE(label.heightForWidth(width), needed * metrics.height());
        label.resize(width, label.heightForWidth(width));
        EXPECT_FALSE(test::Paint(label).isNull());
    }
    EXPECT_EQ(label.text(), LongText());
}

} // namespace
} // namespace tolvane
