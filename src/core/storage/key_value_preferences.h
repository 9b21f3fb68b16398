#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace vudar {

// Small, non-secret values that outlive the process (the list of alerts already shown). Never
// for tokens or anything identifying a session in clear.
class KeyValuePreferences {
public:
    virtual ~KeyValuePreferences() = default;
    // None for a missing value or one that is not a list of texts.
    virtual std::optional<QStringList> stringList(const QString &key) = 0;
    virtual void setStringList(const QString &key, const QStringList &value) = 0;

    // The user's preferences file of this application.
    static std::shared_ptr<KeyValuePreferences> platform();
};

class InMemoryPreferences final : public KeyValuePreferences {
public:
    std::optional<QStringList> stringList(const QString &key) override;
    void setStringList(const QString &key, const QStringList &value) override;

    // Makes every write fail, for tests of the callers.
    void setWritesFail(bool fail) { m_writesFail = fail; }

private:
    QMap<QString, QStringList> m_values;
    bool m_writesFail = false;
};

} // namespace vudar
