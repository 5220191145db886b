#pragma once
#include <QString>

#include <memory>

namespace tolvane {

class TConvertSession;
class TConvertTypeOptions;
class TDataConvertModel;
class TDestOptions;
class TDestSetContainOptions;
class TFileExportOptions;
class TItemMapColumnOptions;
class TSourceOptions;
class TSourceSetChoiceOptions;

// What a session needs of the session object factory: the option models chosen by the
// session's kind, new sessions of a kind, and the convert type registered for a session-file
// extension.
class ISessionModelFactory
{
public:
    virtual ~ISessionModelFactory();

    virtual std::unique_ptr<TDataConvertModel> NewSourceSetOptions(const TConvertTypeOptions &options) = 0;
    virtual std::unique_ptr<TDataConvertModel> NewDestSetOptions(const TConvertTypeOptions &options) = 0;
    virtual std::unique_ptr<TDataConvertModel> NewItemMapOptions(const TConvertTypeOptions &options) = 0;
    // The rows-select and misc models every session holds.
    virtual std::unique_ptr<TDataConvertModel> NewRowsSelectOptions() = 0;
    virtual std::unique_ptr<TDataConvertModel> NewMiscOptions() = 0;

    // A session of the kind, with the session-file setting of its convert type.
    virtual std::unique_ptr<TConvertSession>
    NewSessionByType(std::unique_ptr<TConvertTypeOptions> options) = 0;
    // The extension with its point, compared without regard to case; empty when unknown.
    virtual QString GetConvertTypeOfExt(const QString &extension) const = 0;

    // The source options and the choice of a set's items registered for a source type
    // ("Xml"); the source sets build theirs here. A factory without source types raises.
    virtual std::unique_ptr<TSourceOptions> NewSourceOptions(const QString &sourceType);
    virtual std::unique_ptr<TSourceSetChoiceOptions>
    NewSourceSetChoiceOptions(const QString &sourceType);
    // The destination options registered for a destination type ("Table"); the destination
    // sets build theirs here. A factory without destination types raises.
    virtual std::unique_ptr<TDestOptions> NewDestOptions(const QString &destType);
    // The file-format model registered for a file kind, and the container of the destinations
    // of a map of N sources to N destinations. A factory without them raises.
    virtual std::unique_ptr<TFileExportOptions> NewFileExportOptions(const QString &fileType);
    virtual std::unique_ptr<TDestSetContainOptions>
    NewDestSetContainOptions(const QString &destType);
    // The source and destination sides of a map of N sources to N destinations. A factory
    // that builds no such sessions raises.
    virtual std::unique_ptr<TItemMapColumnOptions>
    NewItemMapSourceColumnOptions(const QString &sourceType);
    virtual std::unique_ptr<TItemMapColumnOptions>
    NewItemMapDestColumnOptions(const QString &destType);
};

} // namespace tolvane
