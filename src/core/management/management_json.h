#pragma once

// The readers every management record goes through, so one malformed value is treated the same
// way everywhere: the lenient ones give a default, the strict checks refuse.

#include <QDate>
#include <QList>
#include <QString>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <optional>
#include <string_view>

namespace vudar {

// A label and the value it stands for; compared by value.
struct ManagementChoice {
    QString label;
    QString value;
    bool operator==(const ManagementChoice &) const = default;
};

// An id and its name.
struct ManagementIdName {
    qint64 id = 0;
    QString name;
    bool operator==(const ManagementIdName &) const = default;
};

// A customer owner offered for a branch.
struct ManagementOwnerChoice {
    qint64 branchId = 0;
    qint64 id = 0;
    QString name;
    bool operator==(const ManagementOwnerChoice &) const = default;
};

namespace mjson {

// Missing and null behave alike: every reader takes the member, which may be absent.
const boost::json::value *member(const boost::json::object &map, std::string_view key);

// The object itself, or an empty one.
const boost::json::object &map(const boost::json::value *value);
inline const boost::json::object &map(const boost::json::object &parent, std::string_view key)
{
    return map(member(parent, key));
}
// Trimmed text; empty for anything that is not text (numbers are not converted).
QString string(const boost::json::value *value);
inline QString string(const boost::json::object &parent, std::string_view key) { return string(member(parent, key)); }
// The text whole and as sent, an embedded NUL and what follows it included, so that a pattern
// sees all of it; empty for anything that is not text.
QString exactString(const boost::json::value *value);
// The objects of a list in order, other elements skipped.
QList<const boost::json::object *> maps(const boost::json::value *value);
// Choices whose label and value are both non-empty.
QList<ManagementChoice> statuses(const boost::json::value *value);
// All or nothing: at most three distinct choices among "internal", "vendor", "unclassified".
QList<ManagementChoice> officerTypeOptions(const boost::json::value *value);
// "yyyy-MM-dd" naming a day that exists.
std::optional<QDate> managementCivilDate(const boost::json::value *value);
// 1 to 240 UTF-16 units, no slash, backslash or control character.
bool validUploadName(const QString &name);

// The text as sent, untrimmed; none for anything that is not text.
std::optional<QString> rawString(const boost::json::object &map, std::string_view key);
// A JSON boolean; none for anything else.
std::optional<bool> boolean(const boost::json::object &map, std::string_view key);

// Exactly the JSON boolean true.
bool flag(const boost::json::value *value);
inline bool flag(const boost::json::object &parent, std::string_view key) { return flag(member(parent, key)); }
// The flag of `key` in the record's "permissions".
bool permission(const boost::json::object &record, std::string_view key);
// A JSON number written without fraction or exponent.
std::optional<qint64> integer(const boost::json::value *value);
inline std::optional<qint64> integer(const boost::json::object &parent, std::string_view key)
{
    return integer(member(parent, key));
}
// 64 lower-case hexadecimal digits.
bool isHexToken(const QString &text);
std::optional<QString> hexToken(const boost::json::value *value);
inline std::optional<QString> hexToken(const boost::json::object &parent, std::string_view key)
{
    return hexToken(member(parent, key));
}

} // namespace mjson

} // namespace vudar
