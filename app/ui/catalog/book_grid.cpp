/*
 * Shows a list of books as a grid of cards. BookGridModel lays the flat BookCardView list out row
 * by row across `columns` columns and keeps check marks by book id, so a check follows its book
 * when the list changes. BookCardDelegate paints each cell as a card: the cover from the shared
 * CoverCache, the pen badge, the title and facts, the check box, and the hover, ripple and focus
 * effects. BookGrid sets the row height from the viewport width and turns clicks and keys into
 * check toggles or cardActivated. It also runs two animations whose values it pushes into the
 * delegate's spinner phase and ripple. The press position is stored in mousePressEvent before the
 * clicked signal fires on release, and the click handler relies on that order.
 */
#include "ui/catalog/book_grid.h"

#include "ui/catalog/cover_cache.h"
#include "ui/theme/colors.h"
#include "ui/theme/icons.h"
#include "ui/theme/scroll_bars.h"
#include "ui/theme/shadow.h"
#include "ui/theme/typography.h"
#include "ui/widgets/keyboard_focus.h"
#include "ui/widgets/plain_tool_tip.h"
#include "ui/widgets/spinner.h"

#include <QCache>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QVariantAnimation>

#include <cmath>

namespace ui {

// --- model ---------------------------------------------------------------

BookGridModel::Change BookGridModel::setCards(const QList<BookCardView> &cards)
{
    // An identical list changes nothing and emits nothing, so an unchanged refresh costs no
    // repaint.
    if (cards == m_cards)
        return Change::None;
    // The four-iterator std::equal also compares lengths, so this holds only when the same ids
    // come in the same order and only the shown content differs.
    const bool sameBooks =
        std::equal(cards.begin(), cards.end(), m_cards.begin(), m_cards.end(),
                   [](const BookCardView &a, const BookCardView &b) { return a.bookId == b.bookId; });
    if (sameBooks) {
        m_cards = cards;
        // The model is not reset, so the current index and the scroll position stay. The list
        // cannot be empty here, because two empty lists return at the first check, so the last row
        // is valid.
        emit dataChanged(index(0, 0), index(rowCount() - 1, columns - 1));
        return Change::Cards;
    }
    // Checks are keyed by id. A book that stays keeps its check even at a new position, and checks
    // on books that left are dropped so checkedCards never names them.
    QSet<QString> shown;
    for (const BookCardView &card : cards)
        shown.insert(card.bookId);
    const qsizetype checksBefore = m_checked.size();
    m_checked.intersect(shown);
    // A reset is needed because the row count and which book sits in each cell may both change.
    beginResetModel();
    m_cards = cards;
    endResetModel();
    // checksChanged fires only if dropping absent books removed at least one check.
    if (m_checked.size() != checksBefore)
        emit checksChanged();
    return Change::Books;
}

// The badge texts are fixed. The delegate measures them for the badge width, and data() returns
// them as the accessible description.
QString BookGridModel::onPenBadge()
{
    return QStringLiteral("Kalemde");
}

QString BookGridModel::updateBadge()
{
    return QStringLiteral("Güncelleme var");
}

void BookGridModel::setCheckable(bool checkable)
{
    // Only the flag is stored and nothing is emitted. Existing checks stay in m_checked and show
    // again once the grid is checkable.
    m_checkable = checkable;
}

void BookGridModel::toggleCheck(int cardIndex)
{
    // Ignored when checks are off or the index is outside the list, so stale indices from a view
    // cannot toggle anything.
    if (!m_checkable || cardIndex < 0 || cardIndex >= m_cards.size())
        return;
    const QString &id = m_cards.at(cardIndex).bookId;
    // remove() reports whether the id was there: a checked book is unchecked, otherwise it is
    // checked.
    if (!m_checked.remove(id))
        m_checked.insert(id);
    // Maps the flat index back to its cell. With four columns, card 9 sits at row 2, column 1.
    const QModelIndex cell = index(cardIndex / columns, cardIndex % columns);
    emit dataChanged(cell, cell, {Qt::CheckStateRole});
    emit checksChanged();
}

void BookGridModel::clearChecks()
{
    // With nothing checked, no signal is sent.
    if (m_checked.isEmpty())
        return;
    m_checked.clear();
    emit dataChanged(index(0, 0), index(rowCount() - 1, columns - 1), {Qt::CheckStateRole});
    emit checksChanged();
}

QList<int> BookGridModel::checkedCards() const
{
    // Indices come out in list order, not in the order the user checked them.
    QList<int> checked;
    for (qsizetype i = 0; i < m_cards.size(); ++i) {
        if (m_checked.contains(m_cards.at(i).bookId))
            checked << int(i);
    }
    return checked;
}

int BookGridModel::cardIndex(const QModelIndex &index) const
{
    if (!index.isValid())
        return -1;
    // Cells are filled row by row. With 10 cards in four columns, cell (2, 3) gives 11, which is
    // past the list, so the empty cells of the last row give -1.
    const qsizetype i = qsizetype(index.row()) * columns + index.column();
    return i < m_cards.size() ? static_cast<int>(i) : -1;
}

int BookGridModel::rowCount(const QModelIndex &parent) const
{
    // Rounds up so a partial last row still counts: 10 cards in four columns give (10 + 3) / 4 = 3
    // rows, and no cards give none.
    return parent.isValid() ? 0 : static_cast<int>((m_cards.size() + columns - 1) / columns);
}

int BookGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : columns;
}

