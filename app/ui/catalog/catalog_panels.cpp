/*
 * Builds the dashboard and "Katalog" sections and the small layout helpers they share. Each panel
 * fills a PanelCard's content layout from top to bottom. It wraps its offline notice with
 * withTopGap, so hiding the notice removes its gap too, and it ends with a CatalogArea that shows
 * either a message card or a BookGrid. setView is the single entry point for new state: it shows
 * the notice only when the view carries an offline note, and passes the body to the area, which
 * picks the message or the grid. The panels re-emit grid activations, message actions and button
 * clicks as their own signals (openBook, retry, installChecked) and do not act on them themselves.
 */
#include "ui/catalog/catalog_panels.h"

#include "ui/catalog/book_grid.h"
#include "ui/catalog/catalog_texts.h"
#include "ui/frame/frame.h"
#include "ui/theme/colors.h"
#include "ui/theme/typography.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/catalog_message.h"
#include "ui/widgets/notice_strip.h"
#include "ui/widgets/panel_card.h"
#include "ui/widgets/pill.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui {

void addSectionHeading(QVBoxLayout *content, const QString &title, const QString &line, const QList<QWidget *> &buttons)
{
    auto *titleLabel = new QLabel(title);
    styleLabel(titleLabel, titlePixelSize, QFont::Bold, colors::textDark());
    // The buttons keep their room; a title too long for the rest is cut.
    titleLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    // Stretch 1 gives the title whatever width the buttons leave, so long titles shrink and the
    // buttons don't.
    header->addWidget(titleLabel, 1);
    for (QWidget *button : buttons)
        header->addWidget(button);
    content->addLayout(header);
    content->addSpacing(6);

    auto *lineLabel = new QLabel(line);
    styleLabel(lineLabel, 14, QFont::Normal, colors::textGrey());
    // Plain text, so the caller's line, such as one built from a website domain, is shown as
    // written and not parsed as rich text.
    lineLabel->setTextFormat(Qt::PlainText);
    lineLabel->setWordWrap(true);
    content->addWidget(lineLabel);
}

// The gap is the top margin of the box's own layout, not spacing in the parent layout, which is
// why hiding the box also takes the gap away.
QWidget *withTopGap(QWidget *child, int gap)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, gap, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(child);
    // Maximum height keeps the box from growing past child plus gap when the parent layout has
    // spare room.
    box->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    return box;
}

CatalogArea::CatalogArea(BookGrid *grid, QWidget *parent)
    : MessageOrContent(grid, parent)
    , m_grid(grid)
{
}

// ListArea holds either a message model or the card list; each case switches the area to the
// matching side.
void CatalogArea::setBody(const ListArea<BookCardView> &body)
{
    if (const auto *message = std::get_if<CatalogMessageModel>(&body)) {
        showMessage(*message);
    } else {
        // The grid receives the new cards before it becomes the visible side.
        m_grid->setCards(std::get<QList<BookCardView>>(body));
        showContent();
    }
}

