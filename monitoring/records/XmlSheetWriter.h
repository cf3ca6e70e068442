#pragma once

#include <QPair>
#include <QString>
#include <QVector>

class QIODevice;

// A small XML writer for spreadsheet exports of millions of rows: a line per row and no indentation, the text
// gathered in memory and handed to the device in large UTF-8 pieces.
class XmlSheetWriter
{
public:
    using Attributes = QVector<QPair<QString, QString>>;

    explicit XmlSheetWriter(QIODevice *device);

    void writeStartDocument();
    void writeProcessingInstruction(const QString &target, const QString &data);
    void writeStartElement(const QString &name, const Attributes &attributes = {});
    // The same with one attribute, the common case of rows and cells.
    void writeStartElement(const QString &name, const QString &attribute, const QString &value);
    void writeEmptyElement(const QString &name, const Attributes &attributes = {});
    // An element holding only text.
    void writeTextElement(const QString &name, const QString &attribute, const QString &value, const QString &text);
    void writeEndElement();
    // Writes what is gathered; false once the device refused a write.
    bool flush();
    bool hasError() const { return m_error; }

private:
    void openTag(const QString &name, const Attributes &attributes);
    void writeAttribute(const QString &name, const QString &value);
    void escape(const QString &text, bool attribute);
    void newLine();

    QIODevice *m_device;
    QString m_text;
    QVector<QString> m_open;
    bool m_error = false;
};
