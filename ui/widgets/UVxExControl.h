#pragma once
// The ground of the widget set's controls. Each base turns the Qt events that tell a control
// about a change (text, font, colour, visibility, enabled state, focus, hover, hint, child
// controls) into an overridable operation, so that a control reacts to a change by overriding
// one operation. An operation's base behaviour passes the event on to the Qt class's own
// handling (InheritMsg); an override that does not call the base swallows the event. Each base
// adds a hint colour, mouse-enter and mouse-leave signals with a hover flag; the windowed bases
// add an optional flat highlight frame and the edit bases a filter of clipboard commands.
//
// The layers are templates over the Qt class they extend and over the concrete class that
// declares the signals (OnMouseEnter, OnMouseLeave, OnParentColorChange).
#include "ui/base/data/UColors.h"
#include "ui/widgets/data/UVxTypes.h"

#include <QApplication>
#include <QFlags>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <type_traits>
#include <utility>

namespace tolvane {

// Marker of the widget set's control bases.
class IVxExControl
{
public:
    static constexpr const char *IID = "{8E6579C3-D683-4562-AFAB-D23C8526E386}";
    virtual ~IVxExControl() = default;
};

// Marker of a control that must not be watched through event hooks.
class IVxDenySubClassing
{
public:
    static constexpr const char *IID = "{76942BC0-2A6E-4DC4-BFC9-8E110DB7F601}";
    virtual ~IVxDenySubClassing() = default;
};

// The control's class refuses event hooks.
bool DeniesSubClassing(const QObject *control);

struct TVxHintInfo;
// Shows a hint in a window of its own kind instead of the tool tip.
using THintWindowClass = std::function<void(const TVxHintInfo &info)>;

// What a hint about to be shown looks like; a control may change it.
struct TVxHintInfo
{
    QWidget *HintControl = nullptr;
    QPoint HintPos; // global
    QString HintStr;
    QColor HintColor;
    THintWindowClass HintWindowClass;
};

// Asks a control to prepare its hint; the answer true means: show none.
class TVxHintShowEvent : public QEvent
{
public:
    explicit TVxHintShowEvent(TVxHintInfo &info) : QEvent(EventType()), HintInfo(info) {}
    static QEvent::Type EventType();
    TVxHintInfo &HintInfo;
};

// Tells a control that its own ShowHint changed (ShowHintChanged) or its parent's
// (ParentShowHintChanged).
class TVxShowHintEvent : public QEvent
{
public:
    explicit TVxShowHintEvent(QEvent::Type type) : QEvent(type) {}
    static QEvent::Type ShowHintChanged();
    static QEvent::Type ParentShowHintChanged();
};

// Whether a widget shows hints: a control base's ShowHint; any other widget shows them.
bool WidgetShowsHints(const QWidget *widget);
// The property under which a control base publishes its ShowHint to its children.
constexpr const char *ShowHintProperty = "ShowHint";

QColor ApplicationHintColor();
// Shows the hint through its window class when it has one, else as a tool tip in its colour.
void ShowHintWindow(const TVxHintInfo &info);

// A clipboard command sent to an edit, as a menu or other code gives it.
class TVxClipboardEvent : public QEvent
{
public:
    explicit TVxClipboardEvent(TVxClipboardCommand command)
        : QEvent(EventType()), Command(command)
    {
    }
    static QEvent::Type EventType();
    const TVxClipboardCommand Command;
};

// The clipboard command an event asks of an edit, if any: the clipboard event, a clipboard
// keystroke, and as a paste a text dragged in or dropped and a middle-click on the selection.
bool ClipboardCommandOfEvent(const QEvent &event, TVxClipboardCommand &command);
// Keeps a refused clipboard event from the edit; a refused drag is ignored so that it shows no drop.
bool RefuseClipboardEvent(QEvent &event);
// Shows the edit's own menu with the entries of commands that are not allowed disabled.
void PopupClipboardMenu(QLineEdit &edit, TVxClipboardCommands allowed, const QPoint &globalPos);
// Runs the command on the line edit; clear removes the selection only.
void PerformClipboardCommand(QLineEdit &edit, TVxClipboardCommand command);

// The keys a control takes from the dialog's key navigation.
enum class TVxDlgCode : unsigned {
    WantArrows = 0x1,
    WantTab = 0x2,
    WantAllKeys = 0x4,
    HasSetSel = 0x8,
    WantChars = 0x10,
    IsButton = 0x20,
    Unchanged = 0x40, // removed by an operation that wants its set to count
};
Q_DECLARE_FLAGS(TVxDlgCodes, TVxDlgCode)
Q_DECLARE_OPERATORS_FOR_FLAGS(TVxDlgCodes)

constexpr int DLGC_WANTARROWS = 0x1;
constexpr int DLGC_WANTTAB = 0x2;
constexpr int DLGC_WANTALLKEYS = 0x4;
constexpr int DLGC_HASSETSEL = 0x8;
constexpr int DLGC_WANTCHARS = 0x80;
constexpr int DLGC_BUTTON = 0x2000;
// The set of a dialog code, with Unchanged.
TVxDlgCodes DlgCodesOf(int code);
// The dialog code of a set; bits the set cannot express are lost.
int DlgCodeOf(TVxDlgCodes codes);

// Calls back when the watched parent's font or palette changes.
class TVxParentWatch : public QObject
{
public:
    TVxParentWatch();
    ~TVxParentWatch() override;
    void Watch(QWidget *parent);
    std::function<void(QEvent::Type type)> OnParentChange;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> FParent;
};

// The flat highlight frame: two one-pixel rings, both in the highlight colour while the control
// is highlighted, else grey outside and the control's colour inside.
void DrawHighlightFrame(QPainter &painter, const QRect &rect, bool highlighted,
                        const QColor &color);
// The two rings of the frame.
QRegion HighlightRing(const QRect &rect);

// The operations every base has.
template<class TDerived, class TQtBase>
class TVxExControl : public TQtBase, public IVxExControl
{
public:
    explicit TVxExControl(QWidget *parent = nullptr) : TQtBase(parent)
    {
        FParentWatch.OnParentChange = [this](QEvent::Type type) {
            if (type == QEvent::FontChange)
                HandleParentFontChanged();
            else
                HandleParentColorChanged();
        };
        FParentWatch.Watch(this->parentWidget());
        FFocusConnection = QObject::connect(
            qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
                if (now && now->window() == this->window())
                    HandleFocusChanged(now);
            });
    }
    ~TVxExControl() override { QObject::disconnect(FFocusConnection); }

