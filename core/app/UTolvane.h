#pragma once
#include "core/app/UDBConvertApp.h"

#include <QObject>

#include <functional>
#include <memory>

namespace tolvane {

// The application object of the Tolvane family: XML files into DB2; the source kind "XmlFile"
// is no database, so the source side stays empty.
// The window is created by the runner that the program installs, so this library needs no
// widgets.
class TTolvane : public TDBConvertApp
{
public:
    TTolvane();
    // Creates the main window and runs the event loop until it closes.
    static void SetMainFormRunner(std::function<void()> runner);

    // The options dialog, made by the creator the program installs (a dialog of the window,
    // which this library cannot make); the caller owns it. Raises when none is installed.
    using TOptionsDialogCreator = std::function<std::unique_ptr<QObject>(QObject *parent)>;
    static void SetOptionsDialogCreator(TOptionsDialogCreator creator);
    static std::unique_ptr<QObject> CreateOptionsDialog(QObject *parent);

protected:
    QString ConvertCode() const override;
    void InitSourceDBType() override;
    std::unique_ptr<TSessionObjectFactory> CreateSessionObjectFactory() override;
    void RunGUI() override;
};

} // namespace tolvane
