#pragma once

#include <QJSValue>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>

namespace vudar::rt {

// The frame's snack bar queue: one bar at a time, each shown for its duration (or until its
// action is pressed or it is hidden), then the next. A bar without an action is news that a newer
// bar replaces at once. The QML host draws the current one.
class SnackBars : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool showing READ showing NOTIFY currentChanged)
    Q_PROPERTY(quint64 currentId READ currentId NOTIFY currentChanged)
    Q_PROPERTY(QString text READ text NOTIFY currentChanged)
    Q_PROPERTY(QString actionLabel READ actionLabel NOTIFY currentChanged)
    Q_PROPERTY(int queued READ queued NOTIFY queuedChanged)

public:
    using Id = quint64;
    enum class ClosedReason { Timeout, Action, Hidden, Dismissed };
    Q_ENUM(ClosedReason)

    static constexpr std::chrono::milliseconds kDefaultDuration{4000};

    explicit SnackBars(QObject *parent = nullptr);
    ~SnackBars() override;

    // Queues a bar; it shows at once unless a bar with an action is showing.
    Id show(QString text, std::chrono::milliseconds duration = kDefaultDuration, QString actionLabel = {},
            std::function<void()> onAction = {});
    // Closes the bar if it is showing, drops it if it is still queued.
    void hide(Id id);
    void hideCurrent();
    // The current bar and everything queued behind it.
    void clear();

    bool showing() const { return m_current.has_value(); }
    Id currentId() const { return m_current ? m_current->id : 0; }
    QString text() const { return m_current ? m_current->text : QString(); }
    QString actionLabel() const { return m_current ? m_current->actionLabel : QString(); }
    int queued() const { return int(m_queue.size()); }

    // The snack bars of the frame that `object` is shown in, found through its parents (the frame
    // links itself: rt::HostLink).
    static SnackBars *of(const QObject *object);

    // QML side: the action button and the user's swipe; showing from QML.
    Q_INVOKABLE void triggerAction();
    Q_INVOKABLE void dismiss();
    Q_INVOKABLE quint64 showText(const QString &text, int durationMs = int(kDefaultDuration.count()),
                                 const QString &actionLabel = {}, const QJSValue &onAction = {});

signals:
    void currentChanged();
    void queuedChanged();
    void closed(quint64 id, vudar::rt::SnackBars::ClosedReason reason);

private:
    struct Bar {
        Id id;
        QString text;
        std::chrono::milliseconds duration;
        QString actionLabel;
        std::function<void()> onAction;
    };

    void close(ClosedReason reason);
    void showNext();

    std::optional<Bar> m_current;
    std::deque<Bar> m_queue;
    QTimer m_timer;
    Id m_nextId = 1;
};

} // namespace vudar::rt
