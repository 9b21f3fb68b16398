#pragma once

// Photos and videos from a webcam, for the composers and the identity-card photos. The camera
// itself sits behind CameraDevice:
// Qt Multimedia on a machine that has one, something else in tests and the screen gallery. The
// sheet's view (CameraView) shows the frames, takes the photo or records, and closes with the file.

#include "runtime/container_handle.h"
#include "runtime/provider.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace vudar::widgets {

class CameraDevice : public QObject {
    Q_OBJECT
public:
    virtual void start() = 0;
    virtual void stop() = 0;
    // Each ends in saved() with the file, or in failed().
    virtual void takePhoto(const QString &path) = 0;
    virtual void startRecording(const QString &path) = 0;
    virtual void stopRecording() = 0;

signals:
    void frame(const QImage &image);
    void saved(const QString &path);
    void failed();
};

// A new device for one sheet, or none when the machine has no camera.
using CameraDeviceFactory = std::function<std::unique_ptr<CameraDevice>()>;

// The default webcam through Qt Multimedia; none without one.
std::unique_ptr<CameraDevice> openDesktopCamera();

// A webcam photo is kept as a JPEG of this quality (of 100).
inline constexpr int cameraPhotoQuality = 92;
// Writes a photo the webcam took to `path` at that quality; false when it could not be written.
bool saveCameraPhoto(const QImage &photo, const QString &path);

inline const rt::Provider<CameraDeviceFactory> cameraDeviceProvider{
    [](rt::Ref &) -> CameraDeviceFactory { return openDesktopCamera; }};

// The camera sheet's view: the live frames, and the photo or the recording it closes with.
class CameraView : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // Its own container, not ScreenState's: a painted item cannot take a QObject base.
    Q_PROPERTY(vudar::rt::ContainerHandle *container READ container WRITE setContainer NOTIFY containerChanged)
    // "photo" or "video".
    Q_PROPERTY(QString mode READ mode WRITE setMode NOTIFY stateChanged)
    // Where what it takes is written; the system's temporary folder when empty.
    Q_PROPERTY(QString folder READ folder WRITE setFolder NOTIFY stateChanged)
    Q_PROPERTY(bool available READ available NOTIFY stateChanged)
    Q_PROPERTY(bool showing READ showing NOTIFY stateChanged)
    Q_PROPERTY(bool recording READ recording NOTIFY stateChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY stateChanged)

public:
    explicit CameraView(QQuickItem *parent = nullptr);
    ~CameraView() override;

    rt::ContainerHandle *container() const { return m_container; }
    void setContainer(rt::ContainerHandle *container);
    QString mode() const { return m_mode; }
    void setMode(const QString &mode);
    QString folder() const { return m_folder; }
    void setFolder(const QString &folder);
    bool available() const { return bool(m_device); }
    bool showing() const { return !m_frame.isNull(); }
    bool recording() const { return m_recording; }
    bool busy() const { return m_busy; }
    bool failed() const { return m_failed; }

    Q_INVOKABLE void shoot();
    Q_INVOKABLE void startRecording();
    Q_INVOKABLE void stopRecording();

    void paint(QPainter *painter) override;
    void componentComplete() override;

signals:
    void containerChanged();
    void stateChanged();
    // The file taken; the sheet closes with it.
    void captured(const QString &path);

private:
    void open();
    QString newPath(const char *extension) const;

    QPointer<rt::ContainerHandle> m_container;
    QString m_mode = QStringLiteral("photo");
    QString m_folder;
    std::unique_ptr<CameraDevice> m_device;
    QImage m_frame;
    bool m_recording = false;
    bool m_busy = false;
    bool m_failed = false;
    bool m_complete = false;
};

} // namespace vudar::widgets
