#pragma once
// Counts the events of some types that reach any widget while it lives, and names the widgets
// that got them: an idle window gets no resize or layout events, so a test of idleness counts
// those over a spell of the event loop.
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace tolvane::test {

class TEventCounter : public QObject
{
public:
    explicit TEventCounter(std::initializer_list<QEvent::Type> types) : FTypes(types)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~TEventCounter() override { QCoreApplication::instance()->removeEventFilter(this); }

    int Count() const { return int(FReceivers.size()); }
    // The class and name of each widget that got one, in order, the first ten.
    QString Receivers() const { return FReceivers.mid(0, 10).join(u", "); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched->isWidgetType()
            && std::find(FTypes.begin(), FTypes.end(), event->type()) != FTypes.end())
            FReceivers << QString::fromLatin1(watched->metaObject()->className()) + u' '
                              + watched->objectName();
        return false;
    }

private:
    std::vector<QEvent::Type> FTypes;
    QStringList FReceivers;
};

} // namespace tolvane::test
