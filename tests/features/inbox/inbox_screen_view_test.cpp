// The inbox screen's view, offscreen: rows from the fake backend with the quick filters inside
// their row, the wide workspace with its empty panes, choosing a conversation, the filter sheet,
// and no QML warnings. With VUDAR_SCREENS_DIR set it also writes the screens in light and dark.

#include "features/inbox/inbox_fixture.h"

#include "core/providers/personal_zalo_providers.h"
#include "features/inbox/conversations/conversation_list_model.h"
#include "core/theme/system_brightness.h"
#include "runtime/navigator.h"
#include "support/page_host.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace vudar;
using namespace vudar::testing;
using vudar::testing::Response;
namespace json = boost::json;

namespace {

// The plain screen, with no detailComponent, so a chosen conversation is shown by the chat.
// `load()` uses this one unless a test passes another page.
const HostedPage kView{.page = "InboxScreen {}", .imports = {"Vudar.Inbox"}};

// A host with a detail view of its own for the conversations it chooses.
const HostedPage kHostedView{.page = R"(InboxScreen {
    detailComponent: (conversation) => { root.given = conversation; return root.own ? ownDetail : null }
    Component { id: ownDetail; Rectangle { objectName: "hostDetail" } }
})",
                             .imports = {"Vudar.Inbox"},
                             .frame = {"property bool own: false", "property var given"}};

// Tests lean on single fields here. Row 1 has the phone number that can be called, row 2 is the
// one handed to the host, and row 3 has the short number "12345" that shows without call buttons.
// Change a name or number and the texts compared in the tests must follow.
json::array sampleRows()
{
    return json::array{
        conversationJson(1, "Nguyễn Thị Lan", 58,
                         {{"unread_count", 150}, {"inbox_stage_name", "Tư vấn"}, {"inbox_stage_color", "#1D4ED8"},
                          {"priority", "high"}, {"owner_name", "Trần Văn Bình"}, {"assigned_user_id", 7},
                          {"customer_phone", "0912345678"}, {"page_name", "Trung tâm Anh ngữ"},
                          {"last_message_preview", "Cho em hỏi học phí khóa mới ạ"}}),
        conversationJson(2, "Phạm Minh Quân", 40,
                         {{"last_message_type", "video"}, {"last_customer_inbound_at", "2026-01-01T08:40:00Z"},
                          {"inbox_stage_name", "Lead mới"}, {"inbox_stage_color", "16A34A"}}),
        conversationJson(3, "Lê Hoàng", 20, {{"is_sla_overdue", true}, {"customer_phone", "12345"}}),
    };
}

// Holds the backend, the container and the window for one test. Member order matters: members are
// destroyed in reverse, so the harness with its loaded page goes before the container handle and
// the backend that page was given.
struct ViewFixture {
    InboxFixture f;
    std::unique_ptr<QmlHarness> h;

