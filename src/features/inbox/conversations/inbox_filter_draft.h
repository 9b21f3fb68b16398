#pragma once

#include "core/repositories/inbox_repository.h"

#include <QAbstractListModel>
#include <QColor>
#include <QObject>
#include <QSet>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace vudar::inbox {

// One multi-choice section of the filter sheet: the server's options in its order, each with
// the count of the list's current first page.
class FilterOptionModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the filter sheet")

public:
    enum Role { IdRole = Qt::UserRole + 1, LabelRole, ColorRole, HasColorRole, SelectedRole };

    explicit FilterOptionModel(QObject *parent = nullptr) : QAbstractListModel(parent) {}
    void setOptions(QList<InboxFilterItem> items, QHash<QString, qint64> counts);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QSet<QString> chosen;
    void toggle(int row);
    void chosenReset();

private:
    QList<InboxFilterItem> m_items;
    QHash<QString, qint64> m_counts;
};

// The working copy of the advanced conditions while the filter sheet is open: nothing reaches
// the screen until it is applied.
class InboxFilterDraft : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the inbox screen")
    Q_PROPERTY(vudar::inbox::FilterOptionModel *pages READ pages CONSTANT)
    Q_PROPERTY(vudar::inbox::FilterOptionModel *stages READ stages CONSTANT)
    Q_PROPERTY(vudar::inbox::FilterOptionModel *owners READ owners CONSTANT)
    Q_PROPERTY(bool ownersShown READ ownersShown CONSTANT)
    Q_PROPERTY(bool closed READ closed NOTIFY changed)
    Q_PROPERTY(QString phone MEMBER phone NOTIFY changed)
    Q_PROPERTY(QString readState MEMBER readState NOTIFY changed)
    Q_PROPERTY(QString reply MEMBER reply NOTIFY changed)
    Q_PROPERTY(QString priority MEMBER priority NOTIFY changed)
    Q_PROPERTY(bool slaOverdue MEMBER slaOverdue NOTIFY changed)
    Q_PROPERTY(QVariantList phoneChoices READ phoneChoices CONSTANT)
    Q_PROPERTY(QVariantList readChoices READ readChoices CONSTANT)
    Q_PROPERTY(QVariantList replyChoices READ replyChoices CONSTANT)
    Q_PROPERTY(QVariantList priorityChoices READ priorityChoices CONSTANT)
    Q_PROPERTY(QString slaCountText READ slaCountText CONSTANT)

public:
    InboxFilterDraft(const InboxFilterOptions &options, const boost::json::object &counts, bool ownersShown,
                     std::function<bool()> stillAllowed, QObject *parent = nullptr);

    FilterOptionModel *pages() const { return m_pages; }
    FilterOptionModel *stages() const { return m_stages; }
    FilterOptionModel *owners() const { return m_owners; }
    bool ownersShown() const { return m_ownersShown; }
    bool closed() const { return m_stillAllowed && !m_stillAllowed(); }
    QVariantList phoneChoices() const;
    QVariantList readChoices() const;
    QVariantList replyChoices() const;
    QVariantList priorityChoices() const;
    QString slaCountText() const;

    // "pages", "stages" or "owners".
    Q_INVOKABLE void toggle(const QString &section, int row);
    Q_INVOKABLE void choose(const QString &condition, const QString &key);
    Q_INVOKABLE void setSla(bool on);
    Q_INVOKABLE void clearAll();

    // The count under `key`, 0 when missing or not a number.
    qint64 count(const char *key) const;
    // A map of counts by option id, empty when the value is not a map.
    QHash<QString, qint64> countGroup(const char *key) const;

    QString phone, readState, reply, priority;
    bool slaOverdue = false;

signals:
    void changed();

private:
    boost::json::object m_counts;
    FilterOptionModel *m_pages;
    FilterOptionModel *m_stages;
    FilterOptionModel *m_owners;
    bool m_ownersShown;
    std::function<bool()> m_stillAllowed;
};

} // namespace vudar::inbox
