#pragma once

#include "core/branch_crm/branch_crm_records.h"
#include "core/models/auth_session.h"
#include "core/models/conversation.h"
#include "core/models/mobile_capabilities.h"
#include "core/models/quick_reply.h"
#include "core/repositories/inbox_repository.h"
#include "runtime/clock.h"
#include "runtime/navigator.h"
#include "runtime/provider_container.h"
#include "runtime/provider_watcher.h"
#include "shared/widgets/controls/form_field.h"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace vudar::chat {

// What the editor hands to a scope's save.
using QuickReplyDraft = vudar::QuickReplyDraft;

// The operations through which the sheet works for another host (a branch's conversation); each
// is bound by the opener to its own scope. `remove` and `save` may be left empty.
struct QuickReplyScope {
    std::function<bool()> allowed;
    std::function<QCoro::Task<>(QuickReply)> remove;
    std::function<QCoro::Task<QList<QuickReply>>(QString search)> load;
    std::function<QCoro::Task<>(QuickReplyDraft)> save;
    std::function<QCoro::Task<QString>(QuickReply)> use;
    std::function<bool(rt::ProviderWatcher &)> watchAllowed;
};

// The shortcut as shown: blank and the server's generated ones ("personal-" or "page-" and 24
// lower-case hex digits) are hidden.
QString displayShortcut(const QuickReply &reply);
QString visibilityLabel(const QString &scope);

class QuickReplyListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Given by the quick-reply sheet")

public:
    enum Role { IdRole = Qt::UserRole + 1, TitleRole, LetterRole, SubtitleRole, FavoriteRole, PinnedRole, CanEditRole, CanDeleteRole };
    explicit QuickReplyListModel(QObject *parent = nullptr) : QAbstractListModel(parent) {}
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    void setRows(QList<QuickReply> rows, std::function<bool(const QuickReply &, bool)> mayChange);
    const QList<QuickReply> &rows() const { return m_rows; }
    std::optional<QuickReply> reply(const QString &id) const;

private:
    QList<QuickReply> m_rows;
    std::function<bool(const QuickReply &, bool)> m_mayChange;
};

// The quick-reply sheet: a server-side search of the templates (250 ms after the last key), the
// use of one (the server fills its variables in), favourite, pin and delete, and the editor. It
// never inserts text: it closes with the text and the opener decides. Every answer counts only
// for the session and repository that asked, and a change of account locks the sheet.
class QuickReplySheetState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by showQuickReplySheet")
    Q_PROPERTY(bool locked READ locked NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QVariant error READ error NOTIFY changed)
    Q_PROPERTY(bool addShown READ addShown NOTIFY changed)
    Q_PROPERTY(bool addEnabled READ addEnabled NOTIFY changed)
    Q_PROPERTY(bool scoped READ scoped CONSTANT)
    Q_PROPERTY(QString initialQuery READ initialQuery CONSTANT)
    Q_PROPERTY(vudar::chat::QuickReplyListModel *model READ model CONSTANT)

public:
    QuickReplySheetState(rt::ProviderContainer *container, std::optional<Conversation> conversation, QString initialQuery,
                         std::optional<QuickReplyScope> scope, QObject *parent = nullptr);
    ~QuickReplySheetState() override;

    bool locked() const { return m_locked; }
    bool loading() const { return m_loading; }
    QVariant error() const { return m_error; }
    bool addShown() const { return !m_scope || bool(m_scope->save); }
    bool addEnabled() const;
    bool scoped() const { return m_scope.has_value(); }
    QString initialQuery() const { return m_initialQuery; }
    QuickReplyListModel *model() const { return m_model; }
    int loadGeneration() const { return int(m_loadGeneration); }

    void setRoute(rt::RouteId route, QPointer<rt::Navigator> navigator);
    bool mayChange(const QuickReply &reply, bool remove) const;
    // The sheet still belongs to `session` and works over the very same `repository`.
    bool owns(const AuthSessionPtr &session, const std::optional<InboxRepository> &repository) const;
    std::optional<InboxRepository> currentRepository() const;
    AuthSessionPtr currentSession() const;
    bool scopeAllowed() const { return !m_scope || !m_scope->allowed || m_scope->allowed(); }
    const std::optional<Conversation> &conversation() const { return m_conversation; }
    const std::optional<QuickReplyScope> &scope() const { return m_scope; }
    rt::ProviderContainer *container() const { return m_container; }
    QPointer<rt::Navigator> navigator() const { return m_navigator; }

    // Every change of the search text; the list follows 250 ms after the last one.
    Q_INVOKABLE void search(const QString &text);
    Q_INVOKABLE void reload() { load(); }
    Q_INVOKABLE void use(const QString &id);
    Q_INVOKABLE void toggleFavorite(const QString &id);
    Q_INVOKABLE void togglePin(const QString &id);
    Q_INVOKABLE void remove(const QString &id);
    // An empty id opens the editor for a new template.
    Q_INVOKABLE void edit(const QString &id);

