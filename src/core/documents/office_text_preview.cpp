/*
 * Extracts a short plain text from a docx, xlsx or pptx package held in memory. OfficeZip checks
 * the ZIP directory first and then inflates single XML parts on request; PartEvents turns a part
 * into a stream of events, from which the reader functions collect text into a bounded
 * PreviewText. Workbooks and presentations are resolved in steps: ids from the main part, targets
 * from its relationships, then the sheet or slides. All parts of one package draw on the same
 * inflate budget. A part that is absent yields no events, whereas damaged or oversized input
 * throws.
 */
#include "core/documents/office_text_preview.h"

#include "runtime/errors.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <QtConcurrent/QtConcurrentRun>
#include <qcorofuture.h>

#include <zlib.h>

#include <optional>

namespace vudar {

namespace {

using rt::FormatException;

constexpr qint64 maxPackage = 4 * 1024 * 1024;
constexpr qint64 endRecordSize = 22;
constexpr qint64 maxComment = 65535;
constexpr qint64 maxEntries = 512;
constexpr qint64 maxName = 512;
// One part may inflate to 262,144 bytes and all parts read from a package to 786,432 together,
// which is three parts of full size.
constexpr qint64 maxPart = 0x40000;
constexpr qint64 inflateBudget = 0xC0000;
constexpr qint64 inflateSlice = 1024;
constexpr int maxEvents = 40000;
constexpr int maxDepth = 48;
constexpr qsizetype resultLimit = 24000;
constexpr qsizetype itemLimit = 1000;
constexpr qsizetype maxSharedStrings = 2000;
constexpr int maxSlides = 4;

[[noreturn]] void refuse(const char *message)
{
    throw FormatException(QString::fromLatin1(message));
}

QString strictUtf8(const char *data, qsizetype size)
{
    // Stateless makes a sequence cut off at the end of the data an error too; a stateful decoder
    // would hold it back and wait for more bytes.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(QByteArrayView(data, size));
    if (decoder.hasError())
        refuse("Malformed UTF-8.");
    return text;
}

struct DirectoryEntry {
    quint64 at = 0;
    quint64 crc = 0;
    quint64 flags = 0;
    quint64 method = 0;
    quint64 size = 0;
    quint64 stored = 0;
};

// A bounded text: appends only up to its limit, cutting wherever the limit falls.
class PreviewText {
public:
    explicit PreviewText(qsizetype limit) : m_limit(limit) {}
    void add(QStringView text)
    {
        // Counted in UTF-16 units. With a limit of 1000 and 990 held, a text of 30 adds its first
        // 10, and later calls add nothing.
        const qsizetype room = m_limit - m_value.size();
        if (room <= 0)
            return;
        m_value.append(text.size() <= room ? text : text.first(room));
    }
    bool full() const { return m_value.size() >= m_limit; }
    bool isEmpty() const { return m_value.isEmpty(); }
    const QString &value() const { return m_value; }

private:
    qsizetype m_limit;
    QString m_value;
};

enum class EventType { Start, End, Text };

// One event as the reader holds it: the views last only until the next event is pulled.
struct Event {
    EventType type = EventType::Text;
    bool selfClosing = false;
    QStringView localName;
    QXmlStreamAttributes attributes;
    QStringView text;

