#include "core/storage/key_value_preferences.h"

#include "runtime/errors.h"

#include <QSettings>
#include <QVariant>

namespace vudar {

namespace {

class SettingsPreferences final : public KeyValuePreferences {
public:
    std::optional<QStringList> stringList(const QString &key) override
    {
        const QVariant value = settings().value(key);
        if (value.typeId() != QMetaType::QStringList && value.typeId() != QMetaType::QString
            && value.typeId() != QMetaType::QVariantList)
            return std::nullopt;
        return value.toStringList();
    }

    void setStringList(const QString &key, const QStringList &value) override
    {
        QSettings &s = settings();
        s.setValue(key, value);
        s.sync();
        if (s.status() != QSettings::NoError)
            throw rt::StateError(QStringLiteral("The preferences could not be written"));
    }

private:
    static QSettings &settings()
    {
        static QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("zoviri"),
                                  QStringLiteral("vudar"));
        return settings;
    }
};

} // namespace

std::shared_ptr<KeyValuePreferences> KeyValuePreferences::platform()
{
    static const std::shared_ptr<KeyValuePreferences> preferences = std::make_shared<SettingsPreferences>();
    return preferences;
}

std::optional<QStringList> InMemoryPreferences::stringList(const QString &key)
{
    if (!m_values.contains(key))
        return std::nullopt;
    return m_values.value(key);
}

void InMemoryPreferences::setStringList(const QString &key, const QStringList &value)
{
    if (m_writesFail)
        throw rt::StateError(QStringLiteral("The preferences could not be written"));
    m_values.insert(key, value);
}

} // namespace vudar
