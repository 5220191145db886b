#include "ui/workbench/pages/source/data/UXmlWarmUp.h"

#include "core/read/UTxtFileLineCounter.h"
#include "core/read/UXmlDocCache.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <memory>

namespace tolvane {

namespace {

void LoadIntoCaches(const QString &fileName)
{
    try {
        TFileLineCountCache::GetLineCount(fileName);
        TXmlDocCache::GetDocument(fileName);
    } catch (const std::exception &) {
        // The reader raises it again, worded for the user.
    }
}

} // namespace

void WarmUpXmlFile(const QString &fileName)
{
    if (!QCoreApplication::instance()) {
        LoadIntoCaches(fileName);
        return;
    }
    std::unique_ptr<QThread> worker(QThread::create([fileName] { LoadIntoCaches(fileName); }));
    QEventLoop loop;
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit,
                     Qt::QueuedConnection);
    worker->start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker->wait();
}

} // namespace tolvane
