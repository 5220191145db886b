#pragma once
#include "core/model/UDataConvertModel.h"

#include <QString>

namespace tolvane {

class TDestOptions;
struct TDestItemRefs;

// What holds the destinations of a map of N sources to N destinations (a folder that receives
// one file per item): it configures the destination options for each item.
class TDestSetContainOptions : public TDataConvertModel
{
public:
    // Points the destination options at the item's own destination inside the container.
    virtual void ConfigItem(TDestOptions &destOptions, const TDestItemRefs &refs) = 0;
    // 0 here.
    virtual int GetItemCount() const;
    virtual QString GetDestFolder() const = 0;
    // The name as one part of a path: every "\" and "/" becomes "_".
    virtual QString MakeSafeName(const QString &name) const;
};

} // namespace tolvane
