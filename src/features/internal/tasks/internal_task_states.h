/*
 * Backs four QML sheets: a task list, one task's detail, a composer for a new task and a member
 * picker. Each state keeps a guarded pointer to the context that QML must supply, announces its
 * changing values through a single changed() signal, and runs its requests in static coroutines
 * that receive a QPointer to the state. The list and the picker are also parser-status objects, so
 * QML tells them when their initial properties are in place, and both hand their rows to QML
 * through the same small list model.
 */
#pragma once

// The logic of the four task sheets; their QML only lays them out.

#include "features/internal/tasks/internal_task_sheets.h"
#include "runtime/clock.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vudar::internal {

// Tasks as the list sheet shows them, or members as the picker does: a few rows of text.
class InternalTaskRowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Given by a task sheet.")
public:
    // Starts at 257, one past Qt::UserRole (256), so no role collides with Qt's built-in ones;
    // AvatarRole ends up as 261.
    enum Role { IdRole = Qt::UserRole + 1, TitleRole, SubtitleRole, BadgeRole, AvatarRole };
    explicit InternalTaskRowsModel(QObject *parent = nullptr) : QAbstractListModel(parent) {}
    struct Row {
        QString id;
        QString title;
        QString subtitle;
        QString badge;
        QString avatar;
        // Compares all five strings, and a field added to Row later joins the comparison without
        // further work.
        bool operator==(const Row &) const = default;
    };
    // The list is flat: a valid parent is itself a row and has no children, so it answers 0, and
    // the row count is given for the root index alone.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    void setRows(QList<Row> rows);

private:
    QList<Row> m_rows;
};

// "Công việc của tôi".
class InternalTasksSheetState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(vudar::internal::InternalTaskContext *context MEMBER m_context NOTIFY changed REQUIRED)
    Q_PROPERTY(vudar::internal::InternalTaskRowsModel *tasks READ tasks CONSTANT)
    // "loading", "failed", "empty" or "listed".
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(int errorStatus READ errorStatus NOTIFY changed)
    // "Giao việc" is offered.
    Q_PROPERTY(bool canCreate READ canCreate NOTIFY changed)
    // The footer row: "" (none), "idle", "loading" or "failed".
    Q_PROPERTY(QString footer READ footer NOTIFY changed)
public:
    explicit InternalTasksSheetState(QObject *parent = nullptr);
    // Exposed as CONSTANT, so QML reads the pointer once. The model object must stay the same for
    // the life of the state, and new rows reach the view through the model's own signals, not
    // through changed().
    InternalTaskRowsModel *tasks() const { return m_model; }
    QString status() const { return m_status; }
    QString errorText() const { return m_error ? m_error->message() : QString(); }
    // 0 stands both for no error and for a failure that carries no status code, so errorText() is
    // what tells a failure's message; a failure with status 403 gives 403.
    int errorStatus() const { return m_error ? m_error->statusCode().value_or(0) : 0; }
    const QList<InternalTask> &shown() const { return m_tasks; }
    // False without a context as well as when the context has no onCreate, so the button depends
    // on what the host of the sheet supplied.
    bool canCreate() const { return m_context && m_context->onCreate; }
    QString footer() const;

    Q_INVOKABLE void reload();
    Q_INVOKABLE void open(const QString &taskId);
    Q_INVOKABLE void loadMore();
    Q_INVOKABLE void create();

    void classBegin() override {}
    // The first load waits for this call because QML assigns the required context after
    // construction; in the constructor m_context would still be null.
    void componentComplete() override { reload(); }

signals:
    void changed();

private:
    // Static, with a QPointer in place of this: the sheet may be destroyed while the coroutine is
    // suspended, and self then reads as null where this would dangle. The generation travels by
    // value, so it can be compared with m_generation after a wait.
    static QCoro::Task<> runReload(QPointer<InternalTasksSheetState> self, qint64 generation);
    static QCoro::Task<> runOpen(QPointer<InternalTasksSheetState> self, InternalTask task);
    // The cursor text is passed by value because a reference parameter could dangle once the
    // coroutine suspends and its caller returns.
    static QCoro::Task<> runMore(QPointer<InternalTasksSheetState> self, qint64 generation, QString before);
    static QCoro::Task<> runCreate(QPointer<InternalTasksSheetState> self);
    void show(QList<InternalTask> tasks);

    // Becomes null by itself when the context is destroyed, so it has to be tested before each
    // use, as canCreate() does.
    QPointer<InternalTaskContext> m_context;
    InternalTaskRowsModel *m_model;
    QList<InternalTask> m_tasks;
    // Unset is distinct from an empty string.
    std::optional<QString> m_cursor;
    // Paging has its own flags beside m_status, so the footer can report "failed" while the rows
    // already listed stay on screen.
    bool m_loadingMore = false;
    bool m_moreFailed = false;
    bool m_creating = false;
    // The state is "loading" from construction, so a sheet drawn before its first answer does not
    // appear empty.
    QString m_status = QStringLiteral("loading");
    std::optional<ApiFailure> m_error;
    qint64 m_generation = 0;
};

