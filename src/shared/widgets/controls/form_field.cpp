/*
 * Holds a field's text and validation error, signalling only real changes. Old text is overwritten
 * where possible before it is released.
 */
#include "shared/widgets/controls/form_field.h"

namespace vudar::widgets {

void FormField::setText(const QString &text)
{
    if (m_text == text)
        return;
    wipe();
    m_text = text;
    emit textChanged();
}

bool FormField::validate()
{
    const std::optional<QString> message = m_validator ? m_validator(m_text) : std::nullopt;
    const QString error = message.value_or(QString());
    if (error != m_error) {
        m_error = error;
        emit errorChanged();
    }
    // Validity follows the presence of a message, not its content: an empty message still fails.
    return !message;
}

void FormField::clear()
{
    // Read before wipe(), which empties the text.
    const bool had = !m_text.isEmpty();
    wipe();
    if (had)
        emit textChanged();
    if (!m_error.isEmpty()) {
        m_error.clear();
        emit errorChanged();
    }
}

void FormField::wipe()
{
    // Only a buffer no one else shares can be overwritten in place.
    if (!m_text.isEmpty() && m_text.isDetached())
        m_text.fill(QChar(u'0'));
    m_text = QString();
}

} // namespace vudar::widgets
