// The identity-card crop: the decode bound, the first frame, the corner drags, the crop in
// picture pixels and the output size, a picture that is none or too large by its header, and a
// whole crop encoded off the UI thread into a JPEG of the bounded size; the picker's own limits.

#include "features/management/workers/worker_cccd_crop.h"
#include "features/management/workers/worker_cccd_photo.h"
#include "features/management/workers/worker_editor_state.h"
#include "management_demo.h"
#include "runtime/app_lifecycle.h"

#include <QBuffer>
#include <QImageReader>
#include <QtTest>

using namespace vudar;
using namespace vudar::testing;

namespace {

// Encodes a single-colour picture in memory, so the tests need no image files and can choose exact
// dimensions.
QByteArray picture(int width, int height, const char *format = "PNG")
{
    QImage image(QSize(width, height), QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Asks the reader for the size instead of decoding the picture. Unreadable bytes give an invalid
// size, which fails any comparison with a real one.
QSize sizeOf(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader(&buffer).size();
}

// The crop needs no signed-in user, so the container handle is made here directly from the demo's
// container.
struct Crop {
    ManagementDemo d;
    std::unique_ptr<ManagementWorkerCccdCropState> state;

    explicit Crop(const QByteArray &bytes)
    {
        d.handle = std::make_unique<rt::ContainerHandle>(*d.g.container);
        state = std::make_unique<ManagementWorkerCccdCropState>(&d.host);
        state->setContainer(d.handle.get());
        state->setSide(QStringLiteral("mặt trước"));
        state->setBytes(bytes);
        // The picture is decoded by the time this returns: the tests read the body and the image
        // right after construction without running events.
        state->componentComplete();
    }
    // Destroys the state before the demo and runs what it left in the queue, so nothing late
    // reaches a container that is gone.
    ~Crop()
    {
        state.reset();
        pumpEvents();
    }
};

// The new-worker form with a picker that hands back `next`, first running `during` (what happens
// while the user is in the picker).
struct Pick {
    // Both holders are shared with the picker's lambda, which copies the pointers when `d` is
    // built. They must be declared before `d`, and a test changes what they point at (`*t.next =
    // …`); assigning a new pointer would not reach the picker.
    std::shared_ptr<std::function<void()>> during = std::make_shared<std::function<void()>>();
    std::shared_ptr<QByteArray> next = std::make_shared<QByteArray>(QByteArray(1000, 'j'));
    ManagementDemo d{false, {rt::overrideWithValue(workerCccdImagePickerProvider,
                                                   WorkerCccdImagePicker([during = during, next = next](WorkerCccdSource, QObject *,
                                                                                                        rt::ContainerHandle *, QString,
                                                                                                        std::function<bool()> isCurrent)
                                                                             -> QCoro::Task<std::optional<QByteArray>> {
                                                       // The hook runs before `isCurrent` is asked, so an
                                                       // invalidation made in it already counts. Nothing
                                                       // here awaits, so the picker finishes in one go, and
                                                       // whatever the hook puts on a timer happens after
                                                       // the photo was handed back.
                                                       if (*during)
                                                           (*during)();
                                                       if (!isCurrent())
                                                           co_return std::nullopt;
                                                       co_return *next;
                                                   }))}};
    std::unique_ptr<ManagementWorkerEditorState> state;

    // Returns with `state` null when the sign-in fails; otherwise waits for the form, which is not
    // there at once.
    Pick()
    {
        if (!d.signIn(QStringLiteral("quantri")))
            return;
        state = std::make_unique<ManagementWorkerEditorState>(&d.host);
        state->setContainer(d.handle.get());
        state->setSession(d.session);
        state->componentComplete();
        pumpUntil([this] { return state->form() != nullptr; });
    }
    ~Pick()
    {
        state.reset();
        // The lifecycle is one instance for the whole process. The "away" row leaves it paused,
        // and the next row would start in the background without this report.
        rt::AppLifecycle::instance().report(rt::AppLifecycleState::resumed);
        pumpEvents();
    }
    bool pick(const QString &side)
    {
        // What the photo sheet hands over for "Chọn ảnh".
        state->form()->pickPhoto(side, WorkerCccdPhotoAction::gallery);
        // Waits for the form to be ready to save again, whether the photo was kept or refused. The
        // form is fetched on each poll, as it may be null for a while after an invalidation.
        return pumpUntil([this] { return state->form() && state->form()->saveEnabled(); });
    }
};

} // namespace

class WorkerCccdCropTest : public QObject {
    Q_OBJECT

private slots:
    // The longer side is bounded to 1600 and the ratio kept: 4000 by 3000 shrinks by 0.4 to 1600
    // by 1200, and 1200 by 2000 by 0.8 to 960 by 1600. 1000 by 1600 lies exactly on the bound and
    // is left alone.
    void decodedToAtMost1600_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QSize>("decoded");
        QTest::newRow("4000 by 3000") << QSize(4000, 3000) << QSize(1600, 1200);
        QTest::newRow("1000 by 1600 kept") << QSize(1000, 1600) << QSize(1000, 1600);
        QTest::newRow("1200 by 2000") << QSize(1200, 2000) << QSize(960, 1600);
    }

    void decodedToAtMost1600()
    {
        QFETCH(QSize, source);
        QFETCH(QSize, decoded);
        Crop t(picture(source.width(), source.height()));
        QCOMPARE(t.state->body(), ManagementWorkerCccdCropState::Body::Ready);
        QCOMPARE(t.state->image().size(), decoded);
        QCOMPARE(t.state->title(), QStringLiteral("Cắt ảnh CCCD mặt trước"));
    }

    void unreadablePictures_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("no image") << QByteArray("%PDF-1.4 not a picture");
        QTest::newRow("empty") << QByteArray();
        // A header of 6000 by 5000 pixels, over 24 million, with nothing behind it.
        QByteArray huge = picture(8, 8);
        // In a PNG the width and height follow the 8-byte signature and the 8 bytes of chunk
        // length and type, so they start at offsets 16 and 20, high byte first: 0x1770 is 6000 and
        // 0x1388 is 5000, 30 million pixels in all.
        huge[16] = 0, huge[17] = 0, huge[18] = char(0x17), huge[19] = char(0x70);
        huge[20] = 0, huge[21] = 0, huge[22] = char(0x13), huge[23] = char(0x88);
        QTest::newRow("over 24 million pixels") << huge;
    }

