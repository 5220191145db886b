#pragma once
#include "core/model/UDataConvertModel.h"

namespace tolvane {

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

} // namespace tolvane
