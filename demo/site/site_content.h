#pragma once

#include "demo_books.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

namespace demo {

// One thing the demo site serves: fixed bytes, or a book file made on the fly
// from its recipe so that any range of it costs no disk.
struct Resource
{
    QByteArray contentType;
    QByteArray bytes;
    std::optional<Book> bookFile;
    // The catalog and the FAQ: answered after the site's list delay.
    bool isList = false;
};

// Everything the demo site serves, made once at start-up for the host it listens on.
class SiteContent
{
public:
    // `host` is "127.0.0.1:<port>", as the program addresses the site.
    SiteContent(const QString &host, bool withFaulty);

    // None for an unknown path (404).
    std::optional<Resource> find(const QByteArray &path) const;
    // The book `id` is served in its next edition from now on; the new
    // edition's number, or none when the site has no file of that book.
    std::optional<int> publishNewEdition(const QString &id);

    static QByteArray booksPath();
    static QByteArray faqPath();
    static QByteArray manualPath();
    static QByteArray coverPath(const QString &id);
    static QByteArray bookPath(const QString &id);
    // POST here with a book's id after it publishes its next edition.
    static QByteArray newEditionPath();

    QByteArray booksJson() const { return m_booksJson; }
    QByteArray faqJson() const { return m_faqJson; }

private:
    void writeBooksJson();

    QString m_base;
    QList<Book> m_books;
    QByteArray m_booksJson;
    QByteArray m_faqJson;
    QByteArray m_manual;
    QByteArray m_home;
    QHash<QString, QByteArray> m_covers;
};

} // namespace demo
