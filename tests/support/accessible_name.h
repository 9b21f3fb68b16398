#pragma once

#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQuickItem>
#include <QString>

namespace vudar::testing {

// The item's Accessible.name as QML sees it (what a screen reader would announce).
inline QString accessibleName(QQuickItem *item)
{
    if (!item)
        return {};
    QQmlExpression expression(qmlContext(item), item, QStringLiteral("Accessible.name"));
    return expression.evaluate().toString();
}

} // namespace vudar::testing
