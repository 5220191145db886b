#pragma once
// The window side of the session object factory: the page controllers and UI packages of a
// session kind, the conversion UI package and the view configuration. The classes registered
// for a source or destination type (and the fixed classes of each session kind) are created by
// their qualified names, so the pages register themselves and nothing here includes them.
#include "core/base/URttiUtil.h"

#include <QString>

#include <memory>

namespace tolvane {

class TConvertSession;
class TConvertSessionObjectFactory;
class TConvertSessionViewConfiguration;
class TConvertTypeOptions;
class TConvertUIPackage;
class TDataConvertController;
class TItemMapDestColumnController;
class TItemMapFieldsConfigColumnController;
class TPartUIPackage;

class TSessionWindowFactory
{
public:
    explicit TSessionWindowFactory(TConvertSessionObjectFactory &factory) : FFactory(factory) {}
    virtual ~TSessionWindowFactory() = default;

    TConvertSessionObjectFactory &ObjectFactory() const { return FFactory; }

    // By the class registered for the type in its category.
    std::unique_ptr<TPartUIPackage> NewSourceUIPackage(const QString &sourceType) const;
    std::unique_ptr<TDataConvertController> NewSourceController(const QString &sourceType) const;
    std::unique_ptr<TPartUIPackage> NewSourceSetChoiceUIPackage(const QString &sourceType) const;
    std::unique_ptr<TDataConvertController>
    NewSourceSetChoiceController(const QString &sourceType) const;
    std::unique_ptr<TPartUIPackage> NewDestUIPackage(const QString &destType) const;
    std::unique_ptr<TDataConvertController> NewDestController(const QString &destType) const;
    // The container of an N-to-N destination set, and the file export part of a file or
    // folder destination.
    std::unique_ptr<TPartUIPackage> NewDestSetContainUIPackage(const QString &destType) const;
    std::unique_ptr<TDataConvertController>
    NewDestSetContainController(const QString &destType) const;
    std::unique_ptr<TPartUIPackage> NewFileExportUIPackage(const QString &destType) const;
    std::unique_ptr<TDataConvertController> NewFileExportController(const QString &destType) const;

    // By session kind; a kind none of 1 to 1, N to 1 and N to N raises
    // "TConvertSessionObjectFactory." + operation + " Error ConvertTypeOptions: " + types.
    std::unique_ptr<TPartUIPackage> NewSourceAreaUIPackage(const TConvertTypeOptions &options) const;
    std::unique_ptr<TPartUIPackage> NewDestAreaUIPackage(const TConvertTypeOptions &options) const;
    std::unique_ptr<TPartUIPackage> NewItemMapUIPackage(const TConvertTypeOptions &options) const;
    std::unique_ptr<TPartUIPackage> NewExecuteUIPackage(const TConvertTypeOptions &options) const;
    std::unique_ptr<TDataConvertController>
    NewSourceSetController(const TConvertTypeOptions &options) const;
    std::unique_ptr<TDataConvertController>
    NewDestSetController(const TConvertTypeOptions &options) const;
    // None for a kind of none of the three. An N-to-N map gets its column controllers from
    // the three below.
    std::unique_ptr<TDataConvertController>
    NewItemMapController(const TConvertTypeOptions &options) const;
    // The source-column controller of an N-to-N item map for the source type, its
    // destination-column and fields-configuration controllers for the destination type: left to
    // a product with N-to-N sessions; this one has none, and raises EAbstractError.
    virtual std::unique_ptr<TDataConvertController>
    NewItemMapSourceColumnController(const QString &sourceType) const;
    virtual std::unique_ptr<TItemMapDestColumnController>
    NewItemMapDestColumnController(const QString &destType) const;
    virtual std::unique_ptr<TItemMapFieldsConfigColumnController>
    NewItemMapFieldsConfigColumnController(const QString &destType) const;
    std::unique_ptr<TDataConvertController>
    NewExcuteController(const TConvertTypeOptions &options) const;
    // By destination type.
    std::unique_ptr<TPartUIPackage> NewFieldMapUIPackage(const TConvertTypeOptions &options) const;
    std::unique_ptr<TPartUIPackage> NewPreviewUIPackage(const TConvertTypeOptions &options) const;
    std::unique_ptr<TDataConvertController>
    NewFieldMapController(const TConvertTypeOptions &options) const;
    std::unique_ptr<TDataConvertController>
    NewPreviewController(const TConvertTypeOptions &options) const;
    // The packages and controllers every session has.
    std::unique_ptr<TPartUIPackage> NewRowsSelectUIPackage() const;
    std::unique_ptr<TPartUIPackage> NewMiscUIPackage() const;
    std::unique_ptr<TDataConvertController> NewRowsSelectController() const;
    std::unique_ptr<TDataConvertController> NewMiscController() const;

    // A session of N sources into N destinations gets the batch package, any other the plain one.
    std::unique_ptr<TConvertUIPackage> NewConvertUIPackage(const TConvertTypeOptions &options) const;
    std::unique_ptr<TConvertSessionViewConfiguration>
    NewViewConfiguration(TConvertSession &session, TConvertUIPackage &package) const;

    // The factory of the running application; raises when it has none of this kind.
    static TSessionWindowFactory &Global();

private:
    TConvertSessionObjectFactory &FFactory;
};

// A part the factory made, as the part class its owner expects; else raises "Cast Error: ".
template <class T, class TDeclared> std::unique_ptr<T> CastPart(std::unique_ptr<TDeclared> part)
{
    T *typed = TRttiUtil::Cast<T>(part.get());
    part.release();
    return std::unique_ptr<T>(typed);
}

} // namespace tolvane