    // clNone: the application's hint colour; clDefault: the parent's.
    TColor HintColor() const { return FHintColor; }
    void SetHintColor(TColor value) { FHintColor = value; }
    bool MouseOver() const { return FMouseOver; }
    const THintWindowClass &HintWindowClass() const { return FHintWindowClass; }
    void SetHintWindowClass(THintWindowClass value) { FHintWindowClass = std::move(value); }
    // Whether the control shows its hint; setting it stops following the parent.
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool value)
    {
        FParentShowHint = false;
        ApplyShowHint(value);
    }
    // While on, ShowHint follows the parent's.
    bool ParentShowHint() const { return FParentShowHint; }
    void SetParentShowHint(bool value)
    {
        if (value == FParentShowHint)
            return;
        FParentShowHint = value;
        if (value && this->parentWidget())
            ApplyShowHint(WidgetShowsHints(this->parentWidget()));
    }

protected:
    // The text (window title) changed.
    virtual void HandleTextChanged() { InheritMsg(CurrentMessage()); }
    // A shortcut (mnemonic) of the control was typed; true when it was handled.
    virtual bool HandleDialogChar(int key, Qt::KeyboardModifiers shift)
    {
        const QKeySequence sequence(QKeyCombination(shift, Qt::Key(key)));
        auto *current = dynamic_cast<QShortcutEvent *>(CurrentMessage());
        if (current && current->key() == sequence)
            return InheritMsg(current);
        QShortcutEvent event(sequence, current ? current->shortcutId() : 0,
                             current && current->isAmbiguous());
        return InheritMsg(&event);
    }
    // Whether the point (client coordinates) belongs to the control; a mouse event outside goes
    // to the parent. Qt has no hit test of its own, so the whole rectangle belongs.
    virtual bool HandleHitTest(int, int) { return true; }
    // The focus moved to a control of the same window. Qt tells only the two controls
    // concerned, so there is nothing to pass on.
    virtual void HandleFocusChanged(QWidget *) {}
    virtual void HandleVisibleChanged() { InheritMsg(CurrentMessage()); }
    virtual void HandleEnabledChanged() { InheritMsg(CurrentMessage()); }
    virtual void HandleColorChanged() { InheritMsg(CurrentMessage()); }
    virtual void HandleFontChanged() { InheritMsg(CurrentMessage()); }
    // Qt itself passes the parent's font and palette on to a control that follows its parent.
    virtual void HandleParentFontChanged() {}
    virtual void HandleParentColorChanged() { emit Self()->OnParentColorChange(); }
    // The parent's ShowHint changed: followed while ParentShowHint is on.
    virtual void HandleParentShowHintChanged()
    {
        if (FParentShowHint && this->parentWidget())
            ApplyShowHint(WidgetShowsHints(this->parentWidget()));
    }
    // The hint is about to be shown; true to show none. The base resolves the hint colour and
    // puts HintWindowClass in.
    virtual bool HandleHintShow(TVxHintInfo &info)
    {
        ResolveHintColor(info);
        if (FHintWindowClass)
            info.HintWindowClass = FHintWindowClass;
        return false; // Qt has no handling of its own to pass this on to

    }
    virtual void HandleMouseEnter(QWidget *)
    {
        FMouseOver = true;
        emit Self()->OnMouseEnter();
        InheritMsg(CurrentMessage());
    }
    virtual void HandleMouseLeave(QWidget *)
    {
        FMouseOver = false;
        InheritMsg(CurrentMessage());
        emit Self()->OnMouseLeave();
    }

    // Hands the event to the Qt class's own handling (not to the overridden event()) and
    // answers its result; no event answers false.
    bool InheritMsg(QEvent *event)
    {
        const bool result = event && TQtBase::event(event);
        if (FMessage && FMessage->Event == event)
            FMessage->Result = result;
        return result;
    }
    // The event being dispatched to an operation.
    QEvent *CurrentMessage() const { return FMessage ? FMessage->Event : nullptr; }

    // Runs the operation for the event; answers the inherited result, or true when the operation
    // kept the event for itself.
    template<class TOperation>
    bool Dispatch(QEvent *event, TOperation operation)
    {
        TMessage message{event, true};
        const TMessageScope scope(FMessage, &message);
        operation();
        return message.Result;
    }
    // Runs an operation that answers for itself.
    template<class TOperation>
    bool Answer(QEvent *event, TOperation operation)
    {
        bool result = false;
        Dispatch(event, [&] { result = operation(); });
        return result;
    }

    bool event(QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::WindowTitleChange:
            return Dispatch(event, [this] { HandleTextChanged(); });
        case QEvent::Shortcut:
            return Answer(event, [&] {
                const QKeyCombination key = static_cast<QShortcutEvent *>(event)->key()[0];
                return HandleDialogChar(key.key(), key.keyboardModifiers());
            });
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove: {
            const QPoint point = static_cast<QMouseEvent *>(event)->position().toPoint();
            if (HandleHitTest(point.x(), point.y()))
                return TQtBase::event(event);
            event->ignore();
            return false;
        }
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
            return Dispatch(event, [this] { HandleVisibleChanged(); });
        case QEvent::EnabledChange:
            return Dispatch(event, [this] { HandleEnabledChanged(); });
        case QEvent::PaletteChange:
            return Dispatch(event, [this] { HandleColorChanged(); });
        case QEvent::FontChange:
            return Dispatch(event, [this] { HandleFontChanged(); });
        case QEvent::Enter:
            return Dispatch(event, [this] { HandleMouseEnter(this); });
        case QEvent::Leave:
            return Dispatch(event, [this] { HandleMouseLeave(this); });
        case QEvent::ToolTip:
            return ShowHintOf(*static_cast<QHelpEvent *>(event));
        case QEvent::ParentChange:
            FParentWatch.Watch(this->parentWidget());
            if (FParentShowHint && this->parentWidget())
                ApplyShowHint(WidgetShowsHints(this->parentWidget()));
            return TQtBase::event(event);
        default:
            if (event->type() == TVxShowHintEvent::ParentShowHintChanged())
                return Dispatch(event, [this] { HandleParentShowHintChanged(); });
            if (event->type() == TVxHintShowEvent::EventType())
                return Answer(event, [&] {
                    return HandleHintShow(static_cast<TVxHintShowEvent *>(event)->HintInfo);
                });
            return TQtBase::event(event);
        }
    }

