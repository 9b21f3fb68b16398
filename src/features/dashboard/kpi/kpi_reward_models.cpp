/*
 * Backs the lists, the id drop-down and the tier inputs of the reward views. The two list models
 * announce row changes to QML around each edit of their own list, so a view's rows and the stored
 * data stay matched. The drop-down keeps its choice as an id and converts to and from a row index,
 * which shifts by one when "Tất cả" comes first. Tier inputs take their validators from the number
 * helpers at the end, which read text as whole numbers.
 */
#include "features/dashboard/kpi/kpi_reward_models.h"

#include <QTimer>

namespace vudar {

// Going from 3 lines to 5, rows 0 to 2 are compared and only the differing ones reported, then
// rows 3 and 4 are inserted. With equal lengths the count signal stays silent.
void KpiLineModel::setLines(QList<Line> lines)
{
    const int common = int(std::min(lines.size(), m_lines.size()));
    if (lines.size() < m_lines.size()) {
        beginResetModel();
        m_lines = std::move(lines);
        endResetModel();
        emit countChanged();
        return;
    }
    for (int i = 0; i < common; ++i) {
        if (m_lines[i] == lines[i])
            continue;
        m_lines[i] = lines[i];
        emit dataChanged(index(i), index(i));
    }
    if (lines.size() > m_lines.size()) {
        beginInsertRows({}, int(m_lines.size()), int(lines.size()) - 1);
        for (qsizetype i = m_lines.size(); i < lines.size(); ++i)
            m_lines.append(lines[i]);
        endInsertRows();
        emit countChanged();
    }
}

int KpiLineModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_lines.size());
}

QVariant KpiLineModel::data(const QModelIndex &index, int role) const
{
    // Rejects invalid, foreign or out-of-range indexes before the row is used to reach into the
    // list.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Line &line = m_lines.at(index.row());
    switch (role) {
    case TitleRole:
    case Qt::DisplayRole:
        return line.title;
    case SubtitleRole:
        return line.subtitle;
    case BadgeRole:
        return line.badge;
    case ActionRole:
        return line.action;
    case ActionEnabledRole:
        return line.actionEnabled;
    default:
        return {};
    }
}

QHash<int, QByteArray> KpiLineModel::roleNames() const
{
    return {{TitleRole, "title"}, {SubtitleRole, "subtitle"}, {BadgeRole, "badge"}, {ActionRole, "actionText"},
            {ActionEnabledRole, "actionEnabled"}};
}

void KpiOptionFieldState::setUp(QString label, KpiOptions options, std::optional<qint64> value, bool required,
                                Change onChange)
{
    // Worked out first, because the label and options are moved from further down.
    const KpiOptionChoice choice = kpiOptionChoice(label, options, value, required);
    m_onChange = std::move(onChange);
    // With the same identity the user's choice and any error survive, and only the options and
    // callback are renewed. Otherwise a rebuild by the owner would wipe what was just picked.
    if (m_setUp && choice.identity == m_identity && required == m_required) {
        m_options = std::move(options);
        emit changed();
        return;
    }
    m_setUp = true;
    m_identity = choice.identity;
    m_label = std::move(label);
    m_options = std::move(options);
    m_required = required;
    m_selected = choice.selected;
    m_error.clear();
    emit changed();
}

QStringList KpiOptionFieldState::names() const
{
    QStringList out;
    if (!m_required)
        out << QStringLiteral("Tất cả");
    for (const auto &o : m_options)
        out << o.second;
    return out;
}

// Inverse of choose(). With ids 7 and 9 and 9 selected, the index is 2 in an optional field and 1
// in a required one. An id missing from the options gives -1, so nothing is shown as chosen.
int KpiOptionFieldState::currentIndex() const
{
    if (!m_selected)
        return -1;
    if (*m_selected == 0)
        return m_required ? -1 : 0;
    for (qsizetype i = 0; i < m_options.size(); ++i)
        if (m_options[i].first == *m_selected)
            return int(i) + (m_required ? 0 : 1);
    return -1;
}

// An index outside the list is ignored and leaves the choice as it was. Id 0 is stored for "Tất
// cả", but the callback receives no value for it.
void KpiOptionFieldState::choose(int index)
{
    if (!m_onChange)
        return;
    const int offset = m_required ? 0 : 1;
    std::optional<qint64> id;
    if (!m_required && index == 0)
        id = 0;
    else if (index - offset >= 0 && index - offset < m_options.size())
        id = m_options[index - offset].first;
    else
        return;
    m_selected = id;
    m_error.clear();
    emit changed();
    // Called through a copy, since the callback may run setUp() again and replace m_onChange while
    // it is still executing.
    const Change change = m_onChange;
    change(*id == 0 ? std::nullopt : id);
}

bool KpiOptionFieldState::validate()
{
    const std::optional<QString> message = kpiOptionError(m_label, m_selected, m_required);
    m_error = message.value_or(QString());
    emit changed();
    return !message;
}

void KpiTierModel::append(const QString &minCount, const QString &amount)
{
    // The model is the parent of both inputs, so they are deleted with it unless remove() does so
    // earlier. A count must be at least 1, while an amount may be 0.
    auto *min = new widgets::FormField(this);
    min->setText(minCount);
    min->setValidator(kpiNumberValidator(1));
    auto *reward = new widgets::FormField(this);
    reward->setText(amount);
    reward->setValidator(kpiNumberValidator(0));
    beginInsertRows({}, int(m_tiers.size()), int(m_tiers.size()));
    m_tiers.append(Tier{min, reward});
    endInsertRows();
    emit countChanged();
}

void KpiTierModel::remove(int row)
{
    if (row < 0 || row >= m_tiers.size())
        return;
    beginRemoveRows({}, row, row);
    // Taken out between the begin and end calls, but kept in a copy so that its inputs can still
    // be reached afterwards.
    const Tier tier = m_tiers.takeAt(row);
    endRemoveRows();
    emit countChanged();
    // Its inputs go once the row is no longer drawn.
    tier.minCount->deleteLater();
    tier.amount->deleteLater();
}

int KpiTierModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_tiers.size());
}

QVariant KpiTierModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Tier &tier = m_tiers.at(index.row());
    if (role == MinCountRole)
        return QVariant::fromValue<QObject *>(tier.minCount);
    if (role == AmountRole)
        return QVariant::fromValue<QObject *>(tier.amount);
    return {};
}

QHash<int, QByteArray> KpiTierModel::roleNames() const
{
    return {{MinCountRole, "minCount"}, {AmountRole, "amount"}};
}

qint64 kpiNumberOf(const QString &text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok, 10);
    // A typed "-1" gives the same result as unreadable text, so callers can't tell the two apart
    // from the value alone.
    return ok && !text.trimmed().isEmpty() ? value : -1;
}

widgets::FormField::Validator kpiNumberValidator(qint64 minimum)
{
    return [minimum](const QString &text) -> std::optional<QString> {
        // At most 14 digits: a longer or signed text is refused like an empty one.
        const QString t = text.trimmed();
        // The 14-digit limit keeps the value well inside qint64, so the conversion can't overflow.
        // Comparing with '0' to '9' also refuses digits of other scripts.
        const bool digits = !t.isEmpty() && t.size() <= 14
                            && std::all_of(t.begin(), t.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
        // With a minimum of 1, " 12 " passes after trimming, while "0", "+5" and "1.5" are
        // refused.
        if (!digits || kpiNumberOf(t) < minimum)
            return QStringLiteral("Nhập số từ %1.").arg(minimum);
        return std::nullopt;
    };
}

} // namespace vudar
