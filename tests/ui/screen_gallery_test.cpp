// The screen gallery: the real application against the fake server's sample data, in a real
// window on an X display at 1280×720. It signs in as each sample account the way a person does,
// goes through every screen there is, and on each one, in light and dark, checks that every
// visible control has a name for a screen reader. Any warning logged during the run fails it.
// With VUDAR_SCREENS_DIR set, it writes a picture of each screen there. Every wait is on a
// condition with a limit long enough for a machine whose every core is busy.

#include "plugins/management_pdf_channel.h"
#include "core/providers/auth_controller.h"
#include "features/documents/document_samples.h"
#include "features/documents/identity_card_view_route.h"
#include "features/documents/management_file_upload_state.h"
#include "features/management/audit/management_audit_state.h"
#include "features/management/customers/customer_archive_state.h"
#include "features/management/customers/customer_sites_state.h"
#include "features/management/detail/management_detail_state.h"
#include "features/management/detail/officer_tools.h"
#include "features/management/library/document_library_state.h"
#include "features/management/management_design.h"
#include "features/management/management_editor_state.h"
#include "features/management/management_pages.h"
#include "features/management/management_resignation_dialog.h"
#include "features/management/management_screen_state.h"
#include "features/management/officers/officer_archive_state.h"
#include "features/management/officers/officer_routes.h"
#include "features/management/officers/officer_schedule_state.h"
#include "features/management/organization/branch_reward_rules_state.h"
#include "features/management/organization/organization_routes.h"
#include "features/management/workers/worker_cccd_photo.h"
#include "features/chat/chat_screen_state.h"
#include "features/internal/branch/branch_room_state.h"
#include "features/internal/company/internal_room_state.h"
#include "runtime/navigator.h"
#include "shared/widgets/voice_sheet_fixture.h"
#include "ui/gallery.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QQmlComponent>

#include <functional>

using namespace vudar;
using namespace vudar::testing;
using namespace vudar::testing::gallery;
namespace json = boost::json;

// A step that failed ends the test function, not only the helper it failed in.
#define STEP(...)                                                                                                      \
    do {                                                                                                               \
        __VA_ARGS__;                                                                                                   \
        if (QTest::currentTestFailed())                                                                                \
            return;                                                                                                    \
    } while (false)

// Waits until the condition holds, up to the gallery's limit; the failure names the screen.
#define WAIT(...) GALLERY_WAIT_NAMED(v(), #__VA_ARGS__, __VA_ARGS__)

namespace {

// The position in this list is the contract: destinations() presses Ctrl+1 for entry 0 up to
// Ctrl+5 for entry 4, expects the shell's selectedPage to equal the same index, and ends the
// picture's name with the entry, as in "admin-dashboard". Reordering the shell's pages means
// reordering this list too.
const QStringList kDestinations{QStringLiteral("dashboard"), QStringLiteral("inbox"), QStringLiteral("internal"),
                                QStringLiteral("attendance"), QStringLiteral("management")};

// The push card alone, as the account page will host it: with and without the branch flags.
const QByteArray kPushCardPage = R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Notifications

Page {
    id: page
    objectName: "pushCardPage"
    required property ContainerHandle container
    background: Rectangle { color: AppTheme.pageBackground }
    ColumnLayout {
        x: 24; y: 24; width: 520; spacing: 16
        PushNotificationCard { container: page.container; Layout.fillWidth: true }
        PushNotificationCard { container: page.container; attendancePush: true; taskPush: true; Layout.fillWidth: true }
    }
}
)";

// True as soon as one attachment has a MIME type beginning with "image/", so a message with a PDF
// and a photo counts. A message with no attachments, or with something other than an array under
// that key, has no image.
bool hasImage(const json::object &message)
{
    const json::value *attachments = message.if_contains("attachments");
    if (!attachments || !attachments->is_array())
        return false;
    for (const json::value &a : attachments->get_array()) {
        // The type is checked before each read because get_object() and get_string() need a value
        // of that kind. An attachment that is no object, or whose mime_type is missing or no
        // string, is passed over and the next one is tried.
        const json::value *mime = a.is_object() ? a.get_object().if_contains("mime_type") : nullptr;
        if (mime && mime->is_string() && mime->get_string().starts_with("image/"))
            return true;
    }
    return false;
}

// The sample conversation that shows the most of the chat: photos, and a send that failed.
struct PhotoConversation {
    // Empty while nothing has been found. photoConversation() relies on that to take its first
    // candidate, and administrator() checks it before it uses the other two fields.
    QString id;
    QString name;
    // The id of the last message with an image, in the order the sample data gives them.
    // administrator() builds the name of the photo's item from it, for the first attachment of
    // that message.
    QString photoMessageId;
};

// Looks for one conversation that has both a photo and a failed send, and keeps the first one with
// a photo as a fallback. With A having no photo, B a photo, C a photo and a failed send, and D the
// same as C, it takes B, replaces it with C and stops before D. With no photo in the data the
// result has an empty id.
PhotoConversation photoConversation(demo::DemoData &data)
{
    PhotoConversation best;
    for (demo::ConversationRow &row : data.conversations) {
        // Both marks start afresh for each conversation; carried over, a failed send in one would
        // be credited to the next.
        QString photo;
        bool failed = false;
        for (const json::object &message : data.messages(row)) {
            // A later image replaces an earlier one, so the photo kept is the last of the
            // conversation.
            if (hasImage(message))
                photo = QString::fromUtf8(message.at("id").as_string().c_str());
            const json::value *status = message.if_contains("delivery_status");
            // Once set the mark stays set, whatever the later messages say. A message without a
            // delivery status, or with one that is no string, changes nothing.
            failed = failed || (status && status->is_string() && status->get_string() == "failed");
        }
        // A failed send alone is not enough: without a photo there is no viewer to open from the
        // conversation.
        if (photo.isEmpty())
            continue;
        // The first candidate is taken whatever its sends did. After that one with a failed send
        // alone may replace it, so a second conversation that merely has photos leaves the first
        // in place.
        if (best.id.isEmpty() || failed)
            best = {row.id, row.customerName, photo};
        // Both marks are present, so nothing further down the list could be better.
        if (failed)
            break;
    }
    return best;
}

// A Messenger conversation whose customer last wrote more than a day ago.
const demo::ConversationRow *lateMessengerConversation(const demo::DemoData &data, const QDateTime &now)
{
    // The validity test matters: an invalid QDateTime compares as earlier than a valid one, so a
    // customer who never wrote would otherwise pass for a late one. The comparison is strict, so a
    // message exactly one day old does not count. The row must have an assignee as well. The
    // result points into the data's own list and holds while that list is left as it is.
    for (const demo::ConversationRow &row : data.conversations)
        if (row.channel && row.channel->connectorKey == u"facebook" && row.lastCustomerInboundAt.isValid()
            && row.lastCustomerInboundAt < now.addDays(-1) && row.assignee)
            return &row;
    return nullptr;
}

} // namespace

// Each test function makes its own Gallery, loads the application in it, signs in and walks
// through the screens with the helpers above the slots; cleanup() then takes the gallery down and
// fails the test for errors or warnings it left. The helpers share the one window and navigator,
// so most begin where the previous one ended: a helper that pushes pages or moves a view puts them
// back before it returns.
class ScreenGalleryTest : public QObject {
    Q_OBJECT

    Gallery *m_gallery = nullptr;

    // There must be a gallery already: a test assigns m_gallery before its first call, and the
    // WAIT macro comes through here too. controlsWithoutANameAreFound() has a harness of its own
    // and does without it.
    Gallery &v() { return *m_gallery; }

    // The shown item of that name (several pages may carry one), or the first whose name starts
    // so.
    QQuickItem *visible(const QString &name) const
    {
        // Searches the window afresh on each call and gives null when nothing matches, which is
        // why the same call serves as the condition of a WAIT and as the item to press. An item of
        // zero width is not laid out yet and does not count. Ask again after a screen has changed
        // rather than keep the pointer, since the item may be gone by then.
        return firstShown(m_gallery->h.window()->contentItem(),
                          [&](QQuickItem *item) { return item->objectName() == name && item->width() > 0; });
    }
    // Shown inside the window: a list makes delegates ahead of its view, beyond the window's edge.
    // A page that slid away may still be shown outside the window: the first one of that name
    // inside it.
    QQuickItem *onScreen(const QString &name) const
    {
        // The window's rectangle in scene coordinates, whose origin is the window's top left
        // corner, so that it can be compared with what mapToScene() gives.
        const QRectF window(QPointF(0, 0), m_gallery->h.window()->size());
        // The centre of the item decides, as that is a point a press can reach. In a window 1280
        // wide, an item 100 wide at x 1200 has its centre at 1250 and counts; at x 1260 the centre
        // is at 1310 and it does not, though its left edge still shows.
        return firstShown(m_gallery->h.window()->contentItem(), [&](QQuickItem *item) {
            return item->objectName() == name && item->width() > 0
                   && window.contains(item->mapToScene(QPointF(item->width() / 2, item->height() / 2)));
        });
    }
    QQuickItem *visibleNamed(const QString &prefix) const
    {
        // For names that end in an id or a number of the sample data, such as "task:" or
        // "conversationTile_", where the test wants any one of them. The search takes the first
        // that is shown and has a width; null when there is none.
        return firstShown(m_gallery->h.window()->contentItem(),
                          [&](QQuickItem *item) { return item->objectName().startsWith(prefix) && item->width() > 0; });
    }

    // Read from the root object on each call. The depth and the pop calls of the helpers all go
    // through this one navigator, so popUntilRoot() takes away whatever pages, sheets and dialogs
    // a helper has stacked up on it.
    rt::Navigator *navigator() const { return m_gallery->h.root()->property("navigator").value<rt::Navigator *>(); }

    // The company room: its timeline, a message's actions, the composer with files and a
    // mention, and the task list, detail and composer.
    void internalRoom()
    {
        // Ctrl+3 is the third entry of kDestinations. The account signed in has to be one whose
        // third page is the company room: a branch account gets the branch room there, which
        // branchRoom() covers.
        v().key(Qt::Key_3, Qt::ControlModifier);
        WAIT(visible(QStringLiteral("internalRoom")));
        auto *room = visible(QStringLiteral("internalRoom"))->property("state").value<internal::InternalRoomState *>();
        // The conversion gives null when the property holds another type, and the steps below
        // drive the room through this pointer.
        QVERIFY(room);
        // Fifty rows and no load under way: the picture then shows a filled timeline, and the
        // second row used just below is sure to exist.
        WAIT(room->messages()->rowCount() >= 50 && !room->loading());
        STEP(v().shoot(QStringLiteral("internal-room")));

        // The actions are opened through the room's state with the id of the message in row 1, so
        // the step does not depend on where that message stands on screen.
        room->messageAction(room->messages()->at(1).message.id);
        WAIT(visible(QStringLiteral("internalMessageActions")));
        STEP(v().shoot(QStringLiteral("internal-actions")));
        navigator()->popUntilRoot();
        // The sheet has to be gone before the next step, or the next picture would show it over
        // the composer.
        WAIT(!visible(QStringLiteral("internalMessageActions")));

        QImage photo(320, 200, QImage::Format_RGB32);
        photo.fill(QColor(60, 140, 200));
        // Both files are written to the gallery's temporary folder, so that the composer is given
        // paths that exist and a photo that can be decoded for its preview.
        const QString photoPath = QDir(v().temporary.path()).filePath(QStringLiteral("nha-may.png"));
        QVERIFY(photo.save(photoPath));
        const QString pdfPath = QDir(v().temporary.path()).filePath(QStringLiteral("bang-luong.pdf"));
        QFile pdf(pdfPath);
        QVERIFY(pdf.open(QIODevice::WriteOnly));
        // Just the header line of a PDF. Here the file is attached to the composer and neither
        // sent nor drawn, so it needs no pages.
        pdf.write("%PDF-1.4\n");
        pdf.close();
        // The files the next pick is to return. They are set before pick() and taken away once
        // both have reached the composer; emptied earlier, the pick could come back with nothing.
        galleryPickedFiles = {photoPath, pdfPath};
        room->pick(QStringLiteral("file"));
        // Two files were offered, the photo and the PDF, and both must have been accepted before
        // the picture of the composer means anything.
        WAIT(room->pendingFiles()->count() == 2);
        galleryPickedFiles.clear();
        room->mention(-1, -1);
        // Member 32 is a person of the sample data. Waiting for this row rather than for the sheet
        // alone means the members have been loaded when the picture is taken.
        WAIT(visible(QStringLiteral("member:32")));
        STEP(v().shoot(QStringLiteral("internal-member-picker")));
        v().click(visible(QStringLiteral("member:32")));
        WAIT(!visible(QStringLiteral("internalMemberPicker")));
        // The sheet closing does not yet show that the choice arrived. The composer starting with
        // "@" does, and the picture that follows shows the mention together with the two files.
        WAIT(room->composerText().startsWith(u'@'));
        STEP(v().shoot(QStringLiteral("internal-composer")));

        room->pick(QStringLiteral("camera"));
        // The view exists before it has an image to show; waiting for its "showing" property as
        // well keeps an empty frame out of the picture.
        WAIT(visible(QStringLiteral("cameraView")) && visible(QStringLiteral("cameraView"))->property("showing").toBool());
        STEP(v().shoot(QStringLiteral("internal-camera")));
        navigator()->popUntilRoot();
        WAIT(!visible(QStringLiteral("cameraSheet")));
        // Closing the sheet abandons the pick, and the room learns of it a little later. The next
        // steps wait until it no longer counts a pick as under way.
        WAIT(!room->picking());

        room->openTasks();
        WAIT(visible(QStringLiteral("tasksList")));
        STEP(v().shoot(QStringLiteral("internal-tasks")));
        // The first task on the list will do: the picture is of the detail's layout, not of a
        // certain task.
        v().click(visibleNamed(QStringLiteral("task:")));
        WAIT(visible(QStringLiteral("internalTaskDetail")));
        STEP(v().shoot(QStringLiteral("internal-task-detail")));
        // The detail was opened over the list, so going back to the root removes the two together.
        // The wait is on the list's sheet, the lower one.
        navigator()->popUntilRoot();
        WAIT(!visible(QStringLiteral("internalTasksSheet")));
        room->createTask();
        WAIT(visible(QStringLiteral("internalTaskComposer")));
        STEP(v().shoot(QStringLiteral("internal-task-composer")));
        // The composer is left without saving, so no task is added to the sample data.
        navigator()->popUntilRoot();
        WAIT(!visible(QStringLiteral("internalTaskComposer")));
    }

    // Goes through the five pages with their shortcuts and takes a picture of each. The overview
    // gets more: it must settle before its picture, then its management cards, the staff report
    // and its lower half follow. Those extra steps put the view back at the top and the navigator
    // at its root, so the next shortcut is pressed on the bare shell.
    void destinations(const QString &prefix)
    {
        for (int i = 0; i < kDestinations.size(); ++i) {
            // The codes of the digit keys follow one another in Qt, so Key_1 plus 4 is Key_5. That
            // holds for up to nine destinations.
            v().key(Qt::Key_1 + i, Qt::ControlModifier);
            // The shell's own index says that the page has changed. The picture's name comes from
            // the same index, so a page cannot be filed under another's name.
            WAIT(visible(QStringLiteral("appShell"))->property("shellState").value<QObject *>()->property("selectedPage").toInt() == i);
            if (i == 0)
                STEP(dashboardSettled());
            STEP(v().shoot(prefix + u'-' + kDestinations[i]));
            if (i == 0)
                STEP(dashboardCards(prefix));
            if (i == 0)
                STEP(staffAnalytics(prefix));
            // Only the full overview has these lower cards. An account that gets another form of
            // it skips the step without failing.
            if (i == 0 && visible(QStringLiteral("dashboardFull"))) {
                // Its lower cards: the funnel, the breakdowns and the response quality.
                QQuickItem *scroll = visible(QStringLiteral("dashboardScroll"));
                // The furthest the page can scroll. With content 1800 high in a view of 600 that
                // is 1200; with content of 500 the difference is -100, and the lower bound keeps
                // it at 0.
                scroll->setProperty("contentY", std::max(0.0, scroll->property("contentHeight").toDouble() - scroll->height()));
                STEP(v().shoot(prefix + QStringLiteral("-dashboard-lower")));
                // Back to the top, as it was found, for the helpers that look at the overview
                // later.
                scroll->setProperty("contentY", 0);
            }
        }
    }

    // The KPI reward screen's state once its summary shows, or null.
    QObject *kpiRewardScreen()
    {
        // Null has three causes: the page is not shown, it has no state object, or its body has a
        // value other than 3. Callers can therefore wait on this call and then read properties
        // from the same call, without a separate check that the summary has come.
        QQuickItem *page = visible(QStringLiteral("kpiRewardScreen"));
        QObject *state = page ? page->property("screenState").value<QObject *>() : nullptr;
        return state && state->property("body").toInt() == 3 ? state : nullptr;
    }

    // The KPI reward screen from the overview's card.
    void openKpiRewards()
    {
        // Starts from the overview, whatever page of the shell was shown, and ends with the reward
        // screen pushed and its summary there. It fails for an account whose overview lacks the
        // card.
        v().key(Qt::Key_1, Qt::ControlModifier);
        WAIT(visible(QStringLiteral("kpiRewardOpen")));
        // The card sits below the management cards, which may still be settling when it is first
        // scrolled to: scrolled into the window and pressed again until the screen is pushed.
        const int depth = navigator()->depth();
        // One limit for the whole loop. Inside it a single press is given ten seconds to show its
        // effect, so a slow machine gets several tries and a button that does nothing still ends
        // the test.
        QDeadlineTimer deadline(kWaitLimit);
        // The navigator's depth tells whether a press worked: it changes when a page is pushed. It
        // was read before the first press, so a push that comes late, after a wait has run out,
        // still ends the loop.
        while (navigator()->depth() == depth && !deadline.hasExpired()) {
            QQuickItem *open = visible(QStringLiteral("kpiRewardOpen"));
            QQuickItem *scroll = visible(QStringLiteral("dashboardScroll"));
            if (open && scroll) {
                // The button's position within the scrolled content, which does not depend on how
                // far the page is scrolled at the moment.
                const double at = open->mapToItem(scroll->property("contentItem").value<QQuickItem *>(), QPointF()).y();
                // Puts the button's top at the middle of the view, within the range the page can
                // scroll. In a view 600 high over content of 1400, a button at 900 gives 900 - 300
                // = 600; one at 200 gives -100, held at 0; one at 1300 gives 1000, held at the
                // largest offset, 800.
                scroll->setProperty("contentY", std::clamp(at - scroll->height() / 2, 0.0,
                                                           std::max(0.0, scroll->property("contentHeight").toDouble() - scroll->height())));
                // Lets the new offset take effect before the press, which is aimed at where the
                // button stands on screen.
                QCoreApplication::processEvents();
                v().click(open);
            }
            // Waiting here before another try keeps a push that is merely slow from being answered
            // with a second press.
            if (QTest::qWaitFor([&] { return navigator()->depth() != depth; }, 10000))
                break;
        }
        // A changed depth says that some page was pushed. This wait makes sure it is the reward
        // screen, and that its summary has arrived.
        WAIT(kpiRewardScreen());
    }

