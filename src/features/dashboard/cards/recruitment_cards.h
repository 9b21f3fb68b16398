#pragma once

// The overview's two recruitment cards: this month's KPI against its targets, and the honour board
// of the best recruiters of a month or a year. Both hide themselves while the recruitment scope is
// none and on a refusal (403, 404); other failures offer a retry without their text.

#include "features/dashboard/cards/dashboard_card_state.h"
#include "features/dashboard/cards/recruitment_providers.h"

#include <QAbstractListModel>
#include <QDate>
#include <QStringList>

#include <optional>

namespace vudar {

// "label · actual / target", and the bar's fill (none with a target of 0).
struct RecruitmentMetric {
    QString line;
    std::optional<double> fill;
};
RecruitmentMetric recruitmentMetric(const QString &label, const RecruitmentFigures &figures);

// The ranking row's second line: position, then recruited against target and how many still work.
QString recruitmentRankingLine(const RecruitmentRankingRow &row);

// "yyyy" for month 0, else "yyyy-MM".
QString recruitmentPeriod(int year, int month);

class DashboardRecruitmentKpiState : public DashboardCardState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // Asking again while what was shown stays: the card keeps it under a progress bar.
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString branchLabel READ branchLabel NOTIFY changed)
    Q_PROPERTY(QString recruitmentLine READ recruitmentLine NOTIFY changed)
    Q_PROPERTY(double recruitmentFill READ recruitmentFill NOTIFY changed)
    Q_PROPERTY(QString customersLine READ customersLine NOTIFY changed)
    Q_PROPERTY(double customersFill READ customersFill NOTIFY changed)

public:
    using DashboardCardState::DashboardCardState;

    bool shown() const { return m_key.has_value() && !m_refused; }
    bool loading() const { return m_loading; }
    bool refreshing() const { return m_refreshing; }
    bool failed() const { return m_failed; }
    QString title() const { return m_title; }
    QString branchLabel() const { return m_branchLabel; }
    QString recruitmentLine() const { return m_recruitment.line; }
    // -1 without a bar.
    double recruitmentFill() const { return m_recruitment.fill.value_or(-1); }
    QString customersLine() const { return m_customers.line; }
    double customersFill() const { return m_customers.fill.value_or(-1); }
    const std::optional<RecruitmentKey> &key() const { return m_key; }

    Q_INVOKABLE void retry();
    // The branch KPI targets of the shown month, only while the shown answer is still current.
    Q_INVOKABLE void openTargets();

signals:
    // The targets screen of that period was asked for, all checks passed.
    void targetsRequested(const QString &period);

protected:
    void rebuild(rt::ProviderWatcher &w) override;

private:
    std::optional<RecruitmentKey> m_key;
    RecruitmentOverviewPtr m_shown;
    bool m_refused = false;
    bool m_loading = false;
    bool m_refreshing = false;
    bool m_failed = false;
    QString m_title;
    QString m_branchLabel;
    RecruitmentMetric m_recruitment;
    RecruitmentMetric m_customers;
};

class RecruitmentRankingModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("given by the honour board")

public:
    enum Role { PlaceRole = Qt::UserRole + 1, NameRole, LineRole };
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    void setRanking(RecruitmentRankingPtr ranking);

private:
    RecruitmentRankingPtr m_ranking;
};

class DashboardRecruitmentRankingState : public DashboardCardState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // Asking again while what was shown stays: the card keeps it under a progress bar.
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    Q_PROPERTY(QString branchLabel READ branchLabel NOTIFY changed)
    Q_PROPERTY(int month READ month NOTIFY changed)
    Q_PROPERTY(int year READ year NOTIFY changed)
    Q_PROPERTY(QStringList monthNames READ monthNames CONSTANT)
    Q_PROPERTY(QList<int> years READ years NOTIFY changed)
    Q_PROPERTY(vudar::RecruitmentRankingModel *rows READ rows CONSTANT)

public:
    using DashboardCardState::DashboardCardState;

    bool shown() const { return m_key.has_value() && !m_refused; }
    bool loading() const { return m_loading; }
    bool refreshing() const { return m_refreshing; }
    bool failed() const { return m_failed; }
    bool empty() const { return m_empty; }
    QString branchLabel() const { return m_branchLabel; }
    int month() const { return m_month; }
    int year() const { return m_year; }
    // "Cả năm", then "Tháng 1" to "Tháng 12".
    QStringList monthNames() const;
    // This year and the four before it, newest first.
    QList<int> years() const;
    RecruitmentRankingModel *rows() { return &m_rows; }
    const std::optional<RecruitmentKey> &key() const { return m_key; }

    Q_INVOKABLE void chooseMonth(int month);
    Q_INVOKABLE void chooseYear(int year);
    Q_INVOKABLE void retry();

protected:
    void rebuild(rt::ProviderWatcher &w) override;

private:
    // Read once, at the board's first build.
    QDate m_today;
    int m_year = 0;
    int m_month = 0;
    std::optional<RecruitmentKey> m_key;
    bool m_refused = false;
    bool m_loading = false;
    bool m_refreshing = false;
    bool m_failed = false;
    bool m_empty = false;
    QString m_branchLabel;
    RecruitmentRankingModel m_rows;
};

} // namespace vudar