signals:
    void changed();

private:
    void build(rt::ProviderWatcher &w);
    void load();
    QCoro::Task<> loadNow(quint64 generation, std::optional<QString> principal, QString text);
    QCoro::Task<> useNow(QuickReply reply);
    QCoro::Task<> preferenceNow(QuickReply reply, bool pin);
    QCoro::Task<> removeNow(QuickReply reply);
    QCoro::Task<> editNow(std::optional<QuickReply> reply);
    void snack(const QString &text) const;

    rt::ProviderContainer *m_container;
    std::optional<Conversation> m_conversation;
    QString m_initialQuery;
    QString m_search;
    std::optional<QuickReplyScope> m_scope;
    std::unique_ptr<rt::ProviderWatcher> m_watcher;
    std::shared_ptr<rt::Clock> m_clock;
    rt::ClockTimer m_debounce;
    std::optional<QString> m_openedPrincipal;
    std::optional<rt::RouteId> m_route;
    QPointer<rt::Navigator> m_navigator;
    QuickReplyListModel *m_model;
    bool m_locked = false;
    bool m_loading = true;
    QVariant m_error;
    quint64 m_loadGeneration = 0;
    bool m_using = false;
    bool m_deleting = false;
    bool m_sendMessages = false;
};

// The editor of one template (or of a new one) over the sheet that opened it.
class QuickReplyEditorState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the quick-reply sheet")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(bool existing READ existing CONSTANT)
    Q_PROPERTY(bool scopeShown READ scopeShown CONSTANT)
    // The values the "Phạm vi" drop-down offers, as {value, label, enabled}.
    Q_PROPERTY(QVariantList scopeOptions READ scopeOptions CONSTANT)
    Q_PROPERTY(QString visibility READ visibility WRITE setVisibility NOTIFY changed)
    Q_PROPERTY(int bodyLimit READ bodyLimit NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(vudar::widgets::FormField *titleField READ titleField CONSTANT)
    Q_PROPERTY(vudar::widgets::FormField *bodyField READ bodyField CONSTANT)
    Q_PROPERTY(vudar::widgets::FormField *shortcutField READ shortcutField CONSTANT)
    Q_PROPERTY(vudar::widgets::FormField *groupField READ groupField CONSTANT)

public:
    QuickReplyEditorState(QuickReplySheetState *sheet, std::optional<QuickReply> reply, AuthSessionPtr session,
                          std::optional<InboxRepository> repository, std::optional<MobileCapabilities> capabilities,
                          QObject *parent = nullptr);

    QString title() const;
    bool existing() const { return m_reply.has_value(); }
    bool scopeShown() const;
    QVariantList scopeOptions() const;
    QString visibility() const { return m_visibility; }
    void setVisibility(const QString &value);
    int bodyLimit() const { return m_visibility == u"personal" ? 4000 : 1 << 30; }
    QString error() const { return m_error; }
    bool saving() const { return m_saving; }
    widgets::FormField *titleField() const { return m_title; }
    widgets::FormField *bodyField() const { return m_body; }
    widgets::FormField *shortcutField() const { return m_shortcut; }
    widgets::FormField *groupField() const { return m_group; }

    void setRoute(rt::RouteId route, QPointer<rt::Navigator> navigator);
    Q_INVOKABLE void save();
    Q_INVOKABLE void cancel();

signals:
    void changed();

private:
    bool available() const;
    QCoro::Task<> saveNow();

    QPointer<QuickReplySheetState> m_sheet;
    std::optional<QuickReply> m_reply;
    AuthSessionPtr m_session;
    std::optional<InboxRepository> m_repository;
    std::optional<MobileCapabilities> m_capabilities;
    QString m_visibility = QStringLiteral("personal");
    QString m_error;
    bool m_saving = false;
    widgets::FormField *m_title;
    widgets::FormField *m_body;
    widgets::FormField *m_shortcut;
    widgets::FormField *m_group;
    std::optional<rt::RouteId> m_route;
    QPointer<rt::Navigator> m_navigator;
};

// Shows the sheet (0.82 of the height, with a drag handle) and completes with the text to insert,
// or nothing when it was dismissed. Exactly one of `conversation` and `scope` is given.
QCoro::Task<std::optional<QString>> showQuickReplySheet(QPointer<rt::Navigator> navigator,
                                                        rt::ProviderContainer *container,
                                                        std::optional<Conversation> conversation, QString initialQuery,
                                                        std::optional<QuickReplyScope> scope = std::nullopt);

} // namespace vudar::chat