    // Only prepares. The page is loaded by a separate `load()`, so a test can still register a
    // different list answer after construction and have the first request meet it.
    explicit ViewFixture(QSize size, std::optional<json::object> capabilities = std::nullopt)
    {
        // Capabilities are set before signing in and before the page exists. Without any, the
        // fixture's own answer stands, and with that one the personal Zalo button stays hidden.
        if (capabilities)
            f.g.answerCapabilities(*capabilities);
        // The counts matter as well as the rows: stage "10" has a count of 2 and stage "11" has
        // none, which the filter sheet shows as (2) and (0).
        f.g.backend.on("GET", conversationsPath(),
                       listAnswer(sampleRows(), "p2", json::object{{"all", 3}, {"unread", 1}, {"sla_overdue", 1},
                                                                   {"stages", json::object{{"10", 2}}}}));
        // The order of the stages decides the chip names: id "10" becomes filterChip_stages_0 and
        // id "11" becomes filterChip_stages_1.
        f.g.backend.on("GET", api(QStringLiteral("/inbox/filter-options")),
                       Response::json(json::object{
                           {"pages", json::array{json::object{{"id", "p1"}, {"name", "Trung tâm Anh ngữ"}}}},
                           {"stages", json::array{json::object{{"id", "10"}, {"name", "Tư vấn"}, {"color", "#1D4ED8"}},
                                                  json::object{{"id", "11"}, {"name", "Lead mới"}, {"color", "#16A34A"}}}}}));
        f.g.signIn({.id = QStringLiteral("7")});
        // `load()` passes this handle on as a raw pointer, so it has to be made before loading and
        // stay alive as long as the page does.
        f.handle = std::make_unique<rt::ContainerHandle>(*f.g.container);
        h = std::make_unique<QmlHarness>(size);
    }
    bool load(const HostedPage &view = kView) { return loadHostedPage(*h, f.handle.get(), view); }
    QQuickItem *find(const QString &name) const { return h->find(name); }
    // Sends a real mouse click to the middle of the item, in scene coordinates. An item 100 by 40
    // whose corner is at (10, 20) is clicked at (60, 40). The item must exist, and its place is
    // read once, so it should have stopped moving.
    void click(QQuickItem *item)
    {
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(h->window(), Qt::LeftButton, {}, centre.toPoint());
    }
    void shoot(const QString &name)
    {
        // Without the variable nothing is drawn or waited for, so an ordinary run skips the cost
        // of both passes.
        const QString dir = qEnvironmentVariable("VUDAR_SCREENS_DIR");
        if (dir.isEmpty())
            return;
        // The brightness is switched on the running page. The short wait and the frame after it
        // let the new colours be drawn before the grab. The name "inbox-wide" gives
        // inbox-wide-light.png and inbox-wide-dark.png.
        for (const auto brightness : {Brightness::Light, Brightness::Dark}) {
            SystemBrightness::instance()->setOverride(brightness);
            QTest::qWait(50);
            h->waitForFrame();
            h->grabToPng(dir + u'/' + name + (brightness == Brightness::Light ? u"-light.png"_qs : u"-dark.png"_qs));
        }
        // The override sits on a shared instance that outlives this fixture. Left in place, the
        // tests that run later would be drawn dark.
        SystemBrightness::instance()->setOverride(std::nullopt);
    }
};

// Sixty rows, enough to scroll well past the first screen.
void loadSixtyRows(ViewFixture &v, QQuickItem *&list)
{
    // The third argument stays within 0 to 59 and differs for each row: row 1 gets 58, row 59 gets
    // 0, and row 60 wraps round to 59.
    json::array rows;
    for (int i = 1; i <= 60; ++i)
        rows.push_back(conversationJson(i, "Khách hàng", 59 - i % 60));
    // Takes the place of the three sample rows from the constructor, so it must come before
    // `load()`. Later requests for other filters get the same sixty rows too.
    v.f.g.backend.on("GET", conversationsPath(), listAnswer(rows));
    // A failed check in a helper returns from the helper only. Callers therefore ask
    // `QTest::currentTestFailed()` before they touch the list, which may still be null.
    QVERIFY2(v.load(), qPrintable(v.h->errors()));
    // The assignment inside the condition is repeated on each try, so `list` is filled in as soon
    // as the item exists, and the count is read only once it is not null.
    QTRY_VERIFY((list = v.find(QStringLiteral("conversationList"))) && list->property("count").toInt() == 60);
    QVERIFY(v.h->waitForFrame());
}

} // namespace

