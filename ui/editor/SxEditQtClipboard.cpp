/*
 * Reads and replaces the desktop clipboard through Qt: each call asks QGuiApplication for the
 * clipboard again, so nothing is kept between calls.
 */
#include "ui/editor/SxEditQtClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace tolvane {

QStringList TSxQtClipboard::Formats() const
{
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    // The mime pointer may be null; an empty list then stands for no formats.
    return mime ? mime->formats() : QStringList();
}

QByteArray TSxQtClipboard::Data(const QString &format) const
{
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    return mime ? mime->data(format) : QByteArray();
}

void TSxQtClipboard::SetData(const TSxClipboardFormats &formats)
{
    auto *mime = new QMimeData; // the clipboard takes it over
    for (const auto &[format, bytes] : formats)
        mime->setData(format, bytes);
    QGuiApplication::clipboard()->setMimeData(mime);
}

} // namespace tolvane
