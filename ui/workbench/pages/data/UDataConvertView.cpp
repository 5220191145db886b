/*
 * Keeps the handlers of a view's controls in a hash and runs them through FireEvent. DisableEvents
 * moves the handlers of registered events into FEventMap and leaves empty ones behind;
 * EnableEvents puts them back, so events fired in between do nothing. Failed checks are reported
 * through ShowProblem, which moves the focus with a focuser shared by all views.
 */
#include "ui/workbench/pages/data/UDataConvertView.h"

#include "platform/UPrompter.h"

#include <QObject>

namespace tolvane {

namespace {

TControlFocuser &Focuser()
{
    // Made on first use, so a focuser can be installed at any point of startup.
    static TControlFocuser focuser;
    return focuser;
}

} // namespace

TControlFocuser SetControlFocuser(TControlFocuser focuser)
{
    return std::exchange(Focuser(), std::move(focuser));
}

void FocusControl(QObject *control)
{
    if (control && Focuser())
        Focuser()(control);
}

void TDataConvertView::SetEvent(QObject *control, const QString &eventName, TNotifyEvent handler)
{
    FEvents.insert({control, eventName}, std::move(handler));
}

TNotifyEvent TDataConvertView::GetEvent(QObject *control, const QString &eventName) const
{
    return FEvents.value({control, eventName});
}

void TDataConvertView::FireEvent(QObject *control, const QString &eventName)
{
    // A copy: the handler may set the property anew while it runs.
    const TNotifyEvent handler = GetEvent(control, eventName);
    if (handler)
        handler(control);
}

void TDataConvertView::RegisterEvent(QObject *control, const QString &eventName)
{
    // The key takes the object name as it is now, so the control must be non-null and already
    // named. The QPointer turns null when the control is destroyed, and both loops below then skip
    // the entry.
    FRegistered.append({control->objectName() + u'.' + eventName, eventName, control});
}

void TDataConvertView::DisableEvents()
{
    for (const TRegisteredEvent &event : FRegistered) {
        if (!event.Control)
            continue;
        // Saved again on a second disable, but Get answers the first: the real handler.
        FEventMap.Add(event.Key, GetEvent(event.Control, event.EventName));
        SetEvent(event.Control, event.EventName, {});
    }
    // A flag, not a count: one EnableEvents ends any number of disables.
    FEventsDisabled = true;
}

void TDataConvertView::EnableEvents()
{
    // Contains is asked first because Get raises for an unknown key, as for an event registered
    // after the disable.
    for (const TRegisteredEvent &event : FRegistered)
        if (event.Control && FEventMap.Contains(event.Key))
            SetEvent(event.Control, event.EventName, FEventMap.Get(event.Key));
    FEventsDisabled = false;
}

void TDataConvertView::DoChange(QObject *sender)
{
    if (OnChange)
        OnChange(sender);
}

bool TDataConvertView::Validate()
{
    return true;
}

void TDataConvertView::ShowProblem(QObject *control, const QString &text)
{
    Prompter().MessageDlg(text, mtWarning, mbOK);
    FocusControl(control);
}

} // namespace tolvane
