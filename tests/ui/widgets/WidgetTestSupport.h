#pragma once
// What the widget set's tests share: rendering a control into an image, the mouse coming and
// going, counting pixels of a colour.
#include "UiTestSupport.h"

#include <QApplication>
#include <QEnterEvent>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

#include <cstdlib>

namespace tolvane::test {

// The control as painted at the device pixel ratio, over magenta where it paints nothing.
inline QImage Paint(QWidget &widget, qreal ratio = 1)
{
    QImage image(widget.size() * ratio, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::magenta);
    widget.render(&image);
    return image;
}

// A click as a user makes one: the program has answered the input before it, and answers the
// click (what it posted has run) before the next input comes.
inline void UserClick(QWidget &widget, QPoint at = QPoint(),
                      Qt::MouseButton button = Qt::LeftButton)
{
    QCoreApplication::sendPostedEvents();
    QTest::mouseClick(&widget, button, {}, at);
    QCoreApplication::sendPostedEvents();
}

inline void Enter(QWidget &widget)
{
    QEnterEvent event(QPointF(2, 2), widget.mapToGlobal(QPointF(2, 2)),
                      widget.mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(&widget, &event);
}

inline void Leave(QWidget &widget)
{
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(&widget, &event);
}

// Drags the text onto the widget and drops it there.
inline void DropText(QWidget &widget, const QString &text)
{
    QMimeData mime;
    mime.setText(text);
    QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &enter);
    QDropEvent drop(QPointF(2, 2), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &drop);
}

// An edit that counts the middle-button releases reaching the line edit's own handling, which
// pastes the X11 selection there (the offscreen platform has no selection to paste).
template<class TEdit>
class TMiddleClickCounter : public TEdit
{
public:
    using TEdit::TEdit;
    int MiddleReleases = 0;

    void MiddleClick()
    {
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, QPointF(2, 2), this->mapToGlobal(QPointF(2, 2)), Qt::MiddleButton,
                              type == QEvent::MouseButtonPress ? Qt::MiddleButton : Qt::NoButton,
                              Qt::NoModifier);
            QApplication::sendEvent(this, &event);
        }
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        MiddleReleases += event->button() == Qt::MiddleButton;
        TEdit::mouseReleaseEvent(event);
    }
};

// How many pixels of the image are close to the colour.
inline int CountNear(const QImage &image, const QColor &colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            count += std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green())
                         + std::abs(c.blue() - colour.blue()) < 60;
        }
    return count;
}

} // namespace tolvane::test
