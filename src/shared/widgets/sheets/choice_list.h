/*
 * Holds the rows of a choice sheet and serves them to QML through named roles. The rows are fixed
 * at construction and no method changes them, so the model needs no reset or change signals.
 */
#pragma once

#include <QAbstractListModel>
#include <QColor>
#include <QList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vudar::widgets {

struct Choice {
    QString value;
    QString label;
    bool checked = false;
    // A coloured dot before the label, when given.
    std::optional<QColor> color;
};

// The rows of a choice sheet.
class ChoiceListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Given by the opener of a choice sheet")

public:
    enum Role { ValueRole = Qt::UserRole + 1, LabelRole, CheckedRole, ColorRole, HasColorRole };
    explicit ChoiceListModel(QList<Choice> rows = {}, QObject *parent = nullptr)
        : QAbstractListModel(parent), m_rows(std::move(rows))
    {
    }
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // Also turns away indexes with a parent, since the list is flat, and out-of-range rows
        // before at() is reached.
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return {};
        const Choice &c = m_rows.at(index.row());
        switch (role) {
        case ValueRole:
            return c.value;
        case LabelRole:
        case Qt::DisplayRole:
            return c.label;
        case CheckedRole:
            return c.checked;
        case ColorRole:
            // A row without a colour still yields a valid, transparent one; HasColorRole is what
            // tells it from a dot that was really given.
            return c.color.value_or(QColor(Qt::transparent));
        case HasColorRole:
            return c.color.has_value();
        default:
            return {};
        }
    }
    QHash<int, QByteArray> roleNames() const override
    {
        // QML binds to these names, and CheckedRole goes out as "chosen", not "checked".
        return {{ValueRole, "value"}, {LabelRole, "label"}, {CheckedRole, "chosen"}, {ColorRole, "dotColor"}, {HasColorRole, "hasColor"}};
    }

private:
    QList<Choice> m_rows;
};

} // namespace vudar::widgets
