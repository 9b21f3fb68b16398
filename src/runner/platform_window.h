#pragma once

class QQuickView;

namespace vudar::runner {

// Before the application object exists: on a Linux desktop, the platform theme that shows the
// desktop's own file chooser through the desktop portal (it wraps the desktop's usual theme, and
// Qt's own dialog stays where no portal answers), unless the user chose a platform theme. True
// when it chose one, which restoreEnvironment() then leaves to this process alone.
bool choosePlatformTheme();
void restoreEnvironment(bool themeChosen);

// Process set-up before the window exists. On Windows this is where the console is attached
// and COM is initialised; elsewhere there is nothing to do.
void prepareProcess();

// Gives the title bar the system's light or dark theme where the platform lets us.
void applySystemTheme(QQuickView &view);

// Brings the window back to the front for a link that another start handed over: out of the
// task bar when it was minimised, raised and given the focus where the window system allows it.
void raiseWindow(QQuickView &view);

// Shows the window once its content is ready to draw, so the first frame seen is complete.
void showOnFirstFrame(QQuickView &view);

} // namespace vudar::runner
