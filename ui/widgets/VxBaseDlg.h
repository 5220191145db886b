#pragma once
#include "ui/widgets/data/UVxComponent.h"

class QWidget;

namespace tolvane {

// Base of the widget set's dialog components: a non-visual component that runs a modal dialog
// over a parent window and answers whether the user made a choice.
class TVxCommonDialog : public TVxComponent
{
public:
    using TVxComponent::TVxComponent;
    virtual bool Execute(QWidget *parentWnd = nullptr) = 0;
};

} // namespace tolvane
