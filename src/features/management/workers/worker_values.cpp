/*
 * Turns loosely typed JSON values into texts, rows, records and dates, giving an empty result for
 * a missing value or a wrong type. The row and record readers return pointers and references into
 * the caller's JSON, so that JSON must stay alive and unchanged while they are in use. A fixed
 * table supplies the section titles, and workerLoadLocked sorts load failures for the screens.
 */
#include "features/management/workers/worker_values.h"

#include "core/management/management_scope.h"
#include "core/network/api_failure.h"
#include "core/utils/vietnam_time.h"

#include <QRegularExpression>

namespace vudar {

namespace json = boost::json;

QString workerText(const json::value *value)
{
    if (!value)
        return {};
    switch (value->kind()) {
    case json::kind::string:
        return QString::fromUtf8(value->get_string().data(), qsizetype(value->get_string().size())).trimmed();
    case json::kind::int64:
        return QString::number(value->get_int64());
    case json::kind::uint64:
        return QString::number(value->get_uint64());
    case json::kind::double_:
        return QString::number(value->get_double(), 'g', 17);
    case json::kind::bool_:
        return value->get_bool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return {};
    }
}

QList<const json::object *> workerRows(const json::value *value)
{
    QList<const json::object *> rows;
    if (!value || !value->is_array())
        return rows;
    // Entries that are not objects are skipped, so a row's position in the result may differ from
    // its index in the JSON list.
    for (const json::value &entry : value->get_array()) {
        if (entry.is_object())
            rows.push_back(&entry.get_object());
    }
    return rows;
}

const json::object &workerRecord(const json::value *value)
{
    // Static, so that the reference returned for a missing record stays valid after the call.
    static const json::object empty;
    return value && value->is_object() ? value->get_object() : empty;
}

bool workerHasSection(const json::value *value, const QString &key)
{
    if (!value || !value->is_array())
        return false;
    // Converted once to UTF-8, the encoding of the JSON strings, before the loop.
    const std::string wanted = key.toStdString();
    for (const json::value &entry : value->get_array()) {
        if (entry.is_string() && entry.get_string() == wanted)
            return true;
    }
    return false;
}

QString workerDate(const QString &value)
{
    const QString text = value.trimmed();
    if (text == u"0000-00-00")
        return {};
    static const QRegularExpression day(QStringLiteral("^([0-9]{4})-([0-9]{2})-([0-9]{2})$"));
    // The shape alone is tested: "2024-03-05" gives "05/03/2024", and "2024-13-45" gives
    // "45/13/2024".
    const QRegularExpressionMatch m = day.match(text);
    if (m.hasMatch())
        return m.captured(3) + u'/' + m.captured(2) + u'/' + m.captured(1);
    return VietnamTime::formatApi(text, text);
}

const QList<WorkerSection> &workerSections()
{
    static const QList<WorkerSection> sections{
        {"information", "Thông tin cá nhân"},
        {"recruitment", "Tuyển dụng"},
        {"changes", "Yêu cầu thay đổi"},
        {"coordination", "Điều phối"},
        {"profile", "Người thân và tài khoản ngân hàng"},
        {"documents", "Giấy tờ và ảnh định danh"},
        {"employment", "Lịch sử làm việc"},
        {"contracts", "Hợp đồng lao động"},
        {"attendance", "Chấm công lao động"},
        {"timeline", "Lịch sử nghỉ"},
        {"activity", "Nhật ký hồ sơ"},
        {"income", "Thu nhập"},
        {"salary", "Lương"},
        {"insurance", "Bảo hiểm"},
        {"rewards", "Đồng phục"},
    };
    return sections;
}

QString workerSectionTitle(const QString &key)
{
    for (const WorkerSection &section : workerSections()) {
        if (key == QLatin1StringView(section.key))
            return QString::fromUtf8(section.title);
    }
    // An unknown key has an empty title.
    return {};
}

bool workerLoadLocked(const std::exception_ptr &error)
{
    if (!error)
        return false;
    try {
        // Rethrowing is how the type behind an exception_ptr is learned; a failure that is no
        // ApiFailure does not lock.
        std::rethrow_exception(error);
    } catch (const ApiFailure &failure) {
        return isManagementAccessDenied(failure);
    } catch (...) {
        return false;
    }
}

} // namespace vudar
