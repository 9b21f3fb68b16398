/*
 * Builds small office files in memory and finds their zip records. The docx, xlsx and pptx
 * functions turn texts into a list of parts with just enough XML around them, and zipPackage()
 * writes that list in its order. PackageLayout then reads the finished bytes to give the offsets
 * at which put16() and put32() can change a field.
 */
#pragma once

// Office packages written with libzip, for the preview's tests and benchmark, and the offsets
// of their records so that a test can patch a package byte by byte. Link libzip to use it.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <zip.h>

#include <stdexcept>

namespace vudar::testing {

struct PackagePart {
    QByteArray name;
    QByteArray data;
    bool deflate = true;
};

inline QByteArray zipPackage(const QList<PackagePart> &parts, const QByteArray &comment = {})
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!buffer)
        throw std::runtime_error("libzip buffer");
    // The archive takes over one reference and drops it in zip_close(). This second one keeps the
    // buffer alive so that the written bytes can be read back below.
    zip_source_keep(buffer);
    zip_t *archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!archive)
        throw std::runtime_error("libzip open");
    for (const PackagePart &part : parts) {
        // libzip does not copy the data here and reads it only in zip_close(), so `parts` must
        // stay unchanged until then.
        zip_source_t *source = zip_source_buffer(archive, part.data.constData(), zip_uint64_t(part.data.size()), 0);
        const zip_int64_t index = zip_file_add(archive, part.name.constData(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0)
            throw std::runtime_error(zip_strerror(archive));
        zip_set_file_compression(archive, zip_uint64_t(index), part.deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
    }
    if (!comment.isEmpty())
        zip_set_archive_comment(archive, comment.constData(), zip_uint16_t(comment.size()));
    // The archive is compressed and written into the buffer here; before this call there is
    // nothing to read back.
    if (zip_close(archive) != 0)
        throw std::runtime_error("libzip close");
    QByteArray bytes;
    if (zip_source_open(buffer) == 0) {
        // Seeking to the end gives the size to allocate. When the buffer cannot be opened, the
        // result stays empty.
        zip_source_seek(buffer, 0, SEEK_END);
        bytes.resize(qsizetype(zip_source_tell(buffer)));
        zip_source_seek(buffer, 0, SEEK_SET);
        zip_source_read(buffer, bytes.data(), zip_uint64_t(bytes.size()));
        zip_source_close(buffer);
    }
    zip_source_free(buffer);
    return bytes;
}

inline quint32 get16(const QByteArray &b, qsizetype at)
{
    // Zip fields are little-endian: bytes 34 12 give 0x1234. The uchar cast keeps a byte above
    // 0x7F from being sign-extended over the higher bits. Both bytes must lie inside `b`.
    return quint32(uchar(b[at])) | quint32(uchar(b[at + 1])) << 8;
}
inline quint32 get32(const QByteArray &b, qsizetype at)
{
    return get16(b, at) | get16(b, at + 2) << 16;
}
inline void put16(QByteArray &b, qsizetype at, quint32 v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char((v >> 8) & 0xFF);
}
inline void put32(QByteArray &b, qsizetype at, quint32 v)
{
    // Low half first, to match get32(): 0x12345678 is stored as 78 56 34 12.
    put16(b, at, v & 0xFFFF);
    put16(b, at + 2, v >> 16);
}

// Where the records of a package without a comment lie.
struct PackageLayout {
    qsizetype end = 0;              // the end-of-central-directory record
    QList<qsizetype> central;       // each entry's central header
    QList<qsizetype> local;         // each entry's local header
    QList<qsizetype> data;          // each entry's data

    // Walks the central directory, so the three lists share one index, in the order the parts were
    // written. `b` must hold an end record.
    explicit PackageLayout(const QByteArray &b)
    {
        // Searched from the back, because the record closes the package and the same four bytes
        // could also turn up in an entry's data.
        end = b.lastIndexOf(QByteArrayLiteral("PK\x05\x06"));
        // The end record holds the start of the central directory at offset 16 and the number of
        // entries at offset 10.
        qsizetype p = get32(b, end + 16);
        for (quint32 i = 0; i < get16(b, end + 10); ++i) {
            central.append(p);
            const qsizetype at = get32(b, p + 42);
            local.append(at);
            // The data follows the 30 fixed bytes, the name and the extra field. With a header at
            // 0, the 17-byte name word/document.xml and no extra field, it starts at 47. The
            // lengths come from the local header, as its extra field may differ from the central
            // one.
            data.append(at + 30 + get16(b, at + 26) + get16(b, at + 28));
            // A central header is 46 fixed bytes plus name, extra field and comment, each of its
            // own length.
            p += 46 + get16(b, p + 28) + get16(b, p + 30) + get16(b, p + 32);
        }
    }
};

inline QByteArray escaped(const QString &text)
{
    return text.toHtmlEscaped().toUtf8();
}

// `padding` lands inside the root's start tag, so it must be empty or an attribute with a leading
// space, as paddingFor() gives.
inline QByteArray wordDocument(const QStringList &paragraphs, const QByteArray &padding = {})
{
    QByteArray xml = "<w:document xmlns:w=\"urn:w\"" + padding + "><w:body>";
    for (const QString &p : paragraphs)
        xml += "<w:p><w:r><w:t>" + escaped(p) + "</w:t></w:r></w:p>";
    return xml + "</w:body></w:document>";
}

inline QList<PackagePart> docxParts(const QByteArray &document, bool deflate = true)
{
    return {{"[Content_Types].xml", "<Types/>", deflate}, {"word/document.xml", document, deflate}};
}

// Sheets as (name, state, body xml); sheet i is worksheets/sheet{i + 1}.xml with the id rId{i + 1}.
struct Sheet {
    // Empty leaves the attribute out of the workbook.
    QByteArray state;
    // Goes into sheetData as it is, so the caller escapes any text in it.
    QByteArray body;
};

inline QList<PackagePart> xlsxParts(const QList<Sheet> &sheets, const QStringList &shared, bool deflate = true)
{
    QByteArray workbook = "<workbook xmlns:r=\"urn:r\"><sheets>";
    QByteArray rels = "<Relationships>";
    QList<PackagePart> parts;
    for (int i = 0; i < sheets.size(); ++i) {
        const QByteArray n = QByteArray::number(i + 1);
        workbook += "<sheet name=\"S" + n + "\" sheetId=\"" + n + "\"" +
                    (sheets[i].state.isEmpty() ? QByteArray() : " state=\"" + sheets[i].state + "\"") + " r:id=\"rId" + n + "\"/>";
        rels += "<Relationship Id=\"rId" + n + "\" Type=\"urn:x/worksheet\" Target=\"worksheets/sheet" + n + ".xml\"/>";
        parts.append({"xl/worksheets/sheet" + n + ".xml", "<worksheet><sheetData>" + sheets[i].body + "</sheetData></worksheet>", deflate});
    }
    workbook += "</sheets></workbook>";
    rels += "</Relationships>";
    // Prepended after the sheets are built, relationships first and workbook second, so the
    // package begins with the workbook, then its relationships, then the sheets.
    parts.prepend({"xl/_rels/workbook.xml.rels", rels, deflate});
    parts.prepend({"xl/workbook.xml", workbook, deflate});
    // With no shared strings the part is missing altogether rather than empty. A string's index is
    // its position in `shared`.
    if (!shared.isEmpty()) {
        QByteArray sst = "<sst>";
        for (const QString &s : shared)
            sst += "<si><t>" + escaped(s) + "</t></si>";
        parts.append({"xl/sharedStrings.xml", sst + "</sst>", deflate});
    }
    return parts;
}

inline QByteArray slideXml(const QStringList &paragraphs, bool shown = true, const QByteArray &padding = {})
{
    QByteArray xml = QByteArray("<p:sld xmlns:p=\"urn:p\" xmlns:a=\"urn:a\"") + (shown ? "" : " show=\"0\"") + padding + "><p:cSld>";
    for (const QString &p : paragraphs)
        xml += "<a:p><a:r><a:t>" + escaped(p) + "</a:t></a:r></a:p>";
    return xml + "</p:cSld></p:sld>";
}

// Each slide id names a slide file number: {1, 1, 1, 1} shows one slide four times.
inline QList<PackagePart> pptxParts(const QList<QByteArray> &slides, const QList<int> &order = {}, bool deflate = true)
{
    QList<int> ids = order;
    // No order given means every slide once, in file order.
    if (ids.isEmpty()) {
        for (int i = 0; i < slides.size(); ++i)
            ids.append(i + 1);
    }
    QByteArray presentation = "<p:presentation xmlns:p=\"urn:p\" xmlns:r=\"urn:r\"><p:sldIdLst>";
    QByteArray rels = "<Relationships>";
    for (int i = 0; i < ids.size(); ++i) {
        const QByteArray n = QByteArray::number(i + 1);
        presentation += "<p:sldId id=\"" + QByteArray::number(256 + i) + "\" r:id=\"rId" + n + "\"/>";
        // The relationship is numbered by position and its target by `ids`: the order {2, 1} makes
        // rId1 lead to slide2.xml. Repeated slides thus still get distinct ids.
        rels += "<Relationship Id=\"rId" + n + "\" Type=\"urn:x/slide\" Target=\"slides/slide" + QByteArray::number(ids[i]) + ".xml\"/>";
    }
    presentation += "</p:sldIdLst></p:presentation>";
    rels += "</Relationships>";
    QList<PackagePart> parts{{"ppt/presentation.xml", presentation, deflate}, {"ppt/_rels/presentation.xml.rels", rels, deflate}};
    // Every slide is written, even one that `order` does not name.
    for (int i = 0; i < slides.size(); ++i)
        parts.append({"ppt/slides/slide" + QByteArray::number(i + 1) + ".xml", slides[i], deflate});
    return parts;
}

// An attribute that brings the element's part to exactly `size` bytes.
inline QByteArray paddingFor(qsizetype partSize, qsizetype size)
{
    // sizeof counts the closing zero, hence the - 1: the empty attribute takes 7 bytes. For a part
    // of 60 bytes and a size of 100, room is 33, and 60 + 7 + 33 = 100. `partSize` is measured
    // without padding, and `size` must be at least 7 more.
    const qsizetype room = size - partSize - qsizetype(sizeof(" pad=\"\"") - 1);
    return " pad=\"" + QByteArray(room, 'x') + "\"";
}

} // namespace vudar::testing
