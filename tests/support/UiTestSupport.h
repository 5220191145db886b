#pragma once
// What the widget tests share: scripted stand-ins for the prompter and the opener, and the
// folder of the build tree that keeps the screenshots a test saves for people to look at.
#include "ScriptedPrompter.h"
#include "ui/base/UPrompter.h"

#include <QDir>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace tolvane::test {

// Records what would have been opened.
class TRecordingOpener : public IOpener
{
public:
    bool Open(const QString &target) override
    {
        Opened.append(target);
        return true;
    }
    QStringList Opened;
};

// Saves a picture of the widget as <build>/artifacts/<name>.png and answers the path.
inline QString SaveArtifact(QWidget &widget, const QString &name)
{
    const QString folder = QStringLiteral(TOLVANE_ARTIFACT_DIR);
    QDir().mkpath(folder);
    const QString path = folder + u'/' + name + QStringLiteral(".png");
    widget.grab().save(path);
    return path;
}

} // namespace tolvane::test
