#pragma once

class QQuickView;

namespace vudar::runner {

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