    bool isStart(QStringView name) const { return type == EventType::Start && localName == name; }
    // Readers that set a flag on a start and clear it on the end use this test, because a
    // self-closing tag is delivered without an end event and would leave the flag set.
    bool isOpen(QStringView name) const { return isStart(name) && !selfClosing; }
    bool isEnd(QStringView name) const { return type == EventType::End && localName == name; }
    std::optional<QStringView> attribute(QStringView qualifiedName) const
    {
        for (const QXmlStreamAttribute &a : attributes) {
            if (a.qualifiedName() == qualifiedName)
                return a.value();
        }
        return std::nullopt;
    }
};

// Drops the prefix, so "w:t" and "a:t" both match as "t" whatever prefix the package uses.
QStringView localNameOf(QStringView qualified)
{
    const qsizetype colon = qualified.lastIndexOf(u':');
    return colon < 0 ? qualified : qualified.sliced(colon + 1);
}

// "<!" then blanks then DOCTYPE or ENTITY, in any letter case.
bool hasDeclaration(QStringView text)
{
    // The search covers the raw text, so a declaration inside a comment or CDATA section counts
    // too. Each round resumes behind the last "<!", which makes the loop end.
    qsizetype from = 0;
    while (true) {
        qsizetype at = text.indexOf(QLatin1String("<!"), from);
        if (at < 0)
            return false;
        from = at + 2;
        at = from;
        while (at < text.size() && (text[at].isSpace() || text[at] == QChar(0xFEFF)))
            ++at;
        const QStringView rest = text.sliced(at);
        if (rest.startsWith(QLatin1String("DOCTYPE"), Qt::CaseInsensitive)
            || rest.startsWith(QLatin1String("ENTITY"), Qt::CaseInsensitive))
            return true;
    }
}

class OfficeZip;

// The events of one part, read and checked when the first event is pulled.
class PartEvents {
public:
    // Nothing is read here. The zip is held by reference and must outlive this object.
    PartEvents(OfficeZip &zip, QString name) : m_zip(zip), m_name(std::move(name)) {}
    // False at the end; the current event is valid until the next call.
    bool next();
    const Event &event() const { return m_event; }

private:
    bool open();
    bool readToken();
    void countEvent();

    OfficeZip &m_zip;
    QString m_name;
    bool m_started = false;
    // Set when the part is absent and again at its end, so further calls to next() keep returning
    // false without touching the reader.
    bool m_empty = false;
    QString m_text;
    QXmlStreamReader m_reader;
    Event m_event;
    // The end the reader reports for the self-closing tag just delivered, at the same offset.
    std::optional<qint64> m_skipEndAt;
    int m_count = 0;
    int m_depth = 0;
};

// A ZIP package whose directory is checked completely on construction, before any part is
// inflated. Reads past a checked range are not caught by u16 and u32, so each range has to be
// tested before its fields are read.
class OfficeZip {
public:
    explicit OfficeZip(const QByteArray &bytes) : m_bytes(bytes), m_data(reinterpret_cast<const uchar *>(bytes.constData())), m_length(bytes.size())
    {
        if (m_length < endRecordSize || m_length > maxPackage)
            refuse("Unsupported Office package size.");
        // The end record is 22 bytes plus a comment of up to 65,535, so it cannot start earlier
        // than 65,557 bytes before the end. For a package of 100,000 bytes the search stops at
        // offset 34,443.
        const qint64 end = directoryEnd(std::max<qint64>(0, m_length - (maxComment + endRecordSize)));
        const quint64 disk = u16(end + 4);
        const quint64 directoryDisk = u16(end + 6);
        const quint64 onDisk = u16(end + 8);
        const quint64 total = u16(end + 10);
        const quint64 directorySize = u32(end + 12);
        m_directory = u32(end + 16);
        // Archives split over several disks are refused. The directory must end exactly where the
        // end record begins, so nothing may lie between them and the directory start lies within
        // the package. The sums are 64-bit over 32-bit fields and cannot wrap.
        if (disk != 0 || directoryDisk != 0 || onDisk != total || total < 1 || total > quint64(maxEntries)
            || *m_directory + directorySize != quint64(end))
            refuse("Unsupported Office directory.");
        quint64 p = *m_directory;
        for (quint64 i = 0; i < total; ++i) {
            if (p + 46 > quint64(end))
                refuse("Invalid Office directory entry.");
            if (u32(p) != 0x02014B50 || u16(p + 34) != 0)
                refuse("Invalid Office directory entry.");
            const quint64 n = u16(p + 28);
            // An entry is 46 fixed bytes followed by name, extra field and comment. For
            // "word/document.xml" with neither extra nor comment, the next entry starts 63 bytes
            // on. The bound is tested before the name is decoded.
            const quint64 next = p + 46 + n + u16(p + 30) + u16(p + 32);
            if (next > quint64(end) || n > quint64(maxName))
                refuse("Invalid entry name.");
            const QString name = strictUtf8(m_bytes.constData() + p + 46, qsizetype(n));
            // Inserting a second entry of the same name would replace the first, and the text
            // shown would depend on directory order.
            if (m_entries.contains(name))
                refuse("Duplicate Office part.");
            DirectoryEntry entry;
            entry.at = u32(p + 42);
            entry.crc = u32(p + 16);
            entry.flags = u16(p + 8);
            entry.method = u16(p + 10);
            entry.size = u32(p + 24);
            entry.stored = u32(p + 20);
            m_entries.insert(name, entry);
            p = next;
        }
        // The announced number of entries must fill the directory exactly; bytes left over mean
        // that count and size disagree.
        if (p != quint64(end))
            refuse("Invalid Office directory boundary.");
    }

