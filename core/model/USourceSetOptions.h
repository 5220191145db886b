#pragma once
#include "core/model/UDataConvertModel.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace tolvane {

class ISessionModelFactory;
class TSourceOptions;

// The set types a source set gives the source options it wraps.
inline constexpr char SetTypeNTo1[] = "SetTypeNTo1";
inline constexpr char SetTypeNToN[] = "SetTypeNToN";

// Where a session's items come from: owns the source options of the source type, says how
// many items the session has and prepares the source options for each item before it runs.
class TSourceSetOptions : public TDataConvertModel
{
public:
    // The source options of the type come from the factory.
    TSourceSetOptions(ISessionModelFactory &factory, const QString &sourceType);
    ~TSourceSetOptions() override;

    // Passes the context on to the source options.
    void SetSessionContext(const TSessionContext &context) override;
    // Called after the run with the items that converted successfully.
    virtual void AfterConvert(const QStringList &succeededItems);
    // Called when a run starts, before its first item: fetches what the run reads when it is
    // not a local file yet. Nothing to do in the base.
    virtual void FetchSource();
    // Prepares the source options for item index.
    virtual void ConfigOne(int index) = 0;
    virtual int GetItemCount() const = 0;
    virtual QString GetSourceName(int index) const = 0;

    const QString &SourceType() const { return FSourceType; }
    TSourceOptions &SourceOptions() const { return *FSourceOptions; }

protected:
    QString FSourceType;
    std::unique_ptr<TSourceOptions> FSourceOptions;
};

// One source, one item.
class T1ItemSourceSetOptions : public TSourceSetOptions
{
public:
    using TSourceSetOptions::TSourceSetOptions;

    void SaveToFile(TIniFile &ini, const QString &section) override;
    // Loads the source options and reads their sample.
    void LoadFromFile(const TMyIniFile &ini, const QString &section) override;
    bool SameAs(const TDataConvertModel &other) const override;

    void ConfigOne(int index) override;
    int GetItemCount() const override;
    QString GetSourceName(int index) const override;
    // The source's file (or address).
    QString GetDescription() const override;
    // The source options fetch their source.
    void FetchSource() override;
};

class TSourceSetChoiceOptions;

// A set of sources of one kind, chosen by a source-set choice (a folder and a file mask): item
// i is the choice's i-th file, handed to the one source options before the item runs.
class TNItemSourceSetOptions : public TSourceSetOptions
{
public:
    // The source options of the kind get the set type; the choice comes from the factory too.
    TNItemSourceSetOptions(ISessionModelFactory &factory, const QString &sourceType,
                           const QString &setType);
    ~TNItemSourceSetOptions() override;

    // The choice's keys, then the source options' keys, in the same section.
    void SaveToFile(TIniFile &ini, const QString &section) override;
    // Loads the choice (which scans the folder) and the source options, and reads the sample
    // of the first file (of the next one when it cannot be read).
    void LoadFromFile(const TMyIniFile &ini, const QString &section) override;
    bool SameAs(const TDataConvertModel &other) const override;
    void Refresh() override;
    // Passes the context on to the choice too.
    void SetSessionContext(const TSessionContext &context) override;

    void AfterConvert(const QStringList &succeededItems) override;
    // A run takes its items from a place that is there: see the choice's CheckSource.
    void FetchSource() override;
    void ConfigOne(int index) override;
    int GetItemCount() const override;
    // The first file the choice found.
    QString GetFirstItem() const;
    // The choice's folder, whatever the item.
    QString GetSourceName(int index) const override;
    // The files the choice takes.
    QString GetDescription() const override;

    int IndexOfItem(const QString &name) const;
    QString GetItemBaseName(const QString &name) const;
    QStringList GetItemNames() const;

    const QString &SetTypeText() const { return FSetTypeText; }
    TSourceSetChoiceOptions &ChoiceOptions() const { return *FChoiceOptions; }

private:
    // Reads the sample of item first, or of the next item that reads.
    void ReadSampleFrom(int first);

    QString FSetTypeText;
    std::unique_ptr<TSourceSetChoiceOptions> FChoiceOptions;
};

// How the items of a set are chosen: the list of their names, the first file (whose sample
// stands for all), and what happens to them after the run.
class TSourceSetChoiceOptions : public TDataConvertModel
{
public:
    // Both the identity here.
    virtual QString MakeRelativeName(const QString &path) const;
    virtual QString MakeFullName(const QString &name) const;
    virtual QString GetFirstItem() const = 0;
    virtual int GetItemCount() const = 0;
    // Points the source options at item index.
    virtual void ConfigItem(TSourceOptions &options, int index) = 0;
    virtual int IndexOfItem(const QString &name) const = 0;
    virtual QStringList GetItemNames() const = 0;
    virtual QString GetFolder() const = 0;
    // The identity here.
    virtual QString GetItemBaseName(const QString &name) const;
    // Nothing here.
    virtual void AfterConvert(const QStringList &succeededItems);
    // Raises when the place the items come from is not there; nothing here.
    virtual void CheckSource() const;
};

} // namespace tolvane
