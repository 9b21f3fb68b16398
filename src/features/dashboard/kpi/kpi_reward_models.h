#pragma once

// The lists and the drop-down of the KPI reward views.

#include "features/dashboard/kpi/kpi_config.h"
#include "shared/widgets/controls/form_field.h"

#include <QAbstractListModel>
#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace vudar {

// Lines of a KPI list: a title, a subtitle, and an optional badge or button.
class KpiLineModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Given by a KPI view")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { TitleRole = Qt::UserRole + 1, SubtitleRole, BadgeRole, ActionRole, ActionEnabledRole };
    using QAbstractListModel::QAbstractListModel;

    struct Line {
        QString title;
        QString subtitle;
        QString badge;
        QString action;
        bool actionEnabled = false;
        bool operator==(const Line &) const = default;
    };
    // Lines that stay change in place; appended lines are inserted; fewer lines reset.
    void setLines(QList<Line> lines);
    const QList<Line> &lines() const { return m_lines; }
    int count() const { return int(m_lines.size()); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    QList<Line> m_lines;
};

// One id drop-down: "Tất cả" (0) first when a choice is optional, then the options; without a
// change callback it is shown and cannot be changed.
class KpiOptionFieldState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Given by a KPI view")
    Q_PROPERTY(QString label READ label NOTIFY changed)
    Q_PROPERTY(QStringList names READ names NOTIFY changed)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY changed)
    Q_PROPERTY(bool editable READ editable NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)

public:
    using Change = std::function<void(std::optional<qint64>)>;
    explicit KpiOptionFieldState(QObject *parent = nullptr) : QObject(parent) {}

    // Starts the field afresh when the label, the value or the ids change (the choice's identity).
    void setUp(QString label, KpiOptions options, std::optional<qint64> value, bool required, Change onChange);
    QString label() const { return m_label; }
    QStringList names() const;
    int currentIndex() const;
    bool editable() const { return bool(m_onChange); }
    QString error() const { return m_error; }
    std::optional<qint64> selected() const { return m_selected; }
    const KpiOptions &options() const { return m_options; }

    Q_INVOKABLE void choose(int index);
    // Shows "Chọn <label>." for a required field without a choice; true when valid.
    bool validate();

signals:
    void changed();

private:
    QString m_label;
    KpiOptions m_options;
    bool m_required = false;
    std::optional<qint64> m_selected;
    size_t m_identity = 0;
    bool m_setUp = false;
    Change m_onChange;
    QString m_error;
};

// The tiers of a tiered reward rule, each with its two inputs; removing one keeps the others'.
class KpiTierModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Given by the KPI editor")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { MinCountRole = Qt::UserRole + 1, AmountRole };
    using QAbstractListModel::QAbstractListModel;

    struct Tier {
        widgets::FormField *minCount;
        widgets::FormField *amount;
    };
    void append(const QString &minCount, const QString &amount);
    Q_INVOKABLE void remove(int row);
    const QList<Tier> &tiers() const { return m_tiers; }
    int count() const { return int(m_tiers.size()); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    QList<Tier> m_tiers;
};

// The validator of a KPI number: digits only, "Nhập số từ <minimum>." below the minimum (an empty
// or unreadable text counts as -1).
widgets::FormField::Validator kpiNumberValidator(qint64 minimum);
// The text as an integer; -1 when empty or unreadable.
qint64 kpiNumberOf(const QString &text);

} // namespace vudar