private:
    struct TMessage
    {
        QEvent *Event;
        bool Result;
    };
    // Puts the message in place for one dispatch, also when an operation raises.
    struct TMessageScope
    {
        TMessageScope(TMessage *&slot, TMessage *message) : Slot(slot), Outer(slot)
        {
            Slot = message;
        }
        ~TMessageScope() { Slot = Outer; }
        TMessage *&Slot;
        TMessage *Outer;
    };

    TDerived *Self() { return static_cast<TDerived *>(this); }

    // Stores the value and, when it changed, tells the control (and so its children).
    void ApplyShowHint(bool value)
    {
        if (value == FShowHint)
            return;
        FShowHint = value;
        this->setProperty(ShowHintProperty, value);
        TVxShowHintEvent changed(TVxShowHintEvent::ShowHintChanged());
        QCoreApplication::sendEvent(this, &changed);
    }

    void ResolveHintColor(TVxHintInfo &info)
    {
        if (FHintColor == clNone) {
            info.HintColor = ApplicationHintColor();
        } else if (FHintColor == clDefault) {
            QWidget *parent = this->parentWidget();
            if (!parent)
                return;
            TVxHintInfo copy = info;
            TVxHintShowEvent ask(copy);
            QCoreApplication::sendEvent(parent, &ask);
            info.HintColor = copy.HintColor;
        } else {
            info.HintColor = ToQColor(FHintColor, this->palette());
        }
    }

    bool ShowHintOf(QHelpEvent &event)
    {
        if (!FShowHint)
            return true; // neither this control's hint nor the parent's
        TVxHintInfo info;
        info.HintControl = this;
        info.HintPos = event.globalPos();
        info.HintStr = this->toolTip();
        info.HintColor = ApplicationHintColor();
        TVxHintShowEvent ask(info);
        if (QCoreApplication::sendEvent(this, &ask))
            return true;
        if (info.HintStr.isEmpty())
            event.ignore(); // the parent may have one
        else
            ShowHintWindow(info);
        return true;
    }

    TColor FHintColor = clDefault;
    bool FMouseOver = false;
    bool FShowHint = true;
    bool FParentShowHint = true;
    THintWindowClass FHintWindowClass;
    TMessage *FMessage = nullptr;
    TVxParentWatch FParentWatch;
    QMetaObject::Connection FFocusConnection;
};

