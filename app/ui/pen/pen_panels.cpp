/*
 * Builds the two pen sections and the pieces they share. PenListArea switches between a message
 * card and a PenBookList, depending on which alternative a ListArea holds. PenStatusCard shows the
 * connection state, up to three detail lines, an optional capacity meter and the eject button, and
 * paints its own tinted card behind them. PenBooksPanel and PenContentPanel each lay out a
 * PanelCard and re-emit their buttons' clicks and the list's delete and message actions as their
 * own signals. Each panel is then driven by one setView call per PenPanelView.
 */
#include "ui/pen/pen_panels.h"

#include "ui/catalog/catalog_panels.h"
#include "ui/pen/capacity_meter.h"
#include "ui/pen/pen_book_list.h"
#include "ui/pen/pen_texts.h"
#include "ui/theme/colors.h"
#include "ui/theme/icons.h"
#include "ui/theme/typography.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/catalog_message.h"
#include "ui/widgets/notice_strip.h"
#include "ui/widgets/panel_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui {

// Creates the list here so that the same pointer goes to MessageOrContent as its content and is
// also kept as the typed m_list.
PenListArea::PenListArea(QWidget *parent)
    : PenListArea(new PenBookList, parent)
{
}

PenListArea::PenListArea(PenBookList *list, QWidget *parent)
    : MessageOrContent(list, parent)
    , m_list(list)
{
    // Two rows at least: in a short window the page scrolls rather than the list shrinking to a sliver.
    setMinimumHeight(150);
}

void PenListArea::setBody(const ListArea<PenRowView> &body)
{
    // A message shows the card in place of the list. Rows are handed to the list before
    // showContent, so the list appears already holding its new rows.
    if (const auto *message = std::get_if<CatalogMessageModel>(&body)) {
        showMessage(*message);
    } else {
        m_list->setRows(std::get<QList<PenRowView>>(body));
        showContent();
    }
}

// The three line labels, the capacity meter and the eject button are made once here. setView only
// shows, hides and refills them.
PenStatusCard::PenStatusCard(QWidget *parent)
    : QWidget(parent)
    , m_icon(new QLabel)
    , m_heading(new QLabel)
    , m_capacity(new CapacityMeter)
    , m_eject(makeOutlinedButton(QStringLiteral("Kalemi Çıkar"), IconKind::Eject, colors::scheme().primary))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(16);
    m_icon->setFixedSize(52, 52);
    m_icon->setAlignment(Qt::AlignCenter);
    row->addWidget(m_icon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(m_heading);
    // There are always exactly three line labels. A view with more lines shows only its first
    // three, and a view with fewer hides the rest.
    for (int i = 0; i < 3; ++i) {
        auto *line = new QLabel;
        // Plain text, so a detail line is never read as rich text markup.
        line->setTextFormat(Qt::PlainText);
        m_lines << line;
        texts->addWidget(line);
    }
    texts->addWidget(m_capacity);
    m_capacity->hide();
    row->addLayout(texts, 1);
    m_eject->hide();
    row->addWidget(m_eject, 0, Qt::AlignVCenter);
    connect(m_eject, &QPushButton::clicked, this, &PenStatusCard::ejectRequested);
    // Maximum vertical policy keeps the card at its hinted height instead of letting it stretch in
    // the column.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
}

void PenStatusCard::setEjectEnabled(bool enabled)
{
    m_eject->setEnabled(enabled);
}

QString PenStatusCard::heading() const
{
    return m_heading->text();
}

// Only visible labels count, so the result is the last applied view's lines, at most three.
QStringList PenStatusCard::lines() const
{
    QStringList result;
    for (QLabel *line : m_lines)
        if (!line->isHidden())
            result << line->text();
    return result;
}

