// What the screen gallery stands on: the fake server's sample data served in-process, the real
// root view over the application's provider graph in a window of its own, the checks every
// picture passes (no unnamed control), and the warnings seen during the run.
#pragma once

#include "features/management/organization/branch_kpi_state.h"
#include "core/platform/app_links.h"
#include "core/platform/voice_clip.h"
#include "features/chat/chat_file_picker.h"
#include "features/internal/media/internal_media_sources.h"
#include "support/test_camera.h"
#include "core/providers/graph_fixture.h"
#include "core/theme/system_brightness.h"
#include "runtime/clock.h"
#include "runtime/container_handle.h"
#include "support/accessible_name.h"
#include "support/contrast.h"
#include "support/fake_server/demo_server.h"
#include "support/qml_harness.h"
#include "ui/gallery_capture.h"
#include "ui/gallery_settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QMutex>
#include <QTemporaryDir>
#include <QQuickItem>
#include <QTest>

#include <memory>

namespace vudar::testing::gallery {

// Every wait of the gallery is on a condition, up to this long: enough for a machine whose every
// core is busy with other builds.
inline constexpr int kWaitLimit = 90000;

// Waits until the condition holds; failing, the message names the screen the run was on and the
// condition.
#define GALLERY_WAIT(owner, ...) GALLERY_WAIT_NAMED(owner, #__VA_ARGS__, __VA_ARGS__)
#define GALLERY_WAIT_NAMED(owner, text, ...)                                                                            \
    do {                                                                                                               \
        if (!QTest::qWaitFor([&]() -> bool { return bool(__VA_ARGS__); }, ::vudar::testing::gallery::kWaitLimit))     \
            QFAIL(qPrintable((owner).waitFailure(QString::fromUtf8(text))));                                           \
    } while (false)

// The QML and Qt Quick warnings and errors that the run logs, and every critical message; the
// gallery fails on any of them. Other warnings are only printed.
class LoggedWarnings {
public:
    static void install()
    {
        static const QtMessageHandler previous = qInstallMessageHandler(&LoggedWarnings::handle);
        s_previous = previous;
    }
    static QStringList take()
    {
        QMutexLocker lock(&s_mutex);
        return std::exchange(s_seen, {});
    }

private:
    static bool fromQml(const QMessageLogContext &context, const QString &message)
    {
        const QByteArray category(context.category ? context.category : "");
        const QByteArray file(context.file ? context.file : "");
        return category.startsWith("qt.qml") || category.startsWith("qt.quick") || category == "qml" || category == "js"
               || file.endsWith(".qml") || file.endsWith(".js") || message.contains(u"qrc:/") || message.contains(u".qml:");
    }
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (type == QtCriticalMsg || type == QtFatalMsg || (type == QtWarningMsg && fromQml(context, message))) {
            QMutexLocker lock(&s_mutex);
            s_seen << message;
        }
        if (s_previous)
            s_previous(type, context, message);
    }

    static inline QtMessageHandler s_previous = nullptr;
    static inline QMutex s_mutex;
    static inline QStringList s_seen;
};

// The controls a person operates. Each one that is visible and enabled must carry a name that a
// screen reader announces.
inline bool isInteractiveControl(const QQuickItem *item)
{
    static const char *const kinds[] = {"QQuickAbstractButton", "QQuickTextField", "QQuickTextArea", "QQuickComboBox",
                                        "QQuickSlider",         "QQuickRangeSlider", "QQuickSpinBox", "QQuickDial",
                                        "QQuickTumbler"};
    for (const char *kind : kinds)
        if (item->inherits(kind))
            return true;
    return false;
}

// The first item at or below `root` that is shown (visible, not transparent) and for which
// `wanted` holds; only shown items are looked into.
template <typename Predicate>
QQuickItem *firstShown(QQuickItem *root, Predicate wanted)
{
    QList<QQuickItem *> queue{root};
    while (!queue.isEmpty()) {
        QQuickItem *item = queue.takeFirst();
        if (!item->isVisible() || item->opacity() <= 0)
            continue;
        if (wanted(item))
            return item;
        queue.append(item->childItems());
    }
    return nullptr;
}

