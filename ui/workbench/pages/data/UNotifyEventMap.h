#pragma once
#include "platform/UObject.h"

#include <QString>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QObject;

namespace tolvane {

// A notification with its sender: what a control's event calls.
using TNotifyEvent = std::function<void(QObject *sender)>;

// One saved event handler.
class TNotifyEventWrapper : public TObject
{
public:
    explicit TNotifyEventWrapper(TNotifyEvent handler) : FHandler(std::move(handler)) {}
    const TNotifyEvent &Handler() const { return FHandler; }

private:
    TNotifyEvent FHandler;
};

// Handlers saved under keys ("edtDataFile.OnChange"), in the order they were saved; a lookup
// finds the first one saved under the key.
class TNotifyEventMap : public TObject
{
public:
    void Add(const QString &key, TNotifyEvent handler);
    // The key must have been saved before.
    TNotifyEvent Get(const QString &key) const;
    bool Contains(const QString &key) const;

private:
    std::vector<std::pair<QString, std::unique_ptr<TNotifyEventWrapper>>> FItems;
};

} // namespace tolvane
