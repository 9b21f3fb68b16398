#pragma once

#include "core/models/conversation.h"
#include "runtime/navigator.h"
#include "runtime/provider_container.h"
#include "runtime/provider_watcher.h"
#include "shared/widgets/controls/form_field.h"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <boost/json/object.hpp>

#include <memory>
#include <optional>

namespace vudar::chat {

// One of the sheet's short lists (facts, suggestions, jobs, follow-ups, reviews, sources).
struct Lead360Row {
    QString key;
    QString title;
    QString subtitle;
    QString detail;
    bool flag = false;
    bool operator==(const Lead360Row &) const = default;
};

class Lead360ListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Given by the Lead 360 sheet")

public:
    enum Role { KeyRole = Qt::UserRole + 1, TitleRole, SubtitleRole, DetailRole, FlagRole };
    explicit Lead360ListModel(QObject *parent = nullptr) : QAbstractListModel(parent) {}
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    void setRows(QList<Lead360Row> rows);
    const QList<Lead360Row> &rows() const { return m_rows; }

private:
    QList<Lead360Row> m_rows;
};

// The Lead 360 sheet of a conversation: what the server knows of the contact as a lead, the
// profile the staff member records (filled once from the first data; reloads never overwrite what
// is typed), reply suggestions that close the sheet with their text, and the care schedule.
class Lead360SheetState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by showLead360Sheet")
    // "loading", "error" or "data".
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(QVariant error READ error NOTIFY changed)
    Q_PROPERTY(QString avatarUrl READ avatarUrl CONSTANT)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString contactLine READ contactLine NOTIFY changed)
    Q_PROPERTY(QString duplicates READ duplicates NOTIFY changed)
    Q_PROPERTY(bool canEdit READ canEdit NOTIFY changed)
    Q_PROPERTY(QStringList stageLabels READ stageLabels CONSTANT)
    Q_PROPERTY(int stageIndex READ stageIndex NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(vudar::widgets::FormField *jobNeed READ jobNeed CONSTANT)
    Q_PROPERTY(vudar::widgets::FormField *company READ company CONSTANT)
    Q_PROPERTY(vudar::widgets::FormField *location READ location CONSTANT)
    Q_PROPERTY(vudar::widgets::FormField *shift READ shift CONSTANT)
    Q_PROPERTY(vudar::widgets::FormField *salary READ salary CONSTANT)
    Q_PROPERTY(vudar::chat::Lead360ListModel *facts READ facts CONSTANT)
    Q_PROPERTY(vudar::chat::Lead360ListModel *suggestions READ suggestions CONSTANT)
    Q_PROPERTY(vudar::chat::Lead360ListModel *jobs READ jobs CONSTANT)
    Q_PROPERTY(vudar::chat::Lead360ListModel *followups READ followups CONSTANT)
    Q_PROPERTY(vudar::chat::Lead360ListModel *reviews READ reviews CONSTANT)
    Q_PROPERTY(vudar::chat::Lead360ListModel *sources READ sources CONSTANT)

public:
    Lead360SheetState(rt::ProviderContainer *container, Conversation conversation, QObject *parent = nullptr);
    ~Lead360SheetState() override;

    QString status() const { return m_status; }
    QVariant error() const { return m_error; }
    QString avatarUrl() const { return m_conversation->customerAvatarUrl.value_or(QString()); }
    QString name() const { return m_name; }
    QString contactLine() const { return m_contactLine; }
    QString duplicates() const { return m_duplicates; }
    bool canEdit() const { return m_canEdit; }
    QStringList stageLabels() const;
    int stageIndex() const;
    QString stage() const { return m_stage; }
    qint64 version() const { return m_version; }
    bool saving() const { return m_saving; }
    widgets::FormField *jobNeed() const { return m_jobNeed; }
    widgets::FormField *company() const { return m_company; }
    widgets::FormField *location() const { return m_location; }
    widgets::FormField *shift() const { return m_shift; }
    widgets::FormField *salary() const { return m_salary; }
    Lead360ListModel *facts() const { return m_facts; }
    Lead360ListModel *suggestions() const { return m_suggestions; }
    Lead360ListModel *jobs() const { return m_jobs; }
    Lead360ListModel *followups() const { return m_followups; }
    Lead360ListModel *reviews() const { return m_reviews; }
    Lead360ListModel *sources() const { return m_sources; }

    void setRoute(rt::RouteId route, QPointer<rt::Navigator> navigator);
    static QString followupLabel(const QString &status);

    Q_INVOKABLE void chooseStage(int index);
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void save();
    Q_INVOKABLE void useSuggestion(int row);
    // "viewed", "contacted", "completed" or "cancelled".
    Q_INVOKABLE void setFollowupStatus(const QString &id, const QString &status);
    Q_INVOKABLE void addFollowup();
    Q_INVOKABLE void close();

signals:
    void changed();

private:
    void build(rt::ProviderWatcher &w);
    void show(const boost::json::object &data);
    void snack(const QString &text) const;
    QCoro::Task<> saveNow();
    QCoro::Task<> statusNow(QString id, QString status);
    QCoro::Task<> addFollowupNow();

    rt::ProviderContainer *m_container;
    Conversation m_conversation;
    std::unique_ptr<rt::ProviderWatcher> m_watcher;
    std::optional<rt::RouteId> m_route;
    QPointer<rt::Navigator> m_navigator;
    QString m_status = QStringLiteral("loading");
    QVariant m_error;
    bool m_initialised = false;
    bool m_saving = false;
    bool m_canEdit = false;
    QString m_stage = QStringLiteral("new");
    qint64 m_version = 0;
    QString m_name;
    QString m_contactLine;
    QString m_duplicates;
    widgets::FormField *m_jobNeed;
    widgets::FormField *m_company;
    widgets::FormField *m_location;
    widgets::FormField *m_shift;
    widgets::FormField *m_salary;
    Lead360ListModel *m_facts;
    Lead360ListModel *m_suggestions;
    Lead360ListModel *m_jobs;
    Lead360ListModel *m_followups;
    Lead360ListModel *m_reviews;
    Lead360ListModel *m_sources;
};

