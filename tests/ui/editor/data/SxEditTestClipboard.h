#pragma once
// A clipboard in memory for the editor's tests, counting how often its content was replaced.
#include "ui/editor/data/SxEditClipboard.h"

#include <map>

namespace tolvane::test {

class TFakeClipboard : public ISxClipboard
{
public:
    QStringList Formats() const override
    {
        QStringList formats;
        for (const auto &entry : Content)
            formats << entry.first;
        return formats;
    }
    QByteArray Data(const QString &format) const override
    {
        const auto found = Content.find(format);
        return found == Content.end() ? QByteArray() : found->second;
    }
    void SetData(const TSxClipboardFormats &formats) override
    {
        ++Writes;
        Content.clear();
        for (const auto &[format, bytes] : formats)
            Content[format] = bytes;
    }

    std::map<QString, QByteArray> Content;
    int Writes = 0;
};

} // namespace tolvane::test