// Each test builds its own fixture, so no backend answers, window or selection pass from one to
// the next. Each also ends by checking the collected QML errors, because a page can load well and
// still warn later, during clicks or layout.
class InboxScreenViewTest : public QObject {
    Q_OBJECT

private slots:
    void narrowListShowsTheRows()
    {
        ViewFixture v({420, 720});
        QVERIFY2(v.load(), qPrintable(v.h->errors()));
        QTRY_VERIFY(v.find(QStringLiteral("conversationTile_1")));
        QVERIFY(v.find(QStringLiteral("conversationTile_3")));
        // The pane is in the item tree at this width too, only hidden, so the check is on
        // visibility and not on whether it can be found.
        QVERIFY(!v.find(QStringLiteral("inboxDetailPane"))->isVisible());
        QTRY_VERIFY(v.find(QStringLiteral("inboxLoadMore")));
        QVERIFY(!v.find(QStringLiteral("inboxPersonalZalo"))->isVisible());
        // The quick filters stand inside their row, not half above it.
        QQuickItem *chips = v.find(QStringLiteral("inboxQuickFilters"));
        QTRY_VERIFY(v.find(QStringLiteral("quickFilter_mine")));
        for (const QString &key : {QStringLiteral("quickFilter_mine"), QStringLiteral("quickFilter_unread")}) {
            QQuickItem *chip = v.find(key);
            QVERIFY2(chip, qPrintable(key));
            // The chip's rectangle is put in the row's own coordinates, where 0 is the row's top
            // edge. In a row 40 high, a chip 32 high at y 4 spans 4 to 36 and passes; at y -16 it
            // spans -16 to 16 and fails.
            const QRectF at = chip->mapRectToItem(chips, QRectF(0, 0, chip->width(), chip->height()));
            QVERIFY2(at.top() >= 0 && at.bottom() <= chips->height(),
                     qPrintable(QStringLiteral("%1: %2 to %3 of %4").arg(key).arg(at.top()).arg(at.bottom()).arg(chips->height())));
        }
        v.shoot(QStringLiteral("inbox-narrow"));
        QVERIFY2(v.h->errors().isEmpty(), qPrintable(v.h->errors()));
    }

    void wideWorkspaceChoosesAConversation()
    {
        ViewFixture v({1280, 720});
        QVERIFY2(v.load(), qPrintable(v.h->errors()));
        QTRY_VERIFY(v.find(QStringLiteral("conversationTile_1")));
        QQuickItem *detail = v.find(QStringLiteral("inboxDetailPane"));
        QVERIFY(detail->isVisible());
        // The middle pane gets what the fixed widths leave: 1280 - 350 - 2 - 235 = 693. The 350 is
        // the list page, checked on the next line.
        QCOMPARE(detail->width(), 1280.0 - 350 - 2 - 235);
        QCOMPARE(v.find(QStringLiteral("inboxListPage"))->width(), 350.0);

        v.click(v.find(QStringLiteral("conversationTile_1")));
        QTRY_VERIFY(v.find(QStringLiteral("chatTitle")));
        QCOMPARE(v.find(QStringLiteral("chatTitle"))->property("text").toString(), QStringLiteral("Nguyễn Thị Lan"));
        // Embedded, the chat has nothing to go back to.
        QVERIFY(!v.find(QStringLiteral("chatBack"))->isVisible());
        QTRY_VERIFY(v.find(QStringLiteral("callButton")));
        QVERIFY(v.find(QStringLiteral("callButton"))->isVisible());
        QCOMPARE(v.find(QStringLiteral("summaryPhone"))->property("text").toString(), QStringLiteral("0912345678"));
        v.shoot(QStringLiteral("inbox-wide"));

        // A number that cannot be called shows, without the buttons.
        v.click(v.find(QStringLiteral("conversationTile_3")));
        // Waiting for the new number first makes sure the summary has moved on from row 1. Its
        // call button was visible, so looking at the button too early would judge the previous
        // conversation.
        QTRY_COMPARE(v.find(QStringLiteral("summaryPhone"))->property("text").toString(), QStringLiteral("12345"));
        QTRY_VERIFY(!v.find(QStringLiteral("callButton"))->isVisible());
        QVERIFY2(v.h->errors().isEmpty(), qPrintable(v.h->errors()));
    }

    // The host's detail view is given the conversation; when it gives none, the chat shows it.
    void hostDetailOrTheChat_data()
    {
        QTest::addColumn<bool>("own");
        QTest::newRow("the host's view") << true;
        QTest::newRow("none from the host") << false;
    }