    PartEvents events(const QString &name) { return PartEvents(*this, name); }

    // The checked, inflated bytes of a part; none when the package has no such part.
    std::optional<QByteArray> part(const QString &name)
    {
        const auto found = m_entries.constFind(name);
        if (found == m_entries.constEnd())
            return std::nullopt;
        const DirectoryEntry &e = *found;
        // The declared size is held against the part limit and the remaining budget before memory
        // is allocated. ZIP flag bits 0, 6 and 13 mark encrypted or masked entries; methods 0 and
        // 8 are stored and deflated.
        if (e.size == 0 || e.size > quint64(std::min(maxPart, m_budget)) || (e.flags & 0x2041) != 0
            || (e.method != 0 && e.method != 8))
            refuse("Unsupported Office XML part.");
        const quint64 directory = this->directory();
        // The local header must lie before the directory and agree with it on flags and method, so
        // both descriptions speak of the same data.
        if (e.at + 30 > directory || u32(e.at) != 0x04034B50 || u16(e.at + 6) != e.flags || u16(e.at + 8) != e.method)
            refuse("Unsupported Office XML part.");
        const quint64 localName = u16(e.at + 26);
        // The data offset uses the lengths in the local header, since its extra field may differ
        // in length from the one in the directory.
        const quint64 start = e.at + 30 + localName + u16(e.at + 28);
        const quint64 end = start + e.stored;
        if (end > directory)
            refuse("Invalid Office XML part boundary.");
        if (strictUtf8(m_bytes.constData() + e.at + 30, qsizetype(localName)) != name)
            refuse("Invalid Office XML part boundary.");
        const char *data = m_bytes.constData() + start;
        QByteArray bytes = e.method == 0 ? QByteArray(data, qsizetype(e.stored)) : inflateRaw(data, e.stored, e.size);
        // This also catches a stored part whose two sizes differ, and a deflated one that ends
        // short of its declared size.
        if (quint64(bytes.size()) != e.size
            || ::crc32(0L, reinterpret_cast<const Bytef *>(bytes.constData()), uInt(bytes.size())) != e.crc)
            refuse("Invalid Office XML checksum or length.");
        // Charged on each successful read, so reading the same part twice costs twice.
        m_budget -= qint64(e.size);
        return bytes;
    }

private:
    // Little-endian, put together byte by byte, so neither alignment nor the machine's byte order
    // matters. There is no bounds check: the caller must have made sure that the bytes exist.
    quint64 u16(quint64 at) const { return quint64(m_data[at]) | quint64(m_data[at + 1]) << 8; }
    quint64 u32(quint64 at) const { return u16(at) | u16(at + 2) << 16; }

    quint64 directory() const
    {
        if (!m_directory)
            throw rt::StateError(QStringLiteral("The directory offset is read before the package is opened."));
        return *m_directory;
    }

    qint64 directoryEnd(qint64 lowest) const
    {
        for (qint64 at = m_length - endRecordSize; at >= lowest; --at) {
            // The signature alone could also occur inside a comment, so the record's comment must
            // reach exactly to the package end. In a package of 1000 bytes a record without
            // comment sits at 978, one with a 5-byte comment at 973.
            if (u32(quint64(at)) == 0x06054B50 && at + endRecordSize + qint64(u16(quint64(at) + 20)) == m_length)
                return at;
        }
        refuse("Office directory not found.");
    }

