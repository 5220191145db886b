#pragma once
// A component's provider-specific option lines "Provider.Name=Value": every line is checked
// against the provider's option list for the component's kind and stored with the option's own
// name, so "useunicode" and "DB2.UseUnicode" name the same line.
#include "data/access/universal/UUniProvider.h"
#include "platform/UFiler.h"
#include "platform/UObject.h"
#include "platform/UStringList.h"

#include <QString>
#include <functional>

namespace tolvane {

class TSpecificOptionsList : public TObject
{
public:
    // The owner's current provider; it raises when the owner has none.
    using TProviderGetter = std::function<TUniProvider &()>;

    TSpecificOptionsList(TOptionsKind kind, TProviderGetter providerGetter);

    int Count() const { return FLines.Count(); }
    const QString &operator[](int index) const { return FLines[index]; }
    const TStringList &Lines() const { return FLines; }
    QString Text() const { return FLines.Text(); }

    // The value text of the option's line; empty when no line names it. An option the provider
    // does not list raises.
    QString GetValue(const QString &name) const;
    // Replaces the option's line, adds one, or deletes it for an empty value.
    void SetValue(const QString &name, const QString &value);
    // The line of the name; a name without a provider prefix also finds the line with the own
    // provider's prefix.
    int IndexOfName(const QString &name) const;
    void Add(const QString &line);
    void Put(int index, const QString &line);
    void Delete(int index);
    void Clear();
    void Assign(const TSpecificOptionsList &source);
    void SetText(const QString &text);

    TUniProvider &GetProvider() const { return FProviderGetter(); }

    // Stored with the component as "Strings", a Variant array of the lines, written when they
    // differ from the ancestor's lines or, without one, when there are any. A connection's
    // "EncryptionKey" is stored as "EncryptedKey" with the key in cipher text.
    void DefineProperties(TFiler &filer);

    // Run before and after every change of the lines; a failing OnChanging leaves them as they
    // were.
    std::function<void()> OnChanging;
    std::function<void()> OnChange;

private:
    // The line checked and written with its provider's prefix and the option's own name.
    QString Normalize(const QString &line) const;
    // The provider a prefix names, or the owner's for none.
    TUniProvider &ProviderOf(const QString &prefix) const;
    template <typename Change>
    void Changing(Change change);
    // Replaces the lines by the checked and normalised source lines, or by nothing on failure.
    void AssignLines(const TStringList &source);
    Variant WriteStrings() const;
    void ReadStrings(const Variant &value);

    TOptionsKind FKind;
    TProviderGetter FProviderGetter;
    TStringList FLines;
};

// A component's option lines with the mark that they changed since the component last applied
// them to its provider objects. A component of its own kind decides in ValuesChanging whether
// the lines may change now.
class TSpecificOptionsHolder
{
public:
    TSpecificOptionsHolder(TOptionsKind kind, TSpecificOptionsList::TProviderGetter providerGetter);
    virtual ~TSpecificOptionsHolder() = default;
    TSpecificOptionsHolder(const TSpecificOptionsHolder &) = delete;
    TSpecificOptionsHolder &operator=(const TSpecificOptionsHolder &) = delete;

    TSpecificOptionsList &Lines() { return FLines; }
    const TSpecificOptionsList &Lines() const { return FLines; }
    // Cleared by the component when it has applied the lines.
    bool PendingApply = true;

protected:
    // Before a change of the lines; raising leaves them as they were.
    virtual void ValuesChanging() {}
    virtual void ValuesChanged() { PendingApply = true; }

private:
    TSpecificOptionsList FLines;
};

} // namespace tolvane
