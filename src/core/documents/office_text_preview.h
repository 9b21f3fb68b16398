#pragma once

// A short plain text of a Word, Excel or PowerPoint file from the server, read with a bounded
// package reader of its own: only a narrow, well-formed subset of ZIP and XML is accepted, every
// count and size is capped, and nothing is written anywhere.

#include "core/management/management_attachment.h"

#include <QByteArray>
#include <QString>
#include <qcorotask.h>

namespace vudar {

// The preview text: non-empty, trimmed, at most 24,000 UTF-16 code units. Throws
// rt::FormatException for every refusal, and for malformed UTF-8, deflate data or XML.
QString officeTextPreview(const QByteArray &bytes, OfficePreviewKind kind);

// The same on a worker thread with its own copy of the bytes; the failure is thrown here.
QCoro::Task<QString> officeTextPreviewInBackground(QByteArray bytes, OfficePreviewKind kind);

} // namespace vudar
