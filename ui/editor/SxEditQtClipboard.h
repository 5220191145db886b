#pragma once
// The desktop clipboard (QClipboard) as the editor's clipboard service.
#include "ui/editor/data/SxEditClipboard.h"

namespace tolvane {

class TSxQtClipboard : public ISxClipboard
{
public:
    QStringList Formats() const override;
    QByteArray Data(const QString &format) const override;
    void SetData(const TSxClipboardFormats &formats) override;
};

} // namespace tolvane
