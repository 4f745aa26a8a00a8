#pragma once

#include "ui/theme/icons.h"

#include <QMetaType>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace ui {

// What a message card's button does; `None` means the card has no button.
enum class MessageAction { None, Retry, Refresh, FactoryReset, AddFromCatalog };

// The message card that stands in for a list or grid with nothing to show.
struct CatalogMessageModel
{
    IconKind icon = IconKind::MenuBook;
    QString title;
    std::optional<QString> subtitle;
    std::optional<QString> detail;
    MessageAction action = MessageAction::None;
    QString actionLabel = QStringLiteral("Tekrar Dene");
    bool isError = false;
    bool loading = false;

    friend bool operator==(const CatalogMessageModel &, const CatalogMessageModel &) = default;
};

class Spinner;

// Shows a CatalogMessageModel, centred and at most 420 pixels wide: spinner or
// icon, title, subtitle, detail and, only with an action, an outlined button
// with a refresh icon.
class CatalogMessage : public QWidget
{
    Q_OBJECT
public:
    explicit CatalogMessage(QWidget *parent = nullptr);

    // Rebuilds only when the model differs from the one shown.
    void setModel(const CatalogMessageModel &model);
    const CatalogMessageModel &model() const { return m_model; }

    QPushButton *actionButton() const { return m_button; }

signals:
    void actionTriggered(ui::MessageAction action);

private:
    CatalogMessageModel m_model;
    bool m_shown = false;
    Spinner *m_spinner;
    QLabel *m_icon;
    QLabel *m_title;
    QLabel *m_subtitle;
    QLabel *m_detail;
    QPushButton *m_button;
};

} // namespace ui

Q_DECLARE_METATYPE(ui::MessageAction)
Q_DECLARE_METATYPE(ui::CatalogMessageModel)