    void hostDetailOrTheChat()
    {
        QFETCH(bool, own);
        ViewFixture v({1280, 720});
        QVERIFY2(v.load(kHostedView), qPrintable(v.h->errors()));
        // The host's function reads `own` when it is called, so it is set after loading but before
        // a conversation is clicked.
        v.h->root()->setProperty("own", own);
        QTRY_VERIFY(v.find(QStringLiteral("conversationTile_2")));
        v.click(v.find(QStringLiteral("conversationTile_2")));
        // The expected view is waited for first. Only then does the absence of the other one mean
        // anything, since before the click takes effect neither is there.
        QTRY_VERIFY(v.find(own ? QStringLiteral("hostDetail") : QStringLiteral("chatTitle")));
        QVERIFY(!v.find(own ? QStringLiteral("chatTitle") : QStringLiteral("hostDetail")));
        // The host stores the conversation before it decides what to return, so `given` is filled
        // in both cases, also when it returns null.
        const QVariant given = v.h->root()->property("given");
        // Checked before reading, because `value<Conversation>()` on a variant of another type
        // gives a default-made object instead of failing.
        QVERIFY(given.canConvert<Conversation>());
        QCOMPARE(given.value<Conversation>()->id, QStringLiteral("2"));
        QVERIFY2(v.h->errors().isEmpty(), qPrintable(v.h->errors()));
    }

    // Four badges in the list pane wrap to a second line that the row makes room for.
    void tileBadgesWrapInsideTheRow()
    {
        ViewFixture v({1280, 720});
        // One row with enough fields set for four badges replaces the sample rows, so it has to be
        // registered before loading.
        v.f.g.backend.on("GET", conversationsPath(),
                         listAnswer(json::array{conversationJson(
                             1, "Nguyễn Thị Lan", 58,
                             {{"inbox_stage_name", "Tư vấn tuyển dụng"}, {"inbox_stage_color", "#1D4ED8"}, {"priority", "high"},
                              {"is_sla_overdue", true}, {"last_customer_inbound_at", "2026-01-01T08:58:00Z"},
                              {"owner_name", "Trần Văn Bình"}})}));
        QVERIFY2(v.load(), qPrintable(v.h->errors()));
        QTRY_VERIFY(v.find(QStringLiteral("conversationTile_1")));
        QQuickItem *tile = v.find(QStringLiteral("conversationTile_1"));
        QCOMPARE(tile->width(), 350.0);
        QQuickItem *badges = tile->findChild<QQuickItem *>(QStringLiteral("tileBadges"));
        QVERIFY(badges);
        QTRY_VERIFY(v.h->waitForFrame());
        // Tile and badges are both mapped to the scene, so they can be compared however deeply the
        // badges are nested inside the tile.
        const QRectF row = tile->mapRectToScene(QRectF(0, 0, tile->width(), tile->height()));
        int shown = 0;
        // Hidden children are passed over, so `shown` counts only badges that are visible and were
        // checked against the row.
        for (QQuickItem *badge : badges->childItems()) {
            if (!badge->isVisible())
                continue;
            ++shown;
            const QRectF at = badge->mapRectToScene(QRectF(0, 0, badge->width(), badge->height()));
            QVERIFY2(row.contains(at), qPrintable(badge->property("label").toString()));
        }
        // Without this count the loop could pass by checking nothing at all.
        QCOMPARE(shown, 4);
        // Two lines of them.
        QVERIFY(badges->height() > 30);
        v.shoot(QStringLiteral("inbox-tile-badges"));
        QVERIFY2(v.h->errors().isEmpty(), qPrintable(v.h->errors()));
    }

