#pragma once

namespace tolvane {

// Common base of the engine's plain (non-Qt) classes that are created by qualified name or
// handed around as "any object": it gives them a virtual destructor and run-time type
// information.
class TObject
{
public:
    TObject() = default;
    TObject(const TObject &) = default;
    TObject &operator=(const TObject &) = default;
    virtual ~TObject();
};

} // namespace tolvane
