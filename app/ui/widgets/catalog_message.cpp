/*
 * Builds the message card from a column of spinner, icon, three labels and an outlined button,
 * centred in a vertical scroll area, and fills those widgets from a CatalogMessageModel in
 * setModel. The constructor applies a default model once so every widget starts in a defined
 * state, then clears m_shown so that the first model given from outside is always applied, even
 * when it equals the default. Clicking the button emits actionTriggered with the action of the
 * model shown at that moment.
 */
#include "ui/widgets/catalog_message.h"

#include "ui/theme/colors.h"
#include "ui/theme/scroll_bars.h"
#include "ui/theme/typography.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/spinner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace ui {

namespace {

// Plain text keeps strings from the model from being read as markup, and word wrap lets a long
// title break inside the column instead of widening it.
QLabel *centredLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

CatalogMessage::CatalogMessage(QWidget *parent)
    : QWidget(parent)
    , m_spinner(new Spinner(36))
    , m_icon(new QLabel)
    , m_title(centredLabel(nullptr))
    , m_subtitle(centredLabel(nullptr))
    , m_detail(centredLabel(nullptr))
    , m_button(makeOutlinedButton(QString(), IconKind::Refresh, colors::scheme().primary))
{
    // The column is at most 420 pixels wide. With weight 100 against the two side stretches of
    // weight 1, it takes nearly all free width up to that cap, and the stretches share whatever is
    // left, which centres it.
    auto *column = new QWidget(this);
    column->setObjectName(QStringLiteral("messageColumn"));
    column->setMaximumWidth(420);
    // Maximum keeps the column from growing taller than its hint, so the stretches above and below
    // centre it vertically.
    column->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(m_spinner, 0, Qt::AlignHCenter);
    layout->addWidget(m_icon, 0, Qt::AlignHCenter);
    styleLabel(m_title, 20, QFont::Bold, colors::textDark());
    styleLabel(m_subtitle, 14, QFont::Normal, colors::textGrey());
    styleLabel(m_detail, 12, QFont::Normal, colors::textFaint());
    m_detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_title);
    layout->addWidget(m_subtitle);
    layout->addWidget(m_detail);
    layout->addSpacing(4);
    layout->addWidget(m_button, 0, Qt::AlignHCenter);

    // In a short window the card scrolls instead of pushing the window taller.
    auto *page = new QWidget;
    page->setAutoFillBackground(false);
    auto *centred = new QVBoxLayout(page);
    centred->setContentsMargins(12, 12, 12, 12);
    centred->addStretch(1);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(column, 100);
    row->addStretch(1);
    centred->addLayout(row);
    centred->addStretch(1);
    auto *scroll = makeVerticalScrollArea(page);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    // The model is read when the click happens, so the signal carries the current action; a None
    // action emits nothing.
    connect(m_button, &QPushButton::clicked, this, [this] {
        if (m_model.action != MessageAction::None)
            emit actionTriggered(m_model.action);
    });
    // m_shown is still false here, so the default model is applied in full; resetting it
    // afterwards makes the next setModel apply even an equal model.
    setModel(CatalogMessageModel {});
    m_shown = false;
}

void CatalogMessage::setModel(const CatalogMessageModel &model)
{
    // The defaulted equality compares every field, including loading, isError and whether subtitle
    // and detail are present.
    if (m_shown && model == m_model)
        return;
    m_shown = true;
    m_model = model;

    // Spinner and icon are exclusive; the icon is only redrawn when it is visible.
    m_spinner->setVisible(model.loading);
    m_icon->setVisible(!model.loading);
    if (!model.loading)
        m_icon->setPixmap(
            iconPixmap(model.icon, model.isError ? colors::red() : colors::textFaint(), 48, devicePixelRatioF()));
    m_title->setText(model.title);
    // The card holds the focus while a list it stands in for reloads.
    setAccessibleName(model.title);
    m_subtitle->setText(model.subtitle.value_or(QString()));
    // Visibility follows presence, not content: an engaged but empty string still shows an empty
    // label and its spacing.
    m_subtitle->setVisible(model.subtitle.has_value());
    m_detail->setText(model.detail.value_or(QString()));
    m_detail->setVisible(model.detail.has_value());
    m_button->setText(model.actionLabel);
    m_button->setVisible(model.action != MessageAction::None);
}

} // namespace ui
