#pragma once
#include "core/model/UDataConvertModel.h"
#include "core/model/UItemMapColumnOptions.h"

#include <memory>

namespace tolvane {

class ISessionModelFactory;
class TConvertTypeOptions;
class TDestSetOptions;
class TSourceSetOptions;

// Ties a session's source set to its destination set and prepares each item of a run. The
// sets belong to the session.
class TItemMapOptions : public TDataConvertModel
{
public:
    virtual void SetSourceSetOptions(TSourceSetOptions *options) { FSourceSetOptions = options; }
    virtual void SetDestSetOptions(TDestSetOptions *options) { FDestSetOptions = options; }
    // The source set's item count.
    virtual int GetItemCount() const;
    virtual void ConfigOne(int index) = 0;
    virtual void AfterConvertOne();

    TSourceSetOptions *SourceSetOptions() const { return FSourceSetOptions; }
    TDestSetOptions *DestSetOptions() const { return FDestSetOptions; }

protected:
    TSourceSetOptions *FSourceSetOptions = nullptr;
    TDestSetOptions *FDestSetOptions = nullptr;
};

// One source into one destination: nothing to prepare, nothing stored.
class T1To1ItemMapOptions : public TItemMapOptions
{
public:
    void SaveToFile(TIniFile &ini, const QString &section) override;
    void LoadFromFile(const TMyIniFile &ini, const QString &section) override;
    bool SameAs(const TDataConvertModel &other) const override;
    void ConfigOne(int index) override;
};

// The files of a folder into one destination: each item points the source at its file, and the
// destination is prepared once before the first file and finished once after the last.
class TNTo1ItemMapOptions : public TItemMapOptions
{
public:
    void SaveToFile(TIniFile &ini, const QString &section) override;
    void LoadFromFile(const TMyIniFile &ini, const QString &section) override;
    bool SameAs(const TDataConvertModel &other) const override;
    void ConfigOne(int index) override;
};

// N sources to N destinations: each selected map item names a source item of the set and the
// destination it goes to. The two sides of the map come from the session object factory for
// the session's source and destination types.
class TNToNItemMapOptions : public TItemMapOptions
{
public:
    TNToNItemMapOptions(ISessionModelFactory &factory, const TConvertTypeOptions &options);
    ~TNToNItemMapOptions() override;

    // The sides' keys, in the same section.
    void SaveToFile(TIniFile &ini, const QString &section) override;
    void LoadFromFile(const TMyIniFile &ini, const QString &section) override;
    bool SameAs(const TDataConvertModel &other) const override;

    // The source set goes to both sides, the destination set to the destination side.
    void SetSourceSetOptions(TSourceSetOptions *options) override;
    void SetDestSetOptions(TDestSetOptions *options) override;
    // The number of selected map items.
    int GetItemCount() const override;
    // Prepares the source item of the index-th selected map item and tells the destination
    // set which destination it goes to; "To Be Created" stands for the source's base name.
    void ConfigOne(int index) override;
    void AfterConvertOne() override;

    // The position in MapItems of the index-th selected item.
    int GetOriginIndex(int index) const;
    void SetItemDestName(int index, const QString &name);

    TItemMapItems &MapItems() { return FMapItems; }
    TItemMapColumnOptions &SourceColumnOptions() const { return *FSourceColumnOptions; }
    TItemMapColumnOptions &DestColumnOptions() const { return *FDestColumnOptions; }

private:
    TItemMapItems FMapItems;
    std::unique_ptr<TItemMapColumnOptions> FSourceColumnOptions;
    std::unique_ptr<TItemMapColumnOptions> FDestColumnOptions;
};

} // namespace tolvane
