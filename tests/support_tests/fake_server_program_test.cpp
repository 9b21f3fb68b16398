// The fake server program as the application meets it: started as a process on a free port, then signed
// in to and read through the production repositories, REST client and realtime client.

#include "core/models/mobile_capabilities.h"
#include "core/network/mobile_capabilities_read.h"
#include "core/network/realtime_client.h"
#include "core/repositories/auth_repository.h"
#include "core/repositories/inbox_repository.h"
#include "core/repositories/insights_repository.h"
#include "core/repositories/lead_repository.h"
#include "core/storage/in_memory_secure_storage.h"
#include "core/storage/local_database.h"
#include "support/fake_server/demo_data.h"
#include "support/wait_for_task.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <memory>

using namespace vudar;
using vudar::testing::waitForTask;
namespace json = boost::json;

namespace {

// Used by each account that these tests sign in. signInPaths also tries it with a small first
// letter, which has to be refused.
const QString kPassword = QStringLiteral("Demo@2024");

// The program on a free port, stopped when this goes.
class ServerProcess {
public:
    explicit ServerProcess(QStringList arguments = {})
    {
        // Kept apart, error output cannot slip in front of the line that announces the address,
        // and it can be added to the failure text below.
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        // Port 0 lets the system pick a free port, so several servers can run side by side. The
        // port is known only from the program's first output line, hence the wait for it.
        m_process.start(QStringLiteral(VUDAR_FAKE_SERVER_PATH), QStringList{QStringLiteral("--port"), QStringLiteral("0")} + arguments);
        (void)QTest::qWaitFor([this] { return m_process.canReadLine() || m_process.state() == QProcess::NotRunning; }, 30000);
        // If the program ends or 30 seconds pass without a line, this is empty. The match then
        // fails, base stays invalid and failure takes what was written to the error channel.
        // Nothing is thrown: whoever creates the object has to check base.
        const QString first = QString::fromUtf8(m_process.readLine()).trimmed();
        static const QRegularExpression listening(QStringLiteral("^fake_server listening on (http://127\\.0\\.0\\.1:[0-9]+)$"));
        const QRegularExpressionMatch match = listening.match(first);
        if (match.hasMatch())
            base = QUrl(match.captured(1));
        else
            failure = first + QString::fromUtf8(m_process.readAllStandardError());
    }
    ~ServerProcess()
    {
        // The program gets 5 seconds to end by itself before it is killed. The last wait lets a
        // killed process be collected before QProcess is destroyed; after a normal end it returns
        // at once.
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }

    bool running() const { return m_process.state() == QProcess::Running; }
    // The path must start with a slash, so that it counts from the server's root when it is
    // resolved against base.
    QUrl url(const QString &path) const { return base.resolved(QUrl(path)); }