    // Raw deflate in 1,024-byte input slices; never more output than the declared size allows.
    static QByteArray inflateRaw(const char *data, quint64 stored, quint64 size)
    {
        z_stream z{};
        // Negative window bits select raw deflate: ZIP entries carry no zlib header or trailer.
        if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
            refuse("Invalid deflate data.");
        // Releases the zlib state on every way out, including the exceptions thrown in the loop
        // below.
        struct End {
            z_stream &z;
            ~End() { inflateEnd(&z); }
        } end{z};
        // One byte more than declared shows an overrun without holding any more of it.
        QByteArray out(qsizetype(size) + 1, Qt::Uninitialized);
        quint64 produced = 0;
        bool finished = false;
        for (quint64 offset = 0; offset < stored && !finished; offset += inflateSlice) {
            z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data + offset));
            z.avail_in = uInt(std::min<quint64>(inflateSlice, stored - offset));
            while (true) {
                z.next_out = reinterpret_cast<Bytef *>(out.data() + produced);
                // At least one byte of room is left on each call, because more than the declared
                // size has already been refused. A part declared as 100 bytes gets 101 bytes of
                // room, and filling the last one is the overrun.
                z.avail_out = uInt(size + 1 - produced);
                const int result = inflate(&z, Z_NO_FLUSH);
                if (result == Z_NEED_DICT || result == Z_DATA_ERROR || result == Z_MEM_ERROR || result == Z_STREAM_ERROR)
                    refuse("Invalid deflate data.");
                produced = size + 1 - z.avail_out;
                if (produced > size)
                    refuse("Office decompression exceeded the declared size.");
                if (result == Z_STREAM_END) {
                    finished = true;
                    break;
                }
                // The slice is used up, or zlib can make no progress without more input; go on
                // with the next slice.
                if (z.avail_in == 0 || result == Z_BUF_ERROR)
                    break;
            }
        }
        // The input ended before the deflate stream did, so the part is cut short.
        if (!finished)
            refuse("Invalid deflate data.");
        out.truncate(qsizetype(produced));
        return out;
    }

    // Shares the caller's buffer and keeps it alive. m_data points into that buffer, so m_bytes
    // must not be modified or reassigned while the object is in use.
    QByteArray m_bytes;
    const uchar *m_data;
    qint64 m_length;
    QHash<QString, DirectoryEntry> m_entries;
    std::optional<quint64> m_directory;
    // What may still be inflated from this package, over all its parts.
    qint64 m_budget = inflateBudget;
};

bool PartEvents::open()
{
    std::optional<QByteArray> bytes = m_zip.part(m_name);
    if (!bytes)
        return false;
    // Kept as a member because readToken looks up the characters before the reader's offset in it.
    m_text = strictUtf8(bytes->constData(), bytes->size());
    // Must run before the reader gets the text, so that no entity declared in the package is ever
    // expanded.
    if (hasDeclaration(m_text))
        refuse("XML declarations are not supported.");
    // Names are matched as written: a prefix need not be declared.
    m_reader.setNamespaceProcessing(false);
    m_reader.addData(m_text);
    return true;
}

void PartEvents::countEvent()
{
    ++m_count;
    if (m_count > maxEvents)
        refuse("Complex Office XML.");
}

