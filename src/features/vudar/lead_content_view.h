#pragma once

#include "core/models/lead.h"
#include "features/vudar/text_pair_model.h"

#include <QDateTime>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vudar::leads {

// The lines of a lead's detail body: its facts ("Nguồn: …"), its activity with times relative to
// `now`, and who owns it.
QList<std::pair<QString, QString>> leadFactRows(const LeadData &lead);
QList<std::pair<QString, QString>> leadHistoryRows(const LeadData &lead, const QDateTime &now);
QString leadOwnerText(const LeadData &lead);

// What the lead detail's body reads of a lead for a host other than the leads list's sheet (the
// branch CRM detail): the lead shown, its masked phone that the user may reveal, and the host's
// word on the conversation and contact buttons.
class LeadContentView : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Given by the host of the lead's detail")
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString avatarUrl READ avatarUrl NOTIFY changed)
    Q_PROPERTY(QString phoneText READ phoneText NOTIFY changed)
    Q_PROPERTY(bool phoneRevealable READ phoneRevealable NOTIFY changed)
    Q_PROPERTY(bool phoneVisible READ phoneVisible NOTIFY changed)
    Q_PROPERTY(bool conversationShown READ conversationShown NOTIFY changed)
    Q_PROPERTY(bool contactShown READ contactShown NOTIFY changed)
    Q_PROPERTY(QString ownerText READ ownerText NOTIFY changed)
    Q_PROPERTY(QString stageText READ stageText NOTIFY changed)
    Q_PROPERTY(vudar::leads::TextPairModel *history READ history CONSTANT)
    Q_PROPERTY(vudar::leads::TextPairModel *facts READ facts CONSTANT)

public:
    explicit LeadContentView(QObject *parent = nullptr);

    // `conversation` and `contact`: whether the host offers them now.
    void show(const std::optional<Lead> &lead, const QDateTime &now, bool conversation, bool contact);

    QString name() const { return m_lead ? (*m_lead)->name : QString(); }
    QString avatarUrl() const { return m_lead ? (*m_lead)->avatarUrl.value_or(QString()) : QString(); }
    QString phoneText() const;
    bool phoneRevealable() const { return m_phone.has_value(); }
    bool phoneVisible() const { return m_phoneVisible; }
    bool conversationShown() const { return m_conversation; }
    bool contactShown() const { return m_contact && m_phone; }
    QString ownerText() const { return m_lead ? leadOwnerText(**m_lead) : QString(); }
    QString stageText() const;
    TextPairModel *history() { return &m_history; }
    TextPairModel *facts() { return &m_facts; }

    Q_INVOKABLE void togglePhone();

signals:
    void changed();

private:
    std::optional<Lead> m_lead;
    std::optional<QString> m_phone;
    bool m_phoneVisible = false;
    bool m_conversation = false;
    bool m_contact = false;
    TextPairModel m_history;
    TextPairModel m_facts;
};

} // namespace vudar::leads
