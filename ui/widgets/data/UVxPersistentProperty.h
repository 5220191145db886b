#pragma once
#include "ui/widgets/data/UVxPersistent.h"

#include <functional>

namespace tolvane {

// A sub-object that announces its changes. BeginUpdate/EndUpdate batch them: OnChanging fires
// at the outermost BeginUpdate and OnChanged at the outermost EndUpdate, and Changing/Changed
// in between fire nothing. Property notifications fire whatever the batching.
class TVxPersistentProperty : public TVxPersistent
{
public:
    using TNotifyEvent = std::function<void(TVxPersistentProperty &sender)>;
    using TVxPropertyChangeEvent =
        std::function<void(TVxPersistentProperty &sender, const QString &propName)>;

    using TVxPersistent::TVxPersistent;

    virtual void Changed();
    virtual void Changing();
    virtual void ChangedProperty(const QString &propName);
    virtual void ChangingProperty(const QString &propName);
    virtual void SetUpdateState(bool updating);
    virtual void BeginUpdate();
    virtual void EndUpdate();

    int UpdateCount() const { return FUpdateCount; }

    TNotifyEvent OnChanging;
    TNotifyEvent OnChanged;
    TVxPropertyChangeEvent OnChangingProperty;
    TVxPropertyChangeEvent OnChangedProperty;

private:
    int FUpdateCount = 0;
};

} // namespace tolvane
