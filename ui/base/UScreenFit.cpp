#include "ui/base/UScreenFit.h"

#include "ui/base/data/UScreenFit.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QScreen>
#include <QVariant>
#include <QWidget>
#include <QWindow>

namespace tolvane {

namespace {

// The frame a window manager puts around the window: unknown (no margins) until it tells them.
QMargins FrameMargins(const QWidget &widget)
{
    const QRect frame = widget.frameGeometry();
    const QRect client = widget.geometry();
    return QMargins(client.left() - frame.left(), client.top() - frame.top(),
                    frame.right() - client.right(), frame.bottom() - client.bottom());
}

// Fits the window with its frame, as far as the frame is known, into its screen's available
// area.
void FitToScreen(QWidget &widget)
{
    const QScreen *screen = widget.screen();
    if (!screen)
        return;
    const QMargins margins = FrameMargins(widget);
    const QSize minimum = widget.minimumSize().grownBy(margins);
    const QRect fitted =
        FitWindowRect(widget.frameGeometry(), minimum, screen->availableGeometry())
            .marginsRemoved(margins);
    if (fitted != widget.geometry())
        widget.setGeometry(fitted);
}

// Set on a window shown before its window manager told its frame: it is fitted once more when
// the frame is known, so that its caption does not stand above the screen's top.
const char *const FitAgainProperty = "tolvaneFitWhenFramed";

class TScreenFit : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The window manager has framed a window when it first shows it on the screen.
        if (event->type() == QEvent::Expose && watched->isWindowType()) {
            if (QWidget *widget = WidgetOf(static_cast<QWindow *>(watched)))
                FitWhenFramed(*widget);
            return false;
        }
        if (!watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
            FitWhenFramed(*widget);
            return false;
        }
        // A show that the program asks for (not the system's restoring of a window), of a
        // window or dialog: menus and tool tips place themselves.
        if (event->type() != QEvent::Show || event->spontaneous() || !Fits(*widget))
            return false;
        FitToScreen(*widget);
        if (FrameMargins(*widget).isNull()
            && !widget->windowFlags().testFlag(Qt::FramelessWindowHint))
            widget->setProperty(FitAgainProperty, true);
        return false;
    }

private:
    static QWidget *WidgetOf(const QWindow *window)
    {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (widget->windowHandle() == window)
                return widget;
        return nullptr;
    }
    // A window shown before its frame was known is fitted again once it is.
    static void FitWhenFramed(QWidget &widget)
    {
        if (!widget.property(FitAgainProperty).toBool() || FrameMargins(widget).isNull())
            return;
        widget.setProperty(FitAgainProperty, QVariant());
        if (Fits(widget))
            FitToScreen(widget);
    }
    // A window or dialog the user sees as it was made: not maximised, not full screen.
    static bool Fits(const QWidget &widget)
    {
        const Qt::WindowType type = widget.windowType();
        return widget.isWindow() && (type == Qt::Window || type == Qt::Dialog)
               && !(widget.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen));
    }
};

} // namespace

void InstallScreenFit()
{
    QCoreApplication *application = QCoreApplication::instance();
    application->installEventFilter(new TScreenFit(application));
}

QWidget *ShownMainWindow()
{
    for (QWidget *window : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow *>(window) && window->isVisible())
            return window;
    return nullptr;
}

} // namespace tolvane