QVariant BookGridModel::data(const QModelIndex &index, int role) const
{
    const int i = cardIndex(index);
    // Empty cells answer no role, and the delegate uses the missing CardIndexRole to skip them.
    if (i < 0)
        return {};
    const BookCardView &card = m_cards.at(i);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: return card.title;
    case Qt::ToolTipRole: return plainToolTip(card.title);
    case FactsRole: return card.facts;
    case CoverUrlRole: return card.coverUrl ? QVariant(*card.coverUrl) : QVariant();
    case CardIndexRole: return i;
    case OnPenRole: return card.onPen;
    case UpdateRole: return card.update;
    // An older edition on the pen wins over the plain on-pen text, matching the badge the delegate
    // draws.
    case Qt::AccessibleDescriptionRole: return card.update ? updateBadge() : card.onPen ? onPenBadge() : QString();
    case Qt::CheckStateRole:
        // No value at all when checks are off. The delegate then neither draws a box nor narrows
        // the text for one.
        return m_checkable ? QVariant(m_checked.contains(card.bookId) ? Qt::Checked : Qt::Unchecked) : QVariant();
    default: return {};
    }
}

Qt::ItemFlags BookGridModel::flags(const QModelIndex &index) const
{
    // Empty cells cannot be entered, clicked or focused.
    if (cardIndex(index) < 0)
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | (m_checkable ? Qt::ItemIsUserCheckable : Qt::NoItemFlags);
}

// --- delegate ------------------------------------------------------------

