// The branch KPI targets page in real QML, offscreen, over the fake server's large plan: the batch
// fields live in a list that reuses its delegates, and each shows the text typed for its own
// target after a flick away and back, never another target's.

#include "features/management/organization/branch_kpi_state.h"
#include "../management_demo.h"
#include "support/page_host.h"

#include <QQuickItem>
#include <QtTest>

using namespace vudar;
using namespace vudar::testing;

namespace {

struct Page {
    ManagementDemo d;
    QmlHarness h{QSize(1000, 700)};

    bool load()
    {
        return d.signIn(QStringLiteral("quantri")) && loadHostedPage(h, d.handle.get());
    }
    rt::Navigator *navigator() const { return hostNavigator(h); }
    // The batch fields on screen, by the target their row shows.
    QMap<qint64, QQuickItem *> fields() const
    {
        QMap<qint64, QQuickItem *> out;
        QQuickItem *view = list();
        collect(view, out);
        // Rows waiting in the reuse pool stay where they were, out of sight.
        const double top = view ? view->property("contentY").toDouble() : 0;
        for (auto it = out.begin(); it != out.end();) {
            const QQuickItem *row = it.value()->parentItem();
            if (row->y() + row->height() <= top || row->y() >= top + view->height())
                it = out.erase(it);
            else
                ++it;
        }
        return out;
    }
    // A list's rows hang from it by item only.
    static void collect(QQuickItem *item, QMap<qint64, QQuickItem *> &out)
    {
        if (!item || !item->isVisible())
            return;
        QQuickItem *row = item->parentItem();
        if (item->objectName() == u"branchKpiField" && row && row->property("targetId").isValid())
            out.insert(row->property("targetId").toLongLong(), item);
        for (QQuickItem *child : item->childItems())
            collect(child, out);
    }
    QQuickItem *list() const { return qobject_cast<QQuickItem *>(h.findObject(QStringLiteral("branchKpiFields"))); }
};

} // namespace

class BranchKpiPageTest : public QObject {
    Q_OBJECT

private slots:
    void reusedFieldsShowTheirOwnTypedText()
    {
        Page t;
        QVERIFY2(t.load(), qPrintable(t.h.errors()));
        t.navigator()->push(branchKpiPageRoute(t.d.handle.get(), t.d.session, QStringLiteral("2030-01")));
        QVERIFY(pumpUntil([&] { return t.fields().size() > 3; }));
        auto *state = qobject_cast<ManagementBranchKpiState *>(
            t.h.findObject(QStringLiteral("branchKpiPage"))->property("pageState").value<QObject *>());
        QVERIFY(state);
        const BranchKpiTarget first = state->plan()->employee.at(0);
        const BranchKpiTarget second = state->plan()->employee.at(1);

        QQuickItem *field = t.fields().value(first.id);
        QVERIFY(field);
        field->setProperty("text", QStringLiteral("4321"));
        QMetaObject::invokeMethod(field, "textEdited");
        QCOMPARE(state->pendingCount(), 1);
        QCOMPARE(t.h.findObject(QStringLiteral("branchKpiSaveAll"))->property("text").toString(), QStringLiteral("Lưu 1 chỉ tiêu"));

        // Flicked to the end, the rows that took the delegates show their own values.
        QMetaObject::invokeMethod(t.list(), "positionViewAtEnd");
        QVERIFY(pumpUntil([&] { return !t.fields().contains(first.id) && t.fields().contains(state->plan()->employee.constLast().id); }));
        const QMap<qint64, QQuickItem *> atEnd = t.fields();
        for (QQuickItem *shown : atEnd)
            QVERIFY(shown->property("text").toString() != QStringLiteral("4321"));

        QMetaObject::invokeMethod(t.list(), "positionViewAtBeginning");
        QVERIFY(pumpUntil([&] { return t.fields().contains(first.id); }));
        QCOMPARE(t.fields().value(first.id)->property("text").toString(), QStringLiteral("4321"));
        QCOMPARE(t.fields().value(second.id)->property("text").toString(), QString::number(second.target));
        QVERIFY2(t.h.errors().isEmpty(), qPrintable(t.h.errors()));
    }
};

QTEST_MAIN(BranchKpiPageTest)
#include "branch_kpi_page_test.moc"
