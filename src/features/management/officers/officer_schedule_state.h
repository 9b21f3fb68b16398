#pragma once

// The weekly schedule of one officer, or one schedule for several officers of a branch: the
// screen serves its owner while online, shows the form for each fresh answer, and the form keeps
// the draft, asks before sending and, once the answer confirmed it, reloads (one officer) or
// closes with true (a batch). A change of session, access or connectivity makes a running save
// silent.

#include "core/management/management_officer_schedule.h"
#include "core/models/auth_session.h"
#include "core/network/api_failure.h"
#include "runtime/cancel_token.h"
#include "runtime/container_handle.h"
#include "runtime/navigator.h"
#include "shared/widgets/screen_state.h"

#include <QCoroTask>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <exception>
#include <functional>
#include <optional>

namespace vudar {

class OfficerScheduleState;

// The pages: one officer's schedule (opened from the officer's record), and one schedule for the
// selected officers, in selection order, whose route completes with true once it was applied.
rt::Route officerScheduleRoute(rt::ContainerHandle *container, const AuthSessionPtr &session, qint64 profileId,
                               const QString &officerTitle);
rt::Route officerScheduleBatchRoute(rt::ContainerHandle *container, const AuthSessionPtr &session,
                                    const QList<std::pair<qint64, QString>> &targets);

// "Thứ 2" … "Thứ 7", "Chủ nhật".
QString officerScheduleDayLabel(int day);

class OfficerScheduleFormState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by its screen")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(bool batch READ batch CONSTANT)
    Q_PROPERTY(QString effectiveText READ effectiveText CONSTANT)
    Q_PROPERTY(QString branchText READ branchText CONSTANT)
    Q_PROPERTY(QString overrideText READ overrideText CONSTANT)
    Q_PROPERTY(QString overrideCountText READ overrideCountText CONSTANT)
    Q_PROPERTY(bool inheritChosen READ inheritChosen NOTIFY changed)
    Q_PROPERTY(bool inherit READ inherit NOTIFY changed)
    Q_PROPERTY(QVariantList weekdays READ weekdays NOTIFY changed)
    // Rebuilt only when a shift is added or removed, so a field keeps its focus while typed in.
    Q_PROPERTY(QVariantList shifts READ shifts NOTIFY shiftsChanged)
    Q_PROPERTY(bool canAddShift READ canAddShift NOTIFY shiftsChanged)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(QString saveText READ saveText NOTIFY changed)
    Q_PROPERTY(bool saveEnabled READ saveEnabled NOTIFY changed)

public:
    using SaveAction = std::function<QCoro::Task<QString>(std::optional<OfficerWeeklySchedule>, rt::CancelToken)>;

    struct Inputs {
        QString title;
        std::optional<ManagementOfficerAttendanceSchedule> single;
        std::optional<ManagementOfficerAttendanceScheduleBatch> batch;
        QStringList names;
        qint64 revision = 0;
        SaveAction save;
    };

    OfficerScheduleFormState(OfficerScheduleState *screen, Inputs inputs);
    ~OfficerScheduleFormState() override;

    QString title() const { return m_in.title; }
    bool batch() const { return m_in.batch.has_value(); }
    QString effectiveText() const;
    QString branchText() const;
    QString overrideText() const;
    QString overrideCountText() const;
    bool inheritChosen() const { return m_inherit.has_value(); }
    bool inherit() const { return m_inherit.value_or(false); }
    QVariantList weekdays() const;
    QVariantList shifts() const;
    bool canAddShift() const { return m_shifts.size() < 6; }
    QString message() const { return m_message; }
    bool saving() const { return m_saving; }
    QString saveText() const;
    bool saveEnabled() const { return !m_saving && m_inherit.has_value(); }

    Q_INVOKABLE void setInherit(bool inherit);
    Q_INVOKABLE void toggleWeekday(int day);
    Q_INVOKABLE void setShiftStart(int index, const QString &text);
    Q_INVOKABLE void setShiftEnd(int index, const QString &text);
    Q_INVOKABLE void addShift();
    Q_INVOKABLE void removeShift(int index);
    Q_INVOKABLE void save() { saveNow(); }

    QCoro::Task<> saveNow();
    QCoro::Task<> confirmDiscard();
    // None when following the branch.
    std::optional<OfficerWeeklySchedule> draft() const;
    bool hasUnsavedChanges() const;
    bool isCurrent() const;
    bool discardOpen() const { return m_discardOpen; }

signals:
    void changed();
    void shiftsChanged();
    // The screen's session, access or connectivity moved.
    void screenMoved();

private:
    struct ShiftEntry {
        quint64 key = 0;
        QString start;
        QString end;
    };
    QList<ManagementOfficerAttendanceSchedule> plans() const;
    const OfficerWeeklySchedule &branch() const;
    QString nextEffectiveDate() const;
    bool matchesCurrent(const std::optional<OfficerWeeklySchedule> &draft) const;
    void showSnackBar(const QString &text) const;
    void fail(const ApiFailure &failure);

