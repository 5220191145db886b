#pragma once
// The destination area of a table destination: its schema part and its table part, both bound
// to the same page.
#include "ui/workbench/pages/data/UPartUIPackage.h"

namespace tolvane {

class TDestSchemaUIPackage;
class TDestTableUIPackage;

class TTableDestUIPackage : public TPartUIPackage
{
public:
    virtual TDestSchemaUIPackage &SchemaPart() = 0;
    virtual TDestTableUIPackage &TablePart() = 0;
};

} // namespace tolvane
