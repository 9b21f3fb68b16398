/*
 * Serves leads to a QML list view, turning each lead into display values on request through the
 * helpers in lead_facts. setLeads compares the new list with the held one by id and picks between
 * a full reset and finer change signals. It keeps the rows and the id-to-row hash in step, which
 * lead() relies on. The relative times also depend on the clock given to setNow.
 */
#include "features/vudar/lead_list_model.h"

#include "core/utils/vietnam_time.h"
#include "features/vudar/lead_facts.h"

#include <QColor>

namespace vudar::leads {

LeadListModel::LeadListModel(QObject *parent) : QAbstractListModel(parent) {}

int LeadListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat, so a valid parent has no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant LeadListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Lead &lead = m_rows.at(index.row());
    const LeadData &l = *lead;
    switch (role) {
    case IdRole:
        return l.id;
    case NameRole:
    case Qt::DisplayRole:
        return l.name;
    case AvatarRole:
        return l.avatarUrl.value_or(QString());
    case StageLabelRole:
        return stageLabel(l);
    case StageColorRole: {
        const std::optional<QColor> colour = stageColor(l.stage);
        // A lead without a stage yields an empty variant, leaving the fallback colour to the view.
        return colour ? QVariant(*colour) : QVariant();
    }
    case PhoneTextRole: {
        const std::optional<QString> phone = leadIdentityPhone(lead);
        return phone ? maskedLeadPhone(*phone) : QStringLiteral("Chưa có SĐT");
    }
    case HasPhoneRole:
        return leadIdentityPhone(lead).has_value();
    case SourceRole:
        return sourceText(l);
    case TimeRole: {
        const std::optional<QDateTime> time = shownTime(l);
        // The text stays empty until setNow has supplied a valid clock.
        return time && m_now.isValid() ? VietnamTime::relative(*time, m_now) : QString();
    }
    default:
        return {};
    }
}

QHash<int, QByteArray> LeadListModel::roleNames() const
{
    return {{IdRole, "leadId"},           {NameRole, "name"},         {AvatarRole, "avatarUrl"},
            {StageLabelRole, "stageLabel"}, {StageColorRole, "stageColor"}, {PhoneTextRole, "phoneText"},
            {HasPhoneRole, "hasPhone"},     {SourceRole, "source"},     {TimeRole, "timeText"}};
}

void LeadListModel::setLeads(const QList<Lead> &rows)
{
    // True when the held ids are a prefix of the new ones. From A, B: the list A, B, C keeps the
    // order, while B, A or just A forces a reset. An empty model always passes, so its first rows
    // arrive as an insertion.
    bool keepsOrder = rows.size() >= m_rows.size();
    for (qsizetype i = 0; keepsOrder && i < m_rows.size(); ++i)
        keepsOrder = rows.at(i)->id == m_rows.at(i)->id;
    if (!keepsOrder) {
        beginResetModel();
        m_rows = rows;
        m_rowById.clear();
        for (int i = 0; i < m_rows.size(); ++i)
            m_rowById.insert(m_rows.at(i)->id, i);
        endResetModel();
        return;
    }
    // Taken before appending, since m_rows grows below. The hash needs no update for these rows
    // because their ids and positions are unchanged.
    const qsizetype kept = m_rows.size();
    for (qsizetype i = 0; i < kept; ++i) {
        if (!(rows.at(i) == m_rows.at(i))) {
            m_rows[i] = rows.at(i);
            // No role list is given, which tells views that every role of the row may have
            // changed.
            emit dataChanged(index(int(i)), index(int(i)));
        }
    }
    if (rows.size() > kept) {
        // The last row is inclusive: growing from 2 to 5 rows announces 2 to 4. The announcement
        // must come before the rows are added.
        beginInsertRows({}, int(kept), int(rows.size() - 1));
        for (qsizetype i = kept; i < rows.size(); ++i) {
            m_rows.append(rows.at(i));
            m_rowById.insert(rows.at(i)->id, int(i));
        }
        endInsertRows();
    }
}

std::optional<Lead> LeadListModel::lead(const QString &id) const
{
    // The default of -1 marks an unknown id, as row 0 is a real row.
    const int row = m_rowById.value(id, -1);
    if (row < 0)
        return std::nullopt;
    return m_rows.at(row);
}

void LeadListModel::setNow(const QDateTime &now)
{
    if (now == m_now)
        return;
    m_now = now;
    // Naming only TimeRole spares views from reading the other roles at each clock change. An
    // empty list has no first or last index to report.
    if (!m_rows.isEmpty())
        emit dataChanged(index(0), index(int(m_rows.size() - 1)), {TimeRole});
}

} // namespace vudar::leads
