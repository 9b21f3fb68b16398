#pragma once

class QQuickView;
class QQmlEngine;

namespace vudar::app {

// Readies the QML engine for the application's modules (import path, style).
void prepareEngine(QQmlEngine &engine);

// Shows the outermost view in `view`; false when it could not be created.
bool runMain(QQuickView &view);

} // namespace vudar::app
