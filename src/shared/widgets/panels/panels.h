#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <exception>
#include <optional>

namespace vudar {
class ApiFailure;
}

namespace vudar::widgets {

// A failure as the error panel shows it. Screens hand their caught failures to QML in this form
// (a plain text works too).
struct PanelError {
    Q_GADGET

public:
    QString message;
    // An answer's HTTP status, for a failure of the backend only.
    std::optional<int> statusCode;
    bool apiFailure = false;

    static PanelError from(const ApiFailure &failure);
    static PanelError from(const std::exception_ptr &error);
    QVariant toVariant() const { return QVariant::fromValue(*this); }
};

// What the common panels compute: they hold no state, so this is plain functions for QML.
class Panels : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit Panels(QObject *parent = nullptr) : QObject(parent) {}

    // The error's text: a PanelError's message, or the value's own text.
    Q_INVOKABLE static QString errorText(const QVariant &error);
    // A refusal of the backend (status 403): the panel shows a padlock instead of the cloud.
    Q_INVOKABLE static bool isForbidden(const QVariant &error);

    // "NA" for "Nguyễn Văn An": the first character of the first and of the last word, upper-cased;
    // "?" for a blank name.
    Q_INVOKABLE static QString initials(const QString &name);
    // The picture's address when it is worth fetching (https on port 443, with a host and without
    // user information), re-serialised; otherwise empty, and nothing is downloaded.
    Q_INVOKABLE static QUrl avatarSource(const QVariant &address);

    // "Dữ liệu đã lưu[ lúc dd/MM HH:mm] • đang thử kết nối lại", the time in Vietnam.
    Q_INVOKABLE static QString snapshotText(const QVariant &savedAt);
};

std::optional<QUrl> usableAvatarUrl(const QString &address);
QString snapshotBannerText(const std::optional<QDateTime> &savedAt);

} // namespace vudar::widgets

Q_DECLARE_METATYPE(vudar::widgets::PanelError)
