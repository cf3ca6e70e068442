/*
 * Builds XML as text in memory and passes it to the device in large pieces. Starting an element
 * pushes its name on a stack, and writeEndElement pops it to write the closing tag, so starts and
 * ends must pair up and nest. Only writeEndElement flushes by itself, so a caller has to finish
 * with flush() to get the remaining text out and learn whether it was accepted. A failed write is
 * remembered, and later text is then discarded.
 */
#include "records/XmlSheetWriter.h"

#include "records/ExportFile.h"

#include <QIODevice>

#include <algorithm>

namespace {
// Counted in UTF-16 units of the QString, not in bytes of the UTF-8 output.
constexpr int FlushSize = 1 << 20;
// Elements down to rows start a line of their own; what is inside a row stays on the row's line.
constexpr int LineDepth = 3;
} // namespace

XmlSheetWriter::XmlSheetWriter(QIODevice *device)
    : m_device(device)
{
    // The limit is checked only after an end tag, so the text can run past it; the extra room
    // usually avoids a reallocation then.
    m_text.reserve(FlushSize + 4096);
}

void XmlSheetWriter::writeStartDocument()
{
    m_text += QLatin1String("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
}

// Target and data go out unescaped, so they must already be valid inside a processing instruction.
void XmlSheetWriter::writeProcessingInstruction(const QString &target, const QString &data)
{
    newLine();
    m_text += QLatin1String("<?");
    m_text += target;
    m_text += QLatin1Char(' ');
    m_text += data;
    m_text += QLatin1String("?>");
}

void XmlSheetWriter::writeStartElement(const QString &name, const Attributes &attributes)
{
    newLine();
    openTag(name, attributes);
    m_text += QLatin1Char('>');
    m_open.append(name);
}

void XmlSheetWriter::writeStartElement(const QString &name, const QString &attribute, const QString &value)
{
    newLine();
    m_text += QLatin1Char('<');
    m_text += name;
    writeAttribute(attribute, value);
    m_text += QLatin1Char('>');
    m_open.append(name);
}

void XmlSheetWriter::writeEmptyElement(const QString &name, const Attributes &attributes)
{
    newLine();
    openTag(name, attributes);
    m_text += QLatin1String("/>");
}

void XmlSheetWriter::writeTextElement(const QString &name, const QString &attribute, const QString &value,
                                      const QString &text)
{
    newLine();
    m_text += QLatin1Char('<');
    m_text += name;
    writeAttribute(attribute, value);
    m_text += QLatin1Char('>');
    escape(text, false);
    m_text += QLatin1String("</");
    m_text += name;
    m_text += QLatin1Char('>');
}

void XmlSheetWriter::writeEndElement()
{
    if (m_open.isEmpty())
        return;
    // Taken off first, so the size left is the element's own depth. In Workbook > Worksheet >
    // Table > Row, Table leaves 2 and closes on a new line, while Row leaves 3 and closes on the
    // line of its cells.
    const QString name = m_open.takeLast();
    if (m_open.size() < LineDepth)
        newLine();
    m_text += QLatin1String("</");
    m_text += name;
    m_text += QLatin1Char('>');
    if (m_text.size() > FlushSize)
        flush();
}

bool XmlSheetWriter::flush()
{
    if (m_open.isEmpty() && !m_text.endsWith(QLatin1Char('\n')))
        m_text += QLatin1Char('\n');
    // After a failed write the text is dropped, so memory does not keep growing if the caller goes
    // on writing.
    if (m_error)
        m_text.truncate(0);
    else
        m_error = !ExportFile::WriteText(m_device, &m_text);
    return !m_error;
}

void XmlSheetWriter::openTag(const QString &name, const Attributes &attributes)
{
    m_text += QLatin1Char('<');
    m_text += name;
    for (const auto &attribute : attributes)
        writeAttribute(attribute.first, attribute.second);
}

void XmlSheetWriter::writeAttribute(const QString &name, const QString &value)
{
    m_text += QLatin1Char(' ');
    m_text += name;
    m_text += QLatin1String("=\"");
    escape(value, true);
    m_text += QLatin1Char('"');
}

void XmlSheetWriter::escape(const QString &text, bool attribute)
{
    // Nearly every text is plain: taken whole rather than a character at a time.
    const auto special = [attribute](QChar c) {
        const ushort u = c.unicode();
        return u < 0x20 || u == '<' || u == '>' || u == '&' || (attribute && u == '"');
    };
    if (std::none_of(text.cbegin(), text.cend(), special)) {
        m_text += text;
        return;
    }
    // As element text, a<"b" becomes a&lt;"b"; as an attribute value it becomes
    // a&lt;&quot;b&quot;.
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '<': m_text += QLatin1String("&lt;"); break;
        case '>': m_text += QLatin1String("&gt;"); break;
        case '&': m_text += QLatin1String("&amp;"); break;
        case '"':
            if (attribute)
                m_text += QLatin1String("&quot;");
            else
                m_text += c;
            break;
        // A parser turns a raw carriage return into a line feed, so only the character reference
        // survives reading.
        case '\r': m_text += QLatin1String("&#13;"); break;
        case '\n':
        case '\t':
            // In an attribute value a parser turns raw line feeds and tabs into spaces; references
            // keep them.
            if (attribute)
                m_text += c.unicode() == '\n' ? QLatin1String("&#10;") : QLatin1String("&#9;");
            else
                m_text += c;
            break;
        default:
            // Other control characters cannot appear in XML 1.0 at all.
            if (c.unicode() >= 0x20)
                m_text += c;
        }
    }
}

void XmlSheetWriter::newLine()
{
    // An empty buffer alone does not mean the start of the document, as a flush empties it too;
    // the device position tells the two apart, so that the output does not begin with a blank
    // line.
    if (m_open.size() <= LineDepth && (!m_text.isEmpty() || m_device->pos() > 0))
        m_text += QLatin1Char('\n');
}
