#pragma once
#include <QString>

#include <memory>

namespace tolvane {

class TConvertSessionObjectFactory;
class TSourceController;
class TDataConvertController;
class TPartUIPackage;
class TSourceUIPackage;

// The page parts the factory has registered for a source type, made by their qualified class
// names: the source part ("SourceUIPackage", "SourceController") and the set choice part
// ("SourceSetChoiceUIPackage", "SourceSetChoiceController").
std::unique_ptr<TSourceController> NewSourceController(const TConvertSessionObjectFactory &factory,
                                                       const QString &sourceType);
std::unique_ptr<TSourceUIPackage> NewSourceUIPackage(const TConvertSessionObjectFactory &factory,
                                                     const QString &sourceType);
std::unique_ptr<TDataConvertController>
NewSourceSetChoiceController(const TConvertSessionObjectFactory &factory, const QString &itemType);
std::unique_ptr<TPartUIPackage>
NewSourceSetChoiceUIPackage(const TConvertSessionObjectFactory &factory, const QString &itemType);

} // namespace tolvane