    // A request straight to the server, outside the application's client; the answer's body as JSON.
    json::value call(const QByteArray &method, const QString &path, const QByteArray &body = {},
                     const QList<std::pair<QByteArray, QByteArray>> &headers = {}, int *status = nullptr)
    {
        QNetworkRequest request(url(path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        for (const auto &[name, value] : headers)
            request.setRawHeader(name, value);
        // The caller owns the reply, so the unique_ptr frees it on every way out.
        std::unique_ptr<QNetworkReply> reply(m_network.sendCustomRequest(request, method, body));
        // Waiting this way runs the event loop, without which the reply would make no progress.
        // After 20 seconds the request is aborted, and the status then reads 0 if no answer had
        // begun, because the missing attribute converts to 0.
        if (!QTest::qWaitFor([&reply] { return reply->isFinished(); }, 20000))
            reply->abort();
        if (status)
            *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // The body is kept for any status and before it is parsed, so a refusal's JSON can be read
        // and an HTML page is still available through lastBody().
        m_lastBody = reply->readAll();
        boost::system::error_code error;
        // A body that is not JSON, an empty one included, comes back as a JSON null and not as an
        // exception.
        json::value value = json::parse(m_lastBody.toStdString(), error);
        return error ? json::value() : value;
    }
    // The reference shows the latest answer only: the next call() replaces its contents.
    const QByteArray &lastBody() const { return m_lastBody; }

    QUrl base;
    QString failure;

private:
    QProcess m_process;
    QNetworkAccessManager m_network;
    QByteArray m_lastBody;
};

// One person on one device: the authentication client and, once signed in, the signed-in client.
struct Account {
    // The realtime address is the REST one with "http:" replaced by "ws:", so both clients reach
    // the same port. Only the authentication client exists at this point; client and database stay
    // null until useSession().
    explicit Account(const ServerProcess &server)
        : store(storage, BackendProfile::company),
          config(AppConfig::forTesting(server.url(QStringLiteral("/api/v1")),
                                       QUrl(server.url(QStringLiteral("/api/v1/realtime")).toString().replace(QStringLiteral("http:"), QStringLiteral("ws:"))),
                                       BackendProfile::company)),
          auth(std::make_shared<ApiClient>(config, store, ApiClientOptions::authentication())), repository(auth, store)
    {
    }

    // Three outcomes: a session, which also sets up the signed-in client; a request for the second
    // factor, which leaves session null; or an ApiFailure thrown through waitForTask to the
    // caller.
    PasswordSignInResult signIn(const QString &login, const QString &mfa = {}, const QString &password = kPassword)
    {
        PasswordSignInResult result = waitForTask(repository.signInWithPassword(login, mfa, password));
        if (result.session)
            useSession(result.session);
        return result;
    }
    void useSession(AuthSessionPtr signedIn)
    {
        // The argument is moved from here, so the lines below have to read the member. Client and
        // database take the same principal namespace, which ties both to the person who signed in.
        session = std::move(signedIn);
        client = std::make_shared<ApiClient>(config, store, ApiClientOptions::signedIn(session->principalNamespace()));
        database = std::make_shared<LocalDatabase>(store, session->principalNamespace());
    }
    // Each call makes a new repository over the same client, database, store and directory. It
    // needs a completed sign-in, since client and database are null before that.
    InboxRepository inbox() { return InboxRepository(client, database, store, files.path()); }

    // Members are initialised in the order they stand here, whatever the constructor's list says:
    // the store needs storage, the authentication client needs config and store, and the
    // repository needs that client and the store. Moving one ahead of what it uses would hand over
    // an unready object.
    std::shared_ptr<InMemorySecureStorage> storage = std::make_shared<InMemorySecureStorage>();
    SecureTokenStore store;
    AppConfig config;
    std::shared_ptr<ApiClient> auth;
    AuthRepository repository;
    AuthSessionPtr session;
    std::shared_ptr<ApiClient> client;
    std::shared_ptr<LocalDatabase> database;
    // The directory and its contents are deleted together with the account, so repositories made
    // by inbox() should not be used after it.
    QTemporaryDir files;
};

ConversationQuery mine()
{
    ConversationQuery query;
    query.filter = QStringLiteral("mine");
    return query;
}

// A conversation of the page that can still be written to (Messenger closes 24 hours after the customer).
Conversation writable(const ConversationPage &page)
{
    // The first match is taken. A facebook conversation without a reply window counts as closed,
    // just like an expired one, while other connectors are accepted without looking at a window.
    for (const Conversation &c : page.items) {
        if (c->connectorKey != u"facebook" || (c->messengerWindow && c->messengerWindow->state != MessengerWindowState::expired))
            return c;
    }
    return {};
}

// Turns a refusal into its message so that it can be compared in one line. Only ApiFailure is
// caught; other exceptions go on and fail the test. If nothing is thrown, the marker returned
// matches none of the expected messages.
QString failureOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const ApiFailure &failure) {
        return failure.message();
    }
    return QStringLiteral("<no failure>");
}

} // namespace

// One server process serves nearly all the tests, so what one changes, such as a sent message, a
// read mark or a lead's stage, is still there for the next. Each test signs in with a new Account,
// so storage and tokens on the client side start empty.
class FakeServerProgramTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ServerProcess> server;

