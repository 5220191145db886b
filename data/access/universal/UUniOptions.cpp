/*
 * Turns option texts into typed values and hands them to provider objects. Each option kind
 * supplies its own check and its conversions between text and Variant, while the list finds
 * options by name or property code. ApplyTo drives the whole path: it picks the options meant for
 * the target's class, splits the lines, validates and converts the matching text or falls back to
 * the default, then passes the value to the option's handler or to the common setter.
 */
#include "data/access/universal/UUniOptions.h"

#include "data/memory/UDlAssert.h"
#include "data/memory/UDlClasses.h"

#include <limits>

namespace tolvane {

namespace {

// What a failed integer conversion answers; the option refuses it as a value.
constexpr int IntegerFailure = -2147483647;

// Surrounding blanks are dropped, so " 42 " gives 42. Text such as "abc", empty text and numbers
// beyond the range of int all give IntegerFailure, which CheckValue then reads as a refusal.
int ToInteger(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : IntegerFailure;
}

bool SameText(const QString &a, const QString &b)
{
    return AsciiCompareText(a, b) == 0;
}

} // namespace

// --- TOption ----------------------------------------------------------------------------------

TOption::TOption(QString name, TAssignHandler onAssign, Variant defValue, TOptionTargets targets,
                 int propCode)
    : FOptName(std::move(name)), FPropCode(propCode), FTargetClasses(std::move(targets)),
      FDefValue(std::move(defValue)), FOnAssign(std::move(onAssign))
{
}

TOption::~TOption() = default;

QString TOption::ValueToString(const Variant &value) const
{
    return value.AsString();
}

// The base option takes text as it stands, without trimming, and its CheckValue accepts
// everything; the derived kinds narrow both.
Variant TOption::StringToValue(const QString &text) const
{
    return Variant(text);
}

void TOption::Validate(const QString &text) const
{
    if (!CheckValue(text))
        RaiseInvalidValue(text);
}

void TOption::RaiseInvalidValue(const QString &text) const
{
    throw Exception(QStringLiteral("Invalid value: ") + text + QStringLiteral(" for option ") +
                    FOptName);
}

bool TOption::TargetsClass(const std::type_info &type) const
{
    for (const std::type_index &target : FTargetClasses)
        if (target == std::type_index(type))
            return true;
    return false;
}

// --- TIntegerOption ---------------------------------------------------------------------------

TIntegerOption::TIntegerOption(QString name, int defValue, TOptionTargets targets, int propCode)
    : TOption(std::move(name), {}, Variant(defValue), std::move(targets), propCode)
{
}

QString TIntegerOption::ValueToString(const Variant &value) const
{
    return QString::number(value.AsInt64());
}

Variant TIntegerOption::StringToValue(const QString &text) const
{
    if (!CheckValue(text))
        RaiseInvalidValue(text);
    return Variant(ToInteger(text));
}

bool TIntegerOption::CheckValue(const QString &text) const
{
    return ToInteger(text) != IntegerFailure;
}

// --- TBooleanOption ---------------------------------------------------------------------------

TBooleanOption::TBooleanOption(QString name, bool defValue, TOptionTargets targets,
                               int propCode)
    : TOption(std::move(name), {}, Variant(defValue), std::move(targets), propCode)
{
}

void TBooleanOption::FillValuesList(TStringList &list) const
{
    list.Add(QStringLiteral("False"));
    list.Add(QStringLiteral("True"));
}

QString TBooleanOption::ValueToString(const Variant &value) const
{
    return value.AsBoolean() ? QStringLiteral("True") : QStringLiteral("False");
}

// Text other than "True" becomes False without raising: "yes" would give False here. The refusal
// is CheckValue's, so Validate has to come before the conversion, as it does in ApplyTo.
Variant TBooleanOption::StringToValue(const QString &text) const
{
    return Variant(SameText(text.trimmed(), QStringLiteral("True")));
}

bool TBooleanOption::CheckValue(const QString &text) const
{
    const QString value = text.trimmed();
    return SameText(value, QStringLiteral("True")) || SameText(value, QStringLiteral("False"));
}

// --- TEnumeratorOption ------------------------------------------------------------------------

TEnumeratorOption::TEnumeratorOption(QString name, const QString &typeName,
                                     const TEnumTypeInfo &enumType, int defOrdinal,
                                     TOptionTargets targets, int propCode)
    : TOption(std::move(name), {}, Variant(static_cast<unsigned char>(defOrdinal)),
              std::move(targets), propCode),
      FEnumType(enumType), FUnderscored(typeName.startsWith(u'_'))
{
    // The ordinal travels as one byte.
    if (FEnumType.Names.size() > 256)
        throw EAssertionFailed(QStringLiteral("Assertion failure"));
}

void TEnumeratorOption::FillValuesList(TStringList &list) const
{
    // For an underscored type a name "_Auto" is offered as "Auto"; Ordinal puts the underscore
    // back when the text is read.
    for (const QString &valueName : FEnumType.Names)
        list.Add(FUnderscored ? valueName.mid(1) : valueName);
}

QString TEnumeratorOption::ValueToString(const Variant &value) const
{
    const int ordinal = value.AsInteger();
    // An ordinal outside the names is shown as a number instead of raising: with three names, 7
    // gives "7". StringToValue looks up names only, so it does not read such a number back as an
    // ordinal.
    if (ordinal < 0 || ordinal >= int(FEnumType.Names.size()))
        return QString::number(ordinal);
    const QString &valueName = FEnumType.Names[size_t(ordinal)];
    return FUnderscored ? valueName.mid(1) : valueName;
}

Variant TEnumeratorOption::StringToValue(const QString &text) const
{
    const int ordinal = Ordinal(text);
    if (ordinal < 0)
        RaiseInvalidValue(text);
    // The cast loses nothing, because the constructor refuses more than 256 names and the highest
    // ordinal is therefore 255.
    return Variant(static_cast<unsigned char>(ordinal));
}

bool TEnumeratorOption::CheckValue(const QString &text) const
{
    return Ordinal(text) >= 0;
}

int TEnumeratorOption::Ordinal(const QString &text) const
{
    // The comparison is made on the stored form of the name: for an underscored type " auto "
    // becomes "_auto", which matches "_Auto" since case is ignored. The index of the first match
    // is the ordinal.
    const QString valueName = (FUnderscored ? QStringLiteral("_") : QString()) + text.trimmed();
    for (size_t i = 0; i < FEnumType.Names.size(); ++i)
        if (SameText(FEnumType.Names[i], valueName))
            return int(i);
    return -1;
}

// --- TOptionsList -----------------------------------------------------------------------------

TOptionsList::TOptionsList(QString providerPrefix) : FProviderPrefix(std::move(providerPrefix))
{
    // These settings come before the first Add, so that names are kept in the order Find searches
    // and are compared without case. Options that share a name are both kept.
    FNames.SetSorted(true);
    FNames.SetCaseSensitive(false);
    FNames.SetDuplicates(dupAccept);
}

TOptionsList::~TOptionsList() = default;

void TOptionsList::Add(std::unique_ptr<TOption> option)
{
    // The name is copied in a statement of its own, because the order in which call arguments are
    // evaluated is not fixed and the move could otherwise empty the pointer first.
    const QString name = option->OptName();
    FNames.AddObject(name, TListObject(std::move(option)));
}

TOption *TOptionsList::FindByName(const QString &name) const
{
    int index = -1;
    return FNames.Find(name, index) ? GetOption(index) : nullptr;
}

TOption *TOptionsList::FindByCode(int propCode) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetOption(i)->PropCode() == propCode)
            return GetOption(i);
    return nullptr;
}

