#pragma once

#include "features/dashboard/kpi/kpi_reward_live.h"
#include "features/dashboard/kpi/kpi_reward_models.h"
#include "runtime/navigator.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace vudar {

// The reward rules of one branch, handed in by the organisation's rule page: whether the user may
// still edit them, and the preview or save of one rule. Given a watcher, `allowed` also watches
// what it reads, so that the editor hears when the right goes; without one it only reads.
struct KpiBranchRules {
    std::function<bool(rt::ProviderWatcher *watch)> allowed;
    std::function<QCoro::Task<boost::json::object>(boost::json::object body, bool preview)> save;
};

// What an editor is opened with; fixed for the sheet's life.
struct KpiEditorInputs {
    KpiConfigKind kind = KpiConfigKind::targets;
    std::optional<KpiBranchRules> branchRules;
    std::optional<KpiOwner> owner;
    std::optional<KpiRewardQuery> query;
    QString scope;
    bool canResolve = false;
    std::optional<KpiRewardRepository> repository;
    boost::json::object options;
    std::optional<boost::json::object> item;
    QString month;
};

// The sheet that sets a month's target, writes a reward rule (previewed, confirmed, then saved) or
// decides a reconciliation record. Every write first checks that the owner, the REST client and
// the rights of the live summary are still those it was opened with; once one changed it is lost
// for good and shows only its lock.
class KpiEditorState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened by a KPI list")
    Q_PROPERTY(int kind READ kindValue CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(bool lost READ lost NOTIFY changed)
    Q_PROPERTY(bool waiting READ waiting NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool creating READ creating CONSTANT)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString submitLabel READ submitLabel NOTIFY changed)
    Q_PROPERTY(QString monthText READ monthText CONSTANT)
    Q_PROPERTY(int typeIndex READ typeIndex NOTIFY changed)
    Q_PROPERTY(vudar::KpiOptionFieldState *targetField READ targetField CONSTANT)
    Q_PROPERTY(vudar::widgets::FormField *amount READ amount CONSTANT)
    Q_PROPERTY(vudar::KpiOptionFieldState *companyField READ companyField CONSTANT)
    Q_PROPERTY(vudar::KpiOptionFieldState *siteField READ siteField CONSTANT)
    Q_PROPERTY(bool siteShown READ siteShown NOTIFY changed)
    Q_PROPERTY(vudar::KpiOptionFieldState *departmentField READ departmentField CONSTANT)
    Q_PROPERTY(QString startsText READ startsText NOTIFY changed)
    Q_PROPERTY(QString endsText READ endsText NOTIFY changed)
    Q_PROPERTY(QString starts READ starts NOTIFY changed)
    Q_PROPERTY(QString ends READ ends NOTIFY changed)
    Q_PROPERTY(QStringList typeLabels READ typeLabels CONSTANT)
    Q_PROPERTY(QStringList modeLabels READ modeLabels CONSTANT)
    Q_PROPERTY(QString pickerFirst READ pickerFirst CONSTANT)
    Q_PROPERTY(QString pickerLast READ pickerLast CONSTANT)
    Q_PROPERTY(int modeIndex READ modeIndex NOTIFY changed)
    Q_PROPERTY(vudar::KpiTierModel *tiers READ tiers CONSTANT)
    Q_PROPERTY(bool ruleEnabled READ ruleEnabled NOTIFY changed)
    Q_PROPERTY(bool reasonShown READ reasonShown NOTIFY changed)
    Q_PROPERTY(vudar::widgets::FormField *reason READ reason CONSTANT)
    Q_PROPERTY(Detail detail READ detail NOTIFY changed)
    Q_PROPERTY(QString statusLine READ statusLine NOTIFY changed)
    Q_PROPERTY(QString rewardLine READ rewardLine NOTIFY changed)
    Q_PROPERTY(QStringList actionLabels READ actionLabels NOTIFY changed)
    Q_PROPERTY(int actionIndex READ actionIndex NOTIFY changed)
    Q_PROPERTY(QString action READ action NOTIFY changed)
    Q_PROPERTY(vudar::KpiOptionFieldState *assignmentField READ assignmentField CONSTANT)

