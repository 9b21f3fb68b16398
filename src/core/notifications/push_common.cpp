/*
 * Stateless helpers for hashing, JSON text and member access, where missing members and unparsable
 * text come back as empty or none instead of an exception.
 */
#include "core/notifications/push_common.h"

#include "core/utils/json_text.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

namespace vudar::push {

namespace json = boost::json;

QString sha256Hex(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString compactJson(const json::value &value)
{
    return QString::fromStdString(json::serialize(value));
}

// The third group must start with 4 and the fourth with 8, 9, a or b; upper-case digits are
// refused.
bool isLowerUuidV4(const QString &text)
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("[a-f0-9]{8}-[a-f0-9]{4}-4[a-f0-9]{3}-[89ab][a-f0-9]{3}-[a-f0-9]{12}")));
    return pattern.match(text).hasMatch();
}

QString memberText(const json::object &map, std::string_view key)
{
    const json::value *value = map.if_contains(key);
    if (!value || value->is_null())
        return {};
    return jsonTextForm(*value);
}

// A member of white space only gives none, while " 7 " gives "7".
std::optional<QString> optionalMemberText(const json::object &map, std::string_view key)
{
    QString text = memberText(map, key).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

std::optional<json::object> parseObject(const QString &text)
{
    // Held in a local because the view passed to parse only points into it.
    const QByteArray bytes = text.toUtf8();
    json::error_code failed;
    json::value decoded = json::parse(std::string_view(bytes.constData(), size_t(bytes.size())), failed);
    if (failed || !decoded.is_object())
        return std::nullopt;
    return std::move(decoded.as_object());
}

} // namespace vudar::push
