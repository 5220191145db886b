#pragma once
// What the widget tests share: scripted stand-ins for the prompter and the opener, and the
// folder of the build tree that keeps the screenshots a test saves for people to look at.
#include "ScriptedPrompter.h"
#include "ui/base/UPrompter.h"

#include <QDir>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <stdexcept>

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

// The child control of that name; a test that looks for a control the form lacks fails with
// its name.
template <class W>
W &FindChild(QWidget &parent, const char *name)
{
    W *w = parent.findChild<W *>(QString::fromLatin1(name));
    if (!w)
        throw std::runtime_error(name);
    return *w;
}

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