void PenStatusCard::setView(const PenStatusCardView &view)
{
    // An unchanged view is skipped. m_applied makes the first call apply even when the view equals
    // the default-constructed m_view.
    if (m_applied && view == m_view)
        return;
    m_applied = true;
    m_view = view;
    const QColor status = view.connected ? colors::green() : colors::red();
    m_icon->setPixmap(iconPixmap(IconKind::Edit, status, 26, devicePixelRatioF()));
    m_heading->setText(view.heading);
    styleLabel(m_heading, 16, QFont::Bold, status);
    for (int i = 0; i < m_lines.size(); ++i) {
        QLabel *line = m_lines.at(i);
        line->setVisible(i < view.lines.size());
        line->setText(i < view.lines.size() ? view.lines.at(i) : QString());
        // A present pen's details are medium-bold; the hint without a pen is plain.
        styleLabel(line, 14, view.connected ? QFont::Medium : QFont::Normal, colors::textGrey());
    }
    // Without a capacity, the meter keeps its old view but is hidden.
    if (view.capacity)
        m_capacity->setView(*view.capacity);
    m_capacity->setVisible(view.capacity.has_value());
    m_eject->setVisible(view.connected);
    // paintEvent reads m_view.connected for the card's tint, so the card is repainted here even
    // when no child widget changed.
    update();
}

void PenStatusCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor status = m_view.connected ? colors::green() : colors::red();
    QPainterPath card;
    // The half-pixel inset puts the 1px outline on pixel centres, so its edges are not clipped by
    // the widget's bounds.
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    painter.fillPath(card, colors::withOpacity(status, 0.06));
    painter.setPen(QPen(colors::withOpacity(status, 0.25), 1));
    painter.drawPath(card);
    QPainterPath square;
    // The square is painted under the icon label's geometry before the children draw, so the
    // label's pixmap lands on top of it.
    square.addRoundedRect(QRectF(m_icon->geometry()), 14, 14);
    painter.fillPath(square, colors::withOpacity(status, 0.15));
}

namespace {

// Shared wiring for both panels; the callbacks are generic lambdas. Retry and Refresh both map to
// refresh, and None does nothing. Using `panel` as the context object drops these connections when
// the panel is destroyed.
void connectArea(PenListArea *area, QWidget *panel, auto refresh, auto deleteBook, auto factoryReset,
                 auto addFromCatalog)
{
    QObject::connect(area->message(), &CatalogMessage::actionTriggered, panel, [=](MessageAction action) {
        switch (action) {
        case MessageAction::Retry:
        case MessageAction::Refresh: refresh(); break;
        case MessageAction::FactoryReset: factoryReset(); break;
        case MessageAction::AddFromCatalog: addFromCatalog(); break;
        case MessageAction::None: break;
        }
    });
    // deleteBook receives the row index carried by deleteRequested.
    QObject::connect(area->list(), &PenBookList::deleteRequested, panel, deleteBook);
}

} // namespace

PenBooksPanel::PenBooksPanel(QWidget *parent)
    : QWidget(parent)
    , m_refresh(makeTextButton(QStringLiteral("Yenile"), IconKind::Refresh, colors::scheme().primary))
    , m_add(makeFilledButton(QStringLiteral("Katalogdan Kitap Ekle"), IconKind::Add, colors::scheme().primary))
    , m_installMissing(
          makeTextButton(QStringLiteral("Eksik Kitapları Yükle"), IconKind::CloudDownload, colors::scheme().primary))
    , m_updateAll(makeFilledButton(texts::updateAllLabel(0), IconKind::Upgrade, colors::update()))
    , m_finishing(new NoticeStrip(IconKind::Info, texts::setupFinishingNote(), 12))
    , m_area(new PenListArea)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *card = new PanelCard(24);
    outer->addWidget(card);
    QVBoxLayout *content = card->content();

    addSectionHeading(content, QStringLiteral("Kitap Yükle"), QStringLiteral("Kalemde yüklü olan kitaplar."),
                      {m_refresh, m_updateAll, m_add, m_installMissing});
    // "Tümünü Güncelle" stays hidden until setView reports at least one update.
    m_updateAll->hide();
    // The finishing note is shown and hidden through the wrapper that withTopGap returns, not the
    // strip itself.
    m_finishingBox = withTopGap(m_finishing, 14);
    m_finishingBox->hide();
    content->addWidget(m_finishingBox);
    content->addSpacing(16);
    // Stretch factor 1 gives the list area the panel's spare height.
    content->addWidget(m_area, 1);

    m_area->list()->setAccessibleName(QStringLiteral("Kalemde yüklü olan kitaplar"));
    connect(m_refresh, &QPushButton::clicked, this, &PenBooksPanel::refresh);
    connect(m_add, &QPushButton::clicked, this, &PenBooksPanel::addFromCatalog);
    connect(m_installMissing, &QPushButton::clicked, this, &PenBooksPanel::installMissing);
    connect(m_updateAll, &QPushButton::clicked, this, &PenBooksPanel::updateAll);
    connectArea(
        m_area, this, [this] { emit refresh(); }, [this](int row) { emit deleteBook(row); },
        [this] { emit factoryReset(); }, [this] { emit addFromCatalog(); });
}

