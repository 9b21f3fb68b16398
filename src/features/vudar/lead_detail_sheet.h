/*
 * Exposes one lead to QML as read-only properties and void invokable actions, with private
 * coroutine tasks declared behind them. The properties that can change share the single changed()
 * signal, so one emission makes QML read all of those again. Name, owner, stage and the two list
 * models are declared CONSTANT: QML may read them once, so a lead with other values does not reach
 * those bindings. What is offered for the phone follows from three members together: the phone
 * itself, the verified flag and the generation in the read scope.
 */
#pragma once

#include "core/models/conversation.h"
#include "core/models/lead.h"
#include "core/repositories/inbox_repository.h"
#include "core/repositories/lead_repository.h"
#include "features/vudar/lead_facts.h"
#include "features/vudar/text_pair_model.h"
#include "runtime/navigator.h"
#include "runtime/provider_watcher.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace vudar::leads {

// A forward declaration is enough here, since the header only holds pointers to the screen; code
// that uses the screen's members needs its full definition.
class VudarScreenState;

// One lead's detail sheet over the leads list: the lead as read, its phone masked until revealed
// (only for a fresh read), and its actions: stage, conversion, assignment, the Messenger chat and
// the contact. Each action checks before and after every request that the sheet still belongs to
// the principal, session, read scope, rights and repository it was opened with; a sheet that lost
// them shows only its lock, for good.
class LeadDetailSheetState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the leads screen")
    Q_PROPERTY(bool lost READ lost NOTIFY changed)
    Q_PROPERTY(bool verified READ verified CONSTANT)
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString avatarUrl READ avatarUrl CONSTANT)
    Q_PROPERTY(bool hasPhone READ hasPhone CONSTANT)
    Q_PROPERTY(QString phoneText READ phoneText NOTIFY changed)
    Q_PROPERTY(bool phoneRevealable READ phoneRevealable NOTIFY changed)
    Q_PROPERTY(bool phoneVisible READ phoneVisible NOTIFY changed)
    Q_PROPERTY(bool conversationShown READ conversationShown NOTIFY changed)
    Q_PROPERTY(bool contactShown READ contactShown NOTIFY changed)
    Q_PROPERTY(QString ownerText READ ownerText CONSTANT)
    Q_PROPERTY(QString stageText READ stageText CONSTANT)
    Q_PROPERTY(QStringList stageLabels READ stageLabels CONSTANT)
    // The lead's stage in stageLabels, -1 without one.
    Q_PROPERTY(int stageIndex READ stageIndex CONSTANT)
    Q_PROPERTY(bool stageEnabled READ stageEnabled NOTIFY changed)
    Q_PROPERTY(int stageFieldVersion READ stageFieldVersion NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(bool assignShown READ assignShown NOTIFY changed)
    Q_PROPERTY(bool conversionShown READ conversionShown CONSTANT)
    Q_PROPERTY(vudar::leads::TextPairModel *history READ history CONSTANT)
    Q_PROPERTY(vudar::leads::TextPairModel *facts READ facts CONSTANT)

public:
    LeadDetailSheetState(VudarScreenState *screen, Lead lead, DetailReadScope scope, LeadRepository repository,
                         bool verified, QObject *parent = nullptr);
    ~LeadDetailSheetState() override;

    bool lost() const { return m_lost; }
    bool verified() const { return m_verified; }
    QString name() const { return m_lead->name; }
    // A lead without an avatar gives an empty string, so QML never has to handle a missing value.
    QString avatarUrl() const { return m_lead->avatarUrl.value_or(QString()); }
    bool hasPhone() const { return m_phone.has_value(); }
    QString phoneText() const;
    // Having a phone is not enough: a lead with a number on an unverified sheet gives hasPhone
    // true but phoneRevealable false.
    bool phoneRevealable() const { return m_phone && canRevealPhone(); }
    bool phoneVisible() const { return m_phoneVisible; }
    bool conversationShown() const;
    bool contactShown() const { return m_phone && canRevealPhone(); }
    QString ownerText() const;
    // The leads:: qualifier is needed: inside the class the plain name finds this member, which
    // takes no argument, and hides the free function.
    QString stageText() const { return leads::stageText(*m_lead); }
    QStringList stageLabels() const;
    int stageIndex() const;
    bool stageEnabled() const;
    int stageFieldVersion() const { return m_stageFieldVersion; }
    bool saving() const { return m_saving; }
    bool assignShown() const;
    // An unset stage compares unequal to converted, so a lead without a stage shows no conversion.
    // The property is CONSTANT, so neither the verified flag nor the stage may change during the
    // sheet's life.
    bool conversionShown() const { return m_verified && m_lead->stage == LeadStage::converted; }
    TextPairModel *history() const { return m_history; }
    TextPairModel *facts() const { return m_facts; }

    // The reference points into the sheet. Code that suspends while using the lead should copy it,
    // as the sheet may be gone on resumption.
    const Lead &lead() const { return m_lead; }
    // Not a QML property, unlike saving: only C++ callers can read it.
    bool messengerBusy() const { return m_messengerBusy; }
    void setRoute(rt::RouteId route);
    std::optional<rt::RouteId> route() const { return m_route; }
    // Every action's test: the sheet still belongs to what it was opened under.
    bool ownsDetail() const;

    Q_INVOKABLE void close();
    Q_INVOKABLE void togglePhone();
    Q_INVOKABLE void pickStage(int index);
    Q_INVOKABLE void convert();
    Q_INVOKABLE void assign();
    Q_INVOKABLE void openMessenger();
    // "call" or "zalo".
    Q_INVOKABLE void contact(const QString &action);

signals:
    void changed();

private:
    // Both halves are required: a verified sheet whose scope has no generation still keeps the
    // phone masked. An empty generation string counts as present, since only has_value() is
    // tested.
    bool canRevealPhone() const { return m_verified && m_scope.generation.has_value(); }
    void build(rt::ProviderWatcher &w);
    bool shown() const;
    bool top() const;
    rt::Navigator *navigator() const;
    rt::ProviderContainer *container() const;
    void snack(const QString &text) const;
    // The repository, the predicate and the expected id are taken by value so that they live in
    // the coroutine's frame; references could dangle once the caller returns at the first
    // suspension.
    QCoro::Task<std::optional<Conversation>> verifyMessenger(InboxRepository inbox, std::function<bool()> canContinue,
                                                             std::optional<QString> expectedId);
    QCoro::Task<> changeStage(LeadStage stage);
    QCoro::Task<> convertNow();
    QCoro::Task<bool> openConversion();
    QCoro::Task<> openMessengerNow();
    QCoro::Task<> assignNow();

    // Guarded pointer: it turns null when the screen is destroyed, which can happen while a
    // request is pending, so it has to be tested again after each suspension.
    QPointer<VudarScreenState> m_screen;
    Lead m_lead;
    DetailReadScope m_scope;
    LeadRepository m_repository;
    bool m_verified = false;
    // Empty when the lead offers no usable number; hasPhone, phoneRevealable and contactShown all
    // depend on it.
    std::optional<QString> m_phone;
    std::unique_ptr<rt::ProviderWatcher> m_watcher;
    QPointer<rt::Navigator> m_navigator;
    // Empty until a route is set.
    std::optional<rt::RouteId> m_route;
    bool m_lost = false;
    bool m_saving = false;
    bool m_messengerBusy = false;
    bool m_phoneVisible = false;
    int m_stageFieldVersion = 0;
    // Three states: unset is distinct from a plain false, so test has_value() before reading the
    // answer.
    std::optional<bool> m_viewInbox;
    bool m_manageAssignments = false;
    bool m_updateVudar = false;
    bool m_branchDirector = true;
    QDateTime m_now;
    // Neither model pointer has a default initialiser, so the constructor must set both before QML
    // reads them. The pointers stay fixed while the rows behind them may change, which the models
    // announce themselves.
    TextPairModel *m_history;
    TextPairModel *m_facts;
};

} // namespace vudar::leads
