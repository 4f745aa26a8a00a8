/*
 * Builds every byte the demo site serves, once, in the constructor, and maps request paths to
 * them. The catalog and FAQ JSON, the manual, the home page and one cover per book are made up
 * front; writeBooksJson rebuilds the catalog JSON whenever publishNewEdition raises a book's
 * edition. find checks the fixed paths first, then each book's cover and file path, and returns a
 * Resource that carries either its bytes or a copy of the Book, whose file bytes the connection
 * makes on demand.
 */
#include "site_content.h"

#include "cover_art.h"
#include "manual_pdf.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace demo {

namespace {

// Shared prefix of the cover and book paths: book "b1" has its cover at this prefix plus
// "/covers/b1.png" and its file at this prefix plus "/books/b1.bnf".
const QByteArray uploads = "/wp-content/uploads/zuvo";

struct Question
{
    const char *question;
    const char *answer;
};

// The FAQ JSON keeps the entries in this order.
const Question questions[] = {
    {"Kalemi bilgisayara nasıl bağlarım?",
     "Kalemi USB kablosuyla bilgisayara takın ve açın. Birkaç saniye içinde kontrol panelinde "
     "\"Kalem bağlı\" yazısı görünür."},
    {"Yeni kitap nasıl yüklenir?",
     "Kitaplar bölümünde kitabın kapağına tıklayın ve \"Kaleme Yükle\" düğmesine basın. İndirme ve "
     "kopyalama bitince kitap kalemde görünür."},
    {"\"Kalem bu kitabı henüz listesine eklemedi\" ne demek?",
     "Kitap kalemde, ama kalem onu henüz kendi listesine almadı. Kalemi bilgisayardan çıkarıp bir "
     "kez açıp kapatmanız yeterlidir."},
    {"Fabrika ayarlarına dönmek kendi dosyalarımı siler mi?",
     "Hayır. Yalnızca ZUVO kitapları silinip yeniden yüklenir; kendi eklediğiniz dosyalar kalır."},
    {"İndirme yarıda kaldı, baştan mı başlar?", "Hayır. Bir sonraki denemede indirme kaldığı yerden devam eder."},
};

// The link target has to stay equal to manualPath(), which is a separate literal.
QByteArray homePage()
{
    return QByteArrayLiteral(
        "<!DOCTYPE html><html lang=\"tr\"><head><meta charset=\"utf-8\"><title>ZUVO demo</title></head>"
        "<body><h1>ZUVO demo sitesi</h1><p>Bu site ZUVO Vodavir'in tanıtımı için bilgisayarınızda çalışır.</p>"
        "<p><a href=\"/KULLANIM_KILAVUZU.pdf\">Kullanım Kılavuzu</a></p></body></html>\n");
}

} // namespace

SiteContent::SiteContent(const QString &host, bool withFaulty)
    : m_base(QStringLiteral("https://") + host)
    , m_books(catalog(withFaulty))
    , m_manual(manualPdf())
    , m_home(homePage())
{
    // Covers are keyed by id; with two books of the same id the later one's cover replaces the
    // earlier one.
    for (const Book &book : std::as_const(m_books))
        m_covers.insert(book.id, coverPng(book));
    // Needs m_base and m_books, both set in the initializer list above.
    writeBooksJson();

    QJsonArray faq;
    for (const Question &entry : questions)
        faq.append(QJsonObject {{QStringLiteral("question"), QString::fromUtf8(entry.question)},
                                {QStringLiteral("answer"), QString::fromUtf8(entry.answer)}});
    m_faqJson = QJsonDocument(faq).toJson(QJsonDocument::Compact);
}

void SiteContent::writeBooksJson()
{
    const QString &base = m_base;
    QJsonArray books;
    for (const Book &book : std::as_const(m_books)) {
        // A book with no file gets an empty bnf_url, while its cover_url is always filled.
        const QString file = book.file == Book::File::None ? QString() : base + QString::fromUtf8(bookPath(book.id));
        books.append(QJsonObject {
            {QStringLiteral("id"), book.id},
            {QStringLiteral("title"), book.title},
            {QStringLiteral("age"), book.age},
            {QStringLiteral("language"), book.language},
            {QStringLiteral("bnf_url"), file},
            {QStringLiteral("cover_url"), base + QString::fromUtf8(coverPath(book.id))},
            {QStringLiteral("size_mb"), book.sizeMb()},
        });
    }
    m_booksJson = QJsonDocument(books).toJson(QJsonDocument::Compact);
}

std::optional<int> SiteContent::publishNewEdition(const QString &id)
{
    // Iterates by reference so the raised edition stays in m_books; only the first book with a
    // matching id changes.
    for (Book &book : m_books) {
        if (book.id == id && book.file != Book::File::None) {
            ++book.edition;
            // The catalog is rebuilt from the changed Book, and later find calls copy the changed
            // Book as well.
            writeBooksJson();
            return book.edition;
        }
    }
    // An unknown id, or a book with no file, leaves everything unchanged and the connection
    // answers 404.
    return std::nullopt;
}

// Fixed paths win over book paths. Within the loop a book's cover is checked before its file, and
// the first matching book is used.
std::optional<Resource> SiteContent::find(const QByteArray &path) const
{
    if (path == booksPath())
        return Resource {"application/json; charset=UTF-8", m_booksJson, std::nullopt, true};
    if (path == faqPath())
        return Resource {"application/json; charset=UTF-8", m_faqJson, std::nullopt, true};
    if (path == manualPath())
        return Resource {"application/pdf", m_manual, std::nullopt, false};
    if (path == "/")
        return Resource {"text/html; charset=UTF-8", m_home, std::nullopt, false};
    for (const Book &book : m_books) {
        if (path == coverPath(book.id))
            return Resource {"image/png", m_covers.value(book.id), std::nullopt, false};
        // A book with no file is passed over, so its file path ends in 404 unless another book
        // matches.
        if (path == bookPath(book.id) && book.file != Book::File::None)
            return Resource {"application/octet-stream", {}, book, false};
    }
    return std::nullopt;
}

QByteArray SiteContent::booksPath()
{
    return "/wp-json/zuvo/v1/books";
}

QByteArray SiteContent::faqPath()
{
    return "/wp-json/zuvo/v1/faq";
}

QByteArray SiteContent::manualPath()
{
    return "/KULLANIM_KILAVUZU.pdf";
}

QByteArray SiteContent::coverPath(const QString &id)
{
    return uploads + "/covers/" + id.toUtf8() + ".png";
}

QByteArray SiteContent::bookPath(const QString &id)
{
    return uploads + "/books/" + id.toUtf8() + ".bnf";
}

QByteArray SiteContent::newEditionPath()
{
    return "/demo/new-edition/";
}

} // namespace demo
