/*
 * Holds the filter sheet's working copy: three option lists with ticks, four single-choice
 * conditions and the SLA switch, all labelled with counts from one snapshot of the list's first
 * page. The constructor splits that snapshot by option id and hands each part to its list. Edits
 * from the sheet then go through toggle(), choose(), setSla() and clearAll(), which change the
 * copy and send changed(). The screen fills the copy before the sheet opens and reads it back when
 * the sheet is applied.
 */
#include "features/inbox/conversations/inbox_filter_draft.h"

#include "core/models/json_readers.h"
#include "features/inbox/conversations/conversation_list_model.h"

namespace vudar::inbox {

namespace {
QVariantMap choice(const QString &key, const QString &label)
{
    return {{QStringLiteral("key"), key}, {QStringLiteral("label"), label}};
}
QString counted(const QString &label, qint64 count)
{
    return label + QStringLiteral(" (") + QString::number(count) + QLatin1Char(')');
}
} // namespace

// Replaces options and counts inside one model reset, so a view never pairs new rows with old
// counts. The ticks in `chosen` are left alone, since they go by id and not by row.
void FilterOptionModel::setOptions(QList<InboxFilterItem> items, QHash<QString, qint64> counts)
{
    beginResetModel();
    m_items = std::move(items);
    m_counts = std::move(counts);
    endResetModel();
}

int FilterOptionModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant FilterOptionModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const InboxFilterItem &item = m_items.at(index.row());
    switch (role) {
    case IdRole:
        return item.id;
    case LabelRole:
    case Qt::DisplayRole:
        // An option the server sent no count for reads as zero, for example "Label (0)".
        return counted(item.label, m_counts.value(item.id, 0));
    case ColorRole:
        // An option without a colour still gets the fallback swatch here; HasColorRole tells the
        // view whether there was one to show.
        return tile::stageColor(item.color.value_or(QString()));
    case HasColorRole:
        return item.color.has_value() && !item.color->trimmed().isEmpty();
    case SelectedRole:
        return chosen.contains(item.id);
    default:
        return {};
    }
}

QHash<int, QByteArray> FilterOptionModel::roleNames() const
{
    return {{IdRole, "optionId"}, {LabelRole, "label"}, {ColorRole, "swatch"}, {HasColorRole, "hasColor"},
            {SelectedRole, "chosen"}};
}

// Flips one tick: QSet::remove() returns false when the id was absent, and then it is inserted.
// Rows outside the list are ignored.
void FilterOptionModel::toggle(int row)
{
    if (row < 0 || row >= m_items.size())
        return;
    const QString &id = m_items.at(row).id;
    if (!chosen.remove(id))
        chosen.insert(id);
    emit dataChanged(index(row), index(row), {SelectedRole});
}

// Clears ticks by id, including ids that no longer have a row. An empty list sends no dataChanged,
// because its range would run from row 0 to row -1.
void FilterOptionModel::chosenReset()
{
    chosen.clear();
    if (!m_items.isEmpty())
        emit dataChanged(index(0), index(int(m_items.size()) - 1), {SelectedRole});
}

InboxFilterDraft::InboxFilterDraft(const InboxFilterOptions &options, const boost::json::object &counts,
                                   bool ownersShown, std::function<bool()> stillAllowed, QObject *parent)
    : QObject(parent), m_counts(counts), m_pages(new FilterOptionModel(this)), m_stages(new FilterOptionModel(this)),
      m_owners(new FilterOptionModel(this)), m_ownersShown(ownersShown), m_stillAllowed(std::move(stillAllowed))
{
    m_pages->setOptions(options.pages, countGroup("channels"));
    m_stages->setOptions(options.stages, countGroup("stages"));
    // When owners are not shown the section gets no rows, so nothing in it can be toggled.
    m_owners->setOptions(ownersShown ? options.employees : QList<InboxFilterItem>{}, countGroup("owners"));
}

QVariantList InboxFilterDraft::phoneChoices() const
{
    return {choice(QStringLiteral("all"), counted(QStringLiteral("Tất cả"), count("all"))),
            choice(QStringLiteral("has"), counted(QStringLiteral("Có SĐT"), count("has_phone"))),
            choice(QStringLiteral("missing"), counted(QStringLiteral("Không có SĐT"), count("no_phone")))};
}

QVariantList InboxFilterDraft::readChoices() const
{
    return {choice(QStringLiteral("all"), QStringLiteral("Tất cả")),
            choice(QStringLiteral("unread"), counted(QStringLiteral("Chưa đọc"), count("unread"))),
            choice(QStringLiteral("read"), counted(QStringLiteral("Đã đọc"), count("read")))};
}

QVariantList InboxFilterDraft::replyChoices() const
{
    return {choice(QStringLiteral("all"), QStringLiteral("Tất cả")),
            choice(QStringLiteral("unanswered"), counted(QStringLiteral("Chưa trả lời"), count("unanswered"))),
            choice(QStringLiteral("answered"), counted(QStringLiteral("Đã trả lời"), count("answered")))};
}

// Here "no condition" is the empty key, not "all" as in the other three groups; clearAll() and the
// screen's filter count depend on that difference.
QVariantList InboxFilterDraft::priorityChoices() const
{
    return {choice(QString(), QStringLiteral("Tất cả")),
            choice(QStringLiteral("high"), counted(QStringLiteral("Ưu tiên cao"), count("high_priority"))),
            choice(QStringLiteral("normal"), QStringLiteral("Bình thường"))};
}

QString InboxFilterDraft::slaCountText() const
{
    return QString::number(count("sla_overdue")) + QStringLiteral(" hội thoại");
}

// A section name that matches none of the three changes no tick, yet changed() is still sent.
void InboxFilterDraft::toggle(const QString &section, int row)
{
    if (section == u"pages")
        m_pages->toggle(row);
    else if (section == u"stages")
        m_stages->toggle(row);
    else if (section == u"owners")
        m_owners->toggle(row);
    emit changed();
}

void InboxFilterDraft::choose(const QString &condition, const QString &key)
{
    if (condition == u"phone")
        phone = key;
    else if (condition == u"readState")
        readState = key;
    else if (condition == u"reply")
        reply = key;
    else if (condition == u"priority")
        priority = key;
    emit changed();
}

void InboxFilterDraft::setSla(bool on)
{
    slaOverdue = on;
    emit changed();
}

// Resets the copy only; the list behind the sheet keeps its conditions until the draft is applied.
void InboxFilterDraft::clearAll()
{
    m_pages->chosenReset();
    m_stages->chosenReset();
    m_owners->chosenReset();
    phone = readState = reply = QStringLiteral("all");
    priority.clear();
    slaOverdue = false;
    emit changed();
}

qint64 InboxFilterDraft::count(const char *key) const
{
    return apiInt(m_counts.if_contains(key));
}

QHash<QString, qint64> InboxFilterDraft::countGroup(const char *key) const
{
    QHash<QString, qint64> out;
    const boost::json::value *group = m_counts.if_contains(key);
    if (!group || !group->is_object())
        return out;
    // The JSON key is passed with its length, as it is a view and not a C string. A value that is
    // not a number goes through apiInt like in count().
    for (const auto &entry : group->get_object())
        out.insert(QString::fromUtf8(entry.key().data(), qsizetype(entry.key().size())), apiInt(entry.value()));
    return out;
}

} // namespace vudar::inbox
