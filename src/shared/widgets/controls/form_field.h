#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace vudar::widgets {

// One input of a form: its text, the validator that checks it on save, and the message the last
// check gave. The owning state holds it, so the text is read and wiped where the logic is; the
// view (FormTextField) only mirrors it.
class FormField : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Held by a form's state")
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)

public:
    // The message for a text that is refused, nothing for one that is accepted.
    using Validator = std::function<std::optional<QString>(const QString &text)>;

    explicit FormField(QObject *parent = nullptr) : QObject(parent) {}
    ~FormField() override { wipe(); }

    QString text() const { return m_text; }
    void setText(const QString &text);
    QString error() const { return m_error; }
    void setValidator(Validator validator) { m_validator = std::move(validator); }

    // Runs the validator and shows its message; true when the text is accepted.
    bool validate();
    // Empties the input; the old characters are overwritten first, so a secret typed there does
    // not stay in this buffer.
    Q_INVOKABLE void clear();
    bool isEmpty() const { return m_text.isEmpty(); }

signals:
    void textChanged();
    void errorChanged();

private:
    void wipe();

    QString m_text;
    QString m_error;
    Validator m_validator;
};

} // namespace vudar::widgets