bool PartEvents::readToken()
{
    // Let go of the last start's attributes, so that the reader reuses its own.
    m_event.attributes = QXmlStreamAttributes();
    while (true) {
        const QXmlStreamReader::TokenType token = m_reader.readNext();
        switch (token) {
        case QXmlStreamReader::StartElement: {
            m_event.type = EventType::Start;
            m_event.localName = localNameOf(m_reader.qualifiedName());
            m_event.attributes = m_reader.attributes();
            m_event.text = {};
            // The reader has passed the tag: "/>" just before the offset is a self-closing tag,
            // which it reports again as an end at the same offset.
            const qint64 offset = m_reader.characterOffset();
            m_event.selfClosing = offset >= 2 && offset <= m_text.size() && m_text[offset - 1] == u'>'
                && m_text[offset - 2] == u'/';
            if (m_event.selfClosing)
                m_skipEndAt = offset;
            return true;
        }
        case QXmlStreamReader::EndElement:
            // The second half of a self-closing tag: start and end share one offset. A real end
            // tag has characters of its own and so a later offset, as in "<t></t>".
            if (m_skipEndAt && *m_skipEndAt == m_reader.characterOffset()) {
                m_skipEndAt.reset();
                continue;
            }
            m_skipEndAt.reset();
            m_event.type = EventType::End;
            m_event.selfClosing = false;
            m_event.localName = localNameOf(m_reader.qualifiedName());
            m_event.text = {};
            return true;
        case QXmlStreamReader::Characters:
            m_skipEndAt.reset();
            m_event.type = EventType::Text;
            m_event.selfClosing = false;
            m_event.localName = {};
            m_event.text = m_reader.text();
            return true;
        case QXmlStreamReader::Comment:
        case QXmlStreamReader::ProcessingInstruction:
            // Counted like any other event, never handed on.
            m_skipEndAt.reset();
            countEvent();
            continue;
        case QXmlStreamReader::StartDocument:
            if (!m_reader.documentVersion().isEmpty())
                countEvent();
            continue;
        case QXmlStreamReader::Invalid:
            // Broken XML fails the whole preview with the reader's own message, even if text was
            // already collected from earlier parts.
            throw FormatException(m_reader.errorString());
        case QXmlStreamReader::EndDocument:
            return false;
        default:
            continue;
        }
    }
}

bool PartEvents::next()
{
    if (!m_started) {
        m_started = true;
        m_empty = !open();
    }
    if (m_empty)
        return false;
    if (!readToken()) {
        m_empty = true;
        return false;
    }
    // Self-closing tags add no depth, since no end would take it off again. The 49th element open
    // at once is refused.
    if (m_event.type == EventType::Start && !m_event.selfClosing)
        ++m_depth;
    countEvent();
    if (m_event.type == EventType::End)
        --m_depth;
    if (m_depth > maxDepth)
        refuse("Complex Office XML.");
    return true;
}

// Collects the relationship ids of the named elements in document order. Sheets whose state is not
// "visible" are skipped; elements without a state count as visible.
QStringList references(PartEvents events, QStringView element)
{
    QStringList ids;
    while (events.next()) {
        const Event &e = events.event();
        if (!e.isStart(element))
            continue;
        const std::optional<QStringView> state = e.attribute(u"state");
        if (state && *state != QLatin1String("visible"))
            continue;
        for (const QXmlStreamAttribute &a : e.attributes) {
            // Matches a prefixed attribute such as "r:id" under any prefix, but not a plain "id".
            // The values are copied, because the views end with the event.
            if (a.qualifiedName().endsWith(QLatin1String(":id")))
                ids.append(a.value().toString());
        }
    }
    return ids;
}

// Maps relationship ids to part names within the package, keeping internal targets whose type ends
// in the wanted kind and whose path fits the pattern. Others are skipped without an error.
QHash<QString, QString> relationships(PartEvents events, const QString &folder, const QRegularExpression &pattern,
                                      const QString &kind)
{
    QHash<QString, QString> targets;
    const QString typeEnd = u'/' + kind;
    const QString prefix = u'/' + folder + u'/';
    while (events.next()) {
        const Event &e = events.event();
        if (!e.isStart(u"Relationship"))
            continue;
        if (e.attribute(u"TargetMode").value_or(u"Internal") != u"Internal"
            || !e.attribute(u"Type").value_or(QStringView()).endsWith(typeEnd))
            continue;
        const std::optional<QStringView> id = e.attribute(u"Id");
        const std::optional<QStringView> found = e.attribute(u"Target");
        if (!id || !found)
            continue;
        QString target = found->toString();
        // Absolute and relative targets are brought to one form: "/xl/worksheets/sheet1.xml" and
        // "worksheets/sheet1.xml" both end up as "xl/worksheets/sheet1.xml". The pattern is tested
        // on the shortened form, so a path with ".." does not get through.
        const qsizetype at = target.indexOf(prefix);
        if (at >= 0)
            target.remove(at, prefix.size());
        if (!pattern.match(target).hasMatch())
            continue;
        const QString key = id->toString();
        if (targets.contains(key))
            refuse("Duplicate relationship.");
        targets.insert(key, folder + u'/' + target);
    }
    return targets;
}

