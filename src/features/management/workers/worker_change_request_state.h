#pragma once

// "Gửi yêu cầu thay đổi": a request that enters the ERP's approval flow to replace a worker's
// identity card, move the worker to another company or credit another recruiter. Only the kinds
// the ERP allows with the boolean true are offered, in a fixed order. The submit token stays while
// what is sent (fields and photos) stays the same, so a retry after a lost answer is one request,
// and a changed request is never taken for the replay of an earlier one. A session out of scope
// or a moved access revision ends the form for good.

#include "core/management/erp_management_api.h"
#include "core/models/auth_session.h"
#include "features/management/workers/worker_screen_state.h"
#include "runtime/cancel_token.h"
#include "shared/widgets/controls/form_field.h"

#include <QByteArray>
#include <QDate>
#include <QMap>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <boost/json/object.hpp>

#include <exception>
#include <optional>

namespace vudar {

class ManagementWorkerChangeRequestState : public WorkerScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qint64 workerId READ workerId WRITE setWorkerId NOTIFY changed)
    Q_PROPERTY(Body body READ body NOTIFY changed)
    Q_PROPERTY(QVariant error READ error NOTIFY changed)
    Q_PROPERTY(QString unavailableText READ unavailableText NOTIFY changed)
    Q_PROPERTY(QStringList kinds READ kinds NOTIFY changed)
    Q_PROPERTY(int kindIndex READ kindIndex NOTIFY changed)
    Q_PROPERTY(QString kind READ kind NOTIFY changed)
    Q_PROPERTY(QString kindError READ kindError NOTIFY changed)
    Q_PROPERTY(QStringList companies READ companies NOTIFY changed)
    Q_PROPERTY(int companyIndex READ companyIndex NOTIFY changed)
    Q_PROPERTY(QString companyError READ companyError NOTIFY changed)
    Q_PROPERTY(QStringList managers READ managers NOTIFY changed)
    Q_PROPERTY(int managerIndex READ managerIndex NOTIFY changed)
    Q_PROPERTY(QString managerError READ managerError NOTIFY changed)
    Q_PROPERTY(QStringList recruiters READ recruiters NOTIFY changed)
    Q_PROPERTY(int recruiterIndex READ recruiterIndex NOTIFY changed)
    Q_PROPERTY(QString recruiterError READ recruiterError NOTIFY changed)
    Q_PROPERTY(vudar::widgets::FormField *reason READ reason CONSTANT)
    Q_PROPERTY(vudar::widgets::FormField *cccd READ cccd CONSTANT)
    Q_PROPERTY(vudar::widgets::FormField *issuePlace READ issuePlace CONSTANT)
    Q_PROPERTY(QString startText READ startText NOTIFY changed)
    Q_PROPERTY(QString endText READ endText NOTIFY changed)
    Q_PROPERTY(QString issueText READ issueText NOTIFY changed)
    Q_PROPERTY(QString frontText READ frontText NOTIFY changed)
    Q_PROPERTY(QString backText READ backText NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString submitText READ submitText NOTIFY changed)

public:
    enum class Body { ScopeChanged, Loading, Failed, Unavailable, Form };
    Q_ENUM(Body)

    static constexpr qint64 maxPhotoBytes = 8 * 1024 * 1024;
    static constexpr int maxReason = 2000;
    static constexpr int maxIssuePlace = 255;

    explicit ManagementWorkerChangeRequestState(QObject *parent = nullptr);
    ~ManagementWorkerChangeRequestState() override;

    qint64 workerId() const { return m_workerId; }
    void setWorkerId(qint64 id);

    Body body() const;
    QVariant error() const;
    QString unavailableText() const;
    // The labels of the kinds offered, in table order; their keys by `kindKeys`.
    QStringList kinds() const;
    QStringList kindKeys() const;
    int kindIndex() const { return int(kindKeys().indexOf(m_kind)); }
    QString kind() const { return m_kind; }
    QString kindError() const { return m_kindError; }
    QStringList companies() const;
    int companyIndex() const;
    QString companyError() const { return m_companyError; }
    // Only those of the chosen company; none before one is chosen.
    QStringList managers() const;
    int managerIndex() const;
    QString managerError() const { return m_managerError; }
    QStringList recruiters() const;
    int recruiterIndex() const;
    QString recruiterError() const { return m_recruiterError; }
    widgets::FormField *reason() const { return m_reason; }
    widgets::FormField *cccd() const { return m_cccd; }
    widgets::FormField *issuePlace() const { return m_issuePlace; }
    QString startText() const;
    QString endText() const;
    QString issueText() const;
    QString frontText() const;
    QString backText() const;
    QString message() const { return m_message; }
    bool busy() const { return m_busy; }
    QString submitText() const { return m_busy ? QStringLiteral("Đang xử lý…") : QStringLiteral("Gửi duyệt"); }
    QString submitToken() const { return m_submitToken; }

    Q_INVOKABLE void retry();
    Q_INVOKABLE void chooseKind(int index);
    Q_INVOKABLE void chooseCompany(int index);
    Q_INVOKABLE void chooseManager(int index);
    Q_INVOKABLE void chooseRecruiter(int index);
    // "start", "end" or "issue": the picker's bounds and the day it opens on, all yyyy-MM-dd.
    Q_INVOKABLE QString dateFrom() const { return QStringLiteral("1900-01-01"); }
    Q_INVOKABLE QString dateTo(const QString &which) const;
    Q_INVOKABLE QString dateStart(const QString &which) const;
    Q_INVOKABLE void pickDate(const QString &which, const QString &day);
    Q_INVOKABLE void pickPhoto(bool front);
    Q_INVOKABLE void submit();
    QCoro::Task<> choosePhoto(bool front);
    QCoro::Task<> send();

signals:
    void changed();

private:
    struct Choice {
        qint64 id = 0;
        QString name;
        QList<qint64> companyIds;
    };

    void starting(rt::ProviderContainer &c) override;
    void started() override;
    void containerGone() override;
    void rebuild(rt::ProviderWatcher &w) override;

    bool ownsScope() const;
    void endScope();
    void load();
    QCoro::Task<> loadOptions(quint64 serial);
    QDate today() const;
    std::optional<QDate> *dateOf(const QString &which);
    QList<Choice> choices(std::string_view key) const;
    QList<Choice> offeredManagers() const;
    bool validate();
    QMap<QString, QString> fieldsToSend() const;

    bool m_shown = false;
    AuthSessionPtr m_lastSession;
    qint64 m_workerId = 0;
    qint64 m_scope = 0;
    rt::CancelToken m_token;

    quint64 m_serial = 0;
    bool m_loading = false;
    std::exception_ptr m_error;
    std::optional<boost::json::object> m_options;

    QString m_kind;
    std::optional<qint64> m_company;
    std::optional<qint64> m_manager;
    std::optional<qint64> m_recruiter;
    std::optional<QDate> m_start;
    std::optional<QDate> m_end;
    std::optional<QDate> m_issue;
    std::optional<QByteArray> m_front;
    std::optional<QByteArray> m_back;
    widgets::FormField *m_reason;
    widgets::FormField *m_cccd;
    widgets::FormField *m_issuePlace;
    QString m_kindError;
    QString m_companyError;
    QString m_managerError;
    QString m_recruiterError;
    QString m_message;
    bool m_busy = false;

    QString m_submitToken;
    // What the token was last sent with.
    std::optional<QByteArray> m_sentDigest;
};

} // namespace vudar