    QPointer<OfficerScheduleState> m_screen;
    Inputs m_in;
    std::optional<bool> m_inherit;
    QList<int> m_weekdays;
    QList<ShiftEntry> m_shifts;
    quint64 m_nextKey = 1;
    std::optional<rt::CancelToken> m_cancel;
    bool m_saving = false;
    bool m_discardOpen = false;
    QString m_message;
};

// The confirmation of one save; once the screen moved while it was open, it cannot go on.
class OfficerScheduleConfirmState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by its form")
    Q_PROPERTY(bool allowed READ allowed NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)

public:
    OfficerScheduleConfirmState(OfficerScheduleFormState *form, QString title, QString text);

    bool allowed() const;
    QString title() const;
    QString text() const;
    bool stale() const { return m_stale; }

signals:
    void changed();

private:
    void check();

    QPointer<OfficerScheduleFormState> m_form;
    QString m_title;
    QString m_text;
    bool m_stale = false;
};

class OfficerScheduleState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant session READ sessionValue WRITE setSessionValue NOTIFY changed)
    // The one officer's profile id and title.
    Q_PROPERTY(qint64 profileId READ profileId WRITE setProfileId NOTIFY changed)
    Q_PROPERTY(QString officerTitle READ officerTitle WRITE setOfficerTitle NOTIFY changed)
    // A batch: the selected officers in selection order, each a map of "id" and "name".
    Q_PROPERTY(bool batch READ batch WRITE setBatch NOTIFY changed)
    Q_PROPERTY(QVariantList targets READ targets WRITE setTargets NOTIFY changed)

    Q_PROPERTY(Body body READ body NOTIFY changed)
    Q_PROPERTY(QString screenTitle READ screenTitle CONSTANT)
    Q_PROPERTY(QString notice READ notice NOTIFY changed)
    Q_PROPERTY(QVariant error READ error NOTIFY changed)
    Q_PROPERTY(vudar::OfficerScheduleFormState *form READ form NOTIFY formChanged)

public:
    enum class Body { Locked, Offline, Failed, Loading, Form };
    Q_ENUM(Body)

    explicit OfficerScheduleState(QObject *parent = nullptr);
    ~OfficerScheduleState() override;

    QVariant sessionValue() const { return QVariant::fromValue(m_owner); }
    void setSessionValue(const QVariant &value);
    void setSession(AuthSessionPtr session);
    qint64 profileId() const { return m_profileId; }
    void setProfileId(qint64 id);
    QString officerTitle() const { return m_officerTitle; }
    void setOfficerTitle(const QString &title);
    bool batch() const { return m_batch; }
    void setBatch(bool batch);
    QVariantList targets() const;
    void setTargets(const QVariantList &targets);
    // In selection order.
    void setTargetList(const QList<std::pair<qint64, QString>> &targets);

    Body body() const { return m_body; }
    QString screenTitle() const;
    QString notice() const;
    QVariant error() const;
    OfficerScheduleFormState *form() const { return m_form; }
    const std::optional<QVariant> &result() const { return m_result; }

    Q_INVOKABLE void retry() { reload(); }
    // Leaves when nothing would be lost; otherwise asks first.
    Q_INVOKABLE void requestBack();

    // For the form.
    void reload();
    bool isCurrentFor(qint64 revision) const;
    bool shown() const { return m_mounted; }
    void close(QVariant result);

signals:
    void changed();
    void formChanged();
    // The page is to close with this result.
    void finished(const QVariant &result);

protected:
    void starting(rt::ProviderContainer &c) override;
    void rebuild(rt::ProviderWatcher &w) override;
    void containerGone() override;
    bool mayLeave() const override;

private:
    void replaceForm(OfficerScheduleFormState *form);
    QString formKey() const;

    AuthSessionPtr m_owner;
    qint64 m_profileId = 0;
    QString m_officerTitle;
    bool m_batch = false;
    QList<std::pair<qint64, QString>> m_targets;

    bool m_mounted = false;
    Body m_body = Body::Loading;
    std::exception_ptr m_error;
    std::optional<ManagementOfficerAttendanceSchedule> m_single;
    std::optional<ManagementOfficerAttendanceScheduleBatch> m_preview;
    QPointer<OfficerScheduleFormState> m_form;
    QString m_formKey;
    std::optional<QVariant> m_result;
};

} // namespace vudar
