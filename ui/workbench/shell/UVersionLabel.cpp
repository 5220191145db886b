/*
 * Fills a mask with the parts of a version text and shows the result in a label. A changed file
 * name or mask ends in UpdateCaption, which rebuilds the whole caption.
 */
#include "ui/workbench/shell/UVersionLabel.h"

#include "core/base/USystemInfo.h"
#include "platform/UFolders.h"

namespace tolvane {

QString VersionCaption(const QString &mask, const QString &versionText)
{
    QString parts[4];
    SplitVersionText(versionText, parts[0], parts[1], parts[2], parts[3]);
    QString caption;
    int next = 0;
    // With the parts 1, 2, 3 and 4, the mask "%s.%s 100%%" gives "1.2 100%".
    for (qsizetype i = 0; i < mask.size(); ++i) {
        if (mask[i] == u'%' && i + 1 < mask.size()) {
            if (mask[i + 1] == u's') {
                // A fifth "%s" adds nothing instead of reading past the array.
                caption += next < 4 ? parts[next++] : QString();
                ++i;
                continue;
            }
            if (mask[i + 1] == u'%') {
                caption += u'%';
                ++i;
                continue;
            }
        }
        // A percent sign that ends the mask or precedes another character is copied as it stands.
        caption += mask[i];
    }
    return caption;
}

const QString &TVersionLabel::DefaultMask()
{
    static const QString mask = QStringLiteral("Version %s.%s (Release %s Build %s)");
    return mask;
}

TVersionLabel::TVersionLabel(QWidget *parent) : QLabel(parent)
{
    SetMask(DefaultMask());
}

void TVersionLabel::SetFileName(const QString &value)
{
    if (value.compare(FFileName, Qt::CaseInsensitive) == 0)
        return;
    FFileName = ExecutablePath();
    UpdateCaption();
}

void TVersionLabel::SetMask(const QString &value)
{
    if (value == FMask)
        return;
    FMask = value;
    UpdateCaption();
}

void TVersionLabel::UpdateCaption()
{
    setText(VersionCaption(FMask, GetFileVersionText(FFileName)));
}

} // namespace tolvane