// Copies the text inside "t" elements and ends a line at each closing "p". Text elsewhere, such as
// the white space between tags, is ignored.
void paragraphs(PartEvents events, PreviewText &result, bool slide = false)
{
    bool inText = false;
    while (true) {
        // Tested before the next event is pulled, so a full result ends the work and the rest of
        // the part is not parsed.
        if (result.full())
            return;
        if (!events.next())
            break;
        const Event &e = events.event();
        switch (e.type) {
        case EventType::Start:
            // A hidden slide returns before any text or line break is added.
            if (slide && e.localName == u"sld" && e.attribute(u"show") == u"0")
                return;
            if (e.isOpen(u"t"))
                inText = true;
            break;
        case EventType::End:
            if (e.localName == u"t")
                inText = false;
            else if (e.localName == u"p")
                result.add(u"\n");
            break;
        case EventType::Text:
            if (inText)
                result.add(e.text);
            break;
        }
    }
    if (slide)
        result.add(u"\n");
}

// Reads the workbook's string table, in which cells refer to entries by position. Text runs of one
// entry are joined: runs "Ab" and "c" give "Abc".
QStringList sharedStrings(PartEvents events)
{
    QStringList strings;
    std::optional<PreviewText> item;
    bool inText = false;
    while (events.next()) {
        const Event &e = events.event();
        if (e.isStart(u"si")) {
            // Entries past the first 2000 are left out. Cells that point to them find no string
            // and show nothing.
            if (strings.size() >= maxSharedStrings)
                return strings;
            // An empty entry still takes its place; without it, each later index would point to
            // the wrong string.
            if (e.selfClosing)
                strings.append(QString());
            else
                item.emplace(itemLimit);
        } else if (e.isOpen(u"t")) {
            inText = true;
        } else if (e.isEnd(u"t")) {
            inText = false;
        } else if (e.type == EventType::Text) {
            if (inText && item)
                item->add(e.text);
        } else if (e.isEnd(u"si") && item) {
            strings.append(item->value());
            item.reset();
        }
    }
    return strings;
}

// Writes the visible cells of a sheet row by row, each followed by two blanks: cells "Ab" and 12
// give "Ab  12  " and a line break. Hidden rows add neither text nor break.
void sheetText(PartEvents events, const QStringList &strings, PreviewText &result)
{
    bool inCell = false;
    QString type;
    bool inValue = false;
    bool hiddenRow = false;
    bool formula = false;
    PreviewText cell(itemLimit);
    while (true) {
        if (result.full())
            return;
        if (!events.next())
            return;
        const Event &e = events.event();
        if (e.isStart(u"row")) {
            const std::optional<QStringView> hidden = e.attribute(u"hidden");
            hiddenRow = hidden == u"1" || hidden == u"true";
        } else if (e.isOpen(u"c")) {
            cell = PreviewText(itemLimit);
            type = e.attribute(u"t").value_or(u"n").toString();
            inCell = true;
            formula = false;
        } else if (inCell && e.isStart(u"f")) {
            // A cell with a formula is left out together with its cached value. The self-closing
            // form counts too, and the flag is tested again at the cell's end, so the order of
            // formula and value does not matter.
            formula = true;
        } else if (inCell && (e.isOpen(u"v") || e.isOpen(u"t"))) {
            inValue = true;
        } else if (e.isEnd(u"v") || e.isEnd(u"t")) {
            inValue = false;
        } else if (e.type == EventType::Text) {
            if (inValue && !hiddenRow && !formula)
                cell.add(e.text);
        } else if (e.isEnd(u"c")) {
            if (!hiddenRow && !formula && !cell.isEmpty()) {
                QString value;
                // For type "s" the cell holds an index into the shared strings, so "3" stands for
                // the fourth entry. An index that is no number or out of range leaves the value
                // empty and the cell is skipped.
                if (type == QLatin1String("s")) {
                    bool ok = false;
                    const qlonglong index = cell.value().toLongLong(&ok);
                    if (ok && index >= 0 && index < strings.size())
                        value = strings.at(qsizetype(index));
                } else {
                    value = cell.value();
                }
                if (!value.isEmpty()) {
                    result.add(value);
                    result.add(u"  ");
                }
            }
            inCell = false;
        } else if (e.isEnd(u"row") && !hiddenRow) {
            result.add(u"\n");
        }
    }
}

