// The branch rooms in real QML, offscreen, over the provider graph and the fake backend: a staff
// member's room with its read mark and sends, the receipt a send must carry, the poll and the
// realtime wake on the test clock, an administrator switching branch, the message a notification
// opens and the branch task a notification opens.

#include "features/internal/branch_fixture.h"

#include "core/providers/capabilities_providers.h"
#include "features/internal/branch/branch_room_state.h"
#include "features/internal/tasks/branch_task_notification.h"
#include "features/internal/branch/branch_views_state.h"
#include "runtime/container_handle.h"
#include "shared/widgets/panels/panels.h"
#include "runtime/navigator.h"
#include "support/page_host.h"
#include "support/wait_for_task.h"

#include <QDir>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <boost/json/parse.hpp>

using namespace vudar;
using namespace vudar::testing;
using vudar::internal::BranchAdminState;
using vudar::internal::BranchMessageDetailState;
using vudar::internal::BranchRoomState;
using std::chrono::seconds;

namespace {

const HostedPage roomView{.page = "BranchInternalRoom { active: true }", .imports = {"Vudar.Internal"}};

const HostedPage adminView{.page = "BranchInternalAdmin { active: true }", .imports = {"Vudar.Internal"}};

// The page needs a session and a target from outside. They are declared as required properties of
// the frame and handed on by the same names, so a test has to pass both to load().
const HostedPage detailView{.page = "BranchInternalMessageDetail {}",
                            .imports = {"Vudar.Internal"},
                            .frame = {"required property var session", "required property var target"},
                            .handed = {"session", "target"}};

// What the composer shows when the server answered but the receipt did not prove the send. Tests
// compare the whole text, which tells this refusal from other send errors.
const QString refusedReceipt = QStringLiteral("ERP chưa xác nhận tin nhắn. Gửi lại để kiểm tra.");

// The order of the members is part of the design. The graph's overrides use the clock, the hints
// and the picked file, so those come before g; the QML harness comes last, so the page goes before
// the handle and the container it works on.
struct Room {
    BranchServer server;
    // Given to the room through branchRoomClockProvider. The poll and the wake delays pass when a
    // test advances it, not with real time.
    std::shared_ptr<rt::ManualClock> clock = std::make_shared<rt::ManualClock>();
    std::shared_ptr<rt::Broadcast<qint64>> hints = std::make_shared<rt::Broadcast<qint64>>();
    QTemporaryDir files;
    // Read when the picker runs and not when Room is built, so a test sets it, and pickedClip for
    // a recording, just before pickMedia().
    QString picked;
    std::optional<VoiceClip> pickedClip;
    GraphFixture g;
    AuthSessionPtr session;
    std::unique_ptr<rt::ContainerHandle> handle;
    QmlHarness h{QSize(900, 700)};

    // Prepares the capabilities and both rooms, then signs in. A page can be loaded as soon as the
    // constructor is through, because it waits for the verified capabilities.
    explicit Room(json::object capabilities = branchCapabilities(), TestUser user = TestUser{})
        : g({rt::overrideWithValue(branchRoomClockProvider, std::shared_ptr<rt::Clock>(clock)), hintsFrom(hints),
             rt::overrideWithValue(internal::branchMediaPickerProvider,
                                   internal::BranchMediaPick([this](QObject *, rt::ProviderContainer *, AuthSessionPtr)
                                                                 -> QCoro::Task<std::optional<BranchMediaDraft>> {
                                       // Stands in for the picker dialog: it gives back the chosen
                                       // file at once, as a draft made the ordinary way.
                                       co_return BranchMediaDraft::fromFile(picked, pickedClip);
                                   }))})
    {
        g.answerCapabilities(capabilities);
        // Branch 12 gets three messages and branch 13 two, so the number of rows alone tells which
        // room is on show.
        server.fill(12, 1001, 1003);
        server.fill(13, 2001, 2002);
        server.install(g);
        session = g.signIn(user);
        QVERIFY(pumpUntil([&] { return g.container->read(verifiedCapabilitiesProvider).has_value(); }));
        handle = std::make_unique<rt::ContainerHandle>(*g.container);
    }
    bool load(const HostedPage &view = roomView, QVariantMap properties = {})
    {
        return loadHostedPage(h, handle.get(), view, std::move(properties));
    }
    // Looked up afresh on each call, since an administrator's switch replaces the room. Null while
    // no room is shown, which the waits here check before using it.
    BranchRoomState *state() const
    {
        QQuickItem *room = h.find(QStringLiteral("branchInternalRoom"));
        return room ? room->property("state").value<BranchRoomState *>() : nullptr;
    }
    // Waits for the rows and for the right to write, so a test may send straight after. It does
    // not come true for a reader; tests with one wait for the row count instead.
    bool ready(int rows)
    {
        return pumpUntil([&] { return state() && state()->messages()->rowCount() == rows && state()->writable(); });
    }
    QList<RecordedRequest> gets() const { return g.backend.requestsTo(branchRoomPath, "GET"); }
    QList<RecordedRequest> posts() const { return g.backend.requestsTo(branchRoomPath, "POST"); }
    // The request reaching the backend is not enough: sending() turns false after the receipt was
    // judged, and the error and the draft can be checked from then on.
    bool sent(qsizetype count)
    {
        return pumpUntil([&] { return posts().size() == count && !state()->sending(); });
    }
    // Finds the local id in either form of a send, JSON or multipart. Empty if the request carries
    // none.
    static QString localIdOf(const RecordedRequest &r)
    {
        if (const std::optional<json::value> body = r.json())
            return QString::fromStdString(std::string(body->at("local_id").as_string()));
        for (const vudar::testing::MultipartPart &p : r.multipartParts())
            if (p.name == u"local_id")
                return QString::fromUtf8(p.body);
        return {};
    }
    // Waits until the item exists and is visible, then calls its clicked signal directly, so
    // neither its position nor scrolling matters. False means it did not show up in time or has no
    // such signal.
    bool click(const QString &name)
    {
        QObject *item = nullptr;
        if (!pumpUntil([&] { return (item = h.findObject(name)) && item->property("visible").toBool(); }))
            return false;
        return QMetaObject::invokeMethod(item, "clicked");
    }
};

} // namespace

