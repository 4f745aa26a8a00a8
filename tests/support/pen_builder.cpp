/*
 * Lays out a pen's folder tree on disk: books are written through bookfile, the list file through
 * penlist, and each writer returns the builder for chaining. The default constructor owns a
 * temporary folder that goes away with the builder; the other constructor writes into a root it
 * does not own.
 */
#include "pen_builder.h"

#include "pen_list_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

// m_temporary is declared before m_root, so it already exists when m_root reads its path.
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
    bookfile::Recipe recipe = bookfile::wellFormed(bookId, dataEnd);
    recipe.length = length;
    return book(name, recipe);
}

PenBuilder &PenBuilder::book(const QString &name, const bookfile::Recipe &recipe)
{
    bookfile::write(bookPath(name), recipe);
    return *this;
}

PenBuilder &PenBuilder::file(const QString &relativePath, const QByteArray &content)
{
    const QString path = m_root + QLatin1Char('/') + relativePath;
    // Parent folders are made first, so nested paths such as LST/oprfiles.lst can be written.
    QDir().mkpath(QFileInfo(path).path());
    QFile out(path);
    // A short write counts as a failure and throws, so a test never runs on a half-written file.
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
    return penlist::bytes(names, count);
}

QByteArray PenBuilder::emptyOprFiles()
{
    return penlist::empty();
}
