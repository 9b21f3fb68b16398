// Where a card photo of the worker form comes from, in real QML over the fake server: a tile
// opens the photo sheet ("Chụp ảnh", "Chọn ảnh", and "Cắt ảnh" once a photo of that side is
// held), the camera's photo goes through the crop page into the form and leaves nothing behind
// in a folder only this user could open, a stored side shows in its tile, and a machine without
// a camera says so in the form.

#include "features/management/management_pages.h"
#include "features/management/workers/quick_worker_form.h"
#include "features/management/workers/worker_editor_state.h"
#include "features/management/workers/worker_pages.h"
#include "../management_demo.h"
#include "support/page_host.h"
#include "runtime/app_lifecycle.h"
#include "support/test_camera.h"

#include <QDir>
#include <QFileInfo>
#include <QtTest>

using namespace vudar;
using namespace vudar::testing;

namespace {

// The test camera, noting where each photo went and whether only its owner could open that folder.
struct Shots {
    QStringList paths;
    QList<bool> ownerOnly;
};

class NotingCamera : public TestCamera {
public:
    explicit NotingCamera(std::shared_ptr<Shots> shots) : m_shots(std::move(shots)) {}
    void takePhoto(const QString &path) override
    {
        const QFileInfo folder(QFileInfo(path).absolutePath());
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                        | QFile::WriteOther | QFile::ExeOther;
        m_shots->paths.push_back(path);
        m_shots->ownerOnly.push_back(folder.isDir() && !(folder.permissions() & others));
        TestCamera::takePhoto(path);
    }

private:
    std::shared_ptr<Shots> m_shots;
};

struct Form {
    std::shared_ptr<Shots> shots = std::make_shared<Shots>();
    ManagementDemo d;
    QmlHarness h{QSize(1100, 760)};

    explicit Form(bool camera)
        : d(false, {rt::overrideWithValue(widgets::cameraDeviceProvider,
                                          camera ? widgets::CameraDeviceFactory([s = shots] { return std::make_unique<NotingCamera>(s); })
                                                 : widgets::CameraDeviceFactory(noCamera))})
    {
    }
    bool open(std::optional<qint64> worker = std::nullopt)
    {
        // The window is in front, as after a pick the form asks.
        rt::AppLifecycle::instance().report(rt::AppLifecycleState::resumed);
        if (!d.signIn(QStringLiteral("quantri")) || !loadHostedPage(h, d.handle.get()))
            return false;
        pushManagementPage(h.root(), workerEditorRoute(d.handle.get(), d.session, worker));
        return shown(QStringLiteral("workerFormPhoto_front"));
    }
    QQuickItem *shown(const QString &name)
    {
        QQuickItem *item = nullptr;
        pumpUntil([&] {
            item = h.find<QQuickItem>(name);
            return item && item->isVisible() && item->isEnabled();
        });
        return item && item->isVisible() && item->isEnabled() ? item : nullptr;
    }
    bool click(const QString &name)
    {
        QQuickItem *item = shown(name);
        return item && QMetaObject::invokeMethod(item, "clicked");
    }
    // "Dùng ảnh" once the crop page has laid its frame out.
    bool useTheCrop()
    {
        QQuickItem *frame = shown(QStringLiteral("workerCccdCropFrame"));
        return frame && pumpUntil([&] { return frame->width() > 0 && frame->height() > 0; })
            && click(QStringLiteral("workerCccdCropUse")) && pumpUntil([&] {
                   auto *page = h.find<QQuickItem>(QStringLiteral("workerCccdCropPage"));
                   return !page || !page->isVisible();
               });
    }
    ManagementQuickWorkerForm *form() const
    {
        auto *state = h.root()->findChild<ManagementWorkerEditorState *>();
        return state ? state->form() : nullptr;
    }
    // The photo sheet of the front side, open with its rows.
    bool sheet()
    {
        return click(QStringLiteral("workerFormPhoto_front")) && shown(QStringLiteral("choice_gallery"));
    }
    QStringList sheetRows()
    {
        QStringList rows;
        for (const char *value : {"camera", "gallery", "crop"}) {
            auto *row = h.find<QQuickItem>(QStringLiteral("choice_") + QLatin1String(value));
            if (row && row->isVisible())
                rows.push_back(row->property("label").toString());
        }
        return rows;
    }
};

} // namespace

