// The management screens in real QML, offscreen, over the sample server: an app frame whose pages
// are the routes a test pushes, and the ways a test finds, taps and reads what they show.
#pragma once

#include "management_demo.h"
#include "support/page_host.h"

#include <QQuickItem>

namespace vudar::testing {

struct ManagementPages {
    ManagementDemo d;
    QmlHarness h{QSize(1000, 900)};

    bool load(const QString &login = QStringLiteral("quantri"))
    {
        return d.signIn(login) && loadHostedPage(h, d.handle.get());
    }
    rt::Navigator *navigator() const { return hostNavigator(h); }
    rt::SnackBars *snackBars() const { return h.root()->property("snackBars").value<rt::SnackBars *>(); }
    ManagementItem record(qint64 id) { return waitForTask(d.api()->itemDetail(d.session, ManagementModule::officers, id)); }
    // The visible items of that name; a list's rows hang from their view by item only.
    QList<QQuickItem *> visibleItems(const QString &name) const
    {
        QList<QObject *> candidates = h.root()->findChildren<QObject *>(name);
        if (QObject *item = h.findObject(name))
            candidates.push_front(item);
        QList<QQuickItem *> out;
        for (QObject *item : candidates) {
            auto *quick = qobject_cast<QQuickItem *>(item);
            if (quick && quick->isVisible())
                out.push_back(quick);
        }
        return out;
    }
    // The last visible item of that name (the page on top), once there is one.
    QQuickItem *shown(const QString &name)
    {
        QQuickItem *found = nullptr;
        pumpUntil([&] {
            const QList<QQuickItem *> items = visibleItems(name);
            found = items.isEmpty() ? nullptr : items.constLast();
            return found != nullptr;
        });
        return found;
    }
    bool click(const QString &name)
    {
        QQuickItem *item = shown(name);
        return item && item->isEnabled() && QMetaObject::invokeMethod(item, "clicked");
    }
    QString textOf(const QString &name)
    {
        QQuickItem *item = shown(name);
        return item ? item->property("text").toString() : QString();
    }
};

} // namespace vudar::testing
