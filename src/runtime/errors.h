#pragma once

#include <QString>
#include <QByteArray>
#include <exception>

namespace vudar::rt {

// Base of the runtime's failures: a message for developers or, where a screen shows it, the user.
class Exception : public std::exception {
public:
    explicit Exception(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// Input that does not have the expected form.
class FormatException : public Exception {
public:
    using Exception::Exception;
};

// A value of the wrong type where a record expected another (a list where a map belongs).
class TypeError : public Exception {
public:
    using Exception::Exception;
};

// An operation called while the object is not in a state that allows it.
class StateError : public Exception {
public:
    using Exception::Exception;
};

// A wait that ran out of time (rt::withTimeout).
class TimeoutException : public Exception {
public:
    explicit TimeoutException(QString message = QStringLiteral("Timed out")) : Exception(std::move(message)) {}
};

} // namespace vudar::rt