// Anchors the pattern at both ends, so "worksheets/sheet1.xml.bak" does not pass as a sheet.
QString wholeMatch(const char *pattern)
{
    return QRegularExpression::anchoredPattern(QString::fromLatin1(pattern));
}

} // namespace

QString officeTextPreview(const QByteArray &bytes, OfficePreviewKind kind)
{
    OfficeZip zip(bytes);
    PreviewText result(resultLimit);
    switch (kind) {
    case OfficePreviewKind::docx:
        paragraphs(zip.events(QStringLiteral("word/document.xml")), result);
        break;
    case OfficePreviewKind::xlsx: {
        static const QRegularExpression sheets(wholeMatch(R"(worksheets/sheet[1-9][0-9]{0,3}\.xml)"));
        const QStringList ids = references(zip.events(QStringLiteral("xl/workbook.xml")), u"sheet");
        const QHash<QString, QString> targets =
            relationships(zip.events(QStringLiteral("xl/_rels/workbook.xml.rels")), QStringLiteral("xl"), sheets,
                          QStringLiteral("worksheet"));
        for (const QString &id : ids) {
            const auto target = targets.constFind(id);
            if (target == targets.constEnd())
                continue;
            // Loaded after a usable sheet is found, so the budget is not spent on strings that
            // nothing needs. The loop stops after this first visible sheet.
            const QStringList strings = sharedStrings(zip.events(QStringLiteral("xl/sharedStrings.xml")));
            sheetText(zip.events(*target), strings, result);
            break;
        }
        break;
    }
    case OfficePreviewKind::pptx: {
        static const QRegularExpression slides(wholeMatch(R"(slides/slide[1-9][0-9]{0,3}\.xml)"));
        const QStringList ids = references(zip.events(QStringLiteral("ppt/presentation.xml")), u"sldId");
        const QHash<QString, QString> targets =
            relationships(zip.events(QStringLiteral("ppt/_rels/presentation.xml.rels")), QStringLiteral("ppt"),
                          slides, QStringLiteral("slide"));
        int taken = 0;
        for (const QString &id : ids) {
            const auto target = targets.constFind(id);
            if (target == targets.constEnd())
                continue;
            // Counts the slides opened, whether or not they gave text, so a hidden one uses up one
            // of the four. Ids without a usable target are not counted.
            if (taken++ == maxSlides || result.full())
                break;
            paragraphs(zip.events(*target), result, true);
        }
        break;
    }
    }
    const QString text = result.value().trimmed();
    // Blank output is a failure rather than an empty preview, so a caller that gets a text can
    // rely on it having content.
    if (text.isEmpty())
        refuse("No Office preview text.");
    return text;
}

namespace {

// Carries either the text or the reason for a failure, so that an error caught on the worker
// thread reaches the waiting coroutine as plain data.
struct BackgroundPreview {
    QString text;
    std::optional<QString> failure;
};

} // namespace

QCoro::Task<QString> officeTextPreviewInBackground(QByteArray bytes, OfficePreviewKind kind)
{
    // The bytes are moved into the task, which therefore does not depend on the caller's array
    // while it runs on the thread pool.
    QFuture<BackgroundPreview> future = QtConcurrent::run([bytes = std::move(bytes), kind] {
        BackgroundPreview outcome;
        try {
            outcome.text = officeTextPreview(bytes, kind);
        } catch (const rt::Exception &e) {
            outcome.failure = e.message();
        } catch (const std::exception &e) {
            outcome.failure = QString::fromUtf8(e.what());
        }
        return outcome;
    });
    const BackgroundPreview outcome = co_await future;
    if (outcome.failure)
        throw FormatException(*outcome.failure);
    co_return outcome.text;
}

} // namespace vudar
