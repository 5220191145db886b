#include "ui/widgets/VxValidateEdit.h"

#include "ui/widgets/UVxValidateEditDataConnector.h"

#include <QKeyEvent>

#include <algorithm>

namespace tolvane {

TVxCustomValidateEdit::TVxCustomValidateEdit(QWidget *parent)
    : TVxCustomEdit(parent), FStandardFontColor(FontColor())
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
    return FValue.Value(text());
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
    if (!FColouring)
        FStandardFontColor = value;
    TVxCustomEdit::SetFontColor(value);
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
    LimitLength(display.size());
    if (display != text()) {
        FSelfChange = true;
        setText(display);
        FSelfChange = false;
    }
    if (IsNumericFormat(DisplayFormat()) && FCriticalPoints.CheckPoints() != cpNone)
        UpdateFontColor();
}

void TVxCustomValidateEdit::LimitLength(qsizetype shown)
{
    // The format's maximum length limits what is typed. Qt's limit also cuts the text it is set
    // over, so it never goes below the text shown: a longer value stays whole and cannot grow.
    // Setting the limit sets the text again, which empties the undo history: only a new limit
    // is set.
    const int limit = std::max(FValue.MaxLength() > 0 ? FValue.MaxLength() : 32767,
                               static_cast<int>(shown));
    if (limit != maxLength())
        setMaxLength(limit);
}

void TVxCustomValidateEdit::CheckValueChanged()
{
    if (FEnterText != FValue.EditText())
        emit OnValueChanged();
    FEnterText = FValue.EditText();
}

void TVxCustomValidateEdit::UpdateFontColor()
{
    const TColor colour = FCriticalPoints.ColorOf(AsFloat(), FStandardFontColor);
    FColouring = true;
    TVxCustomEdit::SetFontColor(colour);
    FColouring = false;
    update();
}

void TVxCustomValidateEdit::Change()
{
    if (!FSelfChange)
        FValue.SetRawEditText(FValue.Clean(text()));
    LimitLength(text().size());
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

void TVxCustomValidateEdit::keyPressEvent(QKeyEvent *event)
{
    FLastDownKeypad = (event->modifiers() & Qt::KeypadModifier)
                      && (event->key() == Qt::Key_Period || event->key() == Qt::Key_Comma);
    if (event->key() == Qt::Key_Escape) {
        SetEditText(FEnterText);
        selectAll();
        SwallowKey(event);
        return;
    }
    // Only keys the line edit would insert as text are judged: with Control held, a key is a
    // command (paste, select all...) even where the key event carries its letter.
    const QString typed = event->text();
    if (!(event->modifiers() & Qt::ControlModifier) && typed.size() == 1
        && typed[0].unicode() >= 32 && typed[0] != QChar(0x7F)) {
        QChar key = typed[0];
        // Where the key lands, counted in the clean text past what cleaning took from the
        // start (the prefix and a leading currency text): the start of a selection, which the
        // key replaces whichever way it was made, else the caret.
        qsizetype leading = 0;
        const QString clean = FValue.Clean(text(), &leading);
        const int at = hasSelectedText() ? selectionStart() : cursorPosition();
        const int position = int(std::clamp<qsizetype>(at - leading, 0, clean.size()));
        FKeyOverSelection = hasSelectedText();
        const bool valid = IsValidChar(clean, key, position + 1);
        FKeyOverSelection = false;
        if (!valid) {
            SwallowKey(event);
            return;
        }
        if (key != typed[0]) {
            // The format turned the key into another character.
            QKeyEvent replaced(event->type(), event->key(), event->modifiers(), QString(key));
            TVxCustomEdit::keyPressEvent(&replaced);
            return;
        }
    }
    TVxCustomEdit::keyPressEvent(event);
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
