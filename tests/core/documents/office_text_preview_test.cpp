/*
 * Builds small Office packages in memory, damages chosen bytes of them, and checks what
 * officeTextPreview returns or refuses. The helpers produce XML or whole packages; PackageLayout
 * gives the offsets of the directory entries, local headers, data and end record, so that a row
 * can change a single field. The rows of preview_data follow the order of reading: directory,
 * part, XML, and then what is particular to workbooks and presentations. As an earlier check hides
 * a later one, a damaged package has to be valid up to the point it tests. Random damage and the
 * background variant come last.
 */
#include "core/documents/office_text_preview.h"
#include "runtime/errors.h"
#include "support/office_packages.h"
#include "support/wait_for_task.h"

#include <QtTest>

#include <functional>
#include <random>

using namespace vudar;
using namespace vudar::testing;

// Lets the enum be a column type for addColumn and QFETCH. The macro has to stand outside any
// namespace, hence the qualified name.
Q_DECLARE_METATYPE(vudar::OfficePreviewKind)

namespace {

// Any message: the decoder's or the XML reader's own.
const QString anyError = QStringLiteral("*");

// Builds a word package from plain paragraphs, compressed unless told otherwise. Rows pass false
// when the size rules for stored parts matter.
QByteArray docx(const QStringList &paragraphs, bool deflate = true)
{
    return zipPackage(docxParts(wordDocument(paragraphs), deflate));
}

// Takes the document's XML as it is, so that rows can supply malformed, deep or oversized markup.
QByteArray docxWithDocument(const QByteArray &document, bool deflate = true)
{
    return zipPackage(docxParts(document, deflate));
}

// The base package patched: the first entry is "[Content_Types].xml", the second the document.
QByteArray patched(const std::function<void(QByteArray &, const PackageLayout &)> &patch, bool deflate = true)
{
    // The layout is taken before the patch runs, so its offsets describe the undamaged package. A
    // patch may overwrite bytes or append to the end, but inserting earlier would shift every
    // later offset.
    QByteArray bytes = docx({QStringLiteral("Xin chào")}, deflate);
    const PackageLayout layout(bytes);
    patch(bytes, layout);
    return bytes;
}

// Gives a document with exactly `depth` elements open at its deepest point, where `inner` is
// placed.
QByteArray nested(int depth, const QByteArray &inner = {})
{
    // The text run is closed before the deep part starts, so the text has been read by the time
    // the depth limit is met.
    QByteArray xml = "<w:document xmlns:w=\"urn:w\"><w:body><w:p><w:r><w:t>Sâu</w:t></w:r></w:p>";
    // The document and body elements are already two levels, so counting starts at 3: nested(48)
    // adds 46 elements here.
    for (int i = 3; i <= depth; ++i)
        xml += "<w:x>";
    xml += inner;
    for (int i = 3; i <= depth; ++i)
        xml += "</w:x>";
    return xml + "</w:body></w:document>";
}

// A document of exactly `events` events: root, one text run (three), empty paragraphs, root end.
QByteArray withEvents(int events)
{
    // The five events outside the loop are the root's start and end and the three of the text run;
    // an empty paragraph counts as one. For 40,000 events the loop adds 39,995 paragraphs, about
    // 160,000 bytes, which stays below the size limit for a part, so only the event limit is
    // tested. The names carry no prefix, and the text is still found.
    QByteArray xml = "<d><t>x</t>";
    for (int i = 0; i < events - 5; ++i)
        xml += "<p/>";
    return xml + "</d>";
}

QByteArray relsWith(const QByteArray &relationships)
{
    return "<Relationships>" + relationships + "</Relationships>";
}

QByteArray workbook(const QByteArray &sheets)
{
    return "<workbook xmlns:r=\"urn:r\"><sheets>" + sheets + "</sheets></workbook>";
}

// The package holds both sheet1.xml and sheet0.xml, each with text. A refused target that points
// at one of them thus fails by the rule on targets and not because the part is absent.
QByteArray xlsxWithTargets(const QByteArray &relationships)
{
    return zipPackage({{"xl/workbook.xml", workbook("<sheet r:id=\"rId1\"/>")},
                       {"xl/_rels/workbook.xml.rels", relsWith(relationships)},
                       {"xl/worksheets/sheet1.xml", "<worksheet><sheetData><row><c t=\"inlineStr\"><is><t>Trong</t></is></c></row></sheetData></worksheet>"},
                       {"xl/worksheets/sheet0.xml", "<worksheet><sheetData><row><c t=\"inlineStr\"><is><t>Số không</t></is></c></row></sheetData></worksheet>"}});
}

// The attributes follow the tag name directly, so they have to begin with a blank, as in "
// hidden=\"1\"".
QByteArray row(const QByteArray &cells, const QByteArray &attributes = {})
{
    return "<row" + attributes + ">" + cells + "</row>";
}

// Each slide carries its own number, starting from 1, so the expected text shows which slides were
// read and in what order.
QList<QByteArray> slides(int count)
{
    QList<QByteArray> list;
    for (int i = 1; i <= count; ++i)
        list.append(slideXml({QStringLiteral("Trang %1").arg(i)}));
    return list;
}

// Builds one slide part of slideSize bytes and a presentation that refers to it `times` times.
QByteArray pptxOneSlideRead(int times, qsizetype slideSize)
{
    // The first version serves only to measure the slide, so that the second can be padded up to
    // the wanted size.
    QByteArray slide = slideXml({QStringLiteral("Một")});
    slide = slideXml({QStringLiteral("Một")}, true, paddingFor(slide.size(), slideSize));
    return zipPackage(pptxParts({slide}, QList<int>(times, 1)));
}

} // namespace

