#pragma once
// What the wizard and its view configuration call on the page parts beyond the framework's
// controller and package operations. The page classes that take these roles (the source-set,
// destination-set, item-map, field-map, preview and execute controllers, the parts created for
// a type, the URL page) implement them; the configuration reaches them through TRttiUtil
// casts, so a class that lacks its role fails with "Cast Error: ".
#include <QString>

namespace tolvane {

class TConvertSession;
class TDestOptions;
class TSessionWindowFactory;
class TSourceOptions;
class TSourceSetOptions;
class TPartUIPackage;

// A part created by name for a type: the source or destination type ("Xml", "Table") and, for
// the parts of a set, the set type ("SetTypeNTo1"); called once, right after creation and
// before SetModel. A part made of parts of the type makes them here, through the factory.
class ITypedPart
{
public:
    virtual ~ITypedPart() = default;
    virtual void SetPartTypes(const TSessionWindowFactory &factory, const QString &type,
                              const QString &setType) = 0;
};

class ISourceSetControllerRole
{
public:
    virtual ~ISourceSetControllerRole() = default;
    // The file a URL page downloaded becomes the source page's file.
    virtual void SetSourceDataFile(const QString &fileName) = 0;
};

// The source set of N items: the folder part's views saved into its model, which refreshes.
class INItemSourceSetControllerRole
{
public:
    virtual ~INItemSourceSetControllerRole() = default;
    virtual void SaveFolderAndNotify() = 0;
};

class IDestSetControllerRole
{
public:
    virtual ~IDestSetControllerRole() = default;
    virtual void SetSourceSetOptions(TSourceSetOptions *options) = 0;
    virtual void SourceSetChanged() = 0;
    virtual void ShowResult() = 0;
};

class IItemMapControllerRole
{
public:
    virtual ~IItemMapControllerRole() = default;
    virtual void SourceSetChanged() = 0;
    virtual void DestSetChanged() = 0;
    virtual void AfterRun() = 0;
};

// The field map and the preview get the options the sets wrap, not a model of their own.
class IWrappedOptionsRole
{
public:
    virtual ~IWrappedOptionsRole() = default;
    virtual void SetSourceOptions(TSourceOptions *options) = 0;
    virtual void SetDestOptions(TDestOptions *options) = 0;
};

class IFieldMapControllerRole : public virtual IWrappedOptionsRole
{
public:
    virtual void SourceSetChanged() = 0;
    virtual void DestSetChanged() = 0;
};

class IPreviewControllerRole : public virtual IWrappedOptionsRole
{
public:
    virtual void SourceSetChanged() = 0;
    virtual void FieldMapChanged() = 0;
};

class IExecuteControllerRole
{
public:
    virtual ~IExecuteControllerRole() = default;
    // Not owned; given before Init.
    virtual void SetSession(TConvertSession *session) = 0;
    // False when the run did not start or failed.
    virtual bool Run() = 0;
    virtual void Stop() = 0;
};

// The source area of a set: the choice of its items (a folder) and, for a file type, the part
// that shows its first item; the N to 1 wizard binds them to two pages.
class ISourceSetUIPackageRole
{
public:
    virtual ~ISourceSetUIPackageRole() = default;
    virtual TPartUIPackage *ChoicePart() const = 0;
    // None for an item type that is not a file type.
    virtual TPartUIPackage *SourcePart() const = 0;
};

// The URL page form (a wizard page of its own, not made by role): its address, the file the
// download goes to, and the checks of its Next.
class IUrlPageRole
{
public:
    virtual ~IUrlPageRole() = default;
    // The source type the downloaded file is read as; called once, after creation.
    virtual void SetSourceType(const QString &sourceType) = 0;
    // URL, save-to name, the download; each failure told the user.
    virtual bool CheckNext() = 0;
    virtual QString GetUrl() const = 0;
    virtual QString GetSaveToFile() const = 0;
    virtual void SetUrl(const QString &url) = 0;
    virtual void SetSaveToFile(const QString &fileName) = 0;
};

} // namespace tolvane