// Visible, enabled controls without an Accessible.name below `root` (popups included, as they
// live in the window's overlay).
inline QStringList unnamedControls(QQuickItem *root)
{
    QStringList unnamed;
    firstShown(root, [&](QQuickItem *item) {
        if (isInteractiveControl(item) && item->isEnabled() && accessibleName(item).trimmed().isEmpty())
            unnamed << QStringLiteral("%1 \"%2\" (%3)").arg(item->objectName(), item->property("text").toString(),
                                                           QString::fromLatin1(item->metaObject()->className()));
        return false;
    });
    return unnamed;
}

// Shown filled buttons (highlighted, not flat) whose text is hard to read on their fill:
// contrast under 4.5 : 1.
inline QStringList unreadableFilledButtons(QQuickItem *root, const QColor &page)
{
    QStringList unreadable;
    firstShown(root, [&](QQuickItem *item) {
        if (!item->inherits("QQuickAbstractButton") || !item->isEnabled() || !item->property("highlighted").toBool()
            || item->property("flat").toBool() || item->property("text").toString().isEmpty())
            return false;
        auto *content = item->property("contentItem").value<QQuickItem *>();
        auto *background = item->property("background").value<QQuickItem *>();
        const QVariant fill = background ? background->property("color") : QVariant();
        const QVariant ink = content ? content->property("color") : QVariant();
        if (!fill.canConvert<QColor>() || !ink.canConvert<QColor>())
            return false;
        const QColor under = blendedOver(fill.value<QColor>(), page);
        const double ratio = contrastRatio(blendedOver(ink.value<QColor>(), under), under);
        if (ratio < 4.5)
            unreadable << QStringLiteral("%1 \"%2\" (%3 : 1)").arg(item->objectName(), item->property("text").toString()).arg(ratio, 0, 'f', 1);
        return false;
    });
    return unreadable;
}

// Shown rows of a sideways list that stick out above or below it, though they would fit.
inline QStringList rowsOutsideTheirList(QQuickItem *root)
{
    QStringList outside;
    firstShown(root, [&](QQuickItem *item) {
        if (!item->inherits("QQuickListView") || item->property("orientation").toInt() != Qt::Horizontal)
            return false;
        auto *rows = item->property("contentItem").value<QQuickItem *>();
        for (QQuickItem *row : rows ? rows->childItems() : QList<QQuickItem *>()) {
            if (!row->isVisible() || row->height() <= 0 || row->height() > item->height())
                continue;
            const QRectF at = row->mapRectToItem(item, QRectF(0, 0, row->width(), row->height()));
            if (at.top() < -0.5 || at.bottom() > item->height() + 0.5)
                outside << QStringLiteral("%1 in %2 (%3 to %4 of %5)")
                               .arg(row->objectName(), item->objectName())
                               .arg(at.top())
                               .arg(at.bottom())
                               .arg(item->height());
        }
        return false;
    });
    return outside;
}

inline bool runningBusyIndicatorShown(QQuickItem *root)
{
    return firstShown(root, [](QQuickItem *item) {
        return item->inherits("QQuickBusyIndicator") && item->property("running").toBool();
    });
}

// A progress bar that moves without end.
inline bool indeterminateProgressShown(QQuickItem *root)
{
    return firstShown(root, [](QQuickItem *item) {
        return item->inherits("QQuickProgressBar") && item->property("indeterminate").toBool();
    });
}

// A picture whose source is still being fetched or decoded.
inline bool loadingImageShown(QQuickItem *root)
{
    return firstShown(root, [](QQuickItem *item) {
        // Image.Loading
        return item->inherits("QQuickImageBase") && item->property("status").toInt() == 2;
    });
}

inline QString screensDir()
{
    return qEnvironmentVariable("VUDAR_SCREENS_DIR");
}

// When VUDAR_MARKUP_PROBE_PORT names a loopback port, the run shows markup in front of every text
// the fake server serves, an image on that port in it, and every picture checks that no text item
// reads it (the image would be fetched from the port); 0 otherwise.
inline quint16 markupProbePort()
{
    return quint16(qEnvironmentVariableIntValue("VUDAR_MARKUP_PROBE_PORT"));
}
inline QString markupProbe(quint16 port)
{
    return QStringLiteral("<b>x</b><img src=\"http://127.0.0.1:%1/probe.png\">").arg(port);
}

