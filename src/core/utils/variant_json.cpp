/*
 * Converts between QVariant trees and JSON trees, one function for each direction, both recursing
 * through maps and lists down to the single values. The kind of a value decides its form on the
 * other side, so integers, reals and texts keep their kind both ways.
 */
#include "core/utils/variant_json.h"

#include <QVariantList>
#include <QVariantMap>
#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

namespace vudar {

namespace json = boost::json;

json::value jsonFromVariant(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QVariantMap: {
        json::object map;
        const QVariantMap source = value.toMap();
        for (auto it = source.cbegin(); it != source.cend(); ++it)
            map[it.key().toStdString()] = jsonFromVariant(it.value());
        return map;
    }
    // A string list has no case of its own: toList() turns it into a list of text variants, which
    // then recurse as texts.
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        json::array list;
        for (const QVariant &item : value.toList())
            list.push_back(jsonFromVariant(item));
        return list;
    }
    case QMetaType::QString:
        return json::string(value.toString().toStdString());
    case QMetaType::QByteArray:
        return json::string(value.toByteArray().toStdString());
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Long:
        return value.toLongLong();
    // Unsigned types stay apart from the signed ones, so that a value above the largest qint64
    // does not turn negative.
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::ULong:
        return value.toULongLong();
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    // An invalid QVariant ends here too and becomes JSON null.
    default:
        return nullptr;
    }
}

QVariant variantFromJson(const json::value &value)
{
    switch (value.kind()) {
    case json::kind::object: {
        QVariantMap map;
        // QVariantMap sorts by key, so the member order of the JSON object is not kept.
        for (const auto &member : value.get_object())
            map.insert(QString::fromUtf8(member.key().data(), qsizetype(member.key().size())), variantFromJson(member.value()));
        return map;
    }
    case json::kind::array: {
        QVariantList list;
        for (const json::value &item : value.get_array())
            list.append(variantFromJson(item));
        return list;
    }
    case json::kind::string:
        return QString::fromUtf8(value.get_string().data(), qsizetype(value.get_string().size()));
    case json::kind::bool_:
        return value.get_bool();
    case json::kind::int64:
        return qint64(value.get_int64());
    case json::kind::uint64:
        return quint64(value.get_uint64());
    case json::kind::double_:
        return value.get_double();
    case json::kind::null:
        break;
    }
    // A valid variant holding nullptr, not an invalid QVariant; jsonFromVariant turns it back into
    // null through its default case.
    return QVariant::fromValue(nullptr);
}

} // namespace vudar