    // A branch's configuration form: its reward rules open from the management section.
    void branchRewardRules()
    {
        STEP(openKpiRewards());
        v().click(visible(QStringLiteral("kpiRewardSettings")));
        WAIT(kpiRewardScreen() && kpiRewardScreen()->property("configuration").toBool());
        // The section is found by its label, so its place among the sections may change without
        // breaking the step. The index then forms the button's name: index 3 gives "kpiSection3".
        const qsizetype rules = kpiRewardScreen()->property("sectionLabels").toStringList().indexOf(u"Chính sách thưởng"_qs);
        // Refuses -1, which stands for a label that is not in the list, and also 0: the rules are
        // expected behind at least one other section.
        QVERIFY(rules > 0);
        v().click(visible(u"kpiSection"_qs + QString::number(rules)));
        WAIT(visible(QStringLiteral("branchRewardRulesAdd")));
        STEP(v().shoot(QStringLiteral("director-kpi-branch-rules")));
        navigator()->popUntilRoot();
        WAIT(!visible(QStringLiteral("kpiRewardScreen")));
    }

    // The KPI reward screen from the overview's card: its reading form, then its configuration
    // form with each list, the editor on a target and on a rule, and the delegation's reason.
    void kpiRewards()
    {
        STEP(openKpiRewards());
        // The screen's state is looked up again at each use, since it is only there while the page
        // is shown with its summary.
        const auto screenShown = [this] { return kpiRewardScreen(); };
        STEP(v().shoot(QStringLiteral("kpi-reward-overview")));
        v().click(visible(QStringLiteral("kpiSection1")));
        WAIT(visible(QStringLiteral("kpiRanking")));
        STEP(v().shoot(QStringLiteral("kpi-reward-ranking")));
        v().click(visible(QStringLiteral("kpiRewardSettings")));
        // The settings button switches the same page to its other form; no page is pushed. The
        // state's flag is what tells the two forms apart, and the delegation rows awaited next
        // show that the new form has its content.
        WAIT(screenShown() && screenShown()->property("configuration").toBool());
        WAIT(visible(QStringLiteral("kpiDelegationRows")));
        STEP(v().shoot(QStringLiteral("kpi-config-overview")));
        // Asks for the change through the delegation's state, with row 1, and so reaches the
        // reason dialog without working the row's control. The dialog is then left with its back
        // button, so the delegation is not carried out.
        QMetaObject::invokeMethod(screenShown()->property("delegation").value<QObject *>(), "change", Q_ARG(int, 1));
        WAIT(visible(QStringLiteral("kpiGrantReasonDialog")));
        STEP(v().shoot(QStringLiteral("kpi-grant-reason")));
        v().click(visible(QStringLiteral("kpiGrantBack")));
        WAIT(!visible(QStringLiteral("kpiGrantReasonDialog")));
        // These are positions among the section buttons. The first two also have an editor to
        // show; the last has a list alone.
        for (int section : {1, 2, 4}) {
            v().click(visible(u"kpiSection"_qs + QString::number(section)));
            // The list item is shared by the sections, so its being shown says little. Having rows
            // in it is the sign that there is something to take a picture of.
            WAIT(visible(QStringLiteral("kpiSectionRows"))
                 && visible(QStringLiteral("kpiSectionRows"))->property("count").toInt() > 0);
            STEP(v().shoot(u"kpi-config-"_qs + (section == 1 ? u"targets"_qs : section == 2 ? u"rules"_qs : u"reconcile"_qs)));
            // No editor is opened from this section, and it is the last of the three, so the loop
            // is done.
            if (section == 4)
                break;
            // The argument follows the section: -1 for section 1 and row 1 for section 2. The call
            // goes to the state of the list on screen, which is why the section had to be shown
            // first.
            QMetaObject::invokeMethod(screenShown()->property("list").value<QObject *>(), "open", Q_ARG(int, section == 1 ? -1 : 1));
            WAIT(visible(QStringLiteral("kpiEditorSubmit")));
            STEP(v().shoot(section == 1 ? u"kpi-editor-target"_qs : u"kpi-editor-rule"_qs));
            v().key(Qt::Key_Escape);
            // The sheet and the layer that carries it go separately. The next round presses a
            // section button beneath them, so both must have left.
            WAIT(!visible(QStringLiteral("kpiEditorSheet")) && !visible(QStringLiteral("modalBottomSheet")));
        }
        navigator()->popUntilRoot();
        WAIT(!visible(QStringLiteral("kpiRewardScreen")));
    }

    // The management cards at the top of the page, once each has its answer.
    void dashboardCards(const QString &prefix)
    {
        // Only some accounts have these cards. Without them the method returns with no failure,
        // and destinations() goes on.
        QQuickItem *cards = visible(QStringLiteral("dashboardManagementCards"));
        if (!cards)
            return;
        WAIT(!visible(QStringLiteral("dashboardAttendanceLoading")));
        // The ranking is one of the cards that may be missing. When it is there, rows and a retry
        // button are both final answers; anything else is still loading.
        if (visible(QStringLiteral("dashboardRecruitmentRanking")))
            WAIT(visible(QStringLiteral("rankingRows")) || visible(QStringLiteral("rankingRetry")));
        QQuickItem *scroll = visible(QStringLiteral("dashboardScroll"));
        // Twelve pixels above the cards, as a margin for the picture. Cards at 400 in the content
        // give 388; cards at 5 give -7, which the clamp below turns into 0.
        const double top = cards->mapToItem(scroll->property("contentItem").value<QQuickItem *>(), QPointF()).y() - 12;
        scroll->setProperty("contentY", std::clamp(top, 0.0, std::max(0.0, scroll->property("contentHeight").toDouble() - scroll->height())));
        STEP(v().shoot(prefix + QStringLiteral("-dashboard-cards")));
        // staffAnalytics() runs next and presses its quick action without scrolling, so the page
        // has to be at its top again.
        scroll->setProperty("contentY", 0);
    }

