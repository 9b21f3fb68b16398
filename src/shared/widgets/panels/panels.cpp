/*
 * Prepares the text, initials and picture addresses that the common panels show. A caught failure
 * becomes a PanelError, crosses QML as a QVariant, and is read back by errorText() and
 * isForbidden(), which recognise it by its exact metatype. Values of an unexpected type fall back
 * to plain text, false or an empty result instead of raising an error.
 */
#include "shared/widgets/panels/panels.h"

#include "core/network/api_failure.h"
#include "core/utils/vietnam_time.h"
#include "runtime/async_value.h"

#include <QJSValue>
#include <QTextBoundaryFinder>

namespace vudar::widgets {

namespace {

// The first user-perceived character: "Ấ" stays one letter however it is encoded.
QString firstCharacter(const QString &word)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, word);
    // The boundary is -1 for an empty word, and the whole word is then returned.
    const qsizetype end = finder.toNextBoundary();
    return word.left(end > 0 ? end : word.size());
}

} // namespace

PanelError PanelError::from(const ApiFailure &failure)
{
    return PanelError{failure.message(), failure.statusCode(), true};
}

PanelError PanelError::from(const std::exception_ptr &error)
{
    // Rethrowing is how the stored exception's type is found. A null pointer throws nothing, and
    // like any other exception it ends in the general message below, without a status.
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const ApiFailure &failure) {
        return from(failure);
    } catch (...) {
    }
    return PanelError{rt::errorMessage(error), std::nullopt, false};
}

QString Panels::errorText(const QVariant &error)
{
    if (error.metaType() == QMetaType::fromType<PanelError>())
        return error.value<PanelError>().message;
    if (error.metaType() == QMetaType::fromType<QJSValue>())
        return error.value<QJSValue>().toString();
    return error.toString();
}

bool Panels::isForbidden(const QVariant &error)
{
    if (error.metaType() != QMetaType::fromType<PanelError>())
        return false;
    const auto e = error.value<PanelError>();
    // An absent status compares unequal to 403, so it needs no check of its own.
    return e.apiFailure && e.statusCode == 403;
}

QString Panels::initials(const QString &name)
{
    const QStringList words = name.simplified().split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty())
        return QStringLiteral("?");
    QString result = firstCharacter(words.first()).toUpper();
    // A one-word name gives a single letter: "An" becomes "A", not "AA".
    if (words.size() > 1)
        result += firstCharacter(words.last()).toUpper();
    return result;
}

std::optional<QUrl> usableAvatarUrl(const QString &address)
{
    QUrl url(address.trimmed(), QUrl::TolerantMode);
    if (!url.isValid() || url.scheme() != u"https" || url.host().isEmpty() || url.port(443) != 443)
        return std::nullopt;
    // "https://@host" carries an empty user name: still user information.
    if (!url.userInfo().isEmpty() || url.authority().contains(u'@'))
        return std::nullopt;
    // Written the way it is fetched: the default port goes without saying.
    url.setPort(-1);
    return url;
}

QUrl Panels::avatarSource(const QVariant &address)
{
    // Checked before toString(), which would turn a number into text and try it as an address.
    if (address.metaType() != QMetaType::fromType<QString>() && address.metaType() != QMetaType::fromType<QUrl>())
        return {};
    return usableAvatarUrl(address.toString()).value_or(QUrl());
}

QString snapshotBannerText(const std::optional<QDateTime> &savedAt)
{
    QString text = QStringLiteral("Dữ liệu đã lưu");
    if (savedAt && savedAt->isValid())
        text += QStringLiteral(" lúc ") + VietnamTime::format(*savedAt, QStringLiteral("dd/MM HH:mm"));
    return text + QStringLiteral(" • đang thử kết nối lại");
}

QString Panels::snapshotText(const QVariant &savedAt)
{
    // Anything but a date and time, such as an undefined value from QML, gives the banner without
    // its time.
    if (savedAt.metaType() == QMetaType::fromType<QDateTime>())
        return snapshotBannerText(savedAt.toDateTime());
    return snapshotBannerText(std::nullopt);
}

} // namespace vudar::widgets
