#pragma once

// The record editor's fixed rules: which fields each module and mode shows, how each is
// presented (date, lines, length, keyboard), what each refuses, and how a stored date is read.

#include "core/management/management_module.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace vudar {

enum class ManagementEditorMode { create, edit, supportReply, supportCreate };

struct ManagementEditorFieldSpec {
    QString key;
    QString label;
};

struct ManagementFieldMapInput {
    ManagementModule module = ManagementModule::officers;
    ManagementEditorMode mode = ManagementEditorMode::create;
    bool internalNote = false;
    bool officerWorkFields = false;
    bool officerContactFields = false;
    bool officerProfileFields = false;
    bool customerOptions = false;
    // An officer's own code that was not issued by the system.
    bool editableOfficerCode = false;
    bool vendor = false;
};

// The ordered field map of a module and mode.
QList<ManagementEditorFieldSpec> managementEditorFields(const ManagementFieldMapInput &input);

namespace editorField {
bool isDate(const QString &key);
bool isMultiLine(const QString &key);
int minimumLines(const QString &key);
// No limit: 0.
int maximumLength(const QString &key);
// Qt::InputMethodHints for the key's keyboard.
int inputHints(const QString &key);
// The officer's first fields; the others fold under "Thông tin bổ sung".
bool isMainOfficerField(const QString &key);
// "OFF-" and 32 hexadecimal digits, any case.
bool isGeneratedOfficerCode(const QString &code);
// A stored date as an ISO date or date-time (its date part), none when unreadable.
std::optional<QDate> storedDate(const QString &value);
QString display(const QDate &day);
// Strictly "dd/MM/yyyy".
std::optional<QDate> fromDisplay(const QString &text);
QString wire(const QDate &day);
} // namespace editorField

struct ManagementFieldRuleInput {
    ManagementModule module = ManagementModule::officers;
    bool creatingOfficer = false;
    bool note = false;
};

// The message of a field's text that is refused, none when it is accepted.
std::optional<QString> validateManagementField(const QString &key, const QString &text, const ManagementFieldRuleInput &input);

// The account section's checks.
std::optional<QString> validateAccountUsername(const QString &text);

} // namespace vudar
