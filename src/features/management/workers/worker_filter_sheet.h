#pragma once

// The workers list's advanced filters: factory, branch, recruiter, badge and two date ranges.
// Every choice edits a draft copy of the filters in force; the sheet closes with the draft
// ("Áp dụng"), an empty map ("Đặt lại") or nothing. It makes no request.

#include "shared/widgets/sheets/choice_list.h"

#include <QMap>
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <boost/json/object.hpp>

#include <optional>

namespace vudar {

using WorkerFilters = QMap<QString, QString>;

// One drop-down: "Tất cả" (no narrowing) first, then the choices in the server's order.
class ManagementWorkerFilterChoice : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Held by the worker filter sheet")
    Q_PROPERTY(QString key READ key CONSTANT)
    Q_PROPERTY(QString label READ label CONSTANT)
    Q_PROPERTY(vudar::widgets::ChoiceListModel *options READ options CONSTANT)
    // -1 while the draft's value is none of the choices.
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY changed)

public:
    ManagementWorkerFilterChoice(QString key, QString label, QList<widgets::Choice> choices, WorkerFilters *draft,
                                 QObject *parent);

    QString key() const { return m_key; }
    QString label() const { return m_label; }
    widgets::ChoiceListModel *options() const { return m_model; }
    int currentIndex() const;
    // The item at `index` of the list ("Tất cả" is 0).
    Q_INVOKABLE void select(int index);

signals:
    void changed();

private:
    QString m_key;
    QString m_label;
    QList<widgets::Choice> m_choices;
    WorkerFilters *m_draft;
    widgets::ChoiceListModel *m_model;
};

class ManagementWorkerFilterSheet : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened by the workers list")
    Q_PROPERTY(vudar::ManagementWorkerFilterChoice *company READ company CONSTANT)
    Q_PROPERTY(vudar::ManagementWorkerFilterChoice *branch READ branch CONSTANT)
    Q_PROPERTY(vudar::ManagementWorkerFilterChoice *source READ source CONSTANT)
    Q_PROPERTY(vudar::ManagementWorkerFilterChoice *badge READ badge CONSTANT)
    Q_PROPERTY(int draftSerial READ draftSerial NOTIFY draftChanged)

public:
    // `today` is the pickers' day when the draft has none, "yyyy-MM-dd".
    ManagementWorkerFilterSheet(const boost::json::object &options, WorkerFilters filters, QString today,
                                QObject *parent = nullptr);

    ManagementWorkerFilterChoice *company() const { return m_company; }
    ManagementWorkerFilterChoice *branch() const { return m_branch; }
    ManagementWorkerFilterChoice *source() const { return m_source; }
    ManagementWorkerFilterChoice *badge() const { return m_badge; }
    int draftSerial() const { return m_serial; }
    const WorkerFilters &draft() const { return m_draft; }

    // A date button's text: its label, then ": " and the day once the draft has one.
    Q_INVOKABLE QString dateText(const QString &key) const;
    Q_INVOKABLE QString dateStart(const QString &key) const;
    Q_INVOKABLE QString dateFrom() const { return QStringLiteral("1900-01-01"); }
    Q_INVOKABLE QString dateTo() const { return QStringLiteral("2100-12-31"); }
    Q_INVOKABLE void pickDate(const QString &key, const QString &day);
    // "Áp dụng" and "Đặt lại": what the sheet closes with, the draft or an empty map.
    Q_INVOKABLE void apply() { m_result = m_draft; }
    Q_INVOKABLE void reset() { m_result = WorkerFilters(); }
    // Nothing while the sheet was dismissed.
    const std::optional<WorkerFilters> &result() const { return m_result; }

signals:
    void draftChanged();

private:
    WorkerFilters m_draft;
    std::optional<WorkerFilters> m_result;
    QString m_today;
    int m_serial = 0;
    ManagementWorkerFilterChoice *m_company;
    ManagementWorkerFilterChoice *m_branch;
    ManagementWorkerFilterChoice *m_source;
    ManagementWorkerFilterChoice *m_badge;
};

} // namespace vudar
