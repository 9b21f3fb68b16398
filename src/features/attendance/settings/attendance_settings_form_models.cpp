/*
 * Feeds three QML lists from draft rows: shifts, days off and office areas. Changes to the set of
 * rows go through the begin/end calls of QAbstractListModel so that views follow them. Edits
 * inside a shared draft bypass the models and reach a view only once a dataChanged goes out for
 * the row. Values that depend on a row's place or on the row count are computed in data() instead
 * of being stored, so a removal also announces the roles it shifts for the rows that remain.
 */
#include "features/attendance/settings/attendance_settings_form_models.h"

#include "core/attendance/attendance_calendar_date.h"

#include <algorithm>

namespace vudar {

void ShiftDraftModel::setRows(QList<ShiftDraftPtr> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void ShiftDraftModel::append(ShiftDraftPtr row)
{
    // First and last are both the old count: with two cards, the third is announced as row 2.
    beginInsertRows({}, int(m_rows.size()), int(m_rows.size()));
    m_rows.append(std::move(row));
    endInsertRows();
    // Going from one card to two makes the older card removable as well, so it has to be announced
    // too.
    removableChanged();
}

void ShiftDraftModel::removeAt(int row)
{
    // Must be caught before beginRemoveRows(), which would otherwise announce a removal that never
    // happens.
    if (row < 0 || row >= m_rows.size())
        return;
    beginRemoveRows({}, row, row);
    m_rows.removeAt(row);
    endRemoveRows();
    // Numbers after the removed card move up by one.
    if (row < m_rows.size())
        emit dataChanged(index(row), index(int(m_rows.size()) - 1), {NumberRole});
    // Dropping from two cards to one turns the role off for the survivor, which may sit above the
    // removed row and so outside the range announced before.
    removableChanged();
}

void ShiftDraftModel::removableChanged()
{
    if (!m_rows.isEmpty())
        emit dataChanged(index(0), index(int(m_rows.size()) - 1), {RemovableRole});
}

QVariant ShiftDraftModel::data(const QModelIndex &index, int role) const
{
    // Also turns down the root index, which keeps the row lookup below in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const ShiftDraft &d = *m_rows[index.row()];
    switch (role) {
    case NumberRole:
        return index.row() + 1;
    case StartRole:
        return d.start;
    case EndRole:
        return d.end;
    case RemovableRole:
        // The last shift can't be removed: one row gives false, two rows give true on both.
        return m_rows.size() >= 2;
    default:
        return {};
    }
}

QHash<int, QByteArray> ShiftDraftModel::roleNames() const
{
    return {{NumberRole, "number"}, {StartRole, "start"}, {EndRole, "end"}, {RemovableRole, "removable"}};
}

void DayOffModel::setDays(QStringList days)
{
    // insert() searches by halves, so order and uniqueness are set up here. std::unique drops only
    // equal neighbours, hence the sort first: b, a, b becomes a, b.
    std::sort(days.begin(), days.end());
    days.erase(std::unique(days.begin(), days.end()), days.end());
    beginResetModel();
    m_days = std::move(days);
    endResetModel();
}

// Places the day before the first entry not less than it, or returns false and changes nothing if
// it is already listed. Text order equals calendar order only for zero-padded yyyy-MM-dd strings.
bool DayOffModel::insert(const QString &day)
{
    const auto at = std::lower_bound(m_days.begin(), m_days.end(), day);
    if (at != m_days.end() && *at == day)
        return false;
    const int row = int(at - m_days.begin());
    beginInsertRows({}, row, row);
    m_days.insert(row, day);
    endInsertRows();
    return true;
}

bool DayOffModel::remove(const QString &day)
{
    const int row = int(m_days.indexOf(day));
    if (row < 0)
        return false;
    beginRemoveRows({}, row, row);
    m_days.removeAt(row);
    endRemoveRows();
    return true;
}

QVariant DayOffModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const QString &day = m_days[index.row()];
    if (role == DayRole)
        return day;
    // Cuts yyyy-MM-dd by position: 2031-04-09 reads 09/04/2031.
    if (role == LabelRole)
        return day.mid(8, 2) + u'/' + day.mid(5, 2) + u'/' + day.left(4);
    return {};
}

QHash<int, QByteArray> DayOffModel::roleNames() const
{
    return {{DayRole, "day"}, {LabelRole, "label"}};
}

void OfficeDraftModel::setRows(QList<OfficeDraftPtr> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void OfficeDraftModel::append(OfficeDraftPtr row)
{
    beginInsertRows({}, int(m_rows.size()), int(m_rows.size()));
    m_rows.append(std::move(row));
    endInsertRows();
}

// Titles come from the row index, so the cards below the removed one are announced again: removing
// row 0 turns "Khu vực 2" into "Khu vực 1". LocatingRole moves with them, as the context holds a
// row number.
void OfficeDraftModel::removeAt(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    beginRemoveRows({}, row, row);
    m_rows.removeAt(row);
    endRemoveRows();
    if (row < m_rows.size())
        emit dataChanged(index(row), index(int(m_rows.size()) - 1), {TitleRole, LocatingRole});
}

// Without a list of roles, views read the whole row again. A row of -1 is ignored, so a result of
// indexOf() can be passed on unchecked.
void OfficeDraftModel::rowChanged(int row)
{
    if (row >= 0 && row < m_rows.size())
        emit dataChanged(index(row), index(row));
}

void OfficeDraftModel::setContext(const OfficeCardContext &context)
{
    // The form calls this on each refresh, so an equal context stays silent. A field added to
    // OfficeCardContext must join this comparison, or a change to it alone won't reach the cards.
    const bool same = context.canToggleOffices == m_context.canToggleOffices
        && context.officeControls == m_context.officeControls && context.locked == m_context.locked
        && context.locatingRow == m_context.locatingRow;
    m_context = context;
    if (!same && !m_rows.isEmpty())
        emit dataChanged(index(0), index(int(m_rows.size()) - 1));
}

QVariant OfficeDraftModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const OfficeDraft &d = *m_rows[index.row()];
    switch (role) {
    case TitleRole:
        return QStringLiteral("Khu vực %1").arg(index.row() + 1);
    case EnabledRole:
        return d.enabled;
    case CanSwitchRole:
        return m_context.canToggleOffices;
    case StateLineRole:
        return d.enabled ? QStringLiteral("Đang bật") : QStringLiteral("Đang tắt");
    case PositionLineRole:
        // Tested first, because a draft with a newly chosen point has a position too and would
        // otherwise read as already placed.
        if (d.positionChanged)
            return QStringLiteral("Đã chọn vị trí mới");
        return d.hasPosition() ? QStringLiteral("Đã có vị trí văn phòng") : QStringLiteral("Chưa có vị trí văn phòng");
    case RadiusRole:
        return d.radius;
    case AccuracyRole:
        return d.accuracy;
    case AccuracyHintRole:
        return d.extendedAccuracy ? QStringLiteral("50–200") : QStringLiteral("1–35");
    case HasMenuRole:
        return !d.id || m_context.canToggleOffices;
    case ArchiveMenuRole:
        // Archiving is recorded by id, so an area without one can't offer it.
        return m_context.officeControls && d.id.has_value();
    case ClearEnabledRole:
        return d.hasPosition();
    case DisableTextRole:
        return d.id ? QStringLiteral("Vô hiệu hóa khu vực") : QStringLiteral("Bỏ khu vực");
    case DisableEnabledRole:
        // With an id the entry switches the area off, which has no use once it is off; without one
        // it drops the card and stays available.
        return !d.id || d.enabled;
    case CanViewMapRole:
        return d.mapQuery.has_value();
    case LocatingRole:
        return m_context.locatingRow == index.row();
    default:
        return {};
    }
}

QHash<int, QByteArray> OfficeDraftModel::roleNames() const
{
    return {{TitleRole, "title"},
            {EnabledRole, "areaEnabled"},
            {CanSwitchRole, "canSwitch"},
            {StateLineRole, "stateLine"},
            {PositionLineRole, "positionLine"},
            {RadiusRole, "radiusText"},
            {AccuracyRole, "accuracy"},
            {AccuracyHintRole, "accuracyHint"},
            {HasMenuRole, "hasMenu"},
            {ArchiveMenuRole, "archiveMenu"},
            {ClearEnabledRole, "clearEnabled"},
            {DisableTextRole, "disableText"},
            {DisableEnabledRole, "disableEnabled"},
            {CanViewMapRole, "canViewMap"},
            {LocatingRole, "locating"}};
}

} // namespace vudar
