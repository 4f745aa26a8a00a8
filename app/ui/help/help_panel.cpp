/*
 * Builds the help panel: buttons for the manual and the support log folder, a row with the
 * folder's path that appears once the folder was asked for, a footer with mail and website links
 * and the version, and an FAQ section made only on request. Link targets come from the pure help::
 * functions. Every launch goes through the injected openUrl, so tests can capture URLs instead of
 * opening them. showFaq and discardFaq create and delete the FAQ section, and its load starts on
 * its first show.
 */
#include "ui/help/help_panel.h"

#include "platform/support_log.h"
#include "ui/catalog/catalog_panels.h"
#include "ui/theme/colors.h"
#include "ui/theme/icons.h"
#include "ui/theme/scroll_bars.h"
#include "ui/theme/typography.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/panel_card.h"
#include "version.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace ui {

namespace help {

QString manualLabel()
{
    return QStringLiteral("Kullanım Kılavuzu");
}

QString logButtonLabel()
{
    return QStringLiteral("Destek Günlüğünü Göster");
}

QString logFolderLead()
{
    return QStringLiteral("Destek günlüğünün klasörü:");
}

QString copyLabel()
{
    return QStringLiteral("Kopyala");
}

QUrl mailTarget(const QString &supportEmail, const QStringList &facts)
{
    // Mail programs read "+" as a blank and lines end in CR LF, so every
    // character outside the unreserved ones is percent-encoded.
    const QString subject = QStringLiteral("ZUVO Vodavir destek isteği");
    // Two empty lines leave room for the user's words above the separator. For facts {"a","b"} the
    // body is "\r\n\r\n---\r\na\r\nb".
    const QString body = QStringLiteral("\r\n\r\n---\r\n") + facts.join(QStringLiteral("\r\n"));
    QUrl target(QStringLiteral("mailto:") + supportEmail);
    // Spaces become %20 and CR LF becomes %0D%0A. StrictMode makes QUrl take the already encoded
    // query as it stands.
    target.setQuery(QStringLiteral("subject=") + QString::fromLatin1(QUrl::toPercentEncoding(subject))
                        + QStringLiteral("&body=") + QString::fromLatin1(QUrl::toPercentEncoding(body)),
                    QUrl::StrictMode);
    return target;
}

QUrl logFolderTarget(const QString &logFolder)
{
    return QUrl::fromLocalFile(logFolder);
}

QUrl websiteTarget(const QString &siteHost)
{
    // siteHost may carry a port, which ends up in the URL as given.
    return QUrl(QStringLiteral("https://") + siteHost);
}

QString versionText()
{
    return QStringLiteral("ZUVO Vodavir v") + QLatin1String(zuvoVersion);
}

} // namespace help

namespace {

// An icon and an underlined orange text that opens a link.
QPushButton *linkButton(IconKind icon, const QString &text)
{
    auto *link = new QPushButton(text);
    link->setIcon(tintedIcon(icon, colors::orange(), colors::textFaint()));
    link->setIconSize(QSize(18, 18));
    link->setCursor(Qt::PointingHandCursor);
    QFont font = uiFont(14, QFont::DemiBold);
    font.setUnderline(true);
    link->setFont(font);
    // The stylesheet strips the button down to coloured, left-aligned text with a hover colour;
    // the underline comes from the font.
    link->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none;"
                                       " padding: 4px 6px; text-align: left; }"
                                       "QPushButton:hover { color: %2; }")
                            .arg(colors::link().name(), colors::linkHover().name()));
    return link;
}

} // namespace

