// The management home over the fake server's catalogue: the director's seven modules in four
// rows, the search over them, what going offline hides, and the guards that keep a tile made
// before a reload from opening anything.

#include "features/management/management_screen_state.h"
#include "management_demo.h"

#include <QtTest>

using namespace vudar;
using namespace vudar::testing;

namespace {

// A signed-in home screen that has had its first answer. If the sign-in fails, state stays null,
// so each test begins with QVERIFY(h.state) before touching anything else.
struct Home {
    ManagementDemo d;
    std::unique_ptr<ManagementScreenState> state;

    explicit Home(const QString &login)
    {
        if (!d.signIn(login))
            return;
        state = std::make_unique<ManagementScreenState>(&d.host);
        // Nothing here is created by a QML engine, so the setup is done by hand: the container and
        // the active flag are set first, then componentComplete() is called as the engine would.
        state->setContainer(d.handle.get());
        state->setActive(true);
        state->componentComplete();
        settle();
    }
    // The state goes first and its leftover events are pumped while the host and handle it was
    // given still exist.
    ~Home()
    {
        state.reset();
        pumpEvents();
    }
    // Returns at once when the body is not Loading. After a change that arrives through an event,
    // a test must first pump or wait for the request count, or it would read the old catalogue.
    bool settle() { return pumpUntil([this] { return state->body() != ManagementScreenState::Body::Loading; }); }
    QList<ManagementModule> modules() const { return state->tiles()->modules(); }
    // Read from the first row of tiles. openModule() takes this number back and refuses when it
    // belongs to an earlier load.
    quint64 stamp() const { return state->tiles()->data(state->tiles()->index(0), ManagementTileModel::StampRole).toULongLong(); }
};

} // namespace

class ManagementHomeDemoServerTest : public QObject {
    Q_OBJECT

private slots:
    void directorSeesSevenModulesInFourRows()
    {
        Home h(QStringLiteral("giamdoc"));
        QVERIFY(h.state);
        QCOMPARE(h.state->body(), ManagementScreenState::Body::Catalog);
        QCOMPARE(h.modules(), (QList<ManagementModule>{ManagementModule::officers, ManagementModule::companies,
                                                       ManagementModule::legalEntities, ManagementModule::contracts,
                                                       ManagementModule::support, ManagementModule::workers,
                                                       ManagementModule::documentLibrary}));
        // Tiles stand two to a row, so seven modules make 2 + 2 + 2 + 1, four rows, and the row at
        // index 3 has no second tile.
        QCOMPARE(h.state->tiles()->rowCount(), 4);
        QVERIFY(!h.state->tiles()->data(h.state->tiles()->index(3), ManagementTileModel::HasSecondRole).toBool());
        QVERIFY(h.state->branchSelectorShown());
        QVERIFY(h.state->auditShown());
        QVERIFY(!h.state->channelsShown());
    }

    // This account has eight modules, so the empty query shows all eight. The audit card is
    // matched separately from the modules: "nhật ký" finds no module yet keeps the card, while
    // "nhan su" finds neither, as diacritics are not folded.
    void searchIsALowerCaseSubstringWithDiacritics_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("modules");
        QTest::addColumn<bool>("audit");
        QTest::newRow("empty") << "" << 8 << true;
        QTest::newRow("title, any case") << "NHÂN SỰ" << 1 << false;
        QTest::newRow("subtitle") << "hiệu lực" << 2 << false;
        QTest::newRow("without diacritics") << "nhan su" << 0 << false;
        QTest::newRow("audit keyword") << "nhật ký" << 0 << true;
    }
    void searchIsALowerCaseSubstringWithDiacritics()
    {
        QFETCH(QString, query);
        QFETCH(int, modules);
        QFETCH(bool, audit);
        Home h(QStringLiteral("quantri"));
        QVERIFY(h.state);
        h.state->toggleSearch();
        h.state->setQuery(query);
        QCOMPARE(h.modules().size(), modules);
        QCOMPARE(h.state->auditShown(), audit);
        // The message depends on the modules alone: it is also expected in the "nhật ký" row,
        // where the audit card is still on show.
        if (modules == 0)
            QCOMPARE(h.state->emptyMessage(), QStringLiteral("Không tìm thấy chức năng phù hợp."));
    }

    void offlineHidesTheLibraryAndTheCardsAndOnlineReloads()
    {
        Home h(QStringLiteral("quantri"));
        QVERIFY(h.state);
        QVERIFY(h.modules().contains(ManagementModule::documentLibrary));
        QVERIFY(h.state->channelsShown());
        const int before = h.state->catalogRequests();
        h.d.g.connectivity->set(false);
        // Only the library leaves the module list, 8 - 1 = 7; the other tiles stay while offline.
        QVERIFY(pumpUntil([&] { return !h.modules().contains(ManagementModule::documentLibrary); }));
        QCOMPARE(h.modules().size(), 7);
        QVERIFY(!h.state->channelsShown());
        QVERIFY(!h.state->auditShown());
        h.d.g.connectivity->set(true);
        // Waiting for the new request comes before settle(), which could otherwise return on the
        // body from before the reload.
        QVERIFY(pumpUntil([&] { return h.state->catalogRequests() == before + 1; }));
        QVERIFY(h.settle());
        QCOMPARE(h.modules().size(), 8);
    }

    void aTileMadeBeforeAReloadOpensNothing()
    {
        Home h(QStringLiteral("giamdoc"));
        QVERIFY(h.state);
        const quint64 old = h.stamp();
        h.state->reload();
        QVERIFY(h.settle());
        // The refusal must be complete: openModule() returns false and the navigator stays empty.
        QVERIFY(!h.state->openModule(int(ManagementModule::officers), old));
        QCOMPARE(h.d.navigator.depth(), 0);
        // A move of the access revision asks again: the tile of the answer before it is stale.
        const quint64 current = h.stamp();
        h.d.invalidateAccess();
        pumpEvents();
        QVERIFY(h.settle());
        QVERIFY(!h.state->openModule(int(ManagementModule::officers), current));
        // The same module opens with the present stamp, which shows that the two refusals came
        // from the stamp and not from the module. The page appears in the navigator later, hence
        // the wait.
        QVERIFY(h.state->openModule(int(ManagementModule::officers), h.stamp()));
        QVERIFY(pumpUntil([&] { return h.d.navigator.depth() == 1; }));
    }

    void everyReturnToThePageAsksAgain()
    {
        Home h(QStringLiteral("giamdoc"));
        QVERIFY(h.state);
        const int before = h.state->catalogRequests();
        // Leaving must cost no request. The events are pumped before the count is compared, so one
        // sent on leaving would have a chance to show.
        h.state->setActive(false);
        pumpEvents();
        QCOMPARE(h.state->catalogRequests(), before);
        h.state->setActive(true);
        QVERIFY(pumpUntil([&] { return h.state->catalogRequests() == before + 1; }));
    }
};

QTEST_MAIN(ManagementHomeDemoServerTest)
#include "management_home_demo_server_test.moc"