// With the prefix "P" and the lines "Q.Timeout=5", "Timeout=30" and "P.Timeout=60", the option
// Timeout gets 30: the first line belongs to another provider, and the search stops at the second.
// An invalid value raises out of the loop, so options earlier in the list have already reached the
// target by then.
void TOptionsList::ApplyTo(const TStringList &lines, void *target,
                           const std::type_info &targetClass, const TPropSetter &setter) const
{
    for (int i = 0; i < Count(); ++i) {
        const TOption &option = *GetOption(i);
        if (!option.TargetsClass(targetClass))
            continue;
        Variant value;
        bool found = false;
        for (int j = 0; j < lines.Count() && !found; ++j) {
            const TOptionLine line = SplitOptionLine(lines[j]);
            // A line without a prefix is meant for whichever provider is in use. Prefix and name
            // are compared untrimmed, so a blank beside the "=" or the "." keeps a line from
            // matching.
            if ((line.Prefix.isEmpty() || SameText(line.Prefix, FProviderPrefix)) &&
                SameText(line.Name, option.OptName())) {
                option.Validate(line.Value);
                value = option.StringToValue(line.Value);
                found = true;
            }
        }
        if (!found)
            value = option.GetDefaultValue();
        // An option with its own handler bypasses the setter, and the handler gets the target
        // itself instead of a property code.
        if (option.OnAssign())
            option.OnAssign()(target, value);
        else
            setter(option.PropCode(), value);
    }
}

TOptionLine SplitOptionLine(const QString &line)
{
    TOptionLine result;
    const qsizetype equal = line.indexOf(u'=');
    qsizetype point = line.indexOf(u'.');
    // A "." after the "=" is part of the value. In "Host=a.b" the "=" is at 4 and the "." at 6, so
    // the prefix stays empty and the name starts at 0.
    if (equal >= 0 && point > equal)
        point = -1;
    const qsizetype nameEnd = equal >= 0 ? equal : line.size();
    if (point >= 0)
        result.Prefix = line.left(point);
    // For "P.Host=a.b" the "." is at 1 and the "=" at 6, so the name is the 6 - 1 - 1 = 4
    // characters from position 2, "Host". With no "." the -1 makes the same sum start at 0.
    // Without "=" the name runs to the end of the line and the value stays empty.
    result.Name = line.mid(point + 1, nameEnd - point - 1);
    if (equal >= 0)
        result.Value = line.mid(equal + 1);
    return result;
}

} // namespace tolvane
