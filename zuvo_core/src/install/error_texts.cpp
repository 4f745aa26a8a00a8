/*
 * Turns each failure kind of a download, a copy onto the pen and a deletion from the pen into the
 * Turkish text the parent reads. The two ErrorText functions return both a full sentence and a
 * brief line, and splice `detail` into both where the kind has one, such as an HTTP status, free
 * space or a file-system message. The deletion texts come in only one length. Callers such as the
 * factory reset show the brief after a book title.
 */
#include "install/error_texts.h"

// `supportEmail` enters only the sentences of unreachable and invalidFile, never a brief. `detail`
// is used only by http, diskFull and fileSystem, and is put in as given: with detail "503" the
// http sentence reads "Sunucu şu an yanıt vermiyor (503). Daha sonra tekrar dene."
ErrorText downloadErrorText(DownloadError error, const QString &detail, const QString &supportEmail)
{
    switch (error) {
    case DownloadError::noUrl:
        return {QStringLiteral("Bu kitabın dosyası henüz hazır değil."), QStringLiteral("Dosyası henüz hazır değil.")};
    case DownloadError::notFound:
        return {QStringLiteral("Kitap dosyası sunucuda bulunamadı. Lütfen daha sonra tekrar dene."),
                QStringLiteral("Dosya sunucuda bulunamadı.")};
    case DownloadError::http:
        return {QStringLiteral("Sunucu şu an yanıt vermiyor (") + detail + QStringLiteral("). Daha sonra tekrar dene."),
                QStringLiteral("Sunucu yanıt vermedi (") + detail + QStringLiteral(").")};
    case DownloadError::unreachable:
        return {QStringLiteral("Kitap sunucusuna bağlanılamadı. İnternet bağlantını kontrol edip tekrar dene. "
                               "Sorun sürerse ")
                    + supportEmail + QStringLiteral(" adresine yaz."),
                QStringLiteral("Sunucuya bağlanılamadı.")};
    case DownloadError::network:
        return {QStringLiteral("İndirme yarıda kesildi. İnternet bağlantını kontrol edip tekrar dene; kaldığı yerden "
                               "devam edecek."),
                QStringLiteral("İndirme yarıda kesildi.")};
    case DownloadError::diskFull:
        return {QStringLiteral("Bilgisayarda yeterli boş alan yok (") + detail + QStringLiteral(")."),
                QStringLiteral("Bilgisayarda yer yok (") + detail + QStringLiteral(").")};
    case DownloadError::invalidFile:
        return {QStringLiteral("İndirilen dosya geçerli bir ZUVO kitabı değil. Sorun sürerse ") + supportEmail
                    + QStringLiteral(" adresine yaz."),
                QStringLiteral("Dosya geçerli bir ZUVO kitabı değil.")};
    case DownloadError::cancelled:
        return {QStringLiteral("İndirme durduruldu. Tekrar başlatınca kaldığı yerden devam eder."),
                QStringLiteral("Durduruldu.")};
    case DownloadError::fileSystem:
        return {QStringLiteral("Dosya bilgisayara kaydedilemedi (") + detail + QStringLiteral(")."),
                QStringLiteral("Bilgisayara kaydedilemedi (") + detail + QStringLiteral(").")};
    }
    // Every enumerator returns above, so only a value outside DownloadError gets here; marking it
    // unreachable also spares the function a return after the switch.
    Q_UNREACHABLE();
}

ErrorText penInstallErrorText(PenInstallError error, const QString &detail)
{
    switch (error) {
    case PenInstallError::penMissing:
        return {QStringLiteral("Kalem bulunamadı. Kalemi takıp tekrar dene."), QStringLiteral("Kalem bağlı değil.")};
    case PenInstallError::notOidPen:
        return {QStringLiteral("Takılı cihaz ZUVO kalemi olarak tanınamadı (EBOOK klasörü yok)."),
                QStringLiteral("EBOOK klasörü yok.")};
    case PenInstallError::diskFull:
        return {QStringLiteral("Kalemde yeterli boş alan yok (") + detail + QStringLiteral(")."),
                QStringLiteral("Kalemde yer yok (") + detail + QStringLiteral(").")};
    case PenInstallError::penRemoved:
        return {QStringLiteral(
                    "Kopyalama sırasında kalem çıkarıldı. Kalemi takıp tekrar dene; kitap yeniden indirilmeyecek."),
                QStringLiteral("Kopyalama sırasında kalem çıkarıldı.")};
    case PenInstallError::cancelled:
        return {QStringLiteral("Kopyalama durduruldu. Kalemde yarım dosya bırakılmadı."),
                QStringLiteral("Durduruldu.")};
    case PenInstallError::copyFailed:
        return {QStringLiteral("Kaleme yazılamadı (") + detail + QStringLiteral(")."),
                QStringLiteral("Kaleme yazılamadı (") + detail + QStringLiteral(").")};
    // The braces give the local `text` its own scope inside the case; sentence and brief are the
    // same string here, as they are for tooLargeForPen.
    case PenInstallError::writeProtected: {
        const QString text = QStringLiteral("Kalem yazmaya karşı korumalı; kitap yüklenemez.");
        return {text, text};
    }
    case PenInstallError::tooLargeForPen: {
        const QString text = QStringLiteral("Bu kitap kalemin dosya sistemi için çok büyük (en fazla 4 GB).");
        return {text, text};
    }
    }
    // As above, this is reached only with a value outside PenInstallError.
    Q_UNREACHABLE();
}

// There is only one length, because the page and the factory reset show the same line. Unlike the
// functions above, this fills `detail` in with arg, so with detail "busy" the fileSystem text is
// "Silinemedi (busy).".
QString deleteErrorText(DeleteError error, const QString &detail)
{
    switch (error) {
    case DeleteError::penMissing: return QStringLiteral("Kalem bağlı değil.");
    case DeleteError::fileMissing: return QStringLiteral("Dosya kalemde bulunamadı.");
    case DeleteError::writeProtected: return QStringLiteral("Kalem yazmaya karşı korumalı; kitap silinemez.");
    case DeleteError::fileSystem: return QStringLiteral("Silinemedi (%1).").arg(detail);
    }
    Q_UNREACHABLE();
}
