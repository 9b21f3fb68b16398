// The library's page in real QML, offscreen, over the fake server's sample data: each of the
// screen's bodies shows its own view alone (the bodies and the parts name their values alike,
// and a name read from the wrong one drew two views at once).

#include "features/management/library/library_pages.h"
#include "management_pages_fixture.h"

#include <QtTest>

using namespace vudar;
using namespace vudar::testing;

namespace {

enum class Turn { none, offline, anotherAccount };

} // namespace

class DocumentLibraryPageTest : public QObject {
    Q_OBJECT

private slots:
    void eachBodyShowsItsViewAlone_data()
    {
        QTest::addColumn<int>("turn");
        QTest::addColumn<QString>("shown");
        QTest::newRow("the list") << int(Turn::none) << QStringLiteral("libraryList");
        QTest::newRow("offline") << int(Turn::offline) << QStringLiteral("libraryOffline");
        QTest::newRow("another account") << int(Turn::anotherAccount) << QStringLiteral("libraryLocked");
    }

    void eachBodyShowsItsViewAlone()
    {
        QFETCH(int, turn);
        QFETCH(QString, shown);
        ManagementPages p;
        QVERIFY2(p.load(), qPrintable(p.h.errors()));
        p.navigator()->push(documentLibraryRoute(p.d.handle.get(), p.d.session, std::nullopt));
        const auto visible = [&](const QString &name) { return !p.visibleItems(name).isEmpty(); };
        QVERIFY(pumpUntil([&] { return visible(QStringLiteral("libraryList")); }));
        if (Turn(turn) == Turn::offline)
            p.d.g.connectivity->set(false);
        else if (Turn(turn) == Turn::anotherAccount)
            QVERIFY(p.d.signIn(QStringLiteral("giamdoc")));
        QVERIFY(pumpUntil([&] { return visible(shown); }));
        pumpEvents();
        const QStringList views{QStringLiteral("libraryList"),    QStringLiteral("libraryOffline"),
                                QStringLiteral("libraryLocked"),  QStringLiteral("libraryNoAccess"),
                                QStringLiteral("libraryError"),   QStringLiteral("libraryLoading")};
        for (const QString &name : views)
            QVERIFY2(visible(name) == (name == shown), qPrintable(name));
        QVERIFY2(p.h.errors().isEmpty(), qPrintable(p.h.errors()));
    }
};

QTEST_MAIN(DocumentLibraryPageTest)
#include "document_library_page_test.moc"
