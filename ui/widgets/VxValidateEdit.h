#pragma once
// An edit box that takes only the characters its display format allows and holds its value as
// a clean text apart from the decorated text on screen; the value converts to and from numbers,
// is kept within optional limits and may colour the font past critical points.
#include "ui/widgets/VxEdit.h"
#include "ui/widgets/data/VxValidateEditRules.h"

namespace tolvane {

class TVxCustomValidateEdit : public TVxCustomEdit
{
    Q_OBJECT

public:
    explicit TVxCustomValidateEdit(QWidget *parent = nullptr);
    ~TVxCustomValidateEdit() override;

    TVxValidateEditDisplayFormat DisplayFormat() const { return FValue.DisplayFormat(); }
    void SetDisplayFormat(TVxValidateEditDisplayFormat value);
    const QString &CheckChars() const { return FValue.CheckChars(); }
    void SetCheckChars(const QString &value);
    unsigned DecimalPlaces() const { return FValue.DecimalPlaces(); }
    void SetDecimalPlaces(unsigned value);
    bool HasMaxValue() const { return FValue.HasMaxValue(); }
    void SetHasMaxValue(bool value);
    bool HasMinValue() const { return FValue.HasMinValue(); }
    void SetHasMinValue(bool value);
    double MaxValue() const { return FValue.MaxValue(); }
    void SetMaxValue(double value);
    double MinValue() const { return FValue.MinValue(); }
    void SetMinValue(double value);
    bool ZeroEmpty() const { return FValue.ZeroEmpty(); }
    void SetZeroEmpty(bool value);
    bool AllowEmpty() const { return FValue.AllowEmpty(); }
    void SetAllowEmpty(bool value) { FValue.SetAllowEmpty(value); }
    bool TrimDecimals() const { return FValue.TrimDecimals(); }
    void SetTrimDecimals(bool value);
    const QString &DisplayPrefix() const { return FValue.DisplayPrefix(); }
    void SetDisplayPrefix(const QString &value);
    const QString &DisplaySuffix() const { return FValue.DisplaySuffix(); }
    void SetDisplaySuffix(const QString &value);
    // The longest text typed; 0 is none. The line edit's own limit (maxLength) never goes
    // below the text shown, so a longer value set from outside stays whole.
    int MaxLength() const { return FValue.MaxLength(); }
    void SetMaxLength(int value);
    // An owner sets the length as on any line edit, and it lasts as the edit's MaxLength.
    void setMaxLength(int value) { SetMaxLength(value); }
    bool AutoAlignment() const { return FAutoAlignment; }
    void SetAutoAlignment(bool value) { FAutoAlignment = value; }
    bool ForceDecimalSeparatorInput() const { return FForceDecimalSeparatorInput; }
    void SetForceDecimalSeparatorInput(bool value) { FForceDecimalSeparatorInput = value; }
    TVxValidateEditCriticalPoints &CriticalPoints() { return FCriticalPoints; }

    const QString &EditText() const { return FValue.EditText(); }
    void SetEditText(const QString &value);
    void SetText(const QString &value) override;
    int64_t AsInteger() const { return FValue.AsInteger(); }
    void SetAsInteger(int64_t value);
    double AsFloat() const { return FValue.AsFloat(); }
    void SetAsFloat(double value);
    Currency AsCurrency() const { return FValue.AsCurrency(); }
    void SetAsCurrency(Currency value);
    Variant Value() const;
    void SetValue(const Variant &value);

    virtual bool IsValidChar(const QString &text, QChar &key, int position);
    virtual QString MakeValid(const QString &text);
    virtual bool IsValid();
    void Assign(const TVxCustomValidateEdit &source);

    // Decides the keys of dfCustom (key, text, position, accepted).
    TVxCustomTextValidateEvent OnCustomValidate;
    // May overturn IsValid.
    TVxCustomIsValidEvent OnIsValid;
    // Rounds a value before it is shown (rounded, value).
    TVxCustomDecimalRoundingEvent OnDecimalRounding;

    void SetFontColor(TColor value) override;

signals:
    void OnValueChanged();

protected:
    std::unique_ptr<TVxFieldDataConnector> CreateDataConnector() override;
    void Change() override;
    void AfterPaste() override;
    void HandleSetFocus(QWidget *previous) override;
    void HandleKillFocus(QWidget *next) override;
    static bool InsertsText(const QKeyEvent &event);
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;

private:
    // The characters of a typed text the display format takes, each judged where it lands and
    // turned into the character the format makes of it.
    QString KeptOfTyped(const QString &typed);
    // The edit takes no character for the key.
    void SwallowKey(QKeyEvent *event);
    // Shows the value's display text and runs the value-change check.
    void ValueSet();
    void UpdateDisplay();
    // The longest text typing makes: MaxLength, or Qt's own bound for none.
    int TypedLimit() const;
    // Sets the line edit's maximum length from MaxLength and the text shown.
    void LimitLength();
    void CheckValueChanged();
    // A value past a critical point is drawn in that point's colour.
    bool ColoursCriticalPoints() const;
    void UpdateFontColor();

    TVxValidateValue FValue;
    bool FSelfChange = false;
    QString FEnterText;
    TVxValidateEditCriticalPoints FCriticalPoints;
    bool FAutoAlignment = true;
    bool FForceDecimalSeparatorInput = false;
    // The last key down was the keypad's decimal key.
    bool FLastDownKeypad = false;
    // A typed key is being judged over a selection, which it replaces: a sign the text holds
    // may be typed again. The characters of a value text being made valid replace nothing.
    bool FKeyOverSelection = false;
};

// The validating edit with its properties public.
class TVxValidateEdit : public TVxCustomValidateEdit
{
    Q_OBJECT

public:
    using TVxCustomValidateEdit::TVxCustomValidateEdit;
};

} // namespace tolvane
