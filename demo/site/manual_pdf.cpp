/*
 * Builds the demo's short user manual as PDF bytes in memory. manualPdf draws a title and then
 * each entry of the sections table in order, with one QPainter on a QPdfWriter. A running y is
 * pushed down by each block's measured bounding box. Each block is measured with boundingRect and
 * drawn in that same rectangle, so wrapped text takes exactly the height it needs.
 */
#include "manual_pdf.h"

#include <QBuffer>
#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace demo {

namespace {

// One manual section: a heading and its paragraph, both UTF-8 literals that are turned into
// QString when painted.
struct Section
{
    const char *heading;
    const char *text;
};

// Plain text written for the demo; UTF-8 so that Turkish letters survive.
const Section sections[] = {
    {"Kalemi bağlamak",
     "Kalemi USB kablosuyla bilgisayara takın. ZUVO Vodavir kalemi birkaç saniye içinde bulur; "
     "kontrol panelinde modeli, sürücü harfi ve boş alanı görünür."},
    {"Kitap yüklemek",
     "Kitaplar bölümünden bir kapağa tıklayın ve \"Kaleme Yükle\" düğmesine basın. Kitap önce "
     "bilgisayara indirilir, sonra kaleme kopyalanır ve doğrulanır. İndirme yarıda kalırsa bir "
     "sonraki denemede kaldığı yerden sürer."},
    {"Kitap silmek",
     "Kalemdeki kitaplar bölümünde bir kitabı seçip silebilirsiniz. Aynı kitap numarasını taşıyan "
     "birden fazla dosya varsa hangisinin silineceği sorulur."},
    {"Fabrika ayarları",
     "Fabrika ayarlarına dönmek kalemdeki ZUVO kitaplarını siler ve kataloğun tüm kitaplarını "
     "yeniden yükler. Kendi eklediğiniz dosyalara dokunulmaz."},
};

} // namespace

QByteArray manualPdf()
{
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setTitle(QStringLiteral("ZUVO Vodavir Kullanım Kılavuzu"));
        writer.setCreator(QStringLiteral("ZUVO Vodavir demo"));
        writer.setPageSize(QPageSize(QPageSize::A5));
        writer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
        // At 144 dots per inch, the pixel gaps below (40, 12, 36) are in these device units, so a
        // 36-pixel gap is a quarter inch.
        writer.setResolution(144);

        QPainter painter(&writer);
        // The viewport is the area inside the 15 mm margins, so x 0 and y 0 are its top-left
        // corner.
        const QRect page = painter.viewport();
        QFont title(QStringLiteral("DejaVu Sans"));
        title.setPointSize(18);
        title.setBold(true);
        QFont heading(QStringLiteral("DejaVu Sans"));
        heading.setPointSize(12);
        heading.setBold(true);
        QFont body(QStringLiteral("DejaVu Sans"));
        body.setPointSize(10);

        int y = 0;
        painter.setFont(title);
        painter.setPen(QColor(0xe65100));
        // A box as tall as the whole page lets boundingRect return the height the wrapped text
        // needs, starting at y.
        const QRect titleBox = painter.boundingRect(QRect(0, y, page.width(), page.height()), Qt::TextWordWrap,
                                                    QStringLiteral("ZUVO Vodavir\nKullanım Kılavuzu"));
        painter.drawText(titleBox, Qt::TextWordWrap, QStringLiteral("ZUVO Vodavir\nKullanım Kılavuzu"));
        y = titleBox.bottom() + 40;

        // Every section is drawn on the first page, since newPage is never called; added text must
        // still fit within page.height().
        for (const Section &section : sections) {
            painter.setFont(heading);
            painter.setPen(QColor(0x263238));
            const QString headingText = QString::fromUtf8(section.heading);
            const QRect headingBox =
                painter.boundingRect(QRect(0, y, page.width(), page.height()), Qt::TextWordWrap, headingText);
            painter.drawText(headingBox, Qt::TextWordWrap, headingText);
            y = headingBox.bottom() + 12;

            painter.setFont(body);
            painter.setPen(QColor(0x37474f));
            const QString bodyText = QString::fromUtf8(section.text);
            const QRect bodyBox =
                painter.boundingRect(QRect(0, y, page.width(), page.height()), Qt::TextWordWrap, bodyText);
            painter.drawText(bodyBox, Qt::TextWordWrap, bodyText);
            // 36 pixels separate one section's body from the next heading, and 12 separate a
            // heading from its body.
            y = bodyBox.bottom() + 36;
        }
    }
    return pdf;
}

} // namespace demo
