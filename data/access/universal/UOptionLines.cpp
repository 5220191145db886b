/*
 * Keeps a component's option lines in one normal form and tells the owner about each change. A new
 * line is first checked and rewritten by Normalize, and only then does Changing run OnChanging,
 * the change and OnChange, so a rejected line disturbs neither the list nor the owner. Lookups
 * accept a bare option name by adding the owner's provider prefix. Streaming goes through the same
 * path: ReadStrings ends in AssignLines, after the encryption key has been turned back into plain
 * text.
 */
#include "data/access/universal/UOptionLines.h"

#include "data/access/components/UDAConnection.h"
#include "data/memory/UDlClasses.h"

namespace tolvane {

// The getter is kept and asked at each use, so the list follows the owner when its provider
// changes.
TSpecificOptionsList::TSpecificOptionsList(TOptionsKind kind, TProviderGetter providerGetter)
    : FKind(kind), FProviderGetter(std::move(providerGetter))
{
}

TSpecificOptionsHolder::TSpecificOptionsHolder(TOptionsKind kind,
                                               TSpecificOptionsList::TProviderGetter providerGetter)
    : FLines(kind, std::move(providerGetter))
{
    // Both hooks capture this, which is why the holder cannot be copied. They call virtual
    // methods, so a derived holder's rules apply to every change made after construction.
    FLines.OnChanging = [this] { ValuesChanging(); };
    FLines.OnChange = [this] { ValuesChanged(); };
}

TUniProvider &TSpecificOptionsList::ProviderOf(const QString &prefix) const
{
    if (prefix.isEmpty())
        return GetProvider();
    TUniProvider *provider = UniProviders().GetProvider(prefix);
    if (!provider)
        RaiseProviderNotRegistered(prefix);
    return *provider;
}

// With ODBC as the owner's provider, "useunicode=True" becomes "ODBC.UseUnicode=True": CheckOption
// gives the option's own spelling and raises for an option or value the provider does not accept.
// A prefix already in the line is kept as typed, and so is the value.
QString TSpecificOptionsList::Normalize(const QString &line) const
{
    const TOptionLine parts = SplitOptionLine(line);
    TUniProvider &provider = ProviderOf(parts.Prefix);
    const QString name = provider.CheckOption(FKind, parts.Name.trimmed(), parts.Value);
    const QString prefix = parts.Prefix.isEmpty() ? provider.GetProviderName() : parts.Prefix;
    return prefix + u'.' + name + u'=' + parts.Value;
}

template <typename Change>
void TSpecificOptionsList::Changing(Change change)
{
    // If OnChanging raises, the change is not made; if the change itself raises, OnChange is not
    // run.
    if (OnChanging)
        OnChanging();
    change();
    if (OnChange)
        OnChange();
}

int TSpecificOptionsList::IndexOfName(const QString &name) const
{
    // Stored lines carry a prefix, so a bare name such as "UseUnicode" is usually found by the
    // second search, as "ODBC.UseUnicode". A name with a point already names its provider and is
    // not tried again.
    const int index = FLines.IndexOfName(name);
    if (index >= 0 || name.contains(u'.'))
        return index;
    return FLines.IndexOfName(GetProvider().GetProviderName() + u'.' + name);
}

QString TSpecificOptionsList::GetValue(const QString &name) const
{
    const int index = IndexOfName(name);
    if (index >= 0)
        return FLines.ValueFromIndex(index);
    // The check is made for its exception alone: a misspelt option raises instead of looking like
    // one that is not set.
    const qsizetype point = name.indexOf(u'.');
    ProviderOf(point >= 0 ? name.left(point) : QString())
        .CheckOptionName(FKind, point >= 0 ? name.mid(point + 1) : name);
    return QString();
}

void TSpecificOptionsList::SetValue(const QString &name, const QString &value)
{
    const qsizetype point = name.indexOf(u'.');
    const QString prefix = point >= 0 ? name.left(point) : QString();
    // An empty value only deletes: it needs a valid name, not a valid value.
    const QString optionName = ProviderOf(prefix).CheckOptionName(
        FKind, (point >= 0 ? name.mid(point + 1) : name).trimmed());
    const int index = IndexOfName(prefix.isEmpty() ? optionName : prefix + u'.' + optionName);
    if (value.isEmpty()) {
        if (index >= 0)
            Changing([&] { FLines.Delete(index); });
        return;
    }
    // The value is checked before Changing runs, so a bad one raises before a connection's
    // OnChanging has closed it.
    const QString line = Normalize(name + u'=' + value);
    if (index >= 0)
        Changing([&] { FLines.Put(index, line); });
    else
        Changing([&] { FLines.Add(line); });
}

void TSpecificOptionsList::Add(const QString &line)
{
    // An empty line is stored as it is, since it names no option to check.
    const QString stored = line.isEmpty() ? line : Normalize(line);
    Changing([&] { FLines.Add(stored); });
}

void TSpecificOptionsList::Put(int index, const QString &line)
{
    const QString stored = line.isEmpty() ? line : Normalize(line);
    Changing([&] { FLines.Put(index, stored); });
}

void TSpecificOptionsList::Delete(int index)
{
    Changing([&] { FLines.Delete(index); });
}

void TSpecificOptionsList::Clear()
{
    Changing([&] { FLines.Clear(); });
}

void TSpecificOptionsList::AssignLines(const TStringList &source)
{
    // The lines are gathered in a list of their own, so one bad line leaves the old ones whole,
    // and the owner gets a single pair of notifications however many lines there are.
    TStringList lines;
    for (int i = 0; i < source.Count(); ++i)
        lines.Add(source[i].isEmpty() ? source[i] : Normalize(source[i]));
    Changing([&] { FLines.Assign(lines); });
}

void TSpecificOptionsList::Assign(const TSpecificOptionsList &source)
{
    AssignLines(source.FLines);
}

void TSpecificOptionsList::SetText(const QString &text)
{
    TStringList source;
    source.SetText(text);
    AssignLines(source);
}

namespace {

// The key a connection's lines hold for encryption, and its stored name.
const QString EncryptionKeyName = QStringLiteral("EncryptionKey");
const QString EncryptedKeyName = QStringLiteral("EncryptedKey");

QString PrefixOf(const TOptionLine &line)
{
    return line.Prefix.isEmpty() ? QString() : line.Prefix + u'.';
}

// Order counts: the same lines in another order are a difference and get written.
bool SameLines(const TStringList &a, const TStringList &b)
{
    if (a.Count() != b.Count())
        return false;
    for (int i = 0; i < a.Count(); ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

} // namespace

void TSpecificOptionsList::DefineProperties(TFiler &filer)
{
    const auto *ancestor = dynamic_cast<const TSpecificOptionsList *>(filer.Ancestor());
    const bool hasData = ancestor ? !SameLines(FLines, ancestor->FLines) : FLines.Count() > 0;
    filer.DefineProperty(
        QStringLiteral("Strings"), [this](const Variant &value) { ReadStrings(value); },
        [this] { return WriteStrings(); }, hasData);
}

// Only a connection's lines (the only ones of the connection kind) hold the key.
Variant TSpecificOptionsList::WriteStrings() const
{
    std::vector<Variant> lines;
    for (int i = 0; i < FLines.Count(); ++i) {
        const TOptionLine line = SplitOptionLine(FLines[i]);
        // The exact comparison works because Normalize has stored the option's own spelling.
        if (FKind == okConnection && line.Name == EncryptionKeyName)
            lines.emplace_back(PrefixOf(line) + EncryptedKeyName + u'=' +
                               TCustomDAConnection::EncryptPasswordToHex(line.Value));
        else
            lines.emplace_back(FLines[i]);
    }
    return Variant::ArrayOf(lines);
}

// Undoes WriteStrings. Lines with a prefix find their provider by that name, so they can be read
// before the owner has its provider; a line without one needs the owner's.
void TSpecificOptionsList::ReadStrings(const Variant &value)
{
    TStringList lines;
    for (int i = value.ArrayLowBound(); i <= value.ArrayHighBound(); ++i) {
        const QString text = value.GetElement(i).AsString();
        const TOptionLine line = SplitOptionLine(text);
        if (FKind == okConnection && line.Name == EncryptedKeyName)
            lines.Add(PrefixOf(line) + EncryptionKeyName + u'=' +
                      TCustomDAConnection::DecryptPasswordFromHex(line.Value));
        else
            lines.Add(text);
    }
    AssignLines(lines);
}

} // namespace tolvane
