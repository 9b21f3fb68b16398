#pragma once

#include "core/attendance/attendance_providers.h"
#include "core/models/auth_session.h"
#include "features/attendance/own/attendance_list_models.h"
#include "features/attendance/own/attendance_month.h"
#include "runtime/container_handle.h"
#include "shared/widgets/screen_state.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace vudar::rt {
class ProviderWatcher;
class ProviderContainer;
} // namespace vudar::rt

namespace vudar {

class SmartAttendanceController;
struct AttendanceCaptureInputs;
class AttendanceRequestFormState;

// Whose attendance an action was started for: the same principal, credential generation and
// role code must still be signed in when its answer arrives.
struct AttendanceSessionKey {
    QString principal;
    QString generation;
    QString roleCode;
    bool operator==(const AttendanceSessionKey &) const = default;
    static std::optional<AttendanceSessionKey> of(const AuthSessionPtr &session);
};

// One step of a cancellation or decision while its dialog is open: whether the request may still
// be acted on, and the note typed so far. The page keeps it current; the dialog only shows it.
class AttendanceDecisionFlow : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the attendance page")
    Q_PROPERTY(bool allowed READ allowed NOTIFY changed)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString lines READ lines CONSTANT)
    Q_PROPERTY(QString note READ note WRITE setNote NOTIFY changed)

public:
    AttendanceDecisionFlow(QString title, QString lines, QObject *parent) : QObject(parent), m_title(title), m_lines(lines) {}
    bool allowed() const { return m_allowed; }
    QString title() const { return m_title; }
    QString lines() const { return m_lines; }
    QString note() const { return m_note; }
    void setNote(const QString &note);
    // Never undone: the user starts the action again.
    void revoke();

signals:
    void changed();

private:
    bool m_allowed = true;
    QString m_title;
    QString m_lines;
    QString m_note;
};

