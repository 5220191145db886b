#include "ui/workbench/UMainForm.h"

#include "ui/editor/SxEditQtClipboard.h"
#include "ui/editor/data/SxEditClipboard.h"
#include "ui/editor/data/SxHighlighters.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

namespace tolvane {

TMainForm::TMainForm(QWidget *parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Tolvane2 -- Not Logged On"));
    resize(952, 666);
}

void RunMainForm()
{
    // The editors of the window colour with the registered highlighters and exchange text with
    // the desktop's clipboard.
    RegisterStandardHighlighters();
    TSxQtClipboard clipboard;
    SetSxClipboard(&clipboard);
    TMainForm form;
    form.show();
    if (qEnvironmentVariableIsSet("TOLVANE_CLOSE_WHEN_SHOWN")) {
        QTimer::singleShot(0, &form, [&form] {
            const QByteArray caption = (form.windowTitle() + u'\n').toUtf8();
            std::fwrite(caption.constData(), 1, static_cast<size_t>(caption.size()), stdout);
            std::fflush(stdout);
            form.close();
        });
    }
    QApplication::exec();
    SetSxClipboard(nullptr);
}

} // namespace tolvane
