#pragma once
// What the widget tests share: scripted stand-ins for the prompter and the opener, and the
// folder of the build tree that keeps the screenshots a test saves for people to look at.
#include "ScriptedPrompter.h"
#include "ui/base/UPrompter.h"

#include <QDir>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

#include <stdexcept>

namespace tolvane::test {

// Records what would have been opened, and answers Opens (false: nothing could open it).
class TRecordingOpener : public IOpener
{
public:
    bool Open(const QString &target) override
    {
        Opened.append(target);
        return Opens;
    }
    QStringList Opened;
    bool Opens = true;
};

// Installs a recording opener for the test's life, so that nothing reaches a browser.
struct TOpenerFixture
{
    TOpenerFixture()
    {
        auto opener = std::make_unique<TRecordingOpener>();
        Recorder = opener.get();
        Previous = SetOpener(std::move(opener));
    }
    ~TOpenerFixture() { SetOpener(std::move(Previous)); }
    TRecordingOpener *Recorder;
    std::unique_ptr<IOpener> Previous;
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
