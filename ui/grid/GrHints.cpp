#include "ui/grid/GrHints.h"

#include <QFontMetrics>
#include <QStringList>
#include <QStyle>
#include <QStyleOption>
#include <QStylePainter>
#include <QTextLayout>
#include <QToolTip>
#include <QWidget>

#include <algorithm>

namespace tolvane {

// A tool tip stays on top anyway; naming that from the start keeps the X11 platform from making
// the window anew when it first shows, which would lose its transparency for input.
TGrHintWindow::TGrHintWindow(QWidget *owner)
    : QLabel(owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                        Qt::WindowTransparentForInput)
{
    // Platforms that ignore the window flag still pass the mouse on from a transparent widget.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setForegroundRole(QPalette::ToolTipText);
    setBackgroundRole(QPalette::ToolTipBase);
    setPalette(QToolTip::palette());
    setFont(QToolTip::font());
    // The frame and indent of the platform's tool tips, which WrapHintText allows for.
    setMargin(1 + style()->pixelMetric(QStyle::PM_ToolTipLabelFrameWidth, nullptr, this));
    setFrameStyle(QFrame::NoFrame);
    setIndent(1);
    setAlignment(Qt::AlignLeft);
    setTextFormat(Qt::PlainText);
    setWindowOpacity(style()->styleHint(QStyle::SH_ToolTipLabel_Opacity, nullptr, this) / 255.0);
}

void TGrHintWindow::ShowAt(const QWidget &control, QPoint at, const QString &text)
{
    setText(text);
    adjustSize();
    move(control.mapToGlobal(at));
    show();
}

void TGrHintWindow::paintEvent(QPaintEvent *event)
{
    QStylePainter painter(this);
    QStyleOptionFrame option;
    option.initFrom(this);
    painter.drawPrimitive(QStyle::PE_PanelTipLabel, option);
    painter.end();
    QLabel::paintEvent(event);
}

void TGrHintWindow::resizeEvent(QResizeEvent *event)
{
    QStyleHintReturnMask mask;
    QStyleOption option;
    option.initFrom(this);
    if (style()->styleHint(QStyle::SH_ToolTip_Mask, &option, this, &mask))
        setMask(mask.region);
    QLabel::resizeEvent(event);
}

QString WrapHintText(const QString &text, int maxWidth)
{
    // The hint window frames its text by a pixel and indents it by the style's margin.
    constexpr int Margins = 2 * 4;
    const qreal width = std::max(maxWidth - Margins, 1);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QStringList lines;
    for (const QString &paragraph : text.split(u'\n')) {
        if (QFontMetrics(QToolTip::font()).horizontalAdvance(paragraph) <= width) {
            lines << paragraph;
            continue;
        }
        QTextLayout layout(paragraph, QToolTip::font());
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            QString part = paragraph.mid(line.textStart(), line.textLength());
            while (part.endsWith(u' '))
                part.chop(1);
            lines << part;
        }
        layout.endLayout();
    }
    return lines.join(u'\n');
}

bool IsParentFormActive(const QWidget *control)
{
    return control && control->window() && control->window()->isActiveWindow();
}

} // namespace tolvane