    // Garbage, nothing at all and an oversized header all end in the same body and message, with
    // the action disabled so that no crop can start.
    void unreadablePictures()
    {
        QFETCH(QByteArray, bytes);
        Crop t(bytes);
        QCOMPARE(t.state->body(), ManagementWorkerCccdCropState::Body::Unreadable);
        QCOMPARE(t.state->message(), QStringLiteral("Không đọc được ảnh này."));
        QVERIFY(!t.state->actionEnabled());
    }

    void theFrameAndItsCorners()
    {
        // The frame takes 0.9 of the width, 560 × 0.9 = 504, and is centred: (560 − 504) / 2 = 28
        // on the left and (420 − 317.83) / 2 ≈ 51.09 at the top.
        const QRectF first = cccdCrop::initialFrameFor(QSizeF(560, 420));
        QCOMPARE(first.width(), 504.0);
        QVERIFY(qAbs(first.height() - 317.83) < 0.01);
        QCOMPARE(first.left(), 28.0);
        QVERIFY(qAbs(first.top() - 51.09) < 0.01);
        // Past the opposite corner: 42 short of the opposite edges.
        const QRectF dragged = cccdCrop::resized(first, cccdCrop::Corner::TopLeft, QPointF(900, 900), QSizeF(560, 420));
        // With the right edge at 28 + 504 = 532, the left one stops at 490. The frame can't turn
        // inside out or vanish, and the corner opposite the dragged one stays put.
        QCOMPARE(dragged.left(), first.right() - 42);
        QCOMPARE(dragged.top(), first.bottom() - 42);
        QCOMPARE(dragged.bottomRight(), first.bottomRight());
        // Dragged outwards, the corner is held at the area's edge. The frame becomes 532 by about
        // 369, so a drag does not keep the first frame's ratio.
        const QRectF out = cccdCrop::resized(first, cccdCrop::Corner::BottomRight, QPointF(900, 900), QSizeF(560, 420));
        QCOMPARE(out.bottomRight(), QPointF(560, 420));
        QCOMPARE(out.topLeft(), first.topLeft());
    }

    // The width is bounded to 1400 and the height follows: 1600 by 1000 shrinks by 0.875 to 1400
    // by 875. The sliver's height would be 0.2 × 0.7 = 0.14 and round to nothing, so at least one
    // pixel is kept.
    void cropMaths_data()
    {
        QTest::addColumn<QRectF>("pixels");
        QTest::addColumn<QSize>("output");
        QTest::newRow("1600 by 1000 is bounded") << QRectF(0, 0, 1600, 1000) << QSize(1400, 875);
        QTest::newRow("800 by 500 kept") << QRectF(0, 0, 800, 500) << QSize(800, 500);
        QTest::newRow("a sliver") << QRectF(0, 0, 2000, 0.2) << QSize(1400, 1);
    }

    void cropMaths()
    {
        QFETCH(QRectF, pixels);
        QFETCH(QSize, output);
        QCOMPARE(cccdCrop::outputSize(pixels.size()), output);
        // An area half the picture's size: shown coordinates are half its pixels, clipped to it.
        const QRectF rect = cccdCrop::cropRect(QSizeF(1600, 1200), QSizeF(800, 600), QRectF(-10, 100, 300, 200));
        // Shown at 0.5, each coordinate doubles: left −10 becomes −20 and is clipped to 0, right
        // 290 becomes 580, top 100 becomes 200 and height 200 becomes 400. The width is 580, not
        // 600, because of the clipped part.
        QCOMPARE(rect, QRectF(0, 200, 580, 400));
    }