    // The staff report of the quick action, and an employee's card opened.
    void staffAnalytics(const QString &prefix)
    {
        // Accounts without this quick action are passed over, as in dashboardCards().
        QQuickItem *action = visible(QStringLiteral("quickStaffAnalytics"));
        if (!action)
            return;
        v().click(action);
        WAIT(visible(QStringLiteral("staffAnalyticsList")));
        STEP(v().shoot(prefix + QStringLiteral("-staff-analytics")));
        // Opens the first employee on the list. The list carries names with the employee's id in
        // them, so the prefix is what the test can rely on.
        v().click(visibleNamed(QStringLiteral("staffEmployee:")));
        WAIT(visible(QStringLiteral("staffEmployeeFigures")));
        // The opened card may be taller than the view, and the press may have left it partly
        // scrolled away; the list is needed to bring its first row to the top.
        QQuickItem *list = visible(QStringLiteral("staffAnalyticsList"));
        // The card from its top.
        QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, 0), Q_ARG(int, 0));
        STEP(v().shoot(prefix + QStringLiteral("-staff-analytics-employee")));
        navigator()->popUntilRoot();
        WAIT(!visible(QStringLiteral("staffAnalyticsScreen")));
    }

    // The overview has its answer and its funnel.
    void dashboardSettled()
    {
        // Called before the first picture of the overview. With content 3 and funnel 0 it goes on
        // waiting; with another content the funnel does not matter, as no full view is there to
        // show it. Afterwards, if the state says the management cards are shown, both of their
        // loaders must have made their item.
        QObject *state = visible(QStringLiteral("dashboardScreen"))->property("screenState").value<QObject *>();
        QVERIFY(state);
        // Content 1 is loading and 3 the full view; funnel 0 is loading.
        WAIT(state->property("content").toInt() != 1
             && (state->property("content").toInt() != 3 || state->property("funnelState").toInt() != 0));
        // The management cards are made in the background once the overview shows them.
        if (state->property("managementCardsShown").toBool())
            for (const char *cards : {"dashboardManagementCards", "dashboardKpiRewardCard"})
                WAIT(v().item(QString::fromLatin1(cards)) && v().item(QString::fromLatin1(cards))->property("item").value<QObject *>());
    }

    // A picture of the bell alone, with the room around it.
    void bell()
    {
        QQuickItem *bell = visible(QStringLiteral("notificationsAction"));
        QVERIFY(bell);
        // The count has arrived, and the bell says it.
        QObject *shell = visible(QStringLiteral("appShell"))->property("shellState").value<QObject *>();
        // Until the first count arrives the bell has no number to show. The sample data must give
        // this account at least one unread entry.
        WAIT(shell->property("bellCount").toInt() > 0);
        // The badge is a drawing; a screen reader has the name alone. With a count of 12, the name
        // must contain "12".
        WAIT(accessibleName(bell).contains(QString::number(shell->property("bellCount").toInt())));
        STEP(v().settle());
        const QString dir = screensDir();
        // The same bell in both brightnesses, each grabbed after showIn() has switched the window.
        // The grab is made even when no folder is set, so the steps are run in either case.
        for (const auto brightness : {Brightness::Light, Brightness::Dark}) {
            STEP(v().showIn(brightness));
            // The bell with 16 units on either side and 8 above and below: a bell of 40 by 40
            // gives an area of 72 by 56. Mapping it after the switch uses the bell's position at
            // that moment.
            const QRectF area = bell->mapRectToScene(QRectF(-16, -8, bell->width() + 32, bell->height() + 16));
            // toAlignedRect() widens the area to whole pixels, so a bell at a fractional position
            // is not cut at its edge.
            const QImage image = v().h.window()->grabWindow().copy(area.toAlignedRect());
            if (!dir.isEmpty())
                QVERIFY(image.save(QDir(dir).filePath(brightness == Brightness::Dark ? u"bell-dark.png"_qs : u"bell-light.png"_qs)));
        }
        // The following steps expect the light appearance, the one the loop began with.
        v().showIn(Brightness::Light);
    }

    void notificationCentre()
    {
        // Needs the shell's bell on screen. It visits every filter of the centre and ends on the
        // page it came from.
        v().click(visible(QStringLiteral("notificationsAction")));
        WAIT(visible(QStringLiteral("notificationsList")));
        // The keys are the tails of the chips' object names and of the pictures' names: "tasks"
        // presses "filter_tasks" and is saved as "notifications-tasks".
        for (const char *filter : {"all", "messages", "inboxWork", "vudar", "attendance", "internal", "tasks"}) {
            const QString key = QString::fromLatin1(filter);
            QQuickItem *chip = visible(u"filter_"_qs + key);
            // The failure message is the filter's key, since the line alone would not say which
            // chip was missing.
            QVERIFY2(chip, filter);
            v().click(chip);
            // Each group of the sample feed has entries.
            WAIT(visible(QStringLiteral("notificationsList")) && !visible(QStringLiteral("notificationsEmpty")));
            STEP(v().shoot(u"notifications-"_qs + key));
        }
        // Leaves the centre on the filter for everything rather than on "tasks", the last one the
        // loop chose.
        v().click(visible(QStringLiteral("filter_all")));
        v().click(visible(QStringLiteral("notificationsBack")));
        WAIT(!visible(QStringLiteral("notificationsScreen")));
    }

    // Empties the search field and waits for the whole list to come back.
    void clearSearch()
    {
        // Needs the inbox on screen. The search field and the inbox state are both read from it.
        QObject *inbox = visible(QStringLiteral("inboxScreen"))->property("screenState").value<QObject *>();
        QQuickItem *search = visible(QStringLiteral("inboxSearch"));
        QVERIFY(inbox && search);
        // With an empty field nothing would change, and the wait for another query below could not
        // be met.
        if (search->property("text").toString().isEmpty())
            return;
        // Taken before the field is emptied. It is the mark that tells the old list from the new
        // one.
        const QString before = inbox->property("queryKey").toString();
        search->setProperty("text", QString());
        // Two waits in this order: the query first, then the status. The status by itself could
        // still say "data" for the old list, before the emptied search has been applied.
        WAIT(inbox->property("queryKey").toString() != before);
        WAIT(inbox->property("status").toString() == u"data");
    }

    // Finds the conversation through the search field and opens it.
    void openConversation(const QString &id, const QString &name)
    {
        // Needs the inbox on screen, wide or narrow. It first clears an earlier search, then types
        // the customer's name, waits for the query to change and presses the row of the wanted id.
        // Typing the name brings the row into the list's view wherever it stood before; the id
        // picks the right one among customers of the same name.
        QObject *inbox = visible(QStringLiteral("inboxScreen"))->property("screenState").value<QObject *>();
        QVERIFY(inbox);
        STEP(clearSearch());
        // Read after the search was cleared and before typing starts, so that the change awaited
        // below can only come from this name.
        const QString before = inbox->property("queryKey").toString();
        v().type(QStringLiteral("inboxSearch"), name);
        // The search applies once typing pauses.
        WAIT(inbox->property("queryKey").toString() != before);
        const QString tile = u"conversationTile_"_qs + id;
        // The width decides how an opened conversation is recognised. Beside the list, the inbox's
        // selected id becomes this one; in a narrow window a chat page is pushed and the
        // navigator's depth grows.
        const bool wide = visible(QStringLiteral("inboxScreen"))->property("wide").toBool();
        // Taken before the first press; read later, it might already include the chat page.
        const int depth = navigator()->depth();
        const auto opened = [&] {
            return wide ? inbox->property("selectedId").toString() == id : navigator()->depth() > depth;
        };
        // A press on a row that the search's answer replaces at that moment is lost, as it would
        // be under a finger; the row is pressed again, or activated as the press would.
        for (int attempt = 0; attempt < 3 && !opened(); ++attempt) {
            // The row has to be there and the list at rest, since the press is aimed at the row's
            // place on screen and a moving list would carry it away.
            WAIT(visible(tile) && !visible(QStringLiteral("conversationList"))->property("moving").toBool());
            v().click(visible(tile));
            // Ten seconds for a press to show its effect, so that a chat which is slow to open is
            // not pressed again.
            if (!QTest::qWaitFor(opened, 10000)) {
                // What the press does, for a press that the list took away from the row.
                qInfo("the press on the row was lost; activating it");
                // Looked up once more, as the list may have replaced the row since the press. The
                // row is activated by its signal, which needs no pointer; if it is missing at this
                // moment, the next attempt waits for it.
                if (QQuickItem *row = visible(tile))
                    QMetaObject::invokeMethod(row, "activated");
            }
        }
        // Covers the case where all three attempts have run out, and fails with the gallery's own
        // limit.
        WAIT(opened());
        // Either messages or the note that there are none: in both cases the chat has its answer
        // and can be used.
        WAIT(visible(QStringLiteral("chatList")) || visible(QStringLiteral("timelineEmpty")));
    }

    // Scrolls the list that holds the item until all of it is on screen.
    void scrollIntoView(QQuickItem *item)
    {
        // Climbs from the item to the nearest ancestor that scrolls. QQuickFlickable is the base
        // class of Qt Quick's list views too, so one test covers both kinds of page. An item
        // outside any scrolling view fails the check below.
        QQuickItem *list = item->parentItem();
        while (list && !list->inherits("QQuickFlickable"))
            list = list->parentItem();
        QVERIFY(list);
        // Both rectangles are taken in scene coordinates, so that the edges of the item and of the
        // view can be compared directly.
        const QRectF shown = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
        const QRectF wanted = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        // Stays 0 for an item already in full view. For a view from 100 to 600, an item from 650
        // to 700 gives 700 - 600 + 8 = 108 and ends up at 542 to 592; an item from 60 to 90 gives
        // 60 - 100 - 8 = -48 and ends up at 108. The 8 is a margin to the edge. An item that
        // begins above the view is lined up by its top, even if its bottom is cut off as well.
        qreal by = 0;
        if (wanted.top() < shown.top())
            by = wanted.top() - shown.top() - 8;
        else if (wanted.bottom() > shown.bottom())
            by = wanted.bottom() - shown.bottom() + 8;
        list->setProperty("contentY", list->property("contentY").toReal() + by);
        // Lets the view move before the caller presses the item or takes a picture.
        pumpEvents();
    }

    // A message the server never confirms: its bubble offers to send it again.
    void failedSend(const QString &conversationId)
    {
        // The pattern carries the conversation's id, so the dropped answers are meant for sends in
        // this chat.
        const QRegularExpression sends(QStringLiteral("/api/v1/conversations/%1/messages").arg(conversationId));
        // Queued before the message is typed, so they are in place when the request comes. Three
        // of them leave a send without an answer even if it is tried three times.
        for (int i = 0; i < 3; ++i)
            v().server->backend().queue("POST", sends, Response::drop(Fault::DropAfterBody));
        v().type(QStringLiteral("composerField"), QStringLiteral("Em gửi chị bảng giá mới nhất nhé"));
        v().click(visible(QStringLiteral("composerSend")));
        // Found by prefix, because the id of the new message is not known to the test.
        WAIT(visibleNamed(QStringLiteral("retry:")));
    }


    // The account page, its availability choices, the device list and the confirmation before
    // another device is signed out; back to the shell.
    void accountPage(const QString &prefix)
    {
        // Can be called from any page of the shell that shows the account button. It stacks up the
        // account page, the device list and a dialog, takes pictures of each and removes them all
        // again.
        v().click(visible(QStringLiteral("accountAction")));
        WAIT(visible(QStringLiteral("currentDevice")));
        // The page slides in from the side. At x 0 it has come to rest, so the picture is not
        // taken half way and the next press meets its target.
        WAIT(visible(QStringLiteral("accountScreen"))->mapToScene(QPointF(0, 0)).x() == 0);
        STEP(v().shoot(prefix + QStringLiteral("-account")));
        v().click(visible(QStringLiteral("showAllDevices")));
        WAIT(visible(QStringLiteral("revokeOthers")));
        // The same for the device list, which slides in over the account page.
        WAIT(visible(QStringLiteral("devicesScreen"))->mapToScene(QPointF(0, 0)).x() == 0);
        STEP(v().shoot(prefix + QStringLiteral("-devices")));
        v().click(visible(QStringLiteral("revokeDevice")));
        WAIT(visible(QStringLiteral("appDialog")));
        STEP(v().shoot(prefix + QStringLiteral("-revoke-confirmation")));
        // Takes away the dialog alone, with no answer given, so the other device stays signed in.
        // The two pages under it go with the call below.
        navigator()->pop();
        WAIT(!visible(QStringLiteral("appDialog")));
        navigator()->popUntilRoot();
        WAIT(!visible(QStringLiteral("accountScreen")));
    }

    // The inbox's distribution settings of the first Fanpage, its staff and its history.
    void distributionSettings()
    {
        // Ctrl+2 shows the inbox, where the settings button is. The helper ends with every page it
        // opened removed.
        v().key(Qt::Key_2, Qt::ControlModifier);
        WAIT(visible(QStringLiteral("inboxSettings")));
        v().click(visible(QStringLiteral("inboxSettings")));
        WAIT(visible(QStringLiteral("pagePicker")));
        // The state of the settings page is kept for the whole helper. It is used again after the
        // permissions page above it has closed.
        QObject *settings = visible(QStringLiteral("assignmentSettingsScreen"))->property("state").value<QObject *>();
        QVERIFY(settings);
        // Turning the id into a number and back gives plain decimal digits, the form in which the
        // page is chosen here. It relies on the sample data having at least one channel and on its
        // id being a number.
        const QString page = QString::number(v().server->data().channels.front().id.toLongLong());
        QMetaObject::invokeMethod(settings, "choosePage", Q_ARG(QString, page));
        // The first agent's row shows that the chosen page's settings have arrived, not just that
        // the page was chosen.
        WAIT(visible(QStringLiteral("agent_0")));
        STEP(v().shoot(QStringLiteral("distribution-settings")));
        // The chosen page's reply permissions, under the authority of its branch.
        WAIT(visible(QStringLiteral("pageStaffButton")));
        v().click(visible(QStringLiteral("pageStaffButton")));
        WAIT(visible(QStringLiteral("pageStaffMember_0")));
        STEP(v().shoot(QStringLiteral("distribution-page-staff")));
        // Closing the permissions reads the settings again.
        const auto settingsReads = [this] {
            return v().server->backend().requestsTo(demo::DemoServer::api(QStringLiteral("/settings/assignment")), "GET").size();
        };
        // Taken before the permissions page closes. Counted afterwards, the read that the closing
        // sets off might already be included, and the wait below would look for one more.
        const qsizetype reads = settingsReads();
        navigator()->pop();
        // The three conditions belong together: a further request was made, it is no longer under
        // way, and the list is shown again. Without the count, the wait could pass on the old
        // content before the new read has begun.
        WAIT(settingsReads() > reads && !settings->property("loading").toBool() && visible(QStringLiteral("historyHeading")));
        WAIT(visible(QStringLiteral("assignmentSettingsScreen")));
        // The list may still be settling from that read: a press it moved away from is made again.
        STEP(pressUntil([&]() -> QQuickItem * {
            // Run again for each attempt: the heading is scrolled to if it is outside the window,
            // then handed over only if it is inside. Null makes pressUntil() go on waiting.
            QQuickItem *heading = visible(QStringLiteral("historyHeading"));
            if (heading && !onScreen(QStringLiteral("historyHeading")))
                scrollIntoView(heading);
            return onScreen(QStringLiteral("historyHeading"));
        }, [&] { return visible(QStringLiteral("historyList")) != nullptr; }));
        QQuickItem *list = visible(QStringLiteral("settingsList"));
        // The end of the list, where the history is; the lower bound covers a list shorter than
        // its view.
        list->setProperty("contentY", std::max<qreal>(0, list->property("contentHeight").toReal() - list->height()));
        STEP(v().shoot(QStringLiteral("distribution-settings-history")));
        navigator()->popUntilRoot();
        WAIT(!visible(QStringLiteral("assignmentSettingsScreen")));
    }

    // Needs an open chat with its composer and the recorder answers that administrator() prepares.
    // The sheet goes from ready to recording to review; the clip is then discarded and nothing is
    // sent.
    void voiceSheet()
    {
        v().click(visible(QStringLiteral("composerPlus")));
        WAIT(visible(QStringLiteral("actionVoice")));
        STEP(v().shoot(QStringLiteral("chat-actions-menu")));
        v().click(visible(QStringLiteral("actionVoice")));
        WAIT(visible(QStringLiteral("voiceCaptureSheet")));
        STEP(v().shoot(QStringLiteral("voice-sheet")));
        // The one button starts the recording and, pressed again, ends it. The line that appears
        // tells which of the two has happened.
        v().click(visible(QStringLiteral("voiceRecordButton")));
        WAIT(visible(QStringLiteral("voiceRecordingLine")));
        STEP(v().shoot(QStringLiteral("voice-sheet-recording")));
        v().click(visible(QStringLiteral("voiceRecordButton")));
        WAIT(visible(QStringLiteral("voiceClipLine")));
        STEP(v().shoot(QStringLiteral("voice-sheet-review")));
        v().click(visible(QStringLiteral("voiceDiscardButton")));
        // Discarding leads back to the start of the sheet, so the record button is the sign that
        // the clip is gone.
        WAIT(visible(QStringLiteral("voiceRecordButton")));
        v().key(Qt::Key_Escape);
        // Waits for the layer under the sheet as well, since the chat beneath is used right after
        // this.
        WAIT(!visible(QStringLiteral("voiceCaptureSheet")) && !visible(QStringLiteral("modalBottomSheet")));
    }

    // The attendance page's request form (a leave, and a correction from a day's record), the GPS
    // history opened, the check-in and the work week.
    void attendancePages()
    {
        // For an account with its own attendance. The steps go down the page and partly back up,
        // so each target is scrolled into view first. The forms are cancelled and the sharing
        // question is refused, so the records stay as they were.
        v().key(Qt::Key_4, Qt::ControlModifier);
        WAIT(visible(QStringLiteral("attendanceList")));
        WAIT(visible(QStringLiteral("attendanceCreateRequest")));
        // The page opens at its top; the requests are further down, and the sections above them
        // may still grow while they load: scrolled to again until the press opens the form.
        STEP(pressUntil(
            [&]() -> QQuickItem * {
                // Scrolling is repeated on each call while the button is outside the window, as
                // sections above it may have pushed it down since. The button is handed over once
                // its centre is inside.
                if (QQuickItem *create = visible(QStringLiteral("attendanceCreateRequest")); create && !onScreen(create->objectName()))
                    scrollIntoView(create);
                return onScreen(QStringLiteral("attendanceCreateRequest"));
            },
            [&] { return visible(QStringLiteral("attendanceRequestDialog")) != nullptr; }));
        // The form is reached through the dialog's own property, and lives no longer than the
        // dialog can be counted on.
        QObject *form = visible(QStringLiteral("attendanceRequestDialog"))->property("form").value<QObject *>();
        QVERIFY(form);
        // The type is chosen by its label and turned into the index that the form takes, so the
        // order of the types may change. The label must match the form's text exactly.
        QMetaObject::invokeMethod(form, "selectType", Q_ARG(int, int(form->property("typeLabels").toStringList().indexOf(QStringLiteral("Nghỉ phép")))));
        STEP(v().shoot(QStringLiteral("attendance-request-leave")));
        v().click(visible(QStringLiteral("attendanceRequestCancel")));
        WAIT(!visible(QStringLiteral("attendanceRequestDialog")));

        // The first record with a correction button. The same dialog opens as for a new request,
        // here filled from that day.
        QQuickItem *correct = visible(QStringLiteral("attendanceCorrect"));
        QVERIFY(correct);
        STEP(scrollIntoView(correct));
        v().click(correct);
        WAIT(visible(QStringLiteral("attendanceRequestDialog")));
        STEP(v().shoot(QStringLiteral("attendance-request-correction")));
        v().click(visible(QStringLiteral("attendanceRequestCancel")));
        WAIT(!visible(QStringLiteral("attendanceRequestDialog")));

        // The GPS history opened on its days, then closed again as it was.
        QQuickItem *toggle = visible(QStringLiteral("smartAttendanceHistoryToggle"));
        QVERIFY(toggle);
        STEP(scrollIntoView(toggle));
        v().click(toggle);
        WAIT(visible(QStringLiteral("smartAttendanceHistoryDays")));
        // Scrolled again after opening: the days have made the section taller than when its toggle
        // was brought into view.
        STEP(scrollIntoView(visible(QStringLiteral("smartAttendanceHistory"))));
        STEP(v().shoot(QStringLiteral("attendance-gps-history")));
        // Looked up again rather than reusing the earlier pointer, as the section has been laid
        // out anew in the meantime.
        v().click(visible(QStringLiteral("smartAttendanceHistoryToggle")));
        WAIT(!visible(QStringLiteral("smartAttendanceHistoryDays")));

        // On this desktop the check-in points to the phone.
        QQuickItem *checkIn = visible(QStringLiteral("attendanceCheckIn"));
        QVERIFY(checkIn);
        STEP(scrollIntoView(checkIn));
        v().click(checkIn);
        WAIT(visible(QStringLiteral("attendanceCheckInNotice")));
        STEP(v().shoot(QStringLiteral("attendance-check-in")));
        // Taken from the check-in page but used after that page has closed, as the state of the
        // capture page below. Its life must therefore not depend on the page.
        QObject *pageState = visible(QStringLiteral("attendanceCheckInPage"))->property("screen").value<QObject *>();
        QVERIFY(pageState);
        // Gone before the capture page is pushed, so that the two do not overlap in the pictures.
        v().click(visible(QStringLiteral("attendanceCheckInBack")));
        WAIT(!visible(QStringLiteral("attendanceCheckInPage")));

        // The capture the phone edition shows, on the gallery's camera: consent, then the camera.
        navigator()->pushPage(QUrl(QStringLiteral("qrc:/qt/qml/Vudar/Attendance/AttendanceCapturePage.qml")),
                              {{QStringLiteral("container"), QVariant::fromValue(v().handle.get())},
                               {QStringLiteral("screen"), QVariant::fromValue(pageState)}});
        WAIT(visible(QStringLiteral("attendanceCaptureOpen")));
        STEP(v().shoot(QStringLiteral("attendance-capture-consent")));
        // The camera starts after consent has been given on this first view; its shutter button is
        // the sign that it has. No picture is taken with it.
        v().click(visible(QStringLiteral("attendanceCaptureOpen")));
        WAIT(visible(QStringLiteral("attendanceCaptureShoot")));
        STEP(v().shoot(QStringLiteral("attendance-capture-camera")));
        v().click(visible(QStringLiteral("attendanceCaptureBack")));
        WAIT(!visible(QStringLiteral("attendanceCapturePage")));

        // The work week, from the today card.
        QQuickItem *week = visible(QStringLiteral("workweekButton"));
        QVERIFY(week);
        STEP(scrollIntoView(week));
        v().click(week);
        WAIT(visible(QStringLiteral("workweekSchedule")));
        STEP(v().shoot(QStringLiteral("attendance-workweek")));
        v().click(visible(QStringLiteral("workweekBack")));
        WAIT(!visible(QStringLiteral("workweekPage")));

        // The sharing opt-in and what it asks before it turns on.
        WAIT(visible(QStringLiteral("locationSharingSwitch")));
        // The whole group of controls is scrolled to, not just the switch, so that the text around
        // it is in the picture.
        STEP(scrollIntoView(visible(QStringLiteral("locationSharingControls"))));
        STEP(v().shoot(QStringLiteral("attendance-sharing")));
        v().click(visible(QStringLiteral("locationSharingSwitch")));
        WAIT(visible(QStringLiteral("appDialogReject")));
        STEP(v().shoot(QStringLiteral("attendance-sharing-confirm")));
        // Refuses the question, so the sharing is not confirmed for the account.
        v().click(visible(QStringLiteral("appDialogReject")));
        WAIT(!visible(QStringLiteral("appDialogReject")));
    }

    // Presses the target until `done` holds: a press that lands while a sheet slides in, or on a row
    // that the search's answer replaces at that moment, is lost as it would be under a finger.
    template <typename Done>
    void pressUntil(const std::function<QQuickItem *()> &target, Done done)
    {
        // A press the screen lost (its content moved under the pointer) is made again; one that
        // is only slow to show its result is waited for.
        for (int attempt = 0; attempt < 3 && !done(); ++attempt) {
            // The target is asked for twice, once to wait for it and once to press it, so that the
            // press goes to the item as it is now. A target function returns null while its screen
            // is not ready, and may scroll on the way. Three presses at most, each given ten
            // seconds, and no press at all when the wanted state already holds.
            WAIT(target());
            v().click(target());
            if (QTest::qWaitFor(done, 10000))
                break;
        }
        // Reached after success or after the third press. A last wait with the gallery's longer
        // limit decides, so a slow result to the last press still counts.
        WAIT(done());
    }
    // Finds the lead through the search field and opens its detail.
    void openLead(const QString &id, const QString &name)
    {
        // Needs the lead section on screen, and leaves the lead's sheet open over it for the
        // caller to close.
        QObject *leads = visible(QStringLiteral("vudarScreen"))->property("screenState").value<QObject *>();
        QVERIFY(leads);
        // Read before the search is touched; it changes with the list's query, which shows that
        // the typed name has been applied.
        const QString before = leads->property("scrollKey").toString();
        // An earlier call leaves its name in the field. Without this the new one would be added to
        // it.
        visible(QStringLiteral("vudarSearch"))->setProperty("text", QString());
        v().type(QStringLiteral("vudarSearch"), name);
        WAIT(leads->property("scrollKey").toString() != before);
        const QString tile = u"lead_"_qs + id;
        pressUntil([&]() -> QQuickItem * {
            // The row is handed over only when the list is at rest, its answer is there and the
            // row's centre lies in the window. Checked on each call, so a list that starts moving
            // again holds the press back.
            QQuickItem *list = visible(QStringLiteral("leadList"));
            return list && !list->property("moving").toBool() && leads->property("status").toString() == u"data"
                       ? onScreen(tile)
                       : nullptr;
        }, [&] { return visible(QStringLiteral("leadDetailSheet")) != nullptr; });
    }

    // The branch approval queue from the attendance page's tile, and its decision dialog.
    void branchQueue()
    {
        // For an account that decides on a branch's requests. The dialog is refused, so the
        // request is still in the queue for the evidence and day views that follow.
        v().key(Qt::Key_4, Qt::ControlModifier);
        WAIT(visible(QStringLiteral("branchQueueOpen")));
        STEP(v().shoot(QStringLiteral("director-attendance-tools")));
        v().click(visible(QStringLiteral("branchQueueOpen")));
        // An approve button in place means the queue has at least one request to decide, not just
        // that its page has opened.
        WAIT(visible(QStringLiteral("branchQueueApprove")));
        STEP(v().shoot(QStringLiteral("branch-queue")));
        v().click(visible(QStringLiteral("branchQueueApprove")));
        WAIT(visible(QStringLiteral("branchDecisionDialog")));
        STEP(v().shoot(QStringLiteral("branch-queue-decision")));
        v().click(visible(QStringLiteral("appDialogReject")));
        WAIT(!visible(QStringLiteral("branchDecisionDialog")));
        // A request's evidence: a photo, then a PDF drawn page by page.
        v().click(visible(QStringLiteral("branchQueueEvidence")));
        // The image item stands for a photo; a PDF shows "attachmentViewPage" instead. The waits
        // thus also check that each kind of evidence reaches its own view.
        WAIT(visible(QStringLiteral("attachmentViewImage")));
        STEP(v().shoot(QStringLiteral("evidence-photo")));
        v().click(visible(QStringLiteral("attachmentViewBack")));
        WAIT(!visible(QStringLiteral("managementAttachmentView")));
        // The PDF is opened through the page's state with the request's number, 902 in the sample
        // data, as the button on screen led to the photo.
        QObject *queue = visible(QStringLiteral("branchQueuePage"))->property("pageState").value<QObject *>();
        QVERIFY(QMetaObject::invokeMethod(queue, "openEvidence", Q_ARG(qint64, 902)));
        WAIT(visible(QStringLiteral("attachmentViewPage")));
        // The page's frame is there before its drawing. The picture waits until the progress sign
        // has gone.
        WAIT(!visible(QStringLiteral("attachmentViewPageProgress")));
        STEP(v().shoot(QStringLiteral("evidence-pdf")));
        v().click(visible(QStringLiteral("attachmentViewBack")));
        WAIT(!visible(QStringLiteral("managementAttachmentView")));
        // The day of a request, with its photos, and the photo full screen.
        v().click(visible(QStringLiteral("branchQueueDay")));
        WAIT(visible(QStringLiteral("attendanceDetailName")));
        // The name arrives with the day's record, the photo after it; both are needed for the
        // picture and the second for the press below.
        WAIT(visible(QStringLiteral("attendance-photo_checkin")));
        STEP(v().shoot(QStringLiteral("attendance-day")));
        v().click(visible(QStringLiteral("attendance-photo_checkin")));
        WAIT(visible(QStringLiteral("attendanceGalleryTitle")));
        STEP(v().shoot(QStringLiteral("attendance-photo-gallery")));
        // The photo, the day and the queue lie on top of one another and are removed in one go.
        navigator()->popUntilRoot();
    }

    // The branch attendance settings from the attendance page's tile: the form, the office areas,
    // a device position refused for lack of a service, the coordinates dialog and the confirmations.
    void attendanceSettings()
    {
        // Works on one form from beginning to end: a shift and an office area are added and never
        // saved. The questions about unsaved edits near the end depend on those additions, so the
        // order of the steps matters.
        v().key(Qt::Key_4, Qt::ControlModifier);
        WAIT(visible(QStringLiteral("attendanceSettingsOpen")));
        v().click(visible(QStringLiteral("attendanceSettingsOpen")));
        WAIT(visible(QStringLiteral("attendanceSettingsForm")));
        STEP(v().shoot(QStringLiteral("attendance-settings")));
        QQuickItem *shifts = visible(QStringLiteral("attendanceSettingsAddShift"));
        QVERIFY(shifts);
        STEP(scrollIntoView(shifts));
        // Also the first edit of the form: from here on it differs from what was read.
        v().click(shifts);
        STEP(v().shoot(QStringLiteral("attendance-settings-shifts")));
        QQuickItem *add = visible(QStringLiteral("attendanceSettingsAddOffice"));
        QVERIFY(add);
        STEP(scrollIntoView(add));
        // Adds an area to the two of the sample data. The new one is the third, index 2, and is
        // used again further down.
        v().click(add);
        // The new area at the end of the list.
        QQuickItem *scroll = visible(QStringLiteral("attendanceSettingsScroll"));
        QVERIFY(scroll);
        // The list grows a frame after the area is added: scroll until the end stays put.
        QQuickItem *offices = visible(QStringLiteral("attendanceSettingsOffices"));
        QVERIFY(offices);
        // A condition that also acts: each time it is asked it scrolls to the current end, then
        // checks whether the end is in view. It first waits for three areas and for the list to
        // have the height its rows need; before that the end of the page would be the old one.
        const auto atEnd = [this, scroll, offices] {
            // The layout gives the list its new height a frame later.
            if (offices->property("count").toInt() != 3 || offices->height() != offices->implicitHeight())
                return false;
            scroll->setProperty("contentY", scroll->property("contentHeight").toReal() - scroll->height());
            QQuickItem *button = visible(QStringLiteral("attendanceSettingsAddOffice"));
            // The bottom of the add button is compared with the bottom of the view, both in scene
            // coordinates. The button stands below the areas, so if it is in view the new area's
            // end is too.
            return button
                && button->mapToScene(QPointF(0, button->height())).y() <= scroll->mapToScene(QPointF(0, scroll->height())).y();
        };
        WAIT(atEnd());
        STEP(v().shoot(QStringLiteral("attendance-settings-offices")));
        QObject *screen = visible(QStringLiteral("attendanceSettingsPage"))->property("pageState").value<QObject *>();
        QVERIFY(screen);
        QObject *form = screen->property("form").value<QObject *>();
        QVERIFY(form);
        // Asks for the device's position for the area just added. The gallery has no location
        // service, so the form has to answer with its message, compared word for word.
        QMetaObject::invokeMethod(form, "fillOfficeLocation", Q_ARG(int, 2));
        WAIT(visible(QStringLiteral("attendanceSettingsMessage"))->property("text").toString()
             == QStringLiteral("Hãy bật dịch vụ vị trí để định vị văn phòng."));
        STEP(v().shoot(QStringLiteral("attendance-settings-position-refused")));
        // Opens the coordinates of the first area, one that came with the data and so has a point
        // to draw.
        QMetaObject::invokeMethod(form, "editOffice", Q_ARG(int, 0));
        WAIT(visible(QStringLiteral("officeCoordinatesDiagram")));
        STEP(v().shoot(QStringLiteral("attendance-settings-coordinates")));
        v().click(visible(QStringLiteral("appDialogReject")));
        WAIT(!visible(QStringLiteral("officeCoordinatesDialog")));
        // The day-off picker selects a day and asks for the confirmation under its title.
        QQuickItem *dayOff = visible(QStringLiteral("attendanceSettingsAddDayOff"));
        QVERIFY(dayOff);
        STEP(scrollIntoView(dayOff));
        v().click(dayOff);
        WAIT(visible(QStringLiteral("datePickerConfirm")));
        STEP(v().shoot(QStringLiteral("attendance-settings-day-off")));
        v().click(visible(QStringLiteral("datePickerCancel")));
        // Found by findObject(), which does not need the item to be shown: what has to be read
        // here is that the picker has closed.
        QObject *picker = v().h.findObject(QStringLiteral("attendanceSettingsDayOffPicker"));
        QVERIFY(picker);
        WAIT(!picker->property("visible").toBool());
        // With unsaved edits, another branch and leaving both ask first.
        QMetaObject::invokeMethod(form, "chooseBranch", Q_ARG(int, 1));
        // The added shift and area are the unsaved edits that bring up this question. It is
        // refused, and the same edits serve for the question on leaving.
        WAIT(visible(QStringLiteral("appDialogTitle")));
        STEP(v().shoot(QStringLiteral("attendance-settings-branch-change")));
        v().click(visible(QStringLiteral("appDialogReject")));
        WAIT(!visible(QStringLiteral("appDialogTitle")));
        v().click(visible(QStringLiteral("attendanceSettingsBack")));
        WAIT(visible(QStringLiteral("appDialogTitle")));
        STEP(v().shoot(QStringLiteral("attendance-settings-exit")));
        v().click(visible(QStringLiteral("appDialogReject")));
        WAIT(!visible(QStringLiteral("appDialogTitle")));
        // After the refused question the page is still open. It is taken away by the navigator
        // here, with no save pressed at any point.
        navigator()->popUntilRoot();
    }

    // A worker's sections (a history page, an attendance month) and the change request in each
    // of its kinds, from the detail on screen.
    void workerSectionPages(const QString &prefix)
    {
        // A STEP inside a lambda ends the lambda alone. The calls below are therefore wrapped in
        // STEP again, which ends the method when the lambda has failed.
        const auto open = [&](const QString &key) {
            QQuickItem *row = visible(u"workerSection_"_qs + key);
            QVERIFY(row);
            STEP(scrollIntoView(row));
            v().click(row);
        };
        // Leaves a section with Escape and waits for both sides: the section gone and the worker's
        // detail shown again. The next section's row can be reached after that.
        const auto back = [&](const char *page) {
            v().key(Qt::Key_Escape);
            WAIT(!visible(QString::fromLatin1(page)) && visible(QStringLiteral("workerDetailName")));
        };
        STEP(open(QStringLiteral("employment")));
        WAIT(visible(QStringLiteral("workerSectionMore")));
        STEP(v().shoot(prefix + QStringLiteral("-management-worker-section-employment")));
        STEP(back("workerSectionPage"));
        STEP(open(QStringLiteral("attendance")));
        WAIT(visible(QStringLiteral("workerSectionMonthText")) && visible(QStringLiteral("workerSectionContent")));
        STEP(v().shoot(prefix + QStringLiteral("-management-worker-section-attendance")));
        STEP(back("workerSectionPage"));
        STEP(open(QStringLiteral("changes")));
        WAIT(visible(QStringLiteral("workerSectionRequest")));
        STEP(v().shoot(prefix + QStringLiteral("-management-worker-section-changes")));
        v().click(visible(QStringLiteral("workerSectionRequest")));
        WAIT(visible(QStringLiteral("workerChangeRequestKind")));
        QObject *form = visible(QStringLiteral("workerChangeRequestPage"))->property("requestState").value<QObject *>();
        QVERIFY(form);
        // In the order of the form's kinds, since the loop passes the index to the form and names
        // the picture from this list.
        const QStringList kinds{QStringLiteral("identity"), QStringLiteral("transfer"), QStringLiteral("recruiter")};
        for (int i = 0; i < kinds.size(); ++i) {
            QMetaObject::invokeMethod(form, "chooseKind", Q_ARG(int, i));
            // The transfer has choices of its own. The company comes first and the manager after
            // it, so that the picture shows the kind filled in.
            if (i == 1) {
                QMetaObject::invokeMethod(form, "chooseCompany", Q_ARG(int, 0));
                QMetaObject::invokeMethod(form, "chooseManager", Q_ARG(int, 1));
            }
            WAIT(form->property("kindIndex").toInt() == i);
            STEP(v().shoot(prefix + u"-management-worker-change-"_qs + kinds.at(i)));
        }
        // The checks under the fields and the form's message.
        QObject *reason = form->property("reason").value<QObject *>();
        QVERIFY(reason);
        // The loop has left the form on the last kind, the recruiter, with neither a reason nor a
        // recruiter given. Submitting therefore stops at the form's checks, and both messages can
        // be awaited.
        QMetaObject::invokeMethod(form, "submit");
        WAIT(!reason->property("error").toString().isEmpty() && !form->property("recruiterError").toString().isEmpty());
        STEP(v().shoot(prefix + QStringLiteral("-management-worker-change-checks")));
        v().key(Qt::Key_Escape);
        WAIT(!visible(QStringLiteral("workerChangeRequestPage")) && visible(QStringLiteral("workerSectionRequest")));
        STEP(back("workerSectionPage"));
        // open() scrolled the record down to reach the sections; the name at its top has to be
        // back in view for the steps below.
        visible(QStringLiteral("workerDetailRecord"))->setProperty("contentY", 0);
        // The crop page over a card photo.
        QImage card(QSize(1200, 800), QImage::Format_RGB32);
        card.fill(QColor(0x2e, 0x7d, 0x6b));
        QPainter painter(&card);
        painter.fillRect(QRect(80, 120, 1040, 560), QColor(0xf4, 0xf1, 0xe8));
        // The drawing has to be finished before the image is encoded below.
        painter.end();
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        card.save(&buffer, "JPEG");
        // Calling this opens the crop page over the detail. The task is kept while the page is
        // pictured; its result is not read, as the page is left with Escape.
        QCoro::Task<std::optional<QByteArray>> crop =
            cropWorkerCccdPhoto(visible(QStringLiteral("workerDetailName")), v().handle.get(), bytes, QStringLiteral("mặt trước"));
        WAIT(visible(QStringLiteral("workerCccdCropFrame")));
        STEP(v().shoot(prefix + QStringLiteral("-management-worker-cccd-crop")));
        v().key(Qt::Key_Escape);
        WAIT(!visible(QStringLiteral("workerCccdCropPage")) && visible(QStringLiteral("workerDetailName")));
    }

    // The workers list with its pager and filter sheet, the reconciliation list, the new-worker
    // form, a worker's detail, its status dialog and its edit form.
    void workerPages(const QString &prefix)
    {
        // Needs the management home on screen. The tile's name holds the module's number, so it
        // follows the enumeration rather than the tile's place on the page.
        QQuickItem *tile = visible(u"managementTile_"_qs + QString::number(int(ManagementModule::workers)));
        QVERIFY(tile);
        STEP(scrollIntoView(tile));
        v().click(tile);
        WAIT(visible(QStringLiteral("workerCard_0")) && visible(QStringLiteral("workersPager")));
        STEP(v().shoot(prefix + QStringLiteral("-management-workers")));
        // The administrator's reconciliation list.
        if (prefix == u"admin") {
            // The prefix does two jobs: it begins the pictures' names and tells which account is
            // signed in.
            WAIT(visible(QStringLiteral("workersReconciliation")));
            v().click(visible(QStringLiteral("workersReconciliation")));
            WAIT(visible(QStringLiteral("workerReconciliationCase_0")));
            STEP(v().shoot(prefix + QStringLiteral("-management-worker-reconciliation")));
            v().key(Qt::Key_Escape);
            WAIT(visible(QStringLiteral("workerCard_0")) && !visible(QStringLiteral("workerReconciliationPage")));
        }
        v().click(visible(QStringLiteral("workersFilters")));
        WAIT(visible(QStringLiteral("workerFilterSheet")));
        STEP(v().shoot(prefix + QStringLiteral("-management-worker-filters")));
        v().key(Qt::Key_Escape);
        // Both the sheet and its layer, since the create button beneath them is pressed next.
        WAIT(!visible(QStringLiteral("workerFilterSheet")) && !visible(QStringLiteral("modalBottomSheet")));
        v().click(visible(QStringLiteral("workersCreate")));
        WAIT(visible(QStringLiteral("workerFormSave")));
        STEP(v().shoot(prefix + QStringLiteral("-management-worker-new")));
        v().key(Qt::Key_Escape);
        // The form was not touched and is left with Escape, so no worker is added and the list is
        // as before.
        WAIT(visible(QStringLiteral("workerCard_0")) && !visible(QStringLiteral("workerEditorPage")));
        v().click(visible(QStringLiteral("workerCard_0")));
        WAIT(visible(QStringLiteral("workerDetailName")));
        STEP(v().shoot(prefix + QStringLiteral("-management-worker-detail")));
        if (prefix == u"admin")
            STEP(workerSectionPages(prefix));
        // Also reached after workerSectionPages(), which ends on this same detail. That is why the
        // sections can be put in between for one account alone.
        v().click(visible(QStringLiteral("workerDetailStatus")));
        WAIT(visible(QStringLiteral("workerStatusDialog")));
        STEP(v().shoot(prefix + QStringLiteral("-management-worker-status")));
        // Back rather than confirm: the worker's status must stay as it is for the edit form that
        // follows.
        v().click(visible(QStringLiteral("workerStatusBack")));
        WAIT(!visible(QStringLiteral("workerStatusDialog")));
        WAIT(visible(QStringLiteral("workerDetailEdit")));
        v().click(visible(QStringLiteral("workerDetailEdit")));
        WAIT(visible(QStringLiteral("workerFormSave")));
        STEP(v().shoot(prefix + QStringLiteral("-management-worker-edit")));
        // Removes the edit form, the detail and the list together, and leaves the home for the
        // next helper.
        navigator()->popUntilRoot();
        WAIT(!visible(QStringLiteral("workersPage")));
    }

    // The viewer on one side of an identity card: an officer's front for the administrator, a
    // worker's for the director.
    void identityCards(const QString &prefix)
    {
        // The session and the service come from the running application's own container, so the
        // records are read as the account that has signed in.
        rt::ProviderContainer &c = v().handle->container();
        const AuthSessionPtr session = c.read(vudar::currentSessionProvider);
        const ErpManagementApiPtr api = c.read(managementApiProvider);
        const bool admin = prefix == u"admin";
        std::optional<ManagementOfficerIdentity> identity;
        // The two accounts take different ways: the officer's record brings its identity along,
        // while the worker's is read from its detail by parseWorker(). Either may come out empty.
        if (admin)
            identity = waitForTask(api->itemDetail(session, ManagementModule::officers, 101)).officerIdentity;
        else
            identity = ManagementOfficerIdentity::parseWorker(waitForTask(api->workerDetail(session, 701)));
        // A record without an identity card has nothing to show, and the value is dereferenced in
        // the next line.
        QVERIFY(identity);
        // The last argument is true for the worker's card and false for the officer's, matching
        // the branch taken above.
        navigator()->push(identityCardViewRoute(session, *identity, ManagementIdentitySide::front, !admin));
        WAIT(visible(QStringLiteral("attachmentViewImage")));
        STEP(v().shoot(prefix + QStringLiteral("-identity-card-front")));
        navigator()->popUntilRoot();
        WAIT(!visible(QStringLiteral("managementAttachmentView")));
    }

    // Over the management home: the branch selector open (a director's), the company
    // configuration with its cards and the channel connections (an administrator's).
    void configurationPages(const QString &prefix)
    {
        // Each of the three parts runs if its entry is on the page and is skipped otherwise, so
        // one method serves both accounts. Each part closes what it opened before the next one
        // looks for its entry.
        if (QQuickItem *combo = visible(QStringLiteral("managementBranchCombo"))) {
            QObject *popup = combo->property("popup").value<QObject *>();
            QVERIFY(popup);
            v().click(combo);
            // A popup is "opened" once its entering animation has ended. For closing, "visible" is
            // the property to wait for, as it turns false after the leaving animation.
            WAIT(popup->property("opened").toBool());
            STEP(v().shoot(prefix + QStringLiteral("-management-branch-selector")));
            v().key(Qt::Key_Escape);
            WAIT(!popup->property("visible").toBool());
        }
        if (QQuickItem *entry = visible(QStringLiteral("managementConfigurationOpen"))) {
            STEP(scrollIntoView(entry));
            v().click(visible(QStringLiteral("managementConfigurationOpen")));
            // Cards or the locked notice are both finished states of the page, and either makes a
            // valid picture.
            WAIT(visible(QStringLiteral("companyConfigurationCards")) || visible(QStringLiteral("companyConfigurationLocked")));
            STEP(v().shoot(prefix + QStringLiteral("-management-configuration")));
            navigator()->popUntilRoot();
            WAIT(!visible(QStringLiteral("companyConfigurationPage")));
        }
        if (QQuickItem *channels = visible(QStringLiteral("managementChannels"))) {
            STEP(scrollIntoView(channels));
            v().click(visible(QStringLiteral("managementChannels")));
            WAIT(visible(QStringLiteral("managementChannelOa")));
            STEP(v().shoot(prefix + QStringLiteral("-management-channels")));
            navigator()->popUntilRoot();
            WAIT(!visible(QStringLiteral("managementChannelConnectionsPage")));
        }
    }

    // The document library's list and a document's detail with its history, the editor in each
    // write mode, and the templates' catalogue, a template's editor, its issuing and a new one.
    void libraryPages(const QString &prefix)
    {
        // Needs the management home on screen. The library's page state is driven directly for the
        // editors, while the list, the history and the templates are reached by presses.
        QQuickItem *tile = visible(u"managementTile_"_qs + QString::number(int(ManagementModule::documentLibrary)));
        QVERIFY(tile);
        STEP(scrollIntoView(tile));
        v().click(tile);
        WAIT(visible(QStringLiteral("libraryDocument_0")) && visible(QStringLiteral("libraryPageText")));
        STEP(v().shoot(prefix + QStringLiteral("-library-list")));
        const auto library = [&] { return visible(QStringLiteral("documentLibraryPage"))->property("pageState").value<QObject *>(); };
        // One editor from start to end: opened in the given mode, pictured and closed with Escape,
        // nothing submitted. What it shows depends on the page below it: in the same edit mode it
        // is the form for a new document over the list and the form for the open one over a
        // document.
        const auto editor = [&](int mode, qint64 version, const QString &shot) {
            QMetaObject::invokeMethod(library(), "manage", Q_ARG(int, mode), Q_ARG(qint64, version));
            WAIT(visible(QStringLiteral("libraryEditorSubmit")));
            STEP(v().shoot(prefix + shot));
            v().key(Qt::Key_Escape);
            WAIT(!visible(QStringLiteral("documentLibraryEditorPage")));
        };
        // Made before a document is opened, which is what turns this mode into the one that adds.
        // The same call comes again below with a document open.
        STEP(editor(int(LibraryWriteMode::edit), 0, QStringLiteral("-library-editor-add")));
        STEP(editor(int(LibraryWriteMode::folders), 0, QStringLiteral("-library-editor-folders")));
        v().click(visible(QStringLiteral("libraryDocument_0")));
        WAIT(visible(QStringLiteral("libraryDocumentTitle")) && visible(QStringLiteral("libraryHistory")));
        v().click(visible(QStringLiteral("libraryHistory")));
        // The restore button appears on the history's entries, so it shows that the history has
        // been read and not just unfolded.
        WAIT(visible(QStringLiteral("libraryRestore_1")));
        STEP(v().shoot(prefix + QStringLiteral("-library-detail")));
        STEP(editor(int(LibraryWriteMode::edit), 0, QStringLiteral("-library-editor-edit")));
        STEP(editor(int(LibraryWriteMode::remove), 0, QStringLiteral("-library-editor-delete")));
        // The one mode here that needs a version: the number is a version of the opened document
        // in the sample data. The other calls pass 0.
        STEP(editor(int(LibraryWriteMode::activate), 70126, QStringLiteral("-library-editor-activate")));
        // Closes the document and returns to the list, where the templates' button is.
        v().key(Qt::Key_Escape);
        WAIT(visible(QStringLiteral("libraryTemplates")));
        v().click(visible(QStringLiteral("libraryTemplates")));
        // Two lists fill this page, the templates and the papers already issued. The picture waits
        // for a row of each.
        WAIT(visible(QStringLiteral("template_0")) && visible(QStringLiteral("issuanceArchive_1")));
        STEP(v().shoot(prefix + QStringLiteral("-templates-catalogue")));
        v().click(visible(QStringLiteral("template_0")));
        WAIT(visible(QStringLiteral("templateSubmit")) && visible(QStringLiteral("templateToggleIssuing")));
        STEP(v().shoot(prefix + QStringLiteral("-templates-editor")));
        QMetaObject::invokeMethod(visible(QStringLiteral("documentTemplatesPage"))->property("pageState").value<QObject *>(), "toggleIssuing");
        WAIT(visible(QStringLiteral("templateWorker")));
        STEP(v().shoot(prefix + QStringLiteral("-templates-issuing")));
        // From the issuing form back to the catalogue, so that a new template can be started from
        // its add button.
        v().key(Qt::Key_Escape);
        WAIT(visible(QStringLiteral("templatesAdd")));
        v().click(visible(QStringLiteral("templatesAdd")));
        WAIT(visible(QStringLiteral("templateSubmit")) && visible(QStringLiteral("templateName")));
        STEP(v().shoot(prefix + QStringLiteral("-templates-new")));
        navigator()->popUntilRoot();
        WAIT(!visible(QStringLiteral("documentLibraryPage")));
    }

    // The management home, each module's list (the officers' filters too), the editor in each
    // of its modes and the resignation dialog.
    void managementPages(const QString &prefix)
    {
        // The longest of the walks. It goes through the home, the lists and the further management
        // pages, and hands over to helpers that each expect the home on screen and return to it.
        // The last part opens editors over the home without going through a list.
        v().key(Qt::Key_5, Qt::ControlModifier);
        WAIT(visible(QStringLiteral("managementTile_0")));
        STEP(v().shoot(prefix + QStringLiteral("-management-home")));
        v().click(visible(QStringLiteral("managementSearchToggle")));
        WAIT(visible(QStringLiteral("managementSearch")));
        QQuickItem *search = visible(QStringLiteral("managementSearch"));
        search->setProperty("text", QStringLiteral("hợp đồng"));
        // The search is told about the text by its own signal, with the same word that was put
        // into the field.
        QMetaObject::invokeMethod(search, "searchEdited", Q_ARG(QString, QStringLiteral("hợp đồng")));
        // The first tile does not match the word, so its leaving shows that the search has been
        // applied.
        WAIT(!visible(QStringLiteral("managementTile_0")));
        STEP(v().shoot(prefix + QStringLiteral("-management-search")));
        v().click(visible(QStringLiteral("managementSearchToggle")));
        // Closing the search brings all tiles back; the loop below presses them.
        WAIT(visible(QStringLiteral("managementTile_0")));

        rt::ProviderContainer &c = v().handle->container();
        const AuthSessionPtr session = c.read(vudar::currentSessionProvider);
        const ErpManagementApiPtr api = c.read(managementApiProvider);
        // The modules are read from the home itself, so each account goes through the ones it is
        // given.
        const QList<ManagementModule> modules = visible(QStringLiteral("managementScreen"))
                                                    ->property("homeState").value<ManagementScreenState *>()->tiles()->modules();
        for (const ManagementModule module : modules) {
            // Modules without the common record list are left out of the loop. The workers and the
            // document library have their own walks further down.
            if (!isManagementRecordModule(module))
                continue;
            const QString name = managementModuleSegment(module);
            QQuickItem *tile = visible(u"managementTile_"_qs + QString::number(int(module)));
            QVERIFY(tile);
            STEP(scrollIntoView(tile));
            v().click(tile);
            // A list with no records is a valid answer too, and its empty page is pictured in its
            // place.
            WAIT(visible(QStringLiteral("managementRecords")) || visible(QStringLiteral("managementListEmpty")));
            STEP(v().shoot(prefix + u"-management-list-"_qs + name));
            if (module == ManagementModule::officers) {
                v().click(visible(QStringLiteral("managementOfficerFilters")));
                WAIT(visible(QStringLiteral("managementOfficerFilterSheet")));
                STEP(v().shoot(prefix + QStringLiteral("-management-officer-filters")));
                v().key(Qt::Key_Escape);
                WAIT(!visible(QStringLiteral("managementOfficerFilterSheet")) && !visible(QStringLiteral("modalBottomSheet")));
            }
            // The officers' list has a create button under its own name; the others share one.
            // Null means that this account may not create here, and the editor is skipped.
            QQuickItem *create = visible(module == ManagementModule::officers ? QStringLiteral("managementListCreate")
                                                                              : QStringLiteral("managementListCreateOther"));
            if (create) {
                v().click(create);
                WAIT(visible(QStringLiteral("managementEditorPage")));
                STEP(v().shoot(prefix + u"-management-editor-new-"_qs + name));
                v().key(Qt::Key_Escape);
                WAIT(!visible(QStringLiteral("managementEditorPage")));
            }
            // Back to the home after each module, where the next tile is.
            navigator()->popUntilRoot();
            WAIT(!visible(QStringLiteral("managementListPage")));
        }

        STEP(workerPages(prefix));
        STEP(identityCards(prefix));
        STEP(configurationPages(prefix));
        STEP(libraryPages(prefix));

        // The editor on an existing record, a reply and a note, over the home.
        QQuickItem *home = visible(QStringLiteral("managementScreen"));
        // Opens the editor straight over the home with the given options. The task ends with this
        // lambda and its result is not used: the editor is pictured and taken away, nothing is
        // saved.
        const auto edit = [&](ManagementEditorOptions options, const QString &shot) {
            QCoro::Task<bool> open = openManagementEditor(home, QPointer<rt::ContainerHandle>(v().handle.get()), session, std::move(options));
            WAIT(visible(QStringLiteral("managementEditorPage")));
            STEP(v().shoot(prefix + shot));
            navigator()->popUntilRoot();
            WAIT(!visible(QStringLiteral("managementEditorPage")));
        };
        // The records are read through the application's service just before they are edited,
        // because the options are built from what the server says about the record.
        const ManagementItem officer = waitForTask(api->itemDetail(session, ManagementModule::officers, 101));
        STEP(edit(managementEditOptions(ManagementModule::officers, officer), QStringLiteral("-management-editor-edit-officers")));
        const ManagementItem customer = waitForTask(api->itemDetail(session, ManagementModule::companies, 201));
        STEP(edit(managementEditOptions(ManagementModule::companies, customer), QStringLiteral("-management-editor-edit-companies")));
        const ManagementItem request = waitForTask(api->itemDetail(session, ManagementModule::support, 281));
        STEP(edit(managementEditOptions(ManagementModule::support, request), QStringLiteral("-management-editor-reply")));
        // The same support request as in the step above. The last argument, true, turns the reply
        // into a note.
        STEP(edit(managementEditOptions(ManagementModule::support, request, std::nullopt, true), QStringLiteral("-management-editor-note")));

        // The task is kept to the end of the method, past the closing of the dialog. The dialog is
        // cancelled, so no resignation is handed on.
        QCoro::Task<std::optional<ManagementResignation>> resign
            = openResignationDialog(home, QPointer<rt::ContainerHandle>(v().handle.get()), session, true);
        WAIT(visible(QStringLiteral("managementResignationDialog")));
        STEP(v().shoot(prefix + QStringLiteral("-management-resignation")));
        v().click(visible(QStringLiteral("resignationCancel")));
        WAIT(!visible(QStringLiteral("managementResignationDialog")));
    }

    // A customer's sites with the add dialog, the customer archive with its confirmation, and the
    // audit log with one entry, over the management home.
    void customerPages(const QString &prefix)
    {
        // managementPages() leaves this home on screen, so this helper is run after it. The home
        // is also the item from which the pages are pushed.
        WAIT(visible(QStringLiteral("managementScreen")));
        QQuickItem *home = visible(QStringLiteral("managementScreen"));
        rt::ProviderContainer &c = v().handle->container();
        const AuthSessionPtr session = c.read(vudar::currentSessionProvider);
        // The customer is put together by hand: the pages for its sites get an id and a title and
        // load the rest by the id.
        ManagementItem customer;
        customer.id = 201;
        customer.title = QStringLiteral("Công ty TNHH Điện tử Sao Mai");
        QCoro::Task<QVariant> sites = pushCustomerSitesPage(home, v().handle.get(), session, customer);
        // Named after the site's id in the sample data, so the row shows that the sites of this
        // customer were loaded.
        WAIT(visible(QStringLiteral("customerSite_3001")));
        STEP(v().shoot(prefix + QStringLiteral("-management-customer-sites")));
        v().click(visible(QStringLiteral("customerSitesAdd")));
        WAIT(visible(QStringLiteral("customerSiteEditorSave")));
        STEP(v().shoot(prefix + QStringLiteral("-management-customer-site-new")));
        v().click(visible(QStringLiteral("customerSiteEditorCancel")));
        WAIT(!visible(QStringLiteral("customerSiteEditorSave")));
        navigator()->popUntilRoot();
        WAIT(!visible(QStringLiteral("customerSitesPage")));

        QCoro::Task<QVariant> archive = pushManagementPage(home, customerArchiveRoute(v().handle.get(), session, CustomerArchiveScope{}));
        WAIT(visible(QStringLiteral("customerArchive_1201")));
        STEP(v().shoot(prefix + QStringLiteral("-management-customer-archive")));
        // The restore asks first. The question is pictured and cancelled, so the customer stays in
        // the archive.
        v().click(visible(QStringLiteral("customerArchiveRestore_1201")));
        WAIT(visible(QStringLiteral("customerArchiveConfirmRestore")));
        STEP(v().shoot(prefix + QStringLiteral("-management-customer-archive-restore")));
        v().click(visible(QStringLiteral("customerArchiveConfirmCancel")));
        WAIT(!visible(QStringLiteral("customerArchiveConfirmRestore")));
        navigator()->popUntilRoot();
        WAIT(!visible(QStringLiteral("customerArchivePage")));

        QCoro::Task<QVariant> audit = pushManagementPage(home, managementAuditRoute(v().handle.get(), session));
        WAIT(visible(QStringLiteral("managementAuditEntry_0")));
        STEP(v().shoot(prefix + QStringLiteral("-management-audit")));
        v().click(visible(QStringLiteral("managementAuditEntry_0")));
        // The entry takes the place of the list on the same page. The search field belongs to the
        // list, so its absence together with the back button says that the entry is shown.
        WAIT(visible(QStringLiteral("managementAuditBack")) && !visible(QStringLiteral("managementAuditSearch")));
        STEP(v().shoot(prefix + QStringLiteral("-management-audit-entry")));
        navigator()->popUntilRoot();
        WAIT(!visible(QStringLiteral("managementAuditPage")));
    }

    // The branch directory with its rename dialog, then one branch's director accounts with the
    // form that provisions one.
    void branchDirectoryPages(const QString &prefix)
    {
        // Two pages on top of each other: the branches, then the directors of the first branch.
        // Both forms are cancelled, so neither a name nor an account changes.
        const AuthSessionPtr session = v().handle->container().read(vudar::currentSessionProvider);
        navigator()->push(branchDirectoryRoute(v().handle.get(), session, true));
        WAIT(visible(QStringLiteral("branchName_0")));
        STEP(v().shoot(prefix + QStringLiteral("-management-branch-directory")));
        // The second row is used for the renaming and the first for the directors, so the test
        // needs at least two branches in the sample data.
        v().click(visible(QStringLiteral("branchRename_1")));
        WAIT(visible(QStringLiteral("branchNameEditorConfirm")));
        STEP(v().shoot(prefix + QStringLiteral("-management-branch-rename")));
        v().click(visible(QStringLiteral("branchNameEditorCancel")));
        WAIT(!visible(QStringLiteral("branchNameEditorDialog")));
        // The directors' button is in the list under the dialog that has just closed; the wait
        // comes before the press because the list must be usable again.
        WAIT(visible(QStringLiteral("branchDirectors_0")));
        v().click(visible(QStringLiteral("branchDirectors_0")));
        WAIT(visible(QStringLiteral("directorName_1")));
        STEP(v().shoot(prefix + QStringLiteral("-management-branch-directors")));
        v().click(visible(QStringLiteral("branchDirectorsProvision")));
        WAIT(visible(QStringLiteral("directorEditorConfirm")));
        STEP(v().shoot(prefix + QStringLiteral("-management-branch-director-new")));
        v().click(visible(QStringLiteral("directorEditorCancel")));
        WAIT(!visible(QStringLiteral("directorEditorDialog")));
        navigator()->popUntilRoot();
        WAIT(!visible(QStringLiteral("branchDirectoryPage")));
    }

    // Each module's record detail (the officer on two tabs), and the detail's dialogs: an on/off
    // confirmation, the status sheet, the vendor approval, the soft delete and a request's
    // classification.
    void managementDetails(const QString &prefix)
    {
        rt::ProviderContainer &c = v().handle->container();
        const AuthSessionPtr session = c.read(vudar::currentSessionProvider);
        // Pushes a record's detail straight over whatever is shown, without going through a list.
        // The header appears when the record has been read. The caller removes the page, so that
        // dialogs can be opened on it first.
        const auto open = [&](ManagementModule module, qint64 id, const QString &shot) {
            navigator()->push(managementDetailRoute(v().handle.get(), session, module, id, {}, ManagementOfficerSection::profile, {}));
            WAIT(visible(QStringLiteral("managementRecordHeader")));
            STEP(v().shoot(prefix + u"-management-detail-"_qs + shot));
        };
        // A dialog from button to closing: the button, the item that shows the dialog is there,
        // the button that closes it and the picture's name. An empty name for the closing button
        // means that there is none to press.
        const auto dialog = [&](const QString &button, const QString &view, const QString &close, const QString &shot) {
            // Shown is not enough: an action may be disabled while the record is still being
            // prepared, and a press on it would be lost.
            WAIT(visible(button) && visible(button)->isEnabled());
            v().click(visible(button));
            WAIT(visible(view));
            STEP(v().shoot(prefix + u"-management-detail-"_qs + shot));
            // A sheet is dismissed rather than answered, so nothing is written.
            if (close.isEmpty())
                navigator()->pop();
            else
                v().click(visible(close));
            WAIT(!visible(view));
        };
        STEP(open(ManagementModule::officers, 9101, QStringLiteral("officers")));
        STEP(dialog(QStringLiteral("managementDetailVendor"), QStringLiteral("managementVendorApproval"),
                    QStringLiteral("vendorApprovalCancel"), QStringLiteral("vendor")));
        // The sheet lists choices and each press on one would count as an answer, so no closing
        // button is named and the sheet is popped.
        STEP(dialog(QStringLiteral("managementAction_recordStatus"), QStringLiteral("managementDetailOptionSheet"),
                    QString(), QStringLiteral("status-sheet")));
        v().click(visible(QStringLiteral("managementDetailTab_1")));
        WAIT(visible(QStringLiteral("managementDetailDocuments")));
        STEP(v().shoot(prefix + QStringLiteral("-management-detail-officers-documents")));
        navigator()->popUntilRoot();
        WAIT(!visible(QStringLiteral("managementRecordHeader")));
        STEP(open(ManagementModule::companies, 9201, QStringLiteral("companies")));
        STEP(dialog(QStringLiteral("managementAction_customerActive"), QStringLiteral("managementDetailConfirm"),
                    QStringLiteral("detailConfirmCancel"), QStringLiteral("confirm")));
        // The deletion is behind the menu, so it takes two presses to reach the question and does
        // not fit the dialog helper.
        v().click(visible(QStringLiteral("managementDetailMenu")));
        WAIT(visible(QStringLiteral("managementDetailDelete")));
        v().click(visible(QStringLiteral("managementDetailDelete")));
        WAIT(visible(QStringLiteral("managementDetailConfirm")));
        STEP(v().shoot(prefix + QStringLiteral("-management-detail-delete")));
        v().click(visible(QStringLiteral("detailConfirmCancel")));
        WAIT(!visible(QStringLiteral("managementDetailConfirm")));
        navigator()->popUntilRoot();
        WAIT(!visible(QStringLiteral("managementRecordHeader")));
        // The support module is there twice, as two requests with different details. The pictures'
        // names carry the id as well as the module, otherwise the second would replace the first.
        const std::pair<ManagementModule, qint64> others[] = {{ManagementModule::legalEntities, 9301},
                                                              {ManagementModule::contracts, 9401},
                                                              {ManagementModule::contractAppendices, 9501},
                                                              {ManagementModule::support, 9601},
                                                              {ManagementModule::support, 9602}};
        for (const auto &[module, id] : others) {
            STEP(open(module, id, managementModuleSegment(module) + u'-' + QString::number(id)));
            // The classification is opened for one of the two support requests; the other is
            // pictured as it is.
            if (id == 9601)
                STEP(dialog(QStringLiteral("managementAction_classify"), QStringLiteral("managementSupportClassification"),
                            QStringLiteral("classificationCancel"), QStringLiteral("classification")));
            navigator()->popUntilRoot();
            WAIT(!visible(QStringLiteral("managementRecordHeader")));
        }
    }

    // An officer's record detail on each of its four tabs: the offboarding, attendance and schedule
    // tiles, the identity card, the account card with its security menu, the bank profile.
    void officerDetailTabs(const QString &prefix, const QStringList &tabs)
    {
        rt::ProviderContainer &c = v().handle->container();
        const AuthSessionPtr session = c.read(vudar::currentSessionProvider);
        navigator()->push(managementDetailRoute(v().handle.get(), session, ManagementModule::officers, 9103, {},
                                                ManagementOfficerSection::profile, {}));
        WAIT(visible(QStringLiteral("managementRecordHeader")));
        // One item for each tab, in the order of officerSectionLabels(): the mark at an index has
        // to belong to the label at that index. Waiting for it shows that the tab has changed and
        // has its content.
        const QString marks[] = {QStringLiteral("officerOffboard"), QStringLiteral("officerIdentityCard"),
                                 QStringLiteral("officerAccountCard"), QStringLiteral("officerTile_bank")};
        for (int tab = 0; tab < 4; ++tab) {
            const QString name = officerSectionLabels().at(tab);
            // The caller names the tabs this account has. The others are skipped, but the
            // numbering stays that of the complete list, for the button's name and the picture's
            // alike.
            if (!tabs.contains(name))
                continue;
            v().click(visible(u"managementDetailTab_"_qs + QString::number(tab)));
            WAIT(visible(marks[tab]));
            STEP(v().shoot(prefix + u"-management-detail-officer-tab-"_qs + QString::number(tab)));
        }
        navigator()->popUntilRoot();
        WAIT(!visible(QStringLiteral("managementRecordHeader")));
    }

    // The upload form of each target over the management home; a contract's document with its file
    // picked and its confirmation; a record's documents and the contract picker.
    void uploadForms(const QString &prefix)
    {
        // Run after managementPages(), which leaves the home on screen. Both accounts see the
        // support form and the contract's documents; the logo and the identity cards are for the
        // administrator alone.
        WAIT(visible(QStringLiteral("managementScreen")));
        QQuickItem *home = visible(QStringLiteral("managementScreen"));
        rt::ProviderContainer &c = v().handle->container();
        const AuthSessionPtr session = c.read(vudar::currentSessionProvider);
        const ErpManagementApiPtr api = c.read(managementApiProvider);
        const bool admin = prefix == u"admin";
        // Opens the form and takes its picture, and leaves it open. That way the caller can go on
        // to pick a file, as the contract's document does below.
        const auto show = [&](ManagementFileUploadOptions options, const QString &shot) {
            QCoro::Task<bool> open = openManagementFileUpload(home, QPointer<rt::ContainerHandle>(v().handle.get()), std::move(options));
            WAIT(visible(QStringLiteral("fileUploadPick")));
            STEP(v().shoot(prefix + shot));
        };
        // Waits for the upload form to be gone. It serves for the contract's document list as
        // well, where going back to the root is the part that matters.
        const auto close = [&] {
            navigator()->popUntilRoot();
            WAIT(!visible(QStringLiteral("managementFileUpload")));
        };
        ManagementFileUploadOptions support;
        support.session = session;
        support.recordId = 281;
        support.module = ManagementModule::support;
        support.maxBytes = ManagementItem::maxAttachmentLimit;
        STEP(show(support, QStringLiteral("-upload-support")));
        close();
        if (admin) {
            // The record is read first because the upload needs its size limit and its
            // fingerprint, which are the server's to give.
            const ManagementItem company = waitForTask(api->itemDetail(session, ManagementModule::companies, 202));
            ManagementFileUploadOptions logo;
            logo.session = session;
            logo.recordId = 202;
            logo.module = ManagementModule::companies;
            logo.maxBytes = company.maxLogoBytes;
            logo.expectedFingerprint = company.expectedFingerprint;
            STEP(show(logo, QStringLiteral("-upload-logo")));
            close();
            const ManagementItem officer = waitForTask(api->itemDetail(session, ManagementModule::officers, 101));
            ManagementFileUploadOptions card;
            card.session = session;
            card.recordId = 101;
            card.module = ManagementModule::officers;
            // Without an identity on the record the limit is 0. The form still opens, as the
            // picture needs no file.
            card.maxBytes = officer.officerIdentity ? officer.officerIdentity->maxImageBytes : 0;
            card.identitySide = ManagementIdentitySide::front;
            STEP(show(card, QStringLiteral("-upload-officer-card")));
            close();
            // Starts as a copy of the officer's options, so the session and the size limit carry
            // over; the record, the module and the side are then replaced.
            ManagementFileUploadOptions worker = card;
            worker.recordId = 702;
            worker.module = ManagementModule::workers;
            worker.identitySide = ManagementIdentitySide::back;
            STEP(show(worker, QStringLiteral("-upload-worker-card")));
            close();
            // The upload of an officer's document depends on the record offering it, and is left
            // out if it does not.
            if (officer.officerDocumentUpload) {
                STEP(show(ManagementFileUploadOptions::officerDocument(session, *officer.officerDocumentUpload, std::nullopt),
                          QStringLiteral("-upload-officer-document")));
                close();
            }
        }
        STEP(show(ManagementFileUploadOptions::contractDocument(session, sampleCustomerContract(), ManagementItem::contractDocumentLimit,
                                                                std::nullopt),
                  QStringLiteral("-upload-record-document")));
        QFile file(v().temporary.filePath(QStringLiteral("Hop-dong-cung-ung-2026.pdf")));
        // Nine bytes of header and 4096 of filling, 4105 in all: a file that begins like a PDF and
        // has a size worth showing. It is not opened as one here.
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(QByteArray("%PDF-1.4\n") + QByteArray(4096, 'p')) > 0);
        file.close();
        // The path that the next pick returns, set before the press and emptied once the form
        // offers to send. Left in place, it would also answer a later pick.
        galleryPickedUpload = file.fileName();
        v().click(visible(QStringLiteral("fileUploadPick")));
        WAIT(visible(QStringLiteral("fileUploadSend")));
        galleryPickedUpload.clear();
        STEP(v().shoot(prefix + QStringLiteral("-upload-record-document-picked")));
        // Sending asks for a confirmation first. It is refused, so the document is not uploaded.
        v().click(visible(QStringLiteral("fileUploadSend")));
        WAIT(visible(QStringLiteral("fileUploadConfirm")));
        STEP(v().shoot(prefix + QStringLiteral("-upload-record-document-confirm")));
        v().click(visible(QStringLiteral("appDialogReject")));
        WAIT(!visible(QStringLiteral("fileUploadConfirm")));
        close();

        // A record's documents: a customer's, then a contract's own with its remove button, and
        // the contract picker of the customer's.
        const auto documents = [&](ManagementModule module, qint64 id, ManagementDocumentScope scope, const QString &shot) {
            // The screen is given the record itself, so it is read before the page is pushed. The
            // scope decides whose documents are listed: the contract's own or the customer's.
            const ManagementItem record = waitForTask(api->itemDetail(session, module, id));
            navigator()->push(rt::Route::page(QUrl(QStringLiteral("qrc:/qt/qml/Vudar/Documents/ManagementDocumentsScreen.qml")),
                                              {{QStringLiteral("container"), QVariant::fromValue(v().handle.get())},
                                               {QStringLiteral("session"), QVariant::fromValue(session)},
                                               {QStringLiteral("record"), QVariant::fromValue(record)},
                                               {QStringLiteral("scope"), int(scope)}}));
            WAIT(visible(QStringLiteral("document_0")));
            STEP(v().shoot(prefix + shot));
        };
        STEP(documents(ManagementModule::contracts, 261, ManagementDocumentScope::contract, QStringLiteral("-documents-contract")));
        close();
        STEP(documents(ManagementModule::companies, 201, ManagementDocumentScope::customer, QStringLiteral("-documents-customer")));
        // Attaching to a customer first asks for the contract the document belongs to, which is
        // the picker that this step is after.
        v().click(visible(QStringLiteral("documentsAttach")));
        WAIT(visible(QStringLiteral("contract_0")));
        STEP(v().shoot(prefix + QStringLiteral("-documents-contract-picker")));
        navigator()->popUntilRoot();
        WAIT(!visible(QStringLiteral("managementDocumentsScreen")));
    }

    // The staff attendance report of a day, with its thumbnails.
    void teamSummary()
    {
        // Day first, then month, on one page. Both forms share the chips item.
        v().key(Qt::Key_4, Qt::ControlModifier);
        WAIT(visible(QStringLiteral("teamSummaryOpen")));
        v().click(visible(QStringLiteral("teamSummaryOpen")));
        WAIT(visible(QStringLiteral("teamSummaryChips")));
        STEP(v().shoot(QStringLiteral("team-summary-day")));
        v().click(visible(QStringLiteral("teamSummaryModeMonth")));
        // The month's heading comes first, then the chips again: the figures are read anew for the
        // other period, and the chips of the day must not pass for them.
        WAIT(visible(QStringLiteral("teamSummaryMonth")));
        WAIT(visible(QStringLiteral("teamSummaryChips")));
        STEP(v().shoot(QStringLiteral("team-summary-month")));
        navigator()->popUntilRoot();
    }

    // The workplace map from the sharing card's row.
    void teamMap()
    {
        // Ctrl+4 shows the attendance page, where the map's row is further down than the window
        // reaches, hence the scroll.
        v().key(Qt::Key_4, Qt::ControlModifier);
        WAIT(visible(QStringLiteral("locationSharingMap")));
        STEP(scrollIntoView(visible(QStringLiteral("locationSharingMap"))));
        v().click(visible(QStringLiteral("locationSharingMap")));
        WAIT(visible(QStringLiteral("teamMapArea_2")));
        STEP(v().shoot(QStringLiteral("team-map")));
        // Choosing another area replaces the panel shown, so the wait is for that area's own name.
        v().click(visible(QStringLiteral("teamMapChip_1")));
        WAIT(visible(QStringLiteral("teamMapArea_1")));
        STEP(v().shoot(QStringLiteral("team-map-area")));
        navigator()->popUntilRoot();
    }

    // One officer's weekly schedule (its own week, then a shift added), the batch schedule of three
    // officers with its confirmation, and the officer archive.
    void officerSchedulePages()
    {
        rt::ProviderContainer &c = v().handle->container();
        const AuthSessionPtr session = c.read(vudar::currentSessionProvider);
        // One officer, given by id and name. The save button appears once the schedule has been
        // read.
        navigator()->push(officerScheduleRoute(v().handle.get(), session, 101, QStringLiteral("Trần Thị Mai")));
        WAIT(visible(QStringLiteral("officerScheduleSave")));
        STEP(v().shoot(QStringLiteral("officer-schedule")));
        v().click(visible(QStringLiteral("officerScheduleAddShift")));
        // The row numbered 2 is the one that the press adds; waiting for it puts the new shift
        // into the picture.
        WAIT(visible(QStringLiteral("officerScheduleStart_2")));
        STEP(v().shoot(QStringLiteral("officer-schedule-shift-added")));
        navigator()->popUntilRoot();
        WAIT(!visible(QStringLiteral("managementOfficerAttendanceScheduleScreen")));

        // The officers are handed over in an order that is not that of their ids.
        navigator()->push(officerScheduleBatchRoute(v().handle.get(), session,
                                                    {{104, QStringLiteral("Hoàng Gia Bảo")},
                                                     {101, QStringLiteral("Trần Thị Mai")},
                                                     {102, QStringLiteral("Lê Văn Hùng")}}));
        WAIT(visible(QStringLiteral("officerScheduleChipOwn")));
        STEP(v().shoot(QStringLiteral("officer-schedule-batch")));
        // With this choice the batch gets days of its own to set. One of them, number 6, is then
        // changed, so that saving has something to apply.
        v().click(visible(QStringLiteral("officerScheduleChipOwn")));
        WAIT(visible(QStringLiteral("officerScheduleDay_6")));
        v().click(visible(QStringLiteral("officerScheduleDay_6")));
        v().click(visible(QStringLiteral("officerScheduleSave")));
        WAIT(visible(QStringLiteral("officerScheduleConfirmDialog")));
        STEP(v().shoot(QStringLiteral("officer-schedule-batch-confirm")));
        // The confirmation is refused, so none of the three schedules is written.
        v().click(visible(QStringLiteral("appDialogReject")));
        WAIT(!visible(QStringLiteral("officerScheduleConfirmDialog")));
        navigator()->popUntilRoot();
        WAIT(!visible(QStringLiteral("managementOfficerAttendanceScheduleBatchScreen")));

        navigator()->push(officerArchiveRoute(v().handle.get(), session));
        WAIT(visible(QStringLiteral("officerArchiveRestore_0")));
        STEP(v().shoot(QStringLiteral("officer-archive")));
        navigator()->popUntilRoot();
        WAIT(!visible(QStringLiteral("managementOfficerArchiveScreen")));
    }

    // A customer's recruitment needs, one need and its dialog; the departments of a branch and those
    // the whole company shares, with the editor.
    void organizationPages()
    {
        rt::ProviderContainer &c = v().handle->container();
        const AuthSessionPtr session = c.read(vudar::currentSessionProvider);
        // An id and a title are all that is filled in; the needs are loaded by the id.
        ManagementItem customer;
        customer.id = 201;
        customer.title = QStringLiteral("Công ty TNHH Điện tử Sao Mai");
        navigator()->push(recruitmentNeedsRoute(v().handle.get(), session, customer));
        WAIT(visible(QStringLiteral("recruitmentNeed_401")));
        STEP(v().shoot(QStringLiteral("recruitment-needs")));
        v().click(visible(QStringLiteral("recruitmentNeedsAdd")));
        WAIT(visible(QStringLiteral("needEditorSubmit")));
        STEP(v().shoot(QStringLiteral("recruitment-need-new")));
        // The editor is closed without submitting, and must be gone before the need in the list
        // beneath it is pressed.
        v().click(visible(QStringLiteral("needEditorClose")));
        WAIT(!visible(QStringLiteral("needEditorDialog")));
        v().click(visible(QStringLiteral("recruitmentNeed_401")));
        WAIT(visible(QStringLiteral("recruitmentNeedEdit")));
        STEP(v().shoot(QStringLiteral("recruitment-need-detail")));
        navigator()->popUntilRoot();
        WAIT(!visible(QStringLiteral("recruitmentNeedsPage")));

        // With false the page is for the departments of one branch and starts with none chosen, a
        // state that has its own picture.
        navigator()->push(departmentsRoute(v().handle.get(), session, false));
        WAIT(visible(QStringLiteral("organizationNoBranch")));
        STEP(v().shoot(QStringLiteral("departments-choose-branch")));
        // Chooses the first branch through the page's state. Department 601 belongs to it in the
        // sample data, so its row shows that the branch's list has come.
        QMetaObject::invokeMethod(visible(QStringLiteral("organizationScreen"))->property("departments").value<QObject *>(), "chooseBranch",
                                  Q_ARG(int, 0));
        WAIT(visible(QStringLiteral("department_601")));
        STEP(v().shoot(QStringLiteral("departments")));
        v().click(visible(QStringLiteral("organizationAdd")));
        WAIT(visible(QStringLiteral("organizationDialogConfirm")));
        STEP(v().shoot(QStringLiteral("department-new")));
        v().click(visible(QStringLiteral("organizationDialogCancel")));
        WAIT(!visible(QStringLiteral("organizationDialogConfirm")));
        navigator()->popUntilRoot();
        WAIT(!visible(QStringLiteral("organizationScreen")));

        // With true the page lists the shared departments. There is no branch to choose, so the
        // rows come without a further step.
        navigator()->push(departmentsRoute(v().handle.get(), session, true));
        WAIT(visible(QStringLiteral("department_604")));
        STEP(v().shoot(QStringLiteral("departments-shared")));
        v().click(visible(QStringLiteral("department_605")));
        WAIT(visible(QStringLiteral("organizationDialogCancel")));
        STEP(v().shoot(QStringLiteral("department-shared-detail")));
        v().click(visible(QStringLiteral("organizationDialogCancel")));
        // The cancel button was the sign that the dialog opened, and its absence is the sign that
        // it has closed.
        WAIT(!visible(QStringLiteral("organizationDialogCancel")));
        navigator()->popUntilRoot();
        WAIT(!visible(QStringLiteral("organizationScreen")));
    }

    // An officer's labour contracts, the form that adds one with a date refused, and the bank and
    // social-insurance profile, editable and read-only.
    void officerContractPages()
    {
        rt::ProviderContainer &c = v().handle->container();
        const AuthSessionPtr session = c.read(vudar::currentSessionProvider);
        const ErpManagementApiPtr api = c.read(managementApiProvider);
        // Two officers, because the profile page differs with what the account may change: the
        // first one's profile can be edited, the second's can only be read.
        const std::optional<ManagementItem> mai = waitForTask(api->itemDetail(session, ManagementModule::officers, 101));
        const std::optional<ManagementItem> anh = waitForTask(api->itemDetail(session, ManagementModule::officers, 104));
        navigator()->push(officerContractsRoute(v().handle.get(), session, *mai));
        WAIT(visible(QStringLiteral("officerContractsAdd")) && visible(QStringLiteral("officerContract_0")));
        STEP(v().shoot(QStringLiteral("officer-contracts")));
        v().click(visible(QStringLiteral("officerContractsAdd")));
        WAIT(visible(QStringLiteral("officerContractSave")));
        STEP(v().type(QStringLiteral("officerContractField_contract_typeInput"), QStringLiteral("Hợp đồng mùa vụ")));
        // The form refuses this date when it is saved. The wait after the press is for the form's
        // message, and no contract is added.
        STEP(v().type(QStringLiteral("officerContractField_effective_dateInput"), QStringLiteral("1/2/2027")));
        v().click(visible(QStringLiteral("officerContractSave")));
        WAIT(visible(QStringLiteral("officerContractMessage")));
        STEP(v().shoot(QStringLiteral("officer-contract-form")));
        navigator()->popUntilRoot();
        WAIT(!visible(QStringLiteral("managementOfficerContractsScreen")));

        // The page takes the profile out of the record read above, so the sample record has to
        // have one.
        navigator()->push(officerFinancialProfileRoute(v().handle.get(), session, *mai->officerFinancialProfile));
        WAIT(visible(QStringLiteral("officerFinanceSave")));
        STEP(v().shoot(QStringLiteral("officer-financial-profile")));
        navigator()->popUntilRoot();
        WAIT(!visible(QStringLiteral("managementOfficerFinancialProfileScreen")));
        navigator()->push(officerFinancialProfileRoute(v().handle.get(), session, *anh->officerFinancialProfile));
        // A read-only profile has no save button to wait for. A shown value, here the account
        // number's, takes its place.
        WAIT(visible(QStringLiteral("officerFinanceValue_bank_account_number")));
        STEP(v().shoot(QStringLiteral("officer-financial-profile-read-only")));
        navigator()->popUntilRoot();
    }

    // The officer login account editor in each of its operations, one with its confirmation and one
    // with a field's check, and the company scope of an active account.
    void officerAccountPages()
    {
        rt::ProviderContainer &c = v().handle->container();
        const AuthSessionPtr session = c.read(vudar::currentSessionProvider);
        const ErpManagementApiPtr api = c.read(managementApiProvider);
        // Three records in different conditions, since a record offers just the operations that
        // fit its account: the first has no account yet, the second an active one, the third a
        // locked one. Each operation is dereferenced below without a check, so the sample data has
        // to offer it.
        const ManagementItem fresh = waitForTask(api->itemDetail(session, ManagementModule::officers, 951));
        const ManagementItem active = waitForTask(api->itemDetail(session, ManagementModule::officers, 952));
        const ManagementItem locked = waitForTask(api->itemDetail(session, ManagementModule::officers, 953));
        // The same editor page serves for all operations; what it shows follows from the operation
        // handed to it. It stays open so that a caller can press save.
        const auto editor = [&](OfficerAccountOperation operation, const QString &title, const QString &shot) {
            navigator()->push(officerAccountEditorRoute(v().handle.get(), session, std::move(operation), title));
            WAIT(visible(QStringLiteral("officerAccountSave")));
            STEP(v().shoot(shot));
        };
        // Called after each editor. Waiting for the page to be gone matters because the next one
        // has the same object name.
        const auto leave = [&] {
            navigator()->popUntilRoot();
            WAIT(!visible(QStringLiteral("managementOfficerAccountEditor")));
        };
        STEP(editor(*fresh.officerAccountCreate, fresh.title, QStringLiteral("officer-account-create")));
        // Saved as it opened, with no role chosen, so the form's check answers and no account is
        // created.
        v().click(visible(QStringLiteral("officerAccountSave")));
        WAIT(visible(QStringLiteral("officerAccountRoleError")));
        STEP(v().shoot(QStringLiteral("officer-account-create-checked")));
        STEP(leave());
        STEP(editor(*active.officerAccountRole, QString(), QStringLiteral("officer-account-role")));
        STEP(leave());
        STEP(editor(*active.officerAccountStatus, active.title, QStringLiteral("officer-account-lock")));
        STEP(leave());
        STEP(editor(*locked.officerAccountStatus, locked.title, QStringLiteral("officer-account-unlock")));
        STEP(leave());
        STEP(editor(*active.officerAccountPassword, active.title, QStringLiteral("officer-account-password")));
        STEP(leave());
        STEP(editor(*active.officerAccountSessions, active.title, QStringLiteral("officer-account-sessions")));
        // Ending the sessions asks for the current password. With it filled in, saving gets as far
        // as the confirmation, which is then refused.
        STEP(v().type(QStringLiteral("officerAccountCurrentPasswordInput"), QStringLiteral("123456")));
        v().click(visible(QStringLiteral("officerAccountSave")));
        WAIT(visible(QStringLiteral("officerAccountConfirmDialog")));
        STEP(v().shoot(QStringLiteral("officer-account-sessions-confirm")));
        v().click(visible(QStringLiteral("appDialogReject")));
        WAIT(!visible(QStringLiteral("officerAccountConfirmDialog")));
        STEP(leave());

        navigator()->push(officerCompanyAssignmentsRoute(v().handle.get(), session, active));
        WAIT(visible(QStringLiteral("officerCompanyCheck_1")));
        v().click(visible(QStringLiteral("officerCompanyCheck_1")));
        // The save button is enabled once the choice differs from what was read, so the press on
        // the company above has to come first.
        WAIT(visible(QStringLiteral("officerCompanySave")) && visible(QStringLiteral("officerCompanySave"))->isEnabled());
        STEP(v().shoot(QStringLiteral("officer-company-scope")));
        v().click(visible(QStringLiteral("officerCompanySave")));
        // Saving the choice leads on to a page that repeats what was chosen. Nothing is confirmed
        // there.
        WAIT(visible(QStringLiteral("officerAccountChosenLine")));
        STEP(v().shoot(QStringLiteral("officer-account-company-scope")));
        navigator()->popUntilRoot();
        WAIT(!visible(QStringLiteral("managementOfficerCompanyAssignmentsScreen")));
    }

    // A branch's KPI targets in batch mode (January) and one at a time (February), and the reward
    // rules page.
    void branchKpiPages()
    {
        rt::ProviderContainer &c = v().handle->container();
        const AuthSessionPtr session = c.read(vudar::currentSessionProvider);
        // The month decides which form the page takes: in the sample data January 2027 is edited
        // as a whole and February one target at a time.
        navigator()->push(branchKpiPageRoute(v().handle.get(), session, QStringLiteral("2027-01")));
        WAIT(visible(QStringLiteral("branchKpiSaveAll")) && visible(QStringLiteral("branchKpiField")));
        STEP(v().shoot(QStringLiteral("kpi-targets-batch")));
        navigator()->popUntilRoot();
        WAIT(!visible(QStringLiteral("branchKpiPage")));

        navigator()->push(branchKpiPageRoute(v().handle.get(), session, QStringLiteral("2027-02")));
        WAIT(visible(QStringLiteral("branchKpiTarget")));
        auto *single = qobject_cast<ManagementBranchKpiState *>(
            visible(QStringLiteral("branchKpiPage"))->property("pageState").value<QObject *>());
        // The cast gives null for another type of state, and the plan is missing until it has been
        // read; both are needed in the next line.
        QVERIFY(single && single->plan());
        // Takes the first employee of the plan, so February needs at least one. Choosing it opens
        // the single field that the picture shows.
        single->selectTarget(single->plan()->employee.at(0).id);
        WAIT(visible(QStringLiteral("branchKpiSingleField")));
        STEP(v().shoot(QStringLiteral("kpi-targets-single")));
        navigator()->popUntilRoot();
        WAIT(!visible(QStringLiteral("branchKpiPage")));

        navigator()->push(branchRewardRulesPageRoute(v().handle.get(), session));
        WAIT(visible(QStringLiteral("branchRewardRule_0")));
        STEP(v().shoot(QStringLiteral("reward-rules-page")));
        navigator()->popUntilRoot();
        WAIT(!visible(QStringLiteral("branchRewardRulesPage")));
    }

    // Both identity editors of an officer, each with the messages of a save refused by its checks.
    void officerIdentityPages()
    {
        rt::ProviderContainer &c = v().handle->container();
        const AuthSessionPtr session = c.read(vudar::currentSessionProvider);
        const ManagementItem officer = waitForTask(c.read(managementApiProvider)->itemDetail(session, ManagementModule::officers, 101));
        // Both parts are dereferenced for the two editors. Checked here, a record without them
        // fails with a clear message.
        QVERIFY(officer.officerAccountIdentity && officer.officerIdentity);
        // The named item is a wrapper; its "field" property is the input that holds the text. The
        // text is replaced as a whole, not typed after what is there.
        const auto typeInto = [this](const QString &name, const QString &text) {
            visible(name)->property("field").value<QObject *>()->setProperty("text", text);
        };

        navigator()->push(officerAccountIdentityEditorRoute(v().handle.get(), session, *officer.officerAccountIdentity));
        WAIT(visible(QStringLiteral("officerAccountIdentitySave")));
        STEP(v().shoot(QStringLiteral("officer-login-identity")));
        // An address whose domain has no dot, for the check to refuse on saving.
        typeInto(QStringLiteral("officerAccountIdentityEmail"), QStringLiteral("mai.tran@vudar"));
        v().click(visible(QStringLiteral("officerAccountIdentitySave")));
        STEP(v().shoot(QStringLiteral("officer-login-identity-checks")));
        navigator()->popUntilRoot();
        WAIT(!visible(QStringLiteral("officerAccountIdentityEditor")));

        navigator()->push(officerIdentityEditorRoute(v().handle.get(), session, *officer.officerIdentity));
        WAIT(visible(QStringLiteral("officerIdentitySave")));
        STEP(v().shoot(QStringLiteral("officer-identity-card")));
        // Number and date are changed together, so that one press on save brings up the messages
        // of the whole form.
        typeInto(QStringLiteral("officerIdentityNumber"), QStringLiteral("0791900012"));
        typeInto(QStringLiteral("officerIdentityDate"), QStringLiteral("1/3/2019"));
        v().click(visible(QStringLiteral("officerIdentitySave")));
        STEP(v().shoot(QStringLiteral("officer-identity-card-checks")));
        navigator()->popUntilRoot();
        WAIT(!visible(QStringLiteral("officerIdentityEditor")));
    }

