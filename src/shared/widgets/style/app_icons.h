#pragma once

#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace vudar::widgets {

// The application's icons, drawn once in black on a 24-unit grid and tinted where they are shown
// (AppIcon, or a button's icon.color). No icon font or theme is needed on the desktop.
class AppIcons : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit AppIcons(QObject *parent = nullptr) : QObject(parent) {}

    // The icon as an image address; empty (with a warning) for a name that does not exist.
    Q_INVOKABLE QUrl source(const QString &name) const;

    static QStringList names();
    static QByteArray svg(const QString &name);
};

} // namespace vudar::widgets