    void aCropIsEncodedAtItsBoundedSize()
    {
        Crop t(picture(4000, 3000));
        // The frame is derived from the area's size, so the layout has to be given before `apply`.
        t.state->layout(560, 420);
        t.state->apply();
        // Checked with no events run in between: `apply` must report busy at once, before the
        // encoded result arrives.
        QVERIFY(t.state->busy());
        QCOMPARE(t.state->actionText(), QStringLiteral("Đang cắt…"));
        QVERIFY(pumpUntil([&] { return !t.state->busy(); }));
        QVERIFY(t.state->result());
        const QByteArray jpeg = *t.state->result();
        // FF D8 are the two bytes that open a JPEG stream.
        QVERIFY(jpeg.startsWith("\xFF\xD8"));
        // The frame covers 0.9 of the area's width at the cover scale 560/1600: 1440 pixels wide.
        const QSize size = sizeOf(jpeg);
        QCOMPARE(size.width(), 1400);
        // About 317.83 / 0.35 = 908 source pixels high, times 1400 / 1440, gives 883. One pixel
        // either way is allowed for rounding.
        QVERIFY(qAbs(size.height() - 883) <= 1);
    }

    // An empty error beside the unselected status is right for the invalidation: the picker itself
    // hands nothing back, so there is no refused photo to report.
    void aPickedPhotoIsKeptOnlyWhenTheFormStillStands_data()
    {
        QTest::addColumn<QString>("during");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("error");
        QTest::newRow("kept") << "" << "Đã chọn · Cắt hoặc đổi ảnh" << "";
        QTest::newRow("back to the window within 8 s") << "resume" << "Đã chọn · Cắt hoặc đổi ảnh" << "";
        QTest::newRow("not back within 8 s") << "away" << "Chụp / Chọn ảnh" << "Chưa thể giữ ảnh. Vui lòng chọn lại ảnh CCCD.";
        QTest::newRow("2 MB and one byte") << "large" << "Chụp / Chọn ảnh" << "Ảnh CCCD không hợp lệ hoặc vượt 2 MB.";
        QTest::newRow("an invalidation during the pick") << "invalidated" << "Chụp / Chọn ảnh" << "";
    }

    void aPickedPhotoIsKeptOnlyWhenTheFormStillStands()
    {
        QFETCH(QString, during);
        QFETCH(QString, status);
        QFETCH(QString, error);
        Pick t;
        QVERIFY(t.state && t.state->form());
        if (during == u"large")
            *t.next = QByteArray(2'097'153, 'j');
        if (during == u"invalidated")
            *t.during = [&t] { t.d.invalidateAccess(); };
        // The pause is reported while the picker is open, and the timer fires after the picker has
        // returned. The form thus holds a finished pick with the application still in the
        // background and has to decide whether to wait.
        if (during == u"resume" || during == u"away") {
            *t.during = [&t, during] {
                rt::AppLifecycle::instance().report(rt::AppLifecycleState::paused);
                // The window comes back just inside the limit, or not at all.
                QTimer::singleShot(0, [&t, during] {
                    // Time comes from the demo's clock, so no row really waits. It must move
                    // before the resume is reported, or the return would count as immediate. 7.9 s
                    // is in time, exactly 8 s is too late.
                    t.d.clock->advance(during == u"resume" ? std::chrono::milliseconds(7900) : std::chrono::seconds(8));
                    if (during == u"resume")
                        rt::AppLifecycle::instance().report(rt::AppLifecycleState::resumed);
                });
            };
        }
        QVERIFY(t.pick(QStringLiteral("front")));
        QCOMPARE(t.state->form()->frontStatus(), status);
        QCOMPARE(t.state->form()->error(), error);
    }

    // The limit is inclusive: 2 × 1024 × 1024 = 2,097,152 bytes pass, while the row above with one
    // more is refused. The back side is used here, so both sides get covered.
    void aPhotoOfExactly2MbIsKept()
    {
        Pick t;
        QVERIFY(t.state && t.state->form());
        *t.next = QByteArray(2'097'152, 'j');
        QVERIFY(t.pick(QStringLiteral("back")));
        QCOMPARE(t.state->form()->backStatus(), QStringLiteral("Đã chọn · Cắt hoặc đổi ảnh"));
    }

    // A PNG of 3200 by 2000 is halved to fit 1600 and comes out as a JPEG. Bytes that are no
    // picture are returned unchanged instead of being emptied.
    void thePickerLimits()
    {
        const QByteArray limited = withWorkerCccdPickerLimits(picture(3200, 2000));
        QCOMPARE(sizeOf(limited), QSize(1600, 1000));
        QVERIFY(limited.startsWith("\xFF\xD8"));
        const QByteArray none("not a picture");
        QCOMPARE(withWorkerCccdPickerLimits(none), none);
    }
};

QTEST_MAIN(WorkerCccdCropTest)
#include "worker_cccd_crop_test.moc"