namespace {

constexpr qreal cardRadius = 16;
constexpr int titlePixels = 14;
constexpr int factsPixels = 12;
constexpr qreal textInset = 8;
constexpr qreal checkSize = 26;

QFont titleFont()
{
    return uiFont(titlePixels, QFont::ExtraBold);
}

QFont factsFont()
{
    return uiFont(factsPixels);
}

// The height of a catalog card's text below its cover: title and facts with their spacing.
qreal catalogTextHeight()
{
    // The 2 is the gap between the title and facts lines, the same gap paint() leaves between
    // them.
    return textInset + QFontMetricsF(titleFont()).height() + 2 + QFontMetricsF(factsFont()).height() + textInset;
}

QFont badgeFont()
{
    return uiFont(11, QFont::ExtraBold);
}

constexpr qreal badgeHeight = 22;
constexpr qreal badgeIcon = 14;

// Rounds only the top corners, so the cover meets the white text area below it with a straight
// edge. The arcs run from 180 to 90 degrees and from 90 to 0.
QPainterPath roundedTop(const QRectF &r, qreal radius)
{
    QPainterPath path;
    path.moveTo(r.left(), r.bottom());
    path.lineTo(r.left(), r.top() + radius);
    path.arcTo(QRectF(r.left(), r.top(), 2 * radius, 2 * radius), 180, -90);
    path.lineTo(r.right() - radius, r.top());
    path.arcTo(QRectF(r.right() - 2 * radius, r.top(), 2 * radius, 2 * radius), 90, -90);
    path.lineTo(r.right(), r.bottom());
    path.closeSubpath();
    return path;
}

// Covers scaled to a cell's width are kept, so scrolling blits instead of
// rescaling; a few screenfuls of them, counted in bytes like the covers themselves.
QPixmap scaledCover(const QString &url, const QPixmap &source, int width, qreal dpr)
{
    // One static cache is shared by every delegate. Its 16 MiB budget is spent in bytes, so a
    // pixmap larger than the whole budget is simply not kept, yet the copy returned below is still
    // drawn.
    static QCache<QString, QPixmap> cache(qsizetype(16) * 1024 * 1024);
    // Width and pixel ratio are part of the key, so a resize or a move to a denser screen scales
    // the cover afresh. A 180-wide cell at ratio 2 is scaled to 360 device pixels.
    const QString key = url + QLatin1Char('@') + QString::number(width) + QLatin1Char('x') + QString::number(dpr);
    if (QPixmap *hit = cache.object(key))
        return *hit;
    // The width is at least one device pixel, even for a collapsed cell.
    QPixmap scaled = source.scaledToWidth(qMax(1, qRound(width * dpr)), Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(dpr);
    // The cost is width times height times bytes per pixel: 360 by 540 at 32 bits is 777,600
    // bytes.
    cache.insert(key, new QPixmap(scaled), qsizetype(scaled.width()) * scaled.height() * scaled.depth() / 8);
    return scaled;
}

} // namespace

BookCardDelegate::BookCardDelegate(BookCardStyle style, CoverCache *covers, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_style(style)
    , m_covers(covers)
{
}

void BookCardDelegate::setRipple(const QPersistentModelIndex &index, QPointF centre, qreal progress)
{
    // Only stores the state; the view repaints the viewport after each animation step.
    m_rippleIndex = index;
    m_rippleCentre = centre;
    m_rippleProgress = progress;
}

QRectF BookCardDelegate::cardRect(const QRect &cell, int column)
{
    // Column c of a view W wide spans W/4; its card starts 4c pixels in and
    // ends 12 - 4c pixels short, which leaves 16-pixel gaps between the four
    // cards and none at the outer edges.
    const qreal left = cell.left() + column * BookGrid::gap / 4.0;
    const qreal right =
        cell.left() + cell.width() - (BookGrid::gap - column * BookGrid::gap / 4.0 - BookGrid::gap / 4.0);
    // Each card stops `gap` short of the cell's bottom, the space updateCellHeight adds to every
    // row.
    return QRectF(QPointF(left, cell.top()), QPointF(right, cell.bottom() + 1 - BookGrid::gap));
}

QRectF BookCardDelegate::coverRect(const QRectF &card, BookCardStyle style)
{
    // A dashboard cover fills the card except for one title line and its 8-pixel spacing below it.
    // A catalog cover sits 1 pixel inside the border, above the text area.
    if (style == BookCardStyle::Dashboard)
        return QRectF(card.left(), card.top(), card.width(), card.height() - 8 - QFontMetricsF(titleFont()).height());
    return QRectF(card.left() + 1, card.top() + 1, card.width() - 2, card.height() - 1 - catalogTextHeight());
}

QRectF BookCardDelegate::checkRect(const QRectF &card)
{
    // The box is centred on the text area's height and right-aligned inside its inset.
    const qreal middle = card.bottom() - catalogTextHeight() / 2;
    return QRectF(card.right() - textInset - checkSize, middle - checkSize / 2, checkSize, checkSize);
}

QRectF BookCardDelegate::onPenBadgeRect(const QRectF &coverArea, bool update)
{
    const QString text = update ? BookGridModel::updateBadge() : BookGridModel::onPenBadge();
    // The padding is 6 before the icon, 4 between icon and text and 9 after the text.
    // paintOnPenBadge uses the same 6 and 4 to place its contents.
    const qreal width = 6 + badgeIcon + 4 + QFontMetricsF(badgeFont()).horizontalAdvance(text) + 9;
    return QRectF(coverArea.right() - 8 - width, coverArea.bottom() - 8 - badgeHeight, width, badgeHeight);
}

void BookCardDelegate::paintCheck(QPainter *painter, const QRectF &box, bool checked)
{
    painter->save();
    // Clipping is switched off so the box draws in full whatever clip is active.
    painter->setClipping(false);
    painter->setPen(QPen(checked ? colors::green() : colors::warmBorder(), 1.5));
    painter->setBrush(checked ? colors::green() : QColor(Qt::white));
    // Inset by half the 1.5 pen width so the stroke stays inside the box.
    painter->drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), 7, 7);
    if (checked) {
        QPainterPath mark;
        mark.moveTo(box.left() + box.width() * 0.26, box.top() + box.height() * 0.52);
        mark.lineTo(box.left() + box.width() * 0.43, box.top() + box.height() * 0.69);
        mark.lineTo(box.left() + box.width() * 0.75, box.top() + box.height() * 0.34);
        painter->setPen(QPen(Qt::white, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(mark);
    }
    painter->restore();
}

void BookCardDelegate::paintCover(QPainter *painter, const QRectF &area, const QModelIndex &index) const
{
    const QVariant url = index.data(BookGridModel::CoverUrlRole);
    const qreal dpr = painter->device()->devicePixelRatioF();
    // With no URL the card goes straight to the placeholder and never asks the cache.
    CoverCache::State state = CoverCache::State::Failed;
    if (url.isValid())
        state = m_covers->request(url.toString());
    if (state == CoverCache::State::Loaded) {
        // The scaled cover is centred vertically. Any height beyond the area is cut by the
        // caller's clip path.
        const QPixmap cover = scaledCover(url.toString(), m_covers->pixmap(url.toString()), qRound(area.width()), dpr);
        // Dividing by the ratio turns device pixels into the logical pixels used for layout.
        const qreal h = cover.height() / dpr;
        painter->drawPixmap(QPointF(area.left(), area.center().y() - h / 2), cover);
    } else if (state == CoverCache::State::Loading) {
        // The spinner's angle comes from the phase the view's animation pushes in.
        Spinner::paintArc(*painter, QRectF(area.center() - QPointF(11, 11), QSizeF(22, 22)), m_spinnerPhase,
                          colors::scheme().primary, 2.5);
    } else {
        painter->drawPixmap(area.center() - QPointF(20, 20),
                            iconPixmap(IconKind::MenuBook, colors::withOpacity(Qt::black, 0.25), 40, dpr));
    }
}

void BookCardDelegate::paintOnPenBadge(QPainter *painter, const QRectF &coverArea, bool update)
{
    // A small capsule with its icon, in the card's own type, light enough to
    // leave the cover readable: green with a tick on the pen, the update's own
    // colour and arrow for an older edition there.
    const QRectF badge = onPenBadgeRect(coverArea, update);
    painter->save();
    // A white rim keeps the capsule apart from a cover of its colour.
    painter->setPen(QPen(Qt::white, 1.5));
    painter->setBrush(update ? colors::update() : colors::green());
    painter->drawRoundedRect(badge, badgeHeight / 2, badgeHeight / 2);
    painter->drawPixmap(QPointF(badge.left() + 6, badge.center().y() - badgeIcon / 2),
                        iconPixmap(update ? IconKind::Upgrade : IconKind::CheckCircle, Qt::white, int(badgeIcon),
                                   painter->device()->devicePixelRatioF()));
    painter->setFont(badgeFont());
    painter->setPen(Qt::white);
    // The text starts after the same padding and icon that onPenBadgeRect counted.
    const qreal textLeft = badge.left() + 6 + badgeIcon + 4;
    painter->drawText(QRectF(textLeft, badge.top(), badge.right() - textLeft, badgeHeight),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      update ? BookGridModel::updateBadge() : BookGridModel::onPenBadge());
    painter->restore();
}

void BookCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Empty cells of the last row draw nothing.
    if (index.data(BookGridModel::CardIndexRole).isNull())
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF card = cardRect(option.rect, index.column());
    const QString title = index.data(Qt::DisplayRole).toString();
    const QFontMetricsF titleMetrics(titleFont());
    const QVariant check = index.data(Qt::CheckStateRole);
    const QRectF coverArea = coverRect(card, m_style);

    QPainterPath shape;
    QPainterPath coverShape;
    // A dashboard card is its cover alone: no shadow, background or border, and its shape is the
    // cover's rounded rectangle.
    if (m_style == BookCardStyle::Dashboard) {
        coverShape.addRoundedRect(coverArea, cardRadius, cardRadius);
        shape = coverShape;
    } else {
        paintSoftShadow(*painter, card, cardRadius, colors::withOpacity(Qt::black, 0.06), 8, QPointF(0, 4));
        shape.addRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), cardRadius, cardRadius);
        painter->fillPath(shape, Qt::white);
        // One less than the card's radius because the cover sits 1 pixel inside the card.
        coverShape = roundedTop(coverArea, cardRadius - 1);
    }
    painter->fillPath(coverShape, colors::warmSurface());
    // The cover's clip is dropped again before the badge, text and check are drawn.
    painter->save();
    painter->setClipPath(coverShape);
    paintCover(painter, coverArea, index);
    painter->restore();
    // Drawn after the cover's clip is restored, so the white rim is not cut at the cover edge.
    if (const bool update = index.data(BookGridModel::UpdateRole).toBool();
        update || index.data(BookGridModel::OnPenRole).toBool())
        paintOnPenBadge(painter, coverArea, update);

    painter->setFont(titleFont());
    painter->setPen(colors::textDark());
    if (m_style == BookCardStyle::Dashboard) {
        const QRectF titleRect(card.left() + 2, coverArea.bottom() + 8, card.width() - 4, titleMetrics.height());
        painter->drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter,
                          titleMetrics.elidedText(title, Qt::ElideRight, titleRect.width()));
    } else {
        painter->setPen(QPen(colors::warmBorder(), 1));
        // The border is stroked over the white fill and the cover's edge.
        painter->drawPath(shape);
        // The title and facts make room for the check box at their right.
        const qreal right = check.isValid() ? checkRect(card).left() - textInset : card.right() - textInset;
        const QRectF textRect(card.left() + textInset, coverArea.bottom() + textInset, right - card.left() - textInset,
                              catalogTextHeight() - 2 * textInset);
        const QFontMetricsF factsMetrics(factsFont());
        painter->setPen(colors::textDark());
        painter->drawText(QRectF(textRect.left(), textRect.top(), textRect.width(), titleMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          titleMetrics.elidedText(title, Qt::ElideRight, textRect.width()));
        painter->setFont(factsFont());
        painter->setPen(colors::textGrey());
        const QString facts = index.data(BookGridModel::FactsRole).toString();
        painter->drawText(QRectF(textRect.left(), textRect.top() + titleMetrics.height() + 2, textRect.width(),
                                 factsMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          factsMetrics.elidedText(facts, Qt::ElideRight, textRect.width()));
    }

    // Drawn only when the model says the grid is checkable.
    if (check.isValid())
        paintCheck(painter, checkRect(card), check.value<Qt::CheckState>() == Qt::Checked);

    // Hover, keyboard focus and the click's ripple, inside the card's shape.
    painter->setClipPath(shape);
    if (option.state & QStyle::State_MouseOver)
        painter->fillPath(shape, colors::withOpacity(colors::orange(), 0.06));
    // Drawn only while the ripple runs. Its radius ends at the card's diagonal, so it reaches
    // every corner from any press point: about 360.6 for a 200 by 300 card.
    if (index == m_rippleIndex && m_rippleProgress > 0 && m_rippleProgress < 1) {
        const qreal reach = std::hypot(card.width(), card.height());
        painter->setPen(Qt::NoPen);
        painter->setBrush(colors::withOpacity(colors::orange(), 0.22 * (1 - m_rippleProgress)));
        painter->drawEllipse(m_rippleCentre, reach * m_rippleProgress, reach * m_rippleProgress);
    }
    // The ring runs just inside the card: the outer cards touch the grid's edges.
    if ((option.state & QStyle::State_HasFocus) && (option.state & QStyle::State_KeyboardFocusChange)) {
        // The ring is not cut by the card's shape clip.
        painter->setClipping(false);
        const QRectF outline = shape.boundingRect();
        // Both the rectangle and the radius shrink by 4 so the ring stays parallel to the card's
        // rounded edge.
        paintFocusRing(*painter, outline.adjusted(4, 4, -4, -4), cardRadius - 4);
    }
    painter->restore();
}

// --- view ----------------------------------------------------------------

BookGrid::BookGrid(BookCardStyle style, CoverCache *covers, QWidget *parent)
    : QTableView(parent)
    , m_model(new BookGridModel(this))
    , m_delegate(new BookCardDelegate(style, covers, this))
    , m_covers(covers)
    , m_spinner(new QVariantAnimation(this))
    , m_ripple(new QVariantAnimation(this))
{
    setModel(m_model);
    setItemDelegate(m_delegate);
    setShowGrid(false);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    // Stretch shares the viewport width among the columns. Fixed rows all take the default height
    // that updateCellHeight sets.
    horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // A minimum of 1 lets a narrow viewport shrink cells instead of forcing a horizontal overflow.
    horizontalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setMinimumSectionSize(1);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalScrollBar()->setSingleStep(24);
    // Checks live in the model, not in the view's selection.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the grid; the arrow keys move between its cards.
    setTabKeyNavigation(false);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    // Hover state on the viewport is what sets State_MouseOver for the delegate's hover tint.
    viewport()->setAttribute(Qt::WA_Hover);
    viewport()->setCursor(Qt::PointingHandCursor);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    // With the fills and the frame off, the background behind the grid and the cards' shadows show
    // through.
    setStyleSheet(QStringLiteral("QTableView { background: transparent; }"));
    styleSlimScrollBar(this);

    connect(this, &QTableView::clicked, this, [this](const QModelIndex &index) {
        // Clicks on empty cells of the last row do nothing.
        const int card = m_model->cardIndex(index);
        if (card < 0)
            return;
        // A little beyond the box still hits it: small targets are hard for small hands.
        if (m_model->isCheckable()
            && BookCardDelegate::checkRect(BookCardDelegate::cardRect(visualRect(index), index.column()))
                   .adjusted(-6, -6, 6, 6)
                   .contains(m_pressAt))
            m_model->toggleCheck(card);
        else
            emit cardActivated(card);
    });
    // Any cover that arrives or fails repaints the whole viewport, since the affected cells are
    // not tracked.
    connect(m_covers, &CoverCache::coverChanged, viewport(), qOverload<>(&QWidget::update));
    // Covers are asked for while cells paint; start turning the spinners after that paint.
    connect(m_covers, &CoverCache::fetchStarted, this, &BookGrid::updateSpinner, Qt::QueuedConnection);

    // The phase runs from 0 to 1 every 1.1 seconds and loops until a tick finds no fetch pending.
    m_spinner->setStartValue(0.0);
    m_spinner->setEndValue(1.0);
    m_spinner->setDuration(1100);
    m_spinner->setLoopCount(-1);
    connect(m_spinner, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_delegate->setSpinnerPhase(value.toReal());
        viewport()->update();
        if (m_covers->pending() == 0)
            m_spinner->stop();
    });

    // One 380 ms sweep that slows towards its end.
    m_ripple->setStartValue(0.0);
    m_ripple->setEndValue(1.0);
    m_ripple->setDuration(380);
    m_ripple->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_ripple, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_delegate->setRipple(m_rippleIndex, m_rippleCentre, value.toReal());
        viewport()->update();
    });
}

