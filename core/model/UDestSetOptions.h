#pragma once
#include "core/model/UDataConvertModel.h"

#include <QString>

#include <memory>

namespace tolvane {

class ISessionModelFactory;
class TDestOptions;
class TDestSetContainOptions;
struct TDestItemRefs;

// Wraps the destination options of the session's destination kind ("Table"); the options come
// from the session object factory.
class TDestSetOptions : public TDataConvertModel
{
public:
    TDestSetOptions(ISessionModelFactory &factory, const QString &destType);
    ~TDestSetOptions() override;

    // Passes the context on to the destination options.
    void SetSessionContext(const TSessionContext &context) override;
    // The item about to run in a map of N sources to N destinations; nothing here.
    virtual void SetItemRefs(const TDestItemRefs &refs);

    const QString &DestType() const { return FDestType; }
    TDestOptions &DestOptions() const { return *FDestOptions; }

protected:
    QString FDestType;
    std::unique_ptr<TDestOptions> FDestOptions;
};

// One destination: its keys are the destination options' own, in the same section.
class T1ItemDestSetOptions : public TDestSetOptions
{
public:
    using TDestSetOptions::TDestSetOptions;

    void SaveToFile(TIniFile &ini, const QString &section) override;
    // Loads the destination options and refreshes them.
    void LoadFromFile(const TMyIniFile &ini, const QString &section) override;
    bool SameAs(const TDataConvertModel &other) const override;
    QString GetDestDescription() const;
    // The destination's description: for a table, the database and the table with its schema.
    QString GetDescription() const override { return GetDestDescription(); }
};

// The destinations of a map of N sources to N destinations: one destination options object,
// pointed by the container (from the session object factory for the destination kind) at the
// destination of each item before it runs. Its keys are the container's.
class TNItemDestSetOptions : public TDestSetOptions
{
public:
    TNItemDestSetOptions(ISessionModelFactory &factory, const QString &destType);
    ~TNItemDestSetOptions() override;

    void SaveToFile(TIniFile &ini, const QString &section) override;
    void LoadFromFile(const TMyIniFile &ini, const QString &section) override;
    bool SameAs(const TDataConvertModel &other) const override;
    // Refreshes the container.
    void Refresh() override;
    void SetSessionContext(const TSessionContext &context) override;
    // The container configures the destination options for the item, which then refresh.
    void SetItemRefs(const TDestItemRefs &refs) override;
    // The container's destination folder.
    QString GetDestDescription() const;
    QString GetDescription() const override { return GetDestDescription(); }

    TDestSetContainOptions &ContainOptions() const { return *FContainOptions; }

private:
    std::unique_ptr<TDestSetContainOptions> FContainOptions;
};

} // namespace tolvane
