#pragma once

#include "ui/help/faq_section.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <functional>

class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace ui {

// The help panel's texts and link targets, as plain functions for tests.
namespace help {

struct Links
{
    QUrl manual;
    // The website's host (with a port, if any): the link's text and target.
    QString siteHost;
    QString supportEmail;
    // Where the support log is kept.
    QString logFolder;
};

QString manualLabel();
QString logButtonLabel();
// Shown with the log's folder once it was asked for.
QString logFolderLead();
QString copyLabel();
// A message to support with its subject filled in and, under room for the
// parent's words, the program's facts (version, system) as its body.
QUrl mailTarget(const QString &supportEmail, const QStringList &facts);
QUrl logFolderTarget(const QString &logFolder);
QUrl websiteTarget(const QString &siteHost);
QString versionText();

} // namespace help

// The section "Yardım": the user manual, the frequently asked questions and the
// maker's contact links. The FAQ section lives only while the section is shown.
class HelpPanel : public QWidget
{
    Q_OBJECT
public:
    // `openUrl` is the platform's URL launcher; `loadFaq` feeds each FAQ section.
    HelpPanel(help::Links links, std::function<void(const QUrl &)> openUrl, FaqSection::Load loadFaq,
              QWidget *parent = nullptr);

    // Makes the FAQ section (which then loads) when there is none.
    void showFaq();
    // Lets the FAQ section and its state go.
    void discardFaq();
    FaqSection *faq() const { return m_faq; }

    QPushButton *manualButton() const { return m_manual; }
    QPushButton *logButton() const { return m_log; }
    QPushButton *mailLink() const { return m_mail; }
    QPushButton *websiteLink() const { return m_website; }
    // The log folder's path with its copy button, shown once the folder was asked for.
    QWidget *logFolderRow() const { return m_logFolderRow; }
    QPushButton *copyLogFolderButton() const { return m_copyLogFolder; }

private:
    void launchUrl(const QUrl &url);

    help::Links m_links;
    std::function<void(const QUrl &)> m_openUrl;
    FaqSection::Load m_loadFaq;
    QVBoxLayout *m_scrollContent;
    FaqSection *m_faq = nullptr;
    QPushButton *m_manual;
    QPushButton *m_log;
    QPushButton *m_mail;
    QPushButton *m_website;
    QWidget *m_logFolderRow;
    QPushButton *m_copyLogFolder;
};

} // namespace ui
