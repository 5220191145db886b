#pragma once
#include "core/app/USessionObjectFactory.h"
#include "core/model/UConvertSession.h"
#include "core/model/USessionContext.h"
#include "core/model/USessionModelFactory.h"
#include "core/model/UTaskSession.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>
#include <utility>

namespace tolvane {

class TConvertTypeOptions;

// The mechanism of a product's session object factory: the session-file extensions and
// settings of its convert types, and for each source and destination type the class that serves
// it in each category ("SourceOptions", "DestOptions", ...). Sessions, their option models,
// executors and outputers are made from these registrations.
//
// Built by Create: the registries are filled by the overridable Register operations after the
// object is complete.
class TConvertSessionObjectFactory : public TSessionObjectFactory, public ISessionModelFactory
{
public:
    template <class T, class... TArgs> static std::unique_ptr<T> Create(TArgs &&...args)
    {
        std::unique_ptr<T> factory(new T(std::forward<TArgs>(args)...));
        factory->AfterConstruction();
        return factory;
    }
    ~TConvertSessionObjectFactory() override;

    bool IsSessionFile(const QString &fileName) const override;
    // From the file's convert-type keys, else from its extension; the session loads the file.
    // A file without kind texts whose extension names no kind raises NotSessionFileText.
    std::unique_ptr<TTaskSession> NewSession(const QString &fileName) override;
    QStringList SourceFileNamesOf(const QString &fileName) override;
    std::unique_ptr<TSessionExecutor> NewExecutor(const QString &fileName) override;
    std::unique_ptr<TOutputer> NewOutputer(const QString &sessionFileName,
                                           const QString &logFileName) override;

    std::unique_ptr<TConvertSession>
    NewSessionByType(std::unique_ptr<TConvertTypeOptions> options) override;
    QString GetConvertTypeOfExt(const QString &extension) const override;

    // The option models by session kind; a kind none of 1 to 1, N to 1 and N to N raises
    // "TConvertSessionObjectFactory." + operation + " Error ConvertTypeOptions: " + types.
    std::unique_ptr<TDataConvertModel> NewSourceSetOptions(const TConvertTypeOptions &options) override;
    std::unique_ptr<TDataConvertModel> NewDestSetOptions(const TConvertTypeOptions &options) override;
    std::unique_ptr<TDataConvertModel> NewItemMapOptions(const TConvertTypeOptions &options) override;
    std::unique_ptr<TDataConvertModel> NewRowsSelectOptions() override;
    std::unique_ptr<TDataConvertModel> NewMiscOptions() override;
    // The classes registered for the type, created by their qualified names.
    std::unique_ptr<TSourceOptions> NewSourceOptions(const QString &sourceType) override;
    std::unique_ptr<TSourceSetChoiceOptions>
    NewSourceSetChoiceOptions(const QString &sourceType) override;
    // "FileDestOptions" and "FolderContainOptions" name built-in classes of the given type.
    std::unique_ptr<TDestOptions> NewDestOptions(const QString &destType) override;
    std::unique_ptr<TFileExportOptions> NewFileExportOptions(const QString &fileType) override;
    std::unique_ptr<TDestSetContainOptions>
    NewDestSetContainOptions(const QString &destType) override;

    // Sets type = class name in the category's list (an existing entry is replaced).
    void RegisterSourceTypeClass(const QString &type, const QString &category,
                                 const QString &className);
    void RegisterDestTypeClass(const QString &type, const QString &category,
                               const QString &className);
    // The class registered for the type in the category ("Csv" and "Tsv" look up "Txt").
    QString GetSourceTypeClass(const QString &type, const QString &category) const;
    QString GetDestTypeClass(const QString &type, const QString &category) const;
    TSessionFileSetting GetSessionFileSetting(const QString &convertType) const;
    static QString GetQualifiedClassName(const QString &name);
    static QString GetOriginTypeName(const QString &type);
    static bool IsFileSourceType(const QString &type);
    // Whether the field map offers NULL-if texts.
    virtual bool SupportsNullIf() const;
    // What the sessions made from now on hand their models; asked for each new session, since
    // whether the window runs is known only once the program runs.
    void SetContextSource(std::function<TSessionContext()> source)
    {
        FContextSource = std::move(source);
    }

protected:
    TConvertSessionObjectFactory();
    void AfterConstruction();

    virtual void RegisterSessionFileExts() = 0;
    virtual void RegisterSessionFileSettings() = 0;
    virtual void RegisterFormClasses() = 0;
    virtual void RegisterTypeClasses() = 0;

    void RegisterSessionFileExt(const QString &extension, const QString &convertType);
    void RegisterSessionFileSetting(const QString &convertType, const TSessionFileSetting &setting);

private:
    // The session of the file's kind, its models not yet loaded, with how they load.
    std::unique_ptr<TConvertSession> NewSessionOfFile(const QString &fileName,
                                                      const TMyIniFile &ini,
                                                      TConvertSession::TTypeOptions &typeOptions);
    // Category -> type = class name pairs.
    using TTypeRegistry = QMap<QString, QList<QPair<QString, QString>>>;
    static void RegisterTypeClass(TTypeRegistry &registry, const QString &type,
                                  const QString &category, const QString &className);
    static QString GetTypeClass(const TTypeRegistry &registry, const QString &type,
                                const QString &category, const char *side);

    std::function<TSessionContext()> FContextSource;
    QList<QPair<QString, QString>> FSessionFileExts;
    QMap<QString, TSessionFileSetting> FSessionFileSettings;
    TTypeRegistry FSourceTypes;
    TTypeRegistry FDestTypes;
};

} // namespace tolvane
