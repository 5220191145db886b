#include "ui/widgets/VxValidateEdit.h"

#include "ui/widgets/UVxValidateEditDataConnector.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QScopeGuard>

#include <algorithm>

namespace tolvane {

TVxCustomValidateEdit::TVxCustomValidateEdit(QWidget *parent)
    : TVxCustomEdit(parent)
{
    FValue.OnCustomValidate = [this](QChar key, const QString &text, int position, bool &valid) {
        if (OnCustomValidate)
            OnCustomValidate(key, text, position, valid);
    };
    FValue.OnDecimalRounding = [this](double &rounded, double value) {
        if (OnDecimalRounding)
            OnDecimalRounding(rounded, value);
    };
    FValue.OnMakeValid = [this](const QString &text) { return MakeValid(text); };
    FValue.OnEditTextSet = [this] { ValueSet(); };
    FCriticalPoints.OnChange = [this] { UpdateFontColor(); };
    SetAlignment(Qt::AlignRight);
    // The keypad's decimal key types the separator when its own character differs from it.
    // Which character the key types depends on the keyboard layout and is known only when the
    // key comes ("," on a German keypad, "." on most others): IsValidChar compares it then.
    FForceDecimalSeparatorInput = true;
}

TVxCustomValidateEdit::~TVxCustomValidateEdit() = default;

// The value's setters set the value text, and so show it and check it for a change, only when
// they change something (OnEditTextSet).

void TVxCustomValidateEdit::SetDisplayFormat(TVxValidateEditDisplayFormat value)
{
    if (value == FValue.DisplayFormat())
        return;
    FValue.SetDisplayFormat(value);
    if (FAutoAlignment)
        SetAlignment(IsRightAlignedFormat(value) ? Qt::AlignRight : Qt::AlignLeft);
    LimitLength();
}

void TVxCustomValidateEdit::SetMaxLength(int value)
{
    FValue.SetMaxLength(value);
    LimitLength();
}

void TVxCustomValidateEdit::SetCheckChars(const QString &value)
{
    FValue.SetCheckChars(value);
}

void TVxCustomValidateEdit::SetDecimalPlaces(unsigned value)
{
    FValue.SetDecimalPlaces(value);
}

void TVxCustomValidateEdit::SetHasMaxValue(bool value)
{
    FValue.SetHasMaxValue(value);
}

void TVxCustomValidateEdit::SetHasMinValue(bool value)
{
    FValue.SetHasMinValue(value);
}

void TVxCustomValidateEdit::SetMaxValue(double value)
{
    FValue.SetMaxValue(value);
}

void TVxCustomValidateEdit::SetMinValue(double value)
{
    FValue.SetMinValue(value);
}

void TVxCustomValidateEdit::SetZeroEmpty(bool value)
{
    FValue.SetZeroEmpty(value);
}

void TVxCustomValidateEdit::SetTrimDecimals(bool value)
{
    FValue.SetTrimDecimals(value);
}

void TVxCustomValidateEdit::SetDisplayPrefix(const QString &value)
{
    if (value == FValue.DisplayPrefix())
        return;
    FValue.SetDisplayPrefix(value);
    UpdateDisplay();
}

void TVxCustomValidateEdit::SetDisplaySuffix(const QString &value)
{
    if (value == FValue.DisplaySuffix())
        return;
    FValue.SetDisplaySuffix(value);
    UpdateDisplay();
}

void TVxCustomValidateEdit::SetEditText(const QString &value)
{
    FValue.SetEditText(value);
}

void TVxCustomValidateEdit::SetText(const QString &value)
{
    if (FSelfChange)
        return;
    SetEditText(value);
}

void TVxCustomValidateEdit::SetAsInteger(int64_t value)
{
    FValue.SetAsInteger(value);
}

void TVxCustomValidateEdit::SetAsFloat(double value)
{
    FValue.SetAsFloat(value);
}

void TVxCustomValidateEdit::SetAsCurrency(Currency value)
{
    FValue.SetAsCurrency(value);
}

Variant TVxCustomValidateEdit::Value() const
{
    return FValue.Value(Text());
}

void TVxCustomValidateEdit::SetValue(const Variant &value)
{
    FValue.SetValue(value);
}

bool TVxCustomValidateEdit::IsValidChar(const QString &text, QChar &key, int position)
{
    if (FLastDownKeypad && FForceDecimalSeparatorInput)
        key = FValue.Locale().DecimalSeparator;
    return FValue.IsValidChar(text, key, position, FKeyOverSelection);
}

QString TVxCustomValidateEdit::MakeValid(const QString &text)
{
    return TVxValidateValue::MakeValid(text, [this](const QString &before, QChar &key,
                                                    int position) {
        return IsValidChar(before, key, position);
    });
}

bool TVxCustomValidateEdit::IsValid()
{
    bool valid = FCriticalPoints.Passes(AsFloat());
    if (OnIsValid)
        OnIsValid(valid);
    return valid;
}

void TVxCustomValidateEdit::Assign(const TVxCustomValidateEdit &source)
{
    FCriticalPoints.Assign(source.FCriticalPoints);
    SetDisplayFormat(source.DisplayFormat());
    SetDecimalPlaces(source.DecimalPlaces());
    SetMinValue(source.MinValue());
    SetMaxValue(source.MaxValue());
    SetHasMinValue(source.HasMinValue());
    SetHasMaxValue(source.HasMaxValue());
    SetZeroEmpty(source.ZeroEmpty());
    SetAllowEmpty(source.AllowEmpty());
}

void TVxCustomValidateEdit::SetFontColor(TColor value)
{
    TVxCustomEdit::SetFontColor(value);
    // The owner's colour is the colour inside the critical points: a value past one keeps the
    // point's colour.
    if (ColoursCriticalPoints())
        UpdateFontColor();
}

std::unique_ptr<TVxFieldDataConnector> TVxCustomValidateEdit::CreateDataConnector()
{
    return std::make_unique<TVxValidateEditDataConnector>(*this);
}

void TVxCustomValidateEdit::ValueSet()
{
    UpdateDisplay();
    CheckValueChanged();
}

void TVxCustomValidateEdit::UpdateDisplay()
{
    const QString display = FValue.DisplayText();
    if (display != text()) {
        FSelfChange = true;
        // Qt cuts a text to its limit, and a cut text would be taken as typed: the display goes
        // in under a limit that holds it, and the limit settles on MaxLength afterwards.
        if (display.size() > maxLength())
            QLineEdit::setMaxLength(int(display.size()));
        // Through the edit's own text assignment: a display that replaces the placeholder takes
        // its mark off and gives the text its own colour back, and an empty display of an
        // unfocused edit shows the placeholder.
        TVxCustomEdit::SetText(display);
        FSelfChange = false;
    }
    LimitLength();
    if (ColoursCriticalPoints())
        UpdateFontColor();
}

int TVxCustomValidateEdit::TypedLimit() const
{
    return MaxLength() > 0 ? MaxLength() : 32767;
}

void TVxCustomValidateEdit::LimitLength()
{
    // MaxLength limits what is typed. Qt's limit also cuts the text it is set over, so it never
    // goes below the text shown: a longer value stays whole and cannot grow.
    const int limit = std::max(TypedLimit(), int(text().size()));
    if (limit == maxLength())
        return;
    // Setting the limit sets the text again, which moves the caret to the end, drops the
    // selection and empties the undo history: the caret and the selection are put back.
    const int cursor = cursorPosition();
    const int start = selectionStart();
    const int selected = int(selectedText().size());
    {
        const QScopedValueRollback ownChange(FSelfChange, true);
        QLineEdit::setMaxLength(limit);
    }
    if (selected == 0)
        setCursorPosition(cursor);
    else if (cursor == start)
        setSelection(start + selected, -selected);
    else
        setSelection(start, selected);
}

void TVxCustomValidateEdit::CheckValueChanged()
{
    if (FEnterText != FValue.EditText())
        emit OnValueChanged();
    FEnterText = FValue.EditText();
}

bool TVxCustomValidateEdit::ColoursCriticalPoints() const
{
    return IsNumericFormat(DisplayFormat()) && FCriticalPoints.CheckPoints() != cpNone;
}

void TVxCustomValidateEdit::UpdateFontColor()
{
    // The placeholder keeps its own colour: it is no value to be checked.
    if (IsEmptyValue())
        return;
    ShowFontColor(FCriticalPoints.ColorOf(AsFloat(), TextFontColor()));
    update();
}

void TVxCustomValidateEdit::Change()
{
    if (!FSelfChange) {
        // The placeholder shown in an empty edit is no value text.
        FValue.SetRawEditText(FValue.Clean(Text()));
        // Typing never outgrows the limit. An over-long value edited by hand keeps its limit
        // until it fits MaxLength again, so that each deletion is an ordinary one.
        if (text().size() <= TypedLimit())
            LimitLength();
    }
    TVxCustomEdit::Change();
}

void TVxCustomValidateEdit::AfterPaste()
{
    SetEditText(MakeValid(FValue.Clean(text())));
    TVxCustomEdit::AfterPaste();
}

void TVxCustomValidateEdit::HandleSetFocus(QWidget *previous)
{
    UpdateDisplay();
    TVxCustomEdit::HandleSetFocus(previous);
}

void TVxCustomValidateEdit::HandleKillFocus(QWidget *next)
{
    // Every change of the window text but the edit's own display has made the cleaned window
    // text the value text. Reading the display back instead would take its rounding as the
    // value: 2.5 shown with no decimals would become 2 on passing through the edit.
    SetEditText(FValue.EditText());
    TVxCustomEdit::HandleKillFocus(next);
}

// Whether the line edit takes the key as typed text, by its own rule: a format character
// always; with Control or Control+Shift held a key is a command (paste, select all...) even where
// it carries its letter, while Control+Alt (AltGr) types; otherwise a printable character.
bool TVxCustomValidateEdit::InsertsText(const QKeyEvent &event)
{
    const QString text = event.text();
    if (text.isEmpty())
        return false;
    const QChar first = text[0];
    if (first.category() == QChar::Other_Format)
        return true;
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    if (modifiers == Qt::ControlModifier || modifiers == (Qt::ShiftModifier | Qt::ControlModifier))
        return false;
    return first.isPrint() || first.category() == QChar::Other_PrivateUse
           || (first.isHighSurrogate() && text.size() > 1 && text[1].isLowSurrogate());
}

void TVxCustomValidateEdit::keyPressEvent(QKeyEvent *event)
{
    FLastDownKeypad = (event->modifiers() & Qt::KeypadModifier)
                      && (event->key() == Qt::Key_Period || event->key() == Qt::Key_Comma);
    // The keypad's decimal key stands for the separator in what it types, and nowhere else: a
    // key held while the focus leaves, or a value set meanwhile, is cleaned as it stands.
    const auto typedOnly = qScopeGuard([this] { FLastDownKeypad = false; });
    if (event->key() == Qt::Key_Escape) {
        SetEditText(FEnterText);
        selectAll();
        SwallowKey(event);
        return;
    }
    const QString typed = event->text();
    if (InsertsText(*event)) {
        const QString kept = KeptOfTyped(typed);
        if (kept.isEmpty()) {
            SwallowKey(event);
            return;
        }
        if (kept != typed) {
            // The format refused some of the key's characters or turned them into others.
            QKeyEvent replaced(event->type(), event->key(), event->modifiers(), kept);
            TVxCustomEdit::keyPressEvent(&replaced);
            return;
        }
    }
    TVxCustomEdit::keyPressEvent(event);
}

void TVxCustomValidateEdit::inputMethodEvent(QInputMethodEvent *event)
{
    // A commit is typed text without a key of its own: the keypad's key is not what typed it.
    FLastDownKeypad = false;
    const QString committed = event->commitString();
    const QString kept = KeptOfTyped(committed);
    if (kept == committed) {
        TVxCustomEdit::inputMethodEvent(event);
        return;
    }
    // The refused characters are swallowed. The event still goes on with what is kept, so the
    // text the input method shows while composing is updated or removed as it says.
    QInputMethodEvent judged(event->preeditString(), event->attributes());
    if (kept.isEmpty())
        UpdateGroup(); // swallowed text was typed all the same, as a swallowed key is
    else
        judged.setCommitString(kept, event->replacementStart(), event->replacementLength());
    TVxCustomEdit::inputMethodEvent(&judged);
    event->accept();
}

QString TVxCustomValidateEdit::KeptOfTyped(const QString &typed)
{
    // Each character is judged where it lands in the clean text (past what cleaning took before
    // it: the prefix and a currency text), with the characters kept before it in place: the
    // first replaces a selection, whichever way it was made, and the next follow it.
    QList<qsizetype> origins;
    QString clean = FValue.Clean(text(), &origins);
    const auto inClean = [&](int at) {
        return qsizetype(std::lower_bound(origins.cbegin(), origins.cend(), at) - origins.cbegin());
    };
    qsizetype position = inClean(hasSelectedText() ? selectionStart() : cursorPosition());
    qsizetype selected = hasSelectedText() ? inClean(selectionEnd()) - position : 0;
    QString kept;
    for (qsizetype i = 0; i < typed.size();) {
        // A character beyond the 16-bit range comes as two units: each is judged, as it is
        // typed where keys come one unit at a time, and it is kept or refused whole.
        const qsizetype units =
            typed[i].isHighSurrogate() && i + 1 < typed.size() && typed[i + 1].isLowSurrogate()
                ? 2
                : 1;
        QString landed = clean;
        qsizetype replaced = selected;
        QString character;
        for (qsizetype u = 0; u < units; ++u) {
            QChar key = typed[i + u];
            FKeyOverSelection = replaced > 0;
            const bool valid = IsValidChar(landed, key, int(position + character.size() + 1));
            FKeyOverSelection = false;
            if (!valid) {
                character.clear();
                break;
            }
            landed.replace(position + character.size(), replaced, key);
            replaced = 0;
            character += key;
        }
        i += units;
        if (character.isEmpty())
            continue;
        clean = landed;
        selected = 0;
        position += character.size();
        kept += character;
    }
    return kept;
}

void TVxCustomValidateEdit::SwallowKey(QKeyEvent *event)
{
    // The key went down all the same: the edits of the group are cleared as for any other key.
    UpdateGroup();
    event->accept();
}

void TVxCustomValidateEdit::keyReleaseEvent(QKeyEvent *event)
{
    FLastDownKeypad = false;
    TVxCustomEdit::keyReleaseEvent(event);
}

} // namespace tolvane
