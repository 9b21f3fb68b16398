#pragma once

// The ERP audit log of the management branch the page was opened in: filters applied only on
// request, a page of entries, one entry with all of its recorded fields. A change of branch or of
// account ends the page for good; a move of the access revision reads again. A denial is shown as
// the server's message: it does not lock the page.

#include "core/models/auth_session.h"
#include "core/network/api_client.h"
#include "runtime/cancel_token.h"
#include "runtime/clock.h"
#include "runtime/navigator.h"
#include "shared/widgets/screen_state.h"

#include <QCoroTask>
#include <QDate>
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <boost/json/object.hpp>

#include <optional>

namespace vudar {

// The label and shown value of each entry field the log keeps, in the table's order; absent values
// and empty texts are left out, 0 and false are not. Maps and lists read as JSON indented by two.
QList<std::pair<QString, QString>> auditEntryRows(const boost::json::object &entry);

class ManagementAuditState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant session READ sessionValue WRITE setSessionValue NOTIFY changed)
    Q_PROPERTY(bool scopeLost READ scopeLost NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool entryOpen READ entryOpen NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString failureMessage READ failureMessage NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
    Q_PROPERTY(QString module READ module WRITE setModule NOTIFY changed)
    Q_PROPERTY(bool rangeChosen READ rangeChosen NOTIFY changed)
    Q_PROPERTY(QString rangeText READ rangeText NOTIFY changed)
    Q_PROPERTY(QString totalText READ totalText NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(bool exportShown READ exportShown CONSTANT)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(QVariantList entryRows READ entryRows NOTIFY changed)
    Q_PROPERTY(bool pagerShown READ pagerShown NOTIFY changed)
    Q_PROPERTY(QString pageText READ pageText NOTIFY changed)
    Q_PROPERTY(bool previousEnabled READ previousEnabled NOTIFY changed)
    Q_PROPERTY(bool nextEnabled READ nextEnabled NOTIFY changed)

public:
    static constexpr int maxQueryLength = 160;
    static constexpr int maxModuleLength = 80;

    explicit ManagementAuditState(QObject *parent = nullptr);
    ~ManagementAuditState() override;

    QVariant sessionValue() const { return QVariant::fromValue(m_session); }
    void setSessionValue(const QVariant &value);
    void setSession(AuthSessionPtr session) { m_session = std::move(session); }

    bool scopeLost() const;
    QString title() const { return m_selectedId ? QStringLiteral("Chi tiết nhật ký") : QStringLiteral("Nhật ký ERP"); }
    bool entryOpen() const { return m_selectedId.has_value(); }
    bool loading() const { return m_loading; }
    bool failed() const { return m_failure.has_value(); }
    QString failureMessage() const { return m_failure.value_or(QString()); }
    QString query() const { return m_query; }
    void setQuery(const QString &text);
    QString module() const { return m_module; }
    void setModule(const QString &text);
    bool rangeChosen() const { return m_range.has_value(); }
    QString rangeText() const;
    QString totalText() const;
    QString subtitle() const;
    // The desktop offers no export, whatever the server allows.
    bool exportShown() const { return false; }
    QVariantList rows() const;
    QVariantList entryRows() const;
    bool pagerShown() const { return !m_selectedId && m_answer && totalPages() > 1; }
    QString pageText() const;
    bool previousEnabled() const { return m_page > 1; }
    bool nextEnabled() const { return m_page < totalPages(); }
    qint64 page() const { return m_page; }
    const QueryItems &filters() const { return m_filters; }

    // The picker's bounds: 1 January 2000 to 1 January of the next year, local time.
    Q_INVOKABLE QString rangeFrom() const { return QStringLiteral("2000-01-01"); }
    Q_INVOKABLE QString rangeTo() const;
    Q_INVOKABLE QString rangeStart() const;
    Q_INVOKABLE QString rangeEnd() const;
    // The picked range, "yyyy-MM-dd" days; it applies only with the next apply().
    Q_INVOKABLE void pickRange(const QString &start, const QString &end);
    Q_INVOKABLE void clearRange();
    // "Tìm nhật ký" and a submit of the search field.
    Q_INVOKABLE void apply();
    Q_INVOKABLE void openEntry(int row);
    Q_INVOKABLE void back();
    Q_INVOKABLE void previousPage();
    Q_INVOKABLE void nextPage();
    Q_INVOKABLE void reload();

signals:
    void changed();

private:
    void starting(rt::ProviderContainer &c) override;
    void started() override { reload(); }
    void containerGone() override;
    void rebuild(rt::ProviderWatcher &w) override;

    std::optional<qint64> currentBranch() const;
    qint64 totalPages() const;
    void loseScope();
    QCoro::Task<> fetch();

    AuthSessionPtr m_session;
    bool m_shown = false;
    std::shared_ptr<rt::Clock> m_clock;
    std::optional<qint64> m_branch;
    bool m_scopeLost = false;

    QString m_query;
    QString m_module;
    std::optional<std::pair<QDate, QDate>> m_range;
    QueryItems m_filters;
    qint64 m_page = 1;
    std::optional<qint64> m_selectedId;

    std::optional<rt::CancelToken> m_readToken;
    bool m_loading = false;
    std::optional<QString> m_failure;
    std::optional<boost::json::object> m_answer;
    std::optional<qint64> m_lastRevision;
};

rt::Route managementAuditRoute(rt::ContainerHandle *container, AuthSessionPtr session);

} // namespace vudar