// A single table serves all three kinds of document, since they share the package and XML rules.
// The other two slots cover what a table can't: random damage and the asynchronous call.
class OfficeTextPreviewTest : public QObject {
    Q_OBJECT

private slots:
    void preview_data()
    {
        // In each row one of text and error is null: a row expects either a preview or a refusal.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<OfficePreviewKind>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        const auto docxKind = OfficePreviewKind::docx;
        const auto xlsxKind = OfficePreviewKind::xlsx;
        const auto pptxKind = OfficePreviewKind::pptx;
        const QString none;

        // The package and its directory.
        QByteArray emptyEnd("PK\x05\x06", 4);
        // The four signature bytes and 18 zeros make 22 bytes, the shortest possible end record.
        // It passes the size check and is refused for its empty directory; one byte less fails on
        // size.
        emptyEnd.append(QByteArray(18, '\0'));
        QTest::newRow("22 bytes of an empty end record") << emptyEnd << docxKind << none << "Unsupported Office directory.";
        QTest::newRow("21 bytes") << emptyEnd.left(21) << docxKind << none << "Unsupported Office package size.";
        // The limit is 4 * 1024 * 1024 = 4,194,304 bytes. The content is no package at all, yet
        // the message is about size, so size is checked first.
        QTest::newRow("one byte over 4 MiB") << QByteArray(4 * 1024 * 1024 + 1, 'P') << docxKind << none << "Unsupported Office package size.";
        QTest::newRow("a word document") << docx({QStringLiteral("Hợp đồng"), QStringLiteral("Điều 1 & 2 <a>")}) << docxKind
                                         << "Hợp đồng\nĐiều 1 & 2 <a>" << none;
        QTest::newRow("stored parts") << docx({QStringLiteral("Lưu")}, false) << docxKind << "Lưu" << none;
        QTest::newRow("a comment that ends the package")
            << zipPackage(docxParts(wordDocument({QStringLiteral("Chú thích")})), "ghi chú") << docxKind << "Chú thích" << none;
        // An end record counts only if its comment reaches exactly to the last byte. Here the
        // comment length is 0 and one byte follows.
        QTest::newRow("trailing bytes after the end record") << docx({QStringLiteral("x")}) + "!" << docxKind << none
                                                              << "Office directory not found.";
        QTest::newRow("a comment shorter than the bytes after it")
            << patched([](QByteArray &b, const PackageLayout &l) { b.append("ab"); put16(b, l.end + 20, 1); }) << docxKind
            << none << "Office directory not found.";
        // The next rows change single fields of the end record: the disk numbers at +4 and +6, the
        // entry counts at +8 and +10, the directory's size at +12 and its offset at +16.
        QTest::newRow("another disk") << patched([](QByteArray &b, const PackageLayout &l) { put16(b, l.end + 4, 1); })
                                      << docxKind << none << "Unsupported Office directory.";
        QTest::newRow("directory on another disk") << patched([](QByteArray &b, const PackageLayout &l) { put16(b, l.end + 6, 1); })
                                                   << docxKind << none << "Unsupported Office directory.";
        QTest::newRow("unequal entry counts") << patched([](QByteArray &b, const PackageLayout &l) { put16(b, l.end + 8, 3); })
                                              << docxKind << none << "Unsupported Office directory.";
        QTest::newRow("ZIP64 entry counts")
            << patched([](QByteArray &b, const PackageLayout &l) { put16(b, l.end + 8, 0xFFFF); put16(b, l.end + 10, 0xFFFF); })
            << docxKind << none << "Unsupported Office directory.";
        QTest::newRow("ZIP64 directory offset")
            << patched([](QByteArray &b, const PackageLayout &l) { put32(b, l.end + 16, 0xFFFFFFFF); }) << docxKind << none
            << "Unsupported Office directory.";
        QTest::newRow("ZIP64 directory size")
            << patched([](QByteArray &b, const PackageLayout &l) { put32(b, l.end + 12, 0xFFFFFFFF); }) << docxKind << none
            << "Unsupported Office directory.";
        {
            QList<PackagePart> many;
            // None of these parts is a document, but the message is the directory's, so the count
            // is refused before the names matter.
            for (int i = 0; i < 513; ++i)
                many.append({"p" + QByteArray::number(i), "x", false});
            QTest::newRow("513 entries") << zipPackage(many) << docxKind << none << "Unsupported Office directory.";
        }
        QTest::newRow("directory not before the end record")
            << patched([](QByteArray &b, const PackageLayout &l) { put32(b, l.end + 16, get32(b, l.end + 16) - 1); })
            << docxKind << none << "Unsupported Office directory.";
        QTest::newRow("wrong entry signature")
            << patched([](QByteArray &b, const PackageLayout &l) { b[l.central[1]] = 'Q'; }) << docxKind << none
            << "Invalid Office directory entry.";
        QTest::newRow("entry on another disk")
            << patched([](QByteArray &b, const PackageLayout &l) { put16(b, l.central[0] + 34, 1); }) << docxKind << none
            << "Invalid Office directory entry.";
        QTest::newRow("more entries counted than written")
            << patched([](QByteArray &b, const PackageLayout &l) { put16(b, l.end + 8, 3); put16(b, l.end + 10, 3); })
            << docxKind << none << "Invalid Office directory entry.";
        QTest::newRow("name running past the end record")
            << patched([](QByteArray &b, const PackageLayout &l) { put16(b, l.central[1] + 28, 0xFFFF); }) << docxKind << none
            << "Invalid entry name.";
        QTest::newRow("extra field running past the end record")
            << patched([](QByteArray &b, const PackageLayout &l) { put16(b, l.central[1] + 30, 40); }) << docxKind << none
            << "Invalid entry name.";
        // This row and the next fix the limit for a name at 512 bytes, and it holds for parts the
        // preview never reads.
        QTest::newRow("name of 513 bytes")
            << zipPackage({{QByteArray(513, 'n'), "x"}, {"word/document.xml", wordDocument({QStringLiteral("x")})}})
            << docxKind << none << "Invalid entry name.";
        QTest::newRow("name of 512 bytes")
            << zipPackage({{QByteArray(512, 'n'), "x"}, {"word/document.xml", wordDocument({QStringLiteral("Dài")})}})
            << docxKind << "Dài" << none;
        QTest::newRow("malformed UTF-8 name")
            << patched([](QByteArray &b, const PackageLayout &l) { b[l.central[0] + 46] = char(0xC3); b[l.central[0] + 47] = '('; })
            << docxKind << none << anyError;
        {
            // The two names differ only in the T at index 12, so the package can be built with
            // distinct names and made a duplicate afterwards. Both names have the same length, so
            // no offset moves.
            QByteArray bytes = zipPackage({{"word/document.xml", wordDocument({QStringLiteral("x")})}, {"word/documenT.xml", "<d/>"}});
            const PackageLayout l(bytes);
            bytes[l.central[1] + 46 + 12] = 't';
            QTest::newRow("duplicate part") << bytes << docxKind << none << "Duplicate Office part.";
        }
        QTest::newRow("fewer entries counted than written")
            << patched([](QByteArray &b, const PackageLayout &l) { put16(b, l.end + 8, 1); put16(b, l.end + 10, 1); })
            << docxKind << none << "Invalid Office directory boundary.";

        // Reading a part.
        QTest::newRow("a part of 262,145 bytes")
            << docxWithDocument(wordDocument({QStringLiteral("x")}, paddingFor(wordDocument({QStringLiteral("x")}).size(), 262145)))
            << docxKind << none << "Unsupported Office XML part.";
        QTest::newRow("a part of 262,144 bytes")
            << docxWithDocument(wordDocument({QStringLiteral("Vừa")}, paddingFor(wordDocument({QStringLiteral("Vừa")}).size(), 262144)))
            << docxKind << "Vừa" << none;
        QTest::newRow("an empty part") << docxWithDocument({}) << docxKind << none << "Unsupported Office XML part.";
        for (const auto &[name, bit] : {std::pair{"encrypted", 0x0001}, std::pair{"strong encryption", 0x0040}, std::pair{"masked directory", 0x2000}}) {
            // The copy is what the lambda captures, as a structured binding can't be captured
            // before C++20.
            const quint32 flag = quint32(bit);
            QTest::newRow(name) << patched([flag](QByteArray &b, const PackageLayout &l) {
                // The bit is set in the directory entry and in the local header alike. Set in only
                // one, the part would be refused for the difference and the bit itself would stay
                // untested.
                put16(b, l.central[1] + 8, get16(b, l.central[1] + 8) | flag);
                put16(b, l.local[1] + 6, get16(b, l.local[1] + 6) | flag);
            }) << docxKind << none << "Unsupported Office XML part.";
        }
        QTest::newRow("bzip2 method") << patched([](QByteArray &b, const PackageLayout &l) {
            // Again both places are changed, so the two methods agree and the refusal is for the
            // method itself.
            put16(b, l.central[1] + 10, 12);
            put16(b, l.local[1] + 8, 12);
        }) << docxKind << none << "Unsupported Office XML part.";
        QTest::newRow("local flags differ") << patched([](QByteArray &b, const PackageLayout &l) {
            // Flipping the bit, rather than setting it, makes the local flags differ from the
            // directory's whatever they were.
            put16(b, l.local[1] + 6, get16(b, l.local[1] + 6) ^ 0x0800);
        }) << docxKind << none << "Unsupported Office XML part.";
        QTest::newRow("local method differs") << patched([](QByteArray &b, const PackageLayout &l) { put16(b, l.local[1] + 8, 0); })
                                              << docxKind << none << "Unsupported Office XML part.";
        QTest::newRow("wrong local signature") << patched([](QByteArray &b, const PackageLayout &l) { b[l.local[1] + 3] = 9; })
                                               << docxKind << none << "Unsupported Office XML part.";
        QTest::newRow("local header near 2^32")
            << patched([](QByteArray &b, const PackageLayout &l) { put32(b, l.central[1] + 42, 0xFFFFFFF0); }) << docxKind
            << none << "Unsupported Office XML part.";
        QTest::newRow("local header inside the directory")
            << patched([](QByteArray &b, const PackageLayout &l) { put32(b, l.central[1] + 42, quint32(l.central[0]) - 29); })
            << docxKind << none << "Unsupported Office XML part.";
        QTest::newRow("compressed size near 2^32")
            << patched([](QByteArray &b, const PackageLayout &l) { put32(b, l.central[1] + 20, 0xFFFFFFF0); }) << docxKind
            << none << "Invalid Office XML part boundary.";
        QTest::newRow("local extra length into the directory")
            << patched([](QByteArray &b, const PackageLayout &l) { put16(b, l.local[1] + 28, 0xFFFF); }) << docxKind << none
            << "Invalid Office XML part boundary.";
        QTest::newRow("local name differs")
            << patched([](QByteArray &b, const PackageLayout &l) { b[l.local[1] + 30 + 5] = 'W'; }) << docxKind << none
            << "Invalid Office XML part boundary.";
        {
            // Half a megabyte of blanks declared as 1,000 bytes: inflation stops at the declared size.
            const QByteArray bomb = "<w:document xmlns:w=\"urn:w\">" + QByteArray(512 * 1024, ' ') + "</w:document>";
            QByteArray bytes = docxWithDocument(bomb);
            const PackageLayout l(bytes);
            // Only the size in the directory entry, at +24, is lowered. Declared at its real size
            // the part would already fail the 262,144-byte limit, and inflation wouldn't be
            // reached.
            put32(bytes, l.central[1] + 24, 1000);
            QTest::newRow("deflate bomb") << bytes << docxKind << none << "Office decompression exceeded the declared size.";
        }
        QTest::newRow("deflate data of another size")
            << patched([](QByteArray &b, const PackageLayout &l) { put32(b, l.central[1] + 24, get32(b, l.central[1] + 24) + 1); })
            << docxKind << none << "Invalid Office XML checksum or length.";
        QTest::newRow("stored sizes differ")
            << patched([](QByteArray &b, const PackageLayout &l) { put32(b, l.central[1] + 20, get32(b, l.central[1] + 20) - 1); }, false)
            << docxKind << none << "Invalid Office XML checksum or length.";
        QTest::newRow("wrong checksum")
            << patched([](QByteArray &b, const PackageLayout &l) { put32(b, l.central[1] + 16, get32(b, l.central[1] + 16) ^ 1); })
            << docxKind << none << "Invalid Office XML checksum or length.";
        QTest::newRow("invalid deflate stream")
            << patched([](QByteArray &b, const PackageLayout &l) { b[l.data[1]] = char(0xFF); }) << docxKind << none << anyError;
        QTest::newRow("malformed UTF-8 text")
            << docxWithDocument("<w:document><w:p><w:t>\xC3(</w:t></w:p></w:document>") << docxKind << none << anyError;

        // The XML.
        QTest::newRow("DOCTYPE in mixed case after blanks")
            << docxWithDocument("<!  \n DocType w [<!ELEMENT w ANY>]><w:document/>") << docxKind << none
            << "XML declarations are not supported.";
        QTest::newRow("ENTITY declaration")
            << docxWithDocument("<w:document><w:t>x</w:t><!entity/></w:document>") << docxKind << none
            << "XML declarations are not supported.";
        QTest::newRow("undeclared entity")
            << docxWithDocument("<w:document><w:p><w:t>&nbsp;</w:t></w:p></w:document>") << docxKind << none << anyError;
        QTest::newRow("malformed XML") << docxWithDocument("<w:document><w:p><w:t>x</w:p>") << docxKind << none << anyError;
        // Entities are decoded once, and markup inside CDATA remains text, so <b> appears in the
        // preview as written.
        QTest::newRow("predefined entities and CDATA")
            << docxWithDocument("<w:document><w:p><w:t>&lt;&amp;&gt;&quot;&apos;</w:t><w:t><![CDATA[<b>]]></w:t></w:p></w:document>")
            << docxKind << "<&>\"'<b>" << none;
        // Exactly 48 open elements pass and 49 don't.
        QTest::newRow("48 open elements") << docxWithDocument(nested(48)) << docxKind << "Sâu" << none;
        QTest::newRow("49 open elements") << docxWithDocument(nested(49)) << docxKind << none << "Complex Office XML.";
        QTest::newRow("self-closing tags at depth 48 add no depth")
            << docxWithDocument(nested(48, "<w:y/><w:y />")) << docxKind << "Sâu" << none;
        {
            // The text fills the buffer before the reader reaches the 49th level.
            const QString full(24000, u'đ');
            // mid(28) cuts off the nested document's own root start tag, which is 28 bytes long,
            // so its content and end tag complete the root opened here. The depth still reaches
            // 49, yet the row expects text: reading stops once the buffer is full.
            const QByteArray xml = "<w:document><w:p><w:t>" + full.toUtf8() + "</w:t></w:p>" + nested(49).mid(28);
            QTest::newRow("full before the 49th level") << docxWithDocument(xml) << docxKind << full << none;
        }
        QTest::newRow("40,000 events") << docxWithDocument(withEvents(40000)) << docxKind << "x" << none;
        QTest::newRow("40,001 events") << docxWithDocument(withEvents(40001)) << docxKind << none << "Complex Office XML.";
        QTest::newRow("only empty paragraphs")
            << docxWithDocument("<w:document><w:body><w:p/><w:p></w:p><w:p><w:t/></w:p></w:body></w:document>") << docxKind
            << none << "No Office preview text.";
        {
            // The emoji takes two code units, so the length is 23,999 + 2 + 5,999 = 30,000. The
            // cut after 24,000 falls between its halves, and the expected text ends with the first
            // half.
            const QString text = QString(23999, u'a') + QStringLiteral("😀") + QString(5999, u'b');
            QTest::newRow("30,000 code units cut between a surrogate pair")
                << docx({text}) << docxKind << text.left(24000) << none;
        }
        QTest::newRow("no document part") << zipPackage({{"word/other.xml", "<w:t>x</w:t>"}}) << docxKind << none
                                          << "No Office preview text.";
        QTest::newRow("names are exact keys, never paths")
            << zipPackage({{"/word/document.xml", wordDocument({QStringLiteral("x")})},
                           {"Word/document.xml", wordDocument({QStringLiteral("y")})},
                           {"word/../word/document.xml", wordDocument({QStringLiteral("z")})}})
            << docxKind << none << "No Office preview text.";

        // Workbooks.
        const QByteArray inlineCell = "<c t=\"inlineStr\"><is><t>Tên</t></is></c>";
        QTest::newRow("a workbook")
            << zipPackage(xlsxParts({{{}, row("<c t=\"s\"><v>1</v></c><c><v>42</v></c><c t=\"b\"><v>1</v></c>") + row(inlineCell + "<c t=\"e\"><v>#N/A</v></c>")}},
                                    {QStringLiteral("không"), QStringLiteral("một")}))
            << xlsxKind << "một  42  1  \nTên  #N/A" << none;
        QTest::newRow("the first visible sheet")
            << zipPackage(xlsxParts({{"hidden", row(inlineCell)}, {"veryHidden", row(inlineCell)}, {"visible", row("<c><v>3</v></c>")}}, {}))
            << xlsxKind << "3" << none;
        QTest::newRow("hidden rows, formulas and a missing shared string")
            << zipPackage(xlsxParts({{{}, row("<c><v>9</v></c>", " hidden=\"1\"") + row("<c><v>8</v></c>", " hidden=\"true\"") +
                                              row("<c><f>A1</f><v>7</v></c><c t=\"s\"><v>5</v></c><c t=\"s\"><v>x</v></c><c><v>6</v></c>")}},
                                    {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}))
            << xlsxKind << "6" << none;
        // A leading slash makes the target start from the package root instead of the workbook's
        // folder.
        QTest::newRow("a target inside the package from its root")
            << xlsxWithTargets("<Relationship Id=\"rId1\" Type=\"a/worksheet\" Target=\"/xl/worksheets/sheet1.xml\"/>") << xlsxKind
            << "Trong" << none;
        // Each relationship is left out silently, so the workbook has no sheet to read.
        // "a/worksheets" shows that the kind has to match in full, and the target with .. is
        // dropped although it would resolve to an existing sheet.
        for (const auto &[name, relationship] :
             {std::pair{"sheet number 0", "<Relationship Id=\"rId1\" Type=\"a/worksheet\" Target=\"worksheets/sheet0.xml\"/>"},
              std::pair{"outside the folder", "<Relationship Id=\"rId1\" Type=\"a/worksheet\" Target=\"../xl/worksheets/sheet1.xml\"/>"},
              std::pair{"a leading zero", "<Relationship Id=\"rId1\" Type=\"a/worksheet\" Target=\"worksheets/sheet01.xml\"/>"},
              std::pair{"external", "<Relationship Id=\"rId1\" Type=\"a/worksheet\" TargetMode=\"External\" Target=\"worksheets/sheet1.xml\"/>"},
              std::pair{"another kind", "<Relationship Id=\"rId1\" Type=\"a/worksheets\" Target=\"worksheets/sheet1.xml\"/>"},
              std::pair{"no id", "<Relationship Type=\"a/worksheet\" Target=\"worksheets/sheet1.xml\"/>"}}) {
            QTest::newRow(name) << xlsxWithTargets(relationship) << xlsxKind << none << "No Office preview text.";
        }
        // Both entries pass the filter on kind and target, so the id is ambiguous and the whole
        // package is refused.
        QTest::newRow("duplicate relationship")
            << xlsxWithTargets("<Relationship Id=\"rId1\" Type=\"a/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                               "<Relationship Id=\"rId1\" Type=\"a/worksheet\" Target=\"worksheets/sheet2.xml\"/>")
            << xlsxKind << none << "Duplicate relationship.";
        // The image is filtered out before ids are compared, so its repeated id does no harm.
        QTest::newRow("a duplicate id that is skipped anyway")
            << xlsxWithTargets("<Relationship Id=\"rId1\" Type=\"a/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                               "<Relationship Id=\"rId1\" Type=\"a/image\" Target=\"media/a.png\"/>")
            << xlsxKind << "Trong" << none;
        {
            // The strings are their own indexes, 0 to 2000. Index 1999 is the last of the 2,000
            // that are kept, and 2000 counts as missing.
            QStringList many;
            for (int i = 0; i < 2001; ++i)
                many.append(QString::number(i));
            QTest::newRow("only 2,000 shared strings")
                << zipPackage(xlsxParts({{{}, row("<c t=\"s\"><v>1999</v></c><c t=\"s\"><v>2000</v></c>")}}, many)) << xlsxKind
                << "1999" << none;
            QTest::newRow("a cell of 1,000 code units")
                << zipPackage(xlsxParts({{{}, row("<c t=\"inlineStr\"><is><t>" + QByteArray(1500, 'c') + "</t></is></c>")}}, {}))
                << xlsxKind << QString(1000, u'c') << none;
        }

        // Presentations.
        QTest::newRow("the first four of six slides") << zipPackage(pptxParts(slides(6))) << pptxKind
                                                      << "Trang 1\n\nTrang 2\n\nTrang 3\n\nTrang 4" << none;
        {
            // The limit of four applies before hidden slides are dropped: slides 1 to 4 are taken,
            // the first is left out, and slide 5 doesn't move up.
            QList<QByteArray> list = slides(5);
            list[0] = slideXml({QStringLiteral("Ẩn")}, false);
            QTest::newRow("a hidden slide") << zipPackage(pptxParts(list)) << pptxKind << "Trang 2\n\nTrang 3\n\nTrang 4" << none;
        }
        // The presentation refers to slides 9, 1, 0 and 2. There is no part for 9, so it adds
        // nothing; number 0 is outside the accepted pattern.
        QTest::newRow("targets outside the pattern dropped, a missing slide empty")
            << zipPackage(pptxParts(slides(2), {9, 1, 0, 2})) << pptxKind << "Trang 1\n\nTrang 2" << none;
        QTest::newRow("a presentation without slides") << zipPackage(pptxParts({}, {1})) << pptxKind << none
                                                       << "No Office preview text.";
        // Three parts of 262,144 bytes spend the whole budget; a part read again spends it again.
        {
            const QByteArray slide = slideXml({QStringLiteral("Đủ")});
            // The budget is 3 * 262,144 = 786,432 bytes, spent here on the presentation, its
            // relationships and one slide.
            QList<PackagePart> parts = pptxParts({slideXml({QStringLiteral("Đủ")}, true, paddingFor(slide.size(), 262144))});
            for (int i = 0; i < 2; ++i) {
                const QByteArray root = i == 0 ? "<p:presentation" : "<Relationships";
                // The padding goes right after the root's tag name, inside the start tag, so the
                // XML stays valid. The offset is the length of that opening text, which the part
                // has to begin with.
                parts[i].data.insert(root.size(), paddingFor(parts[i].data.size(), 262144));
            }
            QTest::newRow("three parts of 262,144 bytes") << zipPackage(parts) << pptxKind << "Đủ" << none;
            // The padded parts use the budget up, so even a tiny second slide is too much. The
            // call then refuses altogether, though the first slide has been read.
            parts = pptxParts({slideXml({QStringLiteral("Đủ")}, true, paddingFor(slide.size(), 262144)), slideXml({QStringLiteral("Hết")})});
            for (int i = 0; i < 2; ++i) {
                const QByteArray root = i == 0 ? "<p:presentation" : "<Relationships";
                parts[i].data.insert(root.size(), paddingFor(parts[i].data.size(), 262144));
            }
            QTest::newRow("a fourth part after the budget") << zipPackage(parts) << pptxKind << none << "Unsupported Office XML part.";
        }
        // Four reads of 190,000 bytes make 760,000 and leave 26,432 for the other two parts; four
        // of 200,000 make 800,000 and exceed the budget by themselves.
        QTest::newRow("one slide read four times within the budget") << pptxOneSlideRead(4, 190000) << pptxKind
                                                                      << "Một\n\nMột\n\nMột\n\nMột" << none;
        QTest::newRow("one slide read four times past the budget") << pptxOneSlideRead(4, 200000) << pptxKind << none
                                                                    << "Unsupported Office XML part.";
    }

