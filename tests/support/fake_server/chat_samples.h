// The sample files of the demo's chat: what each attachment id serves.
#pragma once

#include "support/fake_server/demo_server.h"

#include <QByteArray>
#include <QHash>
#include <QString>

namespace vudar::testing::demo {

inline constexpr int kSamplePhotoPng = 990001;
inline constexpr int kSamplePhotoJpeg = 990002;
inline constexpr int kSamplePdf = 990003;
inline constexpr int kSampleVoiceNote = 990004;
inline constexpr int kSampleCustomerPhoto = 990005;

struct SampleFile {
    QByteArray bytes;
    QByteArray mime;
};

// By attachment id. Throws std::runtime_error when a sample cannot be made or read.
QHash<QString, SampleFile> sampleFiles(const ServerOptions &options);

} // namespace vudar::testing::demo
