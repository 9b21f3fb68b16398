/*
 * Presents one attendance day to QML as cached, mostly read-only values beside a few inputs set by
 * the opener. The plain getters below return members directly, so they show whatever was last
 * stored in them and ask no provider themselves. The day in force comes from currentTarget(): a
 * day chosen on the screen if there is one, otherwise the opener's target. Inputs, cached results
 * and the chosen day share a single change signal.
 */
#pragma once

// The screen of one employee's attendance day: the two events with their photos and map links,
// the last verification and the review flag, and the choice of another day.

#include "core/attendance/attendance_day_detail.h"
#include "core/attendance/attendance_evidence_photo.h"
#include "runtime/container_handle.h"
#include "runtime/provider.h"
#include "shared/widgets/screen_state.h"

#include <QObject>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace vudar {

// Opens a link in an outside application; false when that did not happen. A test seam.
using ExternalLinkOpener = std::function<bool(const QUrl &)>;
namespace build {
ExternalLinkOpener externalLinkOpener(rt::Ref &ref);
}
// Being an inline variable, this is one provider object across the whole program, so a reader and
// an override both refer to the same one.
inline const rt::Provider<ExternalLinkOpener> attendanceMapOpenerProvider{build::externalLinkOpener};

class AttendanceDayState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    // The opener's session; the signed-in one when the opener gives none.
    Q_PROPERTY(QVariant session READ sessionValue WRITE setSessionValue NOTIFY changed)
    // { employeeId, workDate }
    Q_PROPERTY(QVariant target READ targetValue WRITE setTargetValue NOTIFY changed)
    Q_PROPERTY(QVariant branchId READ branchIdValue WRITE setBranchIdValue NOTIFY changed)
    Q_PROPERTY(bool canChooseDate READ canChooseDate WRITE setCanChooseDate NOTIFY changed)
    // "yyyy-MM-dd"; today in Vietnam when empty.
    Q_PROPERTY(QString latestDate READ latestDate WRITE setLatestDate NOTIFY changed)

    Q_PROPERTY(Body body READ body NOTIFY changed)
    Q_PROPERTY(QVariant error READ error NOTIFY changed)
    Q_PROPERTY(bool online READ online NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString branchName READ branchName NOTIFY changed)
    Q_PROPERTY(QString dateLine READ dateLine NOTIFY changed)
    Q_PROPERTY(bool noData READ noData NOTIFY changed)
    Q_PROPERTY(QString lastObserved READ lastObserved NOTIFY changed)
    Q_PROPERTY(bool reviewRequired READ reviewRequired NOTIFY changed)
    // { title, icon, time, status, location, hasMap, photo (an AttendancePhotoRef or null) }
    Q_PROPERTY(QVariantMap checkIn READ checkIn NOTIFY changed)
    Q_PROPERTY(QVariantMap checkOut READ checkOut NOTIFY changed)
    Q_PROPERTY(bool hasPhotos READ hasPhotos NOTIFY changed)
    Q_PROPERTY(bool startsOnCheckOut READ startsOnCheckOut NOTIFY changed)
    Q_PROPERTY(QString currentDay READ currentDay NOTIFY changed)
    Q_PROPERTY(QString latestDay READ latestDay NOTIFY changed)

public:
    enum class Body { OwnerChanged, Offline, Loading, Failed, Unavailable, Content };
    Q_ENUM(Body)

    explicit AttendanceDayState(QObject *parent = nullptr);
    ~AttendanceDayState() override;

    // Wraps the pointer itself, so with no session QML still gets a valid variant, holding an
    // empty pointer.
    QVariant sessionValue() const { return QVariant::fromValue(m_session); }
    void setSessionValue(const QVariant &value);
    QVariant targetValue() const;
    void setTargetValue(const QVariant &value);
    QVariant branchIdValue() const;
    void setBranchIdValue(const QVariant &value);
    bool canChooseDate() const { return m_canChooseDate; }
    void setCanChooseDate(bool value);
    QString latestDate() const { return m_latestDate; }
    void setLatestDate(const QString &value);

    Body body() const { return m_body; }
    QVariant error() const { return m_error; }
    bool online() const { return m_online; }
    QString name() const { return m_name; }
    QString branchName() const { return m_branchName; }
    QString dateLine() const;
    bool noData() const { return m_noData; }
    QString lastObserved() const { return m_lastObserved; }
    bool reviewRequired() const { return m_reviewRequired; }
    // Slot 0 of m_events is the check-in and slot 1 the check-out. Code that fills the array has
    // to keep that order, since nothing in the maps is checked here.
    QVariantMap checkIn() const { return m_events[0]; }
    QVariantMap checkOut() const { return m_events[1]; }
    bool hasPhotos() const { return !m_photos.isEmpty(); }
    // Looks at the first photo only: a list that begins with "checkout" gives true, and one that
    // begins with another slot gives false even when a checkout photo follows. The emptiness test
    // must stay first because first() needs a non-empty list.
    bool startsOnCheckOut() const { return !m_photos.isEmpty() && m_photos.first().slot == u"checkout"; }
    QString currentDay() const { return currentTarget().workDate; }
    QString latestDay() const;

    // A chosen day replaces the whole target, employee included, and resetting m_chosen brings the
    // opener's day back because m_target is kept apart.
    SmartAttendanceTarget currentTarget() const { return m_chosen.value_or(m_target); }
    AttendanceDetailKey key() const;

    Q_INVOKABLE void reload();
    // Before the date picker opens: whether it may, remembering the access it opened under.
    Q_INVOKABLE bool beginDateChoice();
    Q_INVOKABLE void pickDay(const QString &day);
    Q_INVOKABLE void openMap(const QString &slot);
    Q_INVOKABLE void openGallery(const QString &slot);

signals:
    // Each property above names this signal, so one emission makes QML read them again. A cached
    // member changed without it stays stale on the screen.
    void changed();

private:
    void starting(rt::ProviderContainer &c) override;
    void rebuild(rt::ProviderWatcher &w) override;
    void applyDay(const boost::json::object &data);
    void clearDay();
    bool stillOwner() const;
    qint64 accessRevision() const;
    std::optional<qint64> reviewBranchNow() const;

    AuthSessionPtr m_session;
    SmartAttendanceTarget m_target;
    std::optional<SmartAttendanceTarget> m_chosen;
    // Empty means that no branch was given, which keeps that case distinct from any number, zero
    // included.
    std::optional<qint64> m_branchId;
    bool m_canChooseDate = false;
    QString m_latestDate;
    std::optional<qint64> m_openedBranch;
    std::optional<qint64> m_choiceRevision;

    // Until something else is stored, the screen shows as loading and online rather than as failed
    // or offline.
    Body m_body = Body::Loading;
    QVariant m_error;
    bool m_online = true;
    QString m_name;
    QString m_branchName;
    bool m_noData = false;
    QString m_lastObserved;
    bool m_reviewRequired = false;
    QVariantMap m_events[2];
    // Order matters here: the first entry decides startsOnCheckOut(), and an empty list turns
    // hasPhotos() off.
    QList<AttendancePhotoRef> m_photos;
    QMap<QString, QUrl> m_mapLinks;
};

} // namespace vudar