// Each test builds its own Room, loads a page and drives it through the state object or through
// named items. Results are read from two sides: what the state and the items show, and which
// requests the backend recorded.
class BranchRoomPageTest : public QObject {
    Q_OBJECT

private slots:
    // A staff member reads without the scope header and marks read with it, the id as a number.
    void staffRoomAndReadMark()
    {
        Room r;
        QVERIFY2(r.load(), qPrintable(r.h.errors()));
        QVERIFY(r.ready(3));
        const RecordedRequest first = r.gets().first();
        QCOMPARE(first.header("X-VUR-Branch-Internal"), QByteArray("1"));
        QVERIFY(first.header("X-VUR-Branch-Internal-Scope").isEmpty());
        // Row 0 is the newest message, so 1003. The first line is compared because the body may
        // hold more than the text.
        QCOMPARE(r.state()->messages()->at(0).body.split(u'\n').first(), QStringLiteral("Tin 1003"));

        QVERIFY(r.click(QStringLiteral("branchMarkRead:1003")));
        // Turns to 1003 through the answer of the read endpoint, which echoes the id it was sent.
        // The request can be looked up once this holds.
        QVERIFY(pumpUntil([&] { return r.state()->readThrough() == 1003; }));
        const RecordedRequest mark = r.g.backend.requestsTo(branchReadPath, "POST").first();
        QCOMPARE(mark.header("X-VUR-Branch-Internal-Scope"), QByteArray("12"));
        QCOMPARE(boost::json::parse(mark.body.toStdString()), boost::json::value(boost::json::object{{"through_message_id", 1003}}));
        // The marked message stops offering its own mark, without a new page having to say so: the
        // backend's pages still report nothing read.
        QVERIFY(pumpUntil([&] { return !r.state()->messages()->at(0).markRead; }));
        QVERIFY2(r.h.errors().isEmpty(), qPrintable(r.h.errors()));
    }

    // From the keyboard: Shift+Enter starts a new line, Enter sends what was typed.
    void enterSends()
    {
        Room r;
        QVERIFY2(r.load(), qPrintable(r.h.errors()));
        QVERIFY(r.ready(3));
        auto *field = r.h.find<QQuickItem>(QStringLiteral("branchComposerField"));
        QVERIFY(field);
        // The keys go to the window, which passes them to the item with the focus.
        field->forceActiveFocus();
        QQuickWindow *window = field->window();
        const auto type = [window](const char *text) {
            for (const char *c = text; *c; ++c)
                QTest::keyClick(window, *c);
        };
        // Plain ASCII, since the helper sends one key per char and a letter with accents takes
        // several bytes in UTF-8.
        type("Chao");
        QTest::keyClick(window, Qt::Key_Return, Qt::ShiftModifier);
        type("ca nhom");
        // Lets a send that Shift+Enter should not have caused reach the backend before the count
        // is compared with zero.
        pumpEvents();
        QCOMPARE(r.posts().size(), 0);
        QCOMPARE(r.state()->composerText(), QStringLiteral("Chao\nca nhom"));
        QTest::keyClick(window, Qt::Key_Return);
        QVERIFY(r.sent(1));
        QCOMPARE(r.posts().first().json()->at("text").as_string(), "Chao\nca nhom");
        QVERIFY2(r.h.errors().isEmpty(), qPrintable(r.h.errors()));
    }

    // A send passes only on a receipt that proves exactly what was sent; a refused one keeps the
    // draft and its local id for the retry.
    void receipt_data()
    {
        // Names the one part of the receipt that is spoiled; empty leaves it intact. One fault per
        // row shows that each part is checked by itself.
        QTest::addColumn<QString>("breaks");
        QTest::newRow("accepted") << QString();
        QTest::newRow("status 202") << QStringLiteral("status");
        QTest::newRow("another author") << QStringLiteral("author");
        QTest::newRow("changed text") << QStringLiteral("text");
        QTest::newRow("no local id echo") << QStringLiteral("local");
        QTest::newRow("another branch's proof") << QStringLiteral("branch");
        QTest::newRow("unexpected reply") << QStringLiteral("reply");
    }

