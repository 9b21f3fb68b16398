/*
 * Declares the list models behind the form and the small records they carry. Shift and office rows
 * are shared pointers, so form and model see the same draft: the form fetches it by row, writes to
 * it directly, and has the model announce it where the display must change. Days off are plain
 * strings instead, kept in order by the model itself.
 */
#pragma once

// The lists of the attendance settings form: shift cards, dated days off and office area cards.
// Each holds at most a few dozen rows; a row is one shared draft, edited in place.

#include "features/attendance/settings/office_area_draft.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace vudar {

// One shift as typed, so either text may be empty or malformed. The form trims it when comparing
// or saving, not here.
struct ShiftDraft {
    QString start;
    QString end;
};

using ShiftDraftPtr = std::shared_ptr<ShiftDraft>;

class ShiftDraftModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the settings form")
public:
    // Starting above Qt::UserRole keeps these numbers clear of Qt's built-in roles.
    enum Role { NumberRole = Qt::UserRole + 1, StartRole, EndRole, RemovableRole };

    explicit ShiftDraftModel(QObject *parent = nullptr) : QAbstractListModel(parent) {}

    // Const covers the list alone: the drafts behind the pointers stay writable, and writing to
    // them emits nothing.
    const QList<ShiftDraftPtr> &rows() const { return m_rows; }
    void setRows(QList<ShiftDraftPtr> rows);
    void append(ShiftDraftPtr row);
    void removeAt(int row);
    // Null for a row outside the list, so callers must test the result.
    ShiftDraftPtr at(int row) const { return row >= 0 && row < m_rows.size() ? m_rows[row] : nullptr; }

    // A valid parent is itself a row, and rows of a flat list have no children.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    void removableChanged();
    QList<ShiftDraftPtr> m_rows;
};

// A sorted set of yyyy-MM-dd strings. The day itself is the key, so removal goes by day and not by
// row.
class DayOffModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the settings form")
public:
    enum Role { DayRole = Qt::UserRole + 1, LabelRole };

    explicit DayOffModel(QObject *parent = nullptr) : QAbstractListModel(parent) {}

    // Sorted ascending, distinct.
    const QStringList &days() const { return m_days; }
    void setDays(QStringList days);
    bool insert(const QString &day);
    bool remove(const QString &day);

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_days.size()); }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QStringList m_days;
};

// What an area card shows besides its draft, decided by the form.
struct OfficeCardContext {
    // Gates the switch on each card and, for areas with an id, the menu.
    bool canToggleOffices = false;
    bool officeControls = false;
    bool locked = false;
    // The row being located, or -1.
    int locatingRow = -1;
};

// Joins two sources for each card: its own draft and one context shared by all cards. A change in
// the first is announced by rowChanged(), in the second by setContext().
class OfficeDraftModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the settings form")
public:
    enum Role {
        TitleRole = Qt::UserRole + 1,
        EnabledRole,
        CanSwitchRole,
        StateLineRole,
        PositionLineRole,
        RadiusRole,
        AccuracyRole,
        AccuracyHintRole,
        HasMenuRole,
        ArchiveMenuRole,
        ClearEnabledRole,
        DisableTextRole,
        DisableEnabledRole,
        CanViewMapRole,
        LocatingRole,
    };

    explicit OfficeDraftModel(QObject *parent = nullptr) : QAbstractListModel(parent) {}

    const QList<OfficeDraftPtr> &rows() const { return m_rows; }
    void setRows(QList<OfficeDraftPtr> rows);
    void append(OfficeDraftPtr row);
    void removeAt(int row);
    // Compares pointers, so it finds this very draft even beside one with equal values, and gives
    // -1 once it is gone. The form uses it to find a draft again after a wait, when rows may have
    // moved.
    int indexOf(const OfficeDraftPtr &row) const { return int(m_rows.indexOf(row)); }
    OfficeDraftPtr at(int row) const { return row >= 0 && row < m_rows.size() ? m_rows[row] : nullptr; }
    void rowChanged(int row);
    void setContext(const OfficeCardContext &context);

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<OfficeDraftPtr> m_rows;
    OfficeCardContext m_context;
};

} // namespace vudar
