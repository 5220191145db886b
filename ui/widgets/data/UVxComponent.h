#pragma once
#include <QObject>

namespace tolvane {

// Base of the widget set's non-visual components: its owner (the Qt parent) frees it, and its
// object name is its name.
class TVxComponent : public QObject
{
public:
    explicit TVxComponent(QObject *owner = nullptr);
    ~TVxComponent() override;
};

} // namespace tolvane
