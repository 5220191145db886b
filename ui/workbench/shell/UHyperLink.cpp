/*
 * Styles a label as a link and turns mouse and key events into OnClick; OpenUrl is a separate
 * helper that a handler of that signal can call.
 */
#include "ui/workbench/shell/UHyperLink.h"

#include "ui/base/UPrompter.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace tolvane {

THyperLink::THyperLink(QWidget *parent) : QLabel(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setForegroundRole(QPalette::Link);
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
}

void THyperLink::OpenUrl(const QString &text)
{
    if (!Opener().Open(text))
        Prompter().MessageDlg(QStringLiteral("Unable to open \"%1\".").arg(text), mtError, mbOK);
}

void THyperLink::mouseReleaseEvent(QMouseEvent *event)
{
    // A press that is dragged off the label and released outside it does not count as a click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit OnClick();
    QLabel::mouseReleaseEvent(event);
}

void THyperLink::keyPressEvent(QKeyEvent *event)
{
    if (event->modifiers() == Qt::NoModifier
        && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return
            || event->key() == Qt::Key_Enter)) {
        emit OnClick();
        // Skipping the base class leaves the key event accepted, so it does not travel on to the
        // parent, where Return could press a dialog's default button.
        return;
    }
    QLabel::keyPressEvent(event);
}

} // namespace tolvane
