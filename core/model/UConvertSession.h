#pragma once
#include "core/model/UConvertTypeOptions.h"
#include "core/model/UTaskSession.h"

#include <QStringList>

#include <memory>
#include <vector>

namespace tolvane {

class ISessionModelFactory;
class TConvertItem;
class TConvertMiscOptions;
class TConvertRowsSelectOptions;
class TDestSetOptions;
class TItemMapOptions;
class TSourceSetOptions;

// The sections of a session file that hold the logons of its database sides, which the batch
// file's command line logs on with.
inline constexpr const char *SessionLogonSections[] = {"SourceDB", "TargetDB"};

// A session of one convert type: six option models, always in this order: the convert-type
// options, the source set, the destination set, the item map, the rows to take and the run
// settings. All six save into and load from the session's one section of the session file,
// which a save reads once and replaces once, and a load reads once. The session also holds the
// item that a run wires afresh for each of its items.
class TConvertSession : public TTaskSession
{
public:
    enum TModelIndex { miConvertType, miSourceSet, miDestSet, miItemMap, miRowsSelect, miMisc };

    // The set models and the item map come from the factory by the session's kind; each model
    // gets the context.
    TConvertSession(std::unique_ptr<TConvertTypeOptions> options, ISessionModelFactory &factory,
                    const TSessionContext &context = TSessionContext());
    ~TConvertSession() override;

    // Every model loads its keys and refreshes; a file without a convert type takes the one
    // registered for its extension. A file that is there but holds no session section raises
    // NotSessionFileText, the session unchanged, unless this session took its kind from the
    // file's extension when it was loaded before.
    void LoadFromFile(const QString &fileName) override;
    // The same from the file already read into ini; the convert-type options are left as they
    // are when they were just loaded from the ini's section of this session.
    // FromExtension: the kind came from the file's extension and stays; a file without a
    // session section loads as an empty session of that kind.
    enum class TTypeOptions { Load, AlreadyLoaded, FromExtension };
    void LoadFromFile(const QString &fileName, const TMyIniFile &ini, TTypeOptions typeOptions);
    // The same number of models, each the same as its counterpart.
    bool SameAs(const TTaskSession &other) const override;
    // The file then holds this session and nothing else, but for the logon sections of the
    // session's own file (FileName()) or of a file that holds no session yet (a batch's logon),
    // which stay. Raises NotSessionFileText, writing nothing,
    // for a file that may not hold a session (MayHoldSession).
    void WriteToFile(const QString &fileName) override;
    // Refuses a file that may not hold a session before anything is written, its backup
    // included, then saves as every session does.
    void SaveToFile(const QString &fileName) override;
    // Made by the factory, with this session's context, to compare settings: it reads no
    // source.
    std::unique_ptr<TTaskSession> NewSameTypeSession() const override;
    QString GetDescription() const override;
    // Unsaved, and without a destination or without items: nothing worth offering to save.
    bool IsBlank() const override;

    // The item map's count of items.
    int GetItemCount() const;
    // Selects item index in the sets and wires the item to it. Raises "Log File can not set to
    // Source Data File." when the run's log file is the item's source.
    void ConfigOne(int index);
    // False for a destination that only takes the table's structure.
    bool NeedsConvert() const;
    void AfterConvertOne(int index);
    // The files the session reads its rows from: the source file, or each file of a folder
    // set; none for a source that is not a file.
    QStringList SourceFileNames() const;
    // The same from the session's file, before its models are loaded (nothing is fetched,
    // parsed or asked of a database): the source file, or the files the folder holds now.
    QStringList SavedSourceFileNames(const TMyIniFile &ini);
    // The current item's source file without folder, and its destination's name.
    QString GetItemSourceName() const;
    QString GetItemDestName() const;
    TConvertItem &Item() const { return *FItem; }

    // The models by role; each raises "Cast Error: " when the factory made another kind.
    TSourceSetOptions &SourceSetOptions() const;
    TDestSetOptions &DestSetOptions() const;
    TItemMapOptions &ItemMapOptions() const;
    TConvertRowsSelectOptions &RowsSelectOptions() const;
    TConvertMiscOptions &MiscOptions() const;

    TConvertTypeOptions &ConvertTypeOptions() const { return *FConvertTypeOptions; }
    TDataConvertModel &Model(TModelIndex index) const { return *FModels[index]; }
    int ModelCount() const { return static_cast<int>(FModels.size()); }
    // Hands the context to every model.
    void SetSessionContext(const TSessionContext &context);
    const TSessionContext &SessionContext() const { return FSessionContext; }

private:
    void ConnectItemMap();
    template <class T> T &ModelAs(TModelIndex index) const;

    ISessionModelFactory &FFactory;
    TSessionContext FSessionContext;
    // Loaded from a file that does not name its kind; loading it again keeps this kind.
    bool FKindFromExtension = false;
    TConvertTypeOptions *FConvertTypeOptions;
    std::vector<std::unique_ptr<TDataConvertModel>> FModels;
    // Declared last, so that it goes first: it points into the models.
    std::unique_ptr<TConvertItem> FItem;
};

} // namespace tolvane
