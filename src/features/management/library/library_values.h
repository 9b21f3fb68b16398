#pragma once

// What the library's forms read from the ERP's lenient form answers and hand to their lists of
// choices, in one place.

#include <QObject>
#include <QString>
#include <QVariant>
#include <boost/json/object.hpp>

#include <optional>
#include <string_view>

namespace vudar {

// A value as it was received, as text: a string as it is, a number or a boolean as written;
// empty for none, a list or a map.
QString libraryText(const boost::json::value *value);
// A choice of a drop-down: { value, text }.
QVariantMap libraryOption(const QVariant &value, const QString &text);
// The choices of a map from key to label, in the answer's order.
QVariantList libraryOptionsOf(const boost::json::object &labels);
// The choices of the rows' `id` and `name`, after an optional first one.
QVariantList libraryRowOptions(const QList<const boost::json::object *> &rows);
// The index of the choice with this value; -1 for none.
int libraryOptionIndex(const QVariantList &options, const QVariant &value);
// The page `state` stands on closes with `result`.
void closeLibraryPage(QObject *state, const QVariant &result);

} // namespace vudar
