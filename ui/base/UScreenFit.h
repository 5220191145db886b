#pragma once
// Every window and dialog of the application opens within its screen's available area
// (FitWindowRect), whatever size its form asks for and whatever the scale factor makes of it.
class QWidget;

namespace tolvane {

// Installed once the application object exists, at the start of the windowed program; stays
// for the application's life.
void InstallScreenFit();

// The program's main window while it shows; none before and after.
QWidget *ShownMainWindow();

} // namespace tolvane