QSize BookGrid::cellSize() const
{
    // Example: an 800-wide viewport with a 16-pixel gap gives (800 - 48) / 4 = 188 per card, and
    // the height is that width divided by aspect.
    const int width = viewport()->width();
    const double cardWidth = (width - 3.0 * gap) / 4.0;
    return QSize(qMax(1, qRound(cardWidth)), qMax(1, qRound(cardWidth / aspect)));
}

void BookGrid::updateCellHeight()
{
    // The row's height includes the gap that cardRect leaves empty below each card. The height is
    // only set when it differs, to avoid needless relayout.
    const int rowHeight = cellSize().height() + gap;
    if (verticalHeader()->defaultSectionSize() != rowHeight)
        verticalHeader()->setDefaultSectionSize(rowHeight);
}

void BookGrid::updateSpinner()
{
    // Never starts while the grid is hidden. Once started it stops itself when nothing is pending.
    if (m_covers->pending() > 0 && isVisible()) {
        if (m_spinner->state() != QAbstractAnimation::Running)
            m_spinner->start();
    }
}

void BookGrid::setCards(const QList<BookCardView> &cards)
{
    // Marks that change or a catalog shown again keep the place the user scrolled to.
    const int position = verticalScrollBar()->value();
    const BookGridModel::Change change = m_model->setCards(cards);
    if (change == BookGridModel::Change::None)
        return;
    if (change == BookGridModel::Change::Books) {
        // The row height is settled before updateGeometries so the scroll range is computed from
        // it. Only then is the old position put back, clamped to the new range.
        updateCellHeight();
        updateGeometries();
        verticalScrollBar()->setValue(position);
    }
    // New cards may need covers already being fetched, so the spinner may have to run.
    updateSpinner();
}

void BookGrid::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    // The width decides the card size, so every resize can change the row height.
    updateCellHeight();
}

void BookGrid::keyPressEvent(QKeyEvent *event)
{
    const int card = m_model->cardIndex(currentIndex());
    // With checks on, Space toggles the current card and Return or Enter opens it. With checks
    // off, Space opens it as well.
    if (card >= 0 && event->key() == Qt::Key_Space && m_model->isCheckable()) {
        m_model->toggleCheck(card);
        return;
    }
    if (card >= 0
        && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        emit cardActivated(card);
        return;
    }
    // Other keys, the arrows among them, keep the table view's own handling.
    QTableView::keyPressEvent(event);
}

void BookGrid::mousePressEvent(QMouseEvent *event)
{
    // Stored before the base call so the clicked handler, which runs on release, hits-tests the
    // press point.
    m_pressAt = event->position();
    QTableView::mousePressEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    if (m_model->cardIndex(index) < 0)
        return;
    m_rippleIndex = index;
    m_rippleCentre = event->position();
    // Stopping first makes a new press restart the sweep from 0 even while an earlier one is
    // running.
    m_ripple->stop();
    m_ripple->start();
}

} // namespace ui