// The operations of a control with a window of its own, and the highlight frame.
template<class TDerived, class TQtBase>
class TVxExWinControl : public TVxExControl<TDerived, TQtBase>
{
    using Base = TVxExControl<TDerived, TQtBase>;

public:
    using Base::Base;

    bool DotNetHighlighting() const { return FDotNetHighlighting; }
    void SetDotNetHighlighting(bool value)
    {
        FDotNetHighlighting = value;
        this->update();
    }
    // Which keys the control takes from the dialog's key navigation (DLGC_ bits).
    int DlgCode()
    {
        const int inherited = std::is_base_of_v<QLineEdit, TQtBase>
                                  ? DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS
                                  : 0;
        TVxDlgCodes codes = DlgCodesOf(inherited);
        HandleGetDlgCode(codes);
        return codes.testFlag(TVxDlgCode::Unchanged) ? inherited : DlgCodeOf(codes);
    }

protected:
    // The control moved or changed size (after Qt has handled it).
    virtual void HandleBoundsChanged() {}
    // Removing Unchanged makes the set the control's dialog code.
    virtual void HandleGetDlgCode(TVxDlgCodes &) {}
    // Qt does not say which control had the focus before: previousWindow is null.
    virtual void HandleSetFocus(QWidget *) { this->InheritMsg(this->CurrentMessage()); }
    virtual void HandleKillFocus(QWidget *) { this->InheritMsg(this->CurrentMessage()); }
    // Paints the background before the control paints itself; true when it did. Qt has already
    // filled it when the control fills its background automatically.
    virtual bool HandleEraseBackground(QPainter &, int) { return false; }
    virtual void HandleCursorChanged() { this->InheritMsg(this->CurrentMessage()); }
    virtual void HandleShowingChanged() { this->InheritMsg(this->CurrentMessage()); }
    // ShowHint changed: the child controls are told that their parent's did.
    virtual void HandleShowHintChanged()
    {
        for (QWidget *child : this->template findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            TVxShowHintEvent changed(TVxShowHintEvent::ParentShowHintChanged());
            QCoreApplication::sendEvent(child, &changed);
        }
    }
    // Qt tells only after a child control came or went, so Changing runs right before Changed.
    virtual void HandleControlsListChanging(QWidget *, bool) {}
    virtual void HandleControlsListChanged(QWidget *, bool)
    {
        this->InheritMsg(this->CurrentMessage());
    }

