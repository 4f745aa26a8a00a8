#include "pen_builder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <stdexcept>

PenBuilder::PenBuilder()
    : m_temporary(std::make_unique<QTemporaryDir>())
    , m_root(m_temporary->path())
{
    folder(QStringLiteral("EBOOK"));
}

PenBuilder::PenBuilder(QString root)
    : m_root(std::move(root))
{
    folder(QStringLiteral("EBOOK"));
}

QString PenBuilder::ebook() const
{
    return m_root + QStringLiteral("/EBOOK");
}

QString PenBuilder::bookPath(const QString &name) const
{
    return ebook() + QLatin1Char('/') + name;
}

PenBuilder &PenBuilder::book(const QString &name, quint32 bookId, quint32 dataEnd, qint64 length)
{
    bookfile::Spec spec = bookfile::wellFormed(bookId, dataEnd);
    spec.length = length;
    return book(name, spec);
}

PenBuilder &PenBuilder::book(const QString &name, const bookfile::Spec &spec)
{
    bookfile::write(bookPath(name), spec);
    return *this;
}

PenBuilder &PenBuilder::file(const QString &relativePath, const QByteArray &content)
{
    const QString path = m_root + QLatin1Char('/') + relativePath;
    QDir().mkpath(QFileInfo(path).path());
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(content) != content.size())
        throw std::runtime_error("cannot write " + path.toStdString());
    return *this;
}

PenBuilder &PenBuilder::folder(const QString &relativePath)
{
    QDir().mkpath(m_root + QLatin1Char('/') + relativePath);
    return *this;
}

PenBuilder &PenBuilder::listed(const QStringList &names)
{
    return file(QStringLiteral("LST/oprfiles.lst"), oprFiles(names));
}

QByteArray PenBuilder::oprFiles(const QStringList &names, std::optional<quint32> count)
{
    QByteArray out(13, '\0');
    out[0] = 'z';
    out[1] = 'h';
    qToLittleEndian<quint32>(count.value_or(quint32(names.size())), out.data() + 4);
    for (const QString &name : names) {
        QByteArray record(162, '\0');
        // Recognisable filler in the unread part of the record.
        record.replace(0, 12, QByteArray(12, '\x5A'));
        const QString stored = name.left(75);
        for (qsizetype i = 0; i < stored.size(); ++i)
            qToLittleEndian<quint16>(stored.at(i).unicode(), record.data() + 12 + 2 * i);
        out.append(record);
    }
    return out;
}

QByteArray PenBuilder::emptyOprFiles()
{
    QByteArray out(13, '\0');
    out[12] = '\xFF';
    return out;
}