class WorkerCccdSourcePageTest : public QObject {
    Q_OBJECT

private slots:
    void theCameraPhotoIsCroppedIntoTheForm()
    {
        Form f(true);
        QVERIFY2(f.open(), qPrintable(f.h.errors()));
        QVERIFY(f.sheet());
        QCOMPARE(f.sheetRows(), (QStringList{QStringLiteral("Chụp ảnh"), QStringLiteral("Chọn ảnh")}));

        QVERIFY(f.click(QStringLiteral("choice_camera")));
        QVERIFY(f.click(QStringLiteral("cameraAction")));
        QVERIFY(f.useTheCrop());
        QVERIFY(pumpUntil([&] { return f.form() && f.form()->frontStatus() == u"Đã chọn · Cắt hoặc đổi ảnh"; }));

        // Written where only its owner could open it, and gone with its folder once read.
        QCOMPARE(f.shots->paths.size(), 1);
        QVERIFY(f.shots->ownerOnly.first());
        QVERIFY(!QFileInfo::exists(f.shots->paths.first()));
        QVERIFY(!QFileInfo::exists(QFileInfo(f.shots->paths.first()).absolutePath()));
        QCOMPARE(f.form()->backStatus(), QStringLiteral("Chụp / Chọn ảnh"));
        // The tile shows the photo held; the other keeps its camera icon.
        QVERIFY(!f.form()->frontPicture().isNull());
        QVERIFY(!f.form()->frontBroken());
        QVERIFY(f.form()->backPicture().isNull());

        // With a photo held, the sheet offers to crop it again; that starts from the held photo.
        QVERIFY(f.sheet());
        QCOMPARE(f.sheetRows(),
                 (QStringList{QStringLiteral("Chụp ảnh"), QStringLiteral("Chọn ảnh"), QStringLiteral("Cắt ảnh")}));
        QVERIFY(f.click(QStringLiteral("choice_crop")));
        QVERIFY(f.useTheCrop());
        QVERIFY(pumpUntil([&] { return f.form()->saveEnabled(); }));
        QCOMPARE(f.shots->paths.size(), 1);
        QCOMPARE(f.form()->frontStatus(), QStringLiteral("Đã chọn · Cắt hoặc đổi ảnh"));
        QCOMPARE(f.form()->error(), QString());
    }

    // An existing worker's stored sides come into their tiles; one that cannot be shown says so,
    // and a side with nothing stored keeps its camera icon.
    void storedPhotosComeIntoTheirTiles_data()
    {
        QTest::addColumn<QByteArray>("rule");
        QTest::addColumn<bool>("broken");
        QTest::newRow("a picture") << QByteArray() << false;
        QTest::newRow("bytes that are no picture") << QByteArray("card-picture") << true;
    }
    void storedPhotosComeIntoTheirTiles()
    {
        QFETCH(QByteArray, rule);
        QFETCH(bool, broken);
        Form f(true);
        if (!rule.isEmpty())
            f.d.breakNext(rule.constData());
        // Worker 702 has its front side stored, not its back.
        QVERIFY2(f.open(702), qPrintable(f.h.errors()));
        QVERIFY(pumpUntil([&] { return f.form() && (!f.form()->frontPicture().isNull() || f.form()->frontBroken()); }));
        QCOMPARE(f.form()->frontBroken(), broken);
        QCOMPARE(f.form()->frontStatus(), QStringLiteral("Đã có ảnh · Chọn ảnh mới"));
        QVERIFY(f.form()->backPicture().isNull());
        QVERIFY(!f.form()->backBroken());
    }

    void noCameraIsSaidInTheForm()
    {
        Form f(false);
        QVERIFY2(f.open(), qPrintable(f.h.errors()));
        QVERIFY(f.sheet());
        QVERIFY(f.click(QStringLiteral("choice_camera")));
        QVERIFY(pumpUntil([&] { return f.form() && f.form()->error() == u"Không mở được ảnh. Bạn vẫn có thể nhập tay."; }));
        QVERIFY(f.form()->saveEnabled());
        QCOMPARE(f.form()->frontStatus(), QStringLiteral("Chụp / Chọn ảnh"));
    }
};

QTEST_MAIN(WorkerCccdSourcePageTest)
#include "worker_cccd_source_page_test.moc"
