/*
 * Draws one page of a PDF held in memory and answers with the encoded image and the page count.
 * The channel handler checks the arguments and runs renderPdfPage on a worker thread, so parsing
 * and drawing do not block the caller's thread. A result of nullopt, whatever its cause, becomes
 * the single error "render_failed".
 */
#include "plugins/management_pdf_channel.h"

#include "runtime/method_channel.h"

#include <QBuffer>
#include <QCoroFuture>
#include <QVariantMap>
#include <QtConcurrent/QtConcurrentRun>
#include <poppler-qt6.h>

namespace vudar::plugins {

namespace {

constexpr qint64 maxImageBytes = 2 * 1024 * 1024;
// Sharp enough to read a scanned form on a desktop screen.
constexpr double longestSide = 1800;

QByteArray encode(const QImage &image, const char *format, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return bytes;
}

QCoro::Task<QVariant> handle(QString method, QVariant arguments)
{
    if (method != u"renderPage")
        throw rt::MissingPluginException::forMethod(method, QStringLiteral("vn.zoviri.vudar/management_pdf"));
    const QVariantMap map = arguments.toMap();
    const QVariant bytes = map.value(QStringLiteral("bytes"));
    const QVariant page = map.value(QStringLiteral("page"));
    if (bytes.typeId() != QMetaType::QByteArray || !page.canConvert<int>())
        throw rt::PlatformException(QStringLiteral("bad_arguments"), QStringLiteral("bytes and page are required"));
    const QByteArray file = bytes.toByteArray();
    const int index = page.toInt();
    // The lambda captures copies, so the worker never refers to the coroutine's locals.
    QFuture<std::optional<RenderedPdfPage>> drawing = QtConcurrent::run([file, index] { return renderPdfPage(file, index); });
    const std::optional<RenderedPdfPage> rendered = co_await drawing;
    if (!rendered)
        throw rt::PlatformException(QStringLiteral("render_failed"), QStringLiteral("the page could not be drawn"));
    co_return QVariantMap{{QStringLiteral("image"), rendered->image}, {QStringLiteral("pages"), rendered->pages}};
}

} // namespace

std::optional<RenderedPdfPage> renderPdfPage(const QByteArray &bytes, int page)
{
    std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(bytes);
    // Pages count from zero: a three-page document accepts 0 to 2. A document that still needs a
    // password is refused.
    if (!document || document->isLocked() || page < 0 || page >= document->numPages())
        return std::nullopt;
    document->setRenderHint(Poppler::Document::Antialiasing);
    document->setRenderHint(Poppler::Document::TextAntialiasing);
    std::unique_ptr<Poppler::Page> p = document->page(page);
    if (!p)
        return std::nullopt;
    const QSizeF points = p->pageSizeF();
    const double longest = std::max(points.width(), points.height());
    if (longest <= 0)
        return std::nullopt;
    // Page size is in points, 72 to the inch. A page 842 points long would allow about 154 dpi and
    // is held to 144, giving some 1684 pixels; one of 1800 points gets 72 dpi and exactly 1800
    // pixels.
    double dpi = std::min(144.0, longestSide * 72 / longest);
    // Each retry draws the page again at 0.7 of the resolution: from 144 dpi the attempts are 144,
    // 100.8, about 70.6 and about 49.4.
    for (int attempt = 0; attempt < 4; ++attempt, dpi *= 0.7) {
        const QImage image = p->renderToImage(dpi, dpi);
        if (image.isNull())
            return std::nullopt;
        QByteArray encoded = encode(image, "PNG", -1);
        // PNG is lossless and tried first; JPEG is used only when the PNG is over the limit. JPEG
        // has no alpha channel, hence the conversion to RGB32.
        if (encoded.size() > maxImageBytes)
            encoded = encode(image.convertToFormat(QImage::Format_RGB32), "JPEG", 85);
        // An empty result means the encoding failed; like an oversized one, it leads to the next,
        // smaller attempt.
        if (!encoded.isEmpty() && encoded.size() <= maxImageBytes)
            return RenderedPdfPage{std::move(encoded), document->numPages()};
    }
    return std::nullopt;
}

void registerManagementPdfChannel()
{
    rt::ChannelRegistry::instance().setHandler(QStringLiteral("vn.zoviri.vudar/management_pdf"), handle);
}

} // namespace vudar::plugins
