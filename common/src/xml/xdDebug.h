#pragma once
#include <QByteArray>
#include <functional>

namespace tolvane {

// Severity of a parser message. The names are kept as a table for hooks that log them.
enum TxdDebugLevel { dlInfo = 0, dlHint = 1, dlWarn = 2, dlFail = 3 };

const char *DebugLevelName(TxdDebugLevel level);

// Common base of everything that can send a parser message, so a hook can tell who spoke.
class TxdObject
{
public:
    virtual ~TxdObject() = default;
};

using TxdDebugEvent =
    std::function<void(TxdObject *sender, TxdDebugLevel level, const QByteArray &text)>;

// An object that can carry the debug hook. A message travels up the owner chain to the first
// component whose hook is set; without one it is dropped.
class TxdDebugComponent : public TxdObject
{
public:
    explicit TxdDebugComponent(TxdDebugComponent *owner = nullptr) : FOwner(owner) {}
    TxdDebugComponent *Owner() const { return FOwner; }
    virtual void DebugMessage(TxdObject *sender, TxdDebugLevel level, const QByteArray &text);

    TxdDebugEvent OnDebugOut;

private:
    TxdDebugComponent *FOwner;
};

// A lightweight object (a node, the parser) whose messages go to the component that owns it.
// Where the owner is kept is the subclass's choice: nodes find it from their address.
class TxdDebugPersistent : public TxdObject
{
public:
    virtual void DebugMessage(TxdObject *sender, TxdDebugLevel level, const QByteArray &text);

protected:
    virtual TxdDebugComponent *DebugOwner() const = 0;
};

// printf-style formatting of a message text.
QByteArray FormatMessage(const char *format, ...) __attribute__((format(printf, 1, 2)));

} // namespace tolvane