    void receipt()
    {
        QFETCH(QString, breaks);
        Room r;
        // Starts from the correct message and proof the server made and changes a single thing in
        // them. The status has to be set here because the server's own 201 is skipped.
        r.server.sendAnswer = [breaks](json::object m, json::object meta) {
            int status = 201;
            if (breaks == u"status")
                status = 202;
            else if (breaks == u"author")
                m["author_id"] = "8";
            else if (breaks == u"text")
                m["text"] = "Chào";
            else if (breaks == u"local")
                meta.erase("local_id");
            else if (breaks == u"branch")
                meta["branch_internal_branch_id"] = 13;
            else if (breaks == u"reply")
                m["reply_to_id"] = "1002";
            Response answer = Response::json(json::object{{"ok", true}, {"data", m}, {"meta", meta}});
            answer.status = status;
            return answer;
        };
        QVERIFY2(r.load(), qPrintable(r.h.errors()));
        QVERIFY(r.ready(3));
        // Taken before the send, so the page read that follows an accepted message can be told
        // from the earlier ones.
        const int loads = int(r.gets().size());
        // The spaces around the text tell two things apart: the request must carry it trimmed,
        // while a refused send must leave the field exactly as typed.
        r.state()->composerEdited(QStringLiteral("  Chào chi nhánh  "));
        r.state()->send();
        QVERIFY(r.sent(1));
        const json::value body = *r.posts().first().json();
        QCOMPARE(body.at("text").as_string(), "Chào chi nhánh");
        QVERIFY(!body.as_object().contains("reply_to_id"));
        QCOMPARE(r.posts().first().header("X-VUR-Branch-Internal-Scope"), QByteArray("12"));
        if (breaks.isEmpty()) {
            QCOMPARE(r.state()->sendError(), QString());
            QCOMPARE(r.state()->composerText(), QString());
            // An accepted message makes the room read its page again, which brings the message in
            // from the server.
            QVERIFY(pumpUntil([&] { return r.gets().size() > loads; }));
            return;
        }
        QCOMPARE(r.state()->sendError(), refusedReceipt);
        QCOMPARE(r.state()->composerText(), QStringLiteral("  Chào chi nhánh  "));
        // Sends the untouched draft a second time. The same local id names it as the same message,
        // although the server may have stored the first one already.
        r.state()->send();
        QVERIFY(r.sent(2));
        QCOMPARE(Room::localIdOf(r.posts().at(1)), Room::localIdOf(r.posts().at(0)));
        // Another text is another message.
        r.state()->composerEdited(QStringLiteral("Chào lần nữa"));
        // This send is refused as well, as the answer is still spoiled; what counts is that the
        // edited text got a new local id.
        r.state()->send();
        QVERIFY(r.sent(3));
        QVERIFY(Room::localIdOf(r.posts().at(2)) != Room::localIdOf(r.posts().at(0)));
    }

