#pragma once

#include "ui/frame/sections.h"

#include <QList>
#include <QSslCertificate>
#include <QWidget>

class QNetworkAccessManager;
class QStackedWidget;

namespace ui {

class CatalogPanel;
class CoverCache;
class DashboardPanel;
class FooterBar;
class HelpPanel;
class PenBooksPanel;
class PenContentPanel;
class PenStatusChip;
class Sidebar;
class ZuvoWaveBanner;

// The page's widgets: sidebar, banner with the pen status, the section views
// and the footer. It draws what it is given and reports the user's actions; the
// controller decides everything.
class HomePageScreen : public QWidget
{
    Q_OBJECT
public:
    // The screen takes `help` as the view of its help section.
    HomePageScreen(QNetworkAccessManager *network, const QString &websiteDomain, HelpPanel *help,
                   const QList<QSslCertificate> &coverCaCertificates = {}, QWidget *parent = nullptr);

    void showSection(SectionView section);
    SectionView currentView() const { return m_view; }

    Sidebar *sidebar() const { return m_sidebar; }
    ZuvoWaveBanner *banner() const { return m_banner; }
    PenStatusChip *chip() const { return m_chip; }
    DashboardPanel *dashboard() const { return m_dashboard; }
    CatalogPanel *catalog() const { return m_catalog; }
    PenBooksPanel *penBooks() const { return m_penBooks; }
    PenContentPanel *penContent() const { return m_penContent; }
    HelpPanel *help() const { return m_help; }
    CoverCache *covers() const { return m_covers; }

private:
    SectionView m_view = SectionView::Dashboard;
    CoverCache *m_covers;
    Sidebar *m_sidebar;
    PenStatusChip *m_chip;
    ZuvoWaveBanner *m_banner;
    QStackedWidget *m_sections;
    DashboardPanel *m_dashboard;
    CatalogPanel *m_catalog;
    PenBooksPanel *m_penBooks;
    PenContentPanel *m_penContent;
    HelpPanel *m_help;
    FooterBar *m_footer;
};

} // namespace ui
