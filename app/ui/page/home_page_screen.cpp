/*
 * Builds the page's widget tree and switches which section view shows. The section views sit in
 * one stacked widget beside the sidebar, below the banner and above the footer; the dashboard and
 * catalog share one cover cache.
 */
#include "ui/page/home_page_screen.h"

#include "ui/catalog/catalog_panels.h"
#include "ui/catalog/cover_cache.h"
#include "ui/frame/frame.h"
#include "ui/frame/frame_texts.h"
#include "ui/frame/zuvo_wave_banner.h"
#include "ui/help/help_panel.h"
#include "ui/pen/pen_panels.h"
#include "ui/pen/pen_status_chip.h"

#include <QHBoxLayout>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace ui {

HomePageScreen::HomePageScreen(QNetworkAccessManager *network, const QString &websiteDomain, HelpPanel *help,
                               const QList<QSslCertificate> &coverCaCertificates, QWidget *parent)
    : QWidget(parent)
    , m_covers(new CoverCache(network, coverCaCertificates, CoverCache::defaultKeptBytes, this))
    , m_sidebar(new Sidebar)
    , m_chip(new PenStatusChip)
    , m_banner(new ZuvoWaveBanner(120, texts::appTitle(), texts::bannerSubtitle(), m_chip))
    , m_sections(new QStackedWidget)
    , m_dashboard(new DashboardPanel(m_covers))
    , m_catalog(new CatalogPanel(m_covers, websiteDomain))
    , m_penBooks(new PenBooksPanel)
    , m_penContent(new PenContentPanel)
    , m_help(help)
    , m_footer(new FooterBar)
{
    // The order of addWidget does not matter to showSection, which picks by widget, not index.
    m_sections->addWidget(m_dashboard);
    m_sections->addWidget(m_penBooks);
    m_sections->addWidget(m_catalog);
    m_sections->addWidget(m_penContent);
    m_sections->addWidget(m_help);

    // The banner and the sections stack in a column that takes all the width the sidebar leaves.
    auto *main = new QVBoxLayout;
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    main->addWidget(m_banner);
    main->addWidget(m_sections, 1);

    auto *body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    body->addWidget(m_sidebar);
    body->addLayout(main, 1);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addLayout(body, 1);
    page->addWidget(m_footer);
    setAutoFillBackground(true);
}

void HomePageScreen::showSection(SectionView section)
{
    m_sidebar->setSection(section);
    // The sidebar gets the chosen section, and the stack gets the view that shownView maps it to.
    m_view = shownView(section);
    // The default keeps target valid if m_view holds a value outside the cases.
    QWidget *target = m_dashboard;
    switch (m_view) {
    case SectionView::Dashboard: target = m_dashboard; break;
    case SectionView::PenBooks: target = m_penBooks; break;
    case SectionView::Catalog: target = m_catalog; break;
    case SectionView::PenContent: target = m_penContent; break;
    case SectionView::Help: target = m_help; break;
    }
    // Switching only on a change avoids re-setting the current widget on repeated calls.
    if (m_sections->currentWidget() != target)
        m_sections->setCurrentWidget(target);
}

} // namespace ui