    // Accepts only text or rt::FormatException. Another exception type leaves the slot uncaught,
    // and QtTest reports it as a failure.
    void preview()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(OfficePreviewKind, kind);
        QFETCH(QString, text);
        QFETCH(QString, error);
        try {
            const QString preview = officeTextPreview(bytes, kind);
            // A row that expects a refusal but gets text stops here, with the missing message in
            // the report.
            QVERIFY2(error.isEmpty(), qPrintable(QStringLiteral("expected %1, got text").arg(error)));
            QCOMPARE(preview, text);
        } catch (const rt::FormatException &e) {
            QVERIFY2(!error.isEmpty(), qPrintable(e.message()));
            // The wildcard still requires a refusal of the right type; only its wording is left
            // open.
            if (error != anyError)
                QCOMPARE(e.message(), error);
        }
    }

    // Random damage to valid packages of each kind ends every call in text or a refusal.
    void mutations()
    {
        QList<std::pair<QByteArray, OfficePreviewKind>> packages;
        // Two ways of storing and three kinds give six packages, so the loop below makes 9,000
        // calls. Stored parts let damage reach the XML directly, while in compressed ones it
        // mostly upsets inflation or the checksum.
        for (bool deflate : {true, false}) {
            packages.append({zipPackage(docxParts(wordDocument({QStringLiteral("Một"), QStringLiteral("Hai & ba")}), deflate)),
                             OfficePreviewKind::docx});
            packages.append({zipPackage(xlsxParts({{{}, row("<c t=\"s\"><v>0</v></c><c><v>5</v></c>")}}, {QStringLiteral("chuỗi")}, deflate)),
                             OfficePreviewKind::xlsx});
            packages.append({zipPackage(pptxParts(slides(3), {}, deflate)), OfficePreviewKind::pptx});
        }
        // The seed is constant and the generator's sequence is laid down by the C++ standard.
        // Taking remainders, and not a standard distribution, whose results vary between
        // libraries, keeps a failing round repeatable.
        std::mt19937 random(20270101);
        int texts = 0;
        int refusals = 0;
        for (const auto &[original, kind] : packages) {
            for (int round = 0; round < 1500; ++round) {
                QByteArray bytes = original;
                const int changes = 1 + int(random() % 6);
                for (int i = 0; i < changes; ++i) {
                    // The position is drawn from the current size, because an earlier change in
                    // the same round may have shortened the package.
                    const qsizetype at = qsizetype(random() % quint32(bytes.size()));
                    switch (random() % 4) {
                    case 0: bytes[at] = char(random()); break;
                    case 1: bytes[at] = char(bytes[at] ^ (1 << (random() % 8))); break;
                    case 2: bytes[at] = char(random() % 2 ? 0xFF : 0x00); break;
                    // A cut removes at most 64 bytes, so six of them take no more than 384. The
                    // packages have to be longer than that, or the remainder above would divide by
                    // zero.
                    default: bytes.truncate(std::max<qsizetype>(at, bytes.size() - 64)); break;
                    }
                }
                try {
                    const QString text = officeTextPreview(bytes, kind);
                    // What holds for every preview, however damaged the input: it isn't empty, has
                    // at most 24,000 code units and has no blanks at either end.
                    QVERIFY(!text.isEmpty() && text.size() <= 24000 && text == text.trimmed());
                    ++texts;
                } catch (const rt::FormatException &) {
                    ++refusals;
                }
            }
        }
        // Both ends are reached: damage inside stored text still previews.
        QVERIFY(texts > 0);
        // Without these two counts the loop would also pass if every call ended the same way.
        QVERIFY(refusals > 0);
    }

    void inBackground()
    {
        // The task has to deliver the same text as the direct call.
        QCOMPARE(waitForTask(officeTextPreviewInBackground(docx({QStringLiteral("Nền")}), OfficePreviewKind::docx)),
                 QStringLiteral("Nền"));
        try {
            // Ten bytes are too few for an end record. The refusal has to travel through the task
            // and reach the waiting caller with its type and message intact.
            waitForTask(officeTextPreviewInBackground(QByteArray(10, 'x'), OfficePreviewKind::xlsx));
            QFAIL("no refusal");
        } catch (const rt::FormatException &e) {
            QCOMPARE(e.message(), QStringLiteral("Unsupported Office package size."));
        }
    }
};

QTEST_GUILESS_MAIN(OfficeTextPreviewTest)
#include "office_text_preview_test.moc"
