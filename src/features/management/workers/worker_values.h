#pragma once

// How the worker screens read the ERP's loosely typed worker maps: texts, lists of objects,
// objects, section lists and dates, and which failure of a load is a refusal.

#include <QList>
#include <QString>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <exception>

namespace vudar {

// The value's text form, trimmed: a number as written, a boolean as "true" or "false"; empty for
// an absent value, null, a list or an object.
QString workerText(const boost::json::value *value);
inline QString workerText(const boost::json::object &map, std::string_view key) { return workerText(map.if_contains(key)); }
// The objects of a list, in order; nothing for a value that is no list.
QList<const boost::json::object *> workerRows(const boost::json::value *value);
// The object itself, or an empty one.
const boost::json::object &workerRecord(const boost::json::value *value);
// The value is a list that holds the key.
bool workerHasSection(const boost::json::value *value, const QString &key);
// A worker date as shown: "yyyy-MM-dd" turned to "dd/MM/yyyy" without any range check, the zero
// date empty, a server time in Vietnam's "dd/MM/yyyy HH:mm", any other text unchanged.
QString workerDate(const QString &text);
// The record sections a worker detail may list, in this order.
struct WorkerSection {
    const char *key;
    const char *title;
};
const QList<WorkerSection> &workerSections();
QString workerSectionTitle(const QString &key);

// A failure of a worker load that shows the lock instead of a retry: 401, 403 or 404.
bool workerLoadLocked(const std::exception_ptr &error);

} // namespace vudar
