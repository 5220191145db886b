/*
 * Compares the calling thread with the one the application object lives in.
 */
#include "platform/UMainThread.h"

#include <QCoreApplication>
#include <QThread>

namespace tolvane {

bool IsMainThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

} // namespace tolvane
