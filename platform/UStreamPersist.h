#pragma once
// An object that writes its content to a stream and reads it back, such as a picture: whoever
// takes its content needs no knowledge of its kind.
class QIODevice;

namespace tolvane {

class IStreamPersist
{
public:
    virtual ~IStreamPersist() = default;
    virtual void LoadFromStream(QIODevice &stream) = 0;
    virtual void SaveToStream(QIODevice &stream) const = 0;
};

} // namespace tolvane
