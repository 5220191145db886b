#include "ui/base/UScreenFit.h"

#include "ui/base/data/UScreenFit.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>

namespace tolvane {

namespace {

class TScreenFit : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A show that the program asks for (not the system's restoring of a window), of a
        // window or dialog: menus and tool tips place themselves.
        if (event->type() != QEvent::Show || event->spontaneous() || !watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        const Qt::WindowType type = widget->windowType();
        if (!widget->isWindow() || (type != Qt::Window && type != Qt::Dialog)
            || (widget->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
            return false;
        if (const QScreen *screen = widget->screen()) {
            // The frame (caption and borders, where the system already told them) fits too.
            const QRect frame = widget->frameGeometry();
            const QRect client = widget->geometry();
            const QMargins margins(client.left() - frame.left(), client.top() - frame.top(),
                                   frame.right() - client.right(), frame.bottom() - client.bottom());
            const QSize minimum = widget->minimumSize().grownBy(margins);
            const QRect fitted =
                FitWindowRect(frame, minimum, screen->availableGeometry()).marginsRemoved(margins);
            if (fitted != client)
                widget->setGeometry(fitted);
        }
        return false;
    }
};

} // namespace

void InstallScreenFit()
{
    QCoreApplication *application = QCoreApplication::instance();
    application->installEventFilter(new TScreenFit(application));
}

} // namespace tolvane