// Text items below `root` (shown or not, popups included) whose text holds markup and that do
// not read it as plain text.
inline QStringList formattedTexts(QQuickItem *root)
{
    QStringList found;
    QList<QQuickItem *> queue{root};
    while (!queue.isEmpty()) {
        QQuickItem *item = queue.takeFirst();
        queue.append(item->childItems());
        if (!item->inherits("QQuickText") && !item->inherits("QQuickTextEdit"))
            continue;
        const QString text = item->property("text").toString();
        // Text.PlainText and TextEdit.PlainText are both 0.
        if (text.contains(u"<b>") && item->property("textFormat").toInt() != 0)
            found << QStringLiteral("%1 (%2, in %3): %4")
                         .arg(item->objectName(), QString::fromLatin1(item->metaObject()->className()),
                              item->parentItem() ? QString::fromLatin1(item->parentItem()->metaObject()->className()) : QString(),
                              text.left(80));
    }
    return found;
}

// What the file pickers answer in the gallery: none unless a screen's visit says.
inline QStringList galleryPickedFiles;
inline QCoro::Task<QStringList> galleryFilePicker(QObject *, QStringList)
{
    co_return galleryPickedFiles;
}

// What the upload form's picker hands over: the file at this path, or nothing.
inline QString galleryPickedUpload;

inline QCoro::Task<widgets::PickedFilePtr> galleryUploadPicker(QObject *, QStringList)
{
    co_return galleryPickedUpload.isEmpty() ? widgets::PickedFilePtr() : widgets::localPickedFile(galleryPickedUpload);
}

// One sample account's run: the server with its data, the graph the start-up host makes (the
// company profile pointed at the server, in-memory secure storage, the network reported up,
// the real clock as the sample data is dated from now), and the root view at 1280×720.
struct Gallery {
    std::unique_ptr<demo::DemoServer> server = startServer();
    // Where voice notes are recorded.
    QTemporaryDir temporary;
    // The links the program is handed while it runs.
    std::shared_ptr<AppLinks> links = std::make_shared<AppLinks>();
    GraphFixture g{{rt::overrideWithValue(appConfigProvider,
                                          AppConfig::forTestingErp(server->backend().url(QStringLiteral("/api/v1")),
                                                                   server->backend().wsUrl(QStringLiteral("/api/v1/realtime")))),
                    rt::overrideWithValue(authControllerLimitsProvider,
                                          AuthControllerLimits{std::chrono::seconds(30), std::chrono::seconds(30)}),
                    rt::overrideWithValue(displayClockSourceProvider, rt::Clock::system()),
                    rt::overrideWithValue(appLinksProvider, links),
                    rt::overrideWithValue(voiceTemporaryDirectoryProvider,
                                          VoiceClip::TemporaryDirectory([path = temporary.path()] { return path; })),
                    rt::overrideWithValue(chat::chatFilePickerProvider, chat::FilePicker(galleryFilePicker)),
                    rt::overrideWithValue(widgets::filePickerProvider, widgets::SingleFilePicker(galleryUploadPicker)),
                    rt::overrideWithValue(widgets::cameraDeviceProvider, widgets::CameraDeviceFactory(testing::testCamera)),
                    rt::overrideWithValue(attendanceCamerasProvider, std::shared_ptr<AttendanceCameras>(std::make_shared<GalleryCameras>())),
                    rt::overrideWithValue(attendancePositioningProvider,
                                          std::shared_ptr<AttendancePositioning>(std::make_shared<GalleryPositioning>())),
                    rt::overrideWithValue(attendanceOfficeLocationProvider, galleryOfficeLocator()),
                    kpiManagementScreensOverride()}};
    std::unique_ptr<rt::ContainerHandle> handle = std::make_unique<rt::ContainerHandle>(*g.container);
    QmlHarness h{QSize(1280, 720)};

    Gallery() { g.connectivity->set(true); }
    ~Gallery()
    {
        SystemBrightness::instance()->setOverride(std::nullopt);
        // The view lets go of its container first, as the start-up host tears down.
        handle.reset();
        pumpEvents();
    }

