#pragma once

#include <QByteArray>
#include <QImage>

#include <optional>

namespace vudar::plugins {

// The native side of "vn.zoviri.vudar/management_pdf": "renderPage" takes the whole file
// ("bytes") and a zero-based "page", and answers the page as an encoded picture ("image", at most
// 2 MiB) with the document's page count ("pages"). Pages are drawn with Poppler off the UI thread.
void registerManagementPdfChannel();

struct RenderedPdfPage {
    QByteArray image;
    int pages = 0;
};

// Nothing for a file Poppler cannot read or a page it does not have.
std::optional<RenderedPdfPage> renderPdfPage(const QByteArray &bytes, int page);

} // namespace vudar::plugins