private slots:
    void initTestCase()
    {
        // Installed before any gallery exists, so that warnings from the loading of the
        // application are caught as well.
        LoggedWarnings::install();
        // The program registers it with the native plugins; the evidence viewer draws PDF pages with it.
        plugins::registerManagementPdfChannel();
        // The pictures and presses are meant for a real window. Run on another platform, such as
        // offscreen, the test stops here instead of passing on something else.
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        // mkpath() also succeeds when the folder is already there, so a second run into the same
        // one works.
        if (!screensDir().isEmpty())
            QVERIFY(QDir().mkpath(screensDir()));
    }

    void init()
    {
        // The lifecycle object is one for the whole process. Without this a test would start in
        // whatever state the one before it had reported.
        rt::AppLifecycle::instance().report(rt::AppLifecycleState::resumed);
        // Empties the list, so that a test answers for its own warnings and not for those logged
        // before it.
        LoggedWarnings::take();
    }

    void cleanup()
    {
        if (m_gallery) {
            // Read before the gallery is deleted, since the errors are kept in its harness.
            const QString errors = m_gallery->h.errors();
            delete m_gallery;
            // Cleared before the check below, which returns from the function when it fails. The
            // next test then does not find a pointer to a deleted gallery.
            m_gallery = nullptr;
            QVERIFY2(errors.isEmpty(), qPrintable(errors));
        }
        // Taken after the gallery is gone, so that warnings from taking the application down count
        // too.
        const QStringList warnings = LoggedWarnings::take();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(u'\n')));
    }

    // The check that every picture passes: what it reports and what it lets be.
    void controlsWithoutANameAreFound()
    {
        // A harness of its own with six small cases, and no application behind them. The first
        // button has a text but no accessible name, and the text field has just a placeholder:
        // both must be reported. The button with a name, the invisible one, the disabled one and
        // the one inside an invisible parent must not.
        QmlHarness h;
        QVERIFY2(h.loadInline(R"(
import QtQuick
import QtQuick.Controls
Column {
    Button { objectName: "unnamed"; text: "Gửi" }
    Button { text: "Gửi"; Accessible.name: text }
    TextField { objectName: "field"; placeholderText: "Tìm" }
    Button { visible: false }
    Button { enabled: false }
    Item { visible: false; Button {} }
}
)"),
                 qPrintable(h.errors()));
        // The controls have to be laid out first; the check looks at the ones that are shown.
        QVERIFY(h.waitForFrame());
        const QStringList unnamed = unnamedControls(h.window()->contentItem());
        // The count catches a control too many, the two lines below a wrong one. Each entry begins
        // with the object name and a space, in the order of the column.
        QCOMPARE(unnamed.size(), 2);
        QVERIFY(unnamed[0].startsWith(u"unnamed "));
        QVERIFY(unnamed[1].startsWith(u"field "));
    }

    // Reading the stored session takes its time: the splash.
    void splash()
    {
        m_gallery = new Gallery;
        v().g.storeSession({.id = QStringLiteral("7"), .name = QStringLiteral("Trần Thị Mai")});
        // Before load(): the application reads the storage as it starts, and a storage stalled
        // later would have answered already.
        v().g.storage->setStalled(true);
        QVERIFY2(v().load(), qPrintable(v().h.errors()));
        WAIT(v().shows(QStringLiteral("splashScreen")));
        STEP(v().shoot(QStringLiteral("splash")));
        v().g.storage->setStalled(false);
        // Lets the held reads finish, so that the start can go on before cleanup() takes the
        // gallery down.
        v().g.storage->releaseAll();
        pumpEvents();
    }

    // The secure storage stays locked: the session-recovery screen.
    void sessionRecovery()
    {
        m_gallery = new Gallery;
        v().g.storeSession({.id = QStringLiteral("7"), .name = QStringLiteral("Trần Thị Mai")});
        // Locked before the application starts, with a session stored, so the start finds
        // something it cannot read. Unlocked again at the end of the test.
        v().g.storage->setLocked(true);
        QVERIFY2(v().load(), qPrintable(v().h.errors()));
        WAIT(v().shows(QStringLiteral("sessionRecoveryScreen")));
        STEP(v().shoot(QStringLiteral("session-recovery")));
        v().g.storage->setLocked(false);
    }

    // The administrator signs in with the second factor and goes through everything: the
    // destinations, the bell and the notification centre, the inbox wide and narrow with its
    // filter sheet, chats with every kind of entry, the photo viewer, the voice sheet and the
    // push card.
    void administrator()
    {
        FakeRecorder recorder;
        // The answers are in place before the application is loaded; "finish" follows further
        // down, once the file it names exists. voiceSheet() depends on all three.
        recorder.answer(QStringLiteral("start"), true);
        recorder.answer(QStringLiteral("preview"), true);
        m_gallery = new Gallery;
        // What the recorder leaves in the recordings folder when it stops.
        const QString folder = v().temporary.filePath(VoiceClip::folderName);
        QVERIFY(QDir().mkpath(folder));
        QFile clip(folder + QStringLiteral("/zoz-voice-gallery.m4a"));
        // The same 2048 bytes are reported in the recorder's answer below. The file and the answer
        // have to agree on path and size, as the application gets the clip from this folder.
        QVERIFY(clip.open(QIODevice::WriteOnly) && clip.write(QByteArray(2048, 'a')) == 2048);
        clip.close();
        recorder.answer(QStringLiteral("finish"), QVariantMap{{QStringLiteral("path"), clip.fileName()},
                                                              {QStringLiteral("duration_ms"), 4200},
                                                              {QStringLiteral("bytes"), 2048},
                                                              {QStringLiteral("mime_type"), VoiceClip::mimeType}});
        QVERIFY2(v().load(), qPrintable(v().h.errors()));
        WAIT(v().shows(QStringLiteral("loginScreen")));
        STEP(v().shoot(QStringLiteral("sign-in")));
        // The second argument is the code for the second factor that this account is asked for.
        STEP(v().signIn(QStringLiteral("quantri"), QStringLiteral("sign-in-code")));
        STEP(destinations(QStringLiteral("admin")));
        STEP(kpiRewards());
        STEP(bell());
        STEP(notificationCentre());

        // The inbox, three panes at this width.
        v().key(Qt::Key_2, Qt::ControlModifier);
        WAIT(visible(QStringLiteral("conversationList")));
        // Present at the window's full width. The same item is used below to tell that the window
        // has become too narrow for three panes.
        QVERIFY(visible(QStringLiteral("inboxSummaryPane")));
        STEP(v().shoot(QStringLiteral("inbox-wide")));
        v().click(visible(QStringLiteral("inboxFilters")));
        WAIT(visible(QStringLiteral("inboxFilterSheet")));
        STEP(v().shoot(QStringLiteral("inbox-filter-sheet")));
        v().key(Qt::Key_Escape);
        // Gone with its scrim, which takes presses until it has faded.
        WAIT(!visible(QStringLiteral("inboxFilterSheet")) && !visible(QStringLiteral("modalBottomSheet")));

        // A chat with text, a note, photos, a file, a voice note and a failed send; its photos.
        const PhotoConversation photos = photoConversation(v().server->data());
        // Without such a conversation the steps below would have no photo to open; the message
        // says what the sample data lacks.
        QVERIFY2(!photos.id.isEmpty(), "the sample data has a conversation with photos");
        STEP(openConversation(photos.id, photos.name));
        // Done before the picture, so that the failed bubble is in it next to the other entries.
        STEP(failedSend(photos.id));
        STEP(v().shoot(QStringLiteral("chat-wide")));
        // Swiped away, so that it no longer covers the composer.
        QMetaObject::invokeMethod(visible(QStringLiteral("snackBarHost"))->property("snackBars").value<QObject *>(), "dismiss");
        WAIT(!visible(QStringLiteral("snackBar")));
        // The item's name is made of the message's id and the attachment's place in it: for a
        // message 812 the first one is "attachment:812:0".
        const QString photo = u"attachment:"_qs + photos.photoMessageId + QStringLiteral(":0");
        WAIT(visible(photo));
        // The failed send has moved the timeline to its end, so the photo may lie above the view.
        STEP(scrollIntoView(visible(photo)));
        STEP(v().shoot(QStringLiteral("chat-wide-photos")));
        v().click(visible(photo));
        WAIT(visible(QStringLiteral("chatPhotoViewer")));
        STEP(v().shoot(QStringLiteral("photo-viewer")));
        v().click(visible(QStringLiteral("viewerBack")));
        WAIT(!visible(QStringLiteral("chatPhotoViewer")));
        STEP(voiceSheet());

        // Messenger no longer lets the page answer this customer.
        const demo::ConversationRow *late = lateMessengerConversation(v().server->data(), v().server->now());
        QVERIFY2(late, "the sample data has a Messenger conversation outside its reply window");
        STEP(openConversation(late->id, late->customerName));
        WAIT(visible(QStringLiteral("messengerNotice")));
        STEP(v().shoot(QStringLiteral("chat-messenger-window")));

        // Narrower than the workspace: the list alone, and the chat as a page of its own.
        STEP(clearSearch());
        // Below the width of the workspace. The summary pane leaves first, and openConversation()
        // then takes its narrow way, where it looks for a pushed page.
        v().h.window()->resize(1000, 720);
        WAIT(!visible(QStringLiteral("inboxSummaryPane")));
        WAIT(visible(QStringLiteral("conversationList")));
        STEP(v().shoot(QStringLiteral("inbox-narrow")));
        STEP(openConversation(photos.id, photos.name));
        WAIT(visible(QStringLiteral("chatScreen")));
        STEP(v().shoot(QStringLiteral("chat-narrow")));
        // The chat page has to be off the navigator before the window grows again, so that the
        // wide inbox comes back as it was.
        navigator()->popUntilRoot();
        WAIT(!visible(QStringLiteral("chatScreen")));
        STEP(clearSearch());
        // The width the other pictures are taken at. The summary pane returning is the sign that
        // the wide layout is back.
        v().h.window()->resize(1280, 720);
        WAIT(visible(QStringLiteral("inboxSummaryPane")));

        // Declared here, so it lives until the test ends, longer than the page made from it, which
        // is removed a few lines below.
        QQmlComponent card(&v().h.engine());
        card.setData(kPushCardPage, QUrl(QStringLiteral("qrc:/test/PushCardPage.qml")));
        // The text is compiled in place, and an error in it would show up here with its message
        // rather than as a page that does not appear.
        QVERIFY2(card.isReady(), qPrintable(card.errorString()));
        navigator()->pushPage(QVariant::fromValue(static_cast<QObject *>(&card)),
                              {{QStringLiteral("container"), QVariant::fromValue(v().handle.get())}});
        WAIT(visible(QStringLiteral("pushCardPage")));
        STEP(v().shoot(QStringLiteral("push-card")));
        navigator()->popUntilRoot();
        WAIT(!visible(QStringLiteral("pushCardPage")));
        // These helpers start from the shell with nothing pushed over it. The last two also need
        // the management home, which managementPages() leaves on screen, so they come after it.
        STEP(distributionSettings());
        STEP(accountPage(QStringLiteral("admin")));
        STEP(attendanceSettings());
        STEP(managementPages(QStringLiteral("admin")));
        STEP(customerPages(QStringLiteral("admin")));
        STEP(uploadForms(QStringLiteral("admin")));
    }

    // The branch director: the branch CRM in place of the inbox, with its lead section.
    void branchDirector()
    {
        m_gallery = new Gallery;
        QVERIFY2(v().load(), qPrintable(v().h.errors()));
        // This account signs in with a name alone, no second code.
        STEP(v().signIn(QStringLiteral("giamdoc")));
        STEP(destinations(QStringLiteral("director")));
        STEP(branchRewardRules());
        v().key(Qt::Key_2, Qt::ControlModifier);
        // The branch's conversations, and one of them beside the list.
        WAIT(visibleNamed(QStringLiteral("conversationTile_")));
        STEP(v().shoot(QStringLiteral("branch-crm-inbox")));
        // The first conversation will do. At this width its detail opens beside the list, so
        // nothing has to be popped afterwards.
        v().click(visibleNamed(QStringLiteral("conversationTile_")));
        WAIT(visible(QStringLiteral("branchDetailTitle")));
        STEP(v().shoot(QStringLiteral("branch-crm-detail")));
        // The branch composer's "+" menu: files and templates, no voice note or internal note.
        if (QQuickItem *plus = visible(QStringLiteral("composerPlus"))) {
            // Done only if the composer is shown, since the first conversation need not allow a
            // reply.
            v().click(plus);
            WAIT(visible(QStringLiteral("actionFile")));
            STEP(v().shoot(QStringLiteral("branch-crm-composer-actions")));
            v().key(Qt::Key_Escape);
            WAIT(!visible(QStringLiteral("actionFile")));
        }

        WAIT(visible(QStringLiteral("sectionLeads")));
        v().click(visible(QStringLiteral("sectionLeads")));
        WAIT(visibleNamed(QStringLiteral("lead_")));
        STEP(v().shoot(QStringLiteral("director-inbox-leads")));
        // A lead of the branch in the lead sheet, as the branch's own detail.
        pressUntil([&] { return visibleNamed(QStringLiteral("lead_")); },
                   [&] { return visible(QStringLiteral("branchCrmLeadSheet")) != nullptr; });
        // The sheet opens before its content; the owner's line shows that the lead's detail has
        // been read.
        WAIT(visible(QStringLiteral("leadDetailOwner")));
        STEP(v().shoot(QStringLiteral("branch-crm-lead-sheet")));
        v().click(visible(QStringLiteral("leadDetailClose")));
        WAIT(!visible(QStringLiteral("branchCrmLeadSheet")));

        STEP(accountPage(QStringLiteral("director")));
        // The fanpage permissions of the branch, from the Lead section.
        v().key(Qt::Key_2, Qt::ControlModifier);
        WAIT(visible(QStringLiteral("sectionLeads")));
        v().click(visible(QStringLiteral("sectionLeads")));
        WAIT(visible(QStringLiteral("branchPageStaffButton")));
        v().click(visible(QStringLiteral("branchPageStaffButton")));
        WAIT(visible(QStringLiteral("pageStaffPage_0")));
        STEP(v().shoot(QStringLiteral("branch-page-staff")));
        v().click(visible(QStringLiteral("pageStaffPage_0")));
        WAIT(visible(QStringLiteral("pageStaffMember_0")));
        STEP(v().shoot(QStringLiteral("branch-page-staff-members")));
        // Pressing a grant asks first. The question is refused, so the member's permission stays
        // as it was.
        v().click(visible(QStringLiteral("pageStaffGrant_0")));
        WAIT(visible(QStringLiteral("pageStaffConfirm")));
        STEP(v().shoot(QStringLiteral("branch-page-staff-confirm")));
        v().click(visible(QStringLiteral("appDialogReject")));
        WAIT(!visible(QStringLiteral("pageStaffConfirm")));
        navigator()->popUntilRoot();

        // A lead of the branch with its stage change and reassignment.
        const demo::LeadRow *lead = nullptr;
        // Takes the first lead that does not come from channel 12 and leaves the loop to run on
        // without effect. The pointer goes into the server's list, as do the conversation and the
        // channel behind it.
        for (const demo::LeadRow &row : v().server->data().leads)
            if (!lead && row.conversation->channel->id != u"12")
                lead = &row;
        QVERIFY(lead);
        WAIT(visible(QStringLiteral("appShell")));
        // The detail needs the scope that the shell works with for this account, so it is read
        // from there and handed on unchanged.
        QObject *shell = visible(QStringLiteral("appShell"))->property("shellState").value<QObject *>();
        navigator()->pushPage(QUrl(QStringLiteral("qrc:/qt/qml/Vudar/Inbox/BranchCrmConversationDetail.qml")),
                              {{QStringLiteral("container"), QVariant::fromValue(v().handle.get())},
                               {QStringLiteral("scope"), shell->property("crmScope")},
                               {QStringLiteral("conversationId"), lead->id},
                               {QStringLiteral("section"), QStringLiteral("vudar")}});
        WAIT(visible(QStringLiteral("branchLeadStageButton")));
        STEP(v().shoot(QStringLiteral("branch-crm-lead")));
        v().click(visible(QStringLiteral("branchLeadStageButton")));
        WAIT(visible(QStringLiteral("branchStageDialog")));
        STEP(v().shoot(QStringLiteral("branch-crm-stage")));
        v().click(visible(QStringLiteral("appDialogReject")));
        WAIT(!visible(QStringLiteral("branchStageDialog")));
        // The button is there before the list of possible owners is; it becomes usable later.
        WAIT(visible(QStringLiteral("branchLeadAssign"))->isEnabled());
        v().click(visible(QStringLiteral("branchLeadAssign")));
        WAIT(visible(QStringLiteral("branchAssignmentDialog")));
        STEP(v().shoot(QStringLiteral("branch-crm-assignment")));
        v().click(visible(QStringLiteral("branchAssignmentClose")));
        WAIT(!visible(QStringLiteral("branchAssignmentDialog")));
        navigator()->popUntilRoot();

        // Each of these goes to its own page by shortcut or needs just the bare shell, but
        // uploadForms() must follow managementPages(), whose home it works on.
        STEP(branchQueue());
        STEP(teamSummary());
        STEP(teamMap());
        STEP(managementPages(QStringLiteral("director")));
        STEP(uploadForms(QStringLiteral("director")));
    }

    // The administrator's leads: the list, a lead's detail masked and revealed, the assignment
    // picker, the conversion of a successful lead; then a chat's options menu, its quick replies
    // with their editor, and Lead 360.
    void leads()
    {
        m_gallery = new Gallery;
        QVERIFY2(v().load(), qPrintable(v().h.errors()));
        STEP(v().signIn(QStringLiteral("quantri"), QStringLiteral("sign-in-code")));
        v().key(Qt::Key_2, Qt::ControlModifier);
        // Pressed until the section has changed, as the inbox is still loading right after the
        // shortcut and may move the button.
        STEP(pressUntil([&] { return visible(QStringLiteral("sectionLeads")); },
                        [&] { return visible(QStringLiteral("vudarScreen")) != nullptr; }));
        WAIT(visible(QStringLiteral("leadList")));
        STEP(v().shoot(QStringLiteral("leads-list")));

        // One lead for each half of the test: a successful one for the conversion, and another for
        // the masked phone, the assignment and the chat. The first match of each is kept, and both
        // need a phone number.
        const demo::LeadRow *success = nullptr;
        const demo::LeadRow *phoned = nullptr;
        for (const demo::LeadRow &lead : v().server->data().leads) {
            if (!success && lead.stageKey == u"success" && lead.conversation->phone)
                success = &lead;
            // A Messenger lead, whose conversation the detail can verify for the assignment.
            if (!phoned && lead.stageKey != u"success" && lead.conversation->phone
                && lead.conversation->channel->connectorKey == u"facebook" && lead.conversation->assignee)
                phoned = &lead;
        }
        // Both pointers are used below, and the test cannot show its screens without either lead.
        QVERIFY(success && phoned);
        STEP(openLead(phoned->id, phoned->conversation->customerName));
        WAIT(visible(QStringLiteral("leadDetailPhone")));
        STEP(v().shoot(QStringLiteral("lead-detail-masked")));
        // The press shows the number in full in the same place, so nothing new appears to wait for
        // and the picture follows at once.
        v().click(visible(QStringLiteral("leadDetailPhone")));
        STEP(v().shoot(QStringLiteral("lead-detail-revealed")));
        v().click(visible(QStringLiteral("leadDetailAssign")));
        WAIT(visible(QStringLiteral("assigneePicker")));
        STEP(v().shoot(QStringLiteral("assignment-picker")));
        // Closes the picker alone. The lead's sheet beneath it is still needed, as its close
        // button is pressed next.
        navigator()->pop();
        WAIT(!visible(QStringLiteral("assigneePicker")));
        v().click(visible(QStringLiteral("leadDetailClose")));
        WAIT(!visible(QStringLiteral("leadDetailSheet")) && !visible(QStringLiteral("modalBottomSheet")));

        STEP(openLead(success->id, success->conversation->customerName));
        STEP(pressUntil([&] { return visible(QStringLiteral("leadDetailConversion")); },
                        [&] { return visible(QStringLiteral("leadConversionSheet")) != nullptr; }));
        WAIT(visible(QStringLiteral("conversionSave")));
        STEP(v().shoot(QStringLiteral("lead-conversion")));
        // Removes the conversion and the lead's sheet under it, so the section buttons can be
        // pressed again.
        navigator()->popUntilRoot();
        WAIT(!visible(QStringLiteral("modalBottomSheet")));

        // A chat's tools.
        v().click(visible(QStringLiteral("sectionConversations")));
        // The same lead's conversation, found through the search of the conversation list; that is
        // why the section was switched just above.
        STEP(openConversation(phoned->conversation->id, phoned->conversation->customerName));
        WAIT(visible(QStringLiteral("chatOptions")));
        v().click(visible(QStringLiteral("chatOptions")));
        WAIT(visible(QStringLiteral("menuLead360")));
        STEP(v().shoot(QStringLiteral("chat-options-menu")));
        v().click(visible(QStringLiteral("menuLead360")));
        WAIT(visible(QStringLiteral("lead360Save")));
        STEP(v().shoot(QStringLiteral("lead-360")));
        v().click(visible(QStringLiteral("lead360Close")));
        WAIT(!visible(QStringLiteral("lead360Sheet")) && !visible(QStringLiteral("modalBottomSheet")));
        // A slash at the start of the composer brings up the quick replies.
        v().type(QStringLiteral("composerField"), QStringLiteral("/"));
        WAIT(visible(QStringLiteral("quickReplyList")) && visible(QStringLiteral("quickReply_1")));
        STEP(v().shoot(QStringLiteral("quick-reply-sheet")));
        v().click(visible(QStringLiteral("quickReplyAdd")));
        WAIT(visible(QStringLiteral("quickReplyEditor")));
        STEP(v().shoot(QStringLiteral("quick-reply-editor")));
        // The editor lies over the list of replies; both go together and neither saves anything.
        navigator()->popUntilRoot();
        WAIT(!visible(QStringLiteral("modalBottomSheet")));
    }

    // An employee's round: the five destinations, the personal Zalo threads, the employee's own
    // attendance, the company room and the account page. Each helper ends on the bare shell, so
    // the next one can begin with its shortcut. The attendance and room walks need this kind of
    // account, which has records of its own and the company room as its third page.
    void staff()
    {
        m_gallery = new Gallery;
        QVERIFY2(v().load(), qPrintable(v().h.errors()));
        STEP(v().signIn(QStringLiteral("nhanvien")));
        STEP(destinations(QStringLiteral("staff")));
        // The personal Zalo threads, read only.
        v().key(Qt::Key_2, Qt::ControlModifier);
        WAIT(visible(QStringLiteral("inboxPersonalZalo")));
        v().click(visible(QStringLiteral("inboxPersonalZalo")));
        WAIT(visible(QStringLiteral("personalZaloThreadRow")));
        STEP(v().shoot(QStringLiteral("personal-zalo-list")));
        v().click(visible(QStringLiteral("personalZaloThreadRow")));
        // A message row, not just the opened thread: the thread's content is read after its page
        // appears.
        WAIT(visible(QStringLiteral("personalZaloMessageRow")));
        STEP(v().shoot(QStringLiteral("personal-zalo-thread")));
        navigator()->popUntilRoot();
        STEP(attendancePages());
        STEP(internalRoom());
        STEP(accountPage(QStringLiteral("staff")));
    }

    // A branch's staff: the branch room, its media sheet, and a message and a task opened from
    // notifications.
    void branchRoom()
    {
        m_gallery = new Gallery;
        QVERIFY2(v().load(), qPrintable(v().h.errors()));
        STEP(v().signIn(QStringLiteral("giamdoc")));
        v().key(Qt::Key_3, Qt::ControlModifier);
        WAIT(visible(QStringLiteral("branchInternalRoom")));
        auto *room = visible(QStringLiteral("branchInternalRoom"))->property("state").value<internal::BranchRoomState *>();
        QVERIFY(room);
        // Writable is settled once the room knows the account's rights. Waiting for it puts the
        // composer, with its attach button, in the picture and makes the press below possible.
        WAIT(room->writable() && visible(QStringLiteral("branchTimeline")));
        STEP(v().shoot(QStringLiteral("branch-room")));
        v().click(visible(QStringLiteral("branchAttach")));
        WAIT(visible(QStringLiteral("branchMediaSheet")));
        STEP(v().shoot(QStringLiteral("branch-media-sheet")));
        navigator()->popUntilRoot();
        WAIT(!visible(QStringLiteral("branchMediaSheet")));

        QObject *shell = visible(QStringLiteral("appShell"))->property("shellState").value<QObject *>();
        // The newest message of the timeline. Reading it needs a timeline with at least one entry.
        const QString messageId = room->timeline().constLast().id;
        // The shell is given what a notification would carry, the branch and the message, so this
        // covers the way in from outside the room. Branch 3 is the one of this account in the
        // sample data.
        QMetaObject::invokeMethod(shell, "notificationsOpenInternal",
                                  Q_ARG(QVariant, QVariantMap({{QStringLiteral("branchId"), 3}, {QStringLiteral("messageId"), messageId}})));
        WAIT(visible(QStringLiteral("branchMessageBody")));
        STEP(v().shoot(QStringLiteral("branch-message-detail")));
        navigator()->popUntilRoot();
        WAIT(!visible(QStringLiteral("branchInternalMessageDetail")));
        // The same entry point with a task in place of the message. The task's id is passed as
        // text, while the branch is a number.
        QMetaObject::invokeMethod(shell, "notificationsOpenInternal",
                                  Q_ARG(QVariant, QVariantMap({{QStringLiteral("branchId"), 3}, {QStringLiteral("taskId"), QStringLiteral("901")}})));
        WAIT(visible(QStringLiteral("internalTaskDetail")));
        STEP(v().shoot(QStringLiteral("branch-task-detail")));
        navigator()->popUntilRoot();
        WAIT(!visible(QStringLiteral("modalBottomSheet")));
    }

    // An administrator: the branch picker, then one branch's room.
    void adminBranchRoom()
    {
        m_gallery = new Gallery;
        QVERIFY2(v().load(), qPrintable(v().h.errors()));
        STEP(v().signIn(QStringLiteral("quantri"), QStringLiteral("sign-in-code")));
        v().key(Qt::Key_3, Qt::ControlModifier);
        // Another row than the one pressed below; it is used again at the end to tell that the
        // list has come back.
        WAIT(visible(QStringLiteral("branchAdminRow:3")));
        STEP(v().shoot(QStringLiteral("admin-branch-picker")));
        v().click(visible(QStringLiteral("branchAdminRow:5")));
        WAIT(visible(QStringLiteral("branchInternalRoom")));
        auto *room = visible(QStringLiteral("branchInternalRoom"))->property("state").value<internal::BranchRoomState *>();
        QVERIFY(room);
        // The room is read for the chosen branch, and the administrator may write in it as well.
        WAIT(room->writable() && visible(QStringLiteral("branchTimeline")));
        STEP(v().shoot(QStringLiteral("admin-branch-room")));
        // Back to the list.
        v().click(visible(QStringLiteral("branchChangeBranch")));
        WAIT(visible(QStringLiteral("branchAdminRow:3")));
    }

    // A manager: the team's attendance with its requests to decide.
    void manager()
    {
        m_gallery = new Gallery;
        QVERIFY2(v().load(), qPrintable(v().h.errors()));
        STEP(v().signIn(QStringLiteral("quanly")));
        v().key(Qt::Key_4, Qt::ControlModifier);
        WAIT(visible(QStringLiteral("attendanceScopeTeam")));
        STEP(v().shoot(QStringLiteral("manager-attendance-self")));
        // The page's scope is read from its state, since the button looks much the same whether or
        // not its press has worked.
        QObject *page = visible(QStringLiteral("attendanceScreen"))->property("pageState").value<QObject *>();
        QVERIFY(page);
        // A press that the growing page moved away from is made again; one that landed on what moved
        // under it may have opened a page, which is closed first.
        const auto onTeam = [&] { return page->property("scope").toString() == u"team"; };
        for (int attempt = 0; attempt < 3 && !onTeam(); ++attempt) {
            if (navigator()->canPop())
                navigator()->popUntilRoot();
            // onScreen() rather than visible(): the growing page may have pushed the button out of
            // the window, where a press would miss it.
            WAIT(onScreen(QStringLiteral("attendanceScopeTeam")));
            v().click(onScreen(QStringLiteral("attendanceScopeTeam")));
            if (QTest::qWaitFor(onTeam, 10000))
                break;
        }
        // Decides after the attempts, with the gallery's own limit.
        WAIT(onTeam());
        // The staff's month has arrived: its records name whose they are.
        WAIT(visible(QStringLiteral("attendanceStatusFilter")) && visible(QStringLiteral("attendanceDailyTitle"))
             && visible(QStringLiteral("attendanceDailyTitle"))->property("text").toString().contains(u" · "));
        STEP(v().shoot(QStringLiteral("manager-attendance-team")));
    }
    // The officers' weekly schedules and their archive, for the administrator.
    void officerSchedules()
    {
        m_gallery = new Gallery;
        QVERIFY2(v().load(), qPrintable(v().h.errors()));
        STEP(v().signIn(QStringLiteral("quantri")));
        // The helper pushes its pages by route and so needs a signed-in shell, not a certain page
        // of it. The same holds for the short tests below, which is why each consists of loading,
        // signing in and one helper.
        STEP(officerSchedulePages());
    }

    // The record detail of every management module and its dialogs.
    void managementDetail()
    {
        m_gallery = new Gallery;
        QVERIFY2(v().load(), qPrintable(v().h.errors()));
        STEP(v().signIn(QStringLiteral("quantri")));
        STEP(managementDetails(QStringLiteral("admin")));
    }

    // Recruitment needs and departments, for the administrator.
    void organization()
    {
        m_gallery = new Gallery;
        QVERIFY2(v().load(), qPrintable(v().h.errors()));
        STEP(v().signIn(QStringLiteral("quantri")));
        STEP(organizationPages());
    }

    // The officers' labour contracts and their bank and social-insurance profile.
    void officerContracts()
    {
        m_gallery = new Gallery;
        QVERIFY2(v().load(), qPrintable(v().h.errors()));
        STEP(v().signIn(QStringLiteral("quantri")));
        STEP(officerContractPages());
    }

    // The officer login account editor and the company scope, for the administrator.
    void officerAccounts()
    {
        m_gallery = new Gallery;
        QVERIFY2(v().load(), qPrintable(v().h.errors()));
        STEP(v().signIn(QStringLiteral("quantri")));
        STEP(officerAccountPages());
    }

    // An officer's four tabs.
    void officerDetail()
    {
        m_gallery = new Gallery;
        QVERIFY2(v().load(), qPrintable(v().h.errors()));
        STEP(v().signIn(QStringLiteral("quantri")));
        // All of the labels are passed, so each of the four tabs is opened and pictured.
        STEP(officerDetailTabs(QStringLiteral("admin"), officerSectionLabels()));
    }

    // The same officer as a branch director sees it.
    void officerDetailAsDirector()
    {
        m_gallery = new Gallery;
        QVERIFY2(v().load(), qPrintable(v().h.errors()));
        STEP(v().signIn(QStringLiteral("giamdoc")));
        // Two of the tabs, named by their labels. The helper leaves the others alone for this
        // account, and the pictures get their own prefix beside the administrator's.
        STEP(officerDetailTabs(QStringLiteral("director"), {QStringLiteral("Hồ sơ"), QStringLiteral("Tài khoản")}));
    }

    // A branch's KPI targets in both modes and its reward rules.
    void branchKpi()
    {
        m_gallery = new Gallery;
        QVERIFY2(v().load(), qPrintable(v().h.errors()));
        STEP(v().signIn(QStringLiteral("quantri")));
        STEP(branchKpiPages());
    }

    // The company's branches and a branch's director accounts.
    void branchDirectory()
    {
        m_gallery = new Gallery;
        QVERIFY2(v().load(), qPrintable(v().h.errors()));
        STEP(v().signIn(QStringLiteral("quantri")));
        STEP(branchDirectoryPages(QStringLiteral("admin")));
    }

    // The officer's login identity and identity-card editors.
    void officerIdentityEditors()
    {
        m_gallery = new Gallery;
        QVERIFY2(v().load(), qPrintable(v().h.errors()));
        STEP(v().signIn(QStringLiteral("quantri")));
        STEP(officerIdentityPages());
    }
};

// Makes the program's main(), which runs the private slots one after another with init() and
// cleanup() around each. The class is declared in this source file, so the output of moc has to be
// included after it.
QTEST_MAIN(ScreenGalleryTest)
#include "screen_gallery_test.moc"