// Shows one task and holds the user's unsaved edits to it. Title, description, checklist and
// permissions are read through task() on each call, whereas progress, report, ticks and comment
// are separate members, so editing them does not alter the task itself. bodyFor() exposes the
// request body without sending it.
class InternalTaskDetailState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vudar::internal::InternalTaskContext *context READ context WRITE setContext NOTIFY changed REQUIRED)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString summary READ summary NOTIFY changed)
    Q_PROPERTY(QString description READ description NOTIFY changed)
    Q_PROPERTY(double progress READ progress WRITE setProgress NOTIFY changed)
    Q_PROPERTY(QString progressLabel READ progressLabel NOTIFY changed)
    Q_PROPERTY(QStringList checklist READ checklist NOTIFY changed)
    Q_PROPERTY(QString report READ report WRITE setReport NOTIFY changed)
    Q_PROPERTY(QString taskReport READ taskReport NOTIFY changed)
    Q_PROPERTY(QString reviewNote READ reviewNote NOTIFY changed)
    Q_PROPERTY(QString comment READ comment WRITE setComment NOTIFY changed)
    Q_PROPERTY(bool canUpdate READ canUpdate NOTIFY changed)
    Q_PROPERTY(bool canDecide READ canDecide NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
public:
    using QObject::QObject;
    InternalTaskContext *context() const { return m_context; }
    void setContext(InternalTaskContext *context);
    QString title() const { return task().title; }
    QString summary() const;
    QString description() const { return task().description; }
    double progress() const { return m_progress; }
    void setProgress(double value);
    QString progressLabel() const;
    QStringList checklist() const { return task().checklist; }
    QString report() const { return m_report; }
    void setReport(const QString &text);
    // The report stored in the task, as opposed to report(), which is the draft being typed.
    QString taskReport() const { return task().report; }
    QString reviewNote() const { return task().reviewNote; }
    QString comment() const { return m_comment; }
    void setComment(const QString &text);
    bool canUpdate() const { return task().canUpdate; }
    bool canDecide() const { return task().canDecide; }
    bool busy() const { return m_busy; }
    QString errorText() const { return m_error.value_or(QString()); }

    // A position that was never ticked, or lies outside the checklist, reads as false. Since this
    // is a method and not a property, a QML binding that calls it is not re-evaluated by changed()
    // unless it also reads a property.
    Q_INVOKABLE bool isChecked(int position) const { return m_checked.contains(position); }
    Q_INVOKABLE void setChecked(int position, bool checked);
    // "in_progress", "submitted", "returned" or "approved".
    Q_INVOKABLE void update(const QString &value);
    // The body that pressing a button would send.
    boost::json::object bodyFor(const QString &value) const;

signals:
    void changed();
    // Saved: the sheet closes with true.
    void saved();

private:
    // The getters above read fields from this reference without testing the context, so it has to
    // refer to a live task even when m_context is null, and one that outlasts the call.
    const InternalTask &task() const;
    static QCoro::Task<> runUpdate(QPointer<InternalTaskDetailState> self, QString value);

    QPointer<InternalTaskContext> m_context;
    double m_progress = 0;
    QString m_report;
    // Holds positions, not texts, so two checklist items with equal wording are ticked
    // independently.
    QSet<int> m_checked;
    QString m_comment;
    std::optional<QString> m_error;
    bool m_busy = false;
};

