// What the Office text preview costs at its caps: a Word document and a workbook of 4 MiB (the XML
// parts at 256 KiB, the rest stored media) and a presentation that spends the whole inflate
// budget (four slide ids on one slide). Against a bare libzip read of the same parts in the same
// order and one QXmlStreamReader pass over each. Prints medians of several rounds and the ratios.

#include "core/documents/office_text_preview.h"
#include "support/median.h"
#include "support/office_packages.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QXmlStreamReader>

#include <cstdio>

using namespace vudar;
using namespace vudar::testing;

namespace {

constexpr int rounds = 15;
constexpr qsizetype partSize = 256 * 1024;
constexpr qsizetype packageCap = 4 * 1024 * 1024;

// Repeats `unit` (numbered by %1) inside `head`…`tail` and pads the root to exactly `size` bytes.
QByteArray partOf(const QByteArray &head, const QByteArray &tail, const QString &unit, qsizetype size, qsizetype rootNameEnd)
{
    QByteArray body = head;
    for (int i = 0;; ++i) {
        const QByteArray next = unit.arg(i).toUtf8();
        if (body.size() + next.size() + tail.size() + 16 > size)
            break;
        body += next;
    }
    body += tail;
    body.insert(rootNameEnd, paddingFor(body.size(), size));
    return body;
}

QByteArray media(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator random(7);
    random.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

// Fills the package up to the cap with one stored media file.
QByteArray atCap(QList<PackagePart> parts)
{
    parts.append({"media/image1.png", {}, false});
    const qsizetype without = zipPackage(parts).size();
    parts.last().data = media(packageCap - without);
    return zipPackage(parts);
}

QByteArray docx()
{
    const QByteArray document = partOf("<w:document xmlns:w=\"urn:w\"><w:body>", "</w:body></w:document>",
                                       QStringLiteral("<w:p><w:pPr><w:jc w:val=\"both\"/></w:pPr><w:r><w:rPr><w:b/></w:rPr>"
                                                      "<w:t xml:space=\"preserve\">Điều %1. Bên B cam kết bảo mật thông tin </w:t></w:r></w:p>"),
                                       partSize, 11);
    return atCap(docxParts(document));
}

QByteArray xlsx()
{
    const QByteArray sheet = partOf("<worksheet xmlns=\"urn:s\"><sheetData>", "</sheetData></worksheet>",
                                    QStringLiteral("<row r=\"%1\" spans=\"1:3\"><c r=\"A%1\" s=\"2\" t=\"s\"><v>%1</v></c>"
                                                   "<c r=\"B%1\" s=\"3\"><v>125000%1</v></c><c r=\"C%1\" s=\"4\"><f>B%1*2</f><v>1</v></c></row>"),
                                    partSize, 10);
    const QByteArray strings = partOf("<sst xmlns=\"urn:s\" count=\"2000\">", "</sst>",
                                      QStringLiteral("<si><t>Nhân viên bảo vệ ca đêm tại chi nhánh số %1, khu vực phía Nam, "
                                                     "theo hợp đồng dịch vụ năm</t></si>"),
                                      partSize, 4);
    QList<PackagePart> parts{{"xl/workbook.xml", "<workbook xmlns:r=\"urn:r\"><sheets><sheet name=\"A\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
                             {"xl/_rels/workbook.xml.rels",
                              "<Relationships><Relationship Id=\"rId1\" Type=\"urn:x/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
                             {"xl/sharedStrings.xml", strings},
                             {"xl/worksheets/sheet1.xml", sheet}};
    return atCap(parts);
}

QByteArray pptx()
{
    QList<PackagePart> parts = pptxParts({QByteArray()}, {1, 1, 1, 1});
    const qsizetype slideSize = (0xC0000 - parts[0].data.size() - parts[1].data.size()) / 4;
    // Little text, so that all four reads are pulled to the end.
    parts[2].data = partOf("<p:sld xmlns:p=\"urn:p\" xmlns:a=\"urn:a\"><p:cSld><p:spTree>", "</p:spTree></p:cSld></p:sld>",
                           QStringLiteral("<p:sp><p:nvSpPr><p:cNvPr id=\"%1\" name=\"Shape %1\" descr=\"Khung nội dung của trang trình bày\"/>"
                                          "</p:nvSpPr><p:txBody><a:p><a:r><a:rPr lang=\"vi-VN\" dirty=\"0\"/><a:t>Ý %1</a:t></a:r></a:p></p:txBody></p:sp>"),
                           slideSize, 6);
    return zipPackage(parts);
}

// The bare read: libzip opens the package and each part is read whole and passed through the reader.
qint64 bareRead(const QByteArray &package, const QList<QByteArray> &names)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = zip_source_buffer_create(package.constData(), zip_uint64_t(package.size()), 0, &error);
    zip_t *archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    qint64 tokens = 0;
    for (const QByteArray &name : names) {
        zip_stat_t stat;
        zip_stat(archive, name.constData(), 0, &stat);
        QByteArray bytes(qsizetype(stat.size), Qt::Uninitialized);
        zip_file_t *file = zip_fopen(archive, name.constData(), 0);
        zip_fread(file, bytes.data(), stat.size);
        zip_fclose(file);
        QXmlStreamReader reader(QString::fromUtf8(bytes));
        while (!reader.atEnd()) {
            reader.readNext();
            ++tokens;
        }
    }
    zip_close(archive);
    return tokens;
}

void measure(const char *label, const QByteArray &package, OfficePreviewKind kind, const QList<QByteArray> &names)
{
    qsizetype length = 0;
    const double preview = medianMs(rounds, [&] { length += officeTextPreview(package, kind).size(); });
    qint64 tokens = 0;
    const double bare = medianMs(rounds, [&] { tokens += bareRead(package, names); });
    std::printf("%s (%lld bytes): preview %.2f ms, bare libzip and reader %.2f ms, ratio %.2f (at most 1.5)%s\n", label,
                static_cast<long long>(package.size()), preview, bare, preview / bare, length > 0 && tokens > 0 ? "" : " [no output]");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    measure("docx at the cap", docx(), OfficePreviewKind::docx, {"word/document.xml"});
    measure("xlsx at the cap", xlsx(), OfficePreviewKind::xlsx,
            {"xl/workbook.xml", "xl/_rels/workbook.xml.rels", "xl/sharedStrings.xml", "xl/worksheets/sheet1.xml"});
    const QByteArray slide = "ppt/slides/slide1.xml";
    measure("pptx spending the budget", pptx(), OfficePreviewKind::pptx,
            {"ppt/presentation.xml", "ppt/_rels/presentation.xml.rels", slide, slide, slide, slide});
    return 0;
}