    static std::unique_ptr<demo::DemoServer> startServer()
    {
        demo::ServerOptions options;
        options.seedPath = QStringLiteral(VUDAR_FAKE_SERVER_SEED);
        options.conversations = 80;
        auto server = std::make_unique<demo::DemoServer>(options);
        if (const quint16 probe = markupProbePort())
            server->setTextPrefix(markupProbe(probe));
        return server;
    }

    // The window is made active too: shortcuts only reach the active window, and an X display
    // without a window manager activates nothing by itself.
    bool load()
    {
        if (!h.load(QUrl(QStringLiteral("qrc:/qt/qml/Vudar/App/ZoviriVudarApp.qml")),
                    {{QStringLiteral("container"), QVariant::fromValue(handle.get())},
                     {QStringLiteral("themeAnimationDuration"), 0}}))
            return false;
        h.window()->requestActivate();
        return QTest::qWaitForWindowActive(h.window());
    }

    // The screen the run is on: the last one pictured, or the step that leads to the next.
    QString screen = QStringLiteral("start-up");
    // With VUDAR_SCREENS_DIR set, the window as the wait gave up is pictured as failed-wait.png.
    QString waitFailure(const QString &condition)
    {
        if (!screensDir().isEmpty())
            h.grabToPng(QDir(screensDir()).filePath(QStringLiteral("failed-wait.png")));
        return QStringLiteral("%1: still not %2 after %3 s").arg(screen, condition).arg(kWaitLimit / 1000);
    }

