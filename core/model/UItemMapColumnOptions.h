#pragma once
#include "core/model/UDataConvertModel.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace tolvane {

class TDestSetOptions;
class TSourceSetOptions;

// One line of a map of N sources to N destinations: whether it runs, and which source item
// goes to which destination.
struct TItemMapItem
{
    bool Selected = false;
    QString SourceName;
    QString DestName;

    bool operator==(const TItemMapItem &other) const = default;
};
using TItemMapItems = std::vector<std::unique_ptr<TItemMapItem>>;

// What the map tells the destination set about the item about to run: the destination's name
// and the items the destination side listed for it.
struct TDestItemRefs
{
    QString DestName;
    QStringList Items;
};

// One side (source or destination) of a map of N sources to N destinations. A product that
// builds such sessions supplies the sides through its session object factory; they store
// their own keys in the map's section.
class TItemMapColumnOptions : public TDataConvertModel
{
public:
    // The map's items; the map owns them and outlives its sides.
    virtual void SetMapItems(TItemMapItems *items) { FMapItems = items; }
    virtual void SetSourceSetOptions(TSourceSetOptions *options) { FSourceSetOptions = options; }
    virtual void SetDestSetOptions(TDestSetOptions *options) { FDestSetOptions = options; }
    // Fills refs with the items of the named destination; raises when it cannot list them.
    virtual void GetDestItemRefs(const QString &destName, TDestItemRefs &refs) = 0;
    // The source of the item about to run.
    virtual void SetSourceName(const QString &name) = 0;
    // Nothing here.
    virtual void AfterConvertOne();

protected:
    TItemMapItems *FMapItems = nullptr;
    TSourceSetOptions *FSourceSetOptions = nullptr;
    TDestSetOptions *FDestSetOptions = nullptr;
};

} // namespace tolvane