DashboardPanel::DashboardPanel(CoverCache *covers, QWidget *parent)
    : QWidget(parent)
    , m_header(new HeaderRow)
    , m_offline(new NoticeStrip(IconKind::CloudOff, texts::offlineNotice(), 10))
    , m_area(new CatalogArea(new BookGrid(BookCardStyle::Dashboard, covers)))
{
    auto *outer = new QVBoxLayout(this);
    // Zero margins let the PanelCard fill the whole panel.
    outer->setContentsMargins(0, 0, 0, 0);
    auto *card = new PanelCard(18);
    outer->addWidget(card);
    QVBoxLayout *content = card->content();

    content->addWidget(m_header);
    content->addSpacing(14);
    auto *pills = new QHBoxLayout;
    pills->setSpacing(10);
    pills->addWidget(new Pill(IconKind::CloudDownload, QStringLiteral("Kitap yükleme"), colors::green()));
    pills->addWidget(new Pill(IconKind::ChildCare, QStringLiteral("Çocuk dostu"), colors::orange()));
    pills->addWidget(new Pill(IconKind::Verified, QStringLiteral("Güvenli kurulum"), colors::blue()));
    pills->addStretch(1);
    content->addLayout(pills);
    m_offlineBox = withTopGap(m_offline, 14);
    // Stays hidden until setView receives a view with an offline note.
    m_offlineBox->hide();
    content->addWidget(m_offlineBox);
    content->addSpacing(16);
    auto *heading = new QLabel(QStringLiteral("Aktüel"));
    styleLabel(heading, 16, QFont::Bold, colors::textGrey());
    content->addWidget(heading);
    content->addSpacing(12);
    content->addWidget(m_area, 1);

    m_area->grid()->setAccessibleName(QStringLiteral("Aktüel"));
    connect(m_header, &HeaderRow::searchChanged, this, &DashboardPanel::searchChanged);
    // The books of another search are read from the first.
    connect(m_header, &HeaderRow::searchChanged, m_area->grid(), &BookGrid::scrollToTop);
    // The status card's button (Retry on the empty and error cards) becomes the panel's retry
    // signal.
    connect(m_area->message(), &CatalogMessage::actionTriggered, this, &DashboardPanel::retry);
    connect(m_area->grid(), &BookGrid::cardActivated, this, &DashboardPanel::openBook);
}

void DashboardPanel::setView(const CatalogView &view)
{
    m_offlineBox->setVisible(view.offlineNote.has_value());
    // When there is no note, the text is still set, to empty, so a later notice never shows an old
    // saved time.
    m_offline->setNote(view.offlineNote.value_or(QString()));
    m_area->setBody(view.body);
}

void DashboardPanel::setSearch(const QString &text)
{
    m_header->setSearch(text);
}

CatalogPanel::CatalogPanel(CoverCache *covers, const QString &websiteDomain, QWidget *parent)
    : QWidget(parent)
    , m_refresh(makeTextButton(QStringLiteral("Yenile"), IconKind::Refresh, colors::scheme().primary))
    , m_installChecked(
          makeFilledButton(QStringLiteral("Seçilenleri Kaleme Yükle"), IconKind::Upload, colors::scheme().primary))
    , m_offline(new NoticeStrip(IconKind::CloudOff, texts::offlineNotice(), 10))
    , m_area(new CatalogArea(new BookGrid(BookCardStyle::Catalog, covers)))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *card = new PanelCard(24);
    outer->addWidget(card);
    QVBoxLayout *content = card->content();

    addSectionHeading(content, QStringLiteral("Katalog"), texts::catalogSourceLine(websiteDomain),
                      {m_refresh, m_installChecked});
    // Hidden until checksChanged reports at least one checked card.
    m_installChecked->hide();
    m_offlineBox = withTopGap(m_offline, 14);
    m_offlineBox->hide();
    content->addWidget(m_offlineBox);
    content->addSpacing(20);
    content->addWidget(m_area, 1);

    m_area->grid()->setAccessibleName(QStringLiteral("Katalog"));
    connect(m_refresh, &QPushButton::clicked, this, &CatalogPanel::retry);
    connect(m_area->message(), &CatalogMessage::actionTriggered, this, &CatalogPanel::retry);
    connect(m_area->grid(), &BookGrid::cardActivated, this, &CatalogPanel::openBook);
    BookGridModel *model = m_area->grid()->gridModel();
    // Only the catalog grid allows checks; the dashboard's grid keeps the model's default of no
    // checks.
    model->setCheckable(true);
    connect(model, &BookGridModel::checksChanged, this,
            [this, model] { m_installChecked->setVisible(!model->checkedCards().isEmpty()); });
    connect(m_installChecked, &QPushButton::clicked, this,
            [this, model] { emit installChecked(model->checkedCards()); });
}

void CatalogPanel::setView(const CatalogView &view)
{
    // catalogView sets this to false while loading, so refresh can't be pressed again during a
    // load.
    m_refresh->setEnabled(view.refreshEnabled);
    m_offlineBox->setVisible(view.offlineNote.has_value());
    m_offline->setNote(view.offlineNote.value_or(QString()));
    m_area->setBody(view.body);
}

} // namespace ui