    QQuickItem *item(const QString &name) const { return h.find<QQuickItem>(name); }
    bool shows(const QString &name) const
    {
        QQuickItem *i = item(name);
        return i && i->isVisible() && i->width() > 0;
    }
    void click(QQuickItem *i)
    {
        QVERIFY(i);
        // Presses that arrive while a page slides in are not the new page's.
        if (QQuickItem *stack = item(QStringLiteral("navigatorStack")))
            GALLERY_WAIT(*this, !stack->property("busy").toBool());
        const QPoint at = i->mapToScene(QPointF(i->width() / 2, i->height() / 2)).toPoint();
        // The pointer comes to the control first, as a mouse does.
        QTest::mouseMove(h.window(), at);
        QTest::mouseClick(h.window(), Qt::LeftButton, {}, at);
        pumpEvents();
    }
    void click(const QString &name)
    {
        QQuickItem *i = item(name);
        QVERIFY2(i, qPrintable(name));
        click(i);
    }
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(h.window(), Qt::Key(key), modifiers);
        pumpEvents();
    }
    // Key presses carrying these characters into the field, as a keyboard types them.
    void type(const QString &field, const QString &text)
    {
        QQuickItem *i = item(field);
        QVERIFY2(i, qPrintable(field));
        i->forceActiveFocus();
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(h.window(), &press);
            QCoreApplication::sendEvent(h.window(), &release);
        }
        pumpEvents();
    }

    // Signs in through the sign-in screen with the sample password (and the code when the
    // account asks for one), and waits for the shell. `codeScreen` is pictured on the way.
    void signIn(const QString &login, const QString &codeScreen = {})
    {
        GALLERY_WAIT(*this, shows(QStringLiteral("loginScreen")));
        const demo::DemoUser *user = server->data().userByLogin(login);
        QVERIFY(user);
        type(QStringLiteral("accountField"), login);
        type(QStringLiteral("passwordField"), user->password);
        key(Qt::Key_Return);
        if (!user->mfaCode.isEmpty()) {
            GALLERY_WAIT(*this, shows(QStringLiteral("codeField")));
            GALLERY_WAIT(*this, item(QStringLiteral("codeField"))->isEnabled());
            if (!codeScreen.isEmpty())
                shoot(codeScreen);
            type(QStringLiteral("codeField"), user->mfaCode);
            key(Qt::Key_Return);
        }
        GALLERY_WAIT(*this, shows(QStringLiteral("appShell")));
    }

    // Lets loading finish: until no page slides, no picture is still loading and the window
    // draws the same picture twice in a row (lists lay out and images decode a moment after their
    // data arrives). Busy indicators are waited out for a while; some pages keep one by design,
    // and a turning one never draws the same picture twice.
    void settle()
    {
        pumpEvents();
        // A page still sliding in is pictured half-way.
        if (QQuickItem *stack = item(QStringLiteral("navigatorStack")))
            GALLERY_WAIT(*this, !stack->property("busy").toBool());
        QQuickItem *root = h.window()->contentItem();
        (void)QTest::qWaitFor([&] { return !runningBusyIndicatorShown(root); }, 10000);
        GALLERY_WAIT(*this, !loadingImageShown(root));
        if (runningBusyIndicatorShown(root) || indeterminateProgressShown(root))
            return;
        QImage last;
        GALLERY_WAIT(*this, [&] {
            QImage now = h.window()->grabWindow();
            const bool same = !now.isNull() && now == last;
            last = std::move(now);
            return same;
        }());
    }

    // The window in that scheme: the system's brightness set, and the theme there.
    void showIn(Brightness brightness)
    {
        SystemBrightness::instance()->setOverride(brightness);
        const QColor page = AppTheme::forBrightness(brightness).pageBackground;
        GALLERY_WAIT(*this, h.window()->color() == page);
    }

    // No text item of the window reads markup, the open drop-down lists' included: each shown
    // drop-down is opened and closed again.
    void checkPlain(const QString &name)
    {
        const QStringList formatted = formattedTexts(h.window()->contentItem());
        QVERIFY2(formatted.isEmpty(), qPrintable(name + QStringLiteral(": ") + formatted.join(u'\n')));
        QList<QQuickItem *> combos;
        firstShown(h.window()->contentItem(), [&](QQuickItem *item) {
            if (item->inherits("QQuickComboBox") && item->isEnabled() && item->property("count").toInt() > 0)
                combos << item;
            return false;
        });
        for (QQuickItem *combo : combos) {
            auto *popup = combo->property("popup").value<QObject *>();
            QVERIFY(popup);
            QMetaObject::invokeMethod(popup, "open");
            // Open, and its list has made its rows.
            GALLERY_WAIT(*this, popup->property("opened").toBool() && [&] {
                auto *list = popup->property("contentItem").value<QQuickItem *>();
                auto *rows = list ? list->property("contentItem").value<QQuickItem *>() : nullptr;
                return rows && !rows->childItems().isEmpty();
            }());
            const QStringList listed = formattedTexts(h.window()->contentItem());
            QVERIFY2(listed.isEmpty(), qPrintable(QStringLiteral("%1 (%2 open): %3").arg(name, combo->objectName(), listed.join(u'\n'))));
            QMetaObject::invokeMethod(popup, "close");
            GALLERY_WAIT(*this, !popup->property("visible").toBool());
        }
    }

    // The screen as it is now, in light then dark: every control named, and a picture of each
    // (`name`-light.png, `name`-dark.png) in VUDAR_SCREENS_DIR when set.
    void shoot(const QString &name)
    {
        screen = name;
        // No tooltip of a control the pointer last pressed.
        QTest::mouseMove(h.window(), QPoint(h.window()->width() - 2, h.window()->height() - 2));
        if (QObject *tip = h.engine().property("_q_QQuickToolTip").value<QObject *>())
            GALLERY_WAIT(*this, !tip->property("visible").toBool());
        settle();
        if (markupProbePort())
            checkPlain(name);
        for (const auto brightness : {Brightness::Light, Brightness::Dark}) {
            showIn(brightness);
            if (QTest::currentTestFailed())
                return;
            const QStringList unnamed = unnamedControls(h.window()->contentItem());
            QVERIFY2(unnamed.isEmpty(), qPrintable(name + QStringLiteral(": ") + unnamed.join(u", ")));
            const QStringList unreadable = unreadableFilledButtons(h.window()->contentItem(), h.window()->color());
            QVERIFY2(unreadable.isEmpty(), qPrintable(name + QStringLiteral(": unreadable ") + unreadable.join(u", ")));
            const QStringList outside = rowsOutsideTheirList(h.window()->contentItem());
            QVERIFY2(outside.isEmpty(), qPrintable(name + QStringLiteral(": ") + outside.join(u", ")));
            const QString dir = screensDir();
            if (!dir.isEmpty()) {
                const QString file = QDir(dir).filePath(name + (brightness == Brightness::Dark ? u"-dark.png"_qs : u"-light.png"_qs));
                QVERIFY2(h.grabToPng(file), qPrintable(file));
            }
        }
        showIn(Brightness::Light);
    }
};

} // namespace vudar::testing::gallery