// The dialog that creates a follow-up: its title and its due time on a Vietnam clock. It sends
// the creation itself and stays open on a failure, so that the typed title is not lost.
class FollowupDialogState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the Lead 360 sheet")
    Q_PROPERTY(vudar::widgets::FormField *title READ title CONSTANT)
    Q_PROPERTY(QString dueText READ dueText NOTIFY changed)
    // The pickers' bounds and opening values, days as "yyyy-MM-dd".
    Q_PROPERTY(QString firstDayText READ firstDayText CONSTANT)
    Q_PROPERTY(QString lastDayText READ lastDayText CONSTANT)
    Q_PROPERTY(QString dueDay READ dueDay NOTIFY changed)
    Q_PROPERTY(int dueHour READ dueHour NOTIFY changed)
    Q_PROPERTY(int dueMinute READ dueMinute NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)

public:
    FollowupDialogState(rt::ProviderContainer *container, QString conversationId, QDateTime nowUtc, QObject *parent = nullptr);

    widgets::FormField *title() const { return m_title; }
    // The due time read on a Vietnam clock.
    QDateTime due() const { return m_due; }
    QString dueText() const;
    QString error() const { return m_error; }
    bool saving() const { return m_saving; }
    QDate firstDay() const { return m_today; }
    QDate lastDay() const { return m_today.addDays(365); }
    QString firstDayText() const { return firstDay().toString(QStringLiteral("yyyy-MM-dd")); }
    QString lastDayText() const { return lastDay().toString(QStringLiteral("yyyy-MM-dd")); }
    QString dueDay() const { return m_due.date().toString(QStringLiteral("yyyy-MM-dd")); }
    int dueHour() const { return m_due.time().hour(); }
    int dueMinute() const { return m_due.time().minute(); }

    void setRoute(rt::RouteId route, QPointer<rt::Navigator> navigator);
    // Both chosen, or the due time stays as it was.
    void setDue(const QDate &day, const QTime &time);
    // The pickers' day ("yyyy-MM-dd", within the bounds) and time; anything else is ignored.
    Q_INVOKABLE void pickDue(const QString &day, int hour, int minute);
    Q_INVOKABLE void create();
    Q_INVOKABLE void cancel();

signals:
    void changed();

private:
    QCoro::Task<> createNow();

    rt::ProviderContainer *m_container;
    QString m_conversationId;
    QDate m_today;
    QDateTime m_due;
    QString m_error;
    bool m_saving = false;
    widgets::FormField *m_title;
    std::optional<rt::RouteId> m_route;
    QPointer<rt::Navigator> m_navigator;
};

// Shows the sheet (0.94 of the height, with a drag handle) and completes with the text of a tapped
// suggestion, or nothing.
QCoro::Task<std::optional<QString>> showLead360Sheet(QPointer<rt::Navigator> navigator, rt::ProviderContainer *container,
                                                     Conversation conversation);

} // namespace vudar::chat
