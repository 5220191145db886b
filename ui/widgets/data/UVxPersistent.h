#pragma once
#include <QObject>
#include <QString>

namespace tolvane {

// A sub-object inside another object. Given an owner it is that owner's child, so the owner
// frees it; its name path is the owner's path, a point and its own name.
class TVxPersistent : public QObject
{
public:
    explicit TVxPersistent(QObject *owner);
    ~TVxPersistent() override;

    QObject *Owner() const { return FOwner; }
    QObject *GetOwner() const { return FOwner; }
    // The own name, prefixed with the owner's name path and a point when the owner is itself a
    // sub-object or has an owner of its own and its path is not empty.
    virtual QString GetNamePath() const;

private:
    QObject *FOwner;
};

// The name path of any object: a sub-object's path, else the object name.
QString NamePathOf(const QObject *object);

} // namespace tolvane
