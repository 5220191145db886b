#pragma once
// The rules of the spin edit and its spin button that need no widget: the value kinds and the
// text of a value, the range with its check flags that switch themselves on and off with the
// limits, the characters an edit of a kind takes, which half of a spin button a point is in,
// and the key under which spin buttons share their face pictures.
#include "platform/UFormatSettings.h"
#include "ui/widgets/data/UVxLibException.h"

#include <QPointF>
#include <QSize>
#include <QString>

#include <cstdint>

namespace tolvane {

enum TValueType { vtInteger, vtFloat, vtHex };
enum TSpinButtonKind { bkStandard, bkDiagonal, bkClassic };
enum TVxCheckOption { coCheckOnChange, coCheckOnExit, coCropBeyondLimit };
// A set of check options: bit n for the option of ordinal n.
using TVxCheckOptions = uint8_t;
constexpr TVxCheckOptions CheckOptionBit(TVxCheckOption option)
{
    return static_cast<TVxCheckOptions>(1u << option);
}
constexpr TVxCheckOptions AllCheckOptions = 7;

enum TVxSpinButtonStyle { sbsDefault, sbsClassic };
enum TSpinButtonState { sbNotDown, sbTopDown, sbBottomDown };

// A value outside the range of a spin edit.
class EVxRangeError : public EVxLibException
{
public:
    using EVxLibException::EVxLibException;
};

// The limits of a spin edit and whether each is checked. Changing a limit between zero and
// non-zero switches the check flags on or off, unless a form set the flag itself.
class TVxSpinRange
{
public:
    double MinValue() const { return FMinValue; }
    double MaxValue() const { return FMaxValue; }
    bool CheckMinValue() const { return FCheckMinValue; }
    bool CheckMaxValue() const { return FCheckMaxValue; }
    // A non-zero limit keeps its check on; while loading, the flag stops following the limits.
    void SetCheckMinValue(bool value, bool loading);
    void SetCheckMaxValue(bool value, bool loading);
    // Answers whether the limit changed.
    bool SetMinValue(double value);
    bool SetMaxValue(double value);
    // After loading: the flags follow the limits again.
    void Loaded();
    // Whether the check flag would be written to a form.
    bool StoresCheckMinValue() const;
    bool StoresCheckMaxValue() const;

    // Below MinValue becomes MinValue (when checked), then above MaxValue becomes MaxValue.
    double ClampValue(double value) const;
    // The clamped value; raises EVxRangeError when asked to and the value had to move.
    double ClampOrRaise(bool raiseOnError, double value) const;

private:
    double FMinValue = 0;
    double FMaxValue = 0;
    bool FCheckMinValue = false;
    bool FCheckMaxValue = false;
    bool FLCheckMinValue = true;
    bool FLCheckMaxValue = true;
};

// How a spin edit writes its value.
struct TVxSpinFormat
{
    TValueType ValueType = vtInteger;
    QString DisplayFormat; // vtFloat only
    bool Thousands = false;
    int Decimal = 2;
};

// The value of the text; a text that does not read gives MinValue (rounded for the integer
// kinds). Rounding goes to the nearest integer, halves to even.
double SpinTextToValue(const QString &text, const TVxSpinFormat &format, double minValue,
                       const TFormatSettings &settings);
// The text of an (already clamped) value.
QString SpinValueToText(double value, const TVxSpinFormat &format,
                        const TFormatSettings &settings);
// The increment a value kind steps by: integer kinds step by whole numbers, at least 1.
double SpinIncrementFor(TValueType valueType, double increment);

// Whether a typed character may go into the edit holding the text.
bool SpinAcceptsChar(QChar key, const QString &text, TValueType valueType, bool thousands,
                     bool editorEnabled, const TFormatSettings &settings);

// The half of a spin button a point is in: with sbsDefault below the diagonal from the
// bottom-left to the top-right corner is the bottom half, with sbsClassic below the middle row.
TSpinButtonState SpinHalfAt(TVxSpinButtonStyle style, QSize size, QPointF point);

// What spin buttons share one set of face pictures by: size, style, whether they draw their
// own arrows, and the device pixel ratio the faces are drawn at.
struct TSpinFaceKey
{
    int Width = 0;
    int Height = 0;
    TVxSpinButtonStyle Style = sbsDefault;
    bool CustomGlyphs = false;
    qreal Ratio = 1;
    // Negative, zero or positive, comparing the members in the order above.
    int Compare(const TSpinFaceKey &other) const;
    bool operator==(const TSpinFaceKey &other) const { return Compare(other) == 0; }
};

// The top-left corners of the arrows (w x h) on a diagonal face W x H. The up arrow sits one
// pixel further in on a pressed top face that draws its own sunken edge.
QPointF DiagonalUpArrowAt(QSize face, QSize arrow, int inset);
QPointF DiagonalDownArrowAt(QSize face, QSize arrow);

} // namespace tolvane