private slots:
    // When this fails, Qt Test skips the other tests, so they never run against an invalid
    // address. The message shows what the program printed instead of its address.
    void initTestCase()
    {
        server = std::make_unique<ServerProcess>();
        QVERIFY2(server->base.isValid(), qPrintable(server->failure));
    }
    void cleanupTestCase() { server.reset(); }

    void signsInAndReadsTheFirstConversationPage()
    {
        Account staff(*server);
        const PasswordSignInResult result = staff.signIn(QStringLiteral("nhanvien"));
        QVERIFY(result.session);
        QCOMPARE(result.session->user().id, QStringLiteral("7"));
        QCOMPARE(result.session->user().role, UserRole::employee);
        // The session handed back and the one saved in the store must carry the same token, as
        // later requests and a restart rely on the stored one.
        QCOMPARE(waitForTask(staff.store.readSession())->accessToken(), result.session->accessToken());

        const ConversationPage first = waitForTask(staff.inbox().conversationsPage(mine(), QStringLiteral("assigned")));
        QCOMPARE(first.items.size(), 60);
        QVERIFY(first.nextCursor);
        QVERIFY(first.filterCounts.contains("all"));
        QSet<QString> ids;
        for (const Conversation &c : first.items) {
            QCOMPARE(c->assignedUserId, std::optional<QString>(QStringLiteral("7")));
            // "Khách hàng" is only the Vietnamese word for a customer, so a row bearing it as the
            // name does not count as having a name.
            QVERIFY2(c->customerName != u"Khách hàng" && c->lastMessage, qPrintable(c->id));
            ids.insert(c->id);
        }
        // Rows run from newest to oldest. Equal times pass, so ties do not fail the test.
        for (qsizetype i = 1; i < first.items.size(); ++i)
            QVERIFY(first.items[i - 1]->updatedAt >= first.items[i]->updatedAt);

        // The cursor from the first page continues the same query. A conversation that shows up on
        // both pages means the cursor does not start where the first page ended.
        const ConversationPage second =
            waitForTask(staff.inbox().conversationsPage(mine(), QStringLiteral("assigned"), first.nextCursor));
        QVERIFY(!second.items.isEmpty());
        for (const Conversation &c : second.items)
            QVERIFY2(!ids.contains(c->id), qPrintable(c->id));
    }

    void signInPaths_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("mfa");
        QTest::addColumn<QString>("outcome"); // "user <id>", "second factor", or the failure's message
        QTest::newRow("staff") << "nhanvien" << kPassword << "" << "user 7";
        // The leading space and the capital letters are deliberate input: both have to be ignored
        // for this to end at the same user as the login name.
        QTest::newRow("staff by e-mail, any case") << " Mai.Tran@demo.vxrp.vn" << kPassword << "" << "user 7";
        QTest::newRow("branch director") << "giamdoc" << kPassword << "" << "user 21";
        // An empty code is no failure for this account; it leads to the question for the second
        // factor. Only a code that is wrong gives an error, as two rows further down.
        QTest::newRow("administrator, second factor asked") << "quantri" << kPassword << "" << "second factor";
        QTest::newRow("administrator with second factor") << "quantri" << kPassword << "246810" << "user 1";
        QTest::newRow("wrong second factor") << "quantri" << kPassword << "135790" << "Mã xác thực không đúng.";
        // This row and the next expect the same message, so the answer does not tell whether the
        // account or the password was wrong.
        QTest::newRow("wrong password") << "nhanvien" << "demo@2024" << "" << "Tài khoản hoặc mật khẩu không đúng.";
        QTest::newRow("unknown account") << "khach" << kPassword << "" << "Tài khoản hoặc mật khẩu không đúng.";
    }
    void signInPaths()
    {
        QFETCH(QString, login);
        QFETCH(QString, password);
        QFETCH(QString, mfa);
        QFETCH(QString, outcome);
        Account account(*server);
        QString seen;
        try {
            const PasswordSignInResult result = account.signIn(login, mfa, password);
            // mfaRequired has to be looked at first, because there is no session to take a user
            // from while the second factor is outstanding.
            seen = result.mfaRequired ? QStringLiteral("second factor") : QStringLiteral("user ") + result.session->user().id;
            // A session is stored exactly when sign-in is complete. Being asked for the second
            // factor must leave the store empty, as must the failure handled below.
            QCOMPARE(bool(waitForTask(account.store.readSession())), !result.mfaRequired);
        } catch (const ApiFailure &failure) {
            seen = failure.message();
            QVERIFY(!waitForTask(account.store.readSession()));
        }
        QCOMPARE(seen, outcome);
    }

    void capabilitiesFollowTheRole_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("mfa");
        QTest::addColumn<bool>("workspace");
        QTest::addColumn<bool>("branchDirector");
        QTest::newRow("staff") << "nhanvien" << "" << false << false;
        QTest::newRow("branch director") << "giamdoc" << "" << false << true;
        QTest::newRow("administrator") << "quantri" << "246810" << true << false;
    }
    void capabilitiesFollowTheRole()
    {
        QFETCH(QString, login);
        QFETCH(QString, mfa);
        QFETCH(bool, workspace);
        QFETCH(bool, branchDirector);
        Account account(*server);
        account.signIn(login, mfa);
        QCOMPARE(account.session->user().isBranchDirector(), branchDirector);
        const MobileCapabilities capabilities = waitForTask(readMobileCapabilities(account.client, account.session));
        QCOMPARE(capabilities.viewWorkspace, workspace);
        // The branch id is present only for the branch director and must be 3. For the other two
        // roles it has to be absent, not zero.
        QCOMPARE(capabilities.branchCrmBranchId, branchDirector ? std::optional<qint64>(3) : std::nullopt);
        QCOMPARE(capabilities.branchCrmBell, branchDirector);
        QVERIFY(capabilities.sendMessages);
    }

    // Only an account that reads the whole workspace gets its list; it holds everybody's conversations.
    void workspaceScopeIsTheReadersAlone()
    {
        Account staff(*server);
        staff.signIn(QStringLiteral("nhanvien"));
        ConversationQuery all;
        all.filter = QStringLiteral("all");
        // The refusal concerns the scope: the other tests read the staff account's conversations
        // under "assigned" without trouble.
        QCOMPARE(failureOf([&] { waitForTask(staff.inbox().conversationsPage(all, QStringLiteral("workspace"))); }),
                 QStringLiteral("Tài khoản chưa có quyền xem toàn bộ Inbox."));

        Account admin(*server);
        admin.signIn(QStringLiteral("quantri"), QStringLiteral("246810"));
        const ConversationPage page = waitForTask(admin.inbox().conversationsPage(all, QStringLiteral("workspace")));
        QSet<QString> owners;
        for (const Conversation &c : page.items)
            owners.insert(c->assignedUserId.value_or(QStringLiteral("none")));
        // Unassigned conversations count together as one owner, "none". More than two entries
        // therefore prove at least two different assigned users on the page.
        QVERIFY2(owners.size() > 2, qPrintable(QStringList(owners.values()).join(u',')));
    }

    void browserSignInCompletesThroughTheAppLink()
    {
        Account account(*server);
        const QUrl authorize = waitForTask(account.repository.beginLogin());
        // Only the path and query are taken, since call() adds the server's address itself. The
        // query stays percent-encoded, because decoding it could change values that contain
        // reserved characters.
        const QString path = authorize.path() + u'?' + authorize.query(QUrl::FullyEncoded);
        // The answer is an HTML page, which call() returns as null, so the result is ignored and
        // the page is read from lastBody().
        server->call("GET", path);
        const QString page = QString::fromUtf8(server->lastBody());
        // The page offers links for signing in, and the name after the tag selects one of them.
        // The capture stops at the closing quote and yields the whole app link, which
        // completeLogin() takes as the browser would hand it over.
        static const QRegularExpression link(QStringLiteral("href=\"(zovirileads://auth\\?[^\"]+)\">Lê Quốc Hùng"));
        const QRegularExpressionMatch match = link.match(page);
        QVERIFY2(match.hasMatch(), qPrintable(page));
        const AuthSessionPtr session = waitForTask(account.repository.completeLogin(QUrl(match.captured(1))));
        QCOMPARE(session->user().id, QStringLiteral("21"));
        // A code is good once.
        QCOMPARE(failureOf([&] { waitForTask(account.repository.completeLogin(QUrl(match.captured(1)))); }),
                 QStringLiteral("Phiên đăng nhập đã hết hạn hoặc không hợp lệ."));
    }

    void sendsAreConfirmedOnce()
    {
        Account staff(*server);
        staff.signIn(QStringLiteral("nhanvien"));
        InboxRepository inbox = staff.inbox();
        // A conversation whose reply window has closed would not do for sending, so the first row
        // of the page cannot simply be used.
        const Conversation target = writable(waitForTask(inbox.conversationsPage(mine(), QStringLiteral("assigned"))));
        QVERIFY(!target->id.isEmpty());

        const QString text = QStringLiteral("Dạ em chào anh/chị, bên em vẫn đang tuyển ạ.");
        const ChatMessage sent = waitForTask(inbox.sendText(target->id, false, text));
        // An id with the "local:" prefix would mean that the result is still the client's own
        // draft and not the message confirmed by the server.
        QVERIFY(!sent->id.startsWith(u"local:"));
        QCOMPARE(sent->text, std::optional<QString>(text));

        // The same key again is the same message, not a second one.
        int status = 0;
        // Sent past the repository so that the test sets the idempotency key itself. The second
        // request has the same key and body and must get the same answer, down to the serialized
        // text.
        const json::value repeated =
            server->call("POST", QStringLiteral("/api/v1/conversations/%1/messages").arg(target->id),
                         R"({"local_id":"again","text":"Lần nữa","type":"text"})",
                         {{"Authorization", "Bearer " + waitForTask(staff.store.readSession())->accessToken().toUtf8()},
                          {"Idempotency-Key", "repeat-1"}},
                         &status);
        QCOMPARE(status, 200);
        const json::value twice =
            server->call("POST", QStringLiteral("/api/v1/conversations/%1/messages").arg(target->id),
                         R"({"local_id":"again","text":"Lần nữa","type":"text"})",
                         {{"Authorization", "Bearer " + waitForTask(staff.store.readSession())->accessToken().toUtf8()},
                          {"Idempotency-Key", "repeat-1"}});
        QCOMPARE(json::serialize(twice), json::serialize(repeated));

        const ChatMessagesPage messages = waitForTask(inbox.messagesPage(target->id));
        QVERIFY(messages.readReceiptSupported);
        int ours = 0, repeats = 0;
        for (const ChatMessage &m : messages.items) {
            ours += m->text == text ? 1 : 0;
            repeats += m->text == u"Lần nữa" ? 1 : 0;
        }
        // Each text must occur once: the first was sent once through the repository, the second
        // was posted twice under one key. A count of 2 for repeats would mean the key was ignored.
        QCOMPARE(ours, 1);
        QCOMPARE(repeats, 1);

        // The second argument makes this an internal note. Its id carries the "note:" prefix, and
        // it has to turn up in the list of notes as well.
        const ChatMessage note = waitForTask(inbox.sendText(target->id, true, QStringLiteral("Khách hẹn gọi lại lúc 17 giờ.")));
        QVERIFY2(note->id.startsWith(u"note:"), qPrintable(note->id));
        const QList<ChatMessage> notes = waitForTask(inbox.conversationNotes(target->id));
        QVERIFY(std::any_of(notes.begin(), notes.end(), [&note](const ChatMessage &n) { return n->id == note->id; }));
    }

    void readReceiptClearsTheUnreadCount()
    {
        Account staff(*server);
        staff.signIn(QStringLiteral("nhanvien"));
        InboxRepository inbox = staff.inbox();
        ConversationQuery unread = mine();
        unread.readState = QStringLiteral("unread");
        const ConversationPage page = waitForTask(inbox.conversationsPage(unread, QStringLiteral("assigned")));
        QVERIFY(!page.items.isEmpty());
        const Conversation target = page.items.front();
        QVERIFY(target->unreadCount > 0);
        const ChatMessagesPage messages = waitForTask(inbox.messagesPage(target->id));
        // A page runs from oldest to newest, so its last item is the newest message, and marking
        // through it covers all those before. The count is then fetched again by id, as target is
        // a copy from before the change.
        QVERIFY(waitForTask(inbox.markReadThrough(target->id, messages.items.back()->id)));
        QCOMPARE(waitForTask(inbox.conversation(target->id))->unreadCount, 0);
    }

    void olderMessagesComeInPages()
    {
        Account staff(*server);
        staff.signIn(QStringLiteral("nhanvien"));
        InboxRepository inbox = staff.inbox();
        const ChatMessagesPage newest = waitForTask(inbox.messagesPage(QStringLiteral("1001")));
        QCOMPARE(newest.items.size(), 100);
        QVERIFY(newest.nextCursor);
        // One further page must finish the conversation, so it has no next cursor. At least 40
        // items are asked for, not an exact number, since other tests can add messages on the
        // shared server.
        const ChatMessagesPage older = waitForTask(inbox.messagesPage(QStringLiteral("1001"), newest.nextCursor));
        QVERIFY(!older.nextCursor);
        QVERIFY(older.items.size() >= 40);
        // Within both pages the order is oldest to newest, so the end of the older page has to
        // meet the beginning of the newer one.
        QVERIFY(older.items.back()->createdAt <= newest.items.front()->createdAt);
        QSet<QString> seen;
        for (const ChatMessage &m : newest.items + older.items)
            seen.insert(m->id);
        // The sizes add up only if no message is on both pages: 100 and 40 items must give 140
        // different ids.
        QCOMPARE(seen.size(), newest.items.size() + older.items.size());
    }

    void leadStagesChangeUnderTheirLock()
    {
        Account staff(*server);
        staff.signIn(QStringLiteral("nhanvien"));
        LeadRepository leads(staff.client, staff.database, staff.store);
        // The list is limited to leads with a phone number, and the loop below checks that the
        // filter holds for each of them.
        const LeadPage page = waitForTask(leads.listPage(false, LeadPhoneFilter::hasPhone, QStringLiteral("assigned"), QString()));
        QVERIFY(!page.items.isEmpty());
        for (const Lead &lead : page.items)
            QVERIFY2(lead->phone && lead->stage, qPrintable(lead->id));

        const Lead lead = page.items.front();
        // The new stage must differ from the present one, or the update would prove nothing:
        // interview goes to converted, any other stage to interview.
        const LeadStage next = *lead->stage == LeadStage::interview ? LeadStage::converted : LeadStage::interview;
        const Lead updated = waitForTask(leads.updateStage(lead, next));
        QCOMPARE(*updated->stage, next);
        // Read again by id, so the change is confirmed by a separate request and not just by the
        // answer to the update. After this, lead is out of date, which the last check makes use
        // of.
        QCOMPARE(waitForTask(leads.detail(lead->id, QStringLiteral("assigned")))->stage, std::optional(next));
        // The old copy carries the old lock version.
        QCOMPARE(failureOf([&] { waitForTask(leads.updateStage(lead, LeadStage::closed)); }),
                 QStringLiteral("Hồ sơ vừa được người khác cập nhật. Vui lòng tải lại."));
    }

    // The general and internal feeds together hold a notification of every type the seed names.
    void notificationsOfEveryType()
    {
        Account staff(*server);
        staff.signIn(QStringLiteral("nhanvien"));
        InsightsRepository insights(staff.client, staff.database, staff.store);
        const NotificationFeed feed = waitForTask(insights.notifications(staff.session));
        QVERIFY(!feed.internalWarning);
        QVERIFY(feed.unreadCount > 0);
        QSet<QString> types;
        for (const AppNotification &n : feed.items)
            types.insert(n.type);
        // The expected types are read from the seed itself, so a type added to either of its lists
        // is checked without touching this test.
        const json::object seed = testing::demo::DemoData::loadSeed(QStringLiteral(VUDAR_FAKE_SERVER_SEED));
        for (const char *list : {"notifications", "internal_notifications"}) {
            for (const json::value &t : seed.at(list).as_array())
                QVERIFY2(types.contains(QString::fromStdString(std::string(t.at("type").as_string()))),
                         t.at("type").as_string().c_str());
        }
        // Entries of the internal feed are recognised by the "internal:" prefix of their id, and
        // one of them must carry a target to open.
        const auto internal = std::find_if(feed.items.begin(), feed.items.end(),
                                           [](const AppNotification &n) { return n.id.startsWith(u"internal:"); });
        QVERIFY(internal != feed.items.end() && internal->internalTarget);

        // The feed is read again afterwards, so the zero comes from a new answer and not from the
        // copy held above.
        waitForTask(insights.markAllNotificationsRead(staff.session));
        QCOMPARE(waitForTask(insights.notifications(staff.session)).unreadCount, 0);
    }

    // The bell answers for the director's own branch and echoes it; any other branch is refused.
    void branchBellEchoesItsBranch()
    {
        Account director(*server);
        director.signIn(QStringLiteral("giamdoc"));
        const QByteArray bearer = "Bearer " + director.session->accessToken().toUtf8();
        int status = 0;
        const json::value bell = server->call("GET", QStringLiteral("/api/v1/notifications?limit=50"), {},
                                              {{"Authorization", bearer}, {"X-VUR-Branch-CRM-Scope", "3"}}, &status);
        QCOMPARE(status, 200);
        // The answer repeats the branch from the request header, which lets a client tell that it
        // belongs to the branch it asked for.
        QCOMPARE(bell.at("meta").at("branch_crm_branch_id"), json::value(3));
        const json::array &entries = bell.at("data").as_array();
        QVERIFY(!entries.empty() && entries.size() <= 100);
        std::int64_t unread = 0;
        for (const json::value &e : entries) {
            QCOMPARE(e.at("type"), json::value("message_received"));
            unread += e.at("read_at").is_null() ? 1 : 0;
        }
        // Only a lower bound: the request limits the list, so the total may include unread entries
        // that are not among those counted here.
        QVERIFY(bell.at("meta").at("unread_count").as_int64() >= unread);

        // The director belongs to branch 3, so 4 is refused. The staff account below is refused
        // even for 3, as it directs no branch.
        server->call("GET", QStringLiteral("/api/v1/notifications"), {}, {{"Authorization", bearer}, {"X-VUR-Branch-CRM-Scope", "4"}},
                     &status);
        QCOMPARE(status, 403);
        Account staff(*server);
        staff.signIn(QStringLiteral("nhanvien"));
        server->call("GET", QStringLiteral("/api/v1/notifications"), {},
                     {{"Authorization", "Bearer " + staff.session->accessToken().toUtf8()}, {"X-VUR-Branch-CRM-Scope", "3"}}, &status);
        QCOMPARE(status, 403);
    }

    void realtimeEventsReachTheClient()
    {
        Account staff(*server);
        staff.signIn(QStringLiteral("nhanvien"));
        RealtimeClient realtime(staff.config, staff.client, staff.store, staff.database);
        QList<RealtimeEvent> events;
        // Listening begins before the connection is made, so no early event is missed. The list is
        // declared first because the listener writes into it by reference.
        const rt::Subscription listening = realtime.events().listen([&events](const RealtimeEvent &e) { events.append(e); });
        waitForTask(realtime.connect(RealtimeScope::of(*staff.session, RealtimeAudience::crm)), std::chrono::seconds(20));
        QVERIFY(realtime.hasLiveInboxConnection());

        // The control request makes the server produce a customer's message by itself, so what the
        // client hears cannot be an echo of its own sending.
        const json::value answer =
            server->call("POST", QStringLiteral("/__control/event"),
                         R"({"type":"message_created","conversation_id":"1001","text":"Em muốn hỏi thêm về ca đêm ạ"})");
        QVERIFY2(answer.at("ok").as_bool(), server->lastBody().constData());
        // The event arrives over another connection than the answer above and may come later, so
        // the check is repeated with the event loop running until it holds or time runs out.
        QTRY_VERIFY(std::any_of(events.begin(), events.end(),
                                [](const RealtimeEvent &e) { return e.conversationId() == u"1001" && e.affectsMessages(); }));

        // The event alone is not enough: the message must also be stored, as the newest of the
        // conversation and as coming from the customer.
        const ChatMessagesPage messages = waitForTask(staff.inbox().messagesPage(QStringLiteral("1001")));
        QCOMPARE(messages.items.back()->text, std::optional<QString>(QStringLiteral("Em muốn hỏi thêm về ca đêm ạ")));
        QCOMPARE(messages.items.back()->direction, MessageDirection::inbound);
        // Closed and waited for here, while the account, the subscription and the event list that
        // the client works with still exist.
        waitForTask(realtime.close());
    }

    void expiredAccessTokenIsRefreshed()
    {
        Account staff(*server);
        staff.signIn(QStringLiteral("nhanvien"));
        const QString before = staff.session->accessToken();
        // The client is not told, so its next request goes out with a token the server no longer
        // accepts.
        server->call("POST", QStringLiteral("/__control/expire-tokens"));
        const ConversationPage page = waitForTask(staff.inbox().conversationsPage(mine(), QStringLiteral("assigned")));
        // A page from the local snapshot would also have items, so fromSnapshot has to be false to
        // show that the server answered after the refresh.
        QVERIFY(!page.items.isEmpty() && !page.fromSnapshot);
        // staff.session still holds the session from sign-in; the renewed one is found in the
        // store. The token must be new and the user the same.
        const AuthSessionPtr after = waitForTask(staff.store.readSession());
        QVERIFY(after && after->accessToken() != before);
        QCOMPARE(after->user().id, QStringLiteral("7"));
    }

    // The large inbox that a scrolling benchmark pages through, served in full.
    void servesTenThousandConversationsOnRequest()
    {
        // A process of its own, because the size is set at start and the shared server has to keep
        // its usual data. It is declared before the account, so it is stopped after the account is
        // gone.
        ServerProcess large({QStringLiteral("--conversations"), QStringLiteral("10000")});
        QVERIFY2(large.base.isValid(), qPrintable(large.failure));
        Account admin(large);
        admin.signIn(QStringLiteral("quantri"), QStringLiteral("246810"));
        InboxRepository inbox = admin.inbox();
        ConversationQuery all;
        all.filter = QStringLiteral("all");
        QSet<QString> ids;
        std::optional<QString> cursor;
        int pages = 0;
        do {
            const ConversationPage page = waitForTask(inbox.conversationsPage(all, QStringLiteral("workspace"), cursor));
            for (const Conversation &c : page.items)
                ids.insert(c->id);
            cursor = page.nextCursor;
            // The limit of 200 pages ends the loop if the cursor never runs out; the exact count
            // below then fails.
            ++pages;
        } while (cursor && pages < 200);
        QCOMPARE(ids.size(), 10000);
        // At 60 rows a page, 166 full pages hold 9960 conversations and the last one the other 40.
        // The number of distinct ids shows that none was skipped or repeated to reach that count.
        QCOMPARE(pages, 167);
    }
};

// No display is needed, but the application object is: the process, the network requests and the
// awaited tasks depend on its event loop.
QTEST_GUILESS_MAIN(FakeServerProgramTest)
#include "fake_server_program_test.moc"