// The attendance page: the month view in the own or team scope with its summary, daily records
// and requests, the check-in entry, and the request, correction, cancellation and decision flows;
// for a branch director only the branch tools. Every flow checks again, after each wait, that the
// session, the management access, the connection and the month view are the ones it began with.
class AttendanceScreenState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *controller READ controllerObject WRITE setController NOTIFY changed)
    Q_PROPERTY(bool branchDirector READ branchDirector NOTIFY changed)
    Q_PROPERTY(bool companyProfile READ companyProfile NOTIFY changed)
    Q_PROPERTY(QString monthTitle READ monthTitle NOTIFY changed)
    Q_PROPERTY(QString monthKey READ monthKey NOTIFY changed)
    Q_PROPERTY(bool canGoNext READ canGoNext NOTIFY changed)
    Q_PROPERTY(QString scope READ scope NOTIFY changed)
    Q_PROPERTY(QString requestStatus READ requestStatus NOTIFY changed)
    Q_PROPERTY(int page READ page NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(ViewState viewState READ viewState NOTIFY changed)
    Q_PROPERTY(QVariant error READ error NOTIFY changed)
    Q_PROPERTY(bool online READ online NOTIFY changed)
    Q_PROPERTY(bool reviewOnly READ reviewOnly NOTIFY changed)
    Q_PROPERTY(bool canViewTeam READ canViewTeam NOTIFY changed)
    Q_PROPERTY(bool monthLocked READ monthLocked NOTIFY changed)
    Q_PROPERTY(bool currentMonth READ currentMonth NOTIFY changed)
    Q_PROPERTY(bool showTools READ showTools NOTIFY changed)
    Q_PROPERTY(bool showSharing READ showSharing NOTIFY changed)
    Q_PROPERTY(bool canShare READ canShare NOTIFY changed)
    Q_PROPERTY(bool showTodayCard READ showTodayCard NOTIFY changed)
    Q_PROPERTY(bool showHistory READ showHistory NOTIFY changed)
    Q_PROPERTY(QString summaryLine READ summaryLine NOTIFY changed)
    Q_PROPERTY(bool showCapture READ showCapture NOTIFY changed)
    Q_PROPERTY(QString captureHint READ captureHint NOTIFY changed)
    Q_PROPERTY(bool showCreate READ showCreate NOTIFY changed)
    Q_PROPERTY(bool showStatusFilter READ showStatusFilter NOTIFY changed)
    Q_PROPERTY(int statusFilterIndex READ statusFilterIndex NOTIFY changed)
    Q_PROPERTY(QStringList statusFilterLabels READ statusFilterLabels CONSTANT)
    Q_PROPERTY(bool showPaging READ showPaging NOTIFY changed)
    Q_PROPERTY(bool canPageNext READ canPageNext NOTIFY changed)
    Q_PROPERTY(int capturePageMode READ capturePageMode NOTIFY changed)
    Q_PROPERTY(vudar::AttendanceDailyModel *daily READ daily CONSTANT)
    Q_PROPERTY(vudar::AttendanceRequestModel *requests READ requests CONSTANT)

public:
    enum class ViewState { Loading, Failed, Loaded };
    Q_ENUM(ViewState)
    // What the check-in page shows: the phone notice, no right to capture, another account.
    enum CapturePageMode { CaptureNotice = 0, CaptureRefused = 1, CaptureSessionChanged = 2 };
    Q_ENUM(CapturePageMode)

    explicit AttendanceScreenState(QObject *parent = nullptr);
    ~AttendanceScreenState() override;

    QObject *controllerObject() const;
    void setController(QObject *controller);
    SmartAttendanceController *controller() const;

    bool branchDirector() const { return m_branchDirector; }
    bool companyProfile() const { return m_companyProfile; }
    QString monthTitle() const;
    QString monthKey() const;
    bool canGoNext() const;
    QString scope() const { return m_scope; }
    QString requestStatus() const { return m_requestStatus; }
    int page() const { return m_page; }
    bool busy() const { return m_busy; }
    ViewState viewState() const { return m_viewState; }
    QVariant error() const { return m_error; }
    bool online() const { return m_online; }
    bool reviewOnly() const { return m_view && m_view->reviewOnly; }
    bool canViewTeam() const { return m_view && m_view->canViewTeam; }
    bool monthLocked() const { return m_view && m_view->monthLocked; }
    bool currentMonth() const;
    bool showTools() const;
    bool showSharing() const;
    bool canShare() const;
    bool showTodayCard() const;
    bool showHistory() const;
    QString summaryLine() const { return m_view ? m_view->summaryLine() : QString(); }
    bool showCapture() const;
    QString captureHint() const;
    bool showCreate() const;
    bool showStatusFilter() const;
    int statusFilterIndex() const;
    QStringList statusFilterLabels() const;
    bool showPaging() const;
    bool canPageNext() const;
    int capturePageMode() const;
    AttendanceDailyModel *daily() { return &m_daily; }
    AttendanceRequestModel *requests() { return &m_requests; }

    // The key of what is shown now.
    AttendanceMonthKey query() const;
    // For tests: Vietnam's today as the page takes it.
    void setTodayForTesting(QDate today) { m_todayOverride = today; }
    QDate today() const;

    Q_INVOKABLE void monthStep(int delta);
    Q_INVOKABLE void changeScope(const QString &scope);
    Q_INVOKABLE void selectRequestStatus(int index);
    Q_INVOKABLE void pageStep(int delta);
    Q_INVOKABLE void reload();
    Q_INVOKABLE void openCapture();
    // What the check-in capture is given for the session that opened it.
    AttendanceCaptureInputs captureInputs();
    Q_INVOKABLE void createRequest();
    Q_INVOKABLE void correctDay(int row);
    Q_INVOKABLE void cancelRequest(qint64 id);
    Q_INVOKABLE void decide(qint64 id, const QString &decision);

    // Awaitable forms of the flows, for callers that need their end (tests among them).
    QCoro::Task<> reloadNow();
    QCoro::Task<> openCaptureNow();
    QCoro::Task<> requestNow(QStringList types, std::optional<QDate> initialDay);
    QCoro::Task<> cancelNow(qint64 id);
    QCoro::Task<> decideNow(qint64 id, QString decision);
    // The form's send: POST /requests after the checks, giving the confirmation text.
    QCoro::Task<QString> createAttendanceRequest(AuthSessionPtr session, AttendanceMonthKey key,
                                                 boost::json::object payload);

signals:
    void changed();

private:
    void rebuild(rt::ProviderWatcher &w) override;
    AuthSessionPtr currentSession() const;
    bool isCurrentSession(const std::optional<AttendanceSessionKey> &key) const;
    bool readOnline() const;
    qint64 accessRevision() const;
    // The month view of the key as it stands, when it has data.
    std::shared_ptr<const AttendanceMonthView> loadedView(const AttendanceMonthKey &key) const;
    // Each answer is decoded once, however often the page rebuilds or reads it.
    std::shared_ptr<const AttendanceMonthView> decodedView(const std::shared_ptr<const boost::json::object> &answer) const;
    bool canCapture() const;
    // The capture's request function: the same user still signed in, online and allowed to
    // capture, before the call and again just before a submission leaves.
    static QCoro::Task<boost::json::object> sendForCapture(QPointer<AttendanceScreenState> screen, AuthSessionPtr session,
                                                           QString path, boost::json::object body,
                                                           std::function<void()> beforeDispatch);
    void requireCaptureAccess(const AuthSessionPtr &session) const;
    AttendanceRowContext rowContext() const;
    void applyView();
    void showSnackBar(const QString &text, int seconds = 4) const;
    void setBusy(bool busy);
    void updateFlows();
    void retire(QObject *object);
    static QCoro::Task<QString> submitRequest(QPointer<AttendanceScreenState> self, AuthSessionPtr session,
                                              AttendanceMonthKey key, boost::json::object payload,
                                              std::shared_ptr<bool> revoked);

    QPointer<SmartAttendanceController> m_controller;

    QDate m_month;
    QString m_scope = QStringLiteral("self");
    QString m_requestStatus;
    int m_page = 1;
    bool m_busy = false;
    bool m_capturing = false;
    bool m_requesting = false;
    bool m_deciding = false;
    bool m_cancelling = false;
    std::optional<QDate> m_todayOverride;

    AuthSessionPtr m_session;
    AuthSessionPtr m_captureSession;
    bool m_branchDirector = false;
    bool m_companyProfile = false;
    bool m_online = true;
    std::optional<bool> m_lastConnectivity;
    ViewState m_viewState = ViewState::Loading;
    bool m_viewLoading = true;
    QVariant m_error;
    std::shared_ptr<const AttendanceMonthView> m_view;
    mutable std::shared_ptr<const boost::json::object> m_decodedAnswer;
    mutable std::shared_ptr<const AttendanceMonthView> m_decodedView;
    AttendanceDailyModel m_daily;
    AttendanceRequestModel m_requests;

    // The open dialogs' flows, re-checked on every change.
    struct OpenFlow {
        QPointer<AttendanceDecisionFlow> flow;
        std::function<bool()> stillAllowed;
        bool dropsOnOffline = true;
    };
    std::vector<OpenFlow> m_flows;
    QPointer<AttendanceRequestFormState> m_form;
    std::function<void()> m_formCheck;
    QPointer<QObject> m_retired;
};

} // namespace vudar