HelpPanel::HelpPanel(help::Links links, std::function<void(const QUrl &)> openUrl, FaqSection::Load loadFaq,
                     QWidget *parent)
    : QWidget(parent)
    , m_links(std::move(links))
    , m_openUrl(std::move(openUrl))
    , m_loadFaq(std::move(loadFaq))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *card = new PanelCard(24);
    outer->addWidget(card);
    QVBoxLayout *content = card->content();
    addSectionHeading(content, QStringLiteral("Yardım"), QStringLiteral("Kullanım kılavuzu ve sık sorulan sorular."));
    content->addSpacing(14);

    auto *scrolled = new QWidget;
    m_scrollContent = new QVBoxLayout(scrolled);
    m_scrollContent->setContentsMargins(0, 0, 8, 8);
    m_scrollContent->setSpacing(18);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    m_manual = makeFilledButton(help::manualLabel(), IconKind::Description, colors::scheme().primary);
    m_log = makeOutlinedButton(help::logButtonLabel(), IconKind::Info, colors::scheme().primary);
    buttons->addWidget(m_manual);
    buttons->addWidget(m_log);
    buttons->addStretch(1);
    m_scrollContent->addLayout(buttons);

    // Whether a file manager opened the folder cannot be told (the desktop's
    // launcher starts even without one), so the path shows with it: the parent
    // can still find the log, or paste its path into a message to support.
    m_logFolderRow = new QWidget;
    auto *folderRow = new QHBoxLayout(m_logFolderRow);
    folderRow->setContentsMargins(0, 0, 0, 0);
    folderRow->setSpacing(8);
    auto *lead = new QLabel(help::logFolderLead());
    styleLabel(lead, 13, QFont::DemiBold, colors::textDark());
    auto *path = new QLabel(m_links.logFolder);
    path->setTextFormat(Qt::PlainText);
    path->setWordWrap(true);
    path->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    styleLabel(path, 13, QFont::Normal, colors::textGrey());
    m_copyLogFolder = makeTextButton(help::copyLabel(), IconKind::ContentCopy, colors::scheme().primary);
    folderRow->addWidget(lead);
    folderRow->addWidget(path, 1);
    folderRow->addWidget(m_copyLogFolder);
    // Kept hidden until the log button is pressed.
    m_logFolderRow->hide();
    m_scrollContent->addWidget(m_logFolderRow);
    // The stretch keeps the content at the top of the scroll area when it is shorter than the
    // view.
    m_scrollContent->addStretch(1);
    auto *scroll = makeVerticalScrollArea(scrolled);
    content->addWidget(scroll, 1);

    auto *footer = new QWidget;
    // The object name limits the border rule to the footer itself. WA_StyledBackground is needed
    // for a plain QWidget to draw the stylesheet's border.
    footer->setObjectName(QStringLiteral("helpFooter"));
    footer->setAttribute(Qt::WA_StyledBackground);
    footer->setStyleSheet(QStringLiteral("#helpFooter { border-top: 1px solid %1; }").arg(colors::divider().name()));
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 10, 0, 0);
    row->setSpacing(18);
    m_mail = linkButton(IconKind::Mail, m_links.supportEmail);
    m_website = linkButton(IconKind::Help, m_links.siteHost);
    row->addWidget(m_mail);
    row->addWidget(m_website);
    row->addStretch(1);
    auto *version = new QLabel(help::versionText());
    styleLabel(version, 12, QFont::Normal, colors::textFaint());
    row->addWidget(version);
    content->addWidget(footer);

    connect(m_manual, &QPushButton::clicked, this, [this] { launchUrl(m_links.manual); });
    connect(m_log, &QPushButton::clicked, this, [this] {
        launchUrl(help::logFolderTarget(m_links.logFolder));
        // The path row is shown after every press of the log button, whether or not the launch
        // worked.
        m_logFolderRow->show();
    });
    connect(m_copyLogFolder, &QPushButton::clicked, this,
            [this] { QGuiApplication::clipboard()->setText(m_links.logFolder); });
    connect(m_mail, &QPushButton::clicked, this,
            [this] { launchUrl(help::mailTarget(m_links.supportEmail, platform::programFacts())); });
    connect(m_website, &QPushButton::clicked, this, [this] { launchUrl(help::websiteTarget(m_links.siteHost)); });
}

void HelpPanel::launchUrl(const QUrl &url)
{
    // Whether the launcher managed is not checked: nothing would be shown anyway.
    if (m_openUrl)
        m_openUrl(url);
}

void HelpPanel::showFaq()
{
    // Calling this again keeps the existing section with its loaded questions and open cards.
    if (m_faq)
        return;
    m_faq = new FaqSection(m_loadFaq);
    // Below the buttons and the log folder's row that belongs to one of them.
    m_scrollContent->insertWidget(m_scrollContent->indexOf(m_logFolderRow) + 1, m_faq);
}

void HelpPanel::discardFaq()
{
    // Deleting null is harmless. A load still running sees through its QPointer that the section
    // is gone and stops.
    delete m_faq;
    m_faq = nullptr;
}

} // namespace ui
