#include "ui/workbench/report/UHyperLink.h"

#include "platform/UPrompter.h"
#include "platform/UGuard.h"
#include "ui/base/UPrompter.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace tolvane {

THyperLink::THyperLink(QWidget *parent) : QLabel(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    QFont linkFont = font();
    linkFont.setUnderline(true);
    setFont(linkFont);
    SetColour(Qt::blue);
}

void THyperLink::SetLink(const QString &url)
{
    FUrl = url;
    setText(url);
    setToolTip(url);
    setAccessibleName(url);
    SetColour(Qt::blue);
}

bool THyperLink::OpenUrl(const QString &target)
{
    if (Opener().Open(target))
        return true;
    Prompter().MessageDlg(OpenFailedMessage(), mtError, mbOK);
    return false;
}

QString THyperLink::OpenFailedMessage()
{
    // The desktop says only that nothing opened the target: the nearest of the shell's reasons.
    return QStringLiteral("There is no application associated with the given filename extension.");
}

void THyperLink::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Guarded([this] { Click(); });
    QLabel::mouseReleaseEvent(event);
}

void THyperLink::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return
        || event->key() == Qt::Key_Enter) {
        Guarded([this] { Click(); });
        return;
    }
    QLabel::keyPressEvent(event);
}

// A link with a target opens it; every click is reported, so an owner that decides the target
// itself (the about box) acts on OnClick.
void THyperLink::Click()
{
    if (!FUrl.isEmpty()) {
        OpenUrl(FUrl);
        SetColour(QColor(0x80, 0x00, 0x80));
    }
    emit OnClick();
}

void THyperLink::SetColour(const QColor &colour)
{
    QPalette linkPalette = palette();
    linkPalette.setColor(QPalette::WindowText, colour);
    setPalette(linkPalette);
}

} // namespace tolvane
