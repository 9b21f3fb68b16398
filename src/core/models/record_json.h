#pragma once

// Field helpers shared by the inbox and lead records. Internal to core/models.

#include <QDateTime>
#include <QString>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace vudar::record {

// A member that is there and not null; nullptr otherwise.
const boost::json::value *present(const boost::json::object &map, std::string_view key);
// The first of the keys, in order, whose value is present.
const boost::json::value *firstOf(const boost::json::object &map, std::initializer_list<std::string_view> keys);

// The value's text: a text as it is, anything else in its text form; nothing for a missing or
// null value.
std::optional<QString> text(const boost::json::value *value);
QString textOr(const boost::json::value *value, const QString &fallback);
// A text that is not blank, trimmed; nothing for anything else.
std::optional<QString> nonBlankText(const boost::json::value *value);
// The first of the keys whose value is a text that is not blank, trimmed.
std::optional<QString> firstNonBlankText(const boost::json::object &map, std::initializer_list<std::string_view> keys);

// The value's text read as integer text (the lenient integer reader's rules); nothing when it is not one.
std::optional<qint64> integerText(const boost::json::value *value);

boost::json::string jsonString(const QString &text);
boost::json::value jsonText(const std::optional<QString> &text);
// UTC ISO-8601 with milliseconds; null when absent.
boost::json::value jsonTime(const std::optional<QDateTime> &time);
boost::json::value jsonTime(const QDateTime &time);

// Sets the key only when the field is there.
void putWhenPresent(boost::json::object &map, std::string_view key, const std::optional<QString> &text);
void putWhenPresent(boost::json::object &map, std::string_view key, const std::optional<qint64> &number);

// Where a record writes its fields, in order: ObjectOut builds the JSON object, TextOut appends
// the text that boost::json::serialize gives for that same object, without building it. A record
// written once through a template over both keeps the two forms from drifting apart.
class ObjectOut {
public:
    void text(std::string_view key, const QString &value) { m_map[key] = jsonString(value); }
    // Null when absent.
    void text(std::string_view key, const std::optional<QString> &value) { m_map[key] = jsonText(value); }
    void textWhenPresent(std::string_view key, const std::optional<QString> &value) { putWhenPresent(m_map, key, value); }
    void integer(std::string_view key, qint64 value) { m_map[key] = value; }
    void boolean(std::string_view key, bool value) { m_map[key] = value; }
    // UTC text; null when absent or invalid.
    void time(std::string_view key, const std::optional<QDateTime> &value) { m_map[key] = jsonTime(value); }
    template <typename Fill>
    void object(std::string_view key, Fill fill)
    {
        ObjectOut inner;
        fill(inner);
        m_map[key] = std::move(inner.m_map);
    }

    boost::json::object take() { return std::move(m_map); }

private:
    boost::json::object m_map;
};

class TextOut {
public:
    TextOut()
    {
        // A conversation of a page takes a little over 1 KiB.
        m_text.reserve(2048);
        m_text += '{';
    }

    void text(std::string_view key, const QString &value);
    void text(std::string_view key, const std::optional<QString> &value);
    void textWhenPresent(std::string_view key, const std::optional<QString> &value);
    void integer(std::string_view key, qint64 value);
    void boolean(std::string_view key, bool value);
    void time(std::string_view key, const std::optional<QDateTime> &value);
    template <typename Fill>
    void object(std::string_view key, Fill fill)
    {
        this->key(key);
        m_text += '{';
        m_first = true;
        fill(*this);
        m_text += '}';
        m_first = false;
    }

    std::string take();

private:
    void key(std::string_view key);

    std::string m_text;
    bool m_first = true;
};

} // namespace vudar::record