    // The file goes as a multipart part; a receipt naming another file keeps the draft.
    void sendWithAFile()
    {
        Room r;
        QFile file(r.files.filePath(QStringLiteral("so-do.png")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(512, 'p'));
        file.close();
        r.picked = file.fileName();
        bool otherFile = true;
        // The flag is captured by reference, so the test can switch from a spoiled receipt to a
        // correct one between two sends.
        r.server.sendAnswer = [&otherFile](json::object m, json::object meta) {
            // The send has one file part, so the echoed list has exactly this entry to rename.
            if (otherFile)
                m["attachments"].as_array().at(0).as_object()["name"] = "khac.png";
            Response answer = Response::json(json::object{{"ok", true}, {"data", m}, {"meta", meta}});
            answer.status = 201;
            return answer;
        };
        QVERIFY2(r.load(), qPrintable(r.h.errors()));
        QVERIFY(r.ready(3));
        r.state()->pickMedia();
        QVERIFY(pumpUntil([&] { return r.state()->draftName() == u"so-do.png"; }));
        r.state()->send();
        QVERIFY(r.sent(1));
        const QList<vudar::testing::MultipartPart> parts = r.posts().first().multipartParts();
        // Name and size are both compared: the 512 bytes show that the whole file went out, under
        // its own name.
        QVERIFY(std::any_of(parts.cbegin(), parts.cend(), [](const vudar::testing::MultipartPart &p) {
            return p.name == u"file" && p.fileName == u"so-do.png" && p.body.size() == 512;
        }));
        QCOMPARE(r.state()->sendError(), refusedReceipt);
        QCOMPARE(r.state()->draftName(), QStringLiteral("so-do.png"));
        // From here the server echoes the true file name, and the draft kept from the refused send
        // goes through without picking the file again.
        otherFile = false;
        r.state()->send();
        QVERIFY(r.sent(2));
        QCOMPARE(r.state()->sendError(), QString());
        QCOMPARE(r.state()->draftName(), QString());
        // A user's own file stays where it was.
        QVERIFY(QFile::exists(r.picked));
    }

    // A room closed while its voice clip is being sent removes the recording once the send ends.
    void closedMidSendDiscardsTheVoiceClip()
    {
        Room r;
        // The clip is put in the voice folder below the directory that the lambda given to
        // fromNative() returns, where recordings are expected.
        QDir(r.files.path()).mkpath(VoiceClip::folderName);
        const QString clipPath = r.files.filePath(VoiceClip::folderName + QStringLiteral("/zoz-voice-1.m4a"));
        QFile file(clipPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The size agrees with the bytes value in the clip's description below, 2048 in both.
        file.write(QByteArray(2048, 'a'));
        file.close();
        const QString folder = r.files.path();
        const std::optional<VoiceClip> clip = VoiceClip::fromNative(
            QVariantMap{{QStringLiteral("path"), clipPath}, {QStringLiteral("duration_ms"), 1500},
                        {QStringLiteral("bytes"), 2048}, {QStringLiteral("mime_type"), VoiceClip::mimeType}},
            [folder] { return folder; });
        QVERIFY(clip);
        QVERIFY2(r.load(), qPrintable(r.h.errors()));
        QVERIFY(r.ready(3));
        // The path and the clip go together: with pickedClip set, the draft is a recording the
        // room may delete, unlike the user's own file in sendWithAFile.
        r.picked = clipPath;
        r.pickedClip = clip;
        r.state()->pickMedia();
        QVERIFY(pumpUntil([&] { return !r.state()->draftName().isEmpty(); }));
        // Keeps the POST without an answer, so the room can be closed while the send is still
        // running.
        std::shared_ptr<DeferredResponse> held = r.g.backend.hold("POST", branchRoomPath);
        r.state()->send();
        // Without this wait the page could be deleted before the request went out, and the test
        // would cover an unsent draft instead.
        QVERIFY(held->waitForRequest());
        // Deletes the page and with it the room, as leaving the screen would.
        delete r.h.rootItem();
        // The held answer is not given at any point, so the removal cannot depend on a receipt
        // coming back.
        QVERIFY(pumpUntil([&] { return !QFile::exists(clipPath); }));
    }

    // The field takes at most 4,000 characters, whatever is pasted into it.
    void fieldTakesAtMostFourThousandCharacters()
    {
        Room r;
        QVERIFY2(r.load(), qPrintable(r.h.errors()));
        QVERIFY(r.ready(3));
        QQuickItem *field = r.h.find(QStringLiteral("branchComposerField"));
        QVERIFY(field);
        // Sets the text in one go, the way a paste does and unlike typing, one character over the
        // limit.
        field->setProperty("text", QString(4001, u'a'));
        QVERIFY(pumpUntil([&] { return field->property("text").toString().size() == 4000; }));
        // The state has to hold the shortened text as well, since that is what a send would take.
        QCOMPARE(r.state()->composerText(), QString(4000, u'a'));
    }

    // Nothing to send, or more than 4,000 code points: the press does nothing and the text stays.
    void silentRefusals_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("sends");
        QTest::newRow("spaces") << QStringLiteral("   ") << false;
        QTest::newRow("4001 code points") << QString(4001, u'a') << false;
        QString astral;
        // Each of these characters takes two UTF-16 units, so 4,000 of them have a QString size of
        // 8,000. The row shows that the limit counts code points: a check on size() would refuse
        // it.
        for (int i = 0; i < 4000; ++i)
            astral += QString::fromUcs4(U"😀", 1);
        QTest::newRow("4000 code points in 8000 units") << astral << true;
        QTest::newRow("4001 astral code points") << astral + QString::fromUcs4(U"😀", 1) << false;
    }

    void silentRefusals()
    {
        QFETCH(QString, text);
        QFETCH(bool, sends);
        Room r;
        QVERIFY2(r.load(), qPrintable(r.h.errors()));
        QVERIFY(r.ready(3));
        // Goes straight to the state, past the field, whose own limit would otherwise cut the long
        // texts first.
        r.state()->composerEdited(text);
        r.state()->send();
        if (sends) {
            QVERIFY(r.sent(1));
            return;
        }
        // Checked right after the call, so the refusal is decided before a send starts and not by
        // the server.
        QVERIFY(!r.state()->sending());
        pumpEvents();
        QCOMPARE(r.posts().size(), 0);
        QCOMPARE(r.state()->composerText(), text);
        // A silent refusal leaves no message behind either, unlike a refused receipt, which sets
        // an error.
        QCOMPARE(r.state()->sendError(), QString());
    }

    // The poll's first tick comes 30 s after scheduling; a burst of hints costs one fetch a second.
    void pollAndWake()
    {
        Room r;
        QVERIFY2(r.load(), qPrintable(r.h.errors()));
        QVERIFY(r.ready(3));
        // The hints must come after the room has begun to listen, or the burst would not test the
        // wake.
        QVERIFY(pumpUntil([&] { return r.state()->listeningToHints(); }));
        // The one load from opening the page; the counts below build on it.
        QCOMPARE(r.gets().size(), 1);
        for (int i = 0; i < 10; ++i)
            r.hints->add(i + 1);
        // The ten hints came at 0 s. Nothing is fetched at 999 ms; at 1,000 ms a single fetch
        // answers for the whole burst.
        r.clock->advance(std::chrono::milliseconds(999));
        pumpEvents();
        QCOMPARE(r.gets().size(), 1);
        r.clock->advance(std::chrono::milliseconds(1));
        QVERIFY(pumpUntil([&] { return r.gets().size() == 2 && r.state()->writable(); }));
        // The clock now stands at 29 s, one second short of the poll.
        r.clock->advance(seconds(28));
        pumpEvents();
        QCOMPARE(r.gets().size(), 2);
        // At 30 s the poll fetches. The fetch at 1 s did not push it back, or the third one would
        // come at 31 s.
        r.clock->advance(seconds(1));
        QVERIFY(pumpUntil([&] { return r.gets().size() == 3; }));
    }

    // A hint that meets a running fetch looks again after 1 s, twice, and is then dropped.
    void wakeUnderARunningFetch_data()
    {
        // The second in which the running fetch is over, counted from the hint. With looks at 1, 2
        // and 3 s, a fetch over before the look at 3 s is still followed by another, while one
        // that lasts beyond it is not.
        QTest::addColumn<int>("fetchSeconds");
        QTest::addColumn<bool>("fetchesAgain");
        QTest::newRow("ends before the second look") << 2 << true;
        QTest::newRow("ends before the third look") << 3 << true;
        QTest::newRow("outlasts the looks") << 4 << false;
    }

    void wakeUnderARunningFetch()
    {
        QFETCH(int, fetchSeconds);
        QFETCH(bool, fetchesAgain);
        Room r;
        QVERIFY2(r.load(), qPrintable(r.h.errors()));
        QVERIFY(r.ready(3));
        QVERIFY(pumpUntil([&] { return r.state()->listeningToHints(); }));
        auto held = std::make_shared<DeferredResponse>();
        // Applies to the next GET of the room, so the refresh below hangs until the test answers
        // it; later reads get the normal page again.
        r.g.backend.queue("GET", branchRoomPath, Response::later(held));
        r.state()->refresh();
        // The hint must meet a fetch that is really under way, so wait until the request is at the
        // backend.
        QVERIFY(held->waitForRequest());
        r.hints->add(1);
        // Moves to one second before the value of the row. With 3 the looks at 1 s and 2 s find
        // the fetch running; with 4 the look at 3 s does too.
        for (int second = 1; second < fetchSeconds; ++second) {
            r.clock->advance(seconds(1));
            pumpEvents();
        }
        held->respond(r.server.page(*held->request(), 12));
        QVERIFY(pumpUntil([&] { return !r.state()->pagePresent() || r.state()->writable(); }));
        // The load from opening and the refresh: the end of the fetch does not itself start
        // another.
        QCOMPARE(r.gets().size(), 2);
        // For the rows 2 and 3 this second brings the next look, which finds the room idle and
        // fetches. For the row 4 no look is left.
        r.clock->advance(seconds(1));
        pumpEvents();
        if (fetchesAgain)
            QVERIFY(pumpUntil([&] { return r.gets().size() == 3; }));
        else
            QCOMPARE(r.gets().size(), 2);
        // In both outcomes the wake is over: nothing stays scheduled that could fetch later.
        QVERIFY(!r.state()->waking());
    }

    // An administrator picks a branch, switches to another; the room of the first is gone with
    // its answers, and every request names the branch chosen.
    void adminSwitchesBranch()
    {
        Room r(adminCapabilities(), TestUser{QStringLiteral("7"), QStringLiteral("1"), QStringLiteral("admin"), QStringLiteral("admin")});
        QVERIFY2(r.load(adminView), qPrintable(r.h.errors()));
        BranchAdminState *admin = r.h.find(QStringLiteral("branchInternalAdmin"))->property("state").value<BranchAdminState *>();
        QVERIFY(pumpUntil([&] { return admin->branches()->rowCount() == 2; }));
        // The list of branches is asked for before a branch is chosen, so it carries no scope.
        QVERIFY(r.g.backend.requestsTo(api(QStringLiteral("/internal/chat/branches")), "GET").first().header("X-VUR-Branch-Internal-Scope").isEmpty());
        admin->select(0);
        QVERIFY(r.ready(3));
        QCOMPARE(r.gets().last().header("X-VUR-Branch-Internal-Scope"), QByteArray("12"));
        // Becomes null when the first room is deleted, which the wait below uses to see that the
        // picker let go of it.
        QPointer<BranchRoomState> first = r.state();

        auto held = std::make_shared<DeferredResponse>();
        // Leaves a read of branch 12 open across the switch, to answer it once branch 13 is on
        // show.
        r.g.backend.queue("GET", branchRoomPath, Response::later(held));
        // A draft for branch 12, which must not turn up in the composer of branch 13.
        first->composerEdited(QStringLiteral("Bản nháp"));
        first->refresh();
        QVERIFY(held->waitForRequest());
        QVERIFY(r.click(QStringLiteral("branchChangeBranch")));
        // The picker lets go of the room it showed (deleted on the event loop's next turn).
        QVERIFY(pumpUntil([&] {
            // Deferred deletes may stay pending while events are pumped from inside the test
            // function, so they are delivered here by hand.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return first.isNull();
        }));
        admin->select(1);
        QVERIFY(r.ready(2));
        QCOMPARE(r.gets().last().header("X-VUR-Branch-Internal-Scope"), QByteArray("13"));
        QCOMPARE(r.state()->composerText(), QString());
        // The late answer holds the three messages of branch 12. Had the new room taken it, the
        // checks below would find other ids and another count.
        held->respond(r.server.page(*held->request(), 12));
        pumpEvents();
        const QList<InternalMessage> shown = r.state()->timeline();
        QCOMPARE(shown.size(), 2);
        // The timeline runs oldest first, the reverse of the rows in messages(), so the first
        // entry is 2001.
        QCOMPARE(shown.first().id, QStringLiteral("2001"));
        QVERIFY2(r.h.errors().isEmpty(), qPrintable(r.h.errors()));
    }

    // The message a notification names, fetched fresh; only the session that received it sees it.
    void messageDetail_data()
    {
        // The column stored says how the message on the server is altered before the page opens,
        // and mode which of the three outcomes the page must reach. The shown text is compared for
        // the outcomes loaded and failed.
        QTest::addColumn<QString>("messageId");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("owner");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("shown");
        QTest::newRow("message") << QStringLiteral("1002") << QString() << true << QStringLiteral("loaded") << QStringLiteral("Tin 1002");
        QTest::newRow("recalled") << QStringLiteral("1002") << QStringLiteral("recalled") << true << QStringLiteral("loaded")
                                  << QStringLiteral("Tin nhắn đã thu hồi.");
        QTest::newRow("attachment only") << QStringLiteral("1002") << QStringLiteral("empty") << true << QStringLiteral("loaded")
                                         << QStringLiteral("Tin nhắn đính kèm.");
        QTest::newRow("gone") << QStringLiteral("1002") << QStringLiteral("gone") << true << QStringLiteral("failed")
                              << QStringLiteral("Tin nhắn không còn khả dụng trong chi nhánh.");
        // This id and the next one are refused for their form, before a request is made, although
        // 01002 would read as an existing message if taken as a number.
        QTest::newRow("leading zero") << QStringLiteral("01002") << QString() << true << QStringLiteral("unavailable") << QString();
        QTest::newRow("19 digits") << QStringLiteral("1000000000000000000") << QString() << true << QStringLiteral("unavailable")
                                   << QString();
        QTest::newRow("another session") << QStringLiteral("1002") << QString() << false << QStringLiteral("unavailable") << QString();
    }

    void messageDetail()
    {
        QFETCH(QString, messageId);
        QFETCH(QString, stored);
        QFETCH(bool, owner);
        QFETCH(QString, mode);
        QFETCH(QString, shown);
        Room r;
        // A reference into the server's map, so the changes below are what the page will fetch.
        json::object &m = r.server.rooms[12][1002];
        if (stored == u"recalled")
            m["recalled_at"] = "2026-01-01T00:00:00Z";
        else if (stored == u"empty")
            m["text"] = "";
        else if (stored == u"gone")
            r.server.rooms[12].remove(1002);
        const QVariantMap target{{QStringLiteral("branchId"), 12}, {QStringLiteral("messageId"), messageId}};
        // A null session stands for a notification that another session received.
        const QVariant session = owner ? QVariant::fromValue(r.session) : QVariant::fromValue(AuthSessionPtr());
        QVERIFY2(r.load(detailView, {{QStringLiteral("session"), session}, {QStringLiteral("target"), target}}), qPrintable(r.h.errors()));
        BranchMessageDetailState *detail =
            r.h.find(QStringLiteral("branchInternalMessageDetail"))->property("state").value<BranchMessageDetailState *>();
        QVERIFY(pumpUntil([&] { return detail->mode() == mode; }));
        if (mode == u"unavailable") {
            pumpEvents();
            // The refusal happens on the device: no room page was asked for, even after the
            // pending events ran.
            QCOMPARE(r.gets().size(), 0);
            return;
        }
        const RecordedRequest get = r.gets().first();
        // Asks for one message after 1001, which is exactly 1002. If that is gone the server
        // answers with 1003, and the page must see the other id and report the message as no
        // longer available.
        QCOMPARE(get.queryValue(QStringLiteral("after_id")), QStringLiteral("1001"));
        QCOMPARE(get.queryValue(QStringLiteral("limit")), QStringLiteral("1"));
        QVERIFY(get.header("X-VUR-Branch-Internal-Scope").isEmpty());
        if (mode == u"loaded")
            QCOMPARE(detail->body(), shown);
        else
            QCOMPARE(detail->failure().value<widgets::PanelError>().message, shown);
    }

    // The room's task list pages past its first page, merging a repeated task in place, and offers
    // "Giao việc" only to someone who may write in the room.
    void taskListPagesAndCreates_data()
    {
        QTest::addColumn<bool>("writes");
        QTest::newRow("writer") << true;
        QTest::newRow("reader") << false;
    }

    void taskListPagesAndCreates()
    {
        QFETCH(bool, writes);
        // Overrides the write right alone; reading and tasks stay granted, so the reader can still
        // open the list.
        Room r(branchCapabilities(12, {{"branch_internal_write", writes}}));
        const auto taskJson = [](const char *id, const char *title) {
            return json::object{{"id", id}, {"branch_internal_branch_id", 12}, {"title", title}, {"status", "todo"}, {"progress", 0}};
        };
        // Replaces the single-task list of the fixture with two pages chosen by before_id. The
        // lambda refers to locals of the test, which live as long as the requests do.
        r.g.backend.on("GET", branchTasksPath, [&](const RecordedRequest &q) {
            json::object m = r.server.meta(12);
            json::array data;
            if (q.queryValue(QStringLiteral("before_id")) == u"299") {
                // Task 299 is repeated with a new title. Two rows and two more with one in common
                // make three, and the later title must win.
                data = {taskJson("299", "Gọi lại ứng viên"), taskJson("298", "Hẹn phỏng vấn")};
                m["has_more"] = false;
            } else {
                data = {taskJson("300", "Đăng tin"), taskJson("299", "Gọi ứng viên")};
                m["has_more"] = true;
                m["next_before_id"] = "299";
            }
            return Response::json(json::object{{"ok", true}, {"data", data}, {"meta", m}});
        });
        QVERIFY2(r.load(), qPrintable(r.h.errors()));
        // Waits for the rows and not with ready(), which also asks for the right to write that the
        // reader lacks.
        QVERIFY(pumpUntil([&] { return r.state() && r.state()->messages()->rowCount() == 3; }));
        QVERIFY(r.click(QStringLiteral("branchOpenTasks")));
        QVERIFY(pumpUntil([&] { return r.h.find(QStringLiteral("task:299")) != nullptr; }));
        QObject *list = r.h.findObject(QStringLiteral("tasksList"));
        QVERIFY(list);
        QCOMPARE(list->property("count").toInt(), 2);
        QVERIFY(r.click(QStringLiteral("tasksMore")));
        QVERIFY(pumpUntil([&] { return list->property("count").toInt() == 3; }));
        // The value comes from next_before_id of the first page, so the list pages by what the
        // server said.
        QCOMPARE(r.g.backend.requestsTo(branchTasksPath, "GET").last().queryValue(QStringLiteral("before_id")), QStringLiteral("299"));
        QCOMPARE(r.h.find(QStringLiteral("task:299"))->property("title").toString(), QStringLiteral("Gọi lại ứng viên"));
        // The last page has no more to offer; the button may be hidden or gone altogether, and
        // both count.
        QVERIFY(pumpUntil([&] { return !r.h.find(QStringLiteral("tasksMore")) || !r.h.find(QStringLiteral("tasksMore"))->isVisible(); }));
        QQuickItem *create = r.h.find(QStringLiteral("tasksCreate"));
        QVERIFY(create);
        QCOMPARE(create->isVisible(), writes);
        if (writes) {
            // The button must also lead somewhere: it opens the composer for a new task.
            QVERIFY(r.click(QStringLiteral("tasksCreate")));
            QVERIFY(pumpUntil([&] { return r.h.find(QStringLiteral("internalTaskComposer")) != nullptr; }));
        }
        QVERIFY2(r.h.errors().isEmpty(), qPrintable(r.h.errors()));
    }

    // A branch sheet whose task right drops for a moment (its own refused write has the rights read
    // again) shows the locked panel only while the right is withheld, with its edits kept.
    void taskSheetComesBackWithItsRight()
    {
        Room r;
        QVERIFY2(r.load(), qPrintable(r.h.errors()));
        QVERIFY(pumpUntil([&] { return r.state() && r.state()->messages()->rowCount() == 3; }));
        QVERIFY(r.click(QStringLiteral("branchOpenTasks")));
        QVERIFY(pumpUntil([&] { return r.h.find(QStringLiteral("task:88")) != nullptr; }));
        // The locked panel is part of the open sheet from the start and merely hidden. The test
        // holds on to this one item, so it follows the same sheet through the loss and the return
        // of the right.
        QQuickItem *locked = nullptr;
        QVERIFY(pumpUntil([&] { return (locked = r.h.find(QStringLiteral("internalOwnerLocked"))) != nullptr; }));
        QVERIFY(!locked->isVisible());
        // The answer is changed first and the provider invalidated after it, so the read this
        // causes finds the right withdrawn.
        r.g.answerCapabilities(branchCapabilities(12, {{"branch_internal_tasks", false}}));
        r.g.container->invalidate(mobileCapabilitiesProvider);
        QVERIFY(pumpUntil([&] { return locked->isVisible(); }));
        r.g.answerCapabilities(branchCapabilities());
        r.g.container->invalidate(mobileCapabilitiesProvider);
        QVERIFY(pumpUntil([&] { return !locked->isVisible(); }));
        // The task row is on show again without the list having been opened a second time.
        QVERIFY(r.h.find(QStringLiteral("task:88"))->isVisible());
    }

    // A task list refused with 403 has the rights read again; with the task right gone the sheet
    // shows its locked panel.
    void refusedTaskListLocksWhenTheRightIsGone()
    {
        Room r;
        QVERIFY2(r.load(), qPrintable(r.h.errors()));
        QVERIFY(pumpUntil([&] { return r.state() && r.state()->messages()->rowCount() == 3; }));
        const QString capabilitiesPath = api(QStringLiteral("/users/me/capabilities"));
        // Counted before the list is opened, so the one read that the refusal causes stands out.
        const qsizetype reads = r.g.backend.requestsTo(capabilitiesPath, "GET").size();
        r.g.backend.on("GET", branchTasksPath,
                       Response::json(json::object{{"ok", false}, {"message", "Không có quyền."}}, 403));
        // Set without invalidating the provider: the room still believes it has the task right and
        // opens the sheet. The 403 of the list is what makes it ask again.
        r.g.answerCapabilities(branchCapabilities(12, {{"branch_internal_tasks", false}}));
        QVERIFY(r.click(QStringLiteral("branchOpenTasks")));
        // Exactly one more read: the refusal must not lead to a row of them.
        QVERIFY(pumpUntil([&] { return r.g.backend.requestsTo(capabilitiesPath, "GET").size() == reads + 1; }));
        QQuickItem *locked = nullptr;
        QVERIFY(pumpUntil([&] { return (locked = r.h.find(QStringLiteral("internalOwnerLocked"))) && locked->isVisible(); }));
    }

    // A pushed branch task opens only after a fresh capability read grants tasks in that branch.
    void taskNotification_data()
    {
        // The capabilities the server gives when the notification is opened; the room itself was
        // loaded with the full rights of branch 12.
        QTest::addColumn<json::object>("fresh");
        QTest::addColumn<bool>("opens");
        QTest::newRow("granted") << branchCapabilities() << true;
        QTest::newRow("moved to another branch") << branchCapabilities(13) << false;
        QTest::newRow("tasks withdrawn") << branchCapabilities(12, {{"branch_internal_tasks", false}}) << false;
    }

    void taskNotification()
    {
        QFETCH(json::object, fresh);
        QFETCH(bool, opens);
        Room r;
        QVERIFY2(r.load(), qPrintable(r.h.errors()));
        QVERIFY(r.ready(3));
        const qsizetype reads = r.g.backend.requestsTo(api(QStringLiteral("/users/me/capabilities")), "GET").size();
        // The graph keeps the rights it has already read, so this answer is seen by a fresh read
        // and not by the cached value. Opening on the cached rights would let the two refused rows
        // through.
        r.g.answerCapabilities(fresh);
        // Names task 88 of branch 12. The row that moved the user to branch 13 is refused for the
        // branch, although tasks are granted there.
        InternalNotificationTarget target{std::nullopt, QStringLiteral("88"), 12};
        // The task is kept so that the refused rows can wait for its end; for the granted row the
        // open sheet is the sign to go on.
        auto opening = internal::openBranchTaskNotificationDetail(r.h.find(QStringLiteral("branchInternalRoom")), r.handle.get(),
                                                                   r.session, target);
        const QString taskPath = branchTasksPath + QStringLiteral("/88");
        if (opens) {
            QVERIFY(pumpUntil([&] { return r.h.find(QStringLiteral("internalTaskDetail")) != nullptr; }));
            // The sheet's gate watches the branch's task right, not the company room's.
            QQuickItem *progress = nullptr;
            QVERIFY(pumpUntil([&] { return (progress = r.h.find(QStringLiteral("taskProgress"))) && progress->isVisible(); }));
            QCOMPARE(progress->property("text").toString(), QStringLiteral("Tiến độ 40%"));
            // The task is read under the branch that the notification named, in the scope header.
            QCOMPARE(r.g.backend.requestsTo(taskPath, "GET").first().header("X-VUR-Branch-Internal-Scope"), QByteArray("12"));
        } else {
            // Waits for the opening to finish first; checking at once would find no request simply
            // because the capabilities were still being read.
            QVERIFY(pumpUntil([&] { return opening.isReady(); }));
            QCOMPARE(r.g.backend.requestsTo(taskPath, "GET").size(), 0);
            QVERIFY(!r.h.find(QStringLiteral("internalTaskDetail")));
        }
        // One read per opening in the granted and the refused rows alike, so the decision rests on
        // a fresh answer without asking twice.
        QCOMPARE(r.g.backend.requestsTo(api(QStringLiteral("/users/me/capabilities")), "GET").size(), reads + 1);
    }
};

QTEST_MAIN(BranchRoomPageTest)
#include "branch_room_page_test.moc"
