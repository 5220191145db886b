#pragma once
// The device pixel ratio a painter really draws at: that of the screen while painting on it,
// that of the target while the widget is rendered into an image (a screenshot at scale 2), so
// that pictures built off-screen for the paint are crisp in both cases.
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>

namespace tolvane {

inline qreal PaintRatio(QPainter &painter)
{
    const QPaintEngine *engine = painter.paintEngine();
    const QPaintDevice *device = engine && engine->paintDevice() ? engine->paintDevice()
                                                                 : painter.device();
    return device->devicePixelRatioF();
}

} // namespace tolvane