// Collects the fields of a new task. QML writes the four texts straight into their members, and
// the generated setters emit changed() only when a value differs; the assignee and the deadline go
// through methods instead. The clock can be replaced, so date bounds need not depend on the system
// time.
class InternalTaskComposerState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vudar::internal::InternalTaskContext *context READ context WRITE setContext NOTIFY changed REQUIRED)
    Q_PROPERTY(QString title MEMBER m_title NOTIFY changed)
    Q_PROPERTY(QString description MEMBER m_description NOTIFY changed)
    Q_PROPERTY(QString checklistText MEMBER m_checklistText NOTIFY changed)
    Q_PROPERTY(QString priority MEMBER m_priority NOTIFY changed)
    Q_PROPERTY(QString assigneeName READ assigneeName NOTIFY changed)
    Q_PROPERTY(QString deadlineLabel READ deadlineLabel NOTIFY changed)
    Q_PROPERTY(bool hasDeadline READ hasDeadline NOTIFY changed)
    Q_PROPERTY(QString titleError READ titleError NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    // The deadline picker's bounds and start, as Vietnam days ("yyyy-MM-dd") and wall-clock fields.
    Q_PROPERTY(QString firstDay READ firstDay NOTIFY changed)
    Q_PROPERTY(QString lastDay READ lastDay NOTIFY changed)
    Q_PROPERTY(QString baseDay READ baseDay NOTIFY changed)
    Q_PROPERTY(int baseHour READ baseHour NOTIFY changed)
    Q_PROPERTY(int baseMinute READ baseMinute NOTIFY changed)
public:
    explicit InternalTaskComposerState(QObject *parent = nullptr);
    InternalTaskContext *context() const { return m_context; }
    void setContext(InternalTaskContext *context);
    QString assigneeName() const;
    QString deadlineLabel() const;
    bool hasDeadline() const { return m_deadline.has_value(); }
    QString titleError() const { return m_titleError.value_or(QString()); }
    QString errorText() const { return m_error.value_or(QString()); }
    bool busy() const { return m_busy; }
    QDate firstDate() const;
    QDate lastDate() const;
    QDate baseDate() const;
    // Given to QML as text, because a QDate would become a JavaScript Date, which carries a time
    // zone and can land on a neighbouring day.
    QString firstDay() const;
    QString lastDay() const;
    QString baseDay() const;
    int baseHour() const;
    int baseMinute() const;
    const QString &localId() const { return m_localId; }

    Q_INVOKABLE void chooseAssignee();
    void setAssignee(const InternalMember &member);
    // The picked date and time, read as Vietnam wall-clock time.
    void setDeadline(const QDate &date, int hour, int minute);
    // The same from the picker's "yyyy-MM-dd".
    Q_INVOKABLE void pickDeadline(const QString &day, int hour, int minute);
    Q_INVOKABLE void clearDeadline();
    Q_INVOKABLE void create();
    // The creation body without its local id.
    boost::json::object body() const;

    void setClock(std::shared_ptr<rt::Clock> clock) { m_clock = std::move(clock); }

signals:
    void changed();
    void created(const QVariant &task);

private:
    QDateTime now() const;
    static QCoro::Task<> runChoose(QPointer<InternalTaskComposerState> self);
    // Takes its own copy of the body, so typing during the request does not change what is being
    // sent.
    static QCoro::Task<> runCreate(QPointer<InternalTaskComposerState> self, boost::json::object body);

    QPointer<InternalTaskContext> m_context;
    std::shared_ptr<rt::Clock> m_clock = rt::Clock::system();
    QString m_title;
    QString m_description;
    QString m_checklistText;
    // A task whose priority is left untouched has "normal".
    QString m_priority = QStringLiteral("normal");
    std::optional<InternalMember> m_assignee;
    std::optional<QDateTime> m_deadline;
    std::optional<QString> m_titleError;
    std::optional<QString> m_error;
    QString m_localId;
    std::optional<QString> m_fingerprint;
    bool m_busy = false;
};

// Lists members matching a search text. The model holds only display strings, so the full members
// are kept separately in m_members for memberAt() to draw on.
class InternalMemberPickerState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(vudar::internal::InternalTaskContext *context MEMBER m_context NOTIFY changed REQUIRED)
    Q_PROPERTY(vudar::internal::InternalTaskRowsModel *members READ members CONSTANT)
    // "loading", "failed", "empty" or "listed".
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
public:
    explicit InternalMemberPickerState(QObject *parent = nullptr);
    // Cancels the pending timer before the members are destroyed, so its callback cannot run
    // against a dead picker.
    ~InternalMemberPickerState() override { m_timer.cancel(); }
    InternalTaskRowsModel *members() const { return m_model; }
    QString status() const { return m_status; }
    QString errorText() const { return m_error; }

    Q_INVOKABLE void searchChanged(const QString &text);
    // The member of a row, as the picker closes with it.
    Q_INVOKABLE QVariant memberAt(int row) const;

    void setClock(std::shared_ptr<rt::Clock> clock) { m_clock = std::move(clock); }
    void classBegin() override {}
    void componentComplete() override;

signals:
    void changed();

private:
    void search(const QString &text);
    static QCoro::Task<> runSearch(QPointer<InternalMemberPickerState> self, QString text, qint64 generation);

    QPointer<InternalTaskContext> m_context;
    InternalTaskRowsModel *m_model;
    // Has no default here, unlike the composer's clock, so it must be set before a timer is
    // started on it.
    std::shared_ptr<rt::Clock> m_clock;
    rt::ClockTimer m_timer;
    QList<InternalMember> m_members;
    QString m_status = QStringLiteral("loading");
    QString m_error;
    // Tells a late answer to an earlier search from the answer to the current one.
    qint64 m_generation = 0;
};

} // namespace vudar::internal