    bool event(QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize: {
            const bool result = Base::event(event);
            HandleBoundsChanged();
            return result;
        }
        case QEvent::FocusIn:
            return Highlighting(this->Dispatch(event, [this] { HandleSetFocus(nullptr); }));
        case QEvent::FocusOut:
            return Highlighting(this->Dispatch(
                event, [this] { HandleKillFocus(QApplication::focusWidget()); }));
        case QEvent::Enter:
        case QEvent::Leave:
            return Highlighting(Base::event(event));
        case QEvent::Paint:
            return Paint(static_cast<QPaintEvent *>(event));
        case QEvent::CursorChange:
            return this->Dispatch(event, [this] { HandleCursorChanged(); });
        case QEvent::Show:
        case QEvent::Hide:
            return this->Dispatch(event, [this] { HandleShowingChanged(); });
        case QEvent::ChildAdded:
        case QEvent::ChildRemoved:
            return ControlsListChange(static_cast<QChildEvent *>(event));
        case QEvent::KeyPress:
            return WantsKey(*static_cast<QKeyEvent *>(event)) || Base::event(event);
        case QEvent::ShortcutOverride:
            if (DlgCode() & DLGC_WANTALLKEYS) {
                event->accept();
                return true;
            }
            return Base::event(event);
        default:
            if (event->type() == TVxShowHintEvent::ShowHintChanged())
                return this->Dispatch(event, [this] { HandleShowHintChanged(); });
            return Base::event(event);
        }
    }

private:
    bool Highlighting(bool result)
    {
        if (FDotNetHighlighting)
            this->update(HighlightRing(this->rect()));
        return result;
    }

    bool Paint(QPaintEvent *event)
    {
        {
            QPainter canvas(this);
            canvas.setClipRegion(event->region());
            this->Dispatch(event, [&] { HandleEraseBackground(canvas, 0); });
        }
        const bool result = Base::event(event);
        if (FDotNetHighlighting) {
            QPainter painter(this);
            DrawHighlightFrame(painter, this->rect(), this->hasFocus() || this->MouseOver(),
                               this->palette().color(this->backgroundRole()));
        }
        return result;
    }

    bool ControlsListChange(QChildEvent *event)
    {
        if (!event->child()->isWidgetType())
            return Base::event(event);
        auto *control = static_cast<QWidget *>(event->child());
        const bool inserting = event->added();
        return this->Dispatch(event, [&] {
            HandleControlsListChanging(control, inserting);
            HandleControlsListChanged(control, inserting);
        });
    }

    // A control that wants the tab key gets it instead of the focus moving on.
    bool WantsKey(QKeyEvent &event)
    {
        const bool tab = event.key() == Qt::Key_Tab || event.key() == Qt::Key_Backtab;
        if (!tab || (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            return false;
        if (!(DlgCode() & (DLGC_WANTTAB | DLGC_WANTALLKEYS)))
            return false;
        this->keyPressEvent(&event);
        return true;
    }

    bool FDotNetHighlighting = false;
};

// The clipboard filter of the edit bases: keystrokes, menu entries, clipboard events, drops and
// middle-click pastes of a command not in ClipboardCommands do nothing.
template<class TDerived, class TQtBase>
class TVxExEditControl : public TVxExWinControl<TDerived, TQtBase>
{
    using Base = TVxExWinControl<TDerived, TQtBase>;

public:
    using Base::Base;

    TVxClipboardCommands ClipboardCommands() const { return FClipboardCommands; }
    virtual void SetClipboardCommands(TVxClipboardCommands value) { FClipboardCommands = value; }
    bool Allows(TVxClipboardCommand command) const
    {
        return (FClipboardCommands & ClipboardCommandBit(command)) != 0;
    }

protected:
    // The entries the control's own menu offers.
    virtual TVxClipboardCommands MenuClipboardCommands() const { return FClipboardCommands; }

    bool event(QEvent *event) override
    {
        if (event->type() == TVxClipboardEvent::EventType()) {
            const TVxClipboardCommand command = static_cast<TVxClipboardEvent *>(event)->Command;
            if (Allows(command))
                PerformClipboardCommand(*this, command);
            return true; // swallowed when not allowed
        }
        TVxClipboardCommand command;
        if (ClipboardCommandOfEvent(*event, command) && !Allows(command))
            return RefuseClipboardEvent(*event);
        if (event->type() == QEvent::ContextMenu) {
            PopupClipboardMenu(*this, MenuClipboardCommands(),
                               static_cast<QContextMenuEvent *>(event)->globalPos());
            return true;
        }
        return Base::event(event);
    }

private:
    TVxClipboardCommands FClipboardCommands = AllClipboardCommands;
};

} // namespace tolvane