    // Each query keeps its scroll position: back on a query, the list is where it was left.
    void eachQueryComesBackWhereItWasLeft()
    {
        ViewFixture v({420, 720});
        QQuickItem *list = nullptr;
        loadSixtyRows(v, list);
        // The helper's failed checks do not end this test, and going on could use a null list.
        if (QTest::currentTestFailed())
            return;
        // Where the list stands, as the row under its top edge and how far into it: rows that come back
        // into an emptied list are laid out from where it stood, so content offsets alone say little.
        const auto standing = [list] {
            // Gives "row+pixels". With rows 80 high starting at 0 and contentY at 200, the point
            // 201 lies in row 2, which begins at 160, so the answer is "2+40". With no row there
            // it is "-1+-1". The extra pixel keeps the point off the border between two rows.
            int row = -1;
            QMetaObject::invokeMethod(list, "indexAt", Q_RETURN_ARG(int, row), Q_ARG(qreal, list->width() / 2),
                                      Q_ARG(qreal, list->property("contentY").toReal() + 1));
            QQuickItem *item = nullptr;
            QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, row));
            const qreal into = item ? list->property("contentY").toReal() - item->y() : -1;
            return QStringLiteral("%1+%2").arg(row).arg(qRound(into));
        };
        // Scrolled as a user does, once the first answer's position has settled.
        QTRY_VERIFY_WITH_TIMEOUT(standing() == u"0+0", 15000);
        // Drags upwards in 30 moves of 15 pixels, from y 600 to y 150, with 16 ms between moves so
        // the list sees a drag and not a jump. The release is at the point the last move reached.
        QTest::mousePress(v.h->window(), Qt::LeftButton, {}, QPoint(210, 600));
        for (int step = 0; step < 30; ++step)
            QTest::mouseMove(v.h->window(), QPoint(210, 600 - 15 * (step + 1)), 16);
        QTest::mouseRelease(v.h->window(), Qt::LeftButton, {}, QPoint(210, 150), 16);
        // The list may glide on after the release, so the position is noted only once it has come
        // to rest.
        QTRY_VERIFY_WITH_TIMEOUT(!list->property("moving").toBool(), 15000);
        const QString left = standing();
        // Guards the test itself: if the first row were still at the top, coming back to the old
        // place would look the same as starting afresh.
        QVERIFY2(!left.startsWith(u"0+"), qPrintable(left));

        QObject *inbox = v.find(QStringLiteral("inboxScreen"))->property("screenState").value<QObject *>();
        QVERIFY(inbox);
        // A loaded machine may take a while to serve and lay out each query.
        constexpr int wait = 15000;
        // The filter is chosen on the state object by name, without clicking a chip. This query
        // has not been seen yet, so its list must begin at the very top.
        QMetaObject::invokeMethod(inbox, "chooseFilter", Q_ARG(QString, QStringLiteral("unread")));
        QTRY_COMPARE_WITH_TIMEOUT(inbox->property("status").toString(), QStringLiteral("data"), wait);
        QTRY_COMPARE_WITH_TIMEOUT(list->property("count").toInt(), 60, wait);
        QTRY_COMPARE_WITH_TIMEOUT(standing(), QStringLiteral("0+0"), wait);
        // Back on the first query. It has the same sixty rows as "unread", so the count cannot
        // tell the two apart and only the position shows that the place was restored.
        QMetaObject::invokeMethod(inbox, "chooseFilter", Q_ARG(QString, QStringLiteral("mine")));
        QTRY_COMPARE_WITH_TIMEOUT(inbox->property("status").toString(), QStringLiteral("data"), wait);
        QTRY_COMPARE_WITH_TIMEOUT(list->property("count").toInt(), 60, wait);
        QTRY_COMPARE_WITH_TIMEOUT(standing(), left, wait);
        QVERIFY2(v.h->errors().isEmpty(), qPrintable(v.h->errors()));
    }

    // Rows that leave and come back within one layout are laid out from where the list stood, so its
    // origin moves: pulling down at the top still reloads.
    void pullingAtTheTopReloadsWhereverTheListBegins()
    {
        ViewFixture v({420, 720});
        QQuickItem *list = nullptr;
        loadSixtyRows(v, list);
        if (QTest::currentTestFailed())
            return;
        list->setProperty("contentY", 1800);

        QObject *inbox = v.find(QStringLiteral("inboxScreen"))->property("screenState").value<QObject *>();
        auto *model = qobject_cast<vudar::inbox::ConversationListModel *>(inbox->property("model").value<QObject *>());
        QVERIFY(model);
        // The conversations are copied out by value before the model is emptied, since they are
        // needed again right after.
        QList<Conversation> held;
        for (int i = 1; i <= 60; ++i)
            held.push_back(*model->conversation(QString::number(i)));
        // No frame is waited for between emptying and filling, so the view meets both changes in
        // the same layout. A wait here would let it settle on an empty list and lose the case
        // under test.
        model->setConversations({});
        model->setConversations(held);
        QVERIFY(v.h->waitForFrame());
        // Confirms that the origin really moved. Were it still 0, the pull below would only test
        // the ordinary top of the list.
        QVERIFY(list->property("originY").toReal() != 0);
        // The top of the list is now at originY and not at 0, so that is where it has to be
        // scrolled for a pull to count as one at the top.
        list->setProperty("contentY", list->property("originY"));
        QVERIFY(v.h->waitForFrame());

        // Loading the page has already made requests, so the reload is seen as growth over this
        // number and not as a fixed total.
        const qsizetype before = v.f.g.backend.requestsTo(conversationsPath(), "GET").size();
        QPoint at(210, 200);
        QTest::mousePress(v.h->window(), Qt::LeftButton, {}, at);
        // Pulls down 20 times 12 pixels, 240 in all, from y 200 to y 440, and lets go where the
        // pointer ended.
        for (int step = 0; step < 20; ++step) {
            at.ry() += 12;
            QTest::mouseMove(v.h->window(), at, 16);
        }
        QTest::mouseRelease(v.h->window(), Qt::LeftButton, {}, at, 16);
        QTRY_VERIFY_WITH_TIMEOUT(v.f.g.backend.requestsTo(conversationsPath(), "GET").size() > before, 15000);
        QVERIFY2(v.h->errors().isEmpty(), qPrintable(v.h->errors()));
    }

    // A conversation opened as a page of its own moves into the middle pane when the window widens.
    void wideningKeepsTheOpenConversation()
    {
        ViewFixture v({420, 720});
        QVERIFY2(v.load(), qPrintable(v.h->errors()));
        QTRY_VERIFY(v.find(QStringLiteral("conversationTile_1")));
        const rt::Navigator *navigator = rt::Navigator::of(v.find(QStringLiteral("inboxScreen")));
        QVERIFY(navigator);
        v.click(v.find(QStringLiteral("conversationTile_1")));
        // Depth 0 is the inbox alone and 1 means the chat lies on top as a page. After the resize
        // the depth must fall back to 0 while the selection stays on "1".
        QTRY_COMPARE(navigator->depth(), 1);
        v.h->window()->resize(1280, 720);
        QTRY_COMPARE(navigator->depth(), 0);
        QObject *inbox = v.find(QStringLiteral("inboxScreen"))->property("screenState").value<QObject *>();
        QCOMPARE(inbox->property("selectedId").toString(), QStringLiteral("1"));
        QTRY_VERIFY(v.find(QStringLiteral("chatTitle")) && v.find(QStringLiteral("chatTitle"))->isVisible());
        QCOMPARE(v.find(QStringLiteral("chatTitle"))->property("text").toString(), QStringLiteral("Nguyễn Thị Lan"));
        QVERIFY2(v.h->errors().isEmpty(), qPrintable(v.h->errors()));
    }

    // With the personal Zalo scope granted, "Zalo cá nhân" opens the thread list for that principal.
    void personalZaloOpensItsPage()
    {
        // This answer replaces the fixture's own, so `view_inbox` has to be granted here along
        // with the personal Zalo scope.
        ViewFixture v({420, 720}, json::object{{"view_inbox", true},
                                                {"personal_zalo", {{"version", 1},
                                                                   {"read_only", true},
                                                                   {"scope", "assigned"},
                                                                   {"sync", "scoped_replay_v1"}}}});
        QVERIFY2(v.load(), qPrintable(v.h->errors()));
        QQuickItem *button = v.find(QStringLiteral("inboxPersonalZalo"));
        // The button exists from the start and only its visibility depends on the capabilities, so
        // it can be looked up at once and then waited for.
        QTRY_VERIFY(button->isVisible());
        QCOMPARE(button->property("text").toString(), QStringLiteral("Zalo cá nhân"));
        v.click(button);
        QTRY_VERIFY(v.find(QStringLiteral("personalZaloList")));
        QCOMPARE(v.find(QStringLiteral("personalZaloList"))->property("principal").toString(),
                 v.f.g.container->read(personalZaloPrincipalProvider).value_or(QString()));
        QTRY_COMPARE(v.find(QStringLiteral("personalZaloTitle"))->property("text").toString(), QStringLiteral("Zalo cá nhân"));
        const rt::Navigator *navigator = rt::Navigator::of(v.find(QStringLiteral("inboxScreen")));
        QVERIFY(navigator);
        // Looks the route up by its path and compares it with the current one, so the page must be
        // the one on top and not merely somewhere in the stack.
        QCOMPARE(navigator->find(QStringLiteral("/inbox/zalo-personal")), std::optional(navigator->currentRoute()));
        QVERIFY2(v.h->errors().isEmpty(), qPrintable(v.h->errors()));
    }

    // The sheet edits a working copy: closing it changes nothing, applying sets the conditions.
    void filterSheetAppliesOnlyWhenAsked()
    {
        ViewFixture v({1280, 720});
        QVERIFY2(v.load(), qPrintable(v.h->errors()));
        QTRY_VERIFY(v.find(QStringLiteral("conversationTile_1")));
        auto *screen = v.find(QStringLiteral("inboxScreen"));
        auto *state = screen->property("screenState").value<inbox::InboxScreenState *>();
        QVERIFY(state);

        v.click(v.find(QStringLiteral("inboxFilters")));
        QTRY_VERIFY(v.find(QStringLiteral("filterChip_stages_0")));
        QTRY_VERIFY(v.find(QStringLiteral("filterApply")) && v.find(QStringLiteral("filterApply"))->isVisible());
        // The number in brackets comes from the counts in the list answer, matched by stage id.
        // Stage "11" is missing there and shows as 0.
        QCOMPARE(v.find(QStringLiteral("filterChip_stages_0"))->property("text").toString(), QStringLiteral("Tư vấn (2)"));
        QCOMPARE(v.find(QStringLiteral("filterChip_stages_1"))->property("text").toString(), QStringLiteral("Lead mới (0)"));
        // The click point is worked out once, so the sheet is given time to come to rest before a
        // chip is clicked.
        QTest::qWait(300);
        v.click(v.find(QStringLiteral("filterChip_stages_0")));
        v.shoot(QStringLiteral("inbox-filters"));
        v.click(v.find(QStringLiteral("filterClose")));
        // The sheet must be gone before the count is read, so that anything closing might have
        // applied would show up.
        QTRY_VERIFY(!v.find(QStringLiteral("filterApply")));
        QCOMPARE(state->advancedFilterCount(), 0);

        v.click(v.find(QStringLiteral("inboxFilters")));
        QTRY_VERIFY(v.find(QStringLiteral("filterChip_stages_0")));
        QTest::qWait(300);
        v.click(v.find(QStringLiteral("filterChip_stages_0")));
        v.click(v.find(QStringLiteral("filterApply")));
        // One stage chosen makes one condition. The query carries the stage's id "10", not its
        // name or the chip's index 0.
        QTRY_COMPARE(state->advancedFilterCount(), 1);
        QCOMPARE(state->query().stageIds, QStringLiteral("10"));
        QVERIFY2(v.h->errors().isEmpty(), qPrintable(v.h->errors()));
    }
};

// The class is declared in a .cpp file, so the generated moc code has to be included after it, or
// the meta-object that finds and runs the slots would be missing at link time.
QTEST_MAIN(InboxScreenViewTest)
#include "inbox_screen_view_test.moc"