void PenBooksPanel::setView(const PenPanelView &view)
{
    m_refresh->setVisible(view.refreshShown);
    m_refresh->setEnabled(view.refreshEnabled);
    // "Eksik Kitapları Yükle" follows the same flag as "Yenile".
    m_installMissing->setVisible(view.refreshShown);
    // The label is refreshed even while hidden. For example, 3 updates show "Tümünü Güncelle (3)",
    // and 0 hides the button.
    m_updateAll->setText(texts::updateAllLabel(view.updates));
    m_updateAll->setVisible(view.updates > 0);
    m_finishingBox->setVisible(view.notice == PenNotice::SetupFinishing);
    m_area->setBody(view.list);
}

PenContentPanel::PenContentPanel(QWidget *parent)
    : QWidget(parent)
    , m_refresh(makeTextButton(QStringLiteral("Yenile"), IconKind::Refresh, colors::scheme().primary))
    , m_setup(new NoticeStrip(std::nullopt, texts::setupBanner(), 12))
    , m_finishing(new NoticeStrip(IconKind::Info, texts::setupFinishingNote(), 12))
    , m_status(new PenStatusCard)
    , m_area(new PenListArea)
    , m_reset(makeFilledButton(QStringLiteral("Fabrika Ayarlarına Dön"), IconKind::RestartAlt, colors::red()))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *card = new PanelCard(24);
    outer->addWidget(card);
    QVBoxLayout *content = card->content();

    addSectionHeading(content, QStringLiteral("Kalem & İçerik"),
                      QStringLiteral("Bağlı kalemin bilgileri ve yüklü içerikler."), {m_refresh});
    // Each notice is wrapped with a 14px top gap and starts hidden until setView names it.
    m_setupBox = withTopGap(m_setup, 14);
    m_setupBox->hide();
    content->addWidget(m_setupBox);
    m_finishingBox = withTopGap(m_finishing, 14);
    m_finishingBox->hide();
    content->addWidget(m_finishingBox);
    content->addSpacing(12);
    content->addWidget(m_status);
    content->addSpacing(14);

    auto *heading = new QHBoxLayout;
    heading->setSpacing(8);
    auto *booksIcon = new QLabel;
    booksIcon->setPixmap(iconPixmap(IconKind::LibraryBooks, colors::textDark(), 20, devicePixelRatioF()));
    heading->addWidget(booksIcon);
    auto *headingText = new QLabel(QStringLiteral("Yüklü İçerikler"));
    styleLabel(headingText, 16, QFont::Bold, colors::textDark());
    heading->addWidget(headingText, 1);
    content->addLayout(heading);
    content->addSpacing(10);
    content->addWidget(m_area, 1);
    content->addSpacing(12);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(m_reset);
    content->addLayout(bottom);

    m_area->list()->setAccessibleName(QStringLiteral("Yüklü İçerikler"));
    connect(m_refresh, &QPushButton::clicked, this, &PenContentPanel::refresh);
    connect(m_reset, &QPushButton::clicked, this, &PenContentPanel::factoryReset);
    connect(m_status, &PenStatusCard::ejectRequested, this, &PenContentPanel::eject);
    // This panel has no addFromCatalog signal, so that message action is given an empty callback
    // and does nothing here.
    connectArea(
        m_area, this, [this] { emit refresh(); }, [this](int row) { emit deleteBook(row); },
        [this] { emit factoryReset(); }, [] {});
}

void PenContentPanel::setView(const PenPanelView &view)
{
    m_refresh->setVisible(view.refreshShown);
    m_refresh->setEnabled(view.refreshEnabled);
    // The notice is a single value, so at most one of the setup banner and the finishing note is
    // visible at a time.
    m_setupBox->setVisible(view.notice == PenNotice::SetupNeeded);
    m_finishingBox->setVisible(view.notice == PenNotice::SetupFinishing);
    // The status card ignores a view equal to its last one, so repeated panel updates cost it
    // nothing.
    m_status->setView(view.status);
    m_area->setBody(view.list);
}

} // namespace ui
