#pragma once
#include "ui/workbench/pages/data/UNotifyEventMap.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <utility>

class QObject;

namespace tolvane {

// The controls of one part of a page, as its controller sees them: values through the typed
// accessors of a subclass, input through event properties, checks of what the user typed, and
// one change notification for the controller.
//
// A control's events are properties the view keeps for it ("OnChange", "OnClick"): the window's
// side connects the control's signal to FireEvent, a test calls FireEvent itself. While the
// controller fills the controls it detaches the handlers of the registered events, so filling a
// page does not look like input.
class TDataConvertView : public TObject
{
public:
    TDataConvertView() = default;

    TNotifyEvent OnChange;

    // Sets the control's event property; an empty handler detaches it.
    void SetEvent(QObject *control, const QString &eventName, TNotifyEvent handler);
    TNotifyEvent GetEvent(QObject *control, const QString &eventName) const;
    // Runs the handler the control's event property holds, with the control as sender.
    void FireEvent(QObject *control, const QString &eventName);

    // An event whose handler is silent while the controller fills the page.
    void RegisterEvent(QObject *control, const QString &eventName);
    void DisableEvents();
    void EnableEvents();
    bool EventsDisabled() const { return FEventsDisabled; }

    void DoChange(QObject *sender);
    // Checks what the user entered; a failed check has told the user why.
    virtual bool Validate();

    // How a check reports a problem: the text in a message box, the focus to the control.
    static void ShowProblem(QObject *control, const QString &text);

private:
    struct TRegisteredEvent
    {
        QString Key; // control name, a point, event name
        QString EventName;
        QPointer<QObject> Control;
    };
    QList<TRegisteredEvent> FRegistered;
    QHash<std::pair<const QObject *, QString>, TNotifyEvent> FEvents;
    TNotifyEventMap FEventMap;
    bool FEventsDisabled = false;
};

// What gives a control the focus. The window installs the one for its widgets; until then (and
// in tests without widgets) focusing does nothing. Answers the previous one.
using TControlFocuser = std::function<void(QObject *control)>;
TControlFocuser SetControlFocuser(TControlFocuser focuser);
void FocusControl(QObject *control);

} // namespace tolvane
