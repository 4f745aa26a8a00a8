/*
 * Builds the fixed frame around the dashboard: a gradient sidebar with the program's icon and four
 * navigation buttons, a header row with the greeting and a search field, and a slim gradient
 * footer. The sidebar turns each button's click into its own signal and takes its selection from
 * `sideButtonSelection`. The header forwards every text change of the search field as
 * `searchChanged`.
 */
#include "ui/frame/frame.h"

#include "ui/frame/frame_texts.h"
#include "ui/frame/sections.h"
#include "ui/theme/colors.h"
#include "ui/theme/icons.h"
#include "ui/theme/typography.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/keyboard_focus.h"
#include "ui/widgets/side_button.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

namespace ui {

Sidebar::Sidebar(QWidget *parent)
    : QWidget(parent)
{
    // A fixed width with an expanding height keeps the column's width steady whatever the window's
    // size.
    setFixedWidth(sidebarWidth);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 20, 16, 20);
    layout->setSpacing(12);

    auto *icon = new QLabel;
    icon->setPixmap(svgPixmap(QStringLiteral(":/brand/zuvo_razuzor_icon.svg"), QSize(160, 160), devicePixelRatioF()));
    icon->setFixedHeight(160);
    icon->setAlignment(Qt::AlignCenter);
    icon->setAccessibleName(texts::appTitle());
    layout->addWidget(icon);
    layout->addSpacing(12);

    struct Entry
    {
        IconKind icon;
        QString title;
        QString subtitle;
        QRgb color;
    };
    // The order of the entries is the sidebar's order. The connections below and
    // `sideButtonSelection` both address the buttons by this index, so the three must change
    // together. Each colour is an ARGB value passed to `QColor::fromRgba`.
    const std::array<Entry, 4> entries {{
        {IconKind::CloudDownload, QStringLiteral("Kitap Yükle"), QStringLiteral("Kaleme içerik gönder"), 0xFFB06BFF},
        {IconKind::MenuBook, QStringLiteral("Katalog"), QStringLiteral("Kitapları görüntüle"), 0xFF4A90E2},
        {IconKind::SettingsInputComponent, QStringLiteral("Kalem & İçerik"), QStringLiteral("Cihaz yönetimi"),
         0xFF2DBE60},
        {IconKind::Help, QStringLiteral("Yardım"), QStringLiteral("Sık sorulanlar"), 0xFFE53935},
    }};
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry &e = entries[i];
        m_buttons[i] = new SideButton(e.icon, e.title, e.subtitle, QColor::fromRgba(e.color));
        layout->addWidget(m_buttons[i]);
    }
    layout->addStretch(1);

    connect(m_buttons[0], &SideButton::clicked, this, &Sidebar::penBooks);
    connect(m_buttons[1], &SideButton::clicked, this, &Sidebar::catalog);
    connect(m_buttons[2], &SideButton::clicked, this, &Sidebar::penContent);
    connect(m_buttons[3], &SideButton::clicked, this, &Sidebar::help);
    // Starts in the dashboard section, so the first button is drawn selected until the controller
    // sets another section.
    setSection(SectionView::Dashboard);
}

void Sidebar::setSection(SectionView section)
{
    const auto selected = sideButtonSelection(section);
    // The selection array has one entry per button, four in each.
    for (size_t i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->setSelected(selected[i]);
}

void Sidebar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // A vertical gradient from the scheme's primary colour at the top to its deep variant at the
    // bottom.
    QLinearGradient fill(QPointF(0, 0), QPointF(0, height()));
    fill.setColorAt(0, colors::scheme().primary);
    fill.setColorAt(1, colors::scheme().primaryDeep);
    painter.fillRect(rect(), fill);
}

HeaderRow::HeaderRow(QWidget *parent)
    : QWidget(parent)
    , m_search(new QLineEdit)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);

    auto *greeting = new ElidedLabel(texts::greeting());
    styleLabel(greeting, 26, QFont::Black, colors::textDark());
    row->addWidget(greeting, 1);

    // The field keeps a fixed width, so the greeting label, with stretch 1, takes up the remaining
    // room and is elided when the row is narrow.
    m_search->setFixedWidth(460);
    m_search->setMinimumHeight(44);
    m_search->setPlaceholderText(texts::searchHint());
    m_search->setAccessibleName(QStringLiteral("Kitap ara"));
    m_search->setAccessibleDescription(texts::searchHint());
    setFocusRingRadius(m_search, 22);
    m_search->setFont(uiFont(14));
    m_search->setClearButtonEnabled(true);
    // The search icon is added as a leading action, so it sits inside the field before the text.
    m_search->addAction(QIcon(iconPixmap(IconKind::Search, colors::textGrey(), 20)), QLineEdit::LeadingPosition);
    // A rounded border that thickens to 2 pixels and turns orange while the field has focus.
    m_search->setStyleSheet(QStringLiteral("QLineEdit { background: %1; border: 1px solid %2;"
                                           " border-radius: 22px; padding: 0 12px 0 6px; color: %3; }"
                                           "QLineEdit:focus { border: 2px solid %4; }")
                                .arg(colors::warmSurface().name(), colors::warmBorder().name(),
                                     colors::textDark().name(), colors::orange().name()));
    row->addWidget(m_search);

    connect(m_search, &QLineEdit::textChanged, this, &HeaderRow::searchChanged);
}

void HeaderRow::setSearch(const QString &text)
{
    // Compares the text first, so setting the same text is skipped.
    if (m_search->text() != text)
        m_search->setText(text);
}

FooterBar::FooterBar(QWidget *parent)
    : QWidget(parent)
{
    // A fixed 6-pixel height that stretches across the full width.
    setFixedHeight(6);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void FooterBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // A horizontal gradient from the scheme's deep primary colour on the left to orange on the
    // right.
    QLinearGradient fill(QPointF(0, 0), QPointF(width(), 0));
    fill.setColorAt(0, colors::scheme().primaryDeep);
    fill.setColorAt(1, colors::orange());
    painter.fillRect(rect(), fill);
}

} // namespace ui
