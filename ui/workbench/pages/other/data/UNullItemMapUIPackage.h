#pragma once
#include "ui/workbench/pages/other/data/UItemMapUIPackage.h"

namespace tolvane {

// The item map of sessions with one destination: there is nothing to bind.
class TNullItemMapUIPackage : public TItemMapUIPackage
{
public:
    void Bind(QObject *) override {}
    void ShowItems(const QStringList &) override {}
};

} // namespace tolvane
