#include "ui/workbench/pages/source/data/UXmlWarmUp.h"

#include "core/read/UTxtFileLineCounter.h"
#include "core/read/UXmlDocCache.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <exception>
#include <memory>

namespace tolvane {

void RunBesideEventLoop(const std::function<void()> &work, QEventLoop::ProcessEventsFlags flags)
{
    if (!QCoreApplication::instance()) {
        work();
        return;
    }
    std::exception_ptr error;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            work();
        } catch (...) {
            error = std::current_exception();
        }
    }));
    QEventLoop loop;
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit,
                     Qt::QueuedConnection);
    worker->start();
    loop.exec(flags);
    worker->wait();
    if (error)
        std::rethrow_exception(error);
}

void WarmUpXmlFile(const QString &fileName)
{
    RunBesideEventLoop([&fileName] {
        try {
            TFileLineCountCache::GetLineCount(fileName);
            TXmlDocCache::GetDocument(fileName);
        } catch (const std::exception &) {
            // The reader raises it again, worded for the user.
        }
    });
}

} // namespace tolvane
