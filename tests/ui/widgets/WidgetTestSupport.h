#pragma once
// What the widget set's tests share: rendering a control into an image, the mouse coming and
// going, counting pixels of a colour.
#include "UiTestSupport.h"

#include <QApplication>
#include <QEnterEvent>
#include <QImage>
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