public:
    enum class Detail { DetailLoading, DetailMissing, DetailReady };
    Q_ENUM(Detail)

    KpiEditorState(rt::ContainerHandle *handle, KpiEditorInputs inputs, QObject *parent = nullptr);
    ~KpiEditorState() override;

    int kindValue() const { return int(m_in.kind); }
    QString title() const;
    bool lost() const { return m_lost; }
    bool waiting() const;
    bool busy() const { return m_busy; }
    bool creating() const { return !m_in.item; }
    QString errorText() const { return m_errorText; }
    QString submitLabel() const;
    QString monthText() const { return QStringLiteral("Áp dụng tháng ") + m_in.month; }
    int typeIndex() const { return m_type == u"department" ? 1 : 0; }
    KpiOptionFieldState *targetField() { return &m_targetField; }
    widgets::FormField *amount() { return &m_amount; }
    KpiOptionFieldState *companyField() { return &m_companyField; }
    KpiOptionFieldState *siteField() { return &m_siteField; }
    bool siteShown() const { return !m_siteOptions.isEmpty(); }
    KpiOptionFieldState *departmentField() { return &m_departmentField; }
    QString startsText() const;
    QString endsText() const;
    QString starts() const { return m_starts.value_or(QString()); }
    QString ends() const { return m_ends.value_or(QString()); }
    QStringList typeLabels() const { return {QStringLiteral("Nhân viên"), QStringLiteral("Phòng ban")}; }
    QStringList modeLabels() const { return {QStringLiteral("Theo lượt"), QStringLiteral("Theo bậc")}; }
    QString pickerFirst() const;
    QString pickerLast() const;
    Q_INVOKABLE QString pickerInitial(const QString &current) const;
    int modeIndex() const { return m_mode == u"tiered" ? 1 : 0; }
    KpiTierModel *tiers() { return &m_tiers; }
    bool ruleEnabled() const { return m_enabled; }
    bool reasonShown() const;
    widgets::FormField *reason() { return &m_reason; }
    Detail detail() const { return m_detail; }
    QString statusLine() const { return m_statusLine; }
    QString rewardLine() const { return m_rewardLine; }
    QStringList actionLabels() const;
    int actionIndex() const { return int(m_actions.indexOf(m_action)); }
    QString action() const { return m_actions.contains(m_action) ? m_action : QString(); }
    KpiOptionFieldState *assignmentField() { return &m_assignmentField; }

    // The sheet's route, closed with true after a save.
    void setRoute(QPointer<rt::Navigator> navigator, rt::RouteId route);
    void setActive(bool active);
    // Stops following the providers: the sheet left its navigator.
    void release();

    Q_INVOKABLE void chooseType(int index);
    Q_INVOKABLE void chooseMode(int index);
    Q_INVOKABLE void setRuleEnabled(bool enabled);
    Q_INVOKABLE void pickStarts(const QString &day);
    Q_INVOKABLE void pickEnds(const QString &day);
    Q_INVOKABLE void addTier() { if (!m_busy) m_tiers.append({}, {}); }
    Q_INVOKABLE void removeTier(int row) { if (!m_busy) m_tiers.remove(row); }
    Q_INVOKABLE void chooseAction(int index);
    Q_INVOKABLE void submit();

    // The body a targets or rules form sends now (rules: none when the company, the dates or the
    // tiers fail their check).
    std::optional<boost::json::object> body();

    // The confirmation's right while it is open: held, still being verified, or lost.
    enum class Right { Held, Verifying, Gone };
    Right confirmRight() const;

signals:
    void changed();
    // The sheet asks its confirmation (tests answer it through the navigator).
    void finished(bool saved);

private:
    bool owned() const;
    bool mayWrite() const;
    bool canView(const std::optional<boost::json::object> &summary) const;
    void judge();
    std::optional<KpiOwner> branchOwner() const;
    bool validateFields();
    void setUpRuleFields();
    void setUpReconcile(const boost::json::object &record);
    static QCoro::Task<> loadDetail(QPointer<KpiEditorState> self);
    static QCoro::Task<> submitNow(QPointer<KpiEditorState> self);
    static QCoro::Task<bool> confirm(QPointer<KpiEditorState> self, QString title, QString text);
    QCoro::Task<boost::json::object> saveRule(boost::json::object body, bool preview) const;

    KpiEditorInputs m_in;
    KpiRewardLive m_live;
    // Follows a branch rule context's right while the sheet is open.
    std::unique_ptr<rt::ProviderWatcher> m_branchWatch;
    QPointer<rt::ContainerHandle> m_handle;
    QPointer<rt::Navigator> m_navigator;
    rt::RouteId m_route = 0;
    bool m_lost = false;
    bool m_busy = false;
    bool m_active = true;
    QString m_errorText;
    QString m_type;
    QString m_mode;
    std::optional<qint64> m_target;
    std::optional<qint64> m_company;
    std::optional<qint64> m_site;
    std::optional<qint64> m_department;
    std::optional<QString> m_starts;
    std::optional<QString> m_ends;
    bool m_enabled = true;
    KpiOptions m_siteOptions;
    KpiOptionFieldState m_targetField;
    KpiOptionFieldState m_companyField;
    KpiOptionFieldState m_siteField;
    KpiOptionFieldState m_departmentField;
    KpiOptionFieldState m_assignmentField;
    widgets::FormField m_amount;
    widgets::FormField m_reason;
    KpiTierModel m_tiers;
    Detail m_detail = Detail::DetailMissing;
    boost::json::object m_record;
    QString m_statusLine;
    QString m_rewardLine;
    QStringList m_actions;
    QString m_action = QStringLiteral("resolve");
    std::optional<qint64> m_assignment;
};

// Opens the editor as a tall sheet and completes when it closes: true after a save.
QCoro::Task<bool> showKpiEditor(QObject *opener, rt::ContainerHandle *handle, KpiEditorInputs inputs);
// The rule editor over one branch's reward rules, for the organisation's rule page.
QCoro::Task<bool> openBranchRewardEditor(QObject *opener, rt::ContainerHandle *handle, KpiBranchRules branchRules,
                                         boost::json::object options, std::optional<boost::json::object> item);

// The confirmation of a save, which checks the right again while it is open.
class KpiConfirmState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened by the KPI editor")
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString text READ text CONSTANT)
    Q_PROPERTY(bool allowed READ allowed NOTIFY changed)

public:
    KpiConfirmState(KpiEditorState *editor, QString title, QString text, QObject *parent = nullptr);
    QString title() const;
    QString text() const { return m_text; }
    bool allowed() const;

signals:
    void changed();

private:
    QPointer<KpiEditorState> m_editor;
    QString m_title;
    QString m_text;
};

} // namespace vudar
